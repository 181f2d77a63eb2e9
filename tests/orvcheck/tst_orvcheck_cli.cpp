// orvcheck as a script or a CI job runs it: the real program on fixture files, with the reference
// compiler beside it, no display and no usable Qt platform plugin. What it prints is held against
// the compile job the editor runs and against what the compiler itself writes.

#include <QDir>
#include <QFile>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QProcess>

#include "orvcheckrun.h"
#include <QRegularExpression>
#include <QTemporaryDir>
#include <QTest>

#include <csignal>
#include <map>

#include "compile/compiler.h"
#include "compile/compilercatalogue.h"
#include "core/messagetable.h"
#include "prefs/orvpreferences.h"
#include "prefs/orvpreferenceslinux.h"
#include "prefs/settings.h"

namespace
{
using SRun = SOrvcheckRun;

// Takes the folder from the environment on each call, so one build of the tests can run against
// any set of binaries. An unset variable gives a null string.
QString BinDir()
{
    return qEnvironmentVariable("ORV_BIN_DIR");
}

// Besides being where fixtures are read from, this folder is the working folder of the runs
// RunCheck starts, so tests can hand orvcheck bare names such as "clean.fsh" and expect the same
// bare names back in its output.
QString FixtureDir()
{
    return qEnvironmentVariable("ORV_ORVCHECK_FIXTURES");
}

// For reads made by the test process itself, whose working folder may be another one; arguments to
// orvcheck stay bare names.
QString Fixture(const QString& Name)
{
    return QDir(FixtureDir()).filePath(Name);
}

// The default name is the compiler orvcheck is expected to pick when there is no preference file,
// so direct compiles and plain runs can be compared figure by figure.
QString ReferenceCompiler(const QString& Name = QStringLiteral("glslcompiler_lark1"))
{
    return QDir(BinDir()).filePath(Name);
}

// The environment wins; the folder compiled in through ORV_DEFAULT_TEST_BIN_DIR serves only when
// the variable is unset or empty.
QString ScriptedCompilerPath()
{
    QString Dir = qEnvironmentVariable("ORV_TEST_BIN_DIR");
    if (Dir.isEmpty())
        Dir = QStringLiteral(ORV_DEFAULT_TEST_BIN_DIR);
    return QDir(Dir).filePath(QStringLiteral("orv_scriptedcompiler"));
}

// A file that cannot be opened gives the same empty array as an empty file.
// interruptKillsTheCompiler relies on this while it polls a log that may not exist yet. The file
// is opened without text translation, so CR LF pairs come through unchanged.
QByteArray ReadBytes(const QString& Path)
{
    QFile File(Path);
    return File.open(QIODevice::ReadOnly) ? File.readAll() : QByteArray();
}

// Without a display and with a platform that does not exist, a program that touched the GUI
// module's platform layer would abort; orvcheck must not notice.
QProcessEnvironment CheckEnvironment()
{
    // Starts from the full environment of the test, so that whatever else the programs need is
    // passed on, and changes only what concerns the display.
    QProcessEnvironment Env = QProcessEnvironment::systemEnvironment();
    Env.remove(QStringLiteral("DISPLAY"));
    Env.remove(QStringLiteral("WAYLAND_DISPLAY"));
    Env.insert(QStringLiteral("QT_QPA_PLATFORM"), QStringLiteral("orvcheck-has-no-platform"));
    return Env;
}

// Ties RunOrvcheck to the built program, the fixture folder and the display-less environment.
// Relative paths among the arguments therefore resolve against the fixtures.
SRun RunCheck(const QStringList& Arguments, const QProcessEnvironment& Env = CheckEnvironment())
{
    return RunOrvcheck(QDir(BinDir()).filePath(QStringLiteral("orvcheck")), Arguments, FixtureDir(), Env);
}

// Runs orvcheck with --json and parses its standard output. It returns a value, so it cannot use
// the QtTest macros, which leave with a plain return; it warns instead and gives back an empty
// object, on which the callers' comparisons then fail.
QJsonObject RunJson(const QStringList& Arguments, int iExpectedExit)
{
    // The switch goes in front, so callers pass exactly the arguments they would give a text run.
    const SRun Run = RunCheck(QStringList{QStringLiteral("--json")} + Arguments);
    if (Run.iExit != iExpectedExit)
        qWarning().noquote() << "exit" << Run.iExit << "stderr:" << Run.Err;
    QJsonParseError Error;
    const QJsonDocument Document = QJsonDocument::fromJson(Run.Out.toUtf8(), &Error);
    if (Error.error != QJsonParseError::NoError)
        qWarning().noquote() << "not JSON:" << Error.errorString() << Run.Out.left(400);
    // Output that is not JSON leaves a null document, whose object is empty too, so both kinds of
    // failure reach the caller in the same form.
    return Run.iExit == iExpectedExit ? Document.object() : QJsonObject();
}

// What the compiler itself reports for one shader text compiled on its own.
struct SCompilerFigures
{
    std::map<int, int> LineCounts; // from the .prof file, first count of a line
    // -1 stands for a figure that was not found in the compiler's text, which keeps it apart from
    // a real count of 0.
    int iPell = -1;
    int iCycles = -1, iRegisters = -1, iAttributes = -1, iTextures = -1;
};

// Gives the number in the first capture group of the first match, or -1 without a match. The
// pattern must therefore hold a group of digits: "count = (\\d+)" on "count = 12, count = 15"
// gives 12.
int Capture(const QString& Text, const char* pPattern)
{
    const QRegularExpressionMatch Match = QRegularExpression(QString::fromLatin1(pPattern)).match(Text);
    return Match.hasMatch() ? Match.captured(1).toInt() : -1;
}

// Compiles the text without orvcheck in between, which makes its figures an independent yardstick.
// The cycle and register figures come from the compiler's console output, the line counts and the
// Pell figure from the .prof file it writes. Each early return hands back the unset figures, -1
// and an empty map, so callers check for real values first. The temporary folder and all files in
// it go when the function returns.
SCompilerFigures CompileDirectly(const QByteArray& Source, const QString& StageSwitch)
{
    SCompilerFigures Figures;
    QTemporaryDir Dir;
    const QString Input = Dir.filePath(QStringLiteral("shader.src"));
    QFile File(Input);
    if (!File.open(QIODevice::WriteOnly) || File.write(Source) != Source.size())
        return Figures;
    // Closing flushes the buffered bytes to disk; the compiler could otherwise read a short or
    // empty file.
    File.close();
    const QString Base = Dir.filePath(QStringLiteral("out"));
    QProcess Compiler;
    // With both streams merged, a single readAll sees the figures whichever stream they are
    // written to.
    Compiler.setProcessChannelMode(QProcess::MergedChannels);
    Compiler.start(ReferenceCompiler(),
                   {Input, Base, StageSwitch, QStringLiteral("-profile"), QStringLiteral("-perfsim")});
    // False when the program did not start as well as when it ran past a minute; in the second
    // case the QProcess destructor ends it.
    if (!Compiler.waitForFinished(60000))
        return Figures;
    const QString Output = QString::fromLatin1(Compiler.readAll());
    // Blanks in these patterns match literally, so they must repeat the column padding of the
    // compiler's report exactly. A change in that padding turns the figure into -1.
    Figures.iCycles = Capture(Output, "Cycle count:                (\\d+)");
    Figures.iRegisters = Capture(Output, "Temporary registers used:   (\\d+)");
    Figures.iAttributes = Capture(Output, "Primary attributes used:    (\\d+)");
    Figures.iTextures = Capture(Output, "Non-dependent texture reads:(\\d+)");

    const QString Profile = QString::fromLatin1(ReadBytes(Base + QStringLiteral(".prof")));
    static const QRegularExpression Entry(QStringLiteral("line: (\\d+), count: (\\d+)"));
    for (auto It = Entry.globalMatch(Profile); It.hasNext();)
    {
        const QRegularExpressionMatch Match = It.next();
        Figures.LineCounts.emplace(Match.captured(1).toInt(), Match.captured(2).toInt());
    }
    Figures.iPell = Capture(Profile, "Pell generated instructions = (\\d+)");
    return Figures;
}

// The code of the named shader block of an effect file and the effect-file line its code starts after.
QByteArray EffectShaderCode(const QString& Path, const QString& Name, int& iFirstLine)
{
    // Walks the file line by line: the NAME line of the wanted shader arms the search, the next
    // [GLSL_CODE] starts the copy and [/GLSL_CODE] ends it. Markers are compared as whole lines,
    // so a trailing CR would stop them from matching. An unknown name gives empty code and leaves
    // iFirstLine as the caller set it.
    const QStringList Lines = QString::fromLatin1(ReadBytes(Path)).split(QLatin1Char('\n'));
    QByteArray Code;
    // bInShader keeps code blocks that stand before the wanted NAME line from being copied.
    bool bInShader = false, bInCode = false;
    for (int i = 0; i < Lines.size(); ++i)
    {
        const QString& Line = Lines.at(i);
        if (Line == QStringLiteral("NAME ") + Name)
            bInShader = true;
        else if (bInShader && Line == QStringLiteral("[GLSL_CODE]"))
        {
            bInCode = true;
            iFirstLine = i + 1;
        }
        else if (bInCode && Line == QStringLiteral("[/GLSL_CODE]"))
            break;
        else if (bInCode)
            Code += Line.toLatin1() + '\n';
    }
    return Code;
}

// The "Caption value" rows of the figures block that follows a shader's name.
std::map<QString, QString> FiguresOf(const QString& Report, const QString& ShaderName)
{
    // Looks for a line that is the shader's name and nothing else, so a log line such as "Shade:
    // Compile succeeded." is passed over. If there is no such line the index is -1, the loop does
    // not run and the map stays empty.
    std::map<QString, QString> Figures;
    const QStringList Lines = Report.split(QLatin1Char('\n'));
    const qsizetype iStart = Lines.indexOf(ShaderName);
    // Two blanks, a caption up to and including its first colon, padding, then the value: "
    // Emulated Cycles:   12" gives the key "Emulated Cycles:" and the value "12". A dash in place
    // of a number is kept as the value "-".
    static const QRegularExpression Row(QStringLiteral("^  ([^:]+:) +(.*)$"));
    for (qsizetype i = iStart + 1; iStart >= 0 && i < Lines.size(); ++i)
    {
        const QRegularExpressionMatch Match = Row.match(Lines.at(i));
        // The first line of another shape, such as the blank line before the next block, ends the
        // block, so one shader's rows do not run into the next one's.
        if (!Match.hasMatch())
            break;
        Figures[Match.captured(1)] = Match.captured(2);
    }
    return Figures;
}

// Line number -> the cycles the listing shows beside it (lines without an estimate are left out).
std::map<int, int> ListedCycles(const QString& Report, int& iListedLines)
{
    // Returns the estimates and, through iListedLines, the number of rows, including those without
    // an estimate. The caller needs both: the map to compare cycles, the count to see that no
    // source line was dropped.
    std::map<int, int> Cycles;
    iListedLines = 0;
    const qsizetype iStart = Report.indexOf(QStringLiteral("Estimated cycles per line:\n"));
    if (iStart < 0)
        return Cycles;
    static const QRegularExpression Row(QStringLiteral("^ *(\\d+) +(\\d*) \\|"));
    const QStringList Lines = Report.mid(iStart).split(QLatin1Char('\n'));
    // Index 0 is the heading itself, so rows start at 1; an empty line or the end of the output
    // closes the listing.
    for (qsizetype i = 1; i < Lines.size() && !Lines.at(i).isEmpty(); ++i)
    {
        const QRegularExpressionMatch Match = Row.match(Lines.at(i));
        if (!Match.hasMatch())
            break;
        ++iListedLines;
        if (!Match.captured(2).isEmpty())
            Cycles[Match.captured(1).toInt()] = Match.captured(2).toInt();
    }
    return Cycles;
}

// The editor's compile job on the same text, with every option the reference compiler offers.
SCompileResult CompileLikeTheEditor(const QString& Path, EShaderDocType eType)
{
    // The handler below writes into this variable by reference and it is returned straight after
    // OnCompile, with no event loop in between. The result therefore has to be delivered while
    // OnCompile is still running. If the signal came more than once, the last delivery would be
    // kept.
    SCompileResult Result;
    CCompiler Job;
    Job.SetCompilerPath(CORVTString(ReferenceCompiler().toUtf8().constData()));
    Job.SetTempDirectory(CORVTString((QDir::tempPath() + QLatin1Char('/')).toUtf8().constData()));
    QObject::connect(&Job, &CCompiler::PanelCompiled, &Job,
                     [&Result](CORVTHash, uint, SCompileResult Delivered) { Result = Delivered; });
    // The 7 and the 0 are arbitrary here, as the handler ignores the first two arguments of the
    // signal. The flags ask for profile, simulation and disassembly, the three things orvcheck's
    // --no- options switch off.
    Job.OnCompile(CORVTHash(7), 0, QString::fromUtf8(ReadBytes(Path)), eType,
                  eCompileFlagProfile | eCompileFlagPerfSim | eCompileFlagDisasm);
    return Result;
}
} // namespace

