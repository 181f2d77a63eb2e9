// The editor's compile controller with its default compiler selection against the reference
// compiler: this test runs from the editor's own folder (build/bin), so the default selection
// finds glslcompiler_lark1 exactly as a freshly built editor does. It then compiles as the edit
// panels ask for it in the background — a shader with an undeclared name, the same shader fixed,
// an effect file with two shaders and an OpenCL kernel — and checks what the log, the profile
// views and the cycle gutter receive.
#include "refcompilerrun.h"

#include "compile/compileresult.h"
#include "compile/shadereditcontroller.h"
#include "core/orvthash.h"
#include "testfiles.h"

#include <QFile>
#include <QSignalSpy>
#include <QtTest>

namespace
{

QString Fixture(const QString& name)
{
    return TestFiles::ReadUtf8(FixturePath(name));
}

struct Delivered
{
    QString output;
    SCompileResult result;
    CORVTArray<int> lineCycles;
};

} // namespace

class TestRefCompilerEditor : public QObject
{
    Q_OBJECT

private:
    CShaderEditController* m_pController = nullptr;

    // Compiles as a panel does after an edit and waits for the three results the views take.
    bool Compile(const QString& text, EShaderDocType eType, Delivered& delivered)
    {
        const CORVTHash panel = MakePanelID(QStringLiteral("refcompiler test"));
        // The views show the current document's results.
        m_pController->OnPanelChanged(panel);
        QSignalSpy output(m_pController, &CShaderEditController::CompileOutputChanged);
        QSignalSpy profile(m_pController, &CShaderEditController::CompileProfileChanged);
        QSignalSpy cycles(m_pController, &CShaderEditController::CompileCycleCountChanged);
        m_pController->OnCompilePanel(panel, text, eType, eCompileInvocationBackground);
        if (!cycles.wait(60000) || output.isEmpty() || profile.isEmpty())
            return false;
        delivered.output = output.last().at(0).toString();
        delivered.result = profile.last().at(0).value<SCompileResult>();
        delivered.lineCycles = cycles.last().at(1).value<CORVTArray<int>>();
        return true;
    }

private slots:
    void initTestCase() { m_pController = new CShaderEditController; }

    void cleanupTestCase() { delete m_pController; }

    void defaultSelectionIsTheReferenceCompiler()
    {
        QCOMPARE(m_pController->GetCompilerSettings().CompilerSelection, 0);
        QVERIFY(QString::fromUtf8(m_pController->GetCompilerPath().c_str())
                    .endsWith(QStringLiteral("/glslcompiler_lark1")));
        // Profile, performance simulation and disassembly are announced, so the assembly dock shows.
        QCOMPARE(m_pController->GetSupportedCompilerFlags(),
                 uint(eCompileFlagProfile | eCompileFlagPerfSim | eCompileFlagDisasm));
    }

    void typingAnErrorThenFixingIt()
    {
        QString text = Fixture(QStringLiteral("error_undeclared.frag"));
        QVERIFY(!text.isEmpty());
        Delivered broken;
        QVERIFY(Compile(text, eDocGLSLESFragment, broken));
        QVERIFY2(broken.output.startsWith(QStringLiteral("Fragment Shader: Compile failed.\n")),
                 qPrintable(broken.output));
        QVERIFY2(broken.output.contains(QStringLiteral("ERROR: 0:6: 'brightness' : undeclared identifier")),
                 qPrintable(broken.output));
        QCOMPARE(broken.result.Status, eCompileFailed);
        QCOMPARE(broken.result.Profiles.GetSize(), 0u);

        text.replace(QStringLiteral("brightness"), QStringLiteral("0.5"));
        Delivered fixed;
        QVERIFY(Compile(text, eDocGLSLESFragment, fixed));
        QVERIFY2(fixed.output.startsWith(QStringLiteral("Fragment Shader: Compile succeeded.\n")),
                 qPrintable(fixed.output));
        QVERIFY(fixed.output.contains(QStringLiteral("Performance estimate")));
        QCOMPARE(fixed.result.Status, eCompileSuccess);
        QCOMPARE(QString::fromLatin1(fixed.result.Compiler.c_str()), QStringLiteral("Lark1 rev 1"));
        QCOMPARE(QString::fromLatin1(fixed.result.Version.c_str()), QStringLiteral("12.0.0"));
        QCOMPARE(fixed.result.Profiles.GetSize(), 1u);
        const SCompileResult::SProfile& shader = fixed.result.Profiles[0];
        QCOMPARE(QString::fromLatin1(shader.Name.c_str()), QStringLiteral("Fragment Shader"));
        QVERIFY(QString::fromLatin1(shader.Disassembly.c_str()).contains(QStringLiteral("function main:")));
        QVERIFY(shader.EmulatedCycles > 0);
        QCOMPARE(shader.EmulatedCyclesWorst, -1.0f); // no branch: one cycle count
        QCOMPARE(shader.PrimaryAttributes, 1);
        QCOMPARE(shader.NonDependentTextureReads, 0);
        QVERIFY(shader.TemporaryRegisters >= 0);
        QVERIFY(shader.PellInstructions > 0);
        QCOMPARE(float(shader.PerLineCycleTotal), shader.EmulatedCycles);
        // Gutter: lines 5 and 6 generate code, the others have no estimate.
        QCOMPARE(fixed.lineCycles.GetSize(), 6u);
        for (uint32_t i = 0; i < fixed.lineCycles.GetSize(); ++i)
            QCOMPARE(fixed.lineCycles[i] > 0, i == 4 || i == 5);
    }

