#pragma once
// CFindQuery: one search through a text document for a plain text or a regular expression, with
// case, whole-word and direction options. Shared by the find bar and the cursor matching.
//
// Whole words are judged by the shader languages' rule: letters, digits and the underscore make up
// a word, so a search for "pos" does not stop inside "pos_2" (the document's own whole-word option
// would, as it counts the underscore as a separator).

#include <QRegularExpression>
#include <QString>
#include <QTextCursor>
#include <QTextDocument>
#include <QTextEdit>

class CFindQuery
{
public:
    CFindQuery(const QString& Text, bool bRegularExpression, bool bCaseSensitive, bool bWholeWords, bool bBackwards);

    // The next match from Cursor (behind its selection forwards, before it backwards), or a null
    // cursor. An empty text and an invalid expression find nothing.
    QTextCursor FindFrom(const QTextDocument* pDocument, const QTextCursor& From) const;
    // The same from a plain position (clamped to the document).
    QTextCursor FindFrom(QTextDocument* pDocument, int iPosition) const;
    // Every match from the start of the document on, each as a selection drawn with Format.
    QList<QTextEdit::ExtraSelection> AllMatches(QTextDocument* pDocument, const QTextCharFormat& Format) const;

    static bool IsWordCharacter(QChar Character);

private:
    bool IsWholeWord(const QTextDocument* pDocument, const QTextCursor& Match) const;

    QString m_Text;
    bool m_bRegularExpression;
    bool m_bWholeWords;
    bool m_bBackwards;
    QRegularExpression m_Expression;
    QTextDocument::FindFlags m_Options;
};
