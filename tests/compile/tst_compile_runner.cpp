// The process runner and the whole-file helpers, run against real processes and real files.

#include <QDir>
#include <QElapsedTimer>
#include <QFileInfo>
#include <QTemporaryDir>
#include <QTest>
#include <QThread>

#include <fcntl.h>
#include <sys/resource.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include "compile/commandrunner.h"
#include "compiletestsupport.h"
#include "core/messagetable.h"

namespace
{
// The runner appends this text when a program can't start or runs out of time. It goes straight
// after whatever the output already holds, with no line break added: a child that printed "x"
// before its time ran out leaves "xERROR: Failed to execute command line\n".
const char kFailed[] = "ERROR: Failed to execute command line\n";

// The quotes keep a path with blanks together as one word of the command line. Nothing inside the
// path is escaped, so it must not hold a double quote itself. The temporary byte array lives until
// the end of the full expression, long enough for the string to be built from its pointer.
CORVTString Quoted(const QString& Path)
{
    return CORVTString(("\"" + QFile::encodeName(Path) + "\"").constData());
}

// Arguments are pasted in as they are, so a caller quotes those that hold blanks or special
// characters.
CORVTString Command(const QString& Arguments)
{
    return Quoted(ScriptedCompilerPath()) + " " + Arguments.toLocal8Bit().constData();
}

// Polls every 5 ms for up to 10 seconds. Empty or non-numeric content converts to 0 and counts as
// not written yet. Returns 0 when the time runs out, so callers check for a value above 0 before
// they use it as a process id.
pid_t WaitForPidFile(const QString& Path)
{
    pid_t Pid = 0;
    QElapsedTimer Timer;
    Timer.start();
    while (Pid <= 0 && Timer.elapsed() < 10000)
    {
        Pid = pid_t(TestFiles::ReadBytes(Path).trimmed().toLong());
        if (Pid <= 0)
            QThread::msleep(5);
    }
    return Pid;
}

// Runs a command line on its own thread, so that the test can cancel it from here.
class CRunThread : public QThread
{
public:
    // Keeps a reference to the runner but its own copy of the command line. The runner must
    // outlive the thread, which is why the tests declare it first: locals are destroyed in reverse
    // order.
    CRunThread(CCommandRunner& Runner, const CORVTString& CommandLine) : m_Runner(Runner), m_CommandLine(CommandLine) {}
    // Status and output are written on the worker thread without a lock. Read them only after
    // wait() has returned true.
    ECompileStatus m_eStatus = eCompileNotRun;
    CORVTString m_Output;

protected:
    // Blocks the worker until the command ends. Only Cancel() on the shared runner, called from
    // the test's thread, ends a hanging command early.
    void run() override { m_eStatus = m_Runner.RunCommandLine(m_CommandLine, m_Output); }

private:
    CCommandRunner& m_Runner;
    CORVTString m_CommandLine;
};
} // namespace

// Tests of the runner drive the scripted compiler, whose arguments say what to print, how long to
// sleep and whether to hang. A slot ending in _data fills the table for the slot of the same name,
// which then runs once per row.
class TestCompileRunner : public QObject
{
    Q_OBJECT

private slots:
    // Runs before the other slots. A failure here makes Qt Test skip them, so a missing helper
    // program shows up as one clear message and not as a row of failed runs.
    void initTestCase()
    {
        QVERIFY2(QFileInfo(ScriptedCompilerPath()).isExecutable(), qPrintable(ScriptedCompilerPath()));
    }

