#include "views/shadereditprofileoutput.h"

#include "ui_shadereditprofileoutput.h"

#include <QSignalBlocker>

namespace {

// The worst-case row sits below "Emulated Cycles:" whenever it is shown.
constexpr int WorstCaseRow = 3;

const QString& NotReported()
{
    static const QString Dash = QStringLiteral("-");
    return Dash;
}

QString FromLocal8Bit(const CORVTString& Text)
{
    return QString::fromLocal8Bit(Text.c_str(), qsizetype(Text.size()));
}

} // namespace

CShaderEditProfileOutput::CShaderEditProfileOutput(QWidget* pParent)
    : QFrame(pParent), m_pUi(std::make_unique<Ui::ProfileWindow>()), m_bWorstCaseRowInLayout(true)
{
    m_pUi->setupUi(this);
    setObjectName(QStringLiteral("ShaderEditProfileOutput"));

    // The totals band keeps its own light grey whatever the desktop palette is.
    QPalette Palette = m_pUi->GlobalEstimatesFrame->palette();
    for (QPalette::ColorGroup Group : {QPalette::Active, QPalette::Inactive, QPalette::Disabled}) {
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

QComboBox* CShaderEditProfileOutput::ShaderSelector() const { return m_pUi->ShaderSelectorComboBox; }
QLabel* CShaderEditProfileOutput::ShaderSelectorLabel() const { return m_pUi->ShaderSelectorLabel; }
QFormLayout* CShaderEditProfileOutput::FormLayout() const { return m_pUi->formLayout; }

void CShaderEditProfileOutput::ShowWorstCaseRow()
{
    if (!m_bWorstCaseRowInLayout) {
        m_pUi->formLayout->insertRow(WorstCaseRow, m_pUi->EmulatedCyclesWorstLabel,
                                     m_pUi->EmulatedCyclesWorst);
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
    for (QLabel* pValue : {m_pUi->PerLineTotal, m_pUi->EmulatedCycleTotal, m_pUi->GlobalPell,
                           m_pUi->EmulatedCycles, m_pUi->NonDepend, m_pUi->PrimaryAttribs,
                           m_pUi->TempReg, m_pUi->EmulatedCyclesWorst, m_pUi->CompilerString,
                           m_pUi->VersionString})
        pValue->setText(NotReported());
    m_pUi->ShaderSelectorLabel->hide();
    m_pUi->ShaderSelectorComboBox->hide();
    HideWorstCaseRow();
}

void CShaderEditProfileOutput::OnCompileResults(const SCompileResult& Results)
{
    Reset();
    m_Profiles = Results.Profiles;

    QComboBox* pCombo = m_pUi->ShaderSelectorComboBox;
    if (m_Profiles.size() < 2) {
        // The names of an earlier effect file must not linger in the hidden selector.
        {
            const QSignalBlocker Blocker(pCombo);
            pCombo->clear();
        }
        m_pUi->ShaderSelectorLabel->hide();
        pCombo->hide();
        if (m_Profiles.size() == 1)
            OnPopulateResults(0);
    } else {
        m_pUi->ShaderSelectorLabel->show();
        pCombo->show();
        // Clearing reports index -1, which changes nothing; the first entry added then shows itself.
        pCombo->clear();
        for (uint32_t i = 0; i < m_Profiles.size(); ++i)
            pCombo->addItem(FromLocal8Bit(m_Profiles[i].Name));
        pCombo->setCurrentIndex(0);
    }

    m_pUi->CompilerString->setText(FromLocal8Bit(Results.Compiler));
    m_pUi->VersionString->setText(FromLocal8Bit(Results.Version));
}

void CShaderEditProfileOutput::OnPopulateResults(int iIndex)
{
    if (iIndex < 0 || uint32_t(iIndex) >= m_Profiles.size())
        return;
    const SCompileResult::SProfile& Profile = m_Profiles[uint32_t(iIndex)];

    // The compiler and version belong to the result and stay; everything else is this shader's.
    for (QLabel* pValue : {m_pUi->PerLineTotal, m_pUi->EmulatedCycleTotal, m_pUi->GlobalPell,
                           m_pUi->EmulatedCycles, m_pUi->NonDepend, m_pUi->PrimaryAttribs,
                           m_pUi->TempReg, m_pUi->EmulatedCyclesWorst})
        pValue->setText(NotReported());

    // A negative figure is one the compiler did not report: it keeps its "-".
    if (Profile.PerLineCycleTotal >= 0)
        m_pUi->PerLineTotal->setNum(Profile.PerLineCycleTotal);
    if (Profile.EmulatedCycles >= 0)
        m_pUi->EmulatedCycles->setNum(double(Profile.EmulatedCycles));

    QString CycleRange = QString::number(double(Profile.EmulatedCycles), 'g', 6);
    if (Profile.EmulatedCyclesWorst > 0) {
        ShowWorstCaseRow();
        m_pUi->EmulatedCyclesWorst->setNum(double(Profile.EmulatedCyclesWorst));
        CycleRange += QChar(0x2012); // figure dash between the average and the worst case
        CycleRange += QString::number(double(Profile.EmulatedCyclesWorst), 'g', 6);
    } else {
        HideWorstCaseRow();
    }
    if (Profile.EmulatedCycles >= 0)
        m_pUi->EmulatedCycleTotal->setText(CycleRange);

    if (Profile.NonDependentTextureReads >= 0)
        m_pUi->NonDepend->setNum(Profile.NonDependentTextureReads);
    if (Profile.PrimaryAttributes >= 0)
        m_pUi->PrimaryAttribs->setNum(Profile.PrimaryAttributes);
    if (Profile.TemporaryRegisters >= 0)
        m_pUi->TempReg->setNum(Profile.TemporaryRegisters);
    if (Profile.PellInstructions >= 0)
        m_pUi->GlobalPell->setNum(Profile.PellInstructions);
}

void CShaderEditProfileOutput::OnClearResults()
{
    Reset();
}
