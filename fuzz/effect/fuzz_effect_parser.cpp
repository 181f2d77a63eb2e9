// Feeds arbitrary bytes to CORVTOEFParser::ParseFromText. Files named by FILE and BINARYFILE are
// served from memory so that a run never touches the disk. Besides the sanitizers, every outcome
// must pass OEFParseProblem.

#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <vector>

#include "effect/orvtoefparser.h"
#include "effect/orvtresourcefile.h"
#include "fuzzsupport.h"

extern "C" int LLVMFuzzerInitialize(int*, char***)
{
    LoadFileCallback = OEFMemoryFiles::Load;
    ReleaseFileCallback = OEFMemoryFiles::Release;
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* pData, size_t uiSize)
{
    // The parser reads null-terminated text; the exact-size copy lets ASan see any read past it.
    std::vector<char> Text(pData, pData + uiSize);
    Text.push_back('\0');

    CORVTOEFParser Parser;
    CORVTString Error;
    const int iResult = Parser.ParseFromText(Text.data(), Error);
    if (const char* pProblem = OEFParseProblem(Parser, iResult, Error))
    {
        std::fprintf(stderr, "unsound parse outcome: %s (message: '%s')\n", pProblem, Error.c_str());
        std::abort();
    }
    return 0;
}
