#include "shell/orvshadereditorwindow.h"

#include "compile/dialogs/compiledialog.h"
#include "compile/commandrunner.h"
#include "compile/shadereditcontroller.h"
#include "doctypes/doctypecatalogue.h"
#include "doctypes/newshaderfiledialog.h"
#include "editor/findreplace.h"
#include "editor/shadereditor.h"
#include "editor/shadereditpanel.h"
#include "highlight/shaderhighlightcontroller.h"
#include "prefs/dialog/preferencesdialog.h"
#include "prefs/orvpreferences.h"
#include "prefs/settings.h"
#include "shell/aboutbox.h"
#include "shell/compilestatus.h"
#include "shell/documentshortcuts.h"
#include "shell/recoverydialog.h"
#include "shell/recoverystore.h"
#include "shell/recoverywriter.h"
#include "shell/signalbridge.h"
#include "shell/singleapplication.h"
#include "shell/windownotice.h"
#include "shell/feedbackdialog.h"
#include "app/guicontroller.h"
#include "app/recentfiles.h"
#include "app/uistring.h"
#include "ui_orvshadereditorwindow.h"
#include "views/shadereditasmoutput.h"
#include "views/shadereditlogoutput.h"
#include "views/shadereditprofileoutput.h"

#include <QCloseEvent>
#include <QComboBox>
#include <QCoreApplication>
#include <QDesktopServices>
#include <QDir>
#include <QDockWidget>
#include <QDragEnterEvent>
#include <QDropEvent>
#include <QFile>
#include <QFileInfo>
#include <QHBoxLayout>
#include <QLabel>
#include <QFileDialog>
#include <QLoggingCategory>
#include <QMessageBox>
#include <QMimeData>
#include <QPrintDialog>
#include <QPrinter>
#include <QSessionManager>
#include <QTimer>
#include <QStatusBar>
#include <QTextBlock>
#include <QUrl>

Q_LOGGING_CATEGORY(lcWindow, "orv.shell.window", QtWarningMsg)

const QString ORVShaderEditorWindow::Title = QStringLiteral("ORVShaderEditor 2.0");

namespace
{

// Bit of the compiler flags that enables the Tarn assembly output.
constexpr uint kTarnAssemblyFlag = 32;

// UI text indices used by the window.
constexpr unsigned int kTextAsmTitle = 0;
constexpr unsigned int kTextModified = 14;
constexpr unsigned int kTextIOError = 22;
constexpr unsigned int kTextOpenFile = 25;
constexpr unsigned int kTextPrintShader = 30;
constexpr unsigned int kTextSaveAs = 32;
constexpr unsigned int kTextUnsavedCompile = 42;
constexpr unsigned int kTextSaveChanges = 43;
constexpr unsigned int kTextCol = 4;
constexpr unsigned int kTextLine = 23;
constexpr unsigned int kTextOutputTitle = 28;
constexpr unsigned int kTextProfileTitle = 31;
constexpr unsigned int kTextShowAsm = 35;
constexpr unsigned int kTextShowOutput = 36;
constexpr unsigned int kTextShowProfile = 37;

const char* const kSplashPicture = ":/ORVShaderEditor/Graphics/SplashORVShaderEditor.png";
// Where the user manual was last found.
const char* const kManualLocationKey = "OpenDocs/Document";
constexpr unsigned int kMaximumRecentFiles = 10;

// Paths travel in the model layer in the 8-bit file-name encoding.
QString FromModel(const CORVTString& Text)
{
    return QFile::decodeName(QByteArray(Text.c_str(), qsizetype(Text.size())));
}

CORVTString ToModel(const QString& Text)
{
    return CORVTString(QFile::encodeName(Text).constData());
}

} // namespace

