#pragma once
// The document line a compile log line names, as a double-click in the log view follows it.

#include <QString>

// "ERROR: 0:43: syntax error" names line 43, an error; "WARNING: 0:7: ..." line 7, a warning. The
// number has already been mapped to the document's lines by the compile job, so for an effect
// file it is a line of the effect file. False for any other line, and for a number too large for
// an int, which names no line of any document. Reads the line as ReadDiagnosticLine does.
bool LogLineTarget(const QString& LineText, int& iLine, bool& bError);
