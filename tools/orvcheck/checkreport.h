#pragma once
// What orvcheck prints for the files it checked: the plain report (the compile log as the editor's
// Output dock shows it, the Profile dock's figures per shader, optionally the source with its
// per-line cycle estimates as the gutter shows them) and the JSON document of --json.

#include <QJsonArray>
#include <QJsonObject>
#include <QList>
#include <QString>

#include "filechecker.h"

// The compile log text as the Output dock shows it.
QString LogText(const SCompileResult& Result);

// The file's text, one line per row, each with its number and its estimated cycles (blank without
// an estimate) right-aligned beside it.
QString CycleListing(const SFileCheck& Check);

// The plain report of one checked file (not of an unreadable one).
QString TextReport(const SFileCheck& Check, bool bCycles);

// "success", "failed", "cancelled", "not run", "unreadable", "empty" or "interrupted".
QString CheckStatusName(const SFileCheck& Check);

QJsonObject JsonFileReport(const SFileCheck& Check);
// The "shaders" array of a file's report: the figures of every shader record, each with its
// instructions and their source lines.
QJsonArray JsonShaders(const SCompileResult& Result);
QJsonObject JsonReport(const SCheckCompiler& Compiler, const QList<SFileCheck>& Checks);
