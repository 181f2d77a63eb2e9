// Fault injection on the single-instance guard with the real editor: a first instance that hangs
// (SIGSTOP), clients that send garbage or never finish, eight starts at once; and the security of
// the guard: its socket answers only its own user. Every editor runs with the offscreen platform
// in a temporary and settings folder of this test.

#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QLocalSocket>
#include <QProcess>
#include <QRegularExpression>
#include <QTemporaryDir>
#include <QTest>

#include <csignal>
#include <memory>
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

QString ServerName()
{
    return QStringLiteral("ORVShaderEditor-%1").arg(ulong(::getuid()));
}

// An editor process of the test; its diagnostics are collected as they arrive.
class CEditor
{
public:
    CEditor(const QString& TempDir, const QString& ConfigDir) : m_TempDir(TempDir)
    {
        QProcessEnvironment Env = QProcessEnvironment::systemEnvironment();
        Env.insert(QStringLiteral("QT_LOGGING_RULES"), QStringLiteral("orv.shell.*=true"));
        Env.insert(QStringLiteral("TMPDIR"), TempDir);
        Env.insert(QStringLiteral("XDG_RUNTIME_DIR"), TempDir); // where the guard lives
        Env.insert(QStringLiteral("XDG_CONFIG_HOME"), ConfigDir);
        m_Process.setProcessEnvironment(Env);
        m_Process.setProcessChannelMode(QProcess::MergedChannels);
    }
    ~CEditor() { Stop(); }

    void Start(const QStringList& Arguments) { m_Process.start(EditorPath(), Arguments); }
    void Stop()
    {
        if (m_Process.state() == QProcess::NotRunning)
            return;
        ::kill(pid_t(m_Process.processId()), SIGCONT);
        m_Process.kill();
        m_Process.waitForFinished(5000);
    }
    bool WaitFor(const QString& Text, int iTimeoutMs = 15000)
    {
        QElapsedTimer Timer;
        Timer.start();
        while (!Output().contains(Text))
        {
            if (Timer.elapsed() > iTimeoutMs || m_Process.state() == QProcess::NotRunning)
                return Output().contains(Text);
            m_Process.waitForReadyRead(50);
        }
        return true;
    }
    QString Output()
    {
        m_Output += QString::fromUtf8(m_Process.readAll());
        return m_Output;
    }
    // The files the window was asked to open, in order.
    QStringList Opened()
    {
        QStringList Files;
        static const QRegularExpression Line(QStringLiteral("open requested: \"([^\"]*)\""));
        QRegularExpressionMatchIterator It = Line.globalMatch(Output());
        while (It.hasNext())
            Files << It.next().captured(1);
        return Files;
    }
    QProcess& Process() { return m_Process; }

private:
    QProcess m_Process;
    QString m_Output;
    QString m_TempDir;
};

// Marks the segments that killed editors left behind for removal, so that no shared memory of
// the test outlives it.
void ReleaseSegments(const QString& TempDir)
{
    for (const QString& Key :
         QDir(TempDir).entryList({QStringLiteral("*.shm"), QStringLiteral("qipc_sharedmemory_*")}, QDir::Files))
    {
        const key_t Id = ftok(QFile::encodeName(QDir(TempDir).filePath(Key)).constData(), 'Q');
        const int iSegment = Id == -1 ? -1 : shmget(Id, 0, 0400);
        if (iSegment != -1)
            shmctl(iSegment, IPC_RMID, nullptr);
    }
}
} // namespace

class TestFaultsInstance : public QObject
{
    Q_OBJECT

    std::unique_ptr<QTemporaryDir> m_pFolder;
    QString m_Temp, m_Config;

    QString MakeFile(const QString& Name)
    {
        const QString Path = m_pFolder->filePath(Name);
        QFile File(Path);
        if (File.open(QIODevice::WriteOnly))
            File.write("void main() {}\n");
        return Path;
    }

private slots:
    void init()
    {
        m_pFolder = std::make_unique<QTemporaryDir>();
        QVERIFY(m_pFolder->isValid());
        m_Temp = m_pFolder->filePath(QStringLiteral("tmp"));
        m_Config = m_pFolder->filePath(QStringLiteral("config"));
        QVERIFY(QDir().mkpath(m_Temp) && QDir().mkpath(m_Config));
        // Private, as a runtime folder is.
        QVERIFY(
            QFile::setPermissions(m_Temp, QFileDevice::ReadOwner | QFileDevice::WriteOwner | QFileDevice::ExeOwner));
    }
    void cleanup()
    {
        ReleaseSegments(m_Temp);
        m_pFolder.reset();
    }

