// The edit panel on its own: gutters, Tab, Home, auto-indent, compile requests, type detection,
// selection layers, the effect-file line backgrounds and the byte-exact text round trip.

#include <QAction>
#include <QApplication>
#include <QClipboard>
#include <QMimeData>
#include <QScrollBar>
#include <QUrl>
#include <QSignalSpy>
#include <QTest>
#include <QTextBlock>

#include <cmath>

#include "compile/compileroutput.h"
#include "compile/shadereditcontroller.h"
#include "editor/linenumberarea.h"
#include "editor/shadereditpanel.h"
#include "highlight/shaderhighlighter.h"
#include "highlight/textblockoefdata.h"
#include "privatehome.h"

namespace
{
// GetInstance hands out one controller for the whole process, so settings changed through it
// outlive the test that changed them until cleanup sets them again.
CShaderEditController* Controller()
{
    return CShaderEditController::GetInstance();
}

// Works on a copy of the current settings, so the other editor settings go back in as they were;
// the flags passed along name just the two fields that differ.
void SetTabs(bool bSpaces, int iSize)
{
    Settings::SEditor Editor = Controller()->GetEditorSettings();
    Editor.bTreatTabAsSpace = bSpaces;
    Editor.TabSpaceSize = iSize;
    Controller()->SetEditorSettings(Editor, Settings::eEditorTreatTabAsSpace | Settings::eEditorTabSpaceSize);
}

// Same copy, change and write back as SetTabs, for the one compiler setting that decides whether
// an edit asks for a background compile.
void SetAutoCompile(bool bOn)
{
    Settings::SCompiler Compiler = Controller()->GetCompilerSettings();
    Compiler.bAutoCompile = bOn;
    Controller()->SetCompilerSettings(Compiler, Settings::eCompilerAutoCompile);
}

// The numbers 1 to iCount, one per line and with no line break at the end. Lines(9) therefore
// gives a document of exactly 9 blocks; a closing line break would add a tenth and widen the line
// number gutter by a digit.
QString Lines(int iCount)
{
    QStringList List;
    for (int i = 1; i <= iCount; ++i)
        List << QString::number(i);
    return List.join(QLatin1Char('\n'));
}

// Builds an estimate array as a compile reports it: the index is the zero-based line, and -1
// stands for a line without an estimate.
CORVTArray<int> Cycles(std::initializer_list<int> Values)
{
    CORVTArray<int> Array;
    for (int iValue : Values)
        Array.Append(iValue);
    return Array;
}
} // namespace

// The tests share the panel that Make builds and cleanup deletes, and the controller behind it.
// Tests that need a parent window, or want to look at the constructor or the file bytes alone,
// build a panel of their own and leave m_pPanel null.
class TestEditPanel : public QObject
{
    Q_OBJECT

private:
    // Owned by this class without a parent widget. A second Make in the same test deletes the
    // first panel, so a pointer or signal spy taken before it must not be used afterwards.
    CShaderEditPanel* m_pPanel = nullptr;

