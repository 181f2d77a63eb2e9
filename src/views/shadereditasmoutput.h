#pragma once
// CShaderEditASMOutput shows the disassembly that the compiler wrote for each shader of the current
// compile result. A result with two or more shaders (an effect file) gets a shader selector above
// the text; otherwise the selector is hidden and the text fills the view.
//
// Fed by: the compile controller's CompileProfileChanged(SCompileResult) -> OnCompileResults and
// ClearCompileOutput() -> OnClearResults; the syntax colour owner's FontChanged(QFont) ->
// OnFontChanged (plus OnFontChanged once with its current editor font).

#include "core/orvtarray.h"

#include <QFrame>
#include <QString>

#include <memory>

struct SCompileResult;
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

public slots:
    void OnCompileResults(const SCompileResult& Results);
    void OnPopulateResults(int iIndex);
    void OnClearResults();
    void OnFontChanged(const QFont& Font);

private:
    void HideSelector();
    void ShowSelector();

    std::unique_ptr<Ui::ASMWidget> m_pUi;
    // The disassembly of every shader record of the last result, in the result's order.
    CORVTArray<QString> m_Disassembly;
};
