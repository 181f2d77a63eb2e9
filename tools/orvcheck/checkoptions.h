#pragma once
// The command line of orvcheck: what to check and how. ParseCheckArguments never exits the
// process; it reports --help, --version and usage errors to the caller, which prints and exits.

#include <QString>
#include <QStringList>
#include <cstdint>

#include "doctypes/shaderdoctype.h"

struct SCheckOptions
{
    QString CompilerPath;              // empty: the editor's selection (or the first catalogue compiler)
    EShaderDocType eType = eDocDetect; // eDocDetect: detect every file's type as the editor does
    uint32_t uiDisabledFlags = 0;      // eCompileFlagProfile, PerfSim, Disasm switched off by --no-*
    bool bCycles = false;
    bool bJson = false;
    bool bAllModels = false;     // also compile every file for every catalogue model
    QString BaselinePath;        // a --json report of an earlier run to compare with
    double dFailOnIncrease = -1; // exit 3 when a worst case grew by more percent; negative: off
    // -I DIR, in the order given: searched for includes after each file's own folder.
    QStringList IncludeFolders;
    QStringList Files;
};

enum ECheckParse
{
    eCheckParseRun,     // Options are complete
    eCheckParseHelp,    // Text holds the help text
    eCheckParseVersion, // Text holds the version line
    eCheckParseError,   // Text holds the message, naming what was wrong
};

ECheckParse ParseCheckArguments(const QStringList& Arguments, SCheckOptions& Options, QString& Text);

// A document type from its display name ("GLSL:ES Fragment Shader", also in another letter case)
// or its number ("2"). eDocDetect when the text names no type.
EShaderDocType DocTypeFromName(const QString& Name);

// "orvcheck 2.0.0"
QString CheckVersionText();
