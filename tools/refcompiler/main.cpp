// Reference offline compiler of ORVShaderEditor.
//
// Without arguments it prints its banner (and touches no compiler front end, since the editor
// runs it once per compiled shader). With a command line of the form
//     "input" "output base" [-v|-f] [-nowarn] [-profile] [-perfsim] [-disasm] [-I DIR]...
// it compiles the input, prints "Success." or "Compile failed." followed by the diagnostics
// and, with -perfsim, the performance estimate, and writes "output base".prof and
// "output base".disasm when asked to.
#include "costmodel.h"
#include "glslcompiler.h"
#include "openclcompiler.h"
#include "outputfiles.h"
#include "request.h"

#include <glslang/build_info.h>

#include <cstring>
#include <string>
#include <unistd.h>

namespace
{

using namespace refc;

// Two levels are needed: # alone would quote the macro's name, while the outer macro expands it to
// its value first.
#define REFC_STR2(x) #x
#define REFC_STR(x) REFC_STR2(x)
// Adjacent literals join at compile time, so values 1, 2 and 3 would give "1.2.3".
constexpr const char kGlslangVersion[] =
    REFC_STR(GLSLANG_VERSION_MAJOR) "." REFC_STR(GLSLANG_VERSION_MINOR) "." REFC_STR(GLSLANG_VERSION_PATCH);

std::string Banner(const GpuModel& model, const std::string& programName)
{
    std::string text;
    text += "ORV reference shader compiler for ";
    text += model.bannerName;
    text += " rev " + std::to_string(model.revision) + " (" + model.displayName + "), built on glslang ";
    text += kGlslangVersion;
    text += ". Version ";
    text += kGlslangVersion;
    text += "\n";
    text += "Reference compiler of ORVShaderEditor: GLSL and GLSL ES through glslang, OpenCL C kernels\n"
            "through clang. Its cycle counts, registers and texture reads are a static estimate from\n"
            "its own cost table of the ";
    text += model.displayName;
    text += ", not a measurement of hardware.\n";
    text += "Usage: " + programName + " \"input file\" \"output base\" [switches]\n";
    text += "OPTIONS are:\n"
            " -v : compile the input as a vertex shader\n"
            " -f : compile the input as a fragment shader\n"
            " -nowarn : leave warnings out of the output\n"
            " -profile : write the estimated cycles of every source line to the .prof file\n"
            " -perfsim : print the performance estimate\n"
            " -disasm : write the disassembly to the .disasm file\n"
            " -I DIR : search DIR for included files (repeatable, searched in the order given; \"file\"\n"
            "          is looked up in the including file's folder first, <file> in these folders only)\n"
            " -cl-std=CL1.2 : OpenCL C standard of a kernel (CL1.0, CL1.1, CL1.2, CL2.0 or CL3.0)\n"
            "With neither stage switch the input is compiled as an OpenCL C kernel.\n"
            "Run without arguments, or with -h/-help, to print this text.\n";
    return text;
}

// error is filled when ParseArguments returns false. stageGiven records that a stage was chosen,
// which request.stage alone cannot tell.
struct Arguments
{
    CompileRequest request;
    std::string error;
    bool stageGiven = false;
};

// Needs request.model to be set beforehand, since several error messages read the executable name
// from it. Stops at the first error and leaves the request partly filled.
bool ParseArguments(int argc, char** argv, Arguments& args)
{
    CompileRequest& request = args.request;
    int positional = 0;
    bool onlyPaths = false;
    for (int i = 1; i < argc; ++i)
    {
        const std::string arg = argv[i];
        // Later arguments are paths even when they start with a dash; a second "--" is then a path
        // itself.
        if (!onlyPaths && arg == "--")
        {
            onlyPaths = true;
            continue;
        }
        // A lone "-" is too short to be a switch and counts as a path.
        if (!onlyPaths && arg.size() > 1 && arg[0] == '-')
        {
            const std::string name = arg.substr(1);
            // Tested by its first letter before the exact names, because the folder may be
            // attached. In the separate form the next argument is taken as the folder even if it
            // starts with a dash.
            if (name[0] == 'I')
            {
                // "-I DIR" and "-IDIR"
                if (name.size() > 1)
                    request.includeFolders.push_back(name.substr(1));
                else if (i + 1 < argc)
                    request.includeFolders.push_back(argv[++i]);
                else
                {
                    args.error = "-I needs a folder: -I DIR.";
                    return false;
                }
                // Catches an empty argument after "-I"; the attached form always has at least one
                // character here.
                if (request.includeFolders.back().empty())
                {
                    args.error = "-I needs a folder: -I DIR.";
                    return false;
                }
                continue;
            }
            if (name == "v" || name == "f")
            {
                const Stage stage = name == "v" ? Stage::Vertex : Stage::Fragment;
                // Repeating the same stage is accepted; only a change from one to the other is an
                // error.
                if (args.stageGiven && request.stage != stage)
                {
                    args.error = "Both -v and -f were given; a shader has one stage.";
                    return false;
                }
                request.stage = stage;
                args.stageGiven = true;
            }
            else if (name == "nowarn")
            {
                request.noWarn = true;
            }
            else if (name == "profile")
            {
                request.profile = true;
            }
            else if (name == "perfsim")
            {
                request.perfSim = true;
            }
            else if (name == "disasm")
            {
                request.disasm = true;
            }
            else if (name.compare(0, 7, "cl-std=") == 0)
            {
                // "cl-std=" has 7 characters, so "cl-std=CL1.2" leaves "CL1.2". Nothing after the
                // equals sign leaves an empty string, which the list below refuses.
                const std::string standard = name.substr(7);
                static const char* const kStandards[] = {"CL1.0", "CL1.1", "CL1.2", "CL2.0", "CL3.0",
                                                         "cl1.0", "cl1.1", "cl1.2", "cl2.0", "cl3.0"};
                bool known = false;
                for (const char* s : kStandards)
                    known = known || standard == s;
                if (!known)
                {
                    args.error =
                        "Unknown OpenCL C standard \"" + standard + "\"; use CL1.0, CL1.1, CL1.2, CL2.0 or CL3.0.";
                    return false;
                }
                // Stored in the spelling given, upper or lower case; when the switch is repeated
                // the last one wins.
                request.clStandard = standard;
            }
            else
            {
                args.error = "Unknown switch \"" + arg + "\". Run " + std::string(request.model->executable) +
                             " without arguments to see the switches.";
                return false;
            }
            continue;
        }
        if (positional == 0)
        {
            request.inputPath = arg;
        }
        else if (positional == 1)
        {
            request.outputBase = arg;
        }
        else
        {
            args.error = "Unexpected argument \"" + arg + "\": give the input file and the output base only.";
            return false;
        }
        ++positional;
    }
    // Covers both a missing input and one given as an empty string.
    if (request.inputPath.empty())
    {
        args.error = "No input file given. Usage: " + std::string(request.model->executable) +
                     " \"input file\" \"output base\" [switches]";
        return false;
    }
    // The output base may be left out as long as no switch asks for a file built from it.
    if ((request.profile || request.disasm) && request.outputBase.empty())
    {
        args.error = std::string("No output base given for the ") + (request.profile ? "-profile" : "-disasm") +
                     " file. Usage: " + request.model->executable + " \"input file\" \"output base\" [switches]";
        return false;
    }
    return true;
}

// Exit codes: 0 for success or the banner, 1 for a failed compile or output file, 2 for bad
// arguments or unreadable input, and 3, in place of those, when the text cannot be written.
int Finish(const std::string& text, int code)
{
    // Everything is written before the process ends: the editor takes the end of the output
    // as the end of the run.
    return WriteAll(STDOUT_FILENO, text) ? code : 3;
}

} // namespace

