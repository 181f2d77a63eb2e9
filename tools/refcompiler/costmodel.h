// Cost tables of the GPU models the reference compiler estimates for.
//
// The figures are a static estimate made by this compiler from its own tables; they are not
// measured on any hardware. Every operation belongs to one class; arithmetic, moves and
// transcendentals are charged once per group of components the model's ALU handles at a time,
// texture samples, memory accesses and branches once per operation.
#pragma once

#include <string>
#include <string_view>

namespace refc
{

enum class OpClass
{
    Move,
    Arithmetic,
    Transcendental,
    Texture,
    Memory,
    Branch,
    Count
};

const char* OpClassName(OpClass cls);

struct GpuModel
{
    const char* executable;  // catalogue name the program is started under
    const char* bannerName;  // one word, as the banner reports the core
    const char* displayName; // the name users know
    int revision;
    int aluWidth; // components per ALU operation
    int cost[static_cast<int>(OpClass::Count)];
};

// The four models of the catalogue; the first one is the default.
const GpuModel* GpuModels(int* count);

// Picks the model from the name the program was started under (its last path element);
// unknown names fall back to the first model.
const GpuModel& ModelForProgramName(std::string_view argv0);

// Figures are kept far below overflow however deeply loops nest; what is printed is further
// limited to what a 32-bit reader takes.
constexpr long long kMaxFigure = 1LL << 40;

// a * b and a + b, saturated at kMaxFigure.
long long SatMul(long long a, long long b);
long long SatAdd(long long a, long long b);

// Cycles of one operation working on the given number of components.
int OperationCost(const GpuModel& model, OpClass cls, int components);

// Loops whose trip count cannot be read from the source are assumed to run this often.
constexpr int kAssumedLoopTrips = 8;
// Upper bound for a trip count read from the source, so a huge loop cannot overflow the sums.
constexpr int kMaxLoopTrips = 65536;

} // namespace refc
