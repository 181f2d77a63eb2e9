// The compile controller with real jobs on its worker thread and the scripted compiler: background
// requests and their cancels, the supported compiler flags, the last result per panel, compiles of
// files with a custom command line, and a clean exit.

#include <QDir>
#include <QRegularExpression>
#include <QFileInfo>
#include <QSignalSpy>
#include <QTemporaryDir>
#include <QTest>

#include <memory>

#include "compile/compiler.h"
#include "compile/compilercatalogue.h"
#include "compile/compileworker.h"
#include "compile/shadereditcontroller.h"
#include "compiletestsupport.h"

namespace
{
const CORVTHash kPanelA(1001u);
const CORVTHash kPanelB(2002u);

CORVTString Eight(const QString& Text)
{
    return CORVTString(Text.toLocal8Bit().constData());
}

// Selects the scripted compiler as the custom compiler.
void UseScriptedCompiler(CShaderEditController& Controller)
{
    Settings::SCompiler Compiler = Controller.GetCompilerSettings();
    Compiler.GLSLESPath = Eight(ScriptedCompilerPath());
    Compiler.CompilerSelection = kCustomCompilerIndex;
    Controller.SetCompilerSettings(Compiler, Settings::eCompilerGLSLESPath | Settings::eCompilerSelection);
}
} // namespace

class TestCompileController : public QObject
{
    Q_OBJECT

    QTemporaryDir m_Work;
    QString m_Log;

    QList<QStringList> CompileRuns()
    {
        QList<QStringList> Runs;
        for (const QStringList& Run : LoggedArguments(m_Log))
            if (!Run.isEmpty())
                Runs.append(Run);
        return Runs;
    }

private slots:
    void initTestCase()
    {
        m_Log = m_Work.filePath(QStringLiteral("compiler.log"));
        qputenv("ORV_SCRIPTED_LOG", QFile::encodeName(m_Log));
        qputenv("ORV_SCRIPTED_OPTIONS", "v f nowarn profile disasm");
    }

    void init() { QFile::remove(m_Log); }

    void cleanup() { QTRY_COMPARE(CCompiler::LiveJobCount(), 0); }

    void backgroundTypes_data()
    {
        QTest::addColumn<uint>("Type");
        QTest::addColumn<bool>("Background");
        QTest::newRow("GLSL ES vertex") << uint(eDocGLSLESVertex) << true;
        QTest::newRow("GLSL ES fragment") << uint(eDocGLSLESFragment) << true;
        QTest::newRow("GLSL ES effect") << uint(eDocOEFGLSLES) << true;
        QTest::newRow("OpenCL kernel") << uint(eDocOpenCLKernel) << true;
        QTest::newRow("GLSL vertex") << uint(eDocGLSLVertex) << false;
        QTest::newRow("GLSL effect") << uint(eDocOEFGLSL) << false;
        QTest::newRow("HLSL FX") << uint(eDocHLSLFX) << false;
        QTest::newRow("plain text") << uint(eDocPlainText) << false;
        QTest::newRow("still to be detected") << uint(eDocDetect) << false;
    }
    void backgroundTypes()
    {
        QFETCH(uint, Type);
        QFETCH(bool, Background);
        QCOMPARE(CShaderEditController::IsBackgroundCompileType(EShaderDocType(Type)), Background);
    }

    void compilerPathFollowsSelection()
    {
        CShaderEditController Controller;
        QCOMPARE(QByteArray(Controller.GetCompilerPath().c_str()), QByteArray(GetDefaultCompilerPath(0).c_str()));
        Settings::SCompiler Compiler = Controller.GetCompilerSettings();
        Compiler.CompilerSelection = kCustomCompilerIndex;
        Compiler.GLSLESPath = CORVTString();
        Controller.SetCompilerSettings(Compiler, Settings::eCompilerGLSLESPath | Settings::eCompilerSelection);
        QVERIFY(Controller.GetCompilerPath().empty());
        Compiler.CompilerSelection = 7;
        Controller.SetCompilerSettings(Compiler, Settings::eCompilerSelection);
        QVERIFY(Controller.GetCompilerPath().empty());
        QCOMPARE(Controller.GetDocTypeCatalogue().GetFormats().size(), 11u);
        QVERIFY(Controller.GetCompleteFilter().startsWith(QStringLiteral("All supported formats (")));
    }

