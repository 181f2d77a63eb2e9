/*
 * Highlights one block by running regular expressions over it one after another and reporting each
 * match to a sink, where a later format overwrites an earlier one. The expressions are compiled
 * once in the constructor and kept by rule type. A block goes either to the shader pass, which
 * adds multi-line comments to the base rules, or to the effect pass, which switches to shader
 * rules inside a code section. What carries over from line to line is the state, read from and
 * written to the sink.
 */
#include "literalhighlighter.h"

#include "highlight/highlightrules.h"

using namespace HighlightRules;

namespace
{
QRegularExpression Compile(const char* pPattern)
{
    // Word boundaries and \s as the rules mean them: Unicode letters and digits are word characters.
    QRegularExpression Pattern(QString::fromLatin1(pPattern), QRegularExpression::UseUnicodePropertiesOption);
    Q_ASSERT(Pattern.isValid());
    return Pattern;
}
} // namespace

CLiteralRules::CLiteralRules()
    : m_SingleLineComment(Compile(SingleLineCommentPattern)), m_Preprocessor(Compile(PreprocessorPattern)),
      m_Number(Compile(NumberPattern)), m_CommentStart(Compile(CommentStartPattern)),
      m_CommentEnd(Compile(CommentEndPattern)), m_CodeStart(Compile(CodeStartPattern)),
      m_CodeEnd(Compile(CodeEndPattern))
{
    for (unsigned int i = 0; i < RuleSetCount; ++i)
    {
        const HighlightRules::SRuleSet& Set = RuleSets()[i];
        AddRules(Set.uiRuleType, Set.ppPatterns, Set.uiCount, Set.uiMask);
    }
}

void CLiteralRules::AddRules(unsigned int uiRuleType, const char* const* ppPatterns, unsigned int uiCount,
                             uint32_t uiMask)
{
    // Patterns are appended but the mask is overwritten, so two sets with one rule type would
    // share the later mask. The rule types in the table therefore have to differ.
    SRuleSet& Set = m_RuleMap[uiRuleType];
    Set.uiMask = uiMask;
    for (unsigned int i = 0; i < uiCount; ++i)
        Set.Patterns.append(Compile(ppPatterns[i]));
}

void CLiteralRules::ApplyAll(const QRegularExpression& Pattern, const QString& Text, unsigned int uiRuleType,
                             ILiteralSink& Sink, bool bCallback) const
{
    // Matching from an offset still sees the text before it, so word boundaries hold at the point
    // where the search resumes.
    QRegularExpressionMatch Match = Pattern.match(Text, 0);
    while (Match.hasMatch())
    {
        const qsizetype iLength = Match.capturedLength();
        Sink.SetFormat(static_cast<int>(Match.capturedStart()), static_cast<int>(iLength), uiRuleType);
        if (bCallback)
            Sink.OfferBlockData(uiRuleType);
        // Searching on from the end of an empty match would find the same one again without end.
        if (iLength == 0)
            break; // none of the patterns matches empty text
        Match = Pattern.match(Text, Match.capturedEnd());
    }
}

void CLiteralRules::BaseRules(const QString& Text, uint32_t uiType, ILiteralSink& Sink, bool bCallback) const
{
    if (Text.isEmpty())
        return;
    Sink.SetFormat(0, static_cast<int>(Text.size()), CodeRuleType(uiType));
    // QMap iterates in ascending key order, which makes the higher rule type win: a word listed in
    // both set 24 and set 25 ends as 25.
    for (auto Set = m_RuleMap.cbegin(); Set != m_RuleMap.cend(); ++Set)
    {
        if (!(Set->uiMask & uiType))
            continue;
        for (const QRegularExpression& Pattern : Set->Patterns)
            ApplyAll(Pattern, Text, Set.key(), Sink, bCallback);
    }
    // Numbers come before preprocessor lines, so the 4 in "#define N 4" takes the preprocessor
    // format in the end.
    if (uiType & eDocShaderMask)
    {
        ApplyAll(m_Number, Text, NumberRuleType(uiType), Sink, false);
        ApplyAll(m_Preprocessor, Text, PreprocessorRuleType(uiType), Sink, false);
    }
    ApplyAll(m_SingleLineComment, Text, CommentRuleType(uiType), Sink, false);
}