ORVShaderEditorWindow::ORVShaderEditorWindow(QWidget* pParent)
    : QMainWindow(pParent), m_pUi(new Ui::ORVShaderEditorWindow)
{
    setAcceptDrops(true);
    setWindowTitle(Title);

    m_pUi->setupUi(this);
    setObjectName(QStringLiteral("MainWindow"));
    // The form names the plain program; the window always shows the versioned title.
    setWindowTitle(Title);
    ConnectCommands();

    CreateStatusBar();
    OnEditorStateChanged(1);

    m_pFindBar = new CFindReplace(this);
    m_pFindBar->setObjectName(QStringLiteral("FindReplaceDialog"));
    m_pEditor = CreateEditor();
    m_pFindBar->SetDelegate(static_cast<IFindReplaceDelagte*>(m_pEditor));
    m_pFindBar->hide();
    m_pUi->centralLayout->addWidget(m_pFindBar);
    m_pUi->centralLayout->addWidget(m_pEditor, 1);

    CShaderEditLogOutput* pLog = CreateLogView();
    CShaderEditProfileOutput* pProfile = CreateProfileView();
    CShaderEditASMOutput* pASM = CreateASMView();
    QDockWidget* pLogDock =
        AddResultDock(kTextOutputTitle, pLog, Qt::BottomDockWidgetArea, Qt::BottomDockWidgetArea, kTextShowOutput);
    QDockWidget* pProfileDock = AddResultDock(kTextProfileTitle, pProfile, Qt::BottomDockWidgetArea,
                                              Qt::BottomDockWidgetArea, kTextShowProfile);
    m_pASMDock = AddResultDock(kTextAsmTitle, pASM, Qt::LeftDockWidgetArea | Qt::RightDockWidgetArea,
                               Qt::RightDockWidgetArea, kTextShowAsm);
    ConnectResultViews(pLog, pProfile, pASM);
    // First-run proportions: the log and the profile share the bottom evenly, and the disassembly
    // is wide enough for its line and cycle columns. A saved layout replaces them.
    resizeDocks({pLogDock, pProfileDock}, {1, 1}, Qt::Horizontal);
    resizeDocks({m_pASMDock}, {340}, Qt::Horizontal);

    // Key codes rather than translated texts, so that the indentation keys work in every language.
    m_pUi->actionOutdent_Selection->setShortcut(QKeySequence(Qt::Key_Tab));
    m_pUi->actionIndent_Selection->setShortcut(QKeySequence(Qt::SHIFT | Qt::Key_Tab));
    // The bottom docks span the full width under the side docks.
    setCorner(Qt::BottomLeftCorner, Qt::BottomDockWidgetArea);
    setCorner(Qt::BottomRightCorner, Qt::BottomDockWidgetArea);

    ConnectFindBar();

    CGUIController* pGUI = CGUIController::GetInstance();
    m_pRecentFiles =
        new CRecentFiles(pGUI->GetPreferences(), CRecentFiles::eMustExist, QStringLiteral("Open"), kMaximumRecentFiles);
    m_pRecentFiles->setMenu(m_pUi->menuOpen_Recent);

    ConnectEditor();
    GuardDocumentShortcuts();
    connect(m_pEditor, &CShaderEditor::CloseAllConfirmed, this, [this]() {
        // Close All alone is no end of the session; only the window's close stores it.
        if (m_bClosingWindow)
            StoreSession();
    });
    CShaderEditController* pController = CShaderEditController::GetInstance();
    // Folders that killed editors left in the temporary folder; live ones (also this one's) stay.
    RemoveStaleTempFolders(pController->GetCompilerSettings().TempDirectory);
    connect(pController, &CShaderEditController::CompilerFlagsChanged, this,
            &ORVShaderEditorWindow::OnCompilerFlagsChanged);

    const QStringList Arguments = QCoreApplication::arguments();
    if (Arguments.size() > 1 && QFileInfo(Arguments.at(1)).isFile())
        OpenInEditor(Arguments.at(1));

    // The last session's tabs come after the command-line file; the editor reports any it cannot read.
    if (pGUI->GetGeneralSettings().bOpenLastTabs)
    {
        CORVTArray<CORVTString> LastTabs;
        pGUI->LoadLastOpenTabs(LastTabs);
        for (uint32_t i = 0; i < LastTabs.size(); ++i)
            OpenInEditor(FromModel(LastTabs[i]));
    }

    OnCompilerFlagsChanged(CShaderEditController::GetInstance()->GetSupportedCompilerFlags());
    CGUIController::GetInstance()->RestoreWindowState(this);
    StartRecovery();
}

ORVShaderEditorWindow::~ORVShaderEditorWindow()
{
    // The writer goes before the tabs and the store it writes into.
    delete m_pRecoveryWriter;
    m_pRecoveryWriter = nullptr;
    delete m_pRecentFiles;
    delete m_pUi;
}

CShaderEditor* ORVShaderEditorWindow::CreateEditor()
{
    return new CShaderEditor(this, this);
}

// The views are created without a parent; the dock containers take them over.
CShaderEditLogOutput* ORVShaderEditorWindow::CreateLogView()
{
    return new CShaderEditLogOutput;
}

CShaderEditProfileOutput* ORVShaderEditorWindow::CreateProfileView()
{
    return new CShaderEditProfileOutput;
}

CShaderEditASMOutput* ORVShaderEditorWindow::CreateASMView()
{
    return new CShaderEditASMOutput;
}

CDocTypeCatalogue& ORVShaderEditorWindow::Catalogue()
{
    return CShaderEditController::GetInstance()->GetDocTypeCatalogue();
}

void ORVShaderEditorWindow::ConnectResultViews(CShaderEditLogOutput* pLog, CShaderEditProfileOutput* pProfile,
                                               CShaderEditASMOutput* pASM)
{
    CShaderEditController* pController = CShaderEditController::GetInstance();
    pLog->SetCompilerSettings(pController->GetCompilerSettings());
    // Every dock shows the current document's newest result, read once by the compile job.
    connect(pController, &CShaderEditController::CompileProfileChanged, pLog, &CShaderEditLogOutput::ShowResult);
    connect(pController, &CShaderEditController::CompileOutputChanged, pLog, &QPlainTextEdit::setPlainText);
    connect(pLog, &CShaderEditLogOutput::JumpToDocumentLine, this, &ORVShaderEditorWindow::OnJumpToDocumentLine);
    connect(pLog, &CShaderEditLogOutput::JumpToLine, this, &ORVShaderEditorWindow::OnJumpToLine);
    connect(pLog, &CShaderEditLogOutput::OpenFileAtLine, this, &ORVShaderEditorWindow::OnOpenFileAtLine);
    connect(pController, &CShaderEditController::CompilerSettingsChanged, pLog,
            &CShaderEditLogOutput::OnCompilerSettingsChanged);
    connect(pController, &CShaderEditController::ClearCompileOutput, pLog, &QPlainTextEdit::clear);
    connect(pController, &CShaderEditController::ClearCompileOutput, pASM, &CShaderEditASMOutput::OnClearResults);
    connect(pController, &CShaderEditController::ClearCompileOutput, pProfile,
            &CShaderEditProfileOutput::OnClearResults);
    connect(pController, &CShaderEditController::CompileProfileChanged, pASM, &CShaderEditASMOutput::OnCompileResults);
    connect(pController, &CShaderEditController::CompileProfileChanged, pProfile,
            &CShaderEditProfileOutput::OnCompileResults);
    // The model comparison of the current document, its selected model marked.
    pProfile->OnSelectedModelChanged(pController->GetCompilerSettings().CompilerSelection);
    connect(pController, &CShaderEditController::CompilerSettingsChanged, pProfile,
            &CShaderEditProfileOutput::OnCompilerSettingsChanged);
    connect(pController, &CShaderEditController::CurrentComparisonChanged, pProfile,
            &CShaderEditProfileOutput::OnComparisonChanged);
    connect(pProfile, &CShaderEditProfileOutput::CompareModelsRequested, pController,
            &CShaderEditController::OnCompareCurrentPanel);

    // The disassembly is shown in the editor font.
    CShaderHighlightController* pColours = CShaderHighlightController::Get();
    pASM->OnFontChanged(pColours->GetFont());
    connect(pColours, &CShaderHighlightController::FontChanged, pASM, &CShaderEditASMOutput::OnFontChanged);
}

