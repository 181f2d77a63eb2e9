// The compile log view: which lines are coloured and with what, the colouring switch, and the
// line announced by a double-click on a diagnostic.

#include "prefs/settings.h"
#include "views/outputhighlighter.h"
#include "views/shadereditlogoutput.h"

#include <QSignalSpy>
#include <QTest>
#include <QTextBlock>
#include <QTextLayout>

namespace
{

// Expected colour of one log line. The data rows store it as an int and lineColours() casts it
// back before the check.
enum ELineColour
{
    eUncoloured,
    eErrorColour,
    eWarningColour
};

// Colours unlike the built-in defaults, so a pass shows that the settings were used.
const QColor ErrorColour(10, 20, 200);
const QColor WarningColour(0, 150, 30);

// Only the foregrounds are set, which is why the checks below compare the foreground and nothing
// else of a format.
Settings::SCompiler MakeSettings(bool bShouldFormat)
{
    Settings::SCompiler Settings;
    Settings.bShouldFormat = bShouldFormat;
    Settings.ErrorFormat.setForeground(ErrorColour);
    Settings.WarningFormat.setForeground(WarningColour);
    return Settings;
}

// Fails the test unless block iBlock is uncoloured or coloured entirely with Colour.
void CheckLine(const CShaderEditLogOutput& View, int iBlock, const QColor& Colour, bool bColoured)
{
    // An out-of-range number gives an invalid block, so the next check has to come before the
    // layout is touched.
    const QTextBlock Block = View.document()->findBlockByNumber(iBlock);
    // A failed check returns from this helper, not from the test that called it, so the test goes
    // on to its next line. The message names the log line because the reported source position
    // lies in here.
    QVERIFY2(Block.isValid(), qPrintable(QStringLiteral("no line %1").arg(iBlock)));
    // A syntax highlighter puts its colours in the block's layout and leaves the character formats
    // of the document alone, so the layout is the place to read them.
    const QList<QTextLayout::FormatRange> Ranges = Block.layout()->formats();
    const QString Where = QStringLiteral("line %1 \"%2\"").arg(iBlock).arg(Block.text());
    // Here Colour is ignored: an uncoloured line must have no range at all, not one range in a
    // neutral colour.
    if (!bColoured)
    {
        QVERIFY2(Ranges.isEmpty(), qPrintable(Where + " is coloured"));
        return;
    }
    // The whole line has to be a single range from column 0 to its end. For "Fragment Shader:
    // ERROR: ..." that means the prefix is coloured too, not just the part from the keyword on.
    QVERIFY2(Ranges.size() == 1, qPrintable(Where + " is not one coloured range"));
    QCOMPARE(Ranges[0].start, 0);
    // The cast is needed because QCOMPARE wants both sides of one type and a string length may be
    // wider than int.
    QCOMPARE(Ranges[0].length, int(Block.text().length()));
    QCOMPARE(Ranges[0].format.foreground().color(), Colour);
}

// For eUncoloured the conditional yields WarningColour, which does no harm since the last argument
// is then false and the colour goes unread.
void CheckLine(const CShaderEditLogOutput& View, int iBlock, ELineColour eColour)
{
    CheckLine(View, iBlock, eColour == eErrorColour ? ErrorColour : WarningColour, eColour != eUncoloured);
}

// Double-clicks inside the text of line iBlock, as a user would.
void DoubleClickLine(CShaderEditLogOutput& View, int iBlock)
{
    QTextCursor Cursor(View.document()->findBlockByNumber(iBlock));
    // Two characters in, the point lies within the text. A line shorter than that would let the
    // cursor run on into the next block, so the tested lines must be longer.
    Cursor.movePosition(QTextCursor::Right, QTextCursor::MoveAnchor, 2);
    // cursorRect() answers in viewport coordinates, so the click has to be sent to the viewport
    // and not to the view itself.
    const QPoint Point = View.cursorRect(Cursor).center();
    QTest::mouseDClick(View.viewport(), Qt::LeftButton, Qt::NoModifier, Point);
}

} // namespace

// Qt Test runs the private slots in the order declared, and a slot with a "_data" partner once per
// row. Each test builds its own view, so no settings or text pass from one to the next.
class TestLogOutput : public QObject
{
    Q_OBJECT

private slots:
    void viewIsReadOnlyAndNamed();
    void lineColours_data();
    void lineColours();
    void compileFailedLogColoursOnlyDiagnostics();
    void builtInColoursBeforeSettingsArrive();
    void colouringSwitchedOff();
    void settingsApplyToTheNextLog();
    void clearEmptiesTheLog();
    void doubleClickAnnouncesLine_data();
    void doubleClickAnnouncesLine();
};

