// The single-instance guard. This test process is itself the first instance: later starts of the
// real editor hand their message to it. The crash-recovery case runs editors in a folder of their
// own, where a first editor is killed with SIGKILL and a new start has to take its place.

#include "privatehome.h"
#include "app/guicontroller.h"
#include "shell/singleapplication.h"

#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QFileOpenEvent>
#include <QLocalSocket>
#include <QProcess>
#include <QSignalSpy>
#include <QTemporaryDir>
#include <QTest>

#include <sys/ipc.h>
#include <sys/shm.h>
#include <sys/stat.h>
#include <unistd.h>

namespace
{

QString EditorPath()
{
    return QDir(qEnvironmentVariable("ORV_BIN_DIR")).filePath(QStringLiteral("ORVShaderEditor"));
}

// Marks the segments that killed editors left in their guard folder for removal, so the test
// leaves no shared memory behind in the system. The kernel may still be tearing the killed process
// down, so the segment is removed once its last user is gone rather than detached here.
void ReleaseLeftSegments(const QString& TempDir)
{
    const QStringList Keys =
        QDir(TempDir).entryList({QStringLiteral("*.shm"), QStringLiteral("qipc_sharedmemory_*")}, QDir::Files);
    for (const QString& Key : Keys)
    {
        // The key file names the segment through ftok, as QSharedMemory does.
        const key_t Id = ftok(QFile::encodeName(QDir(TempDir).filePath(Key)).constData(), 'Q');
        const int iSegment = Id == -1 ? -1 : shmget(Id, 0, 0400);
        if (iSegment != -1)
            shmctl(iSegment, IPC_RMID, nullptr);
    }
}

// An editor process whose diagnostics are collected as they arrive.
class CEditorProcess
{
public:
    // TempDir (a private folder) serves the editor as its temporary and runtime folder, and so
    // gives it a single-instance guard of its own; ConfigDir a settings folder of its own.
    explicit CEditorProcess(const QString& TempDir = QString(), const QString& ConfigDir = QString())
    {
        QProcessEnvironment Env = QProcessEnvironment::systemEnvironment();
        Env.insert(QStringLiteral("QT_LOGGING_RULES"), QStringLiteral("orv.shell.*=true"));
        if (!TempDir.isEmpty())
        {
            Env.insert(QStringLiteral("TMPDIR"), TempDir);
            Env.insert(QStringLiteral("XDG_RUNTIME_DIR"), TempDir);
        }
        m_TempDir = TempDir;
        if (!ConfigDir.isEmpty())
            Env.insert(QStringLiteral("XDG_CONFIG_HOME"), ConfigDir);
        m_Process.setProcessEnvironment(Env);
        m_Process.setProcessChannelMode(QProcess::MergedChannels);
    }
    ~CEditorProcess()
    {
        // Still running here means a test stopped early: end the editor without leaving its guard.
        if (m_Process.state() != QProcess::NotRunning)
        {
            m_Process.kill();
            m_Process.waitForFinished(5000);
            if (!m_TempDir.isEmpty())
                ReleaseLeftSegments(m_TempDir);
        }
    }

    void Start(const QStringList& Arguments) { m_Process.start(EditorPath(), Arguments); }

    // Waits until the output holds Text; bounded.
    bool WaitForOutput(const QString& Text, int iTimeoutMs = 15000)
    {
        QElapsedTimer Timer;
        Timer.start();
        while (!Output().contains(Text))
        {
            if (Timer.elapsed() > iTimeoutMs || m_Process.state() == QProcess::NotRunning)
                return Output().contains(Text);
            m_Process.waitForReadyRead(100);
        }
        return true;
    }
    QString Output()
    {
        m_Output += QString::fromUtf8(m_Process.readAll());
        return m_Output;
    }
    QProcess& Process() { return m_Process; }

private:
    QProcess m_Process;
    QString m_Output;
    QString m_TempDir;
};

// Runs one later start to its end and returns its exit code (-1 when it did not end in time).
int RunSecondStart(const QStringList& Arguments, const QString& TempDir = QString(),
                   const QString& WorkingDir = QString(),
                   const QProcessEnvironment& Environment = QProcessEnvironment())
{
    CEditorProcess Editor(TempDir);
    if (!Environment.isEmpty())
        Editor.Process().setProcessEnvironment(Environment);
    if (!WorkingDir.isEmpty())
        Editor.Process().setWorkingDirectory(WorkingDir);
    Editor.Start(Arguments);
    // The event loop keeps running meanwhile: when this test is the first instance it has to
    // answer the message before the later start ends.
    QElapsedTimer Timer;
    Timer.start();
    while (Editor.Process().state() != QProcess::NotRunning && Timer.elapsed() < 15000)
        QTest::qWait(10);
    if (Editor.Process().state() != QProcess::NotRunning)
        return -1;
    if (Editor.Process().exitStatus() != QProcess::NormalExit)
        return -2;
    return Editor.Process().exitCode();
}

} // namespace

