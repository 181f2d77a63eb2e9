// The status bar's compile indicator and the log's jump to a diagnostic, with real compiles: the
// scripted compiler for results that the test steers line by line, and the reference compiler
// for what a user sees with the compilers that come with the editor.

#include "privatehome.h"
#include "compile/compilercatalogue.h"
#include "compile/shadereditcontroller.h"
#include "editor/shadereditor.h"
#include "editor/shadereditpanel.h"
#include "resources/orvresources.h"
#include "compile/compilerdiagnostics.h"
#include "shell/compilestatus.h"
#include "shell/orvshadereditorwindow.h"
#include "views/shadereditlogoutput.h"

#include <QApplication>
#include <QDir>
#include <QFile>
#include <QRegularExpression>
#include <QScrollBar>
#include <QTabWidget>
#include <QTemporaryDir>
#include <QTest>
#include <QTextBlock>

#include <memory>

Q_DECLARE_METATYPE(ECompileStatus)

namespace
{

CORVTString Eight(const QString& Text)
{
    return CORVTString(Text.toLocal8Bit().constData());
}

// Starts from the controller's current settings and changes three fields, and the flags passed
// along name the same three. The path only matters together with kCustomCompilerIndex, which
// selects the custom compiler. Auto-compile has to be on because the tests never start a compile
// themselves.
void UseCompiler(const QString& Path)
{
    CShaderEditController* pController = CShaderEditController::GetInstance();
    Settings::SCompiler Compiler = pController->GetCompilerSettings();
    Compiler.GLSLESPath = Eight(Path);
    Compiler.CompilerSelection = kCustomCompilerIndex;
    Compiler.bAutoCompile = true;
    pController->SetCompilerSettings(Compiler, Settings::eCompilerGLSLESPath | Settings::eCompilerSelection |
                                                   Settings::eCompilerAutoCompile);
}

const QString kScriptedCompiler = QStringLiteral("orv_scriptedcompiler");

const char* const kCleanFragment = "precision mediump float;\n"
                                   "void main()\n"
                                   "{\n"
                                   "    gl_FragColor = vec4(1.0);\n"
                                   "}\n";

} // namespace

class TestCompileStatus : public QObject
{
    Q_OBJECT

    QTemporaryDir m_Dir;
    // Declared after m_Dir and therefore destroyed before it, so the folder outlasts a window that
    // still has its files open.
    std::unique_ptr<ORVShaderEditorWindow> m_pWindow;

    // Returns an empty string when the file can't be opened or is written short. The QFile closes
    // as the function returns, which flushes its buffer, so the editor reads the complete text
    // afterwards.
    QString Write(const QString& Name, const QByteArray& Text)
    {
        const QString Path = m_Dir.filePath(Name);
        QFile File(Path);
        if (!File.open(QIODevice::WriteOnly | QIODevice::Truncate) || File.write(Text) != Text.size())
            return QString();
        return Path;
    }

    // Failure is reported as nullptr because QVERIFY returns without a value and can't be used in
    // a function with a result. Callers have to verify the pointer themselves.
    CShaderEditPanel* Open(const QString& Name, const QByteArray& Text)
    {
        const QString Path = Write(Name, Text);
        if (Path.isEmpty() || !m_pWindow->GetEditor()->OnOpenFile(Path))
            return nullptr;
        return m_pWindow->GetEditor()->GetCurrentPanel();
    }

    // Replaces the panel's text as typing would, which asks for a background compile.
    static void Retype(CShaderEditPanel* pPanel, const QString& Text)
    {
        // Inserting over the selection is an ordinary edit and leaves the document modified,
        // unlike setPlainText, which also clears the undo history.
        pPanel->selectAll();
        pPanel->insertPlainText(Text);
    }

    QString Status() const { return m_pWindow->GetCompileStatus(); }

    static QString ScriptedPath() { return QDir(qEnvironmentVariable("ORV_TEST_BIN_DIR")).filePath(kScriptedCompiler); }

private slots:
    void initTestCase()
    {
        OrvRegisterResources();
        QVERIFY(m_Dir.isValid());
        qRegisterMetaType<ECompileStatus>();
    }

