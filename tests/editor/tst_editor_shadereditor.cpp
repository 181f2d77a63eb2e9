// The tabbed editor through a scripted delegate: tab titles, opening, saving, closing with the
// save prompts, the selection commands, cursor matching, printing and the find-bar interface.

#include <QApplication>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QMessageBox>
#include <QProcess>
#include <QPushButton>
#include <QSignalSpy>
#include <QTabBar>
#include <QTabWidget>
#include <QTemporaryDir>
#include <QTest>
#include <QTimer>

#include "compile/shadereditcontroller.h"
#include "editor/shadereditor.h"
#include "editor/shadereditpanel.h"
#include "testeditordelegate.h"
#include "privatehome.h"

namespace
{
// The settings belong to one shared controller instance and not to an editor, so a change made in
// one test would reach the next if cleanup() did not put the defaults back.
CShaderEditController* Controller()
{
    return CShaderEditController::GetInstance();
}

// Changes a copy of the current settings and hands it back as a whole, so fields the callback does
// not touch keep their values.
void ChangeEditor(const std::function<void(Settings::SEditor&)>& Change)
{
    Settings::SEditor Editor = Controller()->GetEditorSettings();
    Change(Editor);
    Controller()->SetEditorSettings(Editor, Settings::eEditorAll);
}

// An unreadable file yields a marker text instead of an empty array, so a comparison can tell a
// missing file from an empty one and the failure message shows which it was.
QByteArray ReadFile(const QString& Path)
{
    QFile File(Path);
    return File.open(QIODevice::ReadOnly) ? File.readAll() : QByteArray("<unreadable>");
}

// Opening with WriteOnly truncates an existing file, so the bytes given become its entire content.
// The file is closed when the function returns, before a caller can read it back.
bool WriteFile(const QString& Path, const QByteArray& Bytes)
{
    QFile File(Path);
    return File.open(QIODevice::WriteOnly) && File.write(Bytes) == Bytes.size();
}
} // namespace

// Qt Test runs init() before and cleanup() after each test function, and once per row for those
// with a _data() partner. Each run therefore has its own delegate, editor and empty folder, while
// the settings controller is shared. User decisions are scripted by filling the delegate's answer
// and name lists before the command that will ask for them.
class TestShaderEditor : public QObject
{
    Q_OBJECT

private:
    // These three are created in init() and deleted in cleanup(). The editor is given the
    // delegate's pointer, so it has to go first.
    CTestEditorDelegate* m_pDelegate = nullptr;
    CShaderEditor* m_pEditor = nullptr;
    QTemporaryDir* m_pDir = nullptr;

    QTabWidget* Tabs() { return m_pEditor->GetTabWidget(); }
    // Returns the titles in tab order, with the " *" of modified documents included, so one
    // comparison covers number, order, name and modified state.
    QStringList Titles()
    {
        QStringList List;
        for (int i = 0; i < Tabs()->count(); ++i)
            List << Tabs()->tabText(i);
        return List;
    }
    QString FilePath(const QString& Name) { return m_pDir->filePath(Name); }
    // A failed write only gives a warning, because QVERIFY cannot be used in a function that
    // returns a value. The path is returned either way, and the test then fails at its own checks.
    QString MakeFile(const QString& Name, const QByteArray& Bytes)
    {
        const QString Path = FilePath(Name);
        if (!WriteFile(Path, Bytes))
            qWarning("cannot write %s", qPrintable(Path));
        return Path;
    }
    // This is null when no tab is open, so the helpers below that use it need an open document.
    CShaderEditPanel* Current() { return m_pEditor->GetCurrentPanel(); }
    // Offsets count characters from the start of the document, with one for each line break. The
    // second setPosition() keeps the anchor, which creates the selection; equal arguments just
    // move the caret.
    void Select(int iAnchor, int iPosition)
    {
        QTextCursor Cursor(Current()->document());
        Cursor.setPosition(iAnchor);
        Cursor.setPosition(iPosition, QTextCursor::KeepAnchor);
        Current()->setTextCursor(Cursor);
    }
    // Sends key events to the current panel, so the text lands at the caret. In a newly opened
    // file that is offset 0, which is why typed text appears before the old content in the tests
    // below.
    void Type(const QString& Text) { QTest::keyClicks(Current(), Text); }
    // Leaves the caret behind the inserted text. The insertion is also an entry in the undo
    // history, so an undo too many would remove the test's own text.
    void NewDocument(const QString& Text, EShaderDocType eType = eDocPlainText)
    {
        m_pEditor->OnNewFile(eType);
        Current()->insertPlainText(Text); // typed, so the document counts as modified
    }

private slots:
    // QSignalSpy stores signal arguments as QVariant, which needs this pointer type to be
    // registered before a spy can record PanelChanged.
    void initTestCase() { qRegisterMetaType<const CShaderEditPanel*>(); }

