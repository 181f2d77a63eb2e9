// The errors and warnings of a compile result marked in the edit panel: the log lines that are
// read, the underline on the named lines, the gutter markers, the tool-tips, the marks following
// edits, and a result replacing or removing them. Results go through the real compile controller;
// the last tests compile with the reference compiler through the tabbed editor.

#include <QApplication>
#include <QDir>
#include <QFile>
#include <QHelpEvent>
#include <QImage>
#include <QSignalSpy>
#include <QTest>
#include <QTextBlock>
#include <QToolTip>

#include "compile/compilercatalogue.h"
#include "compile/compilerdiagnostics.h"
#include "compile/shadereditcontroller.h"
#include "editor/diagnosticmarks.h"
#include "editor/linenumberarea.h"
#include "editor/paneldiagnostics.h"
#include "editor/shadereditor.h"
#include "editor/shadereditpanel.h"
#include "highlight/highlightrules.h"
#include "highlight/shaderhighlightcontroller.h"
#include "testeditordelegate.h"
#include "privatehome.h"

// The enum is a column type in readsDiagnosticLines_data, and QTest handles table values by their
// metatype. The declaration has to stand at global scope, ahead of that use.
Q_DECLARE_METATYPE(EDiagnosticSeverity)

namespace
{
// The panels and all tests share this controller, so a setting changed through it outlasts the
// test function that changed it.
CShaderEditController* Controller()
{
    return CShaderEditController::GetInstance();
}

QString NumberedLines(int iCount)
{
    QStringList List;
    for (int i = 1; i <= iCount; ++i)
        List << QStringLiteral("line %1").arg(i);
    return List.join(QLatin1Char('\n'));
}

// Announces a result with this log, read as a finished compile job reads it, as the controller
// announces a delivered result.
void Deliver(const CORVTHash& PanelID, const char* pLog, ECompileStatus eStatus = eCompileFailed)
{
    SCompileResult Result;
    Result.Status = eStatus;
    Result.Output = CORVTString(pLog);
    Result.PanelID = PanelID;
    // This reads the diagnostics out of Output, so it has to come after Output is set and before
    // the result is announced.
    ReadCompileLog(Result);
    // The tests look at the marks as soon as this returns, so they count on the receiving slots
    // running inside the emit. With a queued connection they would have to run the event loop
    // first.
    emit Controller()->ResultDelivered(PanelID, Result);
}

// Only the middle line names a place. The heading and the error count must not produce marks, and
// the blank at the end of the middle line must not reach the tool-tip.
const char* const kErrorOnLine7 = "Fragment Shader: Compile failed.\n"
                                  "ERROR: 0:7: 'missingScale' : undeclared identifier \n"
                                  "ERROR: 2 compilation errors.  No code generated.\n";
const char* const kClean = "Fragment Shader: Compile succeeded.\n";

// The panel can have several areas of this class, so the one wanted is picked by its mode and not
// by its position among the children. The result is null if none shows line numbers.
CLineNumberArea* LineGutter(CShaderEditPanel* pPanel)
{
    for (CLineNumberArea* pGutter : pPanel->findChildren<CLineNumberArea*>())
        if (pGutter->GetMode() == CLineNumberArea::eModeLineNumbers)
            return pGutter;
    return nullptr;
}

// The lines (counted from 1) whose row of the line-number gutter shows a pixel of the colour.
QList<int> GutterLinesIn(CShaderEditPanel* pPanel, const QColor& Colour)
{
    CLineNumberArea* pGutter = LineGutter(pPanel);
    // In RGB32 each pixel reads as fully opaque, the same form as QColor::rgb() gives, so the two
    // can be compared directly.
    const QImage Image = pGutter->grab().toImage().convertToFormat(QImage::Format_RGB32);
    // The grabbed image is in device pixels while BlockRect counts in widget units. On a screen
    // with scale 2 a row that starts at 30 is found from image row 60 on.
    const qreal dScale = Image.width() / qreal(pGutter->width());
    QList<int> Lines;
    for (int iBlock = 0; iBlock < pPanel->blockCount(); ++iBlock)
    {
        // The row's place in the text area serves for the gutter as well, because the two are
        // lined up in height.
        const QRectF Row = pPanel->BlockRect(iBlock);
        bool bFound = false;
        // One pixel of exactly this colour is enough, and the search of the row ends there.
        // Blended pixels at the edges of smoothed digits do not count. The checks on y skip the
        // parts of rows that lie outside the grabbed image.
        for (int y = int(Row.top() * dScale); y < int(Row.bottom() * dScale) && !bFound; ++y)
            for (int x = 0; x < Image.width() && !bFound && y >= 0 && y < Image.height(); ++x)
                bFound = Image.pixel(x, y) == Colour.rgb();
        if (bFound)
            Lines << iBlock + 1;
    }
    return Lines;
}

// The lines (counted from 1) on which a diagnostic selection starts, with each selection's text.
QList<QPair<int, QString>> UnderlinedLines(CShaderEditPanel* pPanel)
{
    QList<QPair<int, QString>> Lines;
    // The format is not looked at, so a mark restyled to have no underline would be listed too.
    // Marks that select no text are left out.
    for (const QTextEdit::ExtraSelection& Selection : pPanel->GetDiagnosticMarks())
        if (Selection.cursor.hasSelection())
            Lines << qMakePair(pPanel->document()->findBlock(Selection.cursor.selectionStart()).blockNumber() + 1,
                               Selection.cursor.selectedText());
    return Lines;
}

// iLine counts from 1 and BlockRect from 0. The point is in viewport coordinates, and tests also
// send it to the gutter, whose rows are at the same heights.
QPoint RowCentre(CShaderEditPanel* pPanel, int iLine)
{
    return pPanel->BlockRect(iLine - 1).center().toPoint();
}

// Sends a tool-tip request to the widget at a point and gives back what the tool-tip shows.
QString HoverText(QWidget* pWidget, const QPoint& Point)
{
    // sendEvent delivers the event before it returns, so the tool-tip can be read at once. A tip
    // left over from an earlier call may still be visible, and its text would be returned as if it
    // were new; hide it and wait before expecting an empty answer.
    QHelpEvent Event(QEvent::ToolTip, Point, pWidget->mapToGlobal(Point));
    QApplication::sendEvent(pWidget, &Event);
    return QToolTip::isVisible() ? QToolTip::text() : QString();
}

// This uses the panel's own markup function, so a mistake in that function would not show here.
// warningLineGetsTheWarningColour spells the markup out literally to cover it.
QString AsToolTip(const QString& Text)
{
    return CPanelDiagnostics::ToolTipMarkup(Text);
}

// The colour is looked up at each call, so it follows a change of the scheme in the middle of a
// test.
QColor ErrorColour()
{
    return CShaderHighlightController::Get()->GetFormat(HighlightRules::eRuleError).foreground().color();
}

QColor WarningColour()
{
    return Controller()->GetCompilerSettings().WarningFormat.foreground().color();
}

// The settings are read, changed in one field and written back whole. The flag names the part that
// changed; compiledShaderIsMarked joins two such flags with |.
void SetWarningColour(const QColor& Colour)
{
    Settings::SCompiler Compiler = Controller()->GetCompilerSettings();
    Compiler.WarningFormat = Settings::ForegroundFormat(Colour);
    Controller()->SetCompilerSettings(Compiler, Settings::eCompilerWarningFormat);
}
} // namespace

