// The tabbed editor with real files that other programs change, replace and delete while they are
// open; closing everything at once through the one dialog; files with lines too long to show.
// Modal dialogs are answered the way the dialog tests do it, from inside their own event loop.

#include <QDir>
#include <QFile>
#include <QLabel>
#include <QMessageBox>
#include <QProcess>
#include <QPushButton>
#include <QScrollBar>
#include <QSignalSpy>
#include <QTabWidget>
#include <QTemporaryDir>
#include <QTextBlock>
#include <QTest>
#include <QTreeWidget>

#include "../dialogs/dialogdriver.h"
#include "editor/closealldialog.h"
#include "editor/diskwatch.h"
#include "editor/documentfiles.h"
#include "editor/longlines.h"
#include "editor/noticebar.h"
#include "editor/shadereditor.h"
#include "editor/shadereditpanel.h"
#include "testeditordelegate.h"
#include "testfiles.h"

namespace
{
// Appends in place, so the path keeps the same file. The bytes may wait in QFile's buffer until
// the destructor closes the file, so look at the file only after this has returned.
bool Append(const QString& Path, const QByteArray& Bytes)
{
    QFile File(Path);
    return File.open(QIODevice::Append) && File.write(Bytes) == Bytes.size();
}

// Another program saving the way most editors do: a new file beside the old one, renamed over it.
bool RenameOverByAnotherProgram(const QString& Path, const QByteArray& Bytes)
{
    QProcess Shell;
    // The path and the text travel as $1 and $2, with "sh" filling $0, so the shell does not parse
    // spaces or quotes inside them. printf '%s' adds no line end and interprets no escapes.
    Shell.start(QStringLiteral("/bin/sh"),
                {QStringLiteral("-c"), QStringLiteral("printf '%s' \"$2\" > \"$1.tmp\" && mv -f \"$1.tmp\" \"$1\""),
                 QStringLiteral("sh"), Path, QString::fromUtf8(Bytes)});
    // The && between printf and mv carries a failed write into the exit code, so true means the
    // new file is in place.
    return Shell.waitForFinished(10000) && Shell.exitStatus() == QProcess::NormalExit && Shell.exitCode() == 0;
}

// Answers the next message box with the button named Name, or with Cancel when Name is empty.
void AnswerMessageBox(const QString& Name, QString* pText = nullptr)
{
    // Must be called before the code that opens the box, because that code does not return until
    // the box is answered. The string behind pText is filled during that later call and has to
    // live until then.
    AnswerNextDialog<QMessageBox>([Name, pText](QMessageBox* pBox) {
        if (pText)
            *pText = pBox->text();
        // A name that matches no button falls through to Cancel as well, so the box does not stay
        // open.
        auto* pButton = Name.isEmpty() ? nullptr : pBox->findChild<QPushButton*>(Name);
        if (pButton)
            pButton->click();
        else if (QAbstractButton* pCancel = pBox->button(QMessageBox::Cancel))
            pCancel->click();
    });
}

// Answers the next close-all dialog: unticks the rows in Untick, then presses the button named
// Name; records the documents it listed.
void AnswerCloseAll(const QString& Name, QStringList* pListed, QList<int> Untick = {})
{
    // Must be set up before OnCloseAllTabs is called. The rows are recorded first, then unticked,
    // and the button comes last because pressing it ends the dialog.
    AnswerNextDialog<CCloseAllDialog>([Name, pListed, Untick](CCloseAllDialog* pDialog) {
        QTreeWidget* pList = pDialog->GetList();
        if (pListed)
        {
            pListed->clear();
            // One string per row, the document name and its place, such as "New File|(not saved
            // yet)".
            for (int i = 0; i < pList->topLevelItemCount(); ++i)
                *pListed << pList->topLevelItem(i)->text(0) + QLatin1Char('|') + pList->topLevelItem(i)->text(1);
        }
        // The numbers are rows of the dialog, not tab indexes: unmodified documents have no row,
        // so the two can differ. Each row must exist, since topLevelItem returns null otherwise.
        for (const int iRow : Untick)
            pList->topLevelItem(iRow)->setCheckState(0, Qt::Unchecked);
        if (auto* pButton = pDialog->findChild<QPushButton*>(Name))
            pButton->click();
    });
}
} // namespace

