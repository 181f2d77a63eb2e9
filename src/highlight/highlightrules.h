#pragma once
// The highlighting rules of every language as data: the rule types (the indices of the colour
// elements), the fifteen word-list rule sets with the document types they apply to, the fixed
// patterns and the per-family format lookups. Both the fast engine and any reference
// implementation read the rules from here, so the lists exist once.

#include <cstdint>

#include "doctypes/shaderdoctype.h"

namespace HighlightRules
{
// The index of a colour element of the syntax scheme.
enum ERuleType : unsigned int
{
    eRuleNone = 0,
    eRuleError = 1,
    eRuleOEFCode = 2,
    eRuleOEFKeyword = 3,
    eRuleOEFValue = 4,
    eRuleOEFSemantic = 5,
    eRuleOEFTag = 6,
    eRuleOEFComment = 7,
    eRuleGLSLCode = 8,
    eRuleGLSLKeyword = 9,
    eRuleGLSLFunction = 10,
    eRuleGLSLType = 11,
    eRuleGLSLPreprocessor = 12,
    eRuleGLSLComment = 13,
    eRuleGLSLNumber = 14,
    eRuleGLSLESCode = 15,
    eRuleGLSLESKeyword = 16,
    eRuleGLSLESFunction = 17,
    eRuleGLSLESType = 18,
    eRuleGLSLESPreprocessor = 19,
    eRuleGLSLESComment = 20,
    eRuleGLSLESNumber = 21,
    eRuleHLSLCode = 22,
    eRuleHLSLKeyword = 23,
    eRuleHLSLFunction = 24,
    eRuleHLSLType = 25,
    eRuleHLSLPreprocessor = 26,
    eRuleHLSLComment = 27,
    eRuleHLSLNumber = 28,
    eRuleOpenCLCode = 29,
    eRuleOpenCLKeyword = 30,
    eRuleOpenCLFunction = 31,
    eRuleOpenCLType = 32,
    eRuleOpenCLPreprocessor = 33,
    eRuleOpenCLComment = 34,
    eRuleOpenCLNumber = 35,
    eRuleTypeCount = 36
};

// One word-list rule set: its rule type, the document-type mask it applies to and its patterns.
struct SRuleSet
{
    unsigned int uiRuleType;
    uint32_t uiMask;
    const char* const* ppPatterns;
    unsigned int uiCount;
};

constexpr unsigned int RuleSetCount = 15;
// The fifteen sets in the order they are added (GLSL:ES keywords, types, functions, ...).
const SRuleSet* RuleSets();

// The fixed patterns.
// e.g. "x = 1; // y = 2"
constexpr const char* SingleLineCommentPattern = "//[^\\n]*";
// e.g. "#define N 4"
constexpr const char* PreprocessorPattern = "#.*$";
// e.g. "0.5", ".5" (from the 5), "1." (the 1)
constexpr const char* NumberPattern = "\\b[0-9\\.]+\\b";
constexpr const char* CommentStartPattern = "/\\*";
constexpr const char* CommentEndPattern = "\\*/";
constexpr const char* CodeStartPattern = "\\[GLSL_CODE\\]";
constexpr const char* CodeEndPattern = "\\[/GLSL_CODE\\]";

// Block state bits.
constexpr int StateCodeSection = 2; // an effect file's block ends inside a [GLSL_CODE] section
constexpr int StateOpenComment = 4; // a multi-line comment is open at the end of the block

// Per-family lookups; a type outside every family gives eRuleNone. The preprocessor and number
// lookups do not consider effect files.
unsigned int CodeRuleType(uint32_t uiType);
unsigned int CommentRuleType(uint32_t uiType);
unsigned int PreprocessorRuleType(uint32_t uiType);
unsigned int NumberRuleType(uint32_t uiType);
} // namespace HighlightRules
