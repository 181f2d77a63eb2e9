// The compile job against the scripted compiler: command lines, status rules, log lines with
// shifted line numbers, profile, disassembly and performance figures, effect files shader by
// shader, custom command lines, cancelling and the temporary files.

#include <QDir>
#include <QFileInfo>
#include <QPointer>
#include <QSignalSpy>
#include <QTemporaryDir>
#include <QTest>
#include <QThread>

#include <sys/stat.h>

#include "compile/commandrunner.h"
#include "compile/compiler.h"
#include "compiletestsupport.h"
#include "core/messagetable.h"

namespace
{
// The value has letters among its hex digits and needs more than 16 bits, so a job that wrote the
// id in hex or cut it short would give a name other than kPanelBase.
const CORVTHash kPanel(0x1234ABCDu);
// The jobs name their temporary files after the panel's id in decimal: the compiler's input is
// this base plus ".tmp", and the output base is the bare number. Change it together with kPanel.
const QString kPanelBase = QStringLiteral("305441741"); // 0x1234ABCD as "%u"

// Records what one job's signals brought. The counters are kept apart so that a test can tell a
// delivered result, a cancelled job and a job that stayed silent from one another.
struct SRun
{
    int iCompiled = 0;
    int iFinished = 0;
    int iFinishedCancelled = 0;
    SCompileResult Result;
    // The second argument of OnCompile(), which comes back unchanged with the result.
    uint uiKey = 0;
};

// Latin-1 turns every byte into one character, so a byte outside ASCII still shows up in a failed
// comparison instead of becoming a decoding error.
QString LogText(const SCompileResult& Result)
{
    return QString::fromLatin1(Result.Output.c_str());
}

QList<int> Cycles(const SCompileResult& Result)
{
    QList<int> List;
    for (uint32_t i = 0; i < Result.LineCycles.size(); ++i)
        List.append(Result.LineCycles[i]);
    return List;
}

// Paths go in as local 8-bit text; PrivateFolder() uses the reverse conversion on the way back.
CORVTString Eight(const QString& Text)
{
    return CORVTString(Text.toLocal8Bit().constData());
}
} // namespace

// Qt Test calls the slots in the order they are declared, on one object, so the temporary folder
// and the compiler's kept banner carry over from test to test. The log does not: init() removes
// it.
class TestCompileJob : public QObject
{
    Q_OBJECT

    QTemporaryDir m_Work;
    // The scripted compiler writes its runs here, having found the path in ORV_SCRIPTED_LOG;
    // Runs() and LoggedPids() read it back.
    QString m_Log;
    QString m_TempBase;

    // The private folder the jobs of this process use inside m_TempBase.
    QString PrivateFolder()
    {
        CORVTString Folder, Error;
        // An empty string stands for failure; the error text is not passed on.
        if (!GetPrivateTempDirectory(Eight(m_TempBase), Folder, Error))
            return QString();
        return QString::fromLocal8Bit(Folder.c_str());
    }

    // Points the job at the scripted compiler and m_TempBase and ties its signals to Run. A test
    // that needs another path sets it after this call. The lambdas hold Run by reference, so Run
    // has to outlive the job. They run in the thread of this test object: directly during
    // OnCompile() when the job lives there too, queued when it was moved to another thread.
    void Prepare(CCompiler& Job, SRun& Run)
    {
        Job.SetCompilerPath(Eight(ScriptedCompilerPath()));
        Job.SetTempDirectory(Eight(m_TempBase));
        connect(&Job, &CCompiler::PanelCompiled, this, [&Run](CORVTHash PanelID, uint Key, SCompileResult Result) {
            // On a mismatch QCOMPARE returns from the lambda alone. The test is marked as failed
            // and iCompiled stays as it was, so the count checked later fails too.
            QCOMPARE(uint32_t(PanelID), uint32_t(kPanel));
            ++Run.iCompiled;
            Run.uiKey = Key;
            Run.Result = Result;
        });
        // FinishedCompile has two overloads: the one with arguments ends a compile that ran its
        // course or could not start, the one without arguments ends a cancelled one. qOverload
        // picks between them.
        connect(&Job, qOverload<CORVTHash, uint>(&CCompiler::FinishedCompile), this,
                [&Run](CORVTHash, uint) { ++Run.iFinished; });
        connect(&Job, qOverload<>(&CCompiler::FinishedCompile), this, [&Run] { ++Run.iFinishedCancelled; });
    }

