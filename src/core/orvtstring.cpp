/*
 * Implements a string that owns one heap buffer and tracks its length and capacity separately.
 * Constructors, assign and append do the real work, and most other operations are built on them.
 * Each path that changes the text writes the terminator again, because c_str and the strcmp
 * comparisons depend on it. Capacity counts the terminator, so a buffer fits a text only when its
 * capacity is greater than the length. Searches work on the stored length, while comparisons stop
 * at the first null byte.
 */
#include "core/orvtstring.h"

#include <cstdio>
#include <cstdlib>
#include <cstring>

namespace
{
// Even an empty string gets a real one-byte buffer, so the other methods can read the buffer
// without a null check.
char* NewEmptyBuffer()
{
    char* p = new char[1];
    p[0] = '\0';
    return p;
}

uint32_t TextLength(const char* pText)
{
    return pText ? static_cast<uint32_t>(std::strlen(pText)) : 0;
}
} // namespace

CORVTString::CORVTString() : m_pBuffer(NewEmptyBuffer()), m_uiLength(0), m_uiCapacity(1) {}

// With npos the text is measured up to its terminator; with an explicit length exactly that many
// bytes are copied, null bytes included. A null text gives an empty string whatever the length
// says.
CORVTString::CORVTString(const char* pText, uint32_t uiLength) : m_pBuffer(nullptr), m_uiLength(0), m_uiCapacity(0)
{
    if (!pText)
    {
        m_pBuffer = NewEmptyBuffer();
        m_uiCapacity = 1;
        return;
    }
    const uint32_t n = uiLength == npos ? TextLength(pText) : uiLength;
    m_pBuffer = new char[n + 1];
    std::memcpy(m_pBuffer, pText, n);
    m_pBuffer[n] = '\0';
    m_uiLength = n;
    m_uiCapacity = n + 1;
}

// The rest of the text is worked out here because npos passed on would make the other constructor
// measure to the first null byte instead. For "shader.frag" (11 characters) and start 7, the count
// is 11 - 7 = 4, giving "frag". An explicit count is not clamped.
CORVTString::CORVTString(const CORVTString& Other, uint32_t uiStart, uint32_t uiCount)
    : CORVTString(Other.m_pBuffer + uiStart, uiCount == npos ? Other.m_uiLength - uiStart : uiCount)
{
}

// Copies only the text, so spare capacity of the source is not carried over.
CORVTString::CORVTString(const CORVTString& Other) : CORVTString(Other.m_pBuffer, Other.m_uiLength) {}

CORVTString::~CORVTString()
{
    delete[] m_pBuffer;
}

CORVTString& CORVTString::operator=(const CORVTString& Other)
{
    return assign(Other);
}

CORVTString& CORVTString::operator=(const char* pText)
{
    return assign(pText);
}

// Reuses the buffer when the text and its terminator fit: a capacity of 6 takes up to 5
// characters. The capacity never shrinks here.
CORVTString& CORVTString::assign(const char* pText, uint32_t uiCount)
{
    if (m_uiCapacity > uiCount)
    {
        // The source may lie inside our own buffer.
        std::memmove(m_pBuffer, pText, uiCount);
        m_pBuffer[uiCount] = '\0';
        m_uiLength = uiCount;
        return *this;
    }
    char* pNew = new char[uiCount + 1];
    std::memcpy(pNew, pText, uiCount);
    pNew[uiCount] = '\0';
    // Released only after the copy, since the source may point into this buffer.
    delete[] m_pBuffer;
    m_pBuffer = pNew;
    m_uiLength = uiCount;
    m_uiCapacity = uiCount + 1;
    return *this;
}

// A null pointer empties the string but keeps its buffer, unlike clear.
CORVTString& CORVTString::assign(const char* pText)
{
    if (!pText)
        return assign("", 0);
    return assign(pText, TextLength(pText));
}

CORVTString& CORVTString::assign(const CORVTString& Other)
{
    if (&Other == this)
        return *this;
    return assign(Other.m_pBuffer, Other.m_uiLength);
}

