/*
 * Turns the profile records of a compile result into text for display. ProfileFigures builds a
 * captioned list for one shader and then appends to the values what changed against a reference
 * result; ComparisonFigureValues builds a row of fixed length without changes. Reference and
 * comparison records are matched by shader name first and by index second. All numbers share the
 * convention that a negative value was not reported and shows as a dash.
 */
#include "views/profilefigures.h"

#include <array>

#include "compile/baseline.h"

namespace
{

// Whole counts as QLabel::setNum(int) shows them; a negative count was not reported.
QString Count(int iValue)
{
    // Zero is a reported value: 0 gives "0", while -1 gives the dash.
    return iValue >= 0 ? QString::number(iValue) : ProfileFigureNotReported();
}

// Cycle figures as QLabel::setNum(double) shows them.
QString Cycles(float fValue)
{
    // Six significant digits are kept, so 12.34567 shows as "12.3457". NaN fails the comparison
    // and shows the dash too.
    return fValue >= 0 ? QString::number(double(fValue)) : ProfileFigureNotReported();
}

} // namespace

const QString& ProfileFigureCaption(EProfileFigure eFigure)
{
    // The enumerator is the index, so the order here must follow EProfileFigure. A caption left
    // out at the end still compiles and shows as an empty string.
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
    // Without a reference the pointer is null, and the list then carries no changes.
    return ProfileFigures(Result, iShader, CCompileBaselines::Get().ReferenceFor(Result));
}

// Finds the record to compare with by name, so a shader that changed its position still meets its
// own figures; with duplicate names the first wins. Position counts only when both results hold
// equally many records: with A, B before and A, C now, index 1 finds no C and takes B, but with A,
// B, D before it yields null. The pointer refers into pReference and must not outlive it.
const SCompileResult::SProfile* ReferenceProfile(const SCompileResult& Result, int iShader,
                                                 const SCompileResult* pReference)
{
    if (!pReference || iShader < 0 || uint32_t(iShader) >= Result.Profiles.GetSize())
        return nullptr;
    const CORVTString& Name = Result.Profiles[uint32_t(iShader)].Name;
    for (uint32_t i = 0; i < pReference->Profiles.GetSize(); ++i)
        if (pReference->Profiles[i].Name == Name)
            return &pReference->Profiles[i];
    if (pReference->Profiles.GetSize() == Result.Profiles.GetSize())
        return &pReference->Profiles[uint32_t(iShader)];
    return nullptr;
}

