#pragma once
// CEditorColoursPreferencesWidget: the syntax colour page of the preferences dialog. The user picks
// a code element in the tree and changes its colours, bold and underline, and chooses the editor
// font; a sample line shows the result. Edits are kept as pending formats per element and reach
// the colour scheme only on OnSave, so switching between elements keeps them and Cancel drops them.
// "Defaults" restores the built-in look of every element the user had customised, also only on OK.

#include <QColor>
#include <QFont>
#include <QString>
#include <QWidget>
#include <map>
#include <memory>

#include "highlight/shaderhighlightcontroller.h"

namespace Ui
{
class EditorColoursWidget;
}

class CColourSelectButton;
class QTreeWidgetItem;

class CEditorColoursPreferencesWidget : public QWidget
{
    Q_OBJECT

public:
    // The sizes the size combo offers; its index is the size minus the smallest.
    static constexpr int kSmallestFontSize = 6;
    static constexpr int kLargestFontSize = 24;

    explicit CEditorColoursPreferencesWidget(QWidget* pParent = nullptr);
    ~CEditorColoursPreferencesWidget() override;

    // The formats waiting for OK, by element index.
    const std::map<unsigned int, SSyntaxFormat>& GetPendingChanges() const { return m_PendingChanges; }

    // The size combo's index for a font size: sizes outside the offered range take the nearest end.
    static int FontSizeIndex(int iPointSize);

signals:
    void BackgroundColourChanged(QColor Colour);
    void ForegroundColourChanged(QColor Colour);
    void UnderlineChanged(bool bUnderline);
    void BoldChanged(bool bBold);

public slots:
    void OnSave();
    void OnRetranslate();
    void OnElementChanged(QTreeWidgetItem* pNew, QTreeWidgetItem* pOld);
    void OnRenderSampleText();
    void OnOptionChanged();
    void OnResetDefaults();

private:
    unsigned int CurrentElement() const;
    QFont ChosenFont() const;
    void SetFontFace(const QFont& Font);

    std::unique_ptr<Ui::EditorColoursWidget> m_pUi;
    std::map<unsigned int, SSyntaxFormat> m_PendingChanges;
    CColourSelectButton* m_pForegroundColButton;
    CColourSelectButton* m_pBackgroundColButton;
    // The family the font face stands for until the user picks another one. The font chooser shows
    // the installed family a missing one resolves to, which must not replace the stored name on OK.
    QString m_FontFamily;
};