QDockWidget* ORVShaderEditorWindow::AddResultDock(unsigned int uiTitle, QWidget* pContent, Qt::DockWidgetAreas eAllowed,
                                                  Qt::DockWidgetArea eInitial, unsigned int uiToggleText)
{
    const QString& DockTitle = GetUIString(uiTitle);
    auto* pDock = new QDockWidget(DockTitle, this);
    pDock->setObjectName(DockTitle + QStringLiteral("DockWidget"));
    pDock->setLayoutDirection(Qt::LeftToRight);
    pDock->setAllowedAreas(eAllowed);

    auto* pContainer = new QWidget(pDock);
    auto* pLayout = new QHBoxLayout(pContainer);
    pLayout->setContentsMargins(0, 0, 0, 0);
    pLayout->setSpacing(0);
    pLayout->addWidget(pContent);
    pDock->setWidget(pContainer);

    addDockWidget(eInitial, pDock);
    pDock->toggleViewAction()->setText(GetUIString(uiToggleText));
    m_pUi->menuView->addAction(pDock->toggleViewAction());
    return pDock;
}

void ORVShaderEditorWindow::CreateStatusBar()
{
    m_pFileTypeSelector = new QComboBox(this);
    m_pFileTypeSelector->setObjectName(QStringLiteral("FileTypeComboSelector"));
    m_pFileTypeSelector->setSizeAdjustPolicy(QComboBox::AdjustToContents);
    // One entry per type, family by family, both in ascending numeric order.
    const DocTypeFamilyTree& Tree = Catalogue().GetFamilyTree();
    for (auto Family = Tree.cbegin(); Family != Tree.cend(); ++Family)
        for (auto Type = Family.value().cbegin(); Type != Family.value().cend(); ++Type)
            m_pFileTypeSelector->addItem(Type.value(), QVariant(uint(Type.key())));
    connect(this, &ORVShaderEditorWindow::EnableCommands, m_pFileTypeSelector, &QComboBox::setVisible);

    auto MakeLabel = [this](const QString& Name, const QString& Text, int iMinimumWidth) {
        auto* pLabel = new QLabel(Text, this);
        pLabel->setObjectName(Name);
        if (iMinimumWidth > 0)
            pLabel->setMinimumWidth(iMinimumWidth);
        return pLabel;
    };
    QLabel* pLineCaption = MakeLabel(QStringLiteral("LineCaptionLabel"), GetUIString(kTextLine), 0);
    m_pLineLabel = MakeLabel(QStringLiteral("LineLabel"), QStringLiteral("0"), 30);
    QLabel* pColCaption = MakeLabel(QStringLiteral("ColCaptionLabel"), GetUIString(kTextCol), 0);
    m_pColLabel = MakeLabel(QStringLiteral("ColLabel"), QStringLiteral("0"), 30);

    // The compile indicator takes the free room on the left; temporary messages cover it briefly.
    QStatusBar* pStatus = statusBar();
    m_pCompileStatus = new CCompileStatusTracker(CShaderEditController::GetInstance(), pStatus);
    pStatus->addWidget(m_pCompileStatus->GetLabel(), 1);
    pStatus->addPermanentWidget(m_pFileTypeSelector);
    pStatus->addPermanentWidget(pLineCaption);
    pStatus->addPermanentWidget(m_pLineLabel);
    pStatus->addPermanentWidget(pColCaption);
    pStatus->addPermanentWidget(m_pColLabel);

    connect(m_pFileTypeSelector, &QComboBox::currentIndexChanged, this,
            &ORVShaderEditorWindow::OnFileTypeSelectorChanged);
}

void ORVShaderEditorWindow::ConnectCommands()
{
    Ui::ORVShaderEditorWindow& Ui = *m_pUi;
    connect(Ui.actionQuit, &QAction::triggered, this, &QWidget::close);
    connect(Ui.actionCompile, &QAction::triggered, this, &ORVShaderEditorWindow::OnCompileDialog);
    connect(Ui.actionPin_Baseline, &QAction::triggered, this, &ORVShaderEditorWindow::OnPinBaseline);
    connect(Ui.actionPreferences, &QAction::triggered, this, &ORVShaderEditorWindow::OnPreferencesDialog);
    connect(Ui.actionNew, &QAction::triggered, this, &ORVShaderEditorWindow::OnNewFileDialog);
    connect(Ui.actionAbout, &QAction::triggered, this, &ORVShaderEditorWindow::OnAboutDialog);
    connect(Ui.actionFeedback, &QAction::triggered, this, &ORVShaderEditorWindow::OnFeedbackDialog);
    connect(Ui.actionUsage, &QAction::triggered, this, &ORVShaderEditorWindow::OnUsageDialog);

    const QList<QAction*> DocumentCommands = {
        Ui.actionCompile,
        Ui.actionPin_Baseline,
        Ui.actionSave,
        Ui.actionSave_All,
        Ui.actionSave_As,
        Ui.actionClose,
        Ui.actionClose_All,
        Ui.actionUndo,
        Ui.actionRedo,
        Ui.actionFind,
        Ui.actionPaste,
        Ui.actionCopy,
        Ui.actionCut,
        Ui.actionDelete,
        Ui.actionSelect_All,
        Ui.actionComment_Selection,
        Ui.actionUncomment_Selection,
        Ui.actionOutdent_Selection,
        Ui.actionIndent_Selection,
        Ui.actionReplace,
        Ui.actionPrint,
    };
    for (QAction* pAction : DocumentCommands)
        connect(this, &ORVShaderEditorWindow::EnableCommands, pAction, &QAction::setEnabled);

    connect(Ui.actionCheck_For_Updates, &QAction::triggered, this, &ORVShaderEditorWindow::OnCheckForUpdates);
}

