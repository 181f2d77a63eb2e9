// The compiler catalogue, the command-line builder, the banner reader and the probe.

#include <QCoreApplication>
#include <QDir>
#include <QFileInfo>
#include <QTemporaryDir>
#include <QTest>

#include "compile/compilercatalogue.h"
#include "compile/compileresult.h"
#include "compiletestsupport.h"

namespace
{
// Flattens an option array into one string, so a test row can state its expected list as plain
// text and a failed comparison prints both lists. The options 'v' and 'profile' give "v,profile";
// an empty array gives an empty string.
QString Joined(const CORVTArray<QString>& Options)
{
    QStringList List;
    for (uint32_t i = 0; i < Options.size(); ++i)
        List.append(Options[i]);
    return List.join(QLatin1Char(','));
}
} // namespace

// Each slot ending in _data fills the table for the slot of the same name, which Qt Test then runs
// once per row. Rows share nothing except the process environment, so a test that changes the
// environment has to restore it itself.
class TestCompileCatalogue : public QObject
{
    Q_OBJECT

private slots:
    void catalogueRows()
    {
        // The row order is part of the contract: a compiler selection of 0 to 3 is used directly
        // as an index into this array, so moving a row would make a stored selection run another
        // compiler.
        const CORVTArray<SCompilerSpecifier>& Rows = GetCompilerCatalogue();
        QCOMPARE(Rows.size(), 4u);
        const char* aExecutables[] = {"glslcompiler_lark1", "glslcompiler_lark2", "glslcompiler_lark3",
                                      "glslcompiler_wren"};
        const char* aNames[] = {"Orvane Lark 1", "Orvane Lark 2", "Orvane Lark 3", "Orvane Wren"};
        for (uint32_t i = 0; i < 4; ++i)
        {
            QCOMPARE(QByteArray(Rows[i].Executable.c_str()), QByteArray(aExecutables[i]));
            QCOMPARE(Rows[i].DisplayName, QString::fromLatin1(aNames[i]));
        }
        // Copied in iteration order, so the comparison below fails on a changed order as well as
        // on a changed flag or name.
        std::vector<std::pair<uint32_t, QByteArray>> Map;
        for (const auto& [uiFlag, Name] : GetCompileOptionMap())
            Map.emplace_back(uiFlag, QByteArray(Name.c_str()));
        // Each flag is a single bit, from 1 to 32, so flags can be added up and tested one by one.
        // The order is also the one in which BuildCommandLine writes the switches.
        const std::vector<std::pair<uint32_t, QByteArray>> Expected = {{1, "v"},       {2, "f"},        {4, "nowarn"},
                                                                       {8, "profile"}, {16, "perfsim"}, {32, "disasm"}};
        QVERIFY(Map == Expected);
    }

    void compilerPaths_data()
    {
        QTest::addColumn<int>("Selection");
        QTest::addColumn<QByteArray>("CustomPath");
        QTest::addColumn<QString>("Expected");
        // The catalogue's compilers are looked up beside the running executable, here the test's
        // own folder. The files need not exist, since only the path is built.
        const QString Dir = QCoreApplication::applicationDirPath() + QLatin1Char('/');
        QTest::newRow("first row") << 0 << QByteArray("/custom") << Dir + "glslcompiler_lark1";
        QTest::newRow("last row") << 3 << QByteArray("/custom") << Dir + "glslcompiler_wren";
        QTest::newRow("custom") << 4 << QByteArray("/opt/my compiler/cc") << "/opt/my compiler/cc";
        // Selection 4 hands the custom path through as it is, even when it is empty. The two rows
        // after this one show that a selection outside 0 to 4 yields an empty path and does not
        // fall back to the custom one.
        QTest::newRow("custom without a path") << 4 << QByteArray() << QString();
        QTest::newRow("damaged selection") << 7 << QByteArray("/custom") << QString();
        QTest::newRow("negative selection") << -1 << QByteArray("/custom") << QString();
    }
    void compilerPaths()
    {
        QFETCH(int, Selection);
        QFETCH(QByteArray, CustomPath);
        QFETCH(QString, Expected);
        QCOMPARE(QString::fromUtf8(CompilerPathForSelection(Selection, CORVTString(CustomPath.constData())).c_str()),
                 Expected);
        // For a catalogue row both functions must give the same path, whatever the custom path
        // holds. The guard keeps the other selections away from GetDefaultCompilerPath, which
        // takes a row index.
        if (Selection >= 0 && Selection < 4)
            QCOMPARE(QString::fromUtf8(GetDefaultCompilerPath(Selection).c_str()), Expected);
    }