    void capturesOutput_data()
    {
        QTest::addColumn<QString>("Arguments");
        QTest::addColumn<QByteArray>("Expected");
        // The C++ literal leaves a backslash and an n in the argument, while the expected bytes
        // hold a real line break.
        QTest::newRow("plain lines") << "--out \"one\\ntwo\\n\"" << QByteArray("one\ntwo\n");
        QTest::newRow("carriage returns removed") << "--out \"one\\r\\ntwo\\r\\n\"" << QByteArray("one\ntwo\n");
        QTest::newRow("standard error only") << "--err \"only on stderr\\n\"" << QByteArray("only on stderr\n");
        // Text from both streams has to land in one output in the order it was written, not one
        // stream after the other.
        QTest::newRow("both streams in order")
            << "--out \"a\\n\" --err \"b\\n\" --out \"c\\n\"" << QByteArray("a\nb\nc\n");
        // A silence of 300 ms in the middle must not be taken for the end of the output.
        QTest::newRow("two pieces with a pause")
            << "--out \"first\\n\" --sleep 300 --out \"second\\n\"" << QByteArray("first\nsecond\n");
        // The status says that the program ran, not that it was content: exit code 3 still counts
        // as eCompileSuccess, and the text it printed is kept.
        QTest::newRow("non-zero exit still succeeds")
            << "--out \"text before failing\\n\" --exit 3" << QByteArray("text before failing\n");
        QTest::newRow("no output") << "--exit 0" << QByteArray();
        // No shell sees the command line: its special characters reach the program as they are.
        QTest::newRow("no shell") << "--out \"$HOME;echo `id` | cat\"" << QByteArray("$HOME;echo `id` | cat");
    }
    void capturesOutput()
    {
        QFETCH(QString, Arguments);
        QFETCH(QByteArray, Expected);
        CCommandRunner Runner;
        // Starts with text in it to show that the runner appends. For the row without output the
        // result is just "kept:".
        CORVTString Output("kept:");
        QCOMPARE(Runner.RunCommandLine(Command(Arguments), Output), eCompileSuccess);
        QCOMPARE(QByteArray(Output.c_str(), int(Output.size())), "kept:" + Expected);
    }

    // No row gets as far as a running program: a path that does not exist, a bare name that a
    // search of the path can't find, nothing to run at all, and a folder, which exists but can't
    // be executed.
    void cannotStart_data()
    {
        QTest::addColumn<QByteArray>("CommandLine");
        QTest::newRow("missing program") << QByteArray("\"/nonexistent/folder/compiler\" \"in\" \"out\" -f");
        QTest::newRow("missing program on the path") << QByteArray("orv-no-such-program-anywhere --help");
        QTest::newRow("empty command line") << QByteArray("");
        QTest::newRow("blanks only") << QByteArray("   ");
        QTest::newRow("a folder") << QByteArray("/tmp");
    }
    void cannotStart()
    {
        QFETCH(QByteArray, CommandLine);
        CCommandRunner Runner;
        CORVTString Output("before\n");
        // A failed start adds the error text after what the caller had, so an earlier log is not
        // lost.
        QCOMPARE(Runner.RunCommandLine(CORVTString(CommandLine.constData()), Output), eCompileNotRun);
        QCOMPARE(QByteArray(Output.c_str()), QByteArray("before\n") + kFailed);
    }

    void runsPathWithBlanks()
    {
        QTemporaryDir Dir;
        const QString Folder = Dir.filePath(QStringLiteral("folder with blanks"));
        QVERIFY(QDir().mkpath(Folder));
        const QString Copy = Folder + QStringLiteral("/my compiler");
        QVERIFY(QFile::copy(ScriptedCompilerPath(), Copy));
        // The copy must be executable by its owner whatever permissions came over with it, or the
        // runs below would fail for the wrong reason.
        QVERIFY(QFile::setPermissions(Copy, QFile::ReadOwner | QFile::WriteOwner | QFile::ExeOwner));

        CCommandRunner Runner;
        CORVTString Output;
        // Without the quotes the path would split at its first blank and the runner would look for
        // a program ending in "/folder".
        QCOMPARE(Runner.RunCommandLine(Quoted(Copy) + " --out quoted", Output), eCompileSuccess);
        QCOMPARE(QByteArray(Output.c_str()), QByteArray("quoted"));

        CORVTString Banner;
        // RunArguments takes the words as a list, program first, so the blanks need no quotes
        // here. Given no further arguments, the scripted compiler prints its usage text.
        QCOMPARE(Runner.RunArguments(QStringList{Copy}, Banner), eCompileSuccess);
        QVERIFY(QByteArray(Banner.c_str()).contains("OPTIONS are:"));
    }

