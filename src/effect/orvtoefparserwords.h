#pragma once
// Word splitting shared by the effect parser's block readers. Lines reach them normalised (no tabs,
// single spaces, nothing leading or trailing), so a word ends at a space, or also at a carriage
// return where a block splits at the wider set.

#include <cstring>

#include "core/orvtstring.h"

namespace OEFWords
{
// Header, shader, [TEXTURES] and [EFFECT] lines split at spaces only.
inline constexpr const char* Spaces = " ";
// [TEXTURE] and [TARGET] lines split at carriage return, line feed, space and tab.
inline constexpr const char* Blanks = "\r\n \t";

inline bool IsDelimiter(char ch, const char* pDelimiters)
{
    return ch != '\0' && std::strchr(pDelimiters, ch) != nullptr;
}

inline const char* Skip(const char* p, const char* pDelimiters)
{
    while (IsDelimiter(*p, pDelimiters))
        ++p;
    return p;
}

// Reads the next word at or after p into Word and leaves p just behind it. False when no word is left.
inline bool Next(const char*& p, const char* pDelimiters, CORVTString& Word)
{
    p = Skip(p, pDelimiters);
    if (*p == '\0')
        return false;
    const char* pStart = p;
    while (*p != '\0' && !IsDelimiter(*p, pDelimiters))
        ++p;
    Word.assign(pStart, static_cast<uint32_t>(p - pStart));
    return true;
}

// The rest of a line after a word and the one delimiter that ends it.
inline const char* RestAfter(const char* p)
{
    return *p != '\0' ? p + 1 : p;
}
} // namespace OEFWords
