#pragma once
// CPreferencesDialog: the modal dialog in which the user edits the persisted settings: a general
// tab with three switches, the compiler page, the editor page and the syntax colour page. Each page
// loads its values from the settings' owners when it is built and hands them back only on OK, page
// by page and then the general tab (whose switches therefore decide the fields the pages share);
// Cancel discards everything. The compiler page may hold OK disabled while no usable compiler is
// selected.

#include <QDialog>
#include <memory>

namespace Ui
{
class PreferencesDialog;
}

class CCompilerPreferencesWidget;
class CEditorPreferencesWidget;
class CEditorColoursPreferencesWidget;

class CPreferencesDialog : public QDialog
{
    Q_OBJECT

public:
    explicit CPreferencesDialog(QWidget* pParent = nullptr);
    ~CPreferencesDialog() override;

    CCompilerPreferencesWidget* GetCompilerPage() const { return m_pCompilerPage; }
    CEditorPreferencesWidget* GetEditorPage() const { return m_pEditorPage; }
    CEditorColoursPreferencesWidget* GetColoursPage() const { return m_pColoursPage; }

signals:
    void CompileInBackgroundChanged(bool bCompile);
    void CloseWithMiddleMouseChanged(bool bClose);
    void OpenPreviousTabsChanged(bool bOpen);
    void Retranslate();

public slots:
    void OnRetranslate();
    void OnSave();

private:
    std::unique_ptr<Ui::PreferencesDialog> m_pUi;
    CCompilerPreferencesWidget* m_pCompilerPage;
    CEditorPreferencesWidget* m_pEditorPage;
    CEditorColoursPreferencesWidget* m_pColoursPage;
};