void TestLogOutput::viewIsReadOnlyAndNamed()
{
    CShaderEditLogOutput View;
    QCOMPARE(View.objectName(), QStringLiteral("ShaderEditLogOutput"));
    QVERIFY(View.isReadOnly());
    QVERIFY(View.GetHighlighter());
    // Attached to another document, the highlighter would exist but leave the log uncoloured.
    QCOMPARE(View.GetHighlighter()->document(), View.document());
}

// Together the rows fix the matching rule: a capital ERROR or WARNING counts if no letter or
// underscore stands directly before it, whatever follows it, and the first such keyword decides
// the colour of the line.
void TestLogOutput::lineColours_data()
{
    QTest::addColumn<QString>("Line");
    QTest::addColumn<int>("Colour");

    QTest::newRow("error diagnostic") << "ERROR: 0:7: 'x' : undeclared identifier" << int(eErrorColour);
    QTest::newRow("warning diagnostic") << "WARNING: 0:12: implicit conversion" << int(eWarningColour);
    QTest::newRow("shader status line") << "Fragment Shader: Compile failed." << int(eUncoloured);
    QTest::newRow("success line") << "Vertex Shader: Compile succeeded." << int(eUncoloured);
    QTest::newRow("keyword after text colours from column 0")
        << "Fragment Shader: ERROR: The compiler returned a critical error." << int(eErrorColour);
    // WARNING stands at column 0 and ERROR at column 14, so the earlier one wins. The next row
    // swaps them to show that position decides, not severity.
    QTest::newRow("warning before error") << "WARNING: 0:3: ERROR follows" << int(eWarningColour);
    QTest::newRow("error before warning") << "ERROR: 0:3: WARNING follows" << int(eErrorColour);
    QTest::newRow("ERRORS has no boundary after") << "2 ERRORS generated." << int(eErrorColour);
    QTest::newRow("keyword inside a word") << "SHADERERROR: 0:1: x" << int(eUncoloured);
    QTest::newRow("keyword after underscore") << "GL_ERROR raised" << int(eUncoloured);
    QTest::newRow("lower case") << "error: 0:1: x" << int(eUncoloured);
    QTest::newRow("keyword after punctuation") << "(WARNING) deprecated" << int(eWarningColour);
    QTest::newRow("empty line") << "" << int(eUncoloured);
}

void TestLogOutput::lineColours()
{
    QFETCH(QString, Line);
    QFETCH(int, Colour);

    CShaderEditLogOutput View;
    // The settings must come before the text, because new settings do not recolour a log that is
    // already in the view.
    View.SetCompilerSettings(MakeSettings(true));
    View.setPlainText(Line);
    CheckLine(View, 0, ELineColour(Colour));
}

void TestLogOutput::compileFailedLogColoursOnlyDiagnostics()
{
    CShaderEditLogOutput View;
    View.SetCompilerSettings(MakeSettings(true));
    View.setPlainText(QStringLiteral("Fragment Shader: Compile failed.\n"
                                     "ERROR: 0:7: 'x' : undeclared identifier\n"
                                     "WARNING: 0:9: 'y' : unused variable\n"
                                     "ERROR: 2 compilation errors.  No code generated.\n"));
    CheckLine(View, 0, eUncoloured);
    CheckLine(View, 1, eErrorColour);
    CheckLine(View, 2, eWarningColour);
    CheckLine(View, 3, eErrorColour);
    // The log ends in a newline, which opens a fifth, empty block. It exists and must stay without
    // colour.
    CheckLine(View, 4, eUncoloured);
}

// No settings are passed in, so this shows both that colouring is on by default and which two
// colours the highlighter starts with.
void TestLogOutput::builtInColoursBeforeSettingsArrive()
{
    CShaderEditLogOutput View;
    View.setPlainText(QStringLiteral("ERROR: 0:1: a\nWARNING: 0:2: b"));
    CheckLine(View, 0, QColor(255, 0, 0), true);
    CheckLine(View, 1, QColor(226, 90, 0), true);
}

void TestLogOutput::colouringSwitchedOff()
{
    CShaderEditLogOutput View;
    View.SetCompilerSettings(MakeSettings(false));
    View.setPlainText(QStringLiteral("ERROR: 0:1: a\nWARNING: 0:2: b\n2 ERRORS"));
    for (int i = 0; i < 3; ++i)
        CheckLine(View, i, eUncoloured);
}

