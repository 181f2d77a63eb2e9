/*
 * Runs a tabbed editor for shader documents: a tab page wraps one CShaderEditPanel, and the edit
 * commands look up the current panel and do nothing when there is none. Opening goes through
 * OnOpenFile and CreateTab and then registers the panel with m_pFiles; saving funnels through
 * WriteTab, and closing ends in RemoveTab. Dialogs are left to the delegate, which may be null,
 * while compile requests and panel changes go by signal to the CShaderEditController singleton.
 * The tab title is shared state: its suffixes record "modified" and "deleted", and several methods
 * read them back, so their text and order must stay in step.
 */
#include "editor/shadereditor.h"

#include <QDir>
#include <QFileInfo>
#include <QMouseEvent>
#include <QPrinter>
#include <QRegularExpression>
#include <QTabBar>
#include <QTabWidget>
#include <QTextBlock>
#include <QTimer>
#include <QVBoxLayout>

#include "compile/commandrunner.h"
#include "compile/shadereditcontroller.h"
#include "core/wholefile.h"
#include "editor/closealldialog.h"
#include "editor/documentfiles.h"
#include "editor/findquery.h"
#include "editor/shadereditordelegate.h"
#include "editor/shadereditpanel.h"

namespace
{
// The pause after the last cursor movement before the word at the cursor is looked up in the whole
// document.
constexpr int CursorMatchDelayMs = 100;
// Goes last in a title, after DeletedMark when both apply. The code that adds, detects and strips
// it relies on that position.
const QString ModifiedMark = QStringLiteral(" *");
// OnNewFile's two patterns spell this text out again, so a change here has to be made there too.
const QString UntitledTitle = QStringLiteral("New File");
const QString DeletedMark = QStringLiteral(" (deleted)");

// Asks the controller on each use instead of keeping a copy in the editor, so a changed setting
// takes effect with the next command.
const Settings::SEditor& EditorSettings()
{
    return CShaderEditController::GetInstance()->GetEditorSettings();
}

// Filenames are held in the local 8-bit encoding and must be decoded before Qt's path functions
// see them. An empty filename gives an empty title, so untitled tabs need another source for
// theirs.
QString FileTitle(const CORVTString& Filename)
{
    return QFileInfo(QString::fromLocal8Bit(Filename.c_str())).fileName();
}

// The indentation unit of the indent commands: TabSpaceSize spaces or one tab.
QString IndentUnit(const Settings::SEditor& Editor)
{
    // A negative TabSpaceSize counts as zero, which makes the unit an empty string.
    if (Editor.bTreatTabAsSpace)
        return QString(std::max(0, Editor.TabSpaceSize), QLatin1Char(' '));
    return QStringLiteral("\t");
}

// Reads single characters because QTextDocument::characterAt answers a position outside the
// document with a null character. A comparison near the end of the text therefore just fails to
// match.
QString TextAt(const QTextDocument* pDocument, int iPosition, int iCount)
{
    QString Text;
    for (int i = 0; i < iCount; ++i)
        Text.append(pDocument->characterAt(iPosition + i));
    return Text;
}

// Runs Edit on the start of every line the selection [iStart, iEnd) touches, from the line of
// iStart on. Edit returns how much it changed the length of its line, which moves the end. A
// selection that ends at the very start of a line leaves that line alone.
template <typename TEdit>
void ForEachSelectedLine(QTextCursor& Cursor, int iStart, int iEnd, TEdit Edit)
{
    // For example, two lines of 10 characters start at 0 and 11. With a selection of [0, 12) and
    // an edit that inserts 2, the end becomes 14 and the second line, now at 13, is edited too.
    // With [0, 11) the end becomes 13, so the loop stops before the second line.
    QTextBlock Block = Cursor.document()->findBlock(iStart);
    while (Block.isValid())
    {
        Cursor.setPosition(Block.position());
        iEnd += Edit(Cursor, Block);
        // The next block is taken from the cursor after the edit, so its position already includes
        // the change in length and can be compared with the moved iEnd.
        Block = Cursor.block().next();
        if (!Block.isValid() || Block.position() >= iEnd)
            break;
    }
}
} // namespace

