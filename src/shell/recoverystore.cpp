/*
 * Keeps copies of unsaved documents as files in a session folder locked by this process, and
 * collects the copies that ended processes left behind. Open makes and locks the session; Write,
 * Remove and Ids then work on it, with Serialize giving the bytes of a copy. ClaimOrphans tries
 * the locks of other session folders, reads back through Parse what it finds in those it gets, and
 * remembers their locks in m_Claims until DiscardOrphans or ReleaseOrphans. The lock descriptor is
 * the state that matters: m_iLock tells whether the store is open, and closing a descriptor gives
 * its session up.
 */
#include "shell/recoverystore.h"

#include "core/wholefile.h"

#include <QDir>
#include <QFile>
#include <QJsonDocument>
#include <QJsonObject>
#include <QLoggingCategory>
#include <QStandardPaths>

#include <algorithm>
#include <cerrno>
#include <cstring>

#include <fcntl.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <unistd.h>

Q_LOGGING_CATEGORY(lcRecovery, "orv.shell.recovery", QtWarningMsg)

namespace
{

const QByteArray kMagic = QByteArrayLiteral("ORVRecovery 1\n");
const QString kSuffix = QStringLiteral(".orvrecovery");
const QString kSessionPrefix = QStringLiteral("session-");
const char* const kLockName = "lock";

QString Reason()
{
    return QString::fromLocal8Bit(std::strerror(errno));
}

// Makes Path a real folder of this user with mode 0700; a folder of the user's own with a wider
// mode is narrowed, anything else is refused.
bool MakePrivateFolder(const QString& Path, QString& Error)
{
    const QByteArray Native = QFile::encodeName(Path);
    if (::mkdir(Native.constData(), 0700) != 0 && errno != EEXIST)
    {
        Error = QStringLiteral("Cannot create the recovery folder %1: %2").arg(Path, Reason());
        return false;
    }
    struct stat Info = {};
    // lstat does not follow a link, so a link in the folder's place fails the S_ISDIR test even
    // when it points to a folder.
    if (::lstat(Native.constData(), &Info) != 0)
    {
        Error = QStringLiteral("Cannot read the recovery folder %1: %2").arg(Path, Reason());
        return false;
    }
    if (!S_ISDIR(Info.st_mode) || Info.st_uid != ::getuid())
    {
        Error = QStringLiteral("The recovery folder %1 is not a folder of your own").arg(Path);
        return false;
    }
    // The mask keeps the set-id and sticky bits too: 0755 and 01700 both differ from 0700 and are
    // reset.
    if ((Info.st_mode & 07777) != 0700 && ::chmod(Native.constData(), 0700) != 0)
    {
        Error = QStringLiteral("Cannot make the recovery folder %1 private: %2").arg(Path, Reason());
        return false;
    }
    return true;
}

// Opens (creating) the lock file of a session folder and takes its lock without waiting; -1 when
// the lock is held by a running editor or the file cannot be had.
int TakeLock(const QString& Session)
{
    const QByteArray Lock = QFile::encodeName(QDir(Session).filePath(QLatin1String(kLockName)));
    // flock belongs to the open file description, which a child process would share; O_CLOEXEC
    // keeps a program started by the editor from holding the lock after the editor has ended.
    // O_NOFOLLOW refuses a link in place of the lock file.
    const int iLock = ::open(Lock.constData(), O_RDWR | O_CREAT | O_CLOEXEC | O_NOFOLLOW, 0600);
    if (iLock < 0)
        return -1;
    if (::flock(iLock, LOCK_EX | LOCK_NB) != 0)
    {
        ::close(iLock);
        return -1;
    }
    return iLock;
}

bool IsRealFolder(const QString& Path)
{
    struct stat Info = {};
    return ::lstat(QFile::encodeName(Path).constData(), &Info) == 0 && S_ISDIR(Info.st_mode) &&
           Info.st_uid == ::getuid();
}

} // namespace

QString CRecoveryStore::DefaultFolder()
{
    QString State = qEnvironmentVariable("XDG_STATE_HOME");
    // A relative value counts as unset, so the folder does not depend on the working directory.
    if (State.isEmpty() || !QDir::isAbsolutePath(State))
        State = QDir::homePath() + QStringLiteral("/.local/state");
    return QDir::cleanPath(State + QStringLiteral("/Quennel/ORVShaderEditor/recovery"));
}

QString CRecoveryStore::FileName(const QString& Id)
{
    return Id + kSuffix;
}

CRecoveryStore::CRecoveryStore(const QString& Folder) : m_Folder(QDir::cleanPath(Folder)) {}

