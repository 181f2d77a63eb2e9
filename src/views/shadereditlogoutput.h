#pragma once
// CShaderEditLogOutput shows the compile log of the current result, read-only, with error and
// warning lines coloured by its COutputHighlighter. A double-click on a diagnostic line
// ("ERROR: 0:43: syntax error") announces the document line it names through JumpToLine, and
// with the document the result belongs to through JumpToDocumentLine. A line of an included file
// ("ERROR: lib/noise.glsl:4: ...") whose file the compile job found announces that file and its
// line through OpenFileAtLine instead.
//
// Fed by the compile controller: CompileProfileChanged(SCompileResult) -> ShowResult, which keeps
// the log lines and diagnostics the compile job read (nothing here reads the log text again), then
// CompileOutputChanged(QString) -> setPlainText, ClearCompileOutput() -> clear,
// CompilerSettingsChanged(Settings::SCompiler, uint) -> OnCompilerSettingsChanged (plus
// SetCompilerSettings once with the current settings). A text set with setPlainText alone is read
// by the compile subsystem's log reader when it is coloured or double-clicked.

#include <QList>
#include <QPlainTextEdit>

#include "compile/compileresult.h"
#include "core/orvthash.h"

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

    // The diagnostic a log line (block) reports, or null.
    const SCompileDiagnostic* DiagnosticAt(int iBlockNumber) const;

public slots:
    void OnCompilerSettingsChanged(const Settings::SCompiler& settings, unsigned int uiSettingMask);
    // Keeps the structure of the result whose log text follows through setPlainText.
    void ShowResult(const SCompileResult& Result);

signals:
    // The line of the shown document that a double-clicked error or warning line refers to.
    void JumpToLine(int iLine);
    void JumpToDocumentLine(const CORVTHash& PanelID, int iLine);
    // A double-clicked diagnostic of an included file: its resolved path and its line there.
    void OpenFileAtLine(const QString& Path, int iLine);

protected:
    void mouseDoubleClickEvent(QMouseEvent* pEvent) override;

private:
    // The structure of the shown result; used for a block only while its text is still that line's.
    const SCompileLogLine* LineAt(int iBlockNumber, const QString& Text) const;

    COutputHighlighter* m_pHighlighter;
    QList<SCompileLogLine> m_Lines;
    QList<SCompileDiagnostic> m_Diagnostics;
    CORVTHash m_PanelID;
    bool m_bHasResult;
};
