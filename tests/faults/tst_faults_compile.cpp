// Fault injection around the compilers: compilers that flood their output, never close it, or
// ignore SIGTERM and start children; bursts of edits; quitting while compiles run; where the
// compile files live; and paths that would change meaning if anything split or interpreted them.
// Everything runs through the real compile controller, its worker thread and real processes.

#include <QDir>
#include <QFileInfo>
#include <QProcess>
#include <QSignalSpy>
#include <QTemporaryDir>
#include <QTest>

#include <memory>
#include <sys/stat.h>
#include <unistd.h>

#include "../compile/compiletestsupport.h"
#include "compile/commandrunner.h"
#include "compile/compiler.h"
#include "compile/compilercatalogue.h"
#include "compile/shadereditcontroller.h"
#include "privatehome.h"

namespace
{
const CORVTHash kPanel(4242u);
const CORVTHash kOtherPanel(4343u);

CORVTString Eight(const QString& Text)
{
    return CORVTString(Text.toLocal8Bit().constData());
}

QString StubbornCompilerPath()
{
    return QDir(QFileInfo(ScriptedCompilerPath()).absolutePath()).filePath(QStringLiteral("faults_stubborncompiler"));
}

void UseCompiler(CShaderEditController& Controller, const QString& Path)
{
    Settings::SCompiler Compiler = Controller.GetCompilerSettings();
    Compiler.GLSLESPath = Eight(Path);
    Compiler.CompilerSelection = kCustomCompilerIndex;
    Controller.SetCompilerSettings(Compiler, Settings::eCompilerGLSLESPath | Settings::eCompilerSelection);
}

QList<pid_t> PidsIn(const QString& Path)
{
    QList<pid_t> Pids;
    for (const QByteArray& Line : TestFiles::ReadBytes(Path).split('\n'))
        if (!Line.trimmed().isEmpty())
            Pids.append(pid_t(Line.trimmed().toLong()));
    return Pids;
}

QString BinDir()
{
    const QString Dir = qEnvironmentVariable("ORV_BIN_DIR");
    return Dir.isEmpty() ? QStringLiteral(ORV_DEFAULT_BIN_DIR) : Dir;
}

QString FixturePath(const QString& Name)
{
    return QDir(QStringLiteral(ORV_FAULTS_FIXTURES)).filePath(Name);
}

struct SChild
{
    pid_t Pid = 0;
    pid_t Group = 0;
};

// The running children of this process whose program is Program, read from /proc.
QList<SChild> ChildrenRunning(const QString& Program)
{
    QList<SChild> Children;
    const QString Wanted = QFileInfo(Program).canonicalFilePath();
    for (const QString& Entry : QDir(QStringLiteral("/proc")).entryList(QDir::Dirs | QDir::NoDotAndDotDot))
    {
        bool bNumber = false;
        const pid_t Pid = pid_t(Entry.toInt(&bNumber));
        if (!bNumber)
            continue;
        // "pid (name) state ppid pgrp ...": the fields after the name's closing parenthesis.
        const QByteArray Stat = TestFiles::ReadBytes(QStringLiteral("/proc/%1/stat").arg(Pid));
        const QList<QByteArray> Fields = Stat.mid(Stat.lastIndexOf(')') + 2).split(' ');
        if (Fields.size() < 3 || Fields[0] == "Z" || pid_t(Fields[1].toLong()) != ::getpid())
            continue;
        if (QFileInfo(QStringLiteral("/proc/%1/exe").arg(Pid)).canonicalFilePath() == Wanted)
            Children.append({Pid, pid_t(Fields[2].toLong())});
    }
    return Children;
}

bool GroupExists(pid_t Group)
{
    return Group > 0 && (::kill(-Group, 0) == 0 || errno == EPERM);
}

// The editor's private compile folders inside the temporary folder, and everything else there.
QStringList PrivateFolders()
{
    return QDir::temp().entryList({QStringLiteral("ORVShaderEditor-*")}, QDir::Dirs | QDir::NoDotAndDotDot);
}
} // namespace

class TestFaultsCompile : public QObject
{
    Q_OBJECT