// The widgets, the timer and m_pFiles get this editor as their direct or indirect Qt parent, so
// they are destroyed with it. The delegate is only stored, and later uses in this class test it
// for null.
CShaderEditor::CShaderEditor(IShaderEditorDelegate* pDelegate, QWidget* pParent)
    : QWidget(pParent), m_pDelegate(pDelegate), m_pCursorMatchTimer(nullptr), m_pTabWidget(nullptr), m_pFiles(nullptr)
{
    m_pTabWidget = new QTabWidget(this);
    m_pTabWidget->setTabShape(QTabWidget::Rounded);
    m_pTabWidget->setDocumentMode(true);
    m_pTabWidget->setTabsClosable(true);
    // The tab bar receives its own mouse events, so the editor sees middle clicks on a tab through
    // eventFilter.
    m_pTabWidget->tabBar()->installEventFilter(this);
    QVBoxLayout* pLayout = new QVBoxLayout(this);
    pLayout->setContentsMargins(0, 0, 0, 0);
    pLayout->setSpacing(0);
    pLayout->addWidget(m_pTabWidget);

    CShaderEditController* pController = CShaderEditController::GetInstance();
    connect(m_pTabWidget, &QTabWidget::tabCloseRequested, this, &CShaderEditor::OnCloseTabRequest);
    connect(m_pTabWidget, &QTabWidget::currentChanged, this, &CShaderEditor::OnPanelChanged);
    // PanelChanged has two overloads, one carrying the identifier and one the panel pointer. The
    // controller is given the identifier.
    connect(this, qOverload<const CORVTHash&>(&CShaderEditor::PanelChanged), pController,
            &CShaderEditController::OnPanelChanged);
    connect(this, &CShaderEditor::StateChanged, pController, &CShaderEditController::OnEditorStateChanged);
    setObjectName(QStringLiteral("ShaderEditor"));

    m_pCursorMatchTimer = new QTimer(this);
    // Single-shot, so one pause in cursor movement triggers one search;
    // OnPanelCursorPositionChanged starts it again.
    m_pCursorMatchTimer->setSingleShot(true);
    connect(pController, &CShaderEditController::EditorSettingsChanged, this, &CShaderEditor::OnEditorSettingsChanged);
    connect(m_pCursorMatchTimer, &QTimer::timeout, this, &CShaderEditor::OnHighlightCursorMatches);

    m_pFiles = new CDocumentFiles(pDelegate, this);
    connect(m_pFiles, &CDocumentFiles::TitleChanged, this, &CShaderEditor::OnDiskStateChanged);
}

CShaderEditor::~CShaderEditor() = default;

// Returns null for an index outside the tabs, including the -1 that QTabWidget reports when it is
// empty. Callers rely on this instead of checking the range themselves. The panel is found by the
// object name that CreateTab gives it.
CShaderEditPanel* CShaderEditor::GetPanel(int iIndex) const
{
    QWidget* pPage = m_pTabWidget->widget(iIndex);
    return pPage ? pPage->findChild<CShaderEditPanel*>(QStringLiteral("EditPanel")) : nullptr;
}

CShaderEditPanel* CShaderEditor::GetCurrentPanel() const
{
    return GetPanel(m_pTabWidget->currentIndex());
}

// Compares addresses only, so slots can pass sender() without a cast. It gives -1 for a panel
// whose tab has been removed but which is still waiting for its deferred deletion.
int CShaderEditor::IndexOfPanel(const QObject* pPanel) const
{
    for (int i = 0; i < m_pTabWidget->count(); ++i)
        if (GetPanel(i) == pPanel)
            return i;
    return -1;
}

void CShaderEditor::GetOpenFiles(CORVTArray<CORVTString>& Files) const
{
    // The list is replaced, not extended. Files come in tab order, and untitled documents are left
    // out because they have no path.
    Files = CORVTArray<CORVTString>();
    for (int i = 0; i < m_pTabWidget->count(); ++i)
    {
        const CShaderEditPanel* pPanel = GetPanel(i);
        if (pPanel && !pPanel->GetFilename().empty())
            Files.Append(pPanel->GetFilename());
    }
}

// A null pText means a new, empty document: the contents step is skipped, and bReadOnly then has
// no effect. With a pText, an empty file still goes through SetContents.
CShaderEditPanel* CShaderEditor::CreateTab(const QString& Title, const QByteArray* pText, const CORVTString& Filename,
                                           EShaderDocType eType, bool bReadOnly)
{
    // Noted before the tab is added, because only the step from no tabs to one reports state 2.
    // RemoveTab reports state 1 when the last tab goes.
    const bool bWasEmpty = m_pTabWidget->count() == 0;

    QWidget* pPage = new QWidget;
    QVBoxLayout* pLayout = new QVBoxLayout(pPage);
    pLayout->setContentsMargins(0, 0, 0, 0);
    pLayout->setSpacing(0);
    CShaderEditPanel* pPanel = new CShaderEditPanel(nullptr, Filename, pText ? pText->constData() : nullptr, eType);
    pPanel->setObjectName(QStringLiteral("EditPanel"));
    pLayout->addWidget(pPanel);
    // Connected before the panel gets its text or its tab. Signals that arrive before addTab find
    // no index in IndexOfPanel, and the slots that need one return.
    ConnectPanel(pPanel);

    const int iIndex = m_pTabWidget->addTab(pPage, Title);
    m_pTabWidget->setTabToolTip(iIndex, QString::fromLocal8Bit(Filename.c_str()));
    m_pTabWidget->setCurrentIndex(iIndex);

    if (pText)
    {
        // Read-only before the text goes in: a display copy is never compiled.
        pPanel->setReadOnly(bReadOnly);
        // Filled after the tab exists, so a modification signal caused by loading can find the tab
        // whose title it concerns.
        pPanel->SetContents(*pText);
        pPanel->MoveCursorToStart();
    }
    pPanel->setFocus();
    if (bWasEmpty)
        emit StateChanged(2);
    return pPanel;
}

