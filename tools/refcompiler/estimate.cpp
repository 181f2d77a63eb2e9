#include "estimate.h"

#include <algorithm>
#include <cmath>
#include <cstdio>

namespace refc
{

namespace
{

struct PathCost
{
    double average = 0;
    long long worst = 0;
};

// What a function costs on its own: its paths with every callee inlined, but its line figures
// and counts without the callees', so that nothing grows with the depth of the call chains.
struct FunctionSummary
{
    bool done = false;
    PathCost cost;
    std::map<LineKey, long long> lines;     // cycles of its own operations, at its own loop weights
    std::map<LineKey, long long> callLines; // cycles of its callees, booked on the lines of the calls
    long long inclusive = 0;                // line cycles of one run, callees included
    long long instructions = 0;
    bool branches = false;
    int textureReads = 0;
    long long pressure = 0;
    std::vector<std::pair<int, long long>> calls; // callee and the weight of the call site
};

class Evaluator
{
public:
    Evaluator(const Program& program, const GpuModel& model)
        : m_program(program), m_model(model), m_summaries(program.functions.size()),
          m_ranges(program.entityRegisters.size())
    {
    }

    Estimate Run()
    {
        // Callees are summarised before their callers, in an order found without recursion, so
        // a chain of calls of any depth costs time in proportion to its length.
        const std::vector<int> order = CalleesFirst();
        for (int index : order)
            Summarise(index);

        FunctionSummary global;
        const PathCost init = EvalBlock(m_program.globalInit, 1, global);
        global.pressure = Pressure(m_program.globalInit);
        PathCost entry;
        std::vector<long long> weight(m_program.functions.size(), 0);
        for (const auto& [callee, siteWeight] : global.calls)
            weight[static_cast<size_t>(callee)] = SatAdd(weight[static_cast<size_t>(callee)], siteWeight);
        if (m_program.entry >= 0)
        {
            const FunctionSummary& main = m_summaries[static_cast<size_t>(m_program.entry)];
            entry = main.cost;
            global.pressure = std::max(global.pressure, main.pressure);
            weight[static_cast<size_t>(m_program.entry)] = SatAdd(weight[static_cast<size_t>(m_program.entry)], 1);
        }
        // Every function runs as often as its callers call it: callers come last in the order.
        for (auto it = order.rbegin(); it != order.rend(); ++it)
        {
            const FunctionSummary& summary = m_summaries[static_cast<size_t>(*it)];
            const long long runs = weight[static_cast<size_t>(*it)];
            for (const auto& [callee, siteWeight] : summary.calls)
                weight[static_cast<size_t>(callee)] =
                    SatAdd(weight[static_cast<size_t>(callee)], SatMul(runs, siteWeight));
        }
        for (int index : order)
        {
            const FunctionSummary& summary = m_summaries[static_cast<size_t>(index)];
            const long long runs = weight[static_cast<size_t>(index)];
            for (const auto& [line, cycles] : summary.lines)
                global.lines[line] = SatAdd(global.lines[line], SatMul(cycles, runs));
            for (const auto& [line, cycles] : summary.callLines)
                global.callLines[line] = SatAdd(global.callLines[line], SatMul(cycles, runs));
            // Operations and samples are counted where the code is, not once per call.
            global.instructions += summary.instructions;
            global.textureReads += summary.textureReads;
            global.branches = global.branches || summary.branches;
        }

        Estimate estimate;
        estimate.lineCycles = std::move(global.lines);
        // A call line is marked only where the line has no operations of its own.
        for (const auto& [line, cycles] : global.callLines)
            if (estimate.lineCycles.find(line) == estimate.lineCycles.end())
                estimate.callCycles[line] = cycles;
        estimate.files = m_program.files;
        for (const FunctionSummary& summary : m_summaries)
            estimate.functionCycles.push_back(summary.inclusive);
        estimate.instructions = global.instructions;
        estimate.hasBranches = global.branches;
        estimate.averageCycles = init.average + entry.average;
        estimate.worstCycles = SatAdd(init.worst, entry.worst);
        estimate.temporaryRegisters = static_cast<int>(std::min<long long>(global.pressure, kMaxRegisters));
        estimate.primaryAttributes = m_program.primaryAttributes;
        estimate.nonDependentTextureReads = global.textureReads;
        return estimate;
    }

private:
    // The functions reached from the global initialisers and the entry function, each after
    // every function it calls. A call back into a function still being visited (recursion,
    // which the front end rejects anyway) is left out, as is the call itself then.
    std::vector<int> CalleesFirst() const
    {
        const size_t count = m_program.functions.size();
        std::vector<char> state(count, 0); // 0 new, 1 on the walk, 2 placed
        std::vector<int> order;
        order.reserve(count);
        struct Frame
        {
            int function;
            std::vector<int> callees;
            size_t next = 0;
        };
        std::vector<Frame> stack;
        auto enter = [&](int function) {
            if (function < 0 || static_cast<size_t>(function) >= count || state[static_cast<size_t>(function)] != 0)
                return;
            state[static_cast<size_t>(function)] = 1;
            Frame frame;
            frame.function = function;
            CollectCallees(m_program.functions[static_cast<size_t>(function)].body, frame.callees);
            stack.push_back(std::move(frame));
        };
        std::vector<int> roots;
        CollectCallees(m_program.globalInit, roots);
        roots.push_back(m_program.entry);
        for (int root : roots)
        {
            enter(root);
            while (!stack.empty())
            {
                Frame& top = stack.back();
                if (top.next < top.callees.size())
                {
                    enter(top.callees[top.next++]);
                    continue;
                }
                state[static_cast<size_t>(top.function)] = 2;
                order.push_back(top.function);
                stack.pop_back();
            }
        }
        return order;
    }

