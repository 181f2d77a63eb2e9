// Shows the three compile results views in docks, filled with a realistic effect-file result, so
// they can be looked at on a real display. Options:
//   --shader N     select shader N in both selectors
//   --single       show a single fragment-shader result instead of the effect file
//   --failed       show a failed compile: a log with errors and no shader record
//   --grab FILE    save a picture of the window to FILE and quit

#include "viewsfixtures.h"

#include "prefs/settings.h"
#include "views/shadereditasmoutput.h"
#include "views/shadereditlogoutput.h"
#include "views/shadereditprofileoutput.h"

#include <QApplication>
#include <QComboBox>
#include <QDockWidget>
#include <QMainWindow>
#include <QPlainTextEdit>
#include <QTimer>

namespace
{

// Used only for the effect-file result. It holds a warning as well as errors, so both text formats
// set in main have lines they can apply to.
const char* const Log = "Vertex Shader: Compile succeeded.\n"
                        "WARNING: 0:18: 'uv' : varying written but never read\n"
                        "SkinVS: Compile succeeded.\n"
                        "LitFS: Compile failed.\n"
                        "ERROR: 0:57: 'normalMap' : undeclared identifier\n"
                        "ERROR: 0:61: '=' :  cannot convert from 'float' to 'highp 3-component vector of float'\n"
                        "ERROR: 2 compilation errors.  No code generated.\n";

// Also serves as the listing of the --single result, so an edit here shows up in two of the three
// modes.
const char* const MainDisasm = "; Tarn vertex program, 14 instructions\n"
                               "  0:  ld.attr      r0.xyzw, a0          ; position\n"
                               "  1:  ld.attr      r1.xy,   a1          ; uv\n"
                               "  2:  dp4          r2.x,    r0, c0\n"
                               "  3:  dp4          r2.y,    r0, c1\n"
                               "  4:  dp4          r2.z,    r0, c2\n"
                               "  5:  dp4          r2.w,    r0, c3\n"
                               "  6:  mov          o0,      r2\n"
                               "  7:  mov          o1.xy,   r1.xy\n"
                               "  8:  end\n";

const char* const SkinDisasm = "; Tarn vertex program, 30 instructions\n"
                               "  0:  ld.attr      r0.xyzw, a0\n"
                               "  1:  ld.attr      r3.xyzw, a3          ; bone weights\n"
                               "  2:  mad          r4,      r3.x, c16, r0\n"
                               "  3:  end\n";

} // namespace