// Reduces the result of strcmp, of which only the sign is specified, to -1, 0 or 1. Null compares
// like an empty text here, whereas operator== finds null equal to nothing, not even an empty
// string.
int CORVTString::compare(const char* pText) const
{
    const int r = std::strcmp(m_pBuffer, pText ? pText : "");
    return r < 0 ? -1 : (r > 0 ? 1 : 0);
}

bool CORVTString::operator==(const CORVTString& Other) const
{
    return std::strcmp(m_pBuffer, Other.m_pBuffer) == 0;
}

bool CORVTString::operator==(const char* pText) const
{
    return pText && std::strcmp(m_pBuffer, pText) == 0;
}

bool CORVTString::operator<(const CORVTString& Other) const
{
    return std::strcmp(m_pBuffer, Other.m_pBuffer) < 0;
}

namespace
{
uint32_t FindBytes(const char* pHay, uint32_t uiHayLen, const char* pNeedle, uint32_t uiNeedleLen, uint32_t uiPos)
{
    // An empty search text is reported as not found, which differs from std::string. A null one
    // ends up here too, because TextLength gives it length 0.
    if (uiPos >= uiHayLen || uiNeedleLen == 0 || uiNeedleLen > uiHayLen)
        return CORVTString::npos;
    for (uint32_t i = uiPos; i + uiNeedleLen <= uiHayLen; ++i)
    {
        if (std::memcmp(pHay + i, pNeedle, uiNeedleLen) == 0)
            return i;
    }
    return CORVTString::npos;
}
} // namespace

uint32_t CORVTString::find(const char* pText, uint32_t uiPos) const
{
    return FindBytes(m_pBuffer, m_uiLength, pText, TextLength(pText), uiPos);
}

uint32_t CORVTString::find(const CORVTString& Text, uint32_t uiPos) const
{
    return FindBytes(m_pBuffer, m_uiLength, Text.m_pBuffer, Text.m_uiLength, uiPos);
}

uint32_t CORVTString::find_first_of(char ch, uint32_t uiPos) const
{
    for (uint32_t i = uiPos; i < m_uiLength; ++i)
        if (m_pBuffer[i] == ch)
            return i;
    return npos;
}

uint32_t CORVTString::find_first_of(const char* pSet, uint32_t uiPos) const
{
    if (!pSet)
        return npos;
    // strchr also finds the terminator of the set, so null bytes in the text are skipped first or
    // they would count as matches.
    for (uint32_t i = uiPos; i < m_uiLength; ++i)
        if (m_pBuffer[i] != '\0' && std::strchr(pSet, m_pBuffer[i]))
            return i;
    return npos;
}

// The offset is the number of characters to ignore at the end, while the result is an index from
// the start. With length 9 and offset 2 the search begins at index 6 and runs down to 0.
uint32_t CORVTString::find_last_of(char ch, uint32_t uiOffset) const
{
    if (uiOffset >= m_uiLength)
        return npos;
    for (uint32_t i = m_uiLength - uiOffset; i-- > 0;)
        if (m_pBuffer[i] == ch)
            return i;
    return npos;
}

uint32_t CORVTString::find_last_of(const char* pSet, uint32_t uiOffset) const
{
    if (!pSet || uiOffset >= m_uiLength)
        return npos;
    // The test comes before the decrement, so the unsigned index reaches 0 and the loop ends
    // without using a wrapped value.
    for (uint32_t i = m_uiLength - uiOffset; i-- > 0;)
        if (m_pBuffer[i] != '\0' && std::strchr(pSet, m_pBuffer[i]))
            return i;
    return npos;
}

CORVTString CORVTString::substr(uint32_t uiPos, uint32_t uiCount) const
{
    return CORVTString(*this, uiPos, uiCount);
}

// Unlike substr, left and right accept a count beyond the length and then return the whole string.
CORVTString CORVTString::left(uint32_t uiCount) const
{
    if (uiCount >= m_uiLength)
        return *this;
    return CORVTString(m_pBuffer, uiCount);
}

