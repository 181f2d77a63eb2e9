/*
 * Turns the command line into SCheckOptions, or into a text for the caller to print.
 * ParseCheckArguments lets Qt split the arguments, answers help and version first, and only then
 * checks the values one by one, stopping at the first bad one. DocTypeFromName and the list of
 * types in the help and error texts both go by kDocTypes, so a type added there is accepted and
 * listed at once. Options should be used only after eCheckParseRun, since an error can leave them
 * partly filled.
 */
#include "checkoptions.h"

#include <QCommandLineParser>
#include <QCoreApplication>
#include <QDir>
#include <QFileInfo>

#include <cmath>

#include "compile/compileresult.h"

#ifndef ORVCHECK_VERSION
// Used when the build does not define a version. A definition from outside has to be a string
// literal too, because CheckVersionText joins it to another literal at compile time.
#define ORVCHECK_VERSION "0"
#endif

namespace
{
// Every value a document can have; 48 and eDocDetect are not types of their own.
constexpr EShaderDocType kDocTypes[] = {eDocPlainText,    eDocGLSLESVertex, eDocGLSLESFragment, eDocGLSLVertex,
                                        eDocGLSLFragment, eDocOEFGLSLES,    eDocOEFGLSL,        eDocHLSLVertex,
                                        eDocHLSLFragment, eDocHLSLGeometry, eDocHLSLFX,         eDocOpenCLKernel};

// Numbers are right-aligned to four places so that the names start in one column. Every row ends
// with a line break, the last one included.
QString TypeList()
{
    QString List;
    for (EShaderDocType eType : kDocTypes)
        List += QStringLiteral("  %1  \"%2\"\n").arg(uint(eType), 4).arg(DocTypeName(eType));
    return List;
}

// Program has to be spelt exactly as Qt prints it in the usage line; otherwise the replacement
// finds nothing and the line stays as it was.
QString HelpText(const QCommandLineParser& Parser, const QString& Program)
{
    // The usage line names the program as it was started, often with its whole path.
    QString Text = Parser.helpText();
    Text.replace(QStringLiteral("Usage: ") + Program + QLatin1Char(' '), QStringLiteral("Usage: orvcheck "));
    Text += QStringLiteral("\nDocument types for --type (the number or the name):\n") + TypeList();
    // The matching order and the fallback to the cycle count described here are carried out by
    // MatchFile and WorstCase in checkcompare, so a change there needs a change to this text.
    Text +=
        QStringLiteral("\nEach file is compiled as the editor compiles an opened document: the compile log as the\n"
                       "Output dock shows it, then the figures of the Profile dock for every shader that compiled.\n"
                       "\nExit status:\n"
                       "  0  every file compiled (and, with --fail-on-increase, no shader grew beyond the limit)\n"
                       "  1  a file did not compile\n"
                       "  2  a usage error, a file or baseline that cannot be read, or no compiler\n"
                       "  3  with --fail-on-increase: every file compiled, but a shader's worst-case cycle count\n"
                       "     grew by more than PERCENT against the baseline\n"
                       "  128+N  interrupted by signal N\n"
                       "\nWith --baseline, files are matched to the baseline's by the path as given, then by the\n"
                       "path relative to the baseline file's folder, then by file name; shaders by name. A shader\n"
                       "without a worst-case figure is compared by its cycle count.\n");
    return Text;
}
} // namespace

// Besides answering --version, this text is stored in the JSON report under the key orvcheck.
QString CheckVersionText()
{
    return QStringLiteral("orvcheck " ORVCHECK_VERSION);
}

// Text that reads as a decimal number is compared by value only, other text by name only. A number
// outside kDocTypes, such as 48, gives eDocDetect just as an unknown name does.
EShaderDocType DocTypeFromName(const QString& Name)
{
    const QString Trimmed = Name.trimmed();
    bool bNumber = false;
    const uint uiValue = Trimmed.toUInt(&bNumber, 10);
    for (EShaderDocType eType : kDocTypes)
    {
        // The flag decides, not the value: toUInt gives 0 for text that is no number, and without
        // the flag a misspelt name would be compared as if 0 had been typed.
        if (bNumber ? uiValue == uint(eType) : Trimmed.compare(DocTypeName(eType), Qt::CaseInsensitive) == 0)
            return eType;
    }
    return eDocDetect;
}