    // Runs one job from start to end in the calling thread. The signals have been handled by the
    // time OnCompile() returns, so Run is complete without waiting for an event loop. An empty
    // CommandLine leaves the job to build its own from the type and the flags.
    SRun Compile(const QString& Text, EShaderDocType eType, uint uiFlags, const QByteArray& CommandLine = QByteArray())
    {
        // Declared before the job and so destroyed after it, because the connected lambdas refer
        // to it.
        SRun Run;
        CCompiler Job;
        Prepare(Job, Run);
        if (!CommandLine.isEmpty())
            Job.SetCommandLine(CORVTString(CommandLine.constData()));
        Job.OnCompile(kPanel, 7, Text, eType, uiFlags);
        return Run;
    }

    // One entry for each logged start of the compiler, oldest first, holding the arguments without
    // the program's own path.
    QList<QStringList> Runs() { return LoggedArguments(m_Log); }
    // The compiler runs without the banner reads (a run without arguments), which are kept per
    // compiler file and so happen once per test program.
    static QList<QStringList> CompileRunsOnly(const QList<QStringList>& Logged)
    {
        QList<QStringList> Compiles;
        for (const QStringList& Run : Logged)
            if (!Run.isEmpty())
                Compiles.append(Run);
        return Compiles;
    }

    // Hidden entries and folders are listed too, so a stray dot file also counts as left over. An
    // empty list means the job cleaned up after itself.
    QStringList LeftOverFiles()
    {
        return QDir(PrivateFolder()).entryList(QDir::AllEntries | QDir::Hidden | QDir::NoDotAndDotDot);
    }

private slots:
    void initTestCase()
    {
        QVERIFY(m_Work.isValid());
        m_TempBase = m_Work.filePath(QStringLiteral("temp"));
        QVERIFY(QDir().mkpath(m_TempBase));
        m_Log = m_Work.filePath(QStringLiteral("compiler.log"));
        // The compiler is a child process and inherits the variable. It stays set for the whole
        // program until cleanupTestCase() removes it.
        qputenv("ORV_SCRIPTED_LOG", QFile::encodeName(m_Log));
    }

    // Called before each test function and before each data row, so index 0 of Runs() belongs to
    // the row at hand.
    void init() { QFile::remove(m_Log); }

