#include "views/shadereditlogoutput.h"

#include "prefs/settings.h"
#include "views/outputhighlighter.h"

#include <QFontDatabase>
#include <QRegularExpression>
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

void CShaderEditLogOutput::OnCompilerSettingsChanged(const Settings::SCompiler& settings,
                                                     unsigned int uiSettingMask)
{
    Q_UNUSED(uiSettingMask);
    SetCompilerSettings(settings);
}

void CShaderEditLogOutput::mouseDoubleClickEvent(QMouseEvent* pEvent)
{
    // The edit places the cursor and selects the word first; the line under the cursor decides.
    QPlainTextEdit::mouseDoubleClickEvent(pEvent);

    // e.g. "ERROR: 0:43: syntax error" names line 43 (already mapped to the document's lines)
    static const QRegularExpression Diagnostic(QStringLiteral("(ERROR|WARNING): (\\d+):(\\d+)[^\\n]*"));
    const QRegularExpressionMatch Match = Diagnostic.match(textCursor().block().text());
    if (!Match.hasMatch())
        return;

    // A number too large for an int names no line of any document; announce nothing for it.
    bool bOk = false;
    const int iLine = Match.capturedView(3).toInt(&bOk, 10);
    if (bOk)
        emit JumpToLine(iLine);
}
