#pragma once
// The status-bar summary of one compile result: how long a successful compile took, or how many
// errors and warnings the compiler reported. Kept apart from the window so that the wording can be
// checked against plain results.

#include <QString>

#include "compile/compileresult.h"

struct SDiagnosticCount
{
    int iErrors = 0;
    int iWarnings = 0;
};

// Counts the located diagnostics ("ERROR: 0:7: ..." and "WARNING: 0:3: ...") of a compile log, one
// per line; the log's own messages without a source position are not counted.
SDiagnosticCount CountDiagnostics(const QString& Log);

// "Compiled in N ms" (with ", M warnings" when there were any) for a success, "N errors, M warnings"
// for a rejected source, and a plain failure text when the compiler could not be run or rejected
// the source without saying where.
QString CompileStatusText(const SCompileResult& Result, qint64 iMilliseconds);
