#pragma once
// CShaderEditController is the one controller of editing and compiling. It owns the editor and
// compiler settings, the document type catalogue, the compile worker with its lanes and the last
// compile result of every open editor panel. Panels ask it to compile their text in the background
// and to cancel; the compile dialog asks it to compile a file with its own command line. It also
// works out which options the selected compiler supports and announces them.
//
// It says per document what happens: a compile started for panel P (CompileStarted), P's compiles
// were cancelled (CompileCancelled), a result was delivered for P (ResultDelivered, with the
// result), P was closed (PanelClosed), P became the current one (CurrentPanelChanged). Listeners
// keep no results of their own. A result whose request is no longer registered (cancelled or
// superseded) is dropped, never shown or stored, and closing a panel drops everything kept for it.
// The log, disassembly and profile views are fed the current panel's newest result only
// (CompileOutputChanged, CompileProfileChanged, ClearCompileOutput); every result still reaches
// its own panel's gutter (CompileCycleCountChanged) and marks.
//
// Background compiles run on one lane of the worker, compiles from the compile dialog on another
// with a time limit, so a dialog compile can never hold up the background compiles of other tabs.
// The GUI thread never waits for a compiler except for the bounded probe of a newly selected
// compiler. At destruction every job is cancelled and every lane is waited for, so no thread keeps
// running and no compiler process is left behind.

#include <QObject>
#include <QPointer>
#include <QString>
#include <QStringList>
#include <map>
#include <set>

#include "compile/compileresult.h"
#include "compile/compilertext.h"
#include "core/orvtarray.h"
#include "core/orvthash.h"
#include "core/orvtstring.h"
#include "doctypes/doctypecatalogue.h"
#include "doctypes/shaderdoctype.h"
#include "prefs/settings.h"

class CCompileWorker;
class CORVPreferences;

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
    // Whether the selected compiler offers "-I DIR" for include folders.
    bool CompilerOffersIncludes() const { return m_bOffersIncludes; }
    // Where a document's includes are looked for, in order: its own folder (when DocumentPath is
    // not empty), then the configured include folders.
    QStringList IncludeSearchFolders(const QString& DocumentPath) const;
    // The file a panel's document was last saved to or opened from; empty for a new document.
    QString GetPanelPath(const CORVTHash& PanelID) const;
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

    // The last result delivered for a panel; false when none was (or the panel was closed).
    bool GetLastResult(const CORVTHash& PanelID, SCompileResult& Result) const;
    // Requests registered and not yet finished or cancelled.
    int GetRegisteredJobCount() const;
    // Panels something is kept for (a result, a registered request, a type or an encoding).
    int GetKeptPanelCount() const;
    // The line the Output dock shows for a panel that has no result yet.
    QString NoResultText(EShaderDocType eType) const;
    CCompileWorker* GetWorker() const { return m_pWorker; }

    // The worker's lanes.
    enum ELane
    {
        eLaneBackground = 0,
        eLaneDialog = 1,
        eLaneCount = 2,
    };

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

    // Per document.
    void CompileStarted(const CORVTHash& PanelID);
    void CompileCancelled(const CORVTHash& PanelID);
    void ResultDelivered(const CORVTHash& PanelID, const SCompileResult& Result);
    void PanelClosed(const CORVTHash& PanelID);
    void CurrentPanelChanged(const CORVTHash& PanelID);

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
    // A panel's document type, kept so that switching to it can say why it has no result.
    void OnPanelTypeChanged(const CORVTHash& PanelID, EShaderDocType eType);
    // How a panel's text is turned into the compiler's input (UTF-8 unless it was read as Latin-1).
    void OnPanelEncodingChanged(const CORVTHash& PanelID, EShaderTextEncoding eEncoding);
    // The file a panel's document is kept in (empty for a document never saved); its folder is
    // searched first for the document's includes.
    void OnPanelPathChanged(const CORVTHash& PanelID, const QString& Path);
    // Cancels the panel's requests and drops everything kept for it.
    void OnPanelClosed(const CORVTHash& PanelID);

private:
    void RefreshCompilerFlags();
    void StartJob(ELane eLane, const CORVTHash& PanelID, const QString& Contents, EShaderDocType eType,
                  unsigned int uiFlags, const CORVTString& CommandLine, const QString& DocumentPath);
    void OnWorkerFinished(const CORVTHash& PanelID, unsigned int uiKey, bool bCancelled);
    void ShowCurrentPanel();
    bool IsRegistered(const CORVTHash& PanelID, unsigned int uiKey) const;

    CDocTypeCatalogue m_DocTypes;
    std::map<CORVTHash, SCompileResult> m_LastResults;
    // The requests of every panel, registered until they end or are cancelled.
    std::map<CORVTHash, std::set<unsigned int>> m_Jobs;
    std::map<CORVTHash, EShaderDocType> m_PanelTypes;
    std::map<CORVTHash, EShaderTextEncoding> m_PanelEncodings;
    std::map<CORVTHash, QString> m_PanelPaths;
    CORVTHash m_CurrentPanel;
    bool m_bHasCurrentPanel;
    unsigned int m_uiNextCompileKey;
    CCompileWorker* m_pWorker;
    unsigned int m_uiSupportedFlags;
    bool m_bOffersIncludes;
    Settings::SCompiler m_Compiler;
    Settings::SEditor m_Editor;
    CORVPreferences* m_pPreferences;
};