    void init()
    {
        // Must come before the window and run for every test, since some tests leave the reference
        // compiler selected in the shared controller.
        UseCompiler(ScriptedPath());
        m_pWindow = std::make_unique<ORVShaderEditorWindow>();
        m_pWindow->resize(1000, 700);
        m_pWindow->show();
        // The double-click test relies on real geometry and focus, which are not dependable before
        // the window is exposed.
        QVERIFY(QTest::qWaitForWindowExposed(m_pWindow.get()));
    }

    void cleanup() { m_pWindow.reset(); }

    void statusTexts_data()
    {
        // The column names and types have to match the QFETCH lines in statusTexts.
        QTest::addColumn<ECompileStatus>("Status");
        QTest::addColumn<QString>("Log");
        QTest::addColumn<QString>("Expected");

        const QString Failed = QStringLiteral("Fragment Shader: Compile failed.\n");
        const QString Succeeded = QStringLiteral("Fragment Shader: Compile succeeded.\n");
        // The 42 is the duration statusTexts passes in; it does not come from the log.
        QTest::newRow("clean") << eCompileSuccess << Succeeded << QStringLiteral("Compiled in 42 ms");
        QTest::newRow("one warning") << eCompileSuccess << Succeeded + "WARNING: 0:2: 'x' : unused\n"
                                     << QStringLiteral("Compiled in 42 ms, 1 warning");
        QTest::newRow("warnings") << eCompileSuccess << Succeeded + "WARNING: 0:2: a\nWARNING: 0:5: b\n"
                                  << QStringLiteral("Compiled in 42 ms, 2 warnings");
        QTest::newRow("one error") << eCompileFailed << Failed + "ERROR: 0:7: 'x' : undeclared identifier\n"
                                   << QStringLiteral("1 error, 0 warnings");
        // The closing summary line starts with "ERROR:" but names no place, so the count stays at
        // 2 instead of becoming 3.
        QTest::newRow("errors and a warning")
            << eCompileFailed
            << Failed + "WARNING: 0:1: w\nERROR: 0:7: a\nERROR: 0:9: b\nERROR: 2 compilation errors.\n"
            << QStringLiteral("2 errors, 1 warning");
        // Text that only mentions a diagnostic, or one without a place, is not counted.
        // A located diagnostic after a label counts, as the marks and the log's jump take it; a
        // line without a place does not.
        QTest::newRow("labelled and unplaced")
            << eCompileFailed << Failed + "note: ERROR: 0:3: labelled\nERROR: 0:4: real\nERROR: Failed to execute\n"
            << QStringLiteral("2 errors, 0 warnings");
        // With no located error to count, the text falls back to "Compile failed" rather than
        // claiming "0 errors".
        QTest::newRow("rejected without a line") << eCompileFailed << Failed << QStringLiteral("Compile failed");
        QTest::newRow("rejected with a warning only") << eCompileFailed << Failed + "WARNING: 0:3: w\n"
                                                      << QStringLiteral("Compile failed, 1 warning");
        // Here the status alone decides the wording, although the log starts with "ERROR:".
        QTest::newRow("not run") << eCompileNotRun << QStringLiteral("ERROR: Failed to execute command line\n")
                                 << QStringLiteral("Compiler could not be run");
    }

    void statusTexts()
    {
        QFETCH(ECompileStatus, Status);
        QFETCH(QString, Log);
        QFETCH(QString, Expected);
        SCompileResult Result;
        Result.Status = Status;
        Result.Output = Log.toLatin1().constData();
        // Needs Output to be filled already, and has to run before the text is made from the same
        // result.
        ReadCompileLog(Result);
        QCOMPARE(CompileStatusText(Result, 42), Expected);
    }