    void buildCommandLine_data()
    {
        QTest::addColumn<QByteArray>("Compiler");
        QTest::addColumn<QByteArray>("Input");
        QTest::addColumn<QByteArray>("Output");
        QTest::addColumn<uint>("Flags");
        QTest::addColumn<bool>("MultiLine");
        QTest::addColumn<QByteArray>("Expected");
        // The flags add up to 42, the bits 2, 8 and 32, and the switches come out in rising bit
        // order. The paths are always quoted, the switches never.
        QTest::newRow("fragment, profile, disasm")
            << QByteArray("/bin/cc") << QByteArray("/tmp/1.tmp") << QByteArray("/tmp/1") << 2u + 8u + 32u << false
            << QByteArray("\"/bin/cc\" \"/tmp/1.tmp\" \"/tmp/1\" -f -profile -disasm");
        // Bit 64 has no entry in the option map, so it adds neither a switch nor a trailing blank.
        QTest::newRow("bit without a switch")
            << QByteArray("/bin/cc") << QByteArray("/tmp/1.tmp") << QByteArray("/tmp/1") << 64u << false
            << QByteArray("\"/bin/cc\" \"/tmp/1.tmp\" \"/tmp/1\"");
        // All 32 bits are set, yet only the six mapped ones produce a switch.
        QTest::newRow("every switch in flag order")
            << QByteArray("c") << QByteArray("i") << QByteArray("o") << 0xFFFFFFFFu << false
            << QByteArray("\"c\" \"i\" \"o\" -v -f -nowarn -profile -perfsim -disasm");
        // In the multi-line form a line break follows each quoted path, while the switches share
        // the last line and keep their leading blanks. Flags 1 + 4 give " -v -nowarn".
        QTest::newRow("multi-line") << QByteArray("c") << QByteArray("i") << QByteArray("o") << 1u + 4u << true
                                    << QByteArray("\"c\"\n\"i\"\n\"o\"\n -v -nowarn");
        // An empty input or output path is left out together with its quotes. The two blanks are
        // expected: one follows the compiler's path, the other leads the switch.
        QTest::newRow("compiler only, for effect files")
            << QByteArray("c") << QByteArray() << QByteArray() << 16u << false << QByteArray("\"c\"  -perfsim");
        QTest::newRow("nothing") << QByteArray() << QByteArray() << QByteArray() << 0u << false << QByteArray();
        QTest::newRow("paths with blanks")
            << QByteArray("/my tools/cc") << QByteArray("/tmp/a b.tmp") << QByteArray("/tmp/a b") << 2u << false
            << QByteArray("\"/my tools/cc\" \"/tmp/a b.tmp\" \"/tmp/a b\" -f");
    }
    void buildCommandLine()
    {
        QFETCH(QByteArray, Compiler);
        QFETCH(QByteArray, Input);
        QFETCH(QByteArray, Output);
        QFETCH(uint, Flags);
        QFETCH(bool, MultiLine);
        QFETCH(QByteArray, Expected);
        // The line is built from C strings, so an empty QByteArray in a row arrives as an empty
        // string, because constData() never returns null.
        const CORVTString Line = BuildCommandLine(CORVTString(Compiler.constData()), CORVTString(Input.constData()),
                                                  CORVTString(Output.constData()), Flags, MultiLine);
        QCOMPARE(QByteArray(Line.c_str()), Expected);
    }