// Qt drops these connections when either end is destroyed, so RemoveTab has nothing to disconnect.
// Until the deferred deletion runs, a removed panel can still signal, which is why the slots using
// sender() check the index.
void CShaderEditor::ConnectPanel(CShaderEditPanel* pPanel)
{
    CShaderEditController* pController = CShaderEditController::GetInstance();
    connect(pPanel, &QPlainTextEdit::modificationChanged, this, &CShaderEditor::OnPanelContentChanged);
    connect(pPanel, &CShaderEditPanel::FilenameChanged, this, &CShaderEditor::OnPanelFilenameChanged);
    connect(pPanel, &QPlainTextEdit::cursorPositionChanged, this,
            qOverload<>(&CShaderEditor::OnPanelCursorPositionChanged));
    // Bound to the document the panel has at this moment. If the panel were given another
    // QTextDocument, this connection would not follow it.
    connect(pPanel->document(), &QTextDocument::cursorPositionChanged, this,
            qOverload<const QTextCursor&>(&CShaderEditor::OnPanelCursorPositionChanged));
    connect(pPanel, &CShaderEditPanel::OutdentSelection, this, &CShaderEditor::OnOutdentSelection);
    connect(pPanel, &CShaderEditPanel::RecompileContents, pController,
            qOverload<const CORVTHash&, const QString&, EShaderDocType, ECompileInvocationType>(
                &CShaderEditController::OnCompilePanel));
    connect(pPanel, &CShaderEditPanel::CancelCompile, pController, &CShaderEditController::OnCancelCompile);
    // This one runs the other way, from the controller to every connected panel.
    connect(pController, &CShaderEditController::CompileCycleCountChanged, pPanel,
            &CShaderEditPanel::OnCompileCycleCountChanged);
}

void CShaderEditor::OnNewFile(EShaderDocType eType)
{
    // Numbered after the last untitled tab, so closing one in the middle leaves its number unused.
    static const QRegularExpression Untitled(QStringLiteral("New File.*"));
    // Neither pattern is anchored, so a title that carries the modified mark still counts: "New
    // File (2) *" yields 2.
    static const QRegularExpression Numbered(QStringLiteral("New File \\((\\d+)\\)"));
    int iNumber = 0;
    for (int i = 0; i < m_pTabWidget->count(); ++i)
    {
        const QString Text = m_pTabWidget->tabText(i);
        if (!Untitled.match(Text).hasMatch())
            continue;
        // A plain "New File" counts as number 0, so its successor is 1. With tabs "New File" and
        // "New File (3)" the loop ends at 4 and the new title is "New File (4)"; with no untitled
        // tab it stays 0 and the title has no number.
        iNumber = 1;
        const QRegularExpressionMatch Match = Numbered.match(Text);
        if (Match.hasMatch())
            iNumber = Match.captured(1).toInt() + 1;
    }
    QString Title = UntitledTitle;
    if (iNumber > 0)
        Title += QStringLiteral(" (%1)").arg(iNumber);
    CreateTab(Title, nullptr, CORVTString(), eType);
}

// Cancelling the file dialog, or having no delegate to show it, returns true. False is kept for a
// file that could not be read.
bool CShaderEditor::OnOpenFile()
{
    CORVTString Path;
    if (!m_pDelegate || !m_pDelegate->GetOpenFileName(Path))
        return true;
    return OnOpenFile(QString::fromLocal8Bit(Path.c_str()));
}

bool CShaderEditor::OnOpenFile(const QString& FilePath)
{
    // Tabs are keyed by the absolute path, so a file named relative to the working folder is
    // recognised when it is opened again and can be reopened from the stored session.
    const QString Absolute = FilePath.isEmpty() ? FilePath : QFileInfo(FilePath).absoluteFilePath();
    // Native separators are part of the key, so the same file named with forward or backward
    // slashes on Windows finds the same tab.
    const QByteArray KeyBytes = QDir::toNativeSeparators(Absolute).toLocal8Bit();
    const CORVTString Key(KeyBytes.constData(), uint32_t(KeyBytes.size()));

    for (int i = 0; i < m_pTabWidget->count(); ++i)
    {
        const CShaderEditPanel* pPanel = GetPanel(i);
        if (pPanel && pPanel->GetFilename() == Key)
        {
            // The tab is only brought to the front. The file is not read again, so unsaved edits
            // in it survive.
            m_pTabWidget->setCurrentIndex(i);
            return true;
        }
    }

    const QString Path = QString::fromLocal8Bit(Key.c_str());
    QByteArray Text;
    QString Error;
    // Read before any tab is created, so a failure leaves the tabs as they were.
    if (!ReadFileBytes(Path, Text, Error))
    {
        if (m_pDelegate)
        {
            const QByteArray Message = Error.toLocal8Bit();
            m_pDelegate->ShowFileError(Key, CORVTString(Message.constData(), uint32_t(Message.size())));
        }
        return false;
    }
    // Copies that a save killed half-way left beside the file are of no use to anybody.
    RemoveStaleSaveCopies(Path);

    // A line too long to lay out would freeze the window: such a file is shown as a display copy.
    LongLines::SDisplayCopy Copy;
    const bool bDisplayCopy = CDocumentFiles::NeedsDisplayCopy(Text, Copy);
    CShaderEditPanel* pPanel =
        CreateTab(FileTitle(Key), bDisplayCopy ? &Copy.Bytes : &Text, Key, eDocDetect, bDisplayCopy);
    // The file's own bytes are registered even when the tab shows a display copy, whose text
    // differs from them.
    m_pFiles->Opened(pPanel, Path, Text, bDisplayCopy ? &Copy : nullptr);
    emit FileOpened(QString::fromLocal8Bit(Key.c_str()));
    return true;
}