// Each test gets its own folder, delegate and editor from init. Changes made from outside reach
// the editor through its watch, from the event loop, so tests wait for them with the QTRY macros.
// What the editor does in a direct call, such as a save or a button press, is checked at once.
class TestFileSafety : public QObject
{
    Q_OBJECT

private:
    // Stands in for the user in single prompts: tests fill m_SaveAnswers and m_SaveNames before
    // the call that needs them, then read m_iSavePrompts and m_Errors.
    CTestEditorDelegate* m_pDelegate = nullptr;
    CShaderEditor* m_pEditor = nullptr;
    QTemporaryDir* m_pDir = nullptr;

    QTabWidget* Tabs() { return m_pEditor->GetTabWidget(); }
    // The texts include marks such as " (deleted) *", so one comparison checks names, marks and
    // the number of tabs.
    QStringList Titles()
    {
        QStringList List;
        for (int i = 0; i < Tabs()->count(); ++i)
            List << Tabs()->tabText(i);
        return List;
    }
    // A failed write is just logged, because QVERIFY expands to a return without a value and
    // cannot stand in a function that returns a string.
    QString MakeFile(const QString& Name, const QByteArray& Bytes)
    {
        const QString Path = m_pDir->filePath(Name);
        if (!TestFiles::WriteBytes(Path, Bytes))
            qWarning("cannot write %s", qPrintable(Path));
        return Path;
    }
    // Relies on the opened file becoming the current tab. Gives null when opening fails.
    CShaderEditPanel* Open(const QString& Path)
    {
        return m_pEditor->OnOpenFile(Path) ? m_pEditor->GetCurrentPanel() : nullptr;
    }
    // Searches from the panel's parent, as the bars are not inside the text edit itself. A missing
    // bar and a hidden one both give null, so !Bar(...) reads as "not shown". isHidden looks at
    // the bar's own state, which also works on a page in a background tab, where isVisible would
    // be false.
    static CNoticeBar* Bar(CShaderEditPanel* pPanel, const char* pName)
    {
        auto* pBar = pPanel->parentWidget()->findChild<CNoticeBar*>(QString::fromLatin1(pName));
        return pBar && !pBar->isHidden() ? pBar : nullptr;
    }
    // Takes the result of Bar directly: a bar that is not shown fails the test here instead of
    // crashing. The failed QVERIFY leaves this helper, and the calling test still runs on.
    static void Press(CNoticeBar* pBar, const char* pButton)
    {
        QVERIFY(pBar);
        QPushButton* pPush = pBar->Button(QString::fromLatin1(pButton));
        QVERIFY(pPush);
        pPush->click();
    }
    // Types at the text cursor, which is at the start of a freshly opened document: "my edit "
    // typed into "original" gives "my edit original".
    void Type(CShaderEditPanel* pPanel, const QString& Text) { QTest::keyClicks(pPanel, Text); }

private slots:
    void init()
    {
        m_pDir = new QTemporaryDir;
        QVERIFY(m_pDir->isValid());
        m_pDelegate = new CTestEditorDelegate;
        m_pEditor = new CShaderEditor(m_pDelegate);
        // A short delay keeps the many waits for the watch brief and well inside the time limit of
        // the QTRY macros.
        m_pEditor->GetDocumentFiles()->GetWatch()->SetDelay(20);
        // The size matters to tests that scroll: 200 lines must not fit into the window.
        m_pEditor->resize(800, 600);
        m_pEditor->show();
    }
    void cleanup()
    {
        // The editor goes first, since it was given the delegate's pointer and watches files in
        // the folder. Deleting the QTemporaryDir removes the folder and what the test left in it.
        delete m_pEditor;
        delete m_pDelegate;
        delete m_pDir;
    }

