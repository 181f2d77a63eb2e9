#pragma once
// A read-only stream buffer over bytes the caller owns; nothing is copied, so binary preference
// values of any size are encoded straight from the caller's memory.

#include <streambuf>

class CImmutableByteWrapper : public std::streambuf
{
public:
    CImmutableByteWrapper(const char* pBegin, const char* pEnd) : m_pBegin(pBegin), m_pEnd(pEnd), m_pCurrent(pBegin) {}

protected:
    int_type underflow() override
    {
        return m_pCurrent == m_pEnd ? traits_type::eof() : traits_type::to_int_type(*m_pCurrent);
    }
    int_type uflow() override
    {
        return m_pCurrent == m_pEnd ? traits_type::eof() : traits_type::to_int_type(*m_pCurrent++);
    }
    int_type pbackfail(int_type ch) override
    {
        if (m_pCurrent == m_pBegin || (ch != traits_type::eof() && ch != traits_type::to_int_type(m_pCurrent[-1])))
            return traits_type::eof();
        return traits_type::to_int_type(*--m_pCurrent);
    }
    std::streamsize showmanyc() override { return m_pEnd - m_pCurrent; }
    // Block reads copy straight into the reader's buffer instead of one virtual call per byte.
    std::streamsize xsgetn(char* pOut, std::streamsize iCount) override
    {
        const std::streamsize iAvailable = m_pEnd - m_pCurrent;
        const std::streamsize iTaken = iCount < iAvailable ? iCount : iAvailable;
        traits_type::copy(pOut, m_pCurrent, static_cast<size_t>(iTaken));
        m_pCurrent += iTaken;
        return iTaken;
    }

private:
    const char* const m_pBegin;
    const char* const m_pEnd;
    const char* m_pCurrent;
};
