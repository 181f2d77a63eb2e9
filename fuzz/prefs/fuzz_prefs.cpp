// Feeds arbitrary bytes to the preference store as the user's preference file. The configuration
// folder is a scratch folder of this run, in memory where the machine has /dev/shm.

#include <QtGlobal>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <unistd.h>

#include "prefsfuzzcheck.h"

extern "C" int LLVMFuzzerInitialize(int*, char***)
{
    char Template[] = "/dev/shm/orv-fuzz-prefs.XXXXXX";
    char FallbackTemplate[] = "/tmp/orv-fuzz-prefs.XXXXXX";
    const char* pFolder = mkdtemp(Template);
    if (!pFolder)
        pFolder = mkdtemp(FallbackTemplate);
    if (!pFolder)
    {
        std::perror("mkdtemp");
        std::abort();
    }
    setenv("XDG_CONFIG_HOME", pFolder, 1);
    // The store reports its repairs through the debug output; a run prints only its findings.
    qInstallMessageHandler([](QtMsgType, const QMessageLogContext&, const QString&) {});
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* pData, size_t uiSize)
{
    if (const char* pProblem = PrefsFuzz::PreferenceFileProblem(pData, uiSize))
    {
        std::fprintf(stderr, "unsound preference load: %s\n", pProblem);
        std::abort();
    }
    return 0;
}