CORVTString CORVTString::right(uint32_t uiCount) const
{
    if (uiCount >= m_uiLength)
        return *this;
    // For "a.glsl" (6 characters) and a count of 4, the copy starts at 6 - 4 = 2 and gives "glsl".
    return CORVTString(m_pBuffer + (m_uiLength - uiCount), uiCount);
}

// Grows to exactly the size needed: length 3 plus 2 characters plus the terminator makes 6. A run
// of single additions to a full buffer therefore reallocates each time, unless reserve was called
// before.
CORVTString& CORVTString::append(const char* pText, uint32_t uiCount)
{
    const uint32_t uiNeeded = m_uiLength + uiCount + 1;
    if (m_uiCapacity < uiNeeded)
    {
        // The old buffer is released only after the copy, so appending our own text is safe.
        char* pNew = new char[uiNeeded];
        std::memcpy(pNew, m_pBuffer, m_uiLength);
        std::memcpy(pNew + m_uiLength, pText, uiCount);
        delete[] m_pBuffer;
        m_pBuffer = pNew;
        m_uiCapacity = uiNeeded;
    }
    else
    {
        std::memmove(m_pBuffer + m_uiLength, pText, uiCount);
    }
    m_uiLength += uiCount;
    m_pBuffer[m_uiLength] = '\0';
    return *this;
}

CORVTString& CORVTString::append(const char* pText)
{
    if (!pText)
        return *this;
    return append(pText, TextLength(pText));
}

CORVTString& CORVTString::append(const CORVTString& Other)
{
    return append(Other.m_pBuffer, Other.m_uiLength);
}

CORVTString& CORVTString::append(uint32_t uiCount, char ch)
{
    const uint32_t uiNeeded = m_uiLength + uiCount + 1;
    if (m_uiCapacity < uiNeeded)
    {
        char* pNew = new char[uiNeeded];
        std::memcpy(pNew, m_pBuffer, m_uiLength);
        delete[] m_pBuffer;
        m_pBuffer = pNew;
        m_uiCapacity = uiNeeded;
    }
    std::memset(m_pBuffer + m_uiLength, ch, uiCount);
    m_uiLength += uiCount;
    m_pBuffer[m_uiLength] = '\0';
    return *this;
}

CORVTString& CORVTString::append(char ch)
{
    // The explicit length matters, as a lone char has no terminator to measure by.
    return append(&ch, 1);
}

// Gives the storage back, so a capacity set by reserve is lost; resize(0) empties the string and
// keeps it.
void CORVTString::clear()
{
    delete[] m_pBuffer;
    m_pBuffer = NewEmptyBuffer();
    m_uiLength = 0;
    m_uiCapacity = 1;
}

// The count excludes the terminator, which is added here. The text itself does not change.
void CORVTString::reserve(uint32_t uiCount)
{
    if (uiCount < m_uiCapacity)
        return;
    char* pNew = new char[uiCount + 1];
    std::memcpy(pNew, m_pBuffer, m_uiLength + 1);
    delete[] m_pBuffer;
    m_pBuffer = pNew;
    m_uiCapacity = uiCount + 1;
}

void CORVTString::resize(uint32_t uiCount, char ch)
{
    // Growth fills the new positions with ch; shrinking just moves the terminator and leaves the
    // capacity alone.
    if (uiCount > m_uiLength)
        append(uiCount - m_uiLength, ch);
    else
    {
        m_uiLength = uiCount;
        m_pBuffer[m_uiLength] = '\0';
    }
}

// Erasing 2 characters at position 1 of "abcdef" moves 6 - 1 - 2 + 1 = 4 bytes, "def" and its
// terminator, and leaves "adef". A count that reaches the end only cuts the string at the
// position.
CORVTString& CORVTString::erase(uint32_t uiPos, uint32_t uiCount)
{
    if (uiCount == npos || uiPos + uiCount >= m_uiLength)
    {
        m_uiLength = uiPos;
        m_pBuffer[m_uiLength] = '\0';
        return *this;
    }
    // The rest moves down together with its terminator.
    std::memmove(m_pBuffer + uiPos, m_pBuffer + uiPos + uiCount, m_uiLength - uiPos - uiCount + 1);
    m_uiLength -= uiCount;
    return *this;
}

