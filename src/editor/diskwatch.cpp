#include "editor/diskwatch.h"

#include <QCryptographicHash>
#include <QDateTime>
#include <QFile>
#include <QFileInfo>
#include <QFileSystemWatcher>
#include <QLoggingCategory>
#include <QTimer>

#include <sys/stat.h>

Q_LOGGING_CATEGORY(lcDiskWatch, "orv.editor.diskwatch", QtWarningMsg)

namespace
{
constexpr int DefaultDelayMs = 150;
// A file modified this close to the moment it was recorded may have changed again within the same
// tick of its clock; its size and time then prove nothing and the content is compared.
constexpr qint64 RacyWindowNs = 2'000'000'000LL;

QString FolderOf(const QString& Path)
{
    return QFileInfo(Path).absolutePath();
}

qint64 NowNs()
{
    return QDateTime::currentMSecsSinceEpoch() * 1'000'000LL;
}
} // namespace

CDiskWatch::CDiskWatch(QObject* pParent)
    : QObject(pParent), m_pWatcher(new QFileSystemWatcher(this)), m_pDelay(new QTimer(this))
{
    m_pDelay->setSingleShot(true);
    m_pDelay->setInterval(DefaultDelayMs);
    connect(m_pDelay, &QTimer::timeout, this, &CDiskWatch::CheckPending);
    connect(m_pWatcher, &QFileSystemWatcher::fileChanged, this, &CDiskWatch::OnFileNotified);
    connect(m_pWatcher, &QFileSystemWatcher::directoryChanged, this, &CDiskWatch::OnFolderNotified);
}

CDiskWatch::~CDiskWatch() = default;

void CDiskWatch::SetDelay(int iMilliseconds)
{
    m_pDelay->setInterval(std::max(0, iMilliseconds));
}

CDiskWatch::SStamp CDiskWatch::StampOf(const QString& Path)
{
    SStamp Stamp;
    struct stat Info;
    const QByteArray Native = QFile::encodeName(Path);
    if (::stat(Native.constData(), &Info) != 0)
        return Stamp;
    Stamp.bExists = true;
    Stamp.bRegular = S_ISREG(Info.st_mode);
    Stamp.iSize = qint64(Info.st_size);
    Stamp.iModifiedNs = qint64(Info.st_mtim.tv_sec) * 1'000'000'000LL + qint64(Info.st_mtim.tv_nsec);
    Stamp.uiInode = quint64(Info.st_ino);
    Stamp.uiDevice = quint64(Info.st_dev);
    return Stamp;
}

QByteArray CDiskWatch::HashOf(const QByteArray& Bytes)
{
    return QCryptographicHash::hash(Bytes, QCryptographicHash::Sha1);
}

void CDiskWatch::Record(SFile& File, const QString& Path, const QByteArray& Bytes)
{
    File.Stamp = StampOf(Path);
    File.Hash = HashOf(Bytes);
    File.bRacy = File.Stamp.iModifiedNs + RacyWindowNs >= NowNs();
    File.eReported = eUnchanged;
    File.ReportedStamp = File.Stamp;
}

void CDiskWatch::Watch(const QString& Path, const QByteArray& Bytes)
{
    SFile& File = m_Files[Path];
    const bool bNew = File.iHolders == 0;
    ++File.iHolders;
    Record(File, Path, Bytes);
    if (!bNew)
        return;
    const QString Folder = FolderOf(Path);
    if (m_Folders[Folder]++ == 0)
        m_pWatcher->addPath(Folder);
    AddToWatcher(Path);
}

void CDiskWatch::Acknowledge(const QString& Path, const QByteArray& Bytes)
{
    auto It = m_Files.find(Path);
    if (It == m_Files.end())
        return;
    Record(*It, Path, Bytes);
    // A save replaces the file by a new one; the watch on the old one has gone with it.
    AddToWatcher(Path);
}

void CDiskWatch::Forget(const QString& Path)
{
    auto It = m_Files.find(Path);
    if (It == m_Files.end())
        return;
    if (--It->iHolders > 0)
        return;
    m_Files.erase(It);
    m_Pending.remove(Path);
    if (m_pWatcher->files().contains(Path))
        m_pWatcher->removePath(Path);
    const QString Folder = FolderOf(Path);
    if (--m_Folders[Folder] <= 0)
    {
        m_Folders.remove(Folder);
        m_pWatcher->removePath(Folder);
    }
}

void CDiskWatch::AddToWatcher(const QString& Path)
{
    if (!m_pWatcher->files().contains(Path) && QFileInfo::exists(Path))
        m_pWatcher->addPath(Path);
}

CDiskWatch::EState CDiskWatch::Compare(SFile& File, const QString& Path, const SStamp& Now)
{
    if (!Now.bExists)
        return eDeleted;
    // Reading a FIFO or a device that took the file's place would block; it is no longer the file.
    if (!Now.bRegular)
        return eChanged;
    if (Now.SameAs(File.Stamp) && !File.bRacy)
        return eUnchanged;
    QFile Disk(Path);
    if (!Disk.open(QIODevice::ReadOnly))
        return eChanged;
    const QByteArray Hash = HashOf(Disk.readAll());
    if (Hash != File.Hash)
        return eChanged;
    // Only the time or the inode moved (touched, or rewritten with the same bytes): the record
    // follows, so later checks need no read.
    File.Stamp = Now;
    File.bRacy = Now.iModifiedNs + RacyWindowNs >= NowNs();
    return eUnchanged;
}

CDiskWatch::EState CDiskWatch::Check(const QString& Path)
{
    auto It = m_Files.find(Path);
    if (It == m_Files.end())
        return eUnchanged;
    return Compare(*It, Path, StampOf(Path));
}

void CDiskWatch::OnFileNotified(const QString& Path)
{
    if (!m_Files.contains(Path))
        return;
    m_Pending.insert(Path);
    m_pDelay->start();
}

void CDiskWatch::OnFolderNotified(const QString& Folder)
{
    // A folder tells only that something in it changed; every watched file in it is looked at.
    bool bAny = false;
    for (auto It = m_Files.cbegin(); It != m_Files.cend(); ++It)
    {
        if (FolderOf(It.key()) == Folder)
        {
            m_Pending.insert(It.key());
            bAny = true;
        }
    }
    if (bAny)
        m_pDelay->start();
}

void CDiskWatch::CheckPending()
{
    const QSet<QString> Pending = std::exchange(m_Pending, {});
    for (const QString& Path : Pending)
    {
        auto It = m_Files.find(Path);
        if (It == m_Files.end())
            continue;
        const SStamp Now = StampOf(Path);
        const EState eState = Compare(*It, Path, Now);
        if (Now.bExists)
            AddToWatcher(Path);
        if (eState == eUnchanged)
        {
            const bool bWasReported = It->eReported != eUnchanged;
            It->eReported = eUnchanged;
            It->ReportedStamp = Now;
            if (bWasReported)
            {
                qCDebug(lcDiskWatch) << "restored" << Path;
                emit FileRestored(Path);
            }
            continue;
        }
        // The same state of the file is reported once, however many notifications it causes.
        if (eState == It->eReported && (eState == eDeleted || Now.SameAs(It->ReportedStamp)))
            continue;
        It->eReported = eState;
        It->ReportedStamp = Now;
        qCDebug(lcDiskWatch) << (eState == eDeleted ? "deleted" : "changed") << Path;
        // The signal may lead to the file's record being replaced or dropped; nothing of It is used after.
        if (eState == eDeleted)
            emit FileDeleted(Path);
        else
            emit FileChanged(Path);
    }
}
