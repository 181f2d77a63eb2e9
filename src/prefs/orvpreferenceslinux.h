#pragma once
// CORVPreferencesImpl for Linux: the per-user file lives in $XDG_CONFIG_HOME/Quennel (~/.config),
// the all-users file in the first system configuration folder (/etc/xdg)/Quennel. A save goes
// through the atomic writer (core/wholefile.h): a temporary sibling renamed over the real file (or
// over a link's target) in one step, so a preference file always exists and a link stays a link.

#include <QString>

#include "prefs/orvpreferencesimpl.h"

class CORVPreferencesLinux : public CORVPreferencesImpl
{
public:
    SPreferenceFile* OpenFile(const CORVTString& AppName, unsigned int uiMode, int iScope, bool bUseTemporary) override;
    bool CloseFile(SPreferenceFile* pHandle, bool bCommit) override;
    bool ReplaceFile(const CORVTString& AppName, int iScope, const std::string& Bytes, CORVTString& Error) override;
    std::string FileName(const CORVTString& AppName, int iScope) override;
    bool GetFileStamp(const CORVTString& AppName, int iScope, CORVTHash& Stamp) override;

    // The folder ("…/Quennel") and the file path for an application name and scope; empty when the
    // configuration folder cannot be determined.
    static QString FolderPath(int iScope);
    static QString FilePath(const CORVTString& AppName, int iScope);
};