// Most tests build a plain text panel with Make(), announce a made-up log with Deliver(), and then
// compare the places where a mark shows: the selections, the gutter pixels and the tool-tips. Only
// compiledShaderIsMarked goes through a real editor and compiler.
class TestEditorMarks : public QObject
{
    Q_OBJECT

private:
    // Owned by the test object. Make() replaces it and cleanup() deletes it, so at most one such
    // panel exists at a time.
    CShaderEditPanel* m_pPanel = nullptr;

    CShaderEditPanel* Make(const QString& Text)
    {
        delete m_pPanel;
        // The constructor is handed a pointer into this array, so the array has to be a named
        // variable that lives through the call.
        const QByteArray Bytes = Text.toUtf8();
        // Plain text: nothing compiles behind the test's back.
        m_pPanel = new CShaderEditPanel(nullptr, CORVTString("marks.txt"), Bytes.constData(), eDocPlainText);
        m_pPanel->SetContents(Bytes);
        // All twelve lines of the longest test text have to fit in this height, because
        // GutterLinesIn finds only rows that are really painted.
        m_pPanel->resize(500, 400);
        m_pPanel->show();
        // Grabbing, row positions and tool-tips need a laid-out window. A timeout only logs a
        // warning, and the test then goes on with the panel as it is.
        if (!QTest::qWaitForWindowExposed(m_pPanel))
            qWarning("panel not exposed");
        return m_pPanel;
    }

private slots:
    // QTest calls this after each test function and after each table row, also when a check
    // failed. The pointer is cleared so that the delete in Make() does not free the panel twice,
    // and the tool-tip is hidden so that it cannot answer for the next row.
    void cleanup()
    {
        delete m_pPanel;
        m_pPanel = nullptr;
        QToolTip::hideText();
    }

