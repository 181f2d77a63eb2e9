/*
 * Builds the element tree from the syntax table and keeps the controls, the sample line and the
 * pending formats in step. Selecting an element sends its format out through the page's own
 * signals, which set the controls, and a changed control redraws the sample. Only signals that
 * come from the user's hand (clicked, UserColourChanged) reach OnOptionChanged, so loading an
 * element does not count as an edit. OnSave passes the font and the pending formats to
 * CShaderHighlightController.
 */
#include "prefs/dialog/editorcolourspreferenceswidget.h"

#include <QTextCursor>
#include <QTreeWidgetItem>

#include "core/messagetable.h"
#include "highlight/syntaxelement.h"
#include "prefs/dialog/colourselectbutton.h"
#include "ui_editorcolourspreferenceswidget.h"

namespace
{
const char kDefaultFontFamily[] = "Courier";
constexpr int kDefaultFontSize = 12;

// A format as the colour scheme builds it, from the page's controls.
QTextCharFormat MakeFormat(const QColor& Foreground, const QColor& Background, bool bBold, bool bUnderline)
{
    // Font family and size are left out, since they belong to the editor font and travel
    // separately through ChosenFont.
    QTextCharFormat Format;
    Format.setBackground(QBrush(Background, Qt::SolidPattern));
    Format.setForeground(QBrush(Foreground, Qt::SolidPattern));
    Format.setFontUnderline(bUnderline);
    Format.setFontWeight(bBold ? QFont::Bold : QFont::Normal);
    return Format;
}
} // namespace

CEditorColoursPreferencesWidget::CEditorColoursPreferencesWidget(QWidget* pParent)
    : QWidget(pParent), m_pUi(std::make_unique<Ui::EditorColoursWidget>()),
      m_pForegroundColButton(new CColourSelectButton()), m_pBackgroundColButton(new CColourSelectButton())
{
    m_pUi->setupUi(this);

    // The tree: families as unselectable parents of their elements, in table order.
    QTreeWidget* pTree = m_pUi->elementsTree;
    QMap<QString, QTreeWidgetItem*> Families;
    for (unsigned int i = 0; i < SyntaxElementCount; ++i)
    {
        const QString Name = SyntaxElementName(i);
        // Splits at the first slash: "GLSL:ES/Keyword" becomes "Keyword" below "GLSL:ES", while
        // "None" has no slash and becomes a top-level row.
        const qsizetype iSlash = Name.indexOf(QLatin1Char('/'));
        QTreeWidgetItem* pItem = nullptr;
        if (iSlash < 0)
        {
            pItem = new QTreeWidgetItem(pTree, QStringList(Name));
        }
        else
        {
            const QString Family = Name.left(iSlash);
            // A reference into the map: a new family starts as a null entry, and the assignment
            // below fills that same entry for the elements that follow.
            QTreeWidgetItem*& pFamily = Families[Family];
            if (!pFamily)
            {
                pFamily = new QTreeWidgetItem(pTree, QStringList(Family));
                pFamily->setFlags(Qt::ItemIsEnabled);
            }
            pItem = new QTreeWidgetItem(pFamily, QStringList(Name.mid(iSlash + 1)));
        }
        pItem->setData(0, Qt::UserRole, i);
    }

    pTree->expandAll();

    m_pForegroundColButton->setObjectName(QStringLiteral("ForegroundColButton"));
    m_pForegroundColButton->setFixedSize(30, 24);
    m_pBackgroundColButton->setObjectName(QStringLiteral("BackgroundColButton"));
    m_pBackgroundColButton->setFixedSize(30, 24);
    // The buttons were created without a parent; the layout gives them one, which then deletes
    // them.
    m_pUi->SettingsFormLayout->setWidget(0, QFormLayout::FieldRole, m_pForegroundColButton);
    m_pUi->SettingsFormLayout->setWidget(1, QFormLayout::FieldRole, m_pBackgroundColButton);

    m_pUi->SampleText->setPlainText(QStringLiteral("vec4 sample = mix(a, b, 0.5);"));
    m_pUi->SampleText->setAlignment(Qt::AlignCenter);

    connect(this, &CEditorColoursPreferencesWidget::BackgroundColourChanged, m_pBackgroundColButton,
            &CColourSelectButton::SetColour);
    connect(this, &CEditorColoursPreferencesWidget::ForegroundColourChanged, m_pForegroundColButton,
            &CColourSelectButton::SetColour);
    connect(this, &CEditorColoursPreferencesWidget::UnderlineChanged, m_pUi->underlineCheckbox, &QCheckBox::setChecked);
    connect(this, &CEditorColoursPreferencesWidget::BoldChanged, m_pUi->boldCheckbox, &QCheckBox::setChecked);

    connect(pTree, &QTreeWidget::currentItemChanged, this, &CEditorColoursPreferencesWidget::OnElementChanged);
    connect(m_pUi->fontFaceComboBox, &QFontComboBox::currentFontChanged, this,
            &CEditorColoursPreferencesWidget::OnRenderSampleText);
    connect(m_pUi->fontSizeComboBox, &QComboBox::currentIndexChanged, this,
            &CEditorColoursPreferencesWidget::OnRenderSampleText);
    connect(m_pUi->underlineCheckbox, &QCheckBox::stateChanged, this,
            &CEditorColoursPreferencesWidget::OnRenderSampleText);
    connect(m_pUi->boldCheckbox, &QCheckBox::stateChanged, this, &CEditorColoursPreferencesWidget::OnRenderSampleText);
    connect(m_pForegroundColButton, &CColourSelectButton::ColourChanged, this,
            &CEditorColoursPreferencesWidget::OnRenderSampleText);
    connect(m_pBackgroundColButton, &CColourSelectButton::ColourChanged, this,
            &CEditorColoursPreferencesWidget::OnRenderSampleText);
    // Unlike stateChanged, clicked is not emitted by setChecked, so ticks set while an element
    // loads leave the pending formats alone.
    connect(m_pUi->underlineCheckbox, &QCheckBox::clicked, this, &CEditorColoursPreferencesWidget::OnOptionChanged);
    connect(m_pUi->boldCheckbox, &QCheckBox::clicked, this, &CEditorColoursPreferencesWidget::OnOptionChanged);
    connect(m_pForegroundColButton, &CColourSelectButton::UserColourChanged, this,
            &CEditorColoursPreferencesWidget::OnOptionChanged);
    connect(m_pBackgroundColButton, &CColourSelectButton::UserColourChanged, this,
            &CEditorColoursPreferencesWidget::OnOptionChanged);
    connect(m_pUi->defaultsButton, &QPushButton::clicked, this, &CEditorColoursPreferencesWidget::OnResetDefaults);
    // Only a face the user picks replaces the stored family name.
    connect(m_pUi->fontFaceComboBox, &QComboBox::activated, this,
            [this]() { m_FontFamily = m_pUi->fontFaceComboBox->currentFont().family(); });

    // Selecting row 0, "None", runs OnElementChanged through the connection above and so fills the
    // controls for the first time; it has to come after the connections.
    pTree->setCurrentItem(pTree->topLevelItem(0));
    const QFont& Font = CShaderHighlightController::Get()->GetFont();
    SetFontFace(Font);
    m_pUi->fontSizeComboBox->setCurrentIndex(FontSizeIndex(Font.pointSize()));
}