    void readsLargeOutputWhole()
    {
        // 3,145,745 bytes, far more than a pipe holds, so the runner must read while the child is
        // still writing or both would wait forever. The extra 17 make the last piece an uneven
        // one.
        const int iBytes = 3 * 1024 * 1024 + 17;
        CCommandRunner Runner;
        CORVTString Output;
        QCOMPARE(Runner.RunCommandLine(Command(QStringLiteral("--flood %1").arg(iBytes)), Output), eCompileSuccess);
        QCOMPARE(int(Output.size()), iBytes);
        QVERIFY(QByteArray(Output.c_str()).startsWith("flood 0123"));
    }

    void cancelKillsTheChild()
    {
        QTemporaryDir Dir;
        const QString PidFile = Dir.filePath(QStringLiteral("pid"));
        CCommandRunner Runner;
        CRunThread Thread(Runner, Command(QStringLiteral("--out partial --pidfile \"%1\" --hang").arg(PidFile)));
        Thread.start();
        // Cancelling only makes sense here once the child is up. Without this wait Cancel() could
        // come before the start, which is the case cancelBeforeTheRun covers.
        const pid_t Pid = WaitForPidFile(PidFile);
        QVERIFY(Pid > 0);
        QVERIFY(ProcessExists(Pid));

        QElapsedTimer Timer;
        Timer.start();
        Runner.Cancel();
        QVERIFY(Thread.wait(15000));
        // A liveness bound, not a speed goal: the runner looks at the flag every poll interval, so
        // the hanging child is gone long before this even on a heavily loaded machine.
        QVERIFY2(Timer.elapsed() < 10000, qPrintable(QString::number(Timer.elapsed())));
        QCOMPARE(Thread.m_eStatus, eCompileCancelled);
        QVERIFY(!ProcessExists(Pid));
        // Text printed before the cancel is kept, and the error text of a failed run is not added.
        // The command puts --out ahead of --pidfile, so "partial" was already written when the id
        // could be read.
        QCOMPARE(QByteArray(Thread.m_Output.c_str()), QByteArray("partial"));
    }

    // Whatever the compiler started goes with it: the whole process group is killed.
    void cancelKillsTheProcessGroup()
    {
        QTemporaryDir Dir;
        const QString PidFile = Dir.filePath(QStringLiteral("pid"));
        const QString ChildFile = Dir.filePath(QStringLiteral("child"));
        CCommandRunner Runner;
        CRunThread Thread(Runner,
                          Command(QStringLiteral("--child \"%1\" --pidfile \"%2\" --hang").arg(ChildFile, PidFile)));
        Thread.start();
        const pid_t Pid = WaitForPidFile(PidFile);
        // Both ids have to be known before the cancel, or the child's own child might not exist
        // yet and the test would prove nothing.
        const pid_t Child = WaitForPidFile(ChildFile);
        QVERIFY(Pid > 0 && Child > 0);
        QVERIFY(ProcessRuns(Child));
        Runner.Cancel();
        QVERIFY(Thread.wait(5000));
        QCOMPARE(Thread.m_eStatus, eCompileCancelled);
        QVERIFY(!ProcessExists(Pid));
        // This process was started by the compiler, not by the runner, so the runner can't wait
        // for it to end. Its end may show a little after the run is over, hence the repeated
        // check.
        QTRY_VERIFY(!ProcessRuns(Child));
    }

    void cancelBeforeTheRun()
    {
        QTemporaryDir Dir;
        const QString PidFile = Dir.filePath(QStringLiteral("pid"));
        CCommandRunner Runner;
        // A cancel given before the run is not forgotten: the run that follows ends as cancelled,
        // although its command would hang.
        Runner.Cancel();
        CORVTString Output;
        QCOMPARE(Runner.RunCommandLine(Command(QStringLiteral("--pidfile \"%1\" --hang").arg(PidFile)), Output),
                 eCompileCancelled);
        const pid_t Pid = pid_t(TestFiles::ReadBytes(PidFile).trimmed().toLong());
        // The child may have been stopped before it wrote its id, or never started, so a missing
        // id is fine. If there is one, the process must be gone by the time the run returns.
        if (Pid > 0)
            QVERIFY(!ProcessExists(Pid));
    }

