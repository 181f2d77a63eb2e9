/*
 * Renders check results as the text report for people and as the JSON report for programs.
 * TextReport and JsonFileReport each take one checked file; JsonReport wraps the files of a run
 * together with a description of the compiler. The JSON is also input: checkcompare reads the same
 * keys back from a stored report, and calls JsonShaders and JsonFileReport to bring a fresh result
 * into that form. Renaming a key therefore breaks comparison with reports already saved. In the
 * results a negative number means that there is no value, and the writers here turn it into null,
 * a blank or a missing key.
 */
#include "checkreport.h"

#include <QJsonArray>

#include <algorithm>

#include "checkoptions.h"

#include "compile/compilercatalogue.h"
#include "compile/compilertext.h"
#include "views/profilefigures.h"

namespace
{
QString FromLocal8Bit(const CORVTString& Text)
{
    return DecodeCompilerText(Text);
}

// The lines of a text; the empty piece after a final line break is no line of its own.
QStringList Lines(const QString& Text)
{
    // "a\nb\n" gives a and b, and "a\n\n" gives a and one blank line, as just a single trailing
    // piece is dropped. An empty text gives no lines.
    QStringList List = Text.split(QLatin1Char('\n'));
    if (!List.isEmpty() && List.constLast().isEmpty())
        List.removeLast();
    return List;
}

// Writes null instead of leaving the key out, so a reader can tell a figure without a value from
// one that the report does not know.
QJsonValue Figure(double dValue)
{
    return dValue >= 0 ? QJsonValue(dValue) : QJsonValue(QJsonValue::Null);
}

// The figure keys are the ones kFields in checkcompare looks up. A key changed here alone would
// make that figure read as not reported.
QJsonObject JsonShader(const SCompileResult::SProfile& Profile)
{
    QJsonObject Shader;
    Shader.insert(QStringLiteral("name"), FromLocal8Bit(Profile.Name));
    Shader.insert(QStringLiteral("emulatedCycles"), Figure(Profile.EmulatedCycles));
    Shader.insert(QStringLiteral("emulatedCyclesWorst"), Figure(Profile.EmulatedCyclesWorst));
    Shader.insert(QStringLiteral("temporaryRegisters"), Figure(Profile.TemporaryRegisters));
    Shader.insert(QStringLiteral("primaryAttributes"), Figure(Profile.PrimaryAttributes));
    Shader.insert(QStringLiteral("nonDependentTextureReads"), Figure(Profile.NonDependentTextureReads));
    Shader.insert(QStringLiteral("pellInstructions"), Figure(Profile.PellInstructions));
    Shader.insert(QStringLiteral("perLineCycleTotal"), Figure(Profile.PerLineCycleTotal));
    Shader.insert(QStringLiteral("disassembly"), FromLocal8Bit(Profile.Disassembly));
    // Each instruction with the line of the disassembly it is on and the source line it came from
    // (null where the compiler names none; a line of another file carries that file).
    QJsonArray Instructions;
    for (const SCompileInstruction& Item : Profile.Instructions)
    {
        QJsonObject Entry;
        Entry.insert(QStringLiteral("disassemblyLine"), Item.iDisassemblyLine);
        Entry.insert(QStringLiteral("sourceLine"),
                     Item.iSourceLine >= 0 ? QJsonValue(Item.iSourceLine) : QJsonValue(QJsonValue::Null));
        // Unlike sourceLine, a missing cycle count leaves the key out altogether; 0 is a real
        // count and is written.
        if (Item.iCycles >= 0)
            Entry.insert(QStringLiteral("cycles"), Item.iCycles);
        if (!Item.File.IsDocument())
            Entry.insert(QStringLiteral("file"), Item.File.AsWritten);
        Instructions.append(Entry);
    }
    Shader.insert(QStringLiteral("instructions"), Instructions);
    return Shader;
}
} // namespace

QString LogText(const SCompileResult& Result)
{
    // As the compile controller hands the log to the Output dock.
    return DecodeCompilerText(Result.Output);
}

// Builds one row per source line from the text that was checked: the line number, the estimate and
// the source, with a bar before the source.
QString CycleListing(const SFileCheck& Check)
{
    const QStringList Source = Lines(Check.Text);
    const CORVTArray<int>& Cycles = Check.Result.LineCycles;
    // The last line number is the longest, so its digits set the width: 120 lines need 3 places.
    const int iNumberWidth = int(QString::number(Source.size()).size());
    int iCycleWidth = 1;
    // Estimates beyond the end of the source are left out of the width, as no row will show them.
    // The width starts at 1 so that the column exists even without an estimate.
    for (uint32_t i = 0; i < Cycles.GetSize() && i < uint32_t(Source.size()); ++i)
        if (Cycles[i] >= 0)
            iCycleWidth = std::max(iCycleWidth, int(QString::number(Cycles[i]).size()));

    QString Listing;
    for (qsizetype i = 0; i < Source.size(); ++i)
    {
        const QString Estimate = uint32_t(i) < Cycles.GetSize() && Cycles[uint32_t(i)] >= 0
                                     ? QString::number(Cycles[uint32_t(i)])
                                     : QString();
        QString Row = QStringLiteral("%1 %2 |").arg(i + 1, iNumberWidth).arg(Estimate, iCycleWidth);
        // An empty source line ends at the bar, without a trailing space.
        if (!Source.at(i).isEmpty())
            Row += QLatin1Char(' ') + Source.at(i);
        Listing += Row + QLatin1Char('\n');
    }
    return Listing;
}

