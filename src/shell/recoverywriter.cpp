/*
 * Turns changes in the editor's tabs into recovery copies, and recovered copies back into tabs.
 * Change signals lead to Schedule, which starts one timer; its timeout runs OnRound and through it
 * Flush, which compares each panel with its entry in m_Tracked and writes or removes copies in the
 * store. An entry holds the id of the copy and the document revision it was made from, so
 * unchanged text is not written twice. Restore opens tabs and ends with a Flush, so the recovered
 * work has copies in this session again. After Freeze the copies stay as they are.
 */
#include "shell/recoverywriter.h"

#include "editor/documenttext.h"
#include "editor/shadereditor.h"
#include "editor/shadereditpanel.h"

#include <QFile>
#include <QFileInfo>
#include <QLoggingCategory>
#include <QTabWidget>
#include <QTextBlock>
#include <QTextCursor>
#include <QTimer>

Q_DECLARE_LOGGING_CATEGORY(lcRecovery)

CRecoveryWriter::CRecoveryWriter(CShaderEditor* pEditor, CRecoveryStore* pStore, QObject* pParent)
    : QObject(pParent), m_pEditor(pEditor), m_pStore(pStore), m_pTimer(new QTimer(this))
{
    m_pTimer->setSingleShot(true);
    m_pTimer->setInterval(DelayMs);
    connect(m_pTimer, &QTimer::timeout, this, &CRecoveryWriter::OnRound);
    // Every new tab becomes the current one, so this sees each panel as it comes.
    connect(m_pEditor->GetTabWidget(), &QTabWidget::currentChanged, this, &CRecoveryWriter::Track);
    Track();
}

bool CRecoveryWriter::IsPending() const
{
    return m_pTimer->isActive();
}

void CRecoveryWriter::Freeze()
{
    m_bFrozen = true;
    m_pTimer->stop();
}

void CRecoveryWriter::Schedule()
{
    if (m_bFrozen)
        return;
    // Not restarted by further changes: a copy is at most DelayMs old while typing goes on.
    if (!m_pTimer->isActive())
        m_pTimer->start();
}

void CRecoveryWriter::Track()
{
    QTabWidget* pTabs = m_pEditor->GetTabWidget();
    for (int i = 0; i < pTabs->count(); ++i)
    {
        CShaderEditPanel* pPanel = m_pEditor->GetPanel(i);
        // Runs on every tab change and every round, so known panels are skipped; otherwise their
        // signals would be connected again.
        if (!pPanel || m_Tracked.contains(pPanel))
            continue;
        // Ids count up and are not reused while the writer lives, so a new tab cannot overwrite
        // the copy of a closed one.
        m_Tracked.insert(pPanel, STracked{QStringLiteral("doc-%1").arg(m_iNextId++), -1});
        connect(pPanel->document(), &QTextDocument::contentsChanged, this, &CRecoveryWriter::Schedule);
        connect(pPanel, &QPlainTextEdit::modificationChanged, this, &CRecoveryWriter::Schedule);
        connect(pPanel, &CShaderEditPanel::FilenameChanged, this, &CRecoveryWriter::Schedule);
        connect(pPanel, &QObject::destroyed, this, &CRecoveryWriter::Forget);
    }
}

void CRecoveryWriter::Forget(QObject* pPanel)
{
    // The panel is already being destroyed when this arrives: the pointer serves as a key only and
    // must not be cast back to a panel.
    const auto Found = m_Tracked.find(pPanel);
    if (Found == m_Tracked.end() || m_bFrozen)
        return;
    if (Found->iRevision >= 0)
        m_pStore->Remove(Found->Id);
    m_Tracked.erase(Found);
}

void CRecoveryWriter::OnRound()
{
    QString Error;
    if (!Flush(Error))
        emit WriteFailed(Error);
}