    void timeoutKillsTheChild()
    {
        QTemporaryDir Dir;
        const QString PidFile = Dir.filePath(QStringLiteral("pid"));
        CCommandRunner Runner;
        Runner.SetTimeout(300);
        CORVTString Output;
        // Running out of time gives the same status as a failed start, not eCompileCancelled.
        // LastStopReason() tells the two apart, as stopReasons shows.
        QCOMPARE(Runner.RunCommandLine(Command(QStringLiteral("--pidfile \"%1\" --out x --hang").arg(PidFile)), Output),
                 eCompileNotRun);
        // What the child printed before the limit stays in front of the error text.
        QCOMPARE(QByteArray(Output.c_str()), QByteArray("x") + kFailed);
        const pid_t Pid = pid_t(TestFiles::ReadBytes(PidFile).trimmed().toLong());
        QVERIFY(Pid > 0);
        QVERIFY(!ProcessExists(Pid));
    }

    // A child started by one runner must not hold the pipe of another runner open.
    void concurrentRunsDoNotShareThePipe()
    {
        QTemporaryDir Dir;
        const QString FirstPid = Dir.filePath(QStringLiteral("first"));
        CCommandRunner ShortRunner;
        CRunThread ShortRun(ShortRunner,
                            Command(QStringLiteral("--pidfile \"%1\" --sleep 400 --out done").arg(FirstPid)));
        ShortRun.start();
        // The first child must be running, with its pipe open, before the second one starts. Only
        // then could the second inherit the pipe's write end. If it did, the short run would see
        // no end of output until the hanging child died.
        QVERIFY(WaitForPidFile(FirstPid) > 0);

        CCommandRunner HangingRunner;
        CRunThread HangingRun(HangingRunner, Command(QStringLiteral("--hang")));
        HangingRun.start();

        // The result is kept and checked later. A failing QVERIFY leaves the function at once, and
        // destroying a QThread that is still running aborts the program, so both runs are
        // cancelled and waited for first.
        const bool bFinished = ShortRun.wait(10000);
        HangingRunner.Cancel();
        // Does nothing to a run that has already finished: the status below is still
        // eCompileSuccess.
        ShortRunner.Cancel();
        QVERIFY(HangingRun.wait(5000));
        QVERIFY(ShortRun.wait(5000));
        QVERIFY(bFinished);
        QCOMPARE(ShortRun.m_eStatus, eCompileSuccess);
        QCOMPARE(QByteArray(ShortRun.m_Output.c_str()), QByteArray("done"));
        QCOMPARE(HangingRun.m_eStatus, eCompileCancelled);
    }

    void readWholeFile_data()
    {
        QTest::addColumn<QByteArray>("Content");
        QTest::newRow("empty") << QByteArray();
        QTest::newRow("text") << QByteArray("void main()\n{\n}\n");
        // The length is given because the constructor would otherwise stop at the first zero byte
        // and keep only "a".
        QTest::newRow("binary with zero bytes") << QByteArray("a\0b\0\xff", 5);
    }
    void readWholeFile()
    {
        QFETCH(QByteArray, Content);
        QTemporaryDir Dir;
        const QString Path = Dir.filePath(QStringLiteral("file.bin"));
        QVERIFY(TestFiles::WriteBytes(Path, Content));

        uint8_t* pBuffer = nullptr;
        // Starts at a wrong value, so that the empty file proves the size is really set to 0.
        uint32_t uiSize = 99;
        CORVTString Error;
        QVERIFY(ReadWholeFile(CORVTString(QFile::encodeName(Path).constData()), pBuffer, uiSize, Error));
        // Holds for an empty file too: success gives a buffer even when there are no bytes to put
        // in it.
        QVERIFY(pBuffer);
        QCOMPARE(int(uiSize), Content.size());
        QCOMPARE(QByteArray(reinterpret_cast<const char*>(pBuffer), int(uiSize)), Content);
        // One zero byte follows the content and is not counted in the size, so text can be used as
        // a C string. The buffer therefore has at least uiSize + 1 bytes.
        QCOMPARE(pBuffer[uiSize], uint8_t(0));
        QVERIFY(Error.empty());
        // The buffer belongs to the caller and must be freed with delete[].
        delete[] pBuffer;
    }

