#include "core/wholefile.h"

#include <QFile>
#include <QRandomGenerator>

#include <cerrno>
#include <climits>
#include <csignal>
#include <cstring>
#include <dirent.h>
#include <fcntl.h>
#include <new>
#include <sys/stat.h>
#include <sys/types.h>
#include <unistd.h>

#include "core/corelog.h"
#include "core/messagetable.h"

namespace
{
const char kSaveInfix[] = ".save-";
// The random tail of a temporary name: as long as mkstemp's.
const int kRandomLength = 6;
// Long names are cut in the temporary name, so that the sibling still fits the folder's name limit.
const qsizetype kMaxStemLength = 200;

CORVTString ReasonText(const char* pReason)
{
    return StringFromFormat(MessageTextC(67), pReason);
}

CORVTString ErrnoText(int iErrno)
{
    char aBuffer[256];
    // GNU strerror_r: thread-safe, returns the text (which may not be aBuffer).
    return CORVTString(strerror_r(iErrno, aBuffer, sizeof(aBuffer)));
}

// What kind of thing a path names that is not a regular file; null for a regular file.
const char* NotRegularReason(mode_t Mode)
{
    if (S_ISREG(Mode))
        return nullptr;
    if (S_ISDIR(Mode))
        return nullptr; // reported through errno (EISDIR), as before
    if (S_ISFIFO(Mode))
        return "Is a named pipe (FIFO), not a regular file";
    if (S_ISCHR(Mode) || S_ISBLK(Mode))
        return "Is a device, not a regular file";
    if (S_ISSOCK(Mode))
        return "Is a socket, not a regular file";
    return "Not a regular file";
}

// How a read or write ended: the message number and either an errno or a fixed reason.
struct SOutcome
{
    unsigned int uiMessage = 0; // 0: success
    int iErrno = 0;
    const char* pReason = nullptr;
    bool bWithReason = true; // "PATH\nReason: ..." or just "PATH" after the message text
};

SOutcome Failure(unsigned int uiMessage, int iErrno, const char* pReason = nullptr)
{
    SOutcome Outcome;
    Outcome.uiMessage = uiMessage;
    Outcome.iErrno = iErrno;
    Outcome.pReason = pReason;
    return Outcome;
}

// "Failed to open file: PATH\nReason: ..." or "Error while writing file:PATH", as the store of
// messages spells them.
CORVTString Describe(const SOutcome& Outcome, const QByteArray& Path)
{
    CORVTString Text(MessageTextS(Outcome.uiMessage));
    if (!Outcome.bWithReason)
    {
        Text.append(Path.constData(), uint32_t(Path.size()));
        return Text;
    }
    Text.append(' ');
    Text.append(Path.constData(), uint32_t(Path.size()));
    Text.append('\n');
    Text.append(Outcome.pReason ? ReasonText(Outcome.pReason) : ReasonText(ErrnoText(Outcome.iErrno).c_str()));
    return Text;
}

// Reads a regular file into memory that Allocate(size) hands out; Allocate returns null when it
// cannot. The file is checked before it is opened (opening a device can have effects of its own)
// and again after (it may have been swapped in between); O_NONBLOCK keeps a FIFO from blocking.
template <typename TAllocate>
SOutcome ReadRegular(const QByteArray& Path, TAllocate&& Allocate, size_t& uiSize)
{
    uiSize = 0;
    struct stat Info;
    if (stat(Path.constData(), &Info) == 0)
    {
        if (const char* pReason = NotRegularReason(Info.st_mode))
            return Failure(28, 0, pReason);
    }
    const int iFd = open(Path.constData(), O_RDONLY | O_CLOEXEC | O_NONBLOCK | O_NOCTTY);
    if (iFd < 0)
        return Failure(28, errno);
    if (fstat(iFd, &Info) != 0)
    {
        const int iErrno = errno;
        close(iFd);
        return Failure(28, iErrno);
    }
    if (S_ISDIR(Info.st_mode) || !S_ISREG(Info.st_mode))
    {
        close(iFd);
        return S_ISDIR(Info.st_mode) ? Failure(28, EISDIR) : Failure(28, 0, NotRegularReason(Info.st_mode));
    }
    if (Info.st_size < 0 || uint64_t(Info.st_size) >= uint64_t(UINT32_MAX) ||
        uint64_t(Info.st_size) >= uint64_t(INT_MAX))
    {
        close(iFd);
        SOutcome Outcome = Failure(65, 0);
        return Outcome;
    }

    const size_t uiFileSize = size_t(Info.st_size);
    uint8_t* pData = Allocate(uiFileSize);
    if (!pData)
    {
        close(iFd);
        return Failure(65, 0);
    }
    size_t uiDone = 0;
    while (uiDone < uiFileSize)
    {
        const ssize_t iCount = read(iFd, pData + uiDone, uiFileSize - uiDone);
        if (iCount < 0 && (errno == EINTR || errno == EAGAIN))
            continue;
        if (iCount <= 0)
            break;
        uiDone += size_t(iCount);
    }
    close(iFd);
    if (uiDone < uiFileSize)
    {
        SOutcome Outcome = Failure(23, 0);
        Outcome.bWithReason = false;
        return Outcome;
    }
    uiSize = uiFileSize;
    return SOutcome();
}

QByteArray FolderOf(const QByteArray& Path)
{
    const qsizetype iSlash = Path.lastIndexOf('/');
    return iSlash >= 0 ? Path.left(iSlash + 1) : QByteArray();
}

QByteArray NameOf(const QByteArray& Path)
{
    const qsizetype iSlash = Path.lastIndexOf('/');
    return iSlash >= 0 ? Path.mid(iSlash + 1) : Path;
}

// Follows symbolic links in the last component until it names no link; the result may not exist
// (a dangling link names the file to create). Returns false after too many links.
bool ResolveLinks(const QByteArray& Path, QByteArray& Resolved)
{
    Resolved = Path;
    for (int iDepth = 0; iDepth < 40; ++iDepth)
    {
        struct stat Info;
        if (lstat(Resolved.constData(), &Info) != 0 || !S_ISLNK(Info.st_mode))
            return true;
        char aLink[PATH_MAX];
        const ssize_t iLength = readlink(Resolved.constData(), aLink, sizeof(aLink));
        if (iLength <= 0 || size_t(iLength) >= sizeof(aLink))
            return true;
        QByteArray Next(aLink, iLength);
        if (!Next.startsWith('/'))
            Next.prepend(FolderOf(Resolved));
        Resolved = Next;
    }
    return false;
}

// The part of a file name that its temporary siblings carry: ".NAME.save-".
QByteArray SavePrefix(const QByteArray& FileName)
{
    return '.' + FileName.left(kMaxStemLength) + kSaveInfix;
}

void SyncFolder(const QByteArray& Folder)
{
    const int iFd = open(Folder.isEmpty() ? "." : Folder.constData(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
    if (iFd < 0)
        return;
    // Some file systems cannot sync a folder; the rename has happened either way.
    fsync(iFd);
    close(iFd);
}

SOutcome WriteAtomically(const QByteArray& Path, const char* pBytes, size_t uiSize)
{
    SOutcome WriteFailed = Failure(24, 0);
    WriteFailed.bWithReason = false;

    QByteArray Target;
    if (!ResolveLinks(Path, Target))
        return Failure(30, ELOOP);

    struct stat TargetInfo;
    const bool bExists = stat(Target.constData(), &TargetInfo) == 0;
    if (bExists && S_ISDIR(TargetInfo.st_mode))
        return Failure(30, EISDIR);
    // A rename would put a regular file in the place of the FIFO or device.
    if (bExists && !S_ISREG(TargetInfo.st_mode))
        return Failure(30, 0, NotRegularReason(TargetInfo.st_mode));

    const QByteArray Folder = FolderOf(Target);
    const QByteArray Stem = Folder + SavePrefix(NameOf(Target)) + QByteArray::number(qint64(getpid())) + '-';

    // An existing file's copy starts private and then takes the file's mode; a new file's copy
    // gets 0666 less the umask, as any new file would.
    static const char kAlphabet[] = "ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz0123456789";
    QByteArray Temporary;
    int iFd = -1;
    int iOpenErrno = 0;
    for (int iAttempt = 0; iAttempt < 100 && iFd < 0; ++iAttempt)
    {
        Temporary = Stem;
        for (int i = 0; i < kRandomLength; ++i)
            Temporary.append(kAlphabet[QRandomGenerator::global()->bounded(int(sizeof(kAlphabet) - 1))]);
        iFd = open(Temporary.constData(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC | O_NOFOLLOW, bExists ? 0600 : 0666);
        iOpenErrno = errno;
        if (iFd < 0 && iOpenErrno != EEXIST)
            break;
    }
    if (iFd < 0)
        return Failure(30, iOpenErrno);
    if (bExists)
    {
        fchmod(iFd, TargetInfo.st_mode & 07777);
        if (fchown(iFd, TargetInfo.st_uid, TargetInfo.st_gid) != 0)
        {
            // Keeping the owner is a courtesy; a file of another owner is still saved.
        }
    }

    size_t uiDone = 0;
    while (uiDone < uiSize)
    {
        const ssize_t iCount = write(iFd, pBytes + uiDone, uiSize - uiDone);
        if (iCount < 0 && errno == EINTR)
            continue;
        if (iCount <= 0)
            break;
        uiDone += size_t(iCount);
    }
    // EINVAL: a file system that has nothing to sync; the bytes are written.
    bool bWritten = uiDone == uiSize && (fsync(iFd) == 0 || errno == EINVAL);
    bWritten = close(iFd) == 0 && bWritten;
    if (!bWritten || rename(Temporary.constData(), Target.constData()) != 0)
    {
        unlink(Temporary.constData());
        return WriteFailed;
    }
    SyncFolder(Folder);
    return SOutcome();
}

// Removes stale copies in one folder for one file name.
int RemoveStaleIn(const QByteArray& Folder, const QByteArray& FileName)
{
    const QByteArray Prefix = SavePrefix(FileName);
    DIR* pDir = opendir(Folder.isEmpty() ? "." : Folder.constData());
    if (!pDir)
        return 0;
    const uid_t Me = geteuid();
    const pid_t Self = getpid();
    int iRemoved = 0;
    while (const dirent* pEntry = readdir(pDir))
    {
        const char* pName = pEntry->d_name;
        if (std::strncmp(pName, Prefix.constData(), size_t(Prefix.size())) != 0)
            continue;
        // The rest must be "<pid>-XXXXXX" exactly.
        const char* p = pName + Prefix.size();
        qint64 iPid = 0;
        int iDigits = 0;
        for (; *p >= '0' && *p <= '9' && iDigits < 10; ++p, ++iDigits)
            iPid = iPid * 10 + (*p - '0');
        if (iDigits == 0 || *p != '-' || std::strlen(p + 1) != size_t(kRandomLength) || iPid <= 0 || iPid > INT_MAX)
            continue;
        bool bAlphanumeric = true;
        for (const char* q = p + 1; *q; ++q)
            bAlphanumeric =
                bAlphanumeric && ((*q >= 'A' && *q <= 'Z') || (*q >= 'a' && *q <= 'z') || (*q >= '0' && *q <= '9'));
        if (!bAlphanumeric)
            continue;
        struct stat Info;
        if (fstatat(dirfd(pDir), pName, &Info, AT_SYMLINK_NOFOLLOW) != 0 || !S_ISREG(Info.st_mode) || Info.st_uid != Me)
            continue;
        if (pid_t(iPid) == Self || IsProcessAlive(iPid))
            continue;
        if (unlinkat(dirfd(pDir), pName, 0) == 0)
        {
            ++iRemoved;
            qCInfo(lcOrvCore, "removed the stale save copy %s%s", Folder.constData(), pName);
        }
    }
    closedir(pDir);
    return iRemoved;
}
} // namespace

bool ReadWholeFile(const CORVTString& Path, uint8_t*& pBuffer, uint32_t& uiSize, CORVTString& Error)
{
    pBuffer = nullptr;
    uiSize = 0;
    const QByteArray Encoded(Path.c_str(), qsizetype(Path.size()));
    uint8_t* pData = nullptr;
    size_t uiRead = 0;
    const SOutcome Outcome = ReadRegular(
        Encoded,
        [&](size_t uiBytes) {
            pData = new (std::nothrow) uint8_t[uiBytes + 1]();
            return pData;
        },
        uiRead);
    if (Outcome.uiMessage != 0)
    {
        delete[] pData;
        Error.append(Outcome.uiMessage == 65 ? MessageTextS(65) : Describe(Outcome, Encoded));
        return false;
    }
    pBuffer = pData;
    uiSize = uint32_t(uiRead);
    return true;
}

bool WriteWholeFile(const CORVTString& Path, const void* pBuffer, uint32_t uiSize, CORVTString& Error)
{
    const QByteArray Encoded(Path.c_str(), qsizetype(Path.size()));
    const SOutcome Outcome = WriteAtomically(Encoded, static_cast<const char*>(pBuffer), uiSize);
    if (Outcome.uiMessage == 0)
        return true;
    Error.append(Describe(Outcome, Encoded));
    return false;
}

bool ReadFileBytes(const QString& Path, QByteArray& Bytes, QString& Error)
{
    Bytes.clear();
    const QByteArray Encoded = QFile::encodeName(Path);
    QByteArray Data;
    size_t uiRead = 0;
    const SOutcome Outcome = ReadRegular(
        Encoded,
        [&](size_t uiBytes) -> uint8_t* {
            Data.resize(qsizetype(uiBytes));
            return reinterpret_cast<uint8_t*>(Data.data());
        },
        uiRead);
    if (Outcome.uiMessage != 0)
    {
        Error = Outcome.uiMessage == 65 ? MessageText(65) : QString::fromLocal8Bit(Describe(Outcome, Encoded).c_str());
        return false;
    }
    Data.resize(qsizetype(uiRead));
    Bytes = Data;
    return true;
}

bool WriteFileAtomically(const QString& Path, const QByteArray& Bytes, QString& Error)
{
    const QByteArray Encoded = QFile::encodeName(Path);
    const SOutcome Outcome = WriteAtomically(Encoded, Bytes.constData(), size_t(Bytes.size()));
    if (Outcome.uiMessage == 0)
        return true;
    Error = QString::fromLocal8Bit(Describe(Outcome, Encoded).c_str());
    return false;
}

int RemoveStaleSaveCopies(const QString& DocumentPath)
{
    const QByteArray Path = QFile::encodeName(DocumentPath);
    if (Path.isEmpty())
        return 0;
    int iRemoved = RemoveStaleIn(FolderOf(Path), NameOf(Path));
    QByteArray Target;
    if (ResolveLinks(Path, Target) && Target != Path && FolderOf(Target) + NameOf(Target) != Path)
        iRemoved += RemoveStaleIn(FolderOf(Target), NameOf(Target));
    return iRemoved;
}

bool IsProcessAlive(qint64 iPid)
{
    if (iPid <= 0 || iPid > INT_MAX)
        return false;
    // EPERM: it exists but belongs to someone else.
    return kill(pid_t(iPid), 0) == 0 || errno == EPERM;
}
