/*
 * Gives every UTF-16 unit of a text line a rule type, using hand-written scanning that reproduces
 * the regular expressions of the rule sets. The constructor sorts the pattern lists into a word
 * hash table, a list of section tag names and two special cases; after that the engine is only
 * read. HighlightLine picks the shader or the effect pass, and both paint through BaseRules, where
 * later rules overwrite earlier ones. What must survive from one line to the next, an open block
 * comment or an open code section, travels in the state bits that the caller passes in and gets
 * back in Result.
 */
#include "highlight/highlightengine.h"

#include <QChar>
#include <QLoggingCategory>
#include <QString>
#include <algorithm>
#include <cstring>

using namespace HighlightRules;

Q_LOGGING_CATEGORY(lcHighlightEngine, "orv.highlight.engine", QtWarningMsg)

namespace
{
// Letters, digits and "_" among the ASCII characters.
struct SAsciiClasses
{
    bool bWord[128];
    constexpr SAsciiClasses() : bWord()
    {
        for (int c = 0; c < 128; ++c)
            bWord[c] = (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || (c >= '0' && c <= '9') || c == '_';
    }
};
constexpr SAsciiClasses AsciiClasses;

// AddWord and the scan in BaseRules must both hash with this step and start from HashBasis, or
// stored words would no longer be found. The multiplication wraps at 32 bits by design of unsigned
// arithmetic.
inline uint32_t HashStep(uint32_t uiHash, char16_t ch)
{
    return (uiHash ^ ch) * 0x01000193u;
}
constexpr uint32_t HashBasis = 0x811C9DC5u;

// The code point that starts at index i and its width in UTF-16 units.
inline char32_t CodePointAt(const QChar* pText, qsizetype iLength, qsizetype i, int& iWidth)
{
    // An unpaired surrogate is returned as it stands with width 1, so a scan that advances by
    // iWidth always moves on and stays inside the text.
    const char16_t ch = pText[i].unicode();
    if (QChar::isHighSurrogate(ch) && i + 1 < iLength && QChar::isLowSurrogate(pText[i + 1].unicode()))
    {
        iWidth = 2;
        return QChar::surrogateToUcs4(ch, pText[i + 1].unicode());
    }
    iWidth = 1;
    return ch;
}

// Accepts an index on either half of a surrogate pair and answers for the whole character. Any
// index at or past the end counts as a non-word character; a negative index is not allowed, which
// is why IsWordBefore tests i > 0 first.
inline bool IsWordAt(const QChar* pText, qsizetype iLength, qsizetype i)
{
    if (i >= iLength)
        return false;
    const char16_t ch = pText[i].unicode();
    if (ch < 128)
        return AsciiClasses.bWord[ch];
    int iWidth;
    // The low half of a pair belongs to the character that starts one unit earlier.
    if (QChar::isLowSurrogate(ch) && i > 0 && QChar::isHighSurrogate(pText[i - 1].unicode()))
        return CHighlightEngine::IsWordCodePoint(QChar::surrogateToUcs4(pText[i - 1].unicode(), ch));
    return CHighlightEngine::IsWordCodePoint(CodePointAt(pText, iLength, i, iWidth));
}

inline bool IsWordBefore(const QChar* pText, qsizetype iLength, qsizetype i)
{
    return i > 0 && IsWordAt(pText, iLength, i - 1);
}

// Plays the part of "\b": the positions before the first and after the last unit count as
// non-word, so "12" has boundaries at 0 and 2 but not at 1.
inline bool IsBoundary(const QChar* pText, qsizetype iLength, qsizetype i)
{
    return IsWordBefore(pText, iLength, i) != IsWordAt(pText, iLength, i);
}

inline bool IsNumberChar(QChar ch)
{
    const char16_t c = ch.unicode();
    return (c >= '0' && c <= '9') || c == '.';
}

// iEnd is exclusive, and both ends must lie within RuleTypes, which HighlightLine has sized to the
// line.
inline void Fill(SHighlightResult& Result, qsizetype iStart, qsizetype iEnd, unsigned int uiRuleType)
{
    std::fill(Result.RuleTypes.begin() + iStart, Result.RuleTypes.begin() + iEnd, static_cast<uint8_t>(uiRuleType));
}

// The body of a whole-word pattern "\bword\b", or null when the pattern is anything else.
bool WordOfPattern(const char* pPattern, const char*& pWord, unsigned int& uiLength)
{
    const size_t uiSize = std::strlen(pPattern);
    // Five characters is the shortest match: two for each "\b" and one for the word.
    if (uiSize < 5 || std::strncmp(pPattern, "\\b", 2) != 0 || std::strcmp(pPattern + uiSize - 2, "\\b") != 0)
        return false;
    for (size_t i = 2; i < uiSize - 2; ++i)
    {
        const unsigned char c = static_cast<unsigned char>(pPattern[i]);
        if (c >= 128 || !AsciiClasses.bWord[c])
            return false;
    }
    // The word points into the pattern and is not terminated at its end, so the length has to
    // travel with it. For "\bint\b" the size is 7 and the length 7 - 4 = 3.
    pWord = pPattern + 2;
    uiLength = static_cast<unsigned int>(uiSize - 4);
    return true;
}
} // namespace

// The underscore counts as a word character through the ASCII table alone; beyond ASCII only
// letters and numbers do.
bool CHighlightEngine::IsWordCodePoint(char32_t uiCodePoint)
{
    if (uiCodePoint < 128)
        return AsciiClasses.bWord[uiCodePoint];
    return QChar::isLetterOrNumber(uiCodePoint);
}

bool CHighlightEngine::IsSpaceCodePoint(char32_t uiCodePoint)
{
    // U+180E lost its separator category in Unicode 6.3 but regular expressions still treat it
    // as white space.
    return QChar::isSpace(uiCodePoint) || uiCodePoint == 0x180E;
}

// The tables are built on the first call, and each later call returns the same constant object.
const CHighlightEngine& CHighlightEngine::Instance()
{
    static const CHighlightEngine Engine;
    return Engine;
}

// Gives each rule set a bit by the rank of its rule type, then sorts its patterns into the lookup
// structures. Three sets with rule types 7, 2 and 5 would get bits 2, 0 and 1, so a higher bit
// means a set applied later. BaseRules relies on this when it picks the highest or lowest bit.
CHighlightEngine::CHighlightEngine()
{
    // Set bits follow ascending rule type, the order in which the sets are applied.
    unsigned int uiOrder[RuleSetCount];
    for (unsigned int i = 0; i < RuleSetCount; ++i)
        uiOrder[i] = i;
    std::sort(uiOrder, uiOrder + RuleSetCount,
              [](unsigned int a, unsigned int b) { return RuleSets()[a].uiRuleType < RuleSets()[b].uiRuleType; });

    // A rule type that no set owns keeps -1, which ranks it below every set when a section tag is
    // painted.
    std::fill(std::begin(m_iBitOfRuleType), std::end(m_iBitOfRuleType), -1);
    for (unsigned int uiBit = 0; uiBit < RuleSetCount; ++uiBit)
    {
        const SRuleSet& Set = RuleSets()[uiOrder[uiBit]];
        m_SetRuleType[uiBit] = Set.uiRuleType;
        m_iBitOfRuleType[Set.uiRuleType] = static_cast<int>(uiBit);
        m_SetMask[uiBit] = Set.uiMask;
        for (unsigned int i = 0; i < Set.uiCount; ++i)
        {
            const char* pPattern = Set.ppPatterns[i];
            const char* pWord = nullptr;
            unsigned int uiLength = 0;
            if (WordOfPattern(pPattern, pWord, uiLength))
            {
                // The table stores the pointer and not a copy, so the pattern strings must live as
                // long as the engine.
                AddWord(pWord, uiLength, uiBit);
            }
            else if (std::strcmp(pPattern, "\\bTEXTURE[^\\[\\]]\\b") == 0)
            {
                m_iTextureBit = static_cast<int>(uiBit);
            }
            else if (std::strcmp(pPattern, "\\bCOLOR[0-9]+\\b") == 0)
            {
                m_iColorBit = static_cast<int>(uiBit);
            }
            else
            {
                // "^\s*\[/*NAME\]\s*$"
                static const char Prefix[] = "^\\s*\\[/*";
                static const char Suffix[] = "\\]\\s*$";
                const size_t uiSize = std::strlen(pPattern);
                // Both sizeof values count a terminator, hence the - 2. The prefix has 8
                // characters and the suffix 6, so a pattern must be longer than 14 to hold a name;
                // one of 20 characters leaves a name of 6.
                const bool bTag = uiSize > sizeof(Prefix) + sizeof(Suffix) - 2 &&
                                  std::strncmp(pPattern, Prefix, sizeof(Prefix) - 1) == 0 &&
                                  std::strcmp(pPattern + uiSize - (sizeof(Suffix) - 1), Suffix) == 0;
                Q_ASSERT_X(bTag, "CHighlightEngine", "a rule pattern the engine does not know");
                if (bTag)
                {
                    // A single bit stands for all section tags, so every tag pattern has to come
                    // from the same rule set.
                    Q_ASSERT(m_iTagBit < 0 || m_iTagBit == static_cast<int>(uiBit));
                    m_iTagBit = static_cast<int>(uiBit);
                    m_TagNames.push_back(QString::fromLatin1(
                        pPattern + sizeof(Prefix) - 1,
                        static_cast<qsizetype>(uiSize - (sizeof(Prefix) - 1) - (sizeof(Suffix) - 1))));
                }
            }
        }
    }
    // Counting walks the whole table, so it is done only when the message would be printed.
    if (lcHighlightEngine().isDebugEnabled())
    {
        const auto iWords = std::count_if(std::begin(m_Table), std::end(m_Table),
                                          [](const SWordEntry& Entry) { return Entry.pWord != nullptr; });
        qCDebug(lcHighlightEngine) << "word table:" << iWords << "words in" << TableSize << "slots,"
                                   << m_TagNames.size() << "section tags";
    }
}

// Stores a word by linear probing: it starts at the slot given by the low hash bits and moves on,
// wrapping round, until it meets a free slot or the same word. The mask needs a TableSize that is
// a power of two, and some slot must stay free, because a lookup for an unknown word ends only
// there.
void CHighlightEngine::AddWord(const char* pWord, unsigned int uiLength, unsigned int uiSetBit)
{
    Q_ASSERT(uiLength <= MaxWordLength);
    uint32_t uiHash = HashBasis;
    for (unsigned int i = 0; i < uiLength; ++i)
        uiHash = HashStep(uiHash, static_cast<char16_t>(pWord[i]));
    for (uint32_t uiSlot = uiHash & (TableSize - 1);; uiSlot = (uiSlot + 1) & (TableSize - 1))
    {
        SWordEntry& Entry = m_Table[uiSlot];
        if (!Entry.pWord)
        {
            Entry.pWord = pWord;
            Entry.uiHash = uiHash;
            Entry.uiLength = static_cast<uint8_t>(uiLength);
            Entry.uiSets = static_cast<uint16_t>(1u << uiSetBit);
            return;
        }
        // A word listed in several sets keeps one entry and collects one bit for each set. The
        // characters are compared as well, since different words can share a hash.
        if (Entry.uiHash == uiHash && Entry.uiLength == uiLength && std::memcmp(Entry.pWord, pWord, uiLength) == 0)
        {
            Entry.uiSets |= static_cast<uint16_t>(1u << uiSetBit);
            return;
        }
    }
}

// Returns the bits of all sets that hold the word, or 0 if none does. It probes in the same order
// as AddWord, and as entries are never removed, the first free slot proves that the word is
// absent.
uint16_t CHighlightEngine::LookupWord(const QChar* pChars, unsigned int uiLength, uint32_t uiHash) const
{
    for (uint32_t uiSlot = uiHash & (TableSize - 1);; uiSlot = (uiSlot + 1) & (TableSize - 1))
    {
        const SWordEntry& Entry = m_Table[uiSlot];
        if (!Entry.pWord)
            return 0;
        if (Entry.uiHash == uiHash && Entry.uiLength == uiLength)
        {
            unsigned int i = 0;
            while (i < uiLength && pChars[i].unicode() == static_cast<unsigned char>(Entry.pWord[i]))
                ++i;
            if (i == uiLength)
                return Entry.uiSets;
        }
    }
}

// A set takes part when its mask shares at least one bit with the document type.
uint16_t CHighlightEngine::ActiveSets(uint32_t uiType) const
{
    uint16_t uiActive = 0;
    for (unsigned int uiBit = 0; uiBit < RuleSetCount; ++uiBit)
        if (m_SetMask[uiBit] & uiType)
            uiActive |= static_cast<uint16_t>(1u << uiBit);
    return uiActive;
}

bool CHighlightEngine::IsSectionTagLine(QStringView Text) const
{
    qsizetype iBegin = 0;
    qsizetype iEnd = Text.size();
    while (iBegin < iEnd && IsSpaceCodePoint(Text[iBegin].unicode()))
        ++iBegin;
    while (iEnd > iBegin && IsSpaceCodePoint(Text[iEnd - 1].unicode()))
        --iEnd;
    if (iEnd - iBegin < 3 || Text[iBegin] != QLatin1Char('[') || Text[iEnd - 1] != QLatin1Char(']'))
        return false;
    ++iBegin;
    // Any number of slashes is skipped, none included. The closing bracket stops the loop at the
    // latest.
    while (iBegin < iEnd && Text[iBegin] == QLatin1Char('/'))
        ++iBegin;
    const QStringView Name = Text.mid(iBegin, iEnd - 1 - iBegin);
    for (const QString& TagName : m_TagNames)
        if (Name == TagName)
            return true;
    return false;
}

// Paints one line in a fixed order: code format, words, section tag, then for shaders numbers and
// preprocessor text, and last the line comment. Returns the lowest bit among the matched sets, or
// -1 if no set matched or the line is empty; numbers, preprocessor text and comments do not count.
// Result.RuleTypes must already have the length of the text.
int CHighlightEngine::BaseRules(QStringView Text, uint32_t uiType, SHighlightResult& Result) const
{
    const qsizetype iLength = Text.size();
    if (iLength == 0)
        return -1;
    const QChar* pText = Text.data();
    uint8_t* pTypes = Result.RuleTypes.data();

    // Every character starts with the code format; a word that a list holds takes the rule type
    // of the highest set holding it, which is what applying the sets in ascending rule type
    // leaves behind.
    const uint8_t uiCode = static_cast<uint8_t>(CodeRuleType(uiType));
    std::memset(pTypes, uiCode, static_cast<size_t>(iLength));
    const uint16_t uiActive = ActiveSets(uiType);
    uint16_t uiMatched = 0;
    if (uiActive)
    {
        const bool bTexture = m_iTextureBit >= 0 && (uiActive & (1u << m_iTextureBit));
        const bool bColor = m_iColorBit >= 0 && (uiActive & (1u << m_iColorBit));
        qsizetype i = 0;
        while (i < iLength)
        {
            const char16_t ch = pText[i].unicode();
            if (ch < 128 ? !AsciiClasses.bWord[ch] : !IsWordAt(pText, iLength, i))
            {
                ++i;
                continue;
            }
            // A maximal run of word characters: exactly what a "\bword\b" pattern can match.
            const qsizetype iStart = i;
            bool bAscii = true;
            uint32_t uiHash = HashBasis;
            while (i < iLength)
            {
                const char16_t c = pText[i].unicode();
                if (c < 128)
                {
                    if (!AsciiClasses.bWord[c])
                        break;
                    uiHash = HashStep(uiHash, c);
                    ++i;
                    continue;
                }
                int iWidth;
                if (!IsWordCodePoint(CodePointAt(pText, iLength, i, iWidth)))
                    break;
                // The table holds ASCII words only, so a run with any other character cannot be in
                // it and its incomplete hash is never used.
                bAscii = false;
                i += iWidth;
            }
            const qsizetype iRunLength = i - iStart;
            uint16_t uiSets = 0;
            // Masking with uiActive drops sets that hold the word but do not apply to this
            // document type.
            if (bAscii && iRunLength <= static_cast<qsizetype>(MaxWordLength))
                uiSets = LookupWord(pText + iStart, static_cast<unsigned int>(iRunLength), uiHash) & uiActive;

            // "\bTEXTURE[^\[\]]\b": TEXTURE and one more word character, or TEXTURE, one character
            // that is not a square bracket, and a word character right after it.
            if (bTexture && iRunLength >= 7 && QStringView(pText + iStart, 7) == u"TEXTURE")
            {
                int iWidth;
                // Only the width is needed here. "TEXTURE0" matches because 7 + 1 reaches the end
                // of the run; "TEXTURE12" does not, since a character is left over.
                if (iRunLength > 7)
                {
                    CodePointAt(pText, iLength, iStart + 7, iWidth);
                    if (iStart + 7 + iWidth == i)
                        uiSets |= static_cast<uint16_t>(1u << m_iTextureBit);
                }
                else if (i < iLength && pText[i] != QLatin1Char('[') && pText[i] != QLatin1Char(']'))
                {
                    CodePointAt(pText, iLength, i, iWidth);
                    if (IsWordAt(pText, iLength, i + iWidth))
                    {
                        // No word list holds a non-word character, so only a tag can rise above.
                        std::memset(pTypes + i, static_cast<uint8_t>(m_SetRuleType[m_iTextureBit]),
                                    static_cast<size_t>(iWidth));
                        uiSets |= static_cast<uint16_t>(1u << m_iTextureBit);
                    }
                }
            }
            // "\bCOLOR[0-9]+\b"
            if (bColor && bAscii && iRunLength > 5 && QStringView(pText + iStart, 5) == u"COLOR")
            {
                qsizetype j = iStart + 5;
                while (j < i && pText[j] >= QLatin1Char('0') && pText[j] <= QLatin1Char('9'))
                    ++j;
                if (j == i)
                    uiSets |= static_cast<uint16_t>(1u << m_iColorBit);
            }

            if (uiSets)
            {
                uiMatched |= uiSets;
                // The highest bit wins: for sets 1 and 3 uiSets is 10, __builtin_clz gives 28 and
                // 31 - 28 = 3. The builtin is undefined for 0, so the test above has to stay.
                const unsigned int uiTop = 31u - static_cast<unsigned int>(__builtin_clz(uiSets));
                std::memset(pTypes + iStart, static_cast<uint8_t>(m_SetRuleType[uiTop]),
                            static_cast<size_t>(iRunLength));
            }
        }

        // A whole-line section tag goes over everything but the sets applied after it.
        if (m_iTagBit >= 0 && (uiActive & (1u << m_iTagBit)) && IsSectionTagLine(Text))
        {
            const uint8_t uiTag = static_cast<uint8_t>(m_SetRuleType[m_iTagBit]);
            // Characters already painted by a set with a higher bit than the tag set keep their
            // type.
            for (qsizetype j = 0; j < iLength; ++j)
                if (m_iBitOfRuleType[pTypes[j]] <= m_iTagBit)
                    pTypes[j] = uiTag;
            uiMatched |= static_cast<uint16_t>(1u << m_iTagBit);
        }
    }

    if (uiType & eDocShaderMask)
    {
        // "\b[0-9\.]+\b": from a boundary, the longest run of digits and dots that ends at a
        // boundary; the search goes on after it.
        const unsigned int uiNumber = NumberRuleType(uiType);
        qsizetype p = 0;
        while (p < iLength)
        {
            // A digit inside a word starts no number: in "a1" there is no boundary before the "1".
            if (!IsNumberChar(pText[p]) || !IsBoundary(pText, iLength, p))
            {
                ++p;
                continue;
            }
            qsizetype q = p;
            while (q < iLength && IsNumberChar(pText[q]))
                ++q;
            qsizetype e = q;
            // Steps back to the last boundary in the run. For "2.0f" the run ends at 3, between
            // "0" and "f", where there is none, so e falls to 2 and only "2." is painted; the "0"
            // then finds no end of its own and is passed over.
            while (e > p && !IsBoundary(pText, iLength, e))
                --e;
            if (e > p)
            {
                Fill(Result, p, e, uiNumber);
                p = e;
            }
            else
            {
                ++p;
            }
        }

        // "#.*$": from the first "#" to the end of the line.
        const qsizetype iHash = Text.indexOf(QLatin1Char('#'));
        if (iHash >= 0)
            Fill(Result, iHash, iLength, PreprocessorRuleType(uiType));
    }

    // "//[^\n]*": from the first "//" to the end of the line.
    const qsizetype iComment = Text.indexOf(u"//");
    if (iComment >= 0)
        Fill(Result, iComment, iLength, CommentRuleType(uiType));

    // The lowest bit belongs to the matched set with the lowest rule type. The zero test is needed
    // because __builtin_ctz is undefined for 0.
    return uiMatched ? __builtin_ctz(uiMatched) : -1;
}

// Paints the base rules first and block comments over them, and works out whether the line ends
// inside a comment. A previous state of -1 counts as no open comment. Other bits of iCurrentState
// are kept, while the open-comment bit is cleared and set again only if a comment stays unclosed.
void CHighlightEngine::ShaderPass(QStringView Text, uint32_t uiType, int iPreviousState, int iCurrentState,
                                  SHighlightResult& Result) const
{
    const qsizetype iLength = Text.size();
    const bool bOpenBefore = iPreviousState != -1 && (iPreviousState & StateOpenComment);
    int iState = iCurrentState == -1 ? 0 : (iCurrentState & ~StateOpenComment);

    // A comment carried over from the previous line starts at 0 without a marker of its own, so
    // its end is also searched from 0.
    qsizetype iStart = bOpenBefore ? 0 : Text.indexOf(u"/*");
    qsizetype iEnd = iStart < 0 ? -1 : Text.indexOf(u"*/", iStart);
    // A line wholly inside a comment: whatever the base rules did would be painted over.
    if (!(bOpenBefore && iEnd < 0))
        BaseRules(Text, uiType, Result);

    const unsigned int uiComment = CommentRuleType(uiType);
    while (iStart >= 0)
    {
        // The end is searched from the start marker itself, so "/*/" closes the comment it opens.
        qsizetype iCommentLength;
        if (iEnd < 0)
        {
            iState |= StateOpenComment;
            iCommentLength = iLength - iStart;
        }
        else
        {
            iCommentLength = iEnd - iStart + 2;
        }
        Fill(Result, iStart, iStart + iCommentLength, uiComment);
        // After an unclosed comment this search begins at the end of the line, finds nothing and
        // ends the loop.
        iStart = Text.indexOf(u"/*", iStart + iCommentLength);
        if (iStart >= 0)
            iEnd = Text.indexOf(u"*/", iStart);
    }
    Result.iState = iState;
}

// Chooses between effect and shader rules for one line of an effect file. Only lines strictly
// between the section tags get shader rules; a line that opens or closes the section is painted
// with effect rules and reports the rule type of its lowest matched set as block data.
void CHighlightEngine::EffectPass(QStringView Text, int iPreviousState, SHighlightResult& Result) const
{
    Result.iState = 0;
    const bool bInsideBefore = iPreviousState != -1 && (iPreviousState & StateCodeSection);
    qsizetype iFrom = 0;
    if (!bInsideBefore)
    {
        iFrom = Text.indexOf(u"[GLSL_CODE]");
        if (iFrom < 0)
        {
            const int iBit = BaseRules(Text, eDocEffectMask, Result);
            Result.iBlockDataRuleType = iBit < 0 ? -1 : static_cast<int>(m_SetRuleType[iBit]);
            return;
        }
    }
    if (bInsideBefore && Text.indexOf(u"[/GLSL_CODE]", iFrom) < 0)
    {
        // Inside a code section: GLSL:ES rules, whatever the effect file's own type. Such a line
        // carries no effect-file background.
        ShaderPass(Text, eDocFamilyGLSLES, iPreviousState, 0, Result);
        // Has to follow ShaderPass, which assigns iState anew.
        Result.iState |= StateCodeSection;
        return;
    }
    const int iBit = BaseRules(Text, eDocEffectMask, Result);
    Result.iBlockDataRuleType = iBit < 0 ? -1 : static_cast<int>(m_SetRuleType[iBit]);
    // A line that closes the section keeps state 0, and so does one that holds both the opening
    // tag and a closing tag after it.
    if (Text.indexOf(u"[/GLSL_CODE]", iFrom) < 0)
        Result.iState |= StateCodeSection; // the line that opens a section
}

void CHighlightEngine::HighlightLine(QStringView Text, uint32_t uiType, int iPreviousState, int iCurrentState,
                                     SHighlightResult& Result) const
{
    // Reset for each line, because only some branches of EffectPass set it and a reused Result
    // would otherwise keep the value of an earlier line.
    Result.iBlockDataRuleType = -1;
    // Every pass below writes every character; only plain text keeps the no-format marks.
    Result.RuleTypes.resize(static_cast<size_t>(Text.size()));
    // The shader test comes first, so a type with bits from both masks is treated as a shader.
    if (uiType & eDocShaderMask)
    {
        ShaderPass(Text, uiType, iPreviousState, iCurrentState, Result);
    }
    else if (uiType & eDocEffectMask)
    {
        EffectPass(Text, iPreviousState, Result);
    }
    else
    {
        std::fill(Result.RuleTypes.begin(), Result.RuleTypes.end(), SHighlightResult::NoFormat);
        Result.iState = iCurrentState; // plain text and unknown types: nothing changes
    }
}
