/*
 * Keeps an edited copy of the compiler settings between LoadSettings, which takes it from the
 * shader edit controller, and OnSave, which reads the widgets back into it and hands it over. The
 * page listens to its own change signals, so loading and browsing emit a signal and the connected
 * widget takes the value. A new selection, a typed path and a browsed path all lead to
 * OnCheckGLSLESCompiler, which shows the matching result page and emits EnableOK. The include
 * folders live in the list's items until OnSave collects them.
 */
#include "compile/dialogs/compilerpreferenceswidget.h"

#include <QDir>
#include <QFileDialog>
#include <QFileInfo>
#include <QListWidget>
#include <QStringList>

#include <algorithm>

#include "compile/compilercatalogue.h"
#include "compile/shadereditcontroller.h"
#include "compile/dialogs/dialogslog.h"
#include "compile/dialogs/utf8text.h"
#include "core/messagetable.h"
#include "prefs/dialog/colourselectbutton.h"
#include "ui_compilerpreferenceswidget.h"

namespace
{
// Red while the label is enabled; a disabled label keeps the style's greyed text.
void MakeRed(QLabel* pLabel)
{
    QPalette Palette = pLabel->palette();
    for (QPalette::ColorGroup eGroup : {QPalette::Active, QPalette::Inactive})
        Palette.setColor(eGroup, QPalette::WindowText, QColor(255, 0, 0));
    pLabel->setPalette(Palette);
}
} // namespace

