// Opening a large file, as the editor opens it: a real edit panel, shown in a window, gets the
// file's bytes through SetContents; the time runs until the highlighter has nothing pending and
// the last paint is done. Beside it, in the same run, its floor: setPlainText of the same text
// into a text edit that is not shown, then one synchronous re-highlight with the same highlighter.
//
// Then the CPU the process burns in the first seconds after opening (background compiles off),
// against a bare window holding the same text in a plain QPlainTextEdit.
//
// Usage: bench_highlight_load [repetitions] [--cpu-seconds N] [--no-cpu]

#include <QApplication>
#include <QElapsedTimer>
#include <QPlainTextEdit>
#include <QTemporaryDir>
#include <QTimer>
#include <QWindow>
#include <algorithm>
#include <cstdio>
#include <ctime>
#include <memory>
#include <vector>

#include "benchtexts.h"
#include "compile/shadereditcontroller.h"
#include "editor/shadereditpanel.h"
#include "highlight/shaderhighlightcontroller.h"
#include "highlight/shaderhighlighter.h"

using namespace BenchTexts;

namespace
{
constexpr int kWindowWidth = 1100;
constexpr int kWindowHeight = 900;

struct SText
{
    const char* pName;
    const char* pFilename; // the extension and the content decide the type, as on opening
    QString Text;
    EShaderDocType eType;
};

double ProcessCpuSeconds()
{
    timespec Now{};
    clock_gettime(CLOCK_PROCESS_CPUTIME_ID, &Now);
    return Now.tv_sec + Now.tv_nsec / 1e9;
}

void ShowAndWait(QWidget& Widget)
{
    Widget.resize(kWindowWidth, kWindowHeight);
    Widget.show();
    QElapsedTimer Limit;
    Limit.start();
    while ((!Widget.windowHandle() || !Widget.windowHandle()->isExposed()) && Limit.elapsed() < 5000)
        QCoreApplication::processEvents(QEventLoop::AllEvents, 10);
    QCoreApplication::processEvents();
}

void RunEventLoopFor(int iMilliseconds)
{
    QEventLoop Loop;
    QTimer::singleShot(iMilliseconds, &Loop, &QEventLoop::quit);
    Loop.exec();
}

std::unique_ptr<CShaderEditPanel> MakePanel(const SText& Text, const QByteArray& Bytes)
{
    auto pPanel =
        std::make_unique<CShaderEditPanel>(nullptr, CORVTString(Text.pFilename), Bytes.constData(), eDocDetect);
    return pPanel;
}

// The editor's load path: SetContents on a shown panel, then the event loop until the highlighter
// is done and the paints it caused are drawn.
double LoadPath(const SText& Text, const QByteArray& Bytes, bool& bTypeMatches)
{
    auto pPanel = MakePanel(Text, Bytes);
    bTypeMatches = pPanel->GetDocumentType() == Text.eType;
    ShowAndWait(*pPanel);
    QElapsedTimer Timer;
    Timer.start();
    pPanel->SetContents(Bytes);
    while (pPanel->GetHighlighter()->IsHighlightPending())
        QCoreApplication::processEvents(QEventLoop::AllEvents);
    QCoreApplication::processEvents(QEventLoop::AllEvents);
    return Timer.nsecsElapsed() / 1e6;
}

// The floor: the same text into a text edit nobody shows, then one synchronous pass of the same
// highlighter over the whole document.
double Floor(const SText& Text)
{
    QPlainTextEdit Edit;
    Edit.setFont(CShaderHighlightController::Get()->GetFont());
    Edit.setLineWrapMode(QPlainTextEdit::NoWrap);
    QElapsedTimer Timer;
    Timer.start();
    Edit.setPlainText(Text.Text);
    CShaderHighlighter Highlighter(Edit.document(), Text.eType);
    Highlighter.rehighlight();
    return Timer.nsecsElapsed() / 1e6;
}

double Best(std::vector<double> Times)
{
    std::sort(Times.begin(), Times.end());
    return Times.empty() ? 0 : Times.front();
}

double CpuOfBareWindow(const SText& Text, int iMilliseconds)
{
    QPlainTextEdit Edit;
    Edit.setFont(CShaderHighlightController::Get()->GetFont());
    Edit.setLineWrapMode(QPlainTextEdit::NoWrap);
    ShowAndWait(Edit);
    const double dStart = ProcessCpuSeconds();
    Edit.setPlainText(Text.Text);
    RunEventLoopFor(iMilliseconds);
    return ProcessCpuSeconds() - dStart;
}

// Also gives the CPU spent until the highlighter had nothing pending.
double CpuOfEditor(const SText& Text, const QByteArray& Bytes, int iMilliseconds, double& dUntilDone)
{
    auto pPanel = MakePanel(Text, Bytes);
    ShowAndWait(*pPanel);
    const double dStart = ProcessCpuSeconds();
    pPanel->SetContents(Bytes);
    dUntilDone = -1;
    QTimer Watch;
    QObject::connect(&Watch, &QTimer::timeout, [&] {
        if (pPanel->GetHighlighter()->IsHighlightPending())
            return;
        dUntilDone = ProcessCpuSeconds() - dStart;
        Watch.stop();
    });
    Watch.start(1);
    RunEventLoopFor(iMilliseconds);
    return ProcessCpuSeconds() - dStart;
}
} // namespace

