// The find and replace bar against a plain text edit, through a delegate that stands in for the
// tabbed editor.

#include <QAction>
#include <QApplication>
#include <QCheckBox>
#include <QComboBox>
#include <QLabel>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QSignalSpy>
#include <QTest>
#include <QToolButton>
#include <QVBoxLayout>

#include "editor/findreplace.h"
#include "editor/findreplacedelagte.h"

namespace
{
// Passes the bar's results on as extra selections of the edit and counts the calls, so tests can
// compare what the bar reported with what is shown.
class CTestFindDelegate : public IFindReplaceDelagte
{
public:
    void SetFindResults(const QList<QTextEdit::ExtraSelection>& Selections) override
    {
        // Counted before the checks, so a test can tell "results came but were not shown" from "no
        // results came".
        ++m_iSetCalls;
        if (m_pEditor && m_bHighlight)
            m_pEditor->setExtraSelections(Selections);
    }
    void ClearFindResults() override
    {
        ++m_iClearCalls;
        if (m_pEditor)
            m_pEditor->setExtraSelections({});
    }
    // Null stands for "no document open", which the bar has to accept.
    QPlainTextEdit* GetEditor() override { return m_pEditor; }
    QTextCharFormat GetFindResultFormat() override
    {
        QTextCharFormat Format;
        Format.setBackground(QColor(255, 255, 128));
        return Format;
    }
    // selectedText separates lines with the paragraph separator U+2029 instead of a newline, so
    // code looking for a selection over several lines must look for that character.
    QString GetSelectedText() override { return m_pEditor ? m_pEditor->textCursor().selectedText() : QString(); }

    // Not owned: the test creates and deletes the edit.
    QPlainTextEdit* m_pEditor = nullptr;
    bool m_bHighlight = true;
    int m_iSetCalls = 0;
    int m_iClearCalls = 0;
};
} // namespace

// The tests drive the bar through its child widgets, found by object name, so renaming a widget
// breaks them. Results are read from the count label, the extra selections and the text cursor.
class TestFindReplace : public QObject
{
    Q_OBJECT

private:
    QPlainTextEdit* m_pEdit = nullptr;
    CFindReplace* m_pBar = nullptr;
    // A member and not a pointer, so it outlives the bar, which is given its address and deleted
    // in cleanup.
    CTestFindDelegate m_Delegate;

    // T may be a base class of the real widget, as with QWidget for the rows. In debug builds an
    // unknown name stops at the assertion.
    template <typename T>
    T* Child(const char* pName)
    {
        T* pChild = m_pBar->findChild<T*>(QString::fromLatin1(pName));
        Q_ASSERT(pChild);
        return pChild;
    }
    QString CountText() { return Child<QLabel>("NumMatchesLabel")->text(); }
    // Index 1 of MatchMode is the expression search, 0 the plain one.
    void SetOptions(bool bRegExp, bool bCase, bool bWord)
    {
        Child<QComboBox>("MatchMode")->setCurrentIndex(bRegExp ? 1 : 0);
        Child<QCheckBox>("MatchCase")->setChecked(bCase);
        Child<QCheckBox>("MatchWord")->setChecked(bWord);
    }
    // Equal arguments give a bare cursor without a selection. Setting the cursor back is necessary
    // because a QTextCursor is separate from the one the edit shows.
    void SetCursor(int iAnchor, int iPosition)
    {
        QTextCursor Cursor(m_pEdit->document());
        Cursor.setPosition(iAnchor);
        Cursor.setPosition(iPosition, QTextCursor::KeepAnchor);
        m_pEdit->setTextCursor(Cursor);
    }
    // Sends a real mouse click, and QAbstractButton covers push buttons and tool buttons alike.
    void Press(const char* pButton) { QTest::mouseClick(Child<QAbstractButton>(pButton), Qt::LeftButton); }

private slots:
    void init()
    {
        m_pEdit = new QPlainTextEdit;
        // The delegate lives as long as the test object, so its counters and the highlight flag
        // are reset here for each test.
        m_Delegate = CTestFindDelegate();
        m_Delegate.m_pEditor = m_pEdit;
        m_pBar = new CFindReplace;
        m_pBar->SetDelegate(&m_Delegate);
    }
    void cleanup()
    {
        // The bar goes first because it reaches the edit through the delegate.
        delete m_pBar;
        delete m_pEdit;
    }

