#pragma once
// CShaderEditLogOutput shows the compile log of the current result, read-only, with error and
// warning lines coloured by its COutputHighlighter. A double-click on a diagnostic line
// ("ERROR: 0:43: syntax error") announces the document line it names through JumpToLine.
//
// Fed by the compile controller: CompileOutputChanged(QString) -> setPlainText,
// ClearCompileOutput() -> clear, CompilerSettingsChanged(Settings::SCompiler, uint) ->
// OnCompilerSettingsChanged (plus SetCompilerSettings once with the current settings).

#include <QPlainTextEdit>

class COutputHighlighter;
namespace Settings
{
struct SCompiler;
}

class CShaderEditLogOutput : public QPlainTextEdit
{
    Q_OBJECT

public:
    explicit CShaderEditLogOutput(QWidget* pParent = nullptr);

    // The colours and the colouring switch used for the log texts that follow.
    void SetCompilerSettings(const Settings::SCompiler& settings);
    COutputHighlighter* GetHighlighter() const { return m_pHighlighter; }

public slots:
    void OnCompilerSettingsChanged(const Settings::SCompiler& settings, unsigned int uiSettingMask);

signals:
    // The line of the shown document that a double-clicked error or warning line refers to.
    void JumpToLine(int iLine);

protected:
    void mouseDoubleClickEvent(QMouseEvent* pEvent) override;

private:
    COutputHighlighter* m_pHighlighter;
};