    // Result tells only whether an option list was found. Core and Version are read independently
    // of it, so rows with a false result can still expect both.
    void parseBanner_data()
    {
        QTest::addColumn<QString>("Banner");
        QTest::addColumn<bool>("Result");
        QTest::addColumn<QString>("Core");
        QTest::addColumn<QString>("Version");
        QTest::addColumn<QString>("Options");
        // The build token with the '@' is taken as the version, ahead of the plain "3.0" before
        // it. Option names lose their leading dash and end at the first blank, so the text after
        // them is ignored.
        QTest::newRow("OpenCL") << "ORV OpenCL 1.1 Embedded compiler. Version 3.0 build_x@12345\n"
                                   "Control options are:\n  -cl-opt-disable :\n  -cl-mad-enable   : fused\n"
                                << true << "OpenCL 1.1 Embedded"
                                << "build_x@12345"
                                << "cl-opt-disable,cl-mad-enable";
        QTest::newRow("model and build") << "Orvane GLSL ES compiler for Lark1. Version lark_1.4@5521\n"
                                            "OPTIONS are:\n -v  vertex\n -profile  cycles\n"
                                         << true << "Lark1"
                                         << "lark_1.4@5521"
                                         << "v,profile";
        QTest::newRow("larkddk")
            << "GLSL compiler for Lark rev 3 built with larkddk lark_2.1@777\nOPTIONS are:\n -disasm \n"
            << true << "Lark rev 3"
            << "lark_2.1@777"
            << "disasm";
        // The lone number after "larkddk" is skipped: the version is still the token with the '@',
        // as in the row before.
        QTest::newRow("larkddk with a number")
            << "GLSL compiler for Lark rev 3 built with larkddk 2 lark_2.1@777\nOPTIONS are:\n -disasm \n"
            << true << "Lark rev 3"
            << "lark_2.1@777"
            << "disasm";
        // Without an '@' token the word after "Version" is used and "final" is dropped. The core
        // keeps its "rev 123" but not the word "here". A header with no options below it still
        // counts as success, with an empty list.
        QTest::newRow("rev and version without build")
            << "Scripted compiler for XYZ rev 123 here. Version 1.2.3 final\n"
               "OPTIONS are:\n"
            << true << "XYZ rev 123"
            << "1.2.3"
            << "";
        QTest::newRow("unknown banner still lists options")
            << "Some compiler\nOPTIONS are:\n -profile  x\n -perfsim  y\n"
            << true << "Unknown"
            << "Unknown"
            << "profile,perfsim";
        QTest::newRow("no option header") << "Orvane compiler for Lark1. Version lark_1.4@5521\n"
                                          << false << "Lark1"
                                          << "lark_1.4@5521"
                                          << "";
        // A switch is taken only when a blank follows it. "-disasm" ends the text, so just
        // "profile" is listed.
        QTest::newRow("switch at the very end without a blank")
            << "Compiler for X. Version a@1\nOPTIONS are:\n -profile  p\n -disasm" << true << "X"
            << "a@1"
            << "profile";
        // The "Control options are:" header counts only for an OpenCL banner. Here it is ignored,
        // so the result is false although the core and version were read.
        QTest::newRow("OpenCL header on a shader compiler is not an option list")
            << "Orvane compiler for Lark1. Version lark_1.4@5521\nControl options are:\n -cl-x :\n"
            << false << "Lark1"
            << "lark_1.4@5521"
            << "";
        QTest::newRow("empty banner") << "" << false << "Unknown"
                                      << "Unknown"
                                      << "";
    }
    void parseBanner()
    {
        QFETCH(QString, Banner);
        QFETCH(bool, Result);
        QFETCH(QString, Core);
        QFETCH(QString, Version);
        QFETCH(QString, Options);
        // The start values show that the parser writes both strings on every path: an empty banner
        // must replace "stale" with "Unknown".
        QString ReadCore = QStringLiteral("stale"), ReadVersion = QStringLiteral("stale");
        CORVTArray<QString> ReadOptions;
        QCOMPARE(ParseCompilerBanner(Banner, ReadCore, ReadVersion, ReadOptions), Result);
        QCOMPARE(ReadCore, Core);
        QCOMPARE(ReadVersion, Version);
        QCOMPARE(Joined(ReadOptions), Options);
    }

    void parseBannerAppendsOptions()
    {
        QString Core, Version;
        CORVTArray<QString> Options;
        // The parser adds to the array it is given and does not empty it first, so a caller that
        // reads a second banner into the same array gets both lists.
        Options.Append(QStringLiteral("kept"));
        QVERIFY(ParseCompilerBanner(QStringLiteral("OPTIONS are:\n -f \n"), Core, Version, Options));
        QCOMPARE(Joined(Options), QStringLiteral("kept,f"));
    }

    void supportedFlags_data()
    {
        QTest::addColumn<QStringList>("Options");
        QTest::addColumn<uint>("Flags");
        // 40 is 8 + 32, profile and disasm. 'v' and 'f' have bits of their own in the option map
        // but are not counted here; the next row adds perfsim, 16, for 56.
        QTest::newRow("profile and disasm") << QStringList{"v", "f", "profile", "disasm"} << 40u;
        QTest::newRow("all three") << QStringList{"disasm", "perfsim", "profile"} << 56u;
        QTest::newRow("stage and warning switches do not count") << QStringList{"v", "f", "nowarn"} << 0u;
        // Matching is by whole name and case: "Profile" differs in case, "disasm2" is longer than
        // a known name and "perf" is shorter.
        QTest::newRow("names must match exactly") << QStringList{"Profile", "disasm2", "perf"} << 0u;
        QTest::newRow("none") << QStringList{} << 0u;
    }
    void supportedFlags()
    {
        QFETCH(QStringList, Options);
        QFETCH(uint, Flags);
        CORVTArray<QString> List;
        for (const QString& Option : Options)
            List.Append(Option);
        QCOMPARE(SupportedCompileFlags(List), Flags);
    }

