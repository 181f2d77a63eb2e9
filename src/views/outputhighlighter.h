#pragma once
// COutputHighlighter colours the lines of the compile log that report an error or a warning. The
// whole line takes the error or the warning format of the compiler settings; the first keyword in
// the line decides which. The formats and the on/off switch are read when a line is highlighted,
// so a change of the settings shows in the next log text, not in the one already on screen.

#include <QSyntaxHighlighter>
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

protected:
    void highlightBlock(const QString& Text) override;

private:
    // Until the owner hands over the compiler settings, the built-in defaults of those settings.
    bool m_bShouldFormat;
    QTextCharFormat m_ErrorFormat;
    QTextCharFormat m_WarningFormat;
};