CCompilerPreferencesWidget::CCompilerPreferencesWidget(QWidget* pParent)
    : QWidget(pParent), m_pUi(std::make_unique<Ui::PathDialog>()), m_pErrorColourButton(new CColourSelectButton()),
      m_pWarningColourButton(new CColourSelectButton())
{
    m_pUi->setupUi(this);

    m_pErrorColourButton->setObjectName(QStringLiteral("ErrorColourButton"));
    m_pErrorColourButton->setFixedSize(30, 24);
    m_pWarningColourButton->setObjectName(QStringLiteral("WarningColourButton"));
    m_pWarningColourButton->setFixedSize(30, 24);
    // The buttons were created without a parent; adding them to the form layout gives them one,
    // which then owns them.
    m_pUi->ColourFormLayout->setWidget(0, QFormLayout::FieldRole, m_pErrorColourButton);
    m_pUi->ColourFormLayout->setWidget(1, QFormLayout::FieldRole, m_pWarningColourButton);

    MakeRed(m_pUi->ESCompilerErrorLabel);
    MakeRed(m_pUi->ESCompilerNoPathLabel);

    // Entries go in by catalogue order with the custom one last, so a combo index below the
    // catalogue's size is also the catalogue index.
    const CORVTArray<SCompilerSpecifier>& Catalogue = GetCompilerCatalogue();
    for (uint32_t i = 0; i < Catalogue.size(); ++i)
        m_pUi->CompilerCombobox->addItem(Catalogue[i].DisplayName);
    m_pUi->CompilerCombobox->addItem(MessageText(19));
    // A combo box makes the first added entry current. Back at -1, a stored selection of 0 counts
    // as a change in LoadSettings and gets probed; and as the signal is not yet connected,
    // building the page starts no compiler.
    m_pUi->CompilerCombobox->setCurrentIndex(-1);

    connect(m_pUi->BrowseGLSLES, &QPushButton::clicked, this, &CCompilerPreferencesWidget::OnBrowseGLSLESPath);
    connect(m_pUi->CompilerCombobox, &QComboBox::currentIndexChanged, this,
            &CCompilerPreferencesWidget::OnCompilerComboChanged);
    connect(m_pUi->BrowseTemp, &QPushButton::clicked, this, &CCompilerPreferencesWidget::OnBrowseTempPath);
    QCheckBox* pFormat = m_pUi->ColourCompilerOutputCheckbox;
    connect(pFormat, &QCheckBox::toggled, m_pUi->ErrorColourLabel, &QWidget::setEnabled);
    connect(pFormat, &QCheckBox::toggled, m_pUi->WarningColourLabel, &QWidget::setEnabled);
    connect(pFormat, &QCheckBox::toggled, m_pErrorColourButton, &QWidget::setEnabled);
    connect(pFormat, &QCheckBox::toggled, m_pWarningColourButton, &QWidget::setEnabled);
    connect(this, &CCompilerPreferencesWidget::CompilerSelectionChanged, m_pUi->CompilerCombobox,
            &QComboBox::setCurrentIndex);
    // setText also clears the field's modified flag, so a path that arrives by signal is not
    // probed again by OnCustomPathEdited.
    connect(this, &CCompilerPreferencesWidget::GLSLESPathChanged, m_pUi->GLSLESPath, &QLineEdit::setText);
    connect(this, &CCompilerPreferencesWidget::CompilerTempPathChanged, m_pUi->TempPath, &QLineEdit::setText);
    connect(this, &CCompilerPreferencesWidget::ShouldFormatOutputChanged, pFormat, &QCheckBox::setChecked);
    // A new custom path is checked while it is the selected compiler; otherwise the selection's own
    // check decides, and starting the custom compiler would only keep the window waiting.
    connect(this, &CCompilerPreferencesWidget::GLSLESPathChanged, this, [this](const QString& Path) {
        if (m_pUi->CompilerCombobox->currentIndex() == kCustomCompilerIndex)
            OnCheckGLSLESCompiler(Path);
    });
    connect(this, &CCompilerPreferencesWidget::ErrorColourChanged, m_pErrorColourButton,
            &CColourSelectButton::SetColour);
    connect(this, &CCompilerPreferencesWidget::WarningColourChanged, m_pWarningColourButton,
            &CColourSelectButton::SetColour);
    // A path typed by hand is checked once the user leaves the field, as a browsed one is at once.
    connect(m_pUi->GLSLESPath, &QLineEdit::editingFinished, this, &CCompilerPreferencesWidget::OnCustomPathEdited);
    connect(m_pUi->AddIncludeFolder, &QPushButton::clicked, this, &CCompilerPreferencesWidget::OnAddIncludeFolder);
    connect(m_pUi->RemoveIncludeFolder, &QPushButton::clicked, this,
            &CCompilerPreferencesWidget::OnRemoveIncludeFolder);
    connect(m_pUi->MoveIncludeFolderUp, &QPushButton::clicked, this,
            &CCompilerPreferencesWidget::OnMoveIncludeFolderUp);
    connect(m_pUi->MoveIncludeFolderDown, &QPushButton::clicked, this,
            &CCompilerPreferencesWidget::OnMoveIncludeFolderDown);
    connect(m_pUi->IncludeFoldersList, &QListWidget::currentRowChanged, this,
            &CCompilerPreferencesWidget::UpdateIncludeButtons);
    // The ranges come before the values because a spin box starts with 0 to 99 and clamps: a value
    // of 512 set first would end up as 99.
    m_pUi->TimeLimitSpinBox->setRange(Settings::MinTimeLimitSeconds, Settings::MaxTimeLimitSeconds);
    m_pUi->MemoryLimitSpinBox->setRange(Settings::MinMemoryLimitMiB, Settings::MaxMemoryLimitMiB);
    m_pUi->TimeLimitSpinBox->setValue(Settings::DefaultTimeLimitSeconds);
    m_pUi->MemoryLimitSpinBox->setValue(Settings::DefaultMemoryLimitMiB);
    UpdateIncludeButtons();

    setMinimumWidth(620);
}

CCompilerPreferencesWidget::~CCompilerPreferencesWidget() = default;

