// Compilers that cannot run away: a compiler that only grows is stopped at the memory limit, one
// that never ends at the time limit, each with the reason told, and no compiler outlives a parent
// that is killed outright while it waits for it.

#include <QDir>
#include <QElapsedTimer>
#include <QProcess>
#include <QTemporaryDir>
#include <QTest>
#include <QThread>

#include <csignal>
#include <sys/wait.h>

#include "../compile/compiletestsupport.h"
#include "compile/commandrunner.h"

namespace
{
QString Fixture(const QString& Name)
{
    return QDir(QFileInfo(ScriptedCompilerPath()).absolutePath()).filePath(Name);
}

pid_t PidFrom(const QString& Path)
{
    return pid_t(TestFiles::ReadBytes(Path).trimmed().toLong());
}

const char kFailed[] = "ERROR: Failed to execute command line\n";
} // namespace

class TestFaultsRunner : public QObject
{
    Q_OBJECT

private slots:
    void initTestCase()
    {
        for (const QString& Name : {QStringLiteral("faults_memoryhog"), QStringLiteral("faults_runnerparent")})
            QVERIFY2(QFileInfo(Fixture(Name)).isExecutable(), qPrintable(Fixture(Name)));
    }

    // Each limit stops its child, says which one it was, ends the run as a time-out always has,
    // and leaves no process behind.
    void limitsStopTheChild_data()
    {
        QTest::addColumn<bool>("Memory");
        QTest::addColumn<int>("Reason");
        QTest::newRow("memory limit") << true << int(CCommandRunner::eStopMemoryLimit);
        QTest::newRow("time limit") << false << int(CCommandRunner::eStopTimeLimit);
    }
    void limitsStopTheChild()
    {
        QFETCH(bool, Memory);
        QFETCH(int, Reason);
        QTemporaryDir Dir;
        const QString PidFile = Dir.filePath(QStringLiteral("pid"));
        CCommandRunner Runner;
        QStringList Arguments;
        if (Memory)
        {
            // Far below what the grower reaches, far above what a starting process needs.
            Runner.SetMemoryLimit(64);
            Arguments << Fixture(QStringLiteral("faults_memoryhog")) << PidFile;
        }
        else
        {
            Runner.SetMemoryLimit(2048);
            Runner.SetTimeout(300);
            Arguments << ScriptedCompilerPath() << QStringLiteral("--pidfile") << PidFile << QStringLiteral("--hang");
        }
        CORVTString Output;
        QCOMPARE(Runner.RunArguments(Arguments, Output), eCompileNotRun);
        QCOMPARE(int(Runner.LastStopReason()), Reason);
        QCOMPARE(QByteArray(Output.c_str()), QByteArray(kFailed));
        const pid_t Child = PidFrom(PidFile);
        QVERIFY(Child > 0);
        QVERIFY(!ProcessExists(Child)); // killed and reaped

        // The next run starts without a reason.
        CORVTString Next;
        QCOMPARE(Runner.RunArguments({ScriptedCompilerPath(), QStringLiteral("--out"), QStringLiteral("ok")}, Next),
                 eCompileSuccess);
        QCOMPARE(int(Runner.LastStopReason()), int(CCommandRunner::eStopNone));
    }

    // The parent is killed with SIGKILL while its compiler (and the run) is under way: the
    // parent-death signal ends the compiler too.
    void noCompilerOutlivesAKilledParent()
    {
        QTemporaryDir Dir;
        const QString PidFile = Dir.filePath(QStringLiteral("pid"));
        QProcess Parent;
        Parent.start(Fixture(QStringLiteral("faults_runnerparent")),
                     {ScriptedCompilerPath(), QStringLiteral("--pidfile"), PidFile, QStringLiteral("--hang")});
        QVERIFY(Parent.waitForStarted(10000));
        QTRY_VERIFY_WITH_TIMEOUT(PidFrom(PidFile) > 0, 10000);
        const pid_t Child = PidFrom(PidFile);
        QVERIFY(ProcessRuns(Child));

        QCOMPARE(::kill(pid_t(Parent.processId()), SIGKILL), 0);
        QVERIFY(Parent.waitForFinished(10000));
        QCOMPARE(Parent.exitStatus(), QProcess::CrashExit);
        QTRY_VERIFY_WITH_TIMEOUT(!ProcessRuns(Child), 10000);
    }
};

QTEST_GUILESS_MAIN(TestFaultsRunner)
#include "tst_faults_runner.moc"
