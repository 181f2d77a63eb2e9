#include "compile/commandrunner.h"

#include <QByteArray>
#include <QDir>
#include <QFile>
#include <QProcess>
#include <QRandomGenerator>

#include <algorithm>
#include <cerrno>
#include <csignal>
#include <cstring>
#include <ctime>
#include <fcntl.h>
#include <map>
#include <mutex>
#include <poll.h>
#include <spawn.h>
#include <sys/stat.h>
#include <sys/types.h>
#include <sys/wait.h>
#include <unistd.h>
#include <vector>

#include "core/messagetable.h"

extern char** environ;

namespace
{
const char kFailedToExecute[] = "ERROR: Failed to execute command line\n";
const int kPollIntervalMs = 50;
// A child that has closed its output normally exits at once; this is how long it may linger before
// it is killed, so that no run leaves a process behind.
const int kExitGraceMs = 2000;

int64_t MonotonicMs()
{
    timespec ts;
    clock_gettime(CLOCK_MONOTONIC, &ts);
    return int64_t(ts.tv_sec) * 1000 + ts.tv_nsec / 1000000;
}

CORVTString ErrorReason(int iErrno)
{
    char aBuffer[256];
    // GNU strerror_r: thread-safe, returns the text (which may not be aBuffer).
    const char* pText = strerror_r(iErrno, aBuffer, sizeof(aBuffer));
    return StringFromFormat(MessageTextC(67), pText);
}

// Moves a descriptor above the standard three, so that the child's dup2 onto 1 and 2 never meets
// a descriptor that is already there (possible when the program runs with stdout closed).
bool MoveAboveStandardDescriptors(int& iFd)
{
    if (iFd > 2)
        return true;
    const int iNew = fcntl(iFd, F_DUPFD_CLOEXEC, 3);
    if (iNew < 0)
        return false;
    close(iFd);
    iFd = iNew;
    return true;
}

void KillAndReap(pid_t Pid)
{
    // The child leads its own process group; whatever it started goes with it.
    killpg(Pid, SIGKILL);
    kill(Pid, SIGKILL);
    while (waitpid(Pid, nullptr, 0) < 0 && errno == EINTR)
    {
    }
}

// The child has closed its output: collect it, giving it a moment to finish exiting.
void ReapAfterEnd(pid_t Pid, const std::atomic<bool>& bCancelled)
{
    const int64_t iDeadline = MonotonicMs() + kExitGraceMs;
    int iSleepUs = 100;
    for (;;)
    {
        const pid_t Result = waitpid(Pid, nullptr, WNOHANG);
        if (Result == Pid || (Result < 0 && errno != EINTR))
            return;
        if (bCancelled.load() || MonotonicMs() >= iDeadline)
        {
            KillAndReap(Pid);
            return;
        }
        usleep(iSleepUs);
        iSleepUs = iSleepUs < 10000 ? iSleepUs * 2 : 10000;
    }
}
} // namespace

CCommandRunner::CCommandRunner() : m_bCancelled(false), m_iTimeoutMs(0) {}

void CCommandRunner::Cancel()
{
    m_bCancelled.store(true);
}

ECompileStatus CCommandRunner::RunCommandLine(const CORVTString& CommandLine, CORVTString& Output)
{
    return RunArguments(QProcess::splitCommand(QString::fromLocal8Bit(CommandLine.c_str())), Output);
}

