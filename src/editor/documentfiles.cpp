/*
 * Ties each open panel to its file on disk through one record per panel, keyed by the panel's
 * QObject address. Work arrives from two sides: calls about a panel (Opened, then CheckSave before
 * a write and Saved after it, and Closed at the end) and the watch's signals, which name a path
 * and are passed on to the records DocumentsOf finds for it. Changed content goes through Reload
 * into Load, which swaps the text, puts cursor and scroll position back and hands the new bytes to
 * the watch. The notice bars are created on first need, then hidden and shown again.
 */
#include "editor/documentfiles.h"

#include <QDir>
#include <QFileInfo>
#include <QLocale>
#include <QMessageBox>
#include <QPushButton>
#include <QScrollBar>
#include <QTextBlock>
#include <QVBoxLayout>

#include "core/wholefile.h"
#include "editor/diskwatch.h"
#include "editor/noticebar.h"
#include "editor/shadereditordelegate.h"
#include "editor/shadereditpanel.h"

namespace
{
constexpr int ReloadedNoticeMs = 5000;

// The length passed on is that of the encoded bytes, not of the QString: "é" is one character
// there but two bytes in UTF-8.
CORVTString ToModel(const QString& Text)
{
    const QByteArray Bytes = Text.toLocal8Bit();
    return CORVTString(Bytes.constData(), uint32_t(Bytes.size()));
}

QString PathOf(const CShaderEditPanel* pPanel)
{
    return QString::fromLocal8Bit(pPanel->GetFilename().c_str());
}
} // namespace

// The watch is a child object and goes with this one. The delegate is not owned and may be null,
// so its uses here test it first.
CDocumentFiles::CDocumentFiles(IShaderEditorDelegate* pDelegate, QObject* pParent)
    : QObject(pParent), m_pDelegate(pDelegate), m_pWatch(new CDiskWatch(this))
{
    connect(m_pWatch, &CDiskWatch::FileChanged, this, &CDocumentFiles::OnFileChanged);
    connect(m_pWatch, &CDiskWatch::FileDeleted, this, &CDocumentFiles::OnFileDeleted);
    connect(m_pWatch, &CDiskWatch::FileRestored, this, &CDocumentFiles::OnFileRestored);
}

CDocumentFiles::~CDocumentFiles() = default;

bool CDocumentFiles::NeedsDisplayCopy(const QByteArray& Bytes, LongLines::SDisplayCopy& Copy)
{
    return LongLines::MakeDisplayCopy(Bytes, Copy);
}

// The key is a plain QObject pointer because the destroyed signal delivers no more than that. The
// result points into m_Documents and holds only until the hash next gains or loses an entry.
CDocumentFiles::SDocument* CDocumentFiles::Find(const QObject* pPanel)
{
    auto It = m_Documents.find(pPanel);
    return It == m_Documents.end() ? nullptr : &*It;
}

const CDocumentFiles::SDocument* CDocumentFiles::Find(const QObject* pPanel) const
{
    auto It = m_Documents.find(pPanel);
    return It == m_Documents.end() ? nullptr : &*It;
}

// Several panels can show the same file, so a disk event may concern more than one record. Paths
// are compared as exact strings; a different spelling of the same path finds nothing.
QList<CDocumentFiles::SDocument*> CDocumentFiles::DocumentsOf(const QString& Path)
{
    QList<SDocument*> Found;
    for (SDocument& Document : m_Documents)
        if (Document.Path == Path)
            Found.append(&Document);
    return Found;
}

bool CDocumentFiles::IsDisplayCopy(const CShaderEditPanel* pPanel) const
{
    const SDocument* pDocument = Find(pPanel);
    return pDocument && pDocument->bDisplayCopy;
}

bool CDocumentFiles::IsDeleted(const CShaderEditPanel* pPanel) const
{
    const SDocument* pDocument = Find(pPanel);
    return pDocument && pDocument->bDeleted;
}

