#pragma once
// CShaderEditProfileOutput shows the compiler's name and version and the statistics of one shader
// of the current compile result: emulated cycles (with a worst-case row when the compiler reports
// a range), registers, attributes, texture loads, instruction count and the per-line cycle total.
// A figure the compiler did not report shows "-". A result with two or more shaders (an effect
// file) gets a shader selector.
//
// Fed by the compile controller: CompileProfileChanged(SCompileResult) -> OnCompileResults,
// ClearCompileOutput() -> OnClearResults.

#include "compile/compileresult.h"
#include "views/profilefigures.h"

#include <QFrame>

#include <array>
#include <memory>

namespace Ui
{
class ProfileWindow;
}
class QComboBox;
class QFormLayout;
class QLabel;

class CShaderEditProfileOutput : public QFrame
{
    Q_OBJECT

public:
    explicit CShaderEditProfileOutput(QWidget* pParent = nullptr);
    ~CShaderEditProfileOutput() override;

    QComboBox* ShaderSelector() const;
    QLabel* ShaderSelectorLabel() const;
    QFormLayout* FormLayout() const;

public slots:
    void OnCompileResults(const SCompileResult& Results);
    void OnPopulateResults(int iIndex);
    void OnClearResults();

private:
    void Reset();
    void ShowWorstCaseRow();
    void HideWorstCaseRow();
    // Puts the figures in their labels; the worst-case row is shown when they hold it.
    void ShowFigures(const QList<SProfileFigure>& Figures);

    std::unique_ptr<Ui::ProfileWindow> m_pUi;
    struct SFigureLabels
    {
        QLabel* pCaption;
        QLabel* pValue;
    };
    // The caption and value label of every figure, indexed by EProfileFigure.
    std::array<SFigureLabels, eFigureCount> m_FigureLabels;
    // The last result; the selector's entries index into its shader records.
    SCompileResult m_Result;
    bool m_bWorstCaseRowInLayout;
};
