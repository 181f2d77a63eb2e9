/*
 * Offers the document types as a two-level tree and reports the chosen one through the NewFile
 * signal. The constructor loads pictures and descriptions into maps keyed by type, then builds the
 * tree, storing a family mask or a type value in each item's user data. The slots read that data
 * back to fill the detail pane or to emit the signal. An item with a parent is a type and one
 * without is a family, and each slot checks this before it treats the stored number as a type.
 */
#include "doctypes/newshaderfiledialog.h"

#include <QFile>
#include <QLoggingCategory>
#include <QPushButton>
#include <QTreeWidgetItem>

#include "ui_newshaderfiledialog.h"

// The warning threshold lets the constructor's reports of absent pictures through by default.
Q_LOGGING_CATEGORY(lcNewFileDialog, "orv.doctypes.newfiledialog", QtWarningMsg)

namespace
{
struct STypeIcons
{
    EShaderDocType eType;
    const char* pSmall; // nullptr: the type has no tree icon
    // Set in every row; LargeIconPath uses it without a null check.
    const char* pLarge;
};

// The first row doubles as the fallback of LargeIconPath, so plain text has to stay on top. The
// constructor also walks this table to fill its maps, so a type added to the family tree needs a
// row here to get a picture and a description.
constexpr STypeIcons TypeIcons[] = {
    {eDocPlainText, nullptr, ":/ShaderEditComponent/Icons/newfile_plaintext_48.png"},
    {eDocGLSLESVertex, ":/ShaderEditComponent/Icons/gles_vs_16.png",
     ":/ShaderEditComponent/Icons/newfile_gles_vs_48.png"},
    {eDocGLSLESFragment, ":/ShaderEditComponent/Icons/gles_fs_16.png",
     ":/ShaderEditComponent/Icons/newfile_gles_fs_48.png"},
    {eDocGLSLVertex, ":/ShaderEditComponent/Icons/gl_vs_16.png", ":/ShaderEditComponent/Icons/newfile_gl_vs_48.png"},
    {eDocGLSLFragment, ":/ShaderEditComponent/Icons/gl_fs_16.png", ":/ShaderEditComponent/Icons/newfile_gl_fs_48.png"},
    {eDocOEFGLSLES, ":/ShaderEditComponent/Icons/gles_fx_16.png", ":/ShaderEditComponent/Icons/newfile_gles_fx_48.png"},
    {eDocOEFGLSL, ":/ShaderEditComponent/Icons/gl_fx_16.png", ":/ShaderEditComponent/Icons/newfile_gl_fx_48.png"},
    {eDocHLSLVertex, ":/ShaderEditComponent/Icons/dx_vs_16.png", ":/ShaderEditComponent/Icons/newfile_hlsl_vs_48.png"},
    {eDocHLSLFragment, ":/ShaderEditComponent/Icons/dx_ps_16.png",
     ":/ShaderEditComponent/Icons/newfile_hlsl_ps_48.png"},
    {eDocHLSLGeometry, ":/ShaderEditComponent/Icons/dx_gs_16.png",
     ":/ShaderEditComponent/Icons/newfile_hlsl_gs_48.png"},
    {eDocHLSLFX, ":/ShaderEditComponent/Icons/dx_fx_16.png", ":/ShaderEditComponent/Icons/newfile_hlsl_fx_48.png"},
    {eDocOpenCLKernel, nullptr, ":/ShaderEditComponent/Icons/newfile_plaintext_48.png"},
};

// Compares for equality, unlike the catalogue's bit test: the combined effect mask matches no row,
// while each effect type has its own.
const STypeIcons* FindIcons(EShaderDocType eType)
{
    for (const STypeIcons& Icons : TypeIcons)
        if (Icons.eType == eType)
            return &Icons;
    return nullptr;
}
} // namespace

QString CNewShaderFileDialog::LargeIconPath(EShaderDocType eType)
{
    const STypeIcons* pIcons = FindIcons(eType);
    return QString::fromLatin1(pIcons ? pIcons->pLarge : TypeIcons[0].pLarge);
}

QString CNewShaderFileDialog::SmallIconPath(EShaderDocType eType)
{
    // An empty result covers two cases, a type without a row and a row without a small icon.
    const STypeIcons* pIcons = FindIcons(eType);
    return pIcons && pIcons->pSmall ? QString::fromLatin1(pIcons->pSmall) : QString();
}

