// Typing in the editor with the reference compiler as the default compiler: the tabbed editor
// opens a fragment shader and an OpenCL kernel, keystrokes put an undeclared name into a line,
// the log shows the error on that line, and removing it again brings back "Compile succeeded."
// and the cycle counts in the gutter. Runs from the editor's folder (build/bin), where the default
// compiler selection finds glslcompiler_lark1.
#include "refcompilerrun.h"

#include "compile/shadereditcontroller.h"
#include "editor/linenumberarea.h"
#include "editor/shadereditor.h"
#include "editor/shadereditordelegate.h"
#include "editor/shadereditpanel.h"
#include "views/shadereditasmoutput.h"

#include <QComboBox>
#include <QPlainTextEdit>

#include <QFile>
#include <QTemporaryDir>
#include <QTextBlock>
#include <QtTest>

namespace
{

class CQuietDelegate : public IShaderEditorDelegate
{
public:
    QMessageBox::StandardButton AskSaveChanges() override { return QMessageBox::Discard; }
    int ShowPrintDialog(QPrinter*, bool) override { return 0; }
    bool GetSaveFileName(EShaderDocType, CORVTString&) override { return false; }
    bool GetOpenFileName(CORVTString&) override { return false; }
    void ShowFileError(const CORVTString&, const CORVTString&) override {}
};

} // namespace

class TestRefCompilerTyping : public QObject
{
    Q_OBJECT

private:
    QTemporaryDir m_dir;
    CQuietDelegate m_delegate;
    CShaderEditor* m_pEditor = nullptr;
    CShaderEditASMOutput* m_pAssembly = nullptr;
    QString m_lastOutput;

    // Opens a copy of a fixture under the given name in a new tab.
    CShaderEditPanel* Open(const QString& fixture, const QString& name)
    {
        const QString path = m_dir.filePath(name);
        QFile::remove(path);
        if (!QFile::copy(FixturePath(fixture), path) || !m_pEditor->OnOpenFile(path))
            return nullptr;
        return m_pEditor->GetCurrentPanel();
    }

    // Types text at the end of the given line, before its last character.
    static void TypeInto(CShaderEditPanel* panel, int line, const QString& text)
    {
        QTextCursor cursor(panel->document()->findBlockByNumber(line - 1));
        cursor.movePosition(QTextCursor::EndOfBlock);
        cursor.movePosition(QTextCursor::Left);
        panel->setTextCursor(cursor);
        QTest::keyClicks(panel, text);
    }

    static void Backspace(CShaderEditPanel* panel, int count)
    {
        for (int i = 0; i < count; ++i)
            QTest::keyClick(panel, Qt::Key_Backspace);
    }

private slots:
    void initTestCase()
    {
        QVERIFY(m_dir.isValid());
        CShaderEditController* pController = CShaderEditController::GetInstance();
        QVERIFY(pController->GetCompilerSettings().bAutoCompile);
        QCOMPARE(pController->GetSupportedCompilerFlags(),
                 uint(eCompileFlagProfile | eCompileFlagPerfSim | eCompileFlagDisasm));
        connect(pController, &CShaderEditController::CompileOutputChanged, this,
                [this](const QString& output) { m_lastOutput = output; });
        m_pAssembly = new CShaderEditASMOutput;
        connect(pController, &CShaderEditController::CompileProfileChanged, m_pAssembly,
                &CShaderEditASMOutput::OnCompileResults);
        m_pEditor = new CShaderEditor(&m_delegate);
        m_pEditor->resize(800, 600);
        m_pEditor->show();
    }

    void cleanupTestCase()
    {
        delete m_pEditor;
        delete m_pAssembly;
    }

    void typingAnErrorIntoAFragmentShader()
    {
        CShaderEditPanel* panel = Open(QStringLiteral("es100_texture.frag"), QStringLiteral("shader.frag"));
        QVERIFY(panel);
        QCOMPARE(panel->GetDocumentType(), eDocGLSLESFragment);
        TypeInto(panel, 9, QStringLiteral(" * brightness"));
        QTRY_VERIFY_WITH_TIMEOUT(
            m_lastOutput.contains(QStringLiteral("ERROR: 0:9: 'brightness' : undeclared identifier")), 60000);
        QVERIFY(m_lastOutput.startsWith(QStringLiteral("Fragment Shader: Compile failed.")));

        Backspace(panel, 13);
        QTRY_VERIFY_WITH_TIMEOUT(m_lastOutput.startsWith(QStringLiteral("Fragment Shader: Compile succeeded.")), 60000);
        // The gutter shows the counts of the three lines that generate code, and nothing elsewhere.
        QTRY_COMPARE_WITH_TIMEOUT(panel->GutterText(CLineNumberArea::eModeCycleCounts, 6), QStringLiteral("8"), 60000);
        QCOMPARE(panel->GutterText(CLineNumberArea::eModeCycleCounts, 7), QStringLiteral("10"));
        QCOMPARE(panel->GutterText(CLineNumberArea::eModeCycleCounts, 8), QStringLiteral("8"));
        QCOMPARE(panel->GutterText(CLineNumberArea::eModeCycleCounts, 0), QString());
    }

