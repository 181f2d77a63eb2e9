// The Profile dock's GPU model comparison: one column per catalogue model with the figures of the
// shader the selector shows, the selected model's column marked, what is still compiling, missing
// or of an earlier text, and the "Compare Models" button. The records are built by hand here; the
// comparison compiles themselves are tested with the reference compilers in tst_compile_comparison.

#include "viewsfixtures.h"

#include "compile/shadereditcontroller.h"
#include "views/profilefigures.h"
#include "views/shadereditprofileoutput.h"

#include <QComboBox>
#include <QHeaderView>
#include <QLabel>
#include <QPushButton>
#include <QSignalSpy>
#include <QTableWidget>
#include <QTest>

namespace
{

const QString Dash = QStringLiteral("-");

// Model i's figures grow with i, so every cell tells which model and shader it came from.
SCompileResult ModelResult(int iModel, bool bSwapped = false)
{
    const float fBase = float(10 * (iModel + 1));
    SCompileResult Result = MakeResult({{.pName = "PlainVS",
                                         .EmulatedCycles = fBase,
                                         .TemporaryRegisters = iModel + 1,
                                         .PrimaryAttributes = 2,
                                         .NonDependentTextureReads = 0},
                                        {.pName = "TintFS",
                                         .EmulatedCycles = fBase + 5,
                                         .EmulatedCyclesWorst = fBase + 9,
                                         .TemporaryRegisters = iModel + 3,
                                         .PrimaryAttributes = 1,
                                         .NonDependentTextureReads = 1}});
    if (bSwapped)
        std::swap(Result.Profiles[0], Result.Profiles[1]);
    return Result;
}

SModelComparison FullComparison()
{
    SModelComparison Comparison;
    Comparison.bComparable = true;
    for (int i = 0; i < kCompilerCatalogueSize; ++i)
    {
        SModelComparison::SModel& Model = Comparison.Models[size_t(i)];
        // One model lists the shaders in another order: they are matched by name.
        Model.Result = ModelResult(i, i == 2);
        Model.bHasResult = true;
        Model.bCurrent = true;
    }
    return Comparison;
}

QStringList Column(const QTableWidget* pTable, int iColumn)
{
    QStringList Texts;
    for (int iRow = 0; iRow < pTable->rowCount(); ++iRow)
        Texts << pTable->item(iRow, iColumn)->text();
    return Texts;
}

bool Marked(const QTableWidget* pTable, int iColumn)
{
    bool bCells = true;
    for (int iRow = 0; iRow < pTable->rowCount(); ++iRow)
        bCells = bCells && pTable->item(iRow, iColumn)->background().style() != Qt::NoBrush &&
                 pTable->item(iRow, iColumn)->font().bold();
    return bCells && pTable->horizontalHeaderItem(iColumn)->font().bold();
}

} // namespace

class TestComparisonView : public QObject
{
    Q_OBJECT

private slots:
    void initialState();
    void figuresOfTheShownShader();
    void oneCycleCountIsItsOwnWorstCase();
    void marksTheSelectedModel_data();
    void marksTheSelectedModel();
    void compilingMissingAndEarlierText();
    void buttonAsksForTheComparison();
    void comparisonTexts();
};

void TestComparisonView::initialState()
{
    CShaderEditProfileOutput View;
    QTableWidget* pTable = View.ComparisonTable();
    QVERIFY(pTable);
    QCOMPARE(pTable->columnCount(), 4);
    QCOMPARE(pTable->rowCount(), 5);
    // The narrow dock names the models without their family name, which the tool-tip adds.
    const QStringList Models = {"Lark 1", "Lark 2", "Lark 3", "Wren"};
    for (int i = 0; i < 4; ++i)
    {
        QCOMPARE(pTable->horizontalHeaderItem(i)->text(), Models[i]);
        QCOMPARE(pTable->horizontalHeaderItem(i)->toolTip(), QStringLiteral("Orvane ") + Models[i]);
    }
    const QStringList Rows = {"Average Cycles", "Worst-Case Cycles", "Temporary Registers", "Primary Attributes",
                              "Texture Reads"};
    for (int i = 0; i < 5; ++i)
        QCOMPARE(pTable->verticalHeaderItem(i)->text(), Rows[i]);
    for (int i = 0; i < 4; ++i)
    {
        QCOMPARE(Column(pTable, i), QStringList(5, Dash));
        QVERIFY(!Marked(pTable, i));
    }
    QCOMPARE(View.MarkedModel(), -1);
    QVERIFY(!View.CompareModelsButton()->isEnabled());
    QCOMPARE(View.CompareModelsButton()->text(), QStringLiteral("Compare Models"));
    QCOMPARE(View.ComparisonStatus()->text(), QString());
    // The table shows all its rows without scrolling.
    QVERIFY(pTable->height() >= pTable->verticalHeader()->length() + pTable->horizontalHeader()->height());
}

