// faults_memoryhog: a compiler that only grows. It writes its process id to the file named by its
// first argument (when given), then allocates and touches 4 MiB after 4 MiB until it is killed,
// printing nothing, as a compiler stuck in a macro that doubles at every step would.

#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <unistd.h>

int main(int argc, char** argv)
{
    if (argc > 1)
    {
        FILE* pFile = std::fopen(argv[1], "w");
        if (!pFile)
            return 2;
        std::fprintf(pFile, "%d\n", int(getpid()));
        std::fclose(pFile);
    }
    const size_t uiChunk = 4u << 20;
    for (;;)
    {
        char* pChunk = static_cast<char*>(std::malloc(uiChunk));
        if (!pChunk)
            pause();
        else
            std::memset(pChunk, 0x5a, uiChunk); // resident, not just reserved
        usleep(1000);
    }
}
