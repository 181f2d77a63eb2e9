#pragma once
// CShaderHighlighter: the syntax highlighter of one edit panel's document. It is a thin adaptor:
// CHighlightEngine decides the rule type of every character and the block state, the colour scheme
// (CShaderHighlightController) supplies the formats, and for effect files the line's background is
// attached as CTextBlockOEFData.
//
// Before every block it emits RequestDocumentType, so the owner can hand it the document's type of
// that moment with SetDocumentType. Changing the type does not re-highlight by itself.

#include <QSyntaxHighlighter>

#include "doctypes/shaderdoctype.h"
#include "highlight/highlightengine.h"

class CShaderHighlightController;

class CShaderHighlighter : public QSyntaxHighlighter
{
    Q_OBJECT

public:
    CShaderHighlighter(QTextDocument* pDocument, EShaderDocType eType);

    void SetDocumentType(EShaderDocType eType) { m_eType = eType; }
    EShaderDocType GetDocumentType() const { return m_eType; }

signals:
    void RequestDocumentType(CShaderHighlighter* pSender);

protected:
    void highlightBlock(const QString& Text) override;

private:
    EShaderDocType m_eType;
    const CHighlightEngine& m_Engine;
    CShaderHighlightController* m_pScheme;
    SHighlightResult m_Result; // kept to reuse its storage from block to block
};
