#pragma once
// Shared by the compiler-output fuzz target and the replay of its findings in the test run.
//
// Input layout: two bytes of line offset (signed, little-endian), two bytes of document lines,
// then the text, read both as a profile file and as the console output of a compiler.
// CompileOutputProblem checks what the compile job relies on: the cycle table never grows past the
// document, holds -1 or a count in every entry, and its total is the sum of its counts; the
// performance figures are unset or not negative; the text after a marker is exactly what follows
// the first marker when no line numbers are moved, and is unchanged by a move when it holds no
// diagnostic.

#include <QString>
#include <climits>
#include <cstring>
#include <cstdint>

#include "compile/compileroutput.h"

namespace CompileOutputFuzz
{
inline const char* ProfileProblem(const QString& Text, int iLineOffset, int iDocumentLines)
{
    CORVTArray<int> Cycles;
    int iPell = 0;
    const int iTotal = ParseProfileText(Text, iLineOffset, iDocumentLines, Cycles, iPell);
    if (qint64(Cycles.size()) > qint64(iDocumentLines < 0 ? 0 : iDocumentLines))
        return "the cycle table grew past the document";
    qint64 llSum = 0;
    for (uint32_t i = 0; i < Cycles.size(); ++i)
    {
        if (Cycles[i] < -1)
            return "a cycle entry below -1";
        if (Cycles[i] >= 0)
            llSum += Cycles[i];
    }
    if (iTotal != (llSum > INT_MAX ? INT_MAX : int(llSum)))
        return "the cycle total is not the sum of the table";
    if (Cycles.size() > 0 && Cycles[Cycles.size() - 1] == -1)
        return "the cycle table ends in a line without an entry";
    if (iPell < -1)
        return "a negative instruction total";
    return nullptr;
}

inline const char* EstimateProblem(const QString& Text)
{
    SCompileResult::SProfile Profile;
    ParsePerformanceEstimate(Text, Profile);
    if ((Profile.EmulatedCycles < 0 && Profile.EmulatedCycles != -1.0f) ||
        (Profile.EmulatedCyclesWorst < 0 && Profile.EmulatedCyclesWorst != -1.0f))
        return "a negative cycle figure";
    if (Profile.TemporaryRegisters < -1 || Profile.PrimaryAttributes < -1 || Profile.NonDependentTextureReads < -1)
        return "a negative count";
    return nullptr;
}

inline const char* MarkerProblem(const CORVTString& Output, int iLineOffset)
{
    for (const char* pMarker : {"Success.\n", "Compile failed.\n"})
    {
        const CORVTString Plain = CompilerTextAfterMarker(Output, pMarker, 0);
        const uint32_t uiAt = Output.find(pMarker);
        if (uiAt != CORVTString::npos)
        {
            if (Plain != Output.substr(uiAt + uint32_t(std::strlen(pMarker))))
                return "the text after the marker is not what follows it";
        }
        else if (Plain.size() > Output.size())
            return "the text after the marker is longer than the output";
        const CORVTString Moved = CompilerTextAfterMarker(Output, pMarker, iLineOffset);
        if (Output.find("ERROR: ") == CORVTString::npos && Output.find("WARNING: ") == CORVTString::npos &&
            Moved != Plain)
            return "a line move changed a text without diagnostics";
    }
    return nullptr;
}

inline const char* CompileOutputProblem(const uint8_t* pData, size_t uiSize)
{
    if (uiSize < 4)
        return nullptr;
    const int iLineOffset = int(int16_t(uint16_t(pData[0] | (pData[1] << 8))));
    const int iDocumentLines = int(uint16_t(pData[2] | (pData[3] << 8)));
    const char* pText = reinterpret_cast<const char*>(pData + 4);
    const uint32_t uiTextSize = uint32_t(uiSize - 4);
    const QString Text = QString::fromLatin1(pText, qsizetype(uiTextSize));
    if (const char* pProblem = ProfileProblem(Text, iLineOffset, iDocumentLines))
        return pProblem;
    if (const char* pProblem = EstimateProblem(Text))
        return pProblem;
    // The console text is read up to its first null byte, as the runner's output is.
    const CORVTString Output(pText, uiTextSize);
    return MarkerProblem(CORVTString(Output.c_str()), iLineOffset);
}
} // namespace CompileOutputFuzz
