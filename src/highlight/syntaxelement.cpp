/*
 * Holds the built-in look of the colour elements in one constant table and hands out rows by rule
 * type. GetSyntaxElement is the way in from other files, and SyntaxElementName goes through it
 * too, so the range check sits in one place. The table is built on the first call and does not
 * change afterwards, so a reference to a row can be kept until the program exits.
 */
#include "highlight/syntaxelement.h"

#include <QtGlobal>

namespace
{
// An opaque colour in QRgb's layout, without needing Qt Gui for Rgb().
constexpr uint32_t Rgb(uint32_t uiRed, uint32_t uiGreen, uint32_t uiBlue)
{
    // Each part must lie within 0 to 255, or its high bits spill into the neighbouring part. The
    // top byte is fixed at full opacity: Rgb(0, 0, 160) gives 0xFF0000A0.
    return 0xFF000000u | (uiRed << 16) | (uiGreen << 8) | uiBlue;
}

const SSyntaxElement* ElementTable()
{
    // The position of a row is its rule type, so rows may not be moved: "GLSL/Code" is 8,
    // "HLSL/Code" is 22 and "OpenCL/Number" is 35. A row too many does not compile, but a missing
    // one leaves a blank last row without any error.
    static const SSyntaxElement Table[SyntaxElementCount] = {
        {"None", Rgb(0, 0, 0), Rgb(255, 255, 255), false, false},
        {"Error", Rgb(255, 0, 0), Rgb(255, 255, 255), false, true},
        {"OEF/Code", Rgb(0, 0, 0), Rgb(251, 251, 251), false, false},
        {"OEF/Keyword", Rgb(0, 0, 160), Rgb(251, 251, 251), false, false},
        {"OEF/Value", Rgb(255, 0, 160), Rgb(251, 251, 251), false, false},
        {"OEF/Semantic", Rgb(200, 0, 200), Rgb(251, 251, 251), false, false},
        {"OEF/Tag", Rgb(0, 100, 180), Rgb(244, 244, 244), false, false},
        {"OEF/Comment", Rgb(0, 108, 0), Rgb(251, 255, 251), false, false},
        {"GLSL/Code", Rgb(0, 0, 0), Rgb(255, 255, 255), false, false},
        {"GLSL/Keyword", Rgb(0, 0, 255), Rgb(255, 255, 255), false, false},
        {"GLSL/Built-in Function", Rgb(200, 0, 0), Rgb(255, 255, 255), false, false},
        {"GLSL/Built-in Type", Rgb(168, 0, 32), Rgb(255, 255, 255), false, false},
        {"GLSL/Preprocessor", Rgb(96, 96, 96), Rgb(255, 255, 255), false, false},
        {"GLSL/Comment", Rgb(0, 108, 0), Rgb(255, 255, 255), false, false},
        {"GLSL/Number", Rgb(0, 80, 160), Rgb(255, 255, 255), false, false},
        {"GLSL:ES/Code", Rgb(0, 0, 0), Rgb(255, 255, 255), false, false},
        {"GLSL:ES/Keyword", Rgb(0, 0, 255), Rgb(255, 255, 255), false, false},
        {"GLSL:ES/Built-in Function", Rgb(200, 0, 0), Rgb(255, 255, 255), false, false},
        {"GLSL:ES/Built-in Type", Rgb(168, 0, 32), Rgb(255, 255, 255), false, false},
        {"GLSL:ES/Preprocessor", Rgb(96, 96, 96), Rgb(255, 255, 255), false, false},
        {"GLSL:ES/Comment", Rgb(0, 108, 0), Rgb(255, 255, 255), false, false},
        {"GLSL:ES/Number", Rgb(0, 80, 160), Rgb(255, 255, 255), false, false},
        {"HLSL/Code", Rgb(0, 0, 0), Rgb(255, 255, 255), false, false},
        {"HLSL/Keyword", Rgb(0, 0, 255), Rgb(255, 255, 255), false, false},
        {"HLSL/Built-in Function", Rgb(200, 0, 0), Rgb(255, 255, 255), false, false},
        {"HLSL/Built-in Type", Rgb(168, 0, 32), Rgb(255, 255, 255), false, false},
        {"HLSL/Preprocessor", Rgb(96, 96, 96), Rgb(255, 255, 255), false, false},
        {"HLSL/Comment", Rgb(0, 108, 0), Rgb(255, 255, 255), false, false},
        {"HLSL/Number", Rgb(0, 80, 160), Rgb(255, 255, 255), false, false},
        {"OpenCL/Code", Rgb(0, 0, 0), Rgb(255, 255, 255), false, false},
        {"OpenCL/Keyword", Rgb(0, 0, 255), Rgb(255, 255, 255), false, false},
        {"OpenCL/Built-in Function", Rgb(200, 0, 0), Rgb(255, 255, 255), false, false},
        {"OpenCL/Built-in Type", Rgb(168, 0, 32), Rgb(255, 255, 255), false, false},
        {"OpenCL/Preprocessor", Rgb(96, 96, 96), Rgb(255, 255, 255), false, false},
        {"OpenCL/Comment", Rgb(0, 108, 0), Rgb(255, 255, 255), false, false},
        {"OpenCL/Number", Rgb(0, 80, 160), Rgb(255, 255, 255), false, false},
    };
    return Table;
}
} // namespace

const SSyntaxElement& GetSyntaxElement(unsigned int uiRuleType)
{
    // The check exists only in builds with assertions, so callers must keep the rule type below
    // SyntaxElementCount themselves.
    Q_ASSERT(uiRuleType < SyntaxElementCount);
    return ElementTable()[uiRuleType];
}

QString SyntaxElementName(unsigned int uiRuleType)
{
    // Latin-1 is enough since the names are plain ASCII; each call builds a new string.
    return QString::fromLatin1(GetSyntaxElement(uiRuleType).Name.c_str());
}