    void init()
    {
        m_pDir = new QTemporaryDir;
        m_pDelegate = new CTestEditorDelegate;
        m_pEditor = new CShaderEditor(m_pDelegate);
        m_pEditor->resize(600, 400);
        m_pEditor->show();
        QVERIFY(QTest::qWaitForWindowExposed(m_pEditor));
    }
    void cleanup()
    {
        // Whatever a test left open goes without prompts.
        while (Tabs()->count() > 0)
        {
            // A modified document would bring up the save prompt, and a cancelled prompt would
            // keep the tab and make this loop endless.
            Current()->ClearModified();
            m_pEditor->OnCloseCurrentTab();
        }
        // The editor goes before the delegate it was constructed with. Deleting the QTemporaryDir
        // removes the folder and the files the test made.
        delete m_pEditor;
        delete m_pDelegate;
        delete m_pDir;
        // The callback replaces the whole structure with a default-constructed one, so the next
        // test starts from the defaults whatever this one changed.
        ChangeEditor([](Settings::SEditor& Editor) { Editor = Settings::SEditor(); });
    }

    void untitledDocumentsAreNumbered()
    {
        // Three new documents give a single StateChanged with 2, and closing the last tab later
        // gives a single one with 1. The signal marks a change between having and not having
        // documents, not each new tab.
        QSignalSpy State(m_pEditor, &CShaderEditor::StateChanged);
        for (int i = 0; i < 3; ++i)
            m_pEditor->OnNewFile(eDocGLSLESVertex);
        QCOMPARE(Titles(), QStringList({"New File", "New File (1)", "New File (2)"}));
        QCOMPARE(State.size(), 1);
        QCOMPARE(State[0][0].toInt(), 2);
        QCOMPARE(Current()->objectName(), QStringLiteral("EditPanel"));
        QCOMPARE(uint(Current()->GetDocumentType()), uint(eDocGLSLESVertex));
        QVERIFY(Tabs()->tabToolTip(0).isEmpty());

        // With the middle tab gone two remain, so a number taken from the tab count would repeat
        // "New File (2)". Counting on from the last title gives 3.
        Tabs()->setCurrentIndex(1);
        m_pEditor->OnCloseCurrentTab();
        m_pEditor->OnNewFile(eDocPlainText); // the last untitled tab decides the number
        QCOMPARE(Titles(), QStringList({"New File", "New File (2)", "New File (3)"}));

        // Nothing was typed into these documents, so they close without ClearModified().
        while (Tabs()->count() > 0)
            m_pEditor->OnCloseCurrentTab();
        QCOMPARE(State.size(), 2);
        QCOMPARE(State[1][0].toInt(), 1);
        QVERIFY(!m_pEditor->GetCurrentPanel());
    }

    void modifiedMarkFollowsTheUndoHistory_data()
    {
        QTest::addColumn<QString>("Name");
        QTest::newRow("plain name") << "a.vsh";
        // The modified mark is itself a star, so removing it must not touch a star that belongs to
        // the file name.
        QTest::newRow("name with a star") << "a*b.vsh";
    }
    void modifiedMarkFollowsTheUndoHistory()
    {
        QFETCH(QString, Name);
        QVERIFY(m_pEditor->OnOpenFile(MakeFile(Name, "x\n")));
        QCOMPARE(Titles(), QStringList({Name}));
        Type(QStringLiteral("ab"));
        QCOMPARE(Titles(), QStringList({Name + " *"}));
        // The two typed characters merge into one undo step, so a single undo returns to the
        // loaded text and the mark has to go with it.
        m_pEditor->OnUndo();
        QCOMPARE(Titles(), QStringList({Name}));
        QVERIFY(!Current()->IsModified());
    }