void CDocumentFiles::Opened(CShaderEditPanel* pPanel, const QString& Path, const QByteArray& Bytes,
                            const LongLines::SDisplayCopy* pCopy)
{
    Q_ASSERT(!Find(pPanel));
    SDocument& Document = m_Documents[pPanel];
    Document.pPanel = pPanel;
    Document.Path = Path;
    // A panel that goes without its tab being closed (the editor itself going) lets go of its file.
    connect(pPanel, &QObject::destroyed, this, [this](QObject* pGone) {
        // By now the panel's own destructor has run, so pGone serves as a key only. The path is
        // looked up here rather than captured, since Saved may have changed it after Opened.
        if (const SDocument* pDocument = Find(pGone))
        {
            if (!pDocument->Path.isEmpty())
                m_pWatch->Forget(pDocument->Path);
            m_Documents.remove(pGone);
        }
    });
    // The watch gets the file's own bytes even when the panel shows a display copy, whose bytes
    // differ from them.
    m_pWatch->Watch(Path, Bytes);
    if (pCopy)
    {
        Document.bDisplayCopy = true;
        pPanel->setReadOnly(true);
        ShowLongLineBar(Document, *pCopy);
    }
}

// A panel without a record, such as an untitled document never saved, is left alone. The path is
// used before the record is removed, because pDocument dangles afterwards.
void CDocumentFiles::Closed(CShaderEditPanel* pPanel)
{
    SDocument* pDocument = Find(pPanel);
    if (!pDocument)
        return;
    if (!pDocument->Path.isEmpty())
        m_pWatch->Forget(pDocument->Path);
    // Drops the handler that Opened installed, so a panel given to Opened again does not carry two
    // of them.
    disconnect(pPanel, &QObject::destroyed, this, nullptr);
    m_Documents.remove(pPanel);
}

// A display copy is refused for whatever Path is given, a new name included. bQuiet silences only
// that message; the question about a changed file is still asked.
CDocumentFiles::ESaveCheck CDocumentFiles::CheckSave(CShaderEditPanel* pPanel, const QString& Path, bool bQuiet)
{
    SDocument* pDocument = Find(pPanel);
    if (pDocument && pDocument->bDisplayCopy)
    {
        // Writing the display copy would write the broken lines over the file.
        if (!bQuiet && m_pDelegate)
            m_pDelegate->ShowFileError(
                ToModel(Path),
                ToModel(tr("Saving is off for %1\nReason: it is shown read-only with its long lines broken for "
                           "display. Choose Open Anyway above its text to edit the file as it is.")
                            .arg(QDir::toNativeSeparators(Path))));
        return eSaveRefused;
    }
    // An unwatched path, such as a new name, passes without a question, and so does any Check
    // result other than eChanged.
    if (!m_pWatch->IsWatched(Path) || m_pWatch->Check(Path) != CDiskWatch::eChanged)
        return eSaveAllowed;

    QMessageBox Box(QMessageBox::Warning, tr("File Changed on Disk"),
                    tr("\"%1\" was changed on disk since it was read.").arg(QFileInfo(Path).fileName()),
                    QMessageBox::NoButton, pPanel->window());
    Box.setObjectName(QStringLiteral("ChangedOnDiskSavePrompt"));
    Box.setInformativeText(
        tr("Saving writes your version over the one another program left in %1.").arg(QDir::toNativeSeparators(Path)));
    QPushButton* pOverwrite = Box.addButton(tr("Overwrite"), QMessageBox::AcceptRole);
    pOverwrite->setObjectName(QStringLiteral("OverwriteButton"));
    QPushButton* pCancel = Box.addButton(QMessageBox::Cancel);
    // With Cancel as default and escape button, a hasty Enter, Escape or closing the box leaves
    // the file alone; only a click on Overwrite allows the save.
    Box.setDefaultButton(pCancel);
    Box.setEscapeButton(pCancel);
    Box.exec();
    return Box.clickedButton() == pOverwrite ? eSaveAllowed : eSaveCancelled;
}

