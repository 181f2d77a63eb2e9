// orv_scriptedcompiler: a scripted offline shader compiler for the tests and benchmarks.
//
// Without arguments it prints a banner. ORV_SCRIPTED_BANNER picks its form: "shader" (default),
// "opencl", "revversion", "larkddk", "larkddk2", "unknown", "noheader" or "hang" (a shader banner,
// then the output stays open for good); ORV_SCRIPTED_BANNER_FILE names a file printed instead;
// ORV_SCRIPTED_OPTIONS lists the shader options offered (default "v f nowarn profile perfsim disasm").
//
// With a first argument that starts with "--" it runs a list of actions, for runner tests:
//   --out TEXT   write TEXT to stdout (\n, \r, \t and \\ are unescaped)
//   --err TEXT   write TEXT to stderr
//   --sleep MS   pause
//   --flood N    write N bytes of text lines to stdout
//   --cat FILE   copy FILE to stdout
//   --pidfile F  write the process id to F
//   --hang       keep the output open until killed
//   --child F    start a child that writes its process id to F and keeps the output open too
//   --exit CODE  exit now with CODE
//
// Otherwise it compiles: "input" ["output base"] [-v|-f|-nowarn|-profile|-perfsim|-disasm]...
// The input is read line by line; a line holding "#pragma script COMMAND ..." steers the run:
//   error [LINE] TEXT    report "ERROR: 0:LINE: TEXT" (LINE defaults to the directive's own line)
//   warning [LINE] TEXT  the same as a warning (dropped with -nowarn)
//   fail                 reject the source even without errors
//   nomarker             print neither "Success." nor "Compile failed."
//   echo TEXT            print TEXT after the marker
//   perf KEY=N ...       the performance estimate: cycles, avg, worst, regs, attrs, tex
//   count N              the profile count of the directive's line
//   profile LINE COUNT   a raw profile entry (replaces the per-line defaults; may repeat a line)
//   pell N               the instruction total of the profile file
//   profiletext TEXT     a line written to the profile file as it is (after the other entries)
//   nodisasm / noprofile write no disassembly / no profile file even when asked
//   sleep MS, hang, exit CODE, stderr, crlf, flood N   as the action list above
// Every run appends "ARGS\t<arg>\t<arg>...\n" and "PID <pid>\n" to the file ORV_SCRIPTED_LOG, if set.

#include <cerrno>
#include <csignal>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <fstream>
#include <map>
#include <sstream>
#include <string>
#include <unistd.h>
#include <vector>