    void openingFiles()
    {
        const QString Path = MakeFile("light.fsh", "precision highp float;\nvoid main(){gl_FragColor=vec4(1.0);}\n");
        QSignalSpy Opened(m_pEditor, &CShaderEditor::FileOpened);
        // PanelChanged is overloaded, so qOverload picks the variant that carries the panel
        // pointer.
        QSignalSpy Panels(m_pEditor, qOverload<const CShaderEditPanel*>(&CShaderEditor::PanelChanged));
        QVERIFY(m_pEditor->OnOpenFile(Path));
        QCOMPARE(Titles(), QStringList({"light.fsh"}));
        QCOMPARE(Tabs()->tabToolTip(0), QDir::toNativeSeparators(Path));
        QCOMPARE(Opened.size(), 1);
        QCOMPARE(Opened[0][0].toString(), QDir::toNativeSeparators(Path));
        QCOMPARE(Panels.size(), 1);
        QCOMPARE(uint(Current()->GetDocumentType()), uint(eDocGLSLESFragment));
        QCOMPARE(Current()->textCursor().position(), 0);
        QVERIFY(!Current()->IsModified());

        // Opening it again, also by a relative name, switches to its tab.
        m_pEditor->OnNewFile(eDocPlainText);
        // The current directory belongs to the whole process, so it is changed just for this call
        // and then set back.
        const QString Old = QDir::currentPath();
        QDir::setCurrent(m_pDir->path());
        QVERIFY(m_pEditor->OnOpenFile(QStringLiteral("light.fsh")));
        QDir::setCurrent(Old);
        // The untitled tab was current before the call. Still two tabs, index 0 and no second
        // FileOpened show that the relative name was matched to the open file instead of being
        // loaded again.
        QCOMPARE(Tabs()->count(), 2);
        QCOMPARE(Tabs()->currentIndex(), 0);
        QCOMPARE(Opened.size(), 1);

        // The open dialog: cancelling changes nothing.
        QVERIFY(m_pEditor->OnOpenFile());
        // Without a path the editor asks the delegate for one. A cancelled dialog still returns
        // true, so false is left for real failures.
        QCOMPARE(m_pDelegate->m_iOpenDialogs, 1);
        QCOMPARE(Tabs()->count(), 2);
    }

    void unreadableFileIsReported_data()
    {
        QTest::addColumn<QString>("Name");
        QTest::addColumn<QString>("Message");
        QTest::newRow("missing file") << "missing.vsh"
                                      << "Failed to open file: ";
        QTest::newRow("a folder") << "folder.vsh"
                                  << "";
    }
    void unreadableFileIsReported()
    {
        QFETCH(QString, Name);
        QFETCH(QString, Message);
        // A folder with a shader's name exists but cannot be read as a file, which takes a
        // different path from a missing file. It is created for both rows, though only the second
        // one opens it.
        QVERIFY(QDir(m_pDir->path()).mkdir(QStringLiteral("folder.vsh")));
        const QString Path = FilePath(Name);
        QSignalSpy State(m_pEditor, &CShaderEditor::StateChanged);
        QVERIFY(!m_pEditor->OnOpenFile(Path));
        QCOMPARE(Tabs()->count(), 0);
        // The failed open must not leave an empty tab or announce a document; the delegate's error
        // list is the only trace of it.
        QVERIFY(State.isEmpty());
        QCOMPARE(m_pDelegate->m_Errors.size(), 1);
        QCOMPARE(m_pDelegate->m_Errors[0].first, Path);
        QVERIFY(m_pDelegate->m_Errors[0].second.contains(Path));
        QVERIFY(m_pDelegate->m_Errors[0].second.startsWith(Message));
    }

    void saveAsRenamesTheTab()
    {
        QSignalSpy Opened(m_pEditor, &CShaderEditor::FileOpened);
        NewDocument(QStringLiteral("void main(){}"), eDocGLSLESVertex);
        // The panel's ID is kept to show that saving under a name goes on with the same panel and
        // does not replace it by a newly opened one.
        const CORVTHash Id = Current()->GetPanelID();
        const QString Target = FilePath("saved.vsh");
        // The document has no file name yet, so a plain save asks for one. The delegate hands out
        // this entry as the user's choice.
        m_pDelegate->m_SaveNames = {Target};
        QVERIFY(m_pEditor->OnSaveCurrentTab());
        QCOMPARE(m_pDelegate->m_SaveTypes, QList<EShaderDocType>({eDocGLSLESVertex}));
        QCOMPARE(ReadFile(Target), QByteArray("void main(){}"));
        QCOMPARE(Titles(), QStringList({"saved.vsh"}));
        QCOMPARE(Tabs()->tabToolTip(0), QDir::toNativeSeparators(Target));
        QCOMPARE(Current()->GetPanelID(), Id);
        QCOMPARE(uint(Current()->GetDocumentType()), uint(eDocGLSLESVertex));
        QVERIFY(Opened.isEmpty());

        // Save As cancelled: nothing changes and that is no failure.
        Type(QStringLiteral("x"));
        // The one scripted name was used by the first save, so this dialog counts as cancelled.
        // The title keeps its star because the typed "x" is still unsaved.
        QVERIFY(m_pEditor->OnSaveCurrentTabAs());
        QCOMPARE(Titles(), QStringList({"saved.vsh *"}));
    }

