// Feeds arbitrary search texts, options and documents to the find bar's search (CFindQuery).

#include <QGuiApplication>
#include <cstdint>
#include <cstdio>
#include <cstdlib>

#include "findsearchfuzzcheck.h"

extern "C" int LLVMFuzzerInitialize(int* pArgc, char*** pArgv)
{
    // Text documents want an application object for their fonts; no window is ever shown.
    setenv("QT_QPA_PLATFORM", "offscreen", 1);
    static QGuiApplication* pApplication = new QGuiApplication(*pArgc, *pArgv);
    (void)pApplication;
    qInstallMessageHandler([](QtMsgType, const QMessageLogContext&, const QString&) {});
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* pData, size_t uiSize)
{
    if (const char* pProblem = FindSearchFuzz::FindSearchProblem(pData, uiSize))
    {
        std::fprintf(stderr, "unsound find search: %s\n", pProblem);
        std::abort();
    }
    return 0;
}
