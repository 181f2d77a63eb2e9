// The reference compiler at the edges of what a shader can ask: call chains thousands of calls
// deep (compiled in linear time, with glslang's own link diagnostics), arrays whose register count
// does not fit an int, #includes of things that are not regular files, and a clang child that
// must not outlive the compiler.
#include "refcompilerrun.h"

#include <QDir>
#include <QFile>
#include <QProcess>
#include <QScopeGuard>
#include <QStandardPaths>
#include <QTemporaryDir>
#include <QtTest>

#include <csignal>
#include <sys/stat.h>
#include <unistd.h>

namespace
{

// main calls f<depth-1>, which calls f<depth-2>, ... f0; with recursive, f0 calls f<depth-1> again.
QByteArray CallChain(int depth, bool recursive)
{
    QByteArray text = "precision mediump float;\nvarying vec2 vUV;\n";
    const QByteArray last = QByteArray::number(depth - 1);
    if (recursive)
        text += "float f" + last + "(float x);\nfloat f0(float x) { return f" + last + "(x) + 1.0; }\n";
    else
        text += "float f0(float x) { return x * 0.5 + 1.0; }\n";
    for (int i = 1; i < depth; ++i)
        text += "float f" + QByteArray::number(i) + "(float x) { return f" + QByteArray::number(i - 1) +
                "(x) * 0.5 + 1.0; }\n";
    text += "void main() { gl_FragColor = vec4(f" + last + "(vUV.x)); }\n";
    return text;
}

bool WriteFile(const QString& path, const QByteArray& data)
{
    QFile file(path);
    return file.open(QIODevice::WriteOnly | QIODevice::Truncate) && file.write(data) == data.size();
}

// What follows the "Success." or "Compile failed." marker.
QString Log(const QString& output)
{
    const int end = output.indexOf(QLatin1Char('\n'));
    return end < 0 ? QString() : output.mid(end + 1);
}

// glslangValidator's log of a compile and link, without the file name it prints first.
QString GlslangLog(const QString& path)
{
    QProcess process;
    process.setProcessChannelMode(QProcess::MergedChannels);
    process.start(QStringLiteral("glslangValidator"),
                  {QStringLiteral("-l"), QStringLiteral("-S"), QStringLiteral("frag"), path});
    if (!process.waitForFinished(60000))
        return QStringLiteral("glslangValidator did not finish");
    QString log = QString::fromLocal8Bit(process.readAll());
    log = Log(log);
    while (log.endsWith(QStringLiteral("\n\n")))
        log.chop(1);
    return log;
}

struct ProcessInfo
{
    pid_t pid = 0;
    pid_t parent = 0;
    pid_t group = 0;
    char state = '?';
};

// /proc/<pid>/stat of one process; false when it is gone.
bool ReadProcess(pid_t pid, ProcessInfo& info)
{
    QFile file(QStringLiteral("/proc/%1/stat").arg(pid));
    if (!file.open(QIODevice::ReadOnly))
        return false;
    const QByteArray text = file.readAll();
    // e.g. "4242 (clang) S 4241 4242 ..." - the name may hold blanks, so read after the last ')'.
    const int close = text.lastIndexOf(')');
    if (close < 0)
        return false;
    const QList<QByteArray> fields = text.mid(close + 2).split(' ');
    if (fields.size() < 3 || fields[0].isEmpty())
        return false;
    info.pid = pid;
    info.state = fields[0].at(0);
    info.parent = fields[1].toInt();
    info.group = fields[2].toInt();
    return true;
}

// A live (not zombie) child of parent, 0 when it has none.
ProcessInfo ChildOf(pid_t parent)
{
    const QStringList entries = QDir(QStringLiteral("/proc")).entryList(QDir::Dirs | QDir::NoDotAndDotDot);
    for (const QString& entry : entries)
    {
        bool number = false;
        const pid_t pid = entry.toInt(&number);
        ProcessInfo info;
        if (number && ReadProcess(pid, info) && info.parent == parent && info.state != 'Z')
            return info;
    }
    return {};
}

bool Alive(pid_t pid)
{
    ProcessInfo info;
    return ReadProcess(pid, info) && info.state != 'Z';
}

} // namespace

class TestRefCompilerLimits : public QObject
{
    Q_OBJECT

private:
    QTemporaryDir m_dir;

private slots:
    void initTestCase()
    {
        QVERIFY(m_dir.isValid());
        QVERIFY2(!QStandardPaths::findExecutable(QStringLiteral("glslangValidator")).isEmpty(),
                 "glslangValidator (glslang-tools) is the oracle of the link diagnostics");
    }

