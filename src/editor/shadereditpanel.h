#pragma once
// CShaderEditPanel: the text editor of one tab. A plain text edit with two gutters at its left edge
// (line numbers, and the estimated cycles per line of the last compile), its document's syntax
// highlighter, its file name, document type and panel identifier. It adds three editing
// behaviours: Tab inserts spaces or indents a multi-line selection, Home jumps to the first
// non-blank character, and a new line takes over the indentation of the line it was split from.
// After every edit it asks for a background compile. It never talks to the main window.

#include <QByteArray>
#include <QList>
#include <QPlainTextEdit>
#include <QTimer>
#include <QTextEdit>

#include "compile/compileresult.h"
#include "core/orvtarray.h"
#include "core/orvthash.h"
#include "core/orvtstring.h"
#include "doctypes/shaderdoctype.h"
#include "prefs/settings.h"

class CLineNumberArea;
class CPanelDiagnostics;
class CShaderHighlighter;

class CShaderEditPanel : public QPlainTextEdit
{
    Q_OBJECT

public:
    // The layers of SetExtraSelections; find results are drawn first, cursor matches over them and
    // the marks of the last compile's diagnostics over both.
    enum ESelectionLayer : int
    {
        eLayerCursorMatches = 0,
        eLayerFindResults = 1,
        eLayerDiagnostics = 2,
    };

    // pText is used only to detect the type when eType is eDocDetect; the text itself is set
    // afterwards with SetContents.
    CShaderEditPanel(QWidget* pParent, const CORVTString& Filename, const char* pText, EShaderDocType eType);
    ~CShaderEditPanel() override;

    const CORVTString& GetFilename() const { return m_Filename; }
    void SetFilename(const CORVTString& Filename);
    CORVTHash GetPanelID() const { return m_PanelID; }
    EShaderDocType GetDocumentType() const { return m_eDocType; }
    void SetDocumentType(EShaderDocType eType);

    bool IsModified() const;
    void ClearModified();

    // Replaces the whole text with the bytes of a file and clears the modified flag. The bytes are
    // read as UTF-8, the local 8-bit encoding; a text that is no valid UTF-8 is read as Latin-1, and
    // CR LF line breaks are remembered, so that GetContents gives back the very same bytes.
    void SetContents(const QByteArray& Contents);
    // The text encoded the way SetContents decoded it (UTF-8 and line feeds for new documents).
    QByteArray GetContents() const;
    void MoveCursorToStart();

    void SetExtraSelections(int iLayer, const QList<QTextEdit::ExtraSelection>& Selections);
    const QList<QTextEdit::ExtraSelection>& GetCursorMatches() const { return m_CursorMatchSelections; }
    const QList<QTextEdit::ExtraSelection>& GetFindResults() const { return m_FindSelections; }
    const QList<QTextEdit::ExtraSelection>& GetDiagnosticMarks() const { return m_DiagnosticSelections; }
    // The errors and warnings of the last compile, marked in the text and the line-number gutter.
    CPanelDiagnostics* GetDiagnostics() const { return m_pDiagnostics; }

    // Undo and redo as the edit commands run them (no auto-indent while history is replayed).
    void Undo();
    void Redo();

    // The gutters: their widths, what they show for a block (empty for a line without an estimate)
    // and their painting, called by CLineNumberArea.
    int GutterWidth(int iMode) const;
    QString GutterText(int iMode, int iBlockNumber) const;
    void PaintGutter(QPaintEvent* pEvent, int iMode);
    const CORVTArray<int>& GetLineCycles() const { return m_LineCycles; }
    // The change of a line's cycles against the reference compile ("+3", "-2"), shown in the cycle
    // gutter behind the line's cycles; empty for a line without a change or without a partner in
    // the reference's text.
    QString GutterChangeText(int iBlockNumber) const;
    // Pins the newest successful compile as the reference of the document until it is unpinned
    // (kept across restarts for a document with a file). False with Error when nothing could be
    // pinned or the baseline could not be stored.
    bool SetBaselinePinned(bool bPinned, QString& Error);
    bool IsBaselinePinned() const;
    // The cost of the functions a line calls, for lines without operations of their own; shown in
    // the cycle gutter in parentheses, so it is not read as the line's own cost.
    const CORVTArray<int>& GetCallLineCycles() const { return m_CallLineCycles; }
    // The tool-tip of the cycle gutter at a height of the text area: the line's instructions from
    // the last result's disassembly, each with its cycles (rich text); empty without any.
    QString CycleToolTipAt(int iY) const;
    static QString InstructionToolTip(const SCompileResult& Result, int iLine);
    // Where a block lies in the text area, and the room the gutters take at its left.
    QRectF BlockRect(int iBlockNumber) const;
    int GetLeftMargin() const { return viewportMargins().left(); }
    CShaderHighlighter* GetHighlighter() const { return m_pHighlighter; }