    void statusFollowsTheCompilesOfTheCurrentTab()
    {
        // No file has been opened yet, so there is nothing to report.
        QCOMPARE(Status(), QString());
        CShaderEditPanel* pShader = Open(QStringLiteral("status.frag"),
                                         "void main()\n{\n#pragma script error 3 'x' : undeclared identifier\n}\n");
        QVERIFY(pShader);
        QTRY_COMPARE_WITH_TIMEOUT(Status(), QStringLiteral("1 error, 0 warnings"), 20000);

        Retype(pShader, QStringLiteral("void main()\n{\n#pragma script warning 3 unused\n}\n"));
        // The duration varies between runs, hence a pattern. It is anchored at both ends, so an
        // extra count would not match.
        QTRY_VERIFY_WITH_TIMEOUT(
            QRegularExpression(QStringLiteral("^Compiled in \\d+ ms, 1 warning$")).match(Status()).hasMatch(), 20000);

        // A compile that does not end keeps saying so, also across a visit to another tab.
        Retype(pShader, QStringLiteral("void main()\n{\n#pragma script hang\n}\n"));
        // Retype only requests a compile, so the previous result may still be showing for a
        // moment.
        QTRY_COMPARE(Status(), QStringLiteral("Compiling..."));
        CShaderEditPanel* pNotes = Open(QStringLiteral("notes.txt"), "plain text is never compiled\n");
        QVERIFY(pNotes && pNotes != pShader);
        // Compared without waiting: a tab switch has to update the status at once.
        QCOMPARE(Status(), QString());
        m_pWindow->GetEditor()->OnCloseCurrentTab();
        QCOMPARE(m_pWindow->GetEditor()->GetCurrentPanel(), pShader);
        QCOMPARE(Status(), QStringLiteral("Compiling..."));

        // Typing again cancels the hung compile; its successor reports.
        Retype(pShader, QString::fromLatin1(kCleanFragment));
        QTRY_VERIFY_WITH_TIMEOUT(QRegularExpression(QStringLiteral("^Compiled in \\d+ ms$")).match(Status()).hasMatch(),
                                 20000);

        // The last tab closed: nothing to report on.
        pShader->document()->setModified(false);
        // Retype left the document modified, and closing it in that state could bring up a save
        // question; the flag is cleared first.
        m_pWindow->GetEditor()->OnCloseCurrentTab();
        QCOMPARE(m_pWindow->GetEditor()->GetCurrentPanel(), nullptr);
        QCOMPARE(Status(), QString());
    }

    void eachTabKeepsItsOwnResult()
    {
        CShaderEditPanel* pBroken = Open(QStringLiteral("broken.frag"),
                                         "void main()\n{\n#pragma script error 2 a\n#pragma script error 3 b\n}\n");
        QVERIFY(pBroken);
        QTRY_COMPARE_WITH_TIMEOUT(Status(), QStringLiteral("2 errors, 0 warnings"), 20000);
        CShaderEditPanel* pClean = Open(QStringLiteral("clean.frag"), kCleanFragment);
        QVERIFY(pClean);
        // The first tab's text can't satisfy this condition, so the wait ends only on the second
        // tab's own result.
        QTRY_VERIFY_WITH_TIMEOUT(Status().startsWith(QStringLiteral("Compiled in ")), 20000);
        // Contains the measured time, so an equal text later shows that the stored result came
        // back, not merely another success.
        const QString CleanStatus = Status();

        // Tabs are in the order they were opened: 0 is the broken shader, 1 the clean one.
        m_pWindow->GetEditor()->findChild<QTabWidget*>()->setCurrentIndex(0);
        QCOMPARE(m_pWindow->GetEditor()->GetCurrentPanel(), pBroken);
        QCOMPARE(Status(), QStringLiteral("2 errors, 0 warnings"));
        m_pWindow->GetEditor()->findChild<QTabWidget*>()->setCurrentIndex(1);
        QCOMPARE(Status(), CleanStatus);
    }

    void aCompilerChangeUpdatesEveryTab()
    {
        // The scripted compiler obeys the directive; the reference compiler ignores an unknown pragma.
        const QByteArray Text = QByteArray(kCleanFragment) + "#pragma script error 1 scripted\n";
        QVERIFY(Open(QStringLiteral("first.frag"), Text));
        // Both tabs must hold an error before the compiler changes; a clean status afterwards can
        // then only come from a new compile.
        QTRY_COMPARE_WITH_TIMEOUT(Status(), QStringLiteral("1 error, 0 warnings"), 20000);
        QVERIFY(Open(QStringLiteral("second.frag"), Text));
        QTRY_COMPARE_WITH_TIMEOUT(Status(), QStringLiteral("1 error, 0 warnings"), 20000);

        UseCompiler(QDir(qEnvironmentVariable("ORV_BIN_DIR")).filePath(QStringLiteral("glslcompiler_lark1")));
        QTRY_VERIFY_WITH_TIMEOUT(Status().startsWith(QStringLiteral("Compiled in ")), 60000);
        QTabWidget* pTabs = m_pWindow->GetEditor()->findChild<QTabWidget*>();
        // This tab was in the background during the change, and its last known result was the
        // scripted error. Its new compile may still be running, hence the wait.
        pTabs->setCurrentIndex(0);
        QTRY_VERIFY_WITH_TIMEOUT(QRegularExpression(QStringLiteral("^Compiled in \\d+ ms$")).match(Status()).hasMatch(),
                                 60000);
    }

