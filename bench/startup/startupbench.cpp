// Start-up benchmark: the time from process start to the first painted main window, for the editor
// and for a minimal Qt Widgets program (the floor), both started as whole processes in the same run.
//
// Every start runs under QT_QPA_PLATFORM=offscreen in a private HOME / XDG_CONFIG_HOME /
// XDG_RUNTIME_DIR / TMPDIR, with the start-up probe (ORV_STARTUP_PROBE) pointing at a pipe. The
// programs write "<mark> <steady clock ns>" lines to it: "main" on entering main, "app" once the
// application object exists, "window" once the main window is built, "expose" when the window is
// first asked to draw itself and "painted" once that frame is drawn, after which they quit. The
// editor is measured without a file, with a file argument, and with a file argument plus a session
// of reopened tabs; the about box at start-up is switched off in its preferences, so the first
// frame is the main window's.
//
//   bench_startup [--runs N] [--editor PATH] [--floor PATH] [--keep]
//
// --keep leaves the private home (with the preference file of the last scenario, the shaders and
// the programs' output) in place and prints where it is.

#include "prefs/orvpreferences.h"
#include "prefs/settings.h"

#include <QByteArray>
#include <QDir>
#include <QFile>
#include <QString>
#include <QStringList>
#include <QTemporaryDir>

#include <algorithm>
#include <cerrno>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <map>
#include <optional>
#include <string>
#include <vector>

#include <fcntl.h>
#include <poll.h>
#include <signal.h>
#include <spawn.h>
#include <sys/resource.h>
#include <sys/wait.h>
#include <unistd.h>

extern char** environ;

namespace
{

// Descriptor number the probe writes to in the started program.
constexpr int kProbeDescriptor = 3;
// A start that has not painted by then is counted as failed.
constexpr int kStartTimeoutMs = 20000;

const char* const kMarks[] = {"main", "app", "window", "expose", "painted"};
constexpr int kMarkCount = 5;

long long SteadyNowNs()
{
    return std::chrono::duration_cast<std::chrono::nanoseconds>(std::chrono::steady_clock::now().time_since_epoch())
        .count();
}

struct SScenario
{
    QString Name;
    QString Program;
    QStringList Arguments;
    QByteArray Preferences; // written to the preference file before every start; empty: none
};

// Milliseconds after the start for each mark the program reported.
using RunMarks = std::map<std::string, double>;

struct SRunner
{
    QString Root; // the private home and its folders
    QString LogPath;

    QString Home() const { return Root + QStringLiteral("/home"); }
    QString ConfigHome() const { return Home() + QStringLiteral("/.config"); }
    QString PreferenceFile() const { return ConfigHome() + QStringLiteral("/Quennel/ORVShaderEditor.plist"); }
    QString RuntimeDir() const { return Root + QStringLiteral("/run"); }
    QString TempDir() const { return Root + QStringLiteral("/tmp"); }

    // Every start finds the same files: the preferences of its scenario and empty runtime and
    // temporary folders, so no start sees what the one before it left.
    bool PrepareStart(const SScenario& Scenario, QString& Error) const
    {
        for (const QString& Dir : {RuntimeDir(), TempDir()})
        {
            QDir(Dir).removeRecursively();
            if (!QDir().mkpath(Dir) ||
                !QFile::setPermissions(Dir, QFile::ReadOwner | QFile::WriteOwner | QFile::ExeOwner))
            {
                Error = QStringLiteral("cannot create %1").arg(Dir);
                return false;
            }
        }
        QFile::remove(PreferenceFile());
        if (Scenario.Preferences.isEmpty())
            return true;
        QFile File(PreferenceFile());
        if (!File.open(QIODevice::WriteOnly) || File.write(Scenario.Preferences) != Scenario.Preferences.size())
        {
            Error = QStringLiteral("cannot write %1: %2").arg(PreferenceFile(), File.errorString());
            return false;
        }
        return true;
    }