    // Each row adds 30 to the height limit: 30 for the find row, 60 with the advanced row, 90 with
    // the replace row as well.
    void startsWithTheFindRowOnly()
    {
        QVERIFY(m_pBar->isHidden());
        QCOMPARE(m_pBar->objectName(), QStringLiteral("FindReplaceDialog"));
        QVERIFY(Child<QWidget>("AdvancedWidget")->isHidden());
        QVERIFY(Child<QWidget>("ReplaceWidget")->isHidden());
        QCOMPARE(m_pBar->maximumHeight(), 30);

        Child<QCheckBox>("CheckAdvanced")->setChecked(true);
        QCOMPARE(m_pBar->maximumHeight(), 60);
        Child<QComboBox>("ComboMode")->setCurrentIndex(1);
        QCOMPARE(m_pBar->maximumHeight(), 90);
        // The bar has not been shown yet, so isVisible would be false for its children; isHidden
        // tells whether the row itself was switched off.
        QVERIFY(!Child<QWidget>("ReplaceWidget")->isHidden());
        Child<QComboBox>("ComboMode")->setCurrentIndex(0);
        Child<QCheckBox>("CheckAdvanced")->setChecked(false);
        QCOMPARE(m_pBar->maximumHeight(), 30);

        // Replace shows its row once, however often it is asked for; the selector keeps "Find".
        m_pBar->ShowReplace();
        m_pBar->ShowReplace();
        QVERIFY(m_pBar->isVisible());
        // The find and replace rows together, as the advanced row is off. Adding the height again
        // on the second call would give 90.
        QCOMPARE(m_pBar->maximumHeight(), 60);
        QCOMPARE(Child<QComboBox>("ComboMode")->currentIndex(), 0);
    }

    // The count has to be right as soon as the key event returns, with no delay in between.
    void countsOnEveryKeystroke()
    {
        m_pEdit->setPlainText("float fade; fa = 1.0;");
        m_pBar->ShowFind();
        QLineEdit* pBox = Child<QLineEdit>("FindTextbox");
        // "f" is in float, fade and fa; "fa" in fade and fa; "fad" in fade alone.
        const QStringList Expected = {"Matches: 3", "Matches: 2", "Matches: 1"};
        const QString Typed = QStringLiteral("fad");
        for (int i = 0; i < Typed.size(); ++i)
        {
            QTest::keyClick(pBox, Typed[i].toLatin1());
            QCOMPARE(CountText(), Expected[i]);
        }
        QCOMPARE(m_pEdit->extraSelections().size(), 1);
        QCOMPARE(m_pEdit->extraSelections()[0].cursor.selectedText(), QStringLiteral("fad"));
        QCOMPARE(m_pEdit->textCursor().position(), 0); // counting does not move the cursor

        pBox->clear();
        // An empty box with a document gives a count of 0, while an empty label is what the bar
        // shows without a document or once it is hidden.
        QCOMPARE(CountText(), QStringLiteral("Matches: 0"));
        QVERIFY(m_pEdit->extraSelections().isEmpty());
    }

