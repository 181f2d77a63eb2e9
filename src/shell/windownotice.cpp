#include "shell/windownotice.h"

#include <QMessageBox>
#include <QWidget>

CWindowNotice::CWindowNotice(QWidget* pWindow, const QString& ObjectName, const QString& Summary)
    : QObject(pWindow), m_pWindow(pWindow), m_ObjectName(ObjectName), m_Summary(Summary)
{
}

CWindowNotice::~CWindowNotice()
{
    delete m_pBox;
}

bool CWindowNotice::IsShown() const
{
    return m_pBox && m_pBox->isVisible();
}

void CWindowNotice::Report(const QString& Line)
{
    if (!IsShown())
    {
        // The user has seen (and closed) the last box: a new burst starts a new count.
        m_Lines.clear();
        m_iCount = 0;
    }
    ++m_iCount;
    m_Lines << Line;
    while (m_Lines.size() > ListedLines)
        m_Lines.removeFirst();
    Update();
}

void CWindowNotice::Update()
{
    if (!m_pBox)
    {
        m_pBox = new QMessageBox(QMessageBox::Warning, m_pWindow ? m_pWindow->windowTitle() : QString(), QString(),
                                 QMessageBox::Ok, m_pWindow);
        m_pBox->setObjectName(m_ObjectName);
        m_pBox->setWindowModality(Qt::NonModal);
        m_pBox->setAttribute(Qt::WA_DeleteOnClose, false);
    }
    QString Text = m_Summary;
    Text.replace(QLatin1String("%n"), QString::number(m_iCount));
    m_pBox->setText(Text);
    QString Details = m_Lines.join(QLatin1Char('\n'));
    if (m_iCount > m_Lines.size())
        Details = tr("(and %1 earlier)").arg(m_iCount - m_Lines.size()) + QLatin1Char('\n') + Details;
    m_pBox->setInformativeText(Details);
    if (!m_pBox->isVisible())
    {
        // show(), never exec(): the window and the requests behind the box go on.
        m_pBox->show();
    }
}