// QtTest runs the slots in the order they are declared, and a slot ending in _data fills the table
// for the one it is named after. The class has no data members, so what could pass from one test
// to the next lies on disk, above all the preference file that cleanup removes.
class TestOrvCheckCli : public QObject
{
    Q_OBJECT

private slots:
    void initTestCase();
    void cleanup();
    void logIsTheEditorsLog_data();
    void logIsTheEditorsLog();
    void figuresAreTheCompilersFigures();
    void diagnosticsNameTheirLines_data();
    void diagnosticsNameTheirLines();
    void effectFileFailsWhenAnyShaderFails();
    void unreadableFilesExitWithTwo_data();
    void unreadableFilesExitWithTwo();
    void usageErrorsExitWithTwo_data();
    void usageErrorsExitWithTwo();
    void emptyFileIsNotCompiled();
    void helpAndVersion();
    void jsonParsesBack();
    void optionsCanBeSwitchedOff_data();
    void optionsCanBeSwitchedOff();
    void cyclesMatchTheProfile_data();
    void cyclesMatchTheProfile();
    void typeCanBeForced_data();
    void typeCanBeForced();
    void compilerFollowsTheEditorsPreferences();
    void interruptKillsTheCompiler();
    void includesFromTheFilesFolderAndDashI_data();
    void includesFromTheFilesFolderAndDashI();
};

