// No compiler outlives the program that started it. The real editor (offscreen, in a home of the
// test's own) is ended with SIGTERM, SIGHUP or SIGINT while its background compile runs a compiler
// that never finishes; `orvcheck` is killed outright with SIGKILL while its compile runs. Each time
// the compiler and its whole process group must be gone.

#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QProcess>
#include <QRegularExpression>
#include <QTemporaryDir>
#include <QTest>

#include <csignal>
#include <cerrno>
#include <unistd.h>

#include "../compile/compiletestsupport.h"
#include "compile/compilercatalogue.h"
#include "prefs/orvpreferences.h"
#include "prefs/settings.h"
#include "privatehome.h"

namespace
{
const QString kTitle = QStringLiteral("ORVShaderEditor 2.0");

QString BinDir()
{
    const QString Dir = qEnvironmentVariable("ORV_BIN_DIR");
    return Dir.isEmpty() ? QStringLiteral(ORV_DEFAULT_BIN_DIR) : Dir;
}

QString ReferenceCompilerPath()
{
    return QDir(BinDir()).filePath(QStringLiteral("glslcompiler_lark1"));
}

// "pid (name) state ppid pgrp ...": the fields after the name's closing parenthesis.
QList<QByteArray> StatFields(pid_t Pid)
{
    const QByteArray Stat = TestFiles::ReadBytes(QStringLiteral("/proc/%1/stat").arg(Pid));
    const qsizetype iClose = Stat.lastIndexOf(')');
    return iClose < 0 ? QList<QByteArray>() : Stat.mid(iClose + 2).split(' ');
}

pid_t GroupOf(pid_t Pid)
{
    const QList<QByteArray> Fields = StatFields(Pid);
    return Fields.size() > 2 ? pid_t(Fields[2].toLong()) : 0;
}

bool GroupExists(pid_t Group)
{
    return Group > 0 && (::kill(-Group, 0) == 0 || errno == EPERM);
}

// A running child of Parent whose program is Program and whose resident size is above iMiB, or 0.
pid_t GrowingChild(pid_t Parent, const QString& Program, int iMiB)
{
    const QString Wanted = QFileInfo(Program).canonicalFilePath();
    for (const QString& Entry : QDir(QStringLiteral("/proc")).entryList(QDir::Dirs | QDir::NoDotAndDotDot))
    {
        bool bNumber = false;
        const pid_t Pid = pid_t(Entry.toInt(&bNumber));
        if (!bNumber)
            continue;
        const QList<QByteArray> Fields = StatFields(Pid);
        if (Fields.size() < 3 || Fields[0] == "Z" || pid_t(Fields[1].toLong()) != Parent)
            continue;
        if (QFileInfo(QStringLiteral("/proc/%1/exe").arg(Pid)).canonicalFilePath() != Wanted)
            continue;
        // e.g. "VmRSS:\t  125060 kB"
        static const QRegularExpression Resident(QStringLiteral("VmRSS:\\s*(\\d+) kB"));
        const QRegularExpressionMatch Match =
            Resident.match(QString::fromLatin1(TestFiles::ReadBytes(QStringLiteral("/proc/%1/status").arg(Pid))));
        if (Match.hasMatch() && Match.captured(1).toLongLong() > qint64(iMiB) * 1024)
            return Pid;
    }
    return 0;
}

// A home of the editor's own: settings with the given compiler chosen and the about box off.
class CHome
{
public:
    explicit CHome(const QString& Compiler)
    {
        for (const char* pName : {"config", "state", "runtime", "tmp", "work"})
            QDir().mkpath(Path(pName));
        QFile::setPermissions(Path("runtime"), QFile::ReadOwner | QFile::WriteOwner | QFile::ExeOwner);
        m_Environment = QProcessEnvironment::systemEnvironment();
        m_Environment.insert(QStringLiteral("HOME"), m_Dir.path());
        m_Environment.insert(QStringLiteral("XDG_CONFIG_HOME"), Path("config"));
        m_Environment.insert(QStringLiteral("XDG_STATE_HOME"), Path("state"));
        m_Environment.insert(QStringLiteral("XDG_RUNTIME_DIR"), Path("runtime"));
        m_Environment.insert(QStringLiteral("TMPDIR"), Path("tmp"));
        m_Environment.insert(QStringLiteral("QT_QPA_PLATFORM"), QStringLiteral("offscreen"));
        m_Environment.insert(QStringLiteral("ORV_SCRIPTED_LOG"), Path("compiler.log"));
        m_Environment.remove(QStringLiteral("SESSION_MANAGER"));

        // The preference file is written the way the editor writes it.
        const QByteArray SavedConfig = qgetenv("XDG_CONFIG_HOME");
        qputenv("XDG_CONFIG_HOME", QFile::encodeName(Path("config")));
        {
            CORVPreferences Preferences(Settings::ApplicationName, Settings::ApplicationScope);
            CORVTString Error;
            Preferences.Load(Error, false);
            Preferences.SetBool((kTitle + QLatin1String(Settings::Keys::ShowSplashSuffix)).toUtf8().constData(), false);
            Preferences.SetString(Settings::Keys::GLSLESPath, QFile::encodeName(Compiler).constData());
            Preferences.SetInt(Settings::Keys::CompilerSelection, kCustomCompilerIndex);
            Preferences.Save(true);
        }
        qputenv("XDG_CONFIG_HOME", SavedConfig);
    }