// Writes the panel's text to Path and records the write, but changes neither the modified flag nor
// the filename. SaveTab and SaveTabAs do that after eSaved, so a failed or cancelled save leaves
// the document's state alone.
CShaderEditor::ESaveResult CShaderEditor::WriteTab(CShaderEditPanel* pPanel, const CORVTString& Path)
{
    const QString Target = QString::fromLocal8Bit(Path.c_str());
    switch (m_pFiles->CheckSave(pPanel, Target))
    {
    case CDocumentFiles::eSaveAllowed:
        break;
    case CDocumentFiles::eSaveCancelled:
        return eSaveCancelled;
    // Reported as a failure without calling ShowFileError here, whereas a write error below does
    // call it.
    case CDocumentFiles::eSaveRefused:
        return eSaveFailed;
    }
    // Fetched once, so the bytes recorded in m_pFiles are exactly those written.
    const QByteArray Contents = pPanel->GetContents();
    QString Error;
    if (!WriteFileAtomically(Target, Contents, Error))
    {
        if (m_pDelegate)
        {
            const QByteArray Message = Error.toLocal8Bit();
            m_pDelegate->ShowFileError(Path, CORVTString(Message.constData(), uint32_t(Message.size())));
        }
        return eSaveFailed;
    }
    // Recorded at once, so the watcher's news of this very write is recognised as ours.
    m_pFiles->Saved(pPanel, Target, Contents);
    return eSaved;
}

// An index without a panel counts as saved, since there is nothing to lose. An untitled document
// is sent to SaveTabAs, so even a plain save can come back as cancelled.
CShaderEditor::ESaveResult CShaderEditor::SaveTab(int iIndex)
{
    CShaderEditPanel* pPanel = GetPanel(iIndex);
    if (!pPanel)
        return eSaved;
    if (pPanel->GetFilename().empty())
        return SaveTabAs(iIndex);
    const ESaveResult eResult = WriteTab(pPanel, pPanel->GetFilename());
    if (eResult != eSaved)
        return eResult;
    pPanel->ClearModified();
    return eSaved;
}

// Without a delegate nobody can supply a path, which is treated like a cancelled dialog. The panel
// keeps its old filename unless the write succeeds.
CShaderEditor::ESaveResult CShaderEditor::SaveTabAs(int iIndex)
{
    CShaderEditPanel* pPanel = GetPanel(iIndex);
    if (!pPanel)
        return eSaved;
    CORVTString Path;
    if (!m_pDelegate || !m_pDelegate->GetSaveFileName(pPanel->GetDocumentType(), Path))
        return eSaveCancelled;
    const ESaveResult eResult = WriteTab(pPanel, Path);
    if (eResult != eSaved)
        return eResult;
    // Cleared before the filename changes, because OnPanelFilenameChanged asks IsModified when it
    // builds the new title.
    pPanel->ClearModified();
    pPanel->SetFilename(Path);
    return eSaved;
}

// A cancelled save returns true, as it is the user's choice and not an error. The caller cannot
// tell from the result that the file was written.
bool CShaderEditor::OnSaveCurrentTab()
{
    return SaveTab(m_pTabWidget->currentIndex()) != eSaveFailed;
}

bool CShaderEditor::OnSaveCurrentTabAs()
{
    return SaveTabAs(m_pTabWidget->currentIndex()) != eSaveFailed;
}

// Visits every tab, unmodified ones included, and goes on after a failure so that one bad file
// does not keep the others from being saved. A cancelled dialog does not make the result false.
bool CShaderEditor::OnSaveAllTabs()
{
    bool bAllSaved = true;
    for (int i = 0; i < m_pTabWidget->count(); ++i)
    {
        // A display copy holds nothing to save, and writing it is refused anyway.
        if (m_pFiles->IsDisplayCopy(GetPanel(i)))
            continue;
        if (SaveTab(i) == eSaveFailed)
            bAllSaved = false;
    }
    return bAllSaved;
}

// Returns true only when the tab was removed. An unmodified document closes without a question.
bool CShaderEditor::CloseTab(int iIndex)
{
    CShaderEditPanel* pPanel = GetPanel(iIndex);
    if (!pPanel)
        return false;
    if (pPanel->IsModified())
    {
        // The prompt does not name the document, so the tab it asks about is shown first.
        m_pTabWidget->setCurrentIndex(iIndex);
        // Without a delegate the answer is taken as Cancel, so modified text is not dropped
        // unasked.
        const QMessageBox::StandardButton eButton = m_pDelegate ? m_pDelegate->AskSaveChanges() : QMessageBox::Cancel;
        if (eButton == QMessageBox::Save)
        {
            // A document whose save failed or whose save dialog was cancelled stays open, so
            // the edits are not lost with the tab.
            if (SaveTab(iIndex) != eSaved)
                return false;
        }
        else if (eButton != QMessageBox::Discard)
            return false;
    }
    RemoveTab(iIndex);
    return true;
}

// Removes the tab without asking about unsaved changes; CloseTab and OnCloseAllTabs settle that
// first. The bookkeeping for files and compiles runs while the panel still exists and can give its
// identifier.
void CShaderEditor::RemoveTab(int iIndex)
{
    CShaderEditPanel* pPanel = GetPanel(iIndex);
    if (!pPanel)
        return;
    m_pFiles->Closed(pPanel);
    // Nothing of the document's compiles outlives its tab: no pending request, no result kept.
    pPanel->StopBackgroundCompile();
    CShaderEditController::GetInstance()->OnPanelClosed(pPanel->GetPanelID());
    // Fetched before removeTab, after which the same index would name the next page or none.
    QWidget* pPage = m_pTabWidget->widget(iIndex);
    // QTabWidget only detaches the page and does not delete it. Removing the current tab also
    // makes a neighbour current, which runs OnPanelChanged for it.
    m_pTabWidget->removeTab(iIndex);
    // Deletion waits for the event loop, since this can run inside a signal or event that still
    // uses the panel or the tab bar.
    pPage->deleteLater();
    if (m_pTabWidget->count() == 0)
    {
        // A search still pending would have no panel left to work on.
        m_pCursorMatchTimer->stop();
        emit StateChanged(1);
    }
    else if (CShaderEditPanel* pCurrent = GetCurrentPanel())
        pCurrent->setFocus();
}

