// The compiled form the reference compiler estimates, and the estimate itself.
//
// A shader is lowered to structured blocks of operations (with ifs, loops, switches and calls
// kept as structure); every figure the compiler reports - per-line cycles, operation count,
// cycle counts over the paths, temporary registers - is computed from that form with the cost
// table of one GPU model.
#pragma once

#include "costmodel.h"

#include <map>
#include <string>
#include <utility>
#include <vector>

namespace refc
{

// The register entities an operation reads: most read one to three, so they are kept inline and
// only a long argument list goes to the heap (a big shader has hundreds of thousands of them).
class EntityList
{
public:
    void push_back(int entity)
    {
        if (m_size < kInline)
            m_inline[m_size] = entity;
        else
        {
            if (m_size == kInline)
                m_more.assign(m_inline, m_inline + kInline);
            m_more.push_back(entity);
        }
        ++m_size;
    }
    bool empty() const { return m_size == 0; }
    size_t size() const { return m_size; }
    const int* begin() const { return m_size > kInline ? m_more.data() : m_inline; }
    const int* end() const { return begin() + m_size; }

private:
    static constexpr size_t kInline = 4;
    int m_inline[kInline] = {};
    size_t m_size = 0;
    std::vector<int> m_more;
};

// One operation of the compiled code.
struct Instr
{
    int line = 0;
    int file = 0; // index into Program::files; 0 is the main file
    OpClass cls = OpClass::Move;
    int components = 1;
    std::string dest; // listing text of what is written, empty for none
    std::string op;   // listing text of the operation and its operands
    int def = -1;     // register entity written, -1 for none
    EntityList uses;  // register entities read
    bool nonDependentSample = false;
};

struct Item;
using Block = std::vector<Item>;

struct Item
{
    enum class Kind
    {
        Op,
        If,
        Loop,
        Switch,
        Call
    };
    Kind kind = Kind::Op;
    // The operation itself, the test of an if, loop or switch, or the call.
    Instr instr;
    // If: then, else. Loop: body, continue part. Switch: one block per case.
    std::vector<Block> blocks;
    std::vector<std::string> labels; // Switch: the case labels of each block
    int trips = 1;                   // Loop: iterations counted
    bool tripsKnown = false;
    int callee = -1; // Call: index of the function
};

struct Function
{
    std::string name; // as the listing shows it
    Block body;
};

struct Program
{
    std::vector<Function> functions;
    int entry = -1;
    Block globalInit;                 // runs once before the entry function
    std::vector<int> entityRegisters; // vec4 registers each entity occupies
    std::vector<std::string> entityNames;
    int primaryAttributes = 0;
    std::vector<std::string> files{std::string()}; // names of the included files as written; 0 is the main file
};

// A line of a source file: the file's index (0 the main file) and the line.
using LineKey = std::pair<int, int>;

struct Estimate
{
    std::map<LineKey, long long> lineCycles; // cycles of the line's own operations
    // Lines without operations of their own that call user functions: the callees' cycles for
    // those calls.
    std::map<LineKey, long long> callCycles;
    std::vector<std::string> files{std::string()};
    std::vector<long long> functionCycles; // line cycles of one call of each function, callees included
    long long instructions = 0;
    bool hasBranches = false;
    double averageCycles = 0;
    long long worstCycles = 0;
    int temporaryRegisters = 0;
    int primaryAttributes = 0;
    int nonDependentTextureReads = 0;
};

Estimate EstimateProgram(const Program& program, const GpuModel& model);

// A readable listing of the compiled operations with their lines and cycles.
std::string ListProgram(const Program& program, const GpuModel& model, const Estimate& estimate);

// Lifetime of one register entity over a linear order of operations.
struct LiveRange
{
    int first = -1;
    int last = -1;
    int registers = 1;
};

// Register figures are reported as 32-bit numbers; larger counts saturate there.
constexpr long long kMaxRegisters = 2147483647LL;

// Greatest number of registers live at once; extra[p] is added at position p (a call's callee).
// The sums saturate (at kMaxFigure, and at kMaxRegisters for the int form) instead of wrapping.
long long PeakPressureWide(const std::vector<LiveRange>& ranges, const std::map<int, long long>& extra);
int PeakPressure(const std::vector<LiveRange>& ranges, const std::map<int, int>& extra = {});

// The ".prof" file text and the "Performance estimate" block of the console output.
std::string FormatProfile(const Estimate& estimate);
std::string FormatPerformance(const Estimate& estimate, const GpuModel& model);

} // namespace refc
