/*
 * Starts a compiler as a child process and keeps what it printed and wrote in one RefCompilerRun,
 * whose const methods then pick figures and messages out of that text with regular expressions.
 * RunRefCompiler fills the struct in full before returning it; the readers parse the stored prof
 * or output anew on each call. Program and fixture paths are built from two environment variables,
 * which must be set before the path helpers are called.
 */
#include "refcompilerrun.h"

#include <QFile>
#include <QProcess>
#include <QRegularExpression>

QString RefCompilerPath(const QString& name)
{
    return qEnvironmentVariable("ORV_BIN_DIR") + QLatin1Char('/') + name;
}

QString FixturePath(const QString& name)
{
    return qEnvironmentVariable("ORV_REFCOMPILER_FIXTURES") + QLatin1Char('/') + name;
}

RefCompilerRun RunRefCompiler(const QString& program, const QStringList& arguments, const QString& outputBase,
                              const QProcessEnvironment& environment, const QString& workingDirectory)
{
    RefCompilerRun run;
    if (!outputBase.isEmpty())
    {
        // Files left by an earlier run go first, so hasProf and hasDisasm below can only speak for
        // this run.
        QFile::remove(outputBase + QStringLiteral(".prof"));
        QFile::remove(outputBase + QStringLiteral(".disasm"));
    }
    QProcess process;
    process.setProcessChannelMode(QProcess::MergedChannels);
    process.setProcessEnvironment(environment);
    if (!workingDirectory.isEmpty())
        process.setWorkingDirectory(workingDirectory);
    process.start(program, arguments);
    // A program that cannot start yields the defaults: finished false, exitCode -1 and no output.
    if (!process.waitForStarted(10000))
        return run;
    if (!process.waitForFinished(60000))
    {
        // After a minute the process is killed and given five seconds to end; its output is
        // dropped, and finished stays false.
        process.kill();
        process.waitForFinished(5000);
        return run;
    }
    run.finished = process.exitStatus() == QProcess::NormalExit;
    run.exitCode = process.exitCode();
    run.output = QString::fromLocal8Bit(process.readAll());
    if (!outputBase.isEmpty())
    {
        QFile prof(outputBase + QStringLiteral(".prof"));
        // The assignment is intended: the flag records that the file opened, so an empty file
        // still counts as present.
        if ((run.hasProf = prof.open(QIODevice::ReadOnly)))
            run.prof = QString::fromLocal8Bit(prof.readAll());
        QFile disasm(outputBase + QStringLiteral(".disasm"));
        if ((run.hasDisasm = disasm.open(QIODevice::ReadOnly)))
            run.disasm = QString::fromLocal8Bit(disasm.readAll());
    }
    return run;
}

QList<ProfileEntry> RefCompilerRun::ProfileEntries() const
{
    // e.g. "line: 7, count: 8", "line: 3, count: 40, call", "line: 2, count: 4, call, file: a/b.glsl"
    static const QRegularExpression entry(
        QStringLiteral("^line: (\\d+), count: (\\d+)(, call)?(?:, file: ([^\\n]+))?$"),
        QRegularExpression::MultilineOption);
    QList<ProfileEntry> entries;
    for (auto it = entry.globalMatch(prof); it.hasNext();)
    {
        const QRegularExpressionMatch m = it.next();
        // "line: 3, count: 40, call" becomes an empty file, 3, 40 and true, since an absent group
        // captures as empty.
        entries.append({m.captured(4), m.captured(1).toInt(), m.captured(2).toInt(), m.capturedLength(3) > 0});
    }
    return entries;
}

QMap<int, int> RefCompilerRun::ProfileLines() const
{
    QMap<int, int> lines;
    // A line number that occurs twice keeps its last count, as insert() overwrites.
    for (const ProfileEntry& entry : ProfileEntries())
        if (entry.file.isEmpty() && !entry.call)
            lines.insert(entry.line, entry.count);
    return lines;
}

int RefCompilerRun::PellInstructions() const
{
    // e.g. "Pell generated instructions = 5"
    static const QRegularExpression total(QStringLiteral("Pell generated instructions = (\\d+)"));
    const QRegularExpressionMatch m = total.match(prof);
    return m.hasMatch() ? m.captured(1).toInt() : -1;
}

int RefCompilerRun::Statistic(const QString& label) const
{
    // The digits must follow the label's padding directly. Matching is case-sensitive, so "Cycle
    // count:" is not found inside "Average cycle count:".
    const QRegularExpression pattern(QRegularExpression::escape(label) + QStringLiteral("(\\d+)"));
    const QRegularExpressionMatch m = pattern.match(output);
    return m.hasMatch() ? m.captured(1).toInt() : -1;
}

QStringList RefCompilerRun::Diagnostics() const
{
    // e.g. "ERROR: 0:6: 'brightness' : undeclared identifier"
    static const QRegularExpression diagnostic(QStringLiteral("(ERROR|WARNING): (\\d+):(\\d+)[^\\n]*"));
    QStringList found;
    for (auto it = diagnostic.globalMatch(output); it.hasNext();)
    {
        const QRegularExpressionMatch m = it.next();
        // "ERROR: 0:6: ..." becomes "ERROR:6"; several messages of one kind on one line collapse
        // into one entry below.
        found << m.captured(1) + QLatin1Char(':') + m.captured(3);
    }
    found.removeDuplicates();
    return found;
}

QStringList RefCompilerRun::DiagnosticsWithFiles() const
{
    // e.g. "ERROR: 0:6: ..." or "ERROR: math/const.glsl:12: 'x' : undeclared identifier"
    static const QRegularExpression diagnostic(QStringLiteral("(ERROR|WARNING): ([^\\s:'][^:\\n]*):(\\d+):"));
    QStringList found;
    for (auto it = diagnostic.globalMatch(output); it.hasNext();)
    {
        const QRegularExpressionMatch m = it.next();
        // Unlike Diagnostics(), repeats are kept here.
        found << m.captured(1) + QLatin1Char(':') + m.captured(2) + QLatin1Char(':') + m.captured(3);
    }
    return found;
}