void CShaderEditor::OnCloseTabRequest(int iIndex)
{
    CloseTab(iIndex);
}

void CShaderEditor::OnCloseCurrentTab()
{
    CloseTab(m_pTabWidget->currentIndex());
}

bool CShaderEditor::OnCloseAllTabs()
{
    // One question for all modified documents, before anything closes: Cancel, or a save that
    // fails, leaves every tab as it was.
    QList<int> Modified;
    // Runs parallel to Modified: row n of the dialog describes the tab at Modified[n]. Both lists
    // must therefore be appended to together.
    QList<CCloseAllDialog::SDocument> Documents;
    for (int i = 0; i < m_pTabWidget->count(); ++i)
    {
        const CShaderEditPanel* pPanel = GetPanel(i);
        if (!pPanel || !pPanel->IsModified())
            continue;
        Modified.append(i);
        const QString Path = QString::fromLocal8Bit(pPanel->GetFilename().c_str());
        QString Name = m_pTabWidget->tabText(i);
        // The dialog lists modified documents only, so the mark would say nothing there. A deleted
        // mark stays in the name.
        if (Name.endsWith(ModifiedMark))
            Name.chop(ModifiedMark.size());
        Documents.append({Name, Path.isEmpty() ? QString() : QDir::toNativeSeparators(QFileInfo(Path).absolutePath())});
    }
    if (!Modified.isEmpty())
    {
        CCloseAllDialog Dialog(Documents, window());
        const int iResult = Dialog.exec();
        if (iResult != CCloseAllDialog::eSaveSelected && iResult != CCloseAllDialog::eDontSave)
            return false;
        if (iResult == CCloseAllDialog::eSaveSelected)
        {
            for (const int iRow : Dialog.SelectedRows())
            {
                // Maps a dialog row to its tab: with modified tabs 1 and 4, row 1 means tab 4. The
                // stored indices hold during the loop because saving closes no tab.
                const int iIndex = Modified[iRow];
                // A cancelled save dialog stops the closing just as a failed write does. Documents
                // saved earlier in the loop stay saved, and all tabs remain open.
                if (SaveTab(iIndex) != eSaved)
                {
                    m_pTabWidget->setCurrentIndex(iIndex);
                    return false;
                }
            }
        }
    }
    // Emitted while all tabs are still open, so a receiver can still query GetOpenFiles. It also
    // fires when there were no tabs to close.
    emit CloseAllConfirmed();
    // Modified documents that were not selected for saving are discarded here without another
    // question.
    while (m_pTabWidget->count() > 0)
        RemoveTab(m_pTabWidget->count() - 1);
    return true;
}

QString CShaderEditor::GetCurrentDocumentName() const
{
    const int iIndex = m_pTabWidget->currentIndex();
    if (iIndex < 0)
        return QString();
    QString Name = m_pTabWidget->tabText(iIndex);
    // The marks come off in the reverse of the order in which they were added: "a.fx (deleted) *"
    // loses " *" first and then " (deleted)". Tested the other way round, the deleted mark would
    // not be at the end and would stay.
    if (Name.endsWith(ModifiedMark))
        Name.chop(ModifiedMark.size());
    if (Name.endsWith(DeletedMark))
        Name.chop(DeletedMark.size());
    return Name;
}

// Builds the whole title anew from the filename and both states, so it does not depend on what the
// tab showed before. Untitled tabs are skipped, because an empty filename would wipe their "New
// File" title.
void CShaderEditor::OnDiskStateChanged(CShaderEditPanel* pPanel)
{
    const int iIndex = IndexOfPanel(pPanel);
    if (iIndex < 0 || pPanel->GetFilename().empty())
        return;
    const QString Path = QString::fromLocal8Bit(pPanel->GetFilename().c_str());
    const bool bDeleted = m_pFiles->IsDeleted(pPanel);
    QString Title = FileTitle(pPanel->GetFilename());
    if (bDeleted)
        Title += DeletedMark;
    if (pPanel->IsModified())
        Title += ModifiedMark;
    m_pTabWidget->setTabText(iIndex, Title);
    const QString Tip = QDir::toNativeSeparators(Path);
    m_pTabWidget->setTabToolTip(iIndex, bDeleted ? tr("%1 (deleted from disk)").arg(Tip) : Tip);
}

// Returns whether a tab lies under the point, not whether it closed. The click counts as used even
// if the user cancels the save prompt.
bool CShaderEditor::CloseTabAt(const QPoint& GlobalPosition)
{
    QTabBar* pBar = m_pTabWidget->tabBar();
    const int iIndex = pBar->tabAt(pBar->mapFromGlobal(GlobalPosition));
    if (iIndex < 0)
        return false;
    CloseTab(iIndex);
    return true;
}

