/*
 * Declares a string class that keeps its length beside one heap buffer, so the size is read
 * without scanning and the text can go straight to C functions. Replacing text goes through assign
 * and adding text through append, both of which return the string itself so that calls can be
 * chained. Either may move the buffer, so a pointer from c_str or a reference from operator[] must
 * not be kept across a change.
 */
#pragma once
// CORVTString: an 8-bit, always null-terminated string used by the model layer (paths, settings,
// effect-file tokens, compiler output). It grows to the exact size needed on every addition; callers
// rely on short strings and rare growth. Positions and counts outside the string are caller errors.

#include <cstdarg>
#include <cstdint>

class CORVTString
{
public:
    // As an argument it means "up to the end" or "measure the text"; as a search result it means
    // "not found".
    static constexpr uint32_t npos = 0xFFFFFFFFu;

    CORVTString();
    // Not explicit, so a C string converts wherever a CORVTString is expected, at the price of an
    // allocation.
    CORVTString(const char* pText, uint32_t uiLength = npos);
    CORVTString(const CORVTString& Other, uint32_t uiStart, uint32_t uiCount = npos);
    CORVTString(const CORVTString& Other);
    virtual ~CORVTString();

    CORVTString& operator=(const CORVTString& Other);
    CORVTString& operator=(const char* pText);

    CORVTString& assign(const char* pText, uint32_t uiCount);
    CORVTString& assign(const char* pText);
    CORVTString& assign(const CORVTString& Other);

    const char* c_str() const { return m_pBuffer; }
    uint32_t size() const { return m_uiLength; }
    uint32_t length() const { return m_uiLength; }
    // Includes the terminator, so it is at least size() + 1.
    uint32_t capacity() const { return m_uiCapacity; }
    bool empty() const { return m_uiLength == 0; }
    // Unchecked. Index size() reaches the terminator, which must stay null.
    char& operator[](uint32_t uiIndex) { return m_pBuffer[uiIndex]; }
    const char& operator[](uint32_t uiIndex) const { return m_pBuffer[uiIndex]; }

    int compare(const char* pText) const;
    bool operator==(const CORVTString& Other) const;
    bool operator==(const char* pText) const;
    bool operator!=(const CORVTString& Other) const { return !(*this == Other); }
    bool operator!=(const char* pText) const { return !(*this == pText); }
    bool operator<(const CORVTString& Other) const;

    uint32_t find(const char* pText, uint32_t uiPos = 0) const;
    uint32_t find(const CORVTString& Text, uint32_t uiPos = 0) const;
    uint32_t find_first_of(char ch, uint32_t uiPos = 0) const;
    uint32_t find_first_of(const char* pSet, uint32_t uiPos = 0) const;
    // Here uiOffset counts back from the end, unlike the uiPos of the forward searches.
    uint32_t find_last_of(char ch, uint32_t uiOffset = 0) const;
    uint32_t find_last_of(const char* pSet, uint32_t uiOffset = 0) const;

    CORVTString substr(uint32_t uiPos, uint32_t uiCount = npos) const;
    CORVTString left(uint32_t uiCount) const;
    CORVTString right(uint32_t uiCount) const;

    CORVTString& append(const char* pText, uint32_t uiCount);
    CORVTString& append(const char* pText);
    CORVTString& append(const CORVTString& Other);
    CORVTString& append(uint32_t uiCount, char ch);
    CORVTString& append(char ch);
    CORVTString& operator+=(char ch) { return append(ch); }
    CORVTString& operator+=(const char* pText) { return append(pText); }
    CORVTString& operator+=(const CORVTString& Other) { return append(Other); }

    void clear();
    void reserve(uint32_t uiCount);
    void resize(uint32_t uiCount, char ch = '\0');
    CORVTString& erase(uint32_t uiPos, uint32_t uiCount = npos);
    void substitute(const char* pFind, const char* pReplace, bool bAll);
    void substitute(char chFrom, char chTo, bool bAll);

    // The attribute lets the compiler check arguments against the format. It counts the hidden
    // this pointer as 1, so the format is parameter 2 here but 1 in StringFromFormat.
    CORVTString format(const char* pFormat, ...)
#if defined(__GNUC__)
        __attribute__((format(printf, 2, 3)))
#endif
        ;
    CORVTString& vformat(const char* pFormat, va_list Args);

private:
    // Owned by this object alone, allocated with new[] and not null once construction is done.
    char* m_pBuffer;
    uint32_t m_uiLength;
    uint32_t m_uiCapacity;
};

CORVTString operator+(const CORVTString& A, const CORVTString& B);
CORVTString operator+(const CORVTString& A, const char* pB);
CORVTString operator+(const char* pA, const CORVTString& B);
CORVTString operator+(const CORVTString& A, char ch);

CORVTString StringFromFormat(const char* pFormat, ...)
#if defined(__GNUC__)
    __attribute__((format(printf, 1, 2)))
#endif
    ;
