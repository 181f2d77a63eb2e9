/*
 * Keeps one colour, paints it over a normal button face and replaces it from code or from the
 * dialog. Both ways store the colour before they emit, so a slot that calls GetColour sees the new
 * value.
 */
#include "prefs/dialog/colourselectbutton.h"

#include <QColorDialog>
#include <QLoggingCategory>
#include <QPainter>

Q_LOGGING_CATEGORY(lcColourButton, "orv.prefs.dialog.colourbutton", QtWarningMsg)

CColourSelectButton::CColourSelectButton(QWidget* pParent) : QPushButton(pParent), m_Colour(Qt::transparent)
{
    update();
    emit ColourChanged();
    connect(this, &QPushButton::clicked, this, &CColourSelectButton::OnClicked);
}

void CColourSelectButton::SetColour(QColor newColor)
{
    // Setting the colour it already has still emits ColourChanged.
    m_Colour = newColor;
    update();
    emit ColourChanged();
}

void CColourSelectButton::OnClicked(bool bChecked)
{
    Q_UNUSED(bChecked);
    const QColor Picked = QColorDialog::getColor(m_Colour, this);
    // A cancelled dialog returns an invalid colour and leaves everything as it was.
    if (!Picked.isValid())
        return;
    qCDebug(lcColourButton) << objectName() << "picked" << Picked.name(QColor::HexArgb);
    m_Colour = Picked;
    update();
    emit ColourChanged();
    emit UserColourChanged();
}

void CColourSelectButton::paintEvent(QPaintEvent* pEvent)
{
    // The button face goes first, or it would cover the swatch.
    QPushButton::paintEvent(pEvent);
    QPainter Painter(this);
    Painter.setBrush(QBrush(m_Colour, Qt::SolidPattern));
    Painter.drawRect(5, 5, width() - 7, height() - 7);
}