    void supportedFlags()
    {
        std::unique_ptr<CShaderEditController> pController(new CShaderEditController);
        // Nothing beside the test program answers to the default selection.
        QCOMPARE(pController->GetSupportedCompilerFlags(), 0u);
        QSignalSpy Flags(pController.get(), &CShaderEditController::CompilerFlagsChanged);
        UseScriptedCompiler(*pController);
        QCOMPARE(Flags.size(), 1);
        QCOMPARE(Flags[0][0].toUInt(), 40u);
        QCOMPARE(pController->GetSupportedCompilerFlags(), 40u);

        // The same compiler again: nothing changes, nothing is announced.
        UseScriptedCompiler(*pController);
        QCOMPARE(Flags.size(), 1);

        // A row whose compiler does not exist keeps the flags of the last compiler that answered.
        Settings::SCompiler Compiler = pController->GetCompilerSettings();
        Compiler.CompilerSelection = 2;
        pController->SetCompilerSettings(Compiler, Settings::eCompilerSelection);
        QCOMPARE(Flags.size(), 1);
        QCOMPARE(pController->GetSupportedCompilerFlags(), 40u);

        // Next start: the stored selection is probed while the controller is built.
        UseScriptedCompiler(*pController);
        pController.reset(new CShaderEditController);
        QCOMPARE(pController->GetSupportedCompilerFlags(), 40u);

        // Background requests carry the supported flags; other requests only their own.
        pController->OnPanelChanged(kPanelA);
        QSignalSpy Output(pController.get(), &CShaderEditController::CompileOutputChanged);
        pController->OnCompilePanel(kPanelA, QStringLiteral("void main() {}\n"), eDocGLSLESFragment,
                                    eCompileInvocationBackground);
        QVERIFY(Output.wait(10000));
        pController->OnCompilePanel(kPanelA, QStringLiteral("void main() {}\n"), eDocGLSLESFragment,
                                    eCompileInvocationManual, eCompileFlagNoWarn);
        QVERIFY(Output.wait(10000));
        const QList<QStringList> Runs = CompileRuns();
        QCOMPARE(Runs.size(), 2);
        QCOMPARE(Runs[0].mid(2), (QStringList{"-f", "-profile", "-disasm"}));
        QCOMPARE(Runs[1].mid(2), (QStringList{"-f", "-nowarn"}));
    }

    void onlyTheNewestResultIsShown()
    {
        CShaderEditController Controller;
        UseScriptedCompiler(Controller);
        Controller.OnPanelChanged(kPanelA);
        QSignalSpy Output(&Controller, &CShaderEditController::CompileOutputChanged);
        QSignalSpy Cycles(&Controller, &CShaderEditController::CompileCycleCountChanged);

        // Each request is preceded by the panel's cancel, as the edit panel sends them.
        auto Edit = [&](const QString& Text) {
            Controller.OnCancelCompile(kPanelA);
            Controller.OnCompilePanel(kPanelA, Text, eDocGLSLESFragment, eCompileInvocationBackground);
        };
        Edit(QStringLiteral("#pragma script sleep 60000\n#pragma script echo first\n"));
        QTRY_COMPARE(LoggedCompilePids(m_Log).size(), 1); // the first compile is running
        const pid_t FirstPid = LoggedCompilePids(m_Log).first();
        Edit(QStringLiteral("#pragma script echo second\n"));
        Edit(QStringLiteral("void main()\n{\n#pragma script echo third\n}\n"));

        QVERIFY(Output.wait(10000));
        QTRY_COMPARE(Controller.GetRegisteredJobCount(), 0);
        QTRY_COMPARE(CCompiler::LiveJobCount(), 0);
        QCOMPARE(Output.size(), 1);
        QCOMPARE(Output[0][0].toString(), QStringLiteral("Fragment Shader: Compile succeeded.\nthird\n"));
        QCOMPARE(Cycles.size(), 1);
        QCOMPARE(Cycles[0][0].value<CORVTHash>(), kPanelA);
        QCOMPARE(Cycles[0][1].value<CORVTArray<int>>().size(), 4u);
        QVERIFY(!ProcessExists(FirstPid));
        // The second request was cancelled before it ran: only two compiles were started.
        QCOMPARE(CompileRuns().size(), 2);
    }

