#pragma once
// The figures the editor's Profile dock shows for one shader of a compile result, as caption and
// value texts in the order of the dock: the two totals of its top band, the compiler and version
// of the result, then the shader's statistics. A figure the compiler did not report reads "-"; the
// worst-case row appears only when the compiler reported a worst case, as in the dock.

#include <QList>
#include <QString>

#include "compile/compileresult.h"

struct SProfileFigure
{
    QString Caption; // "Emulated Cycles:"
    QString Value;   // "12", or "-"
};

// Empty for an index outside the result's shader records.
QList<SProfileFigure> ProfileFigures(const SCompileResult& Result, int iShader);
