// Runs the reference compiler as the editor does (quoted paths, switches, merged output) on a
// table of fixture shaders and checks what the compile job reads: the banner, the markers, the
// diagnostic lines, the .prof and .disasm files and the performance estimate.
#include "refcompilerrun.h"

#include <QDir>
#include <QFile>
#include <QRegularExpression>
#include <QTemporaryDir>
#include <QtTest>

namespace
{

// What ReadBanner() recognised. pattern is the 1-based number of the expression that matched, 0 if
// none did, in which case both names stay "Unknown".
struct BannerReading
{
    QString coreRevision = QStringLiteral("Unknown");
    QString version = QStringLiteral("Unknown");
    int pattern = 0;
    QStringList options;
    bool hasHeader = false;
};

// Reads a banner with the patterns the editor's probe uses, in the probe's order.
BannerReading ReadBanner(const QString& banner)
{
    // Lets ".*" run across line breaks, so the parts of one pattern may stand on different lines
    // of the banner.
    const auto options = QRegularExpression::DotMatchesEverythingOption;
    const QRegularExpression patterns[] = {
        QRegularExpression(QStringLiteral("ORV OpenCL ([0-9.]+) (.*) compiler. Version .* ([A-Za-z0-9._]+)@(\\d+)"),
                           options),
        QRegularExpression(QStringLiteral(".* for (\\w+). Version ([A-Za-z0-9._]+)@(\\d+)"), options),
        QRegularExpression(QStringLiteral(".* for (\\w+) rev (\\d+).* larkddk ([A-Za-z0-9._]+)@(\\d+)"), options),
        QRegularExpression(QStringLiteral(".* for (\\w+) rev (\\d+).* larkddk \\d+ ([A-Za-z0-9._]+)@(\\d+)"), options),
        QRegularExpression(QStringLiteral(".* for (\\w+) rev (\\d+).* Version ([0-9.]*).*"), options),
    };
    BannerReading reading;
    // The first pattern that matches wins, so the order of the array decides how the two names are
    // put together.
    for (int i = 0; i < 5; ++i)
    {
        const QRegularExpressionMatch m = patterns[i].match(banner);
        if (!m.hasMatch())
            continue;
        reading.pattern = i + 1;
        if (i == 1)
        {
            // The second pattern has three groups: the core name stands alone and the version
            // takes the number after the at sign.
            reading.coreRevision = m.captured(1);
            reading.version = m.captured(2) + QLatin1Char('@') + m.captured(3);
        }
        else if (i == 4)
        {
            // The fifth pattern keeps the word "rev" and has no number after an at sign: "for
            // Lark1 rev 1" with "Version 12.0.0" reads as "Lark1 rev 1" and "12.0.0".
            reading.coreRevision = m.captured(1) + QStringLiteral(" rev ") + m.captured(2);
            reading.version = m.captured(3);
        }
        else
        {
            // The other three patterns have four groups, joined in pairs by a space and by an at
            // sign.
            reading.coreRevision = m.captured(1) + QLatin1Char(' ') + m.captured(2);
            reading.version = m.captured(3) + QLatin1Char('@') + m.captured(4);
        }
        break;
    }
    const int header = banner.indexOf(QStringLiteral("OPTIONS are:"));
    reading.hasHeader = header >= 0;
    if (header >= 0)
    {
        static const QRegularExpression option(QStringLiteral(" -(\\w+) "));
        // 12 is the length of "OPTIONS are:", so switches named before the header are not picked
        // up.
        int from = header + 12;
        for (;;)
        {
            const QRegularExpressionMatch m = option.match(banner, from);
            if (!m.hasMatch())
                break;
            reading.options << m.captured(1);
            // The search resumes after the trailing space of the match, so each option needs a
            // leading space of its own: " -v -f " would yield v alone.
            from = m.capturedStart() + m.capturedLength();
        }
    }
    return reading;
}

// Counts line feeds, so a last line without one is not included. An unreadable file gives 0, which
// makes the line range check in compile() fail for any profile line.
int SourceLineCount(const QString& fixture)
{
    QFile file(FixturePath(fixture));
    if (!file.open(QIODevice::ReadOnly))
        return 0;
    return file.readAll().count('\n');
}

} // namespace

