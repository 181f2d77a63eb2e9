/*
 * Keeps a constant cost table per GPU model: a model is picked by program name, OperationCost
 * turns an operation's class and width into cycles, and callers add and scale those with SatAdd
 * and SatMul, which cap at kMaxFigure.
 */
#include "costmodel.h"

#include <algorithm>

namespace refc
{

namespace
{

// Columns: move, arithmetic, transcendental, texture sample, memory access, branch.
const GpuModel kModels[] = {
    {"glslcompiler_lark1", "Lark1", "Orvane Lark 1", 1, 1, {1, 1, 4, 8, 10, 2}},
    {"glslcompiler_lark2", "Lark2", "Orvane Lark 2", 2, 4, {1, 1, 4, 6, 8, 2}},
    {"glslcompiler_lark3", "Lark3", "Orvane Lark 3", 3, 4, {1, 1, 2, 4, 6, 1}},
    {"glslcompiler_wren", "Wren", "Orvane Wren", 1, 2, {1, 2, 8, 12, 16, 4}},
};

} // namespace

const char* OpClassName(OpClass cls)
{
    switch (cls)
    {
    case OpClass::Move:
        return "move";
    case OpClass::Arithmetic:
        return "arithmetic";
    case OpClass::Transcendental:
        return "transcendental";
    case OpClass::Texture:
        return "texture";
    case OpClass::Memory:
        return "memory";
    case OpClass::Branch:
        return "branch";
    // Count only sizes the cost array, so it has no name of its own.
    case OpClass::Count:
        break;
    }
    return "?";
}

const GpuModel* GpuModels(int* count)
{
    *count = static_cast<int>(std::size(kModels));
    return kModels;
}

const GpuModel& ModelForProgramName(std::string_view argv0)
{
    const size_t slash = argv0.find_last_of('/');
    const std::string_view base = slash == std::string_view::npos ? argv0 : argv0.substr(slash + 1);
    for (const GpuModel& model : kModels)
    {
        // The first match in table order wins, so a name that extends another must stand before it
        // in kModels.
        const std::string_view name = model.executable;
        // A copy may carry a suffix ("glslcompiler_lark2.bin"), so the name only has to lead.
        if (base.substr(0, name.size()) == name)
            return model;
    }
    return kModels[0];
}

long long SatMul(long long a, long long b)
{
    // Also keeps zero out of the division below.
    if (a <= 0 || b <= 0)
        return 0;
    // Dividing first avoids an overflowing product: for 2^30 and 2^11 the limit is 2^29, so the
    // result is kMaxFigure.
    return a > kMaxFigure / b ? kMaxFigure : std::min(kMaxFigure, a * b);
}

long long SatAdd(long long a, long long b)
{
    // The sum is formed before the cap, so operands must already be far below the 64-bit limit.
    return std::min(kMaxFigure, a + b);
}

int OperationCost(const GpuModel& model, OpClass cls, int components)
{
    // In 64 bits and saturated: a huge array's component count must not wrap the cost around.
    const long long base = model.cost[static_cast<int>(cls)];
    long long cost = base;
    switch (cls)
    {
    case OpClass::Move:
    case OpClass::Arithmetic:
    case OpClass::Transcendental:
    {
        const long long width = std::max(1, model.aluWidth);
        // Rounds up, with at least one component: 5 components at width 4 give (5 + 3) / 4 = 2
        // groups.
        const long long groups = (std::max<long long>(1, components) + width - 1) / width;
        cost = base * groups;
        break;
    }
    default:
        break;
    }
    return static_cast<int>(std::min<long long>(cost, 2147483647LL));
}

} // namespace refc