    void countsWithTheOptions_data()
    {
        QTest::addColumn<QString>("Text");
        QTest::addColumn<QString>("Find");
        QTest::addColumn<bool>("RegExp");
        QTest::addColumn<bool>("Case");
        QTest::addColumn<bool>("Word");
        QTest::addColumn<int>("Count");

        // Five names contain "pos" in some case. With case it is pos, position and pos_2; as whole
        // words pos, Pos and POS; with both just the first.
        const QString Names = QStringLiteral("pos position Pos pos_2 POS");
        QTest::newRow("plain ignores case") << Names << "pos" << false << false << false << 5;
        QTest::newRow("plain with case") << Names << "pos" << false << true << false << 3;
        QTest::newRow("whole words, underscore belongs to the name") << Names << "pos" << false << false << true << 3;
        QTest::newRow("whole words with case") << Names << "pos" << false << true << true << 1;
        // Match Case is off here and the count is 3, not 5, so expressions heed case whatever the
        // box says.
        QTest::newRow("expression always matches case") << Names << "p.s" << true << false << false << 3;
        // position and pos_2 run on behind the match, and Pos and POS fail on case, which leaves
        // the first name.
        QTest::newRow("expression whole words") << Names << "p[a-z]s" << true << false << true << 1;
        // Matches at 0, 2 and 5: one at the very start counts, and so does one directly behind
        // another.
        QTest::newRow("document begins with a match") << "abab ab"
                                                      << "ab" << false << false << false << 3;
        // The empty line in between must not end the search.
        QTest::newRow("matches over several lines") << "a\na\n\na"
                                                    << "a" << false << false << false << 3;
        // $ has to match at the end of each line; matching at the end of the document alone would
        // give 0, as "z" has no semicolon.
        QTest::newRow("expression anchored at line end") << "x;\ny;\nz"
                                                         << ";$" << true << false << false << 2;
        // The open parenthesis makes the expression invalid, which must show as a count of 0 and
        // not as an error or a stale number.
        QTest::newRow("invalid expression finds nothing") << Names << "pos(" << true << false << false << 0;
        QTest::newRow("no match") << Names << "vec4" << false << false << false << 0;
    }
    void countsWithTheOptions()
    {
        QFETCH(QString, Text);
        QFETCH(QString, Find);
        QFETCH(bool, RegExp);
        QFETCH(bool, Case);
        QFETCH(bool, Word);
        QFETCH(int, Count);
        m_pEdit->setPlainText(Text);
        m_pBar->ShowFind();
        // The options are set before the text, so the count for the new text already uses them.
        SetOptions(RegExp, Case, Word);
        Child<QLineEdit>("FindTextbox")->setText(Find);
        QCOMPARE(CountText(), QStringLiteral("Matches: %1").arg(Count));
        // Label and highlights have to agree. The cast is there because QCOMPARE wants both sides
        // of the same type.
        QCOMPARE(int(m_pEdit->extraSelections().size()), Count);
    }

    // The text in the box stays the same throughout, so each new count comes from the option
    // alone: 3 matches, 2 without sizeof, 1 without Size.
    void optionChangesRecountAtOnce()
    {
        m_pEdit->setPlainText("size sizeof Size");
        m_pBar->ShowFind();
        Child<QLineEdit>("FindTextbox")->setText("size");
        QCOMPARE(CountText(), QStringLiteral("Matches: 3"));
        QTest::mouseClick(Child<QCheckBox>("MatchWord"), Qt::LeftButton);
        QCOMPARE(CountText(), QStringLiteral("Matches: 2"));
        QTest::mouseClick(Child<QCheckBox>("MatchCase"), Qt::LeftButton);
        QCOMPARE(CountText(), QStringLiteral("Matches: 1"));
        Child<QComboBox>("MatchMode")->setCurrentIndex(1);
        QCOMPARE(CountText(), QStringLiteral("Matches: 1"));
    }

    void highlightsFollowTheDelegate()
    {
        m_pEdit->setPlainText("a a a");
        m_Delegate.m_bHighlight = false;
        m_pBar->ShowFind();
        Child<QLineEdit>("FindTextbox")->setText("a");
        QCOMPARE(CountText(), QStringLiteral("Matches: 3"));
        // The count does not depend on the highlights: the delegate received the results and chose
        // not to show them.
        QVERIFY(m_pEdit->extraSelections().isEmpty());
        QVERIFY(m_Delegate.m_iSetCalls > 0);
    }

    // Searching starts at the cursor and goes on from the other end of the document when nothing
    // is left in its direction.
    void nextAndPreviousWrapOnce()
    {
        m_pEdit->setPlainText("one x two x three x");
        m_pBar->ShowFind();
        Child<QLineEdit>("FindTextbox")->setText("x");
        // The positions of the three x in the text, counted from 0.
        const QList<int> Starts = {4, 10, 18};

        for (int iStart : Starts)
        {
            Press("FindNext");
            QCOMPARE(m_pEdit->textCursor().selectionStart(), iStart);
            QCOMPARE(m_pEdit->textCursor().selectedText(), QStringLiteral("x"));
        }
        Press("FindNext"); // past the last match: back to the first
        QCOMPARE(m_pEdit->textCursor().selectionStart(), 4);
        Press("FindPrevious"); // before the first match: on to the last
        QCOMPARE(m_pEdit->textCursor().selectionStart(), 18);
        Press("FindPrevious");
        QCOMPARE(m_pEdit->textCursor().selectionStart(), 10);

        // Return in the find box searches forwards too.
        QTest::keyClick(Child<QLineEdit>("FindTextbox"), Qt::Key_Return);
        // The last step back stood at 10, so the next match forwards is at 18.
        QCOMPARE(m_pEdit->textCursor().selectionStart(), 18);
    }