    // Appending keeps the same file under the path. Renaming puts a different file there, which a
    // watch tied to the old file would lose.
    void unmodifiedDocumentFollowsTheFile_data()
    {
        QTest::addColumn<bool>("renameOver");
        QTest::newRow("append") << false;
        QTest::newRow("rename over") << true;
    }
    // With no edits of the user's at stake, the new text is taken without a question, while
    // cursor, scroll position and the unmodified state have to survive the reload.
    void unmodifiedDocumentFollowsTheFile()
    {
        QFETCH(bool, renameOver);
        QByteArray Lines;
        for (int i = 0; i < 200; ++i)
            Lines += "line " + QByteArray::number(i) + "\n";
        const QString Path = MakeFile(QStringLiteral("follow.txt"), Lines);
        CShaderEditPanel* pPanel = Open(Path);
        QVERIFY(pPanel);
        QTextCursor Cursor(pPanel->document()->findBlockByNumber(120));
        Cursor.movePosition(QTextCursor::Right, QTextCursor::MoveAnchor, 3);
        pPanel->setTextCursor(Cursor);
        const int iPosition = Cursor.position();
        const int iScroll = pPanel->verticalScrollBar()->value();
        // At 0 the later comparison would also hold for a reload that jumps to the top.
        QVERIFY(iScroll > 0);

        if (renameOver)
            QVERIFY(RenameOverByAnotherProgram(Path, Lines + "appended\n"));
        else
            QVERIFY(Append(Path, "appended\n"));
        QTRY_VERIFY(pPanel->toPlainText().endsWith(QStringLiteral("appended\n")));
        // The added line lies behind the cursor, so the same position is still the same place in
        // the text.
        QCOMPARE(pPanel->textCursor().position(), iPosition);
        QCOMPARE(pPanel->verticalScrollBar()->value(), iScroll);
        QVERIFY(!pPanel->IsModified());
        QVERIFY(Bar(pPanel, "ReloadedNotice"));
        QVERIFY(!Bar(pPanel, "ChangedOnDiskBar"));
        QCOMPARE(Titles(), QStringList{QStringLiteral("follow.txt")});

        // A second change is followed as well (the watch survives the replaced file).
        QVERIFY(RenameOverByAnotherProgram(Path, "short\n"));
        // The new text has six characters, far fewer than the old cursor position, so the reload
        // must also cope with a cursor beyond the new end.
        QTRY_COMPARE(pPanel->toPlainText(), QStringLiteral("short\n"));
    }

    // Both sides have changes here, so neither may win without an answer: first the bar asks, and
    // after Keep My Version the save asks again.
    void modifiedDocumentIsNeverOverwrittenSilently()
    {
        const QString Path = MakeFile(QStringLiteral("mine.vsh"), "original\n");
        CShaderEditPanel* pPanel = Open(Path);
        QVERIFY(pPanel);
        Type(pPanel, QStringLiteral("my edit "));
        QVERIFY(Append(Path, "their edit\n"));
        QTRY_VERIFY(Bar(pPanel, "ChangedOnDiskBar"));
        QCOMPARE(Bar(pPanel, "ChangedOnDiskBar")->GetText(), QStringLiteral("The file was changed on disk"));
        // Checked after the bar has appeared, when the change is known to have been noticed, so
        // this shows that the text was left alone.
        QCOMPARE(pPanel->toPlainText(), QStringLiteral("my edit original\n"));

        // Keep My Version: the bar goes, and saving asks first; Cancel leaves their version.
        Press(Bar(pPanel, "ChangedOnDiskBar"), "KeepMineButton");
        QVERIFY(!Bar(pPanel, "ChangedOnDiskBar"));
        QString Question;
        // An empty name presses Cancel; the text of the question is kept for the check below.
        AnswerMessageBox(QString(), &Question);
        QVERIFY(m_pEditor->OnSaveCurrentTab()); // cancelled, not failed
        QVERIFY(Question.contains(QStringLiteral("mine.vsh")));
        QCOMPARE(TestFiles::ReadBytes(Path), QByteArray("original\ntheir edit\n"));
        // A cancelled save returns true, so the modified state is what tells that nothing was
        // written.
        QVERIFY(pPanel->IsModified());

        // Overwrite writes the user's text, and then no further question comes.
        AnswerMessageBox(QStringLiteral("OverwriteButton"));
        QVERIFY(m_pEditor->OnSaveCurrentTab());
        QCOMPARE(TestFiles::ReadBytes(Path), QByteArray("my edit original\n"));
        QVERIFY(!pPanel->IsModified());
        // The cursor still stands behind "my edit ", so the x lands in the middle of the line.
        Type(pPanel, QStringLiteral("x"));
        QVERIFY(m_pEditor->OnSaveCurrentTab()); // would hang on an unanswered prompt otherwise
        QCOMPARE(TestFiles::ReadBytes(Path), QByteArray("my edit xoriginal\n"));
    }