// A shader in one folder that includes a file beside it and a library two levels deep from a
// folder named with -I, checked from another working folder.
void TestOrvCheckCli::includesFromTheFilesFolderAndDashI_data()
{
    // "broken" puts an unknown name into the innermost include; "library" decides whether -I is
    // passed at all.
    QTest::addColumn<bool>("broken");
    QTest::addColumn<bool>("library");
    QTest::addColumn<int>("exit");
    QTest::newRow("compiles") << false << true << 0;
    QTest::newRow("error two levels down") << true << true << 1;
    // The sources are sound in this row, so the include that cannot be found is the only cause for
    // exit code 1.
    QTest::newRow("library not given") << false << false << 1;
}

// Builds a small source tree, runs orvcheck on it from the fixture folder and looks at the first
// log line that carries a line number. As the working folder holds none of this tree, the includes
// have to be found through the shader's own folder and -I.
void TestOrvCheckCli::includesFromTheFilesFolderAndDashI()
{
    QFETCH(bool, broken);
    QFETCH(bool, library);
    QFETCH(int, exit);
    QTemporaryDir Work;
    const QString Shaders = Work.filePath(QStringLiteral("shaders"));
    // The blank in the name checks that the path travels as one argument.
    const QString Library = Work.filePath(QStringLiteral("my lib"));
    QVERIFY(QDir().mkpath(Shaders) && QDir().mkpath(Library + QStringLiteral("/math")));
    // The file object ends with the lambda, which closes and flushes the file before orvcheck is
    // started.
    auto Write = [](const QString& Path, const QByteArray& Bytes) {
        QFile File(Path);
        return File.open(QIODevice::WriteOnly) && File.write(Bytes) == Bytes.size();
    };
    QVERIFY(Write(Shaders + "/local.glsl", "const float LOCAL = 0.5;\n"));
    // helpers.glsl is named without its folder, and it lies neither beside main.fsh nor directly
    // in the -I folder. It can only be found relative to the file that includes it.
    QVERIFY(Write(Library + "/math/const.glsl", "const float PI = 3.14159;\n#include \"helpers.glsl\"\n"));
    QVERIFY(Write(Library + "/math/helpers.glsl", broken ? "float twice(float x)\n{\n    return x * missingName;\n}\n"
                                                         : "float twice(float x)\n{\n    return x * 2.0;\n}\n"));
    const QString Main = Shaders + "/main.fsh";
    QVERIFY(Write(Main, "#version 300 es\nprecision mediump float;\n#include \"local.glsl\"\n"
                        "#include \"math/const.glsl\"\nout vec4 colour;\n"
                        "void main()\n{\n    colour = vec4(twice(PI) * LOCAL);\n}\n"));

    QStringList Arguments{QStringLiteral("--compiler"), ReferenceCompiler()};
    if (library)
        Arguments << QStringLiteral("-I") << Library;
    const QJsonObject Report = RunJson(Arguments << Main, exit);
    const QJsonArray Files = Report.value(QStringLiteral("files")).toArray();
    QCOMPARE(Files.size(), 1);
    const QJsonArray Log = Files.at(0).toObject().value(QStringLiteral("logLines")).toArray();
    QJsonObject Found; // the first diagnostic
    for (const QJsonValue& Line : Log)
        if (Found.isEmpty() && Line.toObject().contains(QStringLiteral("line")))
            Found = Line.toObject();
    // A compile that succeeds must leave no log line with a line number, so a warning on a source
    // line would fail this row as well.
    if (exit == 0)
    {
        QVERIFY(Found.isEmpty());
        return;
    }
    QVERIFY2(!Found.isEmpty(), qPrintable(QJsonDocument(Log).toJson()));
    if (broken)
    {
        QCOMPARE(Found.value(QStringLiteral("file")).toString(), QStringLiteral("helpers.glsl"));
        // The expected path is made canonical because the temporary folder may itself be reached
        // through a symbolic link.
        QCOMPARE(Found.value(QStringLiteral("resolvedFile")).toString(),
                 QFileInfo(Library + "/math/helpers.glsl").canonicalFilePath());
        QCOMPARE(Found.value(QStringLiteral("line")).toInt(), 3);
    }
    else
    {
        // Not found: reported on the document's own include line, which has no file of its own.
        QVERIFY(!Found.contains(QStringLiteral("file")));
        QCOMPARE(Found.value(QStringLiteral("line")).toInt(), 4);
    }
}

void TestOrvCheckCli::initTestCase()
{
    MessageText(0);
    // These checks come before any test: when initTestCase fails, QtTest skips all the test
    // functions, so a missing program shows as one clear message instead of a failure in each
    // test.
    QVERIFY2(QFileInfo(QDir(BinDir()).filePath(QStringLiteral("orvcheck"))).isExecutable(), "orvcheck is not built");
    QVERIFY2(QFileInfo(ReferenceCompiler()).isExecutable(), "the reference compiler is not built");
    QVERIFY(QFileInfo(Fixture(QStringLiteral("clean.fsh"))).isFile());
}

// QtTest calls this after each test function and each data row, whether it passed or failed, so a
// test that stops halfway still leaves no preference behind.
void TestOrvCheckCli::cleanup()
{
    // The preference file some tests write must not steer the next one.
    QFile::remove(CORVPreferencesLinux::FilePath(CORVTString(Settings::ApplicationName), Settings::ApplicationScope));
}

// The type is the one orvcheck should detect by itself; it is not passed on the command line. The
// effect file expects 1 because one of its two shaders does not compile.
void TestOrvCheckCli::logIsTheEditorsLog_data()
{
    QTest::addColumn<QString>("File");
    QTest::addColumn<uint>("Type");
    QTest::addColumn<int>("Exit");
    QTest::newRow("clean fragment shader") << "clean.fsh" << uint(eDocGLSLESFragment) << 0;
    QTest::newRow("fragment shader with an error") << "error.fsh" << uint(eDocGLSLESFragment) << 1;
    QTest::newRow("effect file with two shaders") << "twoshaders.oef" << uint(eDocOEFGLSLES) << 1;
}