    // Builds a fresh, visible panel in two steps: the constructor gets the text together with the
    // name and type, then SetContents loads the bytes as an opened file would be. With a type that
    // compiles in the background, SetContents has already asked for a compile when Make returns.
    CShaderEditPanel* Make(const QString& Text, EShaderDocType eType = eDocPlainText, const char* pName = "")
    {
        delete m_pPanel;
        const QByteArray Bytes = Text.toUtf8();
        m_pPanel = new CShaderEditPanel(nullptr, CORVTString(pName), Bytes.constData(), eType);
        m_pPanel->SetContents(Bytes);
        m_pPanel->resize(500, 300);
        m_pPanel->show();
        // Gutter painting and scroll positions need a window that is really on screen. A failure
        // only warns here, because QVERIFY leaves with a plain return and cannot be used in a
        // function that returns a pointer.
        if (!QTest::qWaitForWindowExposed(m_pPanel))
            qWarning("panel not exposed");
        return m_pPanel;
    }
    int DigitWidth() const { return m_pPanel->fontMetrics().horizontalAdvance(QLatin1Char('9')); }
    // A gutter's width is rounded up to whole pixels on its own, so the widths of two gutters are
    // added after rounding. With digits 7 pixels wide, Width(3.3f) + Width(2.5f) is 24 + 18 = 42,
    // while Width(5.8f) would be 41.
    int Width(float fDigits) const { return int(std::ceil(float(DigitWidth()) * fDigits)); }
    // Positions count characters from the start of the document, a line break counting as one.
    // Equal values place a plain cursor; iPosition below iAnchor makes a backwards selection, with
    // the cursor at its front.
    void SetCursor(int iAnchor, int iPosition)
    {
        QTextCursor Cursor(m_pPanel->document());
        Cursor.setPosition(iAnchor);
        Cursor.setPosition(iPosition, QTextCursor::KeepAnchor);
        m_pPanel->setTextCursor(Cursor);
    }
    // Whether anything other than the background is painted in a gutter's band of one line.
    bool GutterCellPainted(int iMode, int iBlock)
    {
        CLineNumberArea* pGutter = nullptr;
        // The gutters are child widgets of the same class, told apart by their mode only.
        for (CLineNumberArea* pArea : m_pPanel->findChildren<CLineNumberArea*>())
            if (pArea->GetMode() == iMode)
                pGutter = pArea;
        const QImage Image = pGutter->grab().toImage();
        const QRectF Bounds = m_pPanel->BlockRect(iBlock);
        // The reference colour comes from the left edge, one pixel below the top of the line, so
        // nothing may be painted at that spot. The scan that follows stops at the image's bottom,
        // since a line can reach below the visible part.
        const QRgb Background = Image.pixel(0, int(Bounds.top()) + 1);
        for (int y = int(Bounds.top()); y < int(Bounds.bottom()) && y < Image.height(); ++y)
            for (int x = 0; x < Image.width(); ++x)
                if (Image.pixel(x, y) != Background)
                    return true;
        return false;
    }

private slots:
    // Runs after every test function and every data row. The pointer is cleared because the next
    // Make deletes whatever it holds, and the settings are put back because the next test meets
    // the same controller.
    void cleanup()
    {
        delete m_pPanel;
        m_pPanel = nullptr;
        SetTabs(false, 4);
        SetAutoCompile(true);
    }

    // The expected width is the digit count of the highest line number plus 2.3 digits of padding:
    // 9 lines give 1 + 2.3 = 3.3 and 10 lines give 2 + 2.3 = 4.3. The rows sit on both sides of
    // such steps.
    void lineGutterWidth_data()
    {
        QTest::addColumn<int>("Lines");
        QTest::addColumn<float>("Digits");
        QTest::newRow("empty document") << 1 << 3.3f;
        QTest::newRow("9 lines") << 9 << 3.3f;
        QTest::newRow("10 lines") << 10 << 4.3f;
        QTest::newRow("100 lines") << 100 << 5.3f;
        QTest::newRow("999 lines") << 999 << 5.3f;
    }
    void lineGutterWidth()
    {
        QFETCH(int, Lines);
        QFETCH(float, Digits);
        // The fetched variable hides the helper of the same name, hence the leading colons. An
        // empty text still makes a document of one line, so it stands for the row with 1.
        Make(Lines == 1 ? QString() : ::Lines(Lines));
        QCOMPARE(m_pPanel->GutterWidth(CLineNumberArea::eModeLineNumbers), Width(Digits));
        // The left margin holds both gutters. Without estimates the cycle gutter keeps its
        // smallest width of 2.5 digits, room for one digit plus 1.5 of padding.
        QCOMPARE(m_pPanel->GetLeftMargin(), Width(Digits) + Width(2.5f));
    }

