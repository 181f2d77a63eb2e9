// The views are fed by the compile controller and the syntax colour owner through signals. This
// stands in for both with their exact signal signatures and wires the views as the main window
// does, in both connection syntaxes, so a slot whose signature drifts from its signal fails here
// rather than silently at run time.

#include "viewsfixtures.h"

#include "prefs/settings.h"
#include "views/outputhighlighter.h"
#include "views/shadereditasmoutput.h"
#include "views/shadereditlogoutput.h"
#include "views/shadereditprofileoutput.h"

#include <QComboBox>
#include <QLabel>
#include <QPlainTextEdit>
#include <QTest>

// Drives the log, assembly and profile views purely through emitted signals and then reads their
// widgets back. The feeder has no slots and no state, so its signals are the only way into the
// views. The one test body runs once per data row; each run builds fresh objects, connects them in
// the chosen syntax and emits settings, log text, results, font and clear in that order. The order
// matters because the clear proves something only once earlier signals have left content to lose.
class CFeeder : public QObject
{
    Q_OBJECT

signals:
    void CompileOutputChanged(QString);
    void CompileProfileChanged(SCompileResult);
    void CompilerSettingsChanged(Settings::SCompiler, uint);
    void ClearCompileOutput();
    void FontChanged(QFont);
};

class TestWiring : public QObject
{
    Q_OBJECT

private slots:
    // Qt Test pairs this with the slot of the same name without "_data" and runs that slot once
    // for each row added here.
    void signalsReachTheViews_data();
    void signalsReachTheViews();
};

void TestWiring::signalsReachTheViews_data()
{
    QTest::addColumn<bool>("StringSyntax");
    QTest::newRow("function pointers") << false;
    QTest::newRow("signal and slot names") << true;
}

void TestWiring::signalsReachTheViews()
{
    QFETCH(bool, StringSyntax);

    CFeeder Feeder;
    CShaderEditLogOutput Log;
    CShaderEditASMOutput Asm;
    CShaderEditProfileOutput Profile;

    if (StringSyntax)
    {
        // String connections are matched at run time from the signature text, so a mismatch still
        // compiles and shows only as a failed connection. That is why each one is wrapped in
        // QVERIFY.
        QVERIFY(connect(&Feeder, SIGNAL(CompileOutputChanged(QString)), &Log, SLOT(setPlainText(QString))));
        QVERIFY(connect(&Feeder, SIGNAL(ClearCompileOutput()), &Log, SLOT(clear())));
        QVERIFY(connect(&Feeder, SIGNAL(CompilerSettingsChanged(Settings::SCompiler, uint)), &Log,
                        SLOT(OnCompilerSettingsChanged(Settings::SCompiler, uint))));
        QVERIFY(connect(&Feeder, SIGNAL(CompileProfileChanged(SCompileResult)), &Asm,
                        SLOT(OnCompileResults(SCompileResult))));
        QVERIFY(connect(&Feeder, SIGNAL(ClearCompileOutput()), &Asm, SLOT(OnClearResults())));
        QVERIFY(connect(&Feeder, SIGNAL(FontChanged(QFont)), &Asm, SLOT(OnFontChanged(QFont))));
        QVERIFY(connect(&Feeder, SIGNAL(CompileProfileChanged(SCompileResult)), &Profile,
                        SLOT(OnCompileResults(SCompileResult))));
        QVERIFY(connect(&Feeder, SIGNAL(ClearCompileOutput()), &Profile, SLOT(OnClearResults())));
    }
    else
    {
        // In this form the compiler checks the argument types, so a mismatch stops the build and
        // the returned connection is not tested.
        connect(&Feeder, &CFeeder::CompileOutputChanged, &Log, &CShaderEditLogOutput::setPlainText);
        connect(&Feeder, &CFeeder::ClearCompileOutput, &Log, &CShaderEditLogOutput::clear);
        connect(&Feeder, &CFeeder::CompilerSettingsChanged, &Log, &CShaderEditLogOutput::OnCompilerSettingsChanged);
        connect(&Feeder, &CFeeder::CompileProfileChanged, &Asm, &CShaderEditASMOutput::OnCompileResults);
        connect(&Feeder, &CFeeder::ClearCompileOutput, &Asm, &CShaderEditASMOutput::OnClearResults);
        connect(&Feeder, &CFeeder::FontChanged, &Asm, &CShaderEditASMOutput::OnFontChanged);
        connect(&Feeder, &CFeeder::CompileProfileChanged, &Profile, &CShaderEditProfileOutput::OnCompileResults);
        connect(&Feeder, &CFeeder::ClearCompileOutput, &Profile, &CShaderEditProfileOutput::OnClearResults);
    }

    Settings::SCompiler Settings;
    Settings.bShouldFormat = false;
    emit Feeder.CompilerSettingsChanged(Settings, 64);
    QVERIFY(!Log.GetHighlighter()->ShouldFormat());

    emit Feeder.CompileOutputChanged(QStringLiteral("Fragment Shader: Compile succeeded.\n"));
    QCOMPARE(Log.toPlainText(), QStringLiteral("Fragment Shader: Compile succeeded.\n"));

    // One signal feeds both views. Of the two profiles the first must be on show, so "a0" and 5
    // are expected rather than "b0" and 6, while both selectors list two entries.
    emit Feeder.CompileProfileChanged(MakeResult({{.pName = "A", .pDisassembly = "a0\n", .EmulatedCycles = 5},
                                                  {.pName = "B", .pDisassembly = "b0\n", .EmulatedCycles = 6}}));
    QCOMPARE(Asm.TextEdit()->toPlainText(), QStringLiteral("a0\n"));
    QCOMPARE(Asm.ShaderSelector()->count(), 2);
    QCOMPARE(Profile.findChild<QLabel*>(QStringLiteral("EmulatedCycles"))->text(), QStringLiteral("5"));
    QCOMPARE(Profile.ShaderSelector()->count(), 2);

    emit Feeder.FontChanged(QFont(QStringLiteral("DejaVu Sans Mono"), 15));
    QCOMPARE(Asm.TextEdit()->font().pointSize(), 15);

    // The views are never shown, so isVisible would be false whatever the slots did; the selectors
    // are therefore checked with isHidden.
    emit Feeder.ClearCompileOutput();
    QVERIFY(Log.toPlainText().isEmpty());
    QVERIFY(Asm.TextEdit()->toPlainText().isEmpty());
    QVERIFY(Asm.ShaderSelector()->isHidden());
    QCOMPARE(Profile.findChild<QLabel*>(QStringLiteral("EmulatedCycles"))->text(), QStringLiteral("-"));
    QVERIFY(Profile.ShaderSelector()->isHidden());
}

QTEST_MAIN(TestWiring)
#include "tst_views_wiring.moc"
