#pragma once
// The outcome of one compile request and the small enumerations that travel with it between the
// editor panels, the compile controller, its worker thread and the result views. Everything here is
// a plain value so that it can be copied through queued signals.

#include <QList>
#include <QMetaType>
#include <QString>
#include <cstdint>

#include "core/orvtarray.h"
#include "core/orvthash.h"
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

// How bad a log line or a diagnostic is.
enum ECompileSeverity : int
{
    eSeverityNone = 0,
    eSeverityWarning = 1,
    eSeverityError = 2,
};

// A file a compiler names. Both texts empty: the document itself.
struct SCompileSourceFile
{
    QString AsWritten; // as the compiler (or the #include) wrote it
    QString Resolved;  // the absolute path it stands for, when known

    bool IsDocument() const { return AsWritten.isEmpty() && Resolved.isEmpty(); }
    bool operator==(const SCompileSourceFile& Other) const = default;
};

// One error or warning the compiler located, read from its log line once on the compile thread.
struct SCompileDiagnostic
{
    ECompileSeverity eSeverity = eSeverityNone;
    int iLine = 0;    // of the document (already moved for the shaders of an effect file), or of File
    int iColumn = -1; // counted from 1; -1 when the compiler gives none
    QString Token;    // the quoted token the message names ('x' : ...), empty when none
    QString Message;  // the compiler's words after the position
    QString LogText;  // the whole log line, trimmed, as tool-tips show it
    SCompileSourceFile File;
    int iLogLine = -1; // index into SCompileResult::LogLines
};

// One line of the compile log as the Output dock shows it.
struct SCompileLogLine
{
    QString Text;
    ECompileSeverity eSeverity = eSeverityNone; // the colour the line is drawn in
    int iDiagnostic = -1;                       // index into SCompileResult::Diagnostics, -1 for none
};

// The estimated cycles of one line of a file other than the document (an included file).
struct SCompileLineCost
{
    SCompileSourceFile File;
    int iLine = 0;
    int iCycles = 0;
};

// One instruction of a disassembly, with the source line it came from where the compiler says so.
struct SCompileInstruction
{
    int iDisassemblyLine = 0; // line of the disassembly text, counted from 1
    int iSourceLine = -1;     // of the document (moved for effect-file shaders); -1 when not given
    int iCycles = -1;
    SCompileSourceFile File;
    // The source line is the number that starts the disassembly line (the operation listing), so a
    // view may show it moved and in a wider column; false for a line that names it at its end
    // ("; line 4" after an instruction of the kernels' IR).
    bool bLeadingLine = false;
};

// The cost of one function of a shader.
struct SCompileFunctionCost
{
    QString Name;
    int iLine = -1;
    int iCycles = -1;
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

        // Which compiler produced these figures (its banner, or its file name when its banner was not read).
        QString CompilerName;
        QString CompilerVersion;
        // The line of the document the shader's own line 1 is (0 but for the shaders of an effect file).
        int iLineOffset = 0;
        QList<SCompileInstruction> Instructions;
        QList<SCompileFunctionCost> Functions;
    };

    // One record per shader that compiled, in ascending shader index.
    CORVTArray<SProfile> Profiles;
    // The status set last in the job, normally that of the last shader compiled.
    ECompileStatus Status = eCompileSuccess;
    // The compile log text, 8-bit.
    CORVTString Output;
    // Entry i holds the estimated cycles of document line i + 1; -1 marks a line without an estimate.
    CORVTArray<int> LineCycles;
    // The same for lines that only call functions of the shader: the callees' cost for those calls,
    // which is booked on the callees' lines as well and so is never part of a total.
    CORVTArray<int> CallLineCycles;
    // Core revision and version texts read from the compiler banner.
    CORVTString Compiler;
    CORVTString Version;

    // The request this result answers.
    CORVTHash PanelID;
    unsigned int CompileKey = 0;
    // Output read once: line by line, decoded, and the diagnostics among them, in log order.
    QList<SCompileLogLine> LogLines;
    QList<SCompileDiagnostic> Diagnostics;
    // Estimates for lines of other files than the document.
    QList<SCompileLineCost> IncludedLineCycles;
    // The program that ran, as a path, for the views to name when its banner could not be read.
    QString CompilerProgram;

    int ErrorCount() const;
    int WarningCount() const;
};

Q_DECLARE_METATYPE(SCompileResult)
Q_DECLARE_METATYPE(ECompileInvocationType)