    // Drops a background compile that is waiting for typing to pause (the tab is closing).
    void StopBackgroundCompile() { m_pCompileTimer->stop(); }

    // How long typing must pause before the text is compiled in the background.
    static constexpr int CompileIdleMilliseconds = 150;

signals:
    void OutdentSelection();
    void RecompileContents(const CORVTHash& PanelID, const QString& Contents, EShaderDocType eType,
                           ECompileInvocationType eInvocation);
    void CancelCompile(const CORVTHash& PanelID);
    void FilenameChanged(const QString& Filename);

public slots:
    void UpdateLineNumberArea(const QRect& Rect, int iDy);
    void OnTextChanged(int iPosition, int iRemoved, int iAdded);
    void OnRequestDocumentType(CShaderHighlighter* pHighlighter);
    void OnCompileCycleCountChanged(const CORVTHash& PanelID, const CORVTArray<int>& Cycles);
    void OnFontChanged(const QFont& Font);
    void OnCompilerSettingsChanged(const Settings::SCompiler& Compiler, unsigned int uiChangedMask);

protected:
    void keyPressEvent(QKeyEvent* pEvent) override;
    void resizeEvent(QResizeEvent* pEvent) override;
    void paintEvent(QPaintEvent* pEvent) override;
    // Dropped files are for the window to open, not text to insert.
    bool canInsertFromMimeData(const QMimeData* pSource) const override;
    void insertFromMimeData(const QMimeData* pSource) override;

private:
    // Asks for a background compile of the text as it stands: at once (a newly loaded text, a new
    // type or compiler) or, while typing, once the text has stood still for a short pause.
    enum ECompileTiming
    {
        eCompileNow,
        eCompileWhenIdle,
    };
    void RequestBackgroundCompile(ECompileTiming eTiming = eCompileNow);
    void StartBackgroundCompile();
    void UpdateMargins();
    void PlaceGutters();
    bool HandleHome(QKeyEvent* pEvent);
    void AutoIndent(int iPosition);
    // Works out each line's change against the reference from the newest result.
    void UpdateLineChanges();

    CLineNumberArea* m_pLineNumberArea;
    CLineNumberArea* m_pCycleCountArea;
    CShaderHighlighter* m_pHighlighter;
    CORVTString m_Filename;
    CORVTHash m_PanelID;
    EShaderDocType m_eDocType;
    QList<QTextEdit::ExtraSelection> m_FindSelections;
    QList<QTextEdit::ExtraSelection> m_CursorMatchSelections;
    QList<QTextEdit::ExtraSelection> m_DiagnosticSelections;
    CPanelDiagnostics* m_pDiagnostics;
    CORVTArray<int> m_LineCycles;
    CORVTArray<int> m_CallLineCycles;
    QString m_CompiledText;   // the text of the newest background request
    QList<int> m_LineChanges; // per block: the change of its cycles, LineUnchanged for none
    QTimer* m_pCompileTimer;  // the typing pause before a background compile

    bool m_bLatin1;      // the text came from bytes that were no valid UTF-8
    bool m_bCrLf;        // the text came with CR LF line breaks
    bool m_bLoading;     // SetContents is replacing the text
    bool m_bReplaying;   // undo or redo is running
    bool m_bIndenting;   // the auto-indent is inserting
    bool m_bUserInput;   // a key press or a paste is editing the text
    int m_iLastRevision; // the document revision seen last; format-only changes keep it
};