    void cycleGutterFollowsTheEstimatesOnScreen()
    {
        // 200 lines are far more than fit in a panel 300 pixels high, so the first lines can be
        // scrolled out of sight below.
        Make(Lines(200), eDocPlainText);
        const CORVTHash Id = m_pPanel->GetPanelID();
        QCOMPARE(m_pPanel->GutterWidth(CLineNumberArea::eModeCycleCounts), Width(2.5f));
        QVERIFY(m_pPanel->GutterText(CLineNumberArea::eModeCycleCounts, 0).isEmpty());

        m_pPanel->OnCompileCycleCountChanged(Id, Cycles({7, -1, 1234, 12}));
        QCOMPARE(m_pPanel->GutterWidth(CLineNumberArea::eModeCycleCounts), Width(5.5f));
        QCOMPARE(m_pPanel->GutterText(CLineNumberArea::eModeCycleCounts, 0), QStringLiteral("7"));
        QVERIFY(m_pPanel->GutterText(CLineNumberArea::eModeCycleCounts, 1).isEmpty());
        QCOMPARE(m_pPanel->GutterText(CLineNumberArea::eModeCycleCounts, 2), QStringLiteral("1234"));
        QVERIFY(m_pPanel->GutterText(CLineNumberArea::eModeCycleCounts, 4).isEmpty()); // past the entries
        QVERIFY(GutterCellPainted(CLineNumberArea::eModeCycleCounts, 0));
        QVERIFY(!GutterCellPainted(CLineNumberArea::eModeCycleCounts, 1));
        QVERIFY(GutterCellPainted(CLineNumberArea::eModeCycleCounts, 2));
        QVERIFY(GutterCellPainted(CLineNumberArea::eModeLineNumbers, 1));

        // Scrolled away from the wide estimate, the gutter narrows again.
        m_pPanel->verticalScrollBar()->setValue(m_pPanel->verticalScrollBar()->maximum());
        // Only lines on screen count for the width, so with 1234 out of sight it falls back to the
        // minimum. The width is computed when asked for and can be compared at once, while the
        // margin is given time to follow.
        QCOMPARE(m_pPanel->GutterWidth(CLineNumberArea::eModeCycleCounts), Width(2.5f));
        QTRY_COMPARE(m_pPanel->GetLeftMargin(), Width(5.3f) + Width(2.5f)); // 200 lines: three digits

        // Results for another panel are ignored.
        m_pPanel->OnCompileCycleCountChanged(CORVTHash(Id + 1), Cycles({1, 2, 3}));
        // Still the four entries from the first call, not the three meant for the other
        // identifier.
        QCOMPARE(m_pPanel->GetLineCycles().GetSize(), 4u);
    }

    // A line that only calls functions shows what its calls cost, in parentheses, so it is not
    // taken for the line's own cost; a line with its own cost shows that.
    void cycleGutterMarksCallLines()
    {
        Make(Lines(20), eDocPlainText);
        const CORVTHash Id = m_pPanel->GetPanelID();
        SCompileResult Result;
        Result.LineCycles = Cycles({7, -1, -1});
        Result.CallLineCycles = Cycles({50, -1, 12345});
        CShaderEditController* pController = CShaderEditController::GetInstance();
        // The test emits the controller's signal itself and connects nothing, so this also shows
        // that the panel connected itself when it was built.
        emit pController->ResultDelivered(CORVTHash(Id + 1), Result); // another panel's: ignored
        QCOMPARE(m_pPanel->GetCallLineCycles().GetSize(), 0u);
        emit pController->ResultDelivered(Id, Result);
        // The two arrays reach the panel by different routes: the call costs came with
        // ResultDelivered, the lines' own costs come through this call. The texts below need both.
        m_pPanel->OnCompileCycleCountChanged(Id, Result.LineCycles);
        QCOMPARE(m_pPanel->GutterText(CLineNumberArea::eModeCycleCounts, 0), QStringLiteral("7"));
        QVERIFY(m_pPanel->GutterText(CLineNumberArea::eModeCycleCounts, 1).isEmpty());
        QCOMPARE(m_pPanel->GutterText(CLineNumberArea::eModeCycleCounts, 2), QStringLiteral("(12345)"));
        // The parentheses count as characters: "(12345)" is 7 wide, plus 1.5 of padding makes 8.5.
        QCOMPARE(m_pPanel->GutterWidth(CLineNumberArea::eModeCycleCounts), Width(8.5f));
    }

