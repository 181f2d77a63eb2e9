/*
 * Drives compiles from request to display: a slot fills a request, gives it a key from one shared
 * counter, registers it under that key and submits it to a worker lane. The worker answers with a
 * delivery and a finish, and the key alone decides whether they belong to a panel's own compile or
 * to a model comparison. Being registered is what entitles a result to be stored and shown, so
 * cancelling a request or closing its panel also removes the registration, and a late result is
 * dropped. A panel's own result is stored and announced first, and only then may it start
 * comparison compiles of the same text. The per-panel maps are plain members without locks, so the
 * slots belong on the thread that owns the controller.
 */
#include "compile/shadereditcontroller.h"

#include <QCoreApplication>
#include <QFile>
#include <QFileInfo>
#include <QLoggingCategory>
#include <QTextStream>

#include "compile/commandrunner.h"
#include "compile/compiler.h"
#include "compile/compilerdiagnostics.h"
#include "compile/compileworker.h"
#include "compile/compilercatalogue.h"
#include "prefs/orvpreferences.h"

Q_LOGGING_CATEGORY(lcCompileController, "orv.compile.controller")

namespace
{
// Set by GetInstance only. The destructor clears it too, so it does not dangle when the shared
// controller is deleted by another route than DestroyInstance.
CShaderEditController* s_pInstance = nullptr;

// Turns the configured seconds into milliseconds, with zero and negative values both giving 0: 30
// becomes 30000, -1 becomes 0. The product is an int, so the setting has to stay at or below
// 2147483 seconds.
int CompileTimeLimitMs(const Settings::SCompiler& Compiler)
{
    return Compiler.TimeLimitSeconds > 0 ? Compiler.TimeLimitSeconds * 1000 : 0;
}

// Negative settings are raised to 0 and others pass unchanged: -5 gives 0, 512 gives 512.
int CompileMemoryLimitMiB(const Settings::SCompiler& Compiler)
{
    return std::max(0, Compiler.MemoryLimitMiB);
}

void DestroyInstance()
{
    delete s_pInstance;
    s_pInstance = nullptr;
}
} // namespace

// The test and the creation are not guarded by a lock, so the first call must not race with
// another one. The clean-up routine is registered together with each creation, not once per call.
CShaderEditController* CShaderEditController::GetInstance()
{
    if (!s_pInstance)
    {
        s_pInstance = new CShaderEditController;
        // Destroyed while the application object still exists, so its thread can be waited for.
        qAddPostRoutine(DestroyInstance);
    }
    return s_pInstance;
}

// The order in the body matters: types are registered before signals are connected, the shared
// tables exist before the worker, and the settings are loaded before the compiler they select is
// probed.
CShaderEditController::CShaderEditController()
    : QObject(nullptr), m_bHasCurrentPanel(false), m_uiNextCompileKey(0), m_pWorker(nullptr), m_uiSupportedFlags(0),
      m_bOffersIncludes(false), m_pPreferences(nullptr)
{
    setObjectName(QStringLiteral("CShaderEditController"));
    // Qt can carry a custom type through a queued signal only when the type is registered;
    // otherwise the queued call is dropped with a warning. A new signal argument type that may
    // cross threads needs a line here.
    qRegisterMetaType<CORVTHash>("CORVTHash");
    qRegisterMetaType<EShaderDocType>("EShaderDocType");
    qRegisterMetaType<SCompileResult>("SCompileResult");
    qRegisterMetaType<ECompileInvocationType>("ECompileInvocationType");
    qRegisterMetaType<CORVTArray<int>>("CORVTArray<int>");
    qRegisterMetaType<Settings::SCompiler>("Settings::SCompiler");
    qRegisterMetaType<Settings::SEditor>("Settings::SEditor");
    qRegisterMetaType<SModelComparison>("SModelComparison");

    // The shared tables are built here, on the GUI thread, before a lane can read them.
    GetCompileOptionMap();
    GetCompilerCatalogue();

    // With the four catalogue models eLaneCount is 6: lane 0 for panels, lane 1 for the dialog and
    // lanes 2 to 5 for one model each.
    m_pWorker = new CCompileWorker(eLaneCount, this);
    // The comparison is extra: while the processors are busy it gives way to the document's own
    // compile, whose result is the one being waited for.
    for (int iLane = eLaneComparison; iLane < eLaneCount; ++iLane)
        m_pWorker->LowerLanePriority(iLane);
    // For one job, Delivered has to be handled before Finished: the finish handler removes the
    // registration, and a result arriving after that would be dropped as unknown.
    connect(m_pWorker, &CCompileWorker::Delivered, this, &CShaderEditController::OnPanelCompiled);
    connect(m_pWorker, &CCompileWorker::Finished, this, &CShaderEditController::OnWorkerFinished);

    m_pPreferences = new CORVPreferences(CORVTString(Settings::ApplicationName), Settings::ApplicationScope);
    CORVTString Error;
    // A failed load is only logged. Both settings structures are still read from the preference
    // object, so construction goes on.
    if (!m_pPreferences->Load(Error, true))
        qDebug("Failed to load Preference file: %s", Error.c_str());
    m_Compiler = Settings::LoadCompiler(*m_pPreferences);
    m_Editor = Settings::LoadEditor(*m_pPreferences);
    // Needs m_Compiler, since the path to probe comes from it. Nobody can be connected to the new
    // object yet, so listeners created later must read the flags through the getters instead of
    // waiting for CompilerFlagsChanged.
    RefreshCompilerFlags();
}

