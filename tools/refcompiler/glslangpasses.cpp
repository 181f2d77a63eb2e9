// Passes of glslang that this compiler has no use for, replaced at link time.
//
// glslang's parse ends with PropagateNoContraction, which walks the whole tree, maps every
// operation to the access chain it defines and marks the operations that feed a `precise` value
// as "no contraction". Only SPIR-V generation reads those marks; this compiler generates no
// SPIR-V, and the pass reports nothing, so skipping it changes no diagnostic and no figure. On a
// 20,000-line shader it was a fifth of the whole compile. Defining the function here keeps the
// linker from taking glslang's object that holds it (that object defines nothing else).
#include <glslang/MachineIndependent/localintermediate.h>
#include <glslang/MachineIndependent/propagateNoContraction.h>

namespace glslang
{

void PropagateNoContraction(const TIntermediate&) {}

} // namespace glslang
