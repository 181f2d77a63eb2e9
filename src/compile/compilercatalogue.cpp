/*
 * Turns a compiler selection into a program path, assembles the quoted command line for a run, and
 * learns from a program's own banner which switches it takes. Fixed tables drive this: the
 * catalogue maps an index to an executable name, and one list of switch names serves both for
 * writing command lines and for recognising options in a banner. ProbeCompiler runs a program and
 * hands its output to ParseCompilerBanner, whose option list is what SupportedCompileFlags and
 * OffersIncludeOption take. The include helpers order the search folders, write them as switches
 * and find included files in them. Apart from tables built on first use, no state is kept between
 * calls.
 */
#include "compile/compilercatalogue.h"

#include <QCoreApplication>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QRegularExpression>

#include "compile/commandrunner.h"
#include "compile/compileresult.h"

// The row order is the selection index that GetDefaultCompilerPath receives. That function checks
// the index against kCompilerCatalogueSize and not against this array, so the constant and the
// rows must change together.
const CORVTArray<SCompilerSpecifier>& GetCompilerCatalogue()
{
    // A local static is initialised once even when several threads make the first call, and the
    // returned reference stays valid afterwards.
    static const CORVTArray<SCompilerSpecifier> Catalogue = [] {
        CORVTArray<SCompilerSpecifier> Rows;
        Rows.Append({"glslcompiler_lark1", QStringLiteral("Orvane Lark 1")});
        Rows.Append({"glslcompiler_lark2", QStringLiteral("Orvane Lark 2")});
        Rows.Append({"glslcompiler_lark3", QStringLiteral("Orvane Lark 3")});
        Rows.Append({"glslcompiler_wren", QStringLiteral("Orvane Wren")});
        return Rows;
    }();
    return Catalogue;
}

// Names carry no dash: BuildCommandLine adds it, and SupportedCompileFlags compares the bare name
// with the captures of a banner.
const CORVTArray<SCompileOption>& GetCompileOptions()
{
    static const CORVTArray<SCompileOption> Options = [] {
        CORVTArray<SCompileOption> Rows;
        Rows.Append({eCompileFlagVertex, "v"});
        Rows.Append({eCompileFlagFragment, "f"});
        Rows.Append({eCompileFlagNoWarn, "nowarn"});
        Rows.Append({eCompileFlagProfile, "profile"});
        Rows.Append({eCompileFlagPerfSim, "perfsim"});
        Rows.Append({eCompileFlagDisasm, "disasm"});
        return Rows;
    }();
    return Options;
}

// Keyed by flag value, so BuildCommandLine writes switches in ascending flag order, whatever the
// order of the rows above.
const std::map<uint32_t, CORVTString>& GetCompileOptionMap()
{
    static const std::map<uint32_t, CORVTString> Map = [] {
        std::map<uint32_t, CORVTString> Rows;
        const CORVTArray<SCompileOption>& Options = GetCompileOptions();
        for (uint32_t i = 0; i < Options.size(); ++i)
            Rows.emplace(Options[i].Flag, Options[i].Name);
        return Rows;
    }();
    return Map;
}

// Looks for the catalogue compilers in the folder of the running application. The file's existence
// is not checked here; an index out of range gives an empty path.
CORVTString GetDefaultCompilerPath(int iIndex)
{
    if (iIndex < 0 || iIndex >= kCompilerCatalogueSize)
        return CORVTString();
    CORVTString Path(QFileInfo(QCoreApplication::applicationFilePath()).absolutePath().toUtf8().constData());
    Path.append(QDir::separator().toLatin1());
    Path.append(GetCompilerCatalogue()[uint32_t(iIndex)].Executable);
    return Path;
}

CORVTString CompilerPathForSelection(int iSelection, const CORVTString& CustomPath)
{
    if (iSelection >= 0 && iSelection < kCompilerCatalogueSize)
        return GetDefaultCompilerPath(iSelection);
    if (iSelection == kCustomCompilerIndex)
        return CustomPath;
    return CORVTString();
}

