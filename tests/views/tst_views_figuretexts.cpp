// The widget-free texts of the result views: the line a log line names, and the profile figures
// with their captions, in the dock's order, as the dock itself shows them.

#include "viewsfixtures.h"

#include "compile/loglinetarget.h"
#include "views/profilefigures.h"
#include "views/shadereditprofileoutput.h"

#include <QLabel>
#include <QTest>

#include <algorithm>

namespace
{

// Expected text of a figure that was not reported; a reported count of zero reads "0" instead, so
// the two stay apart in the expected lists.
const QString Dash = QStringLiteral("-");

// The dock's caption and value labels of every figure.
struct SFigureLabels
{
    // Both members are object names for findChild, not the texts on screen. They point at string
    // literals, so copies of the struct stay valid.
    const char* pCaption;
    const char* pValue;
};

// Maps a figure to the object names of its two labels in the dock. A name here has to equal the
// label's objectName exactly, or CheckDockShows finds no label and fails.
SFigureLabels FigureLabels(EProfileFigure eFigure)
{
    // There is no default case, so a compiler that warns about unhandled enumerators can point at
    // a figure added without its labels.
    switch (eFigure)
    {
    case eFigurePerLineCycleTotal:
        return {"PerLineLabel", "PerLineTotal"};
    case eFigureEmulatedCycleTotal:
        return {"EmulatedCycleTotalLabel", "EmulatedCycleTotal"};
    case eFigureCompiler:
        return {"CompilerLabel", "CompilerString"};
    case eFigureVersion:
        return {"VersionLabel", "VersionString"};
    case eFigureEmulatedCycles:
        return {"EmulatedCyclesLabel", "EmulatedCycles"};
    case eFigureEmulatedCyclesWorst:
        return {"EmulatedCyclesWorstLabel", "EmulatedCyclesWorst"};
    case eFigureTemporaryRegisters:
        return {"TempRegLabel", "TempReg"};
    case eFigurePrimaryAttributes:
        return {"PrimaryAttribsLabel", "PrimaryAttribs"};
    case eFigureNonDependentTextureReads:
        return {"NonDependLabel", "NonDepend"};
    case eFigurePellInstructions:
        return {"GlobalPellLabel", "GlobalPell"};
    case eFigureCount:
        break;
    }
    return {"", ""};
}

// Fails unless the dock shows every one of the figures, caption and value.
void CheckDockShows(const CShaderEditProfileOutput& View, const QList<SProfileFigure>& Figures)
{
    // The walk goes from the figures to the dock and compares texts alone. A label whose figure is
    // absent from the list is not looked at, so the caller checks the visibility of the worst-case
    // row itself.
    for (const SProfileFigure& Figure : Figures)
    {
        const SFigureLabels Names = FigureLabels(Figure.eFigure);
        const QLabel* pCaption = View.findChild<QLabel*>(QLatin1String(Names.pCaption));
        const QLabel* pValue = View.findChild<QLabel*>(QLatin1String(Names.pValue));
        // Stops before a null label is dereferenced and prints the missing value label's name.
        // Like QCOMPARE below, it returns from this helper only, so a caller that goes on must ask
        // QTest::currentTestFailed().
        QVERIFY2(pCaption && pValue, Names.pValue);
        QCOMPARE(pCaption->text(), Figure.Caption);
        QCOMPARE(pValue->text(), Figure.Value);
    }
}

// Keeps the order of the figures, so comparing the whole list checks their number and sequence as
// well as the words.
QStringList Captions(const QList<SProfileFigure>& Figures)
{
    QStringList List;
    for (const SProfileFigure& Figure : Figures)
        List << Figure.Caption;
    return List;
}

QStringList Values(const QList<SProfileFigure>& Figures)
{
    QStringList List;
    for (const SProfileFigure& Figure : Figures)
        List << Figure.Value;
    return List;
}

// The order is the expected order of the rows. The worst-case text must sit at the index equal to
// eFigureEmulatedCyclesWorst, because CaptionsWithoutWorstCase removes it by that value.
const QStringList AllCaptions = {"Per-Line Cycle Estimate Total:",
                                 "Emulated Cycle Total:",
                                 "Compiler:",
                                 "Version:",
                                 "Emulated Cycles:",
                                 "Emulated Cycles (Worst Case):",
                                 "Temporary Registers Used:",
                                 "Primary Attributes Used:",
                                 "Non-Dependent Texture Loads:",
                                 "Global Pell Instructions:"};

QStringList CaptionsWithoutWorstCase()
{
    // Works on a copy: removing the entry detaches it and leaves the shared AllCaptions whole for
    // the other rows.
    QStringList List = AllCaptions;
    List.removeAt(eFigureEmulatedCyclesWorst);
    return List;
}

} // namespace

