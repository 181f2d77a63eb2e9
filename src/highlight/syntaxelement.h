#pragma once
// SSyntaxElement: one row of the built-in table of colour elements. The row index is the rule type
// the highlighter uses; the name is also the element's key below "Colours/" in the preference file
// and its label (with "/" separating tree levels) on the colour page. Colours are 0xAARRGGBB, the
// layout and type of QRgb, so the table needs Qt Core only.

#include <QString>
#include <cstdint>

#include "core/orvtstring.h"

struct SSyntaxElement
{
    CORVTString Name;
    uint32_t Foreground;
    uint32_t Background;
    bool bBold;
    bool bUnderline;
};

constexpr unsigned int SyntaxElementCount = 36;

// The row for a rule type (0 to 35).
const SSyntaxElement& GetSyntaxElement(unsigned int uiRuleType);
// The row's name as a Qt string ("GLSL:ES/Keyword").
QString SyntaxElementName(unsigned int uiRuleType);