namespace
{
// One quoted piece of a command line. The runner splits by QProcess::splitCommand, where three
// quotes in a row inside quotes stand for one literal quote; a quote of the path written as it is
// would end the piece and drop the quote from the argument.
void AppendQuoted(CORVTString& CommandLine, const CORVTString& Piece)
{
    CommandLine.append('"');
    for (uint32_t i = 0; i < Piece.size(); ++i)
    {
        // For example, the path a"b is written as "a"""b", which splits back into the single
        // argument a"b.
        if (Piece[i] == '"')
            CommandLine.append("\"\"\"");
        else
            CommandLine.append(Piece[i]);
    }
    CommandLine.append('"');
}
} // namespace

// Empty pieces are left out together with their separator. With the vertex flag alone, the paths
// cc, in and out give "cc" "in" "out" -v on one line; the multi-line form puts each path on its
// own line and the switches together on the last.
CORVTString BuildCommandLine(const CORVTString& CompilerPath, const CORVTString& InputPath,
                             const CORVTString& OutputBase, uint32_t uiFlags, bool bMultiLine)
{
    const char chSeparator = bMultiLine ? '\n' : ' ';
    CORVTString CommandLine;
    if (!CompilerPath.empty())
    {
        AppendQuoted(CommandLine, CompilerPath);
        CommandLine.append(chSeparator);
    }
    if (!InputPath.empty())
    {
        AppendQuoted(CommandLine, InputPath);
        CommandLine.append(chSeparator);
    }
    if (!OutputBase.empty())
    {
        AppendQuoted(CommandLine, OutputBase);
        // The single-line form needs no separator here because each switch brings its own leading
        // blank.
        if (bMultiLine)
            CommandLine.append('\n');
    }
    for (const auto& [uiFlag, Name] : GetCompileOptionMap())
    {
        if (uiFlags & uiFlag)
        {
            CommandLine.append(" -");
            CommandLine.append(Name);
        }
    }
    return CommandLine;
}

// Both spellings can come from a banner: the patterns drop the first dash, so -I is captured as I,
// while --I in an OpenCL list is captured as -I.
bool OffersIncludeOption(const CORVTArray<QString>& Options)
{
    for (uint32_t i = 0; i < Options.size(); ++i)
        if (Options[i] == QLatin1String("I") || Options[i] == QLatin1String("-I"))
            return true;
    return false;
}

QStringList IncludeSearchFolders(const QString& DocumentPath, const QStringList& Folders)
{
    QStringList Search;
    auto Add = [&Search](const QString& Folder) {
        if (Folder.isEmpty())
            return;
        // Cleaning makes /a/b/../c and /a/c compare equal, so the folder is listed once, at its
        // first and highest-ranking position. A relative folder is taken from the process's
        // current directory.
        const QString Clean = QDir::cleanPath(QDir(Folder).absolutePath());
        if (!Search.contains(Clean))
            Search.append(Clean);
    };
    if (!DocumentPath.isEmpty())
        Add(QFileInfo(DocumentPath).absolutePath());
    for (const QString& Folder : Folders)
        Add(Folder);
    return Search;
}

// Each entry starts with its separator, so the result can be appended directly to a command line.
// The switch and its folder become two arguments: the folder /a b gives -I "/a b".
CORVTString BuildIncludeOptions(const QStringList& Folders, bool bMultiLine)
{
    CORVTString Options;
    for (const QString& Folder : Folders)
    {
        const QByteArray Path = QFile::encodeName(QDir::toNativeSeparators(Folder));
        Options.append(bMultiLine ? "\n-I " : " -I ");
        AppendQuoted(Options, CORVTString(Path.constData(), uint32_t(Path.size())));
    }
    return Options;
}

