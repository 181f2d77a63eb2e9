// #include in GLSL and OpenCL C: the search order (the including file's folder, then the -I
// folders in order; <file> only the -I folders), the errors for what cannot be included, and how
// included files appear in the diagnostics, the .prof file and the disassembly.
#include "refcompilerrun.h"

#include <QDir>
#include <QFile>
#include <QStandardPaths>
#include <QTemporaryDir>
#include <QtTest>

#include <sys/stat.h>

namespace
{

// Writes files below root; each key is a path relative to root.
void WriteTree(const QString& root, const QMap<QString, QByteArray>& files)
{
    // Each pass makes the parent folders first, then writes one file. The QFile goes out of scope
    // at the end of the pass, which flushes and closes it, so the compiler process started later
    // sees the whole text.
    for (auto it = files.cbegin(); it != files.cend(); ++it)
    {
        const QString path = root + QLatin1Char('/') + it.key();
        // mkpath also succeeds when the folder is already there, so several files can share one,
        // as shader/math does in Library().
        QVERIFY(QDir().mkpath(QFileInfo(path).path()));
        QFile file(path);
        QVERIFY(file.open(QIODevice::WriteOnly | QIODevice::Truncate));
        // An empty value is valid: 0 bytes written equals size 0, and the file still exists.
        // lib/keep.txt in includeErrors relies on this to bring its folder into being.
        QCOMPARE(file.write(it.value()), it.value().size());
    }
}

// A shader folder with a main shader that includes two levels of library files, one of them
// from a separate library folder given with -I.
QMap<QString, QByteArray> Library()
{
    return {
        {"shader/main.frag", "#version 330\n"
                             "#include \"math/const.glsl\"\n"
                             "#include <noise/hash.glsl>\n"
                             "in vec2 uv;\n"
                             "out vec4 colour;\n"
                             "void main()\n"
                             "{\n"
                             "    float h = hash(uv);\n"
                             "    colour = vec4(h * twoPi());\n"
                             "}\n"},
        {"shader/math/const.glsl", "#include \"pi.glsl\"\n"
                                   "float twoPi() { return 2.0 * pi(); }\n"},
        {"shader/math/pi.glsl", "uniform float scale;\n"
                                "float pi() { return 3.14159 * scale; }\n"},
        {"lib/noise/hash.glsl", "float hash(vec2 p)\n"
                                "{\n"
                                "    return fract(sin(dot(p, vec2(12.9898, 78.233))) * 43758.5453);\n"
                                "}\n"},
    };
}

} // namespace

// The tests write a small source tree into a temporary folder of their own, start the compiler on
// it as a separate process and compare its printed output, exit code, profile entries and
// disassembly with the expected text. The source trees do not depend on each other, so a test can
// change its files without touching the rest.
class TestRefCompilerInclude : public QObject
{
    Q_OBJECT

private:
    // Lives as long as the test object and holds only what the compiler writes; the folder is
    // deleted with the object.
    QTemporaryDir m_dir;

    // The base path for output files, shared by all runs. It lies outside the source trees, so
    // nothing written here sits beside a shader where a quoted include would look.
    QString Base() const { return m_dir.filePath(QStringLiteral("out")); }

private slots:
    // Qt Test calls this before the other slots and skips them if it fails, so they can use Base()
    // without checking the folder again.
    void initTestCase() { QVERIFY(m_dir.isValid()); }

    // LIB in the options stands for the absolute library folder, which is known only once the test
    // has made its temporary folder.
    void twoLevelsOfLibraryFiles_data()
    {
        QTest::addColumn<QStringList>("includeOptions");
        QTest::addColumn<bool>("fromLibraryParent"); // run in the folder above lib, with a relative -I
        QTest::newRow("-I DIR") << QStringList({"-I", "LIB"}) << false;
        QTest::newRow("-IDIR") << QStringList({"-ILIB"}) << false;
        // The first folder does not exist. The search has to go on to the next one instead of
        // stopping with an error.
        QTest::newRow("a missing folder first, then the library")
            << QStringList({"-I", "LIB/missing", "-I", "LIB"}) << false;
        // The lower-case "lib" is not touched by the replacement of LIB, which is case-sensitive,
        // so it reaches the compiler as a relative path and resolves only from the folder above
        // it.
        QTest::newRow("relative -I from another working folder") << QStringList({"-I", "lib"}) << true;
    }

