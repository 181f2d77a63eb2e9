#pragma once
// CShaderEditController is the one controller of editing and compiling. It owns the editor and
// compiler settings, the document type catalogue, the compile worker thread with the jobs running
// on it and the last compile result of every editor panel. Panels ask it to compile their text in
// the background and to cancel; the compile dialog asks it to compile a file with its own command
// line. Results come back on the GUI thread and are forwarded to the log, disassembly and profile
// views and to the panels' cycle gutters. It also works out which options the selected compiler
// supports and announces them.
//
// Every compile runs on the worker thread; the GUI thread never waits for a compiler except for the
// bounded probe of a newly selected compiler. At destruction every job is cancelled and the worker
// thread is waited for, so no thread keeps running and no compiler process is left behind.

#include <QObject>
#include <QPointer>
#include <QString>
#include <map>

#include "compile/compileresult.h"
#include "core/orvtarray.h"
#include "core/orvthash.h"
#include "core/orvtstring.h"
#include "doctypes/doctypecatalogue.h"
#include "doctypes/shaderdoctype.h"
#include "prefs/settings.h"

class CCompiler;
class CORVPreferences;
class QThread;

class CShaderEditController : public QObject
{
    Q_OBJECT

public:
    // The process-wide controller, created on the first call (on the GUI thread, with a
    // QCoreApplication running) and destroyed when the application object goes.
    static CShaderEditController* GetInstance();

    // The application uses GetInstance(); a controller of its own is for tests and tools.
    CShaderEditController();
    ~CShaderEditController() override;

    const Settings::SCompiler& GetCompilerSettings() const { return m_Compiler; }
    const Settings::SEditor& GetEditorSettings() const { return m_Editor; }
    // The subset of eCompileFlagProfile, eCompileFlagPerfSim and eCompileFlagDisasm that the
    // selected compiler offers.
    uint GetSupportedCompilerFlags() const { return m_uiSupportedFlags; }
    // The compiler of the current selection (a catalogue row, the custom path or nothing).
    CORVTString GetCompilerPath() const;

    // GLSL ES shaders, GLSL ES effect files and OpenCL kernels compile after every edit.
    static bool IsBackgroundCompileType(EShaderDocType eType);

    CDocTypeCatalogue& GetDocTypeCatalogue() { return m_DocTypes; }
    const CDocTypeCatalogue& GetDocTypeCatalogue() const { return m_DocTypes; }
    const DocTypeFamilyTree& GetDocTypeFamilyTree() const { return m_DocTypes.GetFamilyTree(); }
    // The filter of the open and save dialogs, and the list of per-type filters.
    const QString& GetCompleteFilter() const { return m_DocTypes.GetCompleteFilter(); }
    const QString& GetFilterList() const { return m_DocTypes.GetFilterList(); }

    // The last result delivered for a panel; false when none was.
    bool GetLastResult(const CORVTHash& PanelID, SCompileResult& Result) const;
    // Requests registered and not yet finished or cancelled.
    int GetRegisteredJobCount() const;

signals:
    void CompileOutputChanged(const QString& Output);
    void CompileProfileChanged(const SCompileResult& Result);
    void CompileCycleCountChanged(const CORVTHash& PanelID, const CORVTArray<int>& LineCycles);
    void CompilerSettingsChanged(const Settings::SCompiler& Settings, unsigned int uiSettingMask);
    void EditorSettingsChanged(const Settings::SEditor& Settings);
    void ClearCompileOutput();
    void CompilerFlagsChanged(unsigned int uiFlags);
    void BeginCompiling();
    void EndCompiling();

public slots:
    void SetCompilerSettings(Settings::SCompiler settings, unsigned int uiSettingMask);
    void SetEditorSettings(Settings::SEditor settings, unsigned int uiSettingMask);
    void OnCompileFile(const CORVTHash& PanelID, const CORVTString& Filename, const CORVTString& CommandLine,
                       EShaderDocType eType);
    void OnCompilePanel(const CORVTHash& PanelID, const QString& Contents, EShaderDocType eType,
                        ECompileInvocationType eInvocation, unsigned int uiFlags);
    void OnCompilePanel(const CORVTHash& PanelID, const QString& Contents, EShaderDocType eType,
                        ECompileInvocationType eInvocation);
    void OnPanelCompiled(const CORVTHash& PanelID, unsigned int CompileKey, const SCompileResult& Results);
    void OnPanelCompileFinished(const CORVTHash& PanelID, unsigned int CompileKey);
    void OnCancelCompile(const CORVTHash& PanelID);
    void OnPanelChanged(const CORVTHash& PanelID);
    void OnEditorStateChanged(int iState);

private:
    void RefreshCompilerFlags();
    CCompiler* CreateJob(const CORVTHash& PanelID, unsigned int& uiKey);
    void StartJob(CCompiler* pJob, const CORVTHash& PanelID, unsigned int uiKey, const QString& Contents,
                  EShaderDocType eType, unsigned int uiFlags);

    CDocTypeCatalogue m_DocTypes;
    std::map<CORVTHash, SCompileResult> m_LastResults;
    std::map<CORVTHash, std::map<unsigned int, CCompiler*>> m_Jobs;
    unsigned int m_uiNextCompileKey;
    QThread* m_pThread;
    QObject* m_pWorkerAnchor; // lives on the worker thread; lets the GUI thread queue work behind the jobs
    unsigned int m_uiSupportedFlags;
    Settings::SCompiler m_Compiler;
    Settings::SEditor m_Editor;
    CORVPreferences* m_pPreferences;
};