    void saveAllWritesEveryTab()
    {
        const QString A = MakeFile("a.txt", "alpha\n");
        const QString B = MakeFile("b.txt", "beta\n");
        QVERIFY(m_pEditor->OnOpenFile(A));
        m_pEditor->OnNewFile(eDocPlainText);
        QVERIFY(m_pEditor->OnOpenFile(B));
        // Changed behind the editor's back: Save All writes the unmodified documents again, once
        // the user has agreed to replace each file's new content.
        QVERIFY(WriteFile(A, "changed"));
        QVERIFY(WriteFile(B, "changed"));
        int iPrompts = 0;
        // The overwrite question is a modal box that blocks inside OnSaveAllTabs(). Only its
        // nested event loop runs meanwhile, so the click has to come from a timer.
        QTimer Answer;
        connect(&Answer, &QTimer::timeout, this, [&iPrompts]() {
            auto* pBox = qobject_cast<QMessageBox*>(QApplication::activeModalWidget());
            // Ticks that find no modal message box, or one without this button, do nothing. The
            // timer can therefore run from before the first question until after the last.
            if (auto* pOverwrite = pBox ? pBox->findChild<QPushButton*>("OverwriteButton") : nullptr)
            {
                ++iPrompts;
                pOverwrite->click();
            }
        });
        Answer.start(10);
        m_pDelegate->m_SaveNames = {QString()}; // the untitled tab's dialog is cancelled
        // The untitled tab lies between the two files. Its cancelled dialog must neither stop the
        // saving of the tab after it nor turn the result into a failure.
        QVERIFY(m_pEditor->OnSaveAllTabs());
        Answer.stop();
        QCOMPARE(iPrompts, 2);
        QCOMPARE(m_pDelegate->m_iSaveDialogs, 1);
        QCOMPARE(ReadFile(A), QByteArray("alpha\n"));
        QCOMPARE(ReadFile(B), QByteArray("beta\n"));
    }

    void closingAModifiedTabThatIsNotCurrent()
    {
        const QString A = MakeFile("a.vsh", "one\n");
        const QString B = MakeFile("b.vsh", "two\n");
        QVERIFY(m_pEditor->OnOpenFile(A));
        // The caret is at the start of the file, so the document becomes "1one\n" while the file
        // on disk still holds "one\n".
        Type(QStringLiteral("1"));
        QVERIFY(m_pEditor->OnOpenFile(B));
        QCOMPARE(Tabs()->currentIndex(), 1);

        m_pDelegate->m_SaveAnswers = {QMessageBox::Cancel};
        // The slot is called by its name through the meta-object system. A renamed slot or another
        // parameter type would still compile here and fail only at run time.
        QMetaObject::invokeMethod(m_pEditor, "OnCloseTabRequest", Q_ARG(int, 0));
        QCOMPARE(Tabs()->count(), 2);

        m_pDelegate->m_SaveAnswers = {QMessageBox::Save};
        QMetaObject::invokeMethod(m_pEditor, "OnCloseTabRequest", Q_ARG(int, 0));
        QCOMPARE(Titles(), QStringList({"b.vsh"}));
        // The current tab is b.vsh, so these two checks show that the save wrote the document of
        // the closing tab to its own file and left the current one alone.
        QCOMPARE(ReadFile(A), QByteArray("1one\n"));
        QCOMPARE(ReadFile(B), QByteArray("two\n"));
    }

    void failedSaveKeepsEverything()
    {
        // A target whose folder is a regular file cannot be written, whoever runs the test.
        const QString Blocker = MakeFile("plain-file", "not a folder");
        NewDocument(QStringLiteral("void main(){}"));
        m_pDelegate->m_SaveNames = {Blocker + "/shader.vsh"};
        QVERIFY(!m_pEditor->OnSaveCurrentTab());
        QCOMPARE(m_pDelegate->m_Errors.size(), 1);
        QCOMPARE(m_pDelegate->m_Errors[0].first, Blocker + "/shader.vsh");
        QVERIFY(m_pDelegate->m_Errors[0].second.startsWith(QStringLiteral("Failed to save file: ")));
        // A failed save must not look like a finished one: the document stays modified, takes no
        // file name from the failed target and keeps its untitled title.
        QVERIFY(Current()->IsModified());
        QVERIFY(Current()->GetFilename().empty());
        QCOMPARE(Titles(), QStringList({"New File *"}));
        QCOMPARE(ReadFile(Blocker), QByteArray("not a folder"));

        // Closing with Save: the save fails again and the tab, with its edits, stays.
        m_pDelegate->m_SaveAnswers = {QMessageBox::Save};
        // Each save dialog uses up one scripted name, so the failing target has to be supplied
        // again.
        m_pDelegate->m_SaveNames = {Blocker + "/shader.vsh"};
        m_pEditor->OnCloseCurrentTab();
        QCOMPARE(Tabs()->count(), 1);
        QCOMPARE(Current()->toPlainText(), QStringLiteral("void main(){}"));

        // Save chosen, then the save dialog cancelled: the tab stays as well.
        m_pDelegate->m_SaveAnswers = {QMessageBox::Save};
        // No name is scripted this time, which makes the dialog count as cancelled. Closing must
        // then stop, as the user asked for the edits to be saved.
        m_pEditor->OnCloseCurrentTab();
        QCOMPARE(Tabs()->count(), 1);
    }