    void typingAnErrorIntoAnEffectFile()
    {
        CShaderEditPanel* panel = Open(QStringLiteral("two_shaders.oef"), QStringLiteral("effect.oef"));
        QVERIFY(panel);
        QCOMPARE(panel->GetDocumentType(), eDocOEFGLSLES);

        // The fixture reads an undeclared "tint" on line 26, line 5 of the fragment shader's code.
        TypeInto(panel, 26, QString());
        Backspace(panel, 7);
        QTRY_VERIFY_WITH_TIMEOUT(m_lastOutput.contains(QStringLiteral("TintFS: Compile succeeded.")), 60000);
        TypeInto(panel, 26, QStringLiteral(" * fade"));
        QTRY_VERIFY_WITH_TIMEOUT(m_lastOutput.contains(QStringLiteral("ERROR: 0:26: 'fade' : undeclared identifier")),
                                 60000);
        QVERIFY(m_lastOutput.contains(QStringLiteral("TintFS: Compile failed.")));

        Backspace(panel, 7);
        QTRY_VERIFY_WITH_TIMEOUT(m_lastOutput.contains(QStringLiteral("TintFS: Compile succeeded.")), 60000);
        QVERIFY(m_lastOutput.contains(QStringLiteral("PlainVS: Compile succeeded.")));
        // Both shaders in the disassembly view's selector, the shown text the first one's.
        QTRY_COMPARE_WITH_TIMEOUT(m_pAssembly->ShaderSelector()->count(), 2, 60000);
        QCOMPARE(m_pAssembly->ShaderSelector()->itemText(0), QStringLiteral("PlainVS"));
        QCOMPARE(m_pAssembly->ShaderSelector()->itemText(1), QStringLiteral("TintFS"));
        QVERIFY(m_pAssembly->TextEdit()->toPlainText().contains(QStringLiteral("vertex shader")));
        // The gutter counts sit on the effect file's lines.
        QTRY_VERIFY_WITH_TIMEOUT(!panel->GutterText(CLineNumberArea::eModeCycleCounts, 25).isEmpty(), 60000);
        QVERIFY(!panel->GutterText(CLineNumberArea::eModeCycleCounts, 12).isEmpty());
        QVERIFY(!panel->GutterText(CLineNumberArea::eModeCycleCounts, 13).isEmpty());
        QCOMPARE(panel->GutterText(CLineNumberArea::eModeCycleCounts, 0), QString());
    }

    void typingAnErrorIntoAKernel()
    {
        CShaderEditPanel* panel = Open(QStringLiteral("kernel_clean.cl"), QStringLiteral("kernel.cl"));
        QVERIFY(panel);
        QCOMPARE(panel->GetDocumentType(), eDocOpenCLKernel);
        TypeInto(panel, 4, QStringLiteral(" * gain"));
        QTRY_VERIFY_WITH_TIMEOUT(
            m_lastOutput.contains(QStringLiteral("ERROR: 0:4: use of undeclared identifier 'gain'")), 60000);
        QVERIFY(m_lastOutput.startsWith(QStringLiteral("Kernel: Compile failed.")));

        Backspace(panel, 7);
        QTRY_VERIFY_WITH_TIMEOUT(m_lastOutput.startsWith(QStringLiteral("Kernel: Compile succeeded.")), 60000);
        QTRY_VERIFY_WITH_TIMEOUT(!panel->GutterText(CLineNumberArea::eModeCycleCounts, 4).isEmpty(), 60000);
        QVERIFY(!panel->GutterText(CLineNumberArea::eModeCycleCounts, 3).isEmpty());
        QCOMPARE(panel->GutterText(CLineNumberArea::eModeCycleCounts, 0), QString());
    }
};

QTEST_MAIN(TestRefCompilerTyping)
#include "tst_refcompiler_typing.moc"