    // Another user cannot reach the guard: the socket is ours and has no group or other bits.
    void socketAnswersOnlyItsUser()
    {
        CEditor First(m_Temp, m_Config);
        First.Start({});
        QVERIFY2(First.WaitFor(QStringLiteral("listening under")), qPrintable(First.Output()));
        const QByteArray Socket = QFile::encodeName(QDir(m_Temp).filePath(ServerName()));
        struct stat Info;
        QCOMPARE(::lstat(Socket.constData(), &Info), 0);
        QVERIFY(S_ISSOCK(Info.st_mode));
        QCOMPARE(Info.st_uid, ::getuid());
        QCOMPARE(int(Info.st_mode & 077), 0);
        // The key holds the user id, so two users never share a guard.
        QVERIFY(First.Output().contains(ServerName()));
    }

    // Clients that send garbage, send nothing or never hang up hold the first instance for no
    // longer than its bounded wait: a real second start right after them is still served.
    void badClientsDoNotFreezeTheFirstInstance()
    {
        CEditor First(m_Temp, m_Config);
        First.Start({});
        QVERIFY2(First.WaitFor(QStringLiteral("listening under")), qPrintable(First.Output()));
        const QString Server = QDir(m_Temp).filePath(ServerName());

        QLocalSocket Garbage, Silent, Endless;
        for (QLocalSocket* pSocket : {&Garbage, &Silent, &Endless})
        {
            pSocket->connectToServer(Server);
            QVERIFY(pSocket->waitForConnected(5000));
        }
        Garbage.write(QByteArray("\xff\xfe\x00garbage\x01\x02", 12).repeated(1000));
        Endless.write("/no/such/file/and/the/client/never/hangs/up");
        QVERIFY(Garbage.waitForBytesWritten(5000) && Endless.waitForBytesWritten(5000));

        const QString File = MakeFile(QStringLiteral("after the bad clients.fsh"));
        QProcess Second;
        Second.setProcessEnvironment(First.Process().processEnvironment());
        Second.start(EditorPath(), {File});
        QVERIFY(Second.waitForFinished(15000));
        QCOMPARE(Second.exitCode(), 0);
        QVERIFY2(First.WaitFor(QStringLiteral("open requested: \"%1\"").arg(File)), qPrintable(First.Output()));
        QCOMPARE(First.Process().state(), QProcess::Running);
    }

    // A first instance that hangs must not swallow the file of a second start: after a short
    // deadline the second start opens a window of its own with the file.
    void hungFirstInstanceDoesNotLoseTheFile()
    {
        CEditor First(m_Temp, m_Config);
        First.Start({});
        QVERIFY2(First.WaitFor(QStringLiteral("listening under")), qPrintable(First.Output()));
        QCOMPARE(::kill(pid_t(First.Process().processId()), SIGSTOP), 0);

        const QString File = MakeFile(QStringLiteral("while the first hangs.fsh"));
        CEditor Second(m_Temp, m_Config);
        Second.Start({File});
        QVERIFY2(Second.WaitFor(QStringLiteral("open requested: \"%1\"").arg(File), 20000),
                 qPrintable(Second.Output()));
        QCOMPARE(Second.Process().state(), QProcess::Running);

        ::kill(pid_t(First.Process().processId()), SIGCONT);
        Second.Stop();
        First.Stop();
    }

    // Eight starts at once, one file each: every file ends up open in a window, whichever editor
    // became the first.
    void eightSimultaneousStartsOpenEveryFile()
    {
        QStringList Files;
        std::vector<std::unique_ptr<CEditor>> Editors;
        for (int i = 0; i < 8; ++i)
        {
            Files << MakeFile(QStringLiteral("start %1.fsh").arg(i));
            Editors.push_back(std::make_unique<CEditor>(m_Temp, m_Config));
        }
        for (int i = 0; i < 8; ++i)
            Editors[i]->Start({Files[i]});

        QStringList Opened;
        QElapsedTimer Timer;
        Timer.start();
        while (Timer.elapsed() < 30000)
        {
            Opened.clear();
            for (auto& pEditor : Editors)
                Opened << pEditor->Opened();
            bool bAll = true;
            for (const QString& File : Files)
                bAll = bAll && Opened.contains(File);
            if (bAll)
                break;
            QTest::qWait(50);
        }
        for (const QString& File : Files)
            QVERIFY2(Opened.contains(File),
                     qPrintable(File + QStringLiteral(" was not opened; opened: ") + Opened.join(", ")));
        // Every editor that did not open a window has ended.
        for (auto& pEditor : Editors)
            if (pEditor->Opened().isEmpty())
                QTRY_COMPARE_WITH_TIMEOUT(pEditor->Process().state(), QProcess::NotRunning, 15000);
    }
};

QTEST_GUILESS_MAIN(TestFaultsInstance)
#include "tst_faults_instance.moc"