    // Hovering a cycle count shows the line's instructions with their cycles, per shader of an effect file.
    void cycleGutterToolTipListsTheLinesInstructions()
    {
        SCompileResult Result;
        const char* const Listings[] = {"line cycles operation\n   2     4  t0 = mul a, b    ; arithmetic\n"
                                        "   3     1  ret\n   2     8  c = texture t, uv    ; texture\n",
                                        "line cycles operation\n   2     6  x = add <y>, z\n"};
        for (int i = 0; i < 2; ++i)
        {
            SCompileResult::SProfile Profile;
            Profile.Name = i == 0 ? "Main" : "Other";
            Profile.Disassembly = Listings[i];
            // Fills the profile's instruction and function lists from the listing text, so the
            // test feeds the tool tip through the real parser and not with records made by hand.
            ParseDisassemblyText(QString::fromLatin1(Listings[i]), 0, SCompileSourceFile(), Profile.Instructions,
                                 Profile.Functions);
            Result.Profiles.Append(Profile);
        }
        // The function is static and needs no panel. The 2 is compared with the line column of the
        // listing, and that column is left out of the tip because it would be the same in every
        // row.
        const QString Tip = CShaderEditPanel::InstructionToolTip(Result, 2);
        QVERIFY2(Tip.contains(QStringLiteral("<b>Main</b>\n2     4  t0 = mul a, b    ; arithmetic\n"
                                             "2     8  c = texture t, uv    ; texture\n<b>Other</b>\n"
                                             "2     6  x = add &lt;y&gt;, z")),
                 qPrintable(Tip));
        QVERIFY(!Tip.contains(QStringLiteral("ret")));
        // A line without instructions gives no tip at all, not even the bare shader names.
        QVERIFY(CShaderEditPanel::InstructionToolTip(Result, 9).isEmpty());
    }

    void homeAlternates_data()
    {
        QTest::addColumn<bool>("Shift");
        QTest::newRow("Home") << false;
        QTest::newRow("Shift+Home") << true;
    }
    // The second line starts at position 2, its word at 6 and its end is 10. Home goes to the
    // first character that is not blank, and from there to the start of the line.
    void homeAlternates()
    {
        QFETCH(bool, Shift);
        Make(QStringLiteral("x\n    word\n"));
        SetCursor(10, 10); // behind "word"
        const Qt::KeyboardModifiers eModifiers = Shift ? Qt::ShiftModifier : Qt::NoModifier;
        // From 10 the cursor goes to 6, then 2, then 6 again. With Shift the anchor stays at 10
        // and the selection grows and shrinks; without it the anchor moves along.
        for (int iExpected : {6, 2, 6})
        {
            QTest::keyClick(m_pPanel, Qt::Key_Home, eModifiers);
            QCOMPARE(m_pPanel->textCursor().position(), iExpected);
            QCOMPARE(m_pPanel->textCursor().anchor(), Shift ? 10 : iExpected);
        }

        // On a blank line Home alternates between its start and its end.
        Make(QStringLiteral("\t  "));
        // The line holds three blank characters and no word, so the place behind the indentation
        // is the line's end, 3. Starting there, the first press goes to 0.
        SetCursor(3, 3);
        QTest::keyClick(m_pPanel, Qt::Key_Home, eModifiers);
        QCOMPARE(m_pPanel->textCursor().position(), 0);
        QTest::keyClick(m_pPanel, Qt::Key_Home, eModifiers);
        QCOMPARE(m_pPanel->textCursor().position(), 3);
    }

    void newLineKeepsTheIndentation_data()
    {
        QTest::addColumn<QString>("Line");
        QTest::addColumn<QString>("Indent");
        QTest::newRow("four spaces") << "    foo"
                                     << "    ";
        // A mixed indentation must be copied character by character, neither converted nor
        // measured in columns.
        QTest::newRow("tabs and spaces") << "\t \tfoo"
                                         << "\t \t";
        QTest::newRow("no indentation") << "foo"
                                        << "";
    }
    void newLineKeepsTheIndentation()
    {
        QFETCH(QString, Line);
        QFETCH(QString, Indent);
        Make(Line);
        SetCursor(int(Line.size()), int(Line.size()));
        QTest::keyClick(m_pPanel, Qt::Key_Return);
        QCOMPARE(m_pPanel->toPlainText(), Line + "\n" + Indent);
        // For "    foo" the cursor ends at 7 + 1 + 4 = 12: behind the old line, the line break and
        // the copied indentation.
        QCOMPARE(m_pPanel->textCursor().position(), int(Line.size() + 1 + Indent.size()));
        // With nothing to copy there is no separate indentation step, so the first undo would
        // already take the line break away and the sequence below would not hold.
        if (Indent.isEmpty())
            return;
        m_pPanel->Undo(); // the indentation is one undo step of its own
        QCOMPARE(m_pPanel->toPlainText(), Line + "\n");
        m_pPanel->Undo();
        QCOMPARE(m_pPanel->toPlainText(), Line);
        m_pPanel->Redo(); // replaying the line break does not indent again
        QCOMPARE(m_pPanel->toPlainText(), Line + "\n");
        m_pPanel->Redo();
        QCOMPARE(m_pPanel->toPlainText(), Line + "\n" + Indent);
    }

