#include "compile/compilerdiagnostics.h"

#include <QRegularExpression>

#include "compile/compilertext.h"

namespace
{
bool ToLine(QStringView Digits, int& iValue)
{
    bool bOk = false;
    iValue = Digits.toInt(&bOk, 10);
    return bOk;
}

// Splits "'x' : undeclared identifier" into its token and message; for other forms the token is
// the first quoted word of the message ("use of undeclared identifier 'café'").
void ReadMessage(const QString& Text, SCompileDiagnostic& Diagnostic)
{
    // e.g. "'x' : undeclared identifier"
    static const QRegularExpression TokenFirst(QStringLiteral("^'([^']*)' : (.*)$"));
    // e.g. "use of undeclared identifier 'café'"
    static const QRegularExpression Quoted(QStringLiteral("'([^'\\n]+)'"));
    const QString Trimmed = Text.trimmed();
    const QRegularExpressionMatch First = TokenFirst.match(Trimmed);
    if (First.hasMatch())
    {
        Diagnostic.Token = First.captured(1);
        Diagnostic.Message = First.captured(2).trimmed();
        return;
    }
    Diagnostic.Message = Trimmed;
    const QRegularExpressionMatch Word = Quoted.match(Trimmed);
    if (Word.hasMatch())
        Diagnostic.Token = Word.captured(1);
}
} // namespace

bool ReadDiagnosticLine(const QString& LineText, SCompileDiagnostic& Diagnostic)
{
    // e.g. "ERROR: 0:7: 'x' : undeclared identifier" or "WARNING: 0:3:12: ..."; the first number is
    // the source string, the second the line, an optional third the column. A label before it
    // ("Vertex Shader: WARNING: 0:5: ...") is allowed, as the log view always followed such lines.
    static const QRegularExpression Numbered(
        QStringLiteral("(ERROR|WARNING): (\\d+):(\\d+)(?::(\\d+)(?=:))?:?([^\\n]*)"));
    // e.g. "ERROR: lib/noise.glsl:4: 'f' : no matching overloaded function found"
    static const QRegularExpression Named(
        QStringLiteral("(ERROR|WARNING): ([^\\s:'][^:\\n]*):(\\d+)(?::(\\d+)(?=:))?:([^\\n]*)"));

    QRegularExpressionMatch Match = Numbered.match(LineText);
    bool bNamed = false;
    if (!Match.hasMatch())
    {
        Match = Named.match(LineText);
        if (!Match.hasMatch())
            return false;
        bNamed = true;
    }
    int iLine = 0;
    if (!ToLine(Match.capturedView(3), iLine))
        return false;
    SCompileDiagnostic Read;
    Read.eSeverity = Match.capturedView(1) == QLatin1String("ERROR") ? eSeverityError : eSeverityWarning;
    Read.iLine = iLine;
    int iColumn = -1;
    if (Match.capturedLength(4) > 0 && ToLine(Match.capturedView(4), iColumn))
        Read.iColumn = iColumn;
    if (bNamed)
        Read.File.AsWritten = Match.captured(2).trimmed();
    ReadMessage(Match.captured(5), Read);
    Read.LogText = LineText.trimmed();
    Diagnostic = Read;
    return true;
}

ECompileSeverity LogLineSeverity(const QString& LineText)
{
    // e.g. "Fragment Shader: ERROR: ..."; no boundary after the keyword: "ERRORS" counts as well.
    static const QRegularExpression Keyword(QStringLiteral("\\b(ERROR|WARNING)"));
    const QRegularExpressionMatch Match = Keyword.match(LineText);
    if (!Match.hasMatch())
        return eSeverityNone;
    return Match.capturedView(1) == QLatin1String("ERROR") ? eSeverityError : eSeverityWarning;
}

void ReadCompileLog(const QString& LogText, QList<SCompileLogLine>& Lines, QList<SCompileDiagnostic>& Diagnostics)
{
    Lines.clear();
    Diagnostics.clear();
    const QList<QStringView> Pieces = QStringView(LogText).split(QLatin1Char('\n'));
    Lines.reserve(Pieces.size());
    for (const QStringView Piece : Pieces)
    {
        SCompileLogLine Line;
        Line.Text = Piece.toString();
        // Cheap test first: most lines of a long log are neither.
        if (Piece.contains(QLatin1String("ERROR")) || Piece.contains(QLatin1String("WARNING")))
        {
            Line.eSeverity = LogLineSeverity(Line.Text);
            SCompileDiagnostic Diagnostic;
            if (Line.eSeverity != eSeverityNone && ReadDiagnosticLine(Line.Text, Diagnostic))
            {
                Diagnostic.iLogLine = int(Lines.size());
                Line.iDiagnostic = int(Diagnostics.size());
                Diagnostics.append(Diagnostic);
            }
        }
        Lines.append(Line);
    }
}

void ReadCompileLog(SCompileResult& Result)
{
    ReadCompileLog(DecodeCompilerText(Result.Output), Result.LogLines, Result.Diagnostics);
}

int SCompileResult::ErrorCount() const
{
    int iCount = 0;
    for (const SCompileDiagnostic& Diagnostic : Diagnostics)
        iCount += Diagnostic.eSeverity == eSeverityError;
    return iCount;
}

int SCompileResult::WarningCount() const
{
    int iCount = 0;
    for (const SCompileDiagnostic& Diagnostic : Diagnostics)
        iCount += Diagnostic.eSeverity == eSeverityWarning;
    return iCount;
}