CShaderEditController::~CShaderEditController()
{
    // Every request goes, running or waiting; a running compiler is killed within one poll interval,
    // and the worker waits for its lanes.
    m_Jobs.clear();
    m_ComparisonJobs.clear();
    // The worker is also a child of this object. Deleting it here takes it off the child list, so
    // QObject does not delete it again, and it ends while the members its signals lead to still
    // exist.
    delete m_pWorker;
    m_pWorker = nullptr;
    if (CCompiler::LiveJobCount() != 0)
        qCDebug(lcCompileController) << CCompiler::LiveJobCount() << "compile jobs outlived the worker";

    delete m_pPreferences;
    // Done after the worker has gone, so that no lane is still working with files in these
    // folders.
    RemovePrivateTempDirectories();
    // A controller constructed directly must leave the shared pointer alone; only the shared
    // instance clears it.
    if (s_pInstance == this)
        s_pInstance = nullptr;
}

CORVTString CShaderEditController::GetCompilerPath() const
{
    return CompilerPathForSelection(m_Compiler.CompilerSelection, m_Compiler.GLSLESPath);
}

QStringList CShaderEditController::IncludeSearchFolders(const QString& DocumentPath) const
{
    // The leading :: selects the free function. Without it the name would find this method, which
    // takes one argument, and the call would not compile.
    return ::IncludeSearchFolders(DocumentPath, m_Compiler.IncludeFolders);
}

QString CShaderEditController::GetPanelPath(const CORVTHash& PanelID) const
{
    const auto Found = m_PanelPaths.find(PanelID);
    return Found != m_PanelPaths.end() ? Found->second : QString();
}

// Vertex and fragment types are tested as bits, so a value that has either bit counts. The effect
// and kernel types are compared as whole values.
bool CShaderEditController::IsBackgroundCompileType(EShaderDocType eType)
{
    return (eType & (eDocGLSLESVertex | eDocGLSLESFragment)) != 0 || eType == eDocOEFGLSLES ||
           eType == eDocOpenCLKernel;
}

// Result is written only on success; on false the caller's object keeps what it held.
bool CShaderEditController::GetLastResult(const CORVTHash& PanelID, SCompileResult& Result) const
{
    const auto Found = m_LastResults.find(PanelID);
    if (Found == m_LastResults.end())
        return false;
    Result = Found->second;
    return true;
}

// Adds up the requests of every panel: two panels with 2 and 1 requests give 3. Comparison
// compiles are kept in another registry and are not included.
int CShaderEditController::GetRegisteredJobCount() const
{
    int iCount = 0;
    for (const auto& Entry : m_Jobs)
        iCount += int(Entry.second.size());
    return iCount;
}

// Gathers the panel IDs of all per-panel maps in a set, so a panel found in several counts once: a
// result and a type for A plus a path for B give 2. A new per-panel map has to be added here and
// in OnPanelClosed, or data left behind after closing goes unnoticed.
int CShaderEditController::GetKeptPanelCount() const
{
    std::set<CORVTHash> Panels;
    for (const auto& Entry : m_LastResults)
        Panels.insert(Entry.first);
    for (const auto& Entry : m_Jobs)
        Panels.insert(Entry.first);
    for (const auto& Entry : m_PanelTypes)
        Panels.insert(Entry.first);
    for (const auto& Entry : m_PanelEncodings)
        Panels.insert(Entry.first);
    for (const auto& Entry : m_PanelPaths)
        Panels.insert(Entry.first);
    for (const auto& Entry : m_LastSources)
        Panels.insert(Entry.first);
    for (const auto& Entry : m_Comparisons)
        Panels.insert(Entry.first);
    // This map is keyed by compile key, so the panel comes from the value instead of the key.
    for (const auto& Entry : m_ComparisonJobs)
        Panels.insert(Entry.second.PanelID);
    return int(Panels.size());
}

