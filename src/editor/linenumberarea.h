#pragma once
// CLineNumberArea: one of the two gutters at the left edge of an edit panel, showing either the
// line numbers (mode 0) or the estimated cycles of each line from the last compile (mode 1). It has
// no logic of its own: its width and its painting come from the panel.

#include <QWidget>

class CShaderEditPanel;

class CLineNumberArea : public QWidget
{
    Q_OBJECT

public:
    enum EMode : int
    {
        eModeLineNumbers = 0,
        eModeCycleCounts = 1,
    };

    CLineNumberArea(CShaderEditPanel* pPanel, int iMode);

    int GetMode() const { return m_iMode; }
    QSize sizeHint() const override;

protected:
    void paintEvent(QPaintEvent* pEvent) override;
    // The cycle gutter's tool-tip: the instructions of the line under the mouse, from the panel.
    bool event(QEvent* pEvent) override;

private:
    CShaderEditPanel* m_pPanel;
    int m_iMode;
};