    // "pos" occurs at 0, 6, 11 and 15, but at 0 it is followed by an underscore and at 11 preceded
    // by an x. So 6 and 15 are the stops.
    void wholeWordStepsPassLongerNames()
    {
        m_pEdit->setPlainText("pos_x pos xpos pos");
        m_pBar->ShowFind();
        SetOptions(false, false, true);
        Child<QLineEdit>("FindTextbox")->setText("pos");
        Press("FindNext");
        QCOMPARE(m_pEdit->textCursor().selectionStart(), 6);
        Press("FindNext");
        QCOMPARE(m_pEdit->textCursor().selectionStart(), 15);
        Press("FindPrevious");
        QCOMPARE(m_pEdit->textCursor().selectionStart(), 6);
        Press("FindPrevious"); // wraps past "pos_x" to the last whole word
        QCOMPARE(m_pEdit->textCursor().selectionStart(), 15);
    }

    // Both directions run through the whole document and find nothing; the selection from before
    // must still be there, not a cursor left where the search ended.
    void failedSearchLeavesTheSelection()
    {
        m_pEdit->setPlainText("alpha beta");
        SetCursor(0, 5);
        m_pBar->ShowFind();
        // Needed because ShowFind has put the selected "alpha" into the box.
        Child<QLineEdit>("FindTextbox")->setText("gamma");
        Press("FindNext");
        Press("FindPrevious");
        QCOMPARE(m_pEdit->textCursor().selectionStart(), 0);
        QCOMPARE(m_pEdit->textCursor().selectionEnd(), 5);
    }

    void replaceReplacesTheSelectionAndFindsTheNext()
    {
        m_pEdit->setPlainText("red green red");
        SetCursor(4, 9); // "green" is no match of "red"; it is replaced all the same
        m_pBar->ShowReplace();
        Child<QLineEdit>("FindTextbox")->setText("red");
        Child<QLineEdit>("ReplaceTextbox")->setText("blue");
        Press("Replace");
        QCOMPARE(m_pEdit->toPlainText(), QStringLiteral("red blue red"));
        // "blue" takes the positions 4 to 7, so the next "red" starts at 9. The search goes on
        // behind the inserted text, not from the start, where it would find the one at 0.
        QCOMPARE(m_pEdit->textCursor().selectionStart(), 9);
        QCOMPARE(m_pEdit->textCursor().selectedText(), QStringLiteral("red"));
        QCOMPARE(CountText(), QStringLiteral("Matches: 2"));

        SetCursor(3, 3); // no selection: nothing is replaced, the next match is selected
        Press("Replace");
        QCOMPARE(m_pEdit->toPlainText(), QStringLiteral("red blue red"));
        QCOMPARE(m_pEdit->textCursor().selectionStart(), 9);
    }

