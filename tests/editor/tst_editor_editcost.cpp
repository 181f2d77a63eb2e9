// What each edit cost: the cycle gutter shows every line's change against the reference compile
// (the pinned baseline, else the previous successful compile), matched by a line diff of the two
// texts, and the profile figures show the change of the totals. Compiled by the reference compiler
// through the real controller; the test runs from the editor's folder so that the default compiler
// selection finds it.

#include <QSignalSpy>
#include <QTest>
#include <QTextBlock>
#include <QTextCursor>

#include "compile/baseline.h"
#include "compile/shadereditcontroller.h"
#include "editor/linenumberarea.h"
#include "editor/shadereditor.h"
#include "editor/shadereditpanel.h"
#include "testeditordelegate.h"
#include "views/profilefigures.h"
#include "privatehome.h"

namespace
{
const QString Fixture()
{
    return qEnvironmentVariable("ORV_EDITOR_FIXTURES") + QStringLiteral("/light.fsh");
}

// The change texts of every line of the gutter.
QStringList Changes(const CShaderEditPanel* pPanel)
{
    QStringList Texts;
    for (int i = 0; i < pPanel->document()->blockCount(); ++i)
        Texts.append(pPanel->GutterChangeText(i));
    return Texts;
}

// Replaces a line's text and waits for the background compile of the new text.
bool EditAndCompile(CShaderEditPanel* pPanel, int iBlock, const QString& Text, bool bInsert = false)
{
    CShaderEditController* pController = CShaderEditController::GetInstance();
    QSignalSpy Delivered(pController, &CShaderEditController::ResultDelivered);
    QTextCursor Cursor(pPanel->document()->findBlockByNumber(iBlock));
    if (bInsert)
        Cursor.insertText(Text + QLatin1Char('\n'));
    else
    {
        Cursor.movePosition(QTextCursor::EndOfBlock, QTextCursor::KeepAnchor);
        Cursor.insertText(Text);
    }
    if (!Delivered.wait(60000))
        return false;
    return QTest::qWaitFor([pController] { return pController->GetRegisteredJobCount() == 0; }, 60000);
}

QString Figure(const SCompileResult& Result, EProfileFigure eFigure)
{
    for (const SProfileFigure& Item : ProfileFigures(Result, 0))
        if (Item.eFigure == eFigure)
            return Item.Value;
    return QString();
}
} // namespace

class TestEditCost : public QObject
{
    Q_OBJECT

private slots:
    void gutterShowsWhatEachEditCost()
    {
        CTestEditorDelegate Delegate;
        CShaderEditor Editor(&Delegate);
        Editor.resize(600, 400);
        Editor.show();
        CShaderEditController* pController = CShaderEditController::GetInstance();
        QVERIFY(Editor.OnOpenFile(Fixture()));
        CShaderEditPanel* pPanel = Editor.GetCurrentPanel();
        QTRY_VERIFY_WITH_TIMEOUT(pPanel->GetLineCycles().GetSize() > 0, 60000);
        QTRY_COMPARE(pController->GetRegisteredJobCount(), 0);
        // The first compile has nothing to be compared with.
        QCOMPARE(Changes(pPanel).join(QString()), QString());
        const int iNarrow = pPanel->GutterWidth(CLineNumberArea::eModeCycleCounts);
        const int iTextureLine = pPanel->GetLineCycles()[6];
        const int iOutputLine = pPanel->GetLineCycles()[7];
        QVERIFY(iTextureLine > 0);

        // The result before the edit is the reference: a second texture read costs on its line only.
        QVERIFY(EditAndCompile(pPanel, 6,
                               QStringLiteral("    vec4 colour = texture2D(tex, uv) + texture2D(tex, uv * 2.0);")));
        const int iDearer = pPanel->GetLineCycles()[6];
        QVERIFY(iDearer > iTextureLine);
        QStringList Expected(pPanel->document()->blockCount(), QString());
        Expected[6] = QStringLiteral("+%1").arg(iDearer - iTextureLine);
        QCOMPARE(Changes(pPanel), Expected);
        QCOMPARE(pPanel->GetLineCycles()[7], iOutputLine);
        QVERIFY(pPanel->GutterWidth(CLineNumberArea::eModeCycleCounts) > iNarrow);
        SCompileResult Result;
        QVERIFY(pController->GetLastResult(pPanel->GetPanelID(), Result));
        QVERIFY2(Figure(Result, eFigureNonDependentTextureReads).endsWith(QStringLiteral(" (+1)")),
                 qPrintable(Figure(Result, eFigureNonDependentTextureReads)));
        QVERIFY(Figure(Result, eFigurePerLineCycleTotal).contains(QStringLiteral(" (+")));
        QVERIFY(Figure(Result, eFigureEmulatedCycleTotal).contains(QStringLiteral(" (+")));
        // A figure the edit left alone shows no change.
        QVERIFY(!Figure(Result, eFigurePrimaryAttributes).contains(QLatin1Char('(')));

        // Pinned, this compile stays the reference: taking the read away again shows a saving, and a
        // line inserted above moves the saving with its line.
        QString Error;
        QVERIFY2(pPanel->SetBaselinePinned(true, Error), qPrintable(Error));
        QVERIFY(EditAndCompile(pPanel, 6, QStringLiteral("    vec4 colour = texture2D(tex, uv);")));
        Expected[6] = QString::number(iTextureLine - iDearer);
        QCOMPARE(Changes(pPanel), Expected);
        QVERIFY(EditAndCompile(pPanel, 0, QStringLiteral("// tuned"), true));
        Expected.insert(0, QString());
        QCOMPARE(Changes(pPanel), Expected);
        QCOMPARE(pPanel->GutterChangeText(7), QString::number(iTextureLine - iDearer));
        QVERIFY(pController->GetLastResult(pPanel->GetPanelID(), Result));
        QVERIFY(Figure(Result, eFigureNonDependentTextureReads).endsWith(QStringLiteral(" (-1)")));

        // Unpinned, the previous compile is the reference again: the same lines cost the same.
        QVERIFY(pPanel->SetBaselinePinned(false, Error));
        QVERIFY(EditAndCompile(pPanel, 0, QStringLiteral("// tuned again")));
        QCOMPARE(Changes(pPanel).join(QString()), QString());
    }