bool CRecoveryWriter::Flush(QString& Error)
{
    m_pTimer->stop();
    if (m_bFrozen)
        return true;
    Track();
    bool bAllWritten = true;
    QTabWidget* pTabs = m_pEditor->GetTabWidget();
    QList<QObject*> Open;
    for (int i = 0; i < pTabs->count(); ++i)
    {
        CShaderEditPanel* pPanel = m_pEditor->GetPanel(i);
        if (!pPanel)
            continue;
        Open << pPanel;
        // Track has just entered the panels, so this finds an entry with an id and does not create
        // an empty one.
        STracked& Tracked = m_Tracked[pPanel];
        if (!pPanel->IsModified())
        {
            // The revision goes back to -1 only when the copy is gone; a failed removal is tried
            // again in the next round.
            if (Tracked.iRevision >= 0 && m_pStore->Remove(Tracked.Id))
                Tracked.iRevision = -1;
            continue;
        }
        // With a copy made at revision 7, a document still at 7 is skipped and one at 9 is
        // written. A failed write leaves the old number, so the next round tries again.
        const int iRevision = pPanel->document()->revision();
        if (iRevision == Tracked.iRevision)
            continue;
        SRecoveredDocument Document;
        Document.Id = Tracked.Id;
        Document.Path = QString::fromLocal8Bit(pPanel->GetFilename().c_str());
        QString Title = pTabs->tabText(i);
        // A tab shown as "a.frag *" is kept as "a.frag".
        if (Title.endsWith(QLatin1String(" *")))
            Title.chop(2);
        Document.Title = Title;
        Document.uiType = unsigned(pPanel->GetDocumentType());
        Document.iCursor = pPanel->textCursor().position();
        Document.Written = QDateTime::currentDateTime();
        Document.Contents = pPanel->GetContents();
        QString WriteError;
        if (m_pStore->Write(Document, WriteError))
        {
            Tracked.iRevision = iRevision;
            qCInfo(lcRecovery) << "recovery copy written:" << Document.Id << Document.Title;
        }
        else
        {
            bAllWritten = false;
            Error = WriteError;
            qCWarning(lcRecovery) << "recovery copy not written:" << WriteError;
        }
    }
    // Tabs closed since the last round (their panels may not be deleted yet).
    for (auto It = m_Tracked.begin(); It != m_Tracked.end();)
    {
        if (Open.contains(It.key()))
        {
            ++It;
            continue;
        }
        if (It->iRevision >= 0)
            m_pStore->Remove(It->Id);
        // The panel may live on for a while; without this its destroyed signal would still reach
        // the writer later.
        disconnect(It.key(), nullptr, this, nullptr);
        It = m_Tracked.erase(It);
    }
    return bAllWritten;
}

int CRecoveryWriter::Restore(const QList<SRecoveredDocument>& Documents)
{
    int iRestored = 0;
    for (const SRecoveredDocument& Document : Documents)
    {
        CShaderEditPanel* pPanel = nullptr;
        const bool bFileThere = !Document.Path.isEmpty() && QFileInfo(Document.Path).isFile();
        // A file that is there but cannot be opened takes the other branch too, so its recovered
        // text still gets a tab.
        if (bFileThere && m_pEditor->OnOpenFile(Document.Path))
        {
            pPanel = m_pEditor->GetCurrentPanel();
            if (pPanel)
            {
                // One edit over the file's text: Undo brings the file's version back.
                bool bLatin1 = false;
                bool bCrLf = false;
                const QString Text = DocumentTextFromBytes(Document.Contents, bLatin1, bCrLf);
                if (Text != pPanel->toPlainText())
                {
                    QTextCursor Cursor(pPanel->document());
                    Cursor.beginEditBlock();
                    Cursor.select(QTextCursor::Document);
                    Cursor.insertText(Text);
                    Cursor.endEditBlock();
                }
            }
        }
        else
        {
            // Never saved, or its file has gone: a new tab that the next save writes to the path.
            m_pEditor->OnNewFile(EShaderDocType(Document.uiType));
            pPanel = m_pEditor->GetCurrentPanel();
            if (pPanel)
            {
                pPanel->SetContents(Document.Contents);
                if (!Document.Path.isEmpty())
                    pPanel->SetFilename(CORVTString(QFile::encodeName(Document.Path).constData()));
            }
        }
        if (!pPanel)
            continue;
        if (pPanel->GetDocumentType() != EShaderDocType(Document.uiType))
            m_pEditor->OnFileTypeChanged(EShaderDocType(Document.uiType));
        // Modified whatever the text: the copy was of unsaved work, and the user decides what to keep.
        pPanel->document()->setModified(true);
        QTextCursor Cursor = pPanel->textCursor();
        // characterCount includes the closing paragraph separator: the text abc counts 4, so its
        // last position is 3 and a stored cursor of 10 ends up there.
        Cursor.setPosition(qBound(0, Document.iCursor, pPanel->document()->characterCount() - 1));
        pPanel->setTextCursor(Cursor);
        pPanel->ensureCursorVisible();
        ++iRestored;
    }
    QString Error;
    if (!Flush(Error))
        emit WriteFailed(Error);
    return iRestored;
}
