#pragma once
// IFindReplaceDelagte: what the tabbed editor offers the find bar. The bar holds no document of its
// own; it reaches the current panel, the highlight format and the selected text only through here.

#include <QList>
#include <QString>
#include <QTextCharFormat>
#include <QTextEdit>

class QPlainTextEdit;

class IFindReplaceDelagte
{
public:
    virtual ~IFindReplaceDelagte() = default;

    // Installs the highlights of all matches on the current panel, when find results are to be
    // highlighted; otherwise the list is dropped.
    virtual void SetFindResults(const QList<QTextEdit::ExtraSelection>& Selections) = 0;
    // Removes the find highlights from the current panel.
    virtual void ClearFindResults() = 0;
    // The current panel, or null when no document is open.
    virtual QPlainTextEdit* GetEditor() = 0;
    // The format of a find highlight (a solid background of the configured colour).
    virtual QTextCharFormat GetFindResultFormat() = 0;
    // The current panel's selected text, or an empty string without a selection.
    virtual QString GetSelectedText() = 0;
};
