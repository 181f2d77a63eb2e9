#include "views/shadereditprofileoutput.h"

#include "ui_shadereditprofileoutput.h"

#include <QHeaderView>
#include <QPushButton>
#include <QSignalBlocker>
#include <QTableWidget>

namespace
{

// The worst-case row sits below "Emulated Cycles:" whenever it is shown.
constexpr int WorstCaseRow = 3;

// The selected model's column is tinted; figures of an earlier text are greyed.
const QColor SelectedColumnColour(222, 234, 252);
const QColor EarlierTextColour(140, 140, 140);

// The dock is narrow: the columns name the models without the family name every one of them has.
QString ShortModelName(const QString& DisplayName)
{
    static const QString Family = QStringLiteral("Orvane ");
    return DisplayName.startsWith(Family) ? DisplayName.mid(Family.size()) : DisplayName;
}

// An ellipsis for a model that is still compiling and has nothing to show yet.
const QString& Compiling()
{
    static const QString Text(QChar(0x2026));
    return Text;
}

} // namespace

CShaderEditProfileOutput::CShaderEditProfileOutput(QWidget* pParent)
    : QFrame(pParent), m_pUi(std::make_unique<Ui::ProfileWindow>()), m_bWorstCaseRowInLayout(true), m_iSelectedModel(-1)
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

    // One column per catalogue model, one row per figure; the table is as tall as its rows.
    QTableWidget* pTable = m_pUi->ComparisonTable;
    const CORVTArray<SCompilerSpecifier>& Catalogue = GetCompilerCatalogue();
    pTable->setColumnCount(int(Catalogue.GetSize()));
    pTable->setRowCount(eComparisonFigureCount);
    for (uint32_t i = 0; i < Catalogue.GetSize(); ++i)
        pTable->setHorizontalHeaderItem(int(i), new QTableWidgetItem(ShortModelName(Catalogue[i].DisplayName)));
    for (int iRow = 0; iRow < eComparisonFigureCount; ++iRow)
    {
        pTable->setVerticalHeaderItem(iRow, new QTableWidgetItem(ComparisonFigureCaption(EComparisonFigure(iRow))));
        for (int iColumn = 0; iColumn < pTable->columnCount(); ++iColumn)
        {
            auto* pItem = new QTableWidgetItem(ProfileFigureNotReported());
            pItem->setTextAlignment(Qt::AlignRight | Qt::AlignVCenter);
            pTable->setItem(iRow, iColumn, pItem);
        }
    }
    pTable->horizontalHeader()->setSectionResizeMode(QHeaderView::Stretch);
    pTable->horizontalHeader()->setMinimumSectionSize(70);
    pTable->verticalHeader()->setSectionResizeMode(QHeaderView::ResizeToContents);
    pTable->setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Fixed);
    pTable->setFocusPolicy(Qt::NoFocus);
    int iHeight = pTable->horizontalHeader()->sizeHint().height() + 2 * pTable->frameWidth();
    for (int iRow = 0; iRow < pTable->rowCount(); ++iRow)
        iHeight += pTable->verticalHeader()->sectionSizeHint(iRow);
    pTable->setFixedHeight(iHeight);

    connect(m_pUi->CompareModelsButton, &QPushButton::clicked, this, &CShaderEditProfileOutput::CompareModelsRequested);
    ShowComparison();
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
QTableWidget* CShaderEditProfileOutput::ComparisonTable() const
{
    return m_pUi->ComparisonTable;
}
QPushButton* CShaderEditProfileOutput::CompareModelsButton() const
{
    return m_pUi->CompareModelsButton;
}
QLabel* CShaderEditProfileOutput::ComparisonStatus() const
{
    return m_pUi->ComparisonStatus;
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
        ShowComparison();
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
    ShowComparison();
}

void CShaderEditProfileOutput::OnClearResults()
{
    Reset();
    // The comparison is the controller's to clear; without a result it shows the first shader.
    m_Result = SCompileResult();
    ShowComparison();
}

void CShaderEditProfileOutput::OnComparisonChanged(const SModelComparison& Comparison)
{
    m_Comparison = Comparison;
    ShowComparison();
}