// An entry outlives the cancelling of its compiles, so true can also mean a comparison without any
// result. Comparison is left untouched on false.
bool CShaderEditController::GetComparison(const CORVTHash& PanelID, SModelComparison& Comparison) const
{
    if (m_Comparisons.find(PanelID) == m_Comparisons.end())
        return false;
    Comparison = ComparisonRecord(PanelID);
    return true;
}

int CShaderEditController::GetComparisonJobCount() const
{
    return int(m_ComparisonJobs.size());
}

QString CShaderEditController::NoResultText(EShaderDocType eType) const
{
    if (!m_Compiler.bAutoCompile || !IsBackgroundCompileType(eType))
        return tr("Not compiled in the background; use Compile > Compile... (F7)");
    return tr("Not compiled yet");
}

// Uses find on both levels because operator[] would create an empty panel entry, which
// GetKeptPanelCount would then count.
bool CShaderEditController::IsRegistered(const CORVTHash& PanelID, unsigned int uiKey) const
{
    const auto Panel = m_Jobs.find(PanelID);
    return Panel != m_Jobs.end() && Panel->second.find(uiKey) != Panel->second.end();
}

void CShaderEditController::SetCompilerSettings(Settings::SCompiler settings, unsigned int uiSettingMask)
{
    // The callback probes the compiler named by m_Compiler, so it is useful only once the new
    // selection has been put there.
    Settings::SaveCompiler(*m_pPreferences, settings, uiSettingMask, m_Compiler, [this] { RefreshCompilerFlags(); });
    // Sends the controller's own settings, not the argument, so listeners see the full state that
    // later compiles will use, with the mask beside it.
    emit CompilerSettingsChanged(m_Compiler, uiSettingMask);
}

void CShaderEditController::SetEditorSettings(Settings::SEditor settings, unsigned int uiSettingMask)
{
    Settings::SaveEditor(*m_pPreferences, settings, uiSettingMask, m_Editor);
    emit EditorSettingsChanged(m_Editor);
}

// A failed probe returns before anything is changed, so the flags and the include option of the
// last successful probe remain in force.
void CShaderEditController::RefreshCompilerFlags()
{
    QString CoreRevision, Version;
    CORVTArray<QString> Options;
    if (!ProbeCompiler(QString::fromUtf8(GetCompilerPath().c_str()), CoreRevision, Version, Options))
        return;

    m_bOffersIncludes = OffersIncludeOption(Options);
    const unsigned int uiFlags = SupportedCompileFlags(Options);
    if (uiFlags != m_uiSupportedFlags)
    {
        // Stored before the signal, so a slot that calls GetSupportedCompilerFlags reads the new
        // value. m_bOffersIncludes has been updated by then as well.
        m_uiSupportedFlags = uiFlags;
        emit CompilerFlagsChanged(uiFlags);
    }
}

// Common path of panel and dialog compiles: fill the request, register its source, announce it,
// submit it. Registration must come before Submit, because a result without a registration is
// thrown away.
void CShaderEditController::StartJob(ELane eLane, const CORVTHash& PanelID, const QString& Contents,
                                     EShaderDocType eType, unsigned int uiFlags, const CORVTString& CommandLine,
                                     const QString& DocumentPath, bool bBackground)
{
    SCompileRequest Request;
    Request.PanelID = PanelID;
    // Comparison compiles draw from the same counter. OnPanelCompiled looks up a key without
    // knowing its kind, so the two kinds must never share a live key.
    Request.uiKey = m_uiNextCompileKey++;
    Request.Contents = Contents;
    const auto Encoding = m_PanelEncodings.find(PanelID);
    Request.eEncoding = Encoding != m_PanelEncodings.end() ? Encoding->second : eShaderTextUtf8;
    Request.eType = eType;
    Request.uiFlags = uiFlags;
    Request.CommandLine = CommandLine;
    // The job works from copies: the settings may change on this thread while it runs.
    Request.CompilerPath = GetCompilerPath();
    Request.CustomCompilerPath = m_Compiler.GLSLESPath;
    Request.TempDirectory = m_Compiler.TempDirectory;
    Request.iTimeLimitMs = CompileTimeLimitMs(m_Compiler);
    Request.iMemoryLimitMiB = CompileMemoryLimitMiB(m_Compiler);
    Request.DocumentPath = DocumentPath;
    Request.IncludeFolders = IncludeSearchFolders(DocumentPath);
    // A command line of the user's already says where to look; only a generated one gets -I.
    Request.bPassIncludeFolders = CommandLine.empty() && m_bOffersIncludes;
    // The text stays with the request (shared, not copied) for a comparison of its result.
    m_Jobs[PanelID][Request.uiKey] = SSource{Contents, eType, DocumentPath, bBackground};
    // Sent after the registration, so slots already find the job counted, and before Submit, so
    // that the start is announced ahead of any result.
    emit BeginCompiling();
    emit CompileStarted(PanelID);
    m_pWorker->Submit(eLane, Request);
}