    // The panel's next edit cancels a job whose result has arrived but whose end has not been
    // handled yet: the job is disposed of exactly once and never while it is still in use.
    void cancelRightAfterTheResult()
    {
        QTest::failOnWarning(QRegularExpression(QStringLiteral("QMutex")));
        CShaderEditController Controller;
        UseScriptedCompiler(Controller);
        QSignalSpy Cycles(&Controller, &CShaderEditController::CompileCycleCountChanged);
        for (int i = 0; i < 40; ++i)
        {
            Controller.OnCancelCompile(kPanelA);
            Controller.OnCompilePanel(kPanelA, QStringLiteral("void main() {}\n"), eDocGLSLESFragment,
                                      eCompileInvocationBackground);
            QVERIFY(Cycles.wait(10000));
        }
        Controller.OnCancelCompile(kPanelA);
        QCOMPARE(Cycles.size(), 40);
        QTRY_COMPARE(CCompiler::LiveJobCount(), 0);
    }

    void panelSwitching()
    {
        CShaderEditController Controller;
        UseScriptedCompiler(Controller);
        Controller.OnPanelChanged(kPanelA);
        QSignalSpy Output(&Controller, &CShaderEditController::CompileOutputChanged);
        QSignalSpy Profile(&Controller, &CShaderEditController::CompileProfileChanged);
        QSignalSpy Cycles(&Controller, &CShaderEditController::CompileCycleCountChanged);
        QSignalSpy Clear(&Controller, &CShaderEditController::ClearCompileOutput);

        Controller.OnCompilePanel(kPanelA, QStringLiteral("void main() {}\n"), eDocGLSLESVertex,
                                  eCompileInvocationBackground);
        QVERIFY(Output.wait(10000));
        QCOMPARE(Profile.size(), 1);
        QCOMPARE(Cycles.size(), 1);

        // A panel without a result clears the views and says why.
        Controller.OnPanelChanged(kPanelB);
        QCOMPARE(Clear.size(), 1);
        QCOMPARE(Output.size(), 2);
        QCOMPARE(Output[1][0].toString(),
                 QStringLiteral("Not compiled in the background; use Compile > Compile... (F7)"));

        Controller.OnPanelChanged(kPanelA);
        QCOMPARE(Output.size(), 3);
        QCOMPARE(Output[2][0].toString(), QStringLiteral("Vertex Shader: Compile succeeded.\n"));
        QCOMPARE(Profile.size(), 2);
        QCOMPARE(QByteArray(Profile[1][0].value<SCompileResult>().Profiles[0].Name.c_str()),
                 QByteArray("Vertex Shader"));
        QCOMPARE(Cycles.size(), 1);
        QCOMPARE(Clear.size(), 1);

        SCompileResult Stored;
        QVERIFY(Controller.GetLastResult(kPanelA, Stored));
        QVERIFY(!Controller.GetLastResult(kPanelB, Stored));

        // The last tab closing clears the views; other editor states do not.
        Controller.OnEditorStateChanged(0);
        QCOMPARE(Clear.size(), 1);
        Controller.OnEditorStateChanged(1);
        QCOMPARE(Clear.size(), 2);
    }

