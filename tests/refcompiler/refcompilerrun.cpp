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
                              const QProcessEnvironment& environment)
{
    RefCompilerRun run;
    if (!outputBase.isEmpty())
    {
        QFile::remove(outputBase + QStringLiteral(".prof"));
        QFile::remove(outputBase + QStringLiteral(".disasm"));
    }
    QProcess process;
    process.setProcessChannelMode(QProcess::MergedChannels);
    process.setProcessEnvironment(environment);
    process.start(program, arguments);
    if (!process.waitForStarted(10000))
        return run;
    if (!process.waitForFinished(60000))
    {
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
        if ((run.hasProf = prof.open(QIODevice::ReadOnly)))
            run.prof = QString::fromLocal8Bit(prof.readAll());
        QFile disasm(outputBase + QStringLiteral(".disasm"));
        if ((run.hasDisasm = disasm.open(QIODevice::ReadOnly)))
            run.disasm = QString::fromLocal8Bit(disasm.readAll());
    }
    return run;
}

QMap<int, int> RefCompilerRun::ProfileLines() const
{
    // e.g. "line: 7, count: 8"
    static const QRegularExpression entry(QStringLiteral("line: (\\d+), count: (\\d+)"));
    QMap<int, int> lines;
    for (auto it = entry.globalMatch(prof); it.hasNext();)
    {
        const QRegularExpressionMatch m = it.next();
        lines.insert(m.captured(1).toInt(), m.captured(2).toInt());
    }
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
        found << m.captured(1) + QLatin1Char(':') + m.captured(3);
    }
    found.removeDuplicates();
    return found;
}