    void referenceCompilerResults()
    {
        const QString Compiler =
            QDir(qEnvironmentVariable("ORV_BIN_DIR")).filePath(QStringLiteral("glslcompiler_lark1"));
        QVERIFY2(QFileInfo(Compiler).isExecutable(), qPrintable(Compiler));
        // Replaces the scripted compiler that init selected, before the file is opened and first
        // compiled.
        UseCompiler(Compiler);

        CShaderEditPanel* pPanel = Open(QStringLiteral("reference.frag"), "precision mediump float;\n"
                                                                          "void main()\n"
                                                                          "{\n"
                                                                          "    gl_FragColor = vec4(x);\n"
                                                                          "}\n");
        QVERIFY(pPanel);
        // glslang reports the undeclared name and that it stopped there: two errors on line 4.
        QTRY_COMPARE_WITH_TIMEOUT(Status(), QStringLiteral("2 errors, 0 warnings"), 60000);

        // Enabling an unknown extension only draws a warning in GLSL, whereas "require" would make
        // it an error and fail the compile.
        Retype(pPanel, QStringLiteral("precision mediump float;\n"
                                      "#extension GL_ORV_not_an_extension : enable\n"
                                      "void main()\n"
                                      "{\n"
                                      "    gl_FragColor = vec4(1.0);\n"
                                      "}\n"));
        QTRY_VERIFY_WITH_TIMEOUT(
            QRegularExpression(QStringLiteral("^Compiled in \\d+ ms, 1 warning$")).match(Status()).hasMatch(), 60000);
    }

    void doubleClickOnADiagnosticCentresItsLine()
    {
        // A long document, so that the line can only be shown centred by scrolling.
        QByteArray Text = "void main()\n{\n";
        for (int i = 3; i < 120; ++i)
            Text += i == 80 ? "#pragma script error 80 'y' : undeclared identifier\n" : "    // filler\n";
        Text += "}\n";
        CShaderEditPanel* pPanel = Open(QStringLiteral("long.frag"), Text);
        QVERIFY(pPanel);
        auto* pLog = m_pWindow->findChild<CShaderEditLogOutput*>(QStringLiteral("ShaderEditLogOutput"));
        QVERIFY(pLog);
        QTRY_VERIFY_WITH_TIMEOUT(pLog->toPlainText().contains(QStringLiteral("ERROR: 0:80:")), 20000);
        // The cursor starts on the first line, so its later position is due to the double-click.
        QCOMPARE(pPanel->textCursor().blockNumber(), 0);

        QTextBlock Diagnostic = pLog->document()->begin();
        while (Diagnostic.isValid() && !Diagnostic.text().startsWith(QStringLiteral("ERROR: 0:80:")))
            Diagnostic = Diagnostic.next();
        QVERIFY(Diagnostic.isValid());
        QTextCursor At(Diagnostic);
        // Two characters in, the click lands on the diagnostic's text and not on the margin.
        // cursorRect uses viewport coordinates, which is why the click goes to the viewport.
        At.movePosition(QTextCursor::Right, QTextCursor::MoveAnchor, 2);
        QTest::mouseDClick(pLog->viewport(), Qt::LeftButton, Qt::NoModifier, pLog->cursorRect(At).center());

        QCOMPARE(pPanel->textCursor().blockNumber(), 79);
        QVERIFY(pPanel->hasFocus() || QApplication::focusWidget() == pPanel);
        // Centred: the cursor's line sits in the middle third of the visible text.
        const int iHeight = pPanel->viewport()->height();
        const int iY = pPanel->cursorRect().center().y();
        // For a viewport 600 pixels high, y must lie strictly between 200 and 400. A line merely
        // scrolled into view would sit near an edge and fail.
        QVERIFY2(iY > iHeight / 3 && iY < 2 * iHeight / 3,
                 qPrintable(QStringLiteral("line at y %1 of %2").arg(iY).arg(iHeight)));
    }
};

ORV_TEST_MAIN(TestCompileStatus)
#include "tst_compilestatus.moc"
