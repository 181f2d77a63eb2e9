// The disassembly and profile views: the shader selector for results with several shaders, the
// figures of the chosen shader with "-" for what the compiler did not report, the worst-case row
// with the cycle range, and clearing.

#include "viewsfixtures.h"

#include "compile/compileroutput.h"
#include "views/shadereditasmoutput.h"
#include "views/shadereditprofileoutput.h"

#include <QBoxLayout>
#include <QComboBox>
#include <QFormLayout>
#include <QLabel>
#include <QPlainTextEdit>
#include <QSignalSpy>
#include <QTest>
#include <QTextBlock>

namespace
{

// Two different characters: Dash is a plain hyphen standing for a missing figure, FigureDash is
// U+2012 and joins the ends of a cycle range, as in 21 to 34. Mixing them up gives texts that look
// alike but compare unequal.
const QString Dash = QStringLiteral("-");
const QString FigureDash = QString(QChar(0x2012));

// Shared input for both views. SkinVS alone has a worst case and leaves out most figures, which
// then count as not reported. MainVS reports 0 texture reads, which must stay distinct from a
// missing value. Designated initialisers have to keep the order in which the fields are declared.
const SCompileResult EffectResult = MakeResult({
    {.pName = "MainVS",
     .pDisassembly = "vs0: mov r0, a0\n\tret\n",
     .EmulatedCycles = 9,
     .TemporaryRegisters = 2,
     .PrimaryAttributes = 3,
     .NonDependentTextureReads = 0,
     .PerLineCycleTotal = 11,
     .PellInstructions = 14},
    {.pName = "SkinVS",
     .pDisassembly = "vs1: mul r1, r0, c4\n",
     .EmulatedCycles = 21,
     .EmulatedCyclesWorst = 34,
     .PellInstructions = 30},
    {.pName = "LitFS",
     .pDisassembly = "fs0: tex r0, t0\n",
     .EmulatedCycles = 7,
     .TemporaryRegisters = 4,
     .PrimaryAttributes = 1,
     .NonDependentTextureReads = 2,
     .PerLineCycleTotal = 6,
     .PellInstructions = 8},
});

QStringList ComboEntries(const QComboBox* pCombo)
{
    QStringList Entries;
    for (int i = 0; i < pCombo->count(); ++i)
        Entries << pCombo->itemText(i);
    return Entries;
}

// Finds a label by its object name at any depth below the view. A missing label gives a text with
// its name in it, so the comparison fails readably instead of the test crashing on a null pointer.
QString Value(const CShaderEditProfileOutput& View, const char* pName)
{
    const QLabel* pLabel = View.findChild<QLabel*>(QLatin1String(pName));
    return pLabel ? pLabel->text() : QStringLiteral("<no label %1>").arg(QLatin1String(pName));
}

// The ten value labels, in the order the view resets them.
const char* const ValueLabels[] = {"PerLineTotal",   "EmulatedCycleTotal", "GlobalPell", "EmulatedCycles",
                                   "NonDepend",      "PrimaryAttribs",     "TempReg",    "EmulatedCyclesWorst",
                                   "CompilerString", "VersionString"};

// Fails unless the worst-case row is in the form at row 3, shown, or out of the form, hidden.
void CheckWorstCaseRow(const CShaderEditProfileOutput& View, bool bShown)
{
    // The two labels are looked up through the view and not through the form, because they remain
    // children of the view while their row is out of the form.
    QFormLayout* pForm = View.FormLayout();
    QLabel* pCaption = View.findChild<QLabel*>(QStringLiteral("EmulatedCyclesWorstLabel"));
    QLabel* pValue = View.findChild<QLabel*>(QStringLiteral("EmulatedCyclesWorst"));
    QVERIFY(pCaption && pValue);

    // Qt reports -1 for a widget that is not in the layout. Starting from -2 keeps that answer
    // apart from a variable that was not written.
    int iRow = -2;
    // Stays unset when the widget is not in the layout, so it is read in the shown branch alone,
    // after the row has been confirmed.
    QFormLayout::ItemRole eRole;
    pForm->getWidgetPosition(pValue, &iRow, &eRole);
    if (bShown)
    {
        // Seven fixed rows plus this one. Compiler, version and emulated cycles take rows 0 to 2,
        // so the worst case belongs in row 3.
        QCOMPARE(pForm->rowCount(), 8);
        QCOMPARE(iRow, 3);
        QCOMPARE(eRole, QFormLayout::FieldRole);
        QCOMPARE(pForm->labelForField(pValue), pCaption);
        // The tests do not show the view, so isVisible() would be false for every child.
        // isVisibleTo() asks whether the label would appear if the view did.
        QVERIFY(pValue->isVisibleTo(const_cast<CShaderEditProfileOutput*>(&View)));
        QVERIFY(pCaption->isVisibleTo(const_cast<CShaderEditProfileOutput*>(&View)));
        // It sits directly below "Emulated Cycles:".
        int iCyclesRow = -1;
        pForm->getWidgetPosition(View.findChild<QLabel*>(QStringLiteral("EmulatedCycles")), &iCyclesRow, &eRole);
        QCOMPARE(iCyclesRow, 2);
    }
    else
    {
        // The row must be gone, not left blank: seven rows remain and neither label has a position
        // in the form.
        QCOMPARE(pForm->rowCount(), 7);
        QCOMPARE(iRow, -1);
        pForm->getWidgetPosition(pCaption, &iRow, &eRole);
        QCOMPARE(iRow, -1);
        // Leaving the layout does not hide a widget. A label still shown would be painted at its
        // old place over the other rows, so both must be hidden as well.
        QVERIFY(pValue->isHidden());
        QVERIFY(pCaption->isHidden());
    }
}

} // namespace