    void twoLevelsOfLibraryFiles()
    {
        QFETCH(QStringList, includeOptions);
        QFETCH(bool, fromLibraryParent);
        QTemporaryDir dir;
        WriteTree(dir.path(), Library());
        const QString lib = dir.filePath(QStringLiteral("lib"));
        // Works on the fetched copy, by reference: "-ILIB" becomes -I joined to the absolute path,
        // "LIB/missing" becomes a path below it, and a bare "-I" stays as it is.
        for (QString& option : includeOptions)
            option.replace(QStringLiteral("LIB"), lib);
        const QString base = Base();
        // Rows with absolute folders start in the root folder, away from the shader, so finding
        // the quoted files cannot depend on the working folder.
        const RefCompilerRun run = RunRefCompiler(RefCompilerPath(),
                                                  QStringList({dir.filePath(QStringLiteral("shader/main.frag")), base,
                                                               "-f", "-profile", "-perfsim", "-disasm"}) +
                                                      includeOptions,
                                                  base, QProcessEnvironment::systemEnvironment(),
                                                  fromLibraryParent ? dir.path() : QDir::rootPath());
        QVERIFY(run.finished);
        QVERIFY2(run.output.startsWith(QStringLiteral("Success.\n")), qPrintable(run.output));
        QCOMPARE(run.exitCode, 0);

        // Each included file is listed with the name as written and the file that was read.
        const QString shader = QDir(dir.path()).canonicalPath() + QStringLiteral("/shader/");
        // The expected path is built from the canonical folder because the compiler prints paths
        // with symbolic links resolved, and the temporary folder may be reached through one.
        QVERIFY2(run.output.contains(QStringLiteral("Included file: math/const.glsl => ") + shader +
                                     QStringLiteral("math/const.glsl\n")),
                 qPrintable(run.output));
        // The name on the left is what const.glsl wrote, "pi.glsl", without the math folder that
        // the resolved path shows.
        QVERIFY(run.output.contains(QStringLiteral("Included file: pi.glsl => ") + shader +
                                    QStringLiteral("math/pi.glsl\n")));
        QVERIFY(run.output.contains(QStringLiteral("Included file: noise/hash.glsl => ") + QDir(lib).canonicalPath() +
                                    QStringLiteral("/noise/hash.glsl\n")));

        // The included files' lines name their file; the main file's lines stay unnamed.
        QMap<QString, QMap<int, int>> own;
        // Call entries are kept apart from own costs, since they repeat cycles already booked on
        // the callee's lines.
        QMap<int, int> calls;
        for (const ProfileEntry& entry : run.ProfileEntries())
        {
            if (entry.call)
            {
                QVERIFY(entry.file.isEmpty());
                calls.insert(entry.line, entry.count);
            }
            else
            {
                own[entry.file].insert(entry.line, entry.count);
            }
        }
        // QMap returns its keys sorted, so the list is in alphabetical order with the main file's
        // empty name first, not in the order of inclusion.
        QCOMPARE(own.keys(), QStringList({"", "math/const.glsl", "noise/hash.glsl", "pi.glsl"}));
        QCOMPARE(own.value("math/const.glsl").keys(), QList<int>({2}));
        QCOMPARE(own.value("pi.glsl").keys(), QList<int>({2}));
        QCOMPARE(own.value("noise/hash.glsl").keys(), QList<int>({3}));
        // "float h = hash(uv);" only calls: it shows hash's cost for the call, marked.
        QCOMPARE(calls.keys(), QList<int>({8}));
        QCOMPARE(calls.value(8), own.value("noise/hash.glsl").value(3));
        // The shader has no branches: its cycle count is the sum of every line's own cost.
        int total = 0;
        for (const QMap<int, int>& lines : own)
            for (int count : lines)
                total += count;
        QCOMPARE(run.Statistic(kCycle), total);

        // This is the multiplication 2.0 * pi() in const.glsl; the next check finds the sin in
        // hash.glsl. The file name follows the kind of operation in the listing's comment.
        QVERIFY2(run.disasm.contains(QStringLiteral("    ; arithmetic, file: math/const.glsl\n")),
                 qPrintable(run.disasm));
        QVERIFY(run.disasm.contains(QStringLiteral("    ; transcendental, file: noise/hash.glsl\n")));
    }

    // "file" looks in the including file's folder before the -I folders; <file> only in these.
    void searchOrder_data()
    {
        QTest::addColumn<QByteArray>("directive");
        QTest::addColumn<QString>("expected");
        // common.glsl exists both beside the shader and in first, so this row fails if the -I
        // folders are searched too early.
        QTest::newRow("quoted: own folder first") << QByteArray("#include \"common.glsl\"") << "shader/common.glsl";
        // The copy beside the shader must be passed over here, although it is the nearer one.
        QTest::newRow("angled: -I folders only") << QByteArray("#include <common.glsl>") << "first/common.glsl";
        // only.glsl is in first and in second but not beside the shader, so the order of the -I
        // options decides.
        QTest::newRow("quoted, not beside: the -I folders in order")
            << QByteArray("#include \"only.glsl\"") << "first/only.glsl";
    }