QString ResolveIncludedFile(const QString& AsWritten, const QStringList& SearchFolders)
{
    if (AsWritten.isEmpty())
        return QString();
    // The canonical path resolves symbolic links, so one file reached through different folders
    // yields one name. Directories and missing files give an empty string.
    auto Existing = [](const QString& Path) {
        const QFileInfo Info(Path);
        return Info.isFile() ? Info.canonicalFilePath() : QString();
    };
    if (QDir::isAbsolutePath(AsWritten))
        return Existing(AsWritten);
    for (const QString& Folder : SearchFolders)
    {
        const QString Found = Existing(QDir(Folder).filePath(AsWritten));
        if (!Found.isEmpty())
            return Found;
    }
    return QString();
}

// Only the profile, perfsim and disasm flags are ever reported; the stage flags and nowarn are not
// looked up. The three must stay in GetCompileOptions, since at() throws for a missing key.
uint32_t SupportedCompileFlags(const CORVTArray<QString>& Options)
{
    uint32_t uiFlags = 0;
    const std::map<uint32_t, CORVTString>& OptionMap = GetCompileOptionMap();
    for (uint32_t uiFlag : {uint32_t(eCompileFlagProfile), uint32_t(eCompileFlagPerfSim), uint32_t(eCompileFlagDisasm)})
    {
        if (Options.Contains(QString::fromLatin1(OptionMap.at(uiFlag).c_str())))
            uiFlags |= uiFlag;
    }
    return uiFlags;
}

// Starts the program without arguments and reads what it prints. When the path is unusable or the
// run does not succeed, the output parameters keep their previous values.
bool ProbeCompiler(const QString& Path, QString& CoreRevision, QString& Version, CORVTArray<QString>& Options)
{
    // Executables carry no suffix here, so the path is tested exactly as given.
    const QFileInfo Info(Path);
    if (Path.isEmpty() || !Info.exists() || Info.isDir())
        return false;

    // The path is the program itself, never split, so a folder with blanks in its name still works.
    CCommandRunner Runner;
    Runner.SetTimeout(kProbeTimeoutMs);
    CORVTString Output;
    if (Runner.RunArguments(QStringList{Path}, Output) != eCompileSuccess)
        return false;
    return ParseCompilerBanner(QString::fromLocal8Bit(Output.c_str()), CoreRevision, Version, Options);
}

namespace
{
// Capture 0 is the whole match in a regular expression, which leaves 0 free to mean that there is
// no second part.
struct SBannerForm
{
    QRegularExpression Pattern;
    bool bOpenCL;
    int iCoreFirst, iCoreSecond; // captures of the core revision ("%1 rev %2" style) or 0
    int iVersionFirst, iVersionSecond;
    const char* pCoreFormat;
};

const QRegularExpression::PatternOptions kBannerOptions =
    QRegularExpression::DotMatchesEverythingOption | QRegularExpression::UseUnicodePropertiesOption;
} // namespace

