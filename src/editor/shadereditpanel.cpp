/*
 * Shows one shader document in a plain-text editor with a line-number gutter and a cycle gutter
 * beside it, and keeps those figures in step with the text by compiling in the background. An edit
 * arrives in OnTextChanged, which restarts an idle timer and may copy the indentation to a new
 * line; when the timer fires, the text is kept in m_CompiledText and sent out. The result comes
 * back through the controller's signals, is compared with the reference from CCompileBaselines and
 * ends in the arrays the gutters read by block number. m_PanelID ties requests, results and
 * baselines to this document. The flags m_bLoading, m_bReplaying, m_bIndenting and m_bUserInput
 * tell OnTextChanged where a change came from, so they must enclose the edit itself.
 */
#include "editor/shadereditpanel.h"

#include <QByteArrayView>
#include <QKeyEvent>
#include <QMimeData>
#include <QPainter>
#include <QScrollBar>
#include <QStringEncoder>
#include <QTextBlock>

#include <algorithm>
#include <climits>
#include <cmath>

#include "compile/baseline.h"
#include "compile/compilertext.h"
#include "compile/linediff.h"
#include "compile/shadereditcontroller.h"
#include "editor/documenttext.h"
#include "editor/linenumberarea.h"
#include "editor/paneldiagnostics.h"
#include "highlight/shaderhighlightcontroller.h"
#include "highlight/shaderhighlighter.h"
#include "highlight/textblockoefdata.h"

namespace
{
const QColor LineNumberBackground(Qt::lightGray);
const QColor CycleCountBackground(191, 215, 215);
// Pixels left free to the right of a gutter's figures, taken off the width they are right-aligned
// in.
constexpr int GutterTextRightGap = 4;
// Marks a line without a change to show. A real change is the difference of two non-negative
// costs, so it can never be INT_MIN.
constexpr int LineUnchanged = INT_MIN;
// The change of a line's cost: dearer in red, cheaper in green.
const QColor CostIncrease(200, 0, 0);
const QColor CostDecrease(0, 128, 0);

// Divides by ten until one digit is left: 9 gives 1, 10 gives 2, 1234 gives 4. Zero and negative
// values count as one digit.
int DecimalDigits(long long llValue)
{
    int iDigits = 1;
    while (llValue >= 10)
    {
        llValue /= 10;
        ++iDigits;
    }
    return iDigits;
}

// Only space and tab count as indentation, both when AutoIndent copies it and when HandleHome
// skips it.
bool IsBlank(QChar Character)
{
    return Character == QLatin1Char(' ') || Character == QLatin1Char('\t');
}
} // namespace

// The text passed in serves only to detect the type here; the document is filled by SetContents.
// The order of the steps matters: both gutters must exist before updateRequest is connected and
// before anything measures margins, because those handlers use them unchecked.
CShaderEditPanel::CShaderEditPanel(QWidget* pParent, const CORVTString& Filename, const char* pText,
                                   EShaderDocType eType)
    : QPlainTextEdit(pParent), m_pLineNumberArea(nullptr), m_pCycleCountArea(nullptr), m_pHighlighter(nullptr),
      m_Filename(Filename), m_PanelID(MakePanelID(QString::fromLocal8Bit(Filename.c_str()))), m_eDocType(eType),
      m_pDiagnostics(nullptr), m_bLatin1(false), m_bCrLf(false), m_bLoading(false), m_bReplaying(false),
      m_bIndenting(false), m_bUserInput(false), m_iLastRevision(document()->revision())
{
    m_pCompileTimer = new QTimer(this);
    m_pCompileTimer->setSingleShot(true);
    m_pCompileTimer->setInterval(CompileIdleMilliseconds);
    connect(m_pCompileTimer, &QTimer::timeout, this, &CShaderEditPanel::StartBackgroundCompile);

    m_pLineNumberArea = new CLineNumberArea(this, CLineNumberArea::eModeLineNumbers);
    m_pCycleCountArea = new CLineNumberArea(this, CLineNumberArea::eModeCycleCounts);

    connect(this, &QPlainTextEdit::updateRequest, this, &CShaderEditPanel::UpdateLineNumberArea);
    connect(document(), &QTextDocument::contentsChange, this, &CShaderEditPanel::OnTextChanged);

    CShaderHighlightController* pColours = CShaderHighlightController::Get();
    OnFontChanged(pColours->GetFont());

    setLineWrapMode(QPlainTextEdit::NoWrap);
    setVerticalScrollBarPolicy(Qt::ScrollBarAlwaysOn);
    UpdateMargins();

    // Detection runs only for eDocDetect and only with a text at hand; otherwise the type the
    // caller gave stands. It comes before the controller and the highlighter are told the type, so
    // both start with the detected one.
    if (m_eDocType == eDocDetect && pText)
        m_eDocType = DetectDocumentType(pText, DocumentExtension(QString::fromLocal8Bit(Filename.c_str())));

    CShaderEditController::GetInstance()->OnPanelTypeChanged(m_PanelID, m_eDocType);
    if (!m_Filename.empty())
    {
        CShaderEditController::GetInstance()->OnPanelPathChanged(m_PanelID, QString::fromLocal8Bit(m_Filename.c_str()));
        CCompileBaselines::Get().Restore(m_PanelID, QString::fromLocal8Bit(m_Filename.c_str()));
    }
    m_pHighlighter = new CShaderHighlighter(document(), m_eDocType);
    connect(m_pHighlighter, &CShaderHighlighter::RequestDocumentType, this, &CShaderEditPanel::OnRequestDocumentType);
    connect(pColours, &CShaderHighlightController::SyntaxColoursChanged, m_pHighlighter,
            &QSyntaxHighlighter::rehighlight);
    connect(CShaderEditController::GetInstance(), &CShaderEditController::CompilerSettingsChanged, this,
            &CShaderEditPanel::OnCompilerSettingsChanged);
    // The call lines' costs come with the result, just before its cycles reach the gutter.
    connect(CShaderEditController::GetInstance(), &CShaderEditController::ResultDelivered, this,
            [this](const CORVTHash& PanelID, const SCompileResult& Result) {
                // The signal carries results of other documents too; the ID picks out this panel's
                // own.
                if (PanelID != m_PanelID)
                    return;
                // The call costs are stored before UpdateLineChanges runs, since that measures the
                // cycle gutter again and the width depends on them. The result is likewise
                // delivered to the baselines first, because UpdateLineChanges reads the reference
                // from there.
                m_CallLineCycles = Result.CallLineCycles;
                // A result of the compile dialog compiled the file; the text on show stands for it.
                CCompileBaselines::Get().Deliver(m_PanelID, m_CompiledText.isNull() ? toPlainText() : m_CompiledText,
                                                 Result);
                UpdateLineChanges();
            });
    connect(pColours, &CShaderHighlightController::FontChanged, this, &CShaderEditPanel::OnFontChanged);
    m_pDiagnostics = new CPanelDiagnostics(this, m_pLineNumberArea);
}

