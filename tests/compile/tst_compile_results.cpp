// What a compile result says, end to end through the compile job with real compilers: the profile
// total of a shader whose #line moves it past the document, the compiler the Profile dock names
// after a custom command line, effect shaders given as binaries, and compiler text that reads the
// same in the log, the marks' tool-tips and the disassembly, UTF-8 or not.
#include <QDir>
#include <QFile>
#include <QTemporaryDir>
#include <QTest>
#include <QTextDocument>

#include "compile/compiler.h"
#include "compile/compilercatalogue.h"
#include "compile/compilertext.h"
#include "compiletestsupport.h"
#include "editor/diagnosticmarks.h"
#include "privatehome.h"
#include "testfiles.h"

namespace
{
const CORVTHash kPanel(31337u);

CORVTString Eight(const QString& Text)
{
    return CORVTString(Text.toLocal8Bit().constData());
}

QString ReferenceCompiler(const char* pName)
{
    return QDir(QStringLiteral(ORV_BIN_DIR)).filePath(QString::fromLatin1(pName));
}

QString Log(const SCompileResult& Result)
{
    return DecodeCompilerText(Result.Output);
}
} // namespace

class TestCompileResults : public QObject
{
    Q_OBJECT

    QTemporaryDir m_Work;
    QString m_Log;

    struct SJob
    {
        QString CompilerPath;
        QString CustomPath;
        QByteArray CommandLine;
        EShaderTextEncoding eEncoding = eShaderTextUtf8;
    };

    SCompileResult Compile(const SJob& Setup, const QString& Text, EShaderDocType eType, uint uiFlags,
                           bool* pGot = nullptr)
    {
        CCompiler Job;
        Job.SetCompilerPath(Eight(Setup.CompilerPath));
        Job.SetCustomCompilerPath(Eight(Setup.CustomPath));
        Job.SetTempDirectory(Eight(m_Work.path()));
        Job.SetTextEncoding(Setup.eEncoding);
        if (!Setup.CommandLine.isEmpty())
            Job.SetCommandLine(CORVTString(Setup.CommandLine.constData()));
        SCompileResult Delivered;
        bool bGot = false;
        connect(&Job, &CCompiler::PanelCompiled, this, [&](CORVTHash, uint, SCompileResult Result) {
            Delivered = Result;
            bGot = true;
        });
        Job.OnCompile(kPanel, 1, Text, eType, uiFlags);
        if (pGot)
            *pGot = bGot;
        return Delivered;
    }

private slots:
    void initTestCase()
    {
        QVERIFY(m_Work.isValid());
        m_Log = m_Work.filePath(QStringLiteral("compiler.log"));
        qputenv("ORV_SCRIPTED_LOG", QFile::encodeName(m_Log));
        QVERIFY(QFileInfo(ReferenceCompiler("glslcompiler_lark1")).isExecutable());
        GetCompileOptionMap();
    }

    void init() { QFile::remove(m_Log); }

    // A #line directive moves the code past the document's end: those estimates can be shown on
    // no line of it, so the total counts only what the gutter shows.
    void lineDirectiveBeyondTheDocument()
    {
        const QString Text = QStringLiteral("precision mediump float;\nvarying vec2 uv;\nuniform sampler2D t;\n"
                                            "float f(float x) { return x * 3.0; }\n#line 200\n"
                                            "void main() { gl_FragColor = texture2D(t, uv) * f(2.0); }\n");
        const SCompileResult Result = Compile({ReferenceCompiler("glslcompiler_lark1"), {}, {}, eShaderTextUtf8}, Text,
                                              eDocGLSLESFragment, eCompileFlagProfile);
        QCOMPARE(Result.Status, eCompileSuccess);
        QCOMPARE(Result.Profiles.size(), 1u);
        int iShown = 0;
        for (uint32_t i = 0; i < Result.LineCycles.size(); ++i)
            if (Result.LineCycles[i] > 0)
                iShown += Result.LineCycles[i];
        QVERIFY(Result.LineCycles.size() <= 7u);
        QCOMPARE(Result.Profiles[0].PerLineCycleTotal, iShown);
    }