class TestInstance : public QObject
{
    Q_OBJECT

private:
    CSingleApplication* App() { return static_cast<CSingleApplication*>(QCoreApplication::instance()); }

private slots:
    void firstInstanceListensUnderUserKey()
    {
        QVERIFY(!App()->IsRunning());
        QVERIFY(App()->IsListening());
        QCOMPARE(App()->InstanceKey(), QStringLiteral("ORVShaderEditor-%1").arg(getuid()));
        QCOMPARE(App()->ServerPath(), QDir(qEnvironmentVariable("XDG_RUNTIME_DIR")).filePath(App()->InstanceKey()));
        QVERIFY(!App()->SendMessage(QStringLiteral("anything")));
    }

    void platformFileOpenEventIsAnnounced()
    {
        QSignalSpy Files(App(), &CSingleApplication::FileOpenEvent);
        QFileOpenEvent Event(QStringLiteral("/tmp/dropped on dock.vsh"));
        QVERIFY(QCoreApplication::sendEvent(App(), &Event));
        QCOMPARE(Files.count(), 1);
        QCOMPARE(Files.at(0).at(0).toString(), QStringLiteral("/tmp/dropped on dock.vsh"));
    }

    void laterStartHandsOver_data()
    {
        QTest::addColumn<QStringList>("arguments");
        QTest::addColumn<QString>("expected"); // empty: nothing may arrive

        const QString File = QFINDTESTDATA("fixtures/handoff.vsh");
        QTest::newRow("existing file") << QStringList{File} << File;
        QTest::newRow("further arguments ignored") << QStringList{File, QStringLiteral("/also/ignored")} << File;
        // The running editor resolves nothing against its own folder: it gets the absolute path.
        QTest::newRow("relative path made absolute") << QStringList{QStringLiteral("fixtures/handoff.vsh")} << File;
        QTest::newRow("no argument raises") << QStringList{} << QStringLiteral("raisebanana");
        QTest::newRow("missing file") << QStringList{File + QStringLiteral(".missing")} << QString();
        QTest::newRow("folder is not a file") << QStringList{QFileInfo(File).absolutePath()} << QString();
    }
    void laterStartHandsOver()
    {
        QFETCH(QStringList, arguments);
        QFETCH(QString, expected);

        QSignalSpy Messages(App(), &CSingleApplication::MessageAvailable);
        // Relative paths are resolved by the later start in its own working folder.
        const QString WorkingDir = QFileInfo(QFINDTESTDATA("fixtures/handoff.vsh")).absolutePath() + "/..";
        QCOMPARE(RunSecondStart(arguments, QString(), WorkingDir), 0);

        if (expected.isEmpty())
        {
            // Nothing was sent: the next message to arrive is the one of a later raise request.
            QCOMPARE(RunSecondStart({}), 0);
            QTRY_COMPARE(Messages.count(), 1);
            QCOMPARE(Messages.at(0).at(0).toString(), QStringLiteral("raisebanana"));
        }
        else
        {
            QTRY_COMPARE(Messages.count(), 1);
            QCOMPARE(Messages.at(0).at(0).toString(), expected);
        }
    }

    void receiverDecodesOneMessagePerConnection_data()
    {
        QTest::addColumn<QByteArray>("bytes");
        QTest::addColumn<QString>("expected");
        QTest::newRow("utf-8 path") << QByteArray("/tmp/sch\xc3\xb6n/\xce\xa9.frag")
                                    << QString::fromUtf8("/tmp/sch\xc3\xb6n/\xce\xa9.frag");
        QTest::newRow("cut at zero byte") << QByteArray("abc\0def", 7) << QStringLiteral("abc");
        QTest::newRow("raise request") << QByteArray("raisebanana") << QStringLiteral("raisebanana");
    }
    void receiverDecodesOneMessagePerConnection()
    {
        QFETCH(QByteArray, bytes);
        QFETCH(QString, expected);
        QSignalSpy Messages(App(), &CSingleApplication::MessageAvailable);
        QLocalSocket Socket;
        Socket.connectToServer(App()->ServerPath(), QIODevice::WriteOnly);
        QVERIFY(Socket.waitForConnected(1000));
        Socket.write(bytes);
        QVERIFY(Socket.waitForBytesWritten(1000));
        Socket.disconnectFromServer();
        QTRY_COMPARE(Messages.count(), 1);
        QCOMPARE(Messages.at(0).at(0).toString(), expected);
    }