int main(int argc, char** argv)
{
    if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM"))
        qputenv("QT_QPA_PLATFORM", "offscreen");
    // The editor reads and writes the preference file; keep the user's own out of the measurement.
    QTemporaryDir ConfigHome;
    qputenv("XDG_CONFIG_HOME", ConfigHome.path().toLocal8Bit());
    qputenv("HOME", ConfigHome.path().toLocal8Bit());
    QApplication App(argc, argv);

    int iRepetitions = 5;
    int iCpuMs = 5000;
    bool bCpu = true;
    for (int i = 1; i < argc; ++i)
    {
        if (qstrcmp(argv[i], "--cpu-seconds") == 0 && i + 1 < argc)
            iCpuMs = std::max(1, atoi(argv[++i])) * 1000;
        else if (qstrcmp(argv[i], "--no-cpu") == 0)
            bCpu = false;
        else
            iRepetitions = std::max(1, atoi(argv[i]));
    }

    CShaderEditController* pController = CShaderEditController::GetInstance();
    Settings::SCompiler Compiler = pController->GetCompilerSettings();
    Compiler.bAutoCompile = false;
    pController->SetCompilerSettings(Compiler, Settings::eCompilerAutoCompile);
    CShaderHighlightController::Get();

    const std::vector<SText> Texts = {
        {"GLSL:ES fragment shader", "bench.frag", MakeDocument(FragmentBlock, 20000), eDocGLSLESFragment},
        {"OpenCL kernel", "bench.cl", MakeDocument(KernelBlock, 20000), eDocOpenCLKernel},
        {"GLSL:ES library", "library.frag", MakeDocument(LibraryBlock, 41000), eDocGLSLESFragment},
    };

    std::printf("Opening a file: SetContents on a shown edit panel until nothing is pending, against\n"
                "setPlainText plus one synchronous re-highlight without painting (best of %d)\n",
                iRepetitions);
    for (const SText& Text : Texts)
    {
        const QByteArray Bytes = Text.Text.toUtf8();
        std::vector<double> Loads, Floors;
        bool bTypeMatches = true;
        for (int r = 0; r < iRepetitions; ++r)
        {
            bool bMatches = false;
            Loads.push_back(LoadPath(Text, Bytes, bMatches));
            bTypeMatches = bTypeMatches && bMatches;
            Floors.push_back(Floor(Text));
        }
        const double dLoad = Best(Loads), dFloor = Best(Floors);
        const int iLines = static_cast<int>(Text.Text.count(QLatin1Char('\n'))) + 1;
        std::printf("  %-24s %6d lines   load path %8.1f ms   floor %8.1f ms   load/floor %5.2fx (goal <= 1.3)%s\n",
                    Text.pName, iLines, dLoad, dFloor, dLoad / dFloor,
                    bTypeMatches ? "" : "  [detected type differs!]");
    }

    if (!bCpu)
        return 0;
    std::printf("\nCPU time in the first %d s after opening (background compiles off), against a bare window\n"
                "with the same text in a QPlainTextEdit\n",
                iCpuMs / 1000);
    for (const SText& Text : Texts)
    {
        const QByteArray Bytes = Text.Text.toUtf8();
        const double dBare = CpuOfBareWindow(Text, iCpuMs);
        double dUntilDone = 0;
        const double dEditor = CpuOfEditor(Text, Bytes, iCpuMs, dUntilDone);
        std::printf("  %-24s editor %6.3f s (%.3f s until highlighted)   bare window %6.3f s   editor/bare %5.2fx "
                    "(goal <= 2.5)\n",
                    Text.pName, dEditor, dUntilDone, dBare, dEditor / dBare);
    }
    return 0;
}