    void effectFileWithTwoShaders()
    {
        const QString text = Fixture(QStringLiteral("two_shaders.oef"));
        Delivered broken;
        QVERIFY(Compile(text, eDocOEFGLSLES, broken));
        // The vertex shader compiles; the fragment shader's error is on its line of the effect file.
        QVERIFY2(broken.output.contains(QStringLiteral("PlainVS: Compile succeeded.\n")), qPrintable(broken.output));
        QVERIFY2(broken.output.contains(QStringLiteral("TintFS: Compile failed.\n")), qPrintable(broken.output));
        QVERIFY2(broken.output.contains(QStringLiteral("ERROR: 0:26: 'tint' : undeclared identifier")),
                 qPrintable(broken.output));

        QString fixedText = text;
        fixedText.replace(QStringLiteral(" * tint;"), QStringLiteral(" * 0.5;"));
        Delivered fixed;
        QVERIFY(Compile(fixedText, eDocOEFGLSLES, fixed));
        QCOMPARE(fixed.result.Profiles.GetSize(), 2u);
        QCOMPARE(QString::fromLatin1(fixed.result.Profiles[0].Name.c_str()), QStringLiteral("PlainVS"));
        QCOMPARE(QString::fromLatin1(fixed.result.Profiles[1].Name.c_str()), QStringLiteral("TintFS"));
        QVERIFY(fixed.result.Profiles[0].Disassembly.size() > 0);
        QVERIFY(fixed.result.Profiles[1].Disassembly.size() > 0);
        QCOMPARE(fixed.result.Profiles[1].NonDependentTextureReads, 1);
        // Both shaders' lines carry their counts at the effect file's line numbers.
        QVERIFY(fixed.lineCycles.GetSize() >= 26u);
        QVERIFY(fixed.lineCycles[12] > 0); // gl_Position = inVertex;  (line 13)
        QVERIFY(fixed.lineCycles[13] > 0); // vTex = ...;              (line 14)
        QVERIFY(fixed.lineCycles[25] > 0); // gl_FragColor = ...;      (line 26)
        QCOMPARE(fixed.lineCycles[0], -1);
    }

    void openclKernel()
    {
        QString text = Fixture(QStringLiteral("kernel_undeclared.cl"));
        Delivered broken;
        QVERIFY(Compile(text, eDocOpenCLKernel, broken));
        QVERIFY2(broken.output.startsWith(QStringLiteral("Kernel: Compile failed.\n")), qPrintable(broken.output));
        QVERIFY2(broken.output.contains(QStringLiteral("ERROR: 0:5: use of undeclared identifier 'missingValue'")),
                 qPrintable(broken.output));

        text.replace(QStringLiteral("missingValue"), QStringLiteral("1.5f"));
        Delivered fixed;
        QVERIFY(Compile(text, eDocOpenCLKernel, fixed));
        QVERIFY2(fixed.output.startsWith(QStringLiteral("Kernel: Compile succeeded.\n")), qPrintable(fixed.output));
        QCOMPARE(fixed.result.Profiles.GetSize(), 1u);
        QVERIFY(QString::fromLatin1(fixed.result.Profiles[0].Disassembly.c_str()).contains(QStringLiteral("; line 5")));
        QVERIFY(fixed.result.Profiles[0].EmulatedCycles > 0);
        QVERIFY(fixed.lineCycles.GetSize() >= 5u);
        QVERIFY(fixed.lineCycles[4] > 0);
    }
};

QTEST_GUILESS_MAIN(TestRefCompilerEditor)
#include "tst_refcompiler_editor.moc"