    // The Profile dock names the compiler that produced the result, also when a custom command
    // line ran another model than the selected one; a program the user did not choose as a
    // compiler is named by its file and never run for a banner.
    void compilerNamedAfterACustomCommandLine()
    {
        QString CoreRevision, Version;
        CORVTArray<QString> Options;
        QVERIFY(ProbeCompiler(ReferenceCompiler("glslcompiler_lark2"), CoreRevision, Version, Options));
        QVERIFY(!CoreRevision.isEmpty());

        const QString Source = m_Work.filePath(QStringLiteral("custom.fsh"));
        QVERIFY(TestFiles::WriteBytes(Source, "precision mediump float;\nvoid main() { gl_FragColor = vec4(1.0); }\n"));
        const QString Out = m_Work.filePath(QStringLiteral("custom-out"));
        auto CommandLine = [&](const QString& Program) {
            return "\"" + QFile::encodeName(Program) + "\" \"" + QFile::encodeName(Source) + "\" \"" +
                   QFile::encodeName(Out) + "\" -f -profile";
        };
        // The selection is Lark 1; the user's own compiler path is Lark 2, which the command line runs.
        const SCompileResult Chosen =
            Compile({ReferenceCompiler("glslcompiler_lark1"), ReferenceCompiler("glslcompiler_lark2"),
                     CommandLine(ReferenceCompiler("glslcompiler_lark2")), eShaderTextUtf8},
                    QStringLiteral("void main() {}\n"), eDocGLSLESFragment, 0);
        QCOMPARE(Chosen.Status, eCompileSuccess);
        QCOMPARE(DecodeCompilerText(Chosen.Compiler), CoreRevision);
        QCOMPARE(DecodeCompilerText(Chosen.Version), Version);
        QCOMPARE(Chosen.Profiles[0].CompilerName, CoreRevision);

        // Another program: its file name, and no run of it without arguments.
        const QString Other = m_Work.filePath(QStringLiteral("othercc"));
        QFile::remove(Other);
        QVERIFY(QFile::copy(ScriptedCompilerPath(), Other));
        QFile::remove(m_Log);
        const SCompileResult Unknown =
            Compile({ReferenceCompiler("glslcompiler_lark1"), {}, CommandLine(Other), eShaderTextUtf8},
                    QStringLiteral("void main() {}\n"), eDocGLSLESFragment, 0);
        QCOMPARE(DecodeCompilerText(Unknown.Compiler), QStringLiteral("othercc"));
        QVERIFY(Unknown.Version.empty());
        const QList<QStringList> Runs = LoggedArguments(m_Log);
        QCOMPARE(Runs.size(), 1);
        QVERIFY(!Runs[0].isEmpty());
    }

    // A shader given as a binary: with inline code beside it the code compiles; without, the log
    // says which file it needed and why it could not be compiled.
    void binaryEffectShaders()
    {
        const QString Binary = m_Work.filePath(QStringLiteral("shader.bin"));
        QVERIFY(TestFiles::WriteBytes(Binary, QByteArray("\x01\x02\x03\x04", 4)));
        const QString Head =
            QStringLiteral("[HEADER]\nVERSION 1\n[/HEADER]\n\n[VERTEXSHADER]\nNAME Vertex\n[GLSL_CODE]\n"
                           "attribute highp vec4 inVertex;\nvoid main() { gl_Position = inVertex; }\n"
                           "[/GLSL_CODE]\n[/VERTEXSHADER]\n\n");
        const QString Tail =
            QStringLiteral("\n[EFFECT]\nNAME Effect\nVERTEXSHADER Vertex\nFRAGMENTSHADER Fragment\n[/EFFECT]\n");
        const QString WithCode = Head + QStringLiteral("[FRAGMENTSHADER]\nNAME Fragment\nBINARYFILE ") + Binary +
                                 QStringLiteral("\n[GLSL_CODE]\nprecision mediump float;\n"
                                                "void main() { gl_FragColor = vec4(1.0); }\n[/GLSL_CODE]\n"
                                                "[/FRAGMENTSHADER]\n") +
                                 Tail;
        const SJob Setup{ReferenceCompiler("glslcompiler_lark1"), {}, {}, eShaderTextUtf8};
        const SCompileResult Compiled = Compile(Setup, WithCode, eDocOEFGLSLES, eCompileFlagProfile);
        QVERIFY2(Compiled.Status == eCompileSuccess, qPrintable(Log(Compiled)));
        QCOMPARE(Compiled.Profiles.size(), 2u);
        QCOMPARE(QByteArray(Compiled.Profiles[1].Name.c_str()), QByteArray("Fragment"));

        const QString Only = Head + QStringLiteral("[FRAGMENTSHADER]\nNAME Fragment\nBINARYFILE ") + Binary +
                             QStringLiteral("\n[/FRAGMENTSHADER]\n") + Tail;
        const SCompileResult Refused = Compile(Setup, Only, eDocOEFGLSLES, 0);
        QCOMPARE(Refused.Status, eCompileFailed);
        QCOMPARE(Refused.Profiles.size(), 1u);
        const QString Expected = QStringLiteral("Error while reading file: ") + Binary +
                                 QStringLiteral(": the shader Fragment is given only as a binary file, which holds no "
                                                "source code to compile\n");
        QVERIFY2(Log(Refused).contains(Expected), qPrintable(Log(Refused)));
    }