    QString Path(const char* pName) const { return m_Dir.filePath(QLatin1String(pName)); }
    const QProcessEnvironment& Environment() const { return m_Environment; }

private:
    QTemporaryDir m_Dir;
    QProcessEnvironment m_Environment;
};

// A process of the test, killed if a check failed while it ran.
class CChild
{
public:
    CChild(const QProcessEnvironment& Environment)
    {
        m_Process.setProcessEnvironment(Environment);
        m_Process.setProcessChannelMode(QProcess::MergedChannels);
    }
    ~CChild()
    {
        if (m_Process.state() != QProcess::NotRunning)
        {
            m_Process.kill();
            m_Process.waitForFinished(10000);
        }
    }
    QProcess& Process() { return m_Process; }
    pid_t Pid() const { return pid_t(m_Process.processId()); }
    QString Output()
    {
        m_Output += QString::fromLocal8Bit(m_Process.readAll());
        return m_Output;
    }

private:
    QProcess m_Process;
    QString m_Output;
};

// Waits until the compiler has gone with its process group; the message says what was left.
bool CompilerGone(pid_t Compiler, pid_t Group, QString& Left)
{
    const bool bGone = QTest::qWaitFor([&] { return !ProcessRuns(Compiler) && !GroupExists(Group); }, 10000);
    if (!bGone)
        Left = QStringLiteral("compiler %1 (group %2) is still there").arg(Compiler).arg(Group);
    return bGone;
}
} // namespace

class TestFaultsOrphans : public QObject
{
    Q_OBJECT

private slots:
    void initTestCase()
    {
        for (const QString& Program :
             {QDir(BinDir()).filePath(QStringLiteral("ORVShaderEditor")),
              QDir(BinDir()).filePath(QStringLiteral("orvcheck")), ReferenceCompilerPath(), ScriptedCompilerPath()})
            QVERIFY2(QFileInfo(Program).isExecutable(), qPrintable(Program));
    }

