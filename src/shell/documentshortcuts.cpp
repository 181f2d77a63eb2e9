#include "shell/documentshortcuts.h"

#include <QAction>
#include <QApplication>
#include <QKeyEvent>
#include <QKeySequence>
#include <QWidget>

CDocumentShortcuts::CDocumentShortcuts(std::function<bool(const QWidget*)> IsDocument, QObject* pParent)
    : QObject(pParent), m_IsDocument(std::move(IsDocument))
{
    qApp->installEventFilter(this);
}

CDocumentShortcuts::~CDocumentShortcuts()
{
    if (qApp)
        qApp->removeEventFilter(this);
}

void CDocumentShortcuts::AddAction(QAction* pAction, bool bOverTextKeys)
{
    m_Actions << QPointer<QAction>(pAction);
    if (bOverTextKeys)
        m_OverTextKeys << QPointer<QAction>(pAction);
}

bool CDocumentShortcuts::IsInDocument(const QWidget* pWidget) const
{
    for (; pWidget; pWidget = pWidget->parentWidget())
    {
        if (m_IsDocument(pWidget))
            return true;
        if (pWidget->isWindow())
            break;
    }
    return false;
}

bool CDocumentShortcuts::IsGuardedKey(const QKeyEvent* pEvent, bool bOverTextKeys) const
{
    int iKey = pEvent->key();
    if (iKey == 0 || iKey == Qt::Key_unknown)
        return false;
    Qt::KeyboardModifiers eModifiers = pEvent->modifiers() & ~Qt::KeypadModifier;
    // Shift+Tab arrives as Backtab; the shortcut is written as Shift+Tab.
    if (iKey == Qt::Key_Backtab)
    {
        iKey = Qt::Key_Tab;
        eModifiers |= Qt::ShiftModifier;
    }
    const QKeySequence Pressed(QKeyCombination(eModifiers, Qt::Key(iKey)));
    for (const QPointer<QAction>& pAction : bOverTextKeys ? m_OverTextKeys : m_Actions)
    {
        if (!pAction)
            continue;
        for (const QKeySequence& Shortcut : pAction->shortcuts())
            if (Shortcut.matches(Pressed) == QKeySequence::ExactMatch)
                return true;
    }
    return false;
}

bool CDocumentShortcuts::eventFilter(QObject* pWatched, QEvent* pEvent)
{
    if (pEvent->type() == QEvent::ShortcutOverride && pWatched->isWidgetType())
    {
        auto* pKey = static_cast<QKeyEvent*>(pEvent);
        // Accepting the override gives the key to the focus widget as an ordinary key press; the
        // shortcut then does not fire.
        // An override nobody takes travels on to the parents; where the focus is decides for all.
        const QWidget* pFocus = QApplication::focusWidget();
        const bool bInDocument = IsInDocument(pFocus ? pFocus : static_cast<QWidget*>(pWatched));
        if (!bInDocument && IsGuardedKey(pKey))
        {
            pKey->accept();
            return true;
        }
        // Not offered to the text edit, so the shortcut fires.
        if (bInDocument && IsGuardedKey(pKey, true))
        {
            pKey->ignore();
            return true;
        }
    }
    return QObject::eventFilter(pWatched, pEvent);
}