int main(int argc, char** argv)
{
    // The GPU model follows from the name the program was started under, so it is settled before
    // any argument is read.
    const GpuModel& model = ModelForProgramName(argc > 0 && argv[0] ? argv[0] : "");
    std::string programName = argc > 0 && argv[0] ? argv[0] : model.executable;
    if (const char* slash = std::strrchr(programName.c_str(), '/'))
        programName = slash + 1;
    if (argc <= 1)
        return Finish(Banner(model, programName), 0);
    // Help is recognised only as the sole argument; beside others, "-h" reaches ParseArguments and
    // is refused as an unknown switch.
    if (argc == 2 &&
        (std::strcmp(argv[1], "-h") == 0 || std::strcmp(argv[1], "-help") == 0 || std::strcmp(argv[1], "--help") == 0))
        return Finish(Banner(model, programName), 0);

    Arguments args;
    // Must come before ParseArguments, which dereferences the model in its messages.
    args.request.model = &model;
    if (!ParseArguments(argc, argv, args))
        return Finish("Compile failed.\nERROR: " + args.error + "\n", 2);

    CompileRequest& request = args.request;
    std::string error;
    if (!ReadWholeFile(request.inputPath, request.source, error))
        return Finish("Compile failed.\nERROR: " + error + "\n", 2);

    CompileOutcome outcome;
    // The stage switch alone picks the front end; the file's extension plays no part.
    if (args.stageGiven)
        CompileGlsl(request, outcome);
    else
        CompileOpenCL(request, outcome);

    std::string fileErrors;
    // After a failed compile neither file is written, so ones from an earlier run stay as they
    // were.
    if (outcome.success)
    {
        // Both files are tried independently, so one failed write does not keep the other from
        // being written, and both errors are reported.
        if (request.profile && !WriteWholeFile(request.outputBase + ".prof", FormatProfile(outcome.estimate), error))
            fileErrors += "ERROR: " + error + "\n";
        if (request.disasm && !WriteWholeFile(request.outputBase + ".disasm", outcome.disassembly, error))
            fileErrors += "ERROR: " + error + "\n";
    }
    std::string text;
    // The editor shows what follows the marker, so the marker comes first.
    const bool success = outcome.success && fileErrors.empty();
    text += success ? "Success.\n" : "Compile failed.\n";
    text += outcome.diagnostics;
    // Ends an unfinished last line, so that the file errors and the included file list start on
    // their own lines.
    if (!outcome.diagnostics.empty() && outcome.diagnostics.back() != '\n')
        text += '\n';
    text += fileErrors;
    text += outcome.includedFiles;
    // Depends on the compile alone, so the estimate is still printed when writing a file failed.
    if (outcome.success && request.perfSim)
        text += FormatPerformance(outcome.estimate, model);
    return Finish(text, success ? 0 : 1);
}
