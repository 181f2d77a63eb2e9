#pragma once
// CCommandRunner starts a compiler (or any command line) as a child process, captures everything
// it writes to standard output and standard error through one pipe into one text, and reports how
// the run ended. Another thread may cancel a run at any time; the child and its process group are
// then killed. Beside it stand the private temporary folders of the compile files.
//
// Every child leads a process group of its own, so that stopping it also ends whatever it started,
// and carries a parent-death signal (SIGKILL), so that it dies with its parent even when the parent
// is killed outright. Linux sends that signal when the *thread* that started the child ends, not
// the process: run only from threads that live as long as the program (the compile worker threads
// do), never from a short-lived helper thread, or the compiler is killed when that thread ends.

#include <QStringList>
#include <atomic>
#include <cstdint>

#include "compile/compileresult.h"
#include "core/orvtstring.h"
#include "core/wholefile.h" // ReadWholeFile and WriteWholeFile, which callers here have always used

class CCommandRunner
{
public:
    CCommandRunner();
    CCommandRunner(const CCommandRunner&) = delete;
    CCommandRunner& operator=(const CCommandRunner&) = delete;

    // Splits the command line by the usual double-quote rules (never through a shell), runs it and
    // appends the captured output, carriage returns removed and cut after 16 MiB, to Output. Returns eCompileSuccess once
    // the child has closed its output (its exit code plays no part), eCompileCancelled when the run
    // was cancelled and eCompileNotRun when the command could not be started or read, in which case
    // "ERROR: Failed to execute command line\n" is appended.
    ECompileStatus RunCommandLine(const CORVTString& CommandLine, CORVTString& Output);

    // The same for a program and its arguments that are already split; used to run a compiler path
    // alone (its banner), which may contain blanks.
    ECompileStatus RunArguments(const QStringList& Arguments, CORVTString& Output);

    // One-way: the current or next run kills its child and returns eCompileCancelled.
    void Cancel();
    bool IsCancelled() const { return m_bCancelled.load(); }

    // Bounds every later run: a child still running after iMilliseconds is killed and the run ends
    // as eCompileNotRun. 0 (the default) waits for as long as the child keeps its output open.
    void SetTimeout(int iMilliseconds) { m_iTimeoutMs = iMilliseconds; }

    // Bounds the child's resident memory (VmRSS in /proc/<pid>/status, read by this process about
    // every 50 ms while it waits): a child above iMiB is killed with its process group and the run
    // ends as a time-out does (eCompileNotRun and the failure line). 0 (the default) sets no limit.
    // The address space is not limited, so sanitizer builds, which reserve huge ranges, still start.
    void SetMemoryLimit(int iMiB) { m_iMemoryLimitMiB = iMiB; }
    int MemoryLimit() const { return m_iMemoryLimitMiB; }

    // Why the last run was stopped by the runner, for a message that says so ("Compile stopped
    // after 60 s", "Compile stopped: it needed more than 2048 MiB"). eStopNone after a run that
    // ended by itself or could not start. Read it from the thread that ran, after the run.
    enum EStopReason
    {
        eStopNone,
        eStopCancelled,
        eStopTimeLimit,
        eStopMemoryLimit
    };
    EStopReason LastStopReason() const { return m_eLastStop.load(); }

private:
    std::atomic<bool> m_bCancelled;
    std::atomic<EStopReason> m_eLastStop;
    int m_iTimeoutMs;
    int m_iMemoryLimitMiB;
};

// The system's folder for temporary files, with a trailing separator.
void GetTempDirectory(CORVTString& Out);

// The private folder (mode 0700, owned by this user) that this process uses for its compile files
// inside BaseDirectory: "ORVShaderEditor-<pid>-XXXXXX", the process id of its owner followed by an
// unpredictable part, so nothing another user planted there is ever followed. It is created on
// first use per base directory and removed with its content at exit (or by
// RemovePrivateTempDirectories). Returns false with a message when it cannot be made.
bool GetPrivateTempDirectory(const CORVTString& BaseDirectory, CORVTString& Out, CORVTString& Error);
void RemovePrivateTempDirectories();

// Clears what killed or crashed processes left in BaseDirectory (the configured temporary folder):
// removes, with their content, the folders named "ORVShaderEditor-<pid>-XXXXXX" that are real
// folders (not links), belong to this user and whose process no longer exists. Folders of live
// processes (another editor, orvcheck, a language server, this process) are never touched, nor is
// anything that does not match the pattern. Meant to be called once at start-up, from any thread;
// returns the number of folders removed.
int RemoveStaleTempFolders(const CORVTString& BaseDirectory);