    void emptyTextMakesNoJob()
    {
        CShaderEditController Controller;
        QSignalSpy Begin(&Controller, &CShaderEditController::BeginCompiling);
        Controller.OnCompilePanel(kPanelA, QString(), eDocGLSLESFragment, eCompileInvocationBackground);
        QCOMPARE(Begin.size(), 0);
        QCOMPARE(Controller.GetRegisteredJobCount(), 0);
        QCOMPARE(CCompiler::LiveJobCount(), 0);
    }

    void compileFile()
    {
        CShaderEditController Controller;
        UseScriptedCompiler(Controller);
        Controller.OnPanelChanged(kPanelB);
        QSignalSpy Output(&Controller, &CShaderEditController::CompileOutputChanged);
        QSignalSpy Cycles(&Controller, &CShaderEditController::CompileCycleCountChanged);

        // Lines are read as text: every line ends with a line feed, carriage returns go.
        const QString Source = m_Work.filePath(QStringLiteral("dialog.fsh"));
        QVERIFY(TestFiles::WriteBytes(Source, "void main()\r\n{\r\n#pragma script sleep 300\r\n}"));
        const QString OutputBase = m_Work.filePath(QStringLiteral("dialog-out"));
        const QByteArray CommandLine = "\"" + QFile::encodeName(ScriptedCompilerPath()) + "\" \"" +
                                       QFile::encodeName(Source) + "\" \"" + QFile::encodeName(OutputBase) +
                                       "\" -f -profile";
        Controller.OnCompileFile(kPanelB, Eight(Source), CORVTString(CommandLine.constData()), eDocGLSLESFragment);
        // The compile runs on the worker thread: the call has returned before the compiler ends.
        QCOMPARE(Output.size(), 0);
        QVERIFY(Output.wait(10000));
        QCOMPARE(Output[0][0].toString(), QStringLiteral("Fragment Shader: Compile succeeded.\n"));
        QCOMPARE(Cycles[0][0].value<CORVTHash>(), kPanelB);
        QCOMPARE(Cycles[0][1].value<CORVTArray<int>>().size(), 4u);
        QTRY_COMPARE(Controller.GetRegisteredJobCount(), 0);
        QTRY_COMPARE(CCompiler::LiveJobCount(), 0); // the finished job is deleted on the worker thread

        // An unreadable or empty file makes no job and no message.
        Controller.OnCompileFile(kPanelB, Eight(m_Work.filePath(QStringLiteral("missing.fsh"))),
                                 CORVTString(CommandLine.constData()), eDocGLSLESFragment);
        const QString Empty = m_Work.filePath(QStringLiteral("empty.fsh"));
        QVERIFY(TestFiles::WriteBytes(Empty, ""));
        Controller.OnCompileFile(kPanelB, Eight(Empty), CORVTString(CommandLine.constData()), eDocGLSLESFragment);
        QCOMPARE(Controller.GetRegisteredJobCount(), 0);
        QCOMPARE(CCompiler::LiveJobCount(), 0);
    }