    void readsDiagnosticLines_data()
    {
        QTest::addColumn<QString>("Line");
        QTest::addColumn<bool>("bRead");
        QTest::addColumn<EDiagnosticSeverity>("eSeverity");
        QTest::addColumn<int>("iLine");
        QTest::addColumn<QString>("Message");

        QTest::newRow("error") << "ERROR: 0:7: 'x' : undeclared identifier" << true << eDiagnosticError << 7
                               << "ERROR: 0:7: 'x' : undeclared identifier";
        QTest::newRow("warning") << "WARNING: 0:1: '#extension' : extension not supported: GL_FOO" << true
                                 << eDiagnosticWarning << 1
                                 << "WARNING: 0:1: '#extension' : extension not supported: GL_FOO";
        // White space is cut at both ends, including the carriage return of a CR LF log, but the
        // message keeps its severity and location.
        QTest::newRow("blanks and carriage return around it")
            << "  ERROR: 0:12: '<' : wrong operand types \r" << true << eDiagnosticError << 12
            << "ERROR: 0:12: '<' : wrong operand types";
        QTest::newRow("no text behind the location")
            << "WARNING: 0:4:" << true << eDiagnosticWarning << 4 << "WARNING: 0:4:";
        QTest::newRow("shader heading") << "Fragment Shader: Compile failed." << false << eDiagnosticNone << 0 << "";
        // Starting with "ERROR:" is not enough: without the two numbers and their colons behind it
        // the line names no place to mark.
        QTest::newRow("error count") << "ERROR: 2 compilation errors.  No code generated." << false << eDiagnosticNone
                                     << 0 << "";
        QTest::newRow("editor's own error") << "ERROR: Could not create temporary file. Please check that the "
                                               "temporary directory is writable."
                                            << false << eDiagnosticNone << 0 << "";
        // 99999999999 is larger than 2147483647, the largest 32-bit int. The line has to be
        // refused, as a number cut down to fit would mark some unrelated line.
        QTest::newRow("line number beyond int")
            << "ERROR: 0:99999999999: too far" << false << eDiagnosticNone << 0 << "";
    }

    void readsDiagnosticLines()
    {
        QFETCH(QString, Line);
        QFETCH(bool, bRead);
        QFETCH(EDiagnosticSeverity, eSeverity);
        QFETCH(int, iLine);
        QFETCH(QString, Message);

        SDiagnostic Diagnostic;
        QCOMPARE(ReadDiagnostic(Line, Diagnostic), bRead);
        // For a refused line only the return value counts; the remaining columns of such rows just
        // fill the table.
        if (!bRead)
            return;
        QCOMPARE(Diagnostic.eSeverity, eSeverity);
        QCOMPARE(Diagnostic.iLine, iLine);
        QCOMPARE(Diagnostic.Message, Message);
    }

