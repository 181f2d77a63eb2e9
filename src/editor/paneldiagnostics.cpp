/*
 * Shows compile diagnostics in one edit panel as marked text, a marker in the line gutter and a
 * tool-tip. Delivered results split into the panel's own diagnostics and those that compiles of
 * other documents found in its file, kept per compiling panel. ShowDiagnostics merges both into
 * the marks, and Restyle turns the marks into extra selections and repaints the gutter. Colour
 * changes enter at Restyle alone, while a closed panel takes its entry out and causes a new merge.
 * Painting and tool-tips only read the marks.
 */
#include "editor/paneldiagnostics.h"

#include <QFileInfo>
#include <QHelpEvent>
#include <QPainter>
#include <QPainterPath>
#include <QTextBlock>
#include <QToolTip>

#include <algorithm>

#include "compile/shadereditcontroller.h"
#include "editor/shadereditpanel.h"
#include "highlight/highlightrules.h"
#include "highlight/shaderhighlightcontroller.h"

CPanelDiagnostics::CPanelDiagnostics(CShaderEditPanel* pPanel, QWidget* pLineGutter)
    : QObject(pPanel), m_pPanel(pPanel), m_pLineGutter(pLineGutter), m_Marks(pPanel->document())
{
    Q_ASSERT(pLineGutter);
    CShaderEditController* pController = CShaderEditController::GetInstance();
    connect(pController, &CShaderEditController::ResultDelivered, this, &CPanelDiagnostics::OnResultDelivered);
    connect(pController, &CShaderEditController::PanelClosed, this, &CPanelDiagnostics::OnPanelClosed);
    connect(pController, &CShaderEditController::CompilerSettingsChanged, this,
            &CPanelDiagnostics::OnCompilerSettingsChanged);
    connect(CShaderHighlightController::Get(), &CShaderHighlightController::SyntaxColoursChanged, this,
            &CPanelDiagnostics::Restyle);
    // A scroll area's tool-tip events arrive at its viewport, so the filter sits there and not on
    // the panel.
    pPanel->viewport()->installEventFilter(this);
    pLineGutter->installEventFilter(this);
}

namespace
{
// The marks are drawn over the find results and cursor matches; without a background of their own
// the text would be drawn again on the highlighter's white and hide those.
QBrush ClearBackground()
{
    return QBrush(Qt::transparent);
}
} // namespace

QTextCharFormat CPanelDiagnostics::ErrorMarkFormat()
{
    const CShaderHighlightController* pScheme = CShaderHighlightController::Get();
    const QTextCharFormat& Element = pScheme->GetFormat(HighlightRules::eRuleError);
    QTextCharFormat Format;
    // The syntax colours stay readable under a wavy line; an element without its underline
    // colours the text itself instead.
    if (Element.fontUnderline())
    {
        Format.setUnderlineStyle(QTextCharFormat::WaveUnderline);
        Format.setUnderlineColor(Element.foreground().color());
    }
    else
        Format.setForeground(Element.foreground());
    // The default background is the text's own white; one chosen by the user shows behind the line.
    if (Element.background() != pScheme->GetFormat(HighlightRules::eRuleNone).background())
        Format.setBackground(Element.background());
    else
        Format.setBackground(ClearBackground());
    // When no weight is set here, the syntax highlighter's own weight stays in effect under the
    // mark.
    if (Element.fontWeight() > QFont::Normal)
        Format.setFontWeight(QFont::Bold);
    return Format;
}

QTextCharFormat CPanelDiagnostics::WarningMarkFormat()
{
    QTextCharFormat Format;
    Format.setUnderlineStyle(QTextCharFormat::WaveUnderline);
    Format.setUnderlineColor(MarkerColour(eDiagnosticWarning));
    Format.setBackground(ClearBackground());
    return Format;
}

QColor CPanelDiagnostics::MarkerColour(EDiagnosticSeverity eSeverity)
{
    if (eSeverity == eDiagnosticError)
        return CShaderHighlightController::Get()->GetFormat(HighlightRules::eRuleError).foreground().color();
    // Any severity but error ends up here; PaintMarker returns before asking for the colour of
    // eDiagnosticNone.
    return CShaderEditController::GetInstance()->GetCompilerSettings().WarningFormat.foreground().color();
}

void CPanelDiagnostics::SetResult(const SCompileResult& Result)
{
    // A result replaces the previous one completely, so a compile without diagnostics clears the
    // panel's own marks, while those from other documents stay.
    m_Own.clear();
    for (const SCompileDiagnostic& Diagnostic : Result.Diagnostics)
        if (Diagnostic.File.IsDocument())
            m_Own.append(Diagnostic);
    ShowDiagnostics();
}

void CPanelDiagnostics::ShowDiagnostics()
{
    QList<SCompileDiagnostic> All = m_Own;
    for (const auto& Entry : m_ByIncluder)
        All.append(Entry.second);
    m_Marks.SetDiagnostics(All);
    Restyle();
}

void CPanelDiagnostics::Restyle()
{
    m_pPanel->SetExtraSelections(CShaderEditPanel::eLayerDiagnostics,
                                 m_Marks.Selections(ErrorMarkFormat(), WarningMarkFormat()));
    m_pLineGutter->update();
}