// Most tests are table-driven: a slot ending in _data fills rows, and the slot of the same name
// runs once per row and fetches the columns by name and type. The tests share nothing but the
// temporary folder, in which each one that writes output uses its own base name.
class TestRefCompiler : public QObject
{
    Q_OBJECT

private:
    // Lives as long as the test object and is removed with it, including the files the compiler
    // wrote there.
    QTemporaryDir m_dir;
    QString Base(const QString& name) const { return m_dir.filePath(name); }

private slots:
    void initTestCase()
    {
        // A failure in initTestCase() keeps the other tests from running, so a missing compiler is
        // reported once, with its path.
        QVERIFY(m_dir.isValid());
        QVERIFY2(QFile::exists(RefCompilerPath()), qPrintable(RefCompilerPath()));
    }

    void banner_data()
    {
        QTest::addColumn<QString>("program");
        QTest::addColumn<QString>("coreRevision");
        QTest::addColumn<QString>("model");
        QTest::newRow("lark1") << "glslcompiler_lark1"
                               << "Lark1 rev 1"
                               << "Orvane Lark 1";
        QTest::newRow("lark2") << "glslcompiler_lark2"
                               << "Lark2 rev 2"
                               << "Orvane Lark 2";
        QTest::newRow("lark3") << "glslcompiler_lark3"
                               << "Lark3 rev 3"
                               << "Orvane Lark 3";
        QTest::newRow("wren") << "glslcompiler_wren"
                              << "Wren rev 1"
                              << "Orvane Wren";
    }

    void banner()
    {
        QFETCH(QString, program);
        QFETCH(QString, coreRevision);
        QFETCH(QString, model);
        // With no arguments the compiler is expected to print its banner and exit with 0. No
        // output base is given, so no files are removed or read.
        const RefCompilerRun run = RunRefCompiler(RefCompilerPath(program), {});
        QVERIFY(run.finished);
        QCOMPARE(run.exitCode, 0);
        const BannerReading reading = ReadBanner(run.output);
        // Pins the pattern that takes the banner: a new wording caught by an earlier one would
        // change the form of both names compared below.
        QCOMPARE(reading.pattern, 5);
        QCOMPARE(reading.coreRevision, coreRevision);
        QCOMPARE(reading.version, QStringLiteral("%1.%2.%3").arg(12).arg(0).arg(0));
        QVERIFY(reading.hasHeader);
        // The comparison covers order as well as content, so adding or moving an option in the
        // banner means changing this list.
        QCOMPARE(reading.options, QStringList({"v", "f", "nowarn", "profile", "perfsim", "disasm", "I"}));
        // The banner says what the figures are.
        QVERIFY(run.output.contains(model));
        QVERIFY(run.output.contains(QStringLiteral("glslang")));
        QVERIFY(run.output.contains(QStringLiteral("not a measurement of hardware")));
    }