    // The reasons are the system's own English error texts. In the last row plain.txt is a regular
    // file, so nothing can lie below it.
    void readWholeFileFailures_data()
    {
        QTest::addColumn<QString>("Name");
        QTest::addColumn<QString>("Reason");
        QTest::newRow("missing file") << "missing.txt"
                                      << "No such file or directory";
        QTest::newRow("a folder") << "folder"
                                  << "Is a directory";
        QTest::newRow("below a regular file") << "plain.txt/inner.txt"
                                              << "Not a directory";
    }
    void readWholeFileFailures()
    {
        QFETCH(QString, Name);
        QFETCH(QString, Reason);
        QTemporaryDir Dir;
        QVERIFY(QDir(Dir.path()).mkdir(QStringLiteral("folder")));
        QVERIFY(TestFiles::WriteBytes(Dir.filePath(QStringLiteral("plain.txt")), "x"));
        const QByteArray Path = QFile::encodeName(Dir.filePath(Name));

        // Any non-null pointer will do, as it is never read through. It shows that a failure
        // resets the buffer to null, and the 5 below does the same for the size, so a caller can't
        // go on with stale values.
        uint8_t* pBuffer = reinterpret_cast<uint8_t*>(this);
        uint32_t uiSize = 5;
        // The message is added after the earlier text and ends without a line break.
        CORVTString Error("earlier\n");
        QVERIFY(!ReadWholeFile(CORVTString(Path.constData()), pBuffer, uiSize, Error));
        QVERIFY(!pBuffer);
        QCOMPARE(uiSize, 0u);
        QCOMPARE(
            QString::fromLocal8Bit(Error.c_str()),
            QStringLiteral("earlier\nFailed to open file: %1\nReason: %2").arg(QString::fromLocal8Bit(Path), Reason));
    }

    void writeWholeFileReplacesContent()
    {
        QTemporaryDir Dir;
        const QString Path = Dir.filePath(QStringLiteral("shader.fsh"));
        // Longer than the new text, so a write that did not shorten the file would leave a visible
        // tail.
        QVERIFY(TestFiles::WriteBytes(Path, "old content that is longer than the new one\n"));
        QVERIFY(QFile::setPermissions(Path, QFile::ReadOwner | QFile::WriteOwner | QFile::ReadGroup));

        CORVTString Error;
        const QByteArray Content("new\n");
        QVERIFY(WriteWholeFile(CORVTString(QFile::encodeName(Path).constData()), Content.constData(),
                               uint32_t(Content.size()), Error));
        QVERIFY(Error.empty());
        QCOMPARE(TestFiles::ReadBytes(Path), Content);
        struct stat Stat;
        QCOMPARE(stat(QFile::encodeName(Path).constData(), &Stat), 0);
        // Read and write for the owner plus read for the group is 0640, the mode set above. Saving
        // must neither widen nor narrow it.
        QCOMPARE(Stat.st_mode & 07777, mode_t(0640));
        // Hidden entries are listed as well, so a helper file left beside the document would be
        // noticed.
        QCOMPARE(QDir(Dir.path()).entryList(QDir::AllEntries | QDir::Hidden | QDir::NoDotAndDotDot),
                 QStringList{QStringLiteral("shader.fsh")});

        // A new file and an empty buffer.
        const QString NewPath = Dir.filePath(QStringLiteral("empty.txt"));
        QVERIFY(WriteWholeFile(CORVTString(QFile::encodeName(NewPath).constData()), "", 0, Error));
        QVERIFY(QFileInfo::exists(NewPath));
        QCOMPARE(QFileInfo(NewPath).size(), 0);
    }

    void writeWholeFileThroughLink()
    {
        QTemporaryDir Dir;
        const QString Target = Dir.filePath(QStringLiteral("real.vsh"));
        const QString Link = Dir.filePath(QStringLiteral("link.vsh"));
        QVERIFY(TestFiles::WriteBytes(Target, "old"));
        QVERIFY(QFile::link(Target, Link));
        CORVTString Error;
        // Saving under the link's name has to change the file it points to. Putting a new file in
        // place of the link would leave the target with its old text, and the two checks below
        // would fail.
        QVERIFY(WriteWholeFile(CORVTString(QFile::encodeName(Link).constData()), "new", 3, Error));
        QVERIFY(QFileInfo(Link).isSymLink());
        QCOMPARE(TestFiles::ReadBytes(Target), QByteArray("new"));
    }

