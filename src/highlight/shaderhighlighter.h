#pragma once
// CShaderHighlighter: the syntax highlighter of one edit panel's document. It is a thin adaptor:
// CHighlightEngine decides the rule type of every character and the block state, the colour scheme
// (CShaderHighlightController) supplies the formats, and for effect files the line's background is
// attached as CTextBlockOEFData.
//
// Before every block it emits RequestDocumentType, so the owner can hand it the document's type of
// that moment with SetDocumentType. Changing the type does not re-highlight by itself.
//
// A large insertion (a file being loaded, a long paste) is highlighted at once only as far as a
// screen can show from where it starts; the lines after that keep the formats they had (none, for
// new text) and are highlighted from the event loop in slices of a few milliseconds, in document
// order, so a window with long files shows its first frame without waiting for lines nobody sees
// yet: the slices start once every shown window has been drawn. IsHighlightPending tells whether
// such lines are left. The slices write a line's formats straight into its layout, as the base
// class would, and tell the document only about lines that were already laid out (shown), so
// highlighting lines nobody has seen lays out and repaints nothing. The result is the very ranges,
// states and block data of one synchronous pass. The document is the one given to the constructor.

#include <QMetaMethod>
#include <QSyntaxHighlighter>
#include <QTextCursor>
#include <QTextLayout>
#include <QTimer>

#include "doctypes/shaderdoctype.h"
#include "highlight/highlightengine.h"

class CShaderHighlightController;

class CShaderHighlighter : public QSyntaxHighlighter
{
    Q_OBJECT

public:
    CShaderHighlighter(QTextDocument* pDocument, EShaderDocType eType);
    ~CShaderHighlighter() override;

    void SetDocumentType(EShaderDocType eType) { m_eType = eType; }
    EShaderDocType GetDocumentType() const { return m_eType; }

    bool IsHighlightPending() const { return m_bDeferring; }
    // How many lines of an insertion are highlighted at once: those a screen of the editor font can
    // show, and never fewer than MinimumImmediateLines.
    static int ImmediateLineCount();
    static constexpr int MinimumImmediateLines = 100;

signals:
    void RequestDocumentType(CShaderHighlighter* pSender);

protected:
    void highlightBlock(const QString& Text) override;

private:
    void OnContentsChange(int iFrom, int iRemoved, int iAdded);
    // Takes the lines of a large insertion after the first screenful into the pending range;
    // returns how many of the added characters are to be highlighted at once.
    int DeferLargeInsertion(int iFrom, int iRemoved, int iAdded);
    void HighlightPendingSlice();
    bool IsDeferred(const QTextBlock& Block) const;
    // Highlights one line of the range left after a large insertion, straight into its layout, so
    // that no cursor and no change of the document is needed per line. Returns whether its formats
    // or its background changed; bLaidOut tells whether it had been laid out (and must be drawn
    // again).
    bool HighlightPendingBlock(QTextBlock Block, int iPreviousState, bool& bLaidOut);
    bool ApplyBlockData(QTextBlock Block); // whether the block data changed

    EShaderDocType m_eType;
    const CHighlightEngine& m_Engine;
    CShaderHighlightController* m_pScheme;
    SHighlightResult m_Result; // kept to reuse its storage from block to block

    // The lines still to highlight run from the block at m_PendingStart to the one holding
    // m_PendingEnd; cursors move with the text when it is edited in between.
    bool m_bDeferring = false;
    QTextCursor m_PendingStart;
    QTextCursor m_PendingEnd;
    QTimer m_PendingTimer;
    int m_iWaitedForWindowsMs = 0;
    int m_iForcedPosition = -1;               // a pending block highlighted through the base class now
    bool m_bLastStateChanged = false;         // by the last pending block highlighted
    QList<QTextLayout::FormatRange> m_Ranges; // kept to reuse its storage from block to block
    QMetaObject::Connection m_ContentsChange;
    QTextDocument* m_pConnectedDocument = nullptr; // the document whose changes arrive here
    QMetaMethod m_ReformatBlocks;                  // the base class's handler of document changes, when found
    int m_iLastRevision = -1;
    bool m_bMarkingDirty = false;
};
