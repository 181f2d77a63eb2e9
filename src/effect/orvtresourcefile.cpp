/*
 * Reads a whole file into memory for the lifetime of one object. The constructor puts the shared
 * path prefix before the name and calls the current load callback; the destructor passes the block
 * and its handle to the current release callback, so the two callbacks must be replaced as a pair.
 * The default pair uses new[] and delete[] and reports failure as null with size 0.
 */
#include "effect/orvtresourcefile.h"

#include <QLoggingCategory>

#include <cerrno>
#include <cstdlib>
#include <cstring>
#include <fcntl.h>
#include <new>
#include <sys/stat.h>
#include <unistd.h>

// The loader logs its failures at debug level, below this default threshold, so a caller normally
// sees just the null result.
Q_LOGGING_CATEGORY(lcOrvEffectFile, "orv.effect.file", QtWarningMsg)

ORVTLoadFileFunction LoadFileCallback = ORVTDefaultLoadFile;
ORVTReleaseFileFunction ReleaseFileCallback = ORVTDefaultReleaseFile;

namespace
{
CORVTString& ReadPath()
{
    static CORVTString s_Prefix;
    return s_Prefix;
}

struct SFileDescriptor
{
    int iFd;
    ~SFileDescriptor()
    {
        if (iFd >= 0)
            ::close(iFd);
    }
};
} // namespace

uint8_t* ORVTDefaultLoadFile(const char* pFileName, uint32_t& uiSize, void*& pHandle)
{
    uiSize = 0;
    pHandle = nullptr;
    if (!pFileName || !*pFileName)
        return nullptr;

    // O_NONBLOCK keeps the open of a FIFO without a writer from waiting forever; the type test
    // below then turns it away together with directories and devices.
    SFileDescriptor File{::open(pFileName, O_RDONLY | O_NONBLOCK | O_CLOEXEC | O_NOCTTY)};
    if (File.iFd < 0)
    {
        qCDebug(lcOrvEffectFile, "cannot open '%s': %s", pFileName, std::strerror(errno));
        return nullptr;
    }
    struct stat Info;
    if (::fstat(File.iFd, &Info) != 0 || !S_ISREG(Info.st_mode))
    {
        qCDebug(lcOrvEffectFile, "'%s' is not a regular file", pFileName);
        return nullptr;
    }
    const off_t iEnd = ::lseek(File.iFd, 0, SEEK_END);
    // The largest size let through is 0xFFFFFFFE, so the cast to uint32_t loses nothing. Without
    // the seek back to 0 the reads would start at the end of the file.
    if (iEnd <= 0 || static_cast<uint64_t>(iEnd) >= 0xFFFFFFFFull || ::lseek(File.iFd, 0, SEEK_SET) != 0)
    {
        if (iEnd > 0)
            qCDebug(lcOrvEffectFile, "'%s' is too large to load", pFileName);
        return nullptr;
    }

    const uint32_t uiWanted = static_cast<uint32_t>(iEnd);
    uint8_t* pData = new (std::nothrow) uint8_t[uiWanted];
    if (!pData)
    {
        qCDebug(lcOrvEffectFile, "not enough memory to load '%s'", pFileName);
        return nullptr;
    }
    uint32_t uiRead = 0;
    // One read may deliver less than asked for, hence the loop. A result of 0 before uiWanted
    // bytes means the file has shrunk, and the partial block is dropped.
    while (uiRead < uiWanted)
    {
        const ssize_t iChunk = ::read(File.iFd, pData + uiRead, uiWanted - uiRead);
        if (iChunk < 0 && errno == EINTR)
            continue;
        if (iChunk <= 0)
            break;
        uiRead += static_cast<uint32_t>(iChunk);
    }
    if (uiRead != uiWanted)
    {
        qCDebug(lcOrvEffectFile, "'%s' could not be read whole", pFileName);
        delete[] pData;
        return nullptr;
    }
    uiSize = uiWanted;
    return pData;
}

void ORVTDefaultReleaseFile(uint8_t* pData, void*)
{
    delete[] pData;
}

CORVTResourceFile::CORVTResourceFile(const char* pFileName)
    : m_bOpen(false), m_bFromMemory(false), m_pData(nullptr), m_uiSize(0), m_pHandle(nullptr)
{
    const CORVTString Name = ReadPath() + pFileName;
    m_pData = LoadFileCallback ? LoadFileCallback(Name.c_str(), m_uiSize, m_pHandle) : nullptr;
    if (!m_pData)
        m_uiSize = 0;
    // A block that comes with size 0 leaves the object closed, but the pointer is kept so that the
    // destructor still releases it.
    m_bOpen = m_pData && m_uiSize != 0;
}

CORVTResourceFile::~CORVTResourceFile()
{
    if (m_pData && !m_bFromMemory && ReleaseFileCallback)
        ReleaseFileCallback(m_pData, m_pHandle);
}

void CORVTResourceFile::SetReadPath(const char* pPrefix)
{
    ReadPath() = pPrefix;
}

const CORVTString& CORVTResourceFile::GetReadPath()
{
    return ReadPath();
}