// Empty text leaves no trace: no type is recorded and no signal is sent. Every invocation type
// uses the background lane, but only a background invocation gets the supported flags added and
// can lead to an automatic comparison.
void CShaderEditController::OnCompilePanel(const CORVTHash& PanelID, const QString& Contents, EShaderDocType eType,
                                           ECompileInvocationType eInvocation, unsigned int uiFlags)
{
    if (Contents.isEmpty())
        return;
    m_PanelTypes[PanelID] = eType;
    // Added to what the caller passed, not put in its place. The overload without flags passes 0,
    // so a background compile from there runs with exactly the supported set.
    if (eInvocation == eCompileInvocationBackground)
        uiFlags |= m_uiSupportedFlags;
    StartJob(eLaneBackground, PanelID, Contents, eType, uiFlags, CORVTString(), GetPanelPath(PanelID),
             eInvocation == eCompileInvocationBackground);
}

void CShaderEditController::OnCompilePanel(const CORVTHash& PanelID, const QString& Contents, EShaderDocType eType,
                                           ECompileInvocationType eInvocation)
{
    OnCompilePanel(PanelID, Contents, eType, eInvocation, 0);
}

// Reads the file itself and compiles that text, with the file's own name as document path rather
// than the panel's. A file that cannot be opened ends the call without a signal. The type is not
// recorded for the panel, as it is for a compile of the panel's text.
void CShaderEditController::OnCompileFile(const CORVTHash& PanelID, const CORVTString& Filename,
                                          const CORVTString& CommandLine, EShaderDocType eType)
{
    QFile File(QFile::decodeName(Filename.c_str()));
    if (!File.open(QIODevice::ReadOnly | QIODevice::Text))
        return;
    QString Contents;
    QTextStream Stream(&File);
    QString Line;
    while (Stream.readLineInto(&Line))
    {
        // Each line gets a newline, including a last line that had none: a file holding "a", a
        // newline and "b" is compiled as two complete lines. An empty file gives no line at all,
        // so Contents stays empty.
        Contents += Line;
        Contents += QLatin1Char('\n');
    }
    // Nothing to compile: no job.
    if (Contents.isEmpty())
        return;

    // A lane of its own with the time limit: the window never waits for a compiler the user named,
    // and a compiler that never ends holds up no other tab. The panel's next request or the exit
    // cancels it.
    StartJob(eLaneDialog, PanelID, Contents, eType, 0, CommandLine, File.fileName(), false);
}

// Receives the results of all lanes. Comparison keys are sorted out first, because they are absent
// from m_Jobs and would otherwise be dropped as cancelled. A panel's own request stays registered
// here; it is removed when its finish arrives, so slots called below still see it counted.
void CShaderEditController::OnPanelCompiled(const CORVTHash& PanelID, unsigned int CompileKey,
                                            const SCompileResult& Results)
{
    if (m_ComparisonJobs.find(CompileKey) != m_ComparisonJobs.end())
    {
        OnComparisonCompiled(CompileKey, Results);
        return;
    }
    // A request that was cancelled or whose panel went away: its result belongs to no text on show.
    if (!IsRegistered(PanelID, CompileKey))
        return;
    // A copy, because slots called further down may cancel the panel and erase the registered
    // entry, while the source's type and origin are still needed at the end. The lookup creates
    // nothing, as the key was just found.
    const SSource Source = m_Jobs[PanelID][CompileKey];
    m_LastSources[PanelID] = Source;
    SCompileResult& Stored = m_LastResults[PanelID];
    Stored = Results;
    // The whole result goes first, so the log view holds the lines the job read when the text arrives.
    if (m_bHasCurrentPanel && PanelID == m_CurrentPanel)
    {
        emit CompileProfileChanged(Stored);
        emit CompileOutputChanged(DecodeCompilerText(Stored.Output));
    }
    emit ResultDelivered(PanelID, Stored);
    emit CompileCycleCountChanged(PanelID, Stored.LineCycles);
    emit EndCompiling();

    // Only now, with the selected model's result on show, do the models compile the same text; a
    // text they compiled already (the model changed, the same text again) starts nothing. A result
    // without any compiled shader has nothing to compare.
    const auto Last = m_LastResults.find(PanelID);
    // The result is looked up afresh after the signals, since a slot may have dropped it; end()
    // then rules out a comparison. Results of dialog compiles have bBackground false and stop here
    // too, with only the record announced, which may have become out of date.
    if (m_Compiler.bCompareModels && Source.bBackground && IsComparableType(Source.eType) &&
        Last != m_LastResults.end() && Last->second.Profiles.GetSize() > 0)
        StartComparison(PanelID, false);
    else
        AnnounceComparison(PanelID);
}