// Takes the output apart from the front: first the header, then the log, which must equal the
// editor's character for character, then one figures block for each profile of the editor's
// result.
void TestOrvCheckCli::logIsTheEditorsLog()
{
    QFETCH(QString, File);
    QFETCH(uint, Type);
    QFETCH(int, Exit);

    const SRun Run = RunCheck({File});
    QCOMPARE(Run.iExit, Exit);
    // Compile errors belong to the report on standard output, so standard error stays empty even
    // when the exit code is 1.
    QCOMPARE(Run.Err, QString());

    const QString Header = QStringLiteral("==> %1 (%2) <==\n").arg(File, DocTypeName(Type));
    QVERIFY2(Run.Out.startsWith(Header), qPrintable(Run.Out.left(200)));

    const SCompileResult Editor = CompileLikeTheEditor(Fixture(File), EShaderDocType(Type));
    const QString Log = QString::fromLatin1(Editor.Output.c_str());
    // An empty log would make the next comparison pass without comparing anything.
    QVERIFY(!Log.isEmpty());
    QCOMPARE(Run.Out.mid(Header.size(), Log.size()), Log);

    // After the log, one figures block per shader that compiled, and nothing else.
    QString Rest = Run.Out.mid(Header.size() + Log.size());
    // Rest begins each round with the newline that separates the block from what came before,
    // followed by the shader's name on a line of its own.
    for (uint32_t i = 0; i < Editor.Profiles.GetSize(); ++i)
    {
        const QString Name = QString::fromLatin1(Editor.Profiles[i].Name.c_str());
        QVERIFY2(Rest.startsWith(QStringLiteral("\n") + Name + QStringLiteral("\n")), qPrintable(Rest));
        // Nine is the number of captions that figuresAreTheCompilersFigures spells out.
        QCOMPARE(FiguresOf(Run.Out, Name).size(), size_t(9));
        // The search starts at 1 to step over the leading newline, and so cuts after the name.
        Rest = Rest.mid(Rest.indexOf(QLatin1Char('\n'), 1));
        // A double newline means another block follows. Going on from its second newline leaves
        // Rest in the shape the next round expects; without one, this was the last block and Rest
        // becomes empty.
        Rest = Rest.mid(Rest.indexOf(QStringLiteral("\n\n")) >= 0 ? Rest.indexOf(QStringLiteral("\n\n")) + 1
                                                                  : Rest.size());
    }
    if (Editor.Profiles.GetSize() == 0)
        QCOMPARE(Rest, QString());
}

// Compares the printed figures with those of a separate run of the same compiler on the same
// bytes, so a mistake in orvcheck's reading of the compiler's output cannot appear on both sides.
void TestOrvCheckCli::figuresAreTheCompilersFigures()
{
    const SRun Run = RunCheck({QStringLiteral("clean.fsh")});
    QCOMPARE(Run.iExit, 0);
    const SCompilerFigures Compiler =
        CompileDirectly(ReadBytes(Fixture(QStringLiteral("clean.fsh"))), QStringLiteral("-f"));
    // A direct compile that failed would leave -1 and an empty map; it is caught here, before
    // those values become the expectation.
    QVERIFY(Compiler.iCycles > 0 && Compiler.iPell > 0 && !Compiler.LineCounts.empty());
    // The printed total is the sum of the first count of each line: counts of 2 and 5 on two lines
    // give 7.
    int iPerLineTotal = 0;
    for (const auto& Entry : Compiler.LineCounts)
        iPerLineTotal += Entry.second;

    const std::map<QString, QString> Figures = FiguresOf(Run.Out, QStringLiteral("Fragment Shader"));
    // The maps are compared whole, so a row too many fails as much as a missing one. The version
    // text is not fixed: it is taken from the output itself and only checked to be non-empty
    // afterwards. The count call is needed because at throws for a missing key; if the row is
    // absent, Expected has a key that Figures lacks and the comparison fails.
    const std::map<QString, QString> Expected = {
        {QStringLiteral("Per-Line Cycle Estimate Total:"), QString::number(iPerLineTotal)},
        {QStringLiteral("Emulated Cycle Total:"), QString::number(Compiler.iCycles)},
        {QStringLiteral("Compiler:"), QStringLiteral("Lark1 rev 1")},
        {QStringLiteral("Version:"),
         Figures.count(QStringLiteral("Version:")) ? Figures.at(QStringLiteral("Version:")) : QString()},
        {QStringLiteral("Emulated Cycles:"), QString::number(Compiler.iCycles)},
        {QStringLiteral("Temporary Registers Used:"), QString::number(Compiler.iRegisters)},
        {QStringLiteral("Primary Attributes Used:"), QString::number(Compiler.iAttributes)},
        {QStringLiteral("Non-Dependent Texture Loads:"), QString::number(Compiler.iTextures)},
        {QStringLiteral("Global Pell Instructions:"), QString::number(Compiler.iPell)},
    };
    QCOMPARE(Figures, Expected);
    QVERIFY(!Expected.at(QStringLiteral("Version:")).isEmpty());
    // The reference compiler reports no worst case, so the dock has no row for it.
    QVERIFY(!Run.Out.contains(QStringLiteral("Worst Case")));
}

void TestOrvCheckCli::diagnosticsNameTheirLines_data()
{
    QTest::addColumn<QString>("File");
    QTest::addColumn<QString>("Diagnostic");
    QTest::newRow("shader line") << "error.fsh"
                                 << "ERROR: 0:7: 'missingScale' : undeclared identifier";
    // The vertex shader's code starts after line 8 of the effect file; its line 5 is line 13.
    QTest::newRow("effect-file line") << "twoshaders.oef"
                                      << "ERROR: 0:13: 'undefinedScale' : undeclared identifier";
}

void TestOrvCheckCli::diagnosticsNameTheirLines()
{
    QFETCH(QString, File);
    QFETCH(QString, Diagnostic);
    const SRun Run = RunCheck({File});
    QCOMPARE(Run.iExit, 1);
    QVERIFY2(Run.Out.contains(Diagnostic), qPrintable(Run.Out));
    QVERIFY(Run.Out.contains(QStringLiteral(": Compile failed.\n")));
}

void TestOrvCheckCli::effectFileFailsWhenAnyShaderFails()
{
    // The job's status is that of its last shader, which compiles here; the first one does not.
    const SCompileResult Editor = CompileLikeTheEditor(Fixture(QStringLiteral("twoshaders.oef")), eDocOEFGLSLES);
    // Status alone would call this file a success, so the exit code 1 below shows that orvcheck
    // judges each shader and not just the job.
    QCOMPARE(Editor.Status, eCompileSuccess);
    QCOMPARE(Editor.Profiles.GetSize(), 1u);

    const SRun Run = RunCheck({QStringLiteral("twoshaders.oef")});
    QCOMPARE(Run.iExit, 1);
    QVERIFY(Run.Out.contains(QStringLiteral("Transform: Compile failed.\n")));
    QVERIFY(Run.Out.contains(QStringLiteral("Shade: Compile succeeded.\n")));
    QCOMPARE(FiguresOf(Run.Out, QStringLiteral("Shade")).size(), size_t(9));
    // A shader that failed has no figures block, so no line consists of its name with rows beneath
    // it.
    QVERIFY(FiguresOf(Run.Out, QStringLiteral("Transform")).empty());
}

