// Shaders split into files: a document that includes a small library two levels deep, compiled by
// the controller with the reference compiler from a saved document and from an unsaved one; the
// search order (the document's folder, then the configured folders) and when -I is passed at all;
// included files named by diagnostics and profile entries resolved to real paths; a double-click on
// such a log line announcing the file and line; and an open included file showing its mark.

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QMouseEvent>
#include <QSignalSpy>
#include <QTemporaryDir>
#include <QTest>
#include <QTextBlock>

#include "compile/compiler.h"
#include "compile/compilercatalogue.h"
#include "compile/compileworker.h"
#include "compile/shadereditcontroller.h"
#include "compiletestsupport.h"
#include "editor/paneldiagnostics.h"
#include "editor/shadereditor.h"
#include "editor/shadereditordelegate.h"
#include "editor/shadereditpanel.h"
#include "privatehome.h"
#include "testfiles.h"
#include "views/shadereditlogoutput.h"

namespace
{
const CORVTHash kPanel(4242u);

QString ReferenceCompiler()
{
    QString Dir = qEnvironmentVariable("ORV_BIN_DIR");
    if (Dir.isEmpty())
        Dir = QStringLiteral(ORV_BIN_DIR);
    return QDir(Dir).filePath(QStringLiteral("glslcompiler_lark1"));
}

CORVTString Eight(const QString& Text)
{
    return CORVTString(Text.toLocal8Bit().constData());
}

void UseCompiler(CShaderEditController& Controller, const QString& Path, const QStringList& IncludeFolders)
{
    Settings::SCompiler Compiler = Controller.GetCompilerSettings();
    Compiler.GLSLESPath = Eight(Path);
    Compiler.CompilerSelection = kCustomCompilerIndex;
    Compiler.IncludeFolders = IncludeFolders;
    Controller.SetCompilerSettings(Compiler, Settings::eCompilerGLSLESPath | Settings::eCompilerSelection |
                                                 Settings::eCompilerIncludeFolders);
}

// Answers nothing: the tests open only files that exist.
class CQuietDelegate : public IShaderEditorDelegate
{
public:
    QMessageBox::StandardButton AskSaveChanges() override { return QMessageBox::Discard; }
    int ShowPrintDialog(QPrinter*, bool) override { return 0; }
    bool GetSaveFileName(EShaderDocType, CORVTString&) override { return false; }
    bool GetOpenFileName(CORVTString&) override { return false; }
    void ShowFileError(const CORVTString&, const CORVTString&) override {}
};

const SCompileDiagnostic* FindDiagnostic(const SCompileResult& Result, const QString& AsWritten)
{
    for (const SCompileDiagnostic& Diagnostic : Result.Diagnostics)
        if (Diagnostic.File.AsWritten == AsWritten)
            return &Diagnostic;
    return nullptr;
}
} // namespace

class TestCompileIncludes : public QObject
{
    Q_OBJECT

    QTemporaryDir m_Work;
    QString m_Shaders; // the document's folder, with a file of its own to include
    QString m_Library; // the configured include folder: math/const.glsl includes helpers.glsl
    QString m_Log;

    QString Canonical(const QString& Path) const { return QFileInfo(Path).canonicalFilePath(); }

    static QString MainShader()
    {
        return QStringLiteral("#version 300 es\n"
                              "precision mediump float;\n"
                              "#include \"local.glsl\"\n"
                              "#include \"math/const.glsl\"\n"
                              "out vec4 colour;\n"
                              "void main()\n"
                              "{\n"
                              "    colour = vec4(twice(PI) * LOCAL);\n"
                              "}\n");
    }

    void WriteHelpers(bool bBroken)
    {
        QVERIFY(TestFiles::WriteBytes(m_Library + "/math/helpers.glsl",
                                      bBroken ? "float twice(float x)\n{\n    return x * missingName;\n}\n"
                                              : "float twice(float x)\n{\n    return x * 2.0;\n}\n"));
    }