    // The other answer to the bar: the user's text is dropped, and the document counts as freshly
    // read.
    void reloadTakesTheirVersion()
    {
        const QString Path = MakeFile(QStringLiteral("theirs.frag"), "one\n");
        CShaderEditPanel* pPanel = Open(Path);
        Type(pPanel, QStringLiteral("mine"));
        QVERIFY(RenameOverByAnotherProgram(Path, "two\n"));
        QTRY_VERIFY(Bar(pPanel, "ChangedOnDiskBar"));
        Press(Bar(pPanel, "ChangedOnDiskBar"), "ReloadButton");
        // Compared without waiting, so the reload has to be finished when the click returns.
        QCOMPARE(pPanel->toPlainText(), QStringLiteral("two\n"));
        QVERIFY(!pPanel->IsModified());
        QVERIFY(!Bar(pPanel, "ChangedOnDiskBar"));
        QCOMPARE(Titles(), QStringList{QStringLiteral("theirs.frag")});
        // Their version is now the one read: saving asks nothing.
        Type(pPanel, QStringLiteral("3"));
        QVERIFY(m_pEditor->OnSaveCurrentTab());
        // The cursor stood at 4, behind "mine". The new text "two" with its line end has four
        // characters too, so position 4 is its end and the 3 goes there.
        QCOMPARE(TestFiles::ReadBytes(Path), QByteArray("two\n3"));
    }

    // The editor's own writes change the watched files just as another program's would, and must
    // be told apart from them.
    void ownSavesTriggerNothing()
    {
        const QString Mine = MakeFile(QStringLiteral("own.vsh"), "a\n");
        const QString Other = MakeFile(QStringLiteral("other.vsh"), "b\n");
        CShaderEditPanel* pMine = Open(Mine);
        CShaderEditPanel* pOther = Open(Other);
        // Opening the second file made it current, and OnSaveCurrentTab has to act on the first.
        Tabs()->setCurrentIndex(0);
        for (int i = 0; i < 3; ++i)
        {
            Type(pMine, QStringLiteral("x"));
            QVERIFY(m_pEditor->OnSaveCurrentTab());
        }
        QVERIFY(m_pEditor->OnSaveAllTabs());
        // A change of the other file in the same folder is reported after everything before it.
        QVERIFY(Append(Other, "c\n"));
        // Without an event to wait for, the checks below could pass just because nothing had been
        // reported yet.
        QTRY_COMPARE(pOther->toPlainText(), QStringLiteral("b\nc\n"));
        QVERIFY(!Bar(pMine, "ChangedOnDiskBar"));
        QVERIFY(!Bar(pMine, "ReloadedNotice"));
        // The cursor moves on with the typing, so each x stands behind the one before.
        QCOMPARE(pMine->toPlainText(), QStringLiteral("xxxa\n"));
        QCOMPARE(TestFiles::ReadBytes(Mine), QByteArray("xxxa\n"));
        QVERIFY(m_pDelegate->m_Errors.isEmpty());
    }

