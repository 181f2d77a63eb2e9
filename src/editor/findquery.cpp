/*
 * Runs one configured search over a text document. The constructor turns the options into find
 * flags and a pattern; FindFrom searches with them and filters the hits through IsWholeWord, and
 * AllMatches walks from match to match with FindFrom. The search methods leave the query
 * unchanged, so it can be used repeatedly.
 */
#include "editor/findquery.h"

#include <algorithm>

CFindQuery::CFindQuery(const QString& Text, bool bRegularExpression, bool bCaseSensitive, bool bWholeWords,
                       bool bBackwards)
    : m_Text(Text), m_bRegularExpression(bRegularExpression), m_bWholeWords(bWholeWords), m_bBackwards(bBackwards)
{
    // The document's expression search takes its case rule from the options.
    if (bCaseSensitive)
        m_Options |= QTextDocument::FindCaseSensitively;
    if (bBackwards)
        m_Options |= QTextDocument::FindBackward;
    if (m_bRegularExpression)
        m_Expression.setPattern(Text);
}

bool CFindQuery::IsWordCharacter(QChar Character)
{
    return Character.isLetterOrNumber() || Character == QLatin1Char('_');
}

bool CFindQuery::IsWholeWord(const QTextDocument* pDocument, const QTextCursor& Match) const
{
    const int iStart = Match.selectionStart();
    const int iEnd = Match.selectionEnd();
    if (iStart > 0 && IsWordCharacter(pDocument->characterAt(iStart - 1)))
        return false;
    // No bounds check is needed: at the document's end characterAt gives a separator, which is no
    // word character.
    return !IsWordCharacter(pDocument->characterAt(iEnd));
}

QTextCursor CFindQuery::FindFrom(const QTextDocument* pDocument, const QTextCursor& From) const
{
    if (m_Text.isEmpty() || (m_bRegularExpression && !m_Expression.isValid()))
        return QTextCursor();
    QTextCursor Cursor = From;
    for (;;)
    {
        const QTextCursor Found = m_bRegularExpression ? pDocument->find(m_Expression, Cursor, m_Options)
                                                       : pDocument->find(m_Text, Cursor, m_Options);
        if (Found.isNull() || !m_bWholeWords || IsWholeWord(pDocument, Found))
            return Found;
        // Not a whole word: look again one character further on.
        Cursor = Found;
        if (m_bBackwards)
            Cursor.setPosition(Found.selectionStart());
        else
        {
            // A position past the end would be rejected, leaving the cursor on the same match for
            // ever.
            if (Found.selectionStart() + 1 >= pDocument->characterCount())
                return QTextCursor();
            // One character on, not behind the match, since candidates may overlap: for "a a" in
            // "xa a a" the hit at 1 fails, and the valid one at 3 starts inside it.
            Cursor.setPosition(Found.selectionStart() + 1);
        }
    }
}

QTextCursor CFindQuery::FindFrom(QTextDocument* pDocument, int iPosition) const
{
    QTextCursor From(pDocument);
    // An empty document has a character count of 1, which leaves 0 as the only position.
    From.setPosition(std::clamp(iPosition, 0, pDocument->characterCount() - 1));
    return FindFrom(pDocument, From);
}

// Needs a forward query, as nothing lies before the starting position. Matches do not overlap:
// "aa" is found twice in "aaaa".
QList<QTextEdit::ExtraSelection> CFindQuery::AllMatches(QTextDocument* pDocument, const QTextCharFormat& Format) const
{
    QList<QTextEdit::ExtraSelection> Matches;
    QTextCursor From(pDocument);
    for (;;)
    {
        const QTextCursor Found = FindFrom(pDocument, From);
        if (Found.isNull())
            break;
        QTextEdit::ExtraSelection Match;
        Match.cursor = Found;
        Match.format = Format;
        Matches.append(Match);
        // A search that did not move (an empty match where it started) ends the walk.
        if (Found.selectionStart() == From.selectionStart() && Found.selectionEnd() == From.selectionEnd())
            break;
        From = Found;
    }
    return Matches;
}