CEditorColoursPreferencesWidget::~CEditorColoursPreferencesWidget() = default;

int CEditorColoursPreferencesWidget::FontSizeIndex(int iPointSize)
{
    // Size 12 gives index 6, 30 gives 18 (the last), and the -1 that QFont reports for a size set
    // in pixels gives 0.
    if (iPointSize < kSmallestFontSize)
        return 0;
    if (iPointSize > kLargestFontSize)
        return kLargestFontSize - kSmallestFontSize;
    return iPointSize - kSmallestFontSize;
}

void CEditorColoursPreferencesWidget::SetFontFace(const QFont& Font)
{
    // Stored from the requested font, not read back from the combo box, which may settle on
    // another installed family. The combo box emits activated only for the user's choice, so the
    // next call does not overwrite the name.
    m_FontFamily = Font.family();
    m_pUi->fontFaceComboBox->setCurrentFont(Font);
}

QFont CEditorColoursPreferencesWidget::ChosenFont() const
{
    // Starts from the combo box's font but puts the stored family back, so saving without touching
    // the face keeps a family that is not installed here. Index 6 becomes size 12 again.
    QFont Font = m_pUi->fontFaceComboBox->currentFont();
    Font.setFamily(m_FontFamily);
    Font.setPointSize(m_pUi->fontSizeComboBox->currentIndex() + kSmallestFontSize);
    return Font;
}

void CEditorColoursPreferencesWidget::OnRetranslate()
{
    // The texts stay as setupUi left them until this runs. Element names come from the table and
    // are not translated.
    m_pUi->fontFaceLabel->setText(MessageText(57));
    m_pUi->fontSizeLabel->setText(MessageText(58));
    m_pUi->elementsTree->headerItem()->setText(0, MessageText(9));
    m_pUi->foregroundColLabel->setText(MessageText(56));
    m_pUi->backgroundColLabel->setText(MessageText(6));
    m_pUi->boldCheckbox->setText(MessageText(7));
    m_pUi->underlineCheckbox->setText(MessageText(76));
    m_pUi->sampleLabel->setText(MessageText(68));
    m_pUi->defaultsButton->setText(MessageText(20));
}

unsigned int CEditorColoursPreferencesWidget::CurrentElement() const
{
    // Family rows carry no index; the page then works on element 0, "None".
    const QTreeWidgetItem* pItem = m_pUi->elementsTree->currentItem();
    return pItem ? pItem->data(0, Qt::UserRole).toUInt() : 0;
}

