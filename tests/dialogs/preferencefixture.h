#pragma once
// The editor's preference file in the test's private home, and a way to seed it before the
// settings owners first read it.

#include <QDir>
#include <QFile>
#include <QObject>
#include <QStandardPaths>
#include <functional>
#include <memory>

#include "prefs/orvpreferences.h"
#include "prefs/settings.h"

inline QString PreferenceFilePath()
{
    return QStandardPaths::writableLocation(QStandardPaths::GenericConfigLocation) +
           QStringLiteral("/Quennel/ORVShaderEditor.plist");
}

inline QByteArray PreferenceFileBytes()
{
    QFile File(PreferenceFilePath());
    return File.open(QIODevice::ReadOnly) ? File.readAll() : QByteArray();
}

// Opens the file with a store of its own, lets Write fill it and saves it; false on any failure.
inline bool SeedPreferences(const std::function<void(CORVPreferences&)>& Write)
{
    CORVPreferences Preferences(Settings::ApplicationName, Settings::ApplicationScope);
    CORVTString Error;
    if (!Preferences.Load(Error, false))
        return false;
    Write(Preferences);
    return Preferences.Save(true);
}

// A fresh store over the file as it is on disk now, for checking what was written.
inline std::unique_ptr<CORVPreferences> ReadPreferences()
{
    auto pPreferences = std::make_unique<CORVPreferences>(Settings::ApplicationName, Settings::ApplicationScope);
    CORVTString Error;
    pPreferences->Load(Error, false);
    return pPreferences;
}

// A named child of a dialog or page; a missing one ends the test at once with its name, since
// every check after it would be about the wrong widget.
template <typename T>
T* Find(QObject* pParent, const char* pName)
{
    T* pChild = pParent->findChild<T*>(QString::fromLatin1(pName));
    if (!pChild)
        qFatal("no child %s", pName);
    return pChild;
}

// The scripted stand-in compiler the tests build.
inline QString ScriptedCompilerPath()
{
    return qEnvironmentVariable("ORV_TEST_BIN_DIR") + QStringLiteral("/orv_scriptedcompiler");
}