    void fragmentShaderCompiles()
    {
        const QString Text = QStringLiteral("precision mediump float;\n"
                                            "void main()\n"
                                            "{\n"
                                            "    #pragma script perf cycles=12 regs=3 attrs=1 tex=2\n"
                                            "    #pragma script echo extra compiler text\n"
                                            "    gl_FragColor = vec4(1.0);\n"
                                            "}\n");
        const SRun Run =
            Compile(Text, eDocGLSLESFragment, eCompileFlagProfile | eCompileFlagPerfSim | eCompileFlagDisasm);
        QCOMPARE(Run.iCompiled, 1);
        QCOMPARE(Run.iFinished, 1);
        QCOMPARE(Run.iFinishedCancelled, 0);
        QCOMPARE(Run.uiKey, 7u);
        const SCompileResult& Result = Run.Result;
        QCOMPARE(Result.Status, eCompileSuccess);

        // The compile run with the quoted paths and the switches in flag order, then the banner run.
        const QString Base = QDir(PrivateFolder()).filePath(kPanelBase);
        const QList<QStringList> Logged = Runs();
        // Two runs are expected because this is the first test to start the compiler and its
        // banner is not known yet. A compiling test placed before this one would take the banner
        // run away and leave one.
        QCOMPARE(Logged.size(), 2);
        QCOMPARE(Logged[0], (QStringList{Base + ".tmp", Base, "-f", "-profile", "-perfsim", "-disasm"}));
        QCOMPARE(Logged[1], QStringList());

        QCOMPARE(LogText(Result), QStringLiteral("Fragment Shader: Compile succeeded.\n"
                                                 "extra compiler text\n"
                                                 "Performance estimate\n"
                                                 "Cycle count:                12\n"
                                                 "Temporary registers used:   3\n"
                                                 "Primary attributes used:    1\n"
                                                 "Non-dependent texture reads:2\n"));
        // The name and the version come from the banner, not from the output of the compile.
        QCOMPARE(QByteArray(Result.Compiler.c_str()), QByteArray("Scripted1"));
        QCOMPARE(QByteArray(Result.Version.c_str()), QByteArray("scripted_1.0@42"));

        QCOMPARE(Result.Profiles.size(), 1u);
        const SCompileResult::SProfile& Profile = Result.Profiles[0];
        QCOMPARE(QByteArray(Profile.Name.c_str()), QByteArray("Fragment Shader"));
        QCOMPARE(Profile.EmulatedCycles, 12.0f);
        // -1 means that the figure was not reported: the directive gave a single cycle count and
        // no worst case.
        QCOMPARE(Profile.EmulatedCyclesWorst, -1.0f);
        QCOMPARE(Profile.TemporaryRegisters, 3);
        QCOMPARE(Profile.PrimaryAttributes, 1);
        QCOMPARE(Profile.NonDependentTextureReads, 2);
        QVERIFY(QByteArray(Profile.Disassembly.c_str()).startsWith("; scripted disassembly\n"));

        // The scripted compiler counts 1 + (length of the trimmed line % 5) for every non-blank line.
        QList<int> Expected;
        // The directive lines count like any other. "void main()" has 11 characters and gives 1 +
        // 11 % 5 = 2; "{" gives 1 + 1 % 5 = 2. The text holds no blank line, so skipping empty
        // parts drops just the piece after the last line feed and entry i remains line i + 1.
        for (const QString& Line : Text.split(QLatin1Char('\n'), Qt::SkipEmptyParts))
            Expected.append(1 + int(Line.trimmed().size()) % 5);
        QCOMPARE(Expected.size(), 7);
        QCOMPARE(Cycles(Result), Expected);
        int iTotal = 0;
        for (int iCount : Expected)
            iTotal += iCount;
        QCOMPARE(Profile.PerLineCycleTotal, iTotal);
        // Equal to the line total here because the text has no pell directive; profileEntries()
        // shows that the two are separate figures.
        QCOMPARE(Profile.PellInstructions, iTotal);

        // Nothing of the run is left: input, profile and disassembly files are gone.
        QCOMPARE(LeftOverFiles(), QStringList());
        struct stat Info;
        // st_mode also holds the file type, which the mask removes. 0700 gives access to the owner
        // alone.
        QCOMPARE(stat(QFile::encodeName(PrivateFolder()).constData(), &Info), 0);
        QCOMPARE(Info.st_mode & 0777, mode_t(0700));
    }

    // An empty Stage means that no stage switch is expected. An empty Name means a log line that
    // begins with the colon.
    void stageAndName_data()
    {
        QTest::addColumn<uint>("Type");
        QTest::addColumn<QString>("Stage");
        QTest::addColumn<QString>("Name");
        QTest::newRow("GLSL ES vertex") << uint(eDocGLSLESVertex) << "-v"
                                        << "Vertex Shader";
        QTest::newRow("GLSL ES fragment") << uint(eDocGLSLESFragment) << "-f"
                                          << "Fragment Shader";
        QTest::newRow("GLSL vertex") << uint(eDocGLSLVertex) << "-v"
                                     << "Vertex Shader";
        QTest::newRow("GLSL fragment") << uint(eDocGLSLFragment) << "-f"
                                       << "Fragment Shader";
        QTest::newRow("OpenCL kernel") << uint(eDocOpenCLKernel) << ""
                                       << "Kernel";
        QTest::newRow("plain text") << uint(eDocPlainText) << ""
                                    << "";
        QTest::newRow("HLSL pixel shader") << uint(eDocHLSLFragment) << ""
                                           << "";
    }
    void stageAndName()
    {
        QFETCH(uint, Type);
        QFETCH(QString, Stage);
        QFETCH(QString, Name);
        const SRun Run = Compile(QStringLiteral("void main() {}\n"), EShaderDocType(Type), eCompileFlagNoWarn);
        QCOMPARE(Run.iCompiled, 1);
        QStringList Expected{QDir(PrivateFolder()).filePath(kPanelBase) + ".tmp",
                             QDir(PrivateFolder()).filePath(kPanelBase)};
        // The stage switch stands between the two paths and the remaining switches. Without one,
        // "-nowarn" follows the output base directly.
        if (!Stage.isEmpty())
            Expected << Stage;
        Expected << "-nowarn";
        // value(0) gives an empty list when nothing was logged, so a compiler that did not start
        // shows as a failed comparison and not as an index out of range.
        QCOMPARE(Runs().value(0), Expected);
        QCOMPARE(LogText(Run.Result), Name + QStringLiteral(": Compile succeeded.\n"));
        QCOMPARE(QByteArray(Run.Result.Profiles[0].Name.c_str()), Name.toLatin1());
    }