// Each test drives its view through the slots for results, shader choice and clearing, then reads
// the child widgets back. The views are built anew in each test and not shown, so no event loop or
// window is needed.
class TestResultViews : public QObject
{
    Q_OBJECT

private slots:
    // Disassembly view
    void asmInitialState();
    void asmSelectorFollowsShaderCount_data();
    void asmSelectorFollowsShaderCount();
    void asmChoosingAShaderShowsItsText();
    void asmNewResultReplacesTheLast();
    void asmClear();
    void asmFontChange();
    void asmLinksSourceAndDisassembly();

    // Profile view
    void profileInitialState();
    void profileSingleShader();
    void profileFailedCompile();
    void profileEffectFileSelector();
    void profileWorstCaseRow_data();
    void profileWorstCaseRow();
    void profileWorstCaseRowComesAndGoes();
    void profileNewResultReplacesTheLast();
    void profileClear();
};

void TestResultViews::asmInitialState()
{
    CShaderEditASMOutput View;
    QCOMPARE(View.objectName(), QStringLiteral("ShaderEditASMOutput"));
    QVERIFY(View.findChild<QComboBox*>(QStringLiteral("ShaderSelectCombo")));
    QVERIFY(View.findChild<QLabel*>(QStringLiteral("label")));
    QPlainTextEdit* pText = View.findChild<QPlainTextEdit*>(QStringLiteral("OutputTextEdit"));
    QVERIFY(pText);
    QVERIFY(pText->isReadOnly());
    // Without wrapping, a listing line stays on one screen line and its columns stay aligned.
    QCOMPARE(pText->lineWrapMode(), QPlainTextEdit::NoWrap);
    QVERIFY(pText->toPlainText().isEmpty());
    // isHidden() is true when the widget itself was hidden, so it has a meaning even though the
    // view has not been shown.
    QVERIFY(View.ShaderSelector()->isHidden());
    QVERIFY(View.ShaderSelectorLabel()->isHidden());
    QCOMPARE(View.ShaderSelectorLabel()->text(), QStringLiteral("Shader:"));
}

// The selector depends on the number of shaders: none or one leaves nothing to choose and gives an
// empty entry list, three give three names with the first shader's text on display.
void TestResultViews::asmSelectorFollowsShaderCount_data()
{
    QTest::addColumn<SCompileResult>("Result");
    QTest::addColumn<QStringList>("Entries"); // empty: no selector
    QTest::addColumn<QString>("Shown");

    QTest::newRow("failed compile, no shader") << MakeResult({}) << QStringList() << QString();
    QTest::newRow("one shader") << MakeResult({{.pName = "Fragment Shader",
                                                .pDisassembly = "  0: tex r0, t0, s0\n  1: ret\n"}})
                                << QStringList() << QStringLiteral("  0: tex r0, t0, s0\n  1: ret\n");
    QTest::newRow("effect file, three shaders")
        << EffectResult << QStringList{"MainVS", "SkinVS", "LitFS"} << QStringLiteral("vs0: mov r0, a0\n\tret\n");
}