CRecoveryStore::~CRecoveryStore()
{
    // Claims can exist without an open session, so they are let go before the early return.
    ReleaseOrphans();
    if (m_iLock < 0)
        return;
    // An editor that ends with copies still in its session (it could not save them, or was told to
    // end) leaves them for the next start; an empty session goes.
    if (Ids().isEmpty())
        QDir(m_Session).removeRecursively();
    ::close(m_iLock);
}

bool CRecoveryStore::Open(QString& Error)
{
    if (IsOpen())
        return true;
    // The parents are ordinary folders of the user's; only the last one holds the copies.
    const QString Parent = QFileInfo(m_Folder).absolutePath();
    if (!QDir().mkpath(Parent))
    {
        Error = QStringLiteral("Cannot create the folder %1").arg(Parent);
        return false;
    }
    if (!MakePrivateFolder(m_Folder, Error))
        return false;

    // mkdtemp replaces the six X in place, which is why the name is built in a writable byte
    // array: process 4321 gets something like session-4321-aB3xYz. The folder is created with mode
    // 0700, and the random end keeps a reused process id from meeting an old session.
    QByteArray Template = QFile::encodeName(
        QDir(m_Folder).filePath(kSessionPrefix + QString::number(::getpid()) + QStringLiteral("-XXXXXX")));
    if (!::mkdtemp(Template.data()))
    {
        Error = QStringLiteral("Cannot create a session folder in %1: %2").arg(m_Folder, Reason());
        return false;
    }
    m_Session = QFile::decodeName(Template);
    m_iLock = TakeLock(m_Session);
    if (m_iLock < 0)
    {
        Error = QStringLiteral("Cannot lock the session folder %1: %2").arg(m_Session, Reason());
        QDir(m_Session).removeRecursively();
        // Ids() goes by m_Session and not by the lock, so a failed Open must leave it empty.
        m_Session.clear();
        return false;
    }
    qCInfo(lcRecovery) << "recovery session" << m_Session;
    return true;
}

QByteArray CRecoveryStore::Serialize(const SRecoveredDocument& Document)
{
    QJsonObject Header;
    Header.insert(QStringLiteral("path"), Document.Path);
    Header.insert(QStringLiteral("title"), Document.Title);
    Header.insert(QStringLiteral("type"), qint64(Document.uiType));
    Header.insert(QStringLiteral("cursor"), Document.iCursor);
    // Stored in UTC, so a change of time zone between two starts does not shift it.
    Header.insert(QStringLiteral("written"), Document.Written.toUTC().toString(Qt::ISODateWithMs));
    Header.insert(QStringLiteral("size"), qint64(Document.Contents.size()));
    // Compact JSON escapes line breaks, so the header is one line.
    return kMagic + QJsonDocument(Header).toJson(QJsonDocument::Compact) + '\n' + Document.Contents;
}

// Document is filled only after every check has passed, so a refused file leaves it as it was. Id
// and Session are not in the file; ClaimOrphans sets them.
bool CRecoveryStore::Parse(const QByteArray& Bytes, SRecoveredDocument& Document)
{
    if (!Bytes.startsWith(kMagic))
        return false;
    // The contents may hold line breaks too, so only the first one after the magic line counts.
    // The magic line has 14 bytes; with a header of 100 bytes this finds 114, the JSON is bytes 14
    // to 113 and the contents start at 115.
    const qsizetype iHeaderEnd = Bytes.indexOf('\n', kMagic.size());
    if (iHeaderEnd < 0)
        return false;
    QJsonParseError ParseError;
    const QJsonDocument Json =
        QJsonDocument::fromJson(Bytes.mid(kMagic.size(), iHeaderEnd - kMagic.size()), &ParseError);
    if (ParseError.error != QJsonParseError::NoError || !Json.isObject())
        return false;
    const QJsonObject Header = Json.object();
    const QByteArray Contents = Bytes.mid(iHeaderEnd + 1);
    // A copy cut short (the disk filled up as it was written by some other means) is not offered
    // as if it were the document.
    if (!Header.value(QStringLiteral("size")).isDouble() ||
        qint64(Header.value(QStringLiteral("size")).toDouble()) != Contents.size())
        return false;
    // A missing or non-numeric type reads as -1 and is refused; the upper bound keeps the
    // conversion to unsigned in range.
    const double dType = Header.value(QStringLiteral("type")).toDouble(-1);
    if (dType < 0 || dType > double(UINT32_MAX))
        return false;
    Document.Path = Header.value(QStringLiteral("path")).toString();
    Document.Title = Header.value(QStringLiteral("title")).toString();
    Document.uiType = unsigned(dType);
    // Only the lower end can be checked here; the writer's Restore limits the position to the
    // length of the text.
    Document.iCursor = std::max(0, Header.value(QStringLiteral("cursor")).toInt());
    Document.Written = QDateTime::fromString(Header.value(QStringLiteral("written")).toString(), Qt::ISODateWithMs);
    Document.Contents = Contents;
    return true;
}

