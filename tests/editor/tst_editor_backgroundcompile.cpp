// An opened GLSL ES shader compiles in the background through the compile controller and the
// reference compiler, and the estimates land in that panel's cycle gutter only. The test runs
// from the editor's folder so that the default compiler selection finds the reference compiler.

#include <QSignalSpy>
#include <QTest>

#include "compile/shadereditcontroller.h"
#include "editor/linenumberarea.h"
#include "editor/shadereditor.h"
#include "editor/shadereditpanel.h"
#include "testeditordelegate.h"
#include "privatehome.h"

class TestBackgroundCompile : public QObject
{
    Q_OBJECT

private slots:
    void estimatesReachTheGutterOfTheirPanel()
    {
        CTestEditorDelegate Delegate;
        CShaderEditor Editor(&Delegate);
        Editor.resize(600, 400);
        Editor.show();
        CShaderEditController* pController = CShaderEditController::GetInstance();
        QSignalSpy Cycles(pController, &CShaderEditController::CompileCycleCountChanged);

        Editor.OnNewFile(eDocPlainText);
        CShaderEditPanel* pPlain = Editor.GetCurrentPanel();
        QVERIFY(Editor.OnOpenFile(qEnvironmentVariable("ORV_EDITOR_FIXTURES") + QStringLiteral("/light.fsh")));
        CShaderEditPanel* pShader = Editor.GetCurrentPanel();
        QCOMPARE(uint(pShader->GetDocumentType()), uint(eDocGLSLESFragment));

        // Opening asked for the first compile; its estimates arrive in the shader's gutter.
        QTRY_VERIFY_WITH_TIMEOUT(pShader->GetLineCycles().GetSize() > 0, 60000);
        const CORVTArray<int>& Lines = pShader->GetLineCycles();
        bool bAnyEstimate = false;
        for (uint32_t i = 0; i < Lines.GetSize(); ++i)
            bAnyEstimate = bAnyEstimate || Lines[i] >= 0;
        QVERIFY(bAnyEstimate);
        QVERIFY(pShader->GutterWidth(CLineNumberArea::eModeCycleCounts) >=
                pShader->GutterWidth(CLineNumberArea::eModeLineNumbers) / 2);
        QCOMPARE(pPlain->GetLineCycles().GetSize(), 0u);

        // A burst of 20 keystrokes compiles once, after the typing pauses, with the whole text.
        QTRY_COMPARE(pController->GetRegisteredJobCount(), 0);
        const int iBefore = int(Cycles.size());
        QSignalSpy Started(pController, &CShaderEditController::CompileStarted);
        QSignalSpy Delivered(pController, &CShaderEditController::ResultDelivered);
        QTest::keyClicks(pShader, QStringLiteral("// twenty keys typed"));
        QCOMPARE(Started.size(), 0);
        QVERIFY(Delivered.wait(60000));
        QCOMPARE(Started.size(), 1);
        QCOMPARE(Cycles.size(), iBefore + 1);
        QCOMPARE(pPlain->GetLineCycles().GetSize(), 0u);
    }
};

ORV_TEST_MAIN(TestBackgroundCompile)
#include "tst_editor_backgroundcompile.moc"