    void emptyConnectionCarriesNoMessage()
    {
        QSignalSpy Messages(App(), &CSingleApplication::MessageAvailable);
        {
            QLocalSocket Socket;
            Socket.connectToServer(App()->ServerPath(), QIODevice::WriteOnly);
            QVERIFY(Socket.waitForConnected(1000));
            Socket.disconnectFromServer();
        }
        // A silent peer that never hangs up is dropped after the time-out, without a message.
        QLocalSocket Silent;
        Silent.connectToServer(App()->ServerPath(), QIODevice::ReadWrite);
        QVERIFY(Silent.waitForConnected(1000));
        QTRY_COMPARE_WITH_TIMEOUT(Silent.state(), QLocalSocket::UnconnectedState, 5000);
        QCOMPARE(RunSecondStart({}), 0);
        QTRY_COMPARE(Messages.count(), 1);
        QCOMPARE(Messages.at(0).at(0).toString(), QStringLiteral("raisebanana"));
    }

    void killedFirstInstanceDoesNotBlockTheNextStart()
    {
        QTemporaryDir Folder;
        QVERIFY(Folder.isValid());
        const QString Key = CSingleApplication::UserKey(QStringLiteral("ORVShaderEditor"));

        {
            CEditorProcess First(Folder.path());
            First.Start({});
            QVERIFY2(First.WaitForOutput(QStringLiteral("listening under")), qPrintable(First.Output()));
            First.Process().kill(); // SIGKILL: no destructor runs
            QVERIFY(First.Process().waitForFinished(5000));
        }
        // What the killed editor left behind: its segment's key file and its socket.
        QVERIFY(QFileInfo::exists(QDir(Folder.path()).filePath(Key + QStringLiteral(".shm"))));
        QVERIFY(QFileInfo::exists(QDir(Folder.path()).filePath(Key)));

        CEditorProcess Next(Folder.path());
        Next.Start({});
        QVERIFY2(Next.WaitForOutput(QStringLiteral("listening under")), qPrintable(Next.Output()));
        QVERIFY(Next.Output().contains(QStringLiteral("taking over the stale guard")));
        QVERIFY(!Next.Output().contains(QStringLiteral("Unable to create single instance.")));

        // The new editor is a proper first instance: later starts reach it.
        const QString File = QFINDTESTDATA("fixtures/handoff.vsh");
        QCOMPARE(RunSecondStart({File}, Folder.path()), 0);
        QVERIFY2(Next.WaitForOutput(QStringLiteral("message received: \"%1\"").arg(File)), qPrintable(Next.Output()));
        QCOMPARE(RunSecondStart({}, Folder.path()), 0);
        QVERIFY2(Next.WaitForOutput(QStringLiteral("message received: \"raisebanana\"")), qPrintable(Next.Output()));
        QCOMPARE(Next.Process().state(), QProcess::Running);

        Next.Process().kill();
        QVERIFY(Next.Process().waitForFinished(5000));
        ReleaseLeftSegments(Folder.path());
    }

    void twoStartsAfterACrashLeaveOneEditor()
    {
        QTemporaryDir Folder;
        QVERIFY(Folder.isValid());
        {
            CEditorProcess First(Folder.path());
            First.Start({});
            QVERIFY2(First.WaitForOutput(QStringLiteral("listening under")), qPrintable(First.Output()));
            First.Process().kill();
            QVERIFY(First.Process().waitForFinished(5000));
        }

        // Both find the stale guard at about the same time; one takes it over, the other hands
        // its raise request to that one and exits.
        CEditorProcess A(Folder.path());
        CEditorProcess B(Folder.path());
        A.Start({});
        B.Start({});
        QVERIFY(A.Process().waitForStarted(5000) && B.Process().waitForStarted(5000));
        CEditorProcess* pExited = nullptr;
        QTRY_VERIFY_WITH_TIMEOUT((pExited = A.Process().state() == QProcess::NotRunning   ? &A
                                            : B.Process().state() == QProcess::NotRunning ? &B
                                                                                          : nullptr),
                                 20000);
        CEditorProcess* pRunning = pExited == &A ? &B : &A;
        QCOMPARE(pExited->Process().exitStatus(), QProcess::NormalExit);
        QCOMPARE(pExited->Process().exitCode(), 0);
        QVERIFY2(pRunning->WaitForOutput(QStringLiteral("message received: \"raisebanana\"")),
                 qPrintable(pRunning->Output() + "\n--\n" + pExited->Output()));
        QCOMPARE(pRunning->Process().state(), QProcess::Running);
        QVERIFY(!pRunning->Output().contains(QStringLiteral("Unable to create single instance.")));

        pRunning->Process().kill();
        QVERIFY(pRunning->Process().waitForFinished(5000));
        ReleaseLeftSegments(Folder.path());
    }

