#pragma once
// Runs orvcheck as a program for the tests: its exit code (-1 when it did not end normally within
// two minutes) and what it wrote to each stream.

#include <QProcess>
#include <QString>
#include <QStringList>

struct SOrvcheckRun
{
    int iExit = -1;
    QString Out;
    QString Err;
};

inline SOrvcheckRun RunOrvcheck(const QString& Program, const QStringList& Arguments, const QString& Folder,
                                const QProcessEnvironment& Environment = QProcessEnvironment::systemEnvironment())
{
    QProcess Process;
    Process.setProcessEnvironment(Environment);
    Process.setWorkingDirectory(Folder);
    Process.start(Program, Arguments);
    SOrvcheckRun Run;
    if (!Process.waitForStarted(10000) || !Process.waitForFinished(120000))
    {
        Process.kill();
        Process.waitForFinished();
        return Run;
    }
    Run.iExit = Process.exitStatus() == QProcess::NormalExit ? Process.exitCode() : -1;
    Run.Out = QString::fromUtf8(Process.readAllStandardOutput());
    Run.Err = QString::fromUtf8(Process.readAllStandardError());
    return Run;
}