    void failedSaveOfAnExistingFileLeavesItAsItWas()
    {
        // A file-size limit makes the write fail part-way; it runs in a child process so the
        // limit does not touch the test itself.
        const QString Target = MakeFile("big.vsh", "the old content\n");
        // Under the common umask 022 a new file would be readable by others as well. Leaving that
        // right out lets the last check tell kept permissions from those of a newly created file.
        QFile::setPermissions(Target, QFile::ReadOwner | QFile::WriteOwner | QFile::ReadGroup);
        QProcess Child;
        // Both output channels are merged, so the report is found whichever one the child writes
        // to, and a failing check can print everything it said.
        Child.setProcessChannelMode(QProcess::MergedChannels);
        // The helper program is looked up in the folder named by this environment variable, which
        // has to be set when the test is run.
        Child.start(QDir(qEnvironmentVariable("ORV_TEST_BIN_DIR")).filePath("editor_save_child"), {Target});
        QVERIFY2(Child.waitForStarted(), qPrintable(Child.program() + QStringLiteral(": ") + Child.errorString()));
        QVERIFY(Child.waitForFinished(60000));
        const QByteArray Report = Child.readAll();
        QCOMPARE(Child.exitCode(), 0);
        QVERIFY2(Report.contains("save=false modified=true"), Report.constData());
        QVERIFY2(Report.contains("error=Error while writing file:") || Report.contains("error=Failed to save file:"),
                 Report.constData());
        QCOMPARE(ReadFile(Target), QByteArray("the old content\n"));
        // Hidden files are listed too, since a temporary file may have a name that starts with a
        // dot.
        QCOMPARE(QDir(m_pDir->path()).entryList(QDir::Files | QDir::Hidden),
                 QStringList({"big.vsh"})); // no temporary file left behind

        // A successful save keeps the file's permissions.
        QVERIFY(m_pEditor->OnOpenFile(Target));
        Type(QStringLiteral("new "));
        QVERIFY(m_pEditor->OnSaveCurrentTab());
        QCOMPARE(ReadFile(Target), QByteArray("new the old content\n"));
        // On Unix Qt also reports flags for the current user, so the value is masked down to the
        // owner, group and other bits that are compared.
        QCOMPARE(QFileInfo(Target).permissions() &
                     (QFile::ReadOwner | QFile::WriteOwner | QFile::ReadGroup | QFile::WriteGroup | QFile::ReadOther),
                 QFile::ReadOwner | QFile::WriteOwner | QFile::ReadGroup);
    }

    void openFilesLeaveUntitledTabsOut()
    {
        const QString A = MakeFile("a.vsh", "");
        const QString B = MakeFile("b.vsh", "");
        QVERIFY(m_pEditor->OnOpenFile(A));
        m_pEditor->OnNewFile(eDocPlainText);
        QVERIFY(m_pEditor->OnOpenFile(B));
        CORVTArray<CORVTString> Files;
        // The array starts with an entry of its own; a size of 2 afterwards shows that
        // GetOpenFiles() replaces the content and does not append to it.
        Files.Append(CORVTString("stale"));
        m_pEditor->GetOpenFiles(Files);
        QCOMPARE(Files.GetSize(), 2u);
        QCOMPARE(QString::fromLocal8Bit(Files[0].c_str()), A);
        QCOMPARE(QString::fromLocal8Bit(Files[1].c_str()), B);
    }