void TestResultViews::asmSelectorFollowsShaderCount()
{
    QFETCH(SCompileResult, Result);
    QFETCH(QStringList, Entries);
    QFETCH(QString, Shown);

    CShaderEditASMOutput View;
    View.OnCompileResults(Result);
    // For the failed compile Shown is a null string, which QString treats as equal to the empty
    // text of the editor.
    QCOMPARE(View.TextEdit()->toPlainText(), Shown);

    const bool bSelector = !Entries.isEmpty();
    QCOMPARE(View.ShaderSelector()->isVisibleTo(&View), bSelector);
    QCOMPARE(View.ShaderSelectorLabel()->isVisibleTo(&View), bSelector);
    // Margins and spacing are read from the layout itself, so the cast has to succeed before they
    // can be compared.
    QBoxLayout* pLayout = qobject_cast<QBoxLayout*>(View.layout());
    QVERIFY(pLayout);
    // The 6 pixels above and between belong to the selector. Without it they must drop to 0 so the
    // text fills the view.
    QCOMPARE(pLayout->contentsMargins(), bSelector ? QMargins(0, 6, 0, 0) : QMargins(0, 0, 0, 0));
    QCOMPARE(pLayout->spacing(), bSelector ? 6 : 0);
    if (bSelector)
    {
        QCOMPARE(ComboEntries(View.ShaderSelector()), Entries);
        QCOMPARE(View.ShaderSelector()->currentIndex(), 0);
    }
}

void TestResultViews::asmChoosingAShaderShowsItsText()
{
    CShaderEditASMOutput View;
    View.OnCompileResults(EffectResult);
    // The order 1, 2, 0 matters: the combo box already stands at 0, and setting the index it has
    // would emit no signal and test nothing.
    View.ShaderSelector()->setCurrentIndex(1);
    QCOMPARE(View.TextEdit()->toPlainText(), QStringLiteral("vs1: mul r1, r0, c4\n"));
    View.ShaderSelector()->setCurrentIndex(2);
    QCOMPARE(View.TextEdit()->toPlainText(), QStringLiteral("fs0: tex r0, t0\n"));
    View.ShaderSelector()->setCurrentIndex(0);
    QCOMPARE(View.TextEdit()->toPlainText(), QStringLiteral("vs0: mov r0, a0\n\tret\n"));

    // An index outside the stored texts empties the view rather than showing a stale text.
    View.OnPopulateResults(3);
    // With three shaders the valid indices are 0 to 2, so 3 is the first one past the end. The
    // selector disappears along with the text.
    QVERIFY(View.TextEdit()->toPlainText().isEmpty());
    QVERIFY(View.ShaderSelector()->isHidden());
}

