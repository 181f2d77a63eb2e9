#include "highlight/shaderhighlighter.h"

#include "highlight/shaderhighlightcontroller.h"
#include "highlight/textblockoefdata.h"

CShaderHighlighter::CShaderHighlighter(QTextDocument* pDocument, EShaderDocType eType)
    : QSyntaxHighlighter(pDocument), m_eType(eType), m_Engine(CHighlightEngine::Instance()),
      m_pScheme(CShaderHighlightController::Get())
{
}

void CShaderHighlighter::highlightBlock(const QString& Text)
{
    emit RequestDocumentType(this);
    const int iCurrentState = currentBlockState();
    m_Engine.HighlightLine(Text, m_eType, previousBlockState(), iCurrentState, m_Result);

    // One format per run of equal rule types.
    const uint8_t* pTypes = m_Result.RuleTypes.data();
    const int iLength = static_cast<int>(m_Result.RuleTypes.size());
    int i = 0;
    while (i < iLength)
    {
        const uint8_t uiType = pTypes[i];
        int j = i + 1;
        while (j < iLength && pTypes[j] == uiType)
            ++j;
        if (uiType != SHighlightResult::NoFormat)
            setFormat(i, j - i, m_pScheme->GetFormat(uiType));
        i = j;
    }

    if (m_Result.iState != iCurrentState)
        setCurrentBlockState(m_Result.iState);

    // The block data always reflects this highlighting: a line inside a code section, or a line
    // whose type is no longer an effect file, drops a background it carried before.
    auto* pData = dynamic_cast<CTextBlockOEFData*>(currentBlockUserData());
    if (m_Result.iBlockDataRuleType >= 0)
    {
        const QTextCharFormat& Format = m_pScheme->GetFormat(static_cast<unsigned int>(m_Result.iBlockDataRuleType));
        if (!pData || pData->GetFormat() != Format)
            setCurrentBlockUserData(new CTextBlockOEFData(Format));
    }
    else if (pData)
    {
        setCurrentBlockUserData(nullptr);
    }
}
