#include "profilefigures.h"

// The texts and number forms are those of CShaderEditProfileOutput (its form's captions, QLabel's
// setNum for the values and the figure-dash range of the total), which keeps them inside its
// widgets; this copy goes once the views offer the figures as a plain function.

namespace
{
const QString& NotReported()
{
    static const QString Dash = QStringLiteral("-");
    return Dash;
}

QString FromLocal8Bit(const CORVTString& Text)
{
    return QString::fromLocal8Bit(Text.c_str(), qsizetype(Text.size()));
}

QString Count(int iValue)
{
    return iValue >= 0 ? QString::number(iValue) : NotReported();
}
} // namespace

QList<SProfileFigure> ProfileFigures(const SCompileResult& Result, int iShader)
{
    QList<SProfileFigure> Figures;
    if (iShader < 0 || uint32_t(iShader) >= Result.Profiles.GetSize())
        return Figures;
    const SCompileResult::SProfile& Profile = Result.Profiles[uint32_t(iShader)];

    QString CycleRange = QString::number(double(Profile.EmulatedCycles), 'g', 6);
    if (Profile.EmulatedCyclesWorst > 0)
    {
        CycleRange += QChar(0x2012); // figure dash between the average and the worst case
        CycleRange += QString::number(double(Profile.EmulatedCyclesWorst), 'g', 6);
    }

    Figures.append({QStringLiteral("Per-Line Cycle Estimate Total:"), Count(Profile.PerLineCycleTotal)});
    Figures.append({QStringLiteral("Emulated Cycle Total:"), Profile.EmulatedCycles >= 0 ? CycleRange : NotReported()});
    // The dock leaves an empty label when the banner could not be read; here that reads "-" too.
    Figures.append({QStringLiteral("Compiler:"), Result.Compiler.empty() ? NotReported() : FromLocal8Bit(Result.Compiler)});
    Figures.append({QStringLiteral("Version:"), Result.Version.empty() ? NotReported() : FromLocal8Bit(Result.Version)});
    Figures.append({QStringLiteral("Emulated Cycles:"),
                    Profile.EmulatedCycles >= 0 ? QString::number(double(Profile.EmulatedCycles)) : NotReported()});
    if (Profile.EmulatedCyclesWorst > 0)
        Figures.append({QStringLiteral("Emulated Cycles (Worst Case):"),
                        QString::number(double(Profile.EmulatedCyclesWorst))});
    Figures.append({QStringLiteral("Temporary Registers Used:"), Count(Profile.TemporaryRegisters)});
    Figures.append({QStringLiteral("Primary Attributes Used:"), Count(Profile.PrimaryAttributes)});
    Figures.append({QStringLiteral("Non-Dependent Texture Loads:"), Count(Profile.NonDependentTextureReads)});
    Figures.append({QStringLiteral("Global Pell Instructions:"), Count(Profile.PellInstructions)});
    return Figures;
}
