// Texture, target, texture-list and effect blocks of the effect parser.

#include <cerrno>
#include <clocale>
#include <cstdlib>
#include <cstring>
#include <limits>
#include <locale.h>

#include "effect/orvtoefparser.h"
#include "effect/orvtoefparserwords.h"

namespace
{
using OEFWords::Blanks;
using OEFWords::Spaces;

// The position of a name in this table is the number stored in MinFilter, MagFilter and MipFilter,
// so LINEAR is stored as 1. Reordering the names changes the stored values. ParseValueList is
// given the length as a literal 3, so a new name must also change that count at both of its calls.
constexpr const char* FilterNames[] = {"NEAREST", "LINEAR", "NONE"};
// Works like FilterNames for WrapS, WrapT and WrapR: CLAMP is stored as 0 and REPEAT as 1. The
// calls to ParseValueList pass its length as a literal 2.
constexpr const char* WrapNames[] = {"CLAMP", "REPEAT"};

// Pairs a SURFACETYPE word with the complete flag value it stands for. The low number alone does
// not identify a type: RGB888 and DEPTH24 both use 21 and differ only in the colour or depth bit.
struct SSurfaceType
{
    const char* pName;
    uint32_t uiFlags;
};
constexpr SSurfaceType SurfaceTypes[] = {
    {"RGBA8888", 18u | OEF_SURFACE_COLOUR},   {"RGBA4444", 16u | OEF_SURFACE_COLOUR},
    {"RGB888", 21u | OEF_SURFACE_COLOUR},     {"RGB565", 19u | OEF_SURFACE_COLOUR},
    {"INTENSITY8", 22u | OEF_SURFACE_COLOUR}, {"DEPTH24", 21u | OEF_SURFACE_DEPTH},
    {"DEPTH16", 19u | OEF_SURFACE_DEPTH},     {"DEPTH8", 22u | OEF_SURFACE_DEPTH},
};

// Selects which member of the default value ParseDefaultValue fills: Float, Int or Bool.
enum EBaseType
{
    eBaseFloat,
    eBaseInt,
    eBaseBool,
};
// Describes one type that a UNIFORM or ATTRIBUTE default may have. uiComponents is the exact
// number of comma-separated values required between the brackets, so a mat3 needs nine; fewer or
// more is an error.
struct SDefaultType
{
    const char* pName;
    uint32_t uiComponents;
    EBaseType eBase;
};
// Searched in this order as a prefix of the default text.
constexpr SDefaultType DefaultTypes[] = {
    {"mat2", 4, eBaseFloat},  {"mat3", 9, eBaseFloat}, {"mat4", 16, eBaseFloat}, {"vec2", 2, eBaseFloat},
    {"vec3", 3, eBaseFloat},  {"vec4", 4, eBaseFloat}, {"ivec2", 2, eBaseInt},   {"ivec3", 3, eBaseInt},
    {"ivec4", 4, eBaseInt},   {"bvec2", 2, eBaseBool}, {"bvec3", 3, eBaseBool},  {"bvec4", 4, eBaseBool},
    {"float", 1, eBaseFloat}, {"int", 1, eBaseInt},    {"bool", 1, eBaseBool},
};

// Returns false in every case, so a caller can store its message and leave with a single return
// statement.
bool Fail(CORVTString& Error, const CORVTString& Message)
{
    Error = Message;
    return false;
}

// The array length is deduced from the argument, so the search follows the table when names are
// added. The comparison is exact, and -1 means that no name matched.
template <size_t N>
int IndexOfName(const CORVTString& Word, const char* const (&Names)[N])
{
    for (size_t i = 0; i < N; ++i)
        if (Word == Names[i])
            return static_cast<int>(i);
    return -1;
}

bool IsDigit(char ch)
{
    return ch >= '0' && ch <= '9';
}

// A RESOLUTION value: a decimal number that is not negative and fits 32 bits; a word that reads as
// 0 is only taken when it really starts with the digit 0.
bool ReadResolution(const CORVTString& Word, uint32_t& uiValue)
{
    // strtoll sets errno on overflow but does not clear it on success, so an ERANGE left by an
    // earlier call would make a good number look out of range.
    errno = 0;
    char* pEnd = nullptr;
    const long long iValue = std::strtoll(Word.c_str(), &pEnd, 10);
    // The comparison is made in 64 bits, before the cast. 4294967295 is accepted, while 4294967296
    // is refused here instead of wrapping to 0.
    if (iValue < 0 || errno == ERANGE || iValue > static_cast<long long>(std::numeric_limits<uint32_t>::max()))
        return false;
    // strtoll also returns 0 when it finds no digits, so "abc" arrives here as 0 and is refused
    // because it starts with 'a'. "-0" is refused in the same way.
    if (iValue == 0 && Word[0] != '0')
        return false;
    uiValue = static_cast<uint32_t>(iValue);
    return true;
}

// Unsigned decimal that stops at the first non-digit and saturates instead of wrapping.
uint32_t ReadUnsigned(const char* pDigits)
{
    // The sum is 64 bits wide and is checked after each digit, so it can reach at most 4294967295
    // * 10 + 9 before the function returns, which cannot overflow. Text without a leading digit
    // gives 0, and ParseSemantic relies on this for semantics that have no number.
    uint64_t uiValue = 0;
    for (const char* p = pDigits; IsDigit(*p); ++p)
    {
        uiValue = uiValue * 10 + static_cast<uint64_t>(*p - '0');
        if (uiValue > std::numeric_limits<uint32_t>::max())
            return std::numeric_limits<uint32_t>::max();
    }
    return static_cast<uint32_t>(uiValue);
}

// TEXTURE units: as atoi would read them, without its undefined overflow.
uint32_t ReadUnit(const char* pText)
{
    errno = 0;
    const long long iValue = std::strtoll(pText, nullptr, 10);
    // strtoll itself stops at the limits of long long, so these two tests only have to narrow the
    // result to 32 bits.
    if (iValue > std::numeric_limits<int32_t>::max())
        return static_cast<uint32_t>(std::numeric_limits<int32_t>::max());
    if (iValue < std::numeric_limits<int32_t>::min())
        return static_cast<uint32_t>(std::numeric_limits<int32_t>::min());
    // Going through int32_t keeps negative units as their two's complement pattern: "-1" becomes
    // 4294967295. Text that does not start with a number gives 0.
    return static_cast<uint32_t>(static_cast<int32_t>(iValue));
}

// Default values are written with a decimal point whatever the user's locale says.
locale_t CLocale()
{
    // The locale object is created on the first call and shared by later ones, so reading the
    // sixteen values of a mat4 does not create sixteen locales.
    static const locale_t s_Locale = newlocale(LC_ALL_MASK, "C", static_cast<locale_t>(nullptr));
    return s_Locale;
}

// The terminator is not one of the skipped characters, so the loop stops at the end of the text
// and callers can test the result for an empty rest.
const char* SkipWhitespace(const char* p)
{
    while (*p == ' ' || *p == '\t' || *p == '\r' || *p == '\n')
        ++p;
    return p;
}

// Cuts out the piece of text that an error message quotes. The result is empty when p already
// stands on one of the stop characters.
CORVTString WordUntil(const char* p, const char* pStops)
{
    const char* pEnd = p;
    while (*pEnd && !std::strchr(pStops, *pEnd))
        ++pEnd;
    return CORVTString(p, static_cast<uint32_t>(pEnd - p));
}

// Reads "(a, b, ...)" for Type into Value. On failure Message holds the text without its line suffix.
bool ParseDefaultValue(const SDefaultType& Type, const char* pText, SORVTOEFParserSemantic::SDefaultValue& Value,
                       CORVTString& Message)
{
    // The text is read strictly from left to right: '(' first, then exactly uiComponents values
    // with commas between them, then ')' and nothing more. Value is written as the components are
    // read, so after a failure it may hold the first few of them.
    const CORVTString TypeName(Type.pName);
    const char* p = SkipWhitespace(pText);
    if (*p != '(')
        return Fail(Message, "Missing '(' after " + TypeName);
    p = SkipWhitespace(p + 1);
    if (!*p)
        return Fail(Message, TypeName + " missing arguments");

    // Only the counter that belongs to Type.eBase advances in a call, so the components fill the
    // chosen array from index 0 upwards.
    uint32_t uiFloat = 0;
    uint32_t uiInt = 0;
    uint32_t uiBool = 0;
    for (uint32_t uiComponent = 0; uiComponent < Type.uiComponents; ++uiComponent)
    {
        // The first value has no comma before it. For "vec2(1)" the second round finds ')' where
        // the comma should be and reports "')' unexpected for vec2"; text that simply ends is
        // reported as missing arguments instead.
        if (uiComponent > 0)
        {
            if (!*p)
                return Fail(Message, TypeName + " missing arguments");
            if (*p != ',')
                return Fail(Message, "'" + WordUntil(p, ",\t ") + "' unexpected for " + TypeName);
            p = SkipWhitespace(p + 1);
            if (!*p)
                return Fail(Message, TypeName + " missing arguments");
        }

        // pRead moves only when a value was really read. If it still equals p after the switch,
        // the text at p is not a value of this type, and that one test covers all three base
        // types.
        const char* pRead = p;
        switch (Type.eBase)
        {
        case eBaseFloat:
        {
            char* pEnd = nullptr;
            // Reading stops at the first character that cannot belong to the number. For
            // "float(1.0f)" the 'f' is left over, and the check for the closing bracket then
            // reports it.
            const float fValue = strtof_l(p, &pEnd, CLocale());
            if (pEnd != p)
            {
                Value.Float[uiFloat++] = fValue;
                pRead = pEnd;
            }
            break;
        }
        case eBaseInt:
        {
            char* pEnd = nullptr;
            errno = 0;
            const long long iValue = std::strtoll(p, &pEnd, 10);
            if (pEnd != p)
            {
                const long long iMin = std::numeric_limits<int32_t>::min();
                const long long iMax = std::numeric_limits<int32_t>::max();
                // Values beyond 32 bits are clamped, so 3000000000 is stored as 2147483647. A
                // fraction is not rounded: "1.5" yields 1 and leaves ".5", which fails at the next
                // comma or bracket check.
                Value.Int[uiInt++] = static_cast<int32_t>(iValue < iMin ? iMin : (iValue > iMax ? iMax : iValue));
                pRead = pEnd;
            }
            break;
        }
        case eBaseBool:
            // Only the lower-case words are accepted, so 0 and 1 are errors for a bool. Letters
            // that follow directly, as in "trueish", stay unread and fail at the next separator
            // check.
            if (std::strncmp(p, "true", 4) == 0)
            {
                Value.Bool[uiBool++] = true;
                pRead = p + 4;
            }
            else if (std::strncmp(p, "false", 5) == 0)
            {
                Value.Bool[uiBool++] = false;
                pRead = p + 5;
            }
            break;
        }
        if (pRead == p)
            return Fail(Message, "'" + WordUntil(p, ",\t ") + "' unexpected for " + TypeName);
        p = SkipWhitespace(pRead);
    }

    // Too many values are caught here: "vec2(1, 2, 3)" has read its two components and stands on
    // the second comma, which is reported as found when expecting ')'.
    if (*p != ')')
        return Fail(Message, "'" + WordUntil(p, "\t )") + "' found when expecting ')' for " + TypeName);
    // ParseSemantic puts a space after each word it joins, the last one included, so whitespace
    // after ')' has to be skipped before testing for leftover text.
    p = SkipWhitespace(p + 1);
    if (*p)
        return Fail(Message, "'" + CORVTString(p) + "' unexpected after ')'");
    return true;
}
} // namespace