    QTemporaryDir m_Work;
    QString m_Log;
    QString m_PidFile;

private slots:
    void initTestCase()
    {
        QVERIFY(m_Work.isValid());
        m_Log = m_Work.filePath(QStringLiteral("compiler.log"));
        m_PidFile = m_Work.filePath(QStringLiteral("stubborn.pids"));
        qputenv("ORV_SCRIPTED_LOG", QFile::encodeName(m_Log));
        qputenv("ORV_FAULTS_PIDFILE", QFile::encodeName(m_PidFile));
        QVERIFY2(QFileInfo(StubbornCompilerPath()).isExecutable(), qPrintable(StubbornCompilerPath()));
    }

    void init()
    {
        QFile::remove(m_Log);
        QFile::remove(m_PidFile);
    }

    void cleanup() { QTRY_COMPARE(CCompiler::LiveJobCount(), 0); }

    // A compiler that will not end by itself is ended by the panel's next edit, and so is every
    // process it started; the next text still gets its result.
    void misbehavingCompilerEndsOnTheNextEdit_data()
    {
        QTest::addColumn<bool>("stubborn");
        QTest::addColumn<QString>("text");
        QTest::newRow("floods 100 MB, then keeps its output open")
            << false << QStringLiteral("#pragma script flood 104857600\n#pragma script hang\n");
        QTest::newRow("never closes its output") << false << QStringLiteral("#pragma script hang\n");
        QTest::newRow("ignores SIGTERM and starts a child") << true << QStringLiteral("stubborn\n");
    }

    void misbehavingCompilerEndsOnTheNextEdit()
    {
        QFETCH(bool, stubborn);
        QFETCH(QString, text);
        CShaderEditController Controller;
        UseCompiler(Controller, stubborn ? StubbornCompilerPath() : ScriptedCompilerPath());
        Controller.OnPanelChanged(kPanel); // the docks show the current document's results
        QSignalSpy Output(&Controller, &CShaderEditController::CompileOutputChanged);
        auto Edit = [&](const QString& Text) {
            Controller.OnCancelCompile(kPanel);
            Controller.OnCompilePanel(kPanel, Text, eDocGLSLESFragment, eCompileInvocationBackground);
        };

        Edit(text);
        QList<pid_t> Started;
        if (stubborn)
        {
            QTRY_COMPARE_WITH_TIMEOUT(PidsIn(m_PidFile).size(), 2, 10000); // the compiler and its child
            Started = PidsIn(m_PidFile);
        }
        else
        {
            QTRY_COMPARE_WITH_TIMEOUT(LoggedCompilePids(m_Log).size(), 1, 10000);
            Started = LoggedCompilePids(m_Log);
        }
        for (pid_t Pid : Started)
            QVERIFY(ProcessRuns(Pid));

        Edit(stubborn ? QStringLiteral("fine\n") : QStringLiteral("void main() {}\n"));
        for (pid_t Pid : Started)
            QTRY_VERIFY2_WITH_TIMEOUT(!ProcessRuns(Pid),
                                      qPrintable(QStringLiteral("process %1 outlived its compile").arg(Pid)), 10000);
        QTRY_COMPARE_WITH_TIMEOUT(Output.size(), 1, 10000);
        QVERIFY2(Output[0][0].toString().contains(QStringLiteral("Compile succeeded")),
                 qPrintable(Output[0][0].toString()));
        QTRY_COMPARE(Controller.GetRegisteredJobCount(), 0);
    }

    // Quitting (the controller going away with the window) ends compilers that would never end,
    // their children included, delivers nothing and leaves no compile file behind.
    void quittingWhileCompilesRunLeavesNothing()
    {
        auto pController = std::make_unique<CShaderEditController>();
        UseCompiler(*pController, StubbornCompilerPath());
        pController->OnPanelChanged(kPanel);
        QSignalSpy Output(pController.get(), &CShaderEditController::CompileOutputChanged);
        pController->OnCompilePanel(kPanel, QStringLiteral("stubborn\n"), eDocGLSLESFragment,
                                    eCompileInvocationBackground);
        pController->OnCompilePanel(kOtherPanel, QStringLiteral("stubborn too\n"), eDocGLSLESFragment,
                                    eCompileInvocationBackground);
        QTRY_COMPARE_WITH_TIMEOUT(PidsIn(m_PidFile).size(), 2, 10000); // one job at a time on the worker
        const QList<pid_t> Started = PidsIn(m_PidFile);
        QCOMPARE(PrivateFolders().size(), 1);

        pController.reset();
        for (pid_t Pid : Started)
            QTRY_VERIFY2_WITH_TIMEOUT(!ProcessRuns(Pid),
                                      qPrintable(QStringLiteral("process %1 outlived the editor").arg(Pid)), 10000);
        QCOMPARE(CCompiler::LiveJobCount(), 0);
        QCOMPARE(Output.size(), 0);
        QCOMPARE(PrivateFolders(), QStringList());
        QStringList Left = QDir::temp().entryList(QDir::AllEntries | QDir::NoDotAndDotDot | QDir::Hidden);
        Left.removeAll(QFileInfo(m_Work.path()).fileName());
        QCOMPARE(Left, QStringList());
    }

