#include "estimate.h"

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <functional>

namespace refc
{

namespace
{

struct PathCost
{
    double average = 0;
    long long worst = 0;
};

struct FunctionSummary
{
    bool done = false;
    bool busy = false;
    PathCost cost;
    std::map<int, long long> lines;
    long long instructions = 0;
    bool branches = false;
    int textureReads = 0;
    int pressure = 0;
};

class Evaluator
{
public:
    Evaluator(const Program& program, const GpuModel& model)
        : m_program(program), m_model(model), m_summaries(program.functions.size())
    {
    }

    const FunctionSummary& Summary(int index)
    {
        FunctionSummary& summary = m_summaries[static_cast<size_t>(index)];
        if (summary.done || summary.busy)
            return summary; // a call cycle is counted once; the front end rejects recursion anyway
        summary.busy = true;
        FunctionSummary result;
        result.cost = EvalBlock(m_program.functions[static_cast<size_t>(index)].body, 1, result);
        result.pressure = Pressure(m_program.functions[static_cast<size_t>(index)].body);
        result.done = true;
        m_summaries[static_cast<size_t>(index)] = std::move(result);
        return m_summaries[static_cast<size_t>(index)];
    }

    PathCost EvalBlock(const Block& block, long long weight, FunctionSummary& into)
    {
        PathCost total;
        for (const Item& item : block)
        {
            const PathCost cost = EvalItem(item, weight, into);
            total.average += cost.average;
            total.worst = SatAdd(total.worst, cost.worst);
        }
        return total;
    }

    int Pressure(const Block& body)
    {
        std::vector<LiveRange> ranges(m_program.entityRegisters.size());
        for (size_t i = 0; i < ranges.size(); ++i)
            ranges[i].registers = m_program.entityRegisters[i];
        std::vector<std::pair<int, int>> loops;
        std::map<int, int> extra;
        int position = 0;
        std::function<void(const Instr&)> touch = [&](const Instr& instr) {
            for (int use : instr.uses)
                Touch(ranges, use, position);
            if (instr.def >= 0)
                Touch(ranges, instr.def, position);
            ++position;
        };
        std::function<void(const Block&)> walk = [&](const Block& block) {
            for (const Item& item : block)
            {
                switch (item.kind)
                {
                case Item::Kind::Op:
                    touch(item.instr);
                    break;
                case Item::Kind::Call:
                {
                    const int callee = item.callee >= 0 ? Summary(item.callee).pressure : 0;
                    extra[position] = std::max(extra[position], callee);
                    touch(item.instr);
                    break;
                }
                case Item::Kind::If:
                case Item::Kind::Switch:
                    touch(item.instr);
                    for (const Block& inner : item.blocks)
                        walk(inner);
                    break;
                case Item::Kind::Loop:
                {
                    const int start = position;
                    for (const Block& inner : item.blocks)
                        walk(inner);
                    touch(item.instr);
                    loops.emplace_back(start, position - 1);
                    break;
                }
                }
            }
        };
        walk(body);
        // A value that is live on entry to a loop stays live until the loop's last operation.
        for (const auto& [start, end] : loops)
        {
            for (LiveRange& range : ranges)
            {
                if (range.first >= 0 && range.first < start && range.last >= start)
                    range.last = std::max(range.last, end);
            }
        }
        return PeakPressure(ranges, extra);
    }

    Estimate Run()
    {
        Estimate estimate;
        FunctionSummary global;
        const PathCost init = EvalBlock(m_program.globalInit, 1, global);
        PathCost entry;
        if (m_program.entry >= 0)
        {
            const FunctionSummary& main = Summary(m_program.entry);
            entry = main.cost;
            Merge(global, main, 1);
            global.pressure = std::max(Pressure(m_program.globalInit), main.pressure);
        }
        estimate.lineCycles = global.lines;
        estimate.instructions = global.instructions;
        estimate.hasBranches = global.branches;
        estimate.averageCycles = init.average + entry.average;
        estimate.worstCycles = init.worst + entry.worst;
        estimate.temporaryRegisters = global.pressure;
        estimate.primaryAttributes = m_program.primaryAttributes;
        estimate.nonDependentTextureReads = global.textureReads;
        return estimate;
    }

private:
    static void Touch(std::vector<LiveRange>& ranges, int entity, int position)
    {
        if (entity < 0 || static_cast<size_t>(entity) >= ranges.size())
            return;
        LiveRange& range = ranges[static_cast<size_t>(entity)];
        if (range.first < 0)
            range.first = position;
        range.last = std::max(range.last, position);
    }