// The operation listing of an effect file's two shaders, each at its own lines of the file: the
// document's cursor line highlights its instructions (bringing their shader forward), a click on an
// instruction names its line, and the line column shows the file's lines in five places.
void TestResultViews::asmLinksSourceAndDisassembly()
{
    // The line numbers in these listings count from the start of each shader. The number 12345
    // fills all five places of the line column, while the vertex listing uses a column of four.
    const char* const Listings[] = {
        "; vertex\nline cycles operation\n\nfunction main:\n   2     4  gl_Position = mul m, v\n   3     1  ret\n",
        "; fragment\nline cycles operation\n\nfunction main:\n   1     8  c = texture t, uv\n12345     2  big\n"};
    // Added to a listing's line to get the line in the file: 2 and 3 of the vertex shader become
    // 12 and 13, 1 and 12345 of the fragment shader become 31 and 12375.
    const int Offsets[] = {10, 30};
    SCompileResult Result;
    for (int i = 0; i < 2; ++i)
    {
        SCompileResult::SProfile Profile;
        Profile.Name = i == 0 ? "VS" : "FS";
        Profile.Disassembly = Listings[i];
        Profile.iLineOffset = Offsets[i];
        // Fills the profile's instructions and functions from the same text and offset that the
        // view is given, so the parsed lines and the displayed lines must agree.
        ParseDisassemblyText(QString::fromLatin1(Listings[i]), Offsets[i], SCompileSourceFile(), Profile.Instructions,
                             Profile.Functions);
        Result.Profiles.Append(Profile);
    }
    // Of the six lines, just the two with numbers are instructions. The comment, the column
    // header, the blank line and the function line are not counted.
    QCOMPARE(Result.Profiles[0].Instructions.size(), 2);
    QCOMPARE(Result.Profiles[0].Functions.size(), 1);
    // The sum over the function's instructions: 4 + 1.
    QCOMPARE(Result.Profiles[0].Functions[0].iCycles, 5);

    CShaderEditASMOutput View;
    View.OnCompileResults(Result);
    // The line column has grown from four places to five, so the header gains a leading space and
    // "   2" turns into "   12". The cycles and the operation text are unchanged.
    QCOMPARE(View.TextEdit()->toPlainText(),
             QStringLiteral("; vertex\n line cycles operation\n\nfunction main:\n   12     4  gl_Position = mul m, v\n"
                            "   13     1  ret\n"));

    View.ShowSourceLine(12);
    QCOMPARE(View.ShaderSelector()->currentIndex(), 0);
    QCOMPARE(View.HighlightedBlocks(), QList<int>({4}));
    // The highlight is an extra selection of the editor, which leaves the text and the user's own
    // selection alone.
    QCOMPARE(View.TextEdit()->extraSelections().size(), 1);

    // A line of the fragment shader brings it forward.
    View.ShowSourceLine(31);
    QCOMPARE(View.ShaderSelector()->currentIndex(), 1);
    QCOMPARE(View.HighlightedBlocks(), QList<int>({4}));
    QVERIFY(View.TextEdit()->toPlainText().contains(QStringLiteral("\n12375     2  big")));

    // A line without instructions highlights nothing.
    View.ShowSourceLine(20);
    QVERIFY(View.HighlightedBlocks().isEmpty());

    // A click on an instruction names its document line.
    QSignalSpy Activated(&View, &CShaderEditASMOutput::SourceLineActivated);
    QTextCursor Cursor(View.TextEdit()->document()->findBlockByNumber(5));
    // Placing the text cursor stands in for the mouse click: the signal follows the cursor's move
    // to another line.
    View.TextEdit()->setTextCursor(Cursor);
    QCOMPARE(Activated.size(), 1);
    QCOMPARE(Activated[0][0].toInt(), 12375);
    // The view's own scrolling to a highlighted line is no click.
    View.ShowSourceLine(31);
    QCOMPARE(Activated.size(), 1);
}

void TestResultViews::asmNewResultReplacesTheLast()
{
    CShaderEditASMOutput View;
    View.OnCompileResults(EffectResult);
    // Chooses the last shader, so that a leftover index or text from this result would show up in
    // the checks that follow.
    View.ShaderSelector()->setCurrentIndex(2);

    // An effect file followed by a single shader: no selector, and no stale names left in it.
    View.OnCompileResults(MakeResult({{.pName = "Kernel", .pDisassembly = "k0: add\n"}}));
    QCOMPARE(View.TextEdit()->toPlainText(), QStringLiteral("k0: add\n"));
    QVERIFY(View.ShaderSelector()->isHidden());
    // Hiding is not enough: the entries must be removed as well, or the old names would return
    // with the next effect file.
    QCOMPARE(View.ShaderSelector()->count(), 0);

    // A second effect result lists only its own shaders and starts at the first.
    View.OnCompileResults(EffectResult);
    View.OnCompileResults(MakeResult({{.pName = "A", .pDisassembly = "a\n"}, {.pName = "B", .pDisassembly = "b\n"}}));
    // The parentheses keep the comma inside the braces from being read by the preprocessor as a
    // further macro argument.
    QCOMPARE(ComboEntries(View.ShaderSelector()), (QStringList{"A", "B"}));
    QCOMPARE(View.TextEdit()->toPlainText(), QStringLiteral("a\n"));

    // A result without shaders, as after a failed compile, must also remove what the previous one
    // displayed.
    View.OnCompileResults(MakeResult({}));
    QVERIFY(View.TextEdit()->toPlainText().isEmpty());
    QVERIFY(View.ShaderSelector()->isHidden());
}