namespace
{
bool g_bToStderr = false;
bool g_bCRLF = false;

void WriteAll(int iFd, const std::string& Text)
{
    const char* p = Text.data();
    size_t uiLeft = Text.size();
    while (uiLeft > 0)
    {
        const ssize_t n = write(iFd, p, uiLeft);
        if (n < 0 && errno == EINTR)
            continue;
        if (n <= 0)
            return;
        p += n;
        uiLeft -= size_t(n);
    }
}

void Print(const std::string& Text)
{
    std::string Out = Text;
    if (g_bCRLF)
    {
        Out.clear();
        for (char ch : Text)
        {
            if (ch == '\n')
                Out += '\r';
            Out += ch;
        }
    }
    WriteAll(g_bToStderr ? 2 : 1, Out);
}

[[noreturn]] void Hang()
{
    for (;;)
        pause();
}

void SleepMs(long lMs)
{
    if (lMs > 0)
        usleep(useconds_t(lMs) * 1000);
}

void Flood(long lBytes)
{
    std::string Line = "flood 0123456789abcdefghijklmnopqrstuvwxyz ABCDEFGHIJKLMNOPQRSTUVWXYZ 0123456789\n";
    std::string Block;
    while (Block.size() < 65536)
        Block += Line;
    while (lBytes > 0)
    {
        const size_t n = size_t(lBytes) < Block.size() ? size_t(lBytes) : Block.size();
        WriteAll(g_bToStderr ? 2 : 1, Block.substr(0, n));
        lBytes -= long(n);
    }
}

std::string Unescape(const std::string& Text)
{
    std::string Out;
    for (size_t i = 0; i < Text.size(); ++i)
    {
        if (Text[i] == '\\' && i + 1 < Text.size())
        {
            const char ch = Text[++i];
            Out += ch == 'n' ? '\n' : ch == 'r' ? '\r' : ch == 't' ? '\t' : ch;
        }
        else
            Out += Text[i];
    }
    return Out;
}

void Log(int argc, char** argv)
{
    const char* pLog = getenv("ORV_SCRIPTED_LOG");
    if (!pLog || !*pLog)
        return;
    std::string Line = "ARGS";
    for (int i = 1; i < argc; ++i)
        Line += std::string("\t") + argv[i];
    Line += "\nPID " + std::to_string(getpid()) + "\n";
    FILE* pFile = fopen(pLog, "a");
    if (pFile)
    {
        fputs(Line.c_str(), pFile);
        fclose(pFile);
    }
}

int Banner()
{
    const char* pFile = getenv("ORV_SCRIPTED_BANNER_FILE");
    if (pFile && *pFile)
    {
        std::ifstream In(pFile, std::ios::binary);
        std::stringstream Content;
        Content << In.rdbuf();
        Print(Content.str());
        return 0;
    }
    const char* pForm = getenv("ORV_SCRIPTED_BANNER");
    const std::string Form = pForm ? pForm : "shader";
    const char* pOptions = getenv("ORV_SCRIPTED_OPTIONS");
    std::istringstream OptionWords(pOptions ? pOptions : "v f nowarn profile perfsim disasm");
    std::string ShaderOptions = "OPTIONS are:\n";
    for (std::string Word; OptionWords >> Word;)
        ShaderOptions += " -" + Word + " \tscripted switch\n";

    if (Form == "opencl")
        Print("ORV OpenCL 1.1 Embedded compiler. Version 3.0 build_x@12345\n"
              "Usage: orv_scriptedcompiler <input> <output>\n"
              "Control options are:\n"
              "  -cl-opt-disable : disable optimisations\n"
              "  -cl-fast-relaxed-math : relaxed maths\n");
    else if (Form == "revversion")
        Print("Scripted GLSL compiler for XYZ rev 123 (scripted). Version 1.2.3 final\n" + ShaderOptions);
    else if (Form == "larkddk")
        Print("Scripted GLSL compiler for Lark rev 3 built with larkddk lark_2.1@777\n" + ShaderOptions);
    else if (Form == "larkddk2")
        Print("Scripted GLSL compiler for Lark rev 3 built with larkddk 2 lark_2.1@777\n" + ShaderOptions);
    else if (Form == "unknown")
        Print("Scripted compiler without a known banner\n" + ShaderOptions);
    else if (Form == "noheader")
        Print("Scripted GLSL ES compiler for Scripted1. Version scripted_1.0@42\n");
    else
    {
        Print("Scripted GLSL ES compiler for Scripted1. Version scripted_1.0@42\n" + ShaderOptions);
        if (Form == "hang")
            Hang();
    }
    return 0;
}

int Actions(int argc, char** argv)
{
    for (int i = 1; i < argc; ++i)
    {
        const std::string Action = argv[i];
        const std::string Value = i + 1 < argc ? argv[i + 1] : "";
        if (Action == "--hang")
            Hang();
        ++i;
        if (Action == "--out")
            WriteAll(1, Unescape(Value));
        else if (Action == "--err")
            WriteAll(2, Unescape(Value));
        else if (Action == "--sleep")
            SleepMs(atol(Value.c_str()));
        else if (Action == "--flood")
            Flood(atol(Value.c_str()));
        else if (Action == "--cat")
        {
            std::ifstream In(Value, std::ios::binary);
            std::vector<char> Buffer(1 << 16);
            while (In.read(Buffer.data(), std::streamsize(Buffer.size())) || In.gcount() > 0)
                WriteAll(1, std::string(Buffer.data(), size_t(In.gcount())));
        }
        else if (Action == "--pidfile")
        {
            std::ofstream Out(Value);
            Out << getpid() << "\n";
        }
        else if (Action == "--exit")
            return atoi(Value.c_str());
        else if (Action == "--child")
        {
            const pid_t Child = fork();
            if (Child == 0)
            {
                {
                    std::ofstream Out(Value);
                    Out << getpid() << "\n";
                }
                Hang();
            }
        }
        else
        {
            WriteAll(2, "unknown action " + Action + "\n");
            return 2;
        }
    }
    return 0;
}

struct SDiagnostic
{
    bool bError;
    long lLine;
    std::string Text;
};

std::string Trim(const std::string& Text)
{
    const size_t uiBegin = Text.find_first_not_of(" \t\r");
    if (uiBegin == std::string::npos)
        return "";
    const size_t uiEnd = Text.find_last_not_of(" \t\r");
    return Text.substr(uiBegin, uiEnd - uiBegin + 1);
}

bool IsNumber(const std::string& Word)
{
    return !Word.empty() && Word.find_first_not_of("0123456789") == std::string::npos;
}

int Compile(int argc, char** argv)
{
    std::vector<std::string> Positional;
    std::map<std::string, bool> Switches;
    for (int i = 1; i < argc; ++i)
    {
        const std::string Argument = argv[i];
        if (Argument.size() > 1 && Argument[0] == '-')
            Switches[Argument.substr(1)] = true;
        else
            Positional.push_back(Argument);
    }
    if (Positional.empty())
        return Banner();

    std::ifstream In(Positional[0], std::ios::binary);
    if (!In)
    {
        Print("Compile failed.\nERROR: 0:0: '" + Positional[0] + "' : cannot open input file\n");
        return 1;
    }
    const std::string OutputBase = Positional.size() > 1 ? Positional[1] : "";

    std::vector<std::string> Lines;
    for (std::string Line; std::getline(In, Line);)
        Lines.push_back(Line);

    std::vector<SDiagnostic> Diagnostics;
    std::vector<std::string> Echoes, DisassemblyLines, ProfileLines;
    std::map<std::string, long> Perf;
    std::map<long, long> LineCounts;
    std::vector<std::pair<long, long>> RawProfile;
    long lPell = -1, lExitCode = 0, lSleepMs = 0, lFlood = 0;
    bool bFail = false, bNoMarker = false, bHang = false, bNoDisasm = false, bNoProfile = false;

    static const std::string kDirective = "#pragma script ";
    for (size_t i = 0; i < Lines.size(); ++i)
    {
        const long lLine = long(i) + 1;
        const size_t uiAt = Lines[i].find(kDirective);
        if (uiAt == std::string::npos)
            continue;
        std::istringstream Words(Lines[i].substr(uiAt + kDirective.size()));
        std::string Command;
        Words >> Command;
        std::string Rest;
        std::getline(Words, Rest);
        Rest = Trim(Rest);
        std::istringstream RestWords(Rest);
        if (Command == "error" || Command == "warning")
        {
            std::string First;
            RestWords >> First;
            long lAt = lLine;
            std::string Text = Rest;
            if (IsNumber(First))
            {
                lAt = atol(First.c_str());
                std::getline(RestWords, Text);
                Text = Trim(Text);
            }
            Diagnostics.push_back({Command == "error", lAt, Text});
        }
        else if (Command == "fail")
            bFail = true;
        else if (Command == "nomarker")
            bNoMarker = true;
        else if (Command == "echo")
            Echoes.push_back(Rest);
        else if (Command == "perf")
        {
            for (std::string Pair; RestWords >> Pair;)
            {
                const size_t uiEq = Pair.find('=');
                if (uiEq != std::string::npos)
                    Perf[Pair.substr(0, uiEq)] = atol(Pair.c_str() + uiEq + 1);
            }
        }
        else if (Command == "count")
            LineCounts[lLine] = atol(Rest.c_str());
        else if (Command == "profile")
        {
            long lAt = 0, lCount = 0;
            RestWords >> lAt >> lCount;
            RawProfile.emplace_back(lAt, lCount);
        }
        else if (Command == "profiletext")
            ProfileLines.push_back(Rest);
        else if (Command == "pell")
            lPell = atol(Rest.c_str());
        else if (Command == "nodisasm")
            bNoDisasm = true;
        else if (Command == "noprofile")
            bNoProfile = true;
        else if (Command == "disasm")
            DisassemblyLines.push_back(Rest);
        else if (Command == "sleep")
            lSleepMs += atol(Rest.c_str());
        else if (Command == "hang")
            bHang = true;
        else if (Command == "exit")
            lExitCode = atol(Rest.c_str());
        else if (Command == "stderr")
            g_bToStderr = true;
        else if (Command == "crlf")
            g_bCRLF = true;
        else if (Command == "flood")
            lFlood += atol(Rest.c_str());
    }

    SleepMs(lSleepMs);
    bool bHasError = bFail;
    for (const SDiagnostic& Diagnostic : Diagnostics)
        bHasError = bHasError || Diagnostic.bError;

    std::string Out;
    if (!bNoMarker)
        Out += bHasError ? "Compile failed.\n" : "Success.\n";
    for (const SDiagnostic& Diagnostic : Diagnostics)
    {
        if (!Diagnostic.bError && Switches["nowarn"])
            continue;
        Out += std::string(Diagnostic.bError ? "ERROR" : "WARNING") + ": 0:" + std::to_string(Diagnostic.lLine) + ": " +
               Diagnostic.Text + "\n";
    }
    for (const std::string& Echo : Echoes)
        Out += Echo + "\n";

    long lCodeLines = 0;
    for (const std::string& Line : Lines)
        if (!Trim(Line).empty())
            ++lCodeLines;

    if (!bHasError && Switches["perfsim"])
    {
        auto Value = [&](const char* pKey, long lDefault) {
            auto Found = Perf.find(pKey);
            return std::to_string(Found != Perf.end() ? Found->second : lDefault);
        };
        Out += "Performance estimate\n";
        if (Perf.count("avg") || Perf.count("worst"))
        {
            Out += "Average cycle count:        " + Value("avg", lCodeLines) + "\n";
            Out += "Worst   cycle count:        " + Value("worst", lCodeLines * 2) + "\n";
        }
        else
            Out += "Cycle count:                " + Value("cycles", lCodeLines * 2) + "\n";
        Out += "Temporary registers used:   " + Value("regs", 4) + "\n";
        Out += "Primary attributes used:    " + Value("attrs", 2) + "\n";
        Out += "Non-dependent texture reads:" + Value("tex", 0) + "\n";
    }

    if (!bHasError && !OutputBase.empty() && Switches["profile"] && !bNoProfile)
    {
        std::string Profile = "Scripted profile of " + Positional[0] + "\n";
        long lTotal = 0;
        if (!RawProfile.empty())
        {
            for (const auto& [lAt, lCount] : RawProfile)
            {
                Profile += "line: " + std::to_string(lAt) + ", count: " + std::to_string(lCount) + "\n";
                lTotal += lCount;
            }
        }
        else
        {
            for (size_t i = 0; i < Lines.size(); ++i)
            {
                const std::string Code = Trim(Lines[i]);
                if (Code.empty())
                    continue;
                const long lAt = long(i) + 1;
                const auto Found = LineCounts.find(lAt);
                const long lCount = Found != LineCounts.end() ? Found->second : long(1 + Code.size() % 5);
                Profile += "line: " + std::to_string(lAt) + ", count: " + std::to_string(lCount) + "\n";
                lTotal += lCount;
            }
        }
        for (const std::string& Line : ProfileLines)
            Profile += Line + "\n";
        Profile += "Pell generated instructions = " + std::to_string(lPell >= 0 ? lPell : lTotal) + "\n";
        std::ofstream(OutputBase + ".prof", std::ios::binary) << Profile;
    }

    if (!bHasError && !OutputBase.empty() && Switches["disasm"] && !bNoDisasm)
    {
        std::string Disassembly = "; scripted disassembly\n";
        if (!DisassemblyLines.empty())
            for (const std::string& Line : DisassemblyLines)
                Disassembly += Line + "\n";
        else
            for (long i = 0; i < lCodeLines; ++i)
                Disassembly += "  op" + std::to_string(i) + " r" + std::to_string(i % 4) + ", r" +
                               std::to_string((i + 1) % 4) + "\n";
        std::ofstream(OutputBase + ".disasm", std::ios::binary) << Disassembly;
    }

    Print(Out);
    if (lFlood > 0)
        Flood(lFlood);
    if (bHang)
        Hang();
    return int(lExitCode);
}
} // namespace

int main(int argc, char** argv)
{
    signal(SIGPIPE, SIG_DFL);
    Log(argc, argv);
    if (argc < 2)
        return Banner();
    if (std::strncmp(argv[1], "--", 2) == 0)
        return Actions(argc, argv);
    return Compile(argc, argv);
}