void ORVShaderEditorWindow::ConnectFindBar()
{
    connect(m_pUi->actionFind, &QAction::triggered, m_pFindBar, &CFindReplace::ShowFind);
    connect(m_pUi->actionReplace, &QAction::triggered, m_pFindBar, &CFindReplace::ShowReplace);
    connect(m_pFindBar, &CFindReplace::visibilityChanged, m_pUi->actionFind, &QAction::setChecked);
}

void ORVShaderEditorWindow::ConnectEditor()
{
    Ui::ORVShaderEditorWindow& Ui = *m_pUi;
    CShaderEditor* pEditor = m_pEditor;
    connect(pEditor, &CShaderEditor::LineChanged, m_pLineLabel, qOverload<int>(&QLabel::setNum));
    // Source and disassembly follow each other.
    if (CShaderEditASMOutput* pASM = findChild<CShaderEditASMOutput*>())
    {
        connect(pEditor, &CShaderEditor::LineChanged, pASM, &CShaderEditASMOutput::ShowSourceLine);
        connect(pASM, &CShaderEditASMOutput::SourceLineActivated, this, &ORVShaderEditorWindow::OnShowSourceLine);
    }
    connect(pEditor, &CShaderEditor::ColChanged, m_pColLabel, qOverload<int>(&QLabel::setNum));

    connect(pEditor, qOverload<const CShaderEditPanel*>(&CShaderEditor::PanelChanged), this,
            &ORVShaderEditorWindow::OnPanelChanged);
    connect(pEditor, &CShaderEditor::StateChanged, this, &ORVShaderEditorWindow::OnEditorStateChanged);
    connect(pEditor, &CShaderEditor::FileOpened, this, &ORVShaderEditorWindow::OnFileOpened);
    connect(m_pRecentFiles, &CRecentFiles::triggered, pEditor, qOverload<const QString&>(&CShaderEditor::OnOpenFile));
    connect(this, &ORVShaderEditorWindow::FileTypeChanged, pEditor, &CShaderEditor::OnFileTypeChanged);

    connect(Ui.actionOpen, &QAction::triggered, pEditor, qOverload<>(&CShaderEditor::OnOpenFile));
    connect(Ui.actionSave, &QAction::triggered, pEditor, &CShaderEditor::OnSaveCurrentTab);
    connect(Ui.actionSave_All, &QAction::triggered, pEditor, &CShaderEditor::OnSaveAllTabs);
    connect(Ui.actionSave_As, &QAction::triggered, pEditor, &CShaderEditor::OnSaveCurrentTabAs);
    connect(Ui.actionClose, &QAction::triggered, pEditor, &CShaderEditor::OnCloseCurrentTab);
    connect(Ui.actionClose_All, &QAction::triggered, pEditor, &CShaderEditor::OnCloseAllTabs);
    connect(Ui.actionPrint, &QAction::triggered, pEditor, &CShaderEditor::OnPrint);
    connect(Ui.actionUndo, &QAction::triggered, pEditor, &CShaderEditor::OnUndo);
    connect(Ui.actionRedo, &QAction::triggered, pEditor, &CShaderEditor::OnRedo);
    connect(Ui.actionCut, &QAction::triggered, pEditor, &CShaderEditor::OnCut);
    connect(Ui.actionCopy, &QAction::triggered, pEditor, &CShaderEditor::OnCopy);
    connect(Ui.actionPaste, &QAction::triggered, pEditor, &CShaderEditor::OnPaste);
    connect(Ui.actionDelete, &QAction::triggered, pEditor, &CShaderEditor::OnDelete);
    connect(Ui.actionSelect_All, &QAction::triggered, pEditor, &CShaderEditor::OnSelectAll);
    connect(Ui.actionComment_Selection, &QAction::triggered, pEditor, &CShaderEditor::OnCommentSelection);
    connect(Ui.actionUncomment_Selection, &QAction::triggered, pEditor, &CShaderEditor::OnUncommentSelection);
    connect(Ui.actionOutdent_Selection, &QAction::triggered, pEditor, &CShaderEditor::OnOutdentSelection);
    connect(Ui.actionIndent_Selection, &QAction::triggered, pEditor, &CShaderEditor::OnIndentSelection);
}

void ORVShaderEditorWindow::OpenInEditor(const QString& Path)
{
    qCInfo(lcWindow) << "open requested:" << Path;
    m_pEditor->OnOpenFile(Path);
}

void ORVShaderEditorWindow::OnJumpToLine(int iLine)
{
    // A double-clicked diagnostic names a line of the current document, counted from 1.
    CShaderEditPanel* pPanel = m_pEditor->GetCurrentPanel();
    if (!pPanel || iLine < 1)
        return;
    const QTextBlock Block = pPanel->document()->findBlockByNumber(iLine - 1);
    if (!Block.isValid())
        return;
    QTextCursor Cursor(Block);
    pPanel->setTextCursor(Cursor);
    pPanel->centerCursor();
    pPanel->setFocus(Qt::OtherFocusReason);
}

void ORVShaderEditorWindow::OnShowSourceLine(int iLine)
{
    // A clicked instruction: the document's cursor goes to its source line, and the focus stays in
    // the disassembly so the user can walk on through it.
    CShaderEditPanel* pPanel = m_pEditor->GetCurrentPanel();
    if (!pPanel || iLine < 1 || pPanel->textCursor().blockNumber() == iLine - 1)
        return;
    const QTextBlock Block = pPanel->document()->findBlockByNumber(iLine - 1);
    if (!Block.isValid())
        return;
    pPanel->setTextCursor(QTextCursor(Block));
    pPanel->centerCursor();
}