    // The docks show the current tab's newest result: a result for another tab reaches that tab
    // (its gutter and marks) and waits there until the tab is shown.
    void resultsBelongToTheirPanel()
    {
        CShaderEditController Controller;
        UseScriptedCompiler(Controller);
        Controller.OnPanelTypeChanged(kPanelA, eDocGLSLESFragment);
        Controller.OnPanelTypeChanged(kPanelB, eDocOpenCLKernel);
        Controller.OnPanelChanged(kPanelA);
        QSignalSpy Output(&Controller, &CShaderEditController::CompileOutputChanged);
        QSignalSpy Profile(&Controller, &CShaderEditController::CompileProfileChanged);
        QSignalSpy Delivered(&Controller, &CShaderEditController::ResultDelivered);

        Controller.OnCompilePanel(kPanelA, QStringLiteral("#pragma script sleep 400\n#pragma script error 1 slow\n"),
                                  eDocGLSLESFragment, eCompileInvocationBackground);
        // The user switches to the other tab while the first tab's compile runs.
        Controller.OnPanelChanged(kPanelB);
        QCOMPARE(Output.size(), 1);
        QCOMPARE(Output[0][0].toString(), QStringLiteral("Not compiled yet"));
        QVERIFY(Delivered.wait(10000));
        QCOMPARE(Delivered[0][0].value<CORVTHash>(), kPanelA);
        QCOMPARE(Delivered[0][1].value<SCompileResult>().ErrorCount(), 1);
        // Nothing of it reached the docks.
        QCOMPARE(Output.size(), 1);
        QCOMPARE(Profile.size(), 0);

        Controller.OnPanelChanged(kPanelA);
        QCOMPARE(Output.size(), 2);
        QVERIFY(Output[1][0].toString().contains(QStringLiteral("ERROR: 0:1: slow")));
        QCOMPARE(Profile.size(), 1);
        QCOMPARE(Profile[0][0].value<SCompileResult>().PanelID, kPanelA);
    }

    // A result whose request is no longer registered (cancelled, superseded, or never made) is
    // dropped: not shown, not stored, not announced.
    void resultOfACancelledRequestIsDropped()
    {
        CShaderEditController Controller;
        UseScriptedCompiler(Controller);
        Controller.OnPanelChanged(kPanelA);
        QSignalSpy Output(&Controller, &CShaderEditController::CompileOutputChanged);
        QSignalSpy Delivered(&Controller, &CShaderEditController::ResultDelivered);
        QSignalSpy Cycles(&Controller, &CShaderEditController::CompileCycleCountChanged);

        // A result arriving for a key that was cancelled in the meantime.
        Controller.OnCompilePanel(kPanelA, QStringLiteral("#pragma script sleep 300\n"), eDocGLSLESFragment,
                                  eCompileInvocationBackground);
        Controller.OnCancelCompile(kPanelA);
        SCompileResult Late;
        Late.Output = CORVTString("Fragment Shader: Compile succeeded.\n");
        Controller.OnPanelCompiled(kPanelA, 0, Late);
        Controller.OnPanelCompiled(kPanelA, 12345, Late);
        QTRY_COMPARE(CCompiler::LiveJobCount(), 0);
        QCOMPARE(Output.size(), 0);
        QCOMPARE(Delivered.size(), 0);
        QCOMPARE(Cycles.size(), 0);
        SCompileResult Stored;
        QVERIFY(!Controller.GetLastResult(kPanelA, Stored));
    }

    // Closing tabs prunes everything kept for them, also with their compiles still running.
    void closedPanelsLeaveNothing()
    {
        CShaderEditController Controller;
        UseScriptedCompiler(Controller);
        QSignalSpy Delivered(&Controller, &CShaderEditController::ResultDelivered);
        const int iPanels = 200;
        for (int i = 0; i < iPanels; ++i)
        {
            const CORVTHash Panel(uint32_t(50000 + i));
            Controller.OnPanelTypeChanged(Panel, eDocGLSLESFragment);
            Controller.OnPanelEncodingChanged(Panel, eShaderTextUtf8);
            Controller.OnPanelChanged(Panel);
            Controller.OnCompilePanel(Panel, QStringLiteral("void main() {}\n"), eDocGLSLESFragment,
                                      eCompileInvocationBackground);
        }
        // Some have their results, the rest are still queued when their tabs close.
        QVERIFY(Delivered.wait(10000));
        QCOMPARE(Controller.GetKeptPanelCount(), iPanels);
        for (int i = 0; i < iPanels; ++i)
            Controller.OnPanelClosed(CORVTHash(uint32_t(50000 + i)));
        QCOMPARE(Controller.GetKeptPanelCount(), 0);
        QCOMPARE(Controller.GetRegisteredJobCount(), 0);
        QTRY_COMPARE(Controller.GetWorker()->GetPendingCount(), 0);
        const int iDelivered = int(Delivered.size());
        QTest::qWait(0);
        QCOMPARE(int(Delivered.size()), iDelivered);
        QCOMPARE(Controller.GetKeptPanelCount(), 0);
    }