// Removing the panel's entry with its last request keeps idle panels out of m_Jobs. A key that was
// already cancelled is simply not found.
void CShaderEditController::OnPanelCompileFinished(const CORVTHash& PanelID, unsigned int CompileKey)
{
    const auto Panel = m_Jobs.find(PanelID);
    if (Panel == m_Jobs.end())
        return;
    Panel->second.erase(CompileKey);
    if (Panel->second.empty())
        m_Jobs.erase(Panel);
}

// A comparison that delivered has already left m_ComparisonJobs, so its finish takes the first
// branch and finds nothing to erase in m_Jobs. Only a comparison that ended without a result gets
// past that branch.
void CShaderEditController::OnWorkerFinished(const CORVTHash& PanelID, unsigned int uiKey, bool bCancelled)
{
    Q_UNUSED(bCancelled);
    const auto Job = m_ComparisonJobs.find(uiKey);
    if (Job == m_ComparisonJobs.end())
    {
        OnPanelCompileFinished(PanelID, uiKey);
        return;
    }
    // Ended without a result (a job delivers one unless it was cancelled, and cancelled ones
    // have left the registry already): the model is no longer on its way.
    const SComparisonJob Ended = Job->second;
    m_ComparisonJobs.erase(Job);
    const auto Entry = m_Comparisons.find(Ended.PanelID);
    if (Entry == m_Comparisons.end())
        return;
    SComparisonModel& Model = Entry->second.Models[size_t(Ended.iModel)];
    // The key must match: if the model has since been given a newer compile, the end of the old
    // one must not mark the new one as stopped.
    if (Model.bRunning && Model.uiKey == uiKey)
    {
        Model.bRunning = false;
        AnnounceComparison(Ended.PanelID);
    }
}

// Drops the requests but keeps the last result, so the views have something to show until the next
// one. Both closing signals are sent even when nothing was registered, and once however many
// requests were cancelled, so listeners cannot count BeginCompiling against EndCompiling.
void CShaderEditController::OnCancelCompile(const CORVTHash& PanelID)
{
    const auto Panel = m_Jobs.find(PanelID);
    if (Panel != m_Jobs.end())
    {
        for (const auto& Job : Panel->second)
            m_pWorker->Cancel(Job.first);
        m_Jobs.erase(Panel);
    }
    // The text the models compile is gone too.
    if (CancelComparison(PanelID))
        AnnounceComparison(PanelID);
    emit CompileCancelled(PanelID);
    emit EndCompiling();
}

void CShaderEditController::OnPanelChanged(const CORVTHash& PanelID)
{
    // Set before the signal, so slots that ask for the current panel's data already get the new
    // panel.
    m_CurrentPanel = PanelID;
    m_bHasCurrentPanel = true;
    emit CurrentPanelChanged(PanelID);
    ShowCurrentPanel();
}

// Feeds the views again from stored data, without compiling. Without a current panel they get an
// empty comparison record and are cleared.
void CShaderEditController::ShowCurrentPanel()
{
    emit CurrentComparisonChanged(m_bHasCurrentPanel ? ComparisonRecord(m_CurrentPanel) : SModelComparison());
    const auto Found = m_bHasCurrentPanel ? m_LastResults.find(m_CurrentPanel) : m_LastResults.end();
    if (Found == m_LastResults.end())
    {
        // Clearing comes before the explanatory line; the other way round the line would be wiped
        // at once. A panel whose type was never reported is treated as plain text.
        emit ClearCompileOutput();
        if (m_bHasCurrentPanel)
        {
            const auto Type = m_PanelTypes.find(m_CurrentPanel);
            emit CompileOutputChanged(NoResultText(Type != m_PanelTypes.end() ? Type->second : eDocPlainText));
        }
        return;
    }
    const SCompileResult& Stored = Found->second;
    emit CompileProfileChanged(Stored);
    emit CompileOutputChanged(DecodeCompilerText(Stored.Output));
}