// First of two passes over a TEXTURE or TARGET block. It stores the sampling, size and format
// settings in Values and adds one hash to Handled for each line it has dealt with. Lines with
// other keywords are passed over without an error, because only the calling block knows whether
// they are valid. uiStart is the block's opening line and uiEnd is exclusive. On failure Values
// may be partly filled.
bool CORVTOEFParser::SurfaceAttributes(uint32_t uiStart, uint32_t uiEnd, SORVTOEFParserTexture& Values,
                                       CORVTArray<CORVTHash>& Handled, const char* pBlock, CORVTString& Error)
{
    static const CORVTHash hMinification("MINIFICATION");
    static const CORVTHash hMagnification("MAGNIFICATION");
    static const CORVTHash hMipmap("MIPMAP");
    static const CORVTHash hWrapS("WRAP_S");
    static const CORVTHash hWrapT("WRAP_T");
    static const CORVTHash hWrapR("WRAP_R");
    static const CORVTHash hFilter("FILTER");
    static const CORVTHash hWrap("WRAP");
    static const CORVTHash hResolution("RESOLUTION");
    static const CORVTHash hSurfaceType("SURFACETYPE");

    for (uint32_t i = uiStart + 1; i < uiEnd; ++i)
    {
        const char* pLine = Line(i);
        if (!*pLine)
            continue;
        const int iLine = LineNumber(i);
        const char* p = pLine;
        CORVTString Keyword;
        // A line made up only of blanks is passed over here; the block's own pass reports it.
        if (!OEFWords::Next(p, Blanks, Keyword))
            continue;
        const CORVTHash Hash(Keyword);
        CORVTString Value;

        // At most one of pFilter and pWrap is set, since each keyword belongs to one field. When
        // both are null, the line is tried against the remaining keywords below.
        uint32_t* pFilter = Hash == hMinification    ? &Values.MinFilter
                            : Hash == hMagnification ? &Values.MagFilter
                            : Hash == hMipmap        ? &Values.MipFilter
                                                     : nullptr;
        uint32_t* pWrap = Hash == hWrapS   ? &Values.WrapS
                          : Hash == hWrapT ? &Values.WrapT
                          : Hash == hWrapR ? &Values.WrapR
                                           : nullptr;
        if (pFilter || pWrap)
        {
            if (!OEFWords::Next(p, Blanks, Value))
                return Fail(Error,
                            StringFromFormat("Missing arguments in [%s] on line %d: %s\n", pBlock, iLine, pLine));
            // The table index is also the stored value: "MINIFICATION LINEAR" sets MinFilter to 1
            // and "WRAP_S CLAMP" sets WrapS to 0.
            const int iIndex = pFilter ? IndexOfName(Value, FilterNames) : IndexOfName(Value, WrapNames);
            if (iIndex < 0)
                return Fail(Error, StringFromFormat("Unknown keyword '%s' in [%s] on line %d: %s\n", Value.c_str(),
                                                    pBlock, iLine, pLine));
            *(pFilter ? pFilter : pWrap) = static_cast<uint32_t>(iIndex);
        }
        else if (Hash == hFilter || Hash == hWrap)
        {
            // FILTER and WRAP set up to three fields from one word joined by '-'. "FILTER
            // LINEAR-NEAREST" sets MinFilter to 1 and MagFilter to 0, and leaves MipFilter as it
            // was.
            const bool bFilter = Hash == hFilter;
            if (!OEFWords::Next(p, Blanks, Value))
                return Fail(Error, StringFromFormat("Missing %s arguments in [%s] on line %d: %s\n",
                                                    bFilter ? "FILTER" : "WRAP", pBlock, iLine, pLine));
            bool bListed =
                bFilter ? ParseValueList(Value.c_str(), {&Values.MinFilter, &Values.MagFilter, &Values.MipFilter},
                                         FilterNames, 3, iLine, pLine, Error)
                        : ParseValueList(Value.c_str(), {&Values.WrapS, &Values.WrapT, &Values.WrapR}, WrapNames, 2,
                                         iLine, pLine, Error);
            // ParseValueList has already written Error, so it must not be replaced here.
            if (!bListed)
                return false;
        }
        else if (Hash == hResolution)
        {
            CORVTString Height;
            // The words are read in the order width, height; the second read is not attempted when
            // the first one fails.
            if (!OEFWords::Next(p, Blanks, Value) || !OEFWords::Next(p, Blanks, Height))
                return Fail(
                    Error,
                    StringFromFormat(
                        "Missing RESOLUTION argument(s) (requires width AND height) in [TARGET] on line %d\n", iLine));
            if (!ReadResolution(Value, Values.Width))
                return Fail(Error, StringFromFormat("Invalid RESOLUTION argument \"%s\" in [TEXTURE] on line %d\n",
                                                    Value.c_str(), iLine));
            if (!ReadResolution(Height, Values.Height))
                return Fail(Error, StringFromFormat("Invalid RESOLUTION argument \"%s\" in [TEXTURE] on line %d\n",
                                                    Height.c_str(), iLine));
        }
        else if (Hash == hSurfaceType)
        {
            if (!OEFWords::Next(p, Blanks, Value))
                return Fail(Error, StringFromFormat("Missing SURFACETYPE arguments in [TARGET] on line %d\n", iLine));
            const CORVTHash ValueHash(Value);
            for (const SSurfaceType& Type : SurfaceTypes)
            {
                if (CORVTHash(Type.pName) == ValueHash)
                {
                    // The whole flag word is replaced, not combined, so with several SURFACETYPE
                    // lines the last listed type decides.
                    Values.Flags = Type.uiFlags;
                    break;
                }
            }
        }
        else
        {
            continue; // left for the block's own pass
        }

        // One entry is added per line, not per keyword. Two WRAP_S lines add two entries, and the
        // block's own pass takes one back for each of them.
        Handled.Append(Hash);
        // p stands after the last argument that was read, so a surplus word is an error: "WRAP_S
        // CLAMP REPEAT" fails on REPEAT. The block's own pass relies on this and does not check
        // handled lines again.
        const char* pLeft = OEFWords::Skip(p, Blanks);
        if (*pLeft)
            return Fail(Error, StringFromFormat("Unexpected keyword '%s' in [%s] on line %d: %s\n", pLeft, pBlock,
                                                iLine, pLine));
    }
    return true;
}

