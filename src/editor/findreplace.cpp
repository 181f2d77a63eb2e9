#include "editor/findreplace.h"

#include <QKeyEvent>
#include <QLineEdit>
#include <QPainter>
#include <QPlainTextEdit>
#include <QStyleOption>
#include <QTextDocument>

#include <algorithm>
#include <memory>
#include <vector>

#include "editor/findquery.h"
#include "editor/findreplacedelagte.h"
#include "ui_findreplace.h"

namespace
{
// The search that a set of flags asks for. An expression search always matches case, whatever
// "Match Case" says.
CFindQuery MakeQuery(const QString& Text, unsigned int uiFlags)
{
    const bool bRegularExpression = (uiFlags & CFindReplace::eFindRegularExpression) != 0;
    return CFindQuery(Text, bRegularExpression, bRegularExpression || (uiFlags & CFindReplace::eFindCaseSensitive),
                      (uiFlags & CFindReplace::eFindWholeWords) != 0, (uiFlags & CFindReplace::eFindBackwards) != 0);
}

// The stretches of the document that one Replace All has inserted. Replace All walks forwards and
// edits at the walk position, so the stretches are kept in two sorted piles around it: those that
// start at or before it, in document positions, and those that start after it, in positions that
// still need the shift of every edit made before them. Adjacent stretches are merged. An edit then
// costs a logarithmic lookup instead of a pass over all stretches.
class CInsertedText
{
public:
    // True when [iStart, iEnd) holds no character that was in the document before Replace All
    // began (an empty match holds none).
    bool Covers(int iStart, int iEnd) const
    {
        if (iEnd <= iStart)
            return true;
        // In each pile only the stretch that starts last at or before iStart can hold the match.
        const auto Before =
            std::upper_bound(m_Before.begin(), m_Before.end(), iStart,
                             [](int iPosition, const SRange& Range) { return iPosition < Range.iStart; });
        if (Before != m_Before.begin() && std::prev(Before)->iEnd >= iEnd)
            return true;
        const auto After =
            std::lower_bound(m_After.begin(), m_After.end(), iStart - m_iShift,
                             [](const SRange& Range, int iPosition) { return Range.iStart > iPosition; });
        return After != m_After.end() && After->iEnd + m_iShift >= iEnd;
    }

    // [iStart, iEnd) was replaced by iLength inserted characters; the walk goes on behind them.
    void Replaced(int iStart, int iEnd, int iLength)
    {
        MoveTo(iStart);
        std::vector<SRange> Kept; // inserted characters behind the replaced ones, in old positions
        if (!m_Before.empty() && m_Before.back().iEnd > iStart)
        {
            const SRange Last = m_Before.back();
            m_Before.pop_back();
            if (Last.iStart < iStart)
                m_Before.push_back({Last.iStart, iStart});
            if (Last.iEnd > iEnd)
                Kept.push_back({iEnd, Last.iEnd});
        }
        while (!m_After.empty() && m_After.back().iStart + m_iShift < iEnd)
        {
            const int iNextEnd = m_After.back().iEnd + m_iShift;
            m_After.pop_back();
            if (iNextEnd > iEnd)
                Kept.push_back({iEnd, iNextEnd});
        }
        const int iDelta = iLength - (iEnd - iStart);
        m_iShift += iDelta;
        for (auto Range = Kept.rbegin(); Range != Kept.rend(); ++Range)
            m_After.push_back({Range->iStart + iDelta - m_iShift, Range->iEnd + iDelta - m_iShift});
        if (iLength > 0)
            PushBefore({iStart, iStart + iLength});
        MoveTo(iStart + iLength);
    }

    // The walk goes on at iPosition: forwards behind an edit, or back towards the start after a wrap.
    void MoveTo(int iPosition)
    {
        while (!m_Before.empty() && m_Before.back().iStart > iPosition)
        {
            const SRange Range = m_Before.back();
            m_Before.pop_back();
            m_After.push_back({Range.iStart - m_iShift, Range.iEnd - m_iShift});
        }
        while (!m_After.empty() && m_After.back().iStart + m_iShift <= iPosition)
        {
            const SRange Range{m_After.back().iStart + m_iShift, m_After.back().iEnd + m_iShift};
            m_After.pop_back();
            PushBefore(Range);
        }
    }

private:
    struct SRange
    {
        int iStart;
        int iEnd;
    };

