#pragma once
// Shared by the find-search fuzz target and the replay of its findings in the test run.
//
// Input layout: one byte of options (bit 0 regular expression, 1 case sensitive, 2 whole words,
// 3 backwards), one byte for the start position (a fraction of the document), then the search
// text as UTF-8 up to the first null byte, then the document text. FindSearchProblem runs the
// query from the start position and walks every match as "count all" does, and checks what the
// find bar relies on: a match lies inside the document past (or, backwards, before) the start,
// holds the search text for a plain search, is bounded by non-word characters for whole words,
// and the walk over all matches ends.

#include <QTextCursor>
#include <QTextDocument>
#include <cstdint>

#include "editor/findquery.h"

namespace FindSearchFuzz
{
struct SInput
{
    bool bRegularExpression, bCaseSensitive, bWholeWords, bBackwards;
    int iStartFraction; // 0..255
    QString Pattern;
    QString Text;
};

inline SInput Decode(const uint8_t* pData, size_t uiSize)
{
    SInput Input{false, false, false, false, 0, QString(), QString()};
    if (uiSize < 2)
        return Input;
    Input.bRegularExpression = pData[0] & 1;
    Input.bCaseSensitive = pData[0] & 2;
    Input.bWholeWords = pData[0] & 4;
    Input.bBackwards = pData[0] & 8;
    Input.iStartFraction = pData[1];
    const QByteArray Rest(reinterpret_cast<const char*>(pData + 2), qsizetype(uiSize - 2));
    const qsizetype iNull = Rest.indexOf('\0');
    Input.Pattern = QString::fromUtf8(iNull < 0 ? Rest : Rest.left(iNull));
    Input.Text = iNull < 0 ? QString() : QString::fromUtf8(Rest.mid(iNull + 1));
    return Input;
}

inline const char* MatchProblem(const QTextDocument& Document, const SInput& Input, const QTextCursor& Found)
{
    const int iStart = Found.selectionStart();
    const int iEnd = Found.selectionEnd();
    if (iStart < 0 || iEnd < iStart || iEnd >= Document.characterCount())
        return "a match outside the document";
    if (!Input.bRegularExpression)
    {
        // The selection text has U+2029 between blocks; a plain search never spans blocks.
        const QString Selected = Found.selectedText();
        const Qt::CaseSensitivity eCase = Input.bCaseSensitive ? Qt::CaseSensitive : Qt::CaseInsensitive;
        if (Selected.compare(Input.Pattern, eCase) != 0)
            return "a plain match that does not hold the search text";
    }
    if (Input.bWholeWords)
    {
        if (iStart > 0 && CFindQuery::IsWordCharacter(Document.characterAt(iStart - 1)))
            return "a whole-word match preceded by a word character";
        if (CFindQuery::IsWordCharacter(Document.characterAt(iEnd)))
            return "a whole-word match followed by a word character";
    }
    return nullptr;
}

inline const char* FindSearchProblem(const uint8_t* pData, size_t uiSize)
{
    const SInput Input = Decode(pData, uiSize);
    QTextDocument Document;
    Document.setPlainText(Input.Text);
    const CFindQuery Query(Input.Pattern, Input.bRegularExpression, Input.bCaseSensitive, Input.bWholeWords,
                           Input.bBackwards);

    const int iLast = Document.characterCount() - 1;
    const int iStart = int((qint64(iLast) * Input.iStartFraction) / 255);
    const QTextCursor Found = Query.FindFrom(&Document, iStart);
    if (!Found.isNull())
    {
        if (const char* pProblem = MatchProblem(Document, Input, Found))
            return pProblem;
        if (!Input.bBackwards && Found.selectionStart() < iStart)
            return "a forward match before the start";
        if (Input.bBackwards && Found.selectionStart() > iStart)
            return "a backward match starting past the start";
    }
    if (Input.Pattern.isEmpty() && !Found.isNull())
        return "an empty search text found something";

    // Count all: forwards from the start, each search from the previous match. Every step must move,
    // so the walk is bounded by the document's size.
    const CFindQuery Forward(Input.Pattern, Input.bRegularExpression, Input.bCaseSensitive, Input.bWholeWords, false);
    QTextCursor From(&Document);
    int iSteps = 0;
    for (;;)
    {
        const QTextCursor Next = Forward.FindFrom(&Document, From);
        if (Next.isNull())
            break;
        if (const char* pProblem = MatchProblem(Document, Input, Next))
            return pProblem;
        if (Next.selectionStart() < From.selectionStart())
            return "count all went backwards";
        if (Next.selectionStart() == From.selectionStart() && Next.selectionEnd() == From.selectionEnd())
            break;
        From = Next;
        if (++iSteps > 2 * Document.characterCount() + 2)
            return "count all does not end";
    }
    return nullptr;
}
} // namespace FindSearchFuzz