    // Typing fast: two hundred edits in a row give exactly one result, the one for the last text,
    // and leave no job, process or compile file behind.
    void burstOfEditsGivesOneResultForTheLastText()
    {
        CShaderEditController Controller;
        UseCompiler(Controller, ScriptedCompilerPath());
        Controller.OnPanelChanged(kPanel); // the docks show the current document's results
        QSignalSpy Output(&Controller, &CShaderEditController::CompileOutputChanged);
        for (int i = 0; i < 200; ++i)
        {
            Controller.OnCancelCompile(kPanel);
            Controller.OnCompilePanel(kPanel, QStringLiteral("void main() {}\n#pragma script echo edit %1\n").arg(i),
                                      eDocGLSLESFragment, eCompileInvocationBackground);
        }
        QTRY_COMPARE_WITH_TIMEOUT(Output.size(), 1, 20000);
        QTRY_COMPARE(Controller.GetRegisteredJobCount(), 0);
        QTRY_COMPARE(CCompiler::LiveJobCount(), 0);
        const QString Log = Output[0][0].toString();
        QVERIFY2(Log.contains(QStringLiteral("\nedit 199\n")), qPrintable(Log));
        QVERIFY2(!Log.contains(QStringLiteral("edit 198")), qPrintable(Log));
        QTest::qWait(200); // nothing else may follow; a late result would arrive within this turn
        QCOMPARE(Output.size(), 1);
        for (pid_t Pid : LoggedPids(m_Log))
            QTRY_VERIFY(!ProcessRuns(Pid));
        const QStringList Folders = PrivateFolders();
        for (const QString& Folder : Folders)
            QCOMPARE(QDir(QDir::temp().filePath(Folder)).entryList(QDir::Files | QDir::Hidden), QStringList());
    }

    // What a compiler writes without end is not kept without end: a 100 MB flood still compiles
    // and gives a log of bounded size.
    void floodedLogStaysBounded()
    {
        CShaderEditController Controller;
        UseCompiler(Controller, ScriptedCompilerPath());
        Controller.OnPanelChanged(kPanel); // the docks show the current document's results
        QSignalSpy Output(&Controller, &CShaderEditController::CompileOutputChanged);
        Controller.OnCompilePanel(kPanel, QStringLiteral("void main() {}\n#pragma script flood 104857600\n"),
                                  eDocGLSLESFragment, eCompileInvocationBackground);
        QTRY_COMPARE_WITH_TIMEOUT(Output.size(), 1, 60000);
        QVERIFY2(Output[0][0].toString().size() < 32 * 1024 * 1024,
                 qPrintable(QStringLiteral("a log of %1 characters").arg(Output[0][0].toString().size())));
    }

    // The compile files of the editor live only in its private folder (mode 0700, owned by us)
    // inside the temporary folder, never loose in the shared folder itself.
    void compileFilesStayInThePrivateFolder()
    {
        CShaderEditController Controller;
        UseCompiler(Controller, ScriptedCompilerPath());
        Controller.OnPanelChanged(kPanel); // the docks show the current document's results
        QSignalSpy Output(&Controller, &CShaderEditController::CompileOutputChanged);
        Controller.OnCompilePanel(kPanel, QStringLiteral("void main() {}\n#pragma script hang\n"), eDocGLSLESFragment,
                                  eCompileInvocationBackground);
        QTRY_COMPARE_WITH_TIMEOUT(LoggedCompilePids(m_Log).size(), 1, 10000);

        // While the compiler runs: its input is in a private folder of ours.
        QList<QStringList> Runs;
        for (const QStringList& Run : LoggedArguments(m_Log))
            if (!Run.isEmpty())
                Runs.append(Run);
        QCOMPARE(Runs.size(), 1);
        const QFileInfo Input(Runs[0][0]);
        const QString Folder = Input.absolutePath();
        QCOMPARE(QFileInfo(Folder).absolutePath(), QFileInfo(QDir::tempPath()).absoluteFilePath());
        struct stat Info;
        QCOMPARE(::stat(QFile::encodeName(Folder).constData(), &Info), 0);
        QVERIFY(S_ISDIR(Info.st_mode));
        QCOMPARE(int(Info.st_mode & 07777), 0700);
        QCOMPARE(Info.st_uid, ::getuid());
        QCOMPARE(QDir::temp().entryList(QDir::Files | QDir::Hidden | QDir::System), QStringList());
        QCOMPARE(::stat(QFile::encodeName(Input.absoluteFilePath()).constData(), &Info), 0);
        QCOMPARE(int(Info.st_mode & 077), 0);

        Controller.OnCancelCompile(kPanel);
        QTRY_COMPARE(CCompiler::LiveJobCount(), 0);
        QCOMPARE(QDir(Folder).entryList(QDir::Files | QDir::Hidden), QStringList());
    }