    void compile_data()
    {
        QTest::addColumn<QString>("fixture");
        QTest::addColumn<QString>("stage");
        QTest::addColumn<bool>("success");
        QTest::addColumn<QStringList>("diagnostics");
        // branches tells which cycle labels to expect: average and worst when true, the single
        // cycle count when false.
        QTest::addColumn<bool>("branches");
        QTest::addColumn<int>("attributes");
        QTest::addColumn<int>("textureReads");
        // A piece of text the .disasm file must contain. In rows that fail to compile this column
        // and the three before it are fillers, since compile() returns before using them.
        QTest::addColumn<QString>("disasmMarker");

        // Neither coordinate comes from another read: both reads are non-dependent.
        QTest::newRow("es100 fragment, varying and computed texture coordinates")
            << "es100_texture.frag"
            << "-f" << true << QStringList() << false << 1 << 2 << "function main:";
        QTest::newRow("es100 vertex") << "es100_plain.vert"
                                      << "-v" << true << QStringList() << false << 2 << 0 << "function main:";
        QTest::newRow("es300 fragment with loop and branch")
            << "es300_branch.frag"
            << "-f" << true << QStringList() << true << 1 << 0 << "loop 4 times";
        QTest::newRow("es300 fragment with while, switch, discard and a call")
            << "es300_control.frag"
            << "-f" << true << QStringList() << true << 1 << 1 << "case 1, case 2:";
        QTest::newRow("es300 vertex") << "es300_plain.vert"
                                      << "-v" << true << QStringList() << false << 2 << 0 << "function main:";
        // The marker includes the column spacing, so this row also holds the layout of the
        // operation list.
        QTest::newRow("desktop 330 fragment, operation list like GLSL ES")
            << "glsl330_texture.frag"
            << "-f" << true << QStringList() << false << 1 << 1 << "   7     8  t0 = texture uTex, vUV    ; texture";
        // A warning leaves the compile successful: the marker, the exit code and the files are
        // checked as in a row without diagnostics.
        QTest::newRow("desktop 330 with a warning")
            << "glsl330_warning.frag"
            << "-f" << true << QStringList({"WARNING:9"}) << false << 0 << 0 << "function main:";
        QTest::newRow("desktop 330 error") << "glsl330_error.frag"
                                           << "-f" << false << QStringList({"ERROR:5"}) << false << 0 << 0 << QString();
        QTest::newRow("warning kept on its line")
            << "warning.frag"
            << "-f" << true << QStringList({"WARNING:2"}) << false << 1 << 0 << "function main:";
        QTest::newRow("undeclared name") << "error_undeclared.frag"
                                         << "-f" << false << QStringList({"ERROR:6"}) << false << 0 << 0 << QString();
        QTest::newRow("type mismatch in a vertex shader")
            << "error_type.vert"
            << "-v" << false << QStringList({"ERROR:6"}) << false << 0 << 0 << QString();
    }

    void compile()
    {
        QFETCH(QString, fixture);
        QFETCH(QString, stage);
        QFETCH(bool, success);
        QFETCH(QStringList, diagnostics);
        QFETCH(bool, branches);
        QFETCH(int, attributes);
        QFETCH(int, textureReads);
        QFETCH(QString, disasmMarker);

        // All rows write to the same base. RunRefCompiler() clears it before each run, so a
        // failing row cannot pass or fail on the files of the row before it.
        const QString base = Base(QStringLiteral("compile"));
        const RefCompilerRun run = RunRefCompiler(
            RefCompilerPath(), {FixturePath(fixture), base, stage, "-profile", "-perfsim", "-disasm"}, base);
        QVERIFY(run.finished);
        // The job shows what follows the marker, so it comes first and the diagnostics after it.
        const QString marker = success ? QStringLiteral("Success.\n") : QStringLiteral("Compile failed.\n");
        QVERIFY2(run.output.startsWith(marker), qPrintable(run.output));
        // In a failed run the success marker must not appear anywhere, not just be missing from
        // the start.
        QCOMPARE(run.output.contains(QStringLiteral("Success.\n")), success);
        QCOMPARE(run.Diagnostics(), diagnostics);
        QCOMPARE(run.exitCode == 0, success);

        // A failed compile must leave neither file and print no estimate, so there are no figures
        // to check after this.
        if (!success)
        {
            QVERIFY(!run.hasProf);
            QVERIFY(!run.hasDisasm);
            QVERIFY(!run.output.contains(QStringLiteral("Performance estimate")));
            return;
        }

        QVERIFY(run.hasProf);
        const QMap<int, int> lines = run.ProfileLines();
        QVERIFY(!lines.isEmpty());
        const int lastLine = SourceLineCount(fixture);
        // Adds up the main file's line counts to compare them with the printed estimate.
        int sum = 0;
        for (auto it = lines.cbegin(); it != lines.cend(); ++it)
        {
            QVERIFY2(it.key() >= 1 && it.key() <= lastLine, qPrintable(run.prof));
            QVERIFY(it.value() > 0);
            sum += it.value();
        }
        QVERIFY(run.PellInstructions() > 0);

        QVERIFY(run.output.contains(QStringLiteral("Performance estimate")));
        if (branches)
        {
            // Statistic() gives -1 for an absent label, so this checks that the single cycle count
            // is not printed beside average and worst.
            QCOMPARE(run.Statistic(kCycle), -1);
            const int average = run.Statistic(kAverage);
            const int worst = run.Statistic(kWorst);
            QVERIFY(average > 0);
            QVERIFY(average <= worst);
            // The line sum may exceed the worst path: both arms of an if can have counts, but one
            // pass runs only one of them.
            QVERIFY(worst <= sum);
        }
        else
        {
            QCOMPARE(run.Statistic(kAverage), -1);
            // Without branches there is one path, so the line counts must add up exactly:
            // es100_texture.frag gives 8 + 10 + 8 = 26.
            QCOMPARE(run.Statistic(kCycle), sum);
        }
        // Zero is a valid figure here; the check is that the label was printed, as -1 would mean
        // it was not.
        QVERIFY(run.Statistic(kTemporaries) >= 0);
        QCOMPARE(run.Statistic(kAttributes), attributes);
        QCOMPARE(run.Statistic(kTextureReads), textureReads);

        QVERIFY(run.hasDisasm);
        QVERIFY2(run.disasm.contains(disasmMarker), qPrintable(run.disasm));
    }