void TestResultViews::asmClear()
{
    CShaderEditASMOutput View;
    View.OnCompileResults(EffectResult);
    View.OnClearResults();
    QVERIFY(View.TextEdit()->toPlainText().isEmpty());
    QVERIFY(View.ShaderSelector()->isHidden());
    QVERIFY(View.ShaderSelectorLabel()->isHidden());
    // Clearing returns the layout to its state without a selector, so no strip stays empty above
    // the text.
    QCOMPARE(View.layout()->contentsMargins(), QMargins(0, 0, 0, 0));
    QCOMPARE(View.layout()->spacing(), 0);

    // Clearing keeps the texts until the next result, and a new result shows again.
    View.OnCompileResults(EffectResult);
    QCOMPARE(View.TextEdit()->toPlainText(), QStringLiteral("vs0: mov r0, a0\n\tret\n"));
    QVERIFY(View.ShaderSelector()->isVisibleTo(&View));
}

void TestResultViews::asmFontChange()
{
    CShaderEditASMOutput View;
    View.OnCompileResults(EffectResult);
    // The family name is compared as requested, not as resolved, so the test does not depend on
    // this font being installed.
    QFont Font(QStringLiteral("DejaVu Sans Mono"), 17);
    View.OnFontChanged(Font);
    QCOMPARE(View.TextEdit()->font().pointSize(), 17);
    QCOMPARE(View.TextEdit()->font().family(), Font.family());
    // The document has a default font of its own, which must follow the widget's, since the text
    // is laid out with it.
    QCOMPARE(View.TextEdit()->document()->defaultFont().pointSize(), 17);
}

void TestResultViews::profileInitialState()
{
    CShaderEditProfileOutput View;
    QCOMPARE(View.objectName(), QStringLiteral("ShaderEditProfileOutput"));
    // The two totals start at "0" while the other figures start at "-". After a clear they read
    // "-" as well, so the initial state and the cleared state differ.
    QCOMPARE(Value(View, "PerLineTotal"), QStringLiteral("0"));
    QCOMPARE(Value(View, "EmulatedCycleTotal"), QStringLiteral("0"));
    for (const char* pName :
         {"CompilerString", "VersionString", "EmulatedCycles", "TempReg", "PrimaryAttribs", "NonDepend", "GlobalPell"})
        QCOMPARE(Value(View, pName), Dash);
    QVERIFY(View.ShaderSelector()->isHidden());
    QVERIFY(View.ShaderSelectorLabel()->isHidden());
    CheckWorstCaseRow(View, false);

    const QStringList Captions = {"Compiler:",
                                  "Version:",
                                  "Emulated Cycles:",
                                  "Temporary Registers Used:",
                                  "Primary Attributes Used:",
                                  "Non-Dependent Texture Loads:",
                                  "Global Pell Instructions:"};
    // The order of the captions matters beyond looks: with "Emulated Cycles:" at index 2, the
    // worst-case row can go in directly below it at row 3.
    for (int i = 0; i < Captions.size(); ++i)
    {
        const QLabel* pCaption = qobject_cast<QLabel*>(View.FormLayout()->itemAt(i, QFormLayout::LabelRole)->widget());
        QVERIFY(pCaption);
        QCOMPARE(pCaption->text(), Captions[i]);
    }

    // The totals band is drawn with its own grey whatever the desktop palette is.
    const QFrame* pBand = View.findChild<QFrame*>(QStringLiteral("GlobalEstimatesFrame"));
    QVERIFY(pBand);
    QVERIFY(pBand->autoFillBackground());
    // A palette holds separate colours for each group. If one were missed, the band would change
    // to the desktop's colour when the window loses focus or is disabled.
    for (QPalette::ColorGroup Group : {QPalette::Active, QPalette::Inactive, QPalette::Disabled})
    {
        QCOMPARE(pBand->palette().color(Group, QPalette::Window), QColor(181, 181, 181));
        QCOMPARE(pBand->palette().color(Group, QPalette::Base), QColor(255, 255, 255));
    }
}

