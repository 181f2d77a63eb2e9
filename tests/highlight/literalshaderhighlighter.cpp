/*
 * Lets the literal rules drive a real QSyntaxHighlighter. Qt calls highlightBlock for a block, the
 * rules call back through the privately inherited sink, and the sink methods forward to Qt's block
 * state, formats and user data. Rule types index the format table, so its order has to be that of
 * the syntax elements, as DefaultSchemeFormats builds it.
 */
#include "literalshaderhighlighter.h"

#include <QBrush>
#include <QFont>

#include "highlight/syntaxelement.h"
#include "highlight/textblockoefdata.h"

CLiteralShaderHighlighter::CLiteralShaderHighlighter(QTextDocument* pDocument, uint32_t uiType,
                                                     const QList<QTextCharFormat>& Formats)
    : QSyntaxHighlighter(pDocument), m_uiType(uiType), m_Formats(Formats)
{
}

void CLiteralShaderHighlighter::highlightBlock(const QString& Text)
{
    m_Rules.HighlightBlock(Text, m_uiType, *this);
}

void CLiteralShaderHighlighter::SetFormat(int iStart, int iLength, unsigned int uiRuleType)
{
    setFormat(iStart, iLength, m_Formats.at(static_cast<qsizetype>(uiRuleType)));
}

int CLiteralShaderHighlighter::PreviousState() const
{
    return previousBlockState();
}

int CLiteralShaderHighlighter::CurrentState() const
{
    return currentBlockState();
}

void CLiteralShaderHighlighter::SetState(int iState)
{
    setCurrentBlockState(iState);
}

void CLiteralShaderHighlighter::ClearBlockData()
{
    setCurrentBlockUserData(nullptr);
}

void CLiteralShaderHighlighter::OfferBlockData(unsigned int uiRuleType)
{
    // The block takes ownership of the new data. Data already there is left alone, so the first
    // offer after a clear wins.
    if (!currentBlockUserData())
        setCurrentBlockUserData(new CTextBlockOEFData(m_Formats.at(static_cast<qsizetype>(uiRuleType))));
}

QList<QTextCharFormat> DefaultSchemeFormats()
{
    QList<QTextCharFormat> Formats;
    for (unsigned int i = 0; i < SyntaxElementCount; ++i)
    {
        const SSyntaxElement& Element = GetSyntaxElement(i);
        QTextCharFormat Format;
        Format.setBackground(QBrush(QColor::fromRgb(Element.Background)));
        Format.setForeground(QBrush(QColor::fromRgb(Element.Foreground)));
        // Without bold the weight stays unset, so the document's own font decides it.
        if (Element.bBold)
            Format.setFontWeight(QFont::Bold);
        Format.setFontUnderline(Element.bUnderline);
        Formats.append(Format);
    }
    return Formats;
}