CNewShaderFileDialog::CNewShaderFileDialog(const DocTypeFamilyTree& FamilyTree, QWidget* pParent)
    : QDialog(pParent), m_pUi(new Ui::NewShaderFileDialog), m_FamilyTree(FamilyTree)
{
    m_pUi->setupUi(this);

    // Types without a tree icon get a transparent one, so that all names line up.
    QPixmap Blank(16, 16);
    // A new pixmap's pixels are undefined until filled.
    Blank.fill(Qt::transparent);
    for (const STypeIcons& Icons : TypeIcons)
    {
        const QString Small = SmallIconPath(Icons.eType);
        // A picture that is not there means the resource bundle was not registered or lost a file.
        for (const QString& Path : {Small, LargeIconPath(Icons.eType)})
            if (!Path.isEmpty() && !QFile::exists(Path))
                qCWarning(lcNewFileDialog) << "no picture" << Path << "for" << DocTypeName(Icons.eType);
        m_Icons.insert(Icons.eType,
                       qMakePair(Small.isEmpty() ? QIcon(Blank) : QIcon(Small), QPixmap(LargeIconPath(Icons.eType))));
        m_Descriptions.insert(Icons.eType, DocTypeDescription(Icons.eType));
    }

    QTreeWidgetItem* pFirstType = nullptr;
    for (auto Family = m_FamilyTree.cbegin(); Family != m_FamilyTree.cend(); ++Family)
    {
        auto* pCategory = new QTreeWidgetItem(m_pUi->FileTypeTree, QStringList(DocFamilyName(Family.key())));
        // Leaving out the selectable flag keeps a family from being selected, but it can still
        // become the current item.
        pCategory->setFlags(Qt::ItemIsEnabled);
        // The same role holds a family mask here and a type value on the child items, so the
        // item's level decides how to read the number.
        pCategory->setData(0, Qt::UserRole, Family.key());
        for (auto Type = Family->cbegin(); Type != Family->cend(); ++Type)
        {
            auto* pItem = new QTreeWidgetItem(pCategory, QStringList(DocTypeName(Type.key())));
            pItem->setIcon(0, m_Icons.value(Type.key()).first);
            pItem->setData(0, Qt::UserRole, static_cast<unsigned int>(Type.key()));
            // Remembers the first type in the maps' ascending key order, for the initial selection
            // below.
            if (!pFirstType)
                pFirstType = pItem;
        }
        pCategory->setExpanded(true);
    }

    connect(m_pUi->FileTypeTree, &QTreeWidget::currentItemChanged, this,
            [this](QTreeWidgetItem* pCurrent, QTreeWidgetItem*) { OnFileCategoryChanged(pCurrent); });
    connect(m_pUi->FileTypeTree, &QTreeWidget::itemDoubleClicked, this,
            [this](QTreeWidgetItem* pItem, int) { OnTypeDoubleClicked(pItem); });
    // Slots run in the order they were connected, so NewFile is emitted before accept closes the
    // dialog. Swapping these two connections would reverse that.
    connect(m_pUi->buttonBox, &QDialogButtonBox::accepted, this, &CNewShaderFileDialog::OnNewFile);
    connect(m_pUi->buttonBox, &QDialogButtonBox::accepted, this, &QDialog::accept);
    connect(m_pUi->buttonBox, &QDialogButtonBox::rejected, this, &QDialog::reject);

    // Done after the connections, so that the change of current item reaches OnFileCategoryChanged
    // and fills the detail pane for the first time.
    if (pFirstType)
        m_pUi->FileTypeTree->setCurrentItem(pFirstType);
}

CNewShaderFileDialog::~CNewShaderFileDialog()
{
    // Frees only the structure of widget pointers; the widgets are children of the dialog and go
    // with it. The delete has to stay in this source file, where the generated class is complete,
    // as the header only declares it.
    delete m_pUi;
}

void CNewShaderFileDialog::OnFileCategoryChanged(QTreeWidgetItem* pItem)
{
    // A category can become current by mouse or keyboard; it names no type to create.
    if (QPushButton* pOk = m_pUi->buttonBox->button(QDialogButtonBox::Ok))
        pOk->setEnabled(pItem && pItem->parent());
    // With a family or nothing current, the pane keeps showing the last type while OK is disabled.
    if (!pItem || !pItem->parent())
        return;
    const unsigned int uiFamily = pItem->parent()->data(0, Qt::UserRole).toUInt();
    const auto eType = static_cast<EShaderDocType>(pItem->data(0, Qt::UserRole).toUInt());
    m_pUi->FileTypeIcon->setPixmap(m_Icons.value(eType).second);
    // The title needs both keys, the family from the parent and the type from the item. A missing
    // key gives an empty text, as value() inserts nothing.
    m_pUi->FileTypeTitle->setText(m_FamilyTree.value(uiFamily).value(eType));
    m_pUi->FileTypeDesc->setText(m_Descriptions.value(eType));
}

void CNewShaderFileDialog::OnTypeDoubleClicked(QTreeWidgetItem* pItem)
{
    // Double-clicking a family neither emits the signal nor closes the dialog.
    if (!pItem || !pItem->parent())
        return;
    emit NewFile(static_cast<EShaderDocType>(pItem->data(0, Qt::UserRole).toUInt()));
    // Closes the dialog directly instead of through the button box, so OnNewFile does not run and
    // the signal is not emitted twice.
    accept();
}

void CNewShaderFileDialog::OnNewFile()
{
    // OK is disabled while a category is current; a family mask is not a type.
    const QTreeWidgetItem* pCurrent = m_pUi->FileTypeTree->currentItem();
    if (!pCurrent || !pCurrent->parent())
        return;
    emit NewFile(static_cast<EShaderDocType>(pCurrent->data(0, Qt::UserRole).toUInt()));
}