// The figures are all different, so a value written to the wrong label is noticed. Cycles and
// total share the 12 because, without a worst case, the total is a single number and not a range.
void TestResultViews::profileSingleShader()
{
    CShaderEditProfileOutput View;
    View.OnCompileResults(MakeResult({{.pName = "Fragment Shader",
                                       .EmulatedCycles = 12,
                                       .TemporaryRegisters = 3,
                                       .PrimaryAttributes = 2,
                                       .NonDependentTextureReads = 1,
                                       .PerLineCycleTotal = 15,
                                       .PellInstructions = 40}},
                                     "Tarn T620 rev 4", "2.1.0"));

    QVERIFY(View.ShaderSelector()->isHidden());
    QVERIFY(View.ShaderSelectorLabel()->isHidden());
    QCOMPARE(Value(View, "CompilerString"), QStringLiteral("Tarn T620 rev 4"));
    QCOMPARE(Value(View, "VersionString"), QStringLiteral("2.1.0"));
    QCOMPARE(Value(View, "EmulatedCycles"), QStringLiteral("12"));
    QCOMPARE(Value(View, "EmulatedCycleTotal"), QStringLiteral("12"));
    QCOMPARE(Value(View, "TempReg"), QStringLiteral("3"));
    QCOMPARE(Value(View, "PrimaryAttribs"), QStringLiteral("2"));
    QCOMPARE(Value(View, "NonDepend"), QStringLiteral("1"));
    QCOMPARE(Value(View, "PerLineTotal"), QStringLiteral("15"));
    QCOMPARE(Value(View, "GlobalPell"), QStringLiteral("40"));
    CheckWorstCaseRow(View, false);
}

void TestResultViews::profileFailedCompile()
{
    CShaderEditProfileOutput View;
    // Fills the view first, so the dashes expected below prove that old figures were removed and
    // not merely that none were set.
    View.OnCompileResults(EffectResult);
    View.OnCompileResults(MakeResult({}, "Tarn T620 rev 4", "2.1.0"));

    for (const char* pName : ValueLabels)
    {
        // Compiler and version describe the whole result and arrive even when no shader compiled.
        // The other eight labels belong to a shader and fall back to "-".
        const bool bResultText = QByteArray(pName) == "CompilerString" || QByteArray(pName) == "VersionString";
        if (!bResultText)
            QCOMPARE(Value(View, pName), Dash);
    }
    QCOMPARE(Value(View, "CompilerString"), QStringLiteral("Tarn T620 rev 4"));
    QCOMPARE(Value(View, "VersionString"), QStringLiteral("2.1.0"));
    QVERIFY(View.ShaderSelector()->isHidden());
    QCOMPARE(View.ShaderSelector()->count(), 0);
    CheckWorstCaseRow(View, false);
}