CShaderEditPanel::~CShaderEditPanel()
{
    // The reference text and result belong to this tab; a pinned baseline stays in its file.
    CCompileBaselines::Get().Forget(m_PanelID);
}

void CShaderEditPanel::SetFilename(const CORVTString& Filename)
{
    // m_PanelID keeps its value when the name changes, so compiles under way, the last result and
    // the reference still find this panel after a save under a new name.
    m_Filename = Filename;
    // The compiles of the document look for its includes beside its file.
    CShaderEditController::GetInstance()->OnPanelPathChanged(m_PanelID, QString::fromLocal8Bit(m_Filename.c_str()));
    emit FilenameChanged(QString::fromLocal8Bit(m_Filename.c_str()));
}

void CShaderEditPanel::SetDocumentType(EShaderDocType eType)
{
    // Setting the same type again costs neither a highlighting pass nor a compile.
    if (eType == m_eDocType)
        return;
    m_eDocType = eType;
    CShaderEditController::GetInstance()->OnPanelTypeChanged(m_PanelID, eType);
    m_pHighlighter->SetDocumentType(eType);
    m_pHighlighter->rehighlight();
    viewport()->update();
    RequestBackgroundCompile();
}

bool CShaderEditPanel::IsModified() const
{
    return document()->isModified();
}

void CShaderEditPanel::ClearModified()
{
    document()->setModified(false);
}

// Replaces the whole document and records how its bytes were encoded and its lines ended, which
// GetContents needs to write them back alike. The encoding is reported to the controller before
// the compile is requested. The loaded text counts as unmodified, and setPlainText drops the undo
// history, so undo cannot go back past the load.
void CShaderEditPanel::SetContents(const QByteArray& Contents)
{
    // The text edit knows only one kind of line break; a file written with CR LF is written back so.
    const QString Text = DocumentTextFromBytes(Contents, m_bLatin1, m_bCrLf);
    CShaderEditController::GetInstance()->OnPanelEncodingChanged(m_PanelID,
                                                                 m_bLatin1 ? eShaderTextLatin1 : eShaderTextUtf8);
    // A loaded text is not indented, and it is compiled once, whole, after it is in.
    m_bLoading = true;
    setPlainText(Text);
    m_bLoading = false;
    // Later calls of OnTextChanged compare with this revision to tell a mere format change from an
    // edit.
    m_iLastRevision = document()->revision();
    ClearModified();
    RequestBackgroundCompile();
}