void TestOrvCheckCli::unreadableFilesExitWithTwo_data()
{
    QTest::addColumn<QStringList>("Files");
    QTest::addColumn<QString>("Named");
    QTest::addColumn<bool>("OthersReported");
    // "OthersReported" tells whether another file in the list should still get its compile lines
    // although one could not be read.
    QTest::newRow("missing file") << QStringList{"missing.fsh"} << "missing.fsh" << false;
    // The working folder exists but is no file, so testing for existence would not be enough.
    QTest::newRow("folder") << QStringList{"."} << "." << false;
    QTest::newRow("missing among good ones")
        << QStringList{"clean.fsh", "gone/missing.fsh"} << "gone/missing.fsh" << true;
    // error.fsh alone would give 1; with an unreadable file in the list the exit code is 2, which
    // therefore outranks a failed compile.
    QTest::newRow("missing before a failing one") << QStringList{"missing.fsh", "error.fsh"} << "missing.fsh" << true;
}

void TestOrvCheckCli::unreadableFilesExitWithTwo()
{
    QFETCH(QStringList, Files);
    QFETCH(QString, Named);
    QFETCH(bool, OthersReported);
    const SRun Run = RunCheck(Files);
    QCOMPARE(Run.iExit, 2);
    QVERIFY2(Run.Err.startsWith(QStringLiteral("orvcheck: cannot read %1: ").arg(Named)), qPrintable(Run.Err));
    // Exactly one line on standard error: the message is not repeated, and the files that could be
    // read add none.
    QCOMPARE(Run.Err.count(QLatin1Char('\n')), 1);
    QCOMPARE(Run.Out.contains(QStringLiteral(": Compile ")), OthersReported);

    // The JSON document still comes, with the file's reason.
    const QJsonArray Checked = RunJson(Files, 2).value(QStringLiteral("files")).toArray();
    QCOMPARE(Checked.size(), Files.size());
    // Each comparison works in both directions: the named file must be "unreadable" with a reason,
    // and the others must be neither. A file that merely fails to compile keeps "error" empty,
    // since its messages belong to the log.
    for (const QJsonValue& Value : Checked)
    {
        const QJsonObject File = Value.toObject();
        // The report repeats the path as it was given on the command line, here
        // "gone/missing.fsh", not an absolute one.
        const bool bNamed = File.value(QStringLiteral("file")).toString() == Named;
        QCOMPARE(File.value(QStringLiteral("status")).toString() == QStringLiteral("unreadable"), bNamed);
        QCOMPARE(!File.value(QStringLiteral("error")).toString().isEmpty(), bNamed);
    }
}

void TestOrvCheckCli::usageErrorsExitWithTwo_data()
{
    QTest::addColumn<QStringList>("Arguments");
    QTest::addColumn<QString>("Message");
    QTest::newRow("no file") << QStringList{} << "No file given";
    QTest::newRow("unknown option") << QStringList{"--fast", "clean.fsh"} << "Unknown option 'fast'";
    QTest::newRow("option without its value") << QStringList{"clean.fsh", "--type"} << "Missing value after '--type'";
    QTest::newRow("unknown type name") << QStringList{"--type", "GLSL:ES Pixel Shader", "clean.fsh"}
                                       << "Unknown document type \"GLSL:ES Pixel Shader\"";
    // 48 reads as a number, so it gets past a pure syntax check and has to be looked up among the
    // known types.
    QTest::newRow("type number that is no type")
        << QStringList{"--type", "48", "clean.fsh"} << "Unknown document type \"48\"";
    QTest::newRow("include folder that does not exist")
        << QStringList{"-I", "/nonexistent/lib", "clean.fsh"} << "-I needs an existing folder; \"/nonexistent/lib\"";
    // The first clean.fsh is the value of -I and the second the file to check, so the file list is
    // not empty and the folder is the only thing to complain about.
    QTest::newRow("include folder that is a file")
        << QStringList{"-I", "clean.fsh", "clean.fsh"} << "-I needs an existing folder; \"clean.fsh\"";
    QTest::newRow("missing compiler") << QStringList{"--compiler", "/nonexistent/glslcompiler", "clean.fsh"}
                                      << "no compiler at /nonexistent/glslcompiler";
    // A folder usually carries the execute permission, so the check has to ask for a file as well.
    QTest::newRow("compiler that is a folder")
        << QStringList{"--compiler", "/", "clean.fsh"} << "is not an executable file";
}

// Standard output must stay empty: the arguments are refused before any file gets its header.
// Message is only a part of the expected text, which leaves the rest of the wording free.
void TestOrvCheckCli::usageErrorsExitWithTwo()
{
    QFETCH(QStringList, Arguments);
    QFETCH(QString, Message);
    const SRun Run = RunCheck(Arguments);
    QCOMPARE(Run.iExit, 2);
    QVERIFY2(Run.Err.startsWith(QStringLiteral("orvcheck: ")) && Run.Err.contains(Message), qPrintable(Run.Err));
    QCOMPARE(Run.Out, QString());
}

void TestOrvCheckCli::emptyFileIsNotCompiled()
{
    // The editor starts no compile for an empty text; a check of one cannot pass.
    const SRun Run = RunCheck({QStringLiteral("clean.fsh"), QStringLiteral("empty.fsh")});
    // The empty file counts as one that did not compile, hence 1 and not the 2 of an unreadable
    // file.
    QCOMPARE(Run.iExit, 1);
    QVERIFY2(Run.Err.contains(QStringLiteral("empty.fsh is empty")), qPrintable(Run.Err));
    QVERIFY(Run.Out.contains(QStringLiteral("==> empty.fsh (GLSL:ES Fragment Shader) <==\n")));
    // The counting line closes this run of two files. A run on a single file has none, which
    // logIsTheEditorsLog checks with error.fsh.
    QVERIFY2(Run.Out.endsWith(QStringLiteral("\n2 files: 1 compiled, 1 did not compile\n")), qPrintable(Run.Out));

    const QJsonObject Report = RunJson({QStringLiteral("empty.fsh")}, 1);
    const QJsonObject File = Report.value(QStringLiteral("files")).toArray().at(0).toObject();
    QCOMPARE(File.value(QStringLiteral("status")).toString(), QStringLiteral("empty"));
    // The default of true makes a missing key fail here, where a default of false would let it
    // pass.
    QCOMPARE(File.value(QStringLiteral("compiled")).toBool(true), false);
}