void CPanelDiagnostics::OnResultDelivered(const CORVTHash& PanelID, const SCompileResult& Result)
{
    if (PanelID == m_pPanel->GetPanelID())
    {
        SetResult(Result);
        return;
    }
    // Another document's compile: what it found in this panel's file, as this file's own lines.
    const bool bHadSome = m_ByIncluder.count(PanelID) != 0;
    // The old entry goes first, so a compile that finds nothing more in this file removes its
    // earlier marks.
    m_ByIncluder.erase(PanelID);
    // canonicalFilePath is empty for a file that does not exist. Without the test for that, a
    // diagnostic whose file is missing too would compare equal to it.
    const QString Own = QFileInfo(QString::fromLocal8Bit(m_pPanel->GetFilename().c_str())).canonicalFilePath();
    if (!Own.isEmpty())
    {
        QList<SCompileDiagnostic> Found;
        for (const SCompileDiagnostic& Diagnostic : Result.Diagnostics)
        {
            if (Diagnostic.File.IsDocument() || Diagnostic.File.Resolved.isEmpty() ||
                QFileInfo(Diagnostic.File.Resolved).canonicalFilePath() != Own)
                continue;
            SCompileDiagnostic Mark = Diagnostic;
            // The copy is shown in the very file it names, so the reference to that file is reset.
            Mark.File = SCompileSourceFile();
            Found.append(Mark);
        }
        if (!Found.isEmpty())
            m_ByIncluder[PanelID] = Found;
    }
    // Redraws when there were marks before or there are some now: going from two to none needs it,
    // going from none to none changes nothing.
    if (bHadSome || m_ByIncluder.count(PanelID) != 0)
        ShowDiagnostics();
}

void CPanelDiagnostics::OnPanelClosed(const CORVTHash& PanelID)
{
    if (m_ByIncluder.erase(PanelID) != 0)
        ShowDiagnostics();
}

void CPanelDiagnostics::OnCompilerSettingsChanged(const Settings::SCompiler&, unsigned int uiChangedMask)
{
    // Other compiler settings don't touch the marks; new error colours come in through
    // SyntaxColoursChanged.
    if (uiChangedMask & Settings::eCompilerWarningFormat)
        Restyle();
}

void CPanelDiagnostics::PaintMarker(QPainter& Painter, int iBlockNumber, const QRect& Row) const
{
    const EDiagnosticSeverity eSeverity = m_Marks.LineAt(iBlockNumber).eSeverity;
    if (eSeverity == eDiagnosticNone)
        return;

    // In the room left of the numbers, which the gutter keeps for one digit more than it needs.
    const qreal dSize = std::max<qreal>(5.0, qreal(Row.height()) * 0.5);
    // The size is half the row's height but at least 5, centred vertically: a row of 16 gives a
    // size of 8 placed 4 below its top, a row of 8 gives 5 placed 1.5 below.
    const QRectF Box(Row.left() + 3.0, Row.top() + (Row.height() - dSize) / 2.0, dSize, dSize);
    Painter.save();
    Painter.setRenderHint(QPainter::Antialiasing);
    Painter.setPen(Qt::NoPen);
    Painter.setBrush(MarkerColour(eSeverity));
    if (eSeverity == eDiagnosticError)
        Painter.drawEllipse(Box);
    else
    {
        QPainterPath Triangle;
        Triangle.moveTo(Box.left() + Box.width() / 2.0, Box.top());
        Triangle.lineTo(Box.right(), Box.bottom());
        Triangle.lineTo(Box.left(), Box.bottom());
        Triangle.closeSubpath();
        Painter.drawPath(Triangle);
    }
    Painter.restore();
}

QString CPanelDiagnostics::ToolTipMarkup(const QString& Text)
{
    // Messages quote the source ("'<' : wrong operand types"), so they go in escaped; each keeps
    // its own line instead of being wrapped into a narrow box.
    QString Markup = Text.toHtmlEscaped();
    // Escaping has to come first, or the inserted tags would be escaped as well and show as text.
    Markup.replace(QLatin1Char('\n'), QLatin1String("<br>"));
    return QStringLiteral("<p style='white-space:pre'>%1</p>").arg(Markup);
}

QString CPanelDiagnostics::ToolTipAt(const QPoint& Point) const
{
    if (m_Marks.IsEmpty())
        return QString();
    // Only the height of the point counts, so a point in the gutter finds the same line as one in
    // the text. cursorForPosition returns the nearest block even below the last line; the
    // rectangle test turns such a point away.
    const QTextBlock Block = m_pPanel->cursorForPosition(QPoint(0, Point.y())).block();
    if (!Block.isValid() || !m_pPanel->BlockRect(Block.blockNumber()).contains(QPointF(0.0, Point.y())))
        return QString();
    return m_Marks.ToolTip(Block.blockNumber());
}

bool CPanelDiagnostics::eventFilter(QObject* pWatched, QEvent* pEvent)
{
    // Everything but the tool-tip events of the two watched widgets goes on to the base class.
    if (pEvent->type() != QEvent::ToolTip || (pWatched != m_pLineGutter && pWatched != m_pPanel->viewport()))
        return QObject::eventFilter(pWatched, pEvent);

    const auto* pHelp = static_cast<QHelpEvent*>(pEvent);
    const QString Text = ToolTipAt(pHelp->pos());
    if (Text.isEmpty())
    {
        QToolTip::hideText();
        pEvent->ignore();
        // Returning true stops the event here even without text, so the widget's own tool-tip
        // handling does not run.
        return true;
    }
    QToolTip::showText(pHelp->globalPos(), ToolTipMarkup(Text), static_cast<QWidget*>(pWatched));
    return true;
}