void CCompilerPreferencesWidget::LoadSettings()
{
    m_Settings = CShaderEditController::GetInstance()->GetCompilerSettings();
    // Must precede CompilerSelectionChanged below: when the custom entry becomes current,
    // OnCompilerComboChanged reads the path from the field. On the first load the combo is still
    // at -1, so this signal starts no probe itself.
    emit GLSLESPathChanged(FromUTF8(m_Settings.GLSLESPath));
    emit CompilerTempPathChanged(FromUTF8(m_Settings.TempDirectory));
    emit ErrorColourChanged(m_Settings.ErrorFormat.foreground().color());
    emit WarningColourChanged(m_Settings.WarningFormat.foreground().color());
    emit ShouldFormatOutputChanged(m_Settings.bShouldFormat);
    m_pUi->TimeLimitSpinBox->setValue(m_Settings.TimeLimitSeconds);
    m_pUi->MemoryLimitSpinBox->setValue(m_Settings.MemoryLimitMiB);
    m_pUi->CompareModelsCheckbox->setChecked(m_Settings.bCompareModels);
    m_pUi->IncludeFoldersList->clear();
    // AddIncludeFolder cleans each path, so stored folders that differ in spelling but clean to
    // the same path end up as one row.
    for (const QString& Folder : m_Settings.IncludeFolders)
        AddIncludeFolder(Folder);
    m_pUi->IncludeFoldersList->setCurrentRow(-1);
    // Called directly because setting row -1 emits no change when no row was current.
    UpdateIncludeButtons();
    emit CompilerSelectionChanged(m_Settings.CompilerSelection);
    // A selection outside the combo (a damaged setting) leaves it without an entry and so without a
    // change signal; the page must then show that no compiler is chosen, not the custom path's probe.
    if (m_pUi->CompilerCombobox->currentIndex() < 0)
        OnCompilerComboChanged(-1);
}

void CCompilerPreferencesWidget::OnCompilerComboChanged(int iIdx)
{
    const bool bCustom = iIdx == kCustomCompilerIndex;
    m_pUi->GLSLESPath->setEnabled(bCustom);
    m_pUi->BrowseGLSLES->setEnabled(bCustom);

    // Stays empty for -1 or an index outside the catalogue, which makes the check show the no-path
    // page and emit EnableOK(false).
    QString Path;
    if (bCustom)
        Path = m_pUi->GLSLESPath->text();
    else if (iIdx >= 0 && iIdx < kCompilerCatalogueSize)
        Path = FromUTF8(GetDefaultCompilerPath(iIdx));
    OnCheckGLSLESCompiler(Path);
}

void CCompilerPreferencesWidget::OnCustomPathEdited()
{
    // editingFinished also comes when the field loses focus with its text untouched; the modified
    // flag limits the probe to text the user really typed.
    if (m_pUi->CompilerCombobox->currentIndex() == kCustomCompilerIndex && m_pUi->GLSLESPath->isModified())
    {
        // Cleared before the probe, so pressing Return and then leaving the field starts the
        // compiler once, not twice.
        m_pUi->GLSLESPath->setModified(false);
        OnCheckGLSLESCompiler(m_pUi->GLSLESPath->text());
    }
}

void CCompilerPreferencesWidget::OnCheckGLSLESCompiler(QString Path)
{
    // Handled before the probe so that a missing path gets its own message instead of the one for
    // a compiler that does not answer.
    if (Path.isEmpty())
    {
        m_pUi->CompilerResultStack->setCurrentIndex(eNoPathPage);
        emit EnableOK(false);
        return;
    }
    QString CoreRevision;
    QString Version;
    CORVTArray<QString> Options;
    if (!ProbeCompiler(Path, CoreRevision, Version, Options))
    {
        qCDebug(lcCompileDialogs) << "no compiler banner from" << Path;
        m_pUi->CompilerResultStack->setCurrentIndex(eErrorPage);
        emit EnableOK(false);
        return;
    }
    // The probe gives the option names without their minus sign: "a" and "b" are shown as "-a" and
    // "-b" on separate lines.
    QStringList Lines;
    for (uint32_t i = 0; i < Options.size(); ++i)
        Lines << QLatin1Char('-') + Options[i];
    m_pUi->CoreRevValLabel->setText(CoreRevision);
    m_pUi->VersionValLabel->setText(Version);
    m_pUi->OptionsValLabel->setText(Lines.join(QLatin1Char('\n')));
    m_pUi->CompilerResultStack->setCurrentIndex(eSuccessPage);
    emit EnableOK(true);
}