    // Exact figures of one shader under each model's cost table; the program name picks it.
    void costTables_data()
    {
        QTest::addColumn<QString>("program");
        // The expected lines as "line:count" pairs in ascending order, separated by single spaces.
        QTest::addColumn<QString>("profile");
        QTest::addColumn<int>("cycles");
        // The last column is the sum of the counts: 8 + 10 + 8 = 26 here, and 6 + 7 + 2 = 15 in
        // the next row. Change a count and its total together.
        QTest::newRow("lark1, scalar") << "glslcompiler_lark1"
                                       << "7:8 8:10 9:8" << 26;
        QTest::newRow("lark2, vec4") << "glslcompiler_lark2"
                                     << "7:6 8:7 9:2" << 15;
        QTest::newRow("lark3, vec4, fast sampler") << "glslcompiler_lark3"
                                                   << "7:4 8:5 9:2" << 11;
        QTest::newRow("wren, vec2") << "glslcompiler_wren"
                                    << "7:12 8:14 9:8" << 34;
    }

    void costTables()
    {
        QFETCH(QString, program);
        QFETCH(QString, profile);
        QFETCH(int, cycles);
        const QString base = Base(QStringLiteral("cost"));
        const RefCompilerRun run = RunRefCompiler(
            RefCompilerPath(program), {FixturePath("es100_texture.frag"), base, "-f", "-profile", "-perfsim"}, base);
        QVERIFY(run.finished);
        QStringList entries;
        const QMap<int, int> lines = run.ProfileLines();
        // QMap iterates in ascending key order, which gives the text a fixed order to compare.
        for (auto it = lines.cbegin(); it != lines.cend(); ++it)
            entries << QStringLiteral("%1:%2").arg(it.key()).arg(it.value());
        QCOMPARE(entries.join(QLatin1Char(' ')), profile);
        QCOMPARE(run.Statistic(kCycle), cycles);
        // The instruction count is the same in all four rows; only the cycle costs depend on the
        // model.
        QCOMPARE(run.PellInstructions(), 5);
        // The estimate is deterministic.
        const RefCompilerRun again = RunRefCompiler(
            RefCompilerPath(program), {FixturePath("es100_texture.frag"), base, "-f", "-profile", "-perfsim"}, base);
        // Compares the full text of both runs, so anything that varies between them, such as a
        // time, would fail here.
        QCOMPARE(again.output, run.output);
        QCOMPARE(again.prof, run.prof);
    }

    void branchFigures()
    {
        // sum = 0 (1); loop 4 x (cvt, mul, sin, add, step, test, branch = 11) plus i = 0 (1);
        // test and branch of the if (3); then 4, else sqrt and construct 8.
        const QString base = Base(QStringLiteral("branch"));
        const RefCompilerRun run = RunRefCompiler(
            RefCompilerPath(), {FixturePath("es300_branch.frag"), base, "-f", "-perfsim", "-profile"}, base);
        // The worst path takes the dearer arm: 1 + 1 + 44 + 3 + 8 = 57.
        QCOMPARE(run.Statistic(kWorst), 1 + 1 + 44 + 3 + 8);
        // The average takes the mean of the two arms, (4 + 8) / 2 = 6, which gives 55.
        QCOMPARE(run.Statistic(kAverage), 1 + 1 + 44 + 3 + 6);
        QCOMPARE(run.ProfileLines().value(10), 4 * 7);
    }

