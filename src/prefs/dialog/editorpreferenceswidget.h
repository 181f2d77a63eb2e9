#pragma once
// CEditorPreferencesWidget: the editor page of the preferences dialog: tabs as spaces and the tab
// size, cursor matching and find-result highlighting with their background colours. It loads the
// compile controller's editor settings when it is built and hands them back on OnSave; the
// "close tabs with the middle button" flag belongs to the dialog's general tab and is kept as loaded.

#include <QColor>
#include <QString>
#include <QWidget>
#include <memory>

#include "prefs/settings.h"

namespace Ui
{
class EditorSettingsWidget;
}

class CColourSelectButton;

class CEditorPreferencesWidget : public QWidget
{
    Q_OBJECT

public:
    explicit CEditorPreferencesWidget(QWidget* pParent = nullptr);
    ~CEditorPreferencesWidget() override;

signals:
    void TreatTabsAsSpacesChanged(bool bTreat);
    void TabSpaceSizeChanged(QString Size);
    void MatchCursorChanged(bool bMatch);
    void CusorMatchColChanged(QColor Colour);
    void HighlightFindResultsChanged(bool bHighlight);
    void FindResultColChanged(QColor Colour);

public slots:
    void OnSave();
    void OnRetranslate();
    void OnTreatTabsAsSpacesChanged(bool bTreat);

private:
    std::unique_ptr<Ui::EditorSettingsWidget> m_pUi;
    Settings::SEditor m_Settings;
    CColourSelectButton* m_pCursorMatchColButton;
    CColourSelectButton* m_pFindResultColButton;
};