void TestLogOutput::settingsApplyToTheNextLog()
{
    CShaderEditLogOutput View;
    View.SetCompilerSettings(MakeSettings(false));
    View.setPlainText(QStringLiteral("ERROR: 0:1: a"));
    CheckLine(View, 0, eUncoloured);

    // The settings change arrives through the controller's signal, mask and all.
    View.OnCompilerSettingsChanged(MakeSettings(true), 64 | 32 | 16);
    QVERIFY(View.GetHighlighter()->ShouldFormat());
    CheckLine(View, 0, eUncoloured); // the text on screen is not highlighted again
    View.setPlainText(QStringLiteral("ERROR: 0:1: a"));
    CheckLine(View, 0, eErrorColour);

    // Only the error colour differs from the settings before, so the warning line below must keep
    // its colour while the error line takes the new one.
    Settings::SCompiler Recoloured = MakeSettings(true);
    Recoloured.ErrorFormat.setForeground(QColor(1, 2, 3));
    View.OnCompilerSettingsChanged(Recoloured, 32);
    View.setPlainText(QStringLiteral("WARNING: 0:1: a\nERROR: 0:2: b"));
    CheckLine(View, 0, eWarningColour);
    CheckLine(View, 1, QColor(1, 2, 3), true);
}

void TestLogOutput::clearEmptiesTheLog()
{
    CShaderEditLogOutput View;
    View.setPlainText(QStringLiteral("ERROR: 0:1: a\nWARNING: 0:2: b"));
    View.clear();
    QVERIFY(View.toPlainText().isEmpty());
    // A text document keeps one empty block even when cleared, hence 1 and not 0.
    QCOMPARE(View.document()->blockCount(), 1);
}

// In "ERROR: 0:43:" the second number is the line, so 43 is expected. A keyword alone is not
// enough: "ERROR: 2 compilation errors" has a number but no such pair and announces nothing.
void TestLogOutput::doubleClickAnnouncesLine_data()
{
    QTest::addColumn<QString>("Log");
    QTest::addColumn<int>("Block");
    QTest::addColumn<int>("ExpectedLine"); // -1: nothing is announced

    const QString Failed = QStringLiteral("Fragment Shader: Compile failed.\n"
                                          "ERROR: 0:43: syntax error\n"
                                          "WARNING: 1:12: 'f' : implicit cast\n"
                                          "ERROR: 2 compilation errors.  No code generated.\n");
    QTest::newRow("error line") << Failed << 1 << 43;
    QTest::newRow("warning line, second number is the line") << Failed << 2 << 12;
    QTest::newRow("status line") << Failed << 0 << -1;
    QTest::newRow("error summary without line") << Failed << 3 << -1;
    QTest::newRow("only line") << QStringLiteral("ERROR: 0:7: 'x' : undeclared identifier") << 0 << 7;
    QTest::newRow("diagnostic after a prefix") << QStringLiteral("Vertex Shader: WARNING: 0:5: unused") << 0 << 5;
    QTest::newRow("critical error message")
        << QStringLiteral("Fragment Shader: ERROR: The compiler returned a critical error. Please "
                          "check that the command line arguments are valid.")
        << 0 << -1;
    // 99999999999 exceeds the int maximum of 2147483647, so silence is expected here, not a
    // wrapped or cut-off number.
    QTest::newRow("line number too large for an int") << QStringLiteral("ERROR: 0:99999999999: x") << 0 << -1;
    QTest::newRow("plain text") << QStringLiteral("Success") << 0 << -1;
}

void TestLogOutput::doubleClickAnnouncesLine()
{
    QFETCH(QString, Log);
    QFETCH(int, Block);
    QFETCH(int, ExpectedLine);

    CShaderEditLogOutput View;
    View.resize(900, 300);
    View.show();
    // The click position comes from the text layout on screen, so the test waits until the window
    // is really shown.
    QVERIFY(QTest::qWaitForWindowExposed(&View));
    View.setPlainText(Log);

    // The spy is connected after the text is set, so it counts just what the double-click causes.
    QSignalSpy Spy(&View, &CShaderEditLogOutput::JumpToLine);
    DoubleClickLine(View, Block);
    // Proves that the click landed on the intended line. Without it, the rows that expect no
    // signal would also pass when the click missed.
    QCOMPARE(View.textCursor().blockNumber(), Block);
    if (ExpectedLine < 0)
    {
        QCOMPARE(Spy.count(), 0);
    }
    else
    {
        QCOMPARE(Spy.count(), 1);
        QCOMPARE(Spy.at(0).at(0).toInt(), ExpectedLine);
    }
}

// Supplies main() with the application object that widgets need. The moc output is included below
// because the Q_OBJECT class is defined in a .cpp file and has no header for it.
QTEST_MAIN(TestLogOutput)
#include "tst_views_logoutput.moc"
