// Figures for the find bar on large documents: counting and highlighting every match as the user
// types, and Replace All (also when the replacement contains the search text). Prints milliseconds
// per document size; run on demand, never by the test run.

#include <QApplication>
#include <QElapsedTimer>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QTextStream>

#include "editor/findreplace.h"
#include "editor/findreplacedelagte.h"

namespace
{
// Times a find bar working on a bare QPlainTextEdit. For each document size main builds a new
// editor, delegate and bar, then sets the text of the bar's own line edits and calls its replace
// slot by name. The delegate lends the bar that editor and shows the matches as extra selections,
// so calls the bar makes while the clock runs count in the figures.
class CBenchDelegate : public IFindReplaceDelagte
{
public:
    explicit CBenchDelegate(QPlainTextEdit* pEditor) : m_pEditor(pEditor) {}
    void SetFindResults(const QList<QTextEdit::ExtraSelection>& Selections) override
    {
        m_pEditor->setExtraSelections(Selections);
    }
    void ClearFindResults() override { m_pEditor->setExtraSelections({}); }
    QPlainTextEdit* GetEditor() override { return m_pEditor; }
    QTextCharFormat GetFindResultFormat() override
    {
        QTextCharFormat Format;
        Format.setBackground(Qt::yellow);
        return Format;
    }
    QString GetSelectedText() override { return QString(); }

private:
    QPlainTextEdit* m_pEditor;
};
} // namespace

int main(int argc, char** argv)
{
    // Must come before the QApplication, which picks its platform plugin when constructed; a value
    // already set wins.
    if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM"))
        qputenv("QT_QPA_PLATFORM", "offscreen");
    QApplication Application(argc, argv);
    QTextStream Out(stdout);
    Out << "lines  matches  count-ms  replace-all-ms (vec4 -> vec4 )\n";
    for (int iLines : {1000, 5000, 20000})
    {
        // Declared in this order so that the bar goes first and the editor last.
        QPlainTextEdit Editor;
        CBenchDelegate Delegate(&Editor);
        CFindReplace Bar;
        Bar.SetDelegate(&Delegate);
        QString Text;
        // Each line holds "vec4" twice, so 1000 lines give the 2000 printed as matches; the bar is
        // not asked.
        for (int i = 0; i < iLines; ++i)
            Text += QStringLiteral("    vec4 colour%1 = vec4(1.0);\n").arg(i);
        Editor.setPlainText(Text);
        Bar.ShowReplace();

        QElapsedTimer Timer;
        Timer.start();
        Bar.findChild<QLineEdit*>(QStringLiteral("FindTextbox"))->setText(QStringLiteral("vec4"));
        const qint64 iCount = Timer.restart();
        Bar.findChild<QLineEdit*>(QStringLiteral("ReplaceTextbox"))->setText(QStringLiteral("vec4 "));
        // Runs directly on this thread, so the elapsed time covers the whole replacement.
        QMetaObject::invokeMethod(&Bar, "OnReplaceAll");
        const qint64 iReplace = Timer.elapsed();
        Out << qSetFieldWidth(5) << iLines << qSetFieldWidth(0) << "  " << qSetFieldWidth(7) << 2 * iLines
            << qSetFieldWidth(0) << "  " << qSetFieldWidth(8) << iCount << qSetFieldWidth(0) << "  "
            << qSetFieldWidth(14) << iReplace << qSetFieldWidth(0) << "\n";
        Out.flush();
    }
    return 0;
}
