// OpenCL C kernels through the reference compiler (a compile without a stage switch): clang's
// diagnostics in the editor's form, the optimised IR with source lines, per-line estimates and
// the performance estimate with image reads, and a clear failure when clang is missing.
#include "refcompilerrun.h"

#include <QRegularExpression>
#include <QStandardPaths>
#include <QTemporaryDir>
#include <QtTest>

// Runs the reference compiler as a separate process on small kernels and checks its exit log, its
// per-line profile, its statistics and its disassembly. Most checks are table driven: Qt Test
// calls a slot once for each row that the slot of the same name ending in _data adds, and QFETCH
// reads the row's columns by name. The slots share one temporary folder, which has to be valid
// before any of them builds an output path in it. Rows that expect a failed compile check the log
// and stop, since there are no figures to compare.
class TestRefCompilerOpenCL : public QObject
{
    Q_OBJECT

private:
    QTemporaryDir m_dir;

private slots:
    // Qt Test runs this slot before the others, and a failure here skips them all, so a machine
    // without clang gives one clear message instead of a failure in each kernel test.
    void initTestCase()
    {
        QVERIFY(m_dir.isValid());
        QVERIFY2(!QStandardPaths::findExecutable(QStringLiteral("clang")).isEmpty(),
                 "clang compiles the kernels; scripts/setup.sh installs it");
    }

    // The lines column names source lines that must carry a cost; it need not name them all. The
    // branches column picks which cycle statistics are checked. In the failing row the last four
    // columns are only placeholders, because kernels() returns before it uses them.
    void kernels_data()
    {
        QTest::addColumn<QString>("fixture");
        QTest::addColumn<bool>("success");
        QTest::addColumn<QStringList>("diagnostics");
        QTest::addColumn<QList<int>>("lines");
        QTest::addColumn<bool>("branches");
        QTest::addColumn<int>("attributes");
        QTest::addColumn<int>("imageReads");

        QTest::newRow("clean") << "kernel_clean.cl" << true << QStringList() << QList<int>({3, 4, 5}) << false << 3
                               << 0;
        QTest::newRow("undeclared name") << "kernel_undeclared.cl" << false << QStringList({"ERROR:5"}) << QList<int>()
                                         << false << 0 << 0;
        QTest::newRow("unused variable warning")
            << "kernel_warning.cl" << true << QStringList({"WARNING:4"}) << QList<int>({3, 5}) << false << 1 << 0;
        QTest::newRow("loop with a run-time count")
            << "kernel_loop.cl" << true << QStringList() << QList<int>({3, 5, 6, 7}) << true << 3 << 0;
        QTest::newRow("image reads") << "kernel_image.cl" << true << QStringList() << QList<int>({4, 5, 6, 7, 8})
                                     << false << 3 << 2;
        // The kernel compiles here without a standard on the command line; switches() gives the
        // same fixture -cl-std=CL1.2 and expects it to fail.
        QTest::newRow("standard asked for by pragma")
            << "kernel_cl20.cl" << true << QStringList() << QList<int>({5}) << false << 1 << 0;
    }

    void kernels()
    {
        QFETCH(QString, fixture);
        QFETCH(bool, success);
        QFETCH(QStringList, diagnostics);
        QFETCH(QList<int>, lines);
        QFETCH(bool, branches);
        QFETCH(int, attributes);
        QFETCH(int, imageReads);

        const QString base = m_dir.filePath(QStringLiteral("kernel"));
        const RefCompilerRun run =
            RunRefCompiler(RefCompilerPath(), {FixturePath(fixture), base, "-profile", "-perfsim", "-disasm"}, base);
        QVERIFY(run.finished);
        const QString marker = success ? QStringLiteral("Success.\n") : QStringLiteral("Compile failed.\n");
        QVERIFY2(run.output.startsWith(marker), qPrintable(run.output));
        // The whole list is compared, so an unexpected extra warning fails a row just as a missing
        // error does.
        QCOMPARE(run.Diagnostics(), diagnostics);
        // Only the editor's diagnostic form reaches the log: no caret or source lines, no
        // "<stdin>" file names, no summary lines.
        static const QRegularExpression caret(QStringLiteral("(^|\\n)\\s*\\^"));
        // Without the multiline option ^ matches only at the start of the text, so the pattern
        // also accepts a newline before the blanks and the caret.
        QVERIFY(!run.output.contains(caret));
        QVERIFY(!run.output.contains(QStringLiteral("<stdin>")));
        // Catches clang's closing count, such as "1 warning generated."
        QVERIFY(!run.output.contains(QStringLiteral("generated.")));

        if (!success)
        {
            QVERIFY(!run.hasProf);
            QVERIFY(!run.hasDisasm);
            return;
        }
        const QMap<int, int> profile = run.ProfileLines();
        // value() returns 0 for a line that is not in the map, so one test covers both a missing
        // line and a line without cost. The whole profile is printed on failure.
        for (int line : lines)
            QVERIFY2(profile.value(line) > 0, qPrintable(QStringLiteral("line %1 in\n%2").arg(line).arg(run.prof)));
        // Adds up every profiled line, including those the row does not list, because the total is
        // compared with the cycle statistic below.
        int sum = 0;
        for (int cycles : profile)
            sum += cycles;
        QVERIFY(run.PellInstructions() > 0);
        if (branches)
        {
            // A loop whose count is known only at run time has no single cycle figure, so -1 is
            // expected in its place and the average must lie between 1 and the worst case.
            QCOMPARE(run.Statistic(kCycle), -1);
            QVERIFY(run.Statistic(kAverage) > 0);
            QVERIFY(run.Statistic(kAverage) <= run.Statistic(kWorst));
        }
        else
        {
            // Straight-line code runs each line once, so the performance estimate and the profile
            // must agree exactly.
            QCOMPARE(run.Statistic(kCycle), sum);
        }
        QCOMPARE(run.Statistic(kAttributes), attributes);
        QCOMPARE(run.Statistic(kTextureReads), imageReads);
        QVERIFY(run.Statistic(kTemporaries) > 0);

        // The disassembly is the optimised IR with the source line after each located instruction.
        QVERIFY(run.hasDisasm);
        QVERIFY(run.disasm.contains(QStringLiteral("spir_kernel")));
        for (int line : lines)
            QVERIFY2(run.disasm.contains(QStringLiteral("; line %1\n").arg(line)), qPrintable(run.disasm));
    }