// Builds the bytes to save: the block separators of the raw text become LF first, and only then CR
// LF if the document had it. Two lines "a" and "b" thus give a, CR, LF, b. Without the first step
// the second would find nothing to replace.
QByteArray CShaderEditPanel::GetContents() const
{
    // The raw text keeps non-breaking spaces, which the plain-text form turns into blanks.
    QString Text = document()->toRawText();
    const QChar LineEnd = QLatin1Char('\n');
    for (QChar& Character : Text)
        if (Character == QChar::ParagraphSeparator || Character == QChar::LineSeparator)
            Character = LineEnd;
    if (m_bCrLf)
        Text.replace(LineEnd, QStringLiteral("\r\n"));
    if (m_bLatin1)
    {
        // Once a character that Latin-1 cannot hold has been typed, the text goes out as UTF-8.
        const bool bFits = std::all_of(Text.cbegin(), Text.cend(), [](QChar c) { return c.unicode() < 256; });
        // "é" is 233 and fits in one Latin-1 byte; a single "€", 8364, makes the whole text take
        // the other path, since toLatin1 would lose it.
        if (bFits)
            return Text.toLatin1();
    }
    QStringEncoder Encoder(QStringConverter::System);
    return Encoder.encode(Text);
}

void CShaderEditPanel::MoveCursorToStart()
{
    QTextCursor Cursor = textCursor();
    Cursor.movePosition(QTextCursor::Start);
    setTextCursor(Cursor);
}

// setExtraSelections replaces the complete list, so each layer is kept on its own and the lists
// are joined again on every call. Passing an empty list clears one layer and leaves the others on
// show.
void CShaderEditPanel::SetExtraSelections(int iLayer, const QList<QTextEdit::ExtraSelection>& Selections)
{
    if (iLayer == eLayerCursorMatches)
        m_CursorMatchSelections = Selections;
    else if (iLayer == eLayerFindResults)
        m_FindSelections = Selections;
    else if (iLayer == eLayerDiagnostics)
        m_DiagnosticSelections = Selections;
    setExtraSelections(m_FindSelections + m_CursorMatchSelections + m_DiagnosticSelections);
}

void CShaderEditPanel::Undo()
{
    // Keeps AutoIndent out while history is replayed: the indentation is already a step of its own
    // there, and a fresh insertion would add it twice. The compile request still goes out, because
    // the text does change.
    m_bReplaying = true;
    undo();
    m_bReplaying = false;
}

void CShaderEditPanel::Redo()
{
    m_bReplaying = true;
    redo();
    m_bReplaying = false;
}

// Computes the pixel width of a gutter from the width of the digit 9. The cycle gutter depends on
// the lines on screen, so its width can change by scrolling alone. With digits 8 pixels wide, a
// widest cost of 120 takes 4.5 * 8 = 36 pixels, and a widest change of "+12" adds 3.5 * 8 = 28, 64
// in all.
int CShaderEditPanel::GutterWidth(int iMode) const
{
    const float fDigit = float(fontMetrics().horizontalAdvance(QLatin1Char('9')));
    if (iMode == CLineNumberArea::eModeLineNumbers)
    {
        // Room for one digit more than the line count has: 9 lines take 3.3 digit widths, 10 take 4.3.
        const int iDigits = DecimalDigits(std::max(1, blockCount())) + 1;
        return int(std::ceil(fDigit * (float(iDigits) + 1.3f)));
    }
    if (iMode != CLineNumberArea::eModeCycleCounts)
        return 0;

    // The cycle gutter fits the widest estimate on screen, never less than one digit.
    int iMaxDigits = 1;
    const int iEntries = int(m_LineCycles.GetSize());
    const int iCallEntries = int(m_CallLineCycles.GetSize());
    if (iEntries == 0 && iCallEntries == 0)
        return int(std::ceil(fDigit * (float(iMaxDigits) + 1.5f)));
    int iMaxChange = 0; // characters of the widest change on screen
    QTextBlock Block = firstVisibleBlock();
    int iTop = int(blockBoundingGeometry(Block).translated(contentOffset()).top());
    int iBottom = iTop + int(blockBoundingRect(Block).height());
    const QRect Area = rect();
    while (Block.isValid() && iTop <= Area.bottom())
    {
        const int iBlock = Block.blockNumber();
        // A line's own cost goes before its call cost, in the same order as in GutterText, so the
        // width measured is that of the text drawn. A negative entry means no cost.
        if (Block.isVisible() && iBottom >= Area.top() && iBlock < iEntries && m_LineCycles[iBlock] >= 0)
            iMaxDigits = std::max(iMaxDigits, DecimalDigits(m_LineCycles[iBlock]));
        else if (Block.isVisible() && iBottom >= Area.top() && iBlock < iCallEntries && m_CallLineCycles[iBlock] >= 0)
            iMaxDigits = std::max(iMaxDigits, DecimalDigits(m_CallLineCycles[iBlock]) + 2); // the parentheses
        if (Block.isVisible() && iBottom >= Area.top())
            iMaxChange = std::max(iMaxChange, int(GutterChangeText(iBlock).size()));
        Block = Block.next();
        iTop = iBottom;
        iBottom = iTop + int(blockBoundingRect(Block).height());
    }
    // The change column follows the cycles, half a digit apart.
    const int iChangeWidth = iMaxChange > 0 ? int(std::ceil(fDigit * (float(iMaxChange) + 0.5f))) : 0;
    return int(std::ceil(fDigit * (float(iMaxDigits) + 1.5f))) + iChangeWidth;
}