    void searchOrder()
    {
        QFETCH(QByteArray, directive);
        QFETCH(QString, expected);
        QTemporaryDir dir;
        // Every candidate file has the same text, so the shader compiles whichever one is picked.
        // The path printed after "=>" is what tells them apart.
        const QByteArray body = "float f() { return 1.0; }\n";
        WriteTree(dir.path(), {{"shader/main.frag",
                                "#version 330\n" + directive + "\nout vec4 c;\nvoid main() { c = vec4(f()); }\n"},
                               {"shader/common.glsl", body},
                               {"first/common.glsl", body},
                               {"first/only.glsl", body},
                               {"second/only.glsl", body}});
        const RefCompilerRun run =
            RunRefCompiler(RefCompilerPath(), {dir.filePath("shader/main.frag"), Base(), "-f", "-I",
                                               dir.filePath("first"), "-I", dir.filePath("second")});
        QVERIFY2(run.output.startsWith(QStringLiteral("Success.\n")), qPrintable(run.output));
        QVERIFY2(run.output.contains(QStringLiteral(" => ") + QDir(dir.path()).canonicalPath() + QLatin1Char('/') +
                                     expected + QLatin1Char('\n')),
                 qPrintable(run.output));
    }

    // Two library folders each include their own "common.glsl": the second goes by its path.
    void oneNameTwoFiles()
    {
        QTemporaryDir dir;
        // Made canonical at the start, so the same string serves for writing the files and for
        // matching the paths the compiler prints.
        const QString root = QDir(dir.path()).canonicalPath();
        WriteTree(root, {{"main.frag", "#version 330\n#include \"a/x.glsl\"\n#include \"b/y.glsl\"\n"
                                       "out vec4 c;\nvoid main() { c = vec4(ax() + by()); }\n"},
                         {"a/x.glsl", "#include \"common.glsl\"\nfloat ax() { return ca(); }\n"},
                         {"a/common.glsl", "float ca() { return 1.0; }\n"},
                         {"b/y.glsl", "#include \"common.glsl\"\nfloat by() { return cb(); }\n"},
                         {"b/common.glsl", "float cb() { return 2.0; }\nfloat broken() { return nothing; }\n"}});
        const RefCompilerRun run = RunRefCompiler(RefCompilerPath(), {root + "/main.frag", Base(), "-f"});
        QVERIFY2(run.output.contains(QStringLiteral("Included file: common.glsl => %1/a/common.glsl\n").arg(root)),
                 qPrintable(run.output));
        // The name "common.glsl" is already taken by the file in a, so the full path stands on
        // both sides of the arrow.
        QVERIFY(run.output.contains(QStringLiteral("Included file: %1/b/common.glsl => %1/b/common.glsl\n").arg(root)));
        // value(0) gives an empty string when there are no diagnostics, so the comparison then
        // fails with a message instead of reading past the end of the list.
        QCOMPARE(run.DiagnosticsWithFiles().value(0), QStringLiteral("ERROR:%1/b/common.glsl:2").arg(root));
    }