QList<SProfileFigure> ProfileFigures(const SCompileResult& Result, int iShader, const SCompileResult* pReference)
{
    // An index without a record shows a shader that reported nothing.
    static const SCompileResult::SProfile None;
    const SCompileResult::SProfile& Profile =
        iShader >= 0 && uint32_t(iShader) < Result.Profiles.GetSize() ? Result.Profiles[uint32_t(iShader)] : None;
    // Here zero also means "none", unlike in the other figures.
    const bool bWorstCase = Profile.EmulatedCyclesWorst > 0;

    QString CycleRange = ProfileFigureNotReported();
    if (Profile.EmulatedCycles >= 0)
    {
        // An average of 12.5 with a worst case of 20 reads as 12.5 and 20 joined by the dash;
        // without a worst case it is just 12.5. A worst case without an average leaves the range
        // unreported.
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
    // The row is left out rather than dashed, so the list has nine or ten entries and later
    // positions shift. Find a figure by its eFigure, not by its index.
    if (bWorstCase)
        Add(eFigureEmulatedCyclesWorst, Cycles(Profile.EmulatedCyclesWorst));
    Add(eFigureTemporaryRegisters, Count(Profile.TemporaryRegisters));
    Add(eFigurePrimaryAttributes, Count(Profile.PrimaryAttributes));
    Add(eFigureNonDependentTextureReads, Count(Profile.NonDependentTextureReads));
    Add(eFigurePellInstructions, Count(Profile.PellInstructions));

    // What changed against the reference, behind each figure that did.
    const SCompileResult::SProfile* pOld = ReferenceProfile(Result, iShader, pReference);
    if (!pOld)
        return Figures;
    // An empty change text adds nothing, not even the brackets. The raw figures go in, negative
    // ones included.
    const auto Change = [](double dNew, double dOld) {
        const QString Text = FigureChangeText(dNew, dOld);
        return Text.isEmpty() ? Text : QStringLiteral(" (%1)").arg(Text);
    };
    for (SProfileFigure& Figure : Figures)
    {
        // Compiler and version have no case, so they never show a change.
        switch (Figure.eFigure)
        {
        case eFigurePerLineCycleTotal:
            Figure.Value += Change(Profile.PerLineCycleTotal, pOld->PerLineCycleTotal);
            break;
        case eFigureEmulatedCycleTotal:
        {
            // The range changes by its worst case where both have one, else by its average.
            const bool bBothWorst = bWorstCase && pOld->EmulatedCyclesWorst > 0;
            // With 10 to 20 now and 12 to 25 before, 20 is compared with 25; had the old record no
            // worst case, 10 would be compared with 12.
            Figure.Value += bBothWorst ? Change(Profile.EmulatedCyclesWorst, pOld->EmulatedCyclesWorst)
                                       : Change(Profile.EmulatedCycles, pOld->EmulatedCycles);
            break;
        }
        case eFigureEmulatedCycles:
            Figure.Value += Change(Profile.EmulatedCycles, pOld->EmulatedCycles);
            break;
        case eFigureEmulatedCyclesWorst:
            Figure.Value += Change(Profile.EmulatedCyclesWorst, pOld->EmulatedCyclesWorst);
            break;
        case eFigureTemporaryRegisters:
            Figure.Value += Change(Profile.TemporaryRegisters, pOld->TemporaryRegisters);
            break;
        case eFigurePrimaryAttributes:
            Figure.Value += Change(Profile.PrimaryAttributes, pOld->PrimaryAttributes);
            break;
        case eFigureNonDependentTextureReads:
            Figure.Value += Change(Profile.NonDependentTextureReads, pOld->NonDependentTextureReads);
            break;
        case eFigurePellInstructions:
            Figure.Value += Change(Profile.PellInstructions, pOld->PellInstructions);
            break;
        default:
            break;
        }
    }
    return Figures;
}

const QString& ComparisonFigureCaption(EComparisonFigure eFigure)
{
    // ComparisonFigureValues returns its values in this same order; change both together with the
    // enumeration.
    static const std::array<QString, eComparisonFigureCount> Captions = {
        QStringLiteral("Average Cycles"),      QStringLiteral("Worst-Case Cycles"),
        QStringLiteral("Temporary Registers"), QStringLiteral("Primary Attributes"),
        QStringLiteral("Texture Reads"),
    };
    static const QString None;
    return eFigure >= 0 && eFigure < eComparisonFigureCount ? Captions[size_t(eFigure)] : None;
}

// Falls back to the index without requiring equal record counts, unlike ReferenceProfile: among
// two records with no matching name, index 1 gives the second and index 2 gives null.
const SCompileResult::SProfile* ComparisonProfile(const SCompileResult& ModelResult, const CORVTString& Name,
                                                  int iShader)
{
    for (uint32_t i = 0; i < ModelResult.Profiles.GetSize(); ++i)
        if (ModelResult.Profiles[i].Name == Name)
            return &ModelResult.Profiles[i];
    if (iShader >= 0 && uint32_t(iShader) < ModelResult.Profiles.GetSize())
        return &ModelResult.Profiles[uint32_t(iShader)];
    return nullptr;
}

QList<QString> ComparisonFigureValues(const SCompileResult::SProfile* pProfile)
{
    // A missing record still fills the whole row with dashes, so the row's length does not depend
    // on the input.
    if (!pProfile)
        return QList<QString>(eComparisonFigureCount, ProfileFigureNotReported());
    // Without a worst case the average stands in: 8 and 0 show "8" twice. If the average is
    // negative as well, both show the dash.
    const float fWorst = pProfile->EmulatedCyclesWorst > 0 ? pProfile->EmulatedCyclesWorst : pProfile->EmulatedCycles;
    return {Cycles(pProfile->EmulatedCycles), Cycles(fWorst), Count(pProfile->TemporaryRegisters),
            Count(pProfile->PrimaryAttributes), Count(pProfile->NonDependentTextureReads)};
}