// Reads a list such as "LINEAR-LINEAR-NONE" into Outputs in order. It starts at the first name
// from ppNames found anywhere in the text, so filter and wrap lists can share a line and be read
// by two calls with different tables.
bool CORVTOEFParser::ParseValueList(const char* pText, std::initializer_list<uint32_t*> Outputs,
                                    const char* const* ppNames, uint32_t uiNameCount, int iLine, const char* pLine,
                                    CORVTString& Error)
{
    const char* pFirst = nullptr;
    for (uint32_t n = 0; n < uiNameCount; ++n)
    {
        const char* pFound = std::strstr(pText, ppNames[n]);
        // The names are searched in table order, which need not be their order in the text, so the
        // earliest position has to be kept.
        if (pFound && (!pFirst || pFound < pFirst))
            pFirst = pFound;
    }
    // No name from this table means that the list was left out; the outputs keep the values they
    // had.
    if (!pFirst)
        return true;

    // A '-' just before the first known name means that the list began with an unknown word. For
    // "FOO-LINEAR" the search lands on LINEAR, and the walk back to the previous space or the
    // start of the text recovers FOO for the message.
    if (pFirst != pText && pFirst[-1] == '-')
    {
        const char* pWord = pFirst - 1;
        while (pWord > pText && pWord[-1] != ' ')
            --pWord;
        const CORVTString Word(pWord, static_cast<uint32_t>(pFirst - 1 - pWord));
        return Fail(
            Error, StringFromFormat("Unknown keyword '%s' in [TEXTURES] on line %d: %s\n", Word.c_str(), iLine, pLine));
    }

    const char* p = pFirst;
    for (uint32_t* pOutput : Outputs)
    {
        // Room for 128 characters and the terminator. A longer word is cut at 128, and the piece
        // then matches no name and is reported as unknown.
        char Piece[129];
        uint32_t uiLength = 0;
        while (*p && *p != '-' && *p != ' ' && uiLength < 128)
            Piece[uiLength++] = *p++;
        Piece[uiLength] = '\0';

        int iIndex = -1;
        for (uint32_t n = 0; n < uiNameCount && iIndex < 0; ++n)
            if (std::strcmp(Piece, ppNames[n]) == 0)
                iIndex = static_cast<int>(n);
        if (iIndex < 0)
            return Fail(Error,
                        StringFromFormat("Unknown keyword '%s' in [TEXTURES] on line %d: %s\n", Piece, iLine, pLine));
        *pOutput = static_cast<uint32_t>(iIndex);

        // Only a '-' continues the list. A space or the end of the text finishes it early, and the
        // remaining outputs keep their previous values.
        if (*p != '-')
            break;
        ++p;
    }
    return true;
}

