// Figures of the compile pipeline, each against a reference measured in the same run:
//
// 1. The editor's own share of a background compile: from the compile a text change in a real
//    edit panel starts (after the typing pause) to CompileCycleCountChanged, minus the time of
//    running the same compiler process directly with posix_spawn (the banner is read once per
//    compiler file, so a compile runs one process).
//    Goal: at most 3 ms median with the scripted compiler.
// 2. The runner reading 10 MB of output from cat, against reading cat's pipe directly.
//    Goal: within 1.5 times.
// 3. A background compile of a 20,000-line GLSL ES shader with the reference compiler, from the
//    request to the delivered result, against the same compiler process run directly.
//    Goal: at most 1.1 times.
// 4. The GUI thread's time for one keystroke in that 20,000-line file in the edit panel (typing,
//    layout, highlighting and the compile request; no painting), against a plain QPlainTextEdit
//    with the same text and the same highlighter. Goal: at most 2 times.
//
// Usage: bench_compile [iterations]   (the settings go to a throw-away configuration folder)

#include <QApplication>
#include <QTextCursor>
#include <QTimer>
#include <QDir>
#include <QElapsedTimer>
#include <QEventLoop>
#include <QFile>
#include <QFileInfo>
#include <QTemporaryDir>

#include <algorithm>
#include <cstdio>
#include <fcntl.h>
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>
#include <vector>

#include "compile/commandrunner.h"
#include "compile/compiler.h"
#include "compile/compilercatalogue.h"
#include "compile/shadereditcontroller.h"
#include "benchsupport.h"
#include "editor/shadereditpanel.h"
#include "highlight/shaderhighlighter.h"

#include <QKeyEvent>
#include <QPlainTextEdit>

extern char** environ;