    void errorMarksItsLineOnly()
    {
        Make(NumberedLines(12).replace(QStringLiteral("line 7"), QStringLiteral("    line 7  ")));
        Deliver(m_pPanel->GetPanelID(), kErrorOnLine7);

        // The text of line 7 without its blanks, drawn with the scheme's "Error" element.
        const QList<QPair<int, QString>> Expected{{7, QStringLiteral("line 7")}};
        QCOMPARE(UnderlinedLines(m_pPanel), Expected);
        const QTextCharFormat Format = m_pPanel->GetDiagnosticMarks().first().format;
        QCOMPARE(Format.underlineStyle(), QTextCharFormat::WaveUnderline);
        QCOMPARE(Format.underlineColor(), ErrorColour());
        QCOMPARE(ErrorColour(), QColor(255, 0, 0));
        QVERIFY(!Format.hasProperty(QTextFormat::ForegroundBrush)); // the syntax colours stay
        // A format without a background gives a default brush, whose colour is opaque black. Alpha
        // 0 therefore needs a background that was set to a transparent colour, and clearing the
        // property instead would fail here.
        QCOMPARE(Format.background().color().alpha(), 0);           // and so do find results under it
        // The selection is what the text area draws.
        bool bInstalled = false;
        // extraSelections() joins the selections of all layers, so the mark is searched for and
        // not expected at a fixed index.
        for (const QTextEdit::ExtraSelection& Shown : m_pPanel->extraSelections())
            bInstalled =
                bInstalled || (Shown.cursor == m_pPanel->GetDiagnosticMarks().first().cursor && Shown.format == Format);
        QVERIFY(bInstalled);

        QCOMPARE(GutterLinesIn(m_pPanel, ErrorColour()), QList<int>{7});

        QCOMPARE(HoverText(m_pPanel->viewport(), RowCentre(m_pPanel, 7)),
                 AsToolTip(QStringLiteral("ERROR: 0:7: 'missingScale' : undeclared identifier")));
        QCOMPARE(HoverText(LineGutter(m_pPanel), RowCentre(m_pPanel, 7)),
                 AsToolTip(QStringLiteral("ERROR: 0:7: 'missingScale' : undeclared identifier")));
        QToolTip::hideText();
        QTRY_VERIFY(!QToolTip::isVisible());
        QCOMPARE(HoverText(m_pPanel->viewport(), RowCentre(m_pPanel, 6)), QString());
        // Below the last line there is no line to explain.
        QCOMPARE(HoverText(m_pPanel->viewport(), QPoint(5, m_pPanel->viewport()->height() - 2)), QString());
    }

    void warningLineGetsTheWarningColour()
    {
        Make(NumberedLines(8));
        Deliver(m_pPanel->GetPanelID(), "Fragment Shader: Compile failed.\n"
                                        "WARNING: 0:3: 'f' : function is never used\n"
                                        "ERROR: 0:5: 'x' : undeclared identifier\n"
                                        "WARNING: 0:5: '<' : wrong operand types\n");

        const QList<QTextEdit::ExtraSelection>& Marks = m_pPanel->GetDiagnosticMarks();
        QCOMPARE(Marks.size(), 2);
        QCOMPARE(Marks.at(0).cursor.block().blockNumber(), 2);
        QCOMPARE(Marks.at(0).format.underlineStyle(), QTextCharFormat::WaveUnderline);
        QCOMPARE(Marks.at(0).format.underlineColor(), WarningColour());
        // A line with both takes the error's look and lists both messages in log order, one a
        // line, with the quoted source shown as text.
        QCOMPARE(Marks.at(1).cursor.block().blockNumber(), 4);
        QCOMPARE(Marks.at(1).format.underlineColor(), ErrorColour());
        QCOMPARE(HoverText(m_pPanel->viewport(), RowCentre(m_pPanel, 5)),
                 QStringLiteral("<p style='white-space:pre'>ERROR: 0:5: 'x' : undeclared identifier<br>"
                                "WARNING: 0:5: '&lt;' : wrong operand types</p>"));
        QCOMPARE(GutterLinesIn(m_pPanel, WarningColour()), QList<int>{3});
        QCOMPARE(GutterLinesIn(m_pPanel, ErrorColour()), QList<int>{5});

        // A new warning colour in the compiler settings shows on the marks at once.
        const QColor Old = WarningColour();
        const QColor Blue(0, 90, 200);
        SetWarningColour(Blue);
        // The list is fetched again, since the marks are expected to be rebuilt with the new
        // format.
        QCOMPARE(m_pPanel->GetDiagnosticMarks().at(0).format.underlineColor(), Blue);
        QCOMPARE(GutterLinesIn(m_pPanel, Blue), QList<int>{3});
        // The colour lives in the shared controller and would otherwise stay blue for the tests
        // that follow.
        SetWarningColour(Old);
    }