void CShaderEditProfileOutput::OnSelectedModelChanged(int iSelection)
{
    m_iSelectedModel = iSelection >= 0 && iSelection < kCompilerCatalogueSize ? iSelection : -1;
    ShowComparison();
}

void CShaderEditProfileOutput::OnCompilerSettingsChanged(const Settings::SCompiler& Settings, unsigned int)
{
    OnSelectedModelChanged(Settings.CompilerSelection);
}

void CShaderEditProfileOutput::ShowComparison()
{
    // The shader the selector shows, found in each model's result by its name.
    const int iSelected =
        m_Result.Profiles.GetSize() > 1 ? std::max(0, m_pUi->ShaderSelectorComboBox->currentIndex()) : 0;
    const CORVTString Name =
        uint32_t(iSelected) < m_Result.Profiles.GetSize() ? m_Result.Profiles[uint32_t(iSelected)].Name : CORVTString();

    QTableWidget* pTable = m_pUi->ComparisonTable;
    const CORVTArray<SCompilerSpecifier>& Catalogue = GetCompilerCatalogue();
    for (int iModel = 0; iModel < pTable->columnCount(); ++iModel)
    {
        const SModelComparison::SModel& Model = m_Comparison.Models[size_t(iModel)];
        const bool bMarked = iModel == m_iSelectedModel;
        QTableWidgetItem* pHeader = pTable->horizontalHeaderItem(iModel);
        QFont HeaderFont = pTable->horizontalHeader()->font();
        HeaderFont.setBold(bMarked);
        pHeader->setFont(HeaderFont);
        const QString DisplayName = Catalogue[uint32_t(iModel)].DisplayName;
        const QString Short = ShortModelName(DisplayName);
        // Marked by more than its colour: a pointer after the name.
        pHeader->setText(bMarked ? Short + QLatin1Char(' ') + QChar(0x25C2) : Short);
        pHeader->setToolTip(bMarked ? tr("%1, the selected compiler").arg(DisplayName) : DisplayName);

        QList<QString> Values;
        QString ToolTip;
        if (Model.bNotFound && !Model.bHasResult)
        {
            Values = QList<QString>(eComparisonFigureCount, ProfileFigureNotReported());
            Values[0] = tr("not found");
            ToolTip = tr("%1 was not found beside the editor")
                          .arg(QString::fromUtf8(Catalogue[uint32_t(iModel)].Executable.c_str()));
        }
        else if (!Model.bHasResult)
            Values = QList<QString>(eComparisonFigureCount, Model.bRunning ? Compiling() : ProfileFigureNotReported());
        else
        {
            Values = ComparisonFigureValues(ComparisonProfile(Model.Result, Name, iSelected));
            if (!Model.bCurrent)
                ToolTip = tr("Compiled from an earlier text");
        }
        for (int iRow = 0; iRow < eComparisonFigureCount; ++iRow)
        {
            QTableWidgetItem* pItem = pTable->item(iRow, iModel);
            pItem->setText(Values[iRow]);
            pItem->setToolTip(ToolTip);
            pItem->setBackground(bMarked ? QBrush(SelectedColumnColour) : QBrush());
            pItem->setForeground(Model.bHasResult && !Model.bCurrent ? QBrush(EarlierTextColour) : QBrush());
            QFont Font = pTable->font();
            Font.setBold(bMarked);
            pItem->setFont(Font);
        }
    }

    bool bAnyFound = false;
    for (const SModelComparison::SModel& Model : m_Comparison.Models)
        bAnyFound = bAnyFound || !Model.bNotFound;
    QString Status;
    if (!bAnyFound)
        Status = tr("No compiler of the GPU models was found");
    else if (m_Comparison.IsRunning())
        Status = tr("Compiling for every model") + QChar(0x2026);
    else if (m_Comparison.HasResults() && !m_Comparison.IsCurrent())
        Status = tr("Figures of an earlier text");
    else if (!m_Comparison.HasResults() && m_Comparison.bComparable)
        Status = tr("Not compared yet");
    m_pUi->ComparisonStatus->setText(Status);
    m_pUi->CompareModelsButton->setEnabled(m_Comparison.bComparable);
}