    void writeWholeFileCannotOpen_data()
    {
        QTest::addColumn<QString>("Name");
        QTest::addColumn<QString>("Reason");
        QTest::newRow("folder is a regular file") << "plain.txt/inner.txt"
                                                  << "Not a directory";
        QTest::newRow("missing folder") << "nowhere/inner.txt"
                                        << "No such file or directory";
        QTest::newRow("target is a folder") << "folder"
                                            << "Is a directory";
    }
    void writeWholeFileCannotOpen()
    {
        QFETCH(QString, Name);
        QFETCH(QString, Reason);
        QTemporaryDir Dir;
        QVERIFY(QDir(Dir.path()).mkdir(QStringLiteral("folder")));
        QVERIFY(TestFiles::WriteBytes(Dir.filePath(QStringLiteral("plain.txt")), "keep"));
        const QByteArray Path = QFile::encodeName(Dir.filePath(Name));
        CORVTString Error;
        QVERIFY(!WriteWholeFile(CORVTString(Path.constData()), "data", 4, Error));
        QCOMPARE(QString::fromLocal8Bit(Error.c_str()),
                 QStringLiteral("Failed to save file: %1\nReason: %2").arg(QString::fromLocal8Bit(Path), Reason));
        // A failed save must leave the neighbouring file alone, also in the row that treats it as
        // a folder.
        QCOMPARE(TestFiles::ReadBytes(Dir.filePath(QStringLiteral("plain.txt"))), QByteArray("keep"));
    }

    // A full disk, played by a child process with a file-size limit: the old file stays as it was.
    void writeWholeFileDiskFull()
    {
        QTemporaryDir Dir;
        const QString Path = Dir.filePath(QStringLiteral("doc.fsh"));
        const QByteArray Old("the old content stays\n");
        QVERIFY(TestFiles::WriteBytes(Path, Old));
        const QByteArray Encoded = QFile::encodeName(Path);
        MessageTextS(0); // build the table before the fork

        int aPipe[2];
        QVERIFY(pipe(aPipe) == 0);
        // The limit applies to a whole process, so it is set in a child and the test itself stays
        // unlimited. The child sends its error text through the pipe and its result as the exit
        // code.
        const pid_t Pid = fork();
        QVERIFY(Pid >= 0);
        if (Pid == 0)
        {
            close(aPipe[0]);
            // By default this signal ends the process when a write passes the limit. Ignored, the
            // write fails with an error instead, which WriteWholeFile can report.
            signal(SIGXFSZ, SIG_IGN);
            // 1024 bytes against a buffer of 65,536, so the write can't complete. The limit
            // concerns files only, and the message still gets through the pipe.
            rlimit Limit = {1024, 1024};
            setrlimit(RLIMIT_FSIZE, &Limit);
            const QByteArray Big(64 * 1024, 'x');
            CORVTString Error;
            const bool bOk =
                WriteWholeFile(CORVTString(Encoded.constData()), Big.constData(), uint32_t(Big.size()), Error);
            // Code 3 keeps a broken pipe apart from the expected 1, which means that
            // WriteWholeFile returned false.
            if (write(aPipe[1], Error.c_str(), Error.size()) < 0)
                _exit(3);
            // Leaves without running destructors or exit handlers. A normal return would let the
            // child's copy of Dir delete the folder the parent is about to inspect.
            _exit(bOk ? 0 : 1);
        }
        // The parent must give up its own write end, or read() would never report the end of the
        // data and the loop below would not finish.
        close(aPipe[1]);
        QByteArray Message;
        char aBuffer[512];
        // Reads until the child closes its end, and before waitpid(), so the child can't be stuck
        // on a full pipe while the parent waits for it.
        for (ssize_t n; (n = read(aPipe[0], aBuffer, sizeof(aBuffer))) > 0;)
            Message.append(aBuffer, int(n));
        close(aPipe[0]);
        int iStatus = 0;
        QCOMPARE(waitpid(Pid, &iStatus, 0), Pid);
        QVERIFY(WIFEXITED(iStatus));
        QCOMPARE(WEXITSTATUS(iStatus), 1);
        // Unlike a failure to open, a failure while writing gives only the path, with no space
        // after the colon and no reason.
        QCOMPARE(Message, "Error while writing file:" + Encoded);
        QCOMPARE(TestFiles::ReadBytes(Path), Old);
        QCOMPARE(QDir(Dir.path()).entryList(QDir::AllEntries | QDir::Hidden | QDir::NoDotAndDotDot),
                 QStringList{QStringLiteral("doc.fsh")});
    }

