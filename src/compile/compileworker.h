#pragma once
// CCompileWorker runs compile jobs (CCompiler) on a small pool of lanes. A lane is a thread with its
// own queue: requests given to one lane run one after the other in their order, and lanes run side
// by side, so a slow compile in one lane never holds up the requests of another. The editor keeps
// one lane for the background compiles of its tabs, one for compiles started from the compile
// dialog and one per GPU model for the model comparison; orvcheck takes as many as it is asked for.
//
// The worker owns every job it is given: it deletes it on the job's lane once its request has
// ended, cancelled or not. Cancel stops one request: a waiting one ends at once, a running one has
// its compiler killed, and neither emits a result. Results and ends leave by the signals below on
// the worker's own thread; nothing is emitted while a lock is held. At destruction every request
// is cancelled and every lane's thread is waited for, so no compiler outlives the worker. The lanes
// live as long as the worker, which matters: a compiler's parent-death signal follows the thread
// that started it.

#include <QObject>
#include <QMutex>
#include <QString>
#include <QStringList>
#include <map>
#include <vector>

#include "compile/compileresult.h"
#include "compile/compilertext.h"
#include "core/orvthash.h"
#include "core/orvtstring.h"
#include "doctypes/shaderdoctype.h"

class CCompiler;
class QThread;

// Everything one compile needs, copied when it is asked for, so a job never reads settings that
// may change while it runs.
struct SCompileRequest
{
    CORVTHash PanelID;
    unsigned int uiKey = 0;
    QString Contents;
    EShaderTextEncoding eEncoding = eShaderTextUtf8;
    EShaderDocType eType = eDocPlainText;
    uint32_t uiFlags = 0;
    CORVTString CommandLine; // empty: the command line is built for the compiler path
    CORVTString CompilerPath;
    CORVTString CustomCompilerPath;
    CORVTString TempDirectory;
    int iTimeLimitMs = 0;    // 0: unbounded
    int iMemoryLimitMiB = 0; // 0: unbounded
    // The document's file when it has one: its folder is searched for includes first, because the
    // compiler reads a copy in a private folder, not the file itself.
    QString DocumentPath;
    // Where includes are looked for, in order (the document's folder first). They go to a
    // generated command line as "-I DIR" only with bPassIncludeFolders (the compiler offers -I);
    // a command line of the user's runs as written. Included files that diagnostics and profile
    // entries name are resolved against them either way.
    QStringList IncludeFolders;
    bool bPassIncludeFolders = false;
    // With bOwnFiles the job's files in the private folder are named after FileID instead of the
    // panel, so that compiles of one panel running side by side (the model comparison) never
    // share a file. Results and ends still name PanelID.
    bool bOwnFiles = false;
    CORVTHash FileID;
};

class CCompileWorker : public QObject
{
    Q_OBJECT

public:
    explicit CCompileWorker(int iLanes = 1, QObject* pParent = nullptr);
    ~CCompileWorker() override;

    int GetLaneCount() const { return int(m_Lanes.size()); }
    // Adds lanes until there are at least iLanes.
    void EnsureLanes(int iLanes);
    // Compiles on lane iLane give way to those of the other lanes while the processors are busy:
    // the lane's thread, and with it every compiler it starts, runs with a nice value raised by
    // kLowerPriorityNice. Requests given before keep their place; the change comes first.
    void LowerLanePriority(int iLane);
    static constexpr int kLowerPriorityNice = 10;

    // Queues the request on lane iLane (0 <= iLane < GetLaneCount()). Its key must be unique among
    // the requests not yet ended.
    void Submit(int iLane, const SCompileRequest& Request);
    // Stops one request; false when it has ended already (or was never given).
    bool Cancel(unsigned int uiKey);
    void CancelAll();
    // Requests given and not yet ended.
    int GetPendingCount() const;

signals:
    // The result of a request that was not cancelled.
    void Delivered(const CORVTHash& PanelID, unsigned int uiKey, const SCompileResult& Result);
    // A request has ended, after its result if it had one.
    void Finished(const CORVTHash& PanelID, unsigned int uiKey, bool bCancelled);

private:
    struct SLane
    {
        QThread* pThread;
        QObject* pAnchor; // lives on the lane's thread; requests are queued to it
    };

    std::vector<SLane> m_Lanes;
    mutable QMutex m_Lock;
    std::map<unsigned int, CCompiler*> m_Jobs; // guarded by m_Lock; a job is deleted only after it left
};
