/*
 * Passes a log line to the diagnostics reader and, on success only, sets both output parameters.
 */
#include "compile/loglinetarget.h"

#include "compile/compilerdiagnostics.h"

bool LogLineTarget(const QString& LineText, int& iLine, bool& bError)
{
    SCompileDiagnostic Diagnostic;
    if (!ReadDiagnosticLine(LineText, Diagnostic))
        return false;
    iLine = Diagnostic.iLine;
    bError = Diagnostic.eSeverity == eSeverityError;
    return true;
}
