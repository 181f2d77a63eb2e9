#include "editor/findreplace.h"

#include <QKeyEvent>
#include <QPainter>
#include <QPlainTextEdit>
#include <QStyleOption>
#include <QTextDocument>

#include <algorithm>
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
    return CFindQuery(Text, bRegularExpression,
                      bRegularExpression || (uiFlags & CFindReplace::eFindCaseSensitive),
                      (uiFlags & CFindReplace::eFindWholeWords) != 0,
                      (uiFlags & CFindReplace::eFindBackwards) != 0);
}

// The stretches of the document that one Replace All has inserted, kept sorted and merged in
// current document positions.
class CInsertedText
{
public:
    // True when [iStart, iEnd) holds no character that was in the document before Replace All
    // began (an empty match holds none).
    bool Covers(int iStart, int iEnd) const
    {
        if (iEnd <= iStart)
            return true;
        for (const auto& Range : m_Ranges)
            if (Range.first <= iStart && iEnd <= Range.second)
                return true;
        return false;
    }

    // [iStart, iEnd) was replaced by iLength inserted characters.
    void Replaced(int iStart, int iEnd, int iLength)
    {
        const int iDelta = iLength - (iEnd - iStart);
        std::vector<std::pair<int, int>> Ranges;
        for (const auto& Range : m_Ranges)
        {
            if (Range.second <= iStart)
                Ranges.push_back(Range);
            else if (Range.first >= iEnd)
                Ranges.emplace_back(Range.first + iDelta, Range.second + iDelta);
            else
            {
                if (Range.first < iStart)
                    Ranges.emplace_back(Range.first, iStart);
                if (Range.second > iEnd)
                    Ranges.emplace_back(iEnd + iDelta, Range.second + iDelta);
            }
        }
        if (iLength > 0)
            Ranges.emplace_back(iStart, iStart + iLength);
        std::sort(Ranges.begin(), Ranges.end());
        m_Ranges.clear();
        for (const auto& Range : Ranges)
        {
            if (!m_Ranges.empty() && m_Ranges.back().second >= Range.first)
                m_Ranges.back().second = std::max(m_Ranges.back().second, Range.second);
            else
                m_Ranges.push_back(Range);
        }
    }

private:
    std::vector<std::pair<int, int>> m_Ranges;
};
} // namespace

CFindReplace::CFindReplace(QWidget* pParent)
    : QWidget(pParent), m_pDelegate(nullptr), m_pUi(new Ui::FindReplaceDialog)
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
    connect(m_pUi->FindTextbox, &QLineEdit::textChanged, this,
            qOverload<QString>(&CFindReplace::OnQuickFind));
    connect(m_pUi->FindNext, &QToolButton::pressed, this, &CFindReplace::OnFindNext);
    connect(m_pUi->FindPrevious, &QToolButton::pressed, this, &CFindReplace::OnFindPrev);
    connect(m_pUi->Replace, &QPushButton::pressed, this, &CFindReplace::OnReplace);
    connect(m_pUi->ReplaceAll, &QPushButton::pressed, this, &CFindReplace::OnReplaceAll);
    connect(m_pUi->MatchCase, &QCheckBox::clicked, this, qOverload<>(&CFindReplace::OnQuickFind));
    connect(m_pUi->MatchWord, &QCheckBox::clicked, this, qOverload<>(&CFindReplace::OnQuickFind));
    connect(m_pUi->MatchMode, &QComboBox::currentIndexChanged, this,
            qOverload<>(&CFindReplace::OnQuickFind));
    connect(m_pUi->FindTextbox, &QLineEdit::returnPressed, this, &CFindReplace::OnReturnPressed);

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
    const QString Selected = m_pDelegate ? m_pDelegate->GetSelectedText() : QString();
    // A selection over several lines cannot stand in a one-line box; the box keeps its text then.
    if (!Selected.isEmpty() && !Selected.contains(QChar::ParagraphSeparator))
        m_pUi->FindTextbox->setText(Selected);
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
        QList<QTextEdit::ExtraSelection> Matches;
        QTextCursor From(pDocument);
        for (;;)
        {
            const QTextCursor Found = Query.FindFrom(pDocument, From);
            if (Found.isNull())
                break;
            QTextEdit::ExtraSelection Match;
            Match.cursor = Found;
            Match.format = Format;
            Matches.append(Match);
            // A search that did not move (an empty match where it started) ends the walk.
            if (Found.selectionStart() == From.selectionStart() && Found.selectionEnd() == From.selectionEnd())
                break;
            From = Found;
        }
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
void CFindReplace::ReplaceAll(const QString& FindText, unsigned int uiFlags, const QString& ReplaceText)
{
    if (!m_pDelegate)
        return;
    QPlainTextEdit* pEditor = m_pDelegate->GetEditor();
    if (!pEditor)
        return;
    QTextDocument* pDocument = pEditor->document();
    const CFindQuery Query = MakeQuery(FindText, uiFlags & ~unsigned(eFindBackwards));
    CInsertedText Inserted;

    // The first match at or behind iPosition that holds an original character, or a null cursor.
    const auto FindReplaceable = [&](int iPosition) {
        for (;;)
        {
            const QTextCursor Found = Query.FindFrom(pDocument, iPosition);
            if (Found.isNull() || !Inserted.Covers(Found.selectionStart(), Found.selectionEnd()))
                return Found;
            iPosition = Found.selectionStart() + 1;
            if (iPosition >= pDocument->characterCount())
                return QTextCursor();
        }
    };

    QTextCursor Edit(pEditor->textCursor());
    int iPosition = Edit.selectionEnd();
    bool bReplaced = false;
    Edit.beginEditBlock();
    for (;;)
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
    Edit.endEditBlock();
    if (bReplaced)
        pEditor->setTextCursor(Edit);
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