    void deepLoopNestStaysInRange()
    {
        // 60000^4 iterations: the figures saturate instead of wrapping round.
        const QString base = Base(QStringLiteral("deep"));
        const RefCompilerRun run = RunRefCompiler(
            RefCompilerPath(), {FixturePath("deep_loops.frag"), base, "-f", "-perfsim", "-profile"}, base);
        QVERIFY(run.output.startsWith(QStringLiteral("Success.\n")));
        // Read as text, because Statistic() converts with toInt(), which gives 0 for a number out
        // of range and would hide what was printed. The label holds no special characters, so it
        // can serve as a pattern unescaped.
        const QString worst = QRegularExpression(kWorst + QStringLiteral("(\\d+)")).match(run.output).captured(1);
        // 60000^4 is about 1.3e19, beyond even a signed 64-bit integer, so the expected figure is
        // the largest 32-bit int.
        QCOMPARE(worst, QStringLiteral("2147483647"));
        // Fails both for an absent label (-1) and for a figure too large for an int (0).
        QVERIFY(run.Statistic(kAverage) > 0);
        // A count beyond the int range would read as 0.
        for (int count : run.ProfileLines())
            QVERIFY(count > 0);
        QCOMPARE(run.ProfileLines().value(10), 2147483647);
    }

    void switchesDecideWhatIsWritten_data()
    {
        QTest::addColumn<QStringList>("switches");
        // The four flags are what the run must produce: the .prof file, the .disasm file, the
        // printed estimate and the fixture's warning.
        QTest::addColumn<bool>("prof");
        QTest::addColumn<bool>("disasm");
        QTest::addColumn<bool>("perfsim");
        QTest::addColumn<bool>("warnings");
        QTest::newRow("stage only") << QStringList({"-f"}) << false << false << false << true;
        QTest::newRow("profile") << QStringList({"-f", "-profile"}) << true << false << false << true;
        QTest::newRow("disasm") << QStringList({"-f", "-disasm"}) << false << true << false << true;
        QTest::newRow("perfsim") << QStringList({"-f", "-perfsim"}) << false << false << true << true;
        QTest::newRow("nowarn drops warnings")
            << QStringList({"-f", "-nowarn", "-profile"}) << true << false << false << false;
        QTest::newRow("switch order does not matter")
            << QStringList({"-disasm", "-nowarn", "-f", "-perfsim"}) << false << true << true << false;
    }

    void switchesDecideWhatIsWritten()
    {
        QFETCH(QStringList, switches);
        QFETCH(bool, prof);
        QFETCH(bool, disasm);
        QFETCH(bool, perfsim);
        QFETCH(bool, warnings);
        const QString base = Base(QStringLiteral("switches"));
        // The output base is passed in every row, even where no file is expected, so the switches
        // alone decide what gets written.
        const RefCompilerRun run =
            RunRefCompiler(RefCompilerPath(), QStringList({FixturePath("warning.frag"), base}) + switches, base);
        QVERIFY(run.output.startsWith(QStringLiteral("Success.\n")));
        QCOMPARE(run.hasProf, prof);
        QCOMPARE(run.hasDisasm, disasm);
        QCOMPARE(run.output.contains(QStringLiteral("Performance estimate")), perfsim);
        QCOMPARE(run.Diagnostics().contains(QStringLiteral("WARNING:2")), warnings);
        // Searches the raw output too, so a warning in a form Diagnostics() does not recognise
        // would still be noticed.
        QCOMPARE(run.output.contains(QStringLiteral("WARNING")), warnings);
    }

