/*
 * Shows the editor settings of CShaderEditController and writes them back in OnSave. The
 * constructor adds the colour buttons, connects its own signals to the controls, then loads the
 * settings record and emits each value, so the connections have to stand before the load. Until
 * OnSave the edits live only in the controls; m_Settings keeps the values it was loaded with.
 */
#include "prefs/dialog/editorpreferenceswidget.h"

#include "compile/shadereditcontroller.h"
#include "core/messagetable.h"
#include "prefs/dialog/colourselectbutton.h"
#include "ui_editorpreferenceswidget.h"

CEditorPreferencesWidget::CEditorPreferencesWidget(QWidget* pParent)
    : QWidget(pParent), m_pUi(std::make_unique<Ui::EditorSettingsWidget>()),
      m_pCursorMatchColButton(new CColourSelectButton()), m_pFindResultColButton(new CColourSelectButton())
{
    m_pUi->setupUi(this);
    // The record's colours stay invalid until it is loaded below.
    m_Settings.CursorMatchColour = QColor();
    m_Settings.FindResultColour = QColor();

    m_pCursorMatchColButton->setObjectName(QStringLiteral("CursorMatchColButton"));
    m_pCursorMatchColButton->setFixedSize(30, 24);
    // The button was created without a parent; the layout gives it one, which will delete it.
    // Index 2 is the third place in the row.
    m_pUi->CursorMatchLayout->insertWidget(2, m_pCursorMatchColButton);
    m_pFindResultColButton->setObjectName(QStringLiteral("FindResultColButton"));
    m_pFindResultColButton->setFixedSize(30, 24);
    m_pUi->FindResultLayout->insertWidget(2, m_pFindResultColButton);

    // The page's signals carry loaded values into the controls; nothing is connected the other
    // way, so OnSave has to read the controls itself.
    connect(this, &CEditorPreferencesWidget::TreatTabsAsSpacesChanged, m_pUi->TabAsSpaceCheckbox,
            &QCheckBox::setChecked);
    connect(this, &CEditorPreferencesWidget::TabSpaceSizeChanged, m_pUi->TabSize, &QLineEdit::setText);
    connect(this, &CEditorPreferencesWidget::MatchCursorChanged, m_pUi->CursorMatchCheckbox, &QCheckBox::setChecked);
    connect(this, &CEditorPreferencesWidget::HighlightFindResultsChanged, m_pUi->FindResultCheckbox,
            &QCheckBox::setChecked);
    connect(this, &CEditorPreferencesWidget::CusorMatchColChanged, m_pCursorMatchColButton,
            &CColourSelectButton::SetColour);
    connect(this, &CEditorPreferencesWidget::FindResultColChanged, m_pFindResultColButton,
            &CColourSelectButton::SetColour);

    // Each check box switches the fields that depend on it. toggled comes only when the state
    // changes, for a click as well as for setChecked.
    connect(m_pUi->TabAsSpaceCheckbox, &QCheckBox::toggled, m_pUi->TabSizeLabel, &QWidget::setEnabled);
    connect(m_pUi->TabAsSpaceCheckbox, &QCheckBox::toggled, m_pUi->TabSize, &QWidget::setEnabled);
    connect(m_pUi->CursorMatchCheckbox, &QCheckBox::toggled, m_pUi->CursorMatchBGColourLabel, &QWidget::setEnabled);
    connect(m_pUi->CursorMatchCheckbox, &QCheckBox::toggled, m_pCursorMatchColButton, &QWidget::setEnabled);
    connect(m_pUi->FindResultCheckbox, &QCheckBox::toggled, m_pUi->FindResultBGColourLabel, &QWidget::setEnabled);
    connect(m_pUi->FindResultCheckbox, &QCheckBox::toggled, m_pFindResultColButton, &QWidget::setEnabled);

    // Sets the tab size field right also when the check box does not toggle.
    connect(this, &CEditorPreferencesWidget::TreatTabsAsSpacesChanged, this,
            &CEditorPreferencesWidget::OnTreatTabsAsSpacesChanged);

    // Takes over the whole record, so that OnSave can hand back a complete one with only the
    // page's values changed.
    m_Settings = CShaderEditController::GetInstance()->GetEditorSettings();
    emit TreatTabsAsSpacesChanged(m_Settings.bTreatTabAsSpace);
    emit TabSpaceSizeChanged(QString::number(m_Settings.TabSpaceSize));
    emit MatchCursorChanged(m_Settings.bPerformCursorMatch);
    emit CusorMatchColChanged(m_Settings.CursorMatchColour);
    emit HighlightFindResultsChanged(m_Settings.bHighlightFindResults);
    emit FindResultColChanged(m_Settings.FindResultColour);
}

CEditorPreferencesWidget::~CEditorPreferencesWidget() = default;

void CEditorPreferencesWidget::OnTreatTabsAsSpacesChanged(bool bTreat)
{
    // Has the same effect as the toggled connections, so running both gives the same state. With
    // the setting off and the box already unticked, setChecked(false) emits nothing and only this
    // slot greys out the size.
    m_pUi->TabSize->setEnabled(bTreat);
    m_pUi->TabSizeLabel->setEnabled(bTreat);
}

void CEditorPreferencesWidget::OnRetranslate()
{
    m_pUi->TabGroupbox->setTitle(MessageText(72));
    m_pUi->CursorMatchGroupbox->setTitle(MessageText(18));
    m_pUi->FindResultGroupbox->setTitle(MessageText(55));
    m_pUi->TabAsSpaceCheckbox->setText(MessageText(75));
    m_pUi->TabSizeLabel->setText(MessageText(73));
    m_pUi->CursorMatchCheckbox->setText(MessageText(21));
    // Message 6 serves both colour labels.
    m_pUi->CursorMatchBGColourLabel->setText(MessageText(6));
    m_pUi->FindResultBGColourLabel->setText(MessageText(6));
    m_pUi->FindResultCheckbox->setText(MessageText(62));
}

void CEditorPreferencesWidget::OnSave()
{
    // Reads the controls even when they are greyed out, so a tab size or colour is kept while its
    // option is off.
    m_Settings.bTreatTabAsSpace = m_pUi->TabAsSpaceCheckbox->isChecked();
    // Text that is not a number gives 0, as the field has always been read.
    m_Settings.TabSpaceSize = m_pUi->TabSize->text().toInt();
    m_Settings.bPerformCursorMatch = m_pUi->CursorMatchCheckbox->isChecked();
    m_Settings.CursorMatchColour = m_pCursorMatchColButton->GetColour();
    m_Settings.bHighlightFindResults = m_pUi->FindResultCheckbox->isChecked();
    m_Settings.FindResultColour = m_pFindResultColButton->GetColour();
    CShaderEditController::GetInstance()->SetEditorSettings(m_Settings, Settings::eEditorAll);
}