    // An empty Compiler or TempBase leaves what Prepare() has set. A compiler that ran and refused
    // the source gives eCompileFailed, with the shader's name before the text. A job that could
    // not start it gives eCompileNotRun, and its log is the message alone.
    void failures_data()
    {
        QTest::addColumn<QString>("Text");
        QTest::addColumn<QString>("Compiler");
        QTest::addColumn<QString>("TempBase");
        QTest::addColumn<uint>("Status");
        QTest::addColumn<QString>("Log");
        const QString Missing = QStringLiteral("/nonexistent/glslcompiler_lark1");
        QTest::newRow("rejected source")
            << "void main()\n{\n#pragma script error 'x' : undeclared identifier\n#pragma script warning 1 'y' : unused\n}\n"
            << QString() << QString() << uint(eCompileFailed)
            << "Fragment Shader: Compile failed.\nERROR: 0:3: 'x' : undeclared identifier\nWARNING: 0:1: 'y' : unused\n";
        // Output with neither the success nor the failure marker counts as a failure, and a text
        // from the message table takes the marker's place.
        QTest::newRow("neither marker") << "#pragma script nomarker\n"
                                        << QString() << QString() << uint(eCompileFailed)
                                        << "Fragment Shader: " + MessageText(11) + "\n";
        QTest::newRow("failed without a line feed after the marker")
            << "#pragma script fail\n#pragma script crlf\n"
            << QString() << QString() << uint(eCompileFailed) << "Fragment Shader: Compile failed.\n";
        QTest::newRow("compiler missing") << "void main() {}\n"
                                          << Missing << QString() << uint(eCompileNotRun) << MessageText(27) + "\n";
        QTest::newRow("temporary folder missing")
            << "void main() {}\n"
            << QString() << "/nonexistent/temp/" << uint(eCompileNotRun) << MessageText(74) + "\n";
    }
    void failures()
    {
        QFETCH(QString, Text);
        QFETCH(QString, Compiler);
        QFETCH(QString, TempBase);
        QFETCH(uint, Status);
        QFETCH(QString, Log);
        SRun Run;
        CCompiler Job;
        Prepare(Job, Run);
        if (!Compiler.isEmpty())
            Job.SetCompilerPath(Eight(Compiler));
        if (!TempBase.isEmpty())
            Job.SetTempDirectory(Eight(TempBase));
        Job.OnCompile(kPanel, 1, Text, eDocGLSLESFragment, eCompileFlagProfile | eCompileFlagDisasm);
        QCOMPARE(Run.iCompiled, 1);
        // A compile that failed or did not start still ends with the ordinary finished signal, so
        // whoever waits for it is released.
        QCOMPARE(Run.iFinished, 1);
        QCOMPARE(uint(Run.Result.Status), Status);
        QCOMPARE(LogText(Run.Result), Log);
        // Profile and disassembly were asked for, yet a failed compile delivers no profile entry
        // and no line counts.
        QCOMPARE(Run.Result.Profiles.size(), 0u);
        QCOMPARE(Run.Result.LineCycles.size(), 0u);
        // The name and version stay empty even in the row where the scripted compiler itself is
        // there and its banner may be known from earlier tests: they belong to a run, and there
        // was none.
        if (Status == eCompileNotRun)
            QVERIFY(Run.Result.Compiler.empty() && Run.Result.Version.empty());
        QCOMPARE(LeftOverFiles(), QStringList());
    }

    void emptyTemporaryLocationMeansTheSystemFolder()
    {
        SRun Run;
        CCompiler Job;
        Prepare(Job, Run);
        Job.SetTempDirectory(CORVTString());
        Job.OnCompile(kPanel, 2, QStringLiteral("void main() {}\n"), eDocGLSLESFragment, 0);
        QCOMPARE(Run.Result.Status, eCompileSuccess);
        const QString Input = Runs().value(0).value(0);
        // The first path() takes off the file name and leaves the private folder; the second gives
        // the folder around it, which has to be the system's temporary folder.
        QCOMPARE(QFileInfo(QFileInfo(Input).path()).path(), QDir::tempPath());
        QVERIFY(QFileInfo(Input).path().contains(QStringLiteral("ORVShaderEditor-")));
    }