namespace
{
// Runs a program with its output in a pipe, reads it to the end and waits for it: the least any
// caller has to do.
void RunDirect(const std::vector<QByteArray>& Arguments, std::vector<char>* pSink = nullptr)
{
    std::vector<char*> Argv;
    for (const QByteArray& Argument : Arguments)
        Argv.push_back(const_cast<char*>(Argument.constData()));
    Argv.push_back(nullptr);
    int aPipe[2];
    if (pipe2(aPipe, O_CLOEXEC) != 0)
        return;
    posix_spawn_file_actions_t Actions;
    posix_spawn_file_actions_init(&Actions);
    posix_spawn_file_actions_adddup2(&Actions, aPipe[1], 1);
    posix_spawn_file_actions_adddup2(&Actions, aPipe[1], 2);
    pid_t Pid = -1;
    posix_spawnp(&Pid, Argv[0], &Actions, nullptr, Argv.data(), environ);
    posix_spawn_file_actions_destroy(&Actions);
    close(aPipe[1]);
    static char aBuffer[64 * 1024];
    for (ssize_t n; (n = read(aPipe[0], aBuffer, sizeof(aBuffer))) > 0;)
        if (pSink)
            pSink->insert(pSink->end(), aBuffer, aBuffer + n);
    close(aPipe[0]);
    if (Pid > 0)
        waitpid(Pid, nullptr, 0);
}

int BackgroundCompileShare(int iIterations, const QString& TempDir)
{
    CShaderEditController& Controller = *CShaderEditController::GetInstance();
    Settings::SCompiler Compiler = Controller.GetCompilerSettings();
    Compiler.GLSLESPath = ORV_SCRIPTED_COMPILER;
    Compiler.CompilerSelection = kCustomCompilerIndex;
    Compiler.TempDirectory = QFile::encodeName(TempDir).constData();
    Controller.SetCompilerSettings(Compiler, Settings::eCompilerGLSLESPath | Settings::eCompilerSelection |
                                                 Settings::eCompilerTempDirectory);
    const uint uiFlags = Controller.GetSupportedCompilerFlags();

    QString Text = QStringLiteral("precision mediump float;\nuniform sampler2D sTexture;\nvarying vec2 vCoord;\n"
                                  "void main()\n{\n");
    for (int i = 0; i < 40; ++i)
        Text += QStringLiteral("    vec4 c%1 = texture2D(sTexture, vCoord * %2.0);\n").arg(i).arg(i + 1);
    Text += QStringLiteral("    gl_FragColor = c0 + c39;\n}\n");

    // The same two runs, done directly: the compile with the same switches, then the banner.
    CORVTString PrivateDir, Error;
    GetPrivateTempDirectory(Compiler.TempDirectory, PrivateDir, Error);
    const QByteArray Input = QByteArray(PrivateDir.c_str()) + "/direct.tmp";
    const QByteArray Base = QByteArray(PrivateDir.c_str()) + "/direct";
    QFile InputFile(QString::fromLocal8Bit(Input));
    InputFile.open(QIODevice::WriteOnly);
    InputFile.write(Text.toLocal8Bit());
    InputFile.close();
    std::vector<QByteArray> CompileArguments = {ORV_SCRIPTED_COMPILER, Input, Base, "-f"};
    for (const auto& [uiFlag, Name] : GetCompileOptionMap())
        if (uiFlags & uiFlag)
            CompileArguments.push_back("-" + QByteArray(Name.c_str()));

    // The panel wired to the controller as the tabbed editor wires it.
    const QByteArray Encoded = Text.toLocal8Bit();
    CShaderEditPanel Panel(nullptr, CORVTString("bench.fsh"), Encoded.constData(), eDocGLSLESFragment);
    Panel.resize(800, 600);
    QObject::connect(&Panel, &CShaderEditPanel::RecompileContents, &Controller,
                     qOverload<const CORVTHash&, const QString&, EShaderDocType, ECompileInvocationType>(
                         &CShaderEditController::OnCompilePanel));
    QObject::connect(&Panel, &CShaderEditPanel::CancelCompile, &Controller, &CShaderEditController::OnCancelCompile);
    QObject::connect(&Controller, &CShaderEditController::CompileCycleCountChanged, &Panel,
                     &CShaderEditPanel::OnCompileCycleCountChanged);
    Panel.SetContents(Encoded);

    std::vector<double> Editor, Direct, Share;
    for (int i = 0; i < iIterations + 5; ++i)
    {
        QEventLoop Loop;
        const QMetaObject::Connection Done =
            QObject::connect(&Controller, &CShaderEditController::CompileCycleCountChanged, &Loop, &QEventLoop::quit);
        QElapsedTimer Timer;
        // The typing pause is the editor's choice, not its cost: the clock starts with the request.
        const QMetaObject::Connection Started =
            QObject::connect(&Controller, &CShaderEditController::CompileStarted, &Loop, [&Timer] { Timer.start(); });
        Timer.start();
        // One keystroke: a blank typed at the end of the last line, or taken away again.
        QTextCursor Cursor(Panel.document());
        Cursor.movePosition(QTextCursor::End);
        if (i % 2 == 0)
            Cursor.insertText(QStringLiteral(" "));
        else
            Cursor.deletePreviousChar();
        QTimer::singleShot(10000, &Loop, [&Loop] { Loop.exit(1); });
        if (Loop.exec() != 0)
        {
            std::printf("background compile: no cycle counts arrived within 10 s\n");
            return 1;
        }
        const double dEditor = Timer.nsecsElapsed() / 1e6;
        QObject::disconnect(Done);
        QObject::disconnect(Started);

        Timer.restart();
        RunDirect(CompileArguments);
        const double dDirect = Timer.nsecsElapsed() / 1e6;
        QFile::remove(QString::fromLocal8Bit(Base + ".prof"));
        QFile::remove(QString::fromLocal8Bit(Base + ".disasm"));
        if (i < 5)
            continue; // warm-up
        Editor.push_back(dEditor);
        Direct.push_back(dDirect);
        Share.push_back(dEditor - dDirect);
    }
    QFile::remove(QString::fromLocal8Bit(Input));

    const double dShare = Median(Share);
    std::printf("background compile (%d runs, flags %u)\n", iIterations, uiFlags);
    std::printf("  request to CompileCycleCountChanged      median %.3f ms\n", Median(Editor));
    std::printf("  same compile process run directly        median %.3f ms\n", Median(Direct));
    std::printf("  editor's own share                       median %.3f ms   goal <= 3 ms: %s\n", dShare,
                dShare <= 3.0 ? "met" : "NOT met");
    std::printf("  ratio editor / direct                    %.2f\n", Median(Editor) / Median(Direct));
    return dShare <= 3.0 ? 0 : 1;
}

QString LargeShader(int iLines)
{
    QString Text = QStringLiteral("precision mediump float;\nuniform sampler2D sTexture;\nvarying vec2 vCoord;\n"
                                  "uniform vec4 uTint;\nvoid main()\n{\n    vec4 acc = vec4(0.0);\n");
    for (int i = 7; i < iLines - 2; ++i)
        Text += QStringLiteral("    acc = acc * 0.5 + uTint * %1.0; // step %1\n").arg(i);
    Text += QStringLiteral("    gl_FragColor = acc + texture2D(sTexture, vCoord);\n}\n");
    return Text;
}

int LargeBackgroundCompile(int iIterations, const QString& TempDir)
{
    CShaderEditController& Controller = *CShaderEditController::GetInstance();
    Settings::SCompiler Compiler = Controller.GetCompilerSettings();
    Compiler.CompilerSelection = 0; // the reference compiler beside the editor
    Compiler.TempDirectory = QFile::encodeName(TempDir).constData();
    Controller.SetCompilerSettings(Compiler, Settings::eCompilerSelection | Settings::eCompilerTempDirectory);
    const uint uiFlags = Controller.GetSupportedCompilerFlags();
    const QByteArray Program = QByteArray(Controller.GetCompilerPath().c_str());
    if (!QFileInfo(QString::fromLocal8Bit(Program)).isExecutable())
    {
        std::printf("20,000-line compile: no reference compiler at %s\n", Program.constData());
        return 1;
    }

    const QString Text = LargeShader(20000);
    CORVTString PrivateDir, Error;
    GetPrivateTempDirectory(Compiler.TempDirectory, PrivateDir, Error);
    const QByteArray Input = QByteArray(PrivateDir.c_str()) + "/direct-large.tmp";
    const QByteArray Base = QByteArray(PrivateDir.c_str()) + "/direct-large";
    QFile InputFile(QString::fromLocal8Bit(Input));
    InputFile.open(QIODevice::WriteOnly);
    InputFile.write(Text.toUtf8());
    InputFile.close();
    std::vector<QByteArray> Arguments = {Program, Input, Base, "-f"};
    for (const auto& [uiFlag, Name] : GetCompileOptionMap())
        if (uiFlags & uiFlag)
            Arguments.push_back("-" + QByteArray(Name.c_str()));

    const CORVTHash Panel(MakePanelID(QStringLiteral("bench-large.fsh")));
    Controller.OnPanelTypeChanged(Panel, eDocGLSLESFragment);
    std::vector<double> Editor, Direct;
    for (int i = 0; i < iIterations + 2; ++i)
    {
        QEventLoop Loop;
        const QMetaObject::Connection Done =
            QObject::connect(&Controller, &CShaderEditController::ResultDelivered, &Loop, &QEventLoop::quit);
        QTimer::singleShot(60000, &Loop, [&Loop] { Loop.exit(1); });
        QElapsedTimer Timer;
        Timer.start();
        // What the panel does once the typing pauses: cancel, then ask with the text as it stands.
        Controller.OnCancelCompile(Panel);
        Controller.OnCompilePanel(Panel, Text, eDocGLSLESFragment, eCompileInvocationBackground);
        if (Loop.exec() != 0)
        {
            std::printf("20,000-line compile: no result within 60 s\n");
            return 1;
        }
        const double dEditor = Timer.nsecsElapsed() / 1e6;
        QObject::disconnect(Done);

        Timer.restart();
        RunDirect(Arguments);
        const double dDirect = Timer.nsecsElapsed() / 1e6;
        QFile::remove(QString::fromLocal8Bit(Base + ".prof"));
        QFile::remove(QString::fromLocal8Bit(Base + ".disasm"));
        if (i < 2)
            continue;
        Editor.push_back(dEditor);
        Direct.push_back(dDirect);
    }
    Controller.OnPanelClosed(Panel);
    QFile::remove(QString::fromLocal8Bit(Input));
    const double dRatio = Median(Editor) / Median(Direct);
    std::printf("background compile of a 20,000-line shader with the reference compiler (%d runs, flags %u)\n",
                iIterations, uiFlags);
    std::printf("  request to delivered result              median %.3f ms\n", Median(Editor));
    std::printf("  same compile process run directly        median %.3f ms\n", Median(Direct));
    std::printf("  ratio                                    %.3f   goal <= 1.1: %s\n", dRatio,
                dRatio <= 1.1 ? "met" : "NOT met");
    return dRatio <= 1.1 ? 0 : 1;
}

// One key press sent to a widget and everything it does on the GUI thread before control returns
// (the highlighter's pass over the changed block, the layout, the panel's compile request).
double KeystrokeMs(QWidget* pWidget, int iKey, const QString& Text)
{
    QElapsedTimer Timer;
    Timer.start();
    QKeyEvent Press(QEvent::KeyPress, iKey, Qt::NoModifier, Text);
    QApplication::sendEvent(pWidget, &Press);
    QKeyEvent Release(QEvent::KeyRelease, iKey, Qt::NoModifier, Text);
    QApplication::sendEvent(pWidget, &Release);
    return Timer.nsecsElapsed() / 1e6;
}

int KeystrokeInALargeFile(int iIterations)
{
    const QString Text = LargeShader(20000);
    const QByteArray Encoded = Text.toUtf8();

    CShaderEditPanel Panel(nullptr, CORVTString("bench-keys.fsh"), Encoded.constData(), eDocGLSLESFragment);
    Panel.resize(900, 700);
    Panel.SetContents(Encoded);
    QPlainTextEdit Plain;
    Plain.resize(900, 700);
    Plain.setPlainText(Text);
    new CShaderHighlighter(Plain.document(), eDocGLSLESFragment);
    // Both laid out and highlighted whole before the keys come, as after opening.
    QCoreApplication::processEvents();
    for (QPlainTextEdit* pEdit : {static_cast<QPlainTextEdit*>(&Panel), &Plain})
    {
        QTextCursor Cursor(pEdit->document());
        Cursor.movePosition(QTextCursor::Start);
        Cursor.movePosition(QTextCursor::Down, QTextCursor::MoveAnchor, 10000);
        Cursor.movePosition(QTextCursor::EndOfBlock);
        pEdit->setTextCursor(Cursor);
    }

    std::vector<double> Ours, Floor;
    for (int i = 0; i < iIterations + 10; ++i)
    {
        const bool bType = i % 2 == 0;
        const int iKey = bType ? Qt::Key_A : Qt::Key_Backspace;
        const QString KeyText = bType ? QStringLiteral("a") : QString();
        const double dOurs = KeystrokeMs(&Panel, iKey, KeyText);
        const double dFloor = KeystrokeMs(&Plain, iKey, KeyText);
        if (i < 10)
            continue;
        Ours.push_back(dOurs);
        Floor.push_back(dFloor);
    }
    Panel.StopBackgroundCompile();
    const double dRatio = Median(Ours) / Median(Floor);
    std::printf("one keystroke in a 20,000-line shader, GUI thread, no painting (%d keys)\n", iIterations);
    std::printf("  edit panel                               median %.3f ms\n", Median(Ours));
    std::printf("  plain QPlainTextEdit, same highlighter   median %.3f ms\n", Median(Floor));
    std::printf("  ratio                                    %.2f   goal <= 2: %s\n", dRatio,
                dRatio <= 2.0 ? "met" : "NOT met");
    return dRatio <= 2.0 ? 0 : 1;
}

int RunnerLargeOutput(const QString& WorkDir)
{
    const QString Path = QDir(WorkDir).filePath(QStringLiteral("ten-megabytes.txt"));
    {
        QFile File(Path);
        File.open(QIODevice::WriteOnly);
        const QByteArray Line("0123456789 abcdefghijklmnopqrstuvwxyz ABCDEFGHIJKLMNOPQRSTUVWXYZ 0123456789\n");
        QByteArray Block;
        while (Block.size() < 1024 * 1024)
            Block += Line;
        for (int i = 0; i < 10; ++i)
            File.write(Block.left(1024 * 1024));
    }
    const QByteArray EncodedPath = QFile::encodeName(Path);
    const CORVTString CommandLine(("cat \"" + EncodedPath + "\"").constData());

    std::vector<double> Runner, Cat;
    uint32_t uiSize = 0;
    for (int i = 0; i < 23; ++i)
    {
        QElapsedTimer Timer;
        Timer.start();
        CCommandRunner CommandRunner;
        CORVTString Output;
        CommandRunner.RunCommandLine(CommandLine, Output);
        const double dRunner = Timer.nsecsElapsed() / 1e6;
        uiSize = Output.size();

        Timer.restart();
        std::vector<char> Sink;
        RunDirect({"cat", EncodedPath}, &Sink);
        const double dCat = Timer.nsecsElapsed() / 1e6;
        if (i < 3)
            continue;
        Runner.push_back(dRunner);
        Cat.push_back(dCat);
    }
    QFile::remove(Path);
    const double dRatio = Median(Runner) / Median(Cat);
    std::printf("runner reading %u bytes from cat\n", uiSize);
    std::printf("  CCommandRunner::RunCommandLine           median %.3f ms\n", Median(Runner));
    std::printf("  cat through a pipe, read directly        median %.3f ms\n", Median(Cat));
    std::printf("  ratio                                    %.2f   goal <= 1.5: %s\n", dRatio,
                dRatio <= 1.5 ? "met" : "NOT met");
    return dRatio <= 1.5 ? 0 : 1;
}
} // namespace

int main(int argc, char** argv)
{
    // Never the user's own settings or temporary files.
    QTemporaryDir Work;
    UseBenchHome(Work);
    qunsetenv("ORV_SCRIPTED_LOG");
    if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM"))
        qputenv("QT_QPA_PLATFORM", "offscreen");
    QApplication App(argc, argv);
    const int iIterations = argc > 1 ? std::max(1, atoi(argv[1])) : 200;
    const QString TempDir = Work.filePath(QStringLiteral("temp"));
    QDir().mkpath(TempDir);

    int iResult = BackgroundCompileShare(iIterations, TempDir);
    iResult |= RunnerLargeOutput(Work.path());
    iResult |= LargeBackgroundCompile(std::max(5, iIterations / 20), TempDir);
    iResult |= KeystrokeInALargeFile(std::max(20, iIterations / 2));
    return iResult;
}