void TestResultViews::profileEffectFileSelector()
{
    CShaderEditProfileOutput View;
    View.OnCompileResults(EffectResult);

    QVERIFY(View.ShaderSelector()->isVisibleTo(&View));
    QVERIFY(View.ShaderSelectorLabel()->isVisibleTo(&View));
    QCOMPARE(View.ShaderSelectorLabel()->text(), QStringLiteral("Shader:"));
    QCOMPARE(ComboEntries(View.ShaderSelector()), (QStringList{"MainVS", "SkinVS", "LitFS"}));
    QCOMPARE(View.ShaderSelector()->currentIndex(), 0);
    QCOMPARE(Value(View, "EmulatedCycles"), QStringLiteral("9"));
    QCOMPARE(Value(View, "TempReg"), QStringLiteral("2"));
    // A reported 0 is a figure and appears as "0". The dash is kept for values the compiler did
    // not give.
    QCOMPARE(Value(View, "NonDepend"), QStringLiteral("0"));

    // The second shader lacks most figures: they show "-", not the first shader's values.
    View.ShaderSelector()->setCurrentIndex(1);
    QCOMPARE(Value(View, "EmulatedCycles"), QStringLiteral("21"));
    QCOMPARE(Value(View, "EmulatedCyclesWorst"), QStringLiteral("34"));
    // With both numbers present the total shows the range from the normal to the worst case: 21
    // and 34 joined by the figure dash.
    QCOMPARE(Value(View, "EmulatedCycleTotal"), QStringLiteral("21") + FigureDash + QStringLiteral("34"));
    QCOMPARE(Value(View, "GlobalPell"), QStringLiteral("30"));
    for (const char* pName : {"TempReg", "PrimaryAttribs", "NonDepend", "PerLineTotal"})
        QCOMPARE(Value(View, pName), Dash);
    CheckWorstCaseRow(View, true);
    // The compiler and version belong to the result and stay.
    QCOMPARE(Value(View, "CompilerString"), QStringLiteral("Tarn T620 rev 4"));
    QCOMPARE(Value(View, "VersionString"), QStringLiteral("2.1.0"));

    View.ShaderSelector()->setCurrentIndex(2);
    QCOMPARE(Value(View, "EmulatedCycles"), QStringLiteral("7"));
    // The label is out of the form by now, yet its text must be reset too, or 34 would still be
    // stored in it.
    QCOMPARE(Value(View, "EmulatedCyclesWorst"), Dash);
    QCOMPARE(Value(View, "EmulatedCycleTotal"), QStringLiteral("7"));
    QCOMPARE(Value(View, "TempReg"), QStringLiteral("4"));
    QCOMPARE(Value(View, "PrimaryAttribs"), QStringLiteral("1"));
    QCOMPARE(Value(View, "NonDepend"), QStringLiteral("2"));
    QCOMPARE(Value(View, "PerLineTotal"), QStringLiteral("6"));
    QCOMPARE(Value(View, "GlobalPell"), QStringLiteral("8"));
    CheckWorstCaseRow(View, false);

    // An index outside the records changes nothing.
    View.OnPopulateResults(-1);
    View.OnPopulateResults(3);
    // Still the figures of the third shader. Unlike the disassembly view, which empties itself for
    // a bad index, this one keeps what it shows. The index -1 matters in practice because a combo
    // box reports it when it has no current entry.
    QCOMPARE(Value(View, "EmulatedCycles"), QStringLiteral("7"));
    QCOMPARE(Value(View, "GlobalPell"), QStringLiteral("8"));
}

// A negative number stands for a value that was not reported. Cycles of 0 are shown as "0", but a
// worst case of 0 is treated like a missing one: 12 and 0 give "12", "-" and a total of "12" with
// no extra row.
void TestResultViews::profileWorstCaseRow_data()
{
    QTest::addColumn<float>("Cycles");
    QTest::addColumn<float>("Worst");
    QTest::addColumn<bool>("RowShown");
    QTest::addColumn<QString>("CyclesText");
    QTest::addColumn<QString>("WorstText");
    QTest::addColumn<QString>("TotalText");

    QTest::newRow("average and worst") << 12.f << 20.f << true << "12"
                                       << "20"
                                       << "12" + FigureDash + "20";
    QTest::newRow("worst 0") << 12.f << 0.f << false << "12" << Dash << "12";
    QTest::newRow("worst not reported") << 12.f << -1.f << false << "12" << Dash << "12";
    // Fractions are kept as far as needed and no further: 12.5 stays "12.5" and is not padded to
    // "12.50", whereas 12 appears without a decimal point.
    QTest::newRow("fractions") << 12.5f << 30.25f << true << "12.5"
                               << "30.25"
                               << "12.5" + FigureDash + "30.25";
    QTest::newRow("zero cycles") << 0.f << -1.f << false << "0" << Dash << "0";
    // The row depends on the worst case alone, so it appears even without normal cycles. The total
    // has no lower end for a range then and stays "-", not "20".
    QTest::newRow("no cycles, worst reported") << -1.f << 20.f << true << Dash << "20" << Dash;
    QTest::newRow("nothing reported") << -1.f << -1.f << false << Dash << Dash << Dash;
}

void TestResultViews::profileWorstCaseRow()
{
    QFETCH(float, Cycles);
    QFETCH(float, Worst);
    QFETCH(bool, RowShown);
    QFETCH(QString, CyclesText);
    QFETCH(QString, WorstText);
    QFETCH(QString, TotalText);

    CShaderEditProfileOutput View;
    // The worst-case figure is passed explicitly in each row, so -1 here has to act the same as
    // leaving the field out.
    View.OnCompileResults(
        MakeResult({{.pName = "Fragment Shader", .EmulatedCycles = Cycles, .EmulatedCyclesWorst = Worst}}));
    QCOMPARE(Value(View, "EmulatedCycles"), CyclesText);
    QCOMPARE(Value(View, "EmulatedCyclesWorst"), WorstText);
    QCOMPARE(Value(View, "EmulatedCycleTotal"), TotalText);
    CheckWorstCaseRow(View, RowShown);
}