bool CShaderEditor::eventFilter(QObject* pWatched, QEvent* pEvent)
{
    if (pWatched == m_pTabWidget->tabBar() && pEvent->type() == QEvent::MouseButtonRelease)
    {
        const QMouseEvent* pMouse = static_cast<QMouseEvent*>(pEvent);
        // The tests run left to right, so CloseTabAt, which has the side effect, is reached only
        // for a middle click with the setting on.
        if (pMouse->button() == Qt::MiddleButton && EditorSettings().bCloseTabsMiddleMouse &&
            CloseTabAt(pMouse->globalPosition().toPoint()))
            return true;
    }
    return QWidget::eventFilter(pWatched, pEvent);
}

// Covers releases delivered to the editor widget itself. The position is mapped to the tab bar in
// the same way, so a release away from the tabs goes on to the base class.
void CShaderEditor::mouseReleaseEvent(QMouseEvent* pEvent)
{
    if (pEvent->button() == Qt::MiddleButton && EditorSettings().bCloseTabsMiddleMouse &&
        CloseTabAt(pEvent->globalPosition().toPoint()))
    {
        pEvent->accept();
        return;
    }
    QWidget::mouseReleaseEvent(pEvent);
}

// Works only as a slot, since sender() names the panel. That panel need not be in the current tab,
// for instance during OnSaveAllTabs.
void CShaderEditor::OnPanelContentChanged(bool bState)
{
    const int iIndex = IndexOfPanel(sender());
    if (iIndex < 0)
        return;
    // The mark is recognised as the suffix, so a file name with a "*" of its own stays intact.
    const QString Text = m_pTabWidget->tabText(iIndex);
    if (bState && !Text.endsWith(ModifiedMark))
        m_pTabWidget->setTabText(iIndex, Text + ModifiedMark);
    else if (!bState && Text.endsWith(ModifiedMark))
        m_pTabWidget->setTabText(iIndex, Text.left(Text.size() - ModifiedMark.size()));
}

// The title is rebuilt from the new name, so a "New File (n)" title or a deleted mark disappears.
// The modified mark is added back from the panel's state.
void CShaderEditor::OnPanelFilenameChanged(const QString& Filename)
{
    const int iIndex = IndexOfPanel(sender());
    if (iIndex < 0)
        return;
    QString Title = QFileInfo(Filename).fileName();
    const CShaderEditPanel* pPanel = GetPanel(iIndex);
    if (pPanel->IsModified())
        Title += ModifiedMark;
    m_pTabWidget->setTabText(iIndex, Title);
    m_pTabWidget->setTabToolTip(iIndex, QDir::toNativeSeparators(Filename));
}

// Also runs with index -1 when the last tab goes, in which case there is no panel and nothing is
// emitted.
void CShaderEditor::OnPanelChanged(int iIndex)
{
    const CShaderEditPanel* pPanel = GetPanel(iIndex);
    if (!pPanel)
        return;
    emit PanelChanged(pPanel->GetPanelID());
    emit PanelChanged(pPanel);
    // The position display follows the tab.
    const QTextCursor Cursor = pPanel->textCursor();
    emit LineChanged(Cursor.blockNumber() + 1);
    emit ColChanged(Cursor.positionInBlock() + 1);
}

void CShaderEditor::OnPanelCursorPositionChanged()
{
    const CShaderEditPanel* pPanel = GetCurrentPanel();
    if (!pPanel)
        return;
    const QTextCursor Cursor = pPanel->textCursor();
    emit LineChanged(Cursor.blockNumber() + 1);
    emit ColChanged(Cursor.positionInBlock() + 1);
    // Each movement restarts the wait: moving the cursor every 50 ms keeps putting the search off
    // until 100 ms pass without a move. With the setting off, a search already scheduled is
    // dropped too.
    m_pCursorMatchTimer->stop();
    if (EditorSettings().bPerformCursorMatch)
        m_pCursorMatchTimer->start(CursorMatchDelayMs);
}

// Reports the cursor the document signal passes along, which Qt sends when an edit moves a cursor,
// instead of asking the current panel. It does not restart the match timer.
void CShaderEditor::OnPanelCursorPositionChanged(const QTextCursor& Cursor)
{
    emit LineChanged(Cursor.blockNumber() + 1);
    emit ColChanged(Cursor.positionInBlock() + 1);
}

// Empties one layer only, so the find results, which have a layer of their own, stay visible.
void CShaderEditor::ClearCursorMatches()
{
    if (CShaderEditPanel* pPanel = GetCurrentPanel())
        pPanel->SetExtraSelections(CShaderEditPanel::eLayerCursorMatches, {});
}

void CShaderEditor::OnHighlightCursorMatches()
{
    CShaderEditPanel* pPanel = GetCurrentPanel();
    if (!pPanel)
        return;
    const QTextCursor Cursor = pPanel->textCursor();
    // While text is selected the earlier matches are left as they are, neither cleared nor
    // renewed.
    if (Cursor.hasSelection())
        return;

    QTextCursor Word(Cursor);
    Word.movePosition(QTextCursor::StartOfWord);
    Word.movePosition(QTextCursor::EndOfWord, QTextCursor::KeepAnchor);
    // The end of the word found lies before the cursor, so the cursor is not touching that word
    // and no matches are shown.
    if (Word.position() < Cursor.position())
    {
        ClearCursorMatches();
        return;
    }
    // Not anchored, so one letter or underscore anywhere is enough: "uv2" is searched for, while
    // "42" or "+=" clears the matches.
    static const QRegularExpression Identifier(QStringLiteral("[a-zA-Z_]+"));
    const QString Text = Word.selectedText();
    if (!Identifier.match(Text).hasMatch())
    {
        ClearCursorMatches();
        return;
    }

    QTextCharFormat Format;
    Format.setBackground(QBrush(EditorSettings().CursorMatchColour));
    const CFindQuery Query(Text, false, true, true, false);
    pPanel->SetExtraSelections(CShaderEditPanel::eLayerCursorMatches, Query.AllMatches(pPanel->document(), Format));
}

