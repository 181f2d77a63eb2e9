/*
 * Turns brace-listed values into a compile result: MakeResult passes each entry through
 * MakeProfile, appends the profiles in list order and then sets the compiler and version texts.
 */
#pragma once
// Builders of compile results as the compile job delivers them, shared by the view tests and the
// demo program.

#include "compile/compileresult.h"

// Callers name just the members they need, and numbers left out stay at -1. Designated
// initialisers must follow declaration order, so moving a member here breaks callers that name it
// out of turn.
struct SProfileValues
{
    const char* pName = "";
    const char* pDisassembly = "";
    float EmulatedCycles = -1;
    float EmulatedCyclesWorst = -1;
    int TemporaryRegisters = -1;
    int PrimaryAttributes = -1;
    int NonDependentTextureReads = -1;
    int PerLineCycleTotal = -1;
    int PellInstructions = -1;
};

inline SCompileResult::SProfile MakeProfile(const SProfileValues& Values)
{
    SCompileResult::SProfile Profile;
    Profile.Name = Values.pName;
    Profile.Disassembly = Values.pDisassembly;
    Profile.EmulatedCycles = Values.EmulatedCycles;
    Profile.EmulatedCyclesWorst = Values.EmulatedCyclesWorst;
    Profile.TemporaryRegisters = Values.TemporaryRegisters;
    Profile.PrimaryAttributes = Values.PrimaryAttributes;
    Profile.NonDependentTextureReads = Values.NonDependentTextureReads;
    Profile.PerLineCycleTotal = Values.PerLineCycleTotal;
    Profile.PellInstructions = Values.PellInstructions;
    return Profile;
}

inline SCompileResult MakeResult(std::initializer_list<SProfileValues> Shaders,
                                 const char* pCompiler = "Tarn T620 rev 4", const char* pVersion = "2.1.0")
{
    SCompileResult Result;
    for (const SProfileValues& Values : Shaders)
        Result.Profiles.Append(MakeProfile(Values));
    Result.Compiler = pCompiler;
    Result.Version = pVersion;
    return Result;
}
