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
CShaderEditController* s_pInstance = nullptr;

int CompileTimeLimitMs(const Settings::SCompiler& Compiler)
{
    return Compiler.TimeLimitSeconds > 0 ? Compiler.TimeLimitSeconds * 1000 : 0;
}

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

CShaderEditController::CShaderEditController()
    : QObject(nullptr), m_bHasCurrentPanel(false), m_uiNextCompileKey(0), m_pWorker(nullptr), m_uiSupportedFlags(0),
      m_bOffersIncludes(false), m_pPreferences(nullptr)
{
    setObjectName(QStringLiteral("CShaderEditController"));
    qRegisterMetaType<CORVTHash>("CORVTHash");
    qRegisterMetaType<EShaderDocType>("EShaderDocType");
    qRegisterMetaType<SCompileResult>("SCompileResult");
    qRegisterMetaType<ECompileInvocationType>("ECompileInvocationType");
    qRegisterMetaType<CORVTArray<int>>("CORVTArray<int>");
    qRegisterMetaType<Settings::SCompiler>("Settings::SCompiler");
    qRegisterMetaType<Settings::SEditor>("Settings::SEditor");

    // The shared tables are built here, on the GUI thread, before a lane can read them.
    GetCompileOptionMap();
    GetCompilerCatalogue();

    m_pWorker = new CCompileWorker(eLaneCount, this);
    connect(m_pWorker, &CCompileWorker::Delivered, this, &CShaderEditController::OnPanelCompiled);
    connect(m_pWorker, &CCompileWorker::Finished, this, &CShaderEditController::OnWorkerFinished);

    m_pPreferences = new CORVPreferences(CORVTString(Settings::ApplicationName), Settings::ApplicationScope);
    CORVTString Error;
    if (!m_pPreferences->Load(Error, true))
        qDebug("Failed to load Preference file: %s", Error.c_str());
    m_Compiler = Settings::LoadCompiler(*m_pPreferences);
    m_Editor = Settings::LoadEditor(*m_pPreferences);
    RefreshCompilerFlags();
}

CShaderEditController::~CShaderEditController()
{
    // Every request goes, running or waiting; a running compiler is killed within one poll interval,
    // and the worker waits for its lanes.
    m_Jobs.clear();
    delete m_pWorker;
    m_pWorker = nullptr;
    if (CCompiler::LiveJobCount() != 0)
        qCDebug(lcCompileController) << CCompiler::LiveJobCount() << "compile jobs outlived the worker";

    delete m_pPreferences;
    RemovePrivateTempDirectories();
    if (s_pInstance == this)
        s_pInstance = nullptr;
}

CORVTString CShaderEditController::GetCompilerPath() const
{
    return CompilerPathForSelection(m_Compiler.CompilerSelection, m_Compiler.GLSLESPath);
}

QStringList CShaderEditController::IncludeSearchFolders(const QString& DocumentPath) const
{
    return ::IncludeSearchFolders(DocumentPath, m_Compiler.IncludeFolders);
}

QString CShaderEditController::GetPanelPath(const CORVTHash& PanelID) const
{
    const auto Found = m_PanelPaths.find(PanelID);
    return Found != m_PanelPaths.end() ? Found->second : QString();
}

bool CShaderEditController::IsBackgroundCompileType(EShaderDocType eType)
{
    return (eType & (eDocGLSLESVertex | eDocGLSLESFragment)) != 0 || eType == eDocOEFGLSLES ||
           eType == eDocOpenCLKernel;
}

bool CShaderEditController::GetLastResult(const CORVTHash& PanelID, SCompileResult& Result) const
{
    const auto Found = m_LastResults.find(PanelID);
    if (Found == m_LastResults.end())
        return false;
    Result = Found->second;
    return true;
}

int CShaderEditController::GetRegisteredJobCount() const
{
    int iCount = 0;
    for (const auto& Entry : m_Jobs)
        iCount += int(Entry.second.size());
    return iCount;
}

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
    return int(Panels.size());
}

QString CShaderEditController::NoResultText(EShaderDocType eType) const
{
    if (!m_Compiler.bAutoCompile || !IsBackgroundCompileType(eType))
        return tr("Not compiled in the background; use Compile > Compile... (F7)");
    return tr("Not compiled yet");
}

bool CShaderEditController::IsRegistered(const CORVTHash& PanelID, unsigned int uiKey) const
{
    const auto Panel = m_Jobs.find(PanelID);
    return Panel != m_Jobs.end() && Panel->second.count(uiKey) != 0;
}

void CShaderEditController::SetCompilerSettings(Settings::SCompiler settings, unsigned int uiSettingMask)
{
    Settings::SaveCompiler(*m_pPreferences, settings, uiSettingMask, m_Compiler, [this] { RefreshCompilerFlags(); });
    emit CompilerSettingsChanged(m_Compiler, uiSettingMask);
}

void CShaderEditController::SetEditorSettings(Settings::SEditor settings, unsigned int uiSettingMask)
{
    Settings::SaveEditor(*m_pPreferences, settings, uiSettingMask, m_Editor);
    emit EditorSettingsChanged(m_Editor);
}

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
        m_uiSupportedFlags = uiFlags;
        emit CompilerFlagsChanged(uiFlags);
    }
}