    // A compile from the compile dialog runs in its own lane under the time limit: a compiler that
    // never ends is stopped with a line saying so, and another tab's background result is not held up.
    void dialogCompileHasItsOwnLaneAndLimit()
    {
        CShaderEditController Controller;
        UseScriptedCompiler(Controller);
        Settings::SCompiler Limits = Controller.GetCompilerSettings();
        Limits.TimeLimitSeconds = 2;
        Controller.SetCompilerSettings(Limits, Settings::eCompilerTimeLimit);
        QSignalSpy Delivered(&Controller, &CShaderEditController::ResultDelivered);

        const QString Source = m_Work.filePath(QStringLiteral("endless.fsh"));
        QVERIFY(TestFiles::WriteBytes(Source, "#pragma script hang\n"));
        const QByteArray CommandLine =
            "\"" + QFile::encodeName(ScriptedCompilerPath()) + "\" \"" + QFile::encodeName(Source) + "\" -f";
        Controller.OnCompileFile(kPanelB, Eight(Source), CORVTString(CommandLine.constData()), eDocGLSLESFragment);
        Controller.OnCompilePanel(kPanelA, QStringLiteral("void main() {}\n"), eDocGLSLESFragment,
                                  eCompileInvocationBackground);

        QVERIFY(Delivered.wait(10000));
        QCOMPARE(Delivered[0][0].value<CORVTHash>(), kPanelA);
        QTRY_COMPARE_WITH_TIMEOUT(Delivered.size(), 2, 20000);
        QCOMPARE(Delivered[1][0].value<CORVTHash>(), kPanelB);
        const SCompileResult Stopped = Delivered[1][1].value<SCompileResult>();
        QVERIFY2(QByteArray(Stopped.Output.c_str()).startsWith("Compile stopped after 2 s\n"), Stopped.Output.c_str());
        QTRY_COMPARE(CCompiler::LiveJobCount(), 0);
    }

    void exitLeavesNothingBehind()
    {
        std::unique_ptr<CShaderEditController> pController(new CShaderEditController);
        UseScriptedCompiler(*pController);
        QSignalSpy Output(pController.get(), &CShaderEditController::CompileOutputChanged);
        pController->OnCompilePanel(kPanelA, QStringLiteral("#pragma script hang\n"), eDocGLSLESFragment,
                                    eCompileInvocationBackground);
        pController->OnCompilePanel(kPanelB, QStringLiteral("void main() {}\n"), eDocGLSLESFragment,
                                    eCompileInvocationBackground);
        QTRY_COMPARE(LoggedCompilePids(m_Log).size(), 1);
        const pid_t Pid = LoggedCompilePids(m_Log).first();
        QVERIFY(ProcessExists(Pid));
        QCOMPARE(CCompiler::LiveJobCount(), 2);

        const QStringList Before = QDir::temp().entryList(QStringList{QStringLiteral("ORVShaderEditor-*")}, QDir::Dirs);
        QCOMPARE(Before.size(), 1);
        pController.reset();
        QVERIFY(!ProcessExists(Pid));
        QCOMPARE(CCompiler::LiveJobCount(), 0);
        QCOMPARE(Output.size(), 0);
        QCOMPARE(QDir::temp().entryList(QStringList{QStringLiteral("ORVShaderEditor-*")}, QDir::Dirs), QStringList());
    }

    void cleanupTestCase()
    {
        qunsetenv("ORV_SCRIPTED_LOG");
        qunsetenv("ORV_SCRIPTED_OPTIONS");
    }
};

QTEST_GUILESS_MAIN(TestCompileController)
#include "tst_compile_controller.moc"