void CDocumentFiles::Saved(CShaderEditPanel* pPanel, const QString& Path, const QByteArray& Bytes)
{
    SDocument* pDocument = Find(pPanel);
    if (!pDocument)
    {
        // An untitled document saved for the first time.
        Opened(pPanel, Path, Bytes, nullptr);
        return;
    }
    // Saving under another name moves the watch: the old path is given up before the record takes
    // the new one. With the same name the watch only learns the bytes just written.
    if (pDocument->Path != Path)
    {
        if (!pDocument->Path.isEmpty())
            m_pWatch->Forget(pDocument->Path);
        pDocument->Path = Path;
        m_pWatch->Watch(Path, Bytes);
    }
    else
        m_pWatch->Acknowledge(Path, Bytes);
    HideBar(pDocument->pChangedBar);
    // The flag is cleared directly, not through SetDeleted, which would also judge the modified
    // state by what it was before the deletion.
    if (pDocument->bDeleted)
    {
        pDocument->bDeleted = false;
        emit TitleChanged(pPanel);
    }
}

// While the file is deleted, IsModified is no guide, because SetDeleted has forced it to true. The
// revision decides instead: a clean document deleted at revision 12 has no edits while it stays at
// 12, and has some once typing moves it on.
bool CDocumentFiles::HasUserEdits(const SDocument& Document) const
{
    if (Document.bDeleted)
        return Document.bModifiedBefore || Document.pPanel->document()->revision() != Document.iRevisionAtDeletion;
    return Document.pPanel->IsModified();
}

void CDocumentFiles::SetDeleted(SDocument& Document, bool bDeleted)
{
    // A repeated deletion must stop here, or bModifiedBefore would be overwritten with the
    // modified state that the first one forced.
    if (Document.bDeleted == bDeleted)
        return;
    CShaderEditPanel* pPanel = Document.pPanel;
    if (bDeleted)
    {
        // The text is now the only copy: it counts as unsaved, so closing the tab asks first.
        Document.bModifiedBefore = pPanel->IsModified();
        // This and bModifiedBefore have to be recorded before setModified below, which wipes out
        // the difference between clean and edited text.
        Document.iRevisionAtDeletion = pPanel->document()->revision();
        Document.bDeleted = true;
        pPanel->document()->setModified(true);
    }
    else
    {
        // Asked while bDeleted is still set: afterwards HasUserEdits would look at IsModified,
        // find the forced mark and take a clean document for an edited one.
        const bool bEdited = HasUserEdits(Document);
        Document.bDeleted = false;
        if (!bEdited)
            pPanel->ClearModified();
    }
    emit TitleChanged(pPanel);
}

void CDocumentFiles::OnFileChanged(const QString& Path)
{
    for (SDocument* pDocument : DocumentsOf(Path))
    {
        const bool bEdited = HasUserEdits(*pDocument);
        // A changed file is there again, so a deleted mark from earlier goes, whichever way the
        // text is handled below.
        SetDeleted(*pDocument, false);
        // A display copy cannot be edited; it simply follows the file.
        if (bEdited && !pDocument->bDisplayCopy)
        {
            ShowChangedBar(*pDocument);
            continue;
        }
        // Reload has already reported a failed read. The bar then stays as the way to try again
        // through its button.
        if (Reload(pDocument->pPanel))
            ShowReloadedNotice(*pDocument);
        else
            ShowChangedBar(*pDocument);
    }
}

void CDocumentFiles::OnFileDeleted(const QString& Path)
{
    for (SDocument* pDocument : DocumentsOf(Path))
    {
        // Both bars speak of a file that is now gone, and the Reload button would have nothing to
        // read.
        HideBar(pDocument->pChangedBar);
        HideBar(pDocument->pReloadedNotice);
        SetDeleted(*pDocument, true);
    }
}

// Unlike a change, a restored file is not read again: the text stays, and the modified mark set by
// the deletion goes unless the user has typed since.
void CDocumentFiles::OnFileRestored(const QString& Path)
{
    for (SDocument* pDocument : DocumentsOf(Path))
    {
        SetDeleted(*pDocument, false);
        HideBar(pDocument->pChangedBar);
    }
}

