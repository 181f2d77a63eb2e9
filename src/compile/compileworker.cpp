#include "compile/compileworker.h"

#include <QLoggingCategory>
#include <QThread>

#include <cerrno>
#include <sys/resource.h>
#include <sys/syscall.h>
#include <unistd.h>

#include "compile/compilercatalogue.h"
#include "compile/compiler.h"

Q_LOGGING_CATEGORY(lcCompileWorker, "orv.compile.worker", QtWarningMsg)

CCompileWorker::CCompileWorker(int iLanes, QObject* pParent) : QObject(pParent)
{
    qRegisterMetaType<CORVTHash>("CORVTHash");
    qRegisterMetaType<SCompileResult>("SCompileResult");
    // The shared tables are built before any lane can read them.
    GetCompileOptionMap();
    GetCompilerCatalogue();
    EnsureLanes(std::max(1, iLanes));
}

CCompileWorker::~CCompileWorker()
{
    CancelAll();
    // Requests still queued return at once now that they are cancelled; each quit is queued behind them.
    for (SLane& Lane : m_Lanes)
    {
        QThread* pThread = Lane.pThread;
        QMetaObject::invokeMethod(
            Lane.pAnchor, [pThread] { pThread->quit(); }, Qt::QueuedConnection);
    }
    for (SLane& Lane : m_Lanes)
    {
        Lane.pThread->wait();
        delete Lane.pAnchor;
        delete Lane.pThread;
    }
}

void CCompileWorker::EnsureLanes(int iLanes)
{
    while (int(m_Lanes.size()) < iLanes)
    {
        SLane Lane;
        Lane.pThread = new QThread;
        Lane.pThread->setObjectName(QStringLiteral("CompileLane%1").arg(m_Lanes.size()));
        Lane.pAnchor = new QObject;
        Lane.pAnchor->moveToThread(Lane.pThread);
        Lane.pThread->start(QThread::InheritPriority);
        m_Lanes.push_back(Lane);
    }
}

void CCompileWorker::LowerLanePriority(int iLane)
{
    Q_ASSERT(iLane >= 0 && iLane < int(m_Lanes.size()));
    if (iLane < 0 || iLane >= int(m_Lanes.size()))
        return;
    // Queued to the lane, so it is the lane's own thread that changes: on Linux a nice value
    // belongs to a thread, and the compilers it forks inherit it.
    QMetaObject::invokeMethod(
        m_Lanes[size_t(iLane)].pAnchor,
        [] {
            const pid_t Thread = pid_t(syscall(SYS_gettid));
            errno = 0;
            const int iNice = getpriority(PRIO_PROCESS, id_t(Thread));
            if (errno == 0 && setpriority(PRIO_PROCESS, id_t(Thread), std::min(19, iNice + kLowerPriorityNice)) != 0)
                qCDebug(lcCompileWorker, "cannot lower the priority of compile lane thread %d", int(Thread));
        },
        Qt::QueuedConnection);
}

void CCompileWorker::Submit(int iLane, const SCompileRequest& Request)
{
    Q_ASSERT(iLane >= 0 && iLane < int(m_Lanes.size()));
    const SLane& Lane = m_Lanes[size_t(std::clamp(iLane, 0, int(m_Lanes.size()) - 1))];

    CCompiler* pJob = new CCompiler;
    pJob->SetCommandLine(Request.CommandLine);
    pJob->SetCompilerPath(Request.CompilerPath);
    pJob->SetCustomCompilerPath(Request.CustomCompilerPath);
    pJob->SetTempDirectory(Request.TempDirectory);
    pJob->SetTextEncoding(Request.eEncoding);
    pJob->SetTimeLimit(Request.iTimeLimitMs);
    pJob->SetMemoryLimit(Request.iMemoryLimitMiB);
    pJob->SetIncludeFolders(Request.IncludeFolders, Request.bPassIncludeFolders);
    pJob->moveToThread(Lane.pThread);
    const CORVTHash PanelID = Request.PanelID;
    // The job knows only the identifier its files are named after.
    const CORVTHash JobID = Request.bOwnFiles ? Request.FileID : PanelID;
    // Queued to this thread: the job emits on its lane. The result is taken by reference from the
    // queued event's own copy: a large shader's disassembly is not copied once more on the way.
    if (JobID == PanelID)
        connect(pJob, &CCompiler::PanelCompiled, this,
                [this](CORVTHash JobPanelID, uint uiKey, const SCompileResult& Result) {
                    emit Delivered(JobPanelID, uiKey, Result);
                });
    else
        connect(pJob, &CCompiler::PanelCompiled, this,
                [this, PanelID](CORVTHash, uint uiKey, const SCompileResult& Result) {
                    SCompileResult Named = Result;
                    Named.PanelID = PanelID;
                    emit Delivered(PanelID, uiKey, Named);
                });
    {
        QMutexLocker Locker(&m_Lock);
        Q_ASSERT(m_Jobs.find(Request.uiKey) == m_Jobs.end());
        m_Jobs[Request.uiKey] = pJob;
    }

    const unsigned int uiKey = Request.uiKey;
    const QString Contents = Request.Contents;
    const EShaderDocType eType = Request.eType;
    const uint32_t uiFlags = Request.uiFlags;
    QMetaObject::invokeMethod(
        Lane.pAnchor,
        [this, pJob, PanelID, JobID, uiKey, Contents, eType, uiFlags] {
            pJob->OnCompile(JobID, uiKey, Contents, eType, uiFlags);
            bool bCancelled = false;
            {
                QMutexLocker Locker(&m_Lock);
                m_Jobs.erase(uiKey);
            }
            // Nobody can reach the job any more: Cancel looks it up under the lock.
            bCancelled = pJob->IsCancelled();
            delete pJob;
            QMetaObject::invokeMethod(
                this, [this, PanelID, uiKey, bCancelled] { emit Finished(PanelID, uiKey, bCancelled); },
                Qt::QueuedConnection);
        },
        Qt::QueuedConnection);
}

bool CCompileWorker::Cancel(unsigned int uiKey)
{
    QMutexLocker Locker(&m_Lock);
    const auto Found = m_Jobs.find(uiKey);
    if (Found == m_Jobs.end())
        return false;
    Found->second->Cancel();
    return true;
}

void CCompileWorker::CancelAll()
{
    QMutexLocker Locker(&m_Lock);
    for (auto& [uiKey, pJob] : m_Jobs)
        pJob->Cancel();
}

int CCompileWorker::GetPendingCount() const
{
    QMutexLocker Locker(&m_Lock);
    return int(m_Jobs.size());
}
