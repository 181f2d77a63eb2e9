#pragma once
// CHighlightEngine: the highlighting rules of every document type applied to one line of text, free
// of widgets. Given the line, the document type, the previous line's state and the line's own state
// from its last highlighting, it yields the rule type of every character, the line's new state and
// the rule type whose format gives an effect-file line its background.
//
// The result is exactly that of applying every rule pattern in turn (the base format, the word
// lists in ascending rule type so that a later rule type wins, numbers, preprocessor lines,
// single-line comments, then multi-line comments), but it is computed in one scan of the line that
// looks each word up in one table; only the few patterns that are not plain words are matched by
// hand. Word characters and white space are those of Unicode-aware regular expressions: letters,
// digits and "_"; a surrogate pair counts as the one character it encodes.
//
// The engine is immutable after construction and may be shared; Instance() returns the shared one.

#include <QStringView>
#include <cstdint>
#include <vector>

#include "highlight/highlightrules.h"

struct SHighlightResult
{
    // Marks a character that gets no format at all (plain text, unknown types).
    static constexpr uint8_t NoFormat = 0xFF;

    // One rule type per UTF-16 unit of the line, or NoFormat.
    std::vector<uint8_t> RuleTypes;
    // The line's new block state (bits HighlightRules::StateCodeSection and StateOpenComment).
    int iState = -1;
    // The rule type whose format an effect-file line takes as its background, or -1 for none.
    int iBlockDataRuleType = -1;
};

class CHighlightEngine
{
public:
    CHighlightEngine();

    static const CHighlightEngine& Instance();

    // Text is one block of a document (no line feed in it). iPreviousState is the state of the line
    // before it (-1: none or never set), iCurrentState the line's own state from its last
    // highlighting (-1: never set); both are QSyntaxHighlighter's block states.
    void HighlightLine(QStringView Text, uint32_t uiType, int iPreviousState, int iCurrentState,
                       SHighlightResult& Result) const;

    // The character classes the rules use, exposed for the tests.
    static bool IsWordCodePoint(char32_t uiCodePoint);
    static bool IsSpaceCodePoint(char32_t uiCodePoint);

private:
    struct SWordEntry
    {
        const char* pWord = nullptr; // null: empty slot
        uint32_t uiHash = 0;
        uint16_t uiSets = 0; // bit i: the i-th rule set in ascending rule type holds the word
        uint8_t uiLength = 0;
    };

    static constexpr uint32_t TableSize = 4096; // a power of two, well above the word count
    static constexpr unsigned int MaxWordLength = 64;

    void AddWord(const char* pWord, unsigned int uiLength, unsigned int uiSetBit);
    uint16_t LookupWord(const QChar* pChars, unsigned int uiLength, uint32_t uiHash) const;
    uint16_t ActiveSets(uint32_t uiType) const;

    void ShaderPass(QStringView Text, uint32_t uiType, int iPreviousState, int iCurrentState,
                    SHighlightResult& Result) const;
    void EffectPass(QStringView Text, int iPreviousState, SHighlightResult& Result) const;
    // The base format, the word lists, numbers, preprocessor lines and single-line comments.
    // Returns the lowest set bit that matched anywhere (for the effect-file background), or -1.
    int BaseRules(QStringView Text, uint32_t uiType, SHighlightResult& Result) const;
    // Whether the line is one section tag ("[TEXTURES]", "  [/EFFECT] ") and nothing else.
    bool IsSectionTagLine(QStringView Text) const;

    SWordEntry m_Table[TableSize];
    unsigned int m_SetRuleType[HighlightRules::RuleSetCount]; // by set bit
    uint32_t m_SetMask[HighlightRules::RuleSetCount];         // by set bit
    int m_iBitOfRuleType[256];                                // -1: no set has the rule type
    int m_iTextureBit = -1;                                   // the set holding the TEXTURE pattern
    int m_iColorBit = -1;                                     // the set holding the COLOR pattern
    int m_iTagBit = -1;                                       // the set holding the section tags
    std::vector<QString> m_TagNames;
};
