#include "highlight/shaderhighlighter.h"

#include "highlight/shaderhighlightcontroller.h"
#include "highlight/textblockoefdata.h"

#include <QElapsedTimer>
#include <QFontMetrics>
#include <QGuiApplication>
#include <QScreen>
#include <QTextBlock>
#include <QTextDocument>
#include <QTextLayout>
#include <QWindow>

#include <algorithm>

namespace
{
// One slice of the lines left after a large insertion; the event loop runs between slices.
constexpr qint64 kSliceNs = 4 * 1000 * 1000;
// While a shown window waits for its first frame, the slices wait too, checking at this interval,
// but no longer than the limit (a window started minimised may not be drawn for a long time).
constexpr int kWindowWaitIntervalMs = 5;
constexpr int kWindowWaitLimitMs = 500;

bool WindowAwaitsFirstFrame()
{
    if (!qobject_cast<QGuiApplication*>(QCoreApplication::instance()))
        return false;
    const QWindowList Windows = QGuiApplication::topLevelWindows();
    return std::any_of(Windows.cbegin(), Windows.cend(),
                       [](const QWindow* pWindow) { return pWindow->isVisible() && !pWindow->isExposed(); });
}

// Lines beyond a screenful that are still highlighted at once, for a window taller than the screen
// or a first line that does not start the view.
constexpr int kExtraImmediateLines = 16;
} // namespace

CShaderHighlighter::CShaderHighlighter(QTextDocument* pDocument, EShaderDocType eType)
    : QSyntaxHighlighter(static_cast<QObject*>(nullptr)), m_eType(eType), m_Engine(CHighlightEngine::Instance()),
      m_pScheme(CShaderHighlightController::Get())
{
    m_PendingTimer.setSingleShot(true);
    connect(&m_PendingTimer, &QTimer::timeout, this, &CShaderHighlighter::HighlightPendingSlice);
    if (pDocument)
    {
        // Owned by the document, as with the base class's own constructor. The insertion is seen
        // here before the base class highlights it, which is why the document is set only now.
        setParent(pDocument);
        m_pConnectedDocument = pDocument;
        m_ContentsChange =
            connect(pDocument, &QTextDocument::contentsChange, this, &CShaderHighlighter::OnContentsChange);
        setDocument(pDocument);
        // The base class highlights every changed line as the change arrives; for a large
        // insertion that is a pass over thousands of lines that are left for later anyway. So the
        // change reaches it through OnContentsChange, cut down to the lines highlighted now. Should
        // its slot ever be missing, it keeps its own connection, which gives the same formats.
        const int iSlot = metaObject()->indexOfMethod("_q_reformatBlocks(int,int,int)");
        if (iSlot >= 0 &&
            disconnect(pDocument, SIGNAL(contentsChange(int, int, int)), this, SLOT(_q_reformatBlocks(int, int, int))))
            m_ReformatBlocks = metaObject()->method(iSlot);
        m_iLastRevision = pDocument->revision();
    }
}

CShaderHighlighter::~CShaderHighlighter()
{
    // The base class clears its formats from the document as it lets go of it, and the document
    // reports that as a change of its contents: by then the members here are gone.
    disconnect(m_ContentsChange);
}

int CShaderHighlighter::ImmediateLineCount()
{
    int iLines = MinimumImmediateLines;
    if (!qobject_cast<QGuiApplication*>(QCoreApplication::instance()))
        return iLines;
    const int iSpacing = QFontMetrics(CShaderHighlightController::Get()->GetFont()).lineSpacing();
    if (iSpacing <= 0)
        return iLines;
    for (const QScreen* pScreen : QGuiApplication::screens())
        iLines = std::max(iLines, pScreen->geometry().height() / iSpacing + kExtraImmediateLines);
    return iLines;
}

void CShaderHighlighter::OnContentsChange(int iFrom, int iRemoved, int iAdded)
{
    if (m_bMarkingDirty || document() != m_pConnectedDocument)
        return; // formats this highlighter has just set, or a document it no longer highlights
    const int iHighlightNow = DeferLargeInsertion(iFrom, iRemoved, iAdded);
    if (m_ReformatBlocks.isValid())
        m_ReformatBlocks.invoke(this, Qt::DirectConnection, Q_ARG(int, iFrom), Q_ARG(int, iRemoved),
                                Q_ARG(int, iHighlightNow));
}