    // One decode for every view: a UTF-8 diagnostic reads the same in the log, in the marks'
    // tool-tip and in the disassembly; a document read as Latin-1 reaches the compiler byte for
    // byte, and the byte the compiler writes back reads as its Latin-1 character.
    void compilerTextReadsTheSameEverywhere_data()
    {
        QTest::addColumn<QString>("Word");
        QTest::addColumn<int>("iEncoding");
        QTest::newRow("utf-8") << QString::fromUtf8("caf\xc3\xa9") << int(eShaderTextUtf8);
        QTest::newRow("latin-1 document") << QString::fromLatin1("caf\xe9") << int(eShaderTextLatin1);
        QTest::newRow("beyond latin-1") << QString::fromUtf8("\xe2\x88\x91sum") << int(eShaderTextUtf8);
    }
    void compilerTextReadsTheSameEverywhere()
    {
        QFETCH(QString, Word);
        QFETCH(int, iEncoding);
        const QString Message = QStringLiteral("use of undeclared identifier '") + Word + QLatin1Char('\'');
        const QString Text = QStringLiteral("void main()\n{\n#pragma script error 2 ") + Message +
                             QStringLiteral("\n#pragma script disasm mov r0, ") + Word + QStringLiteral("\n}\n");
        SJob Setup{ScriptedCompilerPath(), {}, {}, EShaderTextEncoding(iEncoding)};
        const SCompileResult Failed = Compile(Setup, Text, eDocGLSLESFragment, 0);
        QCOMPARE(Failed.Diagnostics.size(), 1);
        const SCompileDiagnostic& Diagnostic = Failed.Diagnostics[0];
        QCOMPARE(Diagnostic.Message, Message);
        QCOMPARE(Diagnostic.Token, Word);
        QVERIFY(Log(Failed).contains(Message));
        QVERIFY(Failed.LogLines[Diagnostic.iLogLine].Text.contains(Message));

        QTextDocument Document(QStringLiteral("a\nb\nc\n"));
        CDiagnosticMarks Marks(&Document);
        Marks.SetDiagnostics(Failed.Diagnostics);
        QVERIFY2(Marks.ToolTip(1).contains(Message), qPrintable(Marks.ToolTip(1)));

        // The same text compiled cleanly: its disassembly names the word as the compiler wrote it.
        QString Clean = Text;
        Clean.replace(QStringLiteral("#pragma script error 2 "), QStringLiteral("// "));
        const SCompileResult Compiled = Compile(Setup, Clean, eDocGLSLESFragment, eCompileFlagDisasm);
        QCOMPARE(Compiled.Profiles.size(), 1u);
        QVERIFY2(DecodeCompilerText(Compiled.Profiles[0].Disassembly).contains(QStringLiteral("mov r0, ") + Word),
                 Compiled.Profiles[0].Disassembly.c_str());
    }
};

ORV_TEST_MAIN(TestCompileResults)
#include "tst_compile_results.moc"
