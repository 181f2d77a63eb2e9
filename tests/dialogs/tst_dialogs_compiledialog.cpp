// The compile dialog with the real compile controller and general settings: the type list and
// the offered switches, the page a document opens on, the executed line and its preview, the
// custom command with its memory, and a compile that reaches the views.

#include <QCheckBox>
#include <QComboBox>
#include <QDialogButtonBox>
#include <QLabel>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QStackedWidget>
#include <QtTest>

#include "compile/dialogs/compiledialog.h"
#include "compile/shadereditcontroller.h"
#include "dialogdriver.h"
#include "privatehome.h"
#include "preferencefixture.h"
#include "app/guicontroller.h"

namespace
{
// Decodes UTF-8, so that lines from the dialog and the controllers can be compared with the text
// read from the widgets.
QString Str(const CORVTString& Text)
{
    return QString::fromUtf8(Text.c_str());
}
} // namespace

// Drives the dialog through its named widgets and compares the line to be run, from
// GenerateCommandLine, with the preview label and the CompileFile signal. Each test builds its own
// dialogs, but the two controllers and the preference file live on for the whole run, so the order
// of the slots matters. initTestCase selects the scripted compiler for all of them, and
// compilerWithoutOptions takes its options away near the end, after the tests that rely on them.
// Accepting a dialog can change the stored custom command that later dialogs start with.
class TestCompileDialog : public QObject
{
    Q_OBJECT

private slots:
    void initTestCase();
    void typeListAndSwitches();
    void openingPage_data();
    void openingPage();
    void fragmentLineAndPreview();
    void effectLine();
    void customCommandLine();
    void emptyCustomCommand();
    void customCommandRemembered();
    void compileReachesTheViews();
    void compilerWithoutOptions();
    void browseOutputDirectory();

private:
    // Both are set once in initTestCase; the other tests only read them.
    QString m_WorkDir;
    QString m_Compiler;
};

// Qt Test runs this before the other slots, and a failed check here keeps them from running.
void TestCompileDialog::initTestCase()
{
    m_WorkDir = QDir::homePath() + QStringLiteral("/work");
    QVERIFY(QDir().mkpath(m_WorkDir));
    m_Compiler = ScriptedCompilerPath();
    QVERIFY2(QFile::exists(m_Compiler), qPrintable(m_Compiler));

    // The selected compiler offers profile and disassembly, not the performance simulation.
    qputenv("ORV_SCRIPTED_OPTIONS", "v f profile disasm");
    CShaderEditController* pController = CShaderEditController::GetInstance();
    // Starts from the current settings and changes two fields; the flags passed below name exactly
    // those two. The environment variable has to be set by then, since the supported flags are
    // checked straight afterwards.
    Settings::SCompiler Compiler = pController->GetCompilerSettings();
    Compiler.CompilerSelection = 4;
    Compiler.GLSLESPath = m_Compiler.toUtf8().constData();
    pController->SetCompilerSettings(Compiler, Settings::eCompilerGLSLESPath | Settings::eCompilerSelection);
    // 40 is 8 + 32, the bits behind -profile and -disasm.
    QCOMPARE(pController->GetSupportedCompilerFlags(), 40u);
    QCOMPARE(Str(pController->GetCompilerPath()), m_Compiler);
}