// Two table-driven tests and one on the widget. profileFigures holds ProfileFigures to literal
// texts; dockShowsTheFigures then takes the output of ProfileFigures as the expectation for the
// dock, so wrong wording common to both shows up only in the former.
class TestFigureTexts : public QObject
{
    Q_OBJECT

private slots:
    void logLineTarget_data();
    void logLineTarget();
    void profileFigures_data();
    void profileFigures();
    void dockShowsTheFigures();
};

// The line is the second number: "WARNING: 2:7:" gives 7, not 2. In rows without a target, the
// line and error columns are only fillers.
void TestFigureTexts::logLineTarget_data()
{
    QTest::addColumn<QString>("Line");
    QTest::addColumn<bool>("bTarget");
    QTest::addColumn<int>("iLine");
    QTest::addColumn<bool>("bError");

    QTest::newRow("error") << "ERROR: 0:43: syntax error" << true << 43 << true;
    QTest::newRow("warning") << "WARNING: 2:7: 'x' : unused" << true << 7 << false;
    QTest::newRow("after a prefix") << "Fragment Shader ERROR: 0:12: 'y' : undeclared" << true << 12 << true;
    QTest::newRow("line zero") << "ERROR: 0:0: '' : no main" << true << 0 << true;
    QTest::newRow("first match decides") << "WARNING: 0:3: see ERROR: 0:9:" << true << 3 << false;
    QTest::newRow("status line") << "Fragment Shader: Compile failed." << false << 0 << false;
    QTest::newRow("no line number") << "ERROR: syntax error" << false << 0 << false;
    QTest::newRow("keyword glued to more letters") << "ERRORS: 0:4: two" << false << 0 << false;
    QTest::newRow("lower case") << "error: 0:4: x" << false << 0 << false;
    // 99999999999 is above 2147483647, the largest 32-bit int, and must give no target rather than
    // a wrapped line number.
    QTest::newRow("number beyond an int") << "ERROR: 0:99999999999: x" << false << 0 << false;
    QTest::newRow("empty") << "" << false << 0 << false;
}

void TestFigureTexts::logLineTarget()
{
    QFETCH(QString, Line);
    QFETCH(bool, bTarget);
    QFETCH(int, iLine);
    QFETCH(bool, bError);

    // Untouched unless a line is named.
    int iGot = -5;
    // Starts as the opposite of the expected flag, so a call that returns true without setting it
    // fails the comparison below.
    bool bGotError = !bError;
    QCOMPARE(LogLineTarget(Line, iGot, bGotError), bTarget);
    if (bTarget)
    {
        QCOMPARE(iGot, iLine);
        QCOMPARE(bGotError, bError);
    }
    else
    {
        QCOMPARE(iGot, -5);
    }
}

void TestFigureTexts::profileFigures_data()
{
    QTest::addColumn<SCompileResult>("Result");
    QTest::addColumn<int>("iShader");
    QTest::addColumn<QStringList>("ExpectedCaptions");
    QTest::addColumn<QStringList>("ExpectedValues");

    // With both cycle counts present, the total row joins them with U+2012, here 12 and 20. The
    // per-line total of 14 is a figure of its own.
    const SCompileResult Full = MakeResult({{.EmulatedCycles = 12,
                                             .EmulatedCyclesWorst = 20,
                                             .TemporaryRegisters = 3,
                                             .PrimaryAttributes = 2,
                                             .NonDependentTextureReads = 1,
                                             .PerLineCycleTotal = 14,
                                             .PellInstructions = 30}});
    QTest::newRow("every figure, with a worst case")
        << Full << 0 << AllCaptions
        << QStringList{
               "14", QStringLiteral("12") + QChar(0x2012) + "20", "Tarn T620 rev 4", "2.1.0", "12", "20", "3", "2", "1",
               "30"};

    // Numbers carry six significant digits, so 1234567 becomes 1.23457e+06. The five figures not
    // set here read "-".
    QTest::newRow("fractions as the dock's labels show them")
        << MakeResult({{.EmulatedCycles = 2.5f, .EmulatedCyclesWorst = 1234567.0f}}) << 0 << AllCaptions
        << QStringList{Dash,
                       QStringLiteral("2.5") + QChar(0x2012) + "1.23457e+06",
                       "Tarn T620 rev 4",
                       "2.1.0",
                       "2.5",
                       "1.23457e+06",
                       Dash,
                       Dash,
                       Dash,
                       Dash};

    // Zero counts are reported figures; a worst case of 0 is no worst case.
    QTest::newRow("zeros, no worst case") << MakeResult({{.EmulatedCycles = 0,
                                                          .EmulatedCyclesWorst = 0,
                                                          .TemporaryRegisters = 0,
                                                          .PrimaryAttributes = 0,
                                                          .NonDependentTextureReads = 0,
                                                          .PerLineCycleTotal = 0,
                                                          .PellInstructions = 0}})
                                          << 0 << CaptionsWithoutWorstCase()
                                          << QStringList{"0", "0", "Tarn T620 rev 4", "2.1.0", "0", "0", "0", "0", "0"};

    // A worst case without an average: the total keeps its "-", the worst-case row still shows.
    QTest::newRow("worst case only") << MakeResult({{.EmulatedCyclesWorst = 8, .PellInstructions = 5}}) << 0
                                     << AllCaptions
                                     << QStringList{Dash, Dash, "Tarn T620 rev 4", "2.1.0", Dash, "8", Dash, Dash,
                                                    Dash, "5"};

    // Shader 1 reports nothing but 4 temporary registers; the 9 cycles and 14 instructions of
    // shader 0 must not appear in its list.
    const SCompileResult Effect = MakeResult(
        {{.pName = "A", .EmulatedCycles = 9, .PellInstructions = 14}, {.pName = "B", .TemporaryRegisters = 4}}, "", "");
    QTest::newRow("second shader, banner without names")
        << Effect << 1 << CaptionsWithoutWorstCase() << QStringList{Dash, Dash, "", "", Dash, "4", Dash, Dash, Dash};
    // Full holds one record, so index 1 has none: the shader's figures turn to "-", while compiler
    // and version still come from the result.
    QTest::newRow("index past the records")
        << Full << 1 << CaptionsWithoutWorstCase()
        << QStringList{Dash, Dash, "Tarn T620 rev 4", "2.1.0", Dash, Dash, Dash, Dash, Dash};
    QTest::newRow("no records") << MakeResult({}) << -1 << CaptionsWithoutWorstCase()
                                << QStringList{Dash, Dash, "Tarn T620 rev 4", "2.1.0", Dash, Dash, Dash, Dash, Dash};
}

