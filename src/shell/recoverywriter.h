#pragma once
// CRecoveryWriter: keeps a recovery copy of every modified document of the tabbed editor.
//
// A change to any document schedules a round that, DelayMs later, writes a copy of each modified
// document whose text changed since its last copy (named and untitled alike, with its path, type and
// cursor), and removes the copy of each document that was saved, undone back to its saved state or
// closed. Typing without a pause still gets a copy every DelayMs. Flush does a round at once, for
// an ending that cannot wait. Restore opens recovered documents as modified tabs; their files on
// disk are left as they are until the user saves.

#include "shell/recoverystore.h"

#include <QHash>
#include <QList>
#include <QObject>

class CShaderEditor;
class CShaderEditPanel;
class QTimer;

class CRecoveryWriter : public QObject
{
    Q_OBJECT

public:
    static constexpr int DelayMs = 1500;

    // The store must be open and outlive the writer.
    CRecoveryWriter(CShaderEditor* pEditor, CRecoveryStore* pStore, QObject* pParent = nullptr);

    // Writes and removes copies now. False when a copy could not be written (Error says why).
    bool Flush(QString& Error);
    bool IsPending() const;
    // From now on nothing is written or removed: the editor ends with its copies in place, and the
    // tabs that go with the window must not take their copies with them.
    void Freeze();

    // Opens each document in a tab of its own (an open file's tab takes the recovered text as one
    // undoable change), marked modified, with its type and cursor; then writes their copies into
    // this session. Returns the number of documents restored.
    int Restore(const QList<SRecoveredDocument>& Documents);

signals:
    // A round could not write a copy; the next change tries again.
    void WriteFailed(const QString& Error);

private:
    struct STracked
    {
        QString Id;
        int iRevision = -1; // the document revision of the last copy; -1 when there is none
    };

    void Schedule();
    void Track();
    void OnRound();
    void Forget(QObject* pPanel);

    CShaderEditor* m_pEditor;
    CRecoveryStore* m_pStore;
    QTimer* m_pTimer;
    QHash<QObject*, STracked> m_Tracked;
    int m_iNextId = 1;
    bool m_bFrozen = false;
};
