#pragma once
// CPanelDiagnostics shows the errors and warnings of an edit panel's last compile in its text.
//
// It listens to the compile controller: when a result for its panel arrives, the lines its
// diagnostics name are marked (CDiagnosticMarks). An error line is drawn with the colour scheme's "Error"
// element (a wavy underline in its colour while the element is underlined, otherwise its colour
// on the text), a warning line with a wavy underline in the warning colour of the compiler
// settings. The line-number gutter gets a small marker on every marked line (a dot for an error,
// a triangle for a warning), and hovering a marked line, in the text or in the gutter, shows its
// messages as a tool-tip. The next result replaces the marks; a result without diagnostics
// removes them. A document that other open documents include shows their errors in it too: every
// result's diagnostics whose resolved file is this panel's file are kept per including document
// until that document's next result or until it is closed. Changes of the scheme or of the warning colour restyle the marks on screen.
//
// A child of its panel; the panel creates it and calls PaintMarker from its gutter painting.

#include <QObject>
#include <QPoint>
#include <QRect>
#include <QTextCharFormat>
#include <map>

#include "compile/compileresult.h"
#include "core/orvthash.h"
#include "editor/diagnosticmarks.h"
#include "prefs/settings.h"

class CShaderEditPanel;
class QPainter;
class QWidget;

class CPanelDiagnostics : public QObject
{
    Q_OBJECT

public:
    // pLineGutter is the panel's line-number gutter, which shows the markers and their tool-tips.
    CPanelDiagnostics(CShaderEditPanel* pPanel, QWidget* pLineGutter);

    const CDiagnosticMarks& GetMarks() const { return m_Marks; }
    // The formats the marks are drawn with, from the current scheme and compiler settings.
    static QTextCharFormat ErrorMarkFormat();
    static QTextCharFormat WarningMarkFormat();
    // The colour of a severity's gutter marker.
    static QColor MarkerColour(EDiagnosticSeverity eSeverity);

    // Takes the marks of a result for the panel (the caller has checked the panel identifier).
    void SetResult(const SCompileResult& Result);
    // Draws the marker of a block, if it has one, at the left of its row of the line-number gutter.
    void PaintMarker(QPainter& Painter, int iBlockNumber, const QRect& Row) const;
    // The messages of the line at a point of the text area or of the gutter (same vertical
    // coordinates); empty when that line is not marked or the point lies below the last line.
    QString ToolTipAt(const QPoint& Point) const;
    // The rich text a tool-tip shows for the plain messages.
    static QString ToolTipMarkup(const QString& Text);

public slots:
    void OnResultDelivered(const CORVTHash& PanelID, const SCompileResult& Result);
    void OnPanelClosed(const CORVTHash& PanelID);
    void OnCompilerSettingsChanged(const Settings::SCompiler& Compiler, unsigned int uiChangedMask);
    // Draws the marks again with the current formats.
    void Restyle();

protected:
    bool eventFilter(QObject* pWatched, QEvent* pEvent) override;

private:
    // The own result's diagnostics and those found in this file by the compiles of other documents.
    void ShowDiagnostics();

    CShaderEditPanel* m_pPanel;
    QList<SCompileDiagnostic> m_Own;
    std::map<CORVTHash, QList<SCompileDiagnostic>> m_ByIncluder;
    QWidget* m_pLineGutter;
    CDiagnosticMarks m_Marks;
};