// The return value tells only whether an option header was found. A banner of unknown form can
// therefore succeed with both texts "Unknown", and a recognised one can fail with both filled in.
// Options are appended, so the caller should pass an empty array.
bool ParseCompilerBanner(const QString& Banner, QString& CoreRevision, QString& Version, CORVTArray<QString>& Options)
{
    // Tried in order; the first form that matches decides both texts.
    static const SBannerForm Forms[] = {
        // e.g. "ORV OpenCL 1.1 Embedded compiler. Version 3.0 build_x@12345"
        {QRegularExpression(QStringLiteral("ORV OpenCL ([0-9.]+) (.*) compiler. Version .* ([A-Za-z0-9._]+)@(\\d+)"),
                            kBannerOptions),
         true, 1, 2, 3, 4, "OpenCL %1 %2"},
        // e.g. "Orvane shader compiler for Lark1. Version lark_1.4@5521"
        {QRegularExpression(QStringLiteral(".* for (\\w+). Version ([A-Za-z0-9._]+)@(\\d+)"), kBannerOptions), false, 1,
         0, 2, 3, nullptr},
        // e.g. "GLSL compiler for Lark rev 3 (larkddk lark_2.1@777)"
        {QRegularExpression(QStringLiteral(".* for (\\w+) rev (\\d+).* larkddk ([A-Za-z0-9._]+)@(\\d+)"),
                            kBannerOptions),
         false, 1, 2, 3, 4, "%1 rev %2"},
        // e.g. "GLSL compiler for Lark rev 3 (larkddk 2 lark_2.1@777)"
        {QRegularExpression(QStringLiteral(".* for (\\w+) rev (\\d+).* larkddk \\d+ ([A-Za-z0-9._]+)@(\\d+)"),
                            kBannerOptions),
         false, 1, 2, 3, 4, "%1 rev %2"},
        // e.g. "GLSL compiler for XYZ rev 123 ... Version 1.2.3 ..."
        {QRegularExpression(QStringLiteral(".* for (\\w+) rev (\\d+).* Version ([0-9.]*).*"), kBannerOptions), false, 1,
         2, 3, 0, "%1 rev %2"},
    };
    // e.g. "Control options are:\n  -cl-opt-disable : ..."
    static const QRegularExpression OpenCLHeader(QStringLiteral("Control options are:"), kBannerOptions);
    static const QRegularExpression OpenCLOption(QStringLiteral("-([A-Za-z-]+)\\s*:"), kBannerOptions);
    // e.g. "OPTIONS are:\n -profile  writes per-line cycles"
    static const QRegularExpression ShaderHeader(QStringLiteral("OPTIONS are:"), kBannerOptions);
    // The blank required before the dash keeps hyphenated words in descriptions out: in the
    // example above, "profile" is captured but the "-line" of "per-line" is not.
    static const QRegularExpression ShaderOption(QStringLiteral(" -(\\w+) "), kBannerOptions);

    bool bOpenCL = false;
    CoreRevision = QStringLiteral("Unknown");
    Version = QStringLiteral("Unknown");
    for (const SBannerForm& Form : Forms)
    {
        const QRegularExpressionMatch Match = Form.Pattern.match(Banner);
        if (!Match.hasMatch())
            continue;
        bOpenCL = Form.bOpenCL;
        // The two-argument arg() replaces both places in one pass, so a percent sign within
        // captured text is not taken for a placeholder. The third example gives "Lark rev 3".
        if (Form.pCoreFormat)
            CoreRevision = QString::fromLatin1(Form.pCoreFormat)
                               .arg(Match.captured(Form.iCoreFirst), Match.captured(Form.iCoreSecond));
        else
            CoreRevision = Match.captured(Form.iCoreFirst);
        if (Form.iVersionSecond)
            Version =
                QStringLiteral("%1@%2").arg(Match.captured(Form.iVersionFirst), Match.captured(Form.iVersionSecond));
        else
            Version = Match.captured(Form.iVersionFirst);
        break;
    }

    const QRegularExpression& Header = bOpenCL ? OpenCLHeader : ShaderHeader;
    const QRegularExpression& Option = bOpenCL ? OpenCLOption : ShaderOption;
    const QRegularExpressionMatch HeaderMatch = Header.match(Banner);
    if (!HeaderMatch.hasMatch())
        return false;
    // Searching starts behind the header, so dashed words earlier in the banner are not taken for
    // options.
    qsizetype iPos = HeaderMatch.capturedEnd();
    for (;;)
    {
        const QRegularExpressionMatch OptionMatch = Option.match(Banner, iPos);
        if (!OptionMatch.hasMatch())
            break;
        Options.Append(OptionMatch.captured(1));
        // A match is never empty, so the position moves forward each time and the loop ends.
        iPos = OptionMatch.capturedStart() + OptionMatch.capturedLength();
    }
    return true;
}