void TestOrvCheckCli::helpAndVersion()
{
    const SRun Help = RunCheck({QStringLiteral("--help")});
    QCOMPARE(Help.iExit, 0);
    QVERIFY2(Help.Out.startsWith(QStringLiteral("Usage: orvcheck [options] FILE...\n")), qPrintable(Help.Out));
    // The option is also the failure message, so a failing run names the entry that the help
    // lacks. The last entry checks that the document types are listed too.
    for (const char* pOption : {"--compiler", "--type", "--no-profile", "--no-perfsim", "--no-disasm", "--cycles",
                                "--json", "--version", "GLSL:ES Fragment Shader"})
        QVERIFY2(Help.Out.contains(QLatin1String(pOption)), pOption);

    const SRun Version = RunCheck({QStringLiteral("--version")});
    QCOMPARE(Version.iExit, 0);
    // Only the form is checked, three numbers joined by dots, so a new version number needs no
    // change here.
    QVERIFY2(QRegularExpression(QStringLiteral("^orvcheck \\d+\\.\\d+\\.\\d+\n$")).match(Version.Out).hasMatch(),
             qPrintable(Version.Out));
}

void TestOrvCheckCli::jsonParsesBack()
{
    // The exit code is 1 because two of the three files fail. The entries must come in the order
    // of the arguments, as the code below picks them by index.
    const QJsonObject Report =
        RunJson({QStringLiteral("clean.fsh"), QStringLiteral("error.fsh"), QStringLiteral("twoshaders.oef")}, 1);
    QCOMPARE(Report.value(QStringLiteral("compiled")).toBool(true), false);
    QCOMPARE(Report.value(QStringLiteral("compiler")).toObject().value(QStringLiteral("path")).toString(),
             ReferenceCompiler());
    const QJsonArray Files = Report.value(QStringLiteral("files")).toArray();
    QCOMPARE(Files.size(), 3);

    // The clean shader: its figures and its cycles as the compiler wrote them.
    const QJsonObject Clean = Files.at(0).toObject();
    QCOMPARE(Clean.value(QStringLiteral("file")).toString(), QStringLiteral("clean.fsh"));
    QCOMPARE(Clean.value(QStringLiteral("type")).toString(), QStringLiteral("GLSL:ES Fragment Shader"));
    // The same number that "--type 2" accepts in typeCanBeForced.
    QCOMPARE(Clean.value(QStringLiteral("typeValue")).toInt(), 2);
    QCOMPARE(Clean.value(QStringLiteral("status")).toString(), QStringLiteral("success"));
    QCOMPARE(Clean.value(QStringLiteral("compiled")).toBool(), true);
    const SCompilerFigures Compiler =
        CompileDirectly(ReadBytes(Fixture(QStringLiteral("clean.fsh"))), QStringLiteral("-f"));
    const QJsonArray Shaders = Clean.value(QStringLiteral("shaders")).toArray();
    QCOMPARE(Shaders.size(), 1);
    const QJsonObject Shader = Shaders.at(0).toObject();
    QCOMPARE(Shader.value(QStringLiteral("name")).toString(), QStringLiteral("Fragment Shader"));
    // The default of -1 makes a missing key read as "no figure" and not as a believable 0.
    QCOMPARE(Shader.value(QStringLiteral("emulatedCycles")).toInt(-1), Compiler.iCycles);
    // A missing key gives an undefined value, for which isNull is false, so the key has to be
    // there and hold null.
    QVERIFY(Shader.value(QStringLiteral("emulatedCyclesWorst")).isNull());
    QCOMPARE(Shader.value(QStringLiteral("temporaryRegisters")).toInt(-1), Compiler.iRegisters);
    QCOMPARE(Shader.value(QStringLiteral("primaryAttributes")).toInt(-1), Compiler.iAttributes);
    QCOMPARE(Shader.value(QStringLiteral("nonDependentTextureReads")).toInt(-1), Compiler.iTextures);
    QCOMPARE(Shader.value(QStringLiteral("pellInstructions")).toInt(-1), Compiler.iPell);
    QVERIFY(Shader.value(QStringLiteral("disassembly")).toString().contains(QLatin1Char('\n')));
    std::map<int, int> LineCycles;
    for (const QJsonValue& Entry : Clean.value(QStringLiteral("lineCycles")).toArray())
        LineCycles[Entry.toObject().value(QStringLiteral("line")).toInt()] =
            Entry.toObject().value(QStringLiteral("cycles")).toInt();
    // clean.fsh is compiled as it stands, so its line numbers need no shift before they are
    // compared.
    QCOMPARE(LineCycles, Compiler.LineCounts);

    // The failing shader: the log lines name their line, and nothing compiled.
    const QJsonObject Error = Files.at(1).toObject();
    QCOMPARE(Error.value(QStringLiteral("status")).toString(), QStringLiteral("failed"));
    QCOMPARE(Error.value(QStringLiteral("compiled")).toBool(true), false);
    // Only shaders that compiled are listed, so a failed file has an empty array.
    QCOMPARE(Error.value(QStringLiteral("shaders")).toArray().size(), 0);
    const QJsonArray LogLines = Error.value(QStringLiteral("logLines")).toArray();
    QCOMPARE(LogLines.at(0).toObject().value(QStringLiteral("text")).toString(),
             QStringLiteral("Fragment Shader: Compile failed."));
    // A line of the log that points to no source line leaves the key out altogether; it does not
    // carry a 0.
    QVERIFY(!LogLines.at(0).toObject().contains(QStringLiteral("line")));
    const QJsonObject First = LogLines.at(1).toObject();
    QVERIFY(First.value(QStringLiteral("text")).toString().startsWith(QStringLiteral("ERROR: 0:7: 'missingScale'")));
    QCOMPARE(First.value(QStringLiteral("line")).toInt(), 7);
    QCOMPARE(First.value(QStringLiteral("severity")).toString(), QStringLiteral("error"));
    // Putting the texts together again, each with a newline, must give the plain log. This shows
    // that splitting it into entries loses and adds nothing.
    QString Joined;
    for (const QJsonValue& Line : LogLines)
        Joined += Line.toObject().value(QStringLiteral("text")).toString() + QLatin1Char('\n');
    QCOMPARE(Joined, Error.value(QStringLiteral("log")).toString());

    // The effect file: lines of the effect file, one shader's figures, failed as a whole.
    const QJsonObject Effect = Files.at(2).toObject();
    QCOMPARE(Effect.value(QStringLiteral("type")).toString(), QStringLiteral("Orvane Effect File (GLSL:ES)"));
    QCOMPARE(Effect.value(QStringLiteral("status")).toString(), QStringLiteral("failed"));
    // The count covers both shaders of the file, while the array holds only the one that compiled.
    QCOMPARE(Effect.value(QStringLiteral("shaderCount")).toInt(), 2);
    QCOMPARE(Effect.value(QStringLiteral("shaders")).toArray().size(), 1);
    QCOMPARE(
        Effect.value(QStringLiteral("shaders")).toArray().at(0).toObject().value(QStringLiteral("name")).toString(),
        QStringLiteral("Shade"));
    bool bFound = false;
    for (const QJsonValue& Line : Effect.value(QStringLiteral("logLines")).toArray())
        bFound = bFound || Line.toObject().value(QStringLiteral("line")).toInt() == 13;
    QVERIFY(bFound);
}

