#pragma once
// CRecoveryDialog: offers, once at start-up, the documents an earlier editor left unsaved when it
// ended without saving them (a crash, a kill, a power loss, a logout). One row per document with its
// name, folder and the time of its copy; Restore (the default) opens them all as modified tabs,
// Discard throws the copies away. Closing the dialog otherwise decides nothing: the copies are
// offered again at the next start.

#include "shell/recoverystore.h"

#include <QDialog>
#include <QList>

class QPushButton;
class QTreeWidget;

class CRecoveryDialog : public QDialog
{
    Q_OBJECT

public:
    enum EChoice
    {
        eLater,
        eRestore,
        eDiscard,
    };

    CRecoveryDialog(const QList<SRecoveredDocument>& Documents, QWidget* pParent = nullptr);

    EChoice Choice() const { return m_eChoice; }
    QTreeWidget* List() const { return m_pList; }
    QPushButton* RestoreButton() const { return m_pRestore; }
    QPushButton* DiscardButton() const { return m_pDiscard; }

    // What a row shows for a document: its file name (the tab title for an untitled one) and
    // where it belongs ("Not saved yet" for an untitled one).
    static QString DocumentName(const SRecoveredDocument& Document);
    static QString DocumentFolder(const SRecoveredDocument& Document);

private:
    EChoice m_eChoice = eLater;
    QTreeWidget* m_pList;
    QPushButton* m_pRestore;
    QPushButton* m_pDiscard;
};
