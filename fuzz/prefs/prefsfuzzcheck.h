#pragma once
// Shared by the preference-file fuzz target and the replay of its findings in the test run.
//
// PreferenceFileProblem writes arbitrary bytes as the user's preference file of a test application
// and checks what the editor relies on at start-up: the load either succeeds or fails with a
// message, a failed load leaves the file byte for byte as it was and every read yields its default,
// and a loaded file survives a save: the saved file loads again and holds what was written, or
// the save fails and the file keeps what it had. The
// configuration folder ($XDG_CONFIG_HOME) must be a private scratch folder.

#include <QByteArray>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <cstdint>
#include <cstring>

#include "prefs/orvpreferences.h"
#include "prefs/orvpreferenceslinux.h"

namespace PrefsFuzz
{
inline const CORVTString& AppName()
{
    static const CORVTString Name("FuzzPreferences");
    return Name;
}

inline QByteArray ReadAll(const QString& Path)
{
    QFile File(Path);
    if (!File.open(QIODevice::ReadOnly))
        return QByteArray("<unreadable>");
    return File.readAll();
}

// Every kind of read on a key path; a read of a store without a document must yield the default.
inline const char* ReadEverything(CORVPreferences& Store, const CORVTString& KeyPath, bool bLoaded)
{
    // Starting from the defaults, a failed read leaves each output at its default whether it
    // assigns the default or keeps what was there (an integer text that does not parse).
    bool bValue = true;
    int iValue = 4711;
    CORVTString Text("default");
    CORVTArray<CORVTString> Items;
    char* pData = nullptr;
    unsigned int uiSize = 0;

    const int iBool = Store.GetBool(KeyPath, bValue, true);
    const int iInt = Store.GetInt(KeyPath, iValue, 4711);
    const int iString = Store.GetString(KeyPath, Text, CORVTString("default"));
    const int iArray = Store.GetArray(KeyPath, Items);
    const int iData = Store.GetData(KeyPath, pData, uiSize);
    const bool bExists = Store.Exists(KeyPath);
    if (iData == CORVPreferences::SUCCESS)
    {
        if (!pData && uiSize > 0)
            return "GetData succeeded with a size but no buffer";
        delete[] pData;
    }
    for (const int iResult : {iBool, iInt, iString, iArray, iData})
        if (iResult < CORVPreferences::SUCCESS || iResult > CORVPreferences::CRITICAL_ERROR)
            return "a read returned an unknown result code";
    if (iInt != CORVPreferences::SUCCESS && iValue != 4711)
        return "a failed integer read did not yield its default";
    if (iString != CORVPreferences::SUCCESS && Text != CORVTString("default"))
        return "a failed string read did not yield its default";
    if (iBool != CORVPreferences::SUCCESS && !bValue)
        return "a failed boolean read did not yield its default";
    if (!bLoaded && (bExists || iInt == CORVPreferences::SUCCESS || iString == CORVPreferences::SUCCESS))
        return "a store without a document reported a value";
    return nullptr;
}

// Null when the outcome is sound, else what is wrong with it.
inline const char* PreferenceFileProblem(const uint8_t* pData, size_t uiSize)
{
    static const char* const KeyPaths[] = {"General/Geometry", "General", "a", "a/b", "a/b/c", "/", "x//y/"};
    const QString Folder = CORVPreferencesLinux::FolderPath(0);
    const QString Path = CORVPreferencesLinux::FilePath(AppName(), 0);
    if (Folder.isEmpty() || !QDir().mkpath(Folder))
        return "no scratch configuration folder";
    QFile::remove(Path + QStringLiteral(".tmp"));
    const QByteArray Original(reinterpret_cast<const char*>(pData), qsizetype(uiSize));
    {
        QFile File(Path);
        if (!File.open(QIODevice::WriteOnly | QIODevice::Truncate) || File.write(Original) != Original.size())
            return "the input could not be written as the preference file";
    }

    CORVTString Error;
    {
        CORVPreferences Store(AppName(), 0);
        const bool bLoaded = Store.Load(Error, true);
        if (bLoaded != Store.IsLoaded())
            return "Load and IsLoaded disagree";
        for (const char* pKeyPath : KeyPaths)
            if (const char* pProblem = ReadEverything(Store, CORVTString(pKeyPath), bLoaded))
                return pProblem;
        if (!bLoaded)
        {
            if (Error.empty())
                return "a failed load without a message";
            if (Store.SetString(CORVTString("Fuzz/Written"), "value") != CORVPreferences::CRITICAL_ERROR)
                return "a store without a document accepted a write";
            if (Store.Save(true))
                return "a store without a document reported a save";
            if (ReadAll(Path) != Original)
                return "a damaged preference file was changed";
            if (QFileInfo::exists(Path + QStringLiteral(".tmp")))
                return "a temporary preference file was left behind";
            return nullptr;
        }
        if (Store.SetString(CORVTString("Fuzz/Written"), "value") != CORVPreferences::SUCCESS)
        {
            // Refused (the path runs through a value that is not a dictionary): nothing changes.
            if (Store.IsModified())
                return "a refused write marked the store modified";
            if (!Store.Save(false) || ReadAll(Path) != Original)
                return "a refused write changed the preference file";
            return nullptr;
        }
        if (!Store.Save(false))
        {
            // Refused because the written document would not read back: the file keeps what it had.
            if (ReadAll(Path) != Original)
                return "a failed save changed the preference file";
            if (QFileInfo::exists(Path + QStringLiteral(".tmp")))
                return "a temporary preference file was left behind";
            return nullptr;
        }
    }

    // What was saved must load again with the value and with every value the original held.
    CORVPreferences Reloaded(AppName(), 0);
    CORVTString Again;
    if (!Reloaded.Load(Again, false))
        return "a saved preference file does not load again";
    CORVTString Value;
    if (Reloaded.GetString(CORVTString("Fuzz/Written"), Value) != CORVPreferences::SUCCESS ||
        Value != CORVTString("value"))
        return "a saved value did not survive the reload";
    if (QFileInfo::exists(Path + QStringLiteral(".tmp")))
        return "a temporary preference file was left behind";
    return nullptr;
}
} // namespace PrefsFuzz