    // What cannot be included is an error on the line of the directive, in the file that has it.
    void includeErrors_data()
    {
        QTest::addColumn<QString>("setup"); // "fifo" or "folder" makes pipe.glsl one
        QTest::addColumn<QByteArray>("mainText");
        // The first diagnostics in order, as severity, file and line; the main file appears as 0.
        QTest::addColumn<QStringList>("diagnostics");
        // Text that must occur somewhere in the output. DIR stands for the canonical test folder
        // and is filled in by the test.
        QTest::addColumn<QString>("message");

        // Starts with a line break, which ends the directive's line, so the expected line numbers
        // depend on each row's own text alone.
        const QByteArray tail = "\nvoid main() { gl_FragColor = vec4(1.0); }\n";
        QTest::newRow("not found names the folders searched")
            << QString() << QByteArray("#include \"nowhere.glsl\"") + tail << QStringList({"ERROR:0:1"})
            << "'#include' : file not found, searched DIR, DIR/lib for header name: nowhere.glsl";
        // DIR is absent from the folders listed, which shows that the angled form did not look
        // beside the shader.
        QTest::newRow("angled without a folder for it")
            << QString() << QByteArray("#include <nowhere.glsl>") + tail << QStringList({"ERROR:0:1"})
            << "file not found, searched DIR/lib for header name: nowhere.glsl";
        QTest::newRow("cycle") << QString() << QByteArray("#include \"a.glsl\"") + tail
                               << QStringList({"ERROR:b.glsl:1"})
                               << "'#include' : include cycle: a.glsl -> b.glsl -> a.glsl for header name: a.glsl";
        QTest::newRow("deeper than 64")
            << QString() << QByteArray("#include \"d1.glsl\"") + tail << QStringList({"ERROR:d64.glsl:1"})
            << "'#include' : includes nested deeper than 64 files for header name: d65.glsl";
        QTest::newRow("FIFO") << "fifo" << QByteArray("\n#include \"pipe.glsl\"") + tail << QStringList({"ERROR:0:2"})
                              << "'#include' : DIR/pipe.glsl is a FIFO (named pipe), not a regular file";
        QTest::newRow("folder") << "folder" << QByteArray("#include \"pipe.glsl\"") + tail << QStringList({"ERROR:0:1"})
                                << "DIR/pipe.glsl is a folder, not a regular file";
        QTest::newRow("error inside an included file")
            << QString() << QByteArray("precision mediump float;\n#include \"bad.glsl\"") + tail
            << QStringList({"ERROR:bad.glsl:3"}) << "ERROR: bad.glsl:3: 'missing' : undeclared identifier";
        QTest::newRow("user's own #extension line is accepted")
            << QString()
            << QByteArray("#extension GL_GOOGLE_include_directive : require\nprecision mediump float;\n"
                          "#include \"bad.glsl\"") +
                   tail
            << QStringList({"ERROR:bad.glsl:3"}) << "ERROR: bad.glsl:3: 'missing' : undeclared identifier";
    }

    void includeErrors()
    {
        QFETCH(QString, setup);
        QFETCH(QByteArray, mainText);
        QFETCH(QStringList, diagnostics);
        QFETCH(QString, message);
        QTemporaryDir dir;
        const QString folder = QDir(dir.path()).canonicalPath();
        // The same files are written for every row, and mainText decides which of them are
        // reached. keep.txt is there only so that the lib folder exists.
        QMap<QString, QByteArray> files{
            {"main.frag", mainText},
            {"a.glsl", "#include \"b.glsl\"\nfloat a() { return 1.0; }\n"},
            {"b.glsl", "#include \"a.glsl\"\n"},
            {"bad.glsl", "float good() { return 1.0; }\n\nfloat bad() { return missing; }\n"},
            {"lib/keep.txt", ""}};
        // Each file includes the next one. 70 files go well past the limit of 64, so d65.glsl
        // exists and the error cannot be a missing file.
        for (int i = 1; i <= 70; ++i)
            files.insert(QStringLiteral("d%1.glsl").arg(i), "#include \"d" + QByteArray::number(i + 1) + ".glsl\"\n");
        WriteTree(folder, files);
        const QString pipe = folder + QStringLiteral("/pipe.glsl");
        // pipe.glsl is made after the tree because WriteTree creates regular files only. With an
        // empty setup neither branch runs.
        if (setup == QLatin1String("fifo"))
            QCOMPARE(::mkfifo(QFile::encodeName(pipe).constData(), 0600), 0);
        else if (setup == QLatin1String("folder"))
            QVERIFY(QDir().mkpath(pipe));

        const RefCompilerRun run = RunRefCompiler(
            RefCompilerPath(), {folder + "/main.frag", Base(), "-f", "-profile", "-I", folder + "/lib"}, Base());
        QVERIFY(run.finished); // a FIFO without a writer must not hang the compiler
        QVERIFY2(run.output.startsWith(QStringLiteral("Compile failed.\n")), qPrintable(run.output));
        // Only the leading entries are compared, so a row does not have to list errors that follow
        // from the first one.
        QCOMPARE(run.DiagnosticsWithFiles().mid(0, diagnostics.size()), diagnostics);
        message.replace(QStringLiteral("DIR"), folder);
        QVERIFY2(run.output.contains(message), qPrintable(run.output));
        // The run asks for -profile, yet a failed compile must leave no .prof file behind.
        QVERIFY(!run.hasProf);
    }

