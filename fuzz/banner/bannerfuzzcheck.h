#pragma once
// Shared by the banner fuzz target and the replay of its findings in the test run.
//
// BannerProblem hands arbitrary bytes, read as the probe reads a compiler's output, to
// ParseCompilerBanner and checks what the compiler page relies on: the core revision is set (to
// "Unknown" at worst), no header means no options, and every option read is a non-empty name that
// the banner really holds after a "-".

#include <QString>
#include <cstdint>

#include "compile/compilercatalogue.h"

namespace BannerFuzz
{
inline const char* BannerProblem(const QString& Banner)
{
    QString CoreRevision, Version;
    CORVTArray<QString> Options;
    const bool bHeader = ParseCompilerBanner(Banner, CoreRevision, Version, Options);
    // The version of the last banner form may be empty ("Version " and no digits); the core never is.
    if (CoreRevision.isEmpty() || Version.isNull())
        return "a core revision left empty or a version never set";
    if (!bHeader && Options.size() > 0)
        return "options without an option header";
    for (uint32_t i = 0; i < Options.size(); ++i)
    {
        if (Options[i].isEmpty())
            return "an empty option name";
        if (!Banner.contains(QLatin1Char('-') + Options[i]))
            return "an option name that the banner does not hold";
    }
    return nullptr;
}

inline const char* BannerProblem(const uint8_t* pData, size_t uiSize)
{
    // The probe reads the output as text up to its first null byte.
    const QByteArray Bytes(reinterpret_cast<const char*>(pData), qsizetype(uiSize));
    if (const char* pProblem = BannerProblem(QString::fromLocal8Bit(Bytes.constData())))
        return pProblem;
    return BannerProblem(QString::fromUtf8(Bytes)); // with nulls and invalid sequences kept in
}
} // namespace BannerFuzz