// Gives the signed change of a line, such as "+5" or "-3", and an empty string where there is
// none. Lines beyond the end of the list are allowed: the document may have grown since the
// changes were worked out.
QString CShaderEditPanel::GutterChangeText(int iBlockNumber) const
{
    if (iBlockNumber < 0 || iBlockNumber >= m_LineChanges.size() || m_LineChanges[iBlockNumber] == LineUnchanged)
        return QString();
    const int iChange = m_LineChanges[iBlockNumber];
    return iChange > 0 ? QStringLiteral("+%1").arg(iChange) : QString::number(iChange);
}

// Works out for each line of the compiled text how its cost differs from the matching line of the
// reference. If the reference has lines A and B costing 4 and 7 and the new text has A, X, B
// costing 4, 2, 9, then A shows nothing, X has no counterpart and stays unmarked, and B shows +2.
// Without a reference or a successful last result the list stays empty and the change column
// disappears.
void CShaderEditPanel::UpdateLineChanges()
{
    m_LineChanges.clear();
    const SCompileReference* pReference = CCompileBaselines::Get().Reference(m_PanelID);
    SCompileResult Result;
    if (pReference && CShaderEditController::GetInstance()->GetLastResult(m_PanelID, Result) &&
        Result.Status == eCompileSuccess)
    {
        // The costs belong to the text that was compiled, not to what has been typed since, so
        // that text is the one to match.
        const QString Text = m_CompiledText.isNull() ? toPlainText() : m_CompiledText;
        const QList<int> Matches = MatchLines(pReference->Text.split(QLatin1Char('\n')), Text.split(QLatin1Char('\n')));
        const CORVTArray<int>& Old = pReference->Result.LineCycles;
        const CORVTArray<int>& New = Result.LineCycles;
        m_LineChanges.fill(LineUnchanged, Matches.size());
        for (int i = 0; i < Matches.size(); ++i)
        {
            const int j = Matches[i];
            if (j < 0)
                continue;
            const int iNew = uint32_t(i) < New.size() ? New[uint32_t(i)] : -1;
            const int iOld = uint32_t(j) < Old.size() ? Old[uint32_t(j)] : -1;
            if (iNew < 0 && iOld < 0)
                continue;
            // A missing cost on one side counts as zero: a line that cost 7 and now has no figure
            // shows -7, and one that newly costs 3 shows +3.
            const int iChange = std::max(iNew, 0) - std::max(iOld, 0);
            if (iChange != 0)
                m_LineChanges[i] = iChange;
        }
    }
    // The margins come first because the change column may have appeared, grown or gone, which
    // alters the gutter's width.
    UpdateMargins();
    m_pCycleCountArea->update();
}

bool CShaderEditPanel::IsBaselinePinned() const
{
    return CCompileBaselines::Get().IsPinned(m_PanelID);
}

bool CShaderEditPanel::SetBaselinePinned(bool bPinned, QString& Error)
{
    const QString Path = QString::fromLocal8Bit(m_Filename.c_str());
    const bool bDone = bPinned ? CCompileBaselines::Get().Pin(m_PanelID, Path, Error)
                               : CCompileBaselines::Get().Unpin(m_PanelID, Path, Error);
    // The pinned state can decide which reference applies, so the changes are worked out again
    // whether or not the call succeeded.
    UpdateLineChanges();
    return bDone;
}

// The rectangle is in viewport coordinates; contentOffset accounts for the scrolling.
QRectF CShaderEditPanel::BlockRect(int iBlockNumber) const
{
    return blockBoundingGeometry(document()->findBlockByNumber(iBlockNumber)).translated(contentOffset());
}

