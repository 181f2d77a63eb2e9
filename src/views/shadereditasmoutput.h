#pragma once
// CShaderEditASMOutput shows the disassembly that the compiler wrote for each shader of the current
// compile result. A result with two or more shaders (an effect file) gets a shader selector above
// the text; otherwise the selector is hidden and the text fills the view.
//
// Fed by: the compile controller's CompileProfileChanged(SCompileResult) -> OnCompileResults and
// ClearCompileOutput() -> OnClearResults; the syntax colour owner's FontChanged(QFont) ->
// OnFontChanged (plus OnFontChanged once with its current editor font).
//
// Source and disassembly are linked: ShowSourceLine (the document's cursor line) highlights the
// instructions compiled from that line and scrolls them into view, switching an effect file's
// selector to the shader that has them; a click on an instruction announces its source line
// through SourceLineActivated. The operation listing is shown with the document's own line
// numbers (an effect file's shaders moved by their first line, as the gutter shows them) in a
// column wide enough for five-digit lines; the compiler's text in the result stays as it is.

#include "compile/compileresult.h"
#include "core/orvtarray.h"

#include <QFrame>
#include <QList>
#include <QString>

#include <memory>

namespace Ui
{
class ASMWidget;
}
class QComboBox;
class QLabel;
class QPlainTextEdit;

class CShaderEditASMOutput : public QFrame
{
    Q_OBJECT

public:
    explicit CShaderEditASMOutput(QWidget* pParent = nullptr);
    ~CShaderEditASMOutput() override;

    QComboBox* ShaderSelector() const;
    QLabel* ShaderSelectorLabel() const;
    QPlainTextEdit* TextEdit() const;
    // The blocks (disassembly lines, from 0) highlighted for the source line last shown.
    QList<int> HighlightedBlocks() const;
    // The text shown for a shader's disassembly: the listing's line column renumbered and widened.
    static QString DisplayText(const QString& Disassembly, const QList<SCompileInstruction>& Instructions,
                               int iLineOffset);

public slots:
    void OnCompileResults(const SCompileResult& Results);
    void OnPopulateResults(int iIndex);
    void OnClearResults();
    void OnFontChanged(const QFont& Font);
    // Highlights the instructions compiled from a line of the shown document (counted from 1).
    void ShowSourceLine(int iLine);

signals:
    // The user clicked (or moved the cursor onto) an instruction of this document line.
    void SourceLineActivated(int iLine);

private:
    void HideSelector();
    void ShowSelector();
    void OnCursorMoved();
    void Highlight();

    std::unique_ptr<Ui::ASMWidget> m_pUi;
    // The disassembly of every shader record of the last result, in the result's order.
    CORVTArray<QString> m_Disassembly;
    QList<QList<SCompileInstruction>> m_Instructions;
    int m_iShown = -1;
    int m_iSourceLine = -1;
    QList<int> m_Highlighted;
    bool m_bMovingCursor = false; // the view moves its own cursor; that is no click
};