    void nextResultReplacesTheMarks()
    {
        Make(NumberedLines(12));
        Deliver(m_pPanel->GetPanelID(), kErrorOnLine7);
        QCOMPARE(UnderlinedLines(m_pPanel).size(), 1);

        Deliver(m_pPanel->GetPanelID(), "Fragment Shader: Compile failed.\nERROR: 0:2: 'y' : syntax error\n");
        const QList<QPair<int, QString>> Moved{{2, QStringLiteral("line 2")}};
        QCOMPARE(UnderlinedLines(m_pPanel), Moved);
        QCOMPARE(GutterLinesIn(m_pPanel, ErrorColour()), QList<int>{2});

        // A clean result removes every mark, in the text, the gutter and the tool-tips.
        Deliver(m_pPanel->GetPanelID(), kClean, eCompileSuccess);
        // Two things have to be emptied: the selections drawn in the text, checked here, and the
        // marks kept by line that the gutter and tool-tips show, checked next.
        QVERIFY(m_pPanel->GetDiagnosticMarks().isEmpty());
        QVERIFY(m_pPanel->GetDiagnostics()->GetMarks().IsEmpty());
        QCOMPARE(GutterLinesIn(m_pPanel, ErrorColour()), QList<int>());
        QCOMPARE(HoverText(m_pPanel->viewport(), RowCentre(m_pPanel, 2)), QString());
        // The other selection layers are left as they were.
        QTextEdit::ExtraSelection Find;
        Find.cursor = QTextCursor(m_pPanel->document());
        Find.cursor.setPosition(0);
        Find.cursor.setPosition(4, QTextCursor::KeepAnchor);
        m_pPanel->SetExtraSelections(CShaderEditPanel::eLayerFindResults, {Find});
        Deliver(m_pPanel->GetPanelID(), kErrorOnLine7);
        // One find result and one mark. Setting the marks must replace only their own layer, so
        // the find result set before them is still there.
        QCOMPARE(m_pPanel->extraSelections().size(), 2);
        QCOMPARE(m_pPanel->GetFindResults().size(), 1);
    }

    void findResultsShowUnderTheMarks()
    {
        Make(NumberedLines(12));
        Deliver(m_pPanel->GetPanelID(), kErrorOnLine7);
        // A find result over "line" on line 7, set after the marks, as the find bar does.
        const QColor Yellow(255, 255, 128);
        QTextEdit::ExtraSelection Find;
        Find.cursor = QTextCursor(m_pPanel->document()->findBlockByNumber(6));
        Find.cursor.setPosition(Find.cursor.position() + 4, QTextCursor::KeepAnchor);
        Find.format.setBackground(Yellow);
        m_pPanel->SetExtraSelections(CShaderEditPanel::eLayerFindResults, {Find});

        // Both the find colour and the wavy line are drawn under the found word.
        QTextCursor Start(Find.cursor);
        // cursorRect() gives the thin caret box at a cursor's position. Two cursors without a
        // selection, one at each end of the word, are united below into the box around the whole
        // word.
        Start.setPosition(Find.cursor.selectionStart());
        QTextCursor End(Find.cursor);
        End.setPosition(Find.cursor.selectionEnd());
        // Two pixels are cut off at the left and right to keep clear of the neighbouring
        // characters, and two are added at the bottom, where the wavy line may reach below the
        // caret box.
        const QRect Word = m_pPanel->cursorRect(Start).united(m_pPanel->cursorRect(End)).adjusted(2, 0, -2, 2);
        const QImage Image = m_pPanel->viewport()->grab().toImage().convertToFormat(QImage::Format_RGB32);
        const qreal dScale = Image.width() / qreal(m_pPanel->viewport()->width());
        bool bYellow = false;
        bool bRed = false;
        for (int y = int(Word.top() * dScale); y <= int(Word.bottom() * dScale) && y < Image.height(); ++y)
            for (int x = int(Word.left() * dScale); x <= int(Word.right() * dScale) && x < Image.width(); ++x)
            {
                bYellow = bYellow || Image.pixel(x, y) == Yellow.rgb();
                // The thin wavy line is smoothed into the yellow: red, with much less green.
                const QRgb Pixel = Image.pixel(x, y);
                // Plain yellow (255, 255, 128) has no gap between red and green and fails the
                // test. Half red over it gives about (255, 128, 64), a gap of 127, which passes.
                bRed = bRed || (qRed(Pixel) > 180 && qRed(Pixel) - qGreen(Pixel) > 60);
            }
        QVERIFY(bYellow);
        QVERIFY(bRed);
    }

    void linesOutsideTheDocument()
    {
        Make(NumberedLines(4));
        // Line 0 names no line; a fault after the last line is shown on the last one.
        Deliver(m_pPanel->GetPanelID(), "ERROR: 0:0: '' : early end\nERROR: 0:9: '' : unexpected end of file\n");
        const QList<QPair<int, QString>> Expected{{4, QStringLiteral("line 4")}};
        QCOMPARE(UnderlinedLines(m_pPanel), Expected);
        QCOMPARE(m_pPanel->GetDiagnostics()->GetMarks().ToolTip(3),
                 QStringLiteral("ERROR: 0:9: '' : unexpected end of file"));
    }