    // Compiles through the controller as a panel's background compile and waits for its result.
    SCompileResult CompilePanel(CShaderEditController& Controller, const QString& DocumentPath, const QString& Text)
    {
        Controller.OnPanelPathChanged(kPanel, DocumentPath);
        QSignalSpy Delivered(&Controller, &CShaderEditController::ResultDelivered);
        Controller.OnCompilePanel(kPanel, Text, eDocGLSLESFragment, eCompileInvocationBackground);
        // Other open documents may deliver results of their own meanwhile.
        for (;;)
        {
            while (!Delivered.isEmpty())
            {
                const QList<QVariant> Arguments = Delivered.takeFirst();
                if (Arguments.at(0).value<CORVTHash>() == kPanel)
                    return Arguments.at(1).value<SCompileResult>();
            }
            if (!Delivered.wait(30000))
                return SCompileResult();
        }
    }

private slots:
    void initTestCase()
    {
        qRegisterMetaType<SCompileResult>("SCompileResult");
        qRegisterMetaType<CORVTHash>("CORVTHash");
        QVERIFY(QFileInfo(ReferenceCompiler()).isExecutable());
        m_Shaders = m_Work.filePath(QStringLiteral("project/shaders"));
        m_Library = m_Work.filePath(QStringLiteral("shader library"));
        QVERIFY(QDir().mkpath(m_Shaders));
        QVERIFY(QDir().mkpath(m_Library + "/math"));
        QVERIFY(TestFiles::WriteBytes(m_Shaders + "/local.glsl", "const float LOCAL = 0.5;\n"));
        QVERIFY(TestFiles::WriteBytes(m_Library + "/math/const.glsl",
                                      "const float PI = 3.14159;\n#include \"helpers.glsl\"\n"));
        m_Log = m_Work.filePath(QStringLiteral("scripted.log"));
    }

    void init() { WriteHelpers(false); }
    void cleanup() { QTRY_COMPARE(CCompiler::LiveJobCount(), 0); }

    // The reference compiler reads a copy in a private folder; what it finds must be what it
    // would find beside the document.
    void savedDocumentCompilesWithItsLibrary()
    {
        CShaderEditController Controller;
        UseCompiler(Controller, ReferenceCompiler(), {m_Library});
        QVERIFY(Controller.CompilerOffersIncludes());

        const SCompileResult Result = CompilePanel(Controller, m_Shaders + "/main.frag", MainShader());
        QCOMPARE(int(Result.Status), int(eCompileSuccess));
        QVERIFY2(Result.Diagnostics.isEmpty(), qPrintable(DecodeCompilerText(Result.Output)));

        // The lines of helpers.glsl are that file's, not the document's.
        bool bHelpers = false;
        for (const SCompileLineCost& Cost : Result.IncludedLineCycles)
        {
            QVERIFY(!Cost.File.Resolved.isEmpty());
            if (Cost.File.AsWritten == QLatin1String("helpers.glsl"))
            {
                bHelpers = true;
                QCOMPARE(Cost.File.Resolved, Canonical(m_Library + "/math/helpers.glsl"));
                QCOMPARE(Cost.iLine, 3);
            }
        }
        QVERIFY(bHelpers);
        // The document's lines 3 and 4 are the includes: no cost of the included code lands there.
        for (uint32_t uiLine : {3u, 4u})
            QVERIFY(Result.LineCycles.size() < uiLine || Result.LineCycles[uiLine - 1] == -1);
        QVERIFY(Result.LineCycles.size() >= 8u && Result.LineCycles[7] > 0);
        int iOwnTotal = 0;
        for (uint32_t i = 0; i < Result.LineCycles.size(); ++i)
            iOwnTotal += std::max(0, Result.LineCycles[i]);
        QCOMPARE(Result.Profiles[0].PerLineCycleTotal, iOwnTotal);
    }

    // A document that was never saved has no folder of its own: local.glsl is not found, and the
    // compiler says where it looked; the library still is searched.
    void unsavedDocumentSearchesOnlyTheConfiguredFolders()
    {
        CShaderEditController Controller;
        UseCompiler(Controller, ReferenceCompiler(), {m_Library});
        const SCompileResult Result = CompilePanel(Controller, QString(), MainShader());
        QCOMPARE(int(Result.Status), int(eCompileFailed));
        QVERIFY(!Result.Diagnostics.isEmpty());
        const SCompileDiagnostic& First = Result.Diagnostics.front();
        QVERIFY(First.File.IsDocument());
        QCOMPARE(First.iLine, 3);
        QVERIFY2(First.Message.contains(QLatin1String("file not found")), qPrintable(First.Message));
        QVERIFY2(First.Message.contains(QDir::cleanPath(m_Library)), qPrintable(First.Message));
    }