    void commentCommands_data()
    {
        QTest::addColumn<QString>("Text");
        QTest::addColumn<int>("Anchor");
        QTest::addColumn<int>("Position");
        QTest::addColumn<bool>("Comment");
        QTest::addColumn<QString>("Result");

        // Each line takes seven characters with its break, so the lines start at 0, 7, 14 and 21.
        // The selection from 2 to 21 ends before the first character of the fourth line, which
        // therefore stays uncommented.
        const QString Four = QStringLiteral("a = 1;\nb = 2;\nc = 3;\nd = 4;");
        // Offsets 4 to 9 cover "y + z". A selection within one line gets a block comment around
        // it, one over several lines gets "//" at the start of each line.
        QTest::newRow("comment inside a line") << "x = y + z;" << 4 << 9 << true << "x = /*y + z*/;";
        QTest::newRow("comment three lines, fourth at column 0")
            << Four << 2 << 21 << true << "//a = 1;\n//b = 2;\n//c = 3;\nd = 4;";
        QTest::newRow("comment up to the document end") << "a\nb" << 0 << 3 << true << "//a\n//b";
        // The opening marker starts at 4 and the closing one ends at 9. The next row selects only
        // the "y" at 6, so markers directly outside the selection must be found as well.
        QTest::newRow("uncomment, markers selected") << "x = /*y*/;" << 4 << 9 << false << "x = y;";
        QTest::newRow("uncomment, between the markers") << "x = /*y*/;" << 6 << 7 << false << "x = y;";
        QTest::newRow("uncomment, no markers") << "x = y;" << 4 << 5 << false << "x = y;";
        // The two markers would have to share the star. A complete block comment needs at least
        // four characters, so the text stays.
        QTest::newRow("uncomment, overlapping markers") << "/*/" << 0 << 3 << false << "/*/";
        // The lines start at 0, 4, 10 and 14, so offset 13 is the end of the third. The second
        // line keeps its "//" because it is indented, and the fourth is not selected.
        QTest::newRow("uncomment three lines") << "//a\n  //b\n//c\n//d" << 1 << 13 << false << "a\n  //b\nc\n//d";
    }
    void commentCommands()
    {
        QFETCH(QString, Text);
        QFETCH(int, Anchor);
        QFETCH(int, Position);
        QFETCH(bool, Comment);
        QFETCH(QString, Result);
        NewDocument(Text);
        Select(Anchor, Position);
        if (Comment)
            m_pEditor->OnCommentSelection();
        else
            m_pEditor->OnUncommentSelection();
        QCOMPARE(Current()->toPlainText(), Result);
        // Where the command changes nothing there is no step of its own to undo, and an undo would
        // take away the text inserted by NewDocument().
        if (Result != Text)
        {
            m_pEditor->OnUndo(); // one undo step
            QCOMPARE(Current()->toPlainText(), Text);
        }
    }

    void commentThenUncommentRestoresTheLine()
    {
        NewDocument(QStringLiteral("x = y + z;"));
        Select(4, 9);
        m_pEditor->OnCommentSelection();
        // The selection is not set again, so the one left behind by commenting must still let the
        // markers be found.
        m_pEditor->OnUncommentSelection();
        QCOMPARE(Current()->toPlainText(), QStringLiteral("x = y + z;"));
    }

    void indentCommands_data()
    {
        QTest::addColumn<bool>("Spaces");
        QTest::addColumn<int>("Size");
        QTest::addColumn<bool>("Increase");
        QTest::addColumn<QString>("Text");
        QTest::addColumn<QString>("Result");

        const QString Plain = QStringLiteral("a\nb\nc");
        QTest::newRow("increase, two spaces") << true << 2 << true << Plain << "  a\n  b\nc";
        QTest::newRow("increase, four spaces") << true << 4 << true << Plain << "    a\n    b\nc";
        QTest::newRow("increase, tab") << false << 2 << true << Plain << "\ta\n\tb\nc";
        // A leading tab counts as one whole level and is removed entirely. Three spaces lose two,
        // which leaves one.
        QTest::newRow("decrease, two spaces") << true << 2 << false << QStringLiteral("\ta\n   b\nc") << "a\n b\nc";
        // Six spaces lose four and keep two. A line with just two spaces has less than a full
        // level and stays as it is.
        QTest::newRow("decrease, four spaces")
            << true << 4 << false << QStringLiteral("      a\n  b\nc") << "  a\n  b\nc";
        // In tab mode one tab is removed per line, and leading spaces are not treated as a level
        // even when their number equals the size setting.
        QTest::newRow("decrease, tabs only")
            << false << 4 << false << QStringLiteral("\t\ta\n    b\nc") << "\ta\n    b\nc";
    }
    void indentCommands()
    {
        QFETCH(bool, Spaces);
        QFETCH(int, Size);
        QFETCH(bool, Increase);
        QFETCH(QString, Text);
        QFETCH(QString, Result);
        ChangeEditor([&](Settings::SEditor& Editor) {
            Editor.bTreatTabAsSpace = Spaces;
            Editor.TabSpaceSize = Size;
        });
        NewDocument(Text);
        // From inside the first line to the start of the third: the third stays as it is.
        Select(1, Text.indexOf(QLatin1Char('c')));
        // The method names run against their effect: OnOutdentSelection() adds a level and
        // OnIndentSelection() removes one, as the expected results show.
        if (Increase)
            m_pEditor->OnOutdentSelection();
        else
            m_pEditor->OnIndentSelection();
        QCOMPARE(Current()->toPlainText(), Result);
        // The change to both lines has to be a single undo step, or the text would be only half
        // restored.
        m_pEditor->OnUndo();
        QCOMPARE(Current()->toPlainText(), Text);
    }