    // Deep chains compile (no stack overflow, no time-out) with the figures of an inlined chain,
    // and a recursive chain is still reported in glslang's words.
    void deepCallChains_data()
    {
        QTest::addColumn<int>("depth");
        QTest::addColumn<bool>("recursive");
        for (int depth : {3000, 6000, 12000})
        {
            QTest::addRow("chain %d", depth) << depth << false;
            QTest::addRow("recursive chain %d", depth) << depth << true;
        }
    }

    void deepCallChains()
    {
        QFETCH(int, depth);
        QFETCH(bool, recursive);
        const QString path = m_dir.filePath(QStringLiteral("chain.frag"));
        const QString base = m_dir.filePath(QStringLiteral("chain"));
        QVERIFY(WriteFile(path, CallChain(depth, recursive)));
        const RefCompilerRun run = RunRefCompiler(RefCompilerPath(),
                                                  {path, base, QStringLiteral("-f"), QStringLiteral("-profile"),
                                                   QStringLiteral("-perfsim"), QStringLiteral("-disasm")},
                                                  base);
        QVERIFY2(run.finished, qPrintable(run.output.left(2000)));
        if (recursive)
        {
            QCOMPARE(run.exitCode, 1);
            QCOMPARE(run.output, QStringLiteral("Compile failed.\n"
                                                "ERROR: Linking fragment stage: Recursion detected:\n"
                                                "    f%1(f1; calling f%2(f1;\n")
                                     .arg(depth - 1)
                                     .arg(depth - 2));
            if (depth == 3000)
                QCOMPARE(Log(run.output), GlslangLog(path));
            return;
        }
        QCOMPARE(run.exitCode, 0);
        QVERIFY(run.output.startsWith(QStringLiteral("Success.\n")));
        // Every function costs a multiply-add and the move of its result, once per call;
        // each level keeps its argument and result live across the call below it.
        QCOMPARE(run.Statistic(kCycle), 3 * depth + 4);
        QCOMPARE(run.Statistic(kTemporaries), 2 * depth + 1);
        QCOMPARE(run.PellInstructions(), 3 * depth + 1);
        const QMap<int, int> lines = run.ProfileLines();
        QCOMPARE(lines.value(3), 3);
        QCOMPARE(lines.value(depth + 2), 3);
    }

    // Call graphs with cycles, missing bodies and no entry point: the same log as glslang's link
    // gives; a clean graph keeps its figures and drops the uncalled function.
    void callGraphDiagnostics_data()
    {
        QTest::addColumn<QString>("fixture");
        QTest::newRow("several cycles, dead recursion, missing body") << "callgraph_recursion.frag";
        QTest::newRow("cycle without entry point") << "callgraph_no_entry.frag";
        QTest::newRow("missing body only") << "callgraph_missing_body.frag";
    }

    void callGraphDiagnostics()
    {
        QFETCH(QString, fixture);
        const RefCompilerRun run =
            RunRefCompiler(RefCompilerPath(), {FixturePath(fixture), m_dir.filePath("out"), QStringLiteral("-f")});
        QVERIFY(run.finished);
        QCOMPARE(run.exitCode, 1);
        QVERIFY(run.output.startsWith(QStringLiteral("Compile failed.\n")));
        QCOMPARE(Log(run.output), GlslangLog(FixturePath(fixture)));
    }

    void callGraphClean()
    {
        const QString base = m_dir.filePath(QStringLiteral("clean"));
        const RefCompilerRun run =
            RunRefCompiler(RefCompilerPath(),
                           {FixturePath(QStringLiteral("callgraph_clean.frag")), base, QStringLiteral("-f"),
                            QStringLiteral("-profile"), QStringLiteral("-perfsim"), QStringLiteral("-disasm")},
                           base);
        QVERIFY(run.finished);
        QCOMPARE(run.exitCode, 0);
        // leaf: sin 4 + mul 1 + result 1, called 13 times (4 per mid, mid 3 times, side once).
        const QMap<int, int> expected{{3, 78}, {5, 93}, {6, 8}, {7, 5}};
        QCOMPARE(run.ProfileLines(), expected);
        QCOMPARE(run.PellInstructions(), 20);
        QCOMPARE(run.Statistic(kAverage), 152);
        QCOMPARE(run.Statistic(kWorst), 184);
        QCOMPARE(run.Statistic(kTemporaries), 10);
        QVERIFY(run.disasm.contains(QStringLiteral("function leaf:")));
        QVERIFY(!run.disasm.contains(QStringLiteral("unused")));
    }