    void PushBefore(const SRange& Range)
    {
        if (!m_Before.empty() && m_Before.back().iEnd >= Range.iStart)
            m_Before.back().iEnd = std::max(m_Before.back().iEnd, Range.iEnd);
        else
            m_Before.push_back(Range);
    }

    std::vector<SRange> m_Before; // ascending by start, document positions
    std::vector<SRange> m_After;  // descending by start, document positions minus m_iShift
    int m_iShift = 0;
};
} // namespace

CFindReplace::CFindReplace(QWidget* pParent) : QWidget(pParent), m_pDelegate(nullptr), m_pUi(new Ui::FindReplaceDialog)
{
    m_pUi->setupUi(this);
    setObjectName(QStringLiteral("FindReplaceDialog"));

    // Only the find row shows at first; every row shown adds its height to the bar.
    m_pUi->AdvancedWidget->hide();
    m_pUi->ReplaceWidget->hide();
    setMaximumHeight(m_pUi->FindWidget->maximumHeight());

    connect(m_pUi->ComboMode, &QComboBox::currentIndexChanged, this, &CFindReplace::OnModeChanged);
    connect(m_pUi->CloseButton, &QPushButton::clicked, this, &QWidget::hide);
    connect(m_pUi->CheckAdvanced, &QCheckBox::toggled, this, &CFindReplace::OnToggleAdvanced);
    connect(m_pUi->FindTextbox, &QLineEdit::textChanged, this, qOverload<QString>(&CFindReplace::OnQuickFind));
    connect(m_pUi->FindNext, &QToolButton::pressed, this, &CFindReplace::OnFindNext);
    connect(m_pUi->FindPrevious, &QToolButton::pressed, this, &CFindReplace::OnFindPrev);
    connect(m_pUi->Replace, &QPushButton::pressed, this, &CFindReplace::OnReplace);
    connect(m_pUi->ReplaceAll, &QPushButton::pressed, this, &CFindReplace::OnReplaceAll);
    connect(m_pUi->MatchCase, &QCheckBox::clicked, this, qOverload<>(&CFindReplace::OnQuickFind));
    connect(m_pUi->MatchWord, &QCheckBox::clicked, this, qOverload<>(&CFindReplace::OnQuickFind));
    connect(m_pUi->MatchMode, &QComboBox::currentIndexChanged, this, qOverload<>(&CFindReplace::OnQuickFind));
    connect(m_pUi->FindTextbox, &QLineEdit::returnPressed, this, &CFindReplace::OnReturnPressed);

    // A window-wide shortcut on Tab (the document's indent) must not take the key from the bar.
    const QList<QWidget*> Chain = FocusChain();
    for (QWidget* pWidget : Chain)
        pWidget->installEventFilter(this);
    for (qsizetype i = 1; i < Chain.size(); ++i)
        setTabOrder(Chain[i - 1], Chain[i]);

    hide();
}

CFindReplace::~CFindReplace()
{
    delete m_pUi;
}

void CFindReplace::SetDelegate(IFindReplaceDelagte* pDelegate)
{
    m_pDelegate = pDelegate;
}

void CFindReplace::ShowFind()
{
    if (isHidden())
        show();
    m_pUi->FindTextbox->setFocus();
    m_pUi->FindTextbox->selectAll();
    const QString Before = m_pUi->FindTextbox->text();
    const QString Selected = m_pDelegate ? m_pDelegate->GetSelectedText() : QString();
    // A selection over several lines cannot stand in a one-line box; the box keeps its text then.
    if (!Selected.isEmpty() && !Selected.contains(QChar::ParagraphSeparator))
        m_pUi->FindTextbox->setText(Selected);
    // An unchanged text is counted again: the document or the current tab may have changed since.
    if (m_pUi->FindTextbox->text() == Before && !Before.isEmpty())
        OnQuickFind();
}