    // A deleted file leaves the document without a copy on disk, so it counts as unsaved although
    // the user typed nothing.
    void deletedFileMarksItsTabAndIsWrittenAgain()
    {
        const QString Path = MakeFile(QStringLiteral("gone.frag"), "keep me\n");
        CShaderEditPanel* pPanel = Open(Path);
        QVERIFY(QFile::remove(Path));
        QTRY_COMPARE(Titles(), QStringList{QStringLiteral("gone.frag (deleted) *")});
        QVERIFY(Tabs()->tabToolTip(0).contains(QStringLiteral("deleted")));
        // The name itself stays free of the marks that the tab shows.
        QCOMPARE(m_pEditor->GetCurrentDocumentName(), QStringLiteral("gone.frag"));
        // The text is the only copy now: closing the tab asks.
        m_pDelegate->m_SaveAnswers = {QMessageBox::Cancel};
        // Closing a single tab asks through the delegate, not through the close-all dialog, so the
        // answer comes from m_SaveAnswers.
        m_pEditor->OnCloseCurrentTab();
        QCOMPARE(m_pDelegate->m_iSavePrompts, 1);
        QCOMPARE(Tabs()->count(), 1);

        // Writes the file anew although the text was not edited. No message box answer is set up,
        // so this save must not ask.
        QVERIFY(m_pEditor->OnSaveCurrentTab());
        QCOMPARE(TestFiles::ReadBytes(Path), QByteArray("keep me\n"));
        QCOMPARE(Titles(), QStringList{QStringLiteral("gone.frag")});
        QVERIFY(!pPanel->IsModified());

        // Deleted and put back as it was by another program: the mark goes, nothing is unsaved.
        QVERIFY(QFile::remove(Path));
        // Noticing the second deletion also shows that the file created by the save is being
        // watched.
        QTRY_COMPARE(Titles(), QStringList{QStringLiteral("gone.frag (deleted) *")});
        QVERIFY(TestFiles::WriteBytes(Path, "keep me\n"));
        QTRY_COMPARE(Titles(), QStringList{QStringLiteral("gone.frag")});
        QVERIFY(!pPanel->IsModified());
    }

    // Cancel must leave everything as it was: tabs, titles and files, with no signal sent.
    void closeAllCancelKeepsEveryTab()
    {
        const QString A = MakeFile(QStringLiteral("a.txt"), "a\n");
        const QString B = MakeFile(QStringLiteral("b.txt"), "b\n");
        Open(A); // unmodified, before the first modified one
        Type(Open(B), QStringLiteral("edit"));
        m_pEditor->OnNewFile(eDocPlainText);
        Type(m_pEditor->GetCurrentPanel(), QStringLiteral("new"));
        const QStringList Before = Titles();
        // The spies start after the typing, so changes of state from opening and editing are not
        // counted.
        QSignalSpy Confirmed(m_pEditor, &CShaderEditor::CloseAllConfirmed);
        QSignalSpy State(m_pEditor, &CShaderEditor::StateChanged);

        QStringList Listed;
        AnswerCloseAll(QStringLiteral("CancelButton"), &Listed);
        QVERIFY(!m_pEditor->OnCloseAllTabs());
        const QString Folder = QDir::toNativeSeparators(m_pDir->path());
        // a.txt is missing from the list because it has no changes. The extra parentheses keep the
        // macro from splitting the list at its commas.
        QCOMPARE(Listed, (QStringList{QStringLiteral("b.txt|") + Folder, QStringLiteral("New File|(not saved yet)")}));
        QCOMPARE(Titles(), Before);
        QVERIFY(Confirmed.isEmpty());
        QVERIFY(State.isEmpty());
        QCOMPARE(m_pDelegate->m_iSavePrompts, 0); // one dialog, no prompt per document
        QCOMPARE(TestFiles::ReadBytes(B), QByteArray("b\n"));
    }