int CShaderHighlighter::DeferLargeInsertion(int iFrom, int iRemoved, int iAdded)
{
    QTextDocument* pDocument = document();
    if (!pDocument)
        return iAdded;
    // A change of formats alone (a re-highlight of the whole text after a change of colours) has
    // nothing new to defer.
    const int iRevision = pDocument->revision();
    const bool bFormatsOnly = iRemoved == iAdded && iRevision == m_iLastRevision;
    m_iLastRevision = iRevision;
    if (bFormatsOnly || iAdded <= 0)
        return iAdded;
    const QTextBlock First = pDocument->findBlock(iFrom);
    QTextBlock Last = pDocument->findBlock(iFrom + iAdded);
    if (!Last.isValid())
        Last = pDocument->lastBlock();
    if (!First.isValid())
        return iAdded;
    const int iImmediate = ImmediateLineCount();
    if (Last.blockNumber() - First.blockNumber() < iImmediate)
        return iAdded;

    const QTextBlock Boundary = pDocument->findBlockByNumber(First.blockNumber() + iImmediate);
    QTextBlock Start = Boundary;
    QTextBlock End = Last;
    if (m_bDeferring)
    {
        // Lines of an earlier insertion are still waiting: one range covers both.
        if (m_PendingStart.position() < Start.position())
            Start = m_PendingStart.block();
        if (m_PendingEnd.position() > End.position())
            End = m_PendingEnd.block();
    }
    // A cursor made on a block does not lay the block out, as moving one would.
    m_PendingStart = QTextCursor(Start);
    m_PendingEnd = QTextCursor(End);
    m_bDeferring = true;
    m_iWaitedForWindowsMs = 0;
    m_PendingTimer.start(0);

    // Now: the lines before the boundary, that is up to the end of the line before it (the base
    // class takes one character more when text was removed).
    return std::max(0, Boundary.position() - 1 - iFrom - (iRemoved > 0 ? 1 : 0));
}

bool CShaderHighlighter::IsDeferred(const QTextBlock& Block) const
{
    if (!m_bDeferring)
        return false;
    const int iPosition = Block.position();
    return iPosition != m_iForcedPosition && iPosition >= m_PendingStart.position() &&
           iPosition <= m_PendingEnd.position();
}

void CShaderHighlighter::HighlightPendingSlice()
{
    QTextDocument* pDocument = document();
    if (!m_bDeferring || !pDocument)
    {
        m_bDeferring = false;
        return;
    }
    if (m_iWaitedForWindowsMs < kWindowWaitLimitMs && WindowAwaitsFirstFrame())
    {
        m_iWaitedForWindowsMs += kWindowWaitIntervalMs;
        m_PendingTimer.start(kWindowWaitIntervalMs);
        return;
    }
    QElapsedTimer Slice;
    Slice.start();
    const int iEnd = m_PendingEnd.position();
    QTextBlock Block = m_PendingStart.block();
    const QTextBlock Before = Block.previous();
    int iPreviousState = Before.isValid() ? Before.userState() : -1;
    bool bStateChanged = false;
    // The lines that were laid out (shown, or measured) are told to the layout in one change at
    // the end; the others are laid out only when they are first shown, with their formats then.
    int iDirtyFrom = -1;
    int iDirtyTo = -1;
    int iCount = 0;
    while (Block.isValid() && Block.position() <= iEnd)
    {
        bool bLaidOut = false;
        const bool bChanged = HighlightPendingBlock(Block, iPreviousState, bLaidOut);
        bStateChanged = m_bLastStateChanged;
        iPreviousState = Block.userState();
        if (bChanged && bLaidOut)
        {
            if (iDirtyFrom < 0)
                iDirtyFrom = Block.position();
            iDirtyTo = Block.position() + Block.length();
        }
        Block = Block.next();
        if ((++iCount & 15) == 0 && Slice.nsecsElapsed() >= kSliceNs)
            break;
    }
    const bool bDone = !Block.isValid() || Block.position() > iEnd;
    if (bDone)
        m_bDeferring = false;
    else
        m_PendingStart = QTextCursor(Block);
    if (iDirtyFrom >= 0)
    {
        m_bMarkingDirty = true;
        pDocument->markContentsDirty(iDirtyFrom, iDirtyTo - iDirtyFrom);
        m_bMarkingDirty = false;
    }
    if (bDone && Block.isValid() && bStateChanged)
        rehighlightBlock(Block); // the lines after the range follow the new state, as far as it reaches
    if (m_bDeferring)
        m_PendingTimer.start(0);
}