ECompileStatus CCommandRunner::RunArguments(const QStringList& Arguments, CORVTString& Output)
{
    if (Arguments.isEmpty() || Arguments.front().isEmpty())
    {
        Output.append(kFailedToExecute);
        return eCompileNotRun;
    }

    std::vector<QByteArray> EncodedArguments;
    EncodedArguments.reserve(Arguments.size());
    for (const QString& Argument : Arguments)
        EncodedArguments.push_back(QFile::encodeName(Argument));
    std::vector<char*> Argv;
    for (QByteArray& Encoded : EncodedArguments)
        Argv.push_back(Encoded.data());
    Argv.push_back(nullptr);

    // Both ends are close-on-exec so that no other child (a probe on the GUI thread while a job runs)
    // inherits them and keeps this pipe from reporting its end.
    int aPipe[2];
    if (pipe2(aPipe, O_CLOEXEC) != 0)
    {
        Output.append(kFailedToExecute);
        return eCompileNotRun;
    }
    if (!MoveAboveStandardDescriptors(aPipe[0]) || !MoveAboveStandardDescriptors(aPipe[1]))
    {
        close(aPipe[0]);
        close(aPipe[1]);
        Output.append(kFailedToExecute);
        return eCompileNotRun;
    }

    posix_spawn_file_actions_t Actions;
    posix_spawn_file_actions_init(&Actions);
    posix_spawn_file_actions_adddup2(&Actions, aPipe[1], STDOUT_FILENO);
    posix_spawn_file_actions_adddup2(&Actions, aPipe[1], STDERR_FILENO);
    // The child runs in its own process group, where reading a terminal would stop it for good.
    posix_spawn_file_actions_addopen(&Actions, STDIN_FILENO, "/dev/null", O_RDONLY, 0);

    posix_spawnattr_t Attributes;
    posix_spawnattr_init(&Attributes);
    sigset_t EmptyMask;
    sigemptyset(&EmptyMask);
    sigset_t DefaultSignals;
    sigemptyset(&DefaultSignals);
    for (int iSignal : {SIGPIPE, SIGCHLD, SIGINT, SIGTERM, SIGHUP, SIGQUIT, SIGXFSZ})
        sigaddset(&DefaultSignals, iSignal);
    posix_spawnattr_setflags(&Attributes, POSIX_SPAWN_SETPGROUP | POSIX_SPAWN_SETSIGMASK | POSIX_SPAWN_SETSIGDEF);
    posix_spawnattr_setpgroup(&Attributes, 0);
    posix_spawnattr_setsigmask(&Attributes, &EmptyMask);
    posix_spawnattr_setsigdefault(&Attributes, &DefaultSignals);

    pid_t Pid = -1;
    const bool bHasDirectory = EncodedArguments.front().contains('/');
    const int iSpawnError = bHasDirectory ? posix_spawn(&Pid, Argv[0], &Actions, &Attributes, Argv.data(), environ)
                                          : posix_spawnp(&Pid, Argv[0], &Actions, &Attributes, Argv.data(), environ);
    posix_spawn_file_actions_destroy(&Actions);
    posix_spawnattr_destroy(&Attributes);
    close(aPipe[1]);
    const int iRead = aPipe[0];
    if (iSpawnError != 0)
    {
        close(iRead);
        Output.append(kFailedToExecute);
        return eCompileNotRun;
    }

    // Gathered with amortised growth and handed over once, so that a large output is not copied
    // again for every piece.
    QByteArray Collected;
    auto HandOver = [&]() {
        if (!Collected.isEmpty())
            Output.append(Collected.constData(), uint32_t(Collected.size()));
    };

    const int64_t iDeadline = m_iTimeoutMs > 0 ? MonotonicMs() + m_iTimeoutMs : 0;
    bool bFailed = false;
    static constexpr qsizetype kReadSize = 64 * 1024;
    // No log comes near this; a compiler that prints without end is read on and dropped, so
    // memory stays bounded and the child never blocks on a full pipe.
    static constexpr qsizetype kMaxKept = 16 * 1024 * 1024;
    // Reads one piece straight into the collected text and drops carriage returns in place.
    auto ReadPiece = [&]() -> ssize_t {
        const qsizetype iOld = Collected.size();
        if (Collected.capacity() - iOld < kReadSize)
            Collected.reserve(std::max(Collected.capacity() * 2, iOld + kReadSize));
        Collected.resize(iOld + kReadSize);
        char* pPiece = Collected.data() + iOld;
        const ssize_t iCount = read(iRead, pPiece, size_t(kReadSize));
        if (iCount <= 0)
        {
            Collected.resize(iOld);
            return iCount;
        }
        char* pCR = static_cast<char*>(memchr(pPiece, '\r', size_t(iCount)));
        char* pEnd = pPiece + iCount;
        if (pCR)
            pEnd = std::remove(pCR, pEnd, '\r');
        Collected.resize(iOld + (pEnd - pPiece));
        return iCount;
    };
    // Once the child is dead, whatever it printed before is already in the pipe: take that
    // without waiting, so the text kept from a stopped run does not depend on how far this
    // thread had got with reading. Bounded, since a process outside the child's group may
    // still hold the pipe and keep writing.
    auto TakeWhatIsWaiting = [&]() {
        const int iFlags = fcntl(iRead, F_GETFL);
        if (iFlags < 0 || fcntl(iRead, F_SETFL, iFlags | O_NONBLOCK) < 0)
            return;
        for (int iPieces = 0; iPieces < 16 && Collected.size() < kMaxKept; ++iPieces)
        {
            const ssize_t iCount = ReadPiece();
            if (iCount < 0 && errno == EINTR)
                continue;
            if (iCount <= 0)
                break;
        }
    };
    for (;;)
    {
        if (m_bCancelled.load())
        {
            KillAndReap(Pid);
            TakeWhatIsWaiting();
            close(iRead);
            HandOver();
            return eCompileCancelled;
        }
        if (iDeadline != 0 && MonotonicMs() >= iDeadline)
        {
            KillAndReap(Pid);
            TakeWhatIsWaiting();
            close(iRead);
            HandOver();
            Output.append(kFailedToExecute);
            return eCompileNotRun;
        }

        pollfd Poll = {iRead, POLLIN, 0};
        const int iReady = poll(&Poll, 1, kPollIntervalMs);
        if (iReady < 0)
        {
            if (errno == EINTR)
                continue;
            bFailed = true;
            break;
        }
        if (iReady == 0)
            continue;

        if (Collected.size() >= kMaxKept)
        {
            char Dropped[kReadSize];
            const ssize_t iCount = read(iRead, Dropped, sizeof(Dropped));
            if (iCount > 0 || (iCount < 0 && (errno == EINTR || errno == EAGAIN)))
                continue;
            if (iCount < 0)
                bFailed = true;
            break;
        }

        const ssize_t iCount = ReadPiece();
        if (iCount <= 0)
        {
            if (iCount < 0 && (errno == EINTR || errno == EAGAIN))
                continue;
            if (iCount < 0)
                bFailed = true;
            break; // 0: the child closed its output
        }
    }

    close(iRead);
    if (bFailed)
        KillAndReap(Pid);
    else
        ReapAfterEnd(Pid, m_bCancelled);
    HandOver();
    if (bFailed)
    {
        Output.append(kFailedToExecute);
        return eCompileNotRun;
    }
    return eCompileSuccess;
}

