#include "shell/feedbackdialog.h"

#include <QClipboard>
#include <QDialogButtonBox>
#include <QGuiApplication>
#include <QLabel>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QSysInfo>
#include <QVBoxLayout>

CFeedbackDialog::CFeedbackDialog(QWidget* pParent, const QString& Title) : QDialog(pParent)
{
    setObjectName(QStringLiteral("FeedbackDialog"));
    setWindowTitle(Title);
    setModal(true);
    resize(520, 360);

    m_Details = tr("%1, Qt %2, %3").arg(Title, QString::fromLatin1(qVersion()), QSysInfo::prettyProductName());

    auto* pLayout = new QVBoxLayout(this);
    auto* pIntro = new QLabel(tr("Tell us what works well and what does not. \"Copy to Clipboard\" copies your "
                                 "message with the details of this build, ready to paste into a mail or a "
                                 "bug report."),
                              this);
    pIntro->setWordWrap(true);
    pLayout->addWidget(pIntro);

    m_pMessage = new QPlainTextEdit(this);
    m_pMessage->setObjectName(QStringLiteral("FeedbackMessage"));
    pLayout->addWidget(m_pMessage, 1);

    auto* pDetails = new QLabel(m_Details, this);
    pDetails->setObjectName(QStringLiteral("FeedbackDetails"));
    pDetails->setTextInteractionFlags(Qt::TextSelectableByMouse);
    pLayout->addWidget(pDetails);

    auto* pButtons = new QDialogButtonBox(QDialogButtonBox::Close, this);
    QPushButton* pCopy = pButtons->addButton(tr("Copy to Clipboard"), QDialogButtonBox::ActionRole);
    pCopy->setObjectName(QStringLiteral("CopyFeedbackButton"));
    connect(pCopy, &QPushButton::clicked, this, &CFeedbackDialog::OnCopyToClipboard);
    connect(pButtons, &QDialogButtonBox::rejected, this, &QDialog::reject);
    pLayout->addWidget(pButtons);
}

QString CFeedbackDialog::Report() const
{
    return m_pMessage->toPlainText().trimmed() + QStringLiteral("\n\n-- \n") + m_Details + QLatin1Char('\n');
}

void CFeedbackDialog::OnCopyToClipboard()
{
    QGuiApplication::clipboard()->setText(Report());
}
