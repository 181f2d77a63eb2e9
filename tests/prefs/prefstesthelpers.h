#pragma once
// Small helpers shared by the preference tests: the file behind an application name, whole-file
// writes into a folder that may not exist yet, and a fresh start without any preference file.

#include <QByteArray>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QString>
#include <QStringList>
#include <QTemporaryDir>
#include <QtGlobal>

#include "core/orvtarray.h"
#include "core/orvtstring.h"
#include "prefs/orvpreferenceslinux.h"
#include "testfiles.h"

namespace PrefsTest
{
// Points XDG_CONFIG_HOME at a folder of its own for the life of the object, so that a test run
// by hand outside CTest never reads or writes the real configuration folder either.
class CPrivateConfigHome
{
public:
    CPrivateConfigHome() : m_Folder(QDir::tempPath() + QStringLiteral("/orv-prefs-test-XXXXXX"))
    {
        m_Saved = qgetenv("XDG_CONFIG_HOME");
        qputenv("XDG_CONFIG_HOME", QFile::encodeName(m_Folder.path()));
    }
    ~CPrivateConfigHome() { qputenv("XDG_CONFIG_HOME", m_Saved); }
    bool IsValid() const { return m_Folder.isValid(); }

private:
    QTemporaryDir m_Folder;
    QByteArray m_Saved;
};

inline QString FileOf(const char* pAppName)
{
    return CORVPreferencesLinux::FilePath(CORVTString(pAppName), 0);
}

// Writes the whole file, creating its folder first.
inline bool WriteAll(const QString& Path, const QByteArray& Bytes)
{
    QDir().mkpath(QFileInfo(Path).absolutePath());
    return TestFiles::WriteBytes(Path, Bytes);
}

// Removes the whole "Quennel" folder (and anything a test put in its place).
inline void RemoveAllPreferences()
{
    const QString Folder = CORVPreferencesLinux::FolderPath(0);
    QFileInfo Info(Folder);
    if (Info.isDir())
        QDir(Folder).removeRecursively();
    else if (Info.exists() || Info.isSymLink())
        QFile::remove(Folder);
}

// Texts of the store as Qt strings, for comparisons that print readably.
inline QString Str(const CORVTString& Text)
{
    return QString::fromUtf8(Text.c_str(), Text.size());
}

inline QStringList Items(const CORVTArray<CORVTString>& Array)
{
    QStringList List;
    for (uint32_t i = 0; i < Array.size(); ++i)
        List << Str(Array[i]);
    return List;
}

// A property list with the given body inside the root dictionary, one line per part.
inline QByteArray Plist(const QByteArray& Body)
{
    return QByteArray("<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n<plist version=\"1.0\">\n<dict>\n") + Body +
           QByteArray("\n</dict>\n</plist>\n");
}
} // namespace PrefsTest
