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
//
// The model comparison compiles the text of a panel's last result once more for every GPU model
// of the compiler catalogue, each model on a lane of its own, so the four run side by side and
// never hold up a background compile. It starts only once the panel's own result has arrived:
// after each background result while "Compiler/CompareModels" is on, otherwise when asked for
// (OnCompareModels). The panel's next edit (CancelCompile) and closing it cancel it; a result that
// arrives for a text that was compared already starts nothing, so neither a change of the
// selected model nor a recompile of the same text starts comparison compiles. Every panel keeps
// its comparison (ComparisonChanged, ComparisonDelivered) until it is closed; the Profile dock is
// fed the current panel's (CurrentComparisonChanged).
// The GUI thread never waits for a compiler except for the bounded probe of a newly selected
// compiler. At destruction every job is cancelled and every lane is waited for, so no thread keeps
// running and no compiler process is left behind.

#include <QObject>
#include <QPointer>
#include <QString>
#include <QStringList>
#include <array>
#include <map>
#include <set>

#include "compile/compileresult.h"
#include "compile/compilercatalogue.h"
#include "compile/compilertext.h"
#include "core/orvtarray.h"
#include "core/orvthash.h"
#include "core/orvtstring.h"
#include "doctypes/doctypecatalogue.h"
#include "doctypes/shaderdoctype.h"
#include "prefs/settings.h"

class CCompileWorker;
class CORVPreferences;

// A document compiled for every GPU model of the compiler catalogue, indexed as the catalogue.
struct SModelComparison
{
    struct SModel
    {
        SCompileResult Result; // the model's last comparison result, when bHasResult
        bool bHasResult = false;
        bool bCurrent = false;  // Result was compiled from the text of the panel's last result
        bool bRunning = false;  // a compile for the model is on its way
        bool bNotFound = false; // the model's compiler is missing or did not answer its probe
    };
    std::array<SModel, kCompilerCatalogueSize> Models;
    // The panel's last result is of a text the models compile, so a comparison can be asked for.
    bool bComparable = false;

    bool IsRunning() const
    {
        for (const SModel& Model : Models)
            if (Model.bRunning)
                return true;
        return false;
    }
    bool HasResults() const
    {
        for (const SModel& Model : Models)
            if (Model.bHasResult)
                return true;
        return false;
    }
    // Every model whose compiler was found has a result of the last result's text.
    bool IsCurrent() const
    {
        bool bAny = false;
        for (const SModel& Model : Models)
        {
            if (Model.bNotFound)
                continue;
            if (!Model.bCurrent)
                return false;
            bAny = true;
        }
        return bAny;
    }
};
Q_DECLARE_METATYPE(SModelComparison)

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
    // Panels something is kept for (a result, a registered request, a type, an encoding or a
    // comparison).
    int GetKeptPanelCount() const;
    // The model comparison kept for a panel, as the dock would show it; false when there is none.
    bool GetComparison(const CORVTHash& PanelID, SModelComparison& Comparison) const;
    // Comparison compiles given to the worker and not yet ended or cancelled.
    int GetComparisonJobCount() const;
    // The line the Output dock shows for a panel that has no result yet.
    QString NoResultText(EShaderDocType eType) const;
    CCompileWorker* GetWorker() const { return m_pWorker; }

    // The worker's lanes.
    enum ELane
    {
        eLaneBackground = 0,
        eLaneDialog = 1,
        // One per catalogue model: eLaneComparison + the model's index.
        eLaneComparison = 2,
        eLaneCount = eLaneComparison + kCompilerCatalogueSize,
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
    // The model comparison of a panel: compiles for some models started, one model's result, and
    // the whole record after every change (started, delivered, cancelled, out of date).
    void ComparisonStarted(const CORVTHash& PanelID);
    void ComparisonDelivered(const CORVTHash& PanelID, int iModel, const SCompileResult& Result);
    void ComparisonChanged(const CORVTHash& PanelID, const SModelComparison& Comparison);
    // The current panel's comparison, after every change of it and when another panel becomes
    // current (an empty record when it has none or no panel is left).
    void CurrentComparisonChanged(const SModelComparison& Comparison);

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
    // Compiles the text of the panel's last result for every model again (the dock's "Compare
    // Models"); models already compiling that text go on. Nothing when the panel has no result
    // of a type the models compile.
    void OnCompareModels(const CORVTHash& PanelID);
    void OnCompareCurrentPanel();

private:
    // What a request compiles, kept until its result arrives and then as the panel's last source.
    struct SSource
    {
        QString Text;
        EShaderDocType eType = eDocPlainText;
        QString DocumentPath;
        bool bBackground = false; // asked for by a panel after an edit, not by the compile dialog
    };
    struct SComparisonModel
    {
        SCompileResult Result;
        bool bHasResult = false;
        bool bOfText = false; // Result was compiled from the entry's Text
        bool bRunning = false;
        bool bNotFound = false;
        unsigned int uiKey = 0; // of the running compile
    };
    struct SComparison
    {
        QString Text; // the text the models compile or compiled last
        EShaderDocType eType = eDocPlainText;
        std::array<SComparisonModel, kCompilerCatalogueSize> Models;
    };
    struct SComparisonJob
    {
        CORVTHash PanelID;
        int iModel;
        CORVTHash FileID;
    };
    // What a catalogue compiler offers, probed once when a comparison first needs it.
    struct SModelCompiler
    {
        bool bProbed = false;
        bool bFound = false;
        unsigned int uiFlags = 0;
        bool bOffersIncludes = false;
    };

    void RefreshCompilerFlags();
    void StartJob(ELane eLane, const CORVTHash& PanelID, const QString& Contents, EShaderDocType eType,
                  unsigned int uiFlags, const CORVTString& CommandLine, const QString& DocumentPath, bool bBackground);
    static bool IsComparableType(EShaderDocType eType);
    // Starts the compiles of the panel's last source for the models that lack a result of it
    // (bAll: for every model not compiling it already).
    void StartComparison(const CORVTHash& PanelID, bool bAll);
    // Cancels the panel's comparison compiles; true when any was on its way.
    bool CancelComparison(const CORVTHash& PanelID);
    void OnComparisonCompiled(unsigned int uiKey, const SCompileResult& Result);
    const SModelCompiler& ModelCompiler(int iModel, bool bProbeAgain);
    CORVTHash ComparisonFileID(const CORVTHash& PanelID, int iModel) const;
    SModelComparison ComparisonRecord(const CORVTHash& PanelID) const;
    // Emits the panel's comparison record, also as the current one when the panel is current.
    void AnnounceComparison(const CORVTHash& PanelID);
    void OnWorkerFinished(const CORVTHash& PanelID, unsigned int uiKey, bool bCancelled);
    void ShowCurrentPanel();
    bool IsRegistered(const CORVTHash& PanelID, unsigned int uiKey) const;

    CDocTypeCatalogue m_DocTypes;
    std::map<CORVTHash, SCompileResult> m_LastResults;
    // The requests of every panel with what they compile, registered until they end or are cancelled.
    std::map<CORVTHash, std::map<unsigned int, SSource>> m_Jobs;
    // What each panel's last result was compiled from.
    std::map<CORVTHash, SSource> m_LastSources;
    std::map<CORVTHash, SComparison> m_Comparisons;
    std::map<unsigned int, SComparisonJob> m_ComparisonJobs;
    std::array<SModelCompiler, kCompilerCatalogueSize> m_ModelCompilers;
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