    // Nothing of the guard lies loose in the temporary folder: the socket and the segment's key
    // file live in the user's runtime folder or, without a private one, in a folder of the
    // editor's own, which is used only when it is a real folder of the user with mode 0700.
    void guardStaysInAPrivateFolder_data()
    {
        QTest::addColumn<int>("runtimeMode");  // -1: XDG_RUNTIME_DIR unset
        QTest::addColumn<int>("existingMode"); // mode of a fallback folder made beforehand; -1: none, 0: a link
        QTest::addColumn<QString>("where");    // "runtime", "fallback" or "" (refused: no guard)

        QTest::newRow("private runtime folder") << 0700 << -1 << "runtime";
        QTest::newRow("runtime folder open to others") << 0755 << -1 << "fallback";
        QTest::newRow("no runtime folder") << -1 << -1 << "fallback";
        QTest::newRow("own folder reused") << -1 << 0700 << "fallback";
        QTest::newRow("own folder open to others") << -1 << 0755 << "";
        QTest::newRow("own folder group-readable") << 0755 << 0750 << "";
        QTest::newRow("own folder is a link") << -1 << 0 << "";
    }
    void guardStaysInAPrivateFolder()
    {
        QFETCH(int, runtimeMode);
        QFETCH(int, existingMode);
        QFETCH(QString, where);

        QTemporaryDir Folder;
        QVERIFY(Folder.isValid());
        const QString Temp = Folder.filePath("tmp");
        const QString Runtime = Folder.filePath("runtime");
        const QString Own = QDir(Temp).filePath(QStringLiteral("orv-shadereditor-%1").arg(getuid()));
        QVERIFY(QDir().mkpath(Temp) && QDir().mkpath(Runtime));
        if (existingMode > 0)
        {
            QVERIFY(QDir().mkpath(Own));
            QCOMPARE(::chmod(QFile::encodeName(Own).constData(), mode_t(existingMode)), 0);
        }
        else if (existingMode == 0)
        {
            // A link to a folder that looks private does not count: its target is someone's choice.
            QVERIFY(QFile::link(Runtime, Own));
        }

        CEditorProcess Editor;
        QProcessEnvironment Env = Editor.Process().processEnvironment();
        Env.insert(QStringLiteral("TMPDIR"), Temp);
        if (runtimeMode < 0)
            Env.remove(QStringLiteral("XDG_RUNTIME_DIR"));
        else
            Env.insert(QStringLiteral("XDG_RUNTIME_DIR"), Runtime);
        Editor.Process().setProcessEnvironment(Env);
        QCOMPARE(::chmod(QFile::encodeName(Runtime).constData(), mode_t(runtimeMode < 0 ? 0700 : runtimeMode)), 0);
        Editor.Start({});

        const QString Key = CSingleApplication::UserKey(QStringLiteral("ORVShaderEditor"));
        if (where.isEmpty())
        {
            QVERIFY2(Editor.WaitForOutput(QStringLiteral("single-instance guard unavailable")),
                     qPrintable(Editor.Output()));
            QVERIFY2(Editor.Output().contains(QStringLiteral("the folder %1 is not private").arg(Own)),
                     qPrintable(Editor.Output()));
            // The editor still opens its window, only without the guard, and leaves the folder alone.
            QVERIFY(!Editor.Output().contains(QStringLiteral("listening under")));
            QCOMPARE(Editor.Process().state(), QProcess::Running);
            QCOMPARE(QFileInfo(Own).isSymLink(), existingMode == 0);
            QVERIFY(QDir(Own).entryList({Key + QStringLiteral("*")}, QDir::AllEntries | QDir::System).isEmpty());
        }
        else
        {
            QVERIFY2(Editor.WaitForOutput(QStringLiteral("listening under")), qPrintable(Editor.Output()));
            const QString Guard = where == QLatin1String("runtime") ? Runtime : Own;
            const QByteArray Socket = QFile::encodeName(QDir(Guard).filePath(Key));
            struct stat Info = {};
            QCOMPARE(::lstat(Socket.constData(), &Info), 0);
            QVERIFY(S_ISSOCK(Info.st_mode));
            QCOMPARE(Info.st_uid, ::getuid());
            QCOMPARE(int(Info.st_mode & 077), 0);
            QVERIFY(QFileInfo::exists(QDir(Guard).filePath(Key + QStringLiteral(".shm"))));
            QCOMPARE(::lstat(QFile::encodeName(Guard).constData(), &Info), 0);
            QVERIFY(S_ISDIR(Info.st_mode));
            if (Guard == Own)
                QCOMPARE(int(Info.st_mode & 07777), 0700);
            // A later start finds the first instance there.
            QCOMPARE(RunSecondStart({}, QString(), QString(), Env), 0);
            QVERIFY2(Editor.WaitForOutput(QStringLiteral("message received: \"raisebanana\"")),
                     qPrintable(Editor.Output()));
        }
        // Directly in the temporary folder there is at most the editor's own folder.
        const QStringList Loose = QDir(Temp).entryList({QStringLiteral("ORVShaderEditor*"), QStringLiteral("qipc_*")},
                                                       QDir::AllEntries | QDir::System | QDir::Hidden);
        QVERIFY2(Loose.isEmpty(), qPrintable(Loose.join(", ")));
        if (where != QLatin1String("runtime"))
            QVERIFY(QDir(Runtime).entryList(QDir::AllEntries | QDir::System | QDir::NoDotAndDotDot).isEmpty());

        Editor.Process().kill();
        QVERIFY(Editor.Process().waitForFinished(5000));
        ReleaseLeftSegments(where == QLatin1String("runtime") ? Runtime : Own);
        ::chmod(QFile::encodeName(Runtime).constData(), 0700);
    }

