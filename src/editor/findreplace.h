#pragma once
// CFindReplace: the find and replace bar above the tabs. It searches the current document for a
// text or a regular expression, counts and highlights every match while the user types, steps to
// the next or previous match with one wrap-around, and replaces the selection or all matches. It
// holds no document: everything goes through the editor's IFindReplaceDelagte.

#include <QString>
#include <QTextCursor>
#include <QWidget>

class IFindReplaceDelagte;

namespace Ui
{
class FindReplaceDialog;
}

class CFindReplace : public QWidget
{
    Q_OBJECT

public:
    // The flags a search runs with, built from the controls at that moment.
    enum EFindFlag : unsigned int
    {
        eFindForwards = 1,
        eFindBackwards = 2,
        eFindCaseSensitive = 4,
        eFindWholeWords = 8,
        eFindPlainText = 16,
        eFindRegularExpression = 32,
        eFindCountAll = 64,
    };

    explicit CFindReplace(QWidget* pParent = nullptr);
    ~CFindReplace() override;

signals:
    void visibilityChanged(bool bVisible);
    void hasBeenHidden();

public slots:
    void SetDelegate(IFindReplaceDelagte* pDelegate);
    void ShowFind();
    void ShowReplace();

private slots:
    void OnToggleAdvanced(bool bChecked);
    void OnModeChanged(int iIndex);
    void OnFindMatches(int iMatches);
    void OnQuickFind(QString Text);
    void OnQuickFind();
    void OnFindNext();
    void OnFindPrev();
    void OnReplace();
    void OnReplaceAll();
    void OnReturnPressed();

protected:
    void hideEvent(QHideEvent* pEvent) override;
    void paintEvent(QPaintEvent* pEvent) override;
    void keyPressEvent(QKeyEvent* pEvent) override;
    // Tab and Shift+Tab walk the bar's own controls, find box and replace box first, and never
    // leave the bar for the document behind it.
    bool focusNextPrevChild(bool bNext) override;
    bool eventFilter(QObject* pWatched, QEvent* pEvent) override;

private:
    // The case, whole-word and method bits of the option controls.
    unsigned int OptionFlags() const;
    // Counts and highlights all matches (count-all), or moves the panel's selection to the next or
    // previous match with at most one wrap. The match found is handed back through pCursor.
    bool Search(const QString& Text, unsigned int uiFlags, QTextCursor* pCursor = nullptr);
    // Replaces the selection of Cursor (the panel's cursor when null), whatever it holds.
    void ReplaceSelection(const QString& ReplaceText, QTextCursor Cursor = QTextCursor());
    // Replaces every match in one undo step; see the .cpp for how it is bounded.
    void ReplaceAll(const QString& FindText, unsigned int uiFlags, const QString& ReplaceText);
    void ShowRow(QWidget* pRow);
    void HideRow(QWidget* pRow);
    // The bar's controls in the order Tab visits them.
    QList<QWidget*> FocusChain() const;

    IFindReplaceDelagte* m_pDelegate;
    Ui::FindReplaceDialog* m_pUi;
};