void CFindReplace::ShowReplace()
{
    if (isHidden())
        show();
    m_pUi->FindTextbox->setFocus();
    ShowRow(m_pUi->ReplaceWidget);
}

void CFindReplace::OnToggleAdvanced(bool bChecked)
{
    if (bChecked)
        ShowRow(m_pUi->AdvancedWidget);
    else
        HideRow(m_pUi->AdvancedWidget);
}

void CFindReplace::OnModeChanged(int iIndex)
{
    if (iIndex == 1)
        ShowRow(m_pUi->ReplaceWidget);
    else if (iIndex == 0)
        HideRow(m_pUi->ReplaceWidget);
}

void CFindReplace::OnFindMatches(int iMatches)
{
    m_pUi->NumMatchesLabel->setText(QStringLiteral("Matches: %1").arg(iMatches));
}

void CFindReplace::OnQuickFind(QString Text)
{
    Search(Text, eFindCountAll | OptionFlags());
}

void CFindReplace::OnQuickFind()
{
    OnQuickFind(m_pUi->FindTextbox->text());
}

void CFindReplace::OnFindNext()
{
    Search(m_pUi->FindTextbox->text(), eFindForwards | OptionFlags());
}

void CFindReplace::OnFindPrev()
{
    Search(m_pUi->FindTextbox->text(), eFindBackwards | OptionFlags());
}

void CFindReplace::OnReplace()
{
    ReplaceSelection(m_pUi->ReplaceTextbox->text());
    OnFindNext();
    // The highlights move with the text; the count has to be made again.
    OnQuickFind();
}

void CFindReplace::OnReplaceAll()
{
    ReplaceAll(m_pUi->FindTextbox->text(), eFindForwards | OptionFlags(), m_pUi->ReplaceTextbox->text());
    OnQuickFind();
}

void CFindReplace::OnReturnPressed()
{
    OnFindNext();
}

unsigned int CFindReplace::OptionFlags() const
{
    unsigned int uiFlags = m_pUi->MatchMode->currentIndex() == 1 ? eFindRegularExpression : eFindPlainText;
    if (m_pUi->MatchCase->isChecked())
        uiFlags |= eFindCaseSensitive;
    if (m_pUi->MatchWord->isChecked())
        uiFlags |= eFindWholeWords;
    return uiFlags;
}

bool CFindReplace::Search(const QString& Text, unsigned int uiFlags, QTextCursor* pCursor)
{
    if (!m_pDelegate)
        return false;
    QPlainTextEdit* pEditor = m_pDelegate->GetEditor();
    if (!pEditor)
        return false;
    QTextDocument* pDocument = pEditor->document();
    const CFindQuery Query = MakeQuery(Text, uiFlags);

    if (uiFlags & eFindCountAll)
    {
        const QTextCharFormat Format = m_pDelegate->GetFindResultFormat();
        const QList<QTextEdit::ExtraSelection> Matches = Query.AllMatches(pDocument, Format);
        m_pDelegate->SetFindResults(Matches);
        OnFindMatches(int(Matches.size()));
        return !Matches.isEmpty();
    }

    const bool bBackwards = (uiFlags & eFindBackwards) != 0;
    QTextCursor Found = Query.FindFrom(pDocument, pEditor->textCursor());
    if (Found.isNull())
    {
        QTextCursor Wrap(pDocument);
        if (bBackwards)
            Wrap.movePosition(QTextCursor::End);
        Found = Query.FindFrom(pDocument, Wrap);
    }
    if (Found.isNull())
        return false;
    pEditor->setTextCursor(Found);
    if (pCursor)
        *pCursor = Found;
    return true;
}

void CFindReplace::ReplaceSelection(const QString& ReplaceText, QTextCursor Cursor)
{
    if (!m_pDelegate)
        return;
    QPlainTextEdit* pEditor = m_pDelegate->GetEditor();
    if (!pEditor)
        return;
    if (Cursor.isNull())
        Cursor = pEditor->textCursor();
    if (!Cursor.hasSelection())
        return;
    Cursor.insertText(ReplaceText);
    pEditor->setTextCursor(Cursor);
}