    void onlyTypingAndPastingIndent()
    {
        // Two deletions in one edit block report one merged change that ends at a line end.
        Make(QStringLiteral("  ax\n  bx\n"));
        QTextCursor Edit(m_pPanel->document());
        Edit.beginEditBlock();
        // The later position goes first: deleting at 3 would move the second "x" from 8 to 7.
        for (int iPosition : {8, 3})
        {
            Edit.setPosition(iPosition);
            Edit.deleteChar();
        }
        Edit.endEditBlock();
        // The merged change spans the line break at 4, which was there before. Taking it for a
        // newly typed one would add an indentation that nobody asked for.
        QCOMPARE(m_pPanel->toPlainText(), QStringLiteral("  a\n  b\n"));

        // A paste that starts with a line break indents the pasted line.
        Make(QStringLiteral("  a"));
        SetCursor(3, 3);
        // This goes through the application's real clipboard and replaces what was on it.
        QApplication::clipboard()->setText(QStringLiteral("\nb"));
        m_pPanel->paste();
        QCOMPARE(m_pPanel->toPlainText(), QStringLiteral("  a\n  b"));
    }

    void newLineInsideALine()
    {
        Make(QStringLiteral("  ab"));
        SetCursor(3, 3);
        QTest::keyClick(m_pPanel, Qt::Key_Return);
        QCOMPARE(m_pPanel->toPlainText(), QStringLiteral("  a\n  b"));
        // The indentation goes in front of the moved "b", and the cursor ends between the two: 3 +
        // 1 line break + 2 spaces = 6.
        QCOMPARE(m_pPanel->textCursor().position(), 6);
    }

    // Tab inserts the full number of spaces and does not fill up to the next tab stop: at column 2
    // with size 4 it adds four spaces, where a tab stop would need two. A selection within one
    // line is replaced, so "b c" from 1 to 4 becomes two spaces. A selection across the line break
    // at 5 leaves the text alone and emits the signal once, in either direction and with either
    // tab setting.
    void tabKey_data()
    {
        QTest::addColumn<bool>("Spaces");
        QTest::addColumn<int>("Size");
        QTest::addColumn<int>("Anchor");
        QTest::addColumn<int>("Position");
        QTest::addColumn<QString>("Result");
        QTest::addColumn<int>("Outdents");
        const QString Text = QStringLiteral("ab cd\nef");
        QTest::newRow("spaces at the cursor") << true << 4 << 2 << 2 << "ab     cd\nef" << 0;
        QTest::newRow("spaces over a one-line selection") << true << 2 << 1 << 4 << "a  d\nef" << 0;
        QTest::newRow("a tab character") << false << 4 << 2 << 2 << "ab\t cd\nef" << 0;
        QTest::newRow("selection over two lines") << true << 4 << 1 << 7 << Text << 1;
        QTest::newRow("two lines, backwards") << false << 4 << 7 << 1 << Text << 1;
    }
    void tabKey()
    {
        QFETCH(bool, Spaces);
        QFETCH(int, Size);
        QFETCH(int, Anchor);
        QFETCH(int, Position);
        QFETCH(QString, Result);
        QFETCH(int, Outdents);
        SetTabs(Spaces, Size);
        Make(QStringLiteral("ab cd\nef"));
        QSignalSpy Outdent(m_pPanel, &CShaderEditPanel::OutdentSelection);
        SetCursor(Anchor, Position);
        QTest::keyClick(m_pPanel, Qt::Key_Tab);
        QCOMPARE(m_pPanel->toPlainText(), Result);
        QCOMPARE(int(Outdent.size()), Outdents);
    }

    // QTest offers a key press to the shortcuts before it delivers it, as real typing does. The
    // panel must claim Tab at that stage, or the action would swallow it and the text would stay
    // "ab".
    void tabKeyWinsOverAWindowShortcut()
    {
        // The window binds Tab to "Increase Indent"; typing Tab in the text still reaches the panel.
        QWidget Window;
        QAction Indent(&Window);
        Indent.setShortcut(QKeySequence(Qt::Key_Tab));
        Window.addAction(&Indent);
        QSignalSpy Triggered(&Indent, &QAction::triggered);
        const QByteArray Bytes("ab");
        // The window owns this panel and deletes it at the end of the test, so it must not go into
        // m_pPanel, which cleanup deletes too.
        CShaderEditPanel* pPanel = new CShaderEditPanel(&Window, CORVTString(), Bytes.constData(), eDocPlainText);
        pPanel->SetContents(Bytes);
        Window.show();
        QVERIFY(QTest::qWaitForWindowExposed(&Window));
        pPanel->setFocus();
        QTest::keyClick(pPanel, Qt::Key_Tab);
        QCOMPARE(pPanel->toPlainText(), QStringLiteral("\tab"));
        QCOMPARE(Triggered.size(), 0);
    }

