#pragma once
// CDiskWatch: notices when another program changes, replaces or deletes a file that the editor
// holds. Each watched file is remembered with the size, modification time, inode and content hash
// it had when the editor last read or wrote it; a notification only counts when the file on disk
// no longer matches that record, so the editor's own saves (recorded with Watch right after the
// write) never report anything. Both the file and its folder are watched, so a file that another
// program replaces by renaming a new one over it is seen as well. Notifications arrive in bursts
// (a save is a create, a write and a rename); they are gathered for a short delay and every file
// is looked at once per burst.

#include <QByteArray>
#include <QElapsedTimer>
#include <QHash>
#include <QObject>
#include <QSet>
#include <QString>

class QFileSystemWatcher;
class QTimer;

class CDiskWatch : public QObject
{
    Q_OBJECT

public:
    enum EState
    {
        eUnchanged, // the file holds what was recorded
        eChanged,   // the file holds something else (or is no longer a regular file)
        eDeleted,   // there is no file at the path any more
    };

    explicit CDiskWatch(QObject* pParent = nullptr);
    ~CDiskWatch() override;

    // Starts watching Path, or records a new state of a watched one: Bytes is the content the
    // editor has just read from it or written to it. Several holders of one path share its record;
    // each Watch without a Forget counts once.
    void Watch(const QString& Path, const QByteArray& Bytes);
    // Records Bytes as the content of an already watched path without adding a holder.
    void Acknowledge(const QString& Path, const QByteArray& Bytes);
    // Drops one holder of Path; the last one stops the watch.
    void Forget(const QString& Path);
    bool IsWatched(const QString& Path) const { return m_Files.contains(Path); }
    QStringList WatchedFiles() const { return m_Files.keys(); }

    // How the file on disk compares with the record, looked at now. Reads the file only when its
    // size, time or inode do not tell.
    EState Check(const QString& Path);

    // How long notifications are gathered before the files are looked at.
    void SetDelay(int iMilliseconds);

signals:
    // The file differs from the record. Reported once per new state of the file on disk.
    void FileChanged(const QString& Path);
    void FileDeleted(const QString& Path);
    // A deleted or changed file holds the recorded content again (the other program undid it).
    void FileRestored(const QString& Path);

private:
    struct SStamp
    {
        bool bExists = false;
        bool bRegular = false;
        qint64 iSize = -1;
        qint64 iModifiedNs = 0;
        quint64 uiInode = 0;
        quint64 uiDevice = 0;

        bool SameAs(const SStamp& Other) const
        {
            return bExists == Other.bExists && bRegular == Other.bRegular && iSize == Other.iSize &&
                   iModifiedNs == Other.iModifiedNs && uiInode == Other.uiInode && uiDevice == Other.uiDevice;
        }
    };
    struct SFile
    {
        int iHolders = 0;
        SStamp Stamp;       // the file as recorded
        QByteArray Hash;    // the recorded content's hash
        bool bRacy = false; // modified too close to the recording for its time to be trusted
        EState eReported = eUnchanged;
        SStamp ReportedStamp; // the disk state last reported
    };

    static SStamp StampOf(const QString& Path);
    static QByteArray HashOf(const QByteArray& Bytes);
    void Record(SFile& File, const QString& Path, const QByteArray& Bytes);
    EState Compare(SFile& File, const QString& Path, const SStamp& Now);
    void AddToWatcher(const QString& Path);
    void OnFileNotified(const QString& Path);
    void OnFolderNotified(const QString& Folder);
    void CheckPending();

    QFileSystemWatcher* m_pWatcher;
    QTimer* m_pDelay;
    QHash<QString, SFile> m_Files;
    QHash<QString, int> m_Folders; // watched folder -> number of watched files in it
    QSet<QString> m_Pending;
};
