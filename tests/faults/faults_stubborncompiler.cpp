// faults_stubborncompiler: a compiler that will not go quietly. Without arguments it prints a
// small banner and exits (the editor probes compilers that way). Given an input file that holds
// "stubborn", it ignores SIGTERM, starts a child that ignores it too, appends both process ids to
// the file named by ORV_FAULTS_PIDFILE and then keeps its output open for good. Any other input
// compiles at once: "Success." and exit 0.

#include <csignal>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <fstream>
#include <sstream>
#include <string>
#include <unistd.h>

namespace
{
void LogPid(pid_t Pid)
{
    const char* pFile = std::getenv("ORV_FAULTS_PIDFILE");
    if (!pFile)
        return;
    if (FILE* pLog = std::fopen(pFile, "a"))
    {
        std::fprintf(pLog, "%ld\n", long(Pid));
        std::fclose(pLog);
    }
}
} // namespace

int main(int argc, char** argv)
{
    if (argc < 2)
    {
        std::printf("Stubborn shader compiler for Lark1. Version lark_1.0@1\nOPTIONS are:\n -f \n");
        return 0;
    }
    std::ifstream Input(argv[1]);
    std::stringstream Text;
    Text << Input.rdbuf();
    if (Text.str().find("stubborn") == std::string::npos)
    {
        std::printf("Success.\n");
        return 0;
    }

    std::signal(SIGTERM, SIG_IGN);
    const pid_t Child = fork();
    if (Child == 0)
    {
        LogPid(getpid());
        for (;;)
            pause();
    }
    LogPid(getpid());
    std::printf("compiling for ever\n");
    std::fflush(stdout);
    for (;;)
        pause();
}
