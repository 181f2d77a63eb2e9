#include "compile/commandrunner.h"

#include <QByteArray>
#include <QDir>
#include <QFile>
#include <QLoggingCategory>
#include <QProcess>
#include <QRandomGenerator>

#include <algorithm>
#include <climits>
#include <dirent.h>
#include <cerrno>
#include <csignal>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <ctime>
#include <fcntl.h>
#include <map>
#include <mutex>
#include <poll.h>
#include <pthread.h>
#include <sys/prctl.h>
#include <sys/stat.h>
#include <sys/types.h>
#include <sys/wait.h>
#include <unistd.h>
#include <vector>

#include "core/messagetable.h"

Q_LOGGING_CATEGORY(lcCompileRunner, "orv.compile.runner", QtWarningMsg)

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

// The candidates execvp would try for a program name: the name itself when it holds a "/", else
// the name in every folder of PATH (an empty entry is the current folder). Built before the fork,
// since the child may only make async-signal-safe calls.
std::vector<QByteArray> ProgramCandidates(const QByteArray& Program)
{
    std::vector<QByteArray> Candidates;
    if (Program.contains('/'))
    {
        Candidates.push_back(Program);
        return Candidates;
    }
    const char* pPath = getenv("PATH");
    const QByteArray Path = pPath ? QByteArray(pPath) : QByteArrayLiteral("/bin:/usr/bin");
    for (const QByteArray& Folder : Path.split(':'))
        Candidates.push_back(Folder.isEmpty() ? Program : Folder + '/' + Program);
    return Candidates;
}

// Starts the program with stdout and stderr on iOutput and stdin on /dev/null. The child leads a
// process group of its own (so that a kill reaches whatever it starts) and is killed when the
// thread that started it ends (the parent-death signal), so a compiler never outlives the
// editor, orvcheck or a crashed parent. Returns the child's id, or -1 with iError set.
pid_t SpawnChild(const QByteArray& Program, char* const* Argv, int iOutput, int& iError)
{
    const std::vector<QByteArray> Candidates = ProgramCandidates(Program);
    // The child reports a failed exec through this pipe; a successful exec closes it unwritten.
    int aStatus[2];
    if (pipe2(aStatus, O_CLOEXEC) != 0)
    {
        iError = errno;
        return -1;
    }
    if (!MoveAboveStandardDescriptors(aStatus[0]) || !MoveAboveStandardDescriptors(aStatus[1]))
    {
        iError = errno;
        close(aStatus[0]);
        close(aStatus[1]);
        return -1;
    }

    // No handler of this process may run in the child before its exec (one that writes to a
    // self-pipe would report a signal to the parent): everything is blocked across the fork.
    sigset_t All, Old;
    sigfillset(&All);
    pthread_sigmask(SIG_SETMASK, &All, &Old);
    const pid_t Parent = getpid();
    // vfork, as posix_spawn does inside: the child borrows the parent's memory until its exec
    // instead of copying the page tables of a large editor for every compile. It only makes system
    // calls on data prepared above, with every signal blocked, and ends in exec or _exit.
    const pid_t Pid = vfork();
    if (Pid == 0)
    {
        int iChildError = 0;
        setpgid(0, 0);
        prctl(PR_SET_PDEATHSIG, SIGKILL);
        // The parent may have died before the signal was armed.
        if (getppid() != Parent)
            _exit(127);
        const int iNull = open("/dev/null", O_RDONLY | O_CLOEXEC);
        if (iNull < 0 || dup2(iNull, STDIN_FILENO) < 0 || dup2(iOutput, STDOUT_FILENO) < 0 ||
            dup2(iOutput, STDERR_FILENO) < 0)
        {
            iChildError = errno;
        }
        else
        {
            struct sigaction Default;
            std::memset(&Default, 0, sizeof(Default));
            Default.sa_handler = SIG_DFL;
            for (int iSignal = 1; iSignal < NSIG; ++iSignal)
            {
                struct sigaction Current;
                if (iSignal == SIGKILL || iSignal == SIGSTOP || sigaction(iSignal, nullptr, &Current) != 0)
                    continue;
                // Handlers go (exec would drop them anyway); these ignored signals are restored too,
                // since a compiler expects to be able to die of them.
                const bool bDefaultWanted = iSignal == SIGPIPE || iSignal == SIGCHLD || iSignal == SIGINT ||
                                            iSignal == SIGTERM || iSignal == SIGHUP || iSignal == SIGQUIT ||
                                            iSignal == SIGXFSZ;
                if (Current.sa_handler != SIG_DFL && (Current.sa_handler != SIG_IGN || bDefaultWanted))
                    sigaction(iSignal, &Default, nullptr);
            }
            sigset_t Empty;
            sigemptyset(&Empty);
            sigprocmask(SIG_SETMASK, &Empty, nullptr);
            iChildError = ENOENT;
            for (const QByteArray& Candidate : Candidates)
            {
                execve(Candidate.constData(), Argv, environ);
                // As execvp: a missing or inaccessible candidate lets the search go on.
                if (errno != ENOENT && errno != ENOTDIR && errno != EACCES)
                {
                    iChildError = errno;
                    break;
                }
                if (errno == EACCES || iChildError == ENOENT)
                    iChildError = errno;
            }
        }
        if (write(aStatus[1], &iChildError, sizeof(iChildError)) < 0)
        {
            // Nothing left to tell it with.
        }
        _exit(127);
    }
    const int iForkErrno = errno;
    pthread_sigmask(SIG_SETMASK, &Old, nullptr);
    close(aStatus[1]);
    if (Pid < 0)
    {
        close(aStatus[0]);
        iError = iForkErrno;
        return -1;
    }
    // Also from here, so that a kill of the group cannot come before the child made it.
    setpgid(Pid, Pid);

    int iChildError = 0;
    ssize_t iCount;
    do
        iCount = read(aStatus[0], &iChildError, sizeof(iChildError));
    while (iCount < 0 && errno == EINTR);
    close(aStatus[0]);
    if (iCount > 0)
    {
        while (waitpid(Pid, nullptr, 0) < 0 && errno == EINTR)
        {
        }
        iError = iChildError ? iChildError : ENOEXEC;
        return -1;
    }
    return Pid;
}