    void tempDirectory()
    {
        CORVTString Temp;
        GetTempDirectory(Temp);
        // The result ends in a slash, so a file name can be appended directly.
        QCOMPARE(QString::fromLocal8Bit(Temp.c_str()), QDir::tempPath() + QLatin1Char('/'));
    }

    void privateTempDirectory()
    {
        QTemporaryDir Base;
        const CORVTString BasePath(QFile::encodeName(Base.path()).constData());
        CORVTString First, Second, Error;
        QVERIFY(GetPrivateTempDirectory(BasePath, First, Error));
        // A trailing slash names the same base, so this call returns the folder of the first call
        // and does not make a second one.
        QVERIFY(GetPrivateTempDirectory(BasePath + "/", Second, Error));
        QCOMPARE(QByteArray(First.c_str()), QByteArray(Second.c_str()));
        const QFileInfo Info(QString::fromLocal8Bit(First.c_str()));
        // The folder lies directly in the base, not deeper.
        QCOMPARE(Info.absolutePath(), QFileInfo(Base.path()).absoluteFilePath());
        QVERIFY(Info.isDir() && !Info.isSymLink());
        struct stat Stat;
        QCOMPARE(stat(First.c_str(), &Stat), 0);
        // Open to its owner alone: no other user can list it, read from it or put files into it.
        QCOMPARE(Stat.st_mode & 0777, mode_t(0700));

        // Removed behind our back (a temp cleaner): a fresh private folder takes its place.
        QVERIFY(QDir(Info.absoluteFilePath()).removeRecursively());
        CORVTString Third;
        QVERIFY(GetPrivateTempDirectory(BasePath, Third, Error));
        QVERIFY(QFileInfo(QString::fromLocal8Bit(Third.c_str())).isDir());

        // A folder swapped for a link to somewhere else is not reused.
        const QString Elsewhere = Base.filePath(QStringLiteral("elsewhere"));
        QVERIFY(QDir().mkdir(Elsewhere));
        QVERIFY(QDir(QString::fromLocal8Bit(Third.c_str())).removeRecursively());
        QVERIFY(QFile::link(Elsewhere, QString::fromLocal8Bit(Third.c_str())));
        CORVTString Fourth;
        QVERIFY(GetPrivateTempDirectory(BasePath, Fourth, Error));
        // The link still occupies the old name, so the new folder has to have another one.
        QVERIFY(QByteArray(Fourth.c_str()) != QByteArray(Third.c_str()));
        QVERIFY(!QFileInfo(QString::fromLocal8Bit(Fourth.c_str())).isSymLink());

        CORVTString Missing;
        // A base that does not exist is an error and is not created. The message carries the
        // reason alone, without a path.
        QVERIFY(!GetPrivateTempDirectory(BasePath + "/does/not/exist", Missing, Error));
        QCOMPARE(QByteArray(Error.c_str()), QByteArray("Reason: No such file or directory"));

        // The failed call did not make the module forget the fourth folder, which is still found
        // and removed here.
        RemovePrivateTempDirectories();
        QVERIFY(!QFileInfo::exists(QString::fromLocal8Bit(Fourth.c_str())));
    }