    // The enum values travel as plain numbers, which the data table can hold without registering
    // the enum as a metatype. The rows show the precedence: a given type beats the extension, a
    // telling extension beats the content, and plain text is left when neither decides.
    void detectsTheTypeOfAnOpenedText_data()
    {
        QTest::addColumn<QString>("Name");
        QTest::addColumn<QString>("Text");
        QTest::addColumn<uint>("Given");
        QTest::addColumn<uint>("Type");
        QTest::newRow("extension decides") << "/s/a.ps"
                                           << "" << uint(eDocDetect) << uint(eDocHLSLFragment);
        QTest::newRow("content decides") << "/s/a.txt"
                                         << "highp vec4 c; void main(){gl_FragColor=c;}" << uint(eDocDetect)
                                         << uint(eDocGLSLESFragment);
        QTest::newRow("plain text") << "/s/notes"
                                    << "hello" << uint(eDocDetect) << uint(eDocPlainText);
        QTest::newRow("a given type stays") << "/s/a.ps"
                                            << "" << uint(eDocOpenCLKernel) << uint(eDocOpenCLKernel);
    }
    void detectsTheTypeOfAnOpenedText()
    {
        QFETCH(QString, Name);
        QFETCH(QString, Text);
        QFETCH(uint, Given);
        QFETCH(uint, Type);
        const QByteArray Bytes = Text.toUtf8();
        // Built without SetContents: the type is settled in the constructor from the name and the
        // text passed there.
        CShaderEditPanel Panel(nullptr, CORVTString(Name.toUtf8().constData()), Bytes.constData(),
                               EShaderDocType(Given));
        QCOMPARE(uint(Panel.GetDocumentType()), Type);
        QCOMPARE(Panel.GetFilename(), CORVTString(Name.toUtf8().constData()));
    }

    void asksForABackgroundCompileAfterEdits()
    {
        Make(QStringLiteral("void main(){}"), eDocGLSLESFragment);
        // Both signals write into one list, so their order is checked as well as their number. The
        // requests made while Make loaded the text are already over when the connections are made.
        QStringList Events;
        connect(m_pPanel, &CShaderEditPanel::CancelCompile, this,
                [&](const CORVTHash& Id) { Events << QStringLiteral("cancel %1").arg(uint32_t(Id)); });
        connect(m_pPanel, &CShaderEditPanel::RecompileContents, this,
                [&](const CORVTHash& Id, const QString& Text, EShaderDocType eType, ECompileInvocationType eHow) {
                    Events << QStringLiteral("compile %1 %2 %3 %4").arg(uint32_t(Id)).arg(Text).arg(eType).arg(eHow);
                });
        const uint32_t uiId = m_pPanel->GetPanelID();

        // Typing cancels the running compile at once and compiles once the typing pauses.
        QTest::keyClick(m_pPanel, Qt::Key_X);
        QCOMPARE(Events, QStringList({QStringLiteral("cancel %1").arg(uiId)}));
        // The second cancel belongs to the compile request itself, which also sends one first. The
        // numbers at the end are the enum values as passed: 2 is eDocGLSLESFragment, the type
        // given to Make, followed by the invocation type. Reordering either enum changes these
        // strings.
        QTRY_COMPARE(Events, QStringList({QStringLiteral("cancel %1").arg(uiId), QStringLiteral("cancel %1").arg(uiId),
                                          QStringLiteral("compile %1 xvoid main(){} 2 1").arg(uiId)}));

        Events.clear();
        m_pPanel->SetContents("void main(){ }"); // a loaded text compiles with its full content
        // Cancel and compile come at once here, with no wait for a typing pause.
        QCOMPARE(Events.size(), 2);
        QCOMPARE(Events.last(), QStringLiteral("compile %1 void main(){ } 2 1").arg(uiId));

        Events.clear();
        m_pPanel->GetHighlighter()->rehighlight();     // formats only: no new compile
        m_pPanel->SetDocumentType(eDocGLSLESFragment); // the same type changes nothing
        QVERIFY(Events.isEmpty());
        m_pPanel->SetDocumentType(eDocOpenCLKernel);
        QCOMPARE(Events.size(), 2);
        QCOMPARE(uint(m_pPanel->GetDocumentType()), uint(eDocOpenCLKernel));

        Events.clear();
        m_pPanel->SetDocumentType(eDocHLSLVertex); // does not compile in the background
        QTest::keyClick(m_pPanel, Qt::Key_Y);
        // An edit that leads to a compile sends its cancel at once, as shown above, so an empty
        // list right after the key is enough; there is no need to wait for the pause.
        QVERIFY(Events.isEmpty());

        m_pPanel->SetDocumentType(eDocGLSLESVertex);
        // Going back to a type that compiles has just asked for a compile by itself, so the list
        // is emptied after the change and not before it.
        Events.clear();
        // A new custom compiler path compiles again; other compiler settings do not.
        m_pPanel->OnCompilerSettingsChanged(Controller()->GetCompilerSettings(), Settings::eCompilerTempDirectory);
        QVERIFY(Events.isEmpty());
        m_pPanel->OnCompilerSettingsChanged(Controller()->GetCompilerSettings(), Settings::eCompilerGLSLESPath);
        QCOMPARE(Events.size(), 2);

        Events.clear();
        // With automatic compiling off, typing does not even send the cancel. cleanup turns the
        // setting on again, also when this test fails.
        SetAutoCompile(false);
        QTest::keyClick(m_pPanel, Qt::Key_Z);
        QVERIFY(Events.isEmpty());
    }