// Collects the disassembly rows that belong to one source line, profile by profile, as
// preformatted HTML. iLine counts from 1. Instructions that come from another file than the
// document are left out, since their line numbers would refer to that file. An empty string means
// there is nothing to show.
QString CShaderEditPanel::InstructionToolTip(const SCompileResult& Result, int iLine)
{
    // Only this line's instructions are decoded: the result's disassembly stays as the compiler wrote it.
    QStringList Rows;
    for (uint32_t i = 0; i < Result.Profiles.size(); ++i)
    {
        const SCompileResult::SProfile& Profile = Result.Profiles[i];
        QList<int> Lines;
        for (const SCompileInstruction& Item : Profile.Instructions)
            if (Item.iSourceLine == iLine && Item.File.IsDocument())
                Lines.append(Item.iDisassemblyLine);
        if (Lines.isEmpty())
            continue;
        // The lines of the disassembly, found without copying it.
        const char* pText = Profile.Disassembly.c_str();
        const qsizetype iSize = qsizetype(Profile.Disassembly.size());
        QList<QByteArrayView> Text;
        // Running up to and including iSize keeps the last line when no line break follows it. For
        // "a\nbc", of size 4, the starts are 0 and 2, then 5 ends the loop. The views point into
        // the result's own buffer and are valid only as long as it is.
        for (qsizetype iStart = 0; iStart <= iSize;)
        {
            const char* pEnd = static_cast<const char*>(memchr(pText + iStart, '\n', size_t(iSize - iStart)));
            const qsizetype iEnd = pEnd ? pEnd - pText : iSize;
            Text.append(QByteArrayView(pText + iStart, iEnd - iStart));
            iStart = iEnd + 1;
        }
        // The profile's name is needed as a heading only when several profiles could contribute
        // rows.
        if (Result.Profiles.size() > 1)
            Rows.append(QStringLiteral("<b>%1</b>").arg(DecodeCompilerText(Profile.Name).toHtmlEscaped()));
        // Line numbers in the disassembly count from 1, and one outside the text is skipped
        // instead of being read past the end. Each row is escaped because the tooltip is HTML,
        // where a "<" would start a tag.
        for (const int iDisassemblyLine : Lines)
            if (iDisassemblyLine >= 1 && iDisassemblyLine <= Text.size())
            {
                const QByteArrayView Row = Text[iDisassemblyLine - 1];
                Rows.append(DecodeCompilerText(Row.data(), Row.size()).trimmed().toHtmlEscaped());
            }
    }
    if (Rows.isEmpty())
        return QString();
    return QStringLiteral("<pre style=\"margin:0\">") + Rows.join(QLatin1Char('\n')) + QStringLiteral("</pre>");
}

QString CShaderEditPanel::CycleToolTipAt(int iY) const
{
    const QTextBlock Block = cursorForPosition(QPoint(0, iY)).block();
    // Only a line with a figure in the cycle gutter gets a tooltip.
    if (!Block.isValid() || GutterText(CLineNumberArea::eModeCycleCounts, Block.blockNumber()).isEmpty())
        return QString();
    SCompileResult Result;
    if (!CShaderEditController::GetInstance()->GetLastResult(m_PanelID, Result))
        return QString();
    // Blocks count from 0, source lines from 1.
    return InstructionToolTip(Result, Block.blockNumber() + 1);
}

// Gives the figure for one line. In the cycle gutter a line's own cost wins; failing that, the
// cost of its calls appears in parentheses, as in "(12)". A cost of 0 is shown, while a negative
// entry or a line past the end of the array stays blank.
QString CShaderEditPanel::GutterText(int iMode, int iBlockNumber) const
{
    if (iMode == CLineNumberArea::eModeLineNumbers)
        return QString::number(iBlockNumber + 1);
    if (iMode == CLineNumberArea::eModeCycleCounts && iBlockNumber >= 0 && iBlockNumber < int(m_LineCycles.GetSize()) &&
        m_LineCycles[iBlockNumber] >= 0)
        return QString::number(m_LineCycles[iBlockNumber]);
    if (iMode == CLineNumberArea::eModeCycleCounts && iBlockNumber >= 0 &&
        iBlockNumber < int(m_CallLineCycles.GetSize()) && m_CallLineCycles[iBlockNumber] >= 0)
        return QStringLiteral("(%1)").arg(m_CallLineCycles[iBlockNumber]);
    return QString();
}

