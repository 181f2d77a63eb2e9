#pragma once
// What the editor knows about the offline compiler executables: the GPU models that can be chosen
// and where their compilers live, the switches tied to the compile flags with the one function that
// builds a compiler command line, and the probe that reads a compiler's banner for its core
// revision, version and the options it accepts. Everything here is stateless apart from the option
// map and may be called from the GUI thread and from the compile worker thread.

#include <QString>
#include <QStringList>
#include <cstdint>
#include <map>

#include "core/orvtarray.h"
#include "core/orvtstring.h"

struct SCompilerSpecifier
{
    CORVTString Executable; // base name of the compiler beside the editor, without a suffix
    QString DisplayName;    // the GPU model as the user sees it
};

struct SCompileOption
{
    uint32_t Flag;
    CORVTString Name; // written on a command line as " -" + Name
};

// The compiler selection value that picks the user's own compiler path.
constexpr int kCustomCompilerIndex = 4;
constexpr int kCompilerCatalogueSize = 4;

// The four catalogue rows, index 0 to 3.
const CORVTArray<SCompilerSpecifier>& GetCompilerCatalogue();

// The six switches in flag order.
const CORVTArray<SCompileOption>& GetCompileOptions();

// Flag to switch name, iterated in ascending flag order (the order of switches on every command line).
const std::map<uint32_t, CORVTString>& GetCompileOptionMap();

// The compiler of catalogue row iIndex beside the running program; empty for any other index.
CORVTString GetDefaultCompilerPath(int iIndex);

// The compiler path a selection stands for: a catalogue row's default path, the custom path for
// kCustomCompilerIndex, empty for anything else.
CORVTString CompilerPathForSelection(int iSelection, const CORVTString& CustomPath);

// Quoted compiler, quoted input, quoted output base (each left out when empty; a quote inside a
// path is written as three, which the runner's splitting reads back as one), then " -name" for
// every set flag in ascending order. With bMultiLine the pieces are separated by line feeds for display.
CORVTString BuildCommandLine(const CORVTString& CompilerPath, const CORVTString& InputPath,
                             const CORVTString& OutputBase, uint32_t uiFlags, bool bMultiLine);

// Runs the compiler at Path without arguments (bounded by a few seconds) and reads its banner.
// False, with the outputs untouched, when no file exists there or it cannot be run to its end;
// otherwise the result of ParseCompilerBanner.
bool ProbeCompiler(const QString& Path, QString& CoreRevision, QString& Version, CORVTArray<QString>& Options);

// Reads the core revision and version ("Unknown" when no banner form matches) and appends the
// option names that follow the option header. False when there is no option header.
bool ParseCompilerBanner(const QString& Banner, QString& CoreRevision, QString& Version, CORVTArray<QString>& Options);

// The probeable options a compiler offers, as compile flags: eCompileFlagProfile, eCompileFlagPerfSim
// and eCompileFlagDisasm for each whose switch name the option list holds exactly.
uint32_t SupportedCompileFlags(const CORVTArray<QString>& Options);

// Whether a compiler's option list offers "-I DIR" (listed as "I" or "-I"), so that include
// folders may be passed to it.
bool OffersIncludeOption(const CORVTArray<QString>& Options);

// The folders an #include of a document is looked for in, in order: the document's own folder
// (when it has a path) and then the configured folders, each absolute, without repeats.
QStringList IncludeSearchFolders(const QString& DocumentPath, const QStringList& Folders);

// " -I \"DIR\"" for every folder, in order, each quoted as BuildCommandLine quotes paths; empty
// for no folders. With bMultiLine every option starts a line of its own.
CORVTString BuildIncludeOptions(const QStringList& Folders, bool bMultiLine = false);

// The file an #include named as written stands for: an absolute path as it is, otherwise the first
// folder of SearchFolders holding it; the canonical path of an existing regular file, empty when
// none holds it.
QString ResolveIncludedFile(const QString& AsWritten, const QStringList& SearchFolders);

// How long a probe waits for a compiler before it kills it and fails.
constexpr int kProbeTimeoutMs = 3000;