void TestCompileDialog::typeListAndSwitches()
{
    CCompileDialog Dialog(nullptr, CORVTHash(1u), eDocGLSLESFragment, "/w/a.fsh");
    auto* pCombo = Find<QComboBox>(&Dialog, "compilerTypeComboBox");
    QStringList Names;
    QList<int> Types;
    for (int i = 0; i < pCombo->count(); ++i)
    {
        // The text is what the user sees, the item data the document type it stands for. Both
        // lists are compared in order.
        Names << pCombo->itemText(i);
        Types << pCombo->itemData(i).toInt();
    }
    QCOMPARE(Names, QStringList({"GLSL:ES Vertex Shader", "GLSL:ES Fragment Shader", "Orvane Effect File (GLSL:ES)",
                                 "OpenCL Kernel", "Custom Commandline"}));
    // -1 marks the custom entry, which has no document type; other tests look entries up by this
    // data and not by position.
    QCOMPARE(Types, QList<int>({1, 2, 16, 1024, -1}));

    // Only what the compiler supports is offered; nowarn never is.
    Dialog.show();
    // The dialog is shown first because isVisible() is false for every child of a hidden window,
    // so the checks for absent switches would otherwise prove nothing.
    QVERIFY(!Find<QCheckBox>(&Dialog, "CompOptGLSLES_nowarn")->isVisible());
    QVERIFY(!Find<QCheckBox>(&Dialog, "CompOptGLSLES_perfsim")->isVisible());
    // A switch that is not offered must also be off, since the user has no way to clear it.
    QVERIFY(!Find<QCheckBox>(&Dialog, "CompOptGLSLES_perfsim")->isChecked());
    QVERIFY(Find<QCheckBox>(&Dialog, "CompOptGLSLES_profile")->isVisible());
    // Profile starts checked and disassembly unchecked, which is why the untouched dialogs in
    // later tests expect -profile alone.
    QVERIFY(Find<QCheckBox>(&Dialog, "CompOptGLSLES_profile")->isChecked());
    QVERIFY(Find<QCheckBox>(&Dialog, "CompOptGLSLES_asm")->isVisible());
    QVERIFY(!Find<QCheckBox>(&Dialog, "CompOptGLSLES_asm")->isChecked());
    QVERIFY(!Find<QLabel>(&Dialog, "CompOptGLSLES_none")->isVisible());

    QCOMPARE(Dialog.windowTitle(), QStringLiteral("Compile"));
    QCOMPARE(Find<QDialogButtonBox>(&Dialog, "buttonBox")->button(QDialogButtonBox::Ok)->text(),
             QStringLiteral("Compile"));
    // The output directory starts from the stored compile output path: the home folder.
    QCOMPARE(Find<QLineEdit>(&Dialog, "outputDirectoryTextEdit")->text(), QDir::toNativeSeparators(QDir::homePath()));
}

// Page 0 holds the compiler's options and page 1 the custom command. An empty previewStart means
// the start of the preview is not compared, only that there is some text.
void TestCompileDialog::openingPage_data()
{
    QTest::addColumn<uint>("type");
    QTest::addColumn<QString>("entry");
    QTest::addColumn<int>("page");
    QTest::addColumn<QString>("previewStart");

    const QString Quoted = '"' + ScriptedCompilerPath() + '"';
    QTest::newRow("HLSL shader: custom page") << uint(eDocHLSLVertex) << "Custom Commandline" << 1 << "";
    QTest::newRow("plain text: custom page") << uint(eDocPlainText) << "Custom Commandline" << 1 << "";
    QTest::newRow("GLSL ES vertex: options")
        << uint(eDocGLSLESVertex) << "GLSL:ES Vertex Shader" << 0 << Quoted + "\n\"/w/a.fsh\"\n";
    QTest::newRow("effect: options") << uint(eDocOEFGLSLES) << "Orvane Effect File (GLSL:ES)" << 0
                                     << Quoted + "\n<OEFShaders>";
    // A kernel's entry is selected, but only the shader types switch to the options page.
    QTest::newRow("kernel: entry, custom page") << uint(eDocOpenCLKernel) << "OpenCL Kernel" << 1 << "";
}

void TestCompileDialog::openingPage()
{
    QFETCH(uint, type);
    QFETCH(QString, entry);
    QFETCH(int, page);
    QFETCH(QString, previewStart);

    // The file is a.fsh in every row, even for the vertex and kernel types, so the entry and page
    // can only follow from the document type. The type travels through the table as a plain number
    // and is cast back here.
    CCompileDialog Dialog(nullptr, CORVTHash(1u), EShaderDocType(type), "/w/a.fsh");
    QCOMPARE(Find<QComboBox>(&Dialog, "compilerTypeComboBox")->currentText(), entry);
    QCOMPARE(Find<QStackedWidget>(&Dialog, "CompileOptsStack")->currentIndex(), page);
    const QString Preview = Find<QLabel>(&Dialog, "commandlineTextLabel")->text();
    // This holds for the custom page too, where an empty command is still previewed as a message.
    QVERIFY(!Preview.isEmpty());
    if (!previewStart.isEmpty())
        QVERIFY2(Preview.startsWith(previewStart), qPrintable(Preview));
}