void CShaderEditController::StartJob(ELane eLane, const CORVTHash& PanelID, const QString& Contents,
                                     EShaderDocType eType, unsigned int uiFlags, const CORVTString& CommandLine,
                                     const QString& DocumentPath)
{
    SCompileRequest Request;
    Request.PanelID = PanelID;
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
    m_Jobs[PanelID].insert(Request.uiKey);
    emit BeginCompiling();
    emit CompileStarted(PanelID);
    m_pWorker->Submit(eLane, Request);
}

void CShaderEditController::OnCompilePanel(const CORVTHash& PanelID, const QString& Contents, EShaderDocType eType,
                                           ECompileInvocationType eInvocation, unsigned int uiFlags)
{
    if (Contents.isEmpty())
        return;
    m_PanelTypes[PanelID] = eType;
    if (eInvocation == eCompileInvocationBackground)
        uiFlags |= m_uiSupportedFlags;
    StartJob(eLaneBackground, PanelID, Contents, eType, uiFlags, CORVTString(), GetPanelPath(PanelID));
}

void CShaderEditController::OnCompilePanel(const CORVTHash& PanelID, const QString& Contents, EShaderDocType eType,
                                           ECompileInvocationType eInvocation)
{
    OnCompilePanel(PanelID, Contents, eType, eInvocation, 0);
}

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
        Contents += Line;
        Contents += QLatin1Char('\n');
    }
    // Nothing to compile: no job.
    if (Contents.isEmpty())
        return;

    // A lane of its own with the time limit: the window never waits for a compiler the user named,
    // and a compiler that never ends holds up no other tab. The panel's next request or the exit
    // cancels it.
    StartJob(eLaneDialog, PanelID, Contents, eType, 0, CommandLine, File.fileName());
}

void CShaderEditController::OnPanelCompiled(const CORVTHash& PanelID, unsigned int CompileKey,
                                            const SCompileResult& Results)
{
    // A request that was cancelled or whose panel went away: its result belongs to no text on show.
    if (!IsRegistered(PanelID, CompileKey))
        return;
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
}

void CShaderEditController::OnPanelCompileFinished(const CORVTHash& PanelID, unsigned int CompileKey)
{
    const auto Panel = m_Jobs.find(PanelID);
    if (Panel == m_Jobs.end())
        return;
    Panel->second.erase(CompileKey);
    if (Panel->second.empty())
        m_Jobs.erase(Panel);
}

void CShaderEditController::OnWorkerFinished(const CORVTHash& PanelID, unsigned int uiKey, bool bCancelled)
{
    Q_UNUSED(bCancelled);
    OnPanelCompileFinished(PanelID, uiKey);
}

void CShaderEditController::OnCancelCompile(const CORVTHash& PanelID)
{
    const auto Panel = m_Jobs.find(PanelID);
    if (Panel != m_Jobs.end())
    {
        for (const unsigned int uiKey : Panel->second)
            m_pWorker->Cancel(uiKey);
        m_Jobs.erase(Panel);
    }
    emit CompileCancelled(PanelID);
    emit EndCompiling();
}

void CShaderEditController::OnPanelChanged(const CORVTHash& PanelID)
{
    m_CurrentPanel = PanelID;
    m_bHasCurrentPanel = true;
    emit CurrentPanelChanged(PanelID);
    ShowCurrentPanel();
}

void CShaderEditController::ShowCurrentPanel()
{
    const auto Found = m_bHasCurrentPanel ? m_LastResults.find(m_CurrentPanel) : m_LastResults.end();
    if (Found == m_LastResults.end())
    {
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
        m_bHasCurrentPanel = false;
        emit ClearCompileOutput();
    }
}

void CShaderEditController::OnPanelTypeChanged(const CORVTHash& PanelID, EShaderDocType eType)
{
    m_PanelTypes[PanelID] = eType;
    // A type that does not compile in the background has nothing on show that is still its own.
    if (!IsBackgroundCompileType(eType) || !m_Compiler.bAutoCompile)
        m_LastResults.erase(PanelID);
    if (m_bHasCurrentPanel && PanelID == m_CurrentPanel && m_LastResults.find(PanelID) == m_LastResults.end())
        ShowCurrentPanel();
}

void CShaderEditController::OnPanelEncodingChanged(const CORVTHash& PanelID, EShaderTextEncoding eEncoding)
{
    m_PanelEncodings[PanelID] = eEncoding;
}

void CShaderEditController::OnPanelPathChanged(const CORVTHash& PanelID, const QString& Path)
{
    if (Path.isEmpty())
        m_PanelPaths.erase(PanelID);
    else
        m_PanelPaths[PanelID] = QFileInfo(Path).absoluteFilePath();
}

void CShaderEditController::OnPanelClosed(const CORVTHash& PanelID)
{
    const auto Panel = m_Jobs.find(PanelID);
    if (Panel != m_Jobs.end())
    {
        for (const unsigned int uiKey : Panel->second)
            m_pWorker->Cancel(uiKey);
        m_Jobs.erase(Panel);
    }
    m_LastResults.erase(PanelID);
    m_PanelTypes.erase(PanelID);
    m_PanelEncodings.erase(PanelID);
    m_PanelPaths.erase(PanelID);
    emit PanelClosed(PanelID);
    if (m_bHasCurrentPanel && PanelID == m_CurrentPanel)
        m_bHasCurrentPanel = false;
}
