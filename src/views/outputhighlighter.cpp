/*
 * Gives each block of the log one colour: highlightBlock asks the lookup for a severity, or
 * LogLineSeverity when no lookup is set, and picks one of the two stored formats from the answer.
 */
#include "views/outputhighlighter.h"

#include "prefs/settings.h"

#include <QTextBlock>

#include "compile/compilerdiagnostics.h"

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
    const ECompileSeverity eSeverity = m_Lookup ? m_Lookup(currentBlock().blockNumber(), Text) : LogLineSeverity(Text);
    if (eSeverity == eSeverityNone)
        return;
    // Any severity other than none and error ends up here with the warning format.
    setFormat(0, int(Text.length()), eSeverity == eSeverityError ? m_ErrorFormat : m_WarningFormat);
}