// Accepts either a quoted string, which may contain blanks, or a single bare word. In the quoted
// form only blanks may follow the closing quote.
bool CORVTOEFParser::ReadStringArgument(const char* pText, CORVTString& Result, const char* pBlock, int iLine,
                                        const char* pLine, CORVTString& Error)
{
    if (*pText != '"')
    {
        Result.clear();
        OEFWords::Next(pText, Blanks, Result);
        return true;
    }
    const char* pClose = std::strchr(pText + 1, '"');
    if (!pClose)
        return Fail(Error, StringFromFormat("Incomplete argument in [%s] on line %d: %s\n", pBlock, iLine, pLine));
    // The subtraction drops both quotes: for "ab" in quotes pClose is 3 characters after pText, so
    // 2 are copied. An empty pair of quotes gives an empty string, which ParseTextureBlock treats
    // as if the tag were absent.
    Result.assign(pText + 1, static_cast<uint32_t>(pClose - pText - 1));
    const char* pLeft = OEFWords::Skip(pClose + 1, Blanks);
    if (*pLeft)
        return Fail(Error,
                    StringFromFormat("Unknown keyword '%s' in [%s] on line %d: %s\n", pLeft, pBlock, iLine, pLine));
    return true;
}

// Removes one entry for Hash from the keywords that SurfaceAttributes handled; false when none is left.
static bool TakeHandled(CORVTArray<CORVTHash>& Handled, const CORVTHash& Hash)
{
    for (uint32_t i = 0; i < Handled.GetSize(); ++i)
    {
        if (Handled[i] == Hash)
        {
            // Returning straight after the removal keeps the entries in step with the lines: a
            // keyword written twice needs both of its entries.
            Handled.Remove(i);
            return true;
        }
    }
    return false;
}

