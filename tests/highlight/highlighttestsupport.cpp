/*
 * Runs a list of lines through the engine or the literal rules and returns the same kind of result
 * for both, so the two can be compared field by field. Both runners hand a line's end state to the
 * next line as its previous state, starting from -1. For the literal rules a recording sink takes
 * the editor's place and fills the result as they call it. The remaining functions turn results
 * into readable text, diff two texts and cut a text into blocks.
 */
#include "highlighttestsupport.h"

#include "highlight/highlightengine.h"
#include "highlight/syntaxelement.h"
#include "literalhighlighter.h"

namespace
{
class CRecordingSink : public ILiteralSink
{
public:
    CRecordingSink(qsizetype iLength, int iPrevious, int iCurrent, SLineResult& Result)
        : m_iPrevious(iPrevious), m_Result(Result)
    {
        m_Result.RuleTypes.assign(static_cast<size_t>(iLength), SHighlightResult::NoFormat);
        // The old state goes in up front, so a type for which the rules do nothing gives it back
        // unchanged.
        m_Result.iState = iCurrent;
        m_Result.iBlockData = -1;
    }
    void SetFormat(int iStart, int iLength, unsigned int uiRuleType) override
    {
        // As QSyntaxHighlighter::setFormat: clipped to the block.
        const int iSize = static_cast<int>(m_Result.RuleTypes.size());
        if (iStart < 0 || iStart >= iSize)
            return;
        // A length of 10 from position 3 in a line of 5 writes positions 3 and 4.
        for (int i = iStart; i < std::min(iSize, iStart + iLength); ++i)
            m_Result.RuleTypes[static_cast<size_t>(i)] = static_cast<uint8_t>(uiRuleType);
    }
    int PreviousState() const override { return m_iPrevious; }
    int CurrentState() const override { return m_Result.iState; }
    void SetState(int iState) override { m_Result.iState = iState; }
    void ClearBlockData() override { m_Result.iBlockData = -1; }
    void OfferBlockData(unsigned int uiRuleType) override
    {
        // The first offer stays, so the set applied earliest decides the background.
        if (m_Result.iBlockData < 0)
            m_Result.iBlockData = static_cast<int>(uiRuleType);
    }

private:
    int m_iPrevious;
    SLineResult& m_Result;
};
} // namespace

QList<SLineResult> HighlightWithEngine(const QStringList& Lines, uint32_t uiType, const QList<int>& OldStates)
{
    QList<SLineResult> Results;
    SHighlightResult Line;
    int iPrevious = -1;
    for (qsizetype i = 0; i < Lines.size(); ++i)
    {
        // A list shorter than Lines, such as the default empty one, yields -1 for the missing
        // blocks.
        CHighlightEngine::Instance().HighlightLine(Lines[i], uiType, iPrevious, OldStates.value(i, -1), Line);
        SLineResult Result;
        Result.RuleTypes = Line.RuleTypes;
        Result.iState = Line.iState;
        Result.iBlockData = Line.iBlockDataRuleType;
        Results.append(Result);
        iPrevious = Line.iState;
    }
    return Results;
}

QList<SLineResult> HighlightWithLiteral(const CLiteralRules& Rules, const QStringList& Lines, uint32_t uiType,
                                        const QList<int>& OldStates)
{
    QList<SLineResult> Results;
    int iPrevious = -1;
    for (qsizetype i = 0; i < Lines.size(); ++i)
    {
        SLineResult Result;
        CRecordingSink Sink(Lines[i].size(), iPrevious, OldStates.value(i, -1), Result);
        Rules.HighlightBlock(Lines[i], uiType, Sink);
        // The sink writes through a reference, so the copy is taken once the block is finished.
        Results.append(Result);
        iPrevious = Result.iState;
    }
    return Results;
}

QString SpansOfLine(const QString& Line, const SLineResult& Result)
{
    QString Out;
    if (Result.iBlockData >= 0)
        Out +=
            QLatin1Char('{') + SyntaxElementName(static_cast<unsigned int>(Result.iBlockData)) + QStringLiteral("} ");
    qsizetype i = 0;
    const qsizetype iSize = Line.size();
    while (i < iSize)
    {
        const uint8_t uiType = Result.RuleTypes[static_cast<size_t>(i)];
        qsizetype j = i;
        // The run starts at i itself, so j moves at least one step and the outer loop advances.
        // RuleTypes needs an entry for each unit of Line.
        while (j < iSize && Result.RuleTypes[static_cast<size_t>(j)] == uiType)
            ++j;
        if (uiType == SHighlightResult::NoFormat)
        {
            Out += Line.mid(i, j - i);
        }
        else
        {
            const QString Name = SyntaxElementName(uiType);
            Out += QLatin1Char('<') + Name + QLatin1Char('>') + Line.mid(i, j - i) + QStringLiteral("</") + Name +
                   QLatin1Char('>');
        }
        i = j;
    }
    return Out;
}

QString SpansOfDocument(const QStringList& Lines, const QList<SLineResult>& Results)
{
    QStringList Out;
    for (qsizetype i = 0; i < Lines.size(); ++i)
        Out.append(SpansOfLine(Lines[i], Results[i]));
    return Out.join(QLatin1Char('\n'));
}

QString LineDiff(const QString& Expected, const QString& Actual)
{
    const QStringList A = Expected.split(QLatin1Char('\n'));
    const QStringList B = Actual.split(QLatin1Char('\n'));
    // Longest common subsequence over lines; the texts are small.
    const qsizetype n = A.size(), m = B.size();
    std::vector<std::vector<int>> L(static_cast<size_t>(n + 1), std::vector<int>(static_cast<size_t>(m + 1), 0));
    // L[i][j] is the common length of A from line i and B from line j. Filling runs from the end
    // because a cell reads its neighbours below and to the right; the extra zero row and column
    // are the base.
    for (qsizetype i = n - 1; i >= 0; --i)
        for (qsizetype j = m - 1; j >= 0; --j)
            L[i][j] = A[i] == B[j] ? L[i + 1][j + 1] + 1 : std::max(L[i + 1][j], L[i][j + 1]);
    QString Out = QStringLiteral("--- expected\n+++ actual\n");
    qsizetype i = 0, j = 0;
    // On a tie the actual line comes first: expected a, b against actual a, c gives " a", "+c",
    // "-b".
    while (i < n || j < m)
    {
        if (i < n && j < m && A[i] == B[j])
        {
            Out += QStringLiteral(" ") + A[i] + QLatin1Char('\n');
            ++i;
            ++j;
        }
        else if (j < m && (i == n || L[i][j + 1] >= L[i + 1][j]))
        {
            Out += QStringLiteral("+") + B[j++] + QLatin1Char('\n');
        }
        else
        {
            Out += QStringLiteral("-") + A[i++] + QLatin1Char('\n');
        }
    }
    return Out;
}

QStringList BlocksOf(const QString& Text)
{
    // The breaks a plain-text document splits its blocks at.
    QString Normalised = Text;
    // Pairs go first: replacing a lone \r before them would turn "a\r\nb" into three blocks
    // instead of two.
    Normalised.replace(QStringLiteral("\r\n"), QStringLiteral("\n"));
    Normalised.replace(QLatin1Char('\r'), QLatin1Char('\n'));
    Normalised.replace(QChar(QChar::ParagraphSeparator), QLatin1Char('\n'));
    // Empty parts are kept, so a text that ends in a break has an empty last block.
    return Normalised.split(QLatin1Char('\n'));
}