bool CRecoveryStore::Write(const SRecoveredDocument& Document, QString& Error)
{
    if (!IsOpen())
    {
        Error = QStringLiteral("The recovery folder is not open");
        return false;
    }
    Q_ASSERT(!Document.Id.isEmpty() && !Document.Id.contains(QLatin1Char('/')));
    return WriteFileAtomically(QDir(m_Session).filePath(FileName(Document.Id)), Serialize(Document), Error);
}

bool CRecoveryStore::Remove(const QString& Id)
{
    if (!IsOpen())
        return true;
    const QString Path = QDir(m_Session).filePath(FileName(Id));
    // A copy that was never there counts as removed; false means that the file is still in place.
    return QFile::remove(Path) || !QFileInfo::exists(Path);
}

QStringList CRecoveryStore::Ids() const
{
    QStringList Ids;
    if (m_Session.isEmpty())
        return Ids;
    // Hidden names are left out by the loop below. The suffix has 12 characters, so
    // doc-3.orvrecovery gives doc-3.
    const QStringList Files = QDir(m_Session).entryList({QStringLiteral("*") + kSuffix}, QDir::Files | QDir::Hidden);
    for (const QString& File : Files)
        if (!File.startsWith(QLatin1Char('.')))
            Ids << File.chopped(kSuffix.size());
    return Ids;
}

void CRecoveryStore::RemoveAll()
{
    for (const QString& Id : Ids())
        Remove(Id);
}

QList<SRecoveredDocument> CRecoveryStore::ClaimOrphans()
{
    QList<SRecoveredDocument> Documents;
    if (m_Folder.isEmpty() || !IsRealFolder(m_Folder))
        return Documents;
    const QStringList Sessions =
        QDir(m_Folder).entryList({kSessionPrefix + QStringLiteral("*")}, QDir::Dirs | QDir::NoDotAndDotDot);
    for (const QString& Name : Sessions)
    {
        const QString Session = QDir(m_Folder).filePath(Name);
        if (Session == m_Session || !IsRealFolder(Session))
            continue;
        if (std::any_of(m_Claims.cbegin(), m_Claims.cend(),
                        [&](const SClaim& Claim) { return Claim.Session == Session; }))
            continue;
        const int iLock = TakeLock(Session);
        if (iLock < 0)
            continue; // a running editor's session
        QList<SRecoveredDocument> Found;
        const QStringList Files = QDir(Session).entryList({QStringLiteral("*") + kSuffix}, QDir::Files);
        for (const QString& File : Files)
        {
            QByteArray Bytes;
            QString Error;
            SRecoveredDocument Document;
            if (!ReadFileBytes(QDir(Session).filePath(File), Bytes, Error) || !Parse(Bytes, Document))
            {
                qCWarning(lcRecovery) << "skipping an unreadable recovery copy" << QDir(Session).filePath(File)
                                      << Error;
                continue;
            }
            Document.Id = File.chopped(kSuffix.size());
            Document.Session = Session;
            Found << Document;
        }
        if (Found.isEmpty() && Files.isEmpty())
        {
            // An editor that died between making its session and writing a copy.
            QDir(Session).removeRecursively();
            ::close(iLock);
            continue;
        }
        // Claimed even when no file could be read: Found is then empty and nothing is offered, but
        // the files stay and the lock is held until the claims are discarded or released.
        m_Claims << SClaim{Session, iLock};
        Documents << Found;
    }
    std::stable_sort(Documents.begin(), Documents.end(),
                     [](const SRecoveredDocument& A, const SRecoveredDocument& B) { return A.Written < B.Written; });
    return Documents;
}

void CRecoveryStore::DiscardOrphans()
{
    for (const SClaim& Claim : std::as_const(m_Claims))
    {
        // Only the copies and the lock are ours to remove; an unreadable copy goes with its session
        // as the user chose.
        QDir(Claim.Session).removeRecursively();
        ::close(Claim.iLock);
    }
    m_Claims.clear();
}

void CRecoveryStore::ReleaseOrphans()
{
    // Closing the descriptor drops the lock; the files are not touched.
    for (const SClaim& Claim : std::as_const(m_Claims))
        ::close(Claim.iLock);
    m_Claims.clear();
}