void CShaderEditController::OnEditorStateChanged(int iState)
{
    // 1: the last tab has been closed.
    if (iState == 1)
    {
        // m_CurrentPanel keeps its old value, so this flag must be tested before the ID is used,
        // as is done throughout.
        m_bHasCurrentPanel = false;
        emit ClearCompileOutput();
        emit CurrentComparisonChanged(SModelComparison());
    }
}

void CShaderEditController::OnPanelTypeChanged(const CORVTHash& PanelID, EShaderDocType eType)
{
    m_PanelTypes[PanelID] = eType;
    // A type that does not compile in the background has nothing on show that is still its own.
    if (!IsBackgroundCompileType(eType) || !m_Compiler.bAutoCompile)
    {
        // Also reached for a type that does compile in the background while automatic compiling is
        // off.
        m_LastResults.erase(PanelID);
        m_LastSources.erase(PanelID);
        if (m_Comparisons.find(PanelID) != m_Comparisons.end())
        {
            // The running keys are found through the entry, so cancelling must precede erasing;
            // otherwise the compiles would run on with nothing left to stop them. The announcement
            // after both sends a record without results.
            CancelComparison(PanelID);
            m_Comparisons.erase(PanelID);
            AnnounceComparison(PanelID);
        }
    }
    // Without a result the view shows a line that depends on the type, so it has to be written
    // again. A result still kept stays on show unchanged.
    if (m_bHasCurrentPanel && PanelID == m_CurrentPanel && m_LastResults.find(PanelID) == m_LastResults.end())
        ShowCurrentPanel();
}

void CShaderEditController::OnPanelEncodingChanged(const CORVTHash& PanelID, EShaderTextEncoding eEncoding)
{
    // Read when a request is built, so it affects the next compile and not one already submitted.
    m_PanelEncodings[PanelID] = eEncoding;
}

void CShaderEditController::OnPanelPathChanged(const CORVTHash& PanelID, const QString& Path)
{
    // The absolute form fixes the document's folder now, so a later change of the working
    // directory cannot move the include search. An empty path removes the entry, and GetPanelPath
    // then returns an empty string.
    if (Path.isEmpty())
        m_PanelPaths.erase(PanelID);
    else
        m_PanelPaths[PanelID] = QFileInfo(Path).absoluteFilePath();
}

// Requests are cancelled before the maps that name them are emptied. While PanelClosed is being
// sent the panel still counts as current, but nothing is kept for it any more. The views are not
// redrawn here; that happens when another panel becomes current or the last tab is reported
// closed.
void CShaderEditController::OnPanelClosed(const CORVTHash& PanelID)
{
    const auto Panel = m_Jobs.find(PanelID);
    if (Panel != m_Jobs.end())
    {
        for (const auto& Job : Panel->second)
            m_pWorker->Cancel(Job.first);
        m_Jobs.erase(Panel);
    }
    CancelComparison(PanelID);
    m_Comparisons.erase(PanelID);
    m_LastSources.erase(PanelID);
    m_LastResults.erase(PanelID);
    m_PanelTypes.erase(PanelID);
    m_PanelEncodings.erase(PanelID);
    m_PanelPaths.erase(PanelID);
    emit PanelClosed(PanelID);
    if (m_bHasCurrentPanel && PanelID == m_CurrentPanel)
        m_bHasCurrentPanel = false;
}

bool CShaderEditController::IsComparableType(EShaderDocType eType)
{
    // The types the catalogue compilers read, as the background compile gives them to them.
    return IsBackgroundCompileType(eType);
}

// Caches a probe per model, failures included. A found compiler is always answered from the cache;
// a missing one is probed again only when bProbeAgain is set. The reference points into a member
// array and stays valid as long as the controller, though a later probe can change what it shows.
const CShaderEditController::SModelCompiler& CShaderEditController::ModelCompiler(int iModel, bool bProbeAgain)
{
    SModelCompiler& Compiler = m_ModelCompilers[size_t(iModel)];
    // One bounded probe per model and process: a comparison asks again only for one not found.
    if (Compiler.bProbed && !(bProbeAgain && !Compiler.bFound))
        return Compiler;
    Compiler = SModelCompiler();
    Compiler.bProbed = true;
    QString CoreRevision, Version;
    CORVTArray<QString> Options;
    if (ProbeCompiler(QString::fromUtf8(GetDefaultCompilerPath(iModel).c_str()), CoreRevision, Version, Options))
    {
        Compiler.bFound = true;
        Compiler.uiFlags = SupportedCompileFlags(Options);
        Compiler.bOffersIncludes = OffersIncludeOption(Options);
    }
    else
        qCDebug(lcCompileController) << "no compiler for the comparison of model" << iModel;
    return Compiler;
}