// Runs SurfaceAttributes first, then reads the remaining keywords itself. The parser's lists are
// changed only after the whole block has passed its checks, so a faulty block adds neither a
// texture nor a pass.
bool CORVTOEFParser::ParseTextureBlock(uint32_t uiStart, uint32_t uiEnd, CORVTString& Error)
{
    static const CORVTHash hName("NAME");
    static const CORVTHash hPath("PATH");
    static const CORVTHash hView("VIEW");
    static const CORVTHash hCamera("CAMERA");

    SORVTOEFParserTexture Values;
    CORVTArray<CORVTHash> Handled;
    if (!SurfaceAttributes(uiStart, uiEnd, Values, Handled, "TEXTURE", Error))
        return false;

    CORVTString Name;
    CORVTString Path;
    CORVTString View;
    for (uint32_t i = uiStart + 1; i < uiEnd; ++i)
    {
        const char* pLine = Line(i);
        if (!*pLine)
            continue;
        const int iLine = LineNumber(i);
        const char* p = pLine;
        CORVTString Keyword;
        if (!OEFWords::Next(p, Blanks, Keyword))
            return Fail(Error, StringFromFormat("Missing arguments in [TEXTURE] on line %d: %s\n", iLine, pLine));
        const CORVTHash Hash(Keyword);
        if (Hash == hName)
        {
            if (!OEFWords::Next(p, Blanks, Name))
                return Fail(Error,
                            StringFromFormat("Missing NAME arguments in [TEXTURE] on line %d: %s\n", iLine, pLine));
        }
        else if (Hash == hPath)
        {
            const char* pRest = OEFWords::RestAfter(p);
            if (!*pRest)
                return Fail(Error,
                            StringFromFormat("Missing PATH arguments in [TEXTURE] on line %d: %s\n", iLine, pLine));
            if (!ReadStringArgument(pRest, Path, "TEXTURE", iLine, pLine, Error))
                return false;
            // ReadStringArgument has dealt with the rest of the line, so p moves to the terminator
            // and the leftover check below finds nothing.
            p = pRest + std::strlen(pRest);
        }
        else if (Hash == hView || Hash == hCamera)
        {
            const char* pRest = OEFWords::RestAfter(p);
            if (!*OEFWords::Skip(pRest, Blanks))
                return Fail(Error,
                            StringFromFormat("Missing VIEW argument in [TEXTURE] on line %d: %s\n", iLine, pLine));
            if (!ReadStringArgument(pRest, View, "TEXTURE", iLine, pLine, Error))
                return false;
            p = pRest + std::strlen(pRest);
        }
        else if (TakeHandled(Handled, Hash))
        {
            // SurfaceAttributes has already stored this line's value and checked for surplus
            // words. p still stands just after the keyword, so the leftover check below would
            // wrongly report the argument.
            continue;
        }
        else
        {
            return Fail(Error, StringFromFormat("Unknown keyword '%s' in [TEXTURE] on line %d: %s\n", Keyword.c_str(),
                                                iLine, pLine));
        }
        const char* pLeft = OEFWords::Skip(p, Blanks);
        if (*pLeft)
            return Fail(Error,
                        StringFromFormat("Unexpected keyword '%s' in [TEXTURE] on line %d: %s\n", pLeft, iLine, pLine));
    }

    if (Name.empty())
        return Fail(Error, StringFromFormat("No NAME tag specified in [TEXTURE] on line %d\n", LineNumber(uiStart)));
    // Exactly one source is required: PATH for a texture read from a file, VIEW for one that is
    // rendered. The test looks at the strings, so the order of the two tags does not matter.
    if (!Path.empty() && !View.empty())
        return Fail(Error, StringFromFormat("Both PATH and VIEW tags specified in [TEXTURE] on line %d\n",
                                            LineNumber(uiStart)));
    if (Path.empty() && View.empty())
        return Fail(Error,
                    StringFromFormat("No PATH or VIEW tag specified in [TEXTURE] on line %d\n", LineNumber(uiStart)));

    const bool bRendered = !View.empty();
    // The copy carries over everything that SurfaceAttributes stored in Values. The pointer is
    // kept in m_Textures, and a render pass made below refers to the same object, so it must stay
    // alive as long as that pass is used.
    SORVTOEFParserTexture* pTexture = new SORVTOEFParserTexture(Values);
    pTexture->Name = Name;
    // A rendered texture has no file, so its own name stands in as the file name.
    pTexture->FileName = bRendered ? Name : Path;
    pTexture->RenderToTexture = bRendered;
    m_Textures.Append(pTexture);

    if (bRendered)
    {
        SORVTOEFRenderPass Pass;
        Pass.Name = Name;
        // This one word selects the current view; any other text is taken as the name of a scene
        // node and stored in NodeName.
        if (View == "OEF_CURRENTVIEW")
        {
            Pass.ViewType = eOEFViewCurrent;
        }
        else
        {
            Pass.ViewType = eOEFViewNode;
            Pass.NodeName = View;
        }
        Pass.PassType = eOEFPassView;
        Pass.Texture = pTexture;
        // The flags are copied, so a later change to the texture's flags would not reach the pass.
        Pass.Flags = pTexture->Flags;
        m_RenderPasses.Append(Pass);
    }
    return true;
}