    // Two of three documents are modified, so the dialog has the rows a.txt and b.txt. Unticking a
    // row gives up that document's changes, and its tab closes all the same.
    void closeAllSavesOnlyTheTickedOnes()
    {
        const QString A = MakeFile(QStringLiteral("a.txt"), "a\n");
        const QString B = MakeFile(QStringLiteral("b.txt"), "b\n");
        const QString C = MakeFile(QStringLiteral("c.txt"), "c\n");
        Type(Open(A), QStringLiteral("1"));
        Type(Open(B), QStringLiteral("2"));
        Open(C);
        // -1 means that the signal did not come, which 0 would confuse with "no tabs left".
        int iTabsWhenConfirmed = -1;
        // A direct connection runs the lambda while the signal is being sent, so it sees the tabs
        // as they are at that moment.
        connect(m_pEditor, &CShaderEditor::CloseAllConfirmed, this,
                [this, &iTabsWhenConfirmed]() { iTabsWhenConfirmed = Tabs()->count(); });
        QSignalSpy State(m_pEditor, &CShaderEditor::StateChanged);

        AnswerCloseAll(QStringLiteral("SaveSelectedButton"), nullptr, {1});
        QVERIFY(m_pEditor->OnCloseAllTabs());
        QCOMPARE(Tabs()->count(), 0);
        QCOMPARE(iTabsWhenConfirmed, 3); // before any tab closed, after the saves
        QCOMPARE(TestFiles::ReadBytes(A), QByteArray("1a\n"));
        QCOMPARE(TestFiles::ReadBytes(B), QByteArray("b\n"));
        // One signal for the whole operation, although one file was saved and three tabs closed.
        QCOMPARE(State.size(), 1);
    }

    void closeAllDontSaveAndFailedSave()
    {
        // A failed save keeps every tab open, the ones saved before it included.
        const QString A = MakeFile(QStringLiteral("a.txt"), "a\n");
        Type(Open(A), QStringLiteral("1"));
        m_pEditor->OnNewFile(eDocPlainText);
        Type(m_pEditor->GetCurrentPanel(), QStringLiteral("untitled"));
        // A path below a plain file cannot be created whatever rights the test runs with, unlike
        // one in a write-protected folder, which root could still write to.
        const QString Blocker = MakeFile(QStringLiteral("plain-file"), "not a folder");
        m_pDelegate->m_SaveNames = {Blocker + QStringLiteral("/x.txt")};
        QSignalSpy Confirmed(m_pEditor, &CShaderEditor::CloseAllConfirmed);
        AnswerCloseAll(QStringLiteral("SaveSelectedButton"), nullptr);
        QVERIFY(!m_pEditor->OnCloseAllTabs());
        QCOMPARE(Tabs()->count(), 2);
        QCOMPARE(m_pDelegate->m_Errors.size(), 1);
        // a.txt comes before the untitled document, so it was already written when that save
        // failed.
        QCOMPARE(TestFiles::ReadBytes(A), QByteArray("1a\n"));
        QVERIFY(Confirmed.isEmpty());

        // The save dialog cancelled: the same.
        AnswerCloseAll(QStringLiteral("SaveSelectedButton"), nullptr);
        // Just one file name was set up and the first round used it, so the delegate has none to
        // give now.
        QVERIFY(!m_pEditor->OnCloseAllTabs());
        QCOMPARE(Tabs()->count(), 2);

        AnswerCloseAll(QStringLiteral("DontSaveButton"), nullptr);
        QVERIFY(m_pEditor->OnCloseAllTabs());
        QCOMPARE(Tabs()->count(), 0);
        // The spy counts across all rounds, so 1 also says that the two failed ones sent nothing.
        QCOMPARE(Confirmed.size(), 1);

        // Nothing modified: no dialog, and still confirmed before the tabs close.
        Open(A);
        // No answer is set up: an unexpected dialog would stay open and stop the test.
        QVERIFY(m_pEditor->OnCloseAllTabs());
        QCOMPARE(Confirmed.size(), 2);
        QCOMPARE(Tabs()->count(), 0);
    }