// Hashes panel, model and a constant into a start value, then counts up until no map uses the
// number: if 100 and 101 are taken, the result is 102. The answer depends on what is in use at the
// moment, so it is stored with the job and not computed again.
CORVTHash CShaderEditController::ComparisonFileID(const CORVTHash& PanelID, int iModel) const
{
    // Files of the private folder are named after this. A model's compiles run one after the
    // other on its lane, so one name per panel and model is enough; it must only differ from
    // every panel's own name and from the names of the other models' compiles.
    const uint32_t aSeed[3] = {uint32_t(PanelID), uint32_t(iModel), 0x636d7021u};
    uint32_t uiID = CORVTHash::MakeHash(aSeed, sizeof(uint32_t), 3);
    const auto Taken = [this](uint32_t uiCandidate) {
        const CORVTHash Candidate(uiCandidate);
        if (m_Jobs.count(Candidate) || m_PanelTypes.count(Candidate) || m_LastResults.count(Candidate) ||
            m_PanelPaths.count(Candidate) || m_PanelEncodings.count(Candidate) || m_Comparisons.count(Candidate))
            return true;
        for (const auto& Job : m_ComparisonJobs)
            if (Job.second.FileID == Candidate)
                return true;
        return false;
    };
    while (Taken(uiID))
        ++uiID;
    return CORVTHash(uiID);
}

// Each path ends in an announcement. With four compilers found, a new text starts four compiles;
// the same text again starts none, unless bAll is set, which repeats the finished models and
// leaves the running ones alone. A model that ended without a result is tried again next time.
void CShaderEditController::StartComparison(const CORVTHash& PanelID, bool bAll)
{
    const auto Last = m_LastSources.find(PanelID);
    if (Last == m_LastSources.end() || !IsComparableType(Last->second.eType))
    {
        AnnounceComparison(PanelID);
        return;
    }
    const SSource& Source = Last->second;
    SComparison& Entry = m_Comparisons[PanelID];
    // A newly created entry comes through here too: its text is empty, while a source never is,
    // because both ways of starting a job refuse empty text.
    if (Entry.eType != Source.eType || Entry.Text != Source.Text)
    {
        // Another text: what runs for the old one is of no use, what it gave stays on show
        // (marked as of an earlier text) until the new figures arrive.
        CancelComparison(PanelID);
        Entry.Text = Source.Text;
        Entry.eType = Source.eType;
        for (SComparisonModel& Model : Entry.Models)
            Model.bOfText = false;
    }

    bool bStarted = false;
    for (int iModel = 0; iModel < kCompilerCatalogueSize; ++iModel)
    {
        SComparisonModel& Model = Entry.Models[size_t(iModel)];
        if (Model.bRunning || (Model.bOfText && !bAll))
            continue;
        const SModelCompiler& Compiler = ModelCompiler(iModel, bAll);
        // Written on every attempt, so a compiler found by a repeated probe loses its earlier
        // mark.
        Model.bNotFound = !Compiler.bFound;
        if (!Compiler.bFound)
            continue;

        SCompileRequest Request;
        Request.PanelID = PanelID;
        Request.uiKey = m_uiNextCompileKey++;
        Request.Contents = Source.Text;
        const auto Encoding = m_PanelEncodings.find(PanelID);
        Request.eEncoding = Encoding != m_PanelEncodings.end() ? Encoding->second : eShaderTextUtf8;
        Request.eType = Source.eType;
        // The figures the table shows come with the performance simulation; no per-line counts
        // and no disassembly are written for it.
        Request.uiFlags = Compiler.uiFlags & eCompileFlagPerfSim;
        Request.CompilerPath = GetDefaultCompilerPath(iModel);
        Request.CustomCompilerPath = m_Compiler.GLSLESPath;
        Request.TempDirectory = m_Compiler.TempDirectory;
        Request.iTimeLimitMs = CompileTimeLimitMs(m_Compiler);
        Request.iMemoryLimitMiB = CompileMemoryLimitMiB(m_Compiler);
        Request.DocumentPath = Source.DocumentPath;
        Request.IncludeFolders = IncludeSearchFolders(Source.DocumentPath);
        Request.bPassIncludeFolders = Compiler.bOffersIncludes;
        Request.bOwnFiles = true;
        // PanelID still leads the result back to the panel, while this separate name keeps the
        // model's files apart from those of the panel's own compile, which may run at the same
        // time.
        Request.FileID = ComparisonFileID(PanelID, iModel);
        // The job, the running mark and the key are all set before Submit, since a delivery is
        // accepted only when the three agree. Registering at once also lets the next model's
        // ComparisonFileID see this name as taken.
        m_ComparisonJobs[Request.uiKey] = SComparisonJob{PanelID, iModel, Request.FileID};
        Model.bRunning = true;
        Model.uiKey = Request.uiKey;
        m_pWorker->Submit(eLaneComparison + iModel, Request);
        bStarted = true;
    }
    // Held back until the loop is over: a slot could close the panel, and Source and Entry refer
    // into maps that closing empties.
    if (bStarted)
        emit ComparisonStarted(PanelID);
    AnnounceComparison(PanelID);
}

