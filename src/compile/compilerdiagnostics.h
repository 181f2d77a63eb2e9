#pragma once
// Reads a compile log once into its structure: the lines as the Output dock shows them, each with
// the colour it is drawn in, and the errors and warnings with their line, column, token and message.
// The compile job calls ReadCompileLog on its own thread when the log is complete; the views, the
// marks, the status text and orvcheck read the fields it fills and never read log text again.

#include <QString>

#include "compile/compileresult.h"

// e.g. "ERROR: 0:7: 'x' : undeclared identifier", "WARNING: 0:3:12: unused variable 'y'" or, for
// a line of an included file, "ERROR: lib/noise.glsl:4: 'f' : no matching overloaded function found".
// The line is already moved to the document's lines for the shaders of an effect file. False for
// any other line, and for a line number that does not fit an int.
bool ReadDiagnosticLine(const QString& LineText, SCompileDiagnostic& Diagnostic);

// The colour of a log line: an error or warning line, also one the compiler wrote without a
// position ("ERROR: 2 compilation errors."), or none.
ECompileSeverity LogLineSeverity(const QString& LineText);

// Fills LogLines and Diagnostics from Output (decoded once, see DecodeCompilerText). The lines are
// Output split at its line feeds, so line i is block i of the log view.
void ReadCompileLog(SCompileResult& Result);

// The same for a log that comes as text alone (a line the editor writes itself, a test's log).
void ReadCompileLog(const QString& LogText, QList<SCompileLogLine>& Lines, QList<SCompileDiagnostic>& Diagnostics);