// Follows the same two passes as ParseTextureBlock, but a target is always rendered, so each
// accepted block adds both a texture and a render pass. PATH, VIEW and CAMERA are unknown keywords
// here.
bool CORVTOEFParser::ParseTargetBlock(uint32_t uiStart, uint32_t uiEnd, CORVTString& Error)
{
    static const CORVTHash hName("NAME");

    SORVTOEFParserTexture Values;
    CORVTArray<CORVTHash> Handled;
    if (!SurfaceAttributes(uiStart, uiEnd, Values, Handled, "TARGET", Error))
        return false;

    CORVTString Name;
    for (uint32_t i = uiStart + 1; i < uiEnd; ++i)
    {
        const char* pLine = Line(i);
        if (!*pLine)
            continue;
        const int iLine = LineNumber(i);
        const char* p = pLine;
        CORVTString Keyword;
        if (!OEFWords::Next(p, Blanks, Keyword))
            return Fail(Error, StringFromFormat("Missing arguments in [TARGET] on line %d\n", iLine));
        const CORVTHash Hash(Keyword);
        if (Hash == hName)
        {
            if (!OEFWords::Next(p, Blanks, Name))
                return Fail(Error, StringFromFormat("Missing NAME arguments in [TARGET] on line %d\n", iLine));
            // Only NAME needs a check for surplus words in this pass; lines taken from Handled had
            // theirs in SurfaceAttributes.
            const char* pLeft = OEFWords::Skip(p, Blanks);
            if (*pLeft)
                return Fail(Error, StringFromFormat("Unexpected keyword '%s' in [TARGET] on line %d\n", pLeft, iLine));
        }
        else if (!TakeHandled(Handled, Hash))
        {
            return Fail(Error,
                        StringFromFormat("Unknown keyword '%s' in [TARGET] on line %d\n", Keyword.c_str(), iLine));
        }
    }

    SORVTOEFParserTexture* pTexture = new SORVTOEFParserTexture(Values);
    pTexture->Name = Name;
    pTexture->FileName = Name;
    pTexture->RenderToTexture = true;
    m_Textures.Append(pTexture);

    SORVTOEFRenderPass Pass;
    Pass.Name = Name;
    Pass.ViewType = eOEFViewTarget;
    Pass.PassType = eOEFPassTarget;
    // The pass and m_Textures share this one object, as they do for a TEXTURE block with a view.
    Pass.Texture = pTexture;
    Pass.Flags = pTexture->Flags;
    m_RenderPasses.Append(Pass);
    return true;
}

// Each line describes one complete texture, such as "FILE Base base.pvr LINEAR-LINEAR-NONE
// REPEAT-REPEAT", where both lists are optional. Textures are appended line by line, so those from
// earlier lines stay in m_Textures when a later line fails.
bool CORVTOEFParser::ParseTexturesBlock(uint32_t uiStart, uint32_t uiEnd, CORVTString& Error)
{
    for (uint32_t i = uiStart + 1; i < uiEnd; ++i)
    {
        const char* pLine = Line(i);
        if (!*pLine)
            continue;
        const int iLine = LineNumber(i);
        const char* p = pLine;
        CORVTString Keyword;
        if (!OEFWords::Next(p, Spaces, Keyword))
            return Fail(Error, StringFromFormat("Missing arguments in [TEXTURES] on line %d: %s\n", iLine, pLine));

        // Declared inside the loop so that each line starts from the default settings and inherits
        // nothing from the line before.
        SORVTOEFParserTexture Values;
        Values.Flags = 0;
        if (Keyword != "FILE")
        {
            // RENDER is recognised only to give a message that points to the TARGET block instead
            // of the general unknown keyword error.
            if (Keyword == "RENDER")
                return Fail(Error,
                            "RENDER tag no longer supported in [TEXTURES] block. Use new [TARGET] block instead\n");
            return Fail(Error,
                        StringFromFormat("Unknown keyword '%s' in [TEXTURES] on line %d\n", Keyword.c_str(), iLine));
        }

        CORVTString Name;
        if (!OEFWords::Next(p, Spaces, Name))
            return Fail(Error, StringFromFormat("Texture name missing in [TEXTURES] on line %d: %s\n", iLine, pLine));
        p = OEFWords::RestAfter(p);
        if (!*p)
            return Fail(Error, StringFromFormat("Incomplete definition in [TEXTURES] on line %d: %s\n", iLine, pLine));
        CORVTString FileName;
        if (!OEFWords::Next(p, Spaces, FileName))
            return Fail(Error, StringFromFormat("Texture name missing in [TEXTURES] on line %d: %s\n", iLine, pLine));

        // Both calls scan the same rest of the line, each looking only for its own names, so the
        // wrap list may also stand before the filter list. The second call is skipped when the
        // first fails, which keeps the first error.
        if (!ParseValueList(p, {&Values.MinFilter, &Values.MagFilter, &Values.MipFilter}, FilterNames, 3, iLine, pLine,
                            Error) ||
            !ParseValueList(p, {&Values.WrapS, &Values.WrapT, &Values.WrapR}, WrapNames, 2, iLine, pLine, Error))
            return false;

        SORVTOEFParserTexture* pTexture = new SORVTOEFParserTexture(Values);
        pTexture->Name = Name;
        pTexture->FileName = FileName;
        pTexture->RenderToTexture = false;
        m_Textures.Append(pTexture);
    }
    return true;
}

