// Unsaved work survives the end of a real editor process. Each case starts build/bin/ORVShaderEditor
// on a display of its own (Xvfb) with a private home, types into it with xdotool, ends it with a
// signal and starts it again, where the recovery dialog is answered with the keyboard like a user
// would. Nothing in the editor knows it is being tested.

#include "prefs/orvpreferences.h"
#include "prefs/settings.h"
#include "shell/recoverystore.h"

#include "testfiles.h"

#include <QDir>
#include <QDirIterator>
#include <QElapsedTimer>
#include <QFile>
#include <QLocalSocket>
#include <QProcess>
#include <QStandardPaths>
#include <QTemporaryDir>
#include <QTest>

#include <csignal>
#include <memory>

#include <sys/stat.h>
#include <unistd.h>

namespace
{

// Serves twice: as the exact window title that Windows() searches for, and as the first part of
// the preference key that switches the about box off. A changed title therefore has to be changed
// here for both.
const QString kTitle = QStringLiteral("ORVShaderEditor 2.0");
const QString kRecoveryTitle = QStringLiteral("Recover Unsaved Documents");

// The folder comes from the environment of the test run and is read anew on each call.
QString EditorPath()
{
    return QDir(qEnvironmentVariable("ORV_BIN_DIR")).filePath(QStringLiteral("ORVShaderEditor"));
}

// bFinished says that the program ended in time, not that it succeeded. The exit code is kept
// apart from it, and the callers in CEditor look at bFinished or Output.
struct SRun
{
    bool bFinished = false;
    int iExitCode = -1;
    QString Output;
};

// Starts a program and blocks until it ends, for 30 s at most. A program that could not start or
// is still running then gives bFinished false, and the QProcess destructor ends it on return.
// Standard error is merged into Output.
SRun Run(const QString& Program, const QStringList& Arguments, const QProcessEnvironment& Environment)
{
    QProcess Process;
    Process.setProcessEnvironment(Environment);
    Process.setProcessChannelMode(QProcess::MergedChannels);
    Process.start(Program, Arguments);
    SRun Result;
    Result.bFinished = Process.waitForFinished(30000);
    Result.iExitCode = Process.exitCode();
    Result.Output = QString::fromLocal8Bit(Process.readAll());
    return Result;
}

// A private home for one editor's life and its restarts: settings, state, runtime and temporary
// folders of its own, the start-up about box switched off.
class CHome
{
public:
    // Builds the folders first, then the environment for the child processes, and last the
    // preference file, which needs the config folder to exist.
    explicit CHome(const QString& Display)
    {
        const QString Root = m_Dir.path();
        // Qt expects the runtime folder to be the user's own with mode 0700, while mkpath leaves
        // the mode to the umask. Hence the chmod after this loop.
        for (const char* pName : {"config", "state", "runtime", "tmp", "work"})
            QDir().mkpath(QDir(Root).filePath(QLatin1String(pName)));
        ::chmod(QFile::encodeName(Path("runtime")).constData(), 0700);
        // Starts from the whole environment of the test, so that library paths and the like still
        // work, and then overrides what would lead to the real user's files or display.
        m_Environment = QProcessEnvironment::systemEnvironment();
        m_Environment.insert(QStringLiteral("HOME"), Root);
        m_Environment.insert(QStringLiteral("XDG_CONFIG_HOME"), Path("config"));
        m_Environment.insert(QStringLiteral("XDG_STATE_HOME"), Path("state"));
        m_Environment.insert(QStringLiteral("XDG_RUNTIME_DIR"), Path("runtime"));
        // With a temporary folder of its own, CompileFolders() cannot pick up folders of an editor
        // that runs elsewhere on the machine.
        m_Environment.insert(QStringLiteral("TMPDIR"), Path("tmp"));
        m_Environment.insert(QStringLiteral("DISPLAY"), Display);
        m_Environment.insert(QStringLiteral("QT_QPA_PLATFORM"), QStringLiteral("xcb"));
        // WaitForOutput() looks for text in what the editor prints, so the messages of these
        // logging categories have to be switched on.
        m_Environment.insert(QStringLiteral("QT_LOGGING_RULES"), QStringLiteral("orv.shell.*=true"));
        // These three would tie the editor to the desktop session in which the test happens to
        // run, for example to its session manager.
        m_Environment.remove(QStringLiteral("XDG_CURRENT_DESKTOP"));
        m_Environment.remove(QStringLiteral("DESKTOP_SESSION"));
        m_Environment.remove(QStringLiteral("SESSION_MANAGER"));

        // The preference file is written the way the editor writes it, with the about box off and
        // the session kept.
        const QByteArray SavedConfig = qgetenv("XDG_CONFIG_HOME");
        // CORVPreferences runs inside this process, where m_Environment has no effect, so the
        // variable of the test process itself has to point to the private folder for a while.
        qputenv("XDG_CONFIG_HOME", QFile::encodeName(Path("config")));
        {
            // The inner block destroys the preferences object before the variable is set back, so
            // it lives wholly under the private config folder.
            CORVPreferences Preferences(Settings::ApplicationName, Settings::ApplicationScope);
            CORVTString Error;
            Preferences.Load(Error, false);
            Preferences.SetBool((kTitle + QLatin1String(Settings::Keys::ShowSplashSuffix)).toUtf8().constData(), false);
            Preferences.Save(true);
        }
        qputenv("XDG_CONFIG_HOME", SavedConfig);
    }