    void badInput_data()
    {
        QTest::addColumn<QStringList>("arguments");
        QTest::addColumn<QString>("message");
        const QString frag = FixturePath("es100_texture.frag");
        // Nothing creates absent.frag in the temporary folder. The base "o" is there so that the
        // input is the only thing wrong.
        QTest::newRow("missing input") << QStringList({m_dir.filePath("absent.frag"), m_dir.filePath("o"), "-f"})
                                       << "Cannot read the input file";
        QTest::newRow("input is a folder")
            << QStringList({m_dir.path(), m_dir.filePath("o"), "-f"}) << "is a directory";
        QTest::newRow("unknown switch") << QStringList({frag, m_dir.filePath("o"), "-f", "-fast"})
                                        << "Unknown switch \"-fast\"";
        QTest::newRow("both stages") << QStringList({frag, m_dir.filePath("o"), "-f", "-v"}) << "Both -v and -f";
        QTest::newRow("no input file") << QStringList({"-f", "-perfsim"}) << "No input file given";
        // One positional argument is taken as the input, so -profile has no base to write to.
        QTest::newRow("no output base for profile") << QStringList({frag, "-f", "-profile"}) << "No output base";
        QTest::newRow("extra argument") << QStringList({frag, m_dir.filePath("o"), "third", "-f"})
                                        << "Unexpected argument \"third\"";
        // The parent folders do not exist, so the shader itself is fine and only writing the
        // results can fail.
        QTest::newRow("output base cannot be written")
            << QStringList({frag, m_dir.filePath("no/such/folder/o"), "-f", "-profile", "-disasm"}) << "Cannot write";
    }

    void badInput()
    {
        QFETCH(QStringList, arguments);
        QFETCH(QString, message);
        // The base is not handed to RunRefCompiler(), so hasProf and hasDisasm stay false whatever
        // is written; this test judges the output and exit code alone.
        const RefCompilerRun run = RunRefCompiler(RefCompilerPath(), arguments);
        // Must come before the exit code check: a run that never started or timed out has exitCode
        // -1, which would pass as non-zero.
        QVERIFY(run.finished);
        QVERIFY(run.exitCode != 0);
        QVERIFY2(run.output.startsWith(QStringLiteral("Compile failed.\n")), qPrintable(run.output));
        QVERIFY2(run.output.contains(message), qPrintable(run.output));
        QVERIFY(!run.output.contains(QStringLiteral("Success.")));
    }

    void outputFilesReplacedWhole()
    {
        // A stale file from an earlier run is replaced, not appended to or left half-written.
        const QString base = Base(QStringLiteral("stale"));
        QFile stale(base + QStringLiteral(".prof"));
        QVERIFY(stale.open(QIODevice::WriteOnly));
        // Made far longer than a real profile of this shader, so writing over it without
        // truncating would leave a tail of x characters.
        stale.write(QByteArray(100000, 'x'));
        // Closing flushes the data, so the whole stale file is on disk before the compiler starts.
        stale.close();
        // Started directly, because RunRefCompiler() would delete the stale file first and leave
        // nothing to replace.
        QProcess process;
        process.start(RefCompilerPath(), {FixturePath("es100_texture.frag"), base, "-f", "-profile"});
        QVERIFY(process.waitForFinished(60000));
        QFile prof(base + QStringLiteral(".prof"));
        QVERIFY(prof.open(QIODevice::ReadOnly));
        const QByteArray text = prof.readAll();
        // Relies on the profile text having no letter x of its own; a new word with one in that
        // format would break this check.
        QVERIFY(!text.contains('x'));
        // The total is the last line, so finding it at the end shows that the file was written to
        // completion.
        QVERIFY(text.endsWith("Pell generated instructions = 5\n"));
        // No partial file may stay beside the finished one under the name stale.prof.part followed
        // by anything.
        QCOMPARE(QDir(m_dir.path()).entryList({"stale.prof.part*"}, QDir::Files).size(), 0);
    }
};

// Runs the tests under a QCoreApplication, so no display is needed. The .moc include after it is
// required because the Q_OBJECT class is declared in a source file.
QTEST_GUILESS_MAIN(TestRefCompiler)
#include "tst_refcompiler_compile.moc"