void ORVShaderEditorWindow::OnJumpToDocumentLine(const CORVTHash& PanelID, int iLine)
{
    // The log shows the current document's result, but the line belongs to the result's own
    // document: that tab comes forward, and the JumpToLine that follows moves its cursor.
    for (int i = 0; m_pEditor && i < m_pEditor->GetTabWidget()->count(); ++i)
    {
        CShaderEditPanel* pPanel = m_pEditor->GetPanel(i);
        if (pPanel && pPanel->GetPanelID() == PanelID)
        {
            if (pPanel != m_pEditor->GetCurrentPanel())
                m_pEditor->GetTabWidget()->setCurrentIndex(i);
            return;
        }
    }
}

void ORVShaderEditorWindow::OnOpenFileAtLine(const QString& Path, int iLine)
{
    // The editor switches to the file's tab when it is open and shows its own message when it
    // cannot be read; only a file that is then current gets the jump.
    if (!m_pEditor || !m_pEditor->OnOpenFile(Path))
        return;
    const CShaderEditPanel* pPanel = m_pEditor->GetCurrentPanel();
    const QString Current = pPanel ? QString::fromLocal8Bit(pPanel->GetFilename().c_str()) : QString();
    if (!Current.isEmpty() && QFileInfo(Current).canonicalFilePath() == QFileInfo(Path).canonicalFilePath())
        OnJumpToLine(iLine);
}

QString ORVShaderEditorWindow::GetCompileStatus() const
{
    return m_pCompileStatus->GetText();
}

void ORVShaderEditorWindow::OnPanelChanged(const CShaderEditPanel* pPanel)
{
    if (!pPanel)
        return;
    m_pUi->actionPin_Baseline->setChecked(pPanel->IsBaselinePinned());
    const int iRow = m_pFileTypeSelector->findData(QVariant(uint(pPanel->GetDocumentType())), Qt::UserRole,
                                                   Qt::MatchExactly | Qt::MatchCaseSensitive);
    if (iRow >= 0)
        m_pFileTypeSelector->setCurrentIndex(iRow);
}

void ORVShaderEditorWindow::OnPinBaseline(bool bPinned)
{
    CShaderEditPanel* pPanel = m_pEditor->GetCurrentPanel();
    if (!pPanel)
    {
        m_pUi->actionPin_Baseline->setChecked(false);
        return;
    }
    QString Error;
    const bool bDone = pPanel->SetBaselinePinned(bPinned, Error);
    // The check mark follows what holds: a pin without a result to pin did not happen, while a pin
    // whose file could not be written still holds for this session.
    m_pUi->actionPin_Baseline->setChecked(pPanel->IsBaselinePinned());
    if (!bDone && !pPanel->IsBaselinePinned() && bPinned)
        statusBar()->showMessage(Error, 5000);
    else if (!bDone)
        QMessageBox::warning(this, tr("Pin Baseline"), Error);
    // The profile figures show their changes against the new reference.
    SCompileResult Result;
    if (CShaderEditController::GetInstance()->GetLastResult(pPanel->GetPanelID(), Result))
        if (auto* pProfile = findChild<CShaderEditProfileOutput*>())
            pProfile->OnCompileResults(Result);
}

void ORVShaderEditorWindow::ReceiveAppMessage(QString Msg)
{
    if (Msg != QLatin1String("raisebanana"))
    {
        // Anyone of this user can write to the socket: a request that names no readable file is
        // gathered into one notice instead of a modal box per request.
        const QFileInfo File(Msg);
        if (File.isFile() && File.isReadable())
            OpenInEditor(Msg);
        else
        {
            qCInfo(lcWindow) << "hand-off request names no readable file:" << Msg;
            m_pHandOffNotice->Report(Msg.isEmpty() ? tr("(an empty path)") : QDir::toNativeSeparators(Msg));
        }
    }
    activateWindow();
    showNormal();
    raise();
}

void ORVShaderEditorWindow::OnOpenFile(QString File)
{
    if (QFileInfo(File).isFile())
        OpenInEditor(File);
}

void ORVShaderEditorWindow::OnNewFileDialog()
{
    CNewShaderFileDialog Dialog(Catalogue().GetFamilyTree(), this);
    connect(&Dialog, &CNewShaderFileDialog::NewFile, m_pEditor, &CShaderEditor::OnNewFile);
    Dialog.exec();
}

void ORVShaderEditorWindow::OnPreferencesDialog()
{
    CPreferencesDialog Dialog(this);
    QMetaObject::invokeMethod(&Dialog, "OnRetranslate");
    Dialog.exec();
}

void ORVShaderEditorWindow::OnCompileDialog()
{
    CShaderEditPanel* pPanel = m_pEditor->GetCurrentPanel();
    if (pPanel && pPanel->document()->isModified())
    {
        QMessageBox Box;
        Box.setWindowTitle(Title);
        Box.setText(GetUIString(kTextUnsavedCompile));
        Box.setInformativeText(GetUIString(kTextSaveChanges));
        Box.setIcon(QMessageBox::Warning);
        Box.setStandardButtons(QMessageBox::Save | QMessageBox::Ignore);
        if (Box.exec() == QMessageBox::Save)
            m_pEditor->OnSaveCurrentTab();
    }
    // The command is enabled only while a document is open; a stray call without one does nothing.
    if (!pPanel)
        return;
    CCompileDialog Dialog(this, pPanel->GetPanelID(), pPanel->GetDocumentType(), pPanel->GetFilename());
    Dialog.exec();
}

