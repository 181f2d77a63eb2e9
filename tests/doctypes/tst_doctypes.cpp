// Document types: detection from extension and content, the name lookups, the catalogue with its
// filters and the family tree.

#include <QtTest>

#include "doctypes/doctypecatalogue.h"
#include "doctypes/shaderdoctype.h"

// Pins down how shader document types are recognised, named and listed, by comparing results with
// literal tables rather than with values computed from the same code. Detection and path splitting
// are data-driven: Qt Test calls the _data slot first, then runs the slot of the same name once
// per row. The catalogue tests each build their own catalogue, so a filter changed in one cannot
// show up in another. Types are bit values, so 48 stands for both effect types (16 and 32) and 0
// for plain text, which shares no bit with anything.
class CDocTypesTest : public QObject
{
    Q_OBJECT

private slots:
    void detect_data();
    void detect();
    void extensionOfPath_data();
    void extensionOfPath();
    void names();
    void catalogue();
    void filters();
    void familyTree();
    void rowFilterIsRemembered();
};

void CDocTypesTest::detect_data()
{
    // Column names and C++ types must match the QFETCH calls in detect(), and each row must stream
    // its values in this order. The expected type travels as uint, a type Qt's meta-type system
    // already knows.
    QTest::addColumn<QString>("Extension");
    QTest::addColumn<QByteArray>("Text");
    QTest::addColumn<uint>("Expected");

    // The first two samples hold a precision qualifier and the third does not. GLESVertex has no
    // precision statement, just mediump on a uniform, so a qualifier anywhere is enough to mark
    // the text as GLSL:ES.
    const QByteArray GLESFragment = "precision highp float;\nvoid main() { gl_FragColor = vec4(1.0); }\n";
    const QByteArray GLESVertex = "uniform mediump mat4 m;\nvoid main() { gl_Position = m * p; }\n";
    const QByteArray DesktopFragment = "void main() { gl_FragColor = vec4(1.0); }\n";

    // The extension alone decides these, whatever the content.
    QTest::newRow("hlsl") << "hlsl" << GLESFragment << uint(eDocHLSLVertex);
    QTest::newRow("vs") << "vs" << GLESFragment << uint(eDocHLSLVertex);
    QTest::newRow("ps") << "ps" << GLESVertex << uint(eDocHLSLFragment);
    QTest::newRow("gs") << "gs" << QByteArray() << uint(eDocHLSLGeometry);
    QTest::newRow("fx") << "fx" << GLESVertex << uint(eDocHLSLFX);
    QTest::newRow("cl") << "cl" << GLESVertex << uint(eDocOpenCLKernel);

    // From here on the content is consulted first. A precision qualifier together with a stage
    // marker such as gl_FragColor settles the type, and the extension is the fallback.
    QTest::newRow("content: GLSL:ES fragment, any extension") << "txt" << GLESFragment << uint(eDocGLSLESFragment);
    QTest::newRow("content without precision is plain text") << "txt" << DesktopFragment << uint(eDocPlainText);
    QTest::newRow("content wins over frag") << "frag" << GLESVertex << uint(eDocGLSLESVertex);
    QTest::newRow("vert without precision is GLSL:ES, not desktop")
        << "vert" << QByteArray("void main(){}") << uint(eDocGLSLESVertex);
    // The text writes gl_FragColor, yet without a precision qualifier it is not used as evidence,
    // so the extension decides and glsl means vertex. No row in this table expects a desktop GLSL
    // type.
    QTest::newRow("glsl") << "glsl" << DesktopFragment << uint(eDocGLSLESVertex);
    QTest::newRow("vsh") << "vsh" << QByteArray() << uint(eDocGLSLESVertex);
    QTest::newRow("fsh") << "fsh" << QByteArray() << uint(eDocGLSLESFragment);
    QTest::newRow("frag") << "frag" << DesktopFragment << uint(eDocGLSLESFragment);
    // FRAG is not matched as frag, so with no precision qualifier there is nothing left to go by
    // and the result is plain text. The next row shows that the same unknown extension does not
    // stop content detection.
    QTest::newRow("extension is case-sensitive") << "FRAG" << DesktopFragment << uint(eDocPlainText);
    QTest::newRow("upper case extension, content decides") << "FRAG" << GLESFragment << uint(eDocGLSLESFragment);
    QTest::newRow("no extension") << "" << QByteArray("hello") << uint(eDocPlainText);

    // Neither gl_Position nor gl_FragColor occurs here, so the stage comes from the direction of
    // the layout declaration: in means vertex, out means fragment.
    QTest::newRow("layout in on one line is vertex")
        << "txt" << QByteArray("precision lowp float;\nlayout(location = 0) in vec4 p;\n") << uint(eDocGLSLESVertex);
    QTest::newRow("layout out is fragment")
        << "txt" << QByteArray("precision lowp float;\nlayout(location = 0) out vec4 c;\n") << uint(eDocGLSLESFragment);
    // A layout qualifier and an "in" further down are not one declaration.
    QTest::newRow("layout and a later in are not joined")
        << "txt" << QByteArray("precision lowp float;\nlayout(location = 0) out vec4 c;\n in vec2 uv;\n")
        << uint(eDocGLSLESFragment);
    // highpass begins with highp but is a different word. A plain substring search would find a
    // qualifier here and, with gl_FragColor present, report a GLSL:ES fragment shader.
    QTest::newRow("words inside longer names do not count")
        << "txt" << QByteArray("float highpass; void main() { gl_FragColor = x; }") << uint(eDocPlainText);
    // The reverse case: mediump is a real qualifier, but the stage marker is only a prefix of a
    // longer name. A qualifier without a stage leaves a txt file as plain text.
    QTest::newRow("gl_Position2 is not gl_Position")
        << "txt" << QByteArray("mediump float gl_Position2;") << uint(eDocPlainText);

    // For oef the extension fixes the kind of file and the content merely chooses between the two
    // effect types, 16 with a precision qualifier and 32 without.
    QTest::newRow("effect with precision anywhere")
        << "oef" << QByteArray("[GLSL_CODE]\nprecision mediump float;\n") << uint(eDocOEFGLSLES);
    QTest::newRow("effect without precision") << "oef" << DesktopFragment << uint(eDocOEFGLSL);
    // gl_Position would make a txt file a vertex shader, but an effect stays an effect.
    QTest::newRow("effect stage is irrelevant") << "oef" << GLESVertex << uint(eDocOEFGLSLES);
}

