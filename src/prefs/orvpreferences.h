#pragma once
// CORVPreferences: named, typed values in one XML property-list file per application name and scope.
// Values are addressed by "/"-separated key paths ("General/Geometry"): every component but the last
// names a nested dictionary. Each component that persists settings keeps its own object over the
// same file; the objects notice each other's saves through the file's change stamp, and an object
// with unsaved changes never reloads (the last save wins for the whole file).
//
// Reads and writes return the result codes below and never throw. Writes change only the document
// in memory: the caller calls Save(false) after its writes. A file that cannot be loaded leaves the
// object without a document, so every read yields its default and every write fails with
// CRITICAL_ERROR; the damaged file itself is left as it is. A file whose markup would not read back
// after a save counts as damaged, and texts that are not UTF-8 are never written, so every file
// the store saves loads again.
//
// A file that loads only in part (the parser stopped early, at a NUL byte for one, and what it had
// read so far was a valid document) is taken as far as it reads, and its bytes are kept: before
// the first save writes over it, they are copied to "<file>.damaged" beside it (".damaged.1",
// ".damaged.2", ... when an older, different copy is there; an identical copy is not made twice).
// A save whose copy cannot be written fails. Both kinds of damage are reported on the "orv.prefs"
// logging category and once per process as a sentence for the user (TakeLoadNotice).
// Saves go through the atomic writer: a symbolic link to the file stays a link.
#include "core/orvtarray.h"
#include "core/orvthash.h"
#include "core/orvtstring.h"

#include <QString>
#include <string>

class TiXmlDocument;
class TiXmlElement;
class CORVPreferencesImpl;

class CORVPreferences
{
public:
    enum EResult : int
    {
        SUCCESS = 0,        // success
        NO_VALUE = 1,       // the key path is not present, or the value element holds no text
        INVALID_KEY = 2,    // the key path is empty or not UTF-8 (writes only)
        INCORRECT_TYPE = 3, // another element type is stored, the text does not parse as the type,
                            // or a text to write is not UTF-8
        CRITICAL_ERROR = 4  // no document, a failed reload, an element that could not be made, base64
    };

    // iScope 0: the user's own file; 1: the all-users file.
    CORVPreferences(const CORVTString& AppName, int iScope);
    ~CORVPreferences(); // unsaved changes are lost
    CORVPreferences(const CORVPreferences&) = delete;
    CORVPreferences& operator=(const CORVPreferences&) = delete;

    // Loads (and, when missing, first creates) the file. Messages are appended to Error. With bWatch,
    // later reads and writes reload the file when another object saved it.
    bool Load(CORVTString& Error, bool bWatch);
    // Writes the document when it was modified (always with bForce) through a temporary file that
    // replaces the real one. On failure the real file is untouched and the object stays modified;
    // a document whose markup would not read back as it is fails too.
    bool Save(bool bForce);

    bool Exists(const CORVTString& KeyPath);
    int Remove(const CORVTString& KeyPath);

    int GetBool(const CORVTString& KeyPath, bool& bValue);
    int GetBool(const CORVTString& KeyPath, bool& bValue, bool bDefault);
    int GetInt(const CORVTString& KeyPath, int& iValue);
    int GetInt(const CORVTString& KeyPath, int& iValue, int iDefault);
    int GetString(const CORVTString& KeyPath, CORVTString& Value);
    int GetString(const CORVTString& KeyPath, CORVTString& Value, const CORVTString& Default);
    // Items are appended to Values.
    int GetArray(const CORVTString& KeyPath, CORVTArray<CORVTString>& Values);
    // On success pData is a buffer from new[] that the caller deletes with delete[].
    int GetData(const CORVTString& KeyPath, char*& pData, unsigned int& uiSize);

    int SetBool(const CORVTString& KeyPath, bool bValue);
    int SetInt(const CORVTString& KeyPath, int iValue);
    int SetString(const CORVTString& KeyPath, const CORVTString& Value);
    int SetString(const CORVTString& KeyPath, const char* pValue);
    int SetArray(const CORVTString& KeyPath, const CORVTArray<CORVTString>& Values);
    int SetData(const CORVTString& KeyPath, const char* pData, unsigned int uiSize);

    bool IsLoaded() const { return m_pDocument != nullptr; }
    // The loaded document came from a file that was read only in part; see above.
    bool IsDamaged() const { return m_bDamaged; }

    // The sentence telling the user that a preference file could not be read (or only in part)
    // and defaults are in use, the first time it is asked for after such a load in this process;
    // empty otherwise. Each damaged file is told about once per process.
    static QString TakeLoadNotice();
    bool IsModified() const { return m_bModified; }

    // The components of a key path: a leading and a trailing "/" are dropped, empty components
    // are skipped except the last, which is always kept.
    static CORVTArray<CORVTString> SplitKeyPath(const CORVTString& KeyPath);

    // Files nested deeper than this are refused before they reach the XML parser, whose recursion
    // would otherwise exhaust the stack.
    static constexpr int MaxNestingDepth = 256;

private:
    struct SLookup;
    bool Lookup(const CORVTArray<CORVTString>& Components, SLookup& Found) const;
    TiXmlElement* CreateKeyPath(const CORVTArray<CORVTString>& Components, int iTypeCode);
    bool ReloadIfChanged();
    int ReadText(const CORVTString& KeyPath, const char* pElementName, CORVTString& Value);
    int PrepareWrite(const CORVTString& KeyPath, int iTypeCode, TiXmlElement*& pValue);
    int WriteText(const CORVTString& KeyPath, int iTypeCode, const char* pText);
    int RemoveAtDepth(const CORVTString& KeyPath, int iDepth);
    bool KeepDamagedCopy();

    TiXmlDocument* m_pDocument;
    CORVPreferencesImpl* m_pImpl;
    CORVTString m_AppName;
    CORVTHash m_Stamp;
    bool m_bWatch;
    bool m_bModified;
    bool m_bDamaged;
    std::string m_DamagedBytes; // the file as it was read, while m_bDamaged
    int m_iScope;
};