// Draws one gutter for the lines within the event's rectangle. The gutters are placed first,
// because the width needed for the lines now on screen may have changed and the layout below
// starts from pGutter->width().
void CShaderEditPanel::PaintGutter(QPaintEvent* pEvent, int iMode)
{
    PlaceGutters();
    QWidget* pGutter = iMode == CLineNumberArea::eModeLineNumbers ? m_pLineNumberArea : m_pCycleCountArea;
    if (iMode != CLineNumberArea::eModeLineNumbers && iMode != CLineNumberArea::eModeCycleCounts)
        return;

    QPainter Painter(pGutter);
    Painter.fillRect(pEvent->rect(),
                     iMode == CLineNumberArea::eModeLineNumbers ? LineNumberBackground : CycleCountBackground);
    Painter.setPen(Qt::black);
    Painter.setFont(font());

    const int iLineHeight = fontMetrics().height();
    const int iTextWidth = pGutter->width() - GutterTextRightGap;
    // The cycles end where the change column starts: its width is what the gutter has grown by.
    int iChangeWidth = 0;
    if (iMode == CLineNumberArea::eModeCycleCounts && !m_LineChanges.isEmpty())
    {
        const float fDigit = float(fontMetrics().horizontalAdvance(QLatin1Char('9')));
        int iMaxChange = 0;
        for (QTextBlock Visible = firstVisibleBlock(); Visible.isValid(); Visible = Visible.next())
        {
            if (blockBoundingGeometry(Visible).translated(contentOffset()).top() > rect().bottom())
                break;
            iMaxChange = std::max(iMaxChange, int(GutterChangeText(Visible.blockNumber()).size()));
        }
        // This must stay the formula GutterWidth adds for the change column, or the two columns
        // would overlap or drift apart. In a gutter of 64 pixels with a change column of 28, the
        // cycles end at 64 - 4 - 28 = 32 and the changes start at 36.
        if (iMaxChange > 0)
            iChangeWidth = int(std::ceil(fDigit * (float(iMaxChange) + 0.5f)));
    }
    QTextBlock Block = firstVisibleBlock();
    int iTop = int(blockBoundingGeometry(Block).translated(contentOffset()).top());
    int iBottom = iTop + int(blockBoundingRect(Block).height());
    while (Block.isValid() && iTop <= pEvent->rect().bottom())
    {
        if (Block.isVisible() && iBottom >= pEvent->rect().top())
        {
            // The marker goes first so that the line number is drawn on top of it. m_pDiagnostics
            // is set at the end of the constructor, hence the check.
            if (iMode == CLineNumberArea::eModeLineNumbers && m_pDiagnostics)
                m_pDiagnostics->PaintMarker(Painter, Block.blockNumber(),
                                            QRect(0, iTop, pGutter->width(), iLineHeight));
            const QString Text = GutterText(iMode, Block.blockNumber());
            if (!Text.isEmpty())
                Painter.drawText(0, iTop, iTextWidth - iChangeWidth, iLineHeight, Qt::AlignRight, Text);
            const QString Change =
                iMode == CLineNumberArea::eModeCycleCounts ? GutterChangeText(Block.blockNumber()) : QString();
            if (!Change.isEmpty())
            {
                Painter.setPen(Change.startsWith(QLatin1Char('+')) ? CostIncrease : CostDecrease);
                Painter.drawText(pGutter->width() - iChangeWidth, iTop, iChangeWidth, iLineHeight, Qt::AlignLeft,
                                 Change);
                // The pen goes back to black, or the cycles of the following lines would take on
                // the colour of this change.
                Painter.setPen(Qt::black);
            }
        }
        Block = Block.next();
        iTop = iBottom;
        iBottom = iTop + int(blockBoundingRect(Block).height());
    }
}

// Follows the viewport: a vertical scroll moves the gutters' pixels along, anything else repaints
// the strip beside the changed area. The margins are checked each time, as new lines on screen may
// need a wider cycle gutter.
void CShaderEditPanel::UpdateLineNumberArea(const QRect& Rect, int iDy)
{
    if (iDy != 0)
    {
        m_pLineNumberArea->scroll(0, iDy);
        m_pCycleCountArea->scroll(0, iDy);
    }
    else
    {
        m_pLineNumberArea->update(0, Rect.y(), m_pLineNumberArea->width(), Rect.height());
        m_pCycleCountArea->update(0, Rect.y(), m_pCycleCountArea->width(), Rect.height());
    }
    UpdateMargins();
}

void CShaderEditPanel::UpdateMargins()
{
    const int iLineWidth = GutterWidth(CLineNumberArea::eModeLineNumbers);
    const int iCycleWidth = GutterWidth(CLineNumberArea::eModeCycleCounts);
    // Setting the margins lays out the viewport again, so with this running on every update
    // request it is done only when the total width really differs.
    if (viewportMargins().left() != iLineWidth + iCycleWidth)
        setViewportMargins(iLineWidth + iCycleWidth, 0, 0, 0);
    PlaceGutters();
}

// Puts the line numbers at the left edge and the cycles directly after them, inside the space
// UpdateMargins reserves. With widths of 27 and 20 the cycles start at 27 and the text at 47.
void CShaderEditPanel::PlaceGutters()
{
    const QRect Contents = contentsRect();
    const int iLineWidth = GutterWidth(CLineNumberArea::eModeLineNumbers);
    const int iCycleWidth = GutterWidth(CLineNumberArea::eModeCycleCounts);
    m_pLineNumberArea->setGeometry(QRect(Contents.left(), Contents.top(), iLineWidth, Contents.height()));
    m_pCycleCountArea->setGeometry(QRect(Contents.left() + iLineWidth, Contents.top(), iCycleWidth, Contents.height()));
}

void CShaderEditPanel::resizeEvent(QResizeEvent* pEvent)
{
    QPlainTextEdit::resizeEvent(pEvent);
    PlaceGutters();
}

void CShaderEditPanel::OnTextChanged(int iPosition, int iRemoved, int iAdded)
{
    // The highlighter marks blocks dirty when it changes their formats, which arrives here as a
    // change of as many characters as it "removed", without a new revision; only a change of the
    // text itself counts. (Replacing the whole text reports its clearing and its insertion under one
    // revision, so the revision alone does not tell.)
    const int iRevision = document()->revision();
    // Both conditions are needed: typing "x" over a selected "y" also removes and adds one
    // character, but it brings a new revision and so counts as an edit.
    if (iRevision == m_iLastRevision && iRemoved == iAdded)
        return;
    // Stored before the loading check, so that the changes made by a load move the revision along
    // as well.
    m_iLastRevision = iRevision;
    if (m_bLoading)
        return;

    RequestBackgroundCompile(eCompileWhenIdle);
    // Only typing and pasting indent: commands and Replace All edit in blocks whose merged change
    // can also end at a line end without having inserted a line break there.
    if (iAdded > 0 && m_bUserInput && !m_bReplaying && !m_bIndenting)
        AutoIndent(iPosition);
}

