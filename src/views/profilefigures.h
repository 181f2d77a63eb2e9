#pragma once
// The figures of the Profile dock as texts, without widgets: for one shader of a compile result,
// each figure's caption and the value text the dock shows for it, in the order the dock shows
// them (the two totals of its top band, the compiler and version of the result, then the shader's
// statistics). A figure the compiler did not report reads "-"; the worst-case row is there only
// when the compiler reported a worst case. Programs without a display (orvcheck) print the same.

#include <QList>
#include <QString>

#include "compile/compileresult.h"
#include "compile/compilertext.h"

enum EProfileFigure
{
    eFigurePerLineCycleTotal,        // "Per-Line Cycle Estimate Total:"
    eFigureEmulatedCycleTotal,       // "Emulated Cycle Total:", the cycle range
    eFigureCompiler,                 // "Compiler:", of the result
    eFigureVersion,                  // "Version:", of the result
    eFigureEmulatedCycles,           // "Emulated Cycles:"
    eFigureEmulatedCyclesWorst,      // "Emulated Cycles (Worst Case):"
    eFigureTemporaryRegisters,       // "Temporary Registers Used:"
    eFigurePrimaryAttributes,        // "Primary Attributes Used:"
    eFigureNonDependentTextureReads, // "Non-Dependent Texture Loads:"
    eFigurePellInstructions,         // "Global Pell Instructions:"
    eFigureCount
};

struct SProfileFigure
{
    EProfileFigure eFigure;
    QString Caption; // "Emulated Cycles:"
    QString Value;   // "12", or "-" when not reported
};

const QString& ProfileFigureCaption(EProfileFigure eFigure);

// The text of a figure the compiler did not report.
const QString& ProfileFigureNotReported();

// Every row the dock shows for shader record iShader of Result. For an index that names no record
// the shader's figures read "-" and there is no worst-case row, while the compiler and version
// still show what the result names (empty when the banner named nothing, as in the dock).
// While the result's document has a reference compile (the pinned baseline or the previous
// successful compile, see CCompileBaselines), every figure that changed against it carries its
// change: "20 (+3)".
QList<SProfileFigure> ProfileFigures(const SCompileResult& Result, int iShader);

// The same against a reference of the caller's choice (none: no changes shown).
QList<SProfileFigure> ProfileFigures(const SCompileResult& Result, int iShader, const SCompileResult* pReference);

// The reference's record of the same shader: the one with the same name, else the one at the
// same index when both results hold as many shaders; null when there is none.
const SCompileResult::SProfile* ReferenceProfile(const SCompileResult& Result, int iShader,
                                                 const SCompileResult* pReference);

// The rows of the Profile dock's GPU model comparison, one column per catalogue model.
enum EComparisonFigure
{
    eComparisonAverageCycles,      // "Average Cycles"
    eComparisonWorstCycles,        // "Worst-Case Cycles"
    eComparisonTemporaryRegisters, // "Temporary Registers"
    eComparisonPrimaryAttributes,  // "Primary Attributes"
    eComparisonTextureReads,       // "Texture Reads"
    eComparisonFigureCount
};

const QString& ComparisonFigureCaption(EComparisonFigure eFigure);

// The record of a model's result that stands for the shader Name (at iShader of the shown result):
// the one of the same name, else the one at iShader; null when there is none.
const SCompileResult::SProfile* ComparisonProfile(const SCompileResult& ModelResult, const CORVTString& Name,
                                                  int iShader);

// The value texts of one model's shader in row order, "-" for what it did not report (every
// figure without a shader). A shader without branches has one cycle count, which is its worst
// case as well.
QList<QString> ComparisonFigureValues(const SCompileResult::SProfile* pProfile);