void CEditorColoursPreferencesWidget::OnElementChanged(QTreeWidgetItem* pNew, QTreeWidgetItem* pOld)
{
    Q_UNUSED(pOld);
    const unsigned int uiIndex = pNew ? pNew->data(0, Qt::UserRole).toUInt() : 0;
    // An unsaved edit wins over the scheme's format, so coming back to an element shows what the
    // user last chose.
    const auto Pending = m_PendingChanges.find(uiIndex);
    const QTextCharFormat Format = Pending != m_PendingChanges.end()
                                       ? Pending->second.Format
                                       : CShaderHighlightController::Get()->GetFormat(uiIndex);
    emit ForegroundColourChanged(Format.foreground().color());
    emit BackgroundColourChanged(Format.background().color());
    // Any weight above normal shows as bold, demi-bold included; an edit then stores plain bold.
    emit BoldChanged(Format.fontWeight() > QFont::Normal);
    emit UnderlineChanged(Format.fontUnderline());
}

void CEditorColoursPreferencesWidget::OnOptionChanged()
{
    const unsigned int uiIndex = CurrentElement();
    // Creates the entry at the first edit. The format is rebuilt from all four controls, so the
    // properties the user did not touch are stored as well.
    SSyntaxFormat& Entry = m_PendingChanges[uiIndex];
    Entry.Name = GetSyntaxElement(uiIndex).Name;
    Entry.Format = MakeFormat(m_pForegroundColButton->GetColour(), m_pBackgroundColButton->GetColour(),
                              m_pUi->boldCheckbox->isChecked(), m_pUi->underlineCheckbox->isChecked());
    Entry.bCustomised = true;
}

void CEditorColoursPreferencesWidget::OnRenderSampleText()
{
    QFont Font = m_pUi->fontFaceComboBox->currentFont();
    Font.setPointSize(m_pUi->fontSizeComboBox->currentText().toInt());
    const QColor Background = m_pBackgroundColButton->GetColour();

    QTextCharFormat Format;
    // setFont writes every font property, underline and weight among them, so it has to come
    // before the two calls that set those.
    Format.setFont(Font);
    Format.setVerticalAlignment(QTextCharFormat::AlignMiddle);
    Format.setBackground(QBrush(Background, Qt::SolidPattern));
    Format.setForeground(QBrush(m_pForegroundColButton->GetColour(), Qt::SolidPattern));
    Format.setFontUnderline(m_pUi->underlineCheckbox->isChecked());
    Format.setFontWeight(m_pUi->boldCheckbox->isChecked() ? QFont::Bold : QFont::Normal);

    QTextCursor Cursor(m_pUi->SampleText->document());
    Cursor.select(QTextCursor::Document);
    Cursor.setCharFormat(Format);

    // The character background covers only the text; the base brush colours the rest of the field,
    // in all three groups so that it does not change when the window loses focus.
    QPalette Palette = m_pUi->SampleText->palette();
    for (QPalette::ColorGroup eGroup : {QPalette::Active, QPalette::Inactive, QPalette::Disabled})
        Palette.setBrush(eGroup, QPalette::Base, QBrush(Background, Qt::SolidPattern));
    m_pUi->SampleText->setPalette(Palette);
}

void CEditorColoursPreferencesWidget::OnResetDefaults()
{
    SetFontFace(QFont(QString::fromLatin1(kDefaultFontFamily), kDefaultFontSize));
    m_pUi->fontSizeComboBox->setCurrentIndex(kDefaultFontSize - kSmallestFontSize);

    CShaderHighlightController* pScheme = CShaderHighlightController::Get();
    for (unsigned int i = 0; i < SyntaxElementCount; ++i)
    {
        // An element customised in the scheme needs a pending default to undo it in OnSave.
        // Otherwise dropping the pending edit is enough, and erase does nothing when there is
        // none.
        if (pScheme->IsCustomised(i))
        {
            SSyntaxFormat& Entry = m_PendingChanges[i];
            Entry.Name = GetSyntaxElement(i).Name;
            Entry.Format = pScheme->GetDefaultFormat(i);
            Entry.bCustomised = true;
        }
        else
        {
            m_PendingChanges.erase(i);
        }
    }
    // The selected row stays the same, so no signal would reload the controls.
    OnElementChanged(m_pUi->elementsTree->currentItem(), nullptr);
}

void CEditorColoursPreferencesWidget::OnSave()
{
    CShaderHighlightController* pScheme = CShaderHighlightController::Get();
    // Pending formats go out in rising element order, and SaveColours comes last so that it runs
    // once, after all of them. The map is not emptied here.
    pScheme->OnSetFont(ChosenFont());
    for (const auto& [uiIndex, Entry] : m_PendingChanges)
        pScheme->OnSyntaxColourChanged(uiIndex, Entry.Format);
    pScheme->SaveColours();
}