    // Each row is one edit: go to iColumn of iLine, remove iRemove characters and insert the text.
    // A removal of 7 takes a six-character line together with its line break.
    void marksFollowTheText_data()
    {
        QTest::addColumn<int>("iLine");
        QTest::addColumn<int>("iColumn");
        QTest::addColumn<int>("iRemove");
        QTest::addColumn<QString>("Insert");
        QTest::addColumn<int>("iMarkedLine"); // 0: the mark is gone

        // The text is "line 1" to "line 12"; the error is on line 7.
        QTest::newRow("two lines inserted above") << 1 << 0 << 0 << "// a\n// b\n" << 9;
        QTest::newRow("line break at the start of the line") << 7 << 0 << 0 << "\n" << 8;
        QTest::newRow("line break inside the line") << 7 << 3 << 0 << "\n" << 7;
        QTest::newRow("text typed at the end of the line") << 7 << 6 << 0 << " + x" << 7;
        QTest::newRow("line below removed") << 8 << 0 << 7 << "" << 7;
        QTest::newRow("line above removed") << 6 << 0 << 7 << "" << 6;
        QTest::newRow("joined to the line above") << 6 << 6 << 1 << "" << 6;
        QTest::newRow("the line itself removed") << 7 << 0 << 7 << "" << 0;
        // The line itself is still there, but with its six characters gone nothing is left to
        // underline, so the mark goes too.
        QTest::newRow("the line emptied") << 7 << 0 << 6 << "" << 0;
    }

    void marksFollowTheText()
    {
        QFETCH(int, iLine);
        QFETCH(int, iColumn);
        QFETCH(int, iRemove);
        QFETCH(QString, Insert);
        QFETCH(int, iMarkedLine);

        Make(NumberedLines(12));
        Deliver(m_pPanel->GetPanelID(), kErrorOnLine7);

        QTextCursor Edit(m_pPanel->document());
        Edit.setPosition(m_pPanel->document()->findBlockByNumber(iLine - 1).position() + iColumn);
        // Moving with KeepAnchor selects the characters to remove. The insertText below replaces
        // that selection, so an empty text simply deletes it, and with iRemove at 0 nothing is
        // selected.
        Edit.setPosition(Edit.position() + iRemove, QTextCursor::KeepAnchor);
        Edit.insertText(Insert);

        const std::map<int, CDiagnosticMarks::SLine> Lines = m_pPanel->GetDiagnostics()->GetMarks().Lines();
        // When the mark is gone it has to be gone from the kept lines, the gutter and the
        // selections alike.
        if (iMarkedLine == 0)
        {
            QVERIFY(Lines.empty());
            QCOMPARE(GutterLinesIn(m_pPanel, ErrorColour()), QList<int>());
            QCOMPARE(UnderlinedLines(m_pPanel), (QList<QPair<int, QString>>()));
            return;
        }
        QCOMPARE(int(Lines.size()), 1);
        QCOMPARE(Lines.begin()->first, iMarkedLine - 1);
        QCOMPARE(GutterLinesIn(m_pPanel, ErrorColour()), QList<int>{iMarkedLine});
        const QList<QPair<int, QString>> Underlined = UnderlinedLines(m_pPanel);
        QCOMPARE(Underlined.size(), 1);
        QCOMPARE(Underlined.first().first, iMarkedLine);
        QCOMPARE(HoverText(m_pPanel->viewport(), RowCentre(m_pPanel, iMarkedLine)),
                 AsToolTip(QStringLiteral("ERROR: 0:7: 'missingScale' : undeclared identifier")));
    }

    void resultForAnotherPanelChangesNothing()
    {
        Make(NumberedLines(12));
        CShaderEditPanel Other(nullptr, CORVTString("other.txt"), "", eDocPlainText);
        Other.SetContents(NumberedLines(12).toUtf8());
        // If both panels had the same ID, the rest of the test would say nothing about results
        // being kept apart.
        QVERIFY(Other.GetPanelID() != m_pPanel->GetPanelID());

        Deliver(m_pPanel->GetPanelID(), kErrorOnLine7);
        Deliver(Other.GetPanelID(), "ERROR: 0:3: 'z' : syntax error\n");
        QCOMPARE(UnderlinedLines(&Other).size(), 1);
        const QList<QPair<int, QString>> Seven{{7, QStringLiteral("line 7")}};
        QCOMPARE(UnderlinedLines(m_pPanel), Seven);

        // A clean result of the other panel leaves this panel's marks alone, and so does one of
        // a panel that no longer exists.
        Deliver(Other.GetPanelID(), kClean, eCompileSuccess);
        // This ID is made from a name that no panel in this test has, as for a result that arrives
        // after its panel was closed.
        Deliver(MakePanelID(QStringLiteral("closed.txt")), kClean, eCompileSuccess);
        QVERIFY(Other.GetDiagnosticMarks().isEmpty());
        QCOMPARE(UnderlinedLines(m_pPanel), Seven);
        QCOMPARE(GutterLinesIn(m_pPanel, ErrorColour()), QList<int>{7});
    }

