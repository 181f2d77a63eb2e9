#include "prefs/orvpreferenceslinux.h"

#include <QDir>
#include <QFile>
#include <QStandardPaths>

#include "core/wholefile.h"

#include <cerrno>
#include <cstring>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

namespace
{
// Written into a preference file that does not exist yet; one element per line, LF line ends.
const char s_Template[] = "<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n"
                          "<!DOCTYPE plist PUBLIC \"-//Apple Computer//DTD PLIST 1.0//EN\" "
                          "\"http://www.apple.com/DTDs/PropertyList-1.0.dtd\">\n"
                          "<plist version=\"1.0\">\n"
                          "<dict>\n"
                          "</dict>\n"
                          "</plist>\n";

bool WriteAll(int fd, const char* pData, size_t uiSize)
{
    while (uiSize > 0)
    {
        const ssize_t iWritten = ::write(fd, pData, uiSize);
        if (iWritten < 0)
        {
            if (errno == EINTR)
                continue;
            return false;
        }
        pData += iWritten;
        uiSize -= static_cast<size_t>(iWritten);
    }
    return true;
}

// Creates the file only when nothing is there: an existing file that merely could not be opened
// (no permission, no descriptors left) must never be truncated into a template.
void CreateTemplate(const std::string& Path)
{
    const int fd = ::open(Path.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC, 0666);
    if (fd < 0)
        return;
    const bool bWritten = WriteAll(fd, s_Template, sizeof(s_Template) - 1);
    if (::close(fd) != 0 || !bWritten)
        ::unlink(Path.c_str());
}

// Opens a regular file for reading without ever blocking on a FIFO or reading a directory.
FILE* OpenRegularForReading(const std::string& Path, int& iErrno)
{
    const int fd = ::open(Path.c_str(), O_RDONLY | O_NONBLOCK | O_CLOEXEC);
    if (fd < 0)
    {
        iErrno = errno;
        return nullptr;
    }
    iErrno = 0;
    struct stat Status;
    if (::fstat(fd, &Status) != 0 || !S_ISREG(Status.st_mode))
    {
        ::close(fd);
        return nullptr;
    }
    const int iFlags = ::fcntl(fd, F_GETFL);
    if (iFlags >= 0)
        ::fcntl(fd, F_SETFL, iFlags & ~O_NONBLOCK);
    FILE* pFile = ::fdopen(fd, "rb");
    if (!pFile)
        ::close(fd);
    return pFile;
}

void SyncFolderOf(const std::string& Path)
{
    const std::string::size_type uiSlash = Path.rfind('/');
    if (uiSlash == std::string::npos)
        return;
    const std::string Folder = uiSlash == 0 ? std::string("/") : Path.substr(0, uiSlash);
    const int fd = ::open(Folder.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
    if (fd >= 0)
    {
        ::fsync(fd);
        ::close(fd);
    }
}

void PutLittleEndian(unsigned char* pOut, uint64_t uiValue, int iBytes)
{
    for (int i = 0; i < iBytes; ++i)
        pOut[i] = static_cast<unsigned char>(uiValue >> (8 * i));
}
} // namespace

QString CORVPreferencesLinux::FolderPath(int iScope)
{
    QString Base;
    if (iScope == 1)
    {
        // The first system configuration folder; /etc/xdg when XDG_CONFIG_DIRS names none.
        const QStringList Locations = QStandardPaths::standardLocations(QStandardPaths::GenericConfigLocation);
        Base = Locations.size() > 1 ? Locations.at(1) : QStringLiteral("/etc/xdg");
    }
    else
    {
        Base = QStandardPaths::writableLocation(QStandardPaths::GenericConfigLocation);
    }
    if (Base.isEmpty())
        return QString();
    return Base + QStringLiteral("/Quennel");
}

QString CORVPreferencesLinux::FilePath(const CORVTString& AppName, int iScope)
{
    const QString Folder = FolderPath(iScope);
    if (Folder.isEmpty())
        return QString();
    return Folder + QLatin1Char('/') + QString::fromUtf8(AppName.c_str(), AppName.size()) + QStringLiteral(".plist");
}

SPreferenceFile* CORVPreferencesLinux::OpenFile(const CORVTString& AppName, unsigned int uiMode, int iScope,
                                                bool bUseTemporary)
{
    const QString FileName = FilePath(AppName, iScope);
    if (FileName.isEmpty())
        return nullptr;

    SPreferenceFile* pHandle = new SPreferenceFile;
    pHandle->Path = QFile::encodeName(FileName).toStdString();

    if (uiMode == 0)
    {
        int iErrno = 0;
        pHandle->pFile = OpenRegularForReading(pHandle->Path, iErrno);
        if (!pHandle->pFile && iErrno == ENOENT)
        {
            // The configuration folder itself may be missing on a fresh account.
            QDir().mkpath(FolderPath(iScope));
            CreateTemplate(pHandle->Path);
            pHandle->pFile = OpenRegularForReading(pHandle->Path, iErrno);
        }
        return pHandle;
    }

    const std::string Target = bUseTemporary ? pHandle->Path + ".tmp" : pHandle->Path;
    const int fd = ::open(Target.c_str(), O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, 0666);
    if (fd < 0)
        return pHandle;
    pHandle->bTemporary = bUseTemporary;
    // The replacement keeps the permissions the user gave the real file.
    struct stat Status;
    if (bUseTemporary && ::stat(pHandle->Path.c_str(), &Status) == 0 && S_ISREG(Status.st_mode))
        ::fchmod(fd, Status.st_mode & 07777);
    pHandle->pFile = ::fdopen(fd, "wb");
    if (!pHandle->pFile)
    {
        ::close(fd);
        if (bUseTemporary)
            ::unlink(Target.c_str());
        pHandle->bTemporary = false;
    }
    return pHandle;
}

bool CORVPreferencesLinux::CloseFile(SPreferenceFile* pHandle, bool bCommit)
{
    if (!pHandle)
        return false;
    bool bOk = pHandle->pFile != nullptr;
    if (pHandle->pFile)
    {
        // A full disk may only show when the buffered bytes reach the file.
        if (bCommit && (std::fflush(pHandle->pFile) != 0 || ::fsync(fileno(pHandle->pFile)) != 0))
            bOk = false;
        if (std::fclose(pHandle->pFile) != 0)
            bOk = false;
    }
    if (pHandle->bTemporary)
    {
        const std::string Temporary = pHandle->Path + ".tmp";
        if (bCommit && bOk)
        {
            // One rename: the real file is replaced atomically, there is never a moment without it.
            bOk = ::rename(Temporary.c_str(), pHandle->Path.c_str()) == 0;
            if (bOk)
                SyncFolderOf(pHandle->Path);
        }
        if (!bCommit || !bOk)
            ::unlink(Temporary.c_str());
    }
    delete pHandle;
    return bOk;
}

bool CORVPreferencesLinux::ReplaceFile(const CORVTString& AppName, int iScope, const std::string& Bytes,
                                       CORVTString& Error)
{
    const std::string Path = FileName(AppName, iScope);
    if (Path.empty())
        return false;
    return WriteWholeFile(CORVTString(Path.c_str()), Bytes.data(), static_cast<uint32_t>(Bytes.size()), Error);
}

std::string CORVPreferencesLinux::FileName(const CORVTString& AppName, int iScope)
{
    const QString Path = FilePath(AppName, iScope);
    return Path.isEmpty() ? std::string() : QFile::encodeName(Path).toStdString();
}

bool CORVPreferencesLinux::GetFileStamp(const CORVTString& AppName, int iScope, CORVTHash& Stamp)
{
    const QString FileName = FilePath(AppName, iScope);
    if (FileName.isEmpty())
        return false;
    struct stat Status;
    if (::stat(QFile::encodeName(FileName).constData(), &Status) != 0)
        return false;
    // The modification second (low 32 bits, least significant byte first) as on every platform,
    // then what tells two saves within one second apart: the nanoseconds and the file's identity,
    // which every save changes because it renames a new file over the old one.
    unsigned char Bytes[24];
    PutLittleEndian(Bytes, static_cast<uint64_t>(Status.st_mtim.tv_sec) & 0xFFFFFFFFu, 4);
    PutLittleEndian(Bytes + 4, static_cast<uint64_t>(Status.st_mtim.tv_nsec), 4);
    PutLittleEndian(Bytes + 8, static_cast<uint64_t>(Status.st_ino), 8);
    PutLittleEndian(Bytes + 16, static_cast<uint64_t>(Status.st_size), 8);
    Stamp = CORVTHash(CORVTHash::MakeHash(Bytes, 1, sizeof(Bytes)));
    return true;
}