    // Folders of processes that are gone are removed with their content; the folders of live
    // processes (this one, another editor) and anything that is not exactly ours stay.
    void staleTempFoldersAreRemoved()
    {
        QTemporaryDir Base;
        const CORVTString BasePath(QFile::encodeName(Base.path()).constData());
        CORVTString Mine, Error;
        QVERIFY(GetPrivateTempDirectory(BasePath, Mine, Error));
        const QString MyName = QFileInfo(QString::fromLocal8Bit(Mine.c_str())).fileName();
        // The name is a fixed prefix, the process id and a suffix, joined by dashes. The id is
        // what lets a later clean-up tell whether the owner is still alive.
        QVERIFY2(MyName.startsWith(QStringLiteral("ORVShaderEditor-%1-").arg(getpid())), qPrintable(MyName));

        const pid_t Dead = fork();
        if (Dead == 0)
            _exit(0);
        // Gives a process id that belongs to nobody. The wait is needed: until it is collected, an
        // ended child still holds its id and could pass for a live process.
        QCOMPARE(waitpid(Dead, nullptr, 0), Dead);
        const QString DeadName = QStringLiteral("ORVShaderEditor-%1-AbC123").arg(Dead);
        // Each name misses by one thing: a live owner, a suffix of eight characters where the
        // matching names have six, no process id, or another prefix.
        const QStringList Kept{QStringLiteral("ORVShaderEditor-%1-AbC123").arg(getppid()), // a live process
                               QStringLiteral("ORVShaderEditor-%1-toolong7").arg(Dead),
                               QStringLiteral("ORVShaderEditor-XyZ789"), // no process id
                               QStringLiteral("Other-%1-AbC123").arg(Dead)};
        QDir Dir(Base.path());
        for (const QString& Name : Kept + QStringList{DeadName})
            QVERIFY(Dir.mkdir(Name));
        // A folder with content can't be removed by a plain rmdir, so this forces the clean-up to
        // empty it first.
        QVERIFY(TestFiles::WriteBytes(Dir.filePath(DeadName + "/shader.frag"), "left behind"));
        // A link inside is removed, never followed; a matching name that is a file or a link stays.
        const QString Outside = Dir.filePath(QStringLiteral("outside"));
        QVERIFY(Dir.mkdir(QStringLiteral("outside")));
        QVERIFY(TestFiles::WriteBytes(Outside + "/precious", "keep"));
        QVERIFY(QFile::link(Outside, Dir.filePath(DeadName + "/link")));
        // The name fits the pattern completely, six-character suffix included, so only the kind of
        // entry can save it. The same goes for the link below.
        const QString FileName = QStringLiteral("ORVShaderEditor-%1-FiLe12").arg(Dead);
        QVERIFY(TestFiles::WriteBytes(Dir.filePath(FileName), "a file"));
        const QString LinkName = QStringLiteral("ORVShaderEditor-%1-LiNk12").arg(Dead);
        QVERIFY(QFile::link(Outside, Dir.filePath(LinkName)));

        // The count covers removed folders only, and of all the entries in the base just DeadName
        // qualifies.
        QCOMPARE(RemoveStaleTempFolders(BasePath), 1);
        QVERIFY(!QFileInfo::exists(Dir.filePath(DeadName)));
        for (const QString& Name : Kept + QStringList{MyName, FileName, LinkName})
            QVERIFY2(QFileInfo::exists(Dir.filePath(Name)), qPrintable(Name));
        QCOMPARE(TestFiles::ReadBytes(Outside + "/precious"), QByteArray("keep"));
        RemovePrivateTempDirectories();
    }

    // The runner tells why it stopped a run; a run that ended by itself has no reason.
    void stopReasons()
    {
        // One runner serves all four runs, so each run has to set the reason anew and not show the
        // one before.
        CCommandRunner Runner;
        CORVTString Output;
        QCOMPARE(Runner.RunCommandLine(Command("--out done"), Output), eCompileSuccess);
        QCOMPARE(Runner.LastStopReason(), CCommandRunner::eStopNone);
        Runner.SetTimeout(200);
        QCOMPARE(Runner.RunCommandLine(Command("--hang"), Output), eCompileNotRun);
        QCOMPARE(Runner.LastStopReason(), CCommandRunner::eStopTimeLimit);
        // Same status as the timed-out run above, but the runner stopped nothing, so the reason
        // goes back to eStopNone.
        QCOMPARE(Runner.RunCommandLine(CORVTString("/nonexistent/compiler"), Output), eCompileNotRun);
        QCOMPARE(Runner.LastStopReason(), CCommandRunner::eStopNone);
        // The time limit of 200 is still set, yet the cancel has to win and be reported as the
        // reason.
        Runner.Cancel();
        QCOMPARE(Runner.RunCommandLine(Command("--hang"), Output), eCompileCancelled);
        QCOMPARE(Runner.LastStopReason(), CCommandRunner::eStopCancelled);
    }
};

// Uses an application object without a user interface, so the test needs no display.
QTEST_GUILESS_MAIN(TestCompileRunner)
#include "tst_compile_runner.moc"