    std::optional<RunMarks> Start(const SScenario& Scenario, QString& Error) const
    {
        if (!PrepareStart(Scenario, Error))
            return std::nullopt;

        int Pipe[2];
        if (pipe2(Pipe, O_CLOEXEC) != 0)
        {
            Error = QStringLiteral("pipe: %1").arg(QString::fromLocal8Bit(std::strerror(errno)));
            return std::nullopt;
        }

        const QByteArray Program = QFile::encodeName(Scenario.Program);
        std::vector<QByteArray> ArgumentBytes{Program};
        for (const QString& Argument : Scenario.Arguments)
            ArgumentBytes.push_back(QFile::encodeName(Argument));
        std::vector<char*> Argv;
        for (QByteArray& Argument : ArgumentBytes)
            Argv.push_back(Argument.data());
        Argv.push_back(nullptr);

        const QByteArray Log = QFile::encodeName(LogPath);
        posix_spawn_file_actions_t Actions;
        posix_spawn_file_actions_init(&Actions);
        posix_spawn_file_actions_addopen(&Actions, 0, "/dev/null", O_RDONLY, 0);
        posix_spawn_file_actions_addopen(&Actions, 1, Log.constData(), O_WRONLY | O_APPEND | O_CREAT, 0600);
        posix_spawn_file_actions_adddup2(&Actions, 1, 2);
        posix_spawn_file_actions_adddup2(&Actions, Pipe[1], kProbeDescriptor);
        posix_spawnattr_t Attributes;
        posix_spawnattr_init(&Attributes);
        // A group of its own, so that whatever the program started can be ended with it.
        posix_spawnattr_setflags(&Attributes, POSIX_SPAWN_SETPGROUP);
        posix_spawnattr_setpgroup(&Attributes, 0);

        pid_t Child = -1;
        const long long llStart = SteadyNowNs();
        const int iSpawn = posix_spawn(&Child, Program.constData(), &Actions, &Attributes, Argv.data(), environ);
        posix_spawn_file_actions_destroy(&Actions);
        posix_spawnattr_destroy(&Attributes);
        close(Pipe[1]);
        if (iSpawn != 0)
        {
            close(Pipe[0]);
            Error = QStringLiteral("cannot start %1: %2")
                        .arg(Scenario.Program, QString::fromLocal8Bit(std::strerror(iSpawn)));
            return std::nullopt;
        }

        // Read marks until the program closes its end (after "painted", or when it ends).
        std::string Received;
        const long long llDeadline = llStart + static_cast<long long>(kStartTimeoutMs) * 1000000;
        bool bTimedOut = false;
        for (;;)
        {
            const long long llLeft = (llDeadline - SteadyNowNs()) / 1000000;
            if (llLeft <= 0)
            {
                bTimedOut = true;
                break;
            }
            pollfd Poll{Pipe[0], POLLIN, 0};
            const int iReady = poll(&Poll, 1, int(llLeft));
            if (iReady < 0 && errno == EINTR)
                continue;
            if (iReady <= 0)
                continue;
            char Buffer[512];
            const ssize_t iRead = read(Pipe[0], Buffer, sizeof Buffer);
            if (iRead < 0 && errno == EINTR)
                continue;
            if (iRead <= 0)
                break;
            Received.append(Buffer, size_t(iRead));
        }
        close(Pipe[0]);

        if (bTimedOut)
            kill(-Child, SIGKILL);
        int iStatus = 0;
        rusage Usage{};
        while (wait4(Child, &iStatus, 0, &Usage) < 0 && errno == EINTR)
        {
        }
        // Compilers the editor started in the background may still run.
        kill(-Child, SIGKILL);

        RunMarks Marks;
        size_t uiLineStart = 0;
        while (uiLineStart < Received.size())
        {
            size_t uiLineEnd = Received.find('\n', uiLineStart);
            if (uiLineEnd == std::string::npos)
                uiLineEnd = Received.size();
            const std::string Line = Received.substr(uiLineStart, uiLineEnd - uiLineStart);
            uiLineStart = uiLineEnd + 1;
            const size_t uiSpace = Line.find(' ');
            if (uiSpace == std::string::npos)
                continue;
            const long long llAt = std::atoll(Line.c_str() + uiSpace + 1);
            Marks[Line.substr(0, uiSpace)] = double(llAt - llStart) / 1e6;
        }
        // Processor time of the whole life of the program, which ends right after its first frame:
        // less disturbed than the wall clock when the machine is busy.
        const auto Ms = [](const timeval& Time) { return double(Time.tv_sec) * 1e3 + double(Time.tv_usec) / 1e3; };
        Marks["cpu"] = Ms(Usage.ru_utime) + Ms(Usage.ru_stime);

        if (!Marks.count("painted"))
        {
            if (bTimedOut)
                Error = QStringLiteral("%1: no painted window within %2 ms").arg(Scenario.Name).arg(kStartTimeoutMs);
            else if (WIFEXITED(iStatus))
                Error = QStringLiteral("%1: ended with status %2 before its first paint")
                            .arg(Scenario.Name)
                            .arg(WEXITSTATUS(iStatus));
            else
                Error = QStringLiteral("%1: ended by signal %2 before its first paint")
                            .arg(Scenario.Name)
                            .arg(WTERMSIG(iStatus));
            Error += QStringLiteral(" (its output is in %1)").arg(LogPath);
            return std::nullopt;
        }
        if (!WIFEXITED(iStatus) || WEXITSTATUS(iStatus) != 0)
        {
            Error = QStringLiteral("%1: did not end cleanly after its first paint (output in %2)")
                        .arg(Scenario.Name, LogPath);
            return std::nullopt;
        }
        return Marks;
    }
};

double Median(std::vector<double> Values)
{
    if (Values.empty())
        return 0.0;
    std::sort(Values.begin(), Values.end());
    const size_t uiMiddle = Values.size() / 2;
    return Values.size() % 2 ? Values[uiMiddle] : (Values[uiMiddle - 1] + Values[uiMiddle]) / 2.0;
}

// A GLSL fragment shader of about iFunctions * 14 lines, with comments, numbers and keywords on
// every line, so that highlighting has real work.
QByteArray MakeShader(int iFunctions, const char* pSeed)
{
    QByteArray Text = "#version 300 es\n// Generated for the start-up benchmark.\nprecision mediump float;\n"
                      "uniform sampler2D uTexture;\nuniform vec4 uTint;\nin vec2 vCoord;\nout vec4 fragColour;\n\n";
    for (int i = 0; i < iFunctions; ++i)
    {
        const QByteArray Index = QByteArray::number(i);
        Text += "/* " + QByteArray(pSeed) + " step " + Index + ": weighs the texel against its neighbours. */\n";
        Text += "vec4 step" + Index + "(vec2 uv, float weight)\n{\n";
        Text += "    vec4 centre = texture(uTexture, uv);\n";
        Text += "    vec4 left = texture(uTexture, uv - vec2(0.0015, 0.0)); // one texel\n";
        Text += "    vec4 right = texture(uTexture, uv + vec2(0.0015, 0.0));\n";
        Text += "    float mixed = clamp(weight * 0.5 + " + Index + ".0 / 1000.0, 0.0, 1.0);\n";
        Text += "    if (mixed > 0.75)\n        return mix(centre, left, mixed) * uTint;\n";
        Text += "    for (int k = 0; k < 4; ++k)\n        centre += right * float(k) * 0.125;\n";
        Text += "    return centre;\n}\n\n";
    }
    Text += "void main()\n{\n    fragColour = step0(vCoord, 0.5);\n}\n";
    return Text;
}

bool WriteFile(const QString& Path, const QByteArray& Contents)
{
    QFile File(Path);
    return File.open(QIODevice::WriteOnly) && File.write(Contents) == Contents.size() && File.flush();
}

// Preference file content made through the preferences class itself: the about box off at
// start-up and, when Tabs is not empty, the last session's tabs reopened.
std::optional<QByteArray> MakePreferences(const SRunner& Runner, const CORVTArray<CORVTString>& Tabs)
{
    QFile::remove(Runner.PreferenceFile());
    {
        CORVPreferences Preferences{CORVTString(Settings::ApplicationName), Settings::ApplicationScope};
        CORVTString Error;
        if (!Preferences.Load(Error, false))
        {
            std::fprintf(stderr, "bench_startup: cannot create the preference file: %s\n", Error.c_str());
            return std::nullopt;
        }
        CORVTString SplashKey("ORVShaderEditor 2.0");
        SplashKey += Settings::Keys::ShowSplashSuffix;
        Preferences.SetBool(SplashKey, false);
        if (Tabs.size() > 0)
        {
            Preferences.SetBool(Settings::Keys::OpenLastTabs, true);
            Preferences.SetArray(Settings::Keys::LastOpenTabs, Tabs);
        }
        if (!Preferences.Save(true))
        {
            std::fprintf(stderr, "bench_startup: cannot save the preference file\n");
            return std::nullopt;
        }
    }
    QFile File(Runner.PreferenceFile());
    if (!File.open(QIODevice::ReadOnly))
        return std::nullopt;
    return File.readAll();
}

} // namespace

