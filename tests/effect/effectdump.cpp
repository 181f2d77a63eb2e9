/*
 * Turns the state of a parsed effect into text lines that tests can compare. DumpEffectRecords
 * walks the parser in a fixed order: header, shaders, textures, effects with their own parts,
 * render passes, effect pass names and last the pass graph. The helpers in the unnamed namespace
 * format single values for it, and a null pointer comes out as a dash. The parser is only read.
 * Expected texts in the tests repeat this wording and order, so a change of format here must be
 * made there too.
 */
#include "effectdump.h"

#include "effect/orvtoefparser.h"

namespace
{
// A null pointer gives "-", while an empty string gives nothing after the equals sign, so "code=-"
// and "code=" are different outcomes.
QString Text(const char* pText)
{
    if (!pText)
        return QStringLiteral("-");
    QString Out = QString::fromLatin1(pText);
    // Backslashes must be doubled first. Done later, this step would also double the ones put in
    // for line feeds, returns and tabs, and a real line feed would read like a backslash followed
    // by n.
    Out.replace(QLatin1Char('\\'), QLatin1String("\\\\"));
    Out.replace(QLatin1Char('\n'), QLatin1String("\\n"));
    Out.replace(QLatin1Char('\r'), QLatin1String("\\r"));
    Out.replace(QLatin1Char('\t'), QLatin1String("\\t"));
    return Out;
}

QString Text(const CORVTString& String)
{
    return Text(String.c_str());
}

// Pads to eight lower-case hex digits, so 0x13 is written as 0x00000013.
QString Hex(uint32_t uiValue)
{
    return QStringLiteral("0x%1").arg(uiValue, 8, 16, QLatin1Char('0'));
}

QString Shader(const char* pKind, uint32_t uiIndex, const SORVTOEFParserShader& Shader)
{
    // Each arg call fills the lowest-numbered markers still open, so the calls must stay in the
    // order of the numbers.
    return QStringLiteral("%1 %2 name=%3 first=%4 loaded=%5 file=%6 binaryfile=%7 binarysize=%8 code=%9")
        .arg(QLatin1String(pKind))
        .arg(uiIndex)
        .arg(Text(Shader.Name.GetText()))
        .arg(Shader.FirstLineNumber)
        .arg(Shader.LoadedFromFile ? 1 : 0)
        .arg(Text(Shader.FileName), Text(Shader.BinaryFileName))
        .arg(Shader.BinarySize)
        .arg(Text(Shader.Code));
}

QString DefaultValue(const SORVTOEFParserSemantic& Semantic)
{
    // Number of values for each default type, indexed by DefaultType: entry 1 is a mat3 with 9
    // values, entry 5 a vec4 with 4, entry 14 a single bool. The order must match the parser's
    // type numbers.
    static const int Components[] = {4, 9, 16, 2, 3, 4, 2, 3, 4, 2, 3, 4, 1, 1, 1};
    // A semantic without a default has type 16, beyond the 15 entries; the test keeps it from
    // indexing past the table and gives "-".
    if (Semantic.DefaultType >= sizeof(Components) / sizeof(Components[0]))
        return QStringLiteral("-");
    QStringList Values;
    for (int i = 0; i < Components[Semantic.DefaultType]; ++i)
    {
        const uint32_t t = Semantic.DefaultType;
        // The type decides which member of DefaultValue is read. What is neither integer nor bool,
        // matrices included, is read as float, and QString::number drops trailing zeros, so 1.0
        // appears as 1.
        if (t == eOEFDefaultIVec2 || t == eOEFDefaultIVec3 || t == eOEFDefaultIVec4 || t == eOEFDefaultInt)
            Values << QString::number(Semantic.DefaultValue.Int[i]);
        else if (t == eOEFDefaultBVec2 || t == eOEFDefaultBVec3 || t == eOEFDefaultBVec4 || t == eOEFDefaultBool)
            Values << QLatin1String(Semantic.DefaultValue.Bool[i] ? "true" : "false");
        else
            Values << QString::number(Semantic.DefaultValue.Float[i]);
    }
    return Values.join(QLatin1Char(','));
}

QString PassName(const SORVTOEFRenderPass* pPass)
{
    return pPass ? Text(pPass->Name) : QStringLiteral("-");
}
} // namespace