    long long Charge(const Instr& instr, long long weight, FunctionSummary& into)
    {
        const long long cost = OperationCost(m_model, instr.cls, instr.components);
        into.lines[instr.line] = SatAdd(into.lines[instr.line], SatMul(cost, weight));
        into.instructions += 1;
        if (instr.cls == OpClass::Branch)
            into.branches = true;
        if (instr.nonDependentSample)
            into.textureReads += 1;
        return cost;
    }

    static void Merge(FunctionSummary& into, const FunctionSummary& from, long long weight)
    {
        for (const auto& [line, cycles] : from.lines)
            into.lines[line] = SatAdd(into.lines[line], SatMul(cycles, weight));
        into.branches = into.branches || from.branches;
        // Operations and samples are counted where the code is, not once per call.
        into.instructions += from.instructions;
        into.textureReads += from.textureReads;
    }

    PathCost EvalItem(const Item& item, long long weight, FunctionSummary& into)
    {
        PathCost cost;
        switch (item.kind)
        {
        case Item::Kind::Op:
        {
            const long long c = Charge(item.instr, weight, into);
            cost.average = static_cast<double>(c);
            cost.worst = c;
            break;
        }
        case Item::Kind::Call:
        {
            // Calls are inlined: only the callee's operations cost anything.
            if (item.callee >= 0)
            {
                const FunctionSummary callee = Summary(item.callee);
                if (!m_merged.count(item.callee))
                {
                    m_merged.insert({item.callee, true});
                    into.instructions += callee.instructions;
                    into.textureReads += callee.textureReads;
                }
                for (const auto& [line, cycles] : callee.lines)
                    into.lines[line] = SatAdd(into.lines[line], SatMul(cycles, weight));
                into.branches = into.branches || callee.branches;
                cost.average += callee.cost.average;
                cost.worst += callee.cost.worst;
            }
            break;
        }
        case Item::Kind::If:
        case Item::Kind::Switch:
        {
            const long long test = Charge(item.instr, weight, into);
            into.branches = true;
            double sum = 0;
            long long worst = 0;
            for (const Block& block : item.blocks)
            {
                const PathCost inner = EvalBlock(block, weight, into);
                sum += inner.average;
                worst = std::max(worst, inner.worst);
            }
            // An if without else still has two paths; the empty one costs nothing.
            const size_t paths = std::max<size_t>(item.kind == Item::Kind::If ? 2 : 1, item.blocks.size());
            cost.average = static_cast<double>(test) + sum / static_cast<double>(paths);
            cost.worst = test + worst;
            break;
        }
        case Item::Kind::Loop:
        {
            into.branches = true;
            const long long trips = std::clamp(item.trips, 0, kMaxLoopTrips);
            PathCost iteration;
            for (const Block& block : item.blocks)
            {
                const PathCost inner = EvalBlock(block, SatMul(weight, trips), into);
                iteration.average += inner.average;
                iteration.worst += inner.worst;
            }
            const long long test = Charge(item.instr, SatMul(weight, trips), into);
            iteration.average += static_cast<double>(test);
            iteration.worst += test;
            cost.average = iteration.average * static_cast<double>(trips);
            cost.worst = SatMul(iteration.worst, trips);
            break;
        }
        }
        return cost;
    }