// Builds the window and views first, picks one of three results from the arguments, then hands it
// to the views by direct calls instead of signals. --failed is tested before --single and wins
// when both are given.
int main(int argc, char** argv)
{
    QApplication App(argc, argv);
    const QStringList Args = App.arguments();
    // indexOf gives -1 for an absent option, and index 0 is the program name, so the later tests
    // for "> 0" mean that the option was really given.
    const int iGrab = int(Args.indexOf(QStringLiteral("--grab")));
    const int iShaderArg = int(Args.indexOf(QStringLiteral("--shader")));
    // The size check keeps a trailing --shader with no number from reading past the list. For
    // "demo --shader 1" the option is at 1, 2 < 3 holds and the result is 1. Text that is not a
    // number gives 0, the same as no option.
    const int iShader = iShaderArg > 0 && iShaderArg + 1 < Args.size() ? Args[iShaderArg + 1].toInt() : 0;

    QMainWindow Window;
    Window.setWindowTitle(QStringLiteral("ORVShaderEditor views"));
    auto* pSource = new QPlainTextEdit(&Window);
    pSource->setPlainText(QStringLiteral("// effect file\n[Shader MainVS]\nattribute vec4 position;\n"));
    Window.setCentralWidget(pSource);

    // The views start without a parent. setWidget later hands each one to its dock, and the docks
    // belong to Window, so everything is destroyed with Window when main ends.
    auto* pLog = new CShaderEditLogOutput;
    auto* pProfile = new CShaderEditProfileOutput;
    auto* pAsm = new CShaderEditASMOutput;
    Settings::SCompiler Settings;
    Settings.bShouldFormat = true;
    Settings.ErrorFormat.setForeground(QColor(255, 0, 0));
    Settings.WarningFormat.setForeground(QColor(226, 90, 0));
    pLog->SetCompilerSettings(Settings);
    pAsm->OnFontChanged(QFont(QStringLiteral("DejaVu Sans Mono"), 10));

    auto AddDock = [&Window](const QString& Title, QWidget* pView, Qt::DockWidgetArea eArea) {
        auto* pDock = new QDockWidget(Title, &Window);
        pDock->setWidget(pView);
        Window.addDockWidget(eArea, pDock);
        return pDock;
    };
    QDockWidget* pOutputDock = AddDock(QStringLiteral("Output"), pLog, Qt::BottomDockWidgetArea);
    QDockWidget* pProfileDock = AddDock(QStringLiteral("Profile"), pProfile, Qt::BottomDockWidgetArea);
    AddDock(QStringLiteral("Tarn ASM"), pAsm, Qt::RightDockWidgetArea);
    // Both docks already sit in the bottom area; the split places Profile to the right of Output.
    Window.splitDockWidget(pOutputDock, pProfileDock, Qt::Horizontal);

    SCompileResult Result;
    if (Args.contains(QStringLiteral("--failed")))
    {
        // An empty list gives a result without profiles that still carries the compiler and
        // version texts, so only the status and log are left to set.
        Result = MakeResult({});
        Result.Status = eCompileFailed;
        Result.Output = "Fragment Shader: Compile failed.\n"
                        "ERROR: 0:7: 'x' : undeclared identifier\n"
                        "ERROR: 1 compilation errors.  No code generated.\n";
    }
    else if (Args.contains(QStringLiteral("--single")))
    {
        // Every member of SProfileValues is given here, in declaration order as designated
        // initialisers require.
        Result = MakeResult({{.pName = "Fragment Shader",
                              .pDisassembly = MainDisasm,
                              .EmulatedCycles = 12,
                              .EmulatedCyclesWorst = 20,
                              .TemporaryRegisters = 3,
                              .PrimaryAttributes = 2,
                              .NonDependentTextureReads = 1,
                              .PerLineCycleTotal = 15,
                              .PellInstructions = 40}});
        Result.Output = "Fragment Shader: Compile succeeded.\n";
    }
    else
    {
        // MainVS leaves out the worst-case cycles, and SkinVS the attribute, texture-read and
        // per-line counts. Those stay at -1, so this result shows the views both filled and
        // unfilled values. The 0 texture reads of MainVS is a given value, distinct from -1.
        Result = MakeResult({
            {.pName = "MainVS",
             .pDisassembly = MainDisasm,
             .EmulatedCycles = 9,
             .TemporaryRegisters = 2,
             .PrimaryAttributes = 3,
             .NonDependentTextureReads = 0,
             .PerLineCycleTotal = 11,
             .PellInstructions = 14},
            {.pName = "SkinVS",
             .pDisassembly = SkinDisasm,
             .EmulatedCycles = 21,
             .EmulatedCyclesWorst = 34,
             .TemporaryRegisters = 5,
             .PellInstructions = 30},
        });
        Result.Output = Log;
    }
    // Each byte becomes one character, which is exact for the plain ASCII logs above; UTF-8 text
    // beyond ASCII would come out garbled.
    pLog->setPlainText(QString::fromLatin1(Result.Output.c_str()));
    pProfile->OnCompileResults(Result);
    pAsm->OnCompileResults(Result);
    // The selectors get their entries from OnCompileResults, so the choice has to come after it.
    // With the effect-file result, 1 selects SkinVS.
    if (iShader > 0)
    {
        pProfile->ShaderSelector()->setCurrentIndex(iShader);
        pAsm->ShaderSelector()->setCurrentIndex(iShader);
    }

    Window.resize(1200, 700);
    Window.show();
    if (iGrab > 0 && iGrab + 1 < Args.size())
    {
        const QString File = Args[iGrab + 1];
        // The 300 ms run inside the event loop, giving the window time to appear and be laid out
        // before it is grabbed. File is captured by value because it goes out of scope before the
        // timer fires; Window outlives exec, so a reference is enough.
        QTimer::singleShot(300, &Window, [&Window, File] {
            Window.grab().save(File);
            QApplication::quit();
        });
    }
    return App.exec();
}