bool CDocumentFiles::ReadOrReport(const SDocument& Document, QByteArray& Bytes)
{
    QString Error;
    if (ReadFileBytes(Document.Path, Bytes, Error))
        return true;
    if (m_pDelegate)
        m_pDelegate->ShowFileError(ToModel(Document.Path), ToModel(Error));
    return false;
}

// Discards the panel's text without asking. OnFileChanged therefore calls it only for unedited
// text or a display copy; behind the Reload button it is the user's choice.
bool CDocumentFiles::Reload(CShaderEditPanel* pPanel)
{
    SDocument* pDocument = Find(pPanel);
    if (!pDocument || pDocument->Path.isEmpty())
        return false;
    QByteArray Bytes;
    if (!ReadOrReport(*pDocument, Bytes))
        return false;
    Load(*pDocument, Bytes);
    return true;
}

// Skips the NeedsDisplayCopy test that Load makes, which would bring the display copy straight
// back. The choice lasts until the next Load, which tests the lines afresh. The file is read
// before anything is altered, so a failed read leaves the display copy in place.
bool CDocumentFiles::OpenAnyway(CShaderEditPanel* pPanel)
{
    SDocument* pDocument = Find(pPanel);
    if (!pDocument || !pDocument->bDisplayCopy)
        return false;
    QByteArray Bytes;
    if (!ReadOrReport(*pDocument, Bytes))
        return false;
    pDocument->bDisplayCopy = false;
    HideBar(pDocument->pLongLineBar);
    pPanel->setReadOnly(false);
    pPanel->SetContents(Bytes);
    pPanel->MoveCursorToStart();
    // The file was read afresh and may differ from the bytes the watch was given before.
    m_pWatch->Acknowledge(pDocument->Path, Bytes);
    return true;
}

void CDocumentFiles::Load(SDocument& Document, const QByteArray& Bytes)
{
    CShaderEditPanel* pPanel = Document.pPanel;
    LongLines::SDisplayCopy Copy;
    const bool bCopy = NeedsDisplayCopy(Bytes, Copy);

    // Kept as plain numbers, because a cursor into the old text would not hold its place when
    // SetContents replaces it.
    const QTextCursor Before = pPanel->textCursor();
    const int iAnchor = Before.anchor();
    const int iPosition = Before.position();
    const int iHorizontal = pPanel->horizontalScrollBar()->value();
    const int iVertical = pPanel->verticalScrollBar()->value();

    // Read-only first: a display copy is never compiled.
    pPanel->setReadOnly(bCopy);
    pPanel->SetContents(bCopy ? Copy.Bytes : Bytes);
    // The state follows the new content both ways: a file that lost its long lines becomes
    // editable and savable again, and one that gained some turns read-only.
    Document.bDisplayCopy = bCopy;
    if (bCopy)
        ShowLongLineBar(Document, Copy);
    else
        HideBar(Document.pLongLineBar);

    // The same place in the new text, as far as the new text reaches.
    const int iLast = pPanel->document()->characterCount() - 1;
    QTextCursor After(pPanel->document());
    After.setPosition(std::min(iAnchor, iLast));
    After.setPosition(std::min(iPosition, iLast), QTextCursor::KeepAnchor);
    pPanel->setTextCursor(After);
    // Set after the cursor, since setTextCursor may scroll to bring the cursor into view.
    pPanel->horizontalScrollBar()->setValue(iHorizontal);
    pPanel->verticalScrollBar()->setValue(iVertical);

    m_pWatch->Acknowledge(Document.Path, Bytes);
    HideBar(Document.pChangedBar);
}

// The bar's new parent owns it. Without a page that has a vertical layout, the bar becomes a child
// of the panel itself and lies over the text.
CNoticeBar* CDocumentFiles::AddBar(SDocument& Document, CNoticeBar* pBar)
{
    // Above the text, in the tab's page; the newest bar sits nearest to the text.
    QWidget* pPage = Document.pPanel->parentWidget();
    auto* pLayout = pPage ? qobject_cast<QVBoxLayout*>(pPage->layout()) : nullptr;
    if (pLayout)
    {
        pBar->setParent(pPage);
        pLayout->insertWidget(pLayout->indexOf(Document.pPanel), pBar);
    }
    else
        pBar->setParent(Document.pPanel);
    // Changing the parent hides a widget, so it has to be shown explicitly.
    pBar->show();
    return pBar;
}