    void schemeChangeRestylesTheMarks()
    {
        Make(NumberedLines(8));
        Deliver(m_pPanel->GetPanelID(), kErrorOnLine7);
        QSignalSpy Restyled(CShaderHighlightController::Get(), &CShaderHighlightController::SyntaxColoursChanged);

        // "Error" without its underline, in blue on yellow: the text itself takes the colours.
        CShaderHighlightController* pScheme = CShaderHighlightController::Get();
        // Fetched before the change, so that the end of the test can put the scheme back.
        const QTextCharFormat Default = pScheme->GetDefaultFormat(HighlightRules::eRuleError);
        pScheme->OnSyntaxColourChanged(
            HighlightRules::eRuleError,
            CShaderHighlightController::MakeFormat(qRgb(0, 0, 255), qRgb(255, 255, 0), false, false));
        pScheme->SaveColours();
        // The change and the save together announce new colours once, so the marks are restyled
        // once and not for each step.
        QCOMPARE(Restyled.size(), 1);
        QTextCharFormat Format = m_pPanel->GetDiagnosticMarks().first().format;
        QCOMPARE(Format.underlineStyle(), QTextCharFormat::NoUnderline);
        QCOMPARE(Format.foreground().color(), QColor(0, 0, 255));
        QCOMPARE(Format.background().color(), QColor(255, 255, 0));
        // The gutter takes the foreground colour of the "Error" element, so it turns blue along
        // with the text.
        QCOMPARE(GutterLinesIn(m_pPanel, QColor(0, 0, 255)), QList<int>{7});

        // The scheme is shared by all panels of the process. Restoring it also proves the way
        // back: the wavy line returns and the yellow background becomes transparent again.
        pScheme->OnSyntaxColourChanged(HighlightRules::eRuleError, Default);
        pScheme->SaveColours();
        Format = m_pPanel->GetDiagnosticMarks().first().format;
        QCOMPARE(Format.underlineStyle(), QTextCharFormat::WaveUnderline);
        QCOMPARE(Format.background().color().alpha(), 0);
    }

    void compiledShaderIsMarked_data()
    {
        QTest::addColumn<QString>("FileName");
        QTest::addColumn<QString>("Text");
        QTest::addColumn<int>("iErrorLine");
        QTest::addColumn<int>("iWarningLine"); // 0: none

        QTest::newRow("fragment shader") << "error.fsh"
                                         << "#extension GL_FOO : warn\n"
                                            "precision mediump float;\n"
                                            "varying vec2 uv;\n"
                                            "\n"
                                            "void main()\n"
                                            "{\n"
                                            "    gl_FragColor = vec4(uv, 0.0, 1.0) * missingScale;\n"
                                            "}\n"
                                         << 7 << 1;
        // The fragment shader's fault, on line 4 of its code, is line 17 of the effect file.
        QTest::newRow("effect file") << "error.oef"
                                     << "[HEADER]\n"
                                        "VERSION 1\n"
                                        "[/HEADER]\n"
                                        "[VERTEXSHADER]\n"
                                        "NAME Vertex\n"
                                        "[GLSL_CODE]\n"
                                        "attribute highp vec4 inVertex;\n"
                                        "void main() { gl_Position = inVertex; }\n"
                                        "[/GLSL_CODE]\n"
                                        "[/VERTEXSHADER]\n"
                                        "[FRAGMENTSHADER]\n"
                                        "NAME Fragment\n"
                                        "[GLSL_CODE]\n"
                                        "precision mediump float;\n"
                                        "void main()\n"
                                        "{\n"
                                        "    gl_FragColor = vec4(1.0) * missingScale;\n"
                                        "}\n"
                                        "[/GLSL_CODE]\n"
                                        "[/FRAGMENTSHADER]\n"
                                        "[EFFECT]\n"
                                        "NAME Effect\n"
                                        "VERTEXSHADER Vertex\n"
                                        "FRAGMENTSHADER Fragment\n"
                                        "[/EFFECT]\n"
                                     << 17 << 0;
    }