void TestFigureTexts::profileFigures()
{
    QFETCH(SCompileResult, Result);
    QFETCH(int, iShader);
    QFETCH(QStringList, ExpectedCaptions);
    QFETCH(QStringList, ExpectedValues);

    const QList<SProfileFigure> Figures = ProfileFigures(Result, iShader);
    QCOMPARE(Captions(Figures), ExpectedCaptions);
    QCOMPARE(Values(Figures), ExpectedValues);
    // Ties eFigure to its caption. The list comparisons above see only texts and would miss a
    // right caption stored with the wrong enumerator.
    for (const SProfileFigure& Figure : Figures)
        QCOMPARE(Figure.Caption, ProfileFigureCaption(Figure.eFigure));
}

void TestFigureTexts::dockShowsTheFigures()
{
    // Each shader of an effect file in turn: every caption and value the dock shows is the figure's.
    const SCompileResult Result = MakeResult({
        {.pName = "MainVS", .EmulatedCycles = 9, .TemporaryRegisters = 2, .PerLineCycleTotal = 11},
        {.pName = "SkinVS", .EmulatedCycles = 21.5f, .EmulatedCyclesWorst = 34, .PellInstructions = 30},
        {.pName = "LitFS", .PrimaryAttributes = 1, .NonDependentTextureReads = 2},
    });
    // One view serves all the shaders and the failed compile, so text or visibility left over from
    // the previous step makes a check fail.
    CShaderEditProfileOutput View;
    View.OnCompileResults(Result);
    for (int iShader = 0; iShader < 3; ++iShader)
    {
        View.OnPopulateResults(iShader);
        const QList<SProfileFigure> Figures = ProfileFigures(Result, iShader);
        CheckDockShows(View, Figures);
        // A failed check inside CheckDockShows does not end this function; stopping here also adds
        // which shader it was.
        if (QTest::currentTestFailed())
            QFAIL(qPrintable(QStringLiteral("shader %1").arg(iShader)));
        const bool bWorstCase = std::any_of(Figures.cbegin(), Figures.cend(), [](const SProfileFigure& Figure) {
            return Figure.eFigure == eFigureEmulatedCyclesWorst;
        });
        // Only SkinVS, at index 1, sets a worst case, so the row has to go from hidden to shown
        // and back to hidden.
        QCOMPARE(bWorstCase, iShader == 1);
        const QLabel* pWorst = View.findChild<QLabel*>(QStringLiteral("EmulatedCyclesWorst"));
        QVERIFY(pWorst);
        // isHidden() reports the label's own hidden state. The view is never shown, so isVisible()
        // would be false in every round.
        QCOMPARE(pWorst->isHidden(), !bWorstCase);
    }

    // A failed compile: no record, the figures of no shader next to the banner's names.
    const SCompileResult Failed = MakeResult({}, "Tarn T880 rev 1", "3.0");
    // OnCompileResults alone must replace the texts of LitFS, the last shader populated; no
    // OnPopulateResults call follows.
    View.OnCompileResults(Failed);
    CheckDockShows(View, ProfileFigures(Failed, -1));
}

// The dock is made of widgets, which need the QApplication this macro creates before the tests
// run.
QTEST_MAIN(TestFigureTexts)
#include "tst_views_figuretexts.moc"