    QString Path(const char* pName) const { return m_Dir.filePath(QLatin1String(pName)); }
    const QProcessEnvironment& Environment() const { return m_Environment; }
    // Has to match what CRecoveryStore::DefaultFolder() builds from XDG_STATE_HOME. With another
    // path Copies() would find nothing, and a check for no copies left would pass without proof.
    QString RecoveryFolder() const { return Path("state") + QStringLiteral("/Quennel/ORVShaderEditor/recovery"); }

    // Every recovery copy in the store, read back.
    QList<SRecoveredDocument> Copies() const
    {
        QList<SRecoveredDocument> Copies;
        // Searches below the folder because each session keeps its copies in a subfolder. A
        // missing folder gives an empty list.
        QDirIterator It(RecoveryFolder(), {QStringLiteral("*.orvrecovery")}, QDir::Files, QDirIterator::Subdirectories);
        while (It.hasNext())
        {
            SRecoveredDocument Document;
            // A file that does not parse is left out rather than reported, so callers that wait
            // for a copy just try again.
            if (CRecoveryStore::Parse(TestFiles::ReadBytes(It.next()), Document))
            {
                // Parse() sees bytes and knows no location, so the session folder is filled in
                // here. The untitled case compares it to tell the old session from the new one.
                Document.Session = QFileInfo(It.filePath()).absolutePath();
                Copies << Document;
            }
        }
        return Copies;
    }
    // Lists the names, not the paths, of the editor's temporary folders. The name pattern also
    // keeps "." and ".." out of the result.
    QStringList CompileFolders() const
    {
        return QDir(Path("tmp")).entryList({QStringLiteral("ORVShaderEditor-*")}, QDir::Dirs);
    }

private:
    // Deletes the whole home when the CHome goes. The tests declare the home before their editors,
    // so the editors are destroyed first and no process still writes into it.
    QTemporaryDir m_Dir;
    QProcessEnvironment m_Environment;
};

// One editor process and the xdotool calls that drive it. The usual order is Start(), Windows() to
// wait for a window and get its id, Keys() or Type() with that id, then Signal() and WaitForEnd().
class CEditor
{
public:
    CEditor(const CHome& Home, const QString& Xdotool) : m_Xdotool(Xdotool), m_Environment(Home.Environment())
    {
        m_Process.setProcessEnvironment(m_Environment);
        m_Process.setProcessChannelMode(QProcess::MergedChannels);
        m_Process.setWorkingDirectory(Home.Path("work"));
    }
    // A failed QVERIFY returns from the test at once, with the editor still running. Killing it
    // here keeps it from outliving its home and display.
    ~CEditor()
    {
        if (m_Process.state() != QProcess::NotRunning)
        {
            m_Process.kill();
            m_Process.waitForFinished(10000);
        }
    }

    // True means that the process runs, not that a window is up. Windows() has to do that waiting.
    bool Start(const QStringList& Arguments)
    {
        m_Process.start(EditorPath(), Arguments);
        return m_Process.waitForStarted(10000);
    }

