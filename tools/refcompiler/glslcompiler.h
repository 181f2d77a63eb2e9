// GLSL and GLSL ES shaders through glslang: diagnostics, the compiled form for the estimate,
// and the disassembly (SPIR-V where the version allows it, else the compiled listing).
#pragma once

#include "request.h"

namespace refc
{

void CompileGlsl(const CompileRequest& request, CompileOutcome& outcome);

} // namespace refc