    // The editor ended by a signal stops its compiler, whether it waits on its output or grows
    // without end, and exits 0.
    void editorEndedBySignalLeavesNoCompiler_data()
    {
        QTest::addColumn<int>("signal");
        QTest::addColumn<bool>("reference");
        QTest::newRow("SIGTERM, a compiler that never closes its output") << SIGTERM << false;
        QTest::newRow("SIGHUP, a compiler that never closes its output") << SIGHUP << false;
        QTest::newRow("SIGINT, a compiler that never closes its output") << SIGINT << false;
        QTest::newRow("SIGTERM, the reference compiler on doubling macros") << SIGTERM << true;
    }
    void editorEndedBySignalLeavesNoCompiler()
    {
        QFETCH(int, signal);
        QFETCH(bool, reference);
        CHome Home(reference ? ReferenceCompilerPath() : ScriptedCompilerPath());
        const QString Shader = QDir(Home.Path("work")).filePath(QStringLiteral("busy.frag"));
        const QByteArray Text =
            reference ? TestFiles::ReadBytes(QStringLiteral(ORV_FAULTS_FIXTURES "/doubling.frag"))
                      : QByteArray("precision mediump float;\n#pragma script hang\nvoid main() { gl_FragColor = "
                                   "vec4(1.0); }\n");
        QVERIFY(!Text.isEmpty());
        QVERIFY(TestFiles::WriteBytes(Shader, Text));

        CChild Editor(Home.Environment());
        Editor.Process().setWorkingDirectory(Home.Path("work"));
        Editor.Process().start(QDir(BinDir()).filePath(QStringLiteral("ORVShaderEditor")), {Shader});
        QVERIFY(Editor.Process().waitForStarted(10000));

        // The background compile of the opened file: the scripted compiler's run with arguments,
        // or the reference compiler once it has grown well past its start.
        pid_t Compiler = 0;
        QVERIFY2(QTest::qWaitFor(
                     [&] {
                         if (reference)
                             Compiler = GrowingChild(Editor.Pid(), ReferenceCompilerPath(), 100);
                         else if (!LoggedCompilePids(Home.Path("compiler.log")).isEmpty())
                             Compiler = LoggedCompilePids(Home.Path("compiler.log")).first();
                         return Compiler != 0 || Editor.Process().state() == QProcess::NotRunning;
                     },
                     60000),
                 qPrintable(Editor.Output()));
        QVERIFY2(Compiler > 0 && ProcessRuns(Compiler), qPrintable(Editor.Output()));
        const pid_t Group = GroupOf(Compiler);
        QCOMPARE(Group, Compiler); // a group of its own, apart from the editor's

        QCOMPARE(::kill(Editor.Pid(), signal), 0);
        QVERIFY2(Editor.Process().waitForFinished(30000), qPrintable(Editor.Output()));
        QVERIFY2(Editor.Process().exitStatus() == QProcess::NormalExit && Editor.Process().exitCode() == 0,
                 qPrintable(QStringLiteral("exit status %1, code %2:\n")
                                .arg(Editor.Process().exitStatus())
                                .arg(Editor.Process().exitCode()) +
                            Editor.Output()));
        QString Left;
        QVERIFY2(CompilerGone(Compiler, Group, Left), qPrintable(Left));
        QCOMPARE(QDir(Home.Path("tmp")).entryList({QStringLiteral("ORVShaderEditor-*")}, QDir::Dirs), QStringList());
    }

    // orvcheck killed outright cannot clean up: the parent-death signal ends its compiler.
    void killedOrvcheckLeavesNoCompiler()
    {
        QTemporaryDir Work;
        const QString Shader = Work.filePath(QStringLiteral("hang.frag"));
        QVERIFY(TestFiles::WriteBytes(
            Shader, "precision mediump float;\n#pragma script hang\nvoid main() { gl_FragColor = vec4(1.0); }\n"));
        const QString Log = Work.filePath(QStringLiteral("compiler.log"));
        QProcessEnvironment Environment = QProcessEnvironment::systemEnvironment();
        Environment.insert(QStringLiteral("ORV_SCRIPTED_LOG"), Log);

        CChild Check(Environment);
        Check.Process().start(QDir(BinDir()).filePath(QStringLiteral("orvcheck")),
                              {QStringLiteral("--compiler"), ScriptedCompilerPath(), Shader});
        QVERIFY(Check.Process().waitForStarted(10000));
        // The probe of the compiler's options runs first; the compile is the run with arguments.
        QVERIFY2(
            QTest::qWaitFor(
                [&] { return !LoggedCompilePids(Log).isEmpty() || Check.Process().state() == QProcess::NotRunning; },
                30000),
            qPrintable(Check.Output()));
        const QList<pid_t> Compiles = LoggedCompilePids(Log);
        QVERIFY2(!Compiles.isEmpty(), qPrintable(Check.Output()));
        const pid_t Compiler = Compiles.first();
        QVERIFY(ProcessRuns(Compiler));
        const pid_t Group = GroupOf(Compiler);
        QCOMPARE(Group, Compiler);

        QCOMPARE(::kill(Check.Pid(), SIGKILL), 0);
        QVERIFY(Check.Process().waitForFinished(10000));
        QCOMPARE(Check.Process().exitStatus(), QProcess::CrashExit);
        QString Left;
        QVERIFY2(CompilerGone(Compiler, Group, Left), qPrintable(Left));
    }
};

ORV_TEST_GUILESS_MAIN(TestFaultsOrphans)
#include "tst_faults_orphans.moc"