void TestComparisonView::figuresOfTheShownShader()
{
    CShaderEditProfileOutput View;
    View.OnCompileResults(ModelResult(0));
    View.OnComparisonChanged(FullComparison());
    QTableWidget* pTable = View.ComparisonTable();
    // The first shader: PlainVS of every model, also of the one that lists it second.
    for (int i = 0; i < 4; ++i)
    {
        const QString Cycles = QString::number(10 * (i + 1));
        QCOMPARE(Column(pTable, i), (QStringList{Cycles, Cycles, QString::number(i + 1), "2", "0"}));
    }
    // The selector picks TintFS for the table too.
    View.ShaderSelector()->setCurrentIndex(1);
    for (int i = 0; i < 4; ++i)
        QCOMPARE(Column(pTable, i), (QStringList{QString::number(10 * (i + 1) + 5), QString::number(10 * (i + 1) + 9),
                                                 QString::number(i + 3), "1", "1"}));
    QCOMPARE(View.ComparisonStatus()->text(), QString());

    // A model whose compile failed has no shader: its column reads "-".
    SModelComparison Failed = FullComparison();
    Failed.Models[1].Result = SCompileResult();
    Failed.Models[1].Result.Status = eCompileFailed;
    View.OnComparisonChanged(Failed);
    QCOMPARE(Column(pTable, 1), QStringList(5, Dash));
    QCOMPARE(pTable->item(0, 3)->text(), QStringLiteral("45"));
}

void TestComparisonView::oneCycleCountIsItsOwnWorstCase()
{
    CShaderEditProfileOutput View;
    SModelComparison Comparison;
    Comparison.bComparable = true;
    Comparison.Models[0].Result = MakeResult({{.pName = "Fragment Shader", .EmulatedCycles = 12}});
    Comparison.Models[0].bHasResult = true;
    Comparison.Models[0].bCurrent = true;
    View.OnComparisonChanged(Comparison);
    QCOMPARE(Column(View.ComparisonTable(), 0), (QStringList{"12", "12", Dash, Dash, Dash}));
}

void TestComparisonView::marksTheSelectedModel_data()
{
    QTest::addColumn<int>("Selection");
    QTest::addColumn<int>("Marked");
    QTest::newRow("Lark 1") << 0 << 0;
    QTest::newRow("Lark 2") << 1 << 1;
    QTest::newRow("Lark 3") << 2 << 2;
    QTest::newRow("Wren") << 3 << 3;
    QTest::newRow("custom compiler") << kCustomCompilerIndex << -1;
    QTest::newRow("no compiler") << 7 << -1;
    QTest::newRow("negative") << -1 << -1;
}

void TestComparisonView::marksTheSelectedModel()
{
    QFETCH(int, Selection);
    QFETCH(int, Marked);
    CShaderEditProfileOutput View;
    View.OnComparisonChanged(FullComparison());
    View.OnSelectedModelChanged(2);
    Settings::SCompiler Compiler;
    Compiler.CompilerSelection = Selection;
    View.OnCompilerSettingsChanged(Compiler, Settings::eCompilerSelection);
    QCOMPARE(View.MarkedModel(), Marked);
    for (int i = 0; i < 4; ++i)
    {
        QCOMPARE(::Marked(View.ComparisonTable(), i), i == Marked);
        // Not by colour alone: the header says it too.
        QCOMPARE(View.ComparisonTable()->horizontalHeaderItem(i)->text().endsWith(QChar(0x25C2)), i == Marked);
    }
    // The mark moves, the figures stay.
    QCOMPARE(View.ComparisonTable()->item(0, 3)->text(), QStringLiteral("40"));
}