// An empty or interrupted file gets its heading and one sentence, and returns before the log, the
// figures and the listing.
QString TextReport(const SFileCheck& Check, bool bCycles)
{
    QString Report = QStringLiteral("==> %1 (%2) <==\n").arg(Check.Path, DocTypeName(Check.eType));
    if (Check.eOutcome == SFileCheck::eEmpty)
        return Report + QStringLiteral("The file is empty; there is nothing to compile.\n");
    if (Check.eOutcome == SFileCheck::eInterrupted)
        return Report + QStringLiteral("Interrupted before the compile ended.\n");

    QString Log = LogText(Check.Result);
    // Closes an unfinished last line so that what follows starts on a line of its own. An empty
    // log stays empty and adds no blank line.
    if (!Log.isEmpty() && !Log.endsWith(QLatin1Char('\n')))
        Log += QLatin1Char('\n');
    Report += Log;

    for (uint32_t i = 0; i < Check.Result.Profiles.GetSize(); ++i)
    {
        const QList<SProfileFigure> Figures = ProfileFigures(Check.Result, int(i));
        qsizetype iWidth = 0;
        for (const SProfileFigure& Figure : Figures)
            iWidth = std::max(iWidth, Figure.Caption.size());
        const QString Name = FromLocal8Bit(Check.Result.Profiles[i].Name);
        // A shader without a name is numbered from 1 in this text; the JSON report keeps the empty
        // name instead.
        Report += QStringLiteral("\n%1\n").arg(Name.isEmpty() ? QStringLiteral("Shader %1").arg(i + 1) : Name);
        // Where the dock leaves a label empty (no compiler name in the banner) the report says "-".
        for (const SProfileFigure& Figure : Figures)
            Report += QStringLiteral("  %1 %2\n")
                          .arg(Figure.Caption, -int(iWidth))
                          .arg(Figure.Value.isEmpty() ? ProfileFigureNotReported() : Figure.Value);
    }

    if (bCycles)
        Report += QStringLiteral("\nEstimated cycles per line:\n") + CycleListing(Check);
    return Report;
}

// Decides in three steps: the outcome of the check, then whether the file compiled, then why it
// did not. eCompiled alone says nothing about success, which is why it leaves the switch and goes
// on to bCompiled.
QString CheckStatusName(const SFileCheck& Check)
{
    switch (Check.eOutcome)
    {
    case SFileCheck::eUnreadable:
        return QStringLiteral("unreadable");
    case SFileCheck::eEmpty:
        return QStringLiteral("empty");
    case SFileCheck::eInterrupted:
        return QStringLiteral("interrupted");
    case SFileCheck::eCompiled:
        break;
    }
    if (Check.bCompiled)
        return QStringLiteral("success");
    switch (Check.Result.Status)
    {
    case eCompileCancelled:
        return QStringLiteral("cancelled");
    case eCompileNotRun:
        return QStringLiteral("not run");
    default:
        return QStringLiteral("failed");
    }
}

// Keeps the order of Profiles, on which checkcompare relies when it pairs shaders that share a
// name.
QJsonArray JsonShaders(const SCompileResult& Result)
{
    QJsonArray Shaders;
    for (uint32_t i = 0; i < Result.Profiles.GetSize(); ++i)
        Shaders.append(JsonShader(Result.Profiles[i]));
    return Shaders;
}