    // The visible windows whose title is Title, waited for up to 60 s until there are at least iCount.
    QStringList Windows(const QString& Title, int iCount = 1)
    {
        // The result may hold fewer than iCount ids, when time is up or the editor has ended, so
        // callers check the size. With iCount 0 the first search already satisfies the condition
        // and the method returns without waiting.
        QElapsedTimer Clock;
        Clock.start();
        QStringList Ids;
        do
        {
            // xdotool takes the name as a regular expression. Escaping keeps the dot in "2.0" from
            // matching any character, and the anchors shut out windows that merely contain the
            // title.
            Ids = Tool({QStringLiteral("search"), QStringLiteral("--onlyvisible"), QStringLiteral("--name"),
                        QStringLiteral("^") + QRegularExpression::escape(Title) + QStringLiteral("$")})
                      .Output.split(QLatin1Char('\n'), Qt::SkipEmptyParts);
            if (Ids.size() >= iCount || m_Process.state() == QProcess::NotRunning)
                break;
            // qWait runs the event loop, through which QProcess learns that the editor has ended.
            // A plain sleep would leave the state check above out of date.
            QTest::qWait(100);
        } while (Clock.elapsed() < 60000);
        return Ids;
    }

    // Focuses the window and sends it keys ("ctrl+s", "Return") or text.
    bool Keys(const QString& Window, const QStringList& Keys)
    {
        // One xdotool call does both steps: --sync holds the keys back until the focus has
        // arrived. True says that xdotool ended, not that the editor reacted, so the tests check
        // the effect separately.
        return Tool(QStringList{QStringLiteral("windowfocus"), QStringLiteral("--sync"), Window, QStringLiteral("key"),
                                QStringLiteral("--clearmodifiers")} +
                    Keys)
            .bFinished;
    }
    // Leaves 20 ms between characters. The longest text typed here has 27 of them, which takes
    // about half a second and stays far below the 30 s limit of Run().
    bool Type(const QString& Window, const QString& Text)
    {
        return Tool({QStringLiteral("windowfocus"), QStringLiteral("--sync"), Window, QStringLiteral("type"),
                     QStringLiteral("--delay"), QStringLiteral("20"), Text})
            .bFinished;
    }

    // Also finds text printed before the call, as Output() returns everything since the start. The
    // last look after the loop catches what arrived with the end of the process or of the time.
    bool WaitForOutput(const QString& Text, int iTimeoutMs = 30000)
    {
        QElapsedTimer Clock;
        Clock.start();
        while (!Output().contains(Text) && Clock.elapsed() < iTimeoutMs && m_Process.state() != QProcess::NotRunning)
            m_Process.waitForReadyRead(100);
        return Output().contains(Text);
    }
    // readAll() empties the buffer of QProcess, so what it returns is collected in m_Output.
    // Otherwise a failure message would lack the output that an earlier call had already read.
    QString Output()
    {
        m_Output += QString::fromUtf8(m_Process.readAll());
        return m_Output;
    }

    // Call it only while the editor runs: processId() is 0 otherwise, and kill() with 0 signals
    // the test's own process group. QProcess itself offers no way to send SIGHUP or SIGINT.
    void Signal(int iSignal) { ::kill(pid_t(m_Process.processId()), iSignal); }
    // Belongs directly after Signal(). waitForFinished() returns false for a process whose end
    // QProcess has already noticed, for instance during a qWait in between.
    bool WaitForEnd() { return m_Process.waitForFinished(30000); }
    QProcess& Process() { return m_Process; }

private:
    // Uses the editor's environment, so DISPLAY leads xdotool to the private server and not to the
    // user's screen.
    SRun Tool(const QStringList& Arguments) { return Run(m_Xdotool, Arguments, m_Environment); }

