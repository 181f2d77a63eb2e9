#pragma once
// The file-system side of the preference store: where the file of an application name and scope
// lives, opening it for reading (creating it from the empty template when it is missing) or for
// writing through a temporary file, committing that file, replacing it whole, and the change stamp by which store
// objects notice that another one saved the file.

#include <cstdio>
#include <string>

#include "core/orvthash.h"
#include "core/orvtstring.h"

// The handle OpenFile returns. The path is always the real preference file, also while the stream
// is the temporary file beside it.
struct SPreferenceFile
{
    FILE* pFile = nullptr;
    std::string Path;
    bool bTemporary = false; // the stream is "<Path>.tmp"
};

class CORVPreferencesImpl
{
public:
    // uiMode 0 opens for reading, any other mode for writing (into "<file>.tmp" when bUseTemporary).
    // Returns a new handle, or null when no folder could be determined.
    virtual SPreferenceFile* OpenFile(const CORVTString& AppName, unsigned int uiMode, int iScope,
                                      bool bUseTemporary) = 0;
    // Closes the stream and deletes the handle. With bCommit the temporary file replaces the real one;
    // the result tells whether the stream closed cleanly and, with bCommit, the replacement happened.
    virtual bool CloseFile(SPreferenceFile* pHandle, bool bCommit) = 0;
    // Replaces the whole file with Bytes atomically, through a symbolic link to its target; on
    // failure the file is as it was and a message is appended to Error.
    virtual bool ReplaceFile(const CORVTString& AppName, int iScope, const std::string& Bytes, CORVTString& Error) = 0;
    // The path of the file in the local 8-bit encoding; empty when no folder could be determined.
    virtual std::string FileName(const CORVTString& AppName, int iScope) = 0;
    // True with the stamp of the file when it exists; false, Stamp untouched, otherwise.
    virtual bool GetFileStamp(const CORVTString& AppName, int iScope, CORVTHash& Stamp) = 0;
    virtual ~CORVPreferencesImpl() = default;
};
