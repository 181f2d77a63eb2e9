#include "editor/linenumberarea.h"

#include "editor/shadereditpanel.h"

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
