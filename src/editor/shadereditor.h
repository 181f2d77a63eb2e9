#pragma once
// CShaderEditor: the tabbed editor that holds every open document, one CShaderEditPanel per tab.
// It creates panels for new and opened files, saves and closes them, forwards the edit commands
// to the current panel, comments and indents selections, highlights the other occurrences of the
// word under the cursor and reports the cursor position, the current panel and whether any
// document is open. Every question to the user goes through its IShaderEditorDelegate; the find
// bar reaches the current panel through the IFindReplaceDelagte it implements.

#include <QByteArray>
#include <QWidget>

#include "core/orvtarray.h"
#include "core/orvthash.h"
#include "core/orvtstring.h"
#include "doctypes/shaderdoctype.h"
#include "editor/findreplacedelagte.h"
#include "prefs/settings.h"

class CDocumentFiles;
class CShaderEditPanel;
class IShaderEditorDelegate;
class QTabWidget;
class QTextCursor;
class QTimer;

class CShaderEditor : public QWidget, public IFindReplaceDelagte
{
    Q_OBJECT

public:
    CShaderEditor(IShaderEditorDelegate* pDelegate, QWidget* pParent = nullptr);
    ~CShaderEditor() override;

    CShaderEditPanel* GetCurrentPanel() const;
    CShaderEditPanel* GetPanel(int iIndex) const;
    QTabWidget* GetTabWidget() const { return m_pTabWidget; }
    // The file name of every named tab in tab order. Untitled tabs have no name to reopen and are
    // left out, so a stored session never holds empty entries.
    void GetOpenFiles(CORVTArray<CORVTString>& Files) const;
    // The current document's name as its tab shows it, without the marks for unsaved changes or a
    // deleted file: what a save prompt names (the editor makes the tab it asks about current).
    QString GetCurrentDocumentName() const;
    // The files behind the open documents: changes on disk, display copies of long-line files.
    CDocumentFiles* GetDocumentFiles() const { return m_pFiles; }

    // IFindReplaceDelagte
    void SetFindResults(const QList<QTextEdit::ExtraSelection>& Selections) override;
    void ClearFindResults() override;
    QPlainTextEdit* GetEditor() override;
    QTextCharFormat GetFindResultFormat() override;
    QString GetSelectedText() override;

signals:
    void LineChanged(int iLine);
    void ColChanged(int iColumn);
    void StateChanged(int iState);
    void FileOpened(const QString& FilePath);
    void PanelChanged(const CORVTHash& PanelID);
    void PanelChanged(const CShaderEditPanel* pPanel);
    // Closing all tabs was confirmed (and the chosen documents saved); emitted before the first
    // tab closes, so the host can store the session that is about to close.
    void CloseAllConfirmed();

private slots:
    void OnCloseTabRequest(int iIndex);
    void OnPanelContentChanged(bool bState);
    void OnPanelCursorPositionChanged();
    void OnPanelCursorPositionChanged(const QTextCursor& Cursor);
    void OnPanelChanged(int iIndex);
    void OnPanelFilenameChanged(const QString& Filename);
    void OnEditorSettingsChanged(const Settings::SEditor& Editor);
    void OnHighlightCursorMatches();

public slots:
    void OnNewFile(EShaderDocType eType);
    bool OnOpenFile();
    bool OnOpenFile(const QString& FilePath);
    bool OnSaveCurrentTab();
    bool OnSaveCurrentTabAs();
    bool OnSaveAllTabs();
    void OnCloseCurrentTab();
    bool OnCloseAllTabs();
    void OnUndo();
    void OnRedo();
    void OnCut();
    void OnCopy();
    void OnPaste();
    void OnDelete();
    void OnSelectAll();
    void OnPrint();
    void OnCommentSelection();
    void OnUncommentSelection();
    void OnIndentSelection();
    void OnOutdentSelection();
    void OnFileTypeChanged(EShaderDocType eType);

protected:
    bool eventFilter(QObject* pWatched, QEvent* pEvent) override;
    void mouseReleaseEvent(QMouseEvent* pEvent) override;

private:
    enum ESaveResult
    {
        eSaved,
        eSaveCancelled,
        eSaveFailed,
    };

    CShaderEditPanel* CreateTab(const QString& Title, const QByteArray* pText, const CORVTString& Filename,
                                EShaderDocType eType, bool bReadOnly = false);
    void ConnectPanel(CShaderEditPanel* pPanel);
    int IndexOfPanel(const QObject* pPanel) const;
    ESaveResult SaveTab(int iIndex);
    ESaveResult SaveTabAs(int iIndex);
    ESaveResult WriteTab(CShaderEditPanel* pPanel, const CORVTString& Path);
    bool CloseTab(int iIndex);
    // Removes the tab without asking anything.
    void RemoveTab(int iIndex);
    void OnDiskStateChanged(CShaderEditPanel* pPanel);
    bool CloseTabAt(const QPoint& GlobalPosition);
    void ClearCursorMatches();

    IShaderEditorDelegate* m_pDelegate;
    QTimer* m_pCursorMatchTimer;
    QTabWidget* m_pTabWidget;
    CDocumentFiles* m_pFiles;
};
