#pragma once
// Whole-file reads and writes for tests: a file that cannot be read gives empty contents, so the
// comparison that follows shows what is missing.

#include <QByteArray>
#include <QFile>
#include <QString>

namespace TestFiles
{
inline QByteArray ReadBytes(const QString& Path)
{
    QFile File(Path);
    return File.open(QIODevice::ReadOnly) ? File.readAll() : QByteArray();
}

inline QString ReadUtf8(const QString& Path)
{
    return QString::fromUtf8(ReadBytes(Path));
}

// Replaces the file's contents; false when it cannot be opened or not every byte is written.
inline bool WriteBytes(const QString& Path, const QByteArray& Bytes)
{
    QFile File(Path);
    return File.open(QIODevice::WriteOnly | QIODevice::Truncate) && File.write(Bytes) == Bytes.size();
}
} // namespace TestFiles