void CDocTypesTest::detect()
{
    QFETCH(QString, Extension);
    QFETCH(QByteArray, Text);
    QFETCH(uint, Expected);
    // Both sides are cast to uint because QCOMPARE needs matching types and prints plain numbers
    // on failure. For the rows with an empty QByteArray, constData() still points to a terminating
    // zero.
    QCOMPARE(uint(DetectDocumentType(Text.constData(), CORVTString(Extension.toLatin1().constData()))), Expected);
}

void CDocTypesTest::extensionOfPath_data()
{
    QTest::addColumn<QString>("Path");
    QTest::addColumn<QString>("Extension");
    QTest::newRow("plain") << "/home/u/shader.fsh"
                           << "fsh";
    QTest::newRow("last dot") << "/home/u/a.b.vert"
                              << "vert";
    QTest::newRow("case kept") << "/home/u/A.FRAG"
                               << "FRAG";
    // The split is made at the last dot of the whole path, with no regard to slashes, so a dot in
    // a folder name yields "2/shader". That matches no known extension.
    QTest::newRow("dot in a folder name") << "/home/u/v1.2/shader"
                                          << "2/shader";
    QTest::newRow("no dot") << "/home/u/shader"
                            << "";
    QTest::newRow("empty") << ""
                           << "";
    QTest::newRow("trailing dot") << "shader."
                                  << "";
}

void CDocTypesTest::extensionOfPath()
{
    QFETCH(QString, Path);
    QFETCH(QString, Extension);
    QCOMPARE(QString::fromLatin1(DocumentExtension(Path).c_str()), Extension);
}