    void missingOutputFiles()
    {
        const SRun Run = Compile(QStringLiteral("#pragma script nodisasm\n#pragma script noprofile\n"),
                                 eDocGLSLESVertex, eCompileFlagProfile | eCompileFlagDisasm);
        QCOMPARE(Run.Result.Status, eCompileSuccess);
        const QString Base = QDir(PrivateFolder()).filePath(kPanelBase);
        // A missing output file does not change the status. The notes about it come before the
        // shader's own line, the profile first and then the disassembly.
        QCOMPARE(LogText(Run.Result),
                 QStringLiteral("Failed to open file: %1.prof\nReason: No such file or directory\n"
                                "Failed to open file: %1.disasm\nReason: No such file or directory\n"
                                "Vertex Shader: Compile succeeded.\n")
                     .arg(Base));
        QCOMPARE(Run.Result.Profiles.size(), 1u);
        QVERIFY(Run.Result.Profiles[0].Disassembly.empty());
        // -1 says that no profile was read. A profile that was read but held no usable entry gives
        // 0, as the "no entries" row of profileEntries() expects.
        QCOMPARE(Run.Result.Profiles[0].PerLineCycleTotal, -1);
    }

    void profileEntries_data()
    {
        QTest::addColumn<QString>("Entries");
        QTest::addColumn<QList<int>>("Expected");
        QTest::addColumn<int>("Total");
        QTest::addColumn<int>("Pell");
        QTest::newRow("first count of a line wins") << "5 11;3 7;5 99" << QList<int>{-1, -1, 7, -1, 11} << 18 << 57;
        QTest::newRow("line 0 and lines past the document are left out")
            << "0 4;2 6;500000000 9" << QList<int>{-1, 6} << 6 << 57;
        QTest::newRow("no entries") << "" << QList<int>{} << 0 << 57;
    }
    void profileEntries()
    {
        QFETCH(QString, Entries);
        QFETCH(QList<int>, Expected);
        QFETCH(int, Total);
        QFETCH(int, Pell);
        QString Text = QStringLiteral("line two\nline three\nline four\nline five\n#pragma script pell 57\n");
        for (const QString& Entry : Entries.split(QLatin1Char(';'), Qt::SkipEmptyParts))
            Text += QStringLiteral("#pragma script profile ") + Entry + QLatin1Char('\n');
        if (Entries.isEmpty())
            Text += QStringLiteral("#pragma script profile 0 1\n");
        const SRun Run = Compile(Text, eDocGLSLESFragment, eCompileFlagProfile);
        QCOMPARE(Run.Result.Status, eCompileSuccess);
        QCOMPARE(Cycles(Run.Result), Expected);
        QCOMPARE(Run.Result.Profiles[0].PerLineCycleTotal, Total);
        QCOMPARE(Run.Result.Profiles[0].PellInstructions, Pell);
    }

    void performanceEstimate_data()
    {
        QTest::addColumn<QString>("Directive");
        QTest::addColumn<float>("Cycles");
        QTest::addColumn<float>("Worst");
        QTest::addColumn<int>("Registers");
        QTest::newRow("single cycle count") << "cycles=9 regs=5" << 9.0f << -1.0f << 5;
        // The average takes the place of the single count in EmulatedCycles, and the worst case
        // fills its own field.
        QTest::newRow("average and worst") << "avg=4 worst=17 regs=2" << 4.0f << 17.0f << 2;
    }
    void performanceEstimate()
    {
        QFETCH(QString, Directive);
        // This local variable hides the helper function Cycles() for the rest of the test.
        QFETCH(float, Cycles);
        QFETCH(float, Worst);
        QFETCH(int, Registers);
        const SRun Run = Compile(QStringLiteral("#pragma script perf %1 attrs=3 tex=1\n").arg(Directive),
                                 eDocOpenCLKernel, eCompileFlagPerfSim);
        QCOMPARE(Run.Result.Profiles.size(), 1u);
        const SCompileResult::SProfile& Profile = Run.Result.Profiles[0];
        QCOMPARE(Profile.EmulatedCycles, Cycles);
        QCOMPARE(Profile.EmulatedCyclesWorst, Worst);
        QCOMPARE(Profile.TemporaryRegisters, Registers);
        QCOMPARE(Profile.PrimaryAttributes, 3);
        QCOMPARE(Profile.NonDependentTextureReads, 1);
        QCOMPARE(Profile.PerLineCycleTotal, -1); // no profile was asked for
    }

