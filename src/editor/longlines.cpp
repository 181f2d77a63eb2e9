#include "editor/longlines.h"

#include <algorithm>

namespace
{
bool IsContinuation(char cByte)
{
    return (static_cast<unsigned char>(cByte) & 0xC0) == 0x80;
}

bool IsLineEnd(char cByte)
{
    return cByte == '\n' || cByte == '\r';
}

bool IsGoodBreak(char cByte)
{
    return cByte == ' ' || cByte == '\t' || cByte == ';' || cByte == ',' || cByte == '{' || cByte == '}';
}

// Appends the line [pBegin, pEnd) to Out in pieces of at most iWidth characters.
void BreakLine(const char* pBegin, const char* pEnd, qsizetype iWidth, QByteArray& Out)
{
    const char* pPiece = pBegin;
    while (pPiece < pEnd)
    {
        // Walk iWidth characters on, remembering the last good break in the piece's last quarter.
        const char* p = pPiece;
        const char* pGood = nullptr;
        qsizetype iCharacters = 0;
        while (p < pEnd)
        {
            if (!IsContinuation(*p))
            {
                if (iCharacters == iWidth)
                    break;
                ++iCharacters;
            }
            if (iCharacters > iWidth - iWidth / 4 && IsGoodBreak(*p))
                pGood = p + 1;
            ++p;
        }
        const char* pCut = p;
        if (p < pEnd && pGood && pGood < p)
            pCut = pGood;
        // A good break may sit before bytes that continue the character it ends in; it never does
        // for the ASCII break characters, and p itself always starts a character.
        Out.append(pPiece, pCut - pPiece);
        if (pCut < pEnd)
            Out.append('\n');
        pPiece = pCut;
    }
}
} // namespace

namespace LongLines
{
qsizetype LongestLine(const QByteArray& Bytes)
{
    qsizetype iLongest = 0;
    qsizetype iCurrent = 0;
    for (const char cByte : Bytes)
    {
        if (IsLineEnd(cByte))
        {
            iLongest = std::max(iLongest, iCurrent);
            iCurrent = 0;
        }
        else if (!IsContinuation(cByte))
            ++iCurrent;
    }
    return std::max(iLongest, iCurrent);
}

bool MakeDisplayCopy(const QByteArray& Bytes, SDisplayCopy& Copy, qsizetype iLimit, qsizetype iWidth)
{
    Q_ASSERT(iWidth > 0);
    const qsizetype iLongest = LongestLine(Bytes);
    if (iLongest <= iLimit)
        return false;

    SDisplayCopy Result;
    Result.iLongest = iLongest;
    Result.Bytes.reserve(Bytes.size() + Bytes.size() / iWidth + 16);
    const char* const pData = Bytes.constData();
    const char* const pEnd = pData + Bytes.size();
    const char* pLine = pData;
    while (pLine <= pEnd)
    {
        const char* pLineEnd = std::find_if(pLine, pEnd, IsLineEnd);
        qsizetype iCharacters = 0;
        for (const char* p = pLine; p < pLineEnd; ++p)
            iCharacters += IsContinuation(*p) ? 0 : 1;
        if (iCharacters > iLimit)
        {
            BreakLine(pLine, pLineEnd, iWidth, Result.Bytes);
            ++Result.iBrokenLines;
        }
        else
            Result.Bytes.append(pLine, pLineEnd - pLine);
        if (pLineEnd == pEnd)
            break;
        // The line break itself is kept as it was (LF, CR or CR LF).
        const char* pNext = pLineEnd + 1;
        if (*pLineEnd == '\r' && pNext < pEnd && *pNext == '\n')
            ++pNext;
        Result.Bytes.append(pLineEnd, pNext - pLineEnd);
        pLine = pNext;
    }
    Copy = std::move(Result);
    return true;
}
} // namespace LongLines