    // Register counts of arrays too big for an int saturate at the largest int instead of
    // wrapping around to a small or negative figure.
    void hugeArrays_data()
    {
        QTest::addColumn<QString>("declarations");
        QTest::addColumn<QString>("body");
        QTest::addColumn<int>("registers");
        QTest::newRow("float[2147483647]") << "float a[2147483647];"
                                           << "a[1] = vUV.x; gl_FragColor = vec4(a[1]);" << 536870912;
        QTest::newRow("vec4[2147483647]") << "vec4 a[2147483647];"
                                          << "a[1] = vec4(vUV.x); gl_FragColor = a[1];" << 2147483647;
        QTest::newRow("mat4[2147483647]") << "mat4 a[2147483647];"
                                          << "a[1] = mat4(vUV.x); gl_FragColor = a[1][0];" << 2147483647;
        QTest::newRow("two arrays that only overflow together")
            << "float a[2147483647]; float b[2147483647]; float c[2147483647]; float d[2147483647]; "
               "float e[2147483647];"
            << "a[1] = vUV.x; b[1] = a[1]; c[1] = b[1]; d[1] = c[1]; e[1] = d[1]; "
               "gl_FragColor = vec4(a[1] + b[1] + c[1] + d[1] + e[1]);"
            << 2147483647;
    }

    void hugeArrays()
    {
        QFETCH(QString, declarations);
        QFETCH(QString, body);
        QFETCH(int, registers);
        const QString path = m_dir.filePath(QStringLiteral("huge.frag"));
        const QString base = m_dir.filePath(QStringLiteral("huge"));
        QVERIFY(WriteFile(path, QStringLiteral("precision mediump float;\nvarying vec2 vUV;\n%1\nvoid main() { %2 }\n")
                                    .arg(declarations, body)
                                    .toUtf8()));
        const RefCompilerRun run = RunRefCompiler(
            RefCompilerPath(),
            {path, base, QStringLiteral("-f"), QStringLiteral("-profile"), QStringLiteral("-perfsim")}, base);
        QVERIFY(run.finished);
        QCOMPARE(run.exitCode, 0);
        QCOMPARE(run.Statistic(kTemporaries), registers);
        QVERIFY(run.Statistic(kCycle) > 0);
        for (int cycles : run.ProfileLines())
            QVERIFY(cycles >= 0);
    }

    // An #include of anything but a regular file is refused before clang opens it: a FIFO
    // would block clang until a writer comes, a device would never end.
    void includesOfNonFiles_data()
    {
        QTest::addColumn<QString>("include");
        QTest::addColumn<QString>("expected"); // %1 is the kernel's folder
        QTest::newRow("FIFO") << "\"pipe.h\""
                              << "ERROR: 0:2: #include \"pipe.h\" names %1/pipe.h, a FIFO (named pipe); only "
                                 "regular files can be included\n";
        QTest::newRow("FIFO, angled") << "<pipe.h>"
                                      << "ERROR: 0:2: #include <pipe.h> names %1/pipe.h, a FIFO (named pipe); only "
                                         "regular files can be included\n";
        QTest::newRow("folder") << "\"folder\""
                                << "ERROR: 0:2: #include \"folder\" names %1/folder, a folder; only regular files "
                                   "can be included\n";
        QTest::newRow("device") << "\"/dev/zero\""
                                << "ERROR: 0:2: #include \"/dev/zero\" names /dev/zero, a device; only regular "
                                   "files can be included\n";
        QTest::newRow("FIFO through a header")
            << "\"nested.h\""
            << "ERROR: %1/nested.h:2: #include \"pipe.h\" names %1/pipe.h, a FIFO (named pipe); only regular files "
               "can be included\n";
        QTest::newRow("FIFO behind a continued line") << "\\\n  \"pipe.h\""
                                                      << "ERROR: 0:2: #include \"pipe.h\" names %1/pipe.h, a FIFO "
                                                         "(named pipe); only regular files can be included\n";
    }

    void includesOfNonFiles()
    {
        QFETCH(QString, include);
        QFETCH(QString, expected);
        QTemporaryDir folder; // private: the FIFO is nobody else's
        QVERIFY(folder.isValid());
        const QString dir = QDir(folder.path()).canonicalPath();
        QCOMPARE(::mkfifo(QFile::encodeName(dir + QStringLiteral("/pipe.h")).constData(), 0600), 0);
        QVERIFY(QDir(dir).mkdir(QStringLiteral("folder")));
        QVERIFY(WriteFile(dir + QStringLiteral("/nested.h"), "#define NESTED 1\n#include \"pipe.h\"\n"));
        const QString kernel = dir + QStringLiteral("/kernel.cl");
        QVERIFY(WriteFile(kernel, QStringLiteral("// a kernel\n#include %1\n"
                                                 "__kernel void k(__global float* o) { o[0] = 1.0f; }\n")
                                      .arg(include)
                                      .toUtf8()));
        const RefCompilerRun run = RunRefCompiler(RefCompilerPath(), {kernel, dir + QStringLiteral("/out")});
        QVERIFY(run.finished);
        QCOMPARE(run.exitCode, 1);
        QCOMPARE(run.output,
                 QStringLiteral("Compile failed.\n") + QString(expected).replace(QStringLiteral("%1"), dir));
    }