void TestCompileDialog::fragmentLineAndPreview()
{
    const QString File = m_WorkDir + QStringLiteral("/a.fsh");
    CCompileDialog Dialog(nullptr, CORVTHash(1u), eDocGLSLESFragment, File.toUtf8().constData());
    Dialog.show();
    // The mouse click near the end of the test needs a window that is really on screen.
    QVERIFY(QTest::qWaitForWindowExposed(&Dialog));
    Find<QLineEdit>(&Dialog, "outputDirectoryTextEdit")->setText(QStringLiteral("/tmp/out"));
    // Typing the directory does not refresh the preview; a click on a switch does.
    Find<QCheckBox>(&Dialog, "CompOptGLSLES_asm")->click();
    QVERIFY(Find<QCheckBox>(&Dialog, "CompOptGLSLES_asm")->isChecked());

    const QString Quoted = '"' + m_Compiler + '"';
    // The directory is read from the field when the line is built: /tmp/out and a.fsh give
    // /tmp/out/a. The run form has no line breaks and no .* ending.
    QCOMPARE(Str(Dialog.GenerateCommandLine(false)), Quoted + " \"" + File + "\" \"/tmp/out/a\" -f -profile -disasm");
    QCOMPARE(Find<QLabel>(&Dialog, "commandlineTextLabel")->text(),
             Quoted + "\n\"" + File + "\"\n\"/tmp/out/a.*\"\n -f -profile -disasm");

    // Unchecking a switch takes it out of both.
    Find<QCheckBox>(&Dialog, "CompOptGLSLES_profile")->click();
    QCOMPARE(Find<QLabel>(&Dialog, "commandlineTextLabel")->text(),
             Quoted + "\n\"" + File + "\"\n\"/tmp/out/a.*\"\n -f -disasm");

    QSignalSpy Spy(&Dialog, &CCompileDialog::CompileFile);
    // The button reads Compile but is still the box's standard Ok button, so it is found by that
    // role.
    QTest::mouseClick(Find<QDialogButtonBox>(&Dialog, "buttonBox")->button(QDialogButtonBox::Ok), Qt::LeftButton);
    // Checked before the arguments are read, since at(0) needs at least one recorded signal.
    QCOMPARE(Spy.count(), 1);
    QCOMPARE(Spy.at(0).at(0).value<CORVTHash>(), CORVTHash(1u));
    QCOMPARE(Str(Spy.at(0).at(1).value<CORVTString>()), File);
    // The signal carries the run form and not the preview, and reflects both clicks: -disasm
    // added, -profile gone.
    QCOMPARE(Str(Spy.at(0).at(2).value<CORVTString>()), Quoted + " \"" + File + "\" \"/tmp/out/a\" -f -disasm");
    QCOMPARE(Spy.at(0).at(3).value<EShaderDocType>(), eDocGLSLESFragment);
    QCOMPARE(Dialog.result(), int(QDialog::Accepted));
}

// An effect's line names neither the file nor an output. The trailing -profile comes from the
// switch that is checked by default.
void TestCompileDialog::effectLine()
{
    CCompileDialog Dialog(nullptr, CORVTHash(2u), eDocOEFGLSLES, "/w/fx.oef");
    const QString Quoted = '"' + m_Compiler + '"';
    QCOMPARE(Str(Dialog.GenerateCommandLine(false)), Quoted + " <OEFShaders> -profile");
    QCOMPARE(Find<QLabel>(&Dialog, "commandlineTextLabel")->text(), Quoted + "\n<OEFShaders> -profile");
}

void TestCompileDialog::customCommandLine()
{
    CCompileDialog Dialog(nullptr, CORVTHash(3u), eDocHLSLFragment, "/w/a.fsh");
    // The directory is set before the command because changing it does not refresh the preview.
    // The other way round, the label would still show the old directory.
    Find<QLineEdit>(&Dialog, "outputDirectoryTextEdit")->setText(QStringLiteral("out"));
    // Typing the command refreshes the preview.
    Find<QPlainTextEdit>(&Dialog, "CompOptCust_cmd")->setPlainText(QStringLiteral("glslc %f% -o %o%"));
    QCOMPARE(Find<QLabel>(&Dialog, "commandlineTextLabel")->text(), QStringLiteral("\"glslc\" \"a.fsh\" -o out"));
    QCOMPARE(Str(Dialog.GenerateCommandLine(false)), QStringLiteral("\"glslc\" \"a.fsh\" -o out"));

    // Switching the type to a shader shows the options page and the compiler's own line.
    auto* pCombo = Find<QComboBox>(&Dialog, "compilerTypeComboBox");
    pCombo->setCurrentIndex(pCombo->findData(int(eDocGLSLESVertex)));
    QCOMPARE(Find<QStackedWidget>(&Dialog, "CompileOptsStack")->currentIndex(), 0);
    // Only the end is compared: -v follows from the chosen type, although the file is still a.fsh
    // and the dialog was opened for another type.
    QVERIFY(Str(Dialog.GenerateCommandLine(false)).endsWith("\"out/a\" -v -profile"));
    pCombo->setCurrentIndex(pCombo->findData(-1));
    QCOMPARE(Find<QStackedWidget>(&Dialog, "CompileOptsStack")->currentIndex(), 1);
    // The typed command survives the visit to the options page.
    QCOMPARE(Str(Dialog.GenerateCommandLine(false)), QStringLiteral("\"glslc\" \"a.fsh\" -o out"));
}

