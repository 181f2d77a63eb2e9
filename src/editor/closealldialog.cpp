/*
 * Fills a two-column list with one ticked row per modified document and turns the button pressed
 * into the dialog's result code. The rows keep the order of the constructor's list, so the indices
 * from SelectedRows can be used on the caller's own list after the dialog has closed. Ticking or
 * unticking a row leads to UpdateButtons, which reads the same rows back to decide whether Save
 * Selected is available.
 */
#include "editor/closealldialog.h"

#include <QDialogButtonBox>
#include <QHeaderView>
#include <QLabel>
#include <QPushButton>
#include <QTreeWidget>
#include <QVBoxLayout>

CCloseAllDialog::CCloseAllDialog(const QList<SDocument>& Documents, QWidget* pParent)
    : QDialog(pParent), m_pList(new QTreeWidget(this)), m_pSaveSelected(nullptr)
{
    setObjectName(QStringLiteral("CloseAllDialog"));
    setWindowTitle(tr("Save Changes"));

    auto* pText = new QLabel(
        Documents.size() == 1
            ? tr("The following document has been modified. Save it before closing?")
            : tr("The following %1 documents have been modified. Save them before closing?").arg(Documents.size()),
        this);
    pText->setObjectName(QStringLiteral("CloseAllText"));
    pText->setWordWrap(true);

    m_pList->setObjectName(QStringLiteral("DocumentList"));
    m_pList->setColumnCount(2);
    m_pList->setHeaderLabels({tr("Document"), tr("Folder")});
    m_pList->setRootIsDecorated(false);
    m_pList->setSelectionMode(QAbstractItemView::NoSelection);
    m_pList->header()->setSectionResizeMode(0, QHeaderView::ResizeToContents);
    m_pList->header()->setStretchLastSection(true);
    for (const SDocument& Document : Documents)
    {
        auto* pItem = new QTreeWidgetItem(m_pList);
        pItem->setText(0, Document.Name);
        pItem->setText(1, Document.Folder.isEmpty() ? tr("(not saved yet)") : Document.Folder);
        pItem->setToolTip(1, Document.Folder);
        // Setting the flags outright leaves out selecting and editing, so the tick is the only
        // thing a user can change in a row.
        pItem->setFlags(Qt::ItemIsEnabled | Qt::ItemIsUserCheckable);
        pItem->setCheckState(0, Qt::Checked);
    }
    // Connected only after the rows are filled: setting their texts and ticks emits itemChanged
    // too, and UpdateButtons would then use m_pSaveSelected while it is still null.
    connect(m_pList, &QTreeWidget::itemChanged, this, &CCloseAllDialog::UpdateButtons);
    // Clicking anywhere on a row ticks or unticks it, not only on the box.
    connect(m_pList, &QTreeWidget::itemClicked, this, [](QTreeWidgetItem* pItem, int iColumn) {
        // The view itself toggles the box, which sits in column 0; a second toggle here would undo
        // that click.
        if (iColumn != 0)
            pItem->setCheckState(0, pItem->checkState(0) == Qt::Checked ? Qt::Unchecked : Qt::Checked);
    });

    auto* pButtons = new QDialogButtonBox(this);
    m_pSaveSelected = pButtons->addButton(tr("Save Selected"), QDialogButtonBox::AcceptRole);
    m_pSaveSelected->setObjectName(QStringLiteral("SaveSelectedButton"));
    QPushButton* pDontSave = pButtons->addButton(tr("Don't Save"), QDialogButtonBox::DestructiveRole);
    pDontSave->setObjectName(QStringLiteral("DontSaveButton"));
    QPushButton* pCancel = pButtons->addButton(QDialogButtonBox::Cancel);
    pCancel->setObjectName(QStringLiteral("CancelButton"));
    m_pSaveSelected->setDefault(true);
    // done() passes the dialog's own codes, since accept() would return 1, which is no EResult
    // value.
    connect(m_pSaveSelected, &QPushButton::clicked, this, [this]() { done(eSaveSelected); });
    connect(pDontSave, &QPushButton::clicked, this, [this]() { done(eDontSave); });
    connect(pCancel, &QPushButton::clicked, this, &QDialog::reject);

    auto* pLayout = new QVBoxLayout(this);
    pLayout->addWidget(pText);
    pLayout->addWidget(m_pList, 1);
    pLayout->addWidget(pButtons);
    resize(520, 300);
    UpdateButtons();
}

// With three documents and the middle one unticked this returns 0 and 2.
QList<int> CCloseAllDialog::SelectedRows() const
{
    QList<int> Rows;
    for (int i = 0; i < m_pList->topLevelItemCount(); ++i)
        if (m_pList->topLevelItem(i)->checkState(0) == Qt::Checked)
            Rows.append(i);
    return Rows;
}

void CCloseAllDialog::UpdateButtons()
{
    // With nothing ticked, saving "the selected" would be Don't Save under another name.
    m_pSaveSelected->setEnabled(!SelectedRows().isEmpty());
}