// The three flags tell what must still be there: the simulation's figures, the profile's figures
// and the disassembly. Each option may take away its own part and nothing else.
void TestOrvCheckCli::optionsCanBeSwitchedOff_data()
{
    QTest::addColumn<QString>("Option");
    QTest::addColumn<bool>("Cycles");
    QTest::addColumn<bool>("Pell");
    QTest::addColumn<bool>("Disassembly");
    QTest::newRow("every option") << QString() << true << true << true;
    QTest::newRow("--no-perfsim") << "--no-perfsim" << false << true << true;
    QTest::newRow("--no-profile") << "--no-profile" << true << false << true;
    QTest::newRow("--no-disasm") << "--no-disasm" << true << true << false;
}

void TestOrvCheckCli::optionsCanBeSwitchedOff()
{
    QFETCH(QString, Option);
    QFETCH(bool, Cycles);
    QFETCH(bool, Pell);
    QFETCH(bool, Disassembly);
    QStringList Arguments{QStringLiteral("clean.fsh")};
    if (!Option.isEmpty())
        Arguments.prepend(Option);

    const SRun Run = RunCheck(Arguments);
    QCOMPARE(Run.iExit, 0);
    // at throws for a missing caption, so a figure that is switched off must keep its row and show
    // "-" in it.
    const std::map<QString, QString> Figures = FiguresOf(Run.Out, QStringLiteral("Fragment Shader"));
    QCOMPARE(Figures.at(QStringLiteral("Emulated Cycles:")) != QStringLiteral("-"), Cycles);
    QCOMPARE(Figures.at(QStringLiteral("Emulated Cycle Total:")) != QStringLiteral("-"), Cycles);
    // The register count comes from the simulation and goes with it, while the per-line total
    // below depends on the profile.
    QCOMPARE(Figures.at(QStringLiteral("Temporary Registers Used:")) != QStringLiteral("-"), Cycles);
    QCOMPARE(Figures.at(QStringLiteral("Global Pell Instructions:")) != QStringLiteral("-"), Pell);
    QCOMPARE(Figures.at(QStringLiteral("Per-Line Cycle Estimate Total:")) != QStringLiteral("-"), Pell);

    const QJsonObject Report = RunJson(Arguments, 0);
    const QJsonObject File = Report.value(QStringLiteral("files")).toArray().at(0).toObject();
    const QJsonObject Shader = File.value(QStringLiteral("shaders")).toArray().at(0).toObject();
    QCOMPARE(!Shader.value(QStringLiteral("disassembly")).toString().isEmpty(), Disassembly);
    // In JSON a switched-off cycle count is null, while the disassembly becomes an empty text and
    // the line cycles an empty array.
    QCOMPARE(Shader.value(QStringLiteral("emulatedCycles")).isNull(), !Cycles);
    QCOMPARE(File.value(QStringLiteral("lineCycles")).toArray().isEmpty(), !Pell);
}

void TestOrvCheckCli::cyclesMatchTheProfile_data()
{
    QTest::addColumn<QString>("File");
    QTest::addColumn<QString>("Shader");
    QTest::newRow("shader") << "clean.fsh" << QString();
    QTest::newRow("effect file") << "twoshaders.oef"
                                 << "Shade";
    // The editor's text edit holds one kind of line break; so does the listing.
    QTest::newRow("CR LF line ends") << "crlf.fsh" << QString();
}

// Compiles the shader's code on its own, shifts the counts to lines of the whole file and expects
// the listing to show exactly these.
void TestOrvCheckCli::cyclesMatchTheProfile()
{
    QFETCH(QString, File);
    QFETCH(QString, Shader);

    int iOffset = 0;
    // The source is brought to single newlines before it is compiled and counted, because the
    // listing is expected in that form for the CR LF file too.
    const QByteArray Source = ReadBytes(Fixture(File)).replace("\r\n", "\n");
    const QByteArray Code = Shader.isEmpty() ? Source : EffectShaderCode(Fixture(File), Shader, iOffset);
    const SCompilerFigures Compiler = CompileDirectly(Code, QStringLiteral("-f"));
    QVERIFY(!Compiler.LineCounts.empty());
    std::map<int, int> Expected;
    for (const auto& Entry : Compiler.LineCounts)
        Expected[Entry.first + iOffset] = Entry.second;

    const SRun Run = RunCheck({QStringLiteral("--cycles"), File});
    QVERIFY(!Run.Out.contains(QLatin1Char('\r')));
    int iListedLines = 0;
    // This call also fills iListedLines, so the row count can be checked only after it.
    QCOMPARE(ListedCycles(Run.Out, iListedLines), Expected);
    // One row for each newline: the empty piece after the last newline is not a line of its own.
    QCOMPARE(iListedLines, int(Source.count('\n')));

    // The source is listed as it stands, one line per row.
    const QStringList SourceLines = QString::fromLatin1(Source).split(QLatin1Char('\n'));
    const QString Listing = Run.Out.mid(Run.Out.indexOf(QStringLiteral("Estimated cycles per line:\n")));
    // Each non-empty line must follow the bar and run to the end of its row, so a line that was
    // trimmed or cut would be noticed.
    for (int i = 0; i < iListedLines; ++i)
    {
        if (!SourceLines.at(i).isEmpty())
            QVERIFY2(Listing.contains(QStringLiteral("| ") + SourceLines.at(i) + QLatin1Char('\n')),
                     qPrintable(SourceLines.at(i)));
    }
}

void TestOrvCheckCli::typeCanBeForced_data()
{
    QTest::addColumn<QStringList>("Arguments");
    QTest::addColumn<QString>("Type");
    QTest::addColumn<int>("Exit");
    // Without a precision qualifier a ".glsl" file opens as a GLSL:ES vertex shader, which cannot
    // write gl_FragColor.
    QTest::newRow("detected") << QStringList{"forced.glsl"} << "GLSL:ES Vertex Shader" << 1;
    QTest::newRow("by name") << QStringList{"--type", "GLSL:ES Fragment Shader", "forced.glsl"}
                             << "GLSL:ES Fragment Shader" << 0;
    // The spelling of the argument does not reach the report; the header shows the type's own
    // name.
    QTest::newRow("by name in another case")
        << QStringList{"--type", "glsl:es fragment shader", "forced.glsl"} << "GLSL:ES Fragment Shader" << 0;
    QTest::newRow("by number") << QStringList{"--type", "2", "forced.glsl"} << "GLSL:ES Fragment Shader" << 0;
}

void TestOrvCheckCli::typeCanBeForced()
{
    QFETCH(QStringList, Arguments);
    QFETCH(QString, Type);
    QFETCH(int, Exit);
    const SRun Run = RunCheck(Arguments);
    QCOMPARE(Run.iExit, Exit);
    QVERIFY2(Run.Out.startsWith(QStringLiteral("==> forced.glsl (%1) <==\n").arg(Type)), qPrintable(Run.Out));
}