// Turning an option off removes its highlights from the current panel at once. Turning one on
// draws nothing here; cursor matches appear after the next cursor movement.
void CShaderEditor::OnEditorSettingsChanged(const Settings::SEditor& Editor)
{
    if (!Editor.bPerformCursorMatch)
        ClearCursorMatches();
    if (!Editor.bHighlightFindResults)
        ClearFindResults();
}

// With highlighting off the call is ignored, and whatever the layer already holds is not touched.
void CShaderEditor::SetFindResults(const QList<QTextEdit::ExtraSelection>& Selections)
{
    CShaderEditPanel* pPanel = GetCurrentPanel();
    if (pPanel && EditorSettings().bHighlightFindResults)
        pPanel->SetExtraSelections(CShaderEditPanel::eLayerFindResults, Selections);
}

void CShaderEditor::ClearFindResults()
{
    if (CShaderEditPanel* pPanel = GetCurrentPanel())
        pPanel->SetExtraSelections(CShaderEditPanel::eLayerFindResults, {});
}

// Null when no tab is open, so callers must check before using it.
QPlainTextEdit* CShaderEditor::GetEditor()
{
    return GetCurrentPanel();
}

QTextCharFormat CShaderEditor::GetFindResultFormat()
{
    QTextCharFormat Format;
    Format.setBackground(QBrush(EditorSettings().FindResultColour));
    return Format;
}

QString CShaderEditor::GetSelectedText()
{
    const CShaderEditPanel* pPanel = GetCurrentPanel();
    if (!pPanel || !pPanel->textCursor().hasSelection())
        return QString();
    // Qt separates the lines of a multi-line selection with U+2029 instead of a newline, which
    // matters to callers that search or split the text.
    return pPanel->textCursor().selectedText();
}

void CShaderEditor::OnUndo()
{
    if (CShaderEditPanel* pPanel = GetCurrentPanel())
        pPanel->Undo();
}

void CShaderEditor::OnRedo()
{
    if (CShaderEditPanel* pPanel = GetCurrentPanel())
        pPanel->Redo();
}

void CShaderEditor::OnCut()
{
    if (CShaderEditPanel* pPanel = GetCurrentPanel())
        pPanel->cut();
}

void CShaderEditor::OnCopy()
{
    if (CShaderEditPanel* pPanel = GetCurrentPanel())
        pPanel->copy();
}

void CShaderEditor::OnPaste()
{
    if (CShaderEditPanel* pPanel = GetCurrentPanel())
        pPanel->paste();
}

// Without a selection nothing is removed, not even the character after the cursor. The removal
// goes through the document, so it can be undone.
void CShaderEditor::OnDelete()
{
    CShaderEditPanel* pPanel = GetCurrentPanel();
    if (!pPanel)
        return;
    QTextCursor Cursor = pPanel->textCursor();
    if (Cursor.hasSelection())
        Cursor.removeSelectedText();
}

void CShaderEditor::OnSelectAll()
{
    if (CShaderEditPanel* pPanel = GetCurrentPanel())
        pPanel->selectAll();
}

void CShaderEditor::OnPrint()
{
    CShaderEditPanel* pPanel = GetCurrentPanel();
    if (!pPanel || !m_pDelegate)
        return;
    QPrinter Printer;
    // The second argument tells the dialog whether there is a selection to offer. Any result other
    // than 1 prints nothing.
    if (m_pDelegate->ShowPrintDialog(&Printer, pPanel->textCursor().hasSelection()) == 1)
        pPanel->print(&Printer);
}

// A selection within one line is wrapped in a block comment, while one that spans lines gets "//"
// at column 0 of each touched line, even where it starts in mid-line.
void CShaderEditor::OnCommentSelection()
{
    CShaderEditPanel* pPanel = GetCurrentPanel();
    if (!pPanel || !pPanel->textCursor().hasSelection())
        return;
    QTextDocument* pDocument = pPanel->document();
    const int iStart = pPanel->textCursor().selectionStart();
    const int iEnd = pPanel->textCursor().selectionEnd();
    QTextCursor Edit(pPanel->textCursor());
    // The edit block makes all insertions one undo step. Each way out must call endEditBlock,
    // including the early return for a single line.
    Edit.beginEditBlock();
    if (pDocument->findBlock(iStart) == pDocument->findBlock(iEnd))
    {
        Edit.setPosition(iStart);
        Edit.insertText(QStringLiteral("/*"));
        Edit.setPosition(iEnd + 2);
        Edit.insertText(QStringLiteral("*/"));
        Edit.endEditBlock();
        // The selection takes in the markers, so uncommenting at once undoes the comment.
        QTextCursor Selection(pDocument);
        Selection.setPosition(iStart);
        Selection.setPosition(iEnd + 4, QTextCursor::KeepAnchor);
        pPanel->setTextCursor(Selection);
        return;
    }
    ForEachSelectedLine(Edit, iStart, iEnd, [](QTextCursor& Line, const QTextBlock&) {
        Line.insertText(QStringLiteral("//"));
        return 2;
    });
    Edit.endEditBlock();
}