    // The "e" after an escape is written as \x65 and the "b" stands in a string of its own because
    // both are hexadecimal digits: directly behind \x9f or \xa0 they would be read as part of the
    // escape.
    void keepsTheBytesOfTheFile_data()
    {
        QTest::addColumn<QByteArray>("Bytes");
        QTest::newRow("ascii") << QByteArray("void main() {}\n");
        QTest::newRow("utf-8") << QByteArray("// gr\xc3\xbc\xc3\x9f\x65\n");
        // These two bytes are not valid UTF-8, so the panel has to notice the encoding when
        // loading and write the same one back.
        QTest::newRow("latin-1") << QByteArray("// gr\xfc\xdf\x65\n");
        QTest::newRow("cr lf") << QByteArray("a\r\nb\r\n");
        QTest::newRow("no line end") << QByteArray("a\nb");
        // QPlainTextEdit's plain text turns a non-breaking space into an ordinary one, so saving
        // from that alone would change the file.
        QTest::newRow("non-breaking space") << QByteArray("a\xc2\xa0"
                                                          "b\n");
        QTest::newRow("empty file") << QByteArray();
    }
    void keepsTheBytesOfTheFile()
    {
        QFETCH(QByteArray, Bytes);
        CShaderEditPanel Panel(nullptr, CORVTString(), Bytes.constData(), eDocPlainText);
        Panel.SetContents(Bytes);
        // Loading must not count as an edit, or a file just opened would look unsaved.
        QVERIFY(!Panel.IsModified());
        QCOMPARE(Panel.GetContents(), Bytes);
    }

    void latin1TextTakesUtf8WhenItMust()
    {
        const QByteArray Latin1("gr\xfc\xdf");
        CShaderEditPanel Panel(nullptr, CORVTString(), Latin1.constData(), eDocPlainText);
        Panel.SetContents(Latin1);
        Panel.moveCursor(QTextCursor::End);
        Panel.insertPlainText(QStringLiteral("\u00e9"));
        QCOMPARE(Panel.GetContents(), QByteArray("gr\xfc\xdf\xe9")); // still fits Latin-1
        // The euro sign has no place in Latin-1, so the whole text changes encoding, not just the
        // new character: the five bytes so far become eight, and the sign adds three.
        Panel.insertPlainText(QStringLiteral("\u20ac"));
        QCOMPARE(Panel.GetContents(), QStringLiteral("gr\u00fc\u00df\u00e9\u20ac").toUtf8());
    }

