#pragma once
// SSyntaxElement: one row of the built-in table of colour elements. The row index is the rule type
// the highlighter uses; the name is also the element's key below "Colours/" in the preference file
// and its label (with "/" separating tree levels) on the colour page.

#include <QRgb>
#include <QString>

#include "core/orvtstring.h"

struct SSyntaxElement
{
    CORVTString Name;
    QRgb Foreground;
    QRgb Background;
    bool bBold;
    bool bUnderline;
};

constexpr unsigned int SyntaxElementCount = 36;

// The row for a rule type (0 to 35).
const SSyntaxElement& GetSyntaxElement(unsigned int uiRuleType);
// The row's name as a Qt string ("GLSL:ES/Keyword").
QString SyntaxElementName(unsigned int uiRuleType);