    const Program& m_program;
    const GpuModel& m_model;
    std::vector<FunctionSummary> m_summaries;
    std::map<int, bool> m_merged;
};

void ListBlock(const Program& program, const GpuModel& model, const Block& block, int depth, std::string& out)
{
    const std::string indent(static_cast<size_t>(depth) * 4, ' ');
    char prefix[64];
    auto line = [&](const Instr& instr, const std::string& text) {
        const int cost = OperationCost(model, instr.cls, instr.components);
        std::snprintf(prefix, sizeof prefix, "%4d %5d  ", instr.line, cost);
        out += prefix;
        out += indent;
        out += text;
        out += "    ; ";
        out += OpClassName(instr.cls);
        out += '\n';
    };
    auto marker = [&](const std::string& text) {
        out += "            ";
        out += indent;
        out += text;
        out += '\n';
    };
    auto text = [](const Instr& instr) { return instr.dest.empty() ? instr.op : instr.dest + " = " + instr.op; };
    for (const Item& item : block)
    {
        switch (item.kind)
        {
        case Item::Kind::Op:
            line(item.instr, text(item.instr));
            break;
        case Item::Kind::Call:
            // Inlined: the callee's operations carry the cycles.
            std::snprintf(prefix, sizeof prefix, "%4d     -  ", item.instr.line);
            out += prefix;
            out += indent;
            out += text(item.instr);
            out += "    ; inlined\n";
            break;
        case Item::Kind::If:
            line(item.instr, "if " + item.instr.op);
            if (!item.blocks.empty())
                ListBlock(program, model, item.blocks[0], depth + 1, out);
            if (item.blocks.size() > 1 && !item.blocks[1].empty())
            {
                marker("else");
                ListBlock(program, model, item.blocks[1], depth + 1, out);
            }
            marker("endif");
            break;
        case Item::Kind::Switch:
            line(item.instr, "switch " + item.instr.op);
            for (size_t i = 0; i < item.blocks.size(); ++i)
            {
                marker(i < item.labels.size() ? item.labels[i] + ":" : "case:");
                ListBlock(program, model, item.blocks[i], depth + 1, out);
            }
            marker("endswitch");
            break;
        case Item::Kind::Loop:
            marker(item.tripsKnown ? "loop " + std::to_string(item.trips) + " times"
                                   : "loop (trip count unknown, counted as " + std::to_string(item.trips) + ")");
            for (const Block& inner : item.blocks)
                ListBlock(program, model, inner, depth + 1, out);
            line(item.instr, "repeat while " + item.instr.op);
            break;
        }
    }
}

} // namespace

int PeakPressure(const std::vector<LiveRange>& ranges, const std::map<int, int>& extra)
{
    // Sweep over start and end events; an entity occupies its registers from its first to
    // its last reference, inclusive.
    std::map<int, int> delta;
    for (const LiveRange& range : ranges)
    {
        if (range.first < 0)
            continue;
        delta[range.first] += range.registers;
        delta[range.last + 1] -= range.registers;
    }
    for (const auto& [position, count] : extra)
        delta.try_emplace(position, 0);
    int live = 0;
    int peak = 0;
    for (const auto& [position, change] : delta)
    {
        live += change;
        auto it = extra.find(position);
        peak = std::max(peak, live + (it == extra.end() ? 0 : it->second));
    }
    return peak;
}

Estimate EstimateProgram(const Program& program, const GpuModel& model)
{
    return Evaluator(program, model).Run();
}

std::string ListProgram(const Program& program, const GpuModel& model)
{
    std::string out;
    out += "line cycles operation\n";
    if (!program.globalInit.empty())
    {
        out += "global initialisers:\n";
        ListBlock(program, model, program.globalInit, 0, out);
    }
    for (size_t i = 0; i < program.functions.size(); ++i)
    {
        const Function& function = program.functions[i];
        out += "\nfunction " + function.name + ":\n";
        ListBlock(program, model, function.body, 0, out);
        if (function.body.empty())
            out += "            (no operations)\n";
    }
    return out;
}

namespace
{

long long Printable(long long value)
{
    return std::min<long long>(value, 2147483647LL);
}

} // namespace

std::string FormatProfile(const Estimate& estimate)
{
    std::string out;
    char buffer[96];
    for (const auto& [line, cycles] : estimate.lineCycles)
    {
        if (line <= 0)
            continue;
        std::snprintf(buffer, sizeof buffer, "line: %d, count: %lld\n", line, Printable(cycles));
        out += buffer;
    }
    std::snprintf(buffer, sizeof buffer, "Pell generated instructions = %lld\n", Printable(estimate.instructions));
    out += buffer;
    return out;
}

std::string FormatPerformance(const Estimate& estimate, const GpuModel& model)
{
    std::string out = "Performance estimate (static estimate of the reference compiler for ";
    out += model.displayName;
    out += ", not a hardware measurement):\n";
    char buffer[96];
    if (!estimate.hasBranches)
    {
        std::snprintf(buffer, sizeof buffer, "  Cycle count:                %lld\n", Printable(estimate.worstCycles));
        out += buffer;
    }
    else
    {
        std::snprintf(buffer, sizeof buffer, "  Average cycle count:        %lld\n",
                      Printable(static_cast<long long>(std::llround(std::min(estimate.averageCycles, 1e15)))));
        out += buffer;
        std::snprintf(buffer, sizeof buffer, "  Worst   cycle count:        %lld\n", Printable(estimate.worstCycles));
        out += buffer;
    }
    std::snprintf(buffer, sizeof buffer, "  Temporary registers used:   %d\n", estimate.temporaryRegisters);
    out += buffer;
    std::snprintf(buffer, sizeof buffer, "  Primary attributes used:    %d\n", estimate.primaryAttributes);
    out += buffer;
    std::snprintf(buffer, sizeof buffer, "  Non-dependent texture reads:%d\n", estimate.nonDependentTextureReads);
    out += buffer;
    return out;
}

} // namespace refc