bool ORVShaderEditorWindow::OpenDocument(const QString& Path)
{
    // The viewer is started asynchronously and cannot tell about a missing file, so that is checked here.
    return QFileInfo(Path).isFile() &&
           QDesktopServices::openUrl(QUrl::fromLocalFile(QFileInfo(Path).absoluteFilePath()));
}

void ORVShaderEditorWindow::OnUsageDialog()
{
    const QString FileName = QStringLiteral("ORVShaderEditor.User Manual.pdf");
    const QString Folder = QStringLiteral("../Documentation/");

    const QString Remembered = ReadManualLocation();
    if (!Remembered.isEmpty() && OpenDocument(Remembered))
        return;
    if (OpenDocument(FileName) || OpenDocument(Folder + FileName))
        return;
    // Where the build and the installed package put the manual, next to the program's folder; a
    // launcher starts the editor in the home folder, where the two relative places never match.
    if (OpenDocument(QCoreApplication::applicationDirPath() + QStringLiteral("/../share/doc/orvshadereditor/") +
                     FileName))
        return;

    const QString Text = tr("Please locate the file: ") + FileName + QLatin1Char('\n');
    if (QMessageBox::warning(this, tr("Documentation File Not Found"), Text, QMessageBox::Ok | QMessageBox::Cancel,
                             QMessageBox::Ok) != QMessageBox::Ok)
        return;
    for (;;)
    {
        const QString Picked =
            QFileDialog::getOpenFileName(this, tr("Open Source File"), Folder, tr("Portable Document Format (*.pdf)"));
        if (Picked.isEmpty())
            return;
        const QString Absolute = QFileInfo(Picked).absoluteFilePath();
        if (OpenDocument(Absolute))
        {
            WriteManualLocation(Absolute);
            return;
        }
        if (QMessageBox::warning(this, tr("File Open Failed"), Text, QMessageBox::Ok | QMessageBox::Cancel,
                                 QMessageBox::Ok) != QMessageBox::Ok)
            return;
    }
}

void ORVShaderEditorWindow::OnAboutDialog()
{
    ShowAboutBox(true);
}

void ORVShaderEditorWindow::OnFeedbackDialog()
{
    CFeedbackDialog Dialog(this, Title);
    Dialog.exec();
}

void ORVShaderEditorWindow::OnCheckForUpdates()
{
    // This build has no update service of its own: it is installed and updated as a system package.
    QMessageBox Box(QMessageBox::Information, tr("Check for Updates"),
                    tr("%1 is kept up to date by your system's package manager.").arg(Title), QMessageBox::Ok, this);
    Box.setInformativeText(tr("Newer versions arrive with the package this copy was installed from: look for "
                              "updates with your system's software updater or package manager."));
    Box.exec();
}

void ORVShaderEditorWindow::OnEditorStateChanged(int uiState)
{
    if (uiState == 2)
        emit EnableCommands(true);
    else if (uiState == 1)
    {
        emit EnableCommands(false);
        if (m_pCompileStatus)
            m_pCompileStatus->Clear();
        // With no document there is nothing to search; the bar clears itself as it hides.
        if (m_pFindBar && m_pFindBar->isVisible())
            m_pFindBar->hide();
    }
}

void ORVShaderEditorWindow::OnFileTypeSelectorChanged(int iRow)
{
    if (!sender() || sender()->objectName() != QLatin1String("FileTypeComboSelector") || iRow < 0)
        return;
    emit FileTypeChanged(EShaderDocType(m_pFileTypeSelector->itemData(iRow, Qt::UserRole).toUInt()));
}

void ORVShaderEditorWindow::OnFileOpened(QString FileName)
{
    m_pRecentFiles->addFile(QDir::toNativeSeparators(FileName));
}

void ORVShaderEditorWindow::OnCompilerFlagsChanged(uint uiFlags)
{
    const bool bAssembly = (uiFlags & kTarnAssemblyFlag) != 0;
    m_pASMDock->toggleViewAction()->setEnabled(bAssembly);
    m_pASMDock->setVisible(bAssembly);
}

QString ORVShaderEditorWindow::ReadManualLocation() const
{
    CORVTString Location;
    if (CGUIController::GetInstance()->GetPreferences()->GetString(kManualLocationKey, Location) !=
        CORVPreferences::SUCCESS)
        return QString();
    return FromModel(Location);
}

void ORVShaderEditorWindow::WriteManualLocation(const QString& Path)
{
    CORVPreferences* pPreferences = CGUIController::GetInstance()->GetPreferences();
    pPreferences->SetString(kManualLocationKey, ToModel(Path));
    pPreferences->Save(false);
}

bool ORVShaderEditorWindow::ReadShowSplash() const
{
    return CGUIController::GetInstance()->GetShowSplash(Title);
}

void ORVShaderEditorWindow::WriteShowSplash(bool bShow)
{
    CGUIController::GetInstance()->SetShowSplash(Title, bShow);
}

void ORVShaderEditorWindow::ShowAboutBox(bool bFromMenu)
{
    const bool bShowAtStartup = ReadShowSplash();
    if (!bFromMenu && !bShowAtStartup)
        return;
    CAboutBox Box(this, Title, QString::fromLatin1(kSplashPicture), bShowAtStartup);
    connect(&Box, &CAboutBox::ShowAtStartupChanged, this, &ORVShaderEditorWindow::WriteShowSplash);
    Box.exec();
}

QMessageBox::StandardButton ORVShaderEditorWindow::AskSaveChanges()
{
    QMessageBox Box;
    // The editor brings the tab it asks about forward; the title names it, beside the fixed texts.
    const QString Document = m_pEditor ? m_pEditor->GetCurrentDocumentName() : QString();
    Box.setWindowTitle(Document.isEmpty() ? QString(Title) : Document + QStringLiteral(" - ") + Title);
    Box.setText(GetUIString(kTextModified));
    Box.setInformativeText(GetUIString(kTextSaveChanges));
    Box.setStandardButtons(QMessageBox::Save | QMessageBox::Discard | QMessageBox::Cancel);
    Box.setDefaultButton(QMessageBox::Save);
    Box.setIcon(QMessageBox::Question);
    return QMessageBox::StandardButton(Box.exec());
}