void TestCompileDialog::emptyCustomCommand()
{
    CCompileDialog Dialog(nullptr, CORVTHash(4u), eDocHLSLFragment, "/w/a.fsh");
    // Cleared explicitly, because a dialog starts with the stored command, which need not be
    // empty.
    Find<QPlainTextEdit>(&Dialog, "CompOptCust_cmd")->setPlainText(QString());
    QCOMPARE(Find<QLabel>(&Dialog, "commandlineTextLabel")->text(), QStringLiteral("Invalid commandline"));

    // Accepting still hands the line on; the compile then fails to start.
    QSignalSpy Spy(&Dialog, &CCompileDialog::CompileFile);
    Dialog.OnCompile();
    QCOMPARE(Spy.count(), 1);
    QCOMPARE(Str(Spy.at(0).at(2).value<CORVTString>()), QStringLiteral("Invalid commandline"));
}

// The command is stored as typed, with %f% unreplaced, so it can serve the next file as well. The
// first dialog is destroyed before the checks, which leaves the settings and the preference file
// as the only places the text can come from.
void TestCompileDialog::customCommandRemembered()
{
    CGUIController* pGUI = CGUIController::GetInstance();
    {
        CCompileDialog Dialog(nullptr, CORVTHash(5u), eDocHLSLFragment, "/w/a.fsh");
        Find<QPlainTextEdit>(&Dialog, "CompOptCust_cmd")->setPlainText(QStringLiteral("fxc /T ps_5_0 %f%"));
        Find<QLineEdit>(&Dialog, "outputDirectoryTextEdit")->setText(QStringLiteral("/elsewhere"));
        // Emitting the box's signal takes the same path as pressing its Compile button, without
        // needing a visible window.
        Find<QDialogButtonBox>(&Dialog, "buttonBox")->accepted();
    }
    QCOMPARE(Str(pGUI->GetGeneralSettings().CustomCommand), QStringLiteral("fxc /T ps_5_0 %f%"));
    CORVTString Stored;
    // Read through a fresh store, so the check cannot be satisfied by what the controller merely
    // holds in memory.
    QCOMPARE(ReadPreferences()->GetString(Settings::Keys::CustomCommand, Stored), int(CORVPreferences::SUCCESS));
    QCOMPARE(Str(Stored), QStringLiteral("fxc /T ps_5_0 %f%"));
    // The output directory is not remembered.
    QCOMPARE(Str(pGUI->GetGeneralSettings().CompileOutputPath), QDir::toNativeSeparators(QDir::homePath()));

    // The next dialog starts with it; accepting it unchanged writes nothing.
    const QByteArray Before = PreferenceFileBytes();
    // The bytes and this spy are both taken after the first save, so they record only what the
    // second dialog does.
    QSignalSpy Changed(pGUI, &CGUIController::GeneralSettingsChanged);
    {
        CCompileDialog Dialog(nullptr, CORVTHash(5u), eDocHLSLFragment, "/w/a.fsh");
        QCOMPARE(Find<QPlainTextEdit>(&Dialog, "CompOptCust_cmd")->toPlainText(), QStringLiteral("fxc /T ps_5_0 %f%"));
        QCOMPARE(Find<QLineEdit>(&Dialog, "outputDirectoryTextEdit")->text(),
                 QDir::toNativeSeparators(QDir::homePath()));
        Dialog.OnCompile();
    }
    QCOMPARE(Changed.count(), 0);
    QCOMPARE(PreferenceFileBytes(), Before);
}