    void firstStartOpensItsArgumentBeforeTheLastSession()
    {
        QTemporaryDir Folder;
        QVERIFY(Folder.isValid());
        const QString Config = Folder.filePath("config");
        QVERIFY(QDir().mkpath(Config));
        auto Fixture = [](const char* pName) {
            return QFileInfo(QFINDTESTDATA(QString("fixtures/") + pName)).absoluteFilePath();
        };
        const QStringList Session = {Fixture("plain.fsh"), Fixture("pixel.ps")};

        // The last session, written into the settings folder the editor will use.
        {
            const QByteArray Saved = qgetenv("XDG_CONFIG_HOME");
            qputenv("XDG_CONFIG_HOME", QFile::encodeName(Config));
            {
                CGUIController Settings;
                Settings::SGeneral General = Settings.GetGeneralSettings();
                General.bOpenLastTabs = true;
                Settings.SetGeneralSettings(General, Settings::eGeneralOpenLastTabs);
                CORVTArray<CORVTString> Tabs;
                for (const QString& File : Session)
                    Tabs.Append(CORVTString(QFile::encodeName(File).constData()));
                Settings.StoreLastOpenTabs(Tabs);
            }
            qputenv("XDG_CONFIG_HOME", Saved);
        }

        CEditorProcess Editor(Folder.path(), Config);
        Editor.Start({Fixture("handoff.vsh")});
        const QString Last = QStringLiteral("open requested: \"%1\"").arg(Session.last());
        QVERIFY2(Editor.WaitForOutput(Last), qPrintable(Editor.Output()));
        QStringList Opened;
        for (const QString& Line : Editor.Output().split(QLatin1Char('\n')))
            if (Line.contains(QStringLiteral("open requested: ")))
                Opened << Line.section(QStringLiteral("open requested: "), 1).remove(QLatin1Char('"'));
        QCOMPARE(Opened, (QStringList{Fixture("handoff.vsh"), Session[0], Session[1]}));

        Editor.Process().kill();
        QVERIFY(Editor.Process().waitForFinished(5000));
        ReleaseLeftSegments(Folder.path());
    }
};

int main(int argc, char* argv[])
{
    OrvTestHome::CPrivateHome PrivateHome;
    CSingleApplication App(argc, argv, QStringLiteral("ORVShaderEditor"));
    TestInstance Test;
    QTEST_SET_MAIN_SOURCE_PATH
    return QTest::qExec(&Test, argc, argv);
}

#include "tst_instance.moc"
