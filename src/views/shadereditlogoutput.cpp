#include "views/shadereditlogoutput.h"

#include "prefs/settings.h"
#include "views/loglinetarget.h"
#include "views/outputhighlighter.h"

#include <QFontDatabase>
#include <QTextBlock>

CShaderEditLogOutput::CShaderEditLogOutput(QWidget* pParent)
    : QPlainTextEdit(pParent), m_pHighlighter(new COutputHighlighter(document()))
{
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

void CShaderEditLogOutput::mouseDoubleClickEvent(QMouseEvent* pEvent)
{
    // The edit places the cursor and selects the word first; the line under the cursor decides.
    QPlainTextEdit::mouseDoubleClickEvent(pEvent);

    int iLine = 0;
    bool bError = false;
    if (LogLineTarget(textCursor().block().text(), iLine, bError))
        emit JumpToLine(iLine);
}
