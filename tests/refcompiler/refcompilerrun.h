// Runs the reference compiler of build/bin the way the editor does and reads what it wrote.
#pragma once

#include <QList>
#include <QMap>
#include <QProcessEnvironment>
#include <QString>
#include <QStringList>

// One entry of a .prof file; file is empty for the main file.
struct ProfileEntry
{
    QString file;
    int line = 0;
    int count = 0;
    bool call = false;
};

struct RefCompilerRun
{
    bool finished = false; // ended on its own, not by a signal or a time-out
    int exitCode = -1;
    QString output; // standard output and standard error, merged
    bool hasProf = false;
    bool hasDisasm = false;
    QString prof;
    QString disasm;

    // Every entry of the .prof file, in order.
    QList<ProfileEntry> ProfileEntries() const;
    // The main file's own lines (no call entries, no included files), as the gutter shows them,
    // and the "Pell generated instructions" figure.
    QMap<int, int> ProfileLines() const;
    int PellInstructions() const;
    // The figure after one statistics label of the performance estimate, -1 when absent.
    int Statistic(const QString& label) const;
    // "ERROR:LINE" / "WARNING:LINE" of every diagnostic line, in order.
    QStringList Diagnostics() const;
    // "ERROR:FILE:LINE" of every diagnostic line, FILE "0" for the main file, in order.
    QStringList DiagnosticsWithFiles() const;
};

// The statistics labels of the performance estimate, as Statistic() takes them.
inline const QString kCycle = QStringLiteral("Cycle count:                ");
inline const QString kAverage = QStringLiteral("Average cycle count:        ");
inline const QString kWorst = QStringLiteral("Worst   cycle count:        ");
inline const QString kTemporaries = QStringLiteral("Temporary registers used:   ");
inline const QString kAttributes = QStringLiteral("Primary attributes used:    ");
inline const QString kTextureReads = QStringLiteral("Non-dependent texture reads:");

QString RefCompilerPath(const QString& name = QStringLiteral("glslcompiler_lark1"));
QString FixturePath(const QString& name);

// Runs the compiler with the arguments; reads outputBase + ".prof" and ".disasm" when given.
RefCompilerRun RunRefCompiler(const QString& program, const QStringList& arguments,
                              const QString& outputBase = QString(),
                              const QProcessEnvironment& environment = QProcessEnvironment::systemEnvironment(),
                              const QString& workingDirectory = QString());