    // What the panel shows is broken into pieces and is not the file's content, so no way of
    // saving may write it.
    void longLineFileOpensAsADisplayCopy()
    {
        const QByteArray Line(10 * 1024 * 1024, 'x');
        const QByteArray Bytes = "precision mediump float;\n" + Line + "\nvoid main() {}\n";
        const QString Path = MakeFile(QStringLiteral("huge.frag"), Bytes);
        CShaderEditPanel* pPanel = Open(Path);
        QVERIFY(pPanel);
        QVERIFY(pPanel->isReadOnly());
        QVERIFY(m_pEditor->GetDocumentFiles()->IsDisplayCopy(pPanel));
        CNoticeBar* pNotice = Bar(pPanel, "LongLinesBar");
        QVERIFY(pNotice);
        QVERIFY(pNotice->GetText().contains(QStringLiteral("read-only")));
        QVERIFY(pNotice->GetText().contains(QStringLiteral("saving is off")));
        // 10,485,760 characters give more than 10,000 pieces while DisplayWidth is at most about
        // 1,048; a wider setting needs another number here.
        QVERIFY(pPanel->document()->blockCount() > 10000);
        // Block 0 is the "precision" line and block 1 the first piece of the long one. length()
        // counts the block separator too, hence the -1.
        QCOMPARE(pPanel->document()->findBlockByNumber(1).length() - 1, int(LongLines::DisplayWidth));

        // Saving is refused with a message and the file stays as it is; Save All passes over it.
        QVERIFY(!m_pEditor->OnSaveCurrentTab());
        QCOMPARE(m_pDelegate->m_Errors.size(), 1);
        QVERIFY(m_pDelegate->m_Errors[0].second.contains(QStringLiteral("Saving is off")));
        // A name is ready, so a false result means that saving was refused and not that the dialog
        // was cancelled.
        m_pDelegate->m_SaveNames = {m_pDir->filePath(QStringLiteral("copy.frag"))};
        QVERIFY(!m_pEditor->OnSaveCurrentTabAs());
        QVERIFY(!QFile::exists(m_pDir->filePath(QStringLiteral("copy.frag"))));
        QVERIFY(m_pEditor->OnSaveAllTabs());
        // One message from Save and one from Save As; Save All added none.
        QCOMPARE(m_pDelegate->m_Errors.size(), 2);
        // A byte-for-byte comparison: the line breaks put in for display must not get into the
        // file.
        QCOMPARE(TestFiles::ReadBytes(Path), Bytes);
        QVERIFY(m_pEditor->OnCloseAllTabs()); // never modified: no question
    }

    void openAnywayShowsTheFileAsItIs()
    {
        // Just over the limit, so that laying the line out whole stays quick here.
        const QByteArray Bytes = "a\r\n" + QByteArray(LongLines::DefaultLimit + 1, 'y') + "\r\nb\r\n";
        const QString Path = MakeFile(QStringLiteral("over.txt"), Bytes);
        // A line of exactly DefaultLimit characters still opens normally; one character more makes
        // it too long.
        const QString Short = MakeFile(QStringLiteral("short.txt"), "a\n" + QByteArray(LongLines::DefaultLimit, 'y'));
        QVERIFY(!Open(Short)->isReadOnly());
        QVERIFY(!Bar(m_pEditor->GetCurrentPanel(), "LongLinesBar"));

        CShaderEditPanel* pPanel = Open(Path);
        QVERIFY(pPanel->isReadOnly());
        Press(Bar(pPanel, "LongLinesBar"), "OpenAnywayButton");
        QVERIFY(!pPanel->isReadOnly());
        QVERIFY(!Bar(pPanel, "LongLinesBar"));
        // The lines "a", the long one and "b", plus the empty block behind the last line end. The
        // long line is one block now.
        QCOMPARE(pPanel->document()->blockCount(), 4);
        // The document stores lines as blocks without their line ends, so the CR LF pairs have to
        // be put back when the contents are read.
        QCOMPARE(pPanel->GetContents(), Bytes);
        // Now an ordinary document: edited and saved like any other.
        Type(pPanel, QStringLiteral("z"));
        QVERIFY(m_pEditor->OnSaveCurrentTab());
        QCOMPARE(TestFiles::ReadBytes(Path), "z" + Bytes);
        QVERIFY(m_pDelegate->m_Errors.isEmpty());
    }
};

// Supplies main with a QApplication and runs the private slots as tests. The .moc include belongs
// to it because the Q_OBJECT class is defined in a .cpp file.
QTEST_MAIN(TestFileSafety)
#include "tst_editor_filesafety.moc"
