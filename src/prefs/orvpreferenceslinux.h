#pragma once
// CORVPreferencesImpl for Linux: the per-user file lives in $XDG_CONFIG_HOME/Quennel (~/.config),
// the all-users file in the first system configuration folder (/etc/xdg)/Quennel. A save writes
// "<file>.tmp" and renames it over the real file in one step, so a preference file always exists.

#include <QString>

#include "prefs/orvpreferencesimpl.h"

class CORVPreferencesLinux : public CORVPreferencesImpl
{
public:
    SPreferenceFile* OpenFile(const CORVTString& AppName, unsigned int uiMode, int iScope, bool bUseTemporary) override;
    bool CloseFile(SPreferenceFile* pHandle, bool bCommit) override;
    bool GetFileStamp(const CORVTString& AppName, int iScope, CORVTHash& Stamp) override;

    // The folder ("…/Quennel") and the file path for an application name and scope; empty when the
    // configuration folder cannot be determined.
    static QString FolderPath(int iScope);
    static QString FilePath(const CORVTString& AppName, int iScope);
};