// Replaces the first match or, with bAll, each match from left to right. A null replacement
// deletes the match.
void CORVTString::substitute(const char* pFind, const char* pReplace, bool bAll)
{
    if (m_uiLength == 0 || !pFind)
        return;
    const uint32_t uiFind = TextLength(pFind);
    const uint32_t uiReplace = TextLength(pReplace);
    // An empty search text would never advance; it matches nowhere.
    if (uiFind == 0 || uiFind > m_uiLength)
        return;
    uint32_t p = 0;
    while (p <= m_uiLength - uiFind)
    {
        if (std::memcmp(m_pBuffer + p, pFind, uiFind) == 0)
        {
            CORVTString Result(m_pBuffer, p);
            Result.append(pReplace ? pReplace : "", uiReplace);
            Result.append(m_pBuffer + p + uiFind, m_uiLength - p - uiFind);
            assign(Result);
            if (!bAll)
                return;
            // Steps over the inserted text so that it is not searched again. Replacing "a" by "aa"
            // in "aba" gives "aaba", continues at 2 and ends with "aabaa"; without the step it
            // would never finish.
            p += uiReplace;
            // The text may have become shorter than the search text, and the unsigned subtraction
            // in the loop condition would then wrap.
            if (m_uiLength < uiFind)
                return;
        }
        else
        {
            ++p;
        }
    }
}

void CORVTString::substitute(char chFrom, char chTo, bool bAll)
{
    for (uint32_t i = 0; i < m_uiLength; ++i)
    {
        if (m_pBuffer[i] == chFrom)
        {
            m_pBuffer[i] = chTo;
            if (!bAll)
                return;
        }
    }
}

// Formats twice, first to learn the length and then to write. The first pass uses up its argument
// list, hence the copy. A formatting error leaves the string empty.
CORVTString& CORVTString::vformat(const char* pFormat, va_list Args)
{
    va_list Counting;
    va_copy(Counting, Args);
    const int iLength = std::vsnprintf(nullptr, 0, pFormat, Counting);
    va_end(Counting);
    if (iLength < 0)
    {
        clear();
        return *this;
    }
    // A separate block is used because an argument may point into this string's own buffer, which
    // must stay intact until formatting is done.
    char* pBlock = new char[static_cast<size_t>(iLength) + 1];
    std::vsnprintf(pBlock, static_cast<size_t>(iLength) + 1, pFormat, Args);
    assign(pBlock, static_cast<uint32_t>(iLength));
    delete[] pBlock;
    return *this;
}

// Replaces this string's content and returns a copy of it, so later changes to the result do not
// reach this object.
CORVTString CORVTString::format(const char* pFormat, ...)
{
    va_list Args;
    va_start(Args, pFormat);
    vformat(pFormat, Args);
    va_end(Args);
    return *this;
}

CORVTString operator+(const CORVTString& A, const CORVTString& B)
{
    CORVTString Result(A);
    Result.append(B);
    return Result;
}

CORVTString operator+(const CORVTString& A, const char* pB)
{
    CORVTString Result(A);
    Result.append(pB);
    return Result;
}

// A null left operand counts as empty text, through the constructor.
CORVTString operator+(const char* pA, const CORVTString& B)
{
    CORVTString Result(pA);
    Result.append(B);
    return Result;
}

CORVTString operator+(const CORVTString& A, char ch)
{
    CORVTString Result(A);
    Result.append(ch);
    return Result;
}

// Builds a new string, for callers that have no existing one to overwrite.
CORVTString StringFromFormat(const char* pFormat, ...)
{
    CORVTString Result;
    va_list Args;
    va_start(Args, pFormat);
    Result.vformat(pFormat, Args);
    va_end(Args);
    return Result;
}