// Replace All walks forwards from the panel's cursor, wrapping once to the start of the document
// when nothing is left before the end, and replaces match after match. A match that lies wholly
// inside text this Replace All has inserted is passed over: without that rule a replacement that
// contains the search text would leave a new match behind every time and the loop would never
// end. Every replacement therefore consumes at least one character of the original document, so
// the walk ends; matches before the cursor and matches that a replacement forms together with the
// text around it are still replaced, and an empty match is never replaced.
//
// The walk runs on a copy of the document, and the result goes into the document as one edit of
// the stretch that changed: one undo step, and no cost per replacement for the cursors the
// document keeps (every highlight of the find results is one).
void CFindReplace::ReplaceAll(const QString& FindText, unsigned int uiFlags, const QString& ReplaceText)
{
    if (!m_pDelegate)
        return;
    QPlainTextEdit* pEditor = m_pDelegate->GetEditor();
    if (!pEditor)
        return;
    QTextDocument* pDocument = pEditor->document();
    const CFindQuery Query = MakeQuery(FindText, uiFlags & ~unsigned(eFindBackwards));
    std::unique_ptr<QTextDocument> pWork(pDocument->clone());
    pWork->setUndoRedoEnabled(false);
    CInsertedText Inserted;

    // The first match at or behind iPosition that holds an original character, or a null cursor.
    const auto FindReplaceable = [&](int iPosition) {
        for (;;)
        {
            const QTextCursor Found = Query.FindFrom(pWork.get(), iPosition);
            if (Found.isNull() || !Inserted.Covers(Found.selectionStart(), Found.selectionEnd()))
                return Found;
            iPosition = Found.selectionStart() + 1;
            if (iPosition >= pWork->characterCount())
                return QTextCursor();
        }
    };

    QTextCursor Edit(pWork.get());
    int iPosition = pEditor->textCursor().selectionEnd();
    bool bReplaced = false;
    // Each replacement consumes at least one original character; the count is a safety net.
    int iReplacementsLeft = pWork->characterCount();
    while (iReplacementsLeft-- > 0)
    {
        QTextCursor Found = FindReplaceable(iPosition);
        if (Found.isNull())
            Found = FindReplaceable(0);
        if (Found.isNull())
            break;
        const int iStart = Found.selectionStart();
        const int iEnd = Found.selectionEnd();
        Edit.setPosition(iStart);
        Edit.setPosition(iEnd, QTextCursor::KeepAnchor);
        Edit.insertText(ReplaceText);
        Inserted.Replaced(iStart, iEnd, int(ReplaceText.size()));
        iPosition = Edit.position();
        bReplaced = true;
    }
    if (!bReplaced)
        return;

    // Only the stretch between the unchanged beginning and end is written into the document.
    const QString Old = pDocument->toRawText();
    const QString New = pWork->toRawText();
    const qsizetype iLimit = std::min(Old.size(), New.size());
    qsizetype iPrefix = 0;
    while (iPrefix < iLimit && Old[iPrefix] == New[iPrefix])
        ++iPrefix;
    qsizetype iSuffix = 0;
    while (iSuffix < iLimit - iPrefix && Old[Old.size() - 1 - iSuffix] == New[New.size() - 1 - iSuffix])
        ++iSuffix;

    // The highlights are cursors the edit would only move about; they are made again afterwards.
    m_pDelegate->ClearFindResults();
    QTextCursor Apply(pDocument);
    Apply.beginEditBlock();
    Apply.setPosition(int(iPrefix));
    Apply.setPosition(int(Old.size() - iSuffix), QTextCursor::KeepAnchor);
    Apply.insertText(New.mid(iPrefix, New.size() - iSuffix - iPrefix));
    Apply.endEditBlock();

    // The panel's cursor stands behind the last inserted text.
    QTextCursor Cursor(pDocument);
    Cursor.setPosition(std::clamp(iPosition, 0, pDocument->characterCount() - 1));
    pEditor->setTextCursor(Cursor);
}

