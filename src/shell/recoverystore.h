#pragma once
// CRecoveryStore: copies of unsaved documents, so that a crash, a kill or a power loss costs at most
// the last moments of typing.
//
// The store is a private folder of the user's: $XDG_STATE_HOME/Quennel/ORVShaderEditor/recovery
// (~/.local/state/... without the variable), mode 0700, refused when it is a link or belongs to
// someone else. Every running editor writes into a session folder of its own,
// "session-<pid>-XXXXXX", whose lock file it holds (flock) for as long as it runs. The lock goes
// with the process however it ends, so a session folder whose lock can be taken belongs to an
// editor that ended without cleaning up (a crash, SIGKILL, a power loss); its copies are what the
// next start offers. A live editor's session is never offered nor touched.
//
// One file per document, "<id>.orvrecovery": the line "ORVRecovery 1", one line of compact JSON
// describing the document (path, tab title, type, cursor, time, size), then the document's bytes as
// it would save them. Every copy is written atomically; a file that does not read whole is skipped
// and left where it is.

#include <QByteArray>
#include <QDateTime>
#include <QList>
#include <QString>
#include <QStringList>

struct SRecoveredDocument
{
    QString Id;              // the copy's name within its session
    QString Path;            // the file the document belongs to; empty when it was never saved
    QString Title;           // the tab's title when the copy was written ("New File (1)", "a.frag")
    unsigned int uiType = 0; // the document type's numeric value
    int iCursor = 0;         // the cursor position in characters
    QDateTime Written;       // when the copy was written
    QByteArray Contents;     // the document's bytes
    QString Session;         // the session folder the copy was read from (set by ClaimOrphans)
};

class CRecoveryStore
{
public:
    // The user's recovery folder (see above).
    static QString DefaultFolder();

    explicit CRecoveryStore(const QString& Folder = DefaultFolder());
    // Lets go of every lock; an empty session folder of this process is removed.
    ~CRecoveryStore();
    CRecoveryStore(const CRecoveryStore&) = delete;
    CRecoveryStore& operator=(const CRecoveryStore&) = delete;

    // Makes the folder (0700) and this process's locked session folder. False with a message when
    // the folder cannot be had or is not private.
    bool Open(QString& Error);
    bool IsOpen() const { return m_iLock >= 0; }
    const QString& Folder() const { return m_Folder; }
    const QString& SessionFolder() const { return m_Session; }

    // Writes (replaces) the copy of one document in this session.
    bool Write(const SRecoveredDocument& Document, QString& Error);
    // Removes the copy of one document from this session; true when none is left.
    bool Remove(const QString& Id);
    // The ids of this session's copies.
    QStringList Ids() const;
    // Removes every copy of this session (the editor ended with nothing unsaved).
    void RemoveAll();

    // The copies of sessions whose editor has ended, oldest first. Their locks are taken and kept,
    // so another editor starting now does not offer them too, until DiscardOrphans or
    // ReleaseOrphans. Session folders without any readable copy are removed on the way.
    QList<SRecoveredDocument> ClaimOrphans();
    // Removes the claimed sessions with their copies (restored into this session, or discarded).
    void DiscardOrphans();
    // Lets go of the claimed sessions as they are, to be offered again at the next start.
    void ReleaseOrphans();

    // The file format of one copy.
    static QByteArray Serialize(const SRecoveredDocument& Document);
    static bool Parse(const QByteArray& Bytes, SRecoveredDocument& Document);
    static QString FileName(const QString& Id);

private:
    struct SClaim
    {
        QString Session;
        int iLock;
    };

    QString m_Folder;
    QString m_Session;
    int m_iLock = -1;
    QList<SClaim> m_Claims;
};