    // An error two levels down is reported with the file's name and line, and resolved to the file.
    void errorInAnIncludedFileNamesItsFile()
    {
        WriteHelpers(true);
        CShaderEditController Controller;
        UseCompiler(Controller, ReferenceCompiler(), {m_Library});
        const SCompileResult Result = CompilePanel(Controller, m_Shaders + "/main.frag", MainShader());
        QCOMPARE(int(Result.Status), int(eCompileFailed));
        const SCompileDiagnostic* pDiagnostic = FindDiagnostic(Result, QStringLiteral("helpers.glsl"));
        QVERIFY2(pDiagnostic, qPrintable(DecodeCompilerText(Result.Output)));
        QCOMPARE(pDiagnostic->iLine, 3);
        QCOMPARE(pDiagnostic->Token, QStringLiteral("missingName"));
        QCOMPARE(pDiagnostic->File.Resolved, Canonical(m_Library + "/math/helpers.glsl"));
        QVERIFY(Result.LogLines[pDiagnostic->iLogLine].Text.startsWith(QLatin1String("ERROR: helpers.glsl:3:")));
    }

    // -I goes to a generated command line only when the compiler's banner offers it; the
    // document's folder comes first, quoted, whatever blanks the paths hold.
    void includeOptionsFollowTheBanner_data()
    {
        QTest::addColumn<QByteArray>("options");
        QTest::addColumn<bool>("passed");
        QTest::newRow("offers -I") << QByteArray("v f profile I") << true;
        QTest::newRow("no -I") << QByteArray("v f profile") << false;
    }

    void includeOptionsFollowTheBanner()
    {
        QFETCH(QByteArray, options);
        QFETCH(bool, passed);
        qputenv("ORV_SCRIPTED_OPTIONS", options);
        qputenv("ORV_SCRIPTED_LOG", QFile::encodeName(m_Log));
        QFile::remove(m_Log);
        CShaderEditController Controller;
        UseCompiler(Controller, ScriptedCompilerPath(), {m_Library});
        QCOMPARE(Controller.CompilerOffersIncludes(), passed);
        const SCompileResult Result =
            CompilePanel(Controller, m_Shaders + "/main.frag", QStringLiteral("void main() {}\n"));
        qunsetenv("ORV_SCRIPTED_OPTIONS");
        qunsetenv("ORV_SCRIPTED_LOG");
        QCOMPARE(int(Result.Status), int(eCompileSuccess));

        QStringList Compile;
        for (const QStringList& Run : LoggedArguments(m_Log))
            if (Run.contains(QStringLiteral("-f")))
                Compile = Run;
        QVERIFY(!Compile.isEmpty());
        const QStringList Expected{QStringLiteral("-I"), QDir::cleanPath(m_Shaders), QStringLiteral("-I"),
                                   QDir::cleanPath(m_Library)};
        const qsizetype iAt = Compile.indexOf(QStringLiteral("-I"));
        if (passed)
            QCOMPARE(Compile.mid(iAt, 4), Expected);
        else
            QCOMPARE(iAt, qsizetype(-1));
    }

