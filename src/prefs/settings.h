#pragma once
// The editor's settings records and the keys of the preference file.
//
// Each record has one owner (CGUIController: SGeneral; CShaderEditController: SEditor, SCompiler)
// that reads it once when it is created (LoadGeneral, LoadCompiler then LoadEditor) and changes it
// only through a setter taking a whole record and a mask of the fields to take over. The Save*
// functions here are the body of those setters: they write exactly the masked fields, in the fixed
// order below, take them over into the owner's record and save the file. The owner then emits its
// change signal with its complete record. Failed writes and saves are not reported.
//
// Colours are stored as the QRgb value written as a signed decimal integer (RGB 255, 0, 0 is
// "-65536"); when read, the alpha byte is ignored and the colour is fully opaque.

#include <QColor>
#include <QMetaType>
#include <QStringList>
#include <QTextCharFormat>

#include <functional>

#include "core/orvtstring.h"

class CORVPreferences;

namespace Settings
{
// The application name and scope of the editor's own preference file.
inline constexpr const char* ApplicationName = "ORVShaderEditor";
inline constexpr int ApplicationScope = 0;

namespace Keys
{
inline constexpr const char* OpenLastTabs = "General/OpenLastTabs";
inline constexpr const char* CompileOutputPath = "General/CompileOutputPath";
inline constexpr const char* CustomCommand = "General/CustomCommand";
inline constexpr const char* LastDirectory = "General/LastDirectory";
inline constexpr const char* Geometry = "General/Geometry";         // data: QWidget::saveGeometry
inline constexpr const char* State = "General/State";               // data: QMainWindow::saveState(0)
inline constexpr const char* LastOpenTabs = "General/LastOpenTabs"; // array of file paths

inline constexpr const char* TreatTabAsSpace = "Editor/TreatTabAsSpace";
inline constexpr const char* PerformCursorMatch = "Editor/PerformCursorMatch";
inline constexpr const char* HighlightFindResults = "Editor/HighlightFindResults";
inline constexpr const char* CloseTabsMiddleMouse = "Editor/CloseTabsMiddleMouse";
inline constexpr const char* TabSpaceSize = "Editor/TabSpaceSize";
inline constexpr const char* CursorMatchColour = "Editor/CursorMatchColour";
inline constexpr const char* FindResultColour = "Editor/FindResultColour";

inline constexpr const char* AutoCompile = "Compiler/AutoCompile";
inline constexpr const char* ShouldFormat = "Output/ShouldFormat";
inline constexpr const char* GLSLESPath = "Compiler/GLSLES";
inline constexpr const char* TempDirectory = "Compiler/TempDirectory";
inline constexpr const char* WarningFormat = "Output/Warning";
inline constexpr const char* ErrorFormat = "Output/Error";
inline constexpr const char* CompilerSelection = "Compiler/CompilerSelection";
inline constexpr const char* TimeLimit = "Compiler/TimeLimit";     // integer, seconds, default 60
inline constexpr const char* MemoryLimit = "Compiler/MemoryLimit"; // integer, MiB, default 2048
// array of strings, absolute folder paths searched for #include after the document's own folder
inline constexpr const char* IncludeFolders = "Compiler/IncludeFolders";
// bool, default false (kept as no key): compare every GPU model after each background compile
inline constexpr const char* CompareModels = "Compiler/CompareModels";

inline constexpr const char* FontFace = "Editor/FontFace"; // string, default "Courier"
inline constexpr const char* FontSize = "Editor/FontSize"; // integer, default 12
// "Colours/" + element name + "/Foreground", "/Background" (integer), "/Bold", "/Underline" (bool)
inline constexpr const char* ColoursGroup = "Colours/";
inline constexpr const char* RecentFilesGroup = "Open";              // the recent files' group ...
inline constexpr const char* RecentFilesName = "Recent files";       // ... and name: "Open/Recent files"
inline constexpr const char* OpenDocsGroup = "OpenDocs/";            // + document name: string
inline constexpr const char* ShowSplashSuffix = "/About/ShowSplash"; // window title + suffix, default true
inline constexpr const char* CheckForUpdates = "Updater/CheckForUpdates";
inline constexpr const char* UpdaterPath = "Updater/Path";
} // namespace Keys

struct SGeneral
{
    SGeneral(); // the defaults: CompileOutputPath is the home folder

    bool bOpenLastTabs;
    CORVTString CompileOutputPath;
    CORVTString CustomCommand;
    CORVTString LastDirectory;
};

enum EGeneralMask : unsigned int
{
    eGeneralOpenLastTabs = 1,
    eGeneralCompileOutputPath = 2,
    eGeneralCustomCommand = 4,
    eGeneralLastDirectory = 8,
    eGeneralAll = 15
};

struct SEditor
{
    SEditor(); // the defaults

