#pragma once
// The literal rules (literalhighlighter.h) as a QSyntaxHighlighter, the oracle for the editor's
// highlighter over whole documents.

#include <QList>
#include <QSyntaxHighlighter>
#include <QTextCharFormat>
#include <cstdint>

#include "literalhighlighter.h"

// The literal rules as a QSyntaxHighlighter, for whole documents. Formats come from a table of the
// 36 colour elements given by the caller.
class CLiteralShaderHighlighter : public QSyntaxHighlighter, private ILiteralSink
{
public:
    CLiteralShaderHighlighter(QTextDocument* pDocument, uint32_t uiType, const QList<QTextCharFormat>& Formats);
    void SetDocumentType(uint32_t uiType) { m_uiType = uiType; }

protected:
    void highlightBlock(const QString& Text) override;

private:
    void SetFormat(int iStart, int iLength, unsigned int uiRuleType) override;
    int PreviousState() const override;
    int CurrentState() const override;
    void SetState(int iState) override;
    void ClearBlockData() override;
    void OfferBlockData(unsigned int uiRuleType) override;

    CLiteralRules m_Rules;
    uint32_t m_uiType;
    QList<QTextCharFormat> m_Formats;
};

// The format of every colour element as the built-in scheme defines it.
QList<QTextCharFormat> DefaultSchemeFormats();