    // Matches are replaced from the cursor to the end and then from the start, and the whole run
    // must be undone in one step.
    void replaceAllIsOneUndoStep()
    {
        const QString Original = QStringLiteral("int a;\nint b = a;\nint c;\n");
        m_pEdit->setPlainText(Original);
        // Position 12 is in the second line, whose "int" starts at 7. So the third match is
        // replaced first, then the first two after the wrap.
        SetCursor(12, 12); // in the middle: matches before the cursor are replaced too
        m_pBar->ShowReplace();
        Child<QLineEdit>("FindTextbox")->setText("int");
        Child<QLineEdit>("ReplaceTextbox")->setText("uint");
        Press("ReplaceAll");
        QCOMPARE(m_pEdit->toPlainText(), QStringLiteral("uint a;\nuint b = a;\nuint c;\n"));
        QCOMPARE(CountText(), QStringLiteral("Matches: 3")); // "uint" still holds "int"

        Child<QLineEdit>("ReplaceTextbox")->setText("float");
        Child<QCheckBox>("CheckAdvanced")->setChecked(true);
        // Whole words matter for the search text "uint", which is a complete name in each line.
        Child<QCheckBox>("MatchWord")->setChecked(true);
        Child<QLineEdit>("FindTextbox")->setText("uint");
        Press("ReplaceAll");
        QCOMPARE(m_pEdit->toPlainText(), QStringLiteral("float a;\nfloat b = a;\nfloat c;\n"));
        // The first line "float a;" takes nine characters with its line end, so the second "float"
        // spans 9 to 13 and the cursor stands at 14. It was the last one replaced.
        QCOMPARE(m_pEdit->textCursor().position(), 14); // behind the last inserted text (after the wrap)
        Child<QLineEdit>("FindTextbox")->setText("uint");
        const QTextCursor Before = m_pEdit->textCursor();
        Press("FindNext");
        QCOMPARE(m_pEdit->textCursor(), Before);

        // Each undo takes back one press of Replace All with its three replacements.
        m_pEdit->undo();
        QCOMPARE(m_pEdit->toPlainText(), QStringLiteral("uint a;\nuint b = a;\nuint c;\n"));
        m_pEdit->undo();
        QCOMPARE(m_pEdit->toPlainText(), Original);
    }

    // Cases in which a simple loop of find and replace would run for ever, replace its own output
    // or stop too early.
    void replaceAllEnds_data()
    {
        QTest::addColumn<QString>("Text");
        QTest::addColumn<int>("Cursor");
        QTest::addColumn<QString>("Find");
        QTest::addColumn<bool>("RegExp");
        QTest::addColumn<QString>("Replace");
        QTest::addColumn<QString>("Result");

        // Searching the inserted text again would find another "a" each time and not come to an
        // end.
        QTest::newRow("replacement is the text twice") << "a-a" << 0 << "a" << false << "aa"
                                                       << "aa-aa";
        // Position 5 is right behind the first "foo". The second is replaced first, then the first
        // after the wrap, and the "foo" inside the new "(foo)" must not be taken again.
        QTest::newRow("replacement holds the text, cursor inside") << "x foo y foo" << 5 << "foo" << false << "(foo)"
                                                                   << "x (foo) y (foo)";
        // The text does not change, so the end cannot be recognised by the matches running out.
        QTest::newRow("replacement is the text itself") << "ab ab" << 2 << "ab" << false << "ab"
                                                        << "ab ab";
        // Each replacement forms a new match with the b behind it, and that is replaced too: abbb,
        // abb, ab, a.
        QTest::newRow("new match with the following text") << "abbb" << 0 << "ab" << false << "a"
                                                           << "a";
        // The same towards the front: aab becomes ab, which matches again and becomes b.
        QTest::newRow("new match with the preceding text") << "aab" << 0 << "ab" << false << "b"
                                                           << "b";
        // "y*" matches the empty text at each position of "xx"; replacing such matches would
        // insert z without end.
        QTest::newRow("empty matches are left alone") << "xx" << 0 << "y*" << true << "z"
                                                      << "xx";
        // "v10" matches the expression itself, so the inserted text must be passed over here as
        // well.
        QTest::newRow("expression with a growing replacement") << "v1 v22" << 0 << "v[0-9]+" << true << "v10"
                                                               << "v10 v10";
    }
    void replaceAllEnds()
    {
        QFETCH(QString, Text);
        QFETCH(int, Cursor);
        QFETCH(QString, Find);
        QFETCH(bool, RegExp);
        QFETCH(QString, Replace);
        QFETCH(QString, Result);
        m_pEdit->setPlainText(Text);
        SetCursor(Cursor, Cursor);
        m_pBar->ShowReplace();
        Child<QComboBox>("MatchMode")->setCurrentIndex(RegExp ? 1 : 0);
        Child<QLineEdit>("FindTextbox")->setText(Find);
        Child<QLineEdit>("ReplaceTextbox")->setText(Replace);
        Press("ReplaceAll");
        QCOMPARE(m_pEdit->toPlainText(), Result);
        // One undo has to bring back the text in each case. Where nothing was replaced it changes
        // nothing, because setPlainText clears the undo history and so cannot itself be undone.
        m_pEdit->undo();
        QCOMPARE(m_pEdit->toPlainText(), Text);
    }