    QString m_Xdotool;
    QProcessEnvironment m_Environment;
    QProcess m_Process;
    QString m_Output;
};

// Polls a condition of the file system; true once it holds, false after 30 s.
template <typename F>
bool Eventually(F Condition)
{
    // The event loop runs between two tries, so QProcess goes on reading the editor's output while
    // the test waits.
    return QTest::qWaitFor(Condition, 30000);
}

QString Describe(const QList<SRecoveredDocument>& Copies)
{
    // Percent encoding keeps each copy on one line and makes control bytes visible: a line break
    // shows as %0A. All three values go into one arg() call, so a percent sign in one of them is
    // not taken for a placeholder.
    QString Text = QStringLiteral("\nrecovery copies:");
    for (const SRecoveredDocument& Copy : Copies)
        Text += QStringLiteral("\n%1 [%2]: %3")
                    .arg(Copy.Path, Copy.Title, QString::fromUtf8(Copy.Contents.toPercentEncoding(" /;(){}.=*")));
    return Text;
}

// Reads the copies from disk on each call, which makes it usable as a condition for Eventually().
// A copy written halfway through the typing does not contain the full text and does not count.
bool HasCopyWith(const CHome& Home, const QByteArray& Text)
{
    for (const SRecoveredDocument& Copy : Home.Copies())
        if (Copy.Contents.contains(Text))
            return true;
    return false;
}

} // namespace

// All cases share one X server, started in initTestCase and stopped in cleanupTestCase. Files are
// not shared: each case makes a CHome, so a copy left by one cannot bring up the dialog in
// another.
class TestRecovery : public QObject
{
    Q_OBJECT

private:
    QString m_Xdotool;
    QString m_Display;
    std::unique_ptr<QProcess> m_pServer;

private slots:
    void initTestCase()
    {
        // Skipping in initTestCase skips all cases of the class, so none of them runs without a
        // display or xdotool.
        const QString Xvfb = QStandardPaths::findExecutable(QStringLiteral("Xvfb"));
        m_Xdotool = QStandardPaths::findExecutable(QStringLiteral("xdotool"));
        if (Xvfb.isEmpty() || m_Xdotool.isEmpty())
            QSKIP("Xvfb or xdotool is not installed (scripts/setup.sh installs both); no keys could be typed");
        m_pServer = std::make_unique<QProcess>();
        // With -displayfd the server picks a free display number itself and writes it to the given
        // descriptor, here 1, its standard output. Test runs side by side thus do not fight over a
        // fixed number.
        m_pServer->start(Xvfb, {QStringLiteral("-displayfd"), QStringLiteral("1"), QStringLiteral("-screen"),
                                QStringLiteral("0"), QStringLiteral("1280x1024x24"), QStringLiteral("-nolisten"),
                                QStringLiteral("tcp")});
        QVERIFY(m_pServer->waitForStarted(10000));
        QString Number;
        QVERIFY(QTest::qWaitFor(
            [&] {
                // The number may arrive in pieces, such as "1" and then "2\n". The line break
                // shows that it is complete, and trimming gives the display ":12".
                Number += QString::fromLatin1(m_pServer->readAllStandardOutput());
                return Number.contains(QLatin1Char('\n'));
            },
            20000));
        m_Display = QStringLiteral(":") + Number.trimmed();
    }

    void cleanupTestCase()
    {
        // Empty if initTestCase skipped before it made the server.
        if (m_pServer)
        {
            m_pServer->terminate();
            m_pServer->waitForFinished(10000);
        }
    }