int ORVShaderEditorWindow::ShowPrintDialog(QPrinter* pPrinter, bool bHasSelection)
{
    QPrintDialog Dialog(pPrinter, this);
    Dialog.setWindowTitle(GetUIString(kTextPrintShader));
    if (bHasSelection)
        Dialog.setOption(QAbstractPrintDialog::PrintSelection, true);
    return Dialog.exec();
}

bool ORVShaderEditorWindow::GetSaveFileName(EShaderDocType eType, CORVTString& Path)
{
    CDocTypeCatalogue& Types = Catalogue();
    const int iRow = Types.FindFormatRow(eType);
    // The row's filter is preselected; the one the user leaves selected becomes the row's filter,
    // so the next Save As of this kind of document starts with it.
    QString Selected = Types.GetRowFilter(iRow);
    const QString Chosen = QFileDialog::getSaveFileName(this, GetUIString(kTextSaveAs), LastDirectory(),
                                                        Types.GetCompleteFilter(), iRow < 0 ? nullptr : &Selected);
    if (Chosen.isEmpty())
        return false;
    if (iRow >= 0 && !Selected.isEmpty())
        Types.SetRowFilter(iRow, Selected);
    SetLastDirectory(QFileInfo(Chosen).absolutePath());
    Path = ToModel(QDir::toNativeSeparators(Chosen));
    return true;
}

bool ORVShaderEditorWindow::GetOpenFileName(CORVTString& Path)
{
    const QString Chosen = QFileDialog::getOpenFileName(this, GetUIString(kTextOpenFile), LastDirectory(),
                                                        Catalogue().GetCompleteFilter());
    if (Chosen.isEmpty())
        return false;
    SetLastDirectory(QFileInfo(Chosen).absolutePath());
    Path = ToModel(QDir::toNativeSeparators(Chosen));
    return true;
}

void ORVShaderEditorWindow::ShowFileError(const CORVTString& Path, const CORVTString& Message)
{
    // The message names the file already.
    Q_UNUSED(Path);
    QMessageBox Box;
    Box.setWindowTitle(Title);
    Box.setText(GetUIString(kTextIOError));
    Box.setInformativeText(QString::fromLocal8Bit(Message.c_str(), qsizetype(Message.size())));
    Box.setIcon(QMessageBox::Critical);
    Box.exec();
}

QString ORVShaderEditorWindow::LastDirectory() const
{
    return FromModel(CGUIController::GetInstance()->GetGeneralSettings().LastDirectory);
}

void ORVShaderEditorWindow::SetLastDirectory(const QString& Folder)
{
    CGUIController* pGUI = CGUIController::GetInstance();
    Settings::SGeneral General = pGUI->GetGeneralSettings();
    General.LastDirectory = ToModel(QDir::toNativeSeparators(Folder));
    pGUI->SetGeneralSettings(General, Settings::eGeneralLastDirectory);
}

void ORVShaderEditorWindow::StoreSession()
{
    CGUIController* pGUI = CGUIController::GetInstance();
    CORVTArray<CORVTString> OpenFiles;
    if (pGUI->GetGeneralSettings().bOpenLastTabs)
        m_pEditor->GetOpenFiles(OpenFiles);
    pGUI->StoreLastOpenTabs(OpenFiles);
}

void ORVShaderEditorWindow::closeEvent(QCloseEvent* pEvent)
{
    CGUIController* pGUI = CGUIController::GetInstance();
    if (m_bEnding)
    {
        // Everything was kept already; an ending asks nothing.
        pEvent->accept();
        return;
    }
    // The session is stored once the user has confirmed and before any tab closes (CloseAllConfirmed);
    // a cancelled close leaves the stored session and every tab as they were.
    m_bClosingWindow = true;
    const bool bClosed = m_pEditor->OnCloseAllTabs();
    m_bClosingWindow = false;
    if (!bClosed)
    {
        pEvent->ignore();
        return;
    }
    pGUI->SaveWindowState(this);
    pEvent->accept();
}

void ORVShaderEditorWindow::dragEnterEvent(QDragEnterEvent* pEvent)
{
    if (pEvent->mimeData()->hasFormat(QStringLiteral("text/uri-list")))
        pEvent->acceptProposedAction();
    else
        pEvent->ignore();
}

void ORVShaderEditorWindow::dropEvent(QDropEvent* pEvent)
{
    const QList<QUrl> Urls = pEvent->mimeData()->urls();
    for (const QUrl& Url : Urls)
    {
        const QString Path = Url.toLocalFile();
        if (!Path.isEmpty())
            OpenInEditor(Path);
    }
    pEvent->acceptProposedAction();
}

void ORVShaderEditorWindow::GuardDocumentShortcuts()
{
    // Only the edit panels take these keys; elsewhere the key does what the focused widget does
    // with it (Tab moves on in the find bar, Del and Ctrl+A act on a read-only view's own text).
    m_pDocumentShortcuts = new CDocumentShortcuts(
        [](const QWidget* pWidget) { return qobject_cast<const CShaderEditPanel*>(pWidget) != nullptr; }, this);
    Ui::ORVShaderEditorWindow& Ui = *m_pUi;
    for (QAction* pAction : {Ui.actionDelete, Ui.actionOutdent_Selection, Ui.actionIndent_Selection,
                             Ui.actionComment_Selection, Ui.actionUncomment_Selection, Ui.actionSelect_All,
                             Ui.actionUndo, Ui.actionRedo, Ui.actionCut, Ui.actionPaste})
        m_pDocumentShortcuts->AddAction(pAction);
    // A Unix text edit binds Ctrl+K and Ctrl+U to deleting parts of the line; in a document they
    // comment and uncomment, as the menu says.
    m_pDocumentShortcuts->AddAction(Ui.actionComment_Selection, true);
    m_pDocumentShortcuts->AddAction(Ui.actionUncomment_Selection, true);
}

