#pragma once
// The comparisons of orvcheck: every GPU model of the catalogue side by side (--all-models), and
// the figures of this run against a report an earlier run wrote with --json (--baseline), with the
// check that no shader's worst case grew by more than a given share (--fail-on-increase).

#include <QJsonArray>
#include <QJsonObject>
#include <QList>
#include <QString>
#include <QStringList>

#include "filechecker.h"

// One file compiled for one model of the catalogue.
struct SModelCheck
{
    QString Model;        // "Lark 1"
    QString CompilerPath; // empty when the model's compiler is not there
    QString Error;        // why it was not compiled
    SFileCheck Check;
};

// The figures of every model in columns, one row per figure, for each shader of the file.
QString ModelsTable(const QList<SModelCheck>& Models);
QJsonArray JsonModels(const QList<SModelCheck>& Models);

// Reads a report written by --json; false with a message naming the file when it is none.
bool ReadBaseline(const QString& Path, QJsonObject& Report, QString& Error);

struct SBaselineComparison
{
    QString Text;          // the comparison, file by file
    QStringList Increases; // one line per shader that grew beyond the limit
};

// Compares the figures of Checks with those of Baseline (read from BaselinePath). With bCycles the
// per-line cycles are compared as well. dFailPercent < 0: no limit.
SBaselineComparison CompareWithBaseline(const QJsonObject& Baseline, const QString& BaselinePath,
                                        const QList<SFileCheck>& Checks, bool bCycles, double dFailPercent);