    void showFindTakesTheSelection()
    {
        m_pEdit->setPlainText("vec4 colour = vec4(1.0);");
        SetCursor(0, 4);
        m_pBar->ShowFind();
        QLineEdit* pBox = Child<QLineEdit>("FindTextbox");
        QCOMPARE(pBox->text(), QStringLiteral("vec4"));
        // The cursor stands behind the text taken over.
        QCOMPARE(pBox->cursorPosition(), 4);
        QCOMPARE(CountText(), QStringLiteral("Matches: 2"));

        // A selection over two lines does not fit the box, which keeps its text and counts again.
        m_pEdit->setPlainText("a\nb vec4");
        // Selects "a", the line end and "b".
        SetCursor(0, 3);
        m_pBar->ShowFind();
        QCOMPARE(pBox->text(), QStringLiteral("vec4"));
        // The new text holds one "vec4". The box did not change, so the recount comes from
        // ShowFind.
        QCOMPARE(CountText(), QStringLiteral("Matches: 1"));
    }

    // Closing puts the bar back to its first state, and the button and the Escape key must both
    // lead there.
    void hidingClearsTheBar()
    {
        m_pEdit->setPlainText("x x");
        m_pBar->ShowFind();
        Child<QCheckBox>("CheckAdvanced")->setChecked(true);
        Child<QComboBox>("ComboMode")->setCurrentIndex(1);
        Child<QLineEdit>("FindTextbox")->setText("x");
        Child<QLineEdit>("ReplaceTextbox")->setText("y");
        QCOMPARE(m_pEdit->extraSelections().size(), 2);

        // Set up after ShowFind, so the signals from showing the bar are not counted.
        QSignalSpy Visibility(m_pBar, &CFindReplace::visibilityChanged);
        QSignalSpy Hidden(m_pBar, &CFindReplace::hasBeenHidden);
        Press("CloseButton");
        QVERIFY(m_pBar->isHidden());
        QCOMPARE(Visibility.size(), 1);
        QCOMPARE(Visibility[0][0].toBool(), false);
        QCOMPARE(Hidden.size(), 1);
        QVERIFY(m_pEdit->extraSelections().isEmpty());
        QVERIFY(Child<QLineEdit>("FindTextbox")->text().isEmpty());
        QVERIFY(Child<QLineEdit>("ReplaceTextbox")->text().isEmpty());
        // Emptying the find box gives "Matches: 0" while a document is open, so the label has to
        // be cleared as well.
        QVERIFY(CountText().isEmpty());
        QVERIFY(!Child<QCheckBox>("CheckAdvanced")->isChecked());
        QCOMPARE(Child<QComboBox>("ComboMode")->currentIndex(), 0);
        QCOMPARE(m_pBar->maximumHeight(), 30);

        m_pBar->ShowFind();
        QTest::keyClick(Child<QLineEdit>("FindTextbox"), Qt::Key_Escape);
        QVERIFY(m_pBar->isHidden());
        // The second entry comes from Escape, which reports the hiding just like the button.
        QCOMPARE(Hidden.size(), 2);
    }