void ORVShaderEditorWindow::StartRecovery()
{
    m_pHandOffNotice = new CWindowNotice(this, QStringLiteral("HandOffNotice"),
                                         tr("%n file(s) that other starts of the editor handed over could not be "
                                            "opened: they do not exist or are no readable files."));
    m_pStartupNotice =
        new CWindowNotice(this, QStringLiteral("StartupNotice"), tr("ORVShaderEditor started with a problem."));
    m_pRecoveryNotice = new CWindowNotice(this, QStringLiteral("RecoveryNotice"),
                                          tr("Copies of unsaved documents could not be written, so a crash now would "
                                             "lose their changes. Save your documents."));

    m_pRecoveryStore = std::make_unique<CRecoveryStore>();
    if (m_pRecoveryStore->Open(m_RecoveryError))
    {
        m_pRecoveryWriter = new CRecoveryWriter(m_pEditor, m_pRecoveryStore.get(), this);
        connect(m_pRecoveryWriter, &CRecoveryWriter::WriteFailed, m_pRecoveryNotice, &CWindowNotice::Report);
    }
    else
        qCWarning(lcWindow) << "no recovery copies:" << m_RecoveryError;

    // Logout, shutdown and kill end the editor through the event loop, never in the middle of an edit.
    m_pSignals = new CSignalBridge(CSignalBridge::TerminationSignals(), this);
    connect(m_pSignals, &CSignalBridge::Received, this, &ORVShaderEditorWindow::OnEndRequested);
    if (auto* pApp = qobject_cast<QGuiApplication*>(QCoreApplication::instance()))
    {
        connect(pApp, &QGuiApplication::commitDataRequest, this, [this](QSessionManager&) { OnEndRequested(0); });
        connect(pApp, &QGuiApplication::saveStateRequest, this, [this](QSessionManager&) {
            QString Error;
            if (m_pRecoveryWriter && !m_pRecoveryWriter->Flush(Error))
                m_pRecoveryNotice->Report(Error);
        });
    }
}

void ORVShaderEditorWindow::RunStartupChecks()
{
    const QString SettingsNotice = Settings::TakeStartupNotice();
    if (!SettingsNotice.isEmpty())
        m_pStartupNotice->Report(SettingsNotice);
    if (auto* pApp = qobject_cast<CSingleApplication*>(QCoreApplication::instance()))
        if (!pApp->GuardUnavailableReason().isEmpty())
            m_pStartupNotice->Report(tr("Another start of the editor opens a second window instead of handing its "
                                        "file to this one: %1.")
                                         .arg(pApp->GuardUnavailableReason()));
    if (!m_RecoveryError.isEmpty())
        m_pStartupNotice->Report(tr("Unsaved changes cannot be kept for recovery: %1.").arg(m_RecoveryError));
    OfferRecovery();
}

void ORVShaderEditorWindow::OfferRecovery()
{
    if (!m_pRecoveryWriter || m_bEnding)
        return;
    const QList<SRecoveredDocument> Documents = m_pRecoveryStore->ClaimOrphans();
    if (Documents.isEmpty())
        return;
    CRecoveryDialog Dialog(Documents, this);
    Dialog.exec();
    if (m_bEnding)
    {
        m_pRecoveryStore->ReleaseOrphans();
        return;
    }
    switch (Dialog.Choice())
    {
    case CRecoveryDialog::eRestore:
    {
        const int iRestored = m_pRecoveryWriter->Restore(Documents);
        qCInfo(lcWindow).noquote() << QStringLiteral("restored %1 document(s)").arg(iRestored);
        // The old copies go only once the restored documents have copies of their own.
        QString Error;
        if (m_pRecoveryWriter->Flush(Error))
            m_pRecoveryStore->DiscardOrphans();
        else
            m_pRecoveryStore->ReleaseOrphans();
        break;
    }
    case CRecoveryDialog::eDiscard:
        m_pRecoveryStore->DiscardOrphans();
        qCInfo(lcWindow) << "recovery copies discarded";
        break;
    case CRecoveryDialog::eLater:
        m_pRecoveryStore->ReleaseOrphans();
        break;
    }
}

void ORVShaderEditorWindow::OnEndRequested(int iSignal)
{
    qCInfo(lcWindow) << "asked to end"
                     << (iSignal ? QStringLiteral("by signal %1").arg(iSignal)
                                 : QStringLiteral("by the session manager"));
    EndWithoutPrompts();
}

void ORVShaderEditorWindow::EndWithoutPrompts()
{
    if (m_bEnding)
        return;
    m_bEnding = true;
    if (m_pRecoveryWriter)
    {
        QString Error;
        if (!m_pRecoveryWriter->Flush(Error))
            qCWarning(lcWindow) << "recovery copies not written at the end:" << Error;
        // The tabs that go with the window keep their copies for the next start.
        m_pRecoveryWriter->Freeze();
    }
    StoreSession();
    CGUIController::GetInstance()->SaveWindowState(this);
    // A modal dialog runs a loop of its own, and code after it may start another: the timer ends
    // each loop that runs from now on, the application's last. The compilers stop and the temporary
    // folder goes as the controllers are taken down after the loop.
    auto* pQuit = new QTimer(QCoreApplication::instance());
    connect(pQuit, &QTimer::timeout, [] { QCoreApplication::exit(0); });
    pQuit->start(0);
    QCoreApplication::exit(0);
}
