#pragma once
// CDocumentFiles: what the tabbed editor knows about the file behind each open document, beyond
// its name. It watches every open file (CDiskWatch) and acts when another program changes it: an
// unmodified document is reloaded in place, keeping its cursor and scroll position, with a short
// notice; a modified one gets a bar above its text with Reload and Keep My Version; a deleted file
// marks its document (TitleChanged, IsDeleted) and modifies it, so its text is not lost by closing
// the tab. A save over a file that changed on disk since it was read asks first. It also keeps the
// display copies of files with lines too long to show (read-only, with a notice and Open Anyway)
// and refuses to save them. The bars live in the tab's page, above the panel.

#include <QByteArray>
#include <QHash>
#include <QObject>
#include <QPointer>
#include <QString>

#include "editor/longlines.h"

class CDiskWatch;
class CNoticeBar;
class CShaderEditPanel;
class IShaderEditorDelegate;

class CDocumentFiles : public QObject
{
    Q_OBJECT

public:
    enum ESaveCheck
    {
        eSaveAllowed,
        eSaveCancelled, // the user chose not to write over the other program's version
        eSaveRefused,   // a display copy; the user has been told
    };

    CDocumentFiles(IShaderEditorDelegate* pDelegate, QObject* pParent = nullptr);
    ~CDocumentFiles() override;

    CDiskWatch* GetWatch() const { return m_pWatch; }

    // The bytes to show for a file's Bytes: its display copy when a line is too long (true, with
    // Copy filled), else the bytes themselves (false).
    static bool NeedsDisplayCopy(const QByteArray& Bytes, LongLines::SDisplayCopy& Copy);

    // pPanel now shows the file Path, whose content on disk is Bytes; pCopy is the display copy it
    // shows instead, or null. The panel is made read-only for a display copy.
    void Opened(CShaderEditPanel* pPanel, const QString& Path, const QByteArray& Bytes,
                const LongLines::SDisplayCopy* pCopy);
    // Asked before pPanel is written to Path: refuses a display copy (with a message unless
    // bQuiet) and asks before writing over a file that another program changed since it was read.
    ESaveCheck CheckSave(CShaderEditPanel* pPanel, const QString& Path, bool bQuiet = false);
    // pPanel was written to Path with Bytes.
    void Saved(CShaderEditPanel* pPanel, const QString& Path, const QByteArray& Bytes);
    // pPanel's tab is closing.
    void Closed(CShaderEditPanel* pPanel);

    bool IsDisplayCopy(const CShaderEditPanel* pPanel) const;
    bool IsDeleted(const CShaderEditPanel* pPanel) const;

    // Reads the file again into the panel, keeping the cursor and the scroll position; a failed
    // read is reported through the delegate and changes nothing.
    bool Reload(CShaderEditPanel* pPanel);
    // Replaces a display copy by the file as it is, editable (at the user's risk).
    bool OpenAnyway(CShaderEditPanel* pPanel);

signals:
    // The deleted mark of pPanel's document came or went; its tab text follows.
    void TitleChanged(CShaderEditPanel* pPanel);

private:
    struct SDocument
    {
        CShaderEditPanel* pPanel = nullptr;
        QString Path;
        bool bDisplayCopy = false;
        bool bDeleted = false;
        bool bModifiedBefore = false; // modified when its file was deleted
        int iRevisionAtDeletion = -1;
        QPointer<CNoticeBar> pChangedBar;
        QPointer<CNoticeBar> pLongLineBar;
        QPointer<CNoticeBar> pReloadedNotice;
    };

    SDocument* Find(const QObject* pPanel);
    // Reads the document's file whole; a failure is shown to the user and reads nothing.
    bool ReadOrReport(const SDocument& Document, QByteArray& Bytes);
    const SDocument* Find(const QObject* pPanel) const;
    QList<SDocument*> DocumentsOf(const QString& Path);
    void OnFileChanged(const QString& Path);
    void OnFileDeleted(const QString& Path);
    void OnFileRestored(const QString& Path);
    // Whether the user's text differs from the file as last read or saved; a deletion's own mark
    // does not count.
    bool HasUserEdits(const SDocument& Document) const;
    void SetDeleted(SDocument& Document, bool bDeleted);
    void ShowChangedBar(SDocument& Document);
    void ShowReloadedNotice(SDocument& Document);
    void ShowLongLineBar(SDocument& Document, const LongLines::SDisplayCopy& Copy);
    void HideBar(QPointer<CNoticeBar>& pBar);
    CNoticeBar* AddBar(SDocument& Document, CNoticeBar* pBar);
    void Load(SDocument& Document, const QByteArray& Bytes);

    IShaderEditorDelegate* m_pDelegate;
    CDiskWatch* m_pWatch;
    QHash<const QObject*, SDocument> m_Documents;
};
