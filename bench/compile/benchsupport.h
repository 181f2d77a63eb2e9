#pragma once
// What the compile benchmarks share: the median of a run's figures, and a throw-away settings and
// runtime folder so that a benchmark never reads or writes the user's own.

#include <QDir>
#include <QFile>
#include <QTemporaryDir>

#include <algorithm>
#include <vector>

inline double Median(std::vector<double> Values)
{
    std::sort(Values.begin(), Values.end());
    return Values.empty() ? 0.0 : Values[Values.size() / 2];
}

// Points XDG_CONFIG_HOME and XDG_RUNTIME_DIR (mode 0700) into Work; call before the application object.
inline void UseBenchHome(const QTemporaryDir& Work)
{
    qputenv("XDG_CONFIG_HOME", QFile::encodeName(Work.filePath(QStringLiteral("config"))));
    const QString Runtime = Work.filePath(QStringLiteral("runtime"));
    QDir().mkpath(Runtime);
    QFile::setPermissions(Runtime, QFile::ReadOwner | QFile::WriteOwner | QFile::ExeOwner);
    qputenv("XDG_RUNTIME_DIR", QFile::encodeName(Runtime));
}