// Fills Effect while reading and checks for completeness at the end, so the keywords may come in
// any order. TEXTURE, UNIFORM, ATTRIBUTE and TARGET may repeat; NAME and the two shader tags may
// not. After a failure Effect can hold part of the block.
bool CORVTOEFParser::ParseEffectBlock(uint32_t uiStart, uint32_t uiEnd, SORVTOEFParserEffect& Effect,
                                      CORVTString& Error)
{
    static const CORVTHash hAnnotation("[ANNOTATION]");
    static const CORVTHash hVertexShader("VERTEXSHADER");
    static const CORVTHash hFragmentShader("FRAGMENTSHADER");
    static const CORVTHash hTexture("TEXTURE");
    static const CORVTHash hUniform("UNIFORM");
    static const CORVTHash hAttribute("ATTRIBUTE");
    static const CORVTHash hName("NAME");
    static const CORVTHash hTarget("TARGET");

    const int iEffectLine = LineNumber(uiStart);
    bool bNameSeen = false;
    bool bVertexSeen = false;
    bool bFragmentSeen = false;
    for (uint32_t i = uiStart + 1; i < uiEnd; ++i)
    {
        const char* pLine = Line(i);
        if (!*pLine)
            continue;
        const int iLine = LineNumber(i);
        const char* p = pLine;
        CORVTString Keyword;
        if (!OEFWords::Next(p, Spaces, Keyword))
            return Fail(Error, StringFromFormat("Missing arguments in [EFFECT] on line %d: %s\n", iLine, pLine));
        // Shader tags take the whole rest of the line as their value, while the other keywords
        // read word by word from p.
        const char* pValue = OEFWords::RestAfter(p);
        const CORVTHash Hash(Keyword);

        if (Hash == hAnnotation)
        {
            if (!Effect.Annotation.empty())
                return Fail(Error, StringFromFormat("ANNOTATION redefined in [EFFECT] on line %d: \n", iLine));
            char* pText = nullptr;
            uint32_t uiClose = i;
            // The search begins on the line after the opening tag and is limited to this block. It
            // returns the joined text in pText and the index of the closing line in uiClose.
            if (!JoinLinesUntil(i + 1, uiEnd, "[/ANNOTATION]", uiClose, pText))
                return Fail(Error,
                            StringFromFormat("Missing [/ANNOTATION] tag after [ANNOTATION] on line %d\n", iLine));
            Effect.Annotation = pText;
            // The text arrives in an array that this function has to release, once Annotation has
            // taken its content.
            delete[] pText;
            // Continues at the closing tag, which the loop increment then steps over. Without this
            // the annotation's own lines would be parsed as effect keywords.
            i = uiClose;
        }
        else if (Hash == hVertexShader || Hash == hFragmentShader)
        {
            const bool bVertex = Hash == hVertexShader;
            const char* pKeyword = bVertex ? "VERTEXSHADER" : "FRAGMENTSHADER";
            // A reference, so that setting it below marks the right shader as seen and the same
            // code serves both tags.
            bool& bSeen = bVertex ? bVertexSeen : bFragmentSeen;
            if (bSeen)
                return Fail(Error, StringFromFormat("%s redefined in [EFFECT] on line %d: \n", pKeyword, iLine));
            if (!*pValue)
                return Fail(Error, StringFromFormat("%s missing value in [EFFECT] on line %d\n", pKeyword, iLine));
            (bVertex ? Effect.VertexShaderName : Effect.FragmentShaderName) = pValue;
            bSeen = true;
        }
        else if (Hash == hTexture)
        {
            // Append returns the index of the new entry, which is then filled in place. The entry
            // exists before its values have been checked, so a failed line leaves an unfilled one
            // behind.
            SORVTOEFParserEffectTexture& Entry = Effect.Textures[Effect.Textures.Append(SORVTOEFParserEffectTexture())];
            CORVTString Unit;
            CORVTString Name;
            if (!OEFWords::Next(p, Spaces, Unit) || !OEFWords::Next(p, Spaces, Name))
                return Fail(Error, StringFromFormat("TEXTURE missing value in [EFFECT] on line %d\n", iLine));
            Entry.Unit = ReadUnit(Unit.c_str());
            Entry.Name = Name;
        }
        else if (Hash == hUniform || Hash == hAttribute)
        {
            // Uniforms and attributes share one syntax and differ only in the list they go to.
            // ParseSemantic continues from p, just after the keyword.
            CORVTArray<SORVTOEFParserSemantic>& List = Hash == hUniform ? Effect.Uniforms : Effect.Attributes;
            SORVTOEFParserSemantic& Semantic = List[List.Append(SORVTOEFParserSemantic())];
            if (!ParseSemantic(p, static_cast<uint32_t>(iLine), Semantic, Error))
                return false;
        }
        else if (Hash == hName)
        {
            if (bNameSeen)
                return Fail(Error, StringFromFormat("NAME redefined in [EFFECT] on line %d\n", iEffectLine));
            CORVTString Name;
            if (!OEFWords::Next(p, Spaces, Name))
                return Fail(Error, StringFromFormat("NAME missing value in [EFFECT] on line %d\n", iEffectLine));
            Effect.Name = Name;
            bNameSeen = true;
        }
        else if (Hash == hTarget)
        {
            SORVTTargetPair& Pair = Effect.Targets[Effect.Targets.Append(SORVTTargetPair())];
            // The buffer type comes first and the target name second, and both are required.
            if (!OEFWords::Next(p, Spaces, Pair.BufferType) || !OEFWords::Next(p, Spaces, Pair.TargetName))
                return Fail(Error, StringFromFormat("TARGET missing value(s) in [EFFECT] on line %d\n", iEffectLine));
        }
        else
        {
            return Fail(Error,
                        StringFromFormat("Unknown keyword '%s' in [EFFECT] on line %d\n", Keyword.c_str(), iLine));
        }
    }

    // Each TEXTURE unit needs a uniform whose semantic is TEXTURE with the same number: "TEXTURE 1
    // Bump" is matched by "UNIFORM sBump TEXTURE1". The check has to wait until the whole block is
    // read, because the uniform may come after the texture.
    for (uint32_t t = 0; t < Effect.Textures.GetSize(); ++t)
    {
        const SORVTOEFParserEffectTexture& Entry = Effect.Textures[t];
        bool bMatched = false;
        for (uint32_t u = 0; u < Effect.Uniforms.GetSize() && !bMatched; ++u)
        {
            const SORVTOEFParserSemantic& Uniform = Effect.Uniforms[u];
            // The pointer is tested first because strcmp must not be given null. A semantic
            // written as plain TEXTURE has index 0 and so matches unit 0.
            bMatched = Uniform.Semantic && std::strcmp(Uniform.Semantic, "TEXTURE") == 0 && Uniform.Index == Entry.Unit;
        }
        if (!bMatched)
            return Fail(Error, StringFromFormat("TEXTURE %s missing matching UNIFORM in [EFFECT] on line %d\n",
                                                Entry.Name.c_str(), iEffectLine));
    }
    if (!bNameSeen)
        return Fail(Error, StringFromFormat("No 'NAME' found in [EFFECT] on line %d\n", iEffectLine));
    if (!bVertexSeen)
        return Fail(Error,
                    StringFromFormat("No 'VERTEXSHADER' defined in [EFFECT] starting on line %d: \n", iEffectLine));
    if (!bFragmentSeen)
        return Fail(Error,
                    StringFromFormat("No 'FRAGMENTSHADER' defined in [EFFECT] starting on line %d: \n", iEffectLine));
    return true;
}