// The counterpart of OnCommentSelection, choosing by the same one-line test. If no matching
// markers are found the text is left unchanged.
void CShaderEditor::OnUncommentSelection()
{
    CShaderEditPanel* pPanel = GetCurrentPanel();
    if (!pPanel || !pPanel->textCursor().hasSelection())
        return;
    QTextDocument* pDocument = pPanel->document();
    const int iStart = pPanel->textCursor().selectionStart();
    const int iEnd = pPanel->textCursor().selectionEnd();
    QTextCursor Edit(pPanel->textCursor());
    Edit.beginEditBlock();
    if (pDocument->findBlock(iStart) == pDocument->findBlock(iEnd))
    {
        const auto RemovePair = [&Edit](int iOpen, int iClose) {
            Edit.setPosition(iOpen);
            Edit.setPosition(iOpen + 2, QTextCursor::KeepAnchor);
            Edit.removeSelectedText();
            Edit.setPosition(iClose - 2);
            Edit.setPosition(iClose, QTextCursor::KeepAnchor);
            Edit.removeSelectedText();
        };
        const QString Open = QStringLiteral("/*");
        const QString Close = QStringLiteral("*/");
        // The markers inside the selection must not overlap ("/*/" is no comment).
        if (iEnd - iStart >= 4 && TextAt(pDocument, iStart, 2) == Open && TextAt(pDocument, iEnd - 2, 2) == Close)
            RemovePair(iStart, iEnd - 2);
        else if (iStart >= 2 && TextAt(pDocument, iStart - 2, 2) == Open && TextAt(pDocument, iEnd, 2) == Close)
            RemovePair(iStart - 2, iEnd);
        Edit.endEditBlock();
        return;
    }
    // Only a "//" at column 0 is removed, so a line whose comment marker is indented stays as it
    // is. Returning 0 tells the loop that the line kept its length.
    ForEachSelectedLine(Edit, iStart, iEnd, [](QTextCursor& Line, const QTextBlock& Block) {
        if (!Block.text().startsWith(QStringLiteral("//")))
            return 0;
        Line.setPosition(Block.position() + 2, QTextCursor::KeepAnchor);
        Line.removeSelectedText();
        return -2;
    });
    Edit.endEditBlock();
}

// Inserts one indentation unit at the start of every line the selection touches, empty lines
// included. It also works within a single line, but needs a selection; the panel's
// OutdentSelection signal leads here.
void CShaderEditor::OnOutdentSelection()
{
    CShaderEditPanel* pPanel = GetCurrentPanel();
    if (!pPanel || !pPanel->textCursor().hasSelection())
        return;
    const QString Unit = IndentUnit(EditorSettings());
    const int iStart = pPanel->textCursor().selectionStart();
    const int iEnd = pPanel->textCursor().selectionEnd();
    QTextCursor Edit(pPanel->textCursor());
    Edit.beginEditBlock();
    ForEachSelectedLine(Edit, iStart, iEnd, [&Unit](QTextCursor& Line, const QTextBlock&) {
        Line.insertText(Unit);
        return int(Unit.size());
    });
    Edit.endEditBlock();
}

// Removes at most one indentation unit from the start of each touched line, as a single undo step.
// Lines without a full unit are left alone.
void CShaderEditor::OnIndentSelection()
{
    CShaderEditPanel* pPanel = GetCurrentPanel();
    if (!pPanel || !pPanel->textCursor().hasSelection())
        return;
    const Settings::SEditor& Editor = EditorSettings();
    const int iSpaces = Editor.bTreatTabAsSpace ? std::max(0, Editor.TabSpaceSize) : 0;
    const QString Spaces(iSpaces, QLatin1Char(' '));
    const int iStart = pPanel->textCursor().selectionStart();
    const int iEnd = pPanel->textCursor().selectionEnd();
    QTextCursor Edit(pPanel->textCursor());
    Edit.beginEditBlock();
    ForEachSelectedLine(Edit, iStart, iEnd, [&](QTextCursor& Line, const QTextBlock& Block) {
        int iRemove = 0;
        // A leading tab is removed in either mode, so files with mixed indentation work. Spaces go
        // only as a complete unit: with a size of 4, a line with three leading spaces is not
        // changed.
        if (Block.text().startsWith(QLatin1Char('\t')))
            iRemove = 1;
        else if (iSpaces > 0 && Block.text().startsWith(Spaces))
            iRemove = iSpaces;
        if (iRemove == 0)
            return 0;
        Line.setPosition(Block.position() + iRemove, QTextCursor::KeepAnchor);
        Line.removeSelectedText();
        // The negative length pulls the end of the selection back, so the loop does not run on
        // into lines below it.
        return -iRemove;
    });
    Edit.endEditBlock();
}

// Applies to the current tab only; the types of other open documents stay as they are.
void CShaderEditor::OnFileTypeChanged(EShaderDocType eType)
{
    if (CShaderEditPanel* pPanel = GetCurrentPanel())
        pPanel->SetDocumentType(eType);
}