    void compiledShaderIsMarked()
    {
        QFETCH(QString, FileName);
        QFETCH(QString, Text);
        QFETCH(int, iErrorLine);
        QFETCH(int, iWarningLine);

        // If the variable is not set, the path starts at the root folder, where no such program is
        // expected, and the test is skipped.
        const QString Compiler = qEnvironmentVariable("ORV_BIN_DIR") + QStringLiteral("/glslcompiler_lark1");
        if (!QFileInfo(Compiler).isExecutable())
            QSKIP("the reference compiler is not built");
        Settings::SCompiler Settings = Controller()->GetCompilerSettings();
        Settings.CompilerSelection = kCustomCompilerIndex;
        Settings.GLSLESPath = CORVTString(Compiler.toUtf8().constData());
        // Both flags go in one call, so the choice of a custom compiler and the path to it take
        // effect together.
        Controller()->SetCompilerSettings(Settings, Settings::eCompilerSelection | Settings::eCompilerGLSLESPath);

        const QString Path = QDir(QDir::tempPath()).filePath(FileName);
        QFile File(Path);
        QVERIFY(File.open(QIODevice::WriteOnly));
        File.write(Text.toUtf8());
        // The text has to be on disk before the editor opens the file.
        File.close();

        // Declared before the editor, which keeps a pointer to it, so that it is destroyed after
        // the editor.
        CTestEditorDelegate Delegate;
        CShaderEditor Editor(&Delegate);
        Editor.resize(600, 500);
        Editor.show();
        QVERIFY(Editor.OnOpenFile(Path));
        CShaderEditPanel* pPanel = Editor.GetCurrentPanel();
        // Checked first because a document type that is not compiled in the background would never
        // get marks, and the wait below would only end at its timeout.
        QVERIFY(CShaderEditController::IsBackgroundCompileType(pPanel->GetDocumentType()));

        // A real compiler runs here, so the event loop is kept going until the marks appear, for
        // up to a minute.
        QTRY_VERIFY_WITH_TIMEOUT(!pPanel->GetDiagnosticMarks().isEmpty(), 60000);
        const std::map<int, CDiagnosticMarks::SLine> Lines = pPanel->GetDiagnostics()->GetMarks().Lines();
        std::map<int, EDiagnosticSeverity> Severities;
        for (const auto& [iBlock, Line] : Lines)
            Severities[iBlock + 1] = Line.eSeverity;
        std::map<int, EDiagnosticSeverity> Expected{{iErrorLine, eDiagnosticError}};
        if (iWarningLine > 0)
            Expected[iWarningLine] = eDiagnosticWarning;
        // Comparing the whole map also proves that no other line is marked, and it makes sure the
        // entry read by at() below exists.
        QCOMPARE(Severities, Expected);
        QVERIFY(Lines.at(iErrorLine - 1)
                    .Messages.first()
                    .contains(QStringLiteral("'missingScale' : undeclared identifier")));

        // Fixing the fault compiles clean, and the marks go.
        QTextCursor Fix(pPanel->document());
        Fix.setPosition(pPanel->document()->findBlockByNumber(iErrorLine - 1).position());
        // The selection ends before the line break, so the line is replaced in place and the lines
        // around it keep their numbers.
        Fix.movePosition(QTextCursor::EndOfBlock, QTextCursor::KeepAnchor);
        Fix.insertText(QStringLiteral("    gl_FragColor = vec4(1.0);"));
        if (iWarningLine > 0)
        {
            // The extension line is untouched and still gives its warning, so exactly that one
            // mark has to remain. Waiting for no marks at all would run into the timeout for this
            // row.
            QTRY_VERIFY_WITH_TIMEOUT(pPanel->GetDiagnostics()->GetMarks().Lines().size() == 1 &&
                                         pPanel->GetDiagnostics()->GetMarks().LineAt(iWarningLine - 1).eSeverity ==
                                             eDiagnosticWarning,
                                     60000);
        }
        else
            QTRY_VERIFY_WITH_TIMEOUT(pPanel->GetDiagnosticMarks().isEmpty(), 60000);
    }
};

ORV_TEST_MAIN(TestEditorMarks)
#include "tst_editor_marks.moc"
