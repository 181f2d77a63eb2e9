#pragma once
// COutputHighlighter colours the lines of the compile log that report an error or a warning. The
// whole line takes the error or the warning format of the compiler settings; the first keyword in
// the line decides which. The formats and the on/off switch are read when a line is highlighted,
// so a change of the settings shows in the next log text, not in the one already on screen.

#include <QSyntaxHighlighter>
#include <functional>

#include "compile/compileresult.h"
#include <QTextCharFormat>

namespace Settings
{
struct SCompiler;
}

class COutputHighlighter : public QSyntaxHighlighter
{
    Q_OBJECT

public:
    explicit COutputHighlighter(QTextDocument* pDocument);

    // Takes over bShouldFormat, ErrorFormat and WarningFormat; nothing is highlighted again.
    void SetCompilerSettings(const Settings::SCompiler& settings);

    bool ShouldFormat() const { return m_bShouldFormat; }
    const QTextCharFormat& ErrorFormat() const { return m_ErrorFormat; }
    const QTextCharFormat& WarningFormat() const { return m_WarningFormat; }
    // Where the colour of a block comes from: the log view hands over the severities the compile
    // job read; without them a line is read by the compile subsystem's log reader.
    using SeverityLookup = std::function<ECompileSeverity(int iBlockNumber, const QString& Text)>;
    void SetSeverityLookup(SeverityLookup Lookup) { m_Lookup = std::move(Lookup); }

protected:
    void highlightBlock(const QString& Text) override;

private:
    // Until the owner hands over the compiler settings, the built-in defaults of those settings.
    bool m_bShouldFormat;
    SeverityLookup m_Lookup;
    QTextCharFormat m_ErrorFormat;
    QTextCharFormat m_WarningFormat;
};