    void effectFileShaderByShader()
    {
        const QByteArray Effect = TestFiles::ReadBytes(QStringLiteral(ORV_COMPILE_FIXTURES "/twovertex.oef"));
        QVERIFY(!Effect.isEmpty());
        const SRun Run = Compile(QString::fromLatin1(Effect), eDocOEFGLSLES, eCompileFlagProfile);
        // Three shaders are compiled, but the panel gets one result that gathers them all.
        QCOMPARE(Run.iCompiled, 1);
        const SCompileResult& Result = Run.Result;
        // The status is the last shader's; the second vertex shader's error is on its line 3,
        // which is line 43 of the effect file; the fragment shader's warning on line 55.
        QCOMPARE(Result.Status, eCompileSuccess);
        QCOMPARE(LogText(Result), QStringLiteral("FirstVertex: Compile succeeded.\n"
                                                 "SecondVertex: Compile failed.\n"
                                                 "ERROR: 0:43: 'undefinedThing' : undeclared identifier\n"
                                                 "Fragment: Compile succeeded.\n"
                                                 "WARNING: 0:55: 'unused' : variable is never read\n"));
        // The failed shader has no profile, so the index into Profiles is not the shader's place
        // in the file: Profiles[1] is the third shader.
        QCOMPARE(Result.Profiles.size(), 2u);
        QCOMPARE(QByteArray(Result.Profiles[0].Name.c_str()), QByteArray("FirstVertex"));
        QCOMPARE(QByteArray(Result.Profiles[1].Name.c_str()), QByteArray("Fragment"));

        // Each shader is compiled with its own stage; the banner is read once, after the first run,
        // and kept while the compiler's file stays the same.
        const QList<QStringList> Logged = CompileRunsOnly(Runs());
        QCOMPARE(Logged.size(), 3);
        QCOMPARE(Logged[0].mid(2), (QStringList{"-v", "-profile"}));
        QCOMPARE(Logged[1].mid(2), (QStringList{"-v", "-profile"}));
        QCOMPARE(Logged[2].mid(2), (QStringList{"-f", "-profile"}));
        // One banner run or none, depending on whether an earlier test has already had it read.
        QVERIFY(Runs().size() - Logged.size() <= 1);

        // Cycle counts land on the lines of the effect file: code line 1 of the first shader is line 9,
        // of the fragment shader line 53. The failed shader adds nothing.
        const QList<int> LineCycles = Cycles(Result);
        QCOMPARE(LineCycles.size(), 57);
        QCOMPARE(LineCycles[8], 1 + 30 % 5);  // "attribute highp vec4 inVertex;"
        QCOMPARE(LineCycles[11], 1 + 23 % 5); // "gl_Position = inVertex;" (the reader drops the comment)
        QCOMPARE(LineCycles[40], -1);
        QCOMPARE(LineCycles[52], 1 + 11 % 5); // "void main()"
        QCOMPARE(LeftOverFiles(), QStringList());
    }

    void effectFileParseError()
    {
        const SRun Run = Compile(QStringLiteral("[VERTEXSHADER]\nNAME V\n"), eDocOEFGLSL, 0);
        QCOMPARE(Run.iCompiled, 1);
        QCOMPARE(Run.Result.Status, eCompileFailed);
        QVERIFY2(LogText(Run.Result).startsWith(MessageText(29) + QLatin1Char(' ')), qPrintable(LogText(Run.Result)));
        QVERIFY(LogText(Run.Result).endsWith(QLatin1Char('\n')));
        // The effect file is parsed before the compiler is started, so a parse error costs no run
        // and still reaches the panel as a failed result.
        QCOMPARE(Runs().size(), 0);
    }