    void typedTextSurvivesTheEnd_data()
    {
        QTest::addColumn<int>("signal");
        // The first three can be caught, so the editor gets to end in order. SIGKILL cannot, so
        // that row relies on what was on disk beforehand.
        QTest::newRow("SIGTERM") << SIGTERM;
        QTest::newRow("SIGHUP") << SIGHUP;
        QTest::newRow("SIGINT") << SIGINT;
        QTest::newRow("SIGKILL") << SIGKILL;
    }
    void typedTextSurvivesTheEnd()
    {
        QFETCH(int, signal);
        CHome Home(m_Display);
        const QString Shader = QDir(Home.Path("work")).filePath(QStringLiteral("water.frag"));
        const QByteArray Original = "precision mediump float;\nvoid main() { gl_FragColor = vec4(1.0); }\n";
        QVERIFY(TestFiles::WriteBytes(Shader, Original));

        {
            CEditor Editor(Home, m_Xdotool);
            QVERIFY(Editor.Start({Shader}));
            const QStringList Windows = Editor.Windows(kTitle);
            QVERIFY2(Windows.size() == 1, qPrintable(Editor.Output()));
            QVERIFY(Editor.Type(Windows.first(), QStringLiteral("/* typed before the end */ ")));
            // The copy is written on its own, shortly after the typing.
            QVERIFY2(Eventually([&] { return HasCopyWith(Home, "/* typed before the end */ precision"); }),
                     qPrintable(Editor.Output() + Describe(Home.Copies())));
            // The background compile made the private temporary folder.
            QVERIFY2(Eventually([&] { return !Home.CompileFolders().isEmpty(); }), qPrintable(Editor.Output()));

            Editor.Signal(signal);
            QVERIFY(Editor.WaitForEnd());
            if (signal == SIGKILL)
            {
                // No cleanup code runs on SIGKILL, so the folder has to be left behind. This gives
                // the next start something to clear.
                QCOMPARE(Editor.Process().exitStatus(), QProcess::CrashExit);
                QVERIFY(!Home.CompileFolders().isEmpty());
            }
            else
            {
                // A signal that the editor did not handle would show up as CrashExit. NormalExit
                // with code 0 means that it left through its own shutdown, which also removed the
                // folder.
                QCOMPARE(Editor.Process().exitStatus(), QProcess::NormalExit);
                QVERIFY2(Editor.Process().exitCode() == 0, qPrintable(Editor.Output()));
                QVERIFY2(Home.CompileFolders().isEmpty(), qPrintable(Home.CompileFolders().join(QLatin1Char(' '))));
            }
        }
        // Nothing was written over the file.
        QCOMPARE(TestFiles::ReadBytes(Shader), Original);
        const QList<SRecoveredDocument> Left = Home.Copies();
        // However often the copy was rewritten while typing, one document leaves one copy.
        QCOMPARE(Left.size(), 1);
        // Canonical paths are compared because the temporary folder may be reached through a
        // symbolic link.
        QCOMPARE(QFileInfo(Left.first().Path).canonicalFilePath(), QFileInfo(Shader).canonicalFilePath());

        CEditor Again(Home, m_Xdotool);
        // Starts without the file as an argument, so the document can come back through the
        // recovery copy alone.
        QVERIFY(Again.Start({}));
        const QStringList Dialog = Again.Windows(kRecoveryTitle);
        QVERIFY2(Dialog.size() == 1, qPrintable(Again.Output()));
        // A killed editor's temporary folder is cleared away by the next start.
        QVERIFY(Home.CompileFolders().isEmpty());
        // Return presses the default button, Restore.
        QVERIFY(Again.Keys(Dialog.first(), {QStringLiteral("Return")}));
        QVERIFY(Again.WaitForOutput(QStringLiteral("restored 1 document")));
        // Restored as a modified document: the file is still the old one until the user saves.
        QCOMPARE(TestFiles::ReadBytes(Shader), Original);
        const QStringList Main = Again.Windows(kTitle);
        QVERIFY(!Main.isEmpty());
        QVERIFY(Again.Keys(Main.first(), {QStringLiteral("ctrl+s")}));
        // The saved file must hold the typed text followed by the old contents, which shows that
        // the whole document was restored and not just the change.
        QVERIFY2(Eventually([&] { return TestFiles::ReadBytes(Shader) == "/* typed before the end */ " + Original; }),
                 qPrintable(Again.Output()));
        // Saved: no copy is left, neither the old session's nor a new one.
        QVERIFY2(Eventually([&] { return Home.Copies().isEmpty(); }), qPrintable(Again.Output()));
        Again.Signal(SIGTERM);
        QVERIFY(Again.WaitForEnd());
        QVERIFY2(Again.Process().exitCode() == 0, qPrintable(Again.Output()));
    }

