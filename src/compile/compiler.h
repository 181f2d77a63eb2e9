#pragma once
// CCompiler is one compile job: it takes the text of a document, writes it to a temporary file,
// runs the selected compiler on it (an effect file shader by shader) and sends back one
// SCompileResult with the log, the per-line cycle estimates, the disassembly and the profile
// figures. A job serves one request. It lives on the compile worker thread and may be cancelled
// from the GUI thread at any time, which kills the running compiler and suppresses the result.

#include <QRecursiveMutex>
#include <QObject>
#include <QString>
#include <QStringList>
#include <atomic>
#include <map>
#include <vector>

#include "compile/compileresult.h"
#include "compile/compilertext.h"
#include "core/orvthash.h"
#include "core/orvtstring.h"
#include "doctypes/shaderdoctype.h"

class CCommandRunner;

class CCompiler : public QObject
{
    Q_OBJECT

public:
    explicit CCompiler(QObject* pParent = nullptr);
    ~CCompiler() override;

    // Kills the running compiler, if any; the job then ends with FinishedCompile() instead of a result.
    void Cancel();

    // Cancel() and, in addition, make sure the job is deleted once it has ended, whether it is still
    // running, waiting for its request or already finished.
    void CancelAndDispose();

    // Set before the request is queued, never while the job runs. A custom command line replaces
    // the generated one (with "<OEFShaders>" standing for the per-shader files of an effect file).
    // The compiler path and the temporary directory are copies taken with the request, so the job
    // never reads settings that the GUI thread may change meanwhile.
    void SetCommandLine(const CORVTString& CommandLine);
    void SetCompilerPath(const CORVTString& CompilerPath);
    void SetTempDirectory(const CORVTString& TempDirectory);
    // The user's own compiler path: besides the catalogue compilers, the one program of a custom
    // command line whose banner the job may run to name the compiler that produced a result.
    void SetCustomCompilerPath(const CORVTString& CustomPath);
    // How the document text becomes the compiler's input (UTF-8 unless it was read as Latin-1).
    void SetTextEncoding(EShaderTextEncoding eEncoding);
    // Bounds every compiler run of the job; 0 leaves it unbounded. A run stopped at a limit ends
    // the compile with a log line saying why.
    void SetTimeLimit(int iMilliseconds);
    void SetMemoryLimit(int iMiB);
    // Where the shader's includes are looked for, in order; passed as "-I DIR" on a generated
    // command line only with bPass. Included files named in the results are resolved against them.
    void SetIncludeFolders(const QStringList& Folders, bool bPass);

    // Whether Cancel was called; a cancelled job delivers no result.
    bool IsCancelled();

    // Jobs alive in the process; lets the owner and the tests see that none outlives its request.
    static int LiveJobCount();

public slots:
    void OnCompile(CORVTHash PanelID, uint CompileKey, QString Contents, EShaderDocType eType, uint uiFlags);

signals:
    void PanelCompiled(CORVTHash PanelID, uint CompileKey, SCompileResult Results);
    void FinishedCompile(CORVTHash PanelID, uint CompileKey);
    void FinishedCompile();

private:
    void CompileEffect(const CORVTString& Text);
    // SourceFile names the file the shader's text came from when it is not the document's own
    // text (an effect shader loaded with FILE); its lines then stay its own.
    void CompileShader(const CORVTString& Text, const CORVTString& Name, uint32_t uiStage, int iIndex, int iLineOffset,
                       const SCompileSourceFile& SourceFile = SCompileSourceFile());
    void ParseProfile(const CORVTString& ProfilePath, int iLineOffset, int iIndex,
                      const SCompileSourceFile& SourceFile);
    void ReadDisassembly(const CORVTString& Text, int iLineOffset, int iIndex, const SCompileSourceFile& SourceFile);
    // Names the compiler that ran CommandLine: from its banner when it is a compiler the user chose
    // (a catalogue compiler or the custom path), otherwise by its file name alone, since running an
    // arbitrary program unasked is not safe.
    void NameCompiler(const CORVTString& CommandLine, bool bCustom, int iIndex, bool bRecord);
    void AppendStopReason();
    // The include folders of one shader, the folder of its own file first when it has one.
    QStringList ShaderIncludeFolders(const SCompileSourceFile& SourceFile) const;
    // Fills the resolved path of every included file the diagnostics and line costs name.
    void ResolveIncludedFiles();
    void AssignFileShaderDiagnostics();
    void ParsePerformanceEstimate(const QString& Output, int iIndex);
    void AppendCompilerText(const CORVTString& Output, const char* pMarker, int iLineOffset);
    SCompileResult::SProfile& Record(int iIndex);
    // Ends the request: marks the job as ended and, when it was asked to, schedules its deletion.
    void End();

    EShaderDocType m_eType;
    uint32_t m_uiFlags;
    CORVTString m_BaseName;
    CORVTString m_CommandLine;
    CORVTString m_CompilerPath;
    CORVTString m_TempDirectory;
    CORVTString m_CustomCompilerPath;
    EShaderTextEncoding m_eEncoding;
    int m_iTimeLimitMs;
    int m_iMemoryLimitMiB;
    QStringList m_IncludeFolders;
    bool m_bPassIncludeFolders;
    CORVTString m_PrivateDirectory;
    CORVTString m_PrivateDirectoryError;
    bool m_bPrivateDirectoryReady;
    int m_iDocumentLines;
    SCompileResult m_Result;
    // The part of the log each shader wrote whose text came from a file of its own, so that its
    // diagnostics can name that file and its own lines.
    struct SShaderLogRange
    {
        uint32_t uiStart;
        uint32_t uiEnd;
        int iLineOffset;
        SCompileSourceFile File;
    };
    std::vector<SShaderLogRange> m_FileShaderLogs;
    std::map<int, SCompileResult::SProfile> m_Shaders;
    static std::atomic<int> s_iLiveJobs;

    // Guards the members below. Recursive, so that a slot connected directly to PanelCompiled (which is
    // emitted under the lock) may still cancel the job.
    QRecursiveMutex m_Lock;
    bool m_bCancelled;
    bool m_bBusy;
    bool m_bEnded;
    bool m_bDisposeWhenEnded;
    CCommandRunner* m_pRunner;
};
