// Reference output of the highlighter: every file in input/ is highlighted as a document of the
// type its extension names, written as one line of "<Element>text</Element>" spans per block and
// compared with reference/<file>.txt. After a reviewed change of the rules, regenerate the
// references with regenerate-references.sh.

#include <QDir>
#include <QFile>
#include <QtTest>

#include "doctypes/shaderdoctype.h"
#include "highlighttestsupport.h"
#include "testfiles.h"

namespace
{
// The part after the last dot decides the type, so "a.b.vert" counts as "vert". The comparison is
// case-sensitive, and an extension outside the table is highlighted as plain text.
uint32_t TypeOfInput(const QString& Path, const QString& Text)
{
    const QString Extension = QFileInfo(Path).suffix();
    static const QMap<QString, uint32_t> Types = {
        {"txt", eDocPlainText},     {"vsh", eDocGLSLESVertex}, {"fsh", eDocGLSLESFragment}, {"vert", eDocGLSLVertex},
        {"frag", eDocGLSLFragment}, {"vs", eDocHLSLVertex},    {"ps", eDocHLSLFragment},    {"gs", eDocHLSLGeometry},
        {"fx", eDocHLSLFX},         {"cl", eDocOpenCLKernel}};
    // For "oef" the extension alone does not settle the type, so it is detected from the content;
    // this is the one case that uses Text.
    if (Extension == QLatin1String("oef"))
        return DetectDocumentType(Text.toLocal8Bit().constData(), CORVTString("oef"));
    return Types.value(Extension, eDocPlainText);
}
} // namespace

class CHighlightReferenceTest : public QObject
{
    Q_OBJECT

private slots:
    void reference_data();
    void reference();
};

void CHighlightReferenceTest::reference_data()
{
    QTest::addColumn<QString>("InputPath");
    const QDir Input(QFINDTESTDATA("input"));
    const QStringList Names = Input.entryList(QDir::Files, QDir::Name);
    // An empty listing has to fail here, because without rows no file would be compared.
    QVERIFY(!Names.isEmpty());
    for (const QString& Name : Names)
        QTest::newRow(qPrintable(Name)) << Input.filePath(Name);
}

void CHighlightReferenceTest::reference()
{
    QFETCH(QString, InputPath);
    const QString Text = TestFiles::ReadUtf8(InputPath);
    const QStringList Lines = BlocksOf(Text);
    const QString Actual =
        SpansOfDocument(Lines, HighlightWithEngine(Lines, TypeOfInput(InputPath, Text))) + QLatin1Char('\n');

    // The full input name is kept, so input/a.vert maps to input/../reference/a.vert.txt and
    // a.frag beside it gets a reference of its own.
    const QString ReferencePath = QFileInfo(InputPath).dir().filePath(
        QStringLiteral("../reference/") + QFileInfo(InputPath).fileName() + QStringLiteral(".txt"));
    // The variable only has to be set; even an empty value switches to writing. The row then ends
    // as skipped, not passed, since nothing was compared.
    if (qEnvironmentVariableIsSet("ORV_REGENERATE_REFERENCES"))
    {
        QFile Out(ReferencePath);
        QVERIFY2(Out.open(QIODevice::WriteOnly | QIODevice::Truncate), qPrintable(ReferencePath));
        Out.write(Actual.toUtf8());
        QSKIP("reference regenerated");
    }
    QFile Reference(ReferencePath);
    QVERIFY2(Reference.open(QIODevice::ReadOnly), qPrintable(QStringLiteral("missing ") + ReferencePath));
    const QString Expected = QString::fromUtf8(Reference.readAll());
    // The comparison is exact, including spaces and the final newline appended to Actual above.
    QVERIFY2(Actual == Expected, qPrintable(LineDiff(Expected, Actual)));
}

QTEST_GUILESS_MAIN(CHighlightReferenceTest)
#include "tst_highlight_reference.moc"