    // Uses lower bounds, since other instructions on the same line may add to the cost of the
    // read.
    void imageReadsCostTextureCycles()
    {
        // Two reads of the Lark 1 texture class (8 cycles each) sit on lines 6 and 7.
        const QString base = m_dir.filePath(QStringLiteral("image"));
        const RefCompilerRun run =
            RunRefCompiler(RefCompilerPath(), {FixturePath("kernel_image.cl"), base, "-profile"}, base);
        QVERIFY(run.ProfileLines().value(6) >= 8);
        QVERIFY(run.ProfileLines().value(7) >= 8);
        const RefCompilerRun lark3 = RunRefCompiler(RefCompilerPath(QStringLiteral("glslcompiler_lark3")),
                                                    {FixturePath("kernel_image.cl"), base, "-profile"}, base);
        QVERIFY(lark3.ProfileLines().value(6) < run.ProfileLines().value(6));
    }

    void switches_data()
    {
        QTest::addColumn<QStringList>("switches");
        QTest::addColumn<bool>("success");
        QTest::addColumn<QString>("expected");
        QTest::newRow("nowarn") << QStringList({"-nowarn"}) << true << QString();
        QTest::newRow("command line standard wins over the pragma")
            << QStringList({"-cl-std=CL1.2"}) << false << "__generic";
        QTest::newRow("unknown standard") << QStringList({"-cl-std=CL7.0"}) << false << "Unknown OpenCL C standard";
    }

    void switches()
    {
        QFETCH(QStringList, switches);
        QFETCH(bool, success);
        QFETCH(QString, expected);
        const QString fixture = switches.contains(QStringLiteral("-nowarn")) ? QStringLiteral("kernel_warning.cl")
                                                                             : QStringLiteral("kernel_cl20.cl");
        const RefCompilerRun run =
            RunRefCompiler(RefCompilerPath(), QStringList({FixturePath(fixture), m_dir.filePath("sw")}) + switches);
        QVERIFY(run.finished);
        QCOMPARE(run.output.startsWith(QStringLiteral("Success.\n")), success);
        // Holds for every row: the first has its warning switched off, and the others must fail
        // without adding one.
        QVERIFY(!run.output.contains(QStringLiteral("WARNING")));
        QVERIFY2(run.output.contains(expected), qPrintable(run.output));
    }

    void badStandardPragmaOnItsLine()
    {
        const QString source = m_dir.filePath(QStringLiteral("pragma.cl"));
        QFile file(source);
        QVERIFY(file.open(QIODevice::WriteOnly));
        file.write("__kernel void k(__global float *o)\n{\n#pragma ORV cl_std CL4.5\n    o[0] = 1.0f;\n}\n");
        // Closing flushes the buffered text to disk; the compiler is another process and would
        // otherwise find an empty or partial file.
        file.close();
        const RefCompilerRun run = RunRefCompiler(RefCompilerPath(), {source, m_dir.filePath("p")});
        QVERIFY(run.output.startsWith(QStringLiteral("Compile failed.\n")));
        QCOMPARE(run.Diagnostics(), QStringList({"ERROR:3"}));
    }

    void clangMissing()
    {
        QProcessEnvironment environment = QProcessEnvironment::systemEnvironment();
        // Replaces PATH instead of extending it, so no clang installed on the machine can be
        // found. Only the compiler's environment changes, not that of this test.
        environment.insert(QStringLiteral("PATH"), m_dir.filePath(QStringLiteral("empty")));
        const RefCompilerRun run =
            RunRefCompiler(RefCompilerPath(), {FixturePath("kernel_clean.cl"), m_dir.filePath("m"), "-profile"},
                           m_dir.filePath("m"), environment);
        QVERIFY(run.finished);
        const QStringList lines = run.output.split(QLatin1Char('\n'), Qt::SkipEmptyParts);
        // Exactly the marker and one reason are allowed. Skipping empty parts drops the piece
        // after the final newline, and the size check returns on failure, so at(1) below stays in
        // range.
        QCOMPARE(lines.size(), 2);
        QCOMPARE(lines.at(0), QStringLiteral("Compile failed."));
        QVERIFY(lines.at(1).contains(QStringLiteral("clang")));
        QVERIFY(lines.at(1).contains(QStringLiteral("not installed")));
        QVERIFY(!run.hasProf);
    }
};

// Creates a QCoreApplication, so the tests run without a display. The moc include after it is
// needed because the Q_OBJECT class is declared in a source file.
QTEST_GUILESS_MAIN(TestRefCompilerOpenCL)
#include "tst_refcompiler_opencl.moc"