    void customCommandLine()
    {
        const QString Source = m_Work.filePath(QStringLiteral("custom.fsh"));
        QVERIFY(TestFiles::WriteBytes(Source, "void main()\n{\n#pragma script disasm custom listing\n}\n"));
        const QString OutputBase = m_Work.filePath(QStringLiteral("out/custom"));
        QVERIFY(QDir().mkpath(QFileInfo(OutputBase).path()));
        const QByteArray CommandLine = "\"" + QFile::encodeName(ScriptedCompilerPath()) + "\" \"" +
                                       QFile::encodeName(Source) + "\" \"" + QFile::encodeName(OutputBase) +
                                       "\" -f -profile -disasm";
        // The flags are 0. The profile and the disassembly are read because the command line
        // itself holds -profile and -disasm.
        const SRun Run = Compile(QString::fromLatin1(TestFiles::ReadBytes(Source)), eDocGLSLESFragment, 0, CommandLine);
        QCOMPARE(Run.Result.Status, eCompileSuccess);
        // The custom line is run as the user wrote it and the files are read from its third item.
        QCOMPARE(Runs().value(0), (QStringList{Source, OutputBase, "-f", "-profile", "-disasm"}));
        QCOMPARE(QByteArray(Run.Result.Profiles[0].Disassembly.c_str()),
                 QByteArray("; scripted disassembly\ncustom listing\n"));
        QCOMPARE(Cycles(Run.Result).size(), 4);
        // The two output files are deleted once read, even in a folder of the user's choosing,
        // while the source named on the line is left alone.
        QVERIFY(!QFileInfo::exists(OutputBase + ".prof"));
        QVERIFY(!QFileInfo::exists(OutputBase + ".disasm"));
        QVERIFY(QFileInfo::exists(Source));
    }

    // Without a third quoted item there is no output base: nothing is read, nothing is deleted.
    void customCommandLineWithoutOutputBase()
    {
        const QString Source = m_Work.filePath(QStringLiteral("nobase.fsh"));
        QVERIFY(TestFiles::WriteBytes(Source, "void main() {}\n"));
        // An empty base with the extension added would name exactly these files in the current
        // folder. Their contents are recognisable, so reading them would show in the result and
        // deleting them would show below.
        QVERIFY(TestFiles::WriteBytes(QDir::current().filePath(QStringLiteral(".prof")), "line: 1, count: 9\n"));
        QVERIFY(TestFiles::WriteBytes(QDir::current().filePath(QStringLiteral(".disasm")), "not ours"));
        const QByteArray CommandLine = "\"" + QFile::encodeName(ScriptedCompilerPath()) + "\" \"" +
                                       QFile::encodeName(Source) + "\" -f -profile -disasm";
        const SRun Run = Compile(QStringLiteral("void main() {}\n"), eDocGLSLESFragment, 0, CommandLine);
        QCOMPARE(Run.Result.Status, eCompileSuccess);
        // No note about a file that failed to open either: the job does not even try.
        QCOMPARE(LogText(Run.Result), QStringLiteral("Fragment Shader: Compile succeeded.\n"));
        QCOMPARE(Run.Result.LineCycles.size(), 0u);
        QVERIFY(Run.Result.Profiles[0].Disassembly.empty());
        QCOMPARE(TestFiles::ReadBytes(QDir::current().filePath(QStringLiteral(".prof"))),
                 QByteArray("line: 1, count: 9\n"));
        QCOMPARE(TestFiles::ReadBytes(QDir::current().filePath(QStringLiteral(".disasm"))), QByteArray("not ours"));
        // init() removes nothing but the log, so the planted files are taken away here.
        QFile::remove(QDir::current().filePath(QStringLiteral(".prof")));
        QFile::remove(QDir::current().filePath(QStringLiteral(".disasm")));
    }

    void customCommandLineForEffects()
    {
        const QByteArray Effect = TestFiles::ReadBytes(QStringLiteral(ORV_COMPILE_FIXTURES "/twovertex.oef"));
        const QByteArray CommandLine =
            "\"" + QFile::encodeName(ScriptedCompilerPath()) + "\" <OEFShaders> -nowarn -disasm";
        const SRun Run = Compile(QString::fromLatin1(Effect), eDocOEFGLSLES, 0, CommandLine);
        const QString Base = QDir(PrivateFolder()).filePath(kPanelBase);
        const QList<QStringList> Logged = CompileRunsOnly(Runs());
        QCOMPARE(Logged.size(), 3);
        // The <OEFShaders> item is replaced, for each shader, by the input path, the output base
        // and the stage switch; the rest of the line stays as written. The shaders share one base,
        // so a shader's output has to be read before the next one is compiled.
        QCOMPARE(Logged[0], (QStringList{Base + ".tmp", Base, "-v", "-nowarn", "-disasm"}));
        QCOMPARE(Logged[2], (QStringList{Base + ".tmp", Base, "-f", "-nowarn", "-disasm"}));
        QCOMPARE(Run.Result.Profiles.size(), 2u);
        QVERIFY(!Run.Result.Profiles[1].Disassembly.empty());
        // The fragment shader does give a warning in effectFileShaderByShader(); the -nowarn of
        // the custom line keeps it out.
        QVERIFY(!LogText(Run.Result).contains(QStringLiteral("WARNING")));
        QCOMPARE(LeftOverFiles(), QStringList());
    }

