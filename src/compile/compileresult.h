#pragma once
// The outcome of one compile request and the small enumerations that travel with it between the
// editor panels, the compile controller, its worker thread and the result views. Everything here is
// a plain value so that it can be copied through queued signals.

#include <QMetaType>
#include <cstdint>

#include "core/orvtarray.h"
#include "core/orvtstring.h"

// How a compile or a single process run ended.
enum ECompileStatus : uint32_t
{
    eCompileSuccess = 0,   // the compiler ran and its output was read to the end (and, for a job, accepted the source)
    eCompileFailed = 1,    // the compiler ran but rejected the source (never produced by the process runner)
    eCompileCancelled = 2, // the run was cancelled and the compiler killed
    eCompileNotRun = 3,    // the compiler could not be started or its output could not be read
};

// One bit per compiler switch; the flags of a request travel as a plain 32-bit set.
enum ECompileFlag : uint32_t
{
    eCompileFlagVertex = 1,
    eCompileFlagFragment = 2,
    eCompileFlagNoWarn = 4,
    eCompileFlagProfile = 8,
    eCompileFlagPerfSim = 16,
    eCompileFlagDisasm = 32,
};

// Why a compile was requested. Only the background compile an edit panel asks for after an edit
// gets the options the selected compiler supports added to it.
enum ECompileInvocationType : uint32_t
{
    eCompileInvocationManual = 0,
    eCompileInvocationBackground = 1,
};

struct SCompileResult
{
    // The findings for one shader. Negative numbers mean the compiler did not report the figure.
    struct SProfile
    {
        CORVTString Name;
        CORVTString Disassembly;
        float EmulatedCycles = -1.0f;
        float EmulatedCyclesWorst = -1.0f;
        int TemporaryRegisters = -1;
        int PrimaryAttributes = -1;
        int NonDependentTextureReads = -1;
        int PerLineCycleTotal = -1;
        int PellInstructions = -1;
    };

    // One record per shader that compiled, in ascending shader index.
    CORVTArray<SProfile> Profiles;
    // The status set last in the job, normally that of the last shader compiled.
    ECompileStatus Status = eCompileSuccess;
    // The compile log text, 8-bit.
    CORVTString Output;
    // Entry i holds the estimated cycles of document line i + 1; -1 marks a line without an estimate.
    CORVTArray<int> LineCycles;
    // Core revision and version texts read from the compiler banner.
    CORVTString Compiler;
    CORVTString Version;
};

Q_DECLARE_METATYPE(SCompileResult)
Q_DECLARE_METATYPE(ECompileInvocationType)
