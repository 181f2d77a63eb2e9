#include "views/profilefigures.h"

#include <array>

namespace
{

// Whole counts as QLabel::setNum(int) shows them; a negative count was not reported.
QString Count(int iValue)
{
    return iValue >= 0 ? QString::number(iValue) : ProfileFigureNotReported();
}

// Cycle figures as QLabel::setNum(double) shows them.
QString Cycles(float fValue)
{
    return fValue >= 0 ? QString::number(double(fValue)) : ProfileFigureNotReported();
}

} // namespace

const QString& ProfileFigureCaption(EProfileFigure eFigure)
{
    static const std::array<QString, eFigureCount> Captions = {
        QStringLiteral("Per-Line Cycle Estimate Total:"),
        QStringLiteral("Emulated Cycle Total:"),
        QStringLiteral("Compiler:"),
        QStringLiteral("Version:"),
        QStringLiteral("Emulated Cycles:"),
        QStringLiteral("Emulated Cycles (Worst Case):"),
        QStringLiteral("Temporary Registers Used:"),
        QStringLiteral("Primary Attributes Used:"),
        QStringLiteral("Non-Dependent Texture Loads:"),
        QStringLiteral("Global Pell Instructions:"),
    };
    static const QString None;
    return eFigure >= 0 && eFigure < eFigureCount ? Captions[size_t(eFigure)] : None;
}

const QString& ProfileFigureNotReported()
{
    static const QString Dash = QStringLiteral("-");
    return Dash;
}

QList<SProfileFigure> ProfileFigures(const SCompileResult& Result, int iShader)
{
    // An index without a record shows a shader that reported nothing.
    static const SCompileResult::SProfile None;
    const SCompileResult::SProfile& Profile =
        iShader >= 0 && uint32_t(iShader) < Result.Profiles.GetSize() ? Result.Profiles[uint32_t(iShader)] : None;
    const bool bWorstCase = Profile.EmulatedCyclesWorst > 0;

    QString CycleRange = ProfileFigureNotReported();
    if (Profile.EmulatedCycles >= 0)
    {
        CycleRange = QString::number(double(Profile.EmulatedCycles), 'g', 6);
        if (bWorstCase)
        {
            CycleRange += QChar(0x2012); // figure dash between the average and the worst case
            CycleRange += QString::number(double(Profile.EmulatedCyclesWorst), 'g', 6);
        }
    }

    QList<SProfileFigure> Figures;
    const auto Add = [&Figures](EProfileFigure eFigure, const QString& Value) {
        Figures.append({eFigure, ProfileFigureCaption(eFigure), Value});
    };
    Add(eFigurePerLineCycleTotal, Count(Profile.PerLineCycleTotal));
    Add(eFigureEmulatedCycleTotal, CycleRange);
    Add(eFigureCompiler, DecodeCompilerText(Result.Compiler));
    Add(eFigureVersion, DecodeCompilerText(Result.Version));
    Add(eFigureEmulatedCycles, Cycles(Profile.EmulatedCycles));
    if (bWorstCase)
        Add(eFigureEmulatedCyclesWorst, Cycles(Profile.EmulatedCyclesWorst));
    Add(eFigureTemporaryRegisters, Count(Profile.TemporaryRegisters));
    Add(eFigurePrimaryAttributes, Count(Profile.PrimaryAttributes));
    Add(eFigureNonDependentTextureReads, Count(Profile.NonDependentTextureReads));
    Add(eFigurePellInstructions, Count(Profile.PellInstructions));
    return Figures;
}
