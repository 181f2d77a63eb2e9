// orvcheck compiles the very text the editor compiles for a file: what an edit panel given the
// file's bytes gives back as its plain text, for every encoding and line-break form a file comes in.

#include <QTest>

#include "compile/shadereditcontroller.h"
#include "editor/documenttext.h"
#include "editor/shadereditpanel.h"

#include "filechecker.h"

// Feeds the same bytes to orvcheck's text functions and to a real edit panel and expects one
// identical text from both. The data rows also state whether the bytes are read as Latin-1 and
// whether the file counts as CR LF. Automatic compiling is switched off once beforehand, because
// filling a panel could otherwise start a compile.
class TestDocumentText : public QObject
{
    Q_OBJECT

private slots:
    void initTestCase();
    void sameTextAsTheEditPanel_data();
    void sameTextAsTheEditPanel();
};

void TestDocumentText::initTestCase()
{
    // Loading a text must not start compiles here.
    CShaderEditController* pController = CShaderEditController::GetInstance();
    // The whole record is fetched first so that its other fields go back unchanged.
    Settings::SCompiler Compiler = pController->GetCompilerSettings();
    Compiler.bAutoCompile = false;
    pController->SetCompilerSettings(Compiler, Settings::eCompilerAutoCompile);
}

void TestDocumentText::sameTextAsTheEditPanel_data()
{
    QTest::addColumn<QByteArray>("Bytes");
    QTest::addColumn<QString>("Expected");
    QTest::addColumn<bool>("bLatin1");
    QTest::addColumn<bool>("bCrLf");

    QTest::newRow("line feeds") << QByteArray("a\nb\n") << QStringLiteral("a\nb\n") << false << false;
    QTest::newRow("CR LF") << QByteArray("a\r\nb\r\n") << QStringLiteral("a\nb\n") << false << true;
    // The first line break decides the flag: CR LF first gives true here, LF first gives false in
    // the next row, whatever follows.
    QTest::newRow("CR LF first, then LF") << QByteArray("a\r\nb\nc") << QStringLiteral("a\nb\nc") << false << true;
    QTest::newRow("LF first, then CR LF") << QByteArray("a\nb\r\nc") << QStringLiteral("a\nb\nc") << false << false;
    QTest::newRow("lone CR") << QByteArray("a\rb\r") << QStringLiteral("a\nb\n") << false << false;
    // The lone CR becomes a line break of its own but does not settle the flag; the CR LF after it
    // does.
    QTest::newRow("CR CR LF") << QByteArray("a\r\r\nb") << QStringLiteral("a\n\nb") << false << true;
    QTest::newRow("leading line feed") << QByteArray("\n\r\nx") << QStringLiteral("\n\nx") << false << false;
    QTest::newRow("UTF-8") << QByteArray("// caf\xc3\xa9\n") << QStringLiteral("// caf\u00e9\n") << false << false;
    // The byte e9 followed by CR is no valid UTF-8 sequence, so the bytes are read as Latin-1.
    QTest::newRow("no valid UTF-8, read as Latin-1")
        << QByteArray("// caf\xe9\r\n") << QStringLiteral("// caf\u00e9\n") << true << true;
    // The literal is split because b and c are hex digits and would otherwise be taken into the
    // escape before them.
    QTest::newRow("line and paragraph separators") << QByteArray("a\xe2\x80\xa8"
                                                                 "b\xe2\x80\xa9"
                                                                 "c")
                                                   << QStringLiteral("a\nb\nc") << false << false;
    // A non-breaking space comes back as a plain space, as QPlainTextEdit's plain text gives it.
    QTest::newRow("non-breaking space in UTF-8") << QByteArray("x\xc2\xa0y") << QStringLiteral("x y") << false << false;
    QTest::newRow("non-breaking space in Latin-1") << QByteArray("x\xa0y") << QStringLiteral("x y") << true << false;
    QTest::newRow("empty") << QByteArray() << QString() << false << false;
}

void TestDocumentText::sameTextAsTheEditPanel()
{
    QFETCH(QByteArray, Bytes);
    QFETCH(QString, Expected);
    QFETCH(bool, bLatin1);
    QFETCH(bool, bCrLf);

    // Both flags start with the opposite of the expected value, so a function that leaves them
    // unset fails.
    bool bGotLatin1 = !bLatin1;
    bool bGotCrLf = !bCrLf;
    DocumentTextFromBytes(Bytes, bGotLatin1, bGotCrLf);
    QCOMPARE(bGotLatin1, bLatin1);
    QCOMPARE(bGotCrLf, bCrLf);

    CShaderEditPanel Panel(nullptr, CORVTString("doc.txt"), nullptr, eDocPlainText);
    Panel.SetContents(Bytes);
    QCOMPARE(Panel.toPlainText(), Expected);
    QCOMPARE(DocumentText(Bytes), Expected);
}

QTEST_MAIN(TestDocumentText)
#include "tst_orvcheck_documenttext.moc"
