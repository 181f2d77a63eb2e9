#pragma once
// The readers of what a compiler leaves behind: its console text, its profile file and its
// performance estimate. Plain text in, plain values out, so that they can be tested and fuzzed
// without starting a compiler. The compile job calls them for every shader it compiles.

#include <QString>

#include "compile/compileresult.h"
#include "core/orvtarray.h"
#include "core/orvtstring.h"

// Reads the "line: N, count: C" entries of a profile file's text into the per-line cycle table
// (entry i is line i + 1; -1 marks a line without an estimate). Lines are moved by iLineOffset;
// the first count of a line wins; line 0 and lines beyond iDocumentLines are ignored. Returns the
// sum of the counts taken. iPellInstructions receives "Pell generated instructions = N", or -1.
// An entry marked ", call" ("line: 7, count: 40, call") is the cost of the functions the line
// calls, not the line's own: it goes to pCallCycles (when given; same indexing) and not into
// Cycles or the total.
int ParseProfileText(const QString& Text, int iLineOffset, int iDocumentLines, CORVTArray<int>& Cycles,
                     int& iPellInstructions, CORVTArray<int>* pCallCycles = nullptr);

// Reads the instructions of a disassembly ("   4     8  c = texture t, uv    ; texture": source line,
// cycles, operation) with their source lines moved by iLineOffset for the document's own text, and
// the functions ("function main:") with the cycles of their instructions.
void ParseDisassemblyText(const QString& Text, int iLineOffset, const SCompileSourceFile& SourceFile,
                          QList<SCompileInstruction>& Instructions, QList<SCompileFunctionCost>& Functions);

// Reads the figures of a "Performance estimate" block anywhere in the output into Profile; figures
// the output does not report are left as they are.
void ParsePerformanceEstimate(const QString& Output, SCompileResult::SProfile& Profile);

// The compiler's text after the first pMarker ("Success.\n" or "Compile failed.\n"), with the line
// of every "ERROR: s:l" or "WARNING: s:l" diagnostic moved by iLineOffset. For "Compile failed.\n"
// a marker without its line feed at the very end still counts. Empty when there is no marker.
CORVTString CompilerTextAfterMarker(const CORVTString& Output, const char* pMarker, int iLineOffset);
