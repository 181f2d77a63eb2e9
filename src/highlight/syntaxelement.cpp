#include "highlight/syntaxelement.h"

#include <QtGlobal>

namespace
{
const SSyntaxElement* ElementTable()
{
    static const SSyntaxElement Table[SyntaxElementCount] = {
        {"None", qRgb(0, 0, 0), qRgb(255, 255, 255), false, false},
        {"Error", qRgb(255, 0, 0), qRgb(255, 255, 255), false, true},
        {"OEF/Code", qRgb(0, 0, 0), qRgb(251, 251, 251), false, false},
        {"OEF/Keyword", qRgb(0, 0, 160), qRgb(251, 251, 251), false, false},
        {"OEF/Value", qRgb(255, 0, 160), qRgb(251, 251, 251), false, false},
        {"OEF/Semantic", qRgb(200, 0, 200), qRgb(251, 251, 251), false, false},
        {"OEF/Tag", qRgb(0, 100, 180), qRgb(244, 244, 244), false, false},
        {"OEF/Comment", qRgb(0, 108, 0), qRgb(251, 255, 251), false, false},
        {"GLSL/Code", qRgb(0, 0, 0), qRgb(255, 255, 255), false, false},
        {"GLSL/Keyword", qRgb(0, 0, 255), qRgb(255, 255, 255), false, false},
        {"GLSL/Built-in Function", qRgb(200, 0, 0), qRgb(255, 255, 255), false, false},
        {"GLSL/Built-in Type", qRgb(168, 0, 32), qRgb(255, 255, 255), false, false},
        {"GLSL/Preprocessor", qRgb(96, 96, 96), qRgb(255, 255, 255), false, false},
        {"GLSL/Comment", qRgb(0, 108, 0), qRgb(255, 255, 255), false, false},
        {"GLSL/Number", qRgb(0, 80, 160), qRgb(255, 255, 255), false, false},
        {"GLSL:ES/Code", qRgb(0, 0, 0), qRgb(255, 255, 255), false, false},
        {"GLSL:ES/Keyword", qRgb(0, 0, 255), qRgb(255, 255, 255), false, false},
        {"GLSL:ES/Built-in Function", qRgb(200, 0, 0), qRgb(255, 255, 255), false, false},
        {"GLSL:ES/Built-in Type", qRgb(168, 0, 32), qRgb(255, 255, 255), false, false},
        {"GLSL:ES/Preprocessor", qRgb(96, 96, 96), qRgb(255, 255, 255), false, false},
        {"GLSL:ES/Comment", qRgb(0, 108, 0), qRgb(255, 255, 255), false, false},
        {"GLSL:ES/Number", qRgb(0, 80, 160), qRgb(255, 255, 255), false, false},
        {"HLSL/Code", qRgb(0, 0, 0), qRgb(255, 255, 255), false, false},
        {"HLSL/Keyword", qRgb(0, 0, 255), qRgb(255, 255, 255), false, false},
        {"HLSL/Built-in Function", qRgb(200, 0, 0), qRgb(255, 255, 255), false, false},
        {"HLSL/Built-in Type", qRgb(168, 0, 32), qRgb(255, 255, 255), false, false},
        {"HLSL/Preprocessor", qRgb(96, 96, 96), qRgb(255, 255, 255), false, false},
        {"HLSL/Comment", qRgb(0, 108, 0), qRgb(255, 255, 255), false, false},
        {"HLSL/Number", qRgb(0, 80, 160), qRgb(255, 255, 255), false, false},
        {"OpenCL/Code", qRgb(0, 0, 0), qRgb(255, 255, 255), false, false},
        {"OpenCL/Keyword", qRgb(0, 0, 255), qRgb(255, 255, 255), false, false},
        {"OpenCL/Built-in Function", qRgb(200, 0, 0), qRgb(255, 255, 255), false, false},
        {"OpenCL/Built-in Type", qRgb(168, 0, 32), qRgb(255, 255, 255), false, false},
        {"OpenCL/Preprocessor", qRgb(96, 96, 96), qRgb(255, 255, 255), false, false},
        {"OpenCL/Comment", qRgb(0, 108, 0), qRgb(255, 255, 255), false, false},
        {"OpenCL/Number", qRgb(0, 80, 160), qRgb(255, 255, 255), false, false},
    };
    return Table;
}
} // namespace

const SSyntaxElement& GetSyntaxElement(unsigned int uiRuleType)
{
    Q_ASSERT(uiRuleType < SyntaxElementCount);
    return ElementTable()[uiRuleType];
}

QString SyntaxElementName(unsigned int uiRuleType)
{
    return QString::fromLatin1(GetSyntaxElement(uiRuleType).Name.c_str());
}