void CCompilerPreferencesWidget::OnBrowseGLSLESPath()
{
    // The dialog opens beside the current executable if that file exists; with "/opt/tools/comp"
    // in the field it starts in "/opt/tools". Otherwise the start folder is left to Qt.
    const QFileInfo Current(m_pUi->GLSLESPath->text());
    const QString Start =
        (!m_pUi->GLSLESPath->text().isEmpty() && Current.isFile()) ? Current.absolutePath() : QString();
    // Executables here carry no suffix, so every file is offered.
    const QString File = QFileDialog::getOpenFileName(this, MessageText(69), Start, QStringLiteral("All Files (*)"));
    // Cancelling gives an empty name; the path and the last probe result then stay as they are.
    if (File.isEmpty())
        return;
    emit GLSLESPathChanged(QDir::toNativeSeparators(File));
}

void CCompilerPreferencesWidget::OnBrowseTempPath()
{
    const QString Current = m_pUi->TempPath->text();
    const QString Start = (!Current.isEmpty() && QFileInfo(Current).isDir()) ? Current : QString();
    const QString Directory =
        QFileDialog::getExistingDirectory(this, MessageText(70), Start, QFileDialog::ShowDirsOnly);
    if (Directory.isEmpty())
        return;
    // Goes to the text field alone; unlike the compiler path, this folder has no influence on
    // EnableOK.
    emit CompilerTempPathChanged(Directory);
}

// Needs an earlier LoadSettings: only the foregrounds of the two text formats are replaced here,
// and their other attributes are passed on as loaded.
void CCompilerPreferencesWidget::OnSave()
{
    // The combo index itself is stored, and LoadSettings uses it as an index again, so reordering
    // the entries would change what a stored selection means.
    m_Settings.CompilerSelection = m_pUi->CompilerCombobox->currentIndex();
    m_Settings.GLSLESPath = ToUTF8(m_pUi->GLSLESPath->text());
    m_Settings.TempDirectory = ToUTF8(m_pUi->TempPath->text());
    m_Settings.bShouldFormat = m_pUi->ColourCompilerOutputCheckbox->isChecked();
    m_Settings.ErrorFormat.setForeground(QBrush(m_pErrorColourButton->GetColour(), Qt::SolidPattern));
    m_Settings.WarningFormat.setForeground(QBrush(m_pWarningColourButton->GetColour(), Qt::SolidPattern));
    m_Settings.TimeLimitSeconds = m_pUi->TimeLimitSpinBox->value();
    m_Settings.MemoryLimitMiB = m_pUi->MemoryLimitSpinBox->value();
    m_Settings.IncludeFolders = GetIncludeFolders();
    m_Settings.bCompareModels = m_pUi->CompareModelsCheckbox->isChecked();
    CShaderEditController::GetInstance()->SetCompilerSettings(m_Settings, Settings::eCompilerAll);
}

int CCompilerPreferencesWidget::AddIncludeFolder(const QString& Folder)
{
    // Gives one spelling per folder for the comparison below: "/a/b/../c/" becomes "/a/c", and a
    // relative path is resolved against the working directory. Symbolic links are not resolved.
    const QString Clean = QDir::cleanPath(QDir(Folder).absolutePath());
    QListWidget* pList = m_pUi->IncludeFoldersList;
    for (int i = 0; i < pList->count(); ++i)
        if (pList->item(i)->data(Qt::UserRole).toString() == Clean)
            return i;
    // Constructing the item with the list as parent appends it, which is why the new row is
    // count() - 1. The text uses native separators, while the user data keeps the clean path that
    // is compared and saved.
    auto* pItem = new QListWidgetItem(QDir::toNativeSeparators(Clean), pList);
    pItem->setData(Qt::UserRole, Clean);
    pItem->setToolTip(QDir::toNativeSeparators(Clean));
    // The current row has not changed, but if it was the last one it can now move down.
    UpdateIncludeButtons();
    return pList->count() - 1;
}

QStringList CCompilerPreferencesWidget::GetIncludeFolders() const
{
    QStringList Folders;
    const QListWidget* pList = m_pUi->IncludeFoldersList;
    for (int i = 0; i < pList->count(); ++i)
        Folders.append(pList->item(i)->data(Qt::UserRole).toString());
    return Folders;
}