// Runs the whole chain: the dialog hands its line on, the controller starts the scripted compiler
// as a process, and the output comes back through CompileOutputChanged.
void TestCompileDialog::compileReachesTheViews()
{
    const QString File = m_WorkDir + QStringLiteral("/shader.txt");
    {
        QFile Out(File);
        QVERIFY(Out.open(QIODevice::WriteOnly));
        // The last line tells the scripted compiler what to print, which the final check looks
        // for. The enclosing block closes the file, so its content is written out before the
        // compiler reads it.
        Out.write("void main()\n{\n}\n#pragma script echo from-the-dialog\n");
    }
    CShaderEditController* pController = CShaderEditController::GetInstance();
    // The same id is used for the current tab, the dialog and the result lookup; with a different
    // one the output would belong to another tab.
    const CORVTHash PanelID(0xC0FFEEu);
    // The views show the current tab's results; the dialog compiles the current tab's file.
    pController->OnPanelChanged(PanelID);
    // Listening starts before the dialog is accepted, so that no output is missed.
    QSignalSpy Output(pController, &CShaderEditController::CompileOutputChanged);

    CCompileDialog Dialog(nullptr, PanelID, eDocPlainText, File.toUtf8().constData());
    // The compiler path goes in without quotes and is quoted by the dialog. It must therefore
    // contain no blanks, or it would be split into several words.
    Find<QPlainTextEdit>(&Dialog, "CompOptCust_cmd")->setPlainText(m_Compiler + QStringLiteral(" %i%/%f%"));
    QCOMPARE(Str(Dialog.GenerateCommandLine(false)), '"' + m_Compiler + "\" \"" + File + '"');
    Find<QDialogButtonBox>(&Dialog, "buttonBox")->accepted();

    // The compile finishes later, so the event loop has to run; wait() returns at the next signal,
    // or fails after ten seconds.
    QVERIFY(Output.wait(10000));
    SCompileResult Result;
    QVERIFY(pController->GetLastResult(PanelID, Result));
    QCOMPARE(Result.Status, eCompileSuccess);
    // The last signal is examined because the output may be announced more than once.
    QVERIFY2(Output.last().at(0).toString().contains("from-the-dialog"), qPrintable(Output.last().at(0).toString()));
}

void TestCompileDialog::compilerWithoutOptions()
{
    // The same compiler, now offering only the stage switches.
    qputenv("ORV_SCRIPTED_OPTIONS", "v f");
    CShaderEditController* pController = CShaderEditController::GetInstance();
    // Passing the unchanged settings with the path flag makes the controller look at the compiler
    // again; the supported flags drop from 40 to 0.
    pController->SetCompilerSettings(pController->GetCompilerSettings(), Settings::eCompilerGLSLESPath);
    QCOMPARE(pController->GetSupportedCompilerFlags(), 0u);

    CCompileDialog Dialog(nullptr, CORVTHash(6u), eDocGLSLESVertex, "/w/a.vsh");
    Dialog.show();
    for (const char* pBox :
         {"CompOptGLSLES_nowarn", "CompOptGLSLES_profile", "CompOptGLSLES_perfsim", "CompOptGLSLES_asm"})
        QVERIFY2(!Find<QCheckBox>(&Dialog, pBox)->isVisible(), pBox);
    // The label takes the place of the switches, the reverse of what typeListAndSwitches sees.
    QVERIFY(Find<QLabel>(&Dialog, "CompOptGLSLES_none")->isVisible());
    // No -profile here: a switch that is not supported stays out of the line, and only the stage
    // switch -v is left.
    QCOMPARE(Str(Dialog.GenerateCommandLine(false)),
             '"' + m_Compiler + "\" \"/w/a.vsh\" \"" + QDir::toNativeSeparators(QDir::homePath()) + "/a\" -v");
}

void TestCompileDialog::browseOutputDirectory()
{
    // The blank in the name shows that the quotes keep such a directory together as one argument.
    const QString Chosen = m_WorkDir + QStringLiteral("/build out");
    QVERIFY(QDir().mkpath(Chosen));
    CCompileDialog Dialog(nullptr, CORVTHash(7u), eDocGLSLESFragment, "/w/a.fsh");
    auto* pField = Find<QLineEdit>(&Dialog, "outputDirectoryTextEdit");
    const QString Before = pField->text();

    // Queued before the click, which does not return until the dialog has closed. An empty path
    // cancels it, and the field must keep its text.
    AnswerFileDialog(QString());
    Find<QPushButton>(&Dialog, "browseOutputButton")->click();
    QCOMPARE(pField->text(), Before);

    // An answer serves a single dialog, so the second click needs one of its own.
    AnswerFileDialog(Chosen);
    Find<QPushButton>(&Dialog, "browseOutputButton")->click();
    QCOMPARE(pField->text(), QDir::toNativeSeparators(Chosen));
    // The preview follows at once.
    QVERIFY2(Find<QLabel>(&Dialog, "commandlineTextLabel")->text().contains('"' + Chosen + "/a.*\""),
             qPrintable(Find<QLabel>(&Dialog, "commandlineTextLabel")->text()));
}

ORV_TEST_MAIN(TestCompileDialog)
#include "tst_dialogs_compiledialog.moc"
