#pragma once
// Small helpers shared by the compile tests: where the scripted compiler lives and how to read the
// files it leaves behind.

#include <QByteArray>
#include <QDir>
#include <QString>
#include <QtGlobal>
#include <csignal>
#include <cerrno>
#include <sys/types.h>

#include "testfiles.h"

inline QString ScriptedCompilerPath()
{
    QString Dir = qEnvironmentVariable("ORV_TEST_BIN_DIR");
    if (Dir.isEmpty())
        Dir = QStringLiteral(ORV_DEFAULT_TEST_BIN_DIR);
    return QDir(Dir).filePath(QStringLiteral("orv_scriptedcompiler"));
}

// True while a process with this id exists (a zombie counts as existing).
inline bool ProcessExists(pid_t Pid)
{
    return Pid > 0 && (::kill(Pid, 0) == 0 || errno == EPERM);
}

// True while the process runs; a zombie left for a parent that never reaps it counts as gone.
inline bool ProcessRuns(pid_t Pid)
{
    if (!ProcessExists(Pid))
        return false;
    const QByteArray Stat = TestFiles::ReadBytes(QStringLiteral("/proc/%1/stat").arg(Pid));
    const qsizetype iClose = Stat.lastIndexOf(')');
    return iClose < 0 || Stat.mid(iClose + 2, 1) != "Z";
}

// The process ids the scripted compiler logged, in the order of its runs.
inline QList<pid_t> LoggedPids(const QString& LogPath)
{
    QList<pid_t> Pids;
    for (const QByteArray& Line : TestFiles::ReadBytes(LogPath).split('\n'))
        if (Line.startsWith("PID "))
            Pids.append(pid_t(Line.mid(4).toLong()));
    return Pids;
}

// The argument lists the scripted compiler logged, one per run.
inline QList<QStringList> LoggedArguments(const QString& LogPath)
{
    QList<QStringList> Runs;
    for (const QByteArray& Line : TestFiles::ReadBytes(LogPath).split('\n'))
        if (Line.startsWith("ARGS"))
        {
            QStringList Arguments = QString::fromLocal8Bit(Line).split(QLatin1Char('\t'));
            Arguments.removeFirst();
            Runs.append(Arguments);
        }
    return Runs;
}

// The process ids of the runs that had arguments (compiles, not banner runs), in order.
inline QList<pid_t> LoggedCompilePids(const QString& LogPath)
{
    QList<pid_t> Pids;
    bool bWithArguments = false;
    for (const QByteArray& Line : TestFiles::ReadBytes(LogPath).split('\n'))
    {
        if (Line.startsWith("ARGS"))
            bWithArguments = Line.size() > 4;
        else if (Line.startsWith("PID ") && bWithArguments)
            Pids.append(pid_t(Line.mid(4).toLong()));
    }
    return Pids;
}
