#include "doctypes/shaderdoctype.h"

#include <QRegularExpression>

#include "core/messagetable.h"

namespace
{
struct STypeTexts
{
    uint32_t uiType;
    unsigned int uiName;        // message number of the display name
    unsigned int uiDescription; // message number of the new-file description
};

constexpr STypeTexts TypeTexts[] = {
    {eDocPlainText, 54, 42},    {eDocGLSLESVertex, 45, 33}, {eDocGLSLESFragment, 43, 31}, {eDocGLSLVertex, 48, 36},
    {eDocGLSLFragment, 46, 34}, {eDocOEFGLSLES, 44, 32},    {eDocOEFGLSL, 47, 35},        {eDocHLSLVertex, 52, 40},
    {eDocHLSLFragment, 49, 37}, {eDocHLSLGeometry, 51, 39}, {eDocHLSLFX, 50, 38},         {eDocOpenCLKernel, 53, 41},
};

const STypeTexts* FindType(uint32_t uiType)
{
    for (const STypeTexts& Texts : TypeTexts)
        if (Texts.uiType == uiType)
            return &Texts;
    return nullptr;
}

// Every match of Pattern contains Literal; the plain search for it is far quicker than the
// expression on a long text that lacks it, which is the usual case for all but one pattern.
bool Matches(const QRegularExpression& Pattern, QStringView Literal, const QString& Text)
{
    return Text.contains(Literal) && Pattern.match(Text).hasMatch();
}
} // namespace

QString DocTypeName(uint32_t uiType)
{
    const STypeTexts* pTexts = FindType(uiType);
    return pTexts ? MessageText(pTexts->uiName) : QString();
}

QString DocTypeDescription(uint32_t uiType)
{
    const STypeTexts* pTexts = FindType(uiType);
    return pTexts ? MessageText(pTexts->uiDescription) : QString();
}

QString DocFamilyName(uint32_t uiMask)
{
    switch (uiMask)
    {
    case eDocFamilyPlainText:
        return MessageText(54);
    case eDocFamilyGLSLES:
        return MessageText(3);
    case eDocFamilyGLSL:
        return MessageText(2);
    case eDocFamilyHLSL:
        return MessageText(4);
    case eDocFamilyOpenCL:
        return MessageText(5);
    default:
        return QString();
    }
}

EShaderDocType DetectDocumentType(const char* pText, const CORVTString& Extension)
{
    // The extension alone decides for the HLSL and OpenCL types.
    static const struct
    {
        const char* pExtension;
        EShaderDocType eType;
    } ByExtension[] = {{"hlsl", eDocHLSLVertex}, {"ps", eDocHLSLFragment}, {"vs", eDocHLSLVertex},
                       {"gs", eDocHLSLGeometry}, {"fx", eDocHLSLFX},       {"cl", eDocOpenCLKernel}};
    for (const auto& Entry : ByExtension)
        if (Extension == Entry.pExtension)
            return Entry.eType;

    // Whole words, case-sensitive, anywhere in the text; "." stops at line ends, so a layout
    // qualifier and "in"/"out" must stand on one line.
    // e.g. "precision mediump float;"
    static const struct
    {
        QRegularExpression Pattern;
        QStringView Literal;
    } Precision[] = {
        {QRegularExpression(QStringLiteral("\\blowp\\b"), QRegularExpression::UseUnicodePropertiesOption), u"lowp"},
        {QRegularExpression(QStringLiteral("\\bmediump\\b"), QRegularExpression::UseUnicodePropertiesOption),
         u"mediump"},
        {QRegularExpression(QStringLiteral("\\bhighp\\b"), QRegularExpression::UseUnicodePropertiesOption), u"highp"}};
    // e.g. "gl_Position = uMVP * aPos;"
    static const QRegularExpression Position(QStringLiteral("\\bgl_Position\\b"),
                                             QRegularExpression::UseUnicodePropertiesOption);
    // e.g. "layout(location = 0) in vec4 aPos;"
    static const QRegularExpression LayoutIn(QStringLiteral("\\blayout(.*) in\\b"),
                                             QRegularExpression::UseUnicodePropertiesOption);
    // e.g. "gl_FragColor = vec4(1.0);"
    static const QRegularExpression FragColor(QStringLiteral("\\bgl_FragColor\\b"),
                                              QRegularExpression::UseUnicodePropertiesOption);
    // e.g. "layout(location = 0) out vec4 fragColor;"
    static const QRegularExpression LayoutOut(QStringLiteral("\\blayout(.*) out\\b"),
                                              QRegularExpression::UseUnicodePropertiesOption);

    const QString Text = QString::fromLocal8Bit(pText ? pText : "");

    bool bGLSLES = false;
    for (const auto& Word : Precision)
        if (Matches(Word.Pattern, Word.Literal, Text))
        {
            bGLSLES = true;
            break;
        }

    enum
    {
        eStageNone,
        eStageVertex,
        eStageFragment
    } eStage = eStageNone;
    if (Matches(Position, u"gl_Position", Text) || Matches(LayoutIn, u"layout", Text))
        eStage = eStageVertex;
    else if (Matches(FragColor, u"gl_FragColor", Text) || Matches(LayoutOut, u"layout", Text))
        eStage = eStageFragment;

    if (Extension == "oef")
        return bGLSLES ? eDocOEFGLSLES : eDocOEFGLSL;
    if (bGLSLES && eStage == eStageVertex)
        return eDocGLSLESVertex;
    if (bGLSLES && eStage == eStageFragment)
        return eDocGLSLESFragment;
    if (Extension == "vsh" || Extension == "vert" || Extension == "glsl")
        return eDocGLSLESVertex;
    if (Extension == "fsh" || Extension == "frag")
        return eDocGLSLESFragment;
    return eDocPlainText;
}

CORVTString DocumentExtension(const QString& Path)
{
    const qsizetype iDot = Path.lastIndexOf(QLatin1Char('.'));
    if (iDot < 0)
        return CORVTString();
    return CORVTString(Path.mid(iDot + 1).toLocal8Bit().constData());
}