QJsonObject JsonFileReport(const SFileCheck& Check)
{
    QJsonObject File;
    File.insert(QStringLiteral("file"), Check.Path);
    File.insert(QStringLiteral("status"), CheckStatusName(Check));
    File.insert(QStringLiteral("compiled"), Check.eOutcome == SFileCheck::eCompiled && Check.bCompiled);
    // An unreadable file ends here with its error and has no type, log or shaders key, so readers
    // must allow for their absence. Empty and interrupted files do get the full set of keys.
    if (Check.eOutcome == SFileCheck::eUnreadable)
    {
        File.insert(QStringLiteral("error"), Check.Error);
        return File;
    }
    File.insert(QStringLiteral("type"), DocTypeName(Check.eType));
    File.insert(QStringLiteral("typeValue"), int(Check.eType));

    const QString Log = LogText(Check.Result);
    File.insert(QStringLiteral("log"), Log);
    // The lines and diagnostics the compile job read; the empty piece after the last line break
    // is no line of its own.
    QJsonArray LogLines;
    const QList<SCompileLogLine>& Read = Check.Result.LogLines;
    const qsizetype iLineCount = !Read.isEmpty() && Read.constLast().Text.isEmpty() ? Read.size() - 1 : Read.size();
    for (qsizetype i = 0; i < iLineCount; ++i)
    {
        QJsonObject Entry;
        Entry.insert(QStringLiteral("text"), Read[i].Text);
        const int iDiagnostic = Read[i].iDiagnostic;
        // A log line without a diagnostic carries an index outside the list and is written with
        // its text alone. The upper bound keeps a stray index from reading past the end.
        if (iDiagnostic >= 0 && iDiagnostic < Check.Result.Diagnostics.size())
        {
            const SCompileDiagnostic& Diagnostic = Check.Result.Diagnostics[iDiagnostic];
            Entry.insert(QStringLiteral("line"), Diagnostic.iLine);
            // There are two values only: whatever is not eSeverityError is written as a warning.
            Entry.insert(QStringLiteral("severity"),
                         Diagnostic.eSeverity == eSeverityError ? QStringLiteral("error") : QStringLiteral("warning"));
            if (Diagnostic.iColumn > 0)
                Entry.insert(QStringLiteral("column"), Diagnostic.iColumn);
            if (!Diagnostic.Token.isEmpty())
                Entry.insert(QStringLiteral("token"), Diagnostic.Token);
            Entry.insert(QStringLiteral("message"), Diagnostic.Message);
            if (!Diagnostic.File.IsDocument())
            {
                Entry.insert(QStringLiteral("file"), Diagnostic.File.AsWritten);
                // The file it stands for, or null when no search folder holds it.
                Entry.insert(QStringLiteral("resolvedFile"), Diagnostic.File.Resolved.isEmpty()
                                                                 ? QJsonValue(QJsonValue::Null)
                                                                 : QJsonValue(Diagnostic.File.Resolved));
            }
        }
        LogLines.append(Entry);
    }
    File.insert(QStringLiteral("logLines"), LogLines);
    File.insert(QStringLiteral("compiler"), FromLocal8Bit(Check.Result.Compiler));
    File.insert(QStringLiteral("compilerVersion"), FromLocal8Bit(Check.Result.Version));

    QJsonArray Shaders;
    // Must give the same form as JsonShaders, because a comparison reads this array from the
    // stored report and sets it against the result of JsonShaders for the new run.
    for (uint32_t i = 0; i < Check.Result.Profiles.GetSize(); ++i)
        Shaders.append(JsonShader(Check.Result.Profiles[i]));
    File.insert(QStringLiteral("shaders"), Shaders);
    File.insert(QStringLiteral("shaderCount"), Check.iShaderCount);

    QJsonArray LineCycles;
    const CORVTArray<int>& Cycles = Check.Result.LineCycles;
    for (uint32_t i = 0; i < Cycles.GetSize(); ++i)
    {
        if (Cycles[i] < 0)
            continue;
        QJsonObject Entry;
        Entry.insert(QStringLiteral("line"), int(i + 1));
        Entry.insert(QStringLiteral("cycles"), Cycles[i]);
        LineCycles.append(Entry);
    }
    File.insert(QStringLiteral("lineCycles"), LineCycles);
    return File;
}

// The files array written here is what ReadBaseline requires of a report, so it has to stay at the
// top level under that name.
QJsonObject JsonReport(const SCheckCompiler& Compiler, const QList<SFileCheck>& Checks)
{
    QJsonObject Report;
    Report.insert(QStringLiteral("orvcheck"), CheckVersionText());

    QJsonObject Used;
    Used.insert(QStringLiteral("path"), QString::fromUtf8(Compiler.Path.c_str()));
    Used.insert(QStringLiteral("coreRevision"), Compiler.CoreRevision);
    Used.insert(QStringLiteral("version"), Compiler.Version);
    QJsonArray Options;
    const std::map<uint32_t, CORVTString>& OptionMap = GetCompileOptionMap();
    // std::map runs in ascending order of the flags, so the options come out in the same order on
    // every run.
    for (const auto& [uiFlag, Name] : OptionMap)
        if (Compiler.uiSupportedFlags & uiFlag)
            Options.append(QString::fromLatin1(Name.c_str()));
    Used.insert(QStringLiteral("supportedOptions"), Options);
    Report.insert(QStringLiteral("compiler"), Used);

    bool bAll = true;
    QJsonArray Files;
    for (const SFileCheck& Check : Checks)
    {
        Files.append(JsonFileReport(Check));
        // A single file that is empty, unreadable, interrupted or failed makes the whole report
        // false. With no files at all it stays true.
        bAll = bAll && Check.eOutcome == SFileCheck::eCompiled && Check.bCompiled;
    }
    Report.insert(QStringLiteral("files"), Files);
    Report.insert(QStringLiteral("compiled"), bAll);
    return Report;
}