bool CShaderHighlighter::HighlightPendingBlock(QTextBlock Block, int iPreviousState, bool& bLaidOut)
{
    QTextLayout* pLayout = Block.layout();
    const int iOldState = Block.userState();
    if (!pLayout->preeditAreaText().isEmpty())
    {
        // Text being composed keeps its own formats, which the base class knows how to merge.
        m_iForcedPosition = Block.position();
        rehighlightBlock(Block);
        m_iForcedPosition = -1;
        bLaidOut = false;
        m_bLastStateChanged = Block.userState() != iOldState;
        return false;
    }

    emit RequestDocumentType(this);
    m_Engine.HighlightLine(Block.text(), m_eType, iPreviousState, iOldState, m_Result);
    if (m_Result.iState != iOldState)
        Block.setUserState(m_Result.iState);
    m_bLastStateChanged = m_Result.iState != iOldState;
    // The background is painted from the block data: a new one needs the line drawn again too.
    const bool bDataChanged = ApplyBlockData(Block);

    // The same ranges as the base class makes from setFormat: runs of equal formats, without the
    // characters that get no format.
    m_Ranges.clear();
    const uint8_t* pTypes = m_Result.RuleTypes.data();
    const int iLength = static_cast<int>(m_Result.RuleTypes.size());
    const QTextCharFormat NoFormat;
    int i = 0;
    while (i < iLength)
    {
        const uint8_t uiType = pTypes[i];
        int j = i + 1;
        while (j < iLength && pTypes[j] == uiType)
            ++j;
        if (uiType != SHighlightResult::NoFormat)
        {
            const QTextCharFormat& Format = m_pScheme->GetFormat(uiType);
            if (!(Format == NoFormat))
            {
                if (!m_Ranges.isEmpty() && m_Ranges.last().start + m_Ranges.last().length == i &&
                    m_Ranges.last().format == Format)
                    m_Ranges.last().length += j - i;
                else
                    m_Ranges.append(QTextLayout::FormatRange{i, j - i, Format});
            }
        }
        i = j;
    }
    bLaidOut = pLayout->lineCount() > 0;
    if (pLayout->formats() == m_Ranges)
        return bDataChanged;
    pLayout->setFormats(m_Ranges);
    return true;
}

bool CShaderHighlighter::ApplyBlockData(QTextBlock Block)
{
    // The block data always reflects this highlighting: a line inside a code section, or a line
    // whose type is no longer an effect file, drops a background it carried before.
    auto* pData = dynamic_cast<CTextBlockOEFData*>(Block.userData());
    if (m_Result.iBlockDataRuleType >= 0)
    {
        const QTextCharFormat& Format = m_pScheme->GetFormat(static_cast<unsigned int>(m_Result.iBlockDataRuleType));
        if (pData && pData->GetFormat() == Format)
            return false;
        Block.setUserData(new CTextBlockOEFData(Format));
        return true;
    }
    if (!pData)
        return false;
    Block.setUserData(nullptr);
    return true;
}

void CShaderHighlighter::highlightBlock(const QString& Text)
{
    if (IsDeferred(currentBlock()))
    {
        // Its turn comes later; until then it keeps what it shows, and its state, so highlighting
        // carried on from the line before stops here.
        const QList<QTextLayout::FormatRange> Kept = currentBlock().layout()->formats();
        for (const QTextLayout::FormatRange& Range : Kept)
            setFormat(Range.start, Range.length, Range.format);
        return;
    }
    emit RequestDocumentType(this);
    const int iCurrentState = currentBlockState();
    m_Engine.HighlightLine(Text, m_eType, previousBlockState(), iCurrentState, m_Result);

    // One format per run of equal rule types.
    const uint8_t* pTypes = m_Result.RuleTypes.data();
    const int iLength = static_cast<int>(m_Result.RuleTypes.size());
    int i = 0;
    while (i < iLength)
    {
        const uint8_t uiType = pTypes[i];
        int j = i + 1;
        while (j < iLength && pTypes[j] == uiType)
            ++j;
        if (uiType != SHighlightResult::NoFormat)
            setFormat(i, j - i, m_pScheme->GetFormat(uiType));
        i = j;
    }

    if (m_Result.iState != iCurrentState)
        setCurrentBlockState(m_Result.iState);

    ApplyBlockData(currentBlock());
}
