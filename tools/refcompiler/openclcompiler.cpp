#include "openclcompiler.h"

namespace refc {

void CompileOpenCL(const CompileRequest &, CompileOutcome &outcome)
{
    outcome.success = false;
    outcome.diagnostics = "ERROR: No stage given: use -v for a vertex shader or -f for a fragment shader.\n";
}

} // namespace refc