    void tabOverTwoLinesIndentsBoth()
    {
        ChangeEditor([](Settings::SEditor& Editor) {
            Editor.bTreatTabAsSpace = true;
            Editor.TabSpaceSize = 4;
        });
        NewDocument(QStringLiteral("ab\ncd"));
        // Offset 4 lies between "c" and "d", so the selection touches both lines without covering
        // either. Tab must then indent them and not replace the selected text.
        Select(1, 4);
        QTest::keyClick(Current(), Qt::Key_Tab);
        QCOMPARE(Current()->toPlainText(), QStringLiteral("    ab\n    cd"));
    }

    void cursorMatchesWholeWords()
    {
        NewDocument(QStringLiteral("pos = pos + position + pos_2;\nvec4 v = pos;"));
        QTextCursor Cursor(Current()->document());
        Cursor.setPosition(1); // inside the first "pos"
        Current()->setTextCursor(Cursor);
        // The search runs from a timer after the caret moves, so the result is waited for. Three
        // occurrences count; "position" and "pos_2" do not, as the underscore is part of the word.
        QTRY_COMPARE(Current()->GetCursorMatches().size(), 3);
        for (const QTextEdit::ExtraSelection& Match : Current()->GetCursorMatches())
        {
            QCOMPARE(Match.cursor.selectedText(), QStringLiteral("pos"));
            QCOMPARE(Match.format.background().color(), Controller()->GetEditorSettings().CursorMatchColour);
        }
        Cursor.setPosition(4); // on "="
        Current()->setTextCursor(Cursor);
        QTRY_VERIFY(Current()->GetCursorMatches().isEmpty());

        // Turned off in the settings: the matches go and no new ones come.
        Cursor.setPosition(31);
        Current()->setTextCursor(Cursor);
        QTRY_COMPARE(Current()->GetCursorMatches().size(), 1);
        ChangeEditor([](Settings::SEditor& Editor) { Editor.bPerformCursorMatch = false; });
        // Checked without waiting: switching the setting off has to remove the matches at once,
        // not at the next timer run.
        QVERIFY(Current()->GetCursorMatches().isEmpty());
        Cursor.setPosition(1);
        Current()->setTextCursor(Cursor);
        // The timer is looked up by type alone, so this relies on the search timer being the first
        // QTimer found below the editor.
        const QTimer* pTimer = m_pEditor->findChild<QTimer*>();
        QVERIFY(pTimer);
        QVERIFY(!pTimer->isActive()); // no search is even scheduled
        QVERIFY(Current()->GetCursorMatches().isEmpty());
    }

    void positionIsReported()
    {
        NewDocument(QStringLiteral("ab\ncde"));
        QSignalSpy Line(m_pEditor, &CShaderEditor::LineChanged);
        QSignalSpy Col(m_pEditor, &CShaderEditor::ColChanged);
        Select(5, 5);
        QVERIFY(!Line.isEmpty());
        QCOMPARE(Line.last()[0].toInt(), 2);
        QCOMPARE(Col.last()[0].toInt(), 3);
    }

    void middleClickCloses_data()
    {
        QTest::addColumn<bool>("Enabled");
        QTest::addColumn<bool>("Modified");
        QTest::addColumn<int>("Prompts");
        QTest::addColumn<int>("Left");
        QTest::newRow("off") << false << false << 0 << 2;
        QTest::newRow("on") << true << false << 0 << 1;
        QTest::newRow("on, modified, cancelled") << true << true << 1 << 2;
    }
    void middleClickCloses()
    {
        QFETCH(bool, Enabled);
        QFETCH(bool, Modified);
        QFETCH(int, Prompts);
        QFETCH(int, Left);
        ChangeEditor([&](Settings::SEditor& Editor) { Editor.bCloseTabsMiddleMouse = Enabled; });
        m_pEditor->OnNewFile(eDocPlainText);
        if (Modified)
            Type(QStringLiteral("x"));
        // The second new tab becomes current, so the click below goes to a tab in the background.
        // In the modified row no answer is scripted and the prompt counts as cancelled, leaving
        // both tabs.
        m_pEditor->OnNewFile(eDocPlainText);
        QTabBar* pBar = Tabs()->tabBar();
        QTest::mouseClick(pBar, Qt::MiddleButton, Qt::NoModifier, pBar->tabRect(0).center());
        QCOMPARE(m_pDelegate->m_iSavePrompts, Prompts);
        QCOMPARE(Tabs()->count(), Left);
    }

