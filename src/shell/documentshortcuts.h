#pragma once
// CDocumentShortcuts: keeps the keys of the document's own commands (Delete, Select All, Undo,
// Comment, Indent, ...) for the document.
//
// The actions keep their shortcuts, so menus and tool-tips show them and the menu and tool-bar
// entries go on working on the current document. Only the key handling changes: while the focus is
// anywhere but in a document, a key press that would trigger one of the guarded actions is handed to
// the widget with the focus instead (Qt's ShortcutOverride, accepted for it), so Tab moves the focus
// in the find bar, Del does nothing in a read-only view, Ctrl+A selects the log's text. Window
// commands (open the find bar, save, compile) are not guarded and stay window-wide.

#include <QList>
#include <QObject>
#include <QPointer>

#include <functional>

class QAction;
class QKeyEvent;
class QWidget;

class CDocumentShortcuts : public QObject
{
    Q_OBJECT

public:
    // IsDocument tells whether a widget belongs to a document (it is given the focus widget and
    // each of its parents in turn). Watches the whole application from now on.
    explicit CDocumentShortcuts(std::function<bool(const QWidget*)> IsDocument, QObject* pParent = nullptr);
    ~CDocumentShortcuts() override;

    // bOverTextKeys: in the document, the action's key triggers the action even where the text edit
    // has a binding of its own for it (Ctrl+K is "delete to the end of the line" in a Unix text edit,
    // Ctrl+K is Comment Selection here). Without it the document handles its own keys.
    void AddAction(QAction* pAction, bool bOverTextKeys = false);
    const QList<QPointer<QAction>>& Actions() const { return m_Actions; }

    // Whether the key of the event would trigger a guarded action (one that takes precedence over
    // the text edit's keys, with bOverTextKeys).
    bool IsGuardedKey(const QKeyEvent* pEvent, bool bOverTextKeys = false) const;
    // Whether a widget with the focus lies in a document.
    bool IsInDocument(const QWidget* pWidget) const;

protected:
    bool eventFilter(QObject* pWatched, QEvent* pEvent) override;

private:
    std::function<bool(const QWidget*)> m_IsDocument;
    QList<QPointer<QAction>> m_Actions;
    QList<QPointer<QAction>> m_OverTextKeys;
};
