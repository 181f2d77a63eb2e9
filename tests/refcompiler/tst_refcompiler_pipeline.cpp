// The editor's own compile pipeline against the reference compiler: the probe of every catalogue
// name, and compile runs through the command-line builder and the process runner the compile
// job uses, with paths that need their quotes.
#include "refcompilerrun.h"

#include "compile/commandrunner.h"
#include "compile/compilercatalogue.h"
#include "compile/compileresult.h"

#include <QFile>
#include <QTemporaryDir>
#include <QtTest>

// Links the editor's catalogue, probe, command-line builder and process runner into the test and
// lets them drive the real compiler executables. The probe slot checks what the editor learns from
// a compiler's banner, and the compile slot follows one source from a copied input file through
// the built command line to the log and the output files. The rows of the compile slot share one
// input name and one output base, so each run clears what the next one would trip over.
class TestRefCompilerPipeline : public QObject
{
    Q_OBJECT

private:
    QTemporaryDir m_dir;

    // A folder with a blank in its name, as users' temporary folders can have.
    QString Folder() const { return m_dir.filePath(QStringLiteral("compile folder")); }

private slots:
    // The folder must exist before any compile row runs, because QFile::copy does not create
    // missing folders.
    void initTestCase()
    {
        QVERIFY(m_dir.isValid());
        QVERIFY(QDir().mkpath(Folder()));
    }

    // The row number is an index into the compiler catalogue, so these rows also fix its order:
    // moving Wren from index 3 would fail the probe.
    void probe_data()
    {
        QTest::addColumn<int>("row");
        QTest::addColumn<QString>("coreRevision");
        QTest::newRow("Orvane Lark 1") << 0 << "Lark1 rev 1";
        QTest::newRow("Orvane Lark 2") << 1 << "Lark2 rev 2";
        QTest::newRow("Orvane Lark 3") << 2 << "Lark3 rev 3";
        QTest::newRow("Orvane Wren") << 3 << "Wren rev 1";
    }

    void probe()
    {
        QFETCH(int, row);
        QFETCH(QString, coreRevision);
        const QString name = QString::fromUtf8(GetCompilerCatalogue()[uint32_t(row)].Executable.c_str());
        QString core, version;
        CORVTArray<QString> options;
        // Fills all three results from one run of the compiler; they mean something only when it
        // returns true.
        QVERIFY(ProbeCompiler(RefCompilerPath(name), core, version, options));
        QCOMPARE(core, coreRevision);
        QCOMPARE(version, QStringLiteral("12.0.0"));
        // The controller announces each probeable option the banner lists.
        for (uint32_t flag :
             {uint32_t(eCompileFlagProfile), uint32_t(eCompileFlagPerfSim), uint32_t(eCompileFlagDisasm)})
        {
            const QString option = QString::fromUtf8(GetCompileOptionMap().at(flag).c_str());
            QVERIFY2(options.Contains(option), qPrintable(option));
        }
        // The six switches and -I.
        QCOMPARE(options.GetSize(), 7u);
        QVERIFY(options.Contains(QStringLiteral("I")));
    }

    // A stage of 0 marks a kernel, which is compiled without a stage switch. The diagnostics are
    // given with their full "ERROR: 0:line:" prefix, because that is the form in the log.
    void compileThroughTheRunner_data()
    {
        QTest::addColumn<QString>("fixture");
        QTest::addColumn<uint>("stage");
        QTest::addColumn<QString>("marker");
        QTest::addColumn<QString>("diagnostic");
        QTest::newRow("fragment shader") << "es100_texture.frag" << uint(eCompileFlagFragment) << "Success.\n"
                                         << QString();
        QTest::newRow("undeclared name") << "error_undeclared.frag" << uint(eCompileFlagFragment) << "Compile failed.\n"
                                         << "ERROR: 0:6: 'brightness' : undeclared identifier";
        QTest::newRow("vertex shader") << "es300_plain.vert" << uint(eCompileFlagVertex) << "Success.\n" << QString();
        QTest::newRow("kernel, no stage switch") << "kernel_image.cl" << 0u << "Success.\n" << QString();
        QTest::newRow("kernel error") << "kernel_undeclared.cl" << 0u << "Compile failed.\n"
                                      << "ERROR: 0:5: use of undeclared identifier 'missingValue'";
    }

    void compileThroughTheRunner()
    {
        QFETCH(QString, fixture);
        QFETCH(uint, stage);
        QFETCH(QString, marker);
        QFETCH(QString, diagnostic);

        // The job writes the text to "<panel id>.tmp" and hands "<panel id>" as the output base.
        const QString input = Folder() + QStringLiteral("/1234.tmp");
        const QString base = Folder() + QStringLiteral("/1234");
        // QFile::copy refuses to overwrite, so the copy left by the previous row has to go first.
        // The result is ignored, as the first row has nothing to remove.
        QFile::remove(input);
        QVERIFY(QFile::copy(FixturePath(fixture), input));
        // For a kernel the stage adds no bit, leaving just the three output switches.
        const uint32_t flags = stage | eCompileFlagProfile | eCompileFlagPerfSim | eCompileFlagDisasm;
        // The command is a single string here, and both file paths hold the blank of "compile
        // folder", so the run works only if the builder's quoting and the runner's splitting
        // agree.
        const CORVTString commandLine = BuildCommandLine(CORVTString(RefCompilerPath().toUtf8().constData()),
                                                         CORVTString(input.toUtf8().constData()),
                                                         CORVTString(base.toUtf8().constData()), flags, false);
        CCommandRunner runner;
        runner.SetTimeout(60000);
        CORVTString output;
        // Expected for the failing rows too: the runner reports that the process ran, while the
        // marker at the start of the log tells whether the source compiled.
        QCOMPARE(runner.RunCommandLine(commandLine, output), eCompileSuccess);
        const QString text = QString::fromLocal8Bit(output.c_str());
        QVERIFY2(text.startsWith(marker), qPrintable(text));
        if (!diagnostic.isEmpty())
            QVERIFY2(text.contains(diagnostic), qPrintable(text));
        const bool success = marker == QStringLiteral("Success.\n");
        // Both files must exist after a successful compile and must be absent after a failed one.
        QCOMPARE(QFile::exists(base + QStringLiteral(".prof")), success);
        QCOMPARE(QFile::exists(base + QStringLiteral(".disasm")), success);
        QCOMPARE(text.contains(QStringLiteral("Performance estimate")), success);
        // The output base is the same for every row. Files left by "fragment shader" would make
        // the next row, "undeclared name", see outputs that a failed compile must not have.
        QFile::remove(base + QStringLiteral(".prof"));
        QFile::remove(base + QStringLiteral(".disasm"));
    }

    void bannerRunAlone()
    {
        // The job runs the compiler path alone after every shader to read the banner.
        CCommandRunner runner;
        runner.SetTimeout(10000);
        CORVTString output;
        // Passes the path as a list of arguments, so no command line is built or quoted. A run
        // without a source file must still count as a success.
        QCOMPARE(runner.RunArguments({RefCompilerPath(QStringLiteral("glslcompiler_wren"))}, output), eCompileSuccess);
        QString core, version;
        CORVTArray<QString> options;
        QVERIFY(ParseCompilerBanner(QString::fromLocal8Bit(output.c_str()), core, version, options));
        // The same text that the probe expects for catalogue row 3, here read by parsing the
        // output directly.
        QCOMPARE(core, QStringLiteral("Wren rev 1"));
    }
};

// No window is needed, so the test starts with a QCoreApplication.
QTEST_GUILESS_MAIN(TestRefCompilerPipeline)
#include "tst_refcompiler_pipeline.moc"