    // An empty document is dropped without a signal, not even the finished one, so a caller must
    // not wait for an answer to it.
    void emptyTextEmitsNothing()
    {
        const SRun Run = Compile(QString(), eDocGLSLESFragment, eCompileFlagProfile);
        QCOMPARE(Run.iCompiled, 0);
        QCOMPARE(Run.iFinished, 0);
        QCOMPARE(Run.iFinishedCancelled, 0);
        QCOMPARE(Runs().size(), 0);
    }

    void cancelBeforeTheRequest()
    {
        SRun Run;
        // The QPointer turns null when the job is deleted, which is how the test sees it happen.
        // No event loop is running here, so the pending deletion has to be carried out by hand
        // before the check.
        QPointer<CCompiler> pJob = new CCompiler;
        Prepare(*pJob, Run);
        pJob->CancelAndDispose();
        pJob->OnCompile(kPanel, 3, QStringLiteral("void main() {}\n"), eDocGLSLESFragment, 0);
        QCOMPARE(Run.iCompiled, 0);
        QCOMPARE(Run.iFinished, 0);
        QCOMPARE(Runs().size(), 0);
        // No signal, yet the job does not outlive its request.
        QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
        QVERIFY(pJob.isNull());
    }

    void cancelWhileRunning()
    {
        QThread Worker;
        Worker.start();
        SRun Run;
        CCompiler* pJob = new CCompiler;
        // The signals are connected while the job still belongs to this thread, before anything
        // can run in the worker.
        Prepare(*pJob, Run);
        pJob->moveToThread(&Worker);
        QMetaObject::invokeMethod(pJob, [pJob] {
            pJob->OnCompile(kPanel, 4, QStringLiteral("#pragma script hang\n"), eDocGLSLESFragment, 0);
        });
        // The compiler logs its process id once it is running. Waiting for it makes sure that the
        // cancel meets a live process and not a job that has yet to start.
        QTRY_COMPARE(LoggedPids(m_Log).size(), 1);
        const pid_t Pid = LoggedPids(m_Log).first();
        QVERIFY(ProcessExists(Pid));

        // Called straight from this thread, because OnCompile() keeps the worker busy until the
        // compiler ends and a queued call would wait behind it. From here on the job may be
        // deleted at any moment, so pJob is not used again.
        pJob->CancelAndDispose();
        // The job's signals reach this thread queued, through the connections made in Prepare().
        QTRY_COMPARE(Run.iFinishedCancelled, 1);
        QTRY_COMPARE(CCompiler::LiveJobCount(), 0);
        QCOMPARE(Run.iCompiled, 0);
        QCOMPARE(Run.iFinished, 0);
        // The cancel ends the compiler process as well, not just the job that waits for it.
        QVERIFY(!ProcessExists(Pid));
        QCOMPARE(LeftOverFiles(), QStringList());
        // The worker is stopped after the live count has reached 0, since the job is disposed of
        // in that thread and needs it running.
        Worker.quit();
        QVERIFY(Worker.wait(5000));
    }

    void cancelAfterTheEnd()
    {
        // A cancel that comes after the job has ended disposes of it straight away.
        SRun Run;
        QPointer<CCompiler> pJob = new CCompiler;
        Prepare(*pJob, Run);
        pJob->OnCompile(kPanel, 5, QStringLiteral("void main() {}\n"), eDocGLSLESFragment, 0);
        QCOMPARE(Run.iCompiled, 1);
        pJob->CancelAndDispose();
        // Carries out the deletion that the cancel has asked for; with no event loop running it
        // would stay pending.
        QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
        QVERIFY(pJob.isNull());
    }

    void cleanupTestCase()
    {
        qunsetenv("ORV_SCRIPTED_LOG");
        // Covers the whole program: a job that some test left undeleted shows up here.
        QCOMPARE(CCompiler::LiveJobCount(), 0);
    }
};

// The jobs need no windows, so the program runs with a QCoreApplication and without a display.
QTEST_GUILESS_MAIN(TestCompileJob)
#include "tst_compile_job.moc"
