#include "views/shadereditprofileoutput.h"

#include "ui_shadereditprofileoutput.h"

#include <QSignalBlocker>

namespace
{

// The worst-case row sits below "Emulated Cycles:" whenever it is shown.
constexpr int WorstCaseRow = 3;

} // namespace

CShaderEditProfileOutput::CShaderEditProfileOutput(QWidget* pParent)
    : QFrame(pParent), m_pUi(std::make_unique<Ui::ProfileWindow>()), m_bWorstCaseRowInLayout(true)
{
    m_pUi->setupUi(this);
    setObjectName(QStringLiteral("ShaderEditProfileOutput"));
    // In the order of EProfileFigure.
    m_FigureLabels = {{
        {m_pUi->PerLineLabel, m_pUi->PerLineTotal},
        {m_pUi->EmulatedCycleTotalLabel, m_pUi->EmulatedCycleTotal},
        {m_pUi->CompilerLabel, m_pUi->CompilerString},
        {m_pUi->VersionLabel, m_pUi->VersionString},
        {m_pUi->EmulatedCyclesLabel, m_pUi->EmulatedCycles},
        {m_pUi->EmulatedCyclesWorstLabel, m_pUi->EmulatedCyclesWorst},
        {m_pUi->TempRegLabel, m_pUi->TempReg},
        {m_pUi->PrimaryAttribsLabel, m_pUi->PrimaryAttribs},
        {m_pUi->NonDependLabel, m_pUi->NonDepend},
        {m_pUi->GlobalPellLabel, m_pUi->GlobalPell},
    }};
    for (int i = 0; i < eFigureCount; ++i)
        m_FigureLabels[size_t(i)].pCaption->setText(ProfileFigureCaption(EProfileFigure(i)));

    // The totals band keeps its own light grey whatever the desktop palette is.
    QPalette Palette = m_pUi->GlobalEstimatesFrame->palette();
    for (QPalette::ColorGroup Group : {QPalette::Active, QPalette::Inactive, QPalette::Disabled})
    {
        Palette.setColor(Group, QPalette::Window, QColor(181, 181, 181));
        Palette.setColor(Group, QPalette::Base, QColor(255, 255, 255));
    }
    m_pUi->GlobalEstimatesFrame->setPalette(Palette);
    m_pUi->GlobalEstimatesFrame->setAutoFillBackground(true);

    m_pUi->ShaderSelectorLabel->hide();
    m_pUi->ShaderSelectorComboBox->hide();
    HideWorstCaseRow();

    connect(m_pUi->ShaderSelectorComboBox, &QComboBox::currentIndexChanged, this,
            &CShaderEditProfileOutput::OnPopulateResults);
}

// The worst-case labels stay children of the form while out of its layout and die with it.
CShaderEditProfileOutput::~CShaderEditProfileOutput() = default;

QComboBox* CShaderEditProfileOutput::ShaderSelector() const
{
    return m_pUi->ShaderSelectorComboBox;
}
QLabel* CShaderEditProfileOutput::ShaderSelectorLabel() const
{
    return m_pUi->ShaderSelectorLabel;
}
QFormLayout* CShaderEditProfileOutput::FormLayout() const
{
    return m_pUi->formLayout;
}

void CShaderEditProfileOutput::ShowWorstCaseRow()
{
    if (!m_bWorstCaseRowInLayout)
    {
        m_pUi->formLayout->insertRow(WorstCaseRow, m_pUi->EmulatedCyclesWorstLabel, m_pUi->EmulatedCyclesWorst);
        m_bWorstCaseRowInLayout = true;
    }
    m_pUi->EmulatedCyclesWorstLabel->show();
    m_pUi->EmulatedCyclesWorst->show();
}

void CShaderEditProfileOutput::HideWorstCaseRow()
{
    m_pUi->EmulatedCyclesWorstLabel->hide();
    m_pUi->EmulatedCyclesWorst->hide();
    if (!m_bWorstCaseRowInLayout)
        return;
    // Taking the row out (rather than only hiding its labels) leaves no gap in the form.
    const QFormLayout::TakeRowResult Row = m_pUi->formLayout->takeRow(m_pUi->EmulatedCyclesWorst);
    delete Row.labelItem;
    delete Row.fieldItem;
    m_bWorstCaseRowInLayout = false;
}

void CShaderEditProfileOutput::Reset()
{
    for (int i = 0; i < eFigureCount; ++i)
        m_FigureLabels[size_t(i)].pValue->setText(ProfileFigureNotReported());
    m_pUi->ShaderSelectorLabel->hide();
    m_pUi->ShaderSelectorComboBox->hide();
    HideWorstCaseRow();
}

void CShaderEditProfileOutput::ShowFigures(const QList<SProfileFigure>& Figures)
{
    // A figure that is not among them (the worst case of a shader without one) reads "-".
    m_pUi->EmulatedCyclesWorst->setText(ProfileFigureNotReported());
    bool bWorstCase = false;
    for (const SProfileFigure& Figure : Figures)
    {
        m_FigureLabels[size_t(Figure.eFigure)].pValue->setText(Figure.Value);
        bWorstCase = bWorstCase || Figure.eFigure == eFigureEmulatedCyclesWorst;
    }
    if (bWorstCase)
        ShowWorstCaseRow();
    else
        HideWorstCaseRow();
}

void CShaderEditProfileOutput::OnCompileResults(const SCompileResult& Results)
{
    Reset();
    m_Result = Results;
    const CORVTArray<SCompileResult::SProfile>& Profiles = m_Result.Profiles;

    QComboBox* pCombo = m_pUi->ShaderSelectorComboBox;
    if (Profiles.size() < 2)
    {
        // The names of an earlier effect file must not linger in the hidden selector.
        {
            const QSignalBlocker Blocker(pCombo);
            pCombo->clear();
        }
        m_pUi->ShaderSelectorLabel->hide();
        pCombo->hide();
        // With no record the shader's figures keep their "-"; the compiler and version still show.
        ShowFigures(ProfileFigures(m_Result, Profiles.size() == 1 ? 0 : -1));
    }
    else
    {
        m_pUi->ShaderSelectorLabel->show();
        pCombo->show();
        // Clearing reports index -1, which changes nothing; the first entry added then shows itself.
        pCombo->clear();
        for (uint32_t i = 0; i < Profiles.size(); ++i)
            pCombo->addItem(DecodeCompilerText(Profiles[i].Name));
        pCombo->setCurrentIndex(0);
    }
}

void CShaderEditProfileOutput::OnPopulateResults(int iIndex)
{
    // An index that names no record changes nothing.
    if (iIndex < 0 || uint32_t(iIndex) >= m_Result.Profiles.size())
        return;
    // The compiler and version belong to the result and stay; everything else is this shader's.
    ShowFigures(ProfileFigures(m_Result, iIndex));
}

void CShaderEditProfileOutput::OnClearResults()
{
    Reset();
}