// Arguments must begin with the program name, as Qt's parser skips the first entry and the help
// text takes the name from it. Options is expected to hold its defaults on entry, since most
// settings are written only when their option is given.
ECheckParse ParseCheckArguments(const QStringList& Arguments, SCheckOptions& Options, QString& Text)
{
    QCommandLineParser Parser;
    Parser.setApplicationDescription(QStringLiteral(
        "Compiles shader files with the ORVShaderEditor compile pipeline and prints the compile log and\n"
        "the profile figures the editor would show, for build scripts and continuous integration."));
    const QCommandLineOption Compiler(QStringLiteral("compiler"),
                                      QStringLiteral("The compiler to run (default: the one the editor's preferences "
                                                     "select, or the first GPU model's compiler beside orvcheck)."),
                                      QStringLiteral("PATH"));
    const QCommandLineOption Type(QStringLiteral("type"),
                                  QStringLiteral("Compile every file as this document type, given by its name such as "
                                                 "\"GLSL:ES Fragment Shader\" or its number (default: detected as the "
                                                 "editor detects an opened file)."),
                                  QStringLiteral("NAME"));
    const QCommandLineOption NoProfile(QStringLiteral("no-profile"),
                                       QStringLiteral("Do not ask for the per-line cycle estimates."));
    const QCommandLineOption NoPerfSim(QStringLiteral("no-perfsim"),
                                       QStringLiteral("Do not ask for the performance estimate."));
    const QCommandLineOption NoDisasm(QStringLiteral("no-disasm"), QStringLiteral("Do not ask for the disassembly."));
    const QCommandLineOption Cycles(QStringLiteral("cycles"),
                                    QStringLiteral("Print the source with each line's estimated cycles beside it."));
    const QCommandLineOption Json(QStringLiteral("json"),
                                  QStringLiteral("Print one JSON document with the results of every file."));
    const QCommandLineOption Include(QStringLiteral("I"),
                                     QStringLiteral("Look for included files in DIR as well, after the folder of the "
                                                    "file that includes them; may be given several times, and the "
                                                    "folders are searched in the order given."),
                                     QStringLiteral("DIR"));
    const QCommandLineOption AllModels(QStringLiteral("all-models"),
                                       QStringLiteral("Also compile every file for every GPU model of the catalogue "
                                                      "and print their figures side by side."));
    const QCommandLineOption Baseline(QStringLiteral("baseline"),
                                      QStringLiteral("Compare the figures with FILE, a report written earlier by "
                                                     "--json, and print old and new figures with their change."),
                                      QStringLiteral("FILE"));
    const QCommandLineOption FailOnIncrease(
        QStringLiteral("fail-on-increase"),
        QStringLiteral("With --baseline: exit with status 3 when any shader's worst-case cycle count grew by "
                       "more than PERCENT."),
        QStringLiteral("PERCENT"));
    const QCommandLineOption Help(QStringList{QStringLiteral("h"), QStringLiteral("help")},
                                  QStringLiteral("Show this help and exit."));
    const QCommandLineOption Version(QStringLiteral("version"), QStringLiteral("Show the version and exit."));
    Parser.addOptions({Compiler, Type, Include, NoProfile, NoPerfSim, NoDisasm, Cycles, Json, AllModels, Baseline,
                       FailOnIncrease, Help, Version});
    // This only feeds the help text. Qt does not insist on a positional argument, which is why an
    // empty file list is checked for at the end.
    Parser.addPositionalArgument(QStringLiteral("FILE"), QStringLiteral("The shader or effect files to check."),
                                 QStringLiteral("FILE..."));

    // parse() merely reports a failure, whereas process() would print the message and end the
    // program itself.
    if (!Parser.parse(Arguments))
    {
        Text = Parser.errorText();
        return eCheckParseError;
    }
    // Tested before the values and the file list, so that --help works without a file and next to
    // an option with a bad value.
    if (Parser.isSet(Help))
    {
        Text = HelpText(Parser, Arguments.value(0));
        return eCheckParseHelp;
    }
    if (Parser.isSet(Version))
    {
        Text = CheckVersionText();
        return eCheckParseVersion;
    }

    if (Parser.isSet(Compiler))
    {
        // When the option is repeated the last one wins; --type, --baseline and --fail-on-increase
        // follow the same rule.
        Options.CompilerPath = Parser.values(Compiler).constLast();
        // An empty path has to be refused here, because an empty CompilerPath means that the
        // default compiler is to be chosen.
        if (Options.CompilerPath.isEmpty())
        {
            Text = QStringLiteral("--compiler needs the path of a compiler.");
            return eCheckParseError;
        }
    }
    if (Parser.isSet(Type))
    {
        const QString Name = Parser.values(Type).constLast();
        Options.eType = DocTypeFromName(Name);
        // eDocDetect doubles as the answer for an unknown type, so detection cannot be asked for
        // by name; leaving --type out selects it.
        if (Options.eType == eDocDetect)
        {
            Text = QStringLiteral("Unknown document type \"%1\". Known types:\n%2").arg(Name, TypeList());
            // Removes the line break that ends the type list, so this message ends like the
            // others, without one.
            Text.chop(1);
            return eCheckParseError;
        }
    }
    for (const QString& Folder : Parser.values(Include))
    {
        // A folder that is not there would silently find nothing; say so before anything runs.
        if (Folder.isEmpty() || !QFileInfo(Folder).isDir())
        {
            Text = QStringLiteral("-I needs an existing folder; \"%1\" is none.").arg(Folder);
            return eCheckParseError;
        }
        // Made absolute and cleaned so that inc and ./inc/ count as one folder. A repeated folder
        // keeps its first place, which preserves the search order.
        const QString Absolute = QDir::cleanPath(QFileInfo(Folder).absoluteFilePath());
        if (!Options.IncludeFolders.contains(Absolute))
            Options.IncludeFolders.append(Absolute);
    }
    // These bits name what to switch off, so they add up: with --no-profile and --no-disasm both
    // flags are set, and with none of the three options the mask stays as it came in.
    if (Parser.isSet(NoProfile))
        Options.uiDisabledFlags |= eCompileFlagProfile;
    if (Parser.isSet(NoPerfSim))
        Options.uiDisabledFlags |= eCompileFlagPerfSim;
    if (Parser.isSet(NoDisasm))
        Options.uiDisabledFlags |= eCompileFlagDisasm;
    Options.bCycles = Parser.isSet(Cycles);
    Options.bJson = Parser.isSet(Json);
    Options.bAllModels = Parser.isSet(AllModels);
    // Has to come before --fail-on-increase, whose check looks at BaselinePath. The order in which
    // the user typed the two options does not matter.
    if (Parser.isSet(Baseline))
    {
        Options.BaselinePath = Parser.values(Baseline).constLast();
        if (Options.BaselinePath.isEmpty())
        {
            Text = QStringLiteral("--baseline needs the path of a report written by --json.");
            return eCheckParseError;
        }
    }
    if (Parser.isSet(FailOnIncrease))
    {
        bool bNumber = false;
        const QString Value = Parser.values(FailOnIncrease).constLast();
        Options.dFailOnIncrease = Value.trimmed().toDouble(&bNumber);
        if (!bNumber || Options.dFailOnIncrease < 0 || !std::isfinite(Options.dFailOnIncrease))
        {
            Text = QStringLiteral("--fail-on-increase needs a percentage of 0 or more; \"%1\" is none.").arg(Value);
            return eCheckParseError;
        }
        if (Options.BaselinePath.isEmpty())
        {
            Text = QStringLiteral("--fail-on-increase needs --baseline FILE to compare with.");
            return eCheckParseError;
        }
    }
    Options.Files = Parser.positionalArguments();
    if (Options.Files.isEmpty())
    {
        Text = QStringLiteral("No file given. Usage: orvcheck [options] FILE...");
        return eCheckParseError;
    }
    return eCheckParseRun;
}