// Copies the leading blanks of a line to the line just broken off from it. With "    foo" and
// Enter at position 7, the change is at 7, which now ends its block, and four blanks go in at
// position 8. A pasted "a\nb" is left alone, because its change position lies before the "a" and
// not at a line end.
void CShaderEditPanel::AutoIndent(int iPosition)
{
    QTextCursor Probe(document());
    // characterCount includes the final block separator, so the last position a cursor can take is
    // one less.
    Probe.setPosition(std::min(iPosition, document()->characterCount() - 1));
    // A line break was inserted at the change position exactly when it now ends its block.
    if (!Probe.atBlockEnd() || !Probe.block().next().isValid())
        return;

    QString Indent;
    for (const QChar Character : Probe.block().text())
    {
        if (!IsBlank(Character))
            break;
        Indent.append(Character);
    }
    if (Indent.isEmpty())
        return;

    // Inserted behind the line break, as its own undo step.
    QTextCursor Insert(document());
    Insert.setPosition(Probe.block().next().position());
    // The insertion reports a change of its own to OnTextChanged. The flag stops that from
    // indenting once more; it only requests the compile again.
    m_bIndenting = true;
    Insert.beginEditBlock();
    Insert.insertText(Indent);
    Insert.endEditBlock();
    m_bIndenting = false;
}

void CShaderEditPanel::OnRequestDocumentType(CShaderHighlighter* pHighlighter)
{
    if (pHighlighter)
        pHighlighter->SetDocumentType(m_eDocType);
}

void CShaderEditPanel::OnCompileCycleCountChanged(const CORVTHash& PanelID, const CORVTArray<int>& Cycles)
{
    if (PanelID != m_PanelID)
        return;
    // The array is indexed by block number and stays as it is while the user types, so it can be
    // shorter than the document. Its readers therefore check the size.
    m_LineCycles = Cycles;
    m_pCycleCountArea->repaint();
}

void CShaderEditPanel::OnFontChanged(const QFont& Font)
{
    setFont(Font);
    // A tab is as wide as four blanks of the new font, and since the gutters are measured in
    // digits their widths have to follow too.
    setTabStopDistance(QFontMetricsF(Font).horizontalAdvance(QStringLiteral("    ")));
    if (m_pLineNumberArea)
        UpdateMargins();
}

void CShaderEditPanel::OnCompilerSettingsChanged(const Settings::SCompiler&, unsigned int uiChangedMask)
{
    if (uiChangedMask & Settings::eCompilerGLSLESPath)
        RequestBackgroundCompile();
}

// Compiles at once or after a pause in typing, provided that automatic compiling is on and the
// type can be compiled in the background. If not, a compile already waiting is dropped as well.
void CShaderEditPanel::RequestBackgroundCompile(ECompileTiming eTiming)
{
    // A read-only panel shows a display copy whose broken lines are not the shader's.
    if (isReadOnly())
        return;
    const CShaderEditController* pController = CShaderEditController::GetInstance();
    if (!pController->GetCompilerSettings().bAutoCompile || !CShaderEditController::IsBackgroundCompileType(m_eDocType))
    {
        m_pCompileTimer->stop();
        return;
    }
    if (eTiming == eCompileNow)
    {
        // A waiting idle compile would only compile the same text a second time.
        m_pCompileTimer->stop();
        StartBackgroundCompile();
        return;
    }
    // The running compile is of a text that is gone: stop it at the first keystroke of a burst,
    // and copy the text only once the burst is over.
    if (!m_pCompileTimer->isActive())
        emit CancelCompile(m_PanelID);
    // Starting the timer again puts the compile off by the full interval, so a burst of keys
    // closer together than that leads to one cancel at the first key and one compile after the
    // last.
    m_pCompileTimer->start();
}

// Keeps the text it sends, because the result arrives later, when the editor may hold something
// else, and its line costs must be matched with the lines that were compiled. The cancel has to
// precede the request; the other way round it would stop the new compile.
void CShaderEditPanel::StartBackgroundCompile()
{
    m_CompiledText = toPlainText();
    emit CancelCompile(m_PanelID);
    emit RecompileContents(m_PanelID, m_CompiledText, m_eDocType, eCompileInvocationBackground);
}