QStringList DumpEffectRecords(const CORVTOEFParser& Parser)
{
    QStringList Lines;
    Lines << QStringLiteral("header version=%1 description=%2 copyright=%3")
                 .arg(Text(Parser.GetVersion()), Text(Parser.GetDescription()), Text(Parser.GetCopyright()));
    for (uint32_t i = 0; i < Parser.GetVertexShaderCount(); ++i)
        Lines << Shader("vertex", i, Parser.GetVertexShader(i));
    for (uint32_t i = 0; i < Parser.GetFragmentShaderCount(); ++i)
        Lines << Shader("fragment", i, Parser.GetFragmentShader(i));
    for (uint32_t i = 0; i < Parser.GetTextureCount(); ++i)
    {
        const SORVTOEFParserTexture& T = Parser.GetTexture(i);
        Lines << QStringLiteral(
                     "texture name=%1 file=%2 rendered=%3 filter=%4,%5,%6 wrap=%7,%8,%9 size=%10x%11 flags=%12")
                     .arg(Text(T.Name.GetText()), Text(T.FileName.GetText()))
                     .arg(T.RenderToTexture ? 1 : 0)
                     .arg(T.MinFilter)
                     .arg(T.MagFilter)
                     .arg(T.MipFilter)
                     .arg(T.WrapS)
                     .arg(T.WrapT)
                     .arg(T.WrapR)
                     .arg(T.Width)
                     .arg(T.Height)
                     .arg(Hex(T.Flags));
    }
    for (uint32_t i = 0; i < Parser.GetEffectCount(); ++i)
    {
        const SORVTOEFParserEffect& E = Parser.GetEffect(i);
        const QString Name = Text(E.Name.GetText());
        Lines << QStringLiteral("effect name=%1 vertex=%2 fragment=%3 annotation=%4")
                     .arg(Name, Text(E.VertexShaderName.GetText()), Text(E.FragmentShaderName.GetText()),
                          Text(E.Annotation));
        // One loop body serves both lists: uniforms in the first round, attributes in the second.
        for (int k = 0; k < 2; ++k)
        {
            const CORVTArray<SORVTOEFParserSemantic>& List = k == 0 ? E.Uniforms : E.Attributes;
            for (uint32_t s = 0; s < List.GetSize(); ++s)
                Lines << QStringLiteral("%1 %2.%3 semantic=%4 index=%5 type=%6 value=%7")
                             .arg(QLatin1String(k == 0 ? "uniform" : "attribute"), Name, Text(List[s].Name),
                                  Text(List[s].Semantic))
                             .arg(List[s].Index)
                             .arg(List[s].DefaultType)
                             .arg(DefaultValue(List[s]));
        }
        for (uint32_t t = 0; t < E.Textures.GetSize(); ++t)
            Lines << QStringLiteral("effect-texture %1 unit=%2 name=%3")
                         .arg(Name)
                         .arg(E.Textures[t].Unit)
                         .arg(Text(E.Textures[t].Name.GetText()));
        for (uint32_t t = 0; t < E.Targets.GetSize(); ++t)
            Lines << QStringLiteral("effect-target %1 buffer=%2 name=%3")
                         .arg(Name, Text(E.Targets[t].BufferType), Text(E.Targets[t].TargetName));
    }
    for (uint32_t i = 0; i < Parser.GetRenderPassCount(); ++i)
    {
        const SORVTOEFRenderPass& P = Parser.GetRenderPass(i);
        // A pass that no effect was bound to has a null Effect and shows "effect=-"; an empty
        // texture name shows "texture=" instead.
        Lines << QStringLiteral("pass name=%1 type=%2 view=%3 node=%4 flags=%5 effect=%6 texture=%7")
                     .arg(Text(P.Name))
                     .arg(P.PassType)
                     .arg(P.ViewType)
                     .arg(Text(P.NodeName), Hex(P.Flags),
                          P.Effect ? Text(P.Effect->Name.GetText()) : QStringLiteral("-"),
                          P.Texture ? Text(P.Texture->Name.GetText()) : QStringLiteral("-"));
    }
    const CORVTArray<CORVTString>& Rendered = Parser.GetEffectPassNames();
    for (uint32_t i = 0; i < Rendered.GetSize(); ++i)
        Lines << QStringLiteral("rendered %1").arg(Text(Rendered[i]));
    const auto& Graph = Parser.GetRenderPassGraph();
    for (uint32_t n = 0; n < Graph.GetNodeCount(); ++n)
    {
        const auto* pNode = Graph.GetNodeAt(n);
        Lines << QStringLiteral("node %1 dependencies=%2 dependents=%3")
                     .arg(PassName(pNode->GetData()))
                     .arg(pNode->GetDependencyCount())
                     .arg(pNode->GetDependentCount());
        // Edges are listed from the dependent side only: "depends U -> T" means that U needs T.
        // The other direction shows just as the dependents count of T.
        for (uint32_t d = 0; d < pNode->GetDependencyCount(); ++d)
            Lines << QStringLiteral("depends %1 -> %2")
                         .arg(PassName(pNode->GetData()), PassName(pNode->GetDependency(d)->GetData()));
    }
    return Lines;
}
