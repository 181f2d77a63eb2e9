#include "shell/compilestatus.h"

#include <QCoreApplication>
#include <QLabel>
#include <QLoggingCategory>

#include "compile/shadereditcontroller.h"

// The window's category: scripts and the installation test read the summaries under its name.
Q_DECLARE_LOGGING_CATEGORY(lcWindow)

namespace
{

QString Count(int iCount, const char* pOne, const char* pMany)
{
    return QCoreApplication::translate("CompileStatus", iCount == 1 ? pOne : pMany).arg(iCount);
}

} // namespace

QString CompileStatusText(const SCompileResult& Result, qint64 iMilliseconds)
{
    const int iErrors = Result.ErrorCount();
    const int iWarnings = Result.WarningCount();
    const QString Warnings = Count(iWarnings, "%1 warning", "%1 warnings");
    switch (Result.Status)
    {
    case eCompileSuccess:
    {
        QString Text =
            QCoreApplication::translate("CompileStatus", "Compiled in %1 ms").arg(qMax<qint64>(0, iMilliseconds));
        if (iWarnings > 0)
            Text += QStringLiteral(", ") + Warnings;
        return Text;
    }
    case eCompileFailed:
        // A rejection that names no line still has to read as a failure, never as "0 errors".
        if (iErrors == 0)
            return iWarnings > 0 ? QCoreApplication::translate("CompileStatus", "Compile failed, %1").arg(Warnings)
                                 : QCoreApplication::translate("CompileStatus", "Compile failed");
        return Count(iErrors, "%1 error", "%1 errors") + QStringLiteral(", ") + Warnings;
    case eCompileNotRun:
        return QCoreApplication::translate("CompileStatus", "Compiler could not be run");
    case eCompileCancelled:
        break;
    }
    return QString();
}

CCompileStatusTracker::CCompileStatusTracker(CShaderEditController* pController, QWidget* pLabelParent)
    : QObject(pLabelParent), m_pLabel(new QLabel(pLabelParent)), m_bHasCurrent(false)
{
    m_pLabel->setObjectName(QStringLiteral("CompileStatusLabel"));
    m_pLabel->setContentsMargins(4, 0, 4, 0);
    connect(pController, &CShaderEditController::CompileStarted, this, &CCompileStatusTracker::OnStarted);
    connect(pController, &CShaderEditController::CompileCancelled, this, &CCompileStatusTracker::OnCancelled);
    connect(pController, &CShaderEditController::ResultDelivered, this, &CCompileStatusTracker::OnDelivered);
    connect(pController, &CShaderEditController::PanelClosed, this, &CCompileStatusTracker::OnClosed);
    connect(pController, &CShaderEditController::CurrentPanelChanged, this, &CCompileStatusTracker::OnCurrentChanged);
}

QString CCompileStatusTracker::GetText() const
{
    return m_pLabel->text();
}

void CCompileStatusTracker::Clear()
{
    m_bHasCurrent = false;
    m_pLabel->clear();
}

void CCompileStatusTracker::OnStarted(const CORVTHash& PanelID)
{
    SState& State = m_States[PanelID];
    ++State.iRunning;
    State.Started.start();
    Show();
}

void CCompileStatusTracker::OnCancelled(const CORVTHash& PanelID)
{
    // The panel that cancelled is about to ask again (typing) or is going away; its last result
    // stays on show until the next request says "Compiling..." again.
    const auto Found = m_States.find(PanelID);
    if (Found != m_States.end())
        Found->second.iRunning = 0;
    Show();
}

void CCompileStatusTracker::OnDelivered(const CORVTHash& PanelID, const SCompileResult& Result)
{
    SState& State = m_States[PanelID];
    const qint64 iMilliseconds = State.Started.isValid() ? State.Started.elapsed() : 0;
    State.iRunning = qMax(0, State.iRunning - 1);
    State.Text = CompileStatusText(Result, iMilliseconds);
    // With QT_LOGGING_RULES="orv.shell.window.info=true" every result's summary is also written to
    // the standard error, so scripts and the installation test can see what a started editor did.
    qCInfo(lcWindow).noquote() << "compile status:" << State.Text;
    Show();
}

void CCompileStatusTracker::OnClosed(const CORVTHash& PanelID)
{
    m_States.erase(PanelID);
    if (m_bHasCurrent && PanelID == m_Current)
        Clear();
}

void CCompileStatusTracker::OnCurrentChanged(const CORVTHash& PanelID)
{
    m_Current = PanelID;
    m_bHasCurrent = true;
    Show();
}

void CCompileStatusTracker::Show()
{
    QString Text;
    if (m_bHasCurrent)
    {
        const auto Found = m_States.find(m_Current);
        if (Found != m_States.end())
            Text = Found->second.iRunning > 0 ? tr("Compiling...") : Found->second.Text;
    }
    m_pLabel->setText(Text);
}