// Reads a name, a semantic with an optional number, and an optional default value, as in "UNIFORM
// Tint COLOUR1 vec2(1, 2)" after its keyword. The strings are stored in Semantic as arrays
// allocated here, and DefaultType is set last, once the default has been read successfully.
bool CORVTOEFParser::ParseSemantic(const char* pText, uint32_t uiLine, SORVTOEFParserSemantic& Semantic,
                                   CORVTString& Error)
{
    const int iLine = static_cast<int>(uiLine);
    const char* p = pText;
    CORVTString Name;
    if (!OEFWords::Next(p, Spaces, Name))
        return Fail(Error, StringFromFormat("UNIFORM missing name in [EFFECT] on line %d\n", iLine));
    CORVTString Word;
    if (!OEFWords::Next(p, Spaces, Word))
        return Fail(Error, StringFromFormat("UNIFORM missing value in [EFFECT] on line %d\n", iLine));

    // Walks back over the trailing digits only. "TEXTURE1" has 8 characters and ends with uiDigits
    // at 7, which gives TEXTURE and 1; in "A1B2" the first digit stays part of the name, giving
    // A1B and 2.
    uint32_t uiDigits = Word.size();
    while (uiDigits > 0 && IsDigit(Word[uiDigits - 1]))
        --uiDigits;
    if (uiDigits == 0)
        return Fail(Error, StringFromFormat("Semantic contains only numbers in [EFFECT] on line %d\n", iLine));

    // Copies the terminator as well, hence the extra byte. The copy is made with new[] and has to
    // be released with delete[].
    auto Owned = [](const CORVTString& Text) {
        char* pCopy = new char[Text.size() + 1];
        std::memcpy(pCopy, Text.c_str(), Text.size() + 1);
        return pCopy;
    };
    // Frees any earlier string before replacing it. delete[] accepts null, so on entry each
    // pointer must be either null or an array made with new[].
    delete[] Semantic.Name;
    Semantic.Name = Owned(Name);
    delete[] Semantic.Semantic;
    Semantic.Semantic = Owned(Word.left(uiDigits));
    // Points at the digits that were split off, or at the terminator when there were none, which
    // gives index 0. This must happen before the loop below, which reuses Word.
    Semantic.Index = ReadUnsigned(Word.c_str() + uiDigits);

    CORVTString Default;
    // The line was split at spaces, so a default such as "vec2(1, 2)" arrives as two words and is
    // put together again as "vec2(1, 2) " before it is parsed.
    while (OEFWords::Next(p, Spaces, Word))
    {
        Default.append(Word);
        Default.append(' ');
    }
    if (Default.empty())
    {
        Semantic.DefaultType = eOEFDefaultNone;
        return true;
    }

    for (uint32_t t = 0; t < sizeof(DefaultTypes) / sizeof(DefaultTypes[0]); ++t)
    {
        const SDefaultType& Type = DefaultTypes[t];
        const size_t uiLength = std::strlen(Type.pName);
        // Only the start of the text is compared, so the bracket may follow the type name
        // directly. "mat2x3" also matches mat2 here and then fails in ParseDefaultValue, because
        // 'x' is not '('. No name in the table is a prefix of another, so at most one entry can
        // match.
        if (std::strncmp(Default.c_str(), Type.pName, uiLength) != 0)
            continue;
        CORVTString Message;
        // Parsing starts just after the type name. The message comes back without a line number,
        // which is added here.
        if (!ParseDefaultValue(Type, Default.c_str() + uiLength, Semantic.DefaultValue, Message))
            return Fail(Error, Message + StringFromFormat(" on line %d.\n", iLine));
        // The stored type is the index in DefaultTypes, so a vec2 is stored as 3. Inserting or
        // moving table entries changes these numbers for whatever reads DefaultType.
        Semantic.DefaultType = t;
        return true;
    }
    return Fail(Error, StringFromFormat("'%s' unknown on line %d.\n", Default.c_str(), iLine));
}
