/*
 * Shows the recovered documents in a modal dialog and records what the user wants done with them.
 * The constructor does nearly all the work: it builds the explanation, fills one row per document
 * through the two static name helpers, and wires the two buttons. Each button stores its choice in
 * m_eChoice and then accepts; closing the dialog another way leaves eLater in place. Nothing is
 * restored or deleted here, so the caller has to read Choice() afterwards and act on it.
 */
#include "shell/recoverydialog.h"

#include <QDialogButtonBox>
#include <QDir>
#include <QFileInfo>
#include <QHeaderView>
#include <QIcon>
#include <QLabel>
#include <QLocale>
#include <QPushButton>
#include <QStyle>
#include <QTreeWidget>
#include <QVBoxLayout>

QString CRecoveryDialog::DocumentName(const SRecoveredDocument& Document)
{
    if (Document.Path.isEmpty())
        return Document.Title.isEmpty() ? tr("New File") : Document.Title;
    // With a path the title is ignored: /a/b/x.frag gives x.frag here and /a/b in DocumentFolder.
    return QFileInfo(Document.Path).fileName();
}

QString CRecoveryDialog::DocumentFolder(const SRecoveredDocument& Document)
{
    if (Document.Path.isEmpty())
        return tr("Not saved yet");
    return QDir::toNativeSeparators(QFileInfo(Document.Path).absolutePath());
}

CRecoveryDialog::CRecoveryDialog(const QList<SRecoveredDocument>& Documents, QWidget* pParent) : QDialog(pParent)
{
    setObjectName(QStringLiteral("RecoveryDialog"));
    setWindowTitle(tr("Recover Unsaved Documents"));
    setModal(true);

    auto* pIcon = new QLabel(this);
    pIcon->setPixmap(style()->standardIcon(QStyle::SP_MessageBoxInformation).pixmap(32, 32));
    pIcon->setAlignment(Qt::AlignTop);
    auto* pText = new QLabel(
        (Documents.size() == 1
             ? tr("ORVShaderEditor ended without saving changes to 1 document. Its last state was kept.")
             : tr("ORVShaderEditor ended without saving changes to %1 documents. Their last state was kept.")
                   .arg(Documents.size())) +
            QStringLiteral("<br><br>") +
            tr("<b>Restore</b> opens them as modified documents; nothing is written to their files until you save. "
               "<b>Discard</b> throws the kept changes away."),
        this);
    pText->setObjectName(QStringLiteral("RecoveryText"));
    pText->setWordWrap(true);
    pText->setTextFormat(Qt::RichText);

    m_pList = new QTreeWidget(this);
    m_pList->setObjectName(QStringLiteral("RecoveryList"));
    m_pList->setRootIsDecorated(false);
    // Rows are for reading only, as the choice covers the whole list; without selection or focus
    // the keyboard stays with the buttons.
    m_pList->setSelectionMode(QAbstractItemView::NoSelection);
    m_pList->setFocusPolicy(Qt::NoFocus);
    m_pList->setHeaderLabels({tr("Document"), tr("Folder"), tr("Last Change")});
    const QLocale Locale;
    for (const SRecoveredDocument& Document : Documents)
    {
        auto* pItem = new QTreeWidgetItem(m_pList);
        pItem->setText(0, DocumentName(Document));
        pItem->setText(1, DocumentFolder(Document));
        pItem->setText(2, Document.Written.isValid()
                              ? Locale.toString(Document.Written.toLocalTime(), QLocale::ShortFormat)
                              : tr("Unknown"));
        pItem->setToolTip(0,
                          Document.Path.isEmpty() ? DocumentName(Document) : QDir::toNativeSeparators(Document.Path));
        pItem->setToolTip(1, pItem->text(1));
    }
    for (int iColumn = 0; iColumn < 3; ++iColumn)
        m_pList->resizeColumnToContents(iColumn);
    // The last section must not stretch as well, so that the folder column alone takes up the
    // spare width.
    m_pList->header()->setStretchLastSection(false);
    m_pList->header()->setSectionResizeMode(1, QHeaderView::Stretch);

    auto* pButtons = new QDialogButtonBox(this);
    m_pRestore = pButtons->addButton(tr("Restore"), QDialogButtonBox::AcceptRole);
    m_pRestore->setObjectName(QStringLiteral("RestoreButton"));
    m_pDiscard = pButtons->addButton(tr("Discard"), QDialogButtonBox::DestructiveRole);
    m_pDiscard->setObjectName(QStringLiteral("DiscardButton"));
    m_pRestore->setDefault(true);
    m_pRestore->setAutoDefault(true);
    // Push buttons in a dialog are auto-default unless told otherwise; left so, Discard would
    // become the default once it had focus, and Enter would throw the copies away.
    m_pDiscard->setAutoDefault(false);
    m_pRestore->setFocus();
    connect(m_pRestore, &QPushButton::clicked, this, [this]() {
        // Set before accept(), which ends the dialog, so that a caller woken by it reads the final
        // choice.
        m_eChoice = eRestore;
        accept();
    });
    connect(m_pDiscard, &QPushButton::clicked, this, [this]() {
        m_eChoice = eDiscard;
        accept();
    });

    auto* pTop = new QHBoxLayout;
    pTop->addWidget(pIcon);
    pTop->addWidget(pText, 1);
    auto* pLayout = new QVBoxLayout(this);
    pLayout->addLayout(pTop);
    pLayout->addWidget(m_pList, 1);
    pLayout->addWidget(pButtons);
    resize(620, 320);
}
