/*
 * Assembles the preferences dialog from a generated form and three page widgets, and moves the
 * general tab's three switches between their checkboxes and the two controllers that hold the
 * settings. The constructor makes all connections first and only then loads values, because
 * loading works by emitting signals into those connections. While the dialog is open, the general
 * tab's edits live in its checkboxes alone. Accepting the button box runs the pages' save slots
 * and then the dialog's own, in the order they were connected.
 */
#include "prefs/dialog/preferencesdialog.h"

#include <QLoggingCategory>
#include <QPushButton>

#include "compile/dialogs/compilerpreferenceswidget.h"
#include "compile/shadereditcontroller.h"
#include "prefs/dialog/editorcolourspreferenceswidget.h"
#include "prefs/dialog/editorpreferenceswidget.h"
#include "app/guicontroller.h"
#include "app/uistring.h"
#include "ui_preferencesdialog.h"

// The threshold is warning, so the debug line at the end of OnSave stays silent unless logging
// rules enable this category.
Q_LOGGING_CATEGORY(lcPrefsDialog, "orv.prefs.dialog", QtWarningMsg)

CPreferencesDialog::CPreferencesDialog(QWidget* pParent)
    : QDialog(pParent), m_pUi(std::make_unique<Ui::PreferencesDialog>()), m_pCompilerPage(nullptr),
      m_pEditorPage(nullptr), m_pColoursPage(nullptr)
{
    // Has to come first: the tabs, layouts, checkboxes and button box used below do not exist
    // until the form is set up.
    m_pUi->setupUi(this);

    // Each page is a child of its tab, so Qt deletes it with the widget tree; the member pointers
    // do not own the pages.
    m_pCompilerPage = new CCompilerPreferencesWidget(m_pUi->tabCompiler);
    m_pUi->tabCompilerLayout->addWidget(m_pCompilerPage);
    m_pEditorPage = new CEditorPreferencesWidget(m_pUi->tabEditorSettings);
    m_pUi->tabEditorSettingsLayout->addWidget(m_pEditorPage);
    m_pColoursPage = new CEditorColoursPreferencesWidget(m_pUi->tabEditorCols);
    m_pUi->tabEditorColsLayout->addWidget(m_pColoursPage);

    connect(this, &CPreferencesDialog::Retranslate, m_pCompilerPage, &CCompilerPreferencesWidget::OnRetranslate);
    connect(this, &CPreferencesDialog::Retranslate, m_pEditorPage, &CEditorPreferencesWidget::OnRetranslate);
    connect(this, &CPreferencesDialog::Retranslate, m_pColoursPage, &CEditorColoursPreferencesWidget::OnRetranslate);
    connect(this, &CPreferencesDialog::CompileInBackgroundChanged, m_pUi->compileInBackgroundCheckbox,
            &QCheckBox::setChecked);
    connect(this, &CPreferencesDialog::CloseWithMiddleMouseChanged, m_pUi->closeTabsMiddleMouseCheckbox,
            &QCheckBox::setChecked);
    connect(this, &CPreferencesDialog::OpenPreviousTabsChanged, m_pUi->saveSessionCheckbox, &QCheckBox::setChecked);
    // The pages write first; the general tab's later writes decide the fields they share.
    connect(m_pUi->buttonBox, &QDialogButtonBox::accepted, m_pCompilerPage, &CCompilerPreferencesWidget::OnSave);
    connect(m_pUi->buttonBox, &QDialogButtonBox::accepted, m_pEditorPage, &CEditorPreferencesWidget::OnSave);
    connect(m_pUi->buttonBox, &QDialogButtonBox::accepted, m_pColoursPage, &CEditorColoursPreferencesWidget::OnSave);
    connect(m_pUi->buttonBox, &QDialogButtonBox::accepted, this, &CPreferencesDialog::OnSave);
    if (QPushButton* pOK = m_pUi->buttonBox->button(QDialogButtonBox::Ok))
        connect(m_pCompilerPage, &CCompilerPreferencesWidget::EnableOK, pOK, &QPushButton::setEnabled);

    // Runs after EnableOK is connected, so an OK state the page signals while loading reaches the
    // button.
    m_pCompilerPage->LoadSettings();

    CShaderEditController* pController = CShaderEditController::GetInstance();
    // The dialog's own signals fill the checkboxes: a stored bAutoCompile of true arrives as
    // setChecked(true).
    emit CompileInBackgroundChanged(pController->GetCompilerSettings().bAutoCompile);
    emit CloseWithMiddleMouseChanged(pController->GetEditorSettings().bCloseTabsMiddleMouse);
    emit OpenPreviousTabsChanged(CGUIController::GetInstance()->GetGeneralSettings().bOpenLastTabs);

    setWindowTitle(GetUIString(29));
}

// Defined here because the unique_ptr needs the complete Ui type, which the header only
// forward-declares.
CPreferencesDialog::~CPreferencesDialog() = default;

void CPreferencesDialog::OnRetranslate()
{
    setWindowTitle(GetUIString(29));
    m_pUi->closeTabsMiddleMouseCheckbox->setText(GetUIString(3));
    m_pUi->compileInBackgroundCheckbox->setText(GetUIString(10));
    m_pUi->saveSessionCheckbox->setText(GetUIString(33));
    // Tabs are addressed by position, so reordering them in the form means changing these indices
    // too.
    m_pUi->preferencesTabWidget->setTabText(0, GetUIString(20));
    m_pUi->preferencesTabWidget->setTabText(1, GetUIString(7));
    m_pUi->preferencesTabWidget->setTabText(2, GetUIString(16));
    m_pUi->preferencesTabWidget->setTabText(3, GetUIString(15));
    // button() returns null when the box has no such standard button.
    if (QPushButton* pOK = m_pUi->buttonBox->button(QDialogButtonBox::Ok))
        pOK->setText(GetUIString(24));
    if (QPushButton* pCancel = m_pUi->buttonBox->button(QDialogButtonBox::Cancel))
        pCancel->setText(GetUIString(2));
    emit Retranslate();
}

void CPreferencesDialog::OnSave()
{
    CShaderEditController* pController = CShaderEditController::GetInstance();

    // Read afresh at save time, so the copy holds what the pages have just written; one taken in
    // the constructor would carry old values back.
    Settings::SCompiler Compiler = pController->GetCompilerSettings();
    Compiler.bAutoCompile = m_pUi->compileInBackgroundCheckbox->isChecked();
    pController->SetCompilerSettings(Compiler, Settings::eCompilerAutoCompile);

    Settings::SEditor Editor = pController->GetEditorSettings();
    Editor.bCloseTabsMiddleMouse = m_pUi->closeTabsMiddleMouseCheckbox->isChecked();
    pController->SetEditorSettings(Editor, Settings::eEditorCloseTabsMiddleMouse);

    CGUIController* pGUI = CGUIController::GetInstance();
    Settings::SGeneral General = pGUI->GetGeneralSettings();
    General.bOpenLastTabs = m_pUi->saveSessionCheckbox->isChecked();
    pGUI->SetGeneralSettings(General, Settings::eGeneralOpenLastTabs);
    qCDebug(lcPrefsDialog) << "general page saved: background compile" << Compiler.bAutoCompile
                           << "middle-click close" << Editor.bCloseTabsMiddleMouse << "session" << General.bOpenLastTabs;
}
