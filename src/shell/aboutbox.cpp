/*
 * Builds a modal, fixed-size dialog: a picture, a rich-text label and a bottom row with a check
 * box and a Close button. The constructor does all the work; afterwards the check box holds the
 * only state, forwarded as a signal on each toggle and readable through the accessor.
 */
#include "shell/aboutbox.h"

#include <QCheckBox>
#include <QDialogButtonBox>
#include <QLabel>
#include <QPixmap>
#include <QPushButton>
#include <QVBoxLayout>

CAboutBox::CAboutBox(QWidget* pParent, const QString& Title, const QString& PicturePath, bool bShowAtStartup)
    : QDialog(pParent)
{
    setObjectName(QStringLiteral("AboutBox"));
    setWindowTitle(Title);
    setModal(true);

    auto* pLayout = new QVBoxLayout(this);
    // No side margins here, so the picture can reach the edges; the text and bottom row add their
    // own 16.
    pLayout->setContentsMargins(0, 0, 0, 12);
    pLayout->setSpacing(10);

    auto* pPicture = new QLabel(this);
    pPicture->setObjectName(QStringLiteral("AboutPicture"));
    pPicture->setPixmap(QPixmap(PicturePath));
    pPicture->setAlignment(Qt::AlignCenter);
    pLayout->addWidget(pPicture);

    auto* pText = new QLabel(this);
    pText->setObjectName(QStringLiteral("AboutText"));
    // Escaping keeps a title such as "A<B" from being read as markup.
    pText->setText(tr("<b>%1</b><br>A shader editor with live offline compilation for the Orvane GPU family.<br>"
                      "Built with Qt %2.")
                       .arg(Title.toHtmlEscaped(), QString::fromLatin1(qVersion())));
    pText->setWordWrap(true);
    pText->setContentsMargins(16, 0, 16, 0);
    pLayout->addWidget(pText);

    auto* pBottom = new QHBoxLayout;
    pBottom->setContentsMargins(16, 0, 16, 0);
    m_pShowAtStartup = new QCheckBox(tr("Show at start-up"), this);
    m_pShowAtStartup->setObjectName(QStringLiteral("ShowAtStartupCheckBox"));
    // Set before connecting, so the initial state emits no change signal.
    m_pShowAtStartup->setChecked(bShowAtStartup);
    connect(m_pShowAtStartup, &QCheckBox::toggled, this, &CAboutBox::ShowAtStartupChanged);
    pBottom->addWidget(m_pShowAtStartup);
    pBottom->addStretch(1);
    auto* pButtons = new QDialogButtonBox(QDialogButtonBox::Close, this);
    connect(pButtons, &QDialogButtonBox::rejected, this, &QDialog::reject);
    pButtons->button(QDialogButtonBox::Close)->setDefault(true);
    pBottom->addWidget(pButtons);
    pLayout->addLayout(pBottom);

    // Comes last, because the size hint depends on the finished layout.
    setFixedSize(sizeHint());
}

bool CAboutBox::ShowAtStartup() const
{
    return m_pShowAtStartup->isChecked();
}
