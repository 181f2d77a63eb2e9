/*
 * Forwards requests for width, painting and tool-tip text to the panel along with the gutter's
 * mode, so one widget class serves both gutters.
 */
#include "editor/linenumberarea.h"

#include "editor/shadereditpanel.h"

#include <QHelpEvent>
#include <QToolTip>

CLineNumberArea::CLineNumberArea(CShaderEditPanel* pPanel, int iMode)
    : QWidget(pPanel), m_pPanel(pPanel), m_iMode(iMode)
{
}

QSize CLineNumberArea::sizeHint() const
{
    return QSize(m_pPanel->GutterWidth(m_iMode), 0);
}

void CLineNumberArea::paintEvent(QPaintEvent* pEvent)
{
    m_pPanel->PaintGutter(pEvent, m_iMode);
}

bool CLineNumberArea::event(QEvent* pEvent)
{
    if (pEvent->type() == QEvent::ToolTip && m_iMode == eModeCycleCounts)
    {
        const QHelpEvent* pHelp = static_cast<QHelpEvent*>(pEvent);
        const QString Text = m_pPanel->CycleToolTipAt(pHelp->pos().y());
        // A line without text closes a tip left over from another line. The event counts as
        // handled either way, so QWidget::event never sees it.
        if (Text.isEmpty())
        {
            QToolTip::hideText();
            pEvent->ignore();
        }
        else
            QToolTip::showText(pHelp->globalPos(), Text, this);
        return true;
    }
    return QWidget::event(pEvent);
}
