#pragma once
// CCommandRunner starts a compiler (or any command line) as a child process, captures everything
// it writes to standard output and standard error through one pipe into one text, and reports how
// the run ended. Another thread may cancel a run at any time; the child and its process group are
// then killed. Beside it stand the private temporary folders of the compile files.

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

private:
    std::atomic<bool> m_bCancelled;
    int m_iTimeoutMs;
};

// The system's folder for temporary files, with a trailing separator.
void GetTempDirectory(CORVTString& Out);

// The private folder (mode 0700, owned by this user) that this process uses for its compile files
// inside BaseDirectory. It is created on first use per base directory with an unpredictable name,
// so nothing another user planted there is ever followed, and it is removed with its content at
// exit (or by RemovePrivateTempDirectories). Returns false with a message when it cannot be made.
bool GetPrivateTempDirectory(const CORVTString& BaseDirectory, CORVTString& Out, CORVTString& Error);
void RemovePrivateTempDirectories();