void CDocTypesTest::names()
{
    // Names exist for single types. Combinations such as 48 (16 + 32) and 3 (1 + 2), and the
    // unused bit 2048, give an empty string.
    const struct
    {
        uint32_t uiType;
        const char* pName;
    } Types[] = {{0, "Plain Text"},
                 {1, "GLSL:ES Vertex Shader"},
                 {2, "GLSL:ES Fragment Shader"},
                 {4, "GLSL Vertex Shader"},
                 {8, "GLSL Fragment Shader"},
                 {16, "Orvane Effect File (GLSL:ES)"},
                 {32, "Orvane Effect File (GLSL)"},
                 {64, "HLSL Vertex Shader"},
                 {128, "HLSL Fragment Shader"},
                 {256, "HLSL Geometry Shader"},
                 {512, "HLSL FX File"},
                 {1024, "OpenCL Kernel"},
                 {48, ""},
                 {2048, ""},
                 {3, ""}};
    for (const auto& Type : Types)
        QCOMPARE(DocTypeName(Type.uiType), QString::fromLatin1(Type.pName));

    // Family names are looked up by the exact mask: 3 is 1 + 2, 12 is 4 + 8 and 960 is 64 + 128 +
    // 256 + 512. A single member bit such as 1 is not enough, and the effect mask 48 is no family.
    const struct
    {
        uint32_t uiMask;
        const char* pName;
    } Families[] = {{0, "Plain Text"}, {3, "GLSL:ES"}, {12, "GLSL"}, {960, "HLSL"},
                    {1024, "OpenCL"},  {48, ""},       {1, ""}};
    for (const auto& Family : Families)
        QCOMPARE(DocFamilyName(Family.uiMask), QString::fromLatin1(Family.pName));

    QCOMPARE(DocTypeDescription(eDocPlainText), QStringLiteral("A plain text file."));
    // Only the ending is checked here, so the descriptive text in front of it can change without
    // touching this test.
    QVERIFY(DocTypeDescription(eDocGLSLESVertex).endsWith("\n\nBackground compiling is enabled for this type."));
    QCOMPARE(DocTypeDescription(eDocOpenCLKernel),
             QStringLiteral("A blank OpenCL kernel for general-purpose computing."));
    QCOMPARE(DocTypeDescription(eDocDetect), QString());
}

void CDocTypesTest::catalogue()
{
    const CDocTypeCatalogue Catalogue;
    const CORVTArray<SFileFormatSpecifier>& Formats = Catalogue.GetFormats();
    // Row order matters, since FindFormatRow returns positions in this list. The two effect types
    // share the extension oef and therefore one row with the mask 48, whose label is the desktop
    // one.
    const struct
    {
        uint32_t uiType;
        const char* pExtension;
        const char* pFilter;
    } Rows[] = {{0, "txt", "Plain Text (*.txt)"},
                {1, "vsh", "GLSL:ES Vertex Shader (*.vsh)"},
                {2, "fsh", "GLSL:ES Fragment Shader (*.fsh)"},
                {4, "vert", "GLSL Vertex Shader (*.vert)"},
                {8, "frag", "GLSL Fragment Shader (*.frag)"},
                {48, "oef", "Orvane Effect File (GLSL) (*.oef)"},
                {64, "vs", "HLSL Vertex Shader (*.vs)"},
                {128, "ps", "HLSL Fragment Shader (*.ps)"},
                {256, "gs", "HLSL Geometry Shader (*.gs)"},
                {512, "fx", "HLSL FX File (*.fx)"},
                {1024, "cl", "OpenCL Kernel (*.cl)"}};
    // A wrong size ends the test here, before the loop indexes Formats with a fixed bound of 11.
    QCOMPARE(Formats.GetSize(), 11u);
    for (uint32_t i = 0; i < 11; ++i)
    {
        QCOMPARE(uint(Formats[i].eType), Rows[i].uiType);
        QCOMPARE(Formats[i].Extension, QString::fromLatin1(Rows[i].pExtension));
        QCOMPARE(Formats[i].Filter, QString::fromLatin1(Rows[i].pFilter));
    }
    // The row the save dialog preselects: the first one sharing a bit with the type.
    QCOMPARE(Catalogue.FindFormatRow(eDocPlainText), -1);
    QCOMPARE(Catalogue.FindFormatRow(eDocGLSLESFragment), 2);
    // 16 & 48 and 32 & 48 are both non-zero, so either effect type lands on row 5.
    QCOMPARE(Catalogue.FindFormatRow(eDocOEFGLSLES), 5);
    QCOMPARE(Catalogue.FindFormatRow(eDocOEFGLSL), 5);
    QCOMPARE(Catalogue.FindFormatRow(eDocOpenCLKernel), 10);
}

