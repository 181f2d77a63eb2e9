#pragma once
// CShaderEditProfileOutput shows the compiler's name and version and the statistics of one shader
// of the current compile result: emulated cycles (with a worst-case row when the compiler reports
// a range), registers, attributes, texture loads, instruction count and the per-line cycle total.
// A figure the compiler did not report shows "-". A result with two or more shaders (an effect
// file) gets a shader selector.
//
// Below them the GPU model comparison: the document compiled for every model of the compiler
// catalogue, one column per model, for the shader the selector shows. The selected model's
// column is marked (none for a custom compiler); figures of an earlier text are drawn greyed.
// "Compare Models" asks for the comparison (CompareModelsRequested).
//
// Fed by the compile controller: CompileProfileChanged(SCompileResult) -> OnCompileResults,
// ClearCompileOutput() -> OnClearResults, CurrentComparisonChanged -> OnComparisonChanged,
// CompilerSettingsChanged -> OnCompilerSettingsChanged.

#include "compile/compileresult.h"
#include "compile/shadereditcontroller.h"
#include "prefs/settings.h"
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
class QPushButton;
class QTableWidget;

class CShaderEditProfileOutput : public QFrame
{
    Q_OBJECT

public:
    explicit CShaderEditProfileOutput(QWidget* pParent = nullptr);
    ~CShaderEditProfileOutput() override;

    QComboBox* ShaderSelector() const;
    QLabel* ShaderSelectorLabel() const;
    QFormLayout* FormLayout() const;
    QTableWidget* ComparisonTable() const;
    QPushButton* CompareModelsButton() const;
    QLabel* ComparisonStatus() const;
    // The column of the selected model, -1 when none is marked.
    int MarkedModel() const { return m_iSelectedModel; }

public slots:
    void OnCompileResults(const SCompileResult& Results);
    void OnPopulateResults(int iIndex);
    void OnClearResults();
    void OnComparisonChanged(const SModelComparison& Comparison);
    // A compiler selection: 0 to 3 mark that model's column, anything else none.
    void OnSelectedModelChanged(int iSelection);
    void OnCompilerSettingsChanged(const Settings::SCompiler& Settings, unsigned int uiSettingMask);

signals:
    void CompareModelsRequested();

private:
    void Reset();
    void ShowWorstCaseRow();
    void HideWorstCaseRow();
    // Puts the figures in their labels; the worst-case row is shown when they hold it.
    void ShowFigures(const QList<SProfileFigure>& Figures);
    // Fills the comparison table for the shader the selector shows.
    void ShowComparison();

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
    SModelComparison m_Comparison;
    int m_iSelectedModel;
};