    bool bTreatTabAsSpace;
    bool bPerformCursorMatch;
    bool bHighlightFindResults;
    bool bCloseTabsMiddleMouse;
    int TabSpaceSize;
    QColor CursorMatchColour;
    QColor FindResultColour;
};

enum EEditorMask : unsigned int
{
    eEditorTreatTabAsSpace = 1,
    eEditorTabSpaceSize = 2,
    eEditorPerformCursorMatch = 4,
    eEditorCursorMatchColour = 8,
    eEditorHighlightFindResults = 16,
    eEditorFindResultColour = 32,
    eEditorCloseTabsMiddleMouse = 64,
    eEditorAll = 127
};

struct SCompiler
{
    SCompiler(); // the defaults: TempDirectory is the system temporary folder with a trailing "/"

    bool bAutoCompile;
    bool bShouldFormat;
    CORVTString GLSLESPath;
    CORVTString TempDirectory;
    QTextCharFormat WarningFormat; // only the foreground colour is stored
    QTextCharFormat ErrorFormat;   // only the foreground colour is stored
    int CompilerSelection;
    // Every compile (background, dialog, orvcheck) is stopped after this long or above this much
    // resident memory, and its log says which limit it met.
    int TimeLimitSeconds;
    int MemoryLimitMiB;
    // Folders searched for included files, in order, after the document's own folder.
    QStringList IncludeFolders;
    // After each background result the document is compiled for every GPU model of the catalogue
    // as well, for the Profile dock's comparison; off, the comparison runs only when asked for.
    bool bCompareModels;
};

inline constexpr int DefaultTimeLimitSeconds = 60;
inline constexpr int DefaultMemoryLimitMiB = 2048;
// Stored values outside these ranges (or not numbers) read as the defaults.
inline constexpr int MinTimeLimitSeconds = 1;
inline constexpr int MaxTimeLimitSeconds = 24 * 60 * 60;
inline constexpr int MinMemoryLimitMiB = 16;
inline constexpr int MaxMemoryLimitMiB = 1024 * 1024;

enum ECompilerMask : unsigned int
{
    eCompilerAutoCompile = 1,
    eCompilerGLSLESPath = 2,
    // 4 has no field
    eCompilerTempDirectory = 8,
    eCompilerWarningFormat = 16,
    eCompilerErrorFormat = 32,
    eCompilerShouldFormat = 64,
    eCompilerSelection = 128,
    eCompilerTimeLimit = 256,
    eCompilerMemoryLimit = 512,
    eCompilerIncludeFolders = 1024,
    eCompilerCompareModels = 2048,
    eCompilerAll = 4091
};

// The sentence for the window, once per process, when the preference file could not be read (or
// only in part) and defaults are in use; empty otherwise and on every later call. The window shows
// it in its status bar or a notice after it has been created (the controllers have loaded then).
QString TakeStartupNotice();

// Defaults that are not plain constants.
CORVTString DefaultCompileOutputPath(); // QDir::homePath with native separators, UTF-8
CORVTString DefaultTempDirectory();     // QDir::tempPath with a trailing separator, UTF-8
QColor DefaultCursorMatchColour();      // RGB 196, 255, 255
QColor DefaultFindResultColour();       // RGB 255, 255, 128
QColor DefaultWarningColour();          // RGB 226, 90, 0
QColor DefaultErrorColour();            // RGB 255, 0, 0

// The colour encoding of the preference file.
int ColourToInt(const QColor& Colour);
QColor ColourFromInt(int iValue);
QTextCharFormat ForegroundFormat(const QColor& Colour);

// Read a record; absent, mistyped or unparsable values give the defaults. A store that failed to
// load gives all defaults.
SGeneral LoadGeneral(CORVPreferences& Preferences);
SEditor LoadEditor(CORVPreferences& Preferences);
SCompiler LoadCompiler(CORVPreferences& Preferences);

// Write the fields of New whose bits are set in uiMask, in the order of the owner's setter, copy
// them into Current and save the file (Save(false)); returns the result of the save.
// General order: 1, 2, 4, 8. Editor order: 1, 2, 4, 16, 8, 32, 64.
bool SaveGeneral(CORVPreferences& Preferences, const SGeneral& New, unsigned int uiMask, SGeneral& Current);
bool SaveEditor(CORVPreferences& Preferences, const SEditor& New, unsigned int uiMask, SEditor& Current);
// Compiler order: 64, 32, 16, 2, 8, 1, 128, 256, 512, 1024. RefreshCompilerFlags, when given, is called right after
// the custom compiler path (bit 2) and after the compiler selection (bit 128) were taken over, for
// the controller to refresh its supported compiler flags from Current.
bool SaveCompiler(CORVPreferences& Preferences, const SCompiler& New, unsigned int uiMask, SCompiler& Current,
                  const std::function<void()>& RefreshCompilerFlags = {});
} // namespace Settings

Q_DECLARE_METATYPE(Settings::SGeneral)
Q_DECLARE_METATYPE(Settings::SEditor)
Q_DECLARE_METATYPE(Settings::SCompiler)