    // Headers that are regular files, and the same names inside comments, still compile.
    void includesOfFiles()
    {
        if (QStandardPaths::findExecutable(QStringLiteral("clang")).isEmpty())
            QSKIP("clang compiles the kernels; scripts/setup.sh installs it");
        QTemporaryDir folder;
        QVERIFY(folder.isValid());
        const QString dir = folder.path();
        QCOMPARE(::mkfifo(QFile::encodeName(dir + QStringLiteral("/pipe.h")).constData(), 0600), 0);
        QVERIFY(WriteFile(dir + QStringLiteral("/scale.h"), "#define SCALE 2.0f\n"));
        const QString kernel = dir + QStringLiteral("/kernel.cl");
        QVERIFY(WriteFile(kernel, "// #include \"pipe.h\"\n/* #include \"pipe.h\" */\n#include \"scale.h\"\n"
                                  "__kernel void k(__global float* o) { o[0] = SCALE; }\n"));
        const RefCompilerRun run = RunRefCompiler(RefCompilerPath(), {kernel, dir + QStringLiteral("/out")});
        QVERIFY(run.finished);
        QCOMPARE(run.output, QStringLiteral("Success.\n"));
        QCOMPARE(run.exitCode, 0);
    }

    // The compiler's clang runs in a group of its own and ends with the compiler: after SIGKILL
    // of the compiler, or of the compiler's whole process group, no clang is left. A stand-in
    // "clang" first on PATH keeps the child busy until then.
    void clangEndsWithTheCompiler_data()
    {
        QTest::addColumn<bool>("wholeGroup");
        QTest::newRow("SIGKILL of the compiler") << false;
        QTest::newRow("SIGKILL of its process group") << true;
    }

    void clangEndsWithTheCompiler()
    {
        QFETCH(bool, wholeGroup);
        QTemporaryDir folder;
        QVERIFY(folder.isValid());
        const QString dir = folder.path();
        const QString fake = dir + QStringLiteral("/clang");
        QVERIFY(WriteFile(fake, "#!/bin/sh\nexec sleep 300\n"));
        QVERIFY(QFile::setPermissions(fake, QFile::ReadOwner | QFile::WriteOwner | QFile::ExeOwner));
        const QString kernel = dir + QStringLiteral("/kernel.cl");
        QVERIFY(WriteFile(kernel, "__kernel void k(__global float* o) { o[0] = 1.0f; }\n"));

        QProcess compiler;
        QProcessEnvironment environment = QProcessEnvironment::systemEnvironment();
        environment.insert(QStringLiteral("PATH"), dir + QLatin1Char(':') + environment.value(QStringLiteral("PATH")));
        compiler.setProcessEnvironment(environment);
        // A group of its own, so that killing it leaves this test alone.
        compiler.setChildProcessModifier([] { ::setpgid(0, 0); });
        compiler.start(RefCompilerPath(), {kernel, dir + QStringLiteral("/out")});
        QVERIFY(compiler.waitForStarted(10000));
        const pid_t compilerPid = static_cast<pid_t>(compiler.processId());

        ProcessInfo child;
        // Never leave the child behind, even when the test fails.
        const auto cleanup = qScopeGuard([&child] {
            if (child.pid > 0 && Alive(child.pid))
                ::kill(child.pid, SIGKILL);
        });
        QTRY_VERIFY_WITH_TIMEOUT((child = ChildOf(compilerPid)).pid != 0, 20000);
        // The child is the stand-in once it has exec'd; its group is its own, not the compiler's.
        QTRY_VERIFY_WITH_TIMEOUT(QFile::symLinkTarget(QStringLiteral("/proc/%1/exe").arg(child.pid)).endsWith("sleep"),
                                 20000);
        QVERIFY(ReadProcess(child.pid, child));
        QCOMPARE(child.group, child.pid);
        QCOMPARE(child.group == compilerPid, false);

        QCOMPARE(::kill(wholeGroup ? -compilerPid : compilerPid, SIGKILL), 0);
        QVERIFY(compiler.waitForFinished(10000));
        QCOMPARE(compiler.exitStatus(), QProcess::CrashExit);
        QTRY_VERIFY_WITH_TIMEOUT(!Alive(child.pid), 10000);
    }
};

QTEST_GUILESS_MAIN(TestRefCompilerLimits)
#include "tst_refcompiler_limits.moc"