    // A path the user chose reaches the compiler as one argument, exactly as it is: the command
    // line is split by the quoting rules only and never handed to a shell.
    void pathsReachTheCompilerUnchanged_data()
    {
        QTest::addColumn<QString>("name");
        QTest::newRow("spaces") << QStringLiteral("my shader  file.fsh");
        QTest::newRow("double quotes") << QStringLiteral("say \"hi\".fsh");
        QTest::newRow("single quotes") << QStringLiteral("it's.fsh");
        QTest::newRow("semicolon") << QStringLiteral("a; touch INJECTED.fsh");
        QTest::newRow("command substitution") << QStringLiteral("$(touch INJECTED).fsh");
        QTest::newRow("backquotes and variables") << QStringLiteral("`touch INJECTED` $HOME.fsh");
        QTest::newRow("leading dash") << QStringLiteral("-rf.fsh");
    }

    void pathsReachTheCompilerUnchanged()
    {
        QFETCH(QString, name);
        QTemporaryDir Folder;
        QVERIFY(Folder.isValid());
        const QString Input = Folder.filePath(name);
        QVERIFY(TestFiles::WriteBytes(Input, "void main() {}\n"));
        const QString OutputBase = Folder.filePath(QStringLiteral("out ") + name);

        const CORVTString CommandLine =
            BuildCommandLine(Eight(ScriptedCompilerPath()), Eight(Input), Eight(OutputBase), 0, false);
        CCommandRunner Runner;
        Runner.SetTimeout(10000);
        CORVTString Output;
        const QString Before = QDir::currentPath();
        QDir::setCurrent(Folder.path());
        const ECompileStatus eStatus = Runner.RunCommandLine(CommandLine, Output);
        QDir::setCurrent(Before);
        QCOMPARE(int(eStatus), int(eCompileSuccess));
        const QList<QStringList> Runs = LoggedArguments(m_Log);
        QCOMPARE(Runs.size(), 1);
        QCOMPARE(Runs[0].value(0), Input);
        QCOMPARE(Runs[0].value(1), OutputBase);
        QCOMPARE(Runs[0].size(), 2);
        QVERIFY(!QFileInfo::exists(Folder.filePath(QStringLiteral("INJECTED"))));
        QVERIFY(!QFileInfo::exists(Folder.filePath(QStringLiteral("INJECTED.fsh"))));
    }

    // An effect file whose FILE names something that is not a regular file: the compile log says
    // which file could not be loaded, at once; nothing waits on a pipe or reads a device for ever.
    void effectFileNamingSpecialFiles_data()
    {
        QTest::addColumn<QString>("kind");
        QTest::newRow("fifo without a writer") << QStringLiteral("fifo");
        QTest::newRow("endless device") << QStringLiteral("/dev/zero");
        QTest::newRow("terminal device") << QStringLiteral("/dev/tty");
        QTest::newRow("folder") << QStringLiteral("folder");
    }