    void extraSelectionLayers()
    {
        Make(QStringLiteral("abc abc"));
        QTextEdit::ExtraSelection Find;
        Find.cursor = QTextCursor(m_pPanel->document());
        Find.cursor.setPosition(3, QTextCursor::KeepAnchor);
        QTextEdit::ExtraSelection Match = Find;
        // Without KeepAnchor this moves both ends of the copied cursor to 4, so the next call
        // selects 4 to 7 instead of stretching the old selection.
        Match.cursor.setPosition(4);
        Match.cursor.setPosition(7, QTextCursor::KeepAnchor);

        // Set before the find results on purpose: the order shown must come from the layers and
        // not from the order of the calls.
        m_pPanel->SetExtraSelections(CShaderEditPanel::eLayerCursorMatches, {Match});
        m_pPanel->SetExtraSelections(CShaderEditPanel::eLayerFindResults, {Find, Find});
        QList<QTextEdit::ExtraSelection> Shown = m_pPanel->extraSelections();
        QCOMPARE(Shown.size(), 3);
        QCOMPARE(Shown[0].cursor.selectionStart(), 0);
        QCOMPARE(Shown[2].cursor.selectionStart(), 4); // cursor matches last, drawn on top
        m_pPanel->SetExtraSelections(CShaderEditPanel::eLayerCursorMatches, {});
        QCOMPARE(m_pPanel->extraSelections().size(), 2);
        m_pPanel->SetExtraSelections(7, {Match}); // an unknown layer only re-applies the two lists
        QCOMPARE(m_pPanel->extraSelections().size(), 2);
    }

    void effectLinesCarryTheirBackground()
    {
        Make(QStringLiteral("[GLSL_CODE]\nvoid main() {}\n[/GLSL_CODE]"), eDocOEFGLSLES);
        const QTextBlock Tag = m_pPanel->document()->firstBlock();
        // The highlighter attaches this data to a line of an effect file. The cast gives null for
        // a line with no data or another kind, so the check must come before the colour is read.
        const auto* pData = dynamic_cast<const CTextBlockOEFData*>(Tag.userData());
        QVERIFY(pData);
        const QColor Expected = pData->GetFormat().background().color();
        const QImage Image = m_pPanel->viewport()->grab().toImage();
        const QRectF Bounds = m_pPanel->BlockRect(0);
        const int y = int(Bounds.center().y());
        // Two pixels from the right edge is far beyond the short tag, where a background set on
        // the characters alone would not reach.
        QCOMPARE(QColor(Image.pixel(Image.width() - 2, y)), Expected); // the whole width, not the text only

        m_pPanel->SetDocumentType(eDocPlainText);
        const QImage Plain = m_pPanel->viewport()->grab().toImage();
        QVERIFY(QColor(Plain.pixel(Plain.width() - 2, y)) != Expected);
    }

    void droppedFilesAreLeftToTheWindow()
    {
        Make(QStringLiteral("text"));
        // A drag is simulated by sending the enter event straight to the viewport, the widget that
        // receives drags in a scrolling text edit. Whether it comes back accepted tells whether
        // the panel wants the drop.
        const auto Accepts = [this](QMimeData* pData) {
            QDragEnterEvent Enter(QPoint(10, 10), Qt::CopyAction, pData, Qt::LeftButton, Qt::NoModifier);
            QApplication::sendEvent(m_pPanel->viewport(), &Enter);
            return Enter.isAccepted();
        };
        QMimeData Files;
        Files.setUrls({QUrl::fromLocalFile("/tmp/a.vsh")});
        // Dragged files often bring their path as text too, so a panel that only looked for text
        // would take the drop and insert the path.
        Files.setText(QStringLiteral("/tmp/a.vsh"));
        QVERIFY(!Accepts(&Files));
        QMimeData Text;
        Text.setText(QStringLiteral("vec4"));
        QVERIFY(Accepts(&Text));
    }

    void filenameChangesAreAnnounced()
    {
        Make(QString());
        const CORVTHash Id = m_pPanel->GetPanelID();
        QSignalSpy Changed(m_pPanel, &CShaderEditPanel::FilenameChanged);
        m_pPanel->SetFilename(CORVTString("/tmp/x.vsh"));
        QCOMPARE(Changed.size(), 1);
        QCOMPARE(Changed[0][0].toString(), QStringLiteral("/tmp/x.vsh"));
        QCOMPARE(m_pPanel->GetPanelID(), Id); // the identifier never changes
    }
};

ORV_TEST_MAIN(TestEditPanel)
#include "tst_editor_editpanel.moc"