void CShaderEditPanel::keyPressEvent(QKeyEvent* pEvent)
{
    if (pEvent->key() == Qt::Key_Tab && pEvent->modifiers() == Qt::NoModifier)
    {
        const QTextCursor Cursor = textCursor();
        if (Cursor.hasSelection() && document()->findBlock(Cursor.anchor()) != document()->findBlock(Cursor.position()))
        {
            emit OutdentSelection();
            pEvent->accept();
            return;
        }
        const Settings::SEditor& Editor = CShaderEditController::GetInstance()->GetEditorSettings();
        // Reached with no selection or one within a single line, which the blanks then replace. A
        // negative size from the settings inserts nothing.
        if (Editor.bTreatTabAsSpace)
        {
            insertPlainText(QString(std::max(0, Editor.TabSpaceSize), QLatin1Char(' ')));
            pEvent->accept();
            return;
        }
    }
    else if (pEvent->key() == Qt::Key_Home &&
             (pEvent->modifiers() == Qt::NoModifier || pEvent->modifiers() == Qt::ShiftModifier))
    {
        if (HandleHome(pEvent))
            return;
    }
    const bool bReplay = pEvent->matches(QKeySequence::Undo) || pEvent->matches(QKeySequence::Redo);
    m_bReplaying = bReplay;
    // The base class changes the document within this call, so OnTextChanged runs while the flags
    // are set. They are cleared right after it, so that edits made by commands are not taken for
    // typing.
    m_bUserInput = true;
    QPlainTextEdit::keyPressEvent(pEvent);
    m_bUserInput = false;
    m_bReplaying = false;
}

void CShaderEditPanel::insertFromMimeData(const QMimeData* pSource)
{
    // A paste from a menu or a drop gets here without a key press, so the flag is set here as
    // well.
    m_bUserInput = true;
    QPlainTextEdit::insertFromMimeData(pSource);
    m_bUserInput = false;
}

// Makes Home switch between the first non-blank character and the line start. In "    foo bar"
// with the cursor at the end, the walk meets the "b" and the cursor goes to column 4; from there
// it meets only blanks and false leaves the key to the base class, which goes to column 0; from
// column 0 it returns to 4.
bool CShaderEditPanel::HandleHome(QKeyEvent* pEvent)
{
    QTextCursor Cursor = textCursor();
    const QTextBlock Block = Cursor.block();

    // Past the indentation when at the line start, or when a word-wise walk to the left meets
    // anything other than blanks before it reaches the line start.
    bool bPastIndent = Cursor.atBlockStart();
    if (!bPastIndent)
    {
        QTextCursor Probe(Cursor);
        Probe.clearSelection();
        while (!Probe.atBlockStart())
        {
            const int iBefore = Probe.position();
            Probe.movePosition(QTextCursor::WordLeft);
            // Ends the walk when it leaves the line or stops moving, which would otherwise loop
            // forever.
            if (Probe.block() != Block || Probe.position() >= iBefore)
                break;
            if (!IsBlank(document()->characterAt(Probe.position())))
            {
                bPastIndent = true;
                break;
            }
        }
    }
    if (!bPastIndent)
        return false;

    // With Shift the anchor stays in place, so the same moves extend the selection.
    const QTextCursor::MoveMode eMode =
        pEvent->modifiers() & Qt::ShiftModifier ? QTextCursor::KeepAnchor : QTextCursor::MoveAnchor;
    Cursor.movePosition(QTextCursor::StartOfBlock, eMode);
    // The block-end check keeps the cursor on its own line when that holds nothing but blanks.
    while (!Cursor.atBlockEnd() && IsBlank(document()->characterAt(Cursor.position())))
        Cursor.movePosition(QTextCursor::NextCharacter, eMode);
    setTextCursor(Cursor);
    pEvent->accept();
    return true;
}

void CShaderEditPanel::paintEvent(QPaintEvent* pEvent)
{
    if (m_eDocType & eDocEffectMask)
    {
        // Marked effect-file lines carry their background across the whole width of the text.
        QPainter Painter(viewport());
        const QPointF Offset = contentOffset();
        const int iWidth = viewport()->width();
        for (QTextBlock Block = firstVisibleBlock(); Block.isValid(); Block = Block.next())
        {
            if (!Block.isVisible())
                continue;
            const QRectF Bounds = blockBoundingGeometry(Block).translated(Offset);
            // Blocks come in order from top to bottom, so the first one below the area to paint
            // ends the loop.
            if (Bounds.top() > pEvent->rect().bottom())
                break;
            // The cast also covers a block without user data, for which it gives null.
            const auto* pData = dynamic_cast<const CTextBlockOEFData*>(Block.userData());
            if (!pData)
                continue;
            Painter.fillRect(QRectF(0, Bounds.top(), iWidth, Bounds.height()), pData->GetFormat().background());
        }
    }
    // The text is drawn after the bands, or they would cover it.
    QPlainTextEdit::paintEvent(pEvent);
}

bool CShaderEditPanel::canInsertFromMimeData(const QMimeData* pSource) const
{
    // Files dragged or copied from a file manager come as URLs; refusing them keeps their paths
    // from being inserted as text.
    if (pSource->hasUrls())
        return false;
    return QPlainTextEdit::canInsertFromMimeData(pSource);
}