    // Without a file, the copy is the one place where the text exists. The case also follows the
    // copy from the ended session to that of the restarted editor.
    void untitledDocumentIsRecovered()
    {
        CHome Home(m_Display);
        QString FirstSession;
        {
            CEditor Editor(Home, m_Xdotool);
            QVERIFY(Editor.Start({}));
            const QStringList Windows = Editor.Windows(kTitle);
            QVERIFY2(Windows.size() == 1, qPrintable(Editor.Output()));
            // File > New with the first type selected.
            QVERIFY(Editor.Keys(Windows.first(), {QStringLiteral("ctrl+n")}));
            const QStringList NewFile = Editor.Windows(QStringLiteral("New File"));
            QVERIFY2(NewFile.size() == 1, qPrintable(Editor.Output()));
            QVERIFY(Editor.Keys(NewFile.first(), {QStringLiteral("Return")}));
            // Asks for 0 windows so that each try is a single search. With the default of 1, a
            // search would wait up to 60 s for the dialog that is meant to vanish. Typing earlier
            // could send the text to the dialog.
            QVERIFY(Eventually([&] { return Editor.Windows(QStringLiteral("New File"), 0).isEmpty(); }));
            QVERIFY(Editor.Type(Windows.first(), QStringLiteral("never saved anywhere")));
            QVERIFY2(Eventually([&] { return HasCopyWith(Home, "never saved anywhere"); }),
                     qPrintable(Editor.Output()));
            const QList<SRecoveredDocument> Copies = Home.Copies();
            QCOMPARE(Copies.size(), 1);
            // An empty path is what marks a copy as untitled.
            QVERIFY(Copies.first().Path.isEmpty());
            FirstSession = Copies.first().Session;
            Editor.Signal(SIGTERM);
            QVERIFY(Editor.WaitForEnd());
            QVERIFY2(Editor.Process().exitCode() == 0, qPrintable(Editor.Output()));
        }

        CEditor Again(Home, m_Xdotool);
        QVERIFY(Again.Start({}));
        const QStringList Dialog = Again.Windows(kRecoveryTitle);
        QVERIFY2(Dialog.size() == 1, qPrintable(Again.Output()));
        QVERIFY(Again.Keys(Dialog.first(), {QStringLiteral("Return")}));
        QVERIFY(Again.WaitForOutput(QStringLiteral("restored 1 document")));
        // The restored tab is modified: its copy now belongs to the running editor, the old session is gone.
        QVERIFY2(Eventually([&] {
                     const QList<SRecoveredDocument> Copies = Home.Copies();
                     return Copies.size() == 1 && Copies.first().Session != FirstSession &&
                            Copies.first().Contents == "never saved anywhere" && Copies.first().Path.isEmpty();
                 }),
                 qPrintable(Again.Output()));
        // The old session's copy goes before its folder does: wait for the folder too.
        QVERIFY(Eventually([&] { return !QFileInfo::exists(FirstSession); }));
        Again.Signal(SIGTERM);
        QVERIFY(Again.WaitForEnd());
        QVERIFY2(Again.Process().exitCode() == 0, qPrintable(Again.Output()));
    }

    // Discard has to remove the copies and leave the file as it was. Any copy will do here, so one
    // typed character is enough.
    void discardedCopiesAreGone()
    {
        CHome Home(m_Display);
        const QString Shader = QDir(Home.Path("work")).filePath(QStringLiteral("a.frag"));
        QVERIFY(TestFiles::WriteBytes(Shader, "void main() {}\n"));
        {
            CEditor Editor(Home, m_Xdotool);
            QVERIFY(Editor.Start({Shader}));
            const QStringList Windows = Editor.Windows(kTitle);
            QVERIFY(!Windows.isEmpty());
            QVERIFY(Editor.Type(Windows.first(), QStringLiteral("x")));
            QVERIFY(Eventually([&] { return !Home.Copies().isEmpty(); }));
            Editor.Signal(SIGKILL);
            QVERIFY(Editor.WaitForEnd());
        }
        CEditor Again(Home, m_Xdotool);
        QVERIFY(Again.Start({}));
        const QStringList Dialog = Again.Windows(kRecoveryTitle);
        QVERIFY(Dialog.size() == 1);
        // Tab moves from Restore to Discard.
        QVERIFY(Again.Keys(Dialog.first(), {QStringLiteral("Tab"), QStringLiteral("space")}));
        QVERIFY2(Eventually([&] { return Home.Copies().isEmpty(); }), qPrintable(Again.Output()));
        QCOMPARE(TestFiles::ReadBytes(Shader), QByteArray("void main() {}\n"));
        Again.Signal(SIGTERM);
        QVERIFY(Again.WaitForEnd());
        QVERIFY2(Again.Process().exitCode() == 0, qPrintable(Again.Output()));
    }
};

// The test needs an event loop but no window of its own, so it runs without a GUI application and
// can start where there is no display.
QTEST_GUILESS_MAIN(TestRecovery)
#include "tst_recovery.moc"