    void tabMovesBetweenTheBoxes_data()
    {
        QTest::addColumn<bool>("replaceRow");
        QTest::newRow("replace row shown") << true;
        QTest::newRow("find row only") << false;
    }
    // Tab has to stay with the bar although a shortcut of the window claims the same key.
    void tabMovesBetweenTheBoxes()
    {
        // A window like the main one: the bar above a document, and a window-wide action on Tab
        // that would indent the document.
        QFETCH(bool, replaceRow);
        QWidget Window;
        auto* pLayout = new QVBoxLayout(&Window);
        m_pBar->setParent(&Window);
        m_pEdit->setParent(&Window);
        pLayout->addWidget(m_pBar);
        pLayout->addWidget(m_pEdit);
        m_pEdit->setPlainText(QStringLiteral("one\ntwo\n"));
        int iIndents = 0;
        // Qt reports Shift+Tab as Key_Backtab, so the backwards shortcut is given in that form.
        for (const QKeySequence& Key : {QKeySequence(Qt::Key_Tab), QKeySequence(Qt::SHIFT | Qt::Key_Backtab)})
        {
            auto* pIndent = new QAction(&Window);
            pIndent->setShortcut(Key);
            // Counts instead of indenting: any count above 0 means that a key press got past the
            // bar to the window.
            connect(pIndent, &QAction::triggered, &Window, [&iIndents]() { ++iIndents; });
            Window.addAction(pIndent);
        }
        Window.show();
        // Keyboard focus and window shortcuts work in the active window, so the checks make no
        // sense before that.
        QVERIFY(QTest::qWaitForWindowActive(&Window));
        if (replaceRow)
            m_pBar->ShowReplace();
        else
            m_pBar->ShowFind();
        auto* pFind = Child<QLineEdit>("FindTextbox");
        auto* pReplace = Child<QLineEdit>("ReplaceTextbox");
        // The focus may arrive through the event loop, hence the wait. The cast gives both sides
        // the type QWidget*, as QCOMPARE needs.
        QTRY_COMPARE(QApplication::focusWidget(), static_cast<QWidget*>(pFind));

        QTest::keyClick(pFind, Qt::Key_Tab);
        // Without the replace row the next stop depends on which buttons the bar has, so it is
        // enough that the focus stays inside.
        if (replaceRow)
            QCOMPARE(QApplication::focusWidget(), static_cast<QWidget*>(pReplace));
        else
            QVERIFY(m_pBar->isAncestorOf(QApplication::focusWidget()));
        // Sent to whichever widget has the focus now, since that is where a real key press would
        // go.
        QTest::keyClick(QApplication::focusWidget(), Qt::Key_Backtab, Qt::ShiftModifier);
        QCOMPARE(QApplication::focusWidget(), static_cast<QWidget*>(pFind));
        // Backwards from the find box the walk wraps inside the bar, never into the document.
        QTest::keyClick(pFind, Qt::Key_Tab, Qt::ShiftModifier);
        // This press used Key_Tab with Shift, the other form in which the same keys can arrive.
        QVERIFY(m_pBar->isAncestorOf(QApplication::focusWidget()));

        QCOMPARE(iIndents, 0);
        QCOMPARE(m_pEdit->toPlainText(), QStringLiteral("one\ntwo\n"));
        // A Tab must not end up as a character in the boxes either.
        QVERIFY(pFind->text().isEmpty());
        QVERIFY(pReplace->text().isEmpty());
        // A window deletes its children, so both widgets have to leave it before it goes out of
        // scope; cleanup deletes them afterwards.
        pLayout->removeWidget(m_pBar);
        pLayout->removeWidget(m_pEdit);
        m_pBar->setParent(nullptr);
        m_pEdit->setParent(nullptr);
    }

    void withoutADocumentNothingHappens()
    {
        // Cleared after SetDelegate, so the bar has to ask the delegate for the editor when it
        // needs it and not keep an earlier answer. The edit itself is still deleted in cleanup
        // through m_pEdit.
        m_Delegate.m_pEditor = nullptr;
        m_pBar->ShowReplace();
        Child<QLineEdit>("FindTextbox")->setText("x");
        Child<QLineEdit>("ReplaceTextbox")->setText("y");
        Press("FindNext");
        Press("Replace");
        Press("ReplaceAll");
        // Empty and not "Matches: 0": without a document there is nothing to count in.
        QVERIFY(CountText().isEmpty());

        // Goes one step further, as here the delegate itself is null and must be checked before it
        // is asked for an editor.
        CFindReplace Lone; // no delegate at all
        Lone.ShowFind();
        Lone.findChild<QLineEdit*>("FindTextbox")->setText("x");
        QVERIFY(Lone.findChild<QLabel*>("NumMatchesLabel")->text().isEmpty());
    }
};

// The tests need a QApplication for their widgets, which this macro creates before it runs them.
QTEST_MAIN(TestFindReplace)
#include "tst_editor_findreplace.moc"
