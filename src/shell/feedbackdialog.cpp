/*
 * Shows a modal form that pairs a free-text message with a block of build details and copies both
 * to the clipboard as one plain text. The details are gathered once, during construction, and kept
 * in m_Details, so the panel and the copied report carry the same lines. The message is read
 * afresh at each copy.
 */
#include "shell/feedbackdialog.h"

#include "compile/compilercatalogue.h"
#include "compile/shadereditcontroller.h"

#include <QClipboard>
#include <QDialogButtonBox>
#include <QFileInfo>
#include <QFrame>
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

    // Must run before the details label is made below, which takes its text from m_Details.
    const CORVTString Compiler = CShaderEditController::GetInstance()->GetCompilerPath();
    m_Details = BuildDetails(Title, QString::fromUtf8(Compiler.c_str(), qsizetype(Compiler.size())));

    auto* pLayout = new QVBoxLayout(this);
    auto* pIntro = new QLabel(tr("Tell us what works well and what does not. \"Copy to Clipboard\" copies your "
                                 "message with the details of this build, ready to paste into a mail or a "
                                 "bug report."),
                              this);
    pIntro->setWordWrap(true);
    pLayout->addWidget(pIntro);

    m_pMessage = new QPlainTextEdit(this);
    m_pMessage->setObjectName(QStringLiteral("FeedbackMessage"));
    m_pMessage->setPlaceholderText(tr("What did you do, what happened, and what did you expect?"));
    pLayout->addWidget(m_pMessage, 1);

    auto* pDetails = new QLabel(m_Details, this);
    pDetails->setObjectName(QStringLiteral("FeedbackDetails"));
    pDetails->setTextInteractionFlags(Qt::TextSelectableByMouse);
    pDetails->setWordWrap(true);
    pDetails->setFrameShape(QFrame::StyledPanel);
    pDetails->setMargin(6);
    pLayout->addWidget(pDetails);

    auto* pButtons = new QDialogButtonBox(QDialogButtonBox::Close, this);
    // The action role neither accepts nor rejects the dialog, so it stays open after a copy and
    // the message can be edited and copied again.
    QPushButton* pCopy = pButtons->addButton(tr("Copy to Clipboard"), QDialogButtonBox::ActionRole);
    pCopy->setObjectName(QStringLiteral("CopyFeedbackButton"));
    connect(pCopy, &QPushButton::clicked, this, &CFeedbackDialog::OnCopyToClipboard);
    connect(pButtons, &QDialogButtonBox::rejected, this, &QDialog::reject);
    pLayout->addWidget(pButtons);
}

QString CFeedbackDialog::BuildDetails(const QString& Title, const QString& CompilerPath)
{
    // The tests run from cheap to costly: an empty path is caught first, since it would otherwise
    // read as not found, and only an existing file is probed. CoreRevision and Version are used
    // only when the probe succeeds.
    QString Compiler;
    QString CoreRevision, Version;
    CORVTArray<QString> Options;
    if (CompilerPath.isEmpty())
        Compiler = tr("none selected");
    else if (!QFileInfo(CompilerPath).isFile())
        Compiler = tr("%1 (not found)").arg(CompilerPath);
    else if (!ProbeCompiler(CompilerPath, CoreRevision, Version, Options))
        Compiler = tr("%1 (does not answer with a compiler banner)").arg(CompilerPath);
    else
        Compiler = tr("%1, core revision %2, version %3").arg(CompilerPath, CoreRevision, Version);

    const QString System = tr("%1, %2 %3, %4")
                               .arg(QSysInfo::prettyProductName(), QSysInfo::kernelType(), QSysInfo::kernelVersion(),
                                    QSysInfo::currentCpuArchitecture());
    // qVersion gives the Qt library in use at run time. The three lines end without a line feed;
    // Report adds it.
    return tr("%1, Qt %2").arg(Title, QString::fromLatin1(qVersion())) + QLatin1Char('\n') +
           tr("Compiler: %1").arg(Compiler) + QLatin1Char('\n') + tr("System: %1").arg(System);
}

QString CFeedbackDialog::Report() const
{
    // "-- " with its trailing space is the usual mail signature separator. A message of " Crash "
    // becomes "Crash", an empty line, the separator, then the details.
    return m_pMessage->toPlainText().trimmed() + QStringLiteral("\n\n-- \n") + m_Details + QLatin1Char('\n');
}

void CFeedbackDialog::OnCopyToClipboard()
{
    QGuiApplication::clipboard()->setText(Report());
}