    void printing()
    {
        NewDocument(QStringLiteral("void main() {}"));
        m_pEditor->OnPrint(); // dialog cancelled
        QCOMPARE(m_pDelegate->m_iPrintDialogs, 1);
        QVERIFY(!m_pDelegate->m_bPrintSelection);

        // With an output file set, the delegate lets the printing go ahead. The selection made
        // next must reach it as the offer to print only the selected part.
        m_pDelegate->m_PrintFile = FilePath("out.pdf");
        Select(0, 4);
        m_pEditor->OnPrint();
        QVERIFY(m_pDelegate->m_bPrintSelection);
        // A PDF file begins with this signature, so the check shows that a document was really
        // written without depending on its layout.
        QVERIFY(ReadFile(m_pDelegate->m_PrintFile).startsWith("%PDF"));
    }

    void editCommands()
    {
        NewDocument(QStringLiteral("one two"));
        m_pEditor->OnSelectAll();
        QCOMPARE(Current()->textCursor().selectedText(), QStringLiteral("one two"));
        // Offsets 3 to 7 cover " two" with its leading space, so exactly "one" is left.
        Select(3, 7);
        m_pEditor->OnDelete();
        QCOMPARE(Current()->toPlainText(), QStringLiteral("one"));
        m_pEditor->OnDelete(); // nothing selected: nothing removed
        QCOMPARE(Current()->toPlainText(), QStringLiteral("one"));
        m_pEditor->OnUndo();
        QCOMPARE(Current()->toPlainText(), QStringLiteral("one two"));
        m_pEditor->OnRedo();
        QCOMPARE(Current()->toPlainText(), QStringLiteral("one"));

        m_pEditor->OnFileTypeChanged(eDocHLSLVertex);
        QCOMPARE(uint(Current()->GetDocumentType()), uint(eDocHLSLVertex));

        while (Tabs()->count() > 0)
        {
            Current()->ClearModified();
            m_pEditor->OnCloseCurrentTab();
        }
        // Without a document every command is a no-op.
        m_pEditor->OnUndo();
        m_pEditor->OnCommentSelection();
        m_pEditor->OnPrint();
        // Having nothing to save counts as success, in the same way as a cancelled dialog.
        QVERIFY(m_pEditor->OnSaveCurrentTab());
        QVERIFY(!m_pEditor->GetEditor());
        QVERIFY(m_pEditor->GetSelectedText().isEmpty());
    }

    void findInterface()
    {
        NewDocument(QStringLiteral("abc abc"));
        Select(0, 3);
        QCOMPARE(m_pEditor->GetSelectedText(), QStringLiteral("abc"));
        // The cast gives both pointers the same type, which QCOMPARE needs.
        QCOMPARE(m_pEditor->GetEditor(), static_cast<QPlainTextEdit*>(Current()));
        QCOMPARE(m_pEditor->GetFindResultFormat().background().color(),
                 Controller()->GetEditorSettings().FindResultColour);

        QTextEdit::ExtraSelection Match;
        Match.cursor = Current()->textCursor();
        m_pEditor->SetFindResults({Match});
        QCOMPARE(Current()->GetFindResults().size(), 1);
        m_pEditor->ClearFindResults();
        QVERIFY(Current()->GetFindResults().isEmpty());

        // Switching highlighting off has to clear the results already shown, and results set while
        // it is off must be dropped as well.
        m_pEditor->SetFindResults({Match});
        ChangeEditor([](Settings::SEditor& Editor) { Editor.bHighlightFindResults = false; });
        QVERIFY(Current()->GetFindResults().isEmpty());
        m_pEditor->SetFindResults({Match});
        QVERIFY(Current()->GetFindResults().isEmpty());
    }
};

// The class with Q_OBJECT is defined in a source file, so its moc output must be included after
// it, as done below, for the meta-object code to be compiled.
ORV_TEST_MAIN(TestShaderEditor)
#include "tst_editor_shadereditor.moc"
