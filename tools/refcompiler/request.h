// What one compile run is asked to do and what it produced.
#pragma once

#include "costmodel.h"
#include "estimate.h"

#include <string>
#include <vector>

namespace refc
{

enum class Stage
{
    Kernel,
    Vertex,
    Fragment
};

struct CompileRequest
{
    const GpuModel* model = nullptr;
    Stage stage = Stage::Kernel;
    std::string inputPath;
    std::string outputBase;
    std::string source;                      // the input file's bytes
    std::string clStandard;                  // OpenCL C standard asked for on the command line, empty for none
    std::vector<std::string> includeFolders; // -I folders, in search order
    bool noWarn = false;
    bool profile = false;
    bool perfSim = false;
    bool disasm = false;
};

struct CompileOutcome
{
    bool success = false;
    std::string diagnostics; // "ERROR: 0:LINE: ..." and "WARNING: 0:LINE: ..." lines
    std::string disassembly;
    std::string includedFiles; // "Included file: NAME => PATH" lines
    Estimate estimate;
};

} // namespace refc
