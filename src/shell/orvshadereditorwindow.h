#pragma once
// ORVShaderEditorWindow: the one top-level window. It holds the menus, the tool bar, the status bar
// with the document-type selector and the cursor position, the three docks with the compile
// results, and the editor area; it keeps the document commands enabled only while a document is
// open and accepts files dropped from the desktop.

#include "core/orvtarray.h"
#include "core/orvthash.h"
#include "core/orvtstring.h"
#include "doctypes/shaderdoctype.h"
#include "editor/shadereditordelegate.h"

#include <QElapsedTimer>
#include <QMessageBox>
#include <QMainWindow>
#include <QString>

#include <map>
#include <memory>

class CCompileStatusTracker;
class CDocTypeCatalogue;
class CDocumentShortcuts;
class CRecoveryStore;
class CRecoveryWriter;
class CSignalBridge;
class CWindowNotice;
class CFindReplace;
class CShaderEditPanel;
class CShaderEditor;
class CRecentFiles;
class CShaderEditASMOutput;
class CShaderEditLogOutput;
class CShaderEditProfileOutput;
class QComboBox;
class QDockWidget;
class QLabel;
class QPrinter;

namespace Ui
{
class ORVShaderEditorWindow;
}

class ORVShaderEditorWindow : public QMainWindow, public IShaderEditorDelegate
{
    Q_OBJECT

public:
    // The fixed window title; also the about box's title and the group of its preference.
    static const QString Title;

    explicit ORVShaderEditorWindow(QWidget* pParent = nullptr);
    ~ORVShaderEditorWindow() override;

    // Shows the about box: always from the Help menu, at start-up only while its preference is on.
    void ShowAboutBox(bool bFromMenu);
    // Once the window is shown at start-up: tells what went wrong while starting (damaged settings,
    // no single-instance guard, no recovery folder) without stopping the window, then offers the
    // unsaved documents an earlier editor left behind.
    void RunStartupChecks();
    // Ends the editor now without asking anything: unsaved documents stay as recovery copies, the
    // session and the layout are stored, every event loop (also a modal dialog's) ends with 0.
    // Termination signals and the session manager's quit request come here.
    void EndWithoutPrompts();
    // Offers the copies left by editors that ended without saving; nothing when there are none.
    void OfferRecovery();
    CRecoveryWriter* GetRecoveryWriter() const { return m_pRecoveryWriter; }
    CRecoveryStore* GetRecoveryStore() const { return m_pRecoveryStore.get(); }

    // IShaderEditorDelegate: what the editor asks of its host. Paths are local 8-bit text with
    // native separators.
    QMessageBox::StandardButton AskSaveChanges() override;
    int ShowPrintDialog(QPrinter* pPrinter, bool bHasSelection) override;
    bool GetSaveFileName(EShaderDocType eType, CORVTString& Path) override;
    bool GetOpenFileName(CORVTString& Path) override;
    void ShowFileError(const CORVTString& Path, const CORVTString& Message) override;

    CShaderEditor* GetEditor() const { return m_pEditor; }
    // What the status bar says about the current document's compile: "Compiling...", the time
    // of the last successful compile or its errors and warnings; empty before the first result.
    QString GetCompileStatus() const;

signals:
    // The user picked a document type in the status-bar selector.
    void FileTypeChanged(EShaderDocType eType);
    // The document-dependent commands become enabled (true) or disabled (false).
    void EnableCommands(bool bEnable);

public slots:
    void ReceiveAppMessage(QString Msg);
    void OnOpenFile(QString File);

private slots:
    void OnNewFileDialog();
    void OnPreferencesDialog();
    void OnCompileDialog();
    void OnUsageDialog();
    void OnAboutDialog();
    void OnFeedbackDialog();
    void OnEditorStateChanged(int uiState);
    void OnFileTypeSelectorChanged(int iRow);
    void OnFileOpened(QString FileName);
    void OnPanelChanged(const CShaderEditPanel* pPanel);
    void OnPinBaseline(bool bPinned);
    void OnCompilerFlagsChanged(uint uiFlags);
    void OnCheckForUpdates();
    // Moves the current document's cursor to a line named by the compile log.
    void OnJumpToLine(int iLine);
    void OnEndRequested(int iSignal);
    void OnJumpToDocumentLine(const CORVTHash& PanelID, int iLine);
    // Moves the current document's cursor to a line an instruction of the disassembly came from.
    void OnShowSourceLine(int iLine);
    // Opens a file a diagnostic names (or switches to its tab) and moves to the line.
    void OnOpenFileAtLine(const QString& Path, int iLine);

protected:
    void closeEvent(QCloseEvent* pEvent) override;
    void dragEnterEvent(QDragEnterEvent* pEvent) override;
    void dropEvent(QDropEvent* pEvent) override;

private:
    // The tabbed editor below the find bar, and the contents of the three result docks.
    CShaderEditor* CreateEditor();
    CShaderEditLogOutput* CreateLogView();
    CShaderEditProfileOutput* CreateProfileView();
    CShaderEditASMOutput* CreateASMView();

    QDockWidget* AddResultDock(unsigned int uiTitle, QWidget* pContent, Qt::DockWidgetAreas eAllowed,
                               Qt::DockWidgetArea eInitial, unsigned int uiToggleText);
    void CreateStatusBar();
    // The compile controller's document-type catalogue, behind the type selector and the file dialogs.
    CDocTypeCatalogue& Catalogue();
    void ConnectResultViews(CShaderEditLogOutput* pLog, CShaderEditProfileOutput* pProfile, CShaderEditASMOutput* pASM);
    void ConnectCommands();
    void ConnectFindBar();
    void ConnectEditor();
    // Asks the desktop to show a document with its default viewer; false when that is not possible.
    bool OpenDocument(const QString& Path);
    // Hands a path to the editor, which reports files it cannot read.
    void OpenInEditor(const QString& Path);

    // The folder the file dialogs start in; a chosen file's folder becomes the next start.
    QString LastDirectory() const;
    void SetLastDirectory(const QString& Folder);
    QString ReadManualLocation() const;
    void WriteManualLocation(const QString& Path);
    bool ReadShowSplash() const;
    void WriteShowSplash(bool bShow);
    // The document commands that take their keys only while the focus is in a document.
    void GuardDocumentShortcuts();
    void StartRecovery();
    // Stores the tab list as the session (an empty one when sessions are off).
    void StoreSession();
    Ui::ORVShaderEditorWindow* m_pUi = nullptr;
    QDockWidget* m_pASMDock = nullptr;
    CFindReplace* m_pFindBar = nullptr;
    CShaderEditor* m_pEditor = nullptr;
    QComboBox* m_pFileTypeSelector = nullptr;
    QLabel* m_pLineLabel = nullptr;
    QLabel* m_pColLabel = nullptr;
    CCompileStatusTracker* m_pCompileStatus = nullptr;
    CRecentFiles* m_pRecentFiles = nullptr;
    CDocumentShortcuts* m_pDocumentShortcuts = nullptr;
    std::unique_ptr<CRecoveryStore> m_pRecoveryStore;
    CRecoveryWriter* m_pRecoveryWriter = nullptr;
    CSignalBridge* m_pSignals = nullptr;
    // One non-modal notice each for hand-off requests that name no file and for start-up troubles.
    CWindowNotice* m_pHandOffNotice = nullptr;
    CWindowNotice* m_pStartupNotice = nullptr;
    CWindowNotice* m_pRecoveryNotice = nullptr;
    QString m_RecoveryError;
    bool m_bEnding = false;
    bool m_bClosingWindow = false;
};