// The steps build on one another through the preference file: none at first, then selection 1,
// then --compiler over that same selection, and last a selection of 7. Changing their order
// changes what each one checks.
void TestOrvCheckCli::compilerFollowsTheEditorsPreferences()
{
    const QString PreferenceFile =
        CORVPreferencesLinux::FilePath(CORVTString(Settings::ApplicationName), Settings::ApplicationScope);
    QVERIFY(!PreferenceFile.isEmpty());
    // Makes sure the first step starts without a file, even if one was there before the tests
    // began.
    QFile::remove(PreferenceFile);

    // No preference file: the first catalogue compiler beside the program, and no file is made.
    QJsonObject Report = RunJson({QStringLiteral("clean.fsh")}, 0);
    QCOMPARE(Report.value(QStringLiteral("compiler")).toObject().value(QStringLiteral("path")).toString(),
             ReferenceCompiler());
    QVERIFY(!QFileInfo::exists(PreferenceFile));

    // The editor's selection of another GPU model.
    {
        // The block ends the preferences object before orvcheck is started, so the run works from
        // what was saved to disk.
        CORVPreferences Preferences(CORVTString(Settings::ApplicationName), Settings::ApplicationScope);
        CORVTString Error;
        QVERIFY(Preferences.Load(Error, false));
        QCOMPARE(Preferences.SetInt(CORVTString(Settings::Keys::CompilerSelection), 1), int(CORVPreferences::SUCCESS));
        QVERIFY(Preferences.Save(true));
    }
    // Kept to compare byte for byte after the run: orvcheck may read the preference file but must
    // not rewrite it.
    const QByteArray Stored = ReadBytes(PreferenceFile);
    Report = RunJson({QStringLiteral("clean.fsh")}, 0);
    const QJsonObject Used = Report.value(QStringLiteral("compiler")).toObject();
    QCOMPARE(Used.value(QStringLiteral("path")).toString(), ReferenceCompiler(QStringLiteral("glslcompiler_lark2")));
    // Only the start is compared, as a revision may follow the name.
    QVERIFY2(Used.value(QStringLiteral("coreRevision")).toString().startsWith(QStringLiteral("Lark2")),
             qPrintable(Used.value(QStringLiteral("coreRevision")).toString()));
    QCOMPARE(ReadBytes(PreferenceFile), Stored);

    // --compiler wins over the preference file.
    Report = RunJson({QStringLiteral("--compiler"), ReferenceCompiler(QStringLiteral("glslcompiler_wren")),
                      QStringLiteral("clean.fsh")},
                     0);
    QCOMPARE(Report.value(QStringLiteral("compiler")).toObject().value(QStringLiteral("path")).toString(),
             ReferenceCompiler(QStringLiteral("glslcompiler_wren")));

    // A selection that names no compiler is a clear error, not a silent default.
    {
        // Loads the file that still holds selection 1 and replaces that value before saving it
        // again.
        CORVPreferences Preferences(CORVTString(Settings::ApplicationName), Settings::ApplicationScope);
        CORVTString Error;
        QVERIFY(Preferences.Load(Error, false));
        QCOMPARE(Preferences.SetInt(CORVTString(Settings::Keys::CompilerSelection), 7), int(CORVPreferences::SUCCESS));
        QVERIFY(Preferences.Save(true));
    }
    // The text form is used because the point is the message: the run must end with 2 and name the
    // option that gets the user out of this state.
    const SRun Run = RunCheck({QStringLiteral("clean.fsh")});
    QCOMPARE(Run.iExit, 2);
    QVERIFY2(Run.Err.contains(QStringLiteral("--compiler PATH")), qPrintable(Run.Err));
}

// Starts orvcheck on a compile that hangs, waits until the compiler has logged its process id,
// sends SIGTERM to orvcheck and then checks three things: orvcheck ends in an orderly way, the
// compiler is gone, and so are its temporary files.
void TestOrvCheckCli::interruptKillsTheCompiler()
{
    // A compiler that never closes its output; a termination request must not leave it running.
    QTemporaryDir Work;
    const QString Shader = Work.filePath(QStringLiteral("hang.fsh"));
    QFile File(Shader);
    QVERIFY(File.open(QIODevice::WriteOnly));
    File.write("precision mediump float;\n#pragma script hang\nvoid main() { gl_FragColor = vec4(1.0); }\n");
    File.close();
    const QString Log = Work.filePath(QStringLiteral("compiler.log"));

    // Taken after Work was created, so that folder is in both lists, and before orvcheck starts,
    // so its own folder is not. The comparison at the end needs a temporary folder that nothing
    // else changes meanwhile.
    const QStringList TempBefore =
        QDir(QDir::tempPath()).entryList(QDir::AllEntries | QDir::NoDotAndDotDot | QDir::Hidden);

    QProcessEnvironment Env = CheckEnvironment();
    Env.insert(QStringLiteral("ORV_SCRIPTED_LOG"), Log);
    // RunCheck would block until orvcheck has ended; here the test has to act while it is still
    // running.
    QProcess Process;
    Process.setProcessEnvironment(Env);
    Process.start(QDir(BinDir()).filePath(QStringLiteral("orvcheck")),
                  {QStringLiteral("--compiler"), ScriptedCompilerPath(), Shader});
    QVERIFY(Process.waitForStarted());

    // The probe runs first; the compile is the run whose arguments name the input file.
    static const QRegularExpression CompileRun(QStringLiteral("ARGS\t[^\n]*\\.tmp[^\n]*\nPID (\\d+)\n"));
    QRegularExpressionMatch Match;
    // The macro evaluates the expression again until it holds, reading the log afresh each time,
    // and the assignment keeps the last match for the line below.
    QTRY_VERIFY_WITH_TIMEOUT((Match = CompileRun.match(QString::fromLatin1(ReadBytes(Log)))).hasMatch(), 20000);
    const pid_t CompilerPid = pid_t(Match.captured(1).toInt());

    ::kill(pid_t(Process.processId()), SIGTERM);
    QVERIFY(Process.waitForFinished(20000));
    // A process ended by the signal itself would report CrashExit, so this shows that orvcheck
    // handled SIGTERM and left by its own exit.
    QCOMPARE(Process.exitStatus(), QProcess::NormalExit);
    // The shell's convention for a program ended by a signal: SIGTERM is 15 on Linux, which gives
    // 143.
    QCOMPARE(Process.exitCode(), 128 + SIGTERM);
    QVERIFY(QString::fromUtf8(Process.readAllStandardError()).contains(QStringLiteral("interrupted")));
    // Signal 0 delivers nothing and only asks whether the process exists. The compiler is not a
    // child of the test, so it cannot be waited for. The check is repeated because a process that
    // has ended still exists until it has been reaped.
    QTRY_VERIFY_WITH_TIMEOUT(::kill(CompilerPid, 0) != 0, 10000);
    // The private folder of the compile files went with it.
    QCOMPARE(QDir(QDir::tempPath()).entryList(QDir::AllEntries | QDir::NoDotAndDotDot | QDir::Hidden), TempBefore);
}

// The guiless form creates a QCoreApplication, so the test program needs no display either and
// still has the event loop that the waiting macros use.
QTEST_GUILESS_MAIN(TestOrvCheckCli)
#include "tst_orvcheck_cli.moc"
