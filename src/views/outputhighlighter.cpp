#include "views/outputhighlighter.h"

#include "prefs/settings.h"

#include <QRegularExpression>

COutputHighlighter::COutputHighlighter(QTextDocument* pDocument) : QSyntaxHighlighter(pDocument), m_bShouldFormat(true)
{
    // Until the settings arrive, the colours a first start stores.
    m_ErrorFormat.setForeground(Settings::DefaultErrorColour());
    m_WarningFormat.setForeground(Settings::DefaultWarningColour());
}

void COutputHighlighter::SetCompilerSettings(const Settings::SCompiler& settings)
{
    m_bShouldFormat = settings.bShouldFormat;
    m_ErrorFormat = settings.ErrorFormat;
    m_WarningFormat = settings.WarningFormat;
}

void COutputHighlighter::highlightBlock(const QString& Text)
{
    if (!m_bShouldFormat)
        return;

    // e.g. "ERROR: 0:7: 'x' : undeclared identifier", "Fragment Shader: WARNING: 0:3: ..."
    // No boundary after the keyword: "ERRORS" colours its line as well.
    static const QRegularExpression Keyword(QStringLiteral("\\b(ERROR|WARNING).*"));
    const QRegularExpressionMatch Match = Keyword.match(Text);
    if (!Match.hasMatch())
        return;

    const bool bError = Match.capturedView(1) == QLatin1String("ERROR");
    setFormat(0, int(Text.length()), bError ? m_ErrorFormat : m_WarningFormat);
}