    // Profile entries of included files, also those of a line that calls, stay out of the
    // document's lines and total.
    void profileEntriesOfIncludedFiles()
    {
        CCompiler Job;
        Job.SetCompilerPath(Eight(ScriptedCompilerPath()));
        Job.SetIncludeFolders({m_Shaders, m_Library}, false);
        SCompileResult Result;
        connect(&Job, &CCompiler::PanelCompiled, this,
                [&](CORVTHash, uint, SCompileResult Delivered) { Result = Delivered; });
        Job.OnCompile(kPanel, 1,
                      QStringLiteral("void main()\n{\n#pragma script profile 2 5\n"
                                     "#pragma script profiletext line: 3, count: 7, file: math/helpers.glsl\n"
                                     "#pragma script profiletext line: 1, count: 9, call, file: math/const.glsl\n"
                                     "#pragma script profiletext line: 3, count: 8, file: math/helpers.glsl\n}\n"),
                      eDocGLSLESFragment, eCompileFlagProfile);
        QCOMPARE(int(Result.Status), int(eCompileSuccess));
        QCOMPARE(Result.Profiles[0].PerLineCycleTotal, 5);
        QCOMPARE(Result.LineCycles.size(), 2u);
        QCOMPARE(Result.IncludedLineCycles.size(), qsizetype(1));
        const SCompileLineCost& Cost = Result.IncludedLineCycles.front();
        QCOMPARE(Cost.iLine, 3);
        QCOMPARE(Cost.iCycles, 7); // the first count of a line wins
        QCOMPARE(Cost.File.Resolved, Canonical(m_Library + "/math/helpers.glsl"));
    }

    // A double-click on the line of an included file announces that file and line; the file,
    // opened in the editor, shows the error among its marks, and loses it once the including
    // document is closed.
    void logJumpAndMarksOfAnOpenIncludedFile()
    {
        WriteHelpers(true);
        CShaderEditController* pController = CShaderEditController::GetInstance();
        UseCompiler(*pController, ReferenceCompiler(), {m_Library});
        const SCompileResult Result = CompilePanel(*pController, m_Shaders + "/main.frag", MainShader());
        const SCompileDiagnostic* pDiagnostic = FindDiagnostic(Result, QStringLiteral("helpers.glsl"));
        QVERIFY(pDiagnostic);

        CShaderEditLogOutput Log;
        Log.resize(600, 300);
        Log.ShowResult(Result);
        Log.setPlainText(DecodeCompilerText(Result.Output));
        Log.show();
        QVERIFY(QTest::qWaitForWindowExposed(&Log));
        QSignalSpy Open(&Log, &CShaderEditLogOutput::OpenFileAtLine);
        QSignalSpy Jump(&Log, &CShaderEditLogOutput::JumpToLine);
        const QTextBlock Block = Log.document()->findBlockByNumber(pDiagnostic->iLogLine);
        const QPoint At = Log.cursorRect(QTextCursor(Block)).center() + QPoint(4, 0);
        QTest::mouseDClick(Log.viewport(), Qt::LeftButton, Qt::NoModifier, At);
        QCOMPARE(Open.count(), 1);
        QCOMPARE(Open.at(0).at(0).toString(), Canonical(m_Library + "/math/helpers.glsl"));
        QCOMPARE(Open.at(0).at(1).toInt(), 3);
        QCOMPARE(Jump.count(), 0); // not a line of the document on show

        CQuietDelegate Delegate;
        CShaderEditor Editor(&Delegate);
        QVERIFY(Editor.OnOpenFile(Open.at(0).at(0).toString()));
        CShaderEditPanel* pIncluded = Editor.GetCurrentPanel();
        QVERIFY(pIncluded);
        // Its own compile (it is a library file, its type may or may not compile) is not waited
        // for; the including document's next result brings the mark.
        const SCompileResult Again = CompilePanel(*pController, m_Shaders + "/main.frag", MainShader());
        QVERIFY(FindDiagnostic(Again, QStringLiteral("helpers.glsl")));
        const CDiagnosticMarks& Marks = pIncluded->GetDiagnostics()->GetMarks();
        QTRY_COMPARE(int(Marks.LineAt(2).eSeverity), int(eDiagnosticError));
        QCOMPARE(int(Marks.LineAt(0).eSeverity), int(eDiagnosticNone));
        // Compiled alone, the file may report the same line itself; the including document's
        // message is the one that goes with it.
        const qsizetype iWith = Marks.LineAt(2).Messages.size();
        QVERIFY(iWith >= 1);

        pController->OnPanelClosed(kPanel);
        QCOMPARE(Marks.LineAt(2).Messages.size(), iWith - 1);
    }
};

ORV_TEST_MAIN(TestCompileIncludes)
#include "tst_compile_includes.moc"