// Stops only what is running; earlier results and their marks stay. It announces nothing, so a
// caller that keeps the panel open has to do so. A late result of a cancelled key is in neither
// registry and is dropped in OnPanelCompiled.
bool CShaderEditController::CancelComparison(const CORVTHash& PanelID)
{
    const auto Entry = m_Comparisons.find(PanelID);
    if (Entry == m_Comparisons.end())
        return false;
    bool bCancelled = false;
    for (SComparisonModel& Model : Entry->second.Models)
    {
        if (!Model.bRunning)
            continue;
        m_pWorker->Cancel(Model.uiKey);
        m_ComparisonJobs.erase(Model.uiKey);
        Model.bRunning = false;
        bCancelled = true;
    }
    return bCancelled;
}

// The key must be in m_ComparisonJobs; the iterator is used without a test because OnPanelCompiled
// has just checked it. The job is copied before it is erased, as its panel and model are needed to
// the end.
void CShaderEditController::OnComparisonCompiled(unsigned int uiKey, const SCompileResult& Result)
{
    const auto Job = m_ComparisonJobs.find(uiKey);
    const SComparisonJob Delivered = Job->second;
    m_ComparisonJobs.erase(Job);
    const auto Entry = m_Comparisons.find(Delivered.PanelID);
    if (Entry == m_Comparisons.end())
        return;
    SComparisonModel& Model = Entry->second.Models[size_t(Delivered.iModel)];
    if (!Model.bRunning || Model.uiKey != uiKey)
        return;
    Model.Result = Result;
    Model.bHasResult = true;
    Model.bOfText = true;
    Model.bRunning = false;
    emit ComparisonDelivered(Delivered.PanelID, Delivered.iModel, Model.Result);
    AnnounceComparison(Delivered.PanelID);
}

// Builds a copy of the entry for display. Without an entry only bComparable is filled in, which is
// enough to tell whether a comparison can be asked for.
SModelComparison CShaderEditController::ComparisonRecord(const CORVTHash& PanelID) const
{
    SModelComparison Record;
    const auto Last = m_LastSources.find(PanelID);
    const bool bHasSource = Last != m_LastSources.end();
    Record.bComparable = bHasSource && IsComparableType(Last->second.eType);
    const auto Entry = m_Comparisons.find(PanelID);
    if (Entry == m_Comparisons.end())
        return Record;
    const SComparison& Comparison = Entry->second;
    // bOfText relates a result to the entry's text, this flag relates that text to the panel's
    // last result, and a result is current only when both hold. If the models compiled text A and
    // the panel has since compiled B without a comparison, the results for A are still shown, but
    // not as current.
    const bool bOfLastText =
        bHasSource && Comparison.eType == Last->second.eType && Comparison.Text == Last->second.Text;
    for (size_t i = 0; i < Comparison.Models.size(); ++i)
    {
        const SComparisonModel& Model = Comparison.Models[i];
        SModelComparison::SModel& Shown = Record.Models[i];
        Shown.Result = Model.Result;
        Shown.bHasResult = Model.bHasResult;
        Shown.bCurrent = Model.bHasResult && Model.bOfText && bOfLastText;
        Shown.bRunning = Model.bRunning;
        Shown.bNotFound = Model.bNotFound;
    }
    return Record;
}

void CShaderEditController::AnnounceComparison(const CORVTHash& PanelID)
{
    const SModelComparison Record = ComparisonRecord(PanelID);
    emit ComparisonChanged(PanelID, Record);
    if (m_bHasCurrentPanel && PanelID == m_CurrentPanel)
        emit CurrentComparisonChanged(Record);
}

void CShaderEditController::OnCompareModels(const CORVTHash& PanelID)
{
    // Passing true repeats finished models and also looks again for compilers that were missing
    // before.
    StartComparison(PanelID, true);
}

void CShaderEditController::OnCompareCurrentPanel()
{
    if (m_bHasCurrentPanel)
        OnCompareModels(m_CurrentPanel);
}