    // An error inside an included file stops the compile as it stops a single file: no syntax
    // error is made up for the including file's next declaration.
    void errorInAnIncludedFileStopsAsInOneFile()
    {
        QTemporaryDir dir;
        const QString folder = QDir(dir.path()).canonicalPath();
        // The same text is used as an included file and pasted into flat.frag, so the two runs
        // differ only in the include.
        const QByteArray library = "float good() { return 1.0; }\n\nfloat bad() { return missing; }\n";
        const QByteArray after = "float later() { return 2.0; }\nvoid main() { gl_FragColor = vec4(good()); }\n";
        WriteTree(folder, {{"main.frag", "precision mediump float;\n#include \"bad.glsl\"\n" + after},
                           {"flat.frag", "precision mediump float;\n" + library + after},
                           {"bad.glsl", library}});
        const RefCompilerRun included =
            RunRefCompiler(RefCompilerPath(), {folder + "/main.frag", Base(), "-f"}, Base());
        const RefCompilerRun flat = RunRefCompiler(RefCompilerPath(), {folder + "/flat.frag", Base(), "-f"}, Base());
        QString expected = flat.output;
        expected.replace(QStringLiteral("ERROR: 0:4:"), QStringLiteral("ERROR: bad.glsl:3:"));
        QVERIFY2(flat.output.contains(QStringLiteral("ERROR: 0:4: '' : compilation terminated")),
                 qPrintable(flat.output));
        // Compared as a prefix, without the final line break, so the run with the include may
        // print more after the shared text.
        QVERIFY2(included.output.startsWith(expected.trimmed()), qPrintable(included.output));
        QVERIFY(!included.output.contains(QStringLiteral("syntax error")));
    }

    void badIncludeOption()
    {
        // -I is the last argument, so no folder follows it. The exit code for this wrong use of
        // the options is 2.
        const RefCompilerRun run =
            RunRefCompiler(RefCompilerPath(), {FixturePath(QStringLiteral("warning.frag")), Base(), "-f", "-I"});
        QVERIFY(run.output.startsWith(QStringLiteral("Compile failed.\nERROR: -I needs a folder")));
        QCOMPARE(run.exitCode, 2);
    }

    void bannerAndHelpOfferInclude()
    {
        const RefCompilerRun banner = RunRefCompiler(RefCompilerPath(), {});
        const RefCompilerRun help = RunRefCompiler(RefCompilerPath(), {QStringLiteral("-h")});
        QCOMPARE(help.exitCode, 0);
        // Running without arguments prints the same text as -h, so one check of the -I line covers
        // both.
        QCOMPARE(help.output, banner.output);
        QVERIFY(help.output.contains(QStringLiteral("\n -I DIR : search DIR for included files")));
    }

    // A kernel's own folder comes first, then the -I folders, wherever the compiler runs.
    void kernelIncludeFolders()
    {
        // A missing clang fails the test instead of skipping it, so a machine without it cannot
        // pass unnoticed.
        if (QStandardPaths::findExecutable(QStringLiteral("clang")).isEmpty())
            QFAIL("clang is needed for kernels (scripts/setup.sh installs it)");
        QTemporaryDir dir;
        // shared.h exists in inc and in bad, and the copy in bad does not compile. Success with
        // inc named first therefore proves the order, and the second run, given only bad, proves
        // that the broken copy is found and reported.
        WriteTree(dir.path(), {{"k/kernel.cl", "#include \"own.h\"\n#include <shared.h>\n"
                                               "__kernel void run(__global float* out) { out[0] = OWN + shared(); }\n"},
                               {"k/own.h", "#define OWN 1.0f\n"},
                               {"inc/shared.h", "float shared(void) { return 2.0f; }\n"},
                               {"bad/shared.h", "float shared(void) { return undeclaredThing; }\n"}});
        // Started from the folder above: clang runs in the kernel's folder, yet the relative -I
        // folders mean what they meant where the compiler was started.
        const RefCompilerRun good =
            RunRefCompiler(RefCompilerPath(), {dir.filePath("k/kernel.cl"), Base(), "-I", "inc", "-I", "bad"},
                           QString(), QProcessEnvironment::systemEnvironment(), dir.path());
        QVERIFY2(good.output.startsWith(QStringLiteral("Success.\n")), qPrintable(good.output));
        const RefCompilerRun bad =
            RunRefCompiler(RefCompilerPath(), {dir.filePath("k/kernel.cl"), Base(), "-I", dir.filePath("bad")});
        QVERIFY2(bad.output.contains(QStringLiteral("ERROR: ") + QDir(dir.filePath("bad")).canonicalPath() +
                                     QStringLiteral("/shared.h:1: use of undeclared identifier 'undeclaredThing'")),
                 qPrintable(bad.output));
    }
};

// Provides a main() with a QCoreApplication, so no display is needed. The .moc file is included
// after it because a class with Q_OBJECT that is defined in a .cpp file needs its generated code
// in the same file.
QTEST_GUILESS_MAIN(TestRefCompilerInclude)
#include "tst_refcompiler_include.moc"