void CLiteralRules::ShaderPass(const QString& Text, uint32_t uiType, ILiteralSink& Sink) const
{
    BaseRules(Text, uiType, Sink, false);
    const int iCurrent = Sink.CurrentState();
    // The other bits survive: an old state of 6 becomes 2, and -1, no state yet, becomes 0.
    int iState = iCurrent == -1 ? 0 : (iCurrent & ~StateOpenComment);
    Sink.SetState(iState);

    const int iPrevious = Sink.PreviousState();
    qsizetype iStart = 0;
    if (!(iPrevious != -1 && (iPrevious & StateOpenComment)))
    {
        const QRegularExpressionMatch Start = m_CommentStart.match(Text, 0);
        if (!Start.hasMatch())
            return;
        iStart = Start.capturedStart();
    }
    while (true)
    {
        const QRegularExpressionMatch End = m_CommentEnd.match(Text, iStart);
        qsizetype iLength;
        if (!End.hasMatch())
        {
            iState |= StateOpenComment;
            Sink.SetState(iState);
            iLength = Text.size() - iStart;
        }
        else
        {
            iLength = End.capturedStart() - iStart + End.capturedLength();
        }
        Sink.SetFormat(static_cast<int>(iStart), static_cast<int>(iLength), CommentRuleType(uiType));
        const QRegularExpressionMatch Next = m_CommentStart.match(Text, iStart + iLength);
        if (!Next.hasMatch())
            break;
        iStart = Next.capturedStart();
    }
}

void CLiteralRules::EffectRules(const QString& Text, ILiteralSink& Sink) const
{
    // Clearing first lets the offers of this run decide the background instead of data left from
    // an earlier one.
    Sink.ClearBlockData();
    BaseRules(Text, eDocEffectMask, Sink, true);
}

void CLiteralRules::EffectPass(const QString& Text, ILiteralSink& Sink) const
{
    Sink.SetState(0);
    const int iPrevious = Sink.PreviousState();
    const bool bInside = iPrevious != -1 && (iPrevious & StateCodeSection);
    qsizetype iFrom = 0;
    if (!bInside)
    {
        const QRegularExpressionMatch Start = m_CodeStart.match(Text, 0);
        if (!Start.hasMatch())
        {
            EffectRules(Text, Sink);
            return;
        }
        iFrom = Start.capturedStart();
    }
    // With an opening tag on this line the search starts at that tag, so a closing tag before it
    // does not count.
    const QRegularExpressionMatch End = m_CodeEnd.match(Text, iFrom);
    if (!End.hasMatch())
    {
        if (bInside)
            ShaderPass(Text, eDocFamilyGLSLES, Sink);
        else
            EffectRules(Text, Sink);
        // The bit is added to what the pass left, so a comment still open inside the section is
        // kept: 4 becomes 6.
        Sink.SetState(Sink.CurrentState() | StateCodeSection);
    }
    else
    {
        EffectRules(Text, Sink);
    }
    if (Sink.CurrentState() == 0)
        EffectRules(Text, Sink);
}

void CLiteralRules::HighlightBlock(const QString& Text, uint32_t uiType, ILiteralSink& Sink) const
{
    if (uiType == eDocPlainText)
        return;
    // A type with bits of both masks takes the shader pass; one with neither leaves the sink
    // untouched.
    if (uiType & eDocShaderMask)
        ShaderPass(Text, uiType, Sink);
    else if (uiType & eDocEffectMask)
        EffectPass(Text, Sink);
}