void GetTempDirectory(CORVTString& Out)
{
    QByteArray Directory = QFile::encodeName(QDir::tempPath());
    if (!Directory.endsWith('/'))
        Directory.append('/');
    Out = Directory.constData();
}

namespace
{
class CPrivateTempDirectories
{
public:
    ~CPrivateTempDirectories() { RemoveAll(); }

    bool Get(const CORVTString& BaseDirectory, CORVTString& Out, CORVTString& Error)
    {
        QByteArray Base(BaseDirectory.c_str());
        while (Base.size() > 1 && Base.endsWith('/'))
            Base.chop(1);
        if (Base.isEmpty())
            Base = QByteArrayLiteral(".");

        std::lock_guard<std::mutex> Lock(m_Mutex);
        auto Found = m_Directories.find(Base);
        if (Found != m_Directories.end())
        {
            // A temp cleaner may have removed it; only our own private folder is reused.
            struct stat Info;
            if (lstat(Found->second.constData(), &Info) == 0 && S_ISDIR(Info.st_mode) && Info.st_uid == geteuid() &&
                (Info.st_mode & 077) == 0)
            {
                Out = Found->second.constData();
                return true;
            }
            m_Directories.erase(Found);
        }

        QByteArray Template = Base + "/ORVShaderEditor-XXXXXX";
        if (!mkdtemp(Template.data()))
        {
            Error.append(ErrorReason(errno));
            return false;
        }
        m_Directories.emplace(Base, Template);
        Out = Template.constData();
        return true;
    }

    void RemoveAll()
    {
        std::lock_guard<std::mutex> Lock(m_Mutex);
        for (const auto& Entry : m_Directories)
            QDir(QFile::decodeName(Entry.second)).removeRecursively();
        m_Directories.clear();
    }

private:
    std::mutex m_Mutex;
    std::map<QByteArray, QByteArray> m_Directories;
};

CPrivateTempDirectories& PrivateTempDirectories()
{
    static CPrivateTempDirectories Directories;
    return Directories;
}
} // namespace

bool GetPrivateTempDirectory(const CORVTString& BaseDirectory, CORVTString& Out, CORVTString& Error)
{
    return PrivateTempDirectories().Get(BaseDirectory, Out, Error);
}

void RemovePrivateTempDirectories()
{
    PrivateTempDirectories().RemoveAll();
}
