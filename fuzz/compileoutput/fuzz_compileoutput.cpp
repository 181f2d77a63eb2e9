// Feeds arbitrary bytes to the readers of a compiler's profile file and console output.

#include <cstdint>
#include <cstdio>
#include <cstdlib>

#include "compileoutputfuzzcheck.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* pData, size_t uiSize)
{
    if (const char* pProblem = CompileOutputFuzz::CompileOutputProblem(pData, uiSize))
    {
        std::fprintf(stderr, "unsound compiler output reading: %s\n", pProblem);
        std::abort();
    }
    return 0;
}
