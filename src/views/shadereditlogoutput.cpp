#include "views/shadereditlogoutput.h"

#include "prefs/settings.h"
#include "views/outputhighlighter.h"
#include "compile/compilerdiagnostics.h"

#include <QFontDatabase>
#include <QTextBlock>

CShaderEditLogOutput::CShaderEditLogOutput(QWidget* pParent)
    : QPlainTextEdit(pParent), m_pHighlighter(new COutputHighlighter(document())), m_bHasResult(false)
{
    m_pHighlighter->SetSeverityLookup([this](int iBlockNumber, const QString& Text) {
        const SCompileLogLine* pLine = LineAt(iBlockNumber, Text);
        return pLine ? pLine->eSeverity : LogLineSeverity(Text);
    });
    setObjectName(QStringLiteral("ShaderEditLogOutput"));
    setReadOnly(true);
    // Compiler diagnostics line up in columns (carets, tables of figures); keep them fixed-width.
    setFont(QFontDatabase::systemFont(QFontDatabase::FixedFont));
}

void CShaderEditLogOutput::SetCompilerSettings(const Settings::SCompiler& settings)
{
    m_pHighlighter->SetCompilerSettings(settings);
}

void CShaderEditLogOutput::OnCompilerSettingsChanged(const Settings::SCompiler& settings, unsigned int uiSettingMask)
{
    Q_UNUSED(uiSettingMask);
    SetCompilerSettings(settings);
}

const SCompileLogLine* CShaderEditLogOutput::LineAt(int iBlockNumber, const QString& Text) const
{
    if (!m_bHasResult || iBlockNumber < 0 || iBlockNumber >= m_Lines.size())
        return nullptr;
    const SCompileLogLine& Line = m_Lines[iBlockNumber];
    return Line.Text == Text ? &Line : nullptr;
}

const SCompileDiagnostic* CShaderEditLogOutput::DiagnosticAt(int iBlockNumber) const
{
    const QTextBlock Block = document()->findBlockByNumber(iBlockNumber);
    if (!Block.isValid())
        return nullptr;
    const SCompileLogLine* pLine = LineAt(iBlockNumber, Block.text());
    if (!pLine || pLine->iDiagnostic < 0 || pLine->iDiagnostic >= m_Diagnostics.size())
        return nullptr;
    return &m_Diagnostics[pLine->iDiagnostic];
}

void CShaderEditLogOutput::ShowResult(const SCompileResult& Result)
{
    m_Lines = Result.LogLines;
    m_Diagnostics = Result.Diagnostics;
    m_PanelID = Result.PanelID;
    m_bHasResult = true;
}

void CShaderEditLogOutput::mouseDoubleClickEvent(QMouseEvent* pEvent)
{
    // The edit places the cursor and selects the word first; the line under the cursor decides.
    QPlainTextEdit::mouseDoubleClickEvent(pEvent);

    const QTextBlock Block = textCursor().block();
    SCompileDiagnostic Read;
    const SCompileDiagnostic* pDiagnostic = DiagnosticAt(Block.blockNumber());
    if (!pDiagnostic && !LineAt(Block.blockNumber(), Block.text()) && ReadDiagnosticLine(Block.text(), Read))
        pDiagnostic = &Read;
    if (!pDiagnostic)
        return;
    // A line of another file opens that file, when the job found which file it is.
    if (!pDiagnostic->File.IsDocument())
    {
        if (!pDiagnostic->File.Resolved.isEmpty())
            emit OpenFileAtLine(pDiagnostic->File.Resolved, pDiagnostic->iLine);
        return;
    }
    // The result's own document is brought forward first; the jump then goes to its line.
    if (m_bHasResult && pDiagnostic != &Read)
        emit JumpToDocumentLine(m_PanelID, pDiagnostic->iLine);
    emit JumpToLine(pDiagnostic->iLine);
}
