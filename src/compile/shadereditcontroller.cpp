#include "compile/shadereditcontroller.h"

#include <QCoreApplication>
#include <QFile>
#include <QLoggingCategory>
#include <QTextStream>
#include <QThread>

#include "compile/commandrunner.h"
#include "compile/compiler.h"
#include "compile/compilercatalogue.h"
#include "prefs/orvpreferences.h"

Q_LOGGING_CATEGORY(lcCompileController, "orv.compile.controller")

namespace
{
CShaderEditController* s_pInstance = nullptr;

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
    : QObject(nullptr), m_uiNextCompileKey(0), m_pThread(nullptr), m_pWorkerAnchor(nullptr), m_uiSupportedFlags(0),
      m_pPreferences(nullptr)
{
    setObjectName(QStringLiteral("CShaderEditController"));
    qRegisterMetaType<CORVTHash>("CORVTHash");
    qRegisterMetaType<EShaderDocType>("EShaderDocType");
    qRegisterMetaType<SCompileResult>("SCompileResult");
    qRegisterMetaType<ECompileInvocationType>("ECompileInvocationType");
    qRegisterMetaType<CORVTArray<int>>("CORVTArray<int>");
    qRegisterMetaType<Settings::SCompiler>("Settings::SCompiler");
    qRegisterMetaType<Settings::SEditor>("Settings::SEditor");

    // The shared tables are built here, on the GUI thread, before the worker can read them.
    GetCompileOptionMap();
    GetCompilerCatalogue();

    m_pThread = new QThread;
    m_pThread->setObjectName(QStringLiteral("CompileWorker"));
    m_pWorkerAnchor = new QObject;
    m_pWorkerAnchor->moveToThread(m_pThread);
    m_pThread->start(QThread::InheritPriority);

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
    // Every job goes, running or waiting; a running compiler is killed within one poll interval.
    for (auto& [PanelID, Jobs] : m_Jobs)
        for (auto& [uiKey, pJob] : Jobs)
            pJob->CancelAndDispose();
    m_Jobs.clear();

    // The quit is queued behind the requests still waiting, which now return at once and dispose
    // of their jobs; deferred deletions are carried out as the thread finishes.
    QThread* pThread = m_pThread;
    QMetaObject::invokeMethod(
        m_pWorkerAnchor, [pThread] { pThread->quit(); }, Qt::QueuedConnection);
    m_pThread->wait();
    delete m_pWorkerAnchor;
    delete m_pThread;
    if (CCompiler::LiveJobCount() != 0)
        qCDebug(lcCompileController) << CCompiler::LiveJobCount() << "compile jobs outlived the worker thread";

    delete m_pPreferences;
    RemovePrivateTempDirectories();
    if (s_pInstance == this)
        s_pInstance = nullptr;
}

CORVTString CShaderEditController::GetCompilerPath() const
{
    return CompilerPathForSelection(m_Compiler.CompilerSelection, m_Compiler.GLSLESPath);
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

    const unsigned int uiFlags = SupportedCompileFlags(Options);
    if (uiFlags != m_uiSupportedFlags)
    {
        m_uiSupportedFlags = uiFlags;
        emit CompilerFlagsChanged(uiFlags);
    }
}

CCompiler* CShaderEditController::CreateJob(const CORVTHash& PanelID, unsigned int& uiKey)
{
    CCompiler* pJob = new CCompiler;
    // The job works from copies: the settings may change on this thread while it runs.
    pJob->SetCompilerPath(GetCompilerPath());
    pJob->SetTempDirectory(m_Compiler.TempDirectory);
    uiKey = m_uiNextCompileKey++;
    m_Jobs[PanelID][uiKey] = pJob;
    return pJob;
}

void CShaderEditController::StartJob(CCompiler* pJob, const CORVTHash& PanelID, unsigned int uiKey,
                                     const QString& Contents, EShaderDocType eType, unsigned int uiFlags)
{
    pJob->moveToThread(m_pThread);
    connect(pJob, &CCompiler::PanelCompiled, this, &CShaderEditController::OnPanelCompiled);
    connect(pJob, qOverload<CORVTHash, uint>(&CCompiler::FinishedCompile), this,
            &CShaderEditController::OnPanelCompileFinished);
    QMetaObject::invokeMethod(
        pJob,
        [pJob, PanelID, uiKey, Contents, eType, uiFlags] { pJob->OnCompile(PanelID, uiKey, Contents, eType, uiFlags); },
        Qt::QueuedConnection);
}

void CShaderEditController::OnCompilePanel(const CORVTHash& PanelID, const QString& Contents, EShaderDocType eType,
                                           ECompileInvocationType eInvocation, unsigned int uiFlags)
{
    if (Contents.isEmpty())
        return;
    emit BeginCompiling();
    unsigned int uiKey = 0;
    CCompiler* pJob = CreateJob(PanelID, uiKey);
    if (eInvocation == eCompileInvocationBackground)
        uiFlags |= m_uiSupportedFlags;
    StartJob(pJob, PanelID, uiKey, Contents, eType, uiFlags);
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
    // Nothing to compile: no job, which would otherwise end without a signal and never be disposed of.
    if (Contents.isEmpty())
        return;

    // Runs on the worker thread like a background compile, so the window never waits for a
    // compiler the user named; the panel's next request or the exit cancels it.
    emit BeginCompiling();
    unsigned int uiKey = 0;
    CCompiler* pJob = CreateJob(PanelID, uiKey);
    pJob->SetCommandLine(CommandLine);
    StartJob(pJob, PanelID, uiKey, Contents, eType, 0);
}

void CShaderEditController::OnPanelCompiled(const CORVTHash& PanelID, unsigned int CompileKey,
                                            const SCompileResult& Results)
{
    Q_UNUSED(CompileKey);
    SCompileResult& Stored = m_LastResults[PanelID];
    Stored = Results;
    emit CompileOutputChanged(QString::fromLatin1(Stored.Output.c_str(), qsizetype(Stored.Output.size())));
    emit CompileProfileChanged(Stored);
    emit CompileCycleCountChanged(PanelID, Stored.LineCycles);
    emit EndCompiling();
}

void CShaderEditController::OnPanelCompileFinished(const CORVTHash& PanelID, unsigned int CompileKey)
{
    const auto Panel = m_Jobs.find(PanelID);
    if (Panel == m_Jobs.end())
        return;
    const auto Job = Panel->second.find(CompileKey);
    if (Job == Panel->second.end())
        return;
    Job->second->deleteLater();
    Panel->second.erase(Job);
}

void CShaderEditController::OnCancelCompile(const CORVTHash& PanelID)
{
    const auto Panel = m_Jobs.find(PanelID);
    if (Panel != m_Jobs.end())
    {
        for (auto& [uiKey, pJob] : Panel->second)
        {
            disconnect(pJob, qOverload<CORVTHash, uint>(&CCompiler::FinishedCompile), this,
                       &CShaderEditController::OnPanelCompileFinished);
            // The job deletes itself once it has ended, also when its request was never run.
            pJob->CancelAndDispose();
        }
        Panel->second.clear();
    }
    emit EndCompiling();
}

void CShaderEditController::OnPanelChanged(const CORVTHash& PanelID)
{
    const auto Found = m_LastResults.find(PanelID);
    if (Found == m_LastResults.end())
    {
        emit ClearCompileOutput();
        return;
    }
    const SCompileResult& Stored = Found->second;
    emit CompileOutputChanged(QString::fromLatin1(Stored.Output.c_str(), qsizetype(Stored.Output.size())));
    emit CompileProfileChanged(Stored);
}

void CShaderEditController::OnEditorStateChanged(int iState)
{
    // 1: the last tab has been closed.
    if (iState == 1)
        emit ClearCompileOutput();
}