int main(int argc, char* argv[])
{
    int iRuns = 15;
    bool bKeep = false;
    QString Editor = QStringLiteral(ORV_STARTUP_EDITOR);
    QString Floor = QStringLiteral(ORV_STARTUP_FLOOR);
    for (int i = 1; i < argc; ++i)
    {
        const std::string Option = argv[i];
        if (Option == "--runs" && i + 1 < argc)
            iRuns = std::atoi(argv[++i]);
        else if (Option == "--editor" && i + 1 < argc)
            Editor = QString::fromLocal8Bit(argv[++i]);
        else if (Option == "--floor" && i + 1 < argc)
            Floor = QString::fromLocal8Bit(argv[++i]);
        else if (Option == "--keep")
            bKeep = true;
        else
        {
            std::fprintf(stderr, "usage: %s [--runs N] [--editor PATH] [--floor PATH] [--keep]\n", argv[0]);
            return 2;
        }
    }
    if (iRuns < 1)
    {
        std::fprintf(stderr, "bench_startup: --runs needs a positive number\n");
        return 2;
    }
    for (const QString& Program : {Editor, Floor})
    {
        if (access(QFile::encodeName(Program).constData(), X_OK) != 0)
        {
            std::fprintf(stderr, "bench_startup: %s is not an executable program\n", qPrintable(Program));
            return 2;
        }
    }

    QTemporaryDir Root;
    if (!Root.isValid())
    {
        std::fprintf(stderr, "bench_startup: cannot create a temporary folder\n");
        return 1;
    }
    if (bKeep)
        Root.setAutoRemove(false);
    SRunner Runner;
    Runner.Root = Root.path();
    Runner.LogPath = Root.path() + QStringLiteral("/output.log");
    const QString Files = Root.path() + QStringLiteral("/files");
    if (!QDir().mkpath(Runner.ConfigHome() + QStringLiteral("/Quennel")) || !QDir().mkpath(Files) ||
        !QDir().mkpath(Runner.RuntimeDir()) || !QDir().mkpath(Runner.TempDir()))
    {
        std::fprintf(stderr, "bench_startup: cannot create the private home\n");
        return 1;
    }
    // The started programs (and the preferences class here) see only the private folders.
    setenv("HOME", QFile::encodeName(Runner.Home()).constData(), 1);
    setenv("XDG_CONFIG_HOME", QFile::encodeName(Runner.ConfigHome()).constData(), 1);
    setenv("XDG_RUNTIME_DIR", QFile::encodeName(Runner.RuntimeDir()).constData(), 1);
    setenv("TMPDIR", QFile::encodeName(Runner.TempDir()).constData(), 1);
    setenv("QT_QPA_PLATFORM", "offscreen", 1);
    setenv("ORV_STARTUP_PROBE", std::to_string(kProbeDescriptor).c_str(), 1);

    // The file argument, and the session: one long shader (most of it beyond the visible part)
    // and four shorter ones.
    const QString Argument = Files + QStringLiteral("/argument.frag");
    const QStringList SessionNames{QStringLiteral("long.frag"), QStringLiteral("blur.frag"),
                                   QStringLiteral("tint.frag"), QStringLiteral("edge.frag"),
                                   QStringLiteral("glow.frag")};
    const int SessionSizes[] = {400, 20, 20, 20, 20};
    bool bWritten = WriteFile(Argument, MakeShader(20, "argument"));
    CORVTArray<CORVTString> Tabs;
    int iSessionLines = 0;
    int iLongestLines = 0;
    for (qsizetype i = 0; i < SessionNames.size(); ++i)
    {
        const QString Path = Files + QLatin1Char('/') + SessionNames.at(i);
        const QByteArray Text = MakeShader(SessionSizes[i], qPrintable(SessionNames.at(i)));
        const int iLines = int(Text.count('\n'));
        iSessionLines += iLines;
        iLongestLines = std::max(iLongestLines, iLines);
        bWritten = WriteFile(Path, Text) && bWritten;
        Tabs.Append(CORVTString(QFile::encodeName(Path).constData()));
    }
    const std::optional<QByteArray> Plain = MakePreferences(Runner, CORVTArray<CORVTString>());
    const std::optional<QByteArray> Session = MakePreferences(Runner, Tabs);
    if (!bWritten || !Plain || !Session)
    {
        std::fprintf(stderr, "bench_startup: cannot write the benchmark's files in %s\n", qPrintable(Root.path()));
        return 1;
    }

    const std::vector<SScenario> Scenarios{
        {QStringLiteral("floor (minimal Qt program)"), Floor, {}, {}},
        {QStringLiteral("editor, no file"), Editor, {}, *Plain},
        {QStringLiteral("editor, file argument"), Editor, {Argument}, *Plain},
        {QStringLiteral("editor, file + %1 session tabs").arg(SessionNames.size()), Editor, {Argument}, *Session},
    };

    std::printf("Start-up to the first painted main window: QT_QPA_PLATFORM=offscreen, private home,\n"
                "about box at start-up switched off, %d starts of each program (one warm-up start each\n"
                "first), interleaved. Session: %lld tabs, %d lines, the longest %d lines.\n\n",
                iRuns, static_cast<long long>(SessionNames.size()), iSessionLines, iLongestLines);

    std::vector<std::vector<RunMarks>> Results(Scenarios.size());
    for (int iRound = -1; iRound < iRuns; ++iRound)
    {
        for (size_t s = 0; s < Scenarios.size(); ++s)
        {
            QString Error;
            std::optional<RunMarks> Marks = Runner.Start(Scenarios[s], Error);
            if (!Marks)
            {
                std::fprintf(stderr, "bench_startup: %s\n", qPrintable(Error));
                QFile Log(Runner.LogPath);
                if (Log.open(QIODevice::ReadOnly))
                    std::fprintf(stderr, "%s\n", Log.readAll().right(4000).constData());
                Root.setAutoRemove(false);
                return 1;
            }
            if (iRound >= 0)
                Results[s].push_back(*Marks);
        }
    }

    // Medians of each phase; the phases' medians need not add up to the median total.
    std::printf("%-30s %7s %7s %7s %7s %7s %8s %6s %6s %6s %6s\n", "median ms", "to", "app", "window", "expose",
                "painted", "total", "ratio", "min", "cpu", "ratio");
    std::printf("%-30s %7s %7s %7s %7s %7s %8s %6s %6s %6s %6s\n", "", "main", "object", "built", "(work", "(first",
                "(start", "", "total", "time", "");
    std::printf("%-30s %7s %7s %7s %7s %7s %8s %6s %6s %6s %6s\n", "", "(exec)", "", "", "before)", "frame)",
                "to paint)", "", "", "", "");
    double dFloor = 0.0, dFloorCpu = 0.0;
    bool bGoalMet = true;
    for (size_t s = 0; s < Scenarios.size(); ++s)
    {
        std::vector<double> Phase[kMarkCount];
        std::vector<double> Totals, Cpu;
        for (const RunMarks& Marks : Results[s])
        {
            double dPrevious = 0.0;
            for (int m = 0; m < kMarkCount; ++m)
            {
                const auto Found = Marks.find(kMarks[m]);
                const double dAt = Found == Marks.end() ? dPrevious : Found->second;
                Phase[m].push_back(dAt - dPrevious);
                dPrevious = dAt;
            }
            Totals.push_back(Marks.at("painted"));
            Cpu.push_back(Marks.at("cpu"));
        }
        const double dTotal = Median(Totals);
        const double dCpu = Median(Cpu);
        if (s == 0)
        {
            dFloor = dTotal;
            dFloorCpu = dCpu;
        }
        const double dRatio = dFloor > 0.0 ? dTotal / dFloor : 0.0;
        if (s > 0 && dRatio > 2.0)
            bGoalMet = false;
        std::printf("%-30s %7.1f %7.1f %7.1f %7.1f %7.1f %8.1f %5.2fx %6.1f %6.1f %5.2fx\n",
                    qPrintable(Scenarios[s].Name), Median(Phase[0]), Median(Phase[1]), Median(Phase[2]),
                    Median(Phase[3]), Median(Phase[4]), dTotal, dRatio, *std::min_element(Totals.begin(), Totals.end()),
                    dCpu, dFloorCpu > 0.0 ? dCpu / dFloorCpu : 0.0);
    }
    double dLoad[3] = {0.0, 0.0, 0.0};
    if (getloadavg(dLoad, 3) < 1)
        dLoad[0] = -1.0;
    std::printf("\nEach phase runs from the mark before: entering main, the application object made, the main\n"
                "window built, its first request to draw (after the events queued ahead of it), the frame\n"
                "drawn. Phases are medians of their own. The cpu time is the processor time (user + system)\n"
                "of the program's whole life including the compilers it waited for, so with files it holds\n"
                "their background compiles too. Load average: %.1f.\n",
                dLoad[0]);
    std::printf("Goal: every editor start at most 2.00x the floor (median start to paint): %s\n",
                bGoalMet ? "met" : "NOT met");
    if (bKeep)
        std::printf("The private home is kept in %s\n", qPrintable(Root.path()));
    return 0;
}
