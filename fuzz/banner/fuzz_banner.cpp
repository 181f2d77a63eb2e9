// Feeds arbitrary bytes to ParseCompilerBanner as a compiler's banner.

#include <cstdint>
#include <cstdio>
#include <cstdlib>

#include "bannerfuzzcheck.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* pData, size_t uiSize)
{
    if (const char* pProblem = BannerFuzz::BannerProblem(pData, uiSize))
    {
        std::fprintf(stderr, "unsound banner parse: %s\n", pProblem);
        std::abort();
    }
    return 0;
}