    void pinnedBaselineComesBackAfterARestart()
    {
        {
            CTestEditorDelegate Delegate;
            CShaderEditor Editor(&Delegate);
            Editor.show();
            QVERIFY(Editor.OnOpenFile(Fixture()));
            CShaderEditPanel* pPanel = Editor.GetCurrentPanel();
            QTRY_VERIFY_WITH_TIMEOUT(pPanel->GetLineCycles().GetSize() > 0, 60000);
            QTRY_COMPARE(CShaderEditController::GetInstance()->GetRegisteredJobCount(), 0);
            QString Error;
            QVERIFY2(pPanel->SetBaselinePinned(true, Error), qPrintable(Error));
        }
        QCOMPARE(CCompileBaselines::Get().KeptPanelCount(), 0); // the closed tab keeps nothing

        // A new store, as the next start of the editor has, reads the pin back from its file.
        CCompileBaselines Restarted(CCompileBaselines::Get().FilePath());
        QVERIFY(Restarted.Restore(CORVTHash(1), Fixture()));
        QVERIFY(Restarted.Reference(CORVTHash(1))->Text.contains(QStringLiteral("texture2D(tex, uv);")));

        // The document opened again compares its edits with that baseline at once.
        CTestEditorDelegate Delegate;
        CShaderEditor Editor(&Delegate);
        Editor.show();
        QVERIFY(Editor.OnOpenFile(Fixture()));
        CShaderEditPanel* pPanel = Editor.GetCurrentPanel();
        QVERIFY(pPanel->IsBaselinePinned());
        QTRY_VERIFY_WITH_TIMEOUT(pPanel->GetLineCycles().GetSize() > 0, 60000);
        QTRY_COMPARE(CShaderEditController::GetInstance()->GetRegisteredJobCount(), 0);
        const int iTextureLine = pPanel->GetLineCycles()[6];
        QVERIFY(
            EditAndCompile(pPanel, 6, QStringLiteral("    vec4 colour = texture2D(tex, uv) * texture2D(tex, uv.yx);")));
        QCOMPARE(pPanel->GutterChangeText(6), QStringLiteral("+%1").arg(pPanel->GetLineCycles()[6] - iTextureLine));
        QCOMPARE(pPanel->GutterChangeText(7), QString());
    }
};

ORV_TEST_MAIN(TestEditCost)
#include "tst_editor_editcost.moc"