// The resident memory of a process in KiB from /proc/<pid>/status ("VmRSS:   123456 kB");
// -1 when it cannot be read (the process is gone or a zombie without memory).
int64_t ResidentKiB(pid_t Pid)
{
    char aPath[64];
    std::snprintf(aPath, sizeof(aPath), "/proc/%d/status", int(Pid));
    const int iFd = open(aPath, O_RDONLY | O_CLOEXEC);
    if (iFd < 0)
        return -1;
    char aText[4096];
    size_t uiSize = 0;
    for (ssize_t iCount; uiSize < sizeof(aText) - 1;)
    {
        iCount = read(iFd, aText + uiSize, sizeof(aText) - 1 - uiSize);
        if (iCount < 0 && errno == EINTR)
            continue;
        if (iCount <= 0)
            break;
        uiSize += size_t(iCount);
    }
    close(iFd);
    aText[uiSize] = '\0';
    const char* pLine = std::strstr(aText, "\nVmRSS:");
    if (!pLine)
        return -1;
    return std::strtoll(pLine + 7, nullptr, 10);
}
} // namespace

CCommandRunner::CCommandRunner() : m_bCancelled(false), m_eLastStop(eStopNone), m_iTimeoutMs(0), m_iMemoryLimitMiB(0) {}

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
    m_eLastStop.store(eStopNone);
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

    int iSpawnError = 0;
    const pid_t Pid = SpawnChild(EncodedArguments.front(), Argv.data(), aPipe[1], iSpawnError);
    close(aPipe[1]);
    const int iRead = aPipe[0];
    if (Pid < 0)
    {
        qCDebug(lcCompileRunner, "could not start %s: %s", Argv[0], strerror(iSpawnError));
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
    // Watched from here rather than set as a resource limit: sanitizer builds reserve terabytes of
    // address space at start, and only the parent can tell the user why the compile was stopped.
    const int64_t iMemoryLimitKiB = m_iMemoryLimitMiB > 0 ? int64_t(m_iMemoryLimitMiB) * 1024 : 0;
    int64_t iNextMemoryCheck = 0;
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
            m_eLastStop.store(eStopCancelled);
            KillAndReap(Pid);
            TakeWhatIsWaiting();
            close(iRead);
            HandOver();
            return eCompileCancelled;
        }
        const int64_t iNow = MonotonicMs();
        bool bOverMemory = false;
        if (iMemoryLimitKiB > 0 && iNow >= iNextMemoryCheck)
        {
            iNextMemoryCheck = iNow + kPollIntervalMs;
            bOverMemory = ResidentKiB(Pid) > iMemoryLimitKiB;
        }
        if (bOverMemory || (iDeadline != 0 && iNow >= iDeadline))
        {
            m_eLastStop.store(bOverMemory ? eStopMemoryLimit : eStopTimeLimit);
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
const char kPrivatePrefix[] = "ORVShaderEditor-";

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

        QByteArray Template = Base + '/' + kPrivatePrefix + QByteArray::number(qint64(getpid())) + "-XXXXXX";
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

int RemoveStaleTempFolders(const CORVTString& BaseDirectory)
{
    QByteArray Base(BaseDirectory.c_str(), qsizetype(BaseDirectory.size()));
    while (Base.size() > 1 && Base.endsWith('/'))
        Base.chop(1);
    if (Base.isEmpty())
        return 0;
    DIR* pDir = opendir(Base.constData());
    if (!pDir)
        return 0;
    const uid_t Me = geteuid();
    const pid_t Self = getpid();
    const size_t uiPrefix = sizeof(kPrivatePrefix) - 1;
    int iRemoved = 0;
    while (const dirent* pEntry = readdir(pDir))
    {
        // "ORVShaderEditor-<pid>-XXXXXX", the tail as mkdtemp makes it.
        const char* pName = pEntry->d_name;
        if (std::strncmp(pName, kPrivatePrefix, uiPrefix) != 0)
            continue;
        const char* p = pName + uiPrefix;
        qint64 iPid = 0;
        int iDigits = 0;
        for (; *p >= '0' && *p <= '9' && iDigits < 10; ++p, ++iDigits)
            iPid = iPid * 10 + (*p - '0');
        if (iDigits == 0 || *p != '-' || std::strlen(p + 1) != 6 || iPid <= 0 || iPid > INT_MAX)
            continue;
        struct stat Info;
        if (fstatat(dirfd(pDir), pName, &Info, AT_SYMLINK_NOFOLLOW) != 0 || !S_ISDIR(Info.st_mode) || Info.st_uid != Me)
            continue;
        if (pid_t(iPid) == Self || IsProcessAlive(iPid))
            continue;
        // removeRecursively removes links it meets and never follows them.
        const QByteArray Folder = Base + '/' + pName;
        if (QDir(QFile::decodeName(Folder)).removeRecursively())
        {
            ++iRemoved;
            qCInfo(lcCompileRunner, "removed the stale temporary folder %s", Folder.constData());
        }
    }
    closedir(pDir);
    return iRemoved;
}
