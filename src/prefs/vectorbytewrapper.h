#pragma once
// A write-only stream buffer that collects everything written to it in a growable byte vector;
// the decoder of binary preference values writes into it in blocks.

#include <streambuf>
#include <vector>

class CVectorByteWrapper : public std::streambuf
{
public:
    const std::vector<char>& Bytes() const { return m_Bytes; }

protected:
    std::streamsize xsputn(const char* pData, std::streamsize iCount) override
    {
        m_Bytes.insert(m_Bytes.end(), pData, pData + iCount);
        return iCount;
    }
    int_type overflow(int_type ch) override
    {
        if (!traits_type::eq_int_type(ch, traits_type::eof()))
            m_Bytes.push_back(traits_type::to_char_type(ch));
        return traits_type::not_eof(ch);
    }

private:
    std::vector<char> m_Bytes;
};