    // The callees of the calls in a block, in the order the code makes them.
    static void CollectCallees(const Block& body, std::vector<int>& callees)
    {
        std::vector<const Block*> pending{&body};
        // Depth-first over the nested blocks without recursion; the order only affects which
        // callee is summarised first, never a figure.
        while (!pending.empty())
        {
            const Block* block = pending.back();
            pending.pop_back();
            for (const Item& item : *block)
            {
                if (item.kind == Item::Kind::Call && item.callee >= 0)
                    callees.push_back(item.callee);
                for (const Block& inner : item.blocks)
                    pending.push_back(&inner);
            }
        }
    }

    void Summarise(int index)
    {
        FunctionSummary& summary = m_summaries[static_cast<size_t>(index)];
        const Block& body = m_program.functions[static_cast<size_t>(index)].body;
        summary.cost = EvalBlock(body, 1, summary);
        summary.pressure = Pressure(body);
        for (const auto& [line, cycles] : summary.lines)
            summary.inclusive = SatAdd(summary.inclusive, cycles);
        for (const auto& [line, cycles] : summary.callLines)
            summary.inclusive = SatAdd(summary.inclusive, cycles);
        summary.done = true;
    }

    // A callee that is summarised already; nullptr for a call that closes a cycle.
    const FunctionSummary* Callee(int index) const
    {
        if (index < 0 || static_cast<size_t>(index) >= m_summaries.size())
            return nullptr;
        const FunctionSummary& summary = m_summaries[static_cast<size_t>(index)];
        return summary.done ? &summary : nullptr;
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

    long long Pressure(const Block& body)
    {
        // Only the entities the body touches are looked at, so the work is the body's size.
        std::vector<int> touched;
        std::vector<std::pair<int, int>> loops;
        std::map<int, long long> extra;
        int position = 0;
        auto touch = [&](int entity) {
            if (entity < 0 || static_cast<size_t>(entity) >= m_ranges.size())
                return;
            LiveRange& range = m_ranges[static_cast<size_t>(entity)];
            if (range.first < 0)
            {
                range.first = position;
                range.registers = m_program.entityRegisters[static_cast<size_t>(entity)];
                touched.push_back(entity);
            }
            range.last = std::max(range.last, position);
        };
        auto operation = [&](const Instr& instr) {
            for (int use : instr.uses)
                touch(use);
            if (instr.def >= 0)
                touch(instr.def);
            ++position;
        };
        // Walks the nested blocks in program order with an explicit stack; a loop's test comes
        // after its blocks, so it is pushed as a marker of its own.
        struct Step
        {
            const Block* block = nullptr;
            size_t next = 0;
            const Item* loop = nullptr; // when set, the loop whose blocks are finished
            int loopStart = 0;
        };
        std::vector<Step> steps{{&body, 0, nullptr, 0}};
        while (!steps.empty())
        {
            Step& step = steps.back();
            if (step.loop)
            {
                const Item* loop = step.loop;
                const int start = step.loopStart;
                steps.pop_back();
                operation(loop->instr);
                loops.emplace_back(start, position - 1);
                continue;
            }
            if (step.next >= step.block->size())
            {
                steps.pop_back();
                continue;
            }
            const Item& item = (*step.block)[step.next++];
            switch (item.kind)
            {
            case Item::Kind::Op:
                operation(item.instr);
                break;
            case Item::Kind::Call:
            {
                const FunctionSummary* callee = Callee(item.callee);
                long long& slot = extra[position];
                slot = std::max(slot, callee ? callee->pressure : 0);
                operation(item.instr);
                break;
            }
            case Item::Kind::If:
            case Item::Kind::Switch:
                operation(item.instr);
                for (auto inner = item.blocks.rbegin(); inner != item.blocks.rend(); ++inner)
                    steps.push_back({&*inner, 0, nullptr, 0});
                break;
            case Item::Kind::Loop:
                steps.push_back({nullptr, 0, &item, position});
                for (auto inner = item.blocks.rbegin(); inner != item.blocks.rend(); ++inner)
                    steps.push_back({&*inner, 0, nullptr, 0});
                break;
            }
        }
        std::vector<LiveRange> ranges;
        ranges.reserve(touched.size());
        for (int entity : touched)
        {
            ranges.push_back(m_ranges[static_cast<size_t>(entity)]);
            m_ranges[static_cast<size_t>(entity)] = LiveRange{};
        }
        // A value that is live on entry to a loop stays live until the loop's last operation.
        for (const auto& [start, end] : loops)
        {
            for (LiveRange& range : ranges)
            {
                if (range.first >= 0 && range.first < start && range.last >= start)
                    range.last = std::max(range.last, end);
            }
        }
        return PeakPressureWide(ranges, extra);
    }

    long long Charge(const Instr& instr, long long weight, FunctionSummary& into)
    {
        const long long cost = OperationCost(m_model, instr.cls, instr.components);
        long long& booked = into.lines[{instr.file, instr.line}];
        booked = SatAdd(booked, SatMul(cost, weight));
        into.instructions += 1;
        if (instr.cls == OpClass::Branch)
            into.branches = true;
        if (instr.nonDependentSample)
            into.textureReads += 1;
        return cost;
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
            // Calls are inlined: only the callee's operations cost anything. Its lines are
            // charged once for all its calls, from the weights the calls give it.
            if (const FunctionSummary* callee = Callee(item.callee))
            {
                into.calls.emplace_back(item.callee, weight);
                long long& booked = into.callLines[{item.instr.file, item.instr.line}];
                booked = SatAdd(booked, SatMul(callee->inclusive, weight));
                cost = callee->cost;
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
            cost.worst = SatAdd(test, worst);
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
                iteration.worst = SatAdd(iteration.worst, inner.worst);
            }
            const long long test = Charge(item.instr, SatMul(weight, trips), into);
            iteration.average += static_cast<double>(test);
            iteration.worst = SatAdd(iteration.worst, test);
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
    std::vector<LiveRange> m_ranges; // scratch of Pressure, reset after every body
};

void ListBlock(const Program& program, const GpuModel& model, const Estimate& estimate, const Block& block, int depth,
               std::string& out)
{
    const std::string indent(static_cast<size_t>(depth) * 4, ' ');
    char prefix[64];
    auto fileOf = [&](const Instr& instr) {
        if (instr.file > 0 && static_cast<size_t>(instr.file) < program.files.size())
            out += ", file: " + program.files[static_cast<size_t>(instr.file)];
    };
    auto line = [&](const Instr& instr, const std::string& text) {
        const int cost = OperationCost(model, instr.cls, instr.components);
        std::snprintf(prefix, sizeof prefix, "%4d %5d  ", instr.line, cost);
        out += prefix;
        out += indent;
        out += text;
        out += "    ; ";
        out += OpClassName(instr.cls);
        fileOf(instr);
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
        {
            // Inlined: the callee's operations carry the cycles; the figure is one call's.
            std::snprintf(prefix, sizeof prefix, "%4d     -  ", item.instr.line);
            out += prefix;
            out += indent;
            out += text(item.instr);
            const long long cycles =
                item.callee >= 0 && static_cast<size_t>(item.callee) < estimate.functionCycles.size()
                    ? estimate.functionCycles[static_cast<size_t>(item.callee)]
                    : 0;
            out += "    ; call, " + std::to_string(cycles) + " cycles";
            fileOf(item.instr);
            out += '\n';
            break;
        }
        case Item::Kind::If:
            line(item.instr, "if " + item.instr.op);
            if (!item.blocks.empty())
                ListBlock(program, model, estimate, item.blocks[0], depth + 1, out);
            if (item.blocks.size() > 1 && !item.blocks[1].empty())
            {
                marker("else");
                ListBlock(program, model, estimate, item.blocks[1], depth + 1, out);
            }
            marker("endif");
            break;
        case Item::Kind::Switch:
            line(item.instr, "switch " + item.instr.op);
            for (size_t i = 0; i < item.blocks.size(); ++i)
            {
                marker(i < item.labels.size() ? item.labels[i] + ":" : "case:");
                ListBlock(program, model, estimate, item.blocks[i], depth + 1, out);
            }
            marker("endswitch");
            break;
        case Item::Kind::Loop:
            marker(item.tripsKnown ? "loop " + std::to_string(item.trips) + " times"
                                   : "loop (trip count unknown, counted as " + std::to_string(item.trips) + ")");
            for (const Block& inner : item.blocks)
                ListBlock(program, model, estimate, inner, depth + 1, out);
            line(item.instr, "repeat while " + item.instr.op);
            break;
        }
    }
}

} // namespace

long long PeakPressureWide(const std::vector<LiveRange>& ranges, const std::map<int, long long>& extra)
{
    // Sweep over start and end events; an entity occupies its registers from its first to
    // its last reference, inclusive. Sums are saturated: a huge array must not wrap around.
    std::map<int, long long> delta;
    for (const LiveRange& range : ranges)
    {
        if (range.first < 0)
            continue;
        delta[range.first] += std::max(0, range.registers);
        delta[range.last + 1] -= std::max(0, range.registers);
    }
    for (const auto& [position, count] : extra)
        delta.try_emplace(position, 0);
    long long live = 0;
    long long peak = 0;
    for (const auto& [position, change] : delta)
    {
        live += change;
        auto it = extra.find(position);
        peak = std::max(peak, SatAdd(live, it == extra.end() ? 0 : it->second));
    }
    return std::min(peak, kMaxFigure);
}

int PeakPressure(const std::vector<LiveRange>& ranges, const std::map<int, int>& extra)
{
    const std::map<int, long long> wide(extra.begin(), extra.end());
    return static_cast<int>(std::min<long long>(PeakPressureWide(ranges, wide), kMaxRegisters));
}

Estimate EstimateProgram(const Program& program, const GpuModel& model)
{
    return Evaluator(program, model).Run();
}

std::string ListProgram(const Program& program, const GpuModel& model, const Estimate& estimate)
{
    std::string out;
    out += "line cycles operation\n";
    if (!program.globalInit.empty())
    {
        out += "global initialisers:\n";
        ListBlock(program, model, estimate, program.globalInit, 0, out);
    }
    for (size_t i = 0; i < program.functions.size(); ++i)
    {
        const Function& function = program.functions[i];
        out += "\nfunction " + function.name + ":\n";
        ListBlock(program, model, estimate, function.body, 0, out);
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
    // Own and call entries merged in the order of files and lines; an included file's entries
    // name it last on the line, so the name may hold any character but a line break.
    std::map<LineKey, std::pair<long long, bool>> entries;
    for (const auto& [line, cycles] : estimate.lineCycles)
        entries[line] = {cycles, false};
    for (const auto& [line, cycles] : estimate.callCycles)
        entries.try_emplace(line, cycles, true);
    for (const auto& [key, entry] : entries)
    {
        const auto& [file, line] = key;
        if (line <= 0 || file < 0 || static_cast<size_t>(file) >= std::max<size_t>(1, estimate.files.size()))
            continue;
        std::snprintf(buffer, sizeof buffer, "line: %d, count: %lld", line, Printable(entry.first));
        out += buffer;
        if (entry.second)
            out += ", call";
        if (file > 0)
            out += ", file: " + estimate.files[static_cast<size_t>(file)];
        out += '\n';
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