void TestResultViews::profileWorstCaseRowComesAndGoes()
{
    const SCompileResult WithWorst = MakeResult({{.EmulatedCycles = 12, .EmulatedCyclesWorst = 20}});
    const SCompileResult WithoutWorst = MakeResult({{.EmulatedCycles = 12}});

    CShaderEditProfileOutput View;
    // The sequence covers the four transitions: in, in again, out, out again, and back in. Repeats
    // matter because inserting or removing the row twice would upset the row count.
    for (const SCompileResult* pResult : {&WithWorst, &WithWorst, &WithoutWorst, &WithoutWorst, &WithWorst})
    {
        View.OnCompileResults(*pResult);
        // Comparing addresses is enough, since the loop runs over pointers to the two local
        // results.
        CheckWorstCaseRow(View, pResult == &WithWorst);
    }
    // Switching between shaders with and without a worst case moves the row in and out too.
    View.OnCompileResults(EffectResult);
    // Index 1 is the shader with a worst case, and index 2 at the end leaves the row out for the
    // step below. The repeated 1 emits no signal from the combo box, so it checks that the row
    // simply stays.
    for (int iIndex : {1, 0, 1, 1, 2})
    {
        View.ShaderSelector()->setCurrentIndex(iIndex);
        CheckWorstCaseRow(View, iIndex == 1);
    }
    // Showing the same shader again keeps one row, not two.
    View.OnPopulateResults(1);
    // Calling the slot directly gets round the combo box, which would not report an unchanged
    // index. The first call inserts the row and the second must find it there: 8 rows, not 9.
    View.OnPopulateResults(1);
    CheckWorstCaseRow(View, true);
    View.OnClearResults();
    CheckWorstCaseRow(View, false);
}

void TestResultViews::profileNewResultReplacesTheLast()
{
    CShaderEditProfileOutput View;
    View.OnCompileResults(EffectResult);
    // Starts from the shader with a worst case, so the next result has to take the row out as well
    // as replace the figures.
    View.ShaderSelector()->setCurrentIndex(1);

    View.OnCompileResults(MakeResult({{.pName = "Kernel", .EmulatedCycles = 3}}, "Tarn T880 rev 1", "3.0"));
    QVERIFY(View.ShaderSelector()->isHidden());
    QCOMPARE(View.ShaderSelector()->count(), 0);
    QCOMPARE(Value(View, "EmulatedCycles"), QStringLiteral("3"));
    // The new shader reports its cycles and nothing else, so a leftover 30 here would come from
    // the previous result.
    QCOMPARE(Value(View, "GlobalPell"), Dash);
    QCOMPARE(Value(View, "CompilerString"), QStringLiteral("Tarn T880 rev 1"));
    QCOMPARE(Value(View, "VersionString"), QStringLiteral("3.0"));
    CheckWorstCaseRow(View, false);

    View.OnCompileResults(MakeResult({{.pName = "A", .EmulatedCycles = 1}, {.pName = "B", .EmulatedCycles = 2}}));
    QCOMPARE(ComboEntries(View.ShaderSelector()), (QStringList{"A", "B"}));
    // The choice made in the first result is not carried over: a new list starts at its first
    // shader.
    QCOMPARE(Value(View, "EmulatedCycles"), QStringLiteral("1"));
}

void TestResultViews::profileClear()
{
    CShaderEditProfileOutput View;
    View.OnCompileResults(EffectResult);
    View.ShaderSelector()->setCurrentIndex(1);
    View.OnClearResults();

    // Here all ten labels are reset, including compiler and version, which a failed compile would
    // have kept.
    for (const char* pName : ValueLabels)
        QCOMPARE(Value(View, pName), Dash);
    QVERIFY(View.ShaderSelector()->isHidden());
    QVERIFY(View.ShaderSelectorLabel()->isHidden());
    CheckWorstCaseRow(View, false);
}

// A widget test needs the application object this macro creates. The include after it brings in
// the meta-object code for the test class, without which the slots could not be found or linked.
QTEST_MAIN(TestResultViews)
#include "tst_views_resultviews.moc"