    void probe_data()
    {
        QTest::addColumn<QByteArray>("Form");
        QTest::addColumn<bool>("Result");
        QTest::addColumn<QString>("Core");
        QTest::addColumn<QString>("Version");
        QTest::addColumn<QString>("Options");
        QTest::newRow("shader compiler") << QByteArray("shader") << true << "Scripted1"
                                         << "scripted_1.0@42"
                                         << "v,f,nowarn,profile,perfsim,disasm";
        QTest::newRow("OpenCL compiler") << QByteArray("opencl") << true << "OpenCL 1.1 Embedded"
                                         << "build_x@12345"
                                         << "cl-opt-disable,cl-fast-relaxed-math";
        QTest::newRow("no option header") << QByteArray("noheader") << false << "Scripted1"
                                          << "scripted_1.0@42"
                                          << "";
        // The probe runs on the GUI thread: a compiler that never ends is killed and the probe fails.
        QTest::newRow("never ends") << QByteArray("hang") << false << "untouched"
                                    << "untouched"
                                    << "";
    }
    void probe()
    {
        QFETCH(QByteArray, Form);
        QFETCH(bool, Result);
        QFETCH(QString, Core);
        QFETCH(QString, Version);
        QFETCH(QString, Options);
        QTemporaryDir Dir;
        const QString Log = Dir.filePath(QStringLiteral("log"));
        // The scripted compiler inherits these variables from the test process, so they have to be
        // set before the probe starts it.
        qputenv("ORV_SCRIPTED_BANNER", Form);
        qputenv("ORV_SCRIPTED_LOG", QFile::encodeName(Log));
        // Unlike the parser, the probe leaves both strings alone when it has no banner to read, as
        // the "never ends" row expects.
        QString ReadCore = QStringLiteral("untouched"), ReadVersion = QStringLiteral("untouched");
        CORVTArray<QString> ReadOptions;
        const bool bResult = ProbeCompiler(ScriptedCompilerPath(), ReadCore, ReadVersion, ReadOptions);
        // Unset before the first comparison, because a failing QCOMPARE returns from the function
        // at once and would leave the variables set for the tests that follow.
        qunsetenv("ORV_SCRIPTED_BANNER");
        qunsetenv("ORV_SCRIPTED_LOG");
        QCOMPARE(bResult, Result);
        QCOMPARE(ReadCore, Core);
        QCOMPARE(ReadVersion, Version);
        QCOMPARE(Joined(ReadOptions), Options);
        // Run once, without any argument, and never left running.
        QCOMPARE(LoggedArguments(Log), QList<QStringList>{QStringList()});
        // ProcessExists also counts a zombie, so the probe must have waited for its child and not
        // merely killed it.
        for (pid_t Pid : LoggedPids(Log))
            QVERIFY(!ProcessExists(Pid));
    }

    void probeFailures()
    {
        QTemporaryDir Dir;
        QString Core = QStringLiteral("untouched"), Version = QStringLiteral("untouched");
        CORVTArray<QString> Options;
        QVERIFY(!ProbeCompiler(Dir.filePath(QStringLiteral("missing")), Core, Version, Options));
        // A folder can carry the execute permission too, so the probe must not take it for a
        // program.
        QVERIFY(!ProbeCompiler(Dir.path(), Core, Version, Options));
        QVERIFY(!ProbeCompiler(QString(), Core, Version, Options));
        const QString NotExecutable = Dir.filePath(QStringLiteral("data.txt"));
        QVERIFY(TestFiles::WriteBytes(NotExecutable, "not a program"));
        QVERIFY(!ProbeCompiler(NotExecutable, Core, Version, Options));
        // None of the four failures may touch the outputs, so a caller can keep showing what it
        // had.
        QCOMPARE(Core, QStringLiteral("untouched"));
        QCOMPARE(Version, QStringLiteral("untouched"));
        QCOMPARE(Options.size(), 0u);

        // A compiler in a folder whose name has blanks is run as one program.
        const QString Folder = Dir.filePath(QStringLiteral("with blanks"));
        QVERIFY(QDir().mkpath(Folder));
        const QString Copy = Folder + QStringLiteral("/glslcompiler_lark1");
        QVERIFY(QFile::copy(ScriptedCompilerPath(), Copy));
        // States the owner's execute permission explicitly, since the probe refuses a file that
        // cannot be run.
        QVERIFY(QFile::setPermissions(Copy, QFile::ReadOwner | QFile::WriteOwner | QFile::ExeOwner));
        // If the path were split at its blank, the program to start would be ".../with", which
        // does not exist, and the probe would fail.
        QVERIFY(ProbeCompiler(Copy, Core, Version, Options));
        QCOMPARE(Core, QStringLiteral("Scripted1"));
    }
};

// Creates a QCoreApplication, which applicationDirPath() needs, and requires no display.
QTEST_GUILESS_MAIN(TestCompileCatalogue)
#include "tst_compile_catalogue.moc"