    void effectFileNamingSpecialFiles()
    {
        QFETCH(QString, kind);
        QTemporaryDir Folder;
        QVERIFY(Folder.isValid());
        QString Path = kind;
        if (kind == QLatin1String("fifo"))
        {
            Path = Folder.filePath(QStringLiteral("pipe.vsh"));
            QCOMPARE(::mkfifo(QFile::encodeName(Path).constData(), 0600), 0);
        }
        else if (kind == QLatin1String("folder"))
            Path = Folder.path();

        CShaderEditController Controller;
        UseCompiler(Controller, ScriptedCompilerPath());
        Controller.OnPanelChanged(kPanel); // the docks show the current document's results
        QSignalSpy Output(&Controller, &CShaderEditController::CompileOutputChanged);
        const QString Effect =
            QStringLiteral("[VERTEXSHADER]\nNAME v\nFILE %1\n[/VERTEXSHADER]\n"
                           "[FRAGMENTSHADER]\nNAME f\n[GLSL_CODE]\nvoid main() {}\n[/GLSL_CODE]\n[/FRAGMENTSHADER]\n"
                           "[EFFECT]\nNAME e\nVERTEXSHADER v\nFRAGMENTSHADER f\n[/EFFECT]\n")
                .arg(Path);
        Controller.OnCompilePanel(kPanel, Effect, eDocOEFGLSLES, eCompileInvocationBackground);
        QTRY_COMPARE_WITH_TIMEOUT(Output.size(), 1, 10000);
        const QString Log = Output[0][0].toString();
        QVERIFY2(Log.contains(QStringLiteral("Error loading file '%1'").arg(Path)), qPrintable(Log));
        QTRY_COMPARE(Controller.GetRegisteredJobCount(), 0);
    }

    // A shader whose macros double at every step makes the reference compiler grow without end:
    // the compile is stopped at the memory limit of the compiler settings, the log says so, and
    // neither the compiler nor anything of its process group is left.
    void doublingMacrosStopAtTheMemoryLimit()
    {
        const QString Compiler = QDir(BinDir()).filePath(QStringLiteral("glslcompiler_lark1"));
        QVERIFY2(QFileInfo(Compiler).isExecutable(), qPrintable(Compiler));
        const QByteArray Shader = TestFiles::ReadBytes(FixturePath(QStringLiteral("doubling.frag")));
        QVERIFY(Shader.contains("#define D60 (D59 + D59)"));

        CShaderEditController Controller;
        UseCompiler(Controller, Compiler);
        Settings::SCompiler Limits = Controller.GetCompilerSettings();
        Limits.MemoryLimitMiB = 256;
        Limits.TimeLimitSeconds = 600; // only the memory limit may end it
        Controller.SetCompilerSettings(Limits, Settings::eCompilerMemoryLimit | Settings::eCompilerTimeLimit);
        QCOMPARE(Controller.GetCompilerSettings().MemoryLimitMiB, 256);
        Controller.OnPanelChanged(kPanel);
        QSignalSpy Output(&Controller, &CShaderEditController::CompileOutputChanged);
        Controller.OnCompilePanel(kPanel, QString::fromUtf8(Shader), eDocGLSLESFragment, eCompileInvocationBackground);

        // The compiler runs and grows; at the rate it grows it is seen long before the limit.
        QList<SChild> Running;
        QTRY_VERIFY_WITH_TIMEOUT(!(Running = ChildrenRunning(Compiler)).isEmpty() || !Output.isEmpty(), 30000);
        QTRY_COMPARE_WITH_TIMEOUT(Output.size(), 1, 120000);
        const QString Log = Output[0][0].toString();
        QVERIFY2(Log.contains(QStringLiteral("Compile stopped: it needed more than 256 MiB")), qPrintable(Log));
        QVERIFY2(!Log.contains(QStringLiteral("Compile stopped after")), qPrintable(Log));
        QVERIFY2(!Running.isEmpty(), "the compiler was never seen running");
        for (const SChild& Child : Running)
        {
            QTRY_VERIFY2_WITH_TIMEOUT(!ProcessExists(Child.Pid),
                                      qPrintable(QStringLiteral("compiler %1 outlived its compile").arg(Child.Pid)),
                                      10000);
            QTRY_VERIFY2_WITH_TIMEOUT(
                !GroupExists(Child.Group),
                qPrintable(QStringLiteral("process group %1 outlived its compile").arg(Child.Group)), 10000);
        }
        QCOMPARE(ChildrenRunning(Compiler).size(), 0);
        QTRY_COMPARE(Controller.GetRegisteredJobCount(), 0);
    }

    void cleanupTestCase()
    {
        qunsetenv("ORV_SCRIPTED_LOG");
        qunsetenv("ORV_FAULTS_PIDFILE");
    }
};

ORV_TEST_GUILESS_MAIN(TestFaultsCompile)
#include "tst_faults_compile.moc"