// The pointer is null before the first bar is made and again once its parent has deleted it, so
// either case is simply passed over.
void CDocumentFiles::HideBar(QPointer<CNoticeBar>& pBar)
{
    if (pBar)
        pBar->hide();
}

void CDocumentFiles::ShowChangedBar(SDocument& Document)
{
    HideBar(Document.pReloadedNotice);
    if (Document.pChangedBar)
    {
        Document.pChangedBar->show();
        return;
    }
    auto* pBar = new CNoticeBar(CNoticeBar::eWarning, tr("The file was changed on disk"));
    pBar->setObjectName(QStringLiteral("ChangedOnDiskBar"));
    CShaderEditPanel* pPanel = Document.pPanel;
    QPushButton* pReload = pBar->AddButton(tr("Reload"), QStringLiteral("ReloadButton"));
    pReload->setToolTip(tr("Replace your changes by the file as it is on disk now"));
    QPushButton* pKeep = pBar->AddButton(tr("Keep My Version"), QStringLiteral("KeepMineButton"));
    pKeep->setToolTip(tr("Go on with your text; saving it asks before it replaces the file"));
    // Captures the panel, not the record, whose address in the hash may change; Reload looks the
    // record up again.
    connect(pReload, &QPushButton::clicked, this, [this, pPanel]() { Reload(pPanel); });
    // The watch is not told anything here, so a later CheckSave can still ask before the file is
    // overwritten.
    connect(pKeep, &QPushButton::clicked, pBar, &QWidget::hide);
    Document.pChangedBar = AddBar(Document, pBar);
}

void CDocumentFiles::ShowReloadedNotice(SDocument& Document)
{
    if (!Document.pReloadedNotice)
    {
        auto* pBar = new CNoticeBar(CNoticeBar::eInformation,
                                    tr("The file was changed on disk by another program and has been reloaded."));
        pBar->setObjectName(QStringLiteral("ReloadedNotice"));
        pBar->SetAutoHide(ReloadedNoticeMs);
        Document.pReloadedNotice = AddBar(Document, pBar);
        return;
    }
    // Calling show on a visible widget does nothing, so the notice is hidden first to appear anew
    // when reloads follow each other closely.
    Document.pReloadedNotice->hide();
    Document.pReloadedNotice->show();
}

void CDocumentFiles::ShowLongLineBar(SDocument& Document, const LongLines::SDisplayCopy& Copy)
{
    const QLocale Locale;
    const QString Broken =
        Copy.iBrokenLines == 1 ? tr("its long line broken") : tr("its %1 long lines broken").arg(Copy.iBrokenLines);
    // The three values go in with one arg call, so a percent sign inside one of them is not taken
    // for a place marker. Rebuilt on each call, as a reload can change the figures.
    const QString Text = tr("This file has a line of %1 characters, more than the editor can lay out (%2). It is "
                            "shown read-only, with %3 for display, and saving is off for it.")
                             .arg(Locale.toString(qlonglong(Copy.iLongest)),
                                  Locale.toString(qlonglong(LongLines::DefaultLimit)), Broken);
    if (Document.pLongLineBar)
    {
        Document.pLongLineBar->SetText(Text);
        Document.pLongLineBar->show();
        return;
    }
    auto* pBar = new CNoticeBar(CNoticeBar::eWarning, Text);
    pBar->setObjectName(QStringLiteral("LongLinesBar"));
    QPushButton* pOpen = pBar->AddButton(tr("Open Anyway"), QStringLiteral("OpenAnywayButton"));
    pOpen->setToolTip(tr("Open the file as it is, editable. Laying out the long line can keep the window from "
                         "responding for minutes."));
    CShaderEditPanel* pPanel = Document.pPanel;
    connect(pOpen, &QPushButton::clicked, this, [this, pPanel]() { OpenAnyway(pPanel); });
    Document.pLongLineBar = AddBar(Document, pBar);
}