void CDocTypesTest::filters()
{
    const CDocTypeCatalogue Catalogue;
    QCOMPARE(Catalogue.GetFilterList(),
             QStringLiteral("Plain Text (*.txt);;GLSL:ES Vertex Shader (*.vsh);;GLSL:ES Fragment Shader (*.fsh);;"
                            "GLSL Vertex Shader (*.vert);;GLSL Fragment Shader (*.frag);;"
                            "Orvane Effect File (GLSL) (*.oef);;HLSL Vertex Shader (*.vs);;"
                            "HLSL Fragment Shader (*.ps);;HLSL Geometry Shader (*.gs);;HLSL FX File (*.fx);;"
                            "OpenCL Kernel (*.cl)"));
    // The combined entry lists the patterns in row order and has a space before its closing
    // bracket, which is part of the expected string.
    QCOMPARE(
        Catalogue.GetCompleteFilter(),
        QStringLiteral("All supported formats (*.txt *.vsh *.fsh *.vert *.frag *.oef *.vs *.ps *.gs *.fx *.cl );;") +
            Catalogue.GetFilterList() + QStringLiteral(";;All files (*.*)"));
    // Eleven format rows plus the "All supported formats" entry in front and "All files" at the
    // end make 13.
    QCOMPARE(Catalogue.GetCompleteFilter().split(QStringLiteral(";;")).size(), 13);
}

void CDocTypesTest::familyTree()
{
    const CDocTypeCatalogue Catalogue;
    const DocTypeFamilyTree& Tree = Catalogue.GetFamilyTree();
    // The effect types do not contribute to the keys: the family masks stay 3 and 12, although 16
    // and 32 are filed under them below.
    QCOMPARE(Tree.keys(), (QList<unsigned int>{0, 3, 12, 960, 1024}));
    QStringList Leaves;
    // Flattens the tree to "family/type=name" strings, so one comparison covers grouping, order
    // and names, for example "3/16=Orvane Effect File (GLSL:ES)".
    for (auto Family = Tree.cbegin(); Family != Tree.cend(); ++Family)
        for (auto Type = Family->cbegin(); Type != Family->cend(); ++Type)
            Leaves.append(QStringLiteral("%1/%2=%3").arg(Family.key()).arg(uint(Type.key())).arg(Type.value()));
    // Twelve leaves against eleven file formats, because the tree keeps the two effect types
    // apart. A leaf's family cannot be derived by masking: 16 & 3 is 0.
    QCOMPARE(Leaves, (QStringList{"0/0=Plain Text", "3/1=GLSL:ES Vertex Shader", "3/2=GLSL:ES Fragment Shader",
                                  "3/16=Orvane Effect File (GLSL:ES)", "12/4=GLSL Vertex Shader",
                                  "12/8=GLSL Fragment Shader", "12/32=Orvane Effect File (GLSL)",
                                  "960/64=HLSL Vertex Shader", "960/128=HLSL Fragment Shader",
                                  "960/256=HLSL Geometry Shader", "960/512=HLSL FX File", "1024/1024=OpenCL Kernel"}));
}

void CDocTypesTest::rowFilterIsRemembered()
{
    CDocTypeCatalogue Catalogue;
    // Taken before the change so that it can be compared afterwards.
    const QString Complete = Catalogue.GetCompleteFilter();
    const int iRow = Catalogue.FindFormatRow(eDocGLSLESVertex);
    Catalogue.SetRowFilter(iRow, QStringLiteral("All files (*.*)"));
    QCOMPARE(Catalogue.GetRowFilter(iRow), QStringLiteral("All files (*.*)"));
    // The neighbouring row must keep its own filter, which shows that the change is stored per
    // row.
    QCOMPARE(Catalogue.GetRowFilter(Catalogue.FindFormatRow(eDocGLSLESFragment)),
             QStringLiteral("GLSL:ES Fragment Shader (*.fsh)"));
    // The dialogs' filter strings were composed once and do not follow.
    QCOMPARE(Catalogue.GetCompleteFilter(), Complete);
    // -1 is what FindFormatRow gives for plain text, so its result can be passed on unchecked:
    // setting does nothing and getting returns an empty string.
    Catalogue.SetRowFilter(-1, QStringLiteral("ignored"));
    QCOMPARE(Catalogue.GetRowFilter(-1), QString());
}

// Creates no application object, so nothing tested here may depend on one.
QTEST_APPLESS_MAIN(CDocTypesTest)
#include "tst_doctypes.moc"
