#pragma once
// CColourSelectButton: a push button that shows its colour as a swatch and lets the user pick a new
// one in the standard colour dialog. ColourChanged follows every change of the colour, whoever made
// it; UserColourChanged follows it only when the user picked the colour, so pages can tell a
// loaded value from an edit.

#include <QColor>
#include <QPushButton>

class CColourSelectButton : public QPushButton
{
    Q_OBJECT

public:
    explicit CColourSelectButton(QWidget* pParent = nullptr);

    const QColor& GetColour() const { return m_Colour; }

public slots:
    void SetColour(QColor newColor);
    void OnClicked(bool bChecked);

signals:
    void ColourChanged();
    void UserColourChanged();

protected:
    void paintEvent(QPaintEvent* pEvent) override;

private:
    QColor m_Colour;
};
