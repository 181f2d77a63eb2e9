// OpenCL C kernels through clang: diagnostics, optimised LLVM IR and the estimate from it.
#pragma once

#include "request.h"

namespace refc
{

void CompileOpenCL(const CompileRequest& request, CompileOutcome& outcome);

} // namespace refc