void CCompilerPreferencesWidget::OnAddIncludeFolder()
{
    QListWidget* pList = m_pUi->IncludeFoldersList;
    const QListWidgetItem* pCurrent = pList->currentItem();
    const QString Start = pCurrent ? pCurrent->data(Qt::UserRole).toString() : QString();
    const QString Folder =
        QFileDialog::getExistingDirectory(this, tr("Select Include Folder"), Start, QFileDialog::ShowDirsOnly);
    if (Folder.isEmpty())
        return;
    // For a folder already listed the returned row is the existing one, so it is selected and no
    // second row appears.
    pList->setCurrentRow(AddIncludeFolder(Folder));
}

void CCompilerPreferencesWidget::OnRemoveIncludeFolder()
{
    QListWidget* pList = m_pUi->IncludeFoldersList;
    const int iRow = pList->currentRow();
    if (iRow < 0)
        return;
    // takeItem passes ownership to the caller, so the item has to be deleted here.
    delete pList->takeItem(iRow);
    // Selects the row that moved up into the gap, or the new last one: removing row 2 of three
    // gives min(2, 1) = 1, and removing the sole row gives min(0, -1) = -1, no selection.
    pList->setCurrentRow(std::min(iRow, pList->count() - 1));
    UpdateIncludeButtons();
}

void CCompilerPreferencesWidget::OnMoveIncludeFolderUp()
{
    MoveIncludeFolder(-1);
}

void CCompilerPreferencesWidget::OnMoveIncludeFolderDown()
{
    MoveIncludeFolder(1);
}

void CCompilerPreferencesWidget::MoveIncludeFolder(int iBy)
{
    QListWidget* pList = m_pUi->IncludeFoldersList;
    const int iRow = pList->currentRow();
    const int iTo = iRow + iBy;
    // With three rows, moving row 0 up gives -1 and moving row 2 down gives 3, both refused.
    // Without a selection, moving down would give target 0, so iRow needs its own test.
    if (iRow < 0 || iTo < 0 || iTo >= pList->count())
        return;
    // The target stays valid after the removal: for A, B, C, moving row 0 by 1 leaves B, C, and
    // inserting at 1 gives B, A, C. The list owns the item again once it is inserted.
    QListWidgetItem* pItem = pList->takeItem(iRow);
    pList->insertItem(iTo, pItem);
    // Taking the item out moved the selection to another row; selecting it again lets repeated
    // clicks carry the same folder along.
    pList->setCurrentRow(iTo);
    UpdateIncludeButtons();
}

void CCompilerPreferencesWidget::UpdateIncludeButtons()
{
    // Of three rows, row 0 allows remove and down, row 1 all three, row 2 remove and up; row -1
    // disables all of them.
    const QListWidget* pList = m_pUi->IncludeFoldersList;
    const int iRow = pList->currentRow();
    m_pUi->RemoveIncludeFolder->setEnabled(iRow >= 0);
    m_pUi->MoveIncludeFolderUp->setEnabled(iRow > 0);
    m_pUi->MoveIncludeFolderDown->setEnabled(iRow >= 0 && iRow + 1 < pList->count());
}

void CCompilerPreferencesWidget::OnRetranslate()
{
    m_pUi->CompilerLabel->setText(MessageText(15));
    m_pUi->GLSLESPathLabel->setText(MessageText(61));
    m_pUi->BrowseGLSLES->setText(MessageText(8));
    m_pUi->TempFilesLabel->setText(MessageText(63));
    m_pUi->BrowseTemp->setText(MessageText(8));
    m_pUi->GLSLESCompilerDetailsGroup->setTitle(MessageText(60));
    m_pUi->CoreRevLabel->setText(MessageText(14));
    m_pUi->VersionLabel->setText(MessageText(13));
    m_pUi->OptionsLabel->setText(MessageText(71));
    m_pUi->ESCompilerErrorLabel->setText(MessageText(25));
    m_pUi->ESCompilerNoPathLabel->setText(MessageText(26));
    m_pUi->CompilerOutputGroupbox->setTitle(MessageText(12));
    m_pUi->ColourCompilerOutputCheckbox->setText(MessageText(10));
    m_pUi->ErrorColourLabel->setText(MessageText(22));
    m_pUi->WarningColourLabel->setText(MessageText(78));
    // The custom entry got its text in the constructor, so it is renewed here in place, which
    // leaves the selection alone and starts no probe.
    m_pUi->CompilerCombobox->setItemText(kCustomCompilerIndex, MessageText(19));
}