void CFindReplace::ShowRow(QWidget* pRow)
{
    if (!pRow->isHidden())
        return;
    setMaximumHeight(maximumHeight() + pRow->maximumHeight());
    pRow->show();
}

void CFindReplace::HideRow(QWidget* pRow)
{
    if (pRow->isHidden())
        return;
    setMaximumHeight(maximumHeight() - pRow->maximumHeight());
    pRow->hide();
}

void CFindReplace::hideEvent(QHideEvent* pEvent)
{
    QWidget::hideEvent(pEvent);
    // Only the bar's own hiding resets it, not a minimised or closing window.
    if (!isHidden())
        return;
    m_pUi->FindTextbox->clear();
    m_pUi->ReplaceTextbox->clear();
    m_pUi->NumMatchesLabel->clear();
    m_pUi->CheckAdvanced->setChecked(false);
    m_pUi->ComboMode->setCurrentIndex(0);
    if (m_pDelegate)
        m_pDelegate->ClearFindResults();
    emit visibilityChanged(false);
    emit hasBeenHidden();
}

void CFindReplace::paintEvent(QPaintEvent*)
{
    // Painted through the style so that a style-sheet background applies to the bar.
    QStyleOption Option;
    Option.initFrom(this);
    QPainter Painter(this);
    style()->drawPrimitive(QStyle::PE_Widget, &Option, &Painter, this);
}

QList<QWidget*> CFindReplace::FocusChain() const
{
    return {m_pUi->FindTextbox,   m_pUi->ReplaceTextbox, m_pUi->FindPrevious, m_pUi->FindNext,
            m_pUi->CheckAdvanced, m_pUi->ComboMode,      m_pUi->CloseButton,  m_pUi->MatchMode,
            m_pUi->MatchCase,     m_pUi->MatchWord,      m_pUi->ReplaceAll,   m_pUi->Replace};
}

bool CFindReplace::focusNextPrevChild(bool bNext)
{
    const QList<QWidget*> Chain = FocusChain();
    const qsizetype iCount = Chain.size();
    qsizetype iCurrent = Chain.indexOf(focusWidget());
    if (iCurrent < 0)
        iCurrent = bNext ? iCount - 1 : 0;
    for (qsizetype iStep = 1; iStep <= iCount; ++iStep)
    {
        QWidget* pCandidate = Chain[(iCurrent + (bNext ? iStep : iCount - iStep)) % iCount];
        if (pCandidate->isVisibleTo(this) && pCandidate->isEnabled() && (pCandidate->focusPolicy() & Qt::TabFocus))
        {
            pCandidate->setFocus(bNext ? Qt::TabFocusReason : Qt::BacktabFocusReason);
            if (auto* pBox = qobject_cast<QLineEdit*>(pCandidate))
                pBox->selectAll();
            return true;
        }
    }
    return true;
}

bool CFindReplace::eventFilter(QObject* pWatched, QEvent* pEvent)
{
    if (pEvent->type() == QEvent::ShortcutOverride)
    {
        const QKeyEvent* pKey = static_cast<QKeyEvent*>(pEvent);
        const Qt::KeyboardModifiers eModifiers = pKey->modifiers() & ~Qt::KeypadModifier;
        const bool bTab = pKey->key() == Qt::Key_Tab && eModifiers == Qt::NoModifier;
        const bool bBacktab =
            pKey->key() == Qt::Key_Backtab || (pKey->key() == Qt::Key_Tab && eModifiers == Qt::ShiftModifier);
        if (bTab || bBacktab)
        {
            pEvent->accept();
            return true;
        }
    }
    return QWidget::eventFilter(pWatched, pEvent);
}

void CFindReplace::keyPressEvent(QKeyEvent* pEvent)
{
    if (pEvent->key() == Qt::Key_Escape && pEvent->modifiers() == Qt::NoModifier)
    {
        hide();
        pEvent->accept();
        return;
    }
    QWidget::keyPressEvent(pEvent);
}
