/*
 * Turns the key/value preference store into three plain records and back. A load starts from a
 * default-constructed record and overwrites its fields from the store. A save tests the mask bit
 * by bit, writes each chosen field to the store, copies it into the caller's Current record and
 * ends with one Save call. Colours pass through a pair of integer conversions, while limits,
 * include folders and the model comparison flag also deal with values stored as another type.
 * Nothing is kept here between calls: the store and the records belong to the caller.
 */
#include "prefs/settings.h"

#include "prefs/orvpreferences.h"

#include <QBrush>
#include <QDir>

namespace Settings
{
CORVTString DefaultCompileOutputPath()
{
    // The bytes stay in a local because both the pointer and the length are taken from them.
    const QByteArray Path = QDir::toNativeSeparators(QDir::homePath()).toUtf8();
    return CORVTString(Path.constData(), static_cast<uint32_t>(Path.size()));
}

CORVTString DefaultTempDirectory()
{
    QString Path = QDir::toNativeSeparators(QDir::tempPath());
    // "/tmp" becomes "/tmp/", while a path that already ends in a separator, such as the root,
    // gets no second one. A file name can then be appended directly.
    if (!Path.endsWith(QDir::separator()))
        Path += QDir::separator();
    const QByteArray Bytes = Path.toUtf8();
    return CORVTString(Bytes.constData(), static_cast<uint32_t>(Bytes.size()));
}

QColor DefaultCursorMatchColour()
{
    return QColor(196, 255, 255);
}
QColor DefaultFindResultColour()
{
    return QColor(255, 255, 128);
}
QColor DefaultWarningColour()
{
    return QColor(226, 90, 0);
}
QColor DefaultErrorColour()
{
    return QColor(255, 0, 0);
}

int ColourToInt(const QColor& Colour)
{
    // rgb() reports the alpha byte as 255 whatever the colour's own alpha, so the top bit is set
    // and the integer is negative: 255, 255, 128 is 0xFFFFFF80, stored as -128.
    return static_cast<int>(Colour.rgb());
}

QColor ColourFromInt(int iValue)
{
    // The cast brings back the same 32 bits, and the three-argument constructor sets full opacity.
    // Both 0 and -16777216 therefore decode to opaque black.
    const QRgb Rgb = static_cast<QRgb>(iValue);
    return QColor(qRed(Rgb), qGreen(Rgb), qBlue(Rgb));
}

QTextCharFormat ForegroundFormat(const QColor& Colour)
{
    QTextCharFormat Format;
    // Only the foreground is set, so the format carries no font, weight or background of its own.
    Format.setForeground(QBrush(Colour));
    return Format;
}

QString TakeStartupNotice()
{
    // The notice belongs to the store class rather than to one store object, so no CORVPreferences
    // instance is needed here.
    return CORVPreferences::TakeLoadNotice();
}

// The strings not listed here start default-constructed.
SGeneral::SGeneral() : bOpenLastTabs(false), CompileOutputPath(DefaultCompileOutputPath()) {}

// LoadEditor repeats these values as its fallbacks, for example 4 for the tab size, so a changed
// default has to be changed in both places.
SEditor::SEditor()
    : bTreatTabAsSpace(false), bPerformCursorMatch(true), bHighlightFindResults(true), bCloseTabsMiddleMouse(false),
      TabSpaceSize(4), CursorMatchColour(DefaultCursorMatchColour()), FindResultColour(DefaultFindResultColour())
{
}

// LoadCompiler repeats these defaults too. IncludeFolders starts empty, the state that
// WriteIncludeFolders expresses by having no key.
SCompiler::SCompiler()
    : bAutoCompile(true), bShouldFormat(true), TempDirectory(DefaultTempDirectory()),
      WarningFormat(ForegroundFormat(DefaultWarningColour())), ErrorFormat(ForegroundFormat(DefaultErrorColour())),
      CompilerSelection(0), TimeLimitSeconds(DefaultTimeLimitSeconds), MemoryLimitMiB(DefaultMemoryLimitMiB),
      bCompareModels(false)
{
}

namespace
{
// Colours are read into a temporary that starts as the default, so a stored text that does not
// parse (the store then leaves the output alone) still yields the default colour.
QColor ReadColour(CORVPreferences& Preferences, const char* pKey, const QColor& Default)
{
    // The default takes the same integer route as a stored colour, so either way the result is
    // opaque with 8 bits per channel.
    int iValue = ColourToInt(Default);
    Preferences.GetInt(pKey, iValue, ColourToInt(Default));
    return ColourFromInt(iValue);
}

// A stored limit that is missing, not a number or out of range gives the default.
int ReadLimit(CORVPreferences& Preferences, const char* pKey, int iMin, int iMax, int iDefault)
{
    int iValue = iDefault;
    // Both bounds are inclusive, and a value outside them is replaced by the default, not clamped.
    // For the time limit, 86400 is kept, while 0 and 86401 both give 60.
    if (Preferences.GetInt(pKey, iValue, iDefault) != CORVPreferences::SUCCESS || iValue < iMin || iValue > iMax)
        return iDefault;
    return iValue;
}

// A limit stored as another type would keep that type on a plain write and read as the default
// for ever; it is replaced instead.
void WriteLimit(CORVPreferences& Preferences, const char* pKey, int iValue)
{
    int iStored = 0;
    // Only the status matters here; the number read is dropped. With any other status the key is
    // left in place for SetInt to write.
    if (Preferences.GetInt(pKey, iStored) == CORVPreferences::INCORRECT_TYPE)
        Preferences.Remove(pKey);
    Preferences.SetInt(pKey, iValue);
}

// Folders are kept as absolute paths; a value of another type, or an entry that is empty or not
// an absolute path, is not a folder anybody chose and reads as nothing.
QStringList ReadIncludeFolders(CORVPreferences& Preferences)
{
    CORVTArray<CORVTString> Stored;
    if (Preferences.GetArray(Keys::IncludeFolders, Stored) != CORVPreferences::SUCCESS)
        return QStringList();
    QStringList Folders;
    for (uint32_t i = 0; i < Stored.size(); ++i)
    {
        const QString Folder = QString::fromUtf8(Stored[i].c_str(), qsizetype(Stored[i].size()));
        // The order is kept because it is the search order, and the first of several equal entries
        // wins. Stored "/a", "b", "", "/a", "/c" gives "/a", "/c". The comparison is on exact
        // text, so "/a" and "/a/" both stay.
        if (!Folder.isEmpty() && QDir::isAbsolutePath(Folder) && !Folders.contains(Folder))
            Folders.append(Folder);
    }
    return Folders;
}

void WriteIncludeFolders(CORVPreferences& Preferences, const QStringList& Folders)
{
    // No folders is the default, kept as no key, so a file that never had any stays as it was.
    if (Folders.isEmpty())
    {
        if (Preferences.Exists(Keys::IncludeFolders))
            Preferences.Remove(Keys::IncludeFolders);
        return;
    }
    // The list is written as given, in order; empty, relative and repeated entries are filtered
    // out when it is read.
    CORVTArray<CORVTString> Values;
    for (const QString& Folder : Folders)
    {
        const QByteArray Bytes = Folder.toUtf8();
        Values.Append(CORVTString(Bytes.constData(), uint32_t(Bytes.size())));
    }
    // A value stored as another type would refuse the array and keep reading as nothing.
    CORVTArray<CORVTString> Old;
    // The read serves only to learn the stored type, and it has to come before SetArray so that
    // the removal can clear the way.
    if (Preferences.GetArray(Keys::IncludeFolders, Old) == CORVPreferences::INCORRECT_TYPE)
        Preferences.Remove(Keys::IncludeFolders);
    Preferences.SetArray(Keys::IncludeFolders, Values);
}

QColor ForegroundOf(const QTextCharFormat& Format)
{
    // A format with no foreground set yields the default brush's black, so it would be stored as
    // -16777216.
    return Format.foreground().color();
}
} // namespace

SGeneral LoadGeneral(CORVPreferences& Preferences)
{
    // The statuses of the reads below are ignored. That works because the record already holds the
    // defaults, so a field the store leaves alone still has a usable value.
    SGeneral General;
    Preferences.GetBool(Keys::OpenLastTabs, General.bOpenLastTabs, false);
    Preferences.GetString(Keys::CompileOutputPath, General.CompileOutputPath, DefaultCompileOutputPath());
    Preferences.GetString(Keys::CustomCommand, General.CustomCommand);
    Preferences.GetString(Keys::LastDirectory, General.LastDirectory);
    return General;
}

SCompiler LoadCompiler(CORVPreferences& Preferences)
{
    SCompiler Compiler;
    Preferences.GetBool(Keys::AutoCompile, Compiler.bAutoCompile, true);
    Preferences.GetString(Keys::GLSLESPath, Compiler.GLSLESPath, CORVTString());
    Preferences.GetString(Keys::TempDirectory, Compiler.TempDirectory, DefaultTempDirectory());
    Preferences.GetInt(Keys::CompilerSelection, Compiler.CompilerSelection, 0);
    Preferences.GetBool(Keys::ShouldFormat, Compiler.bShouldFormat, true);
    // The store holds just an integer for each output colour, so the whole text format is rebuilt
    // around it.
    Compiler.WarningFormat = ForegroundFormat(ReadColour(Preferences, Keys::WarningFormat, DefaultWarningColour()));
    Compiler.ErrorFormat = ForegroundFormat(ReadColour(Preferences, Keys::ErrorFormat, DefaultErrorColour()));
    Compiler.TimeLimitSeconds =
        ReadLimit(Preferences, Keys::TimeLimit, MinTimeLimitSeconds, MaxTimeLimitSeconds, DefaultTimeLimitSeconds);
    Compiler.MemoryLimitMiB =
        ReadLimit(Preferences, Keys::MemoryLimit, MinMemoryLimitMiB, MaxMemoryLimitMiB, DefaultMemoryLimitMiB);
    // No fallback is passed, since an empty list is itself the default.
    Compiler.IncludeFolders = ReadIncludeFolders(Preferences);
    Preferences.GetBool(Keys::CompareModels, Compiler.bCompareModels, false);
    return Compiler;
}

SEditor LoadEditor(CORVPreferences& Preferences)
{
    SEditor Editor;
    Preferences.GetBool(Keys::PerformCursorMatch, Editor.bPerformCursorMatch, true);
    Preferences.GetBool(Keys::HighlightFindResults, Editor.bHighlightFindResults, true);
    Editor.FindResultColour = ReadColour(Preferences, Keys::FindResultColour, DefaultFindResultColour());
    Editor.CursorMatchColour = ReadColour(Preferences, Keys::CursorMatchColour, DefaultCursorMatchColour());
    Preferences.GetBool(Keys::TreatTabAsSpace, Editor.bTreatTabAsSpace, false);
    Preferences.GetInt(Keys::TabSpaceSize, Editor.TabSpaceSize, 4);
    Preferences.GetBool(Keys::CloseTabsMiddleMouse, Editor.bCloseTabsMiddleMouse, false);
    return Editor;
}

// Fields whose bit is clear keep their value in both the store and Current. A mask of 5 (1 + 4)
// touches only OpenLastTabs and CustomCommand.
bool SaveGeneral(CORVPreferences& Preferences, const SGeneral& New, unsigned int uiMask, SGeneral& Current)
{
    if (uiMask & eGeneralOpenLastTabs)
    {
        Preferences.SetBool(Keys::OpenLastTabs, New.bOpenLastTabs);
        Current.bOpenLastTabs = New.bOpenLastTabs;
    }
    if (uiMask & eGeneralCompileOutputPath)
    {
        Preferences.SetString(Keys::CompileOutputPath, New.CompileOutputPath);
        Current.CompileOutputPath = New.CompileOutputPath;
    }
    if (uiMask & eGeneralCustomCommand)
    {
        Preferences.SetString(Keys::CustomCommand, New.CustomCommand);
        Current.CustomCommand = New.CustomCommand;
    }
    if (uiMask & eGeneralLastDirectory)
    {
        Preferences.SetString(Keys::LastDirectory, New.LastDirectory);
        Current.LastDirectory = New.LastDirectory;
    }
    // Current has already changed by now and is not rolled back, so after a false result it can be
    // ahead of the file. A mask of 0 still reaches this call.
    return Preferences.Save(false);
}

bool SaveEditor(CORVPreferences& Preferences, const SEditor& New, unsigned int uiMask, SEditor& Current)
{
    if (uiMask & eEditorTreatTabAsSpace)
    {
        Preferences.SetBool(Keys::TreatTabAsSpace, New.bTreatTabAsSpace);
        Current.bTreatTabAsSpace = New.bTreatTabAsSpace;
    }
    if (uiMask & eEditorTabSpaceSize)
    {
        Preferences.SetInt(Keys::TabSpaceSize, New.TabSpaceSize);
        Current.TabSpaceSize = New.TabSpaceSize;
    }
    if (uiMask & eEditorPerformCursorMatch)
    {
        Preferences.SetBool(Keys::PerformCursorMatch, New.bPerformCursorMatch);
        Current.bPerformCursorMatch = New.bPerformCursorMatch;
    }
    // The order is not numeric: a mask of 24 writes this flag (16) first and the cursor match
    // colour (8) after it.
    if (uiMask & eEditorHighlightFindResults)
    {
        Preferences.SetBool(Keys::HighlightFindResults, New.bHighlightFindResults);
        Current.bHighlightFindResults = New.bHighlightFindResults;
    }
    if (uiMask & eEditorCursorMatchColour)
    {
        // The store gets the opaque integer while Current keeps the colour as given, so a
        // translucent colour turns opaque at the next load.
        Preferences.SetInt(Keys::CursorMatchColour, ColourToInt(New.CursorMatchColour));
        Current.CursorMatchColour = New.CursorMatchColour;
    }
    if (uiMask & eEditorFindResultColour)
    {
        Preferences.SetInt(Keys::FindResultColour, ColourToInt(New.FindResultColour));
        Current.FindResultColour = New.FindResultColour;
    }
    if (uiMask & eEditorCloseTabsMiddleMouse)
    {
        Preferences.SetBool(Keys::CloseTabsMiddleMouse, New.bCloseTabsMiddleMouse);
        Current.bCloseTabsMiddleMouse = New.bCloseTabsMiddleMouse;
    }
    return Preferences.Save(false);
}

// Bits without a branch here, such as 4, are ignored; eCompilerAll is 4095 less that bit, 4091.
bool SaveCompiler(CORVPreferences& Preferences, const SCompiler& New, unsigned int uiMask, SCompiler& Current,
                  const std::function<void()>& RefreshCompilerFlags)
{
    if (uiMask & eCompilerShouldFormat)
    {
        Preferences.SetBool(Keys::ShouldFormat, New.bShouldFormat);
        Current.bShouldFormat = New.bShouldFormat;
    }
    if (uiMask & eCompilerErrorFormat)
    {
        // Current takes the complete format but the store gets its foreground only, so other
        // properties last until the record is next loaded.
        Preferences.SetInt(Keys::ErrorFormat, ColourToInt(ForegroundOf(New.ErrorFormat)));
        Current.ErrorFormat = New.ErrorFormat;
    }
    if (uiMask & eCompilerWarningFormat)
    {
        Preferences.SetInt(Keys::WarningFormat, ColourToInt(ForegroundOf(New.WarningFormat)));
        Current.WarningFormat = New.WarningFormat;
    }
    if (uiMask & eCompilerGLSLESPath)
    {
        Preferences.SetString(Keys::GLSLESPath, New.GLSLESPath);
        Current.GLSLESPath = New.GLSLESPath;
        // The call must follow the assignment, because the callback reads Current. The test is
        // needed since calling an empty std::function throws.
        if (RefreshCompilerFlags)
            RefreshCompilerFlags();
    }
    if (uiMask & eCompilerTempDirectory)
    {
        Preferences.SetString(Keys::TempDirectory, New.TempDirectory);
        Current.TempDirectory = New.TempDirectory;
    }
    if (uiMask & eCompilerAutoCompile)
    {
        Preferences.SetBool(Keys::AutoCompile, New.bAutoCompile);
        Current.bAutoCompile = New.bAutoCompile;
    }
    if (uiMask & eCompilerSelection)
    {
        Preferences.SetInt(Keys::CompilerSelection, New.CompilerSelection);
        Current.CompilerSelection = New.CompilerSelection;
        // A mask with bits 2 and 128 (130) runs the callback twice. The first run still sees the
        // old selection, so this second one is needed to refresh with both new values.
        if (RefreshCompilerFlags)
            RefreshCompilerFlags();
    }
    if (uiMask & eCompilerTimeLimit)
    {
        WriteLimit(Preferences, Keys::TimeLimit, New.TimeLimitSeconds);
        Current.TimeLimitSeconds = New.TimeLimitSeconds;
    }
    if (uiMask & eCompilerMemoryLimit)
    {
        WriteLimit(Preferences, Keys::MemoryLimit, New.MemoryLimitMiB);
        Current.MemoryLimitMiB = New.MemoryLimitMiB;
    }
    if (uiMask & eCompilerIncludeFolders)
    {
        WriteIncludeFolders(Preferences, New.IncludeFolders);
        Current.IncludeFolders = New.IncludeFolders;
    }
    if (uiMask & eCompilerCompareModels)
    {
        // Off is the default, kept as no key, so a file that never had it stays as it was.
        bool bStored = false;
        // A value of another type would refuse the write and keep reading as off.
        if (Preferences.GetBool(Keys::CompareModels, bStored) == CORVPreferences::INCORRECT_TYPE)
            Preferences.Remove(Keys::CompareModels);
        // Only true is ever written; switching off removes the key that is left, if there is one.
        if (New.bCompareModels)
            Preferences.SetBool(Keys::CompareModels, true);
        else if (Preferences.Exists(Keys::CompareModels))
            Preferences.Remove(Keys::CompareModels);
        Current.bCompareModels = New.bCompareModels;
    }
    // The callbacks above have run before this save, so they cannot rely on the file being up to
    // date.
    return Preferences.Save(false);
}
} // namespace Settings