void TestComparisonView::compilingMissingAndEarlierText()
{
    CShaderEditProfileOutput View;
    QTableWidget* pTable = View.ComparisonTable();
    SModelComparison Comparison;
    Comparison.bComparable = true;
    View.OnComparisonChanged(Comparison);
    QCOMPARE(View.ComparisonStatus()->text(), QStringLiteral("Not compared yet"));
    QVERIFY(View.CompareModelsButton()->isEnabled());

    // Compiling, with nothing to show yet for three models and a missing compiler for one.
    for (SModelComparison::SModel& Model : Comparison.Models)
        Model.bRunning = true;
    Comparison.Models[3].bRunning = false;
    Comparison.Models[3].bNotFound = true;
    View.OnComparisonChanged(Comparison);
    QCOMPARE(View.ComparisonStatus()->text(), QString(QStringLiteral("Compiling for every model") + QChar(0x2026)));
    QCOMPARE(Column(pTable, 0), QStringList(5, QString(QChar(0x2026))));
    QCOMPARE(Column(pTable, 3), (QStringList{"not found", Dash, Dash, Dash, Dash}));
    QVERIFY(pTable->item(0, 3)->toolTip().contains(QStringLiteral("glslcompiler_wren")));

    // Done, but for an earlier text: the figures stay, greyed.
    SModelComparison Earlier = FullComparison();
    for (SModelComparison::SModel& Model : Earlier.Models)
        Model.bCurrent = false;
    View.OnComparisonChanged(Earlier);
    QCOMPARE(View.ComparisonStatus()->text(), QStringLiteral("Figures of an earlier text"));
    QCOMPARE(pTable->item(0, 0)->text(), QStringLiteral("10"));
    QVERIFY(pTable->item(0, 0)->foreground().style() != Qt::NoBrush);
    QCOMPARE(pTable->item(0, 0)->toolTip(), QStringLiteral("Compiled from an earlier text"));

    // Current again: plain text, no status.
    View.OnComparisonChanged(FullComparison());
    QCOMPARE(View.ComparisonStatus()->text(), QString());
    QCOMPARE(pTable->item(0, 0)->foreground().style(), Qt::NoBrush);

    // No compiler of the catalogue at all.
    SModelComparison Missing;
    Missing.bComparable = true;
    for (SModelComparison::SModel& Model : Missing.Models)
        Model.bNotFound = true;
    View.OnComparisonChanged(Missing);
    QCOMPARE(View.ComparisonStatus()->text(), QStringLiteral("No compiler of the GPU models was found"));

    // No document: nothing to compare.
    View.OnComparisonChanged(SModelComparison());
    QVERIFY(!View.CompareModelsButton()->isEnabled());
    QCOMPARE(Column(pTable, 0), QStringList(5, Dash));
}

void TestComparisonView::buttonAsksForTheComparison()
{
    CShaderEditProfileOutput View;
    QSignalSpy Asked(&View, &CShaderEditProfileOutput::CompareModelsRequested);
    SModelComparison Comparison;
    Comparison.bComparable = true;
    View.OnComparisonChanged(Comparison);
    QTest::mouseClick(View.CompareModelsButton(), Qt::LeftButton);
    QCOMPARE(Asked.size(), 1);
    // Clearing the shown result keeps the comparison, which the controller clears on its own.
    View.OnClearResults();
    QVERIFY(View.CompareModelsButton()->isEnabled());
}

void TestComparisonView::comparisonTexts()
{
    QCOMPARE(ComparisonFigureCaption(eComparisonTextureReads), QStringLiteral("Texture Reads"));
    QCOMPARE(ComparisonFigureCaption(eComparisonFigureCount), QString());
    QCOMPARE(ComparisonFigureValues(nullptr), QList<QString>(5, Dash));
    const SCompileResult Result = ModelResult(0, true);
    // By name first, then by index.
    QCOMPARE(ComparisonProfile(Result, CORVTString("PlainVS"), 1), &Result.Profiles[1]);
    QCOMPARE(ComparisonProfile(Result, CORVTString("Other"), 1), &Result.Profiles[1]);
    QCOMPARE(ComparisonProfile(Result, CORVTString("Other"), 2), nullptr);
    QCOMPARE(ComparisonFigureValues(&Result.Profiles[0]), (QList<QString>{"15", "19", "3", "1", "1"}));
}

QTEST_MAIN(TestComparisonView)
#include "tst_views_comparison.moc"
