#include "compile/compiler.h"

#include <QFileInfo>
#include <QMutex>
#include <QProcess>
#include <QRegularExpression>

#include <cerrno>
#include <climits>
#include <fcntl.h>
#include <memory>
#include <set>
#include <sys/stat.h>
#include <tuple>
#include <unistd.h>

#include "compile/commandrunner.h"
#include "compile/compilercatalogue.h"
#include "compile/compilerdiagnostics.h"
#include "compile/compileroutput.h"
#include "core/messagetable.h"
#include "effect/orvtoefparser.h"

std::atomic<int> CCompiler::s_iLiveJobs{0};

namespace
{
const char kSuccessMarker[] = "Success.\n";
const char kFailedMarker[] = "Compile failed.\n";
const char kFailedText[] = "Compile failed.";
const char kOEFShaders[] = "<OEFShaders>";

QString FromEightBit(const CORVTString& Text)
{
    return QString::fromLatin1(Text.c_str(), qsizetype(Text.size()));
}

bool Contains(const CORVTString& Text, const char* pWhat)
{
    return Text.find(pWhat) != CORVTString::npos;
}

// The input file lives in our private folder, so nothing else can have put a link or a file there;
// O_NOFOLLOW keeps it that way should the folder be tampered with by this user.
bool WriteInputFile(const CORVTString& Path, const CORVTString& Text)
{
    const int iFd = open(Path.c_str(), O_WRONLY | O_CREAT | O_TRUNC | O_NOFOLLOW | O_CLOEXEC, 0600);
    if (iFd < 0)
        return false;
    const char* p = Text.c_str();
    uint32_t uiLeft = Text.size();
    while (uiLeft > 0)
    {
        const ssize_t n = write(iFd, p, uiLeft);
        if (n < 0 && errno == EINTR)
            continue;
        if (n <= 0)
            break;
        p += n;
        uiLeft -= uint32_t(n);
    }
    return close(iFd) == 0 && uiLeft == 0;
}

// A compiler's banner does not change while its file stays the same, and reading it costs a process
// start for every shader of every compile: keep what was read per program file.
struct SBannerKey
{
    std::string Path;
    dev_t Device;
    ino_t Inode;
    off_t Size;
    int64_t MTimeNs;
    bool operator<(const SBannerKey& Other) const
    {
        return std::tie(Path, Device, Inode, Size, MTimeNs) <
               std::tie(Other.Path, Other.Device, Other.Inode, Other.Size, Other.MTimeNs);
    }
};

bool BannerKey(const CORVTString& Path, SBannerKey& Key)
{
    struct stat Info;
    if (Path.empty() || stat(Path.c_str(), &Info) != 0 || !S_ISREG(Info.st_mode))
        return false;
    Key = {std::string(Path.c_str()), Info.st_dev, Info.st_ino, Info.st_size,
           int64_t(Info.st_mtim.tv_sec) * 1000000000 + Info.st_mtim.tv_nsec};
    return true;
}

QMutex& BannerLock()
{
    static QMutex Lock;
    return Lock;
}

std::map<SBannerKey, std::pair<QString, QString>>& BannerCache()
{
    static std::map<SBannerKey, std::pair<QString, QString>> Cache;
    return Cache;
}

// The same program file, whatever way the path names it.
QString CanonicalProgram(const QString& Path)
{
    const QString Canonical = QFileInfo(Path).canonicalFilePath();
    return Canonical.isEmpty() ? Path : Canonical;
}

// e.g. "line: 4, count: 12, file: math/const.glsl" or "line: 3, count: 16, call, file: lib/wrap.glsl":
// a line of an included file; with ", call" the cost of what the line calls, not its own.
const QRegularExpression& IncludedProfileEntry()
{
    static const QRegularExpression Entry(QStringLiteral("line: (\\d+), count: (\\d+)(, call)?, file: ([^\\n]*)"));
    return Entry;
}

int CountLines(const CORVTString& Text)
{
    int iLines = 1;
    for (uint32_t i = 0; i < Text.size(); ++i)
        if (Text[i] == '\n')
            ++iLines;
    return iLines;
}
} // namespace

CCompiler::CCompiler(QObject* pParent)
    : QObject(pParent), m_eType(eDocPlainText), m_uiFlags(0), m_eEncoding(eShaderTextUtf8), m_iTimeLimitMs(0),
      m_iMemoryLimitMiB(0), m_bPassIncludeFolders(false), m_bPrivateDirectoryReady(false), m_iDocumentLines(0),
      m_bCancelled(false), m_bBusy(false), m_bEnded(false), m_bDisposeWhenEnded(false), m_pRunner(nullptr)
{
    ++s_iLiveJobs;
}

CCompiler::~CCompiler()
{
    delete m_pRunner;
    --s_iLiveJobs;
}

int CCompiler::LiveJobCount()
{
    return s_iLiveJobs.load();
}

void CCompiler::SetCommandLine(const CORVTString& CommandLine)
{
    m_CommandLine = CommandLine;
}

void CCompiler::SetCompilerPath(const CORVTString& CompilerPath)
{
    m_CompilerPath = CompilerPath;
}

void CCompiler::SetTempDirectory(const CORVTString& TempDirectory)
{
    m_TempDirectory = TempDirectory;
}

void CCompiler::SetCustomCompilerPath(const CORVTString& CustomPath)
{
    m_CustomCompilerPath = CustomPath;
}

void CCompiler::SetTextEncoding(EShaderTextEncoding eEncoding)
{
    m_eEncoding = eEncoding;
}

void CCompiler::SetTimeLimit(int iMilliseconds)
{
    m_iTimeLimitMs = std::max(0, iMilliseconds);
}

void CCompiler::SetMemoryLimit(int iMiB)
{
    m_iMemoryLimitMiB = std::max(0, iMiB);
}

void CCompiler::SetIncludeFolders(const QStringList& Folders, bool bPass)
{
    m_IncludeFolders = Folders;
    m_bPassIncludeFolders = bPass;
}

QStringList CCompiler::ShaderIncludeFolders(const SCompileSourceFile& SourceFile) const
{
    // A shader an effect file loads from a file of its own includes relative to that file.
    if (SourceFile.IsDocument() || SourceFile.Resolved.isEmpty())
        return m_IncludeFolders;
    QStringList Folders = m_IncludeFolders;
    const QString Own = QFileInfo(SourceFile.Resolved).absolutePath();
    Folders.removeAll(Own);
    Folders.prepend(Own);
    return Folders;
}

void CCompiler::ResolveIncludedFiles()
{
    // A file included by an included file is written relative to its includer, which is found
    // here only through the files resolved before it; two rounds reach two levels, more rounds
    // follow as long as something new resolves.
    // The compiler names every file it read ("Included file: math/const.glsl => /home/me/lib/..."):
    // the first line of a name decides, as that is the one its diagnostics mean.
    // e.g. "Included file: math/const.glsl => /home/me/lib/math/const.glsl"
    static const QRegularExpression IncludedLine(QStringLiteral("^Included file: (.+?) => (.+)$"));
    std::map<QString, QString> Named;
    for (const SCompileLogLine& Line : m_Result.LogLines)
    {
        if (!Line.Text.startsWith(QLatin1String("Included file: ")))
            continue;
        const QRegularExpressionMatch Match = IncludedLine.match(Line.Text);
        if (!Match.hasMatch())
            continue;
        const QFileInfo Read(Match.captured(2).trimmed());
        if (Read.isAbsolute() && Read.isFile())
            Named.emplace(Match.captured(1).trimmed(), Read.canonicalFilePath());
    }

    QStringList Folders = m_IncludeFolders;
    for (const SShaderLogRange& Range : m_FileShaderLogs)
        if (!Range.File.Resolved.isEmpty())
            Folders.append(QFileInfo(Range.File.Resolved).absolutePath());
    auto Resolve = [&Folders, &Named](SCompileSourceFile& File) {
        if (File.AsWritten.isEmpty() || !File.Resolved.isEmpty())
            return false;
        const auto Found = Named.find(File.AsWritten);
        File.Resolved = Found != Named.end() ? Found->second : ResolveIncludedFile(File.AsWritten, Folders);
        if (File.Resolved.isEmpty())
            return false;
        const QString Folder = QFileInfo(File.Resolved).absolutePath();
        if (!Folders.contains(Folder))
            Folders.append(Folder);
        return true;
    };
    for (bool bProgress = true; bProgress;)
    {
        bProgress = false;
        for (SCompileDiagnostic& Diagnostic : m_Result.Diagnostics)
            bProgress = Resolve(Diagnostic.File) || bProgress;
        for (SCompileLineCost& Cost : m_Result.IncludedLineCycles)
            bProgress = Resolve(Cost.File) || bProgress;
        for (uint32_t i = 0; i < m_Result.Profiles.size(); ++i)
            for (SCompileInstruction& Instruction : m_Result.Profiles[i].Instructions)
                bProgress = Resolve(Instruction.File) || bProgress;
    }
}

void CCompiler::Cancel()
{
    QMutexLocker Locker(&m_Lock);
    if (m_bBusy && m_pRunner)
        m_pRunner->Cancel();
    m_bCancelled = true;
}

bool CCompiler::IsCancelled()
{
    QMutexLocker Locker(&m_Lock);
    return m_bCancelled;
}

void CCompiler::CancelAndDispose()
{
    bool bEnded = false;
    {
        QMutexLocker Locker(&m_Lock);
        if (m_bBusy && m_pRunner)
            m_pRunner->Cancel();
        m_bCancelled = true;
        // Decided under the lock, so that exactly one side schedules the deletion.
        bEnded = m_bEnded;
        if (!bEnded)
            m_bDisposeWhenEnded = true;
    }
    // Outside the lock: the worker may delete the job the moment the request is posted.
    if (bEnded)
        deleteLater();
}

void CCompiler::End()
{
    bool bDispose = false;
    {
        QMutexLocker Locker(&m_Lock);
        m_bEnded = true;
        bDispose = m_bDisposeWhenEnded;
    }
    if (bDispose)
        deleteLater();
}

SCompileResult::SProfile& CCompiler::Record(int iIndex)
{
    return m_Shaders[iIndex];
}

void CCompiler::OnCompile(CORVTHash PanelID, uint CompileKey, QString Contents, EShaderDocType eType, uint uiFlags)
{
    {
        QMutexLocker Locker(&m_Lock);
        if (m_bCancelled)
        {
            Locker.unlock();
            End();
            return;
        }
        m_pRunner = new CCommandRunner;
        m_pRunner->SetTimeout(m_iTimeLimitMs);
        m_pRunner->SetMemoryLimit(m_iMemoryLimitMiB);
        m_bBusy = true;
    }

    m_Result.Status = eCompileSuccess;
    m_Result.Output.clear();
    m_Result.LineCycles = CORVTArray<int>();
    m_Result.CallLineCycles = CORVTArray<int>();
    m_Result.PanelID = PanelID;
    m_Result.CompileKey = CompileKey;
    m_BaseName = StringFromFormat("%u", uint32_t(PanelID));
    const QByteArray Encoded = EncodeShaderText(Contents, m_eEncoding);
    const CORVTString Text(Encoded.constData(), uint32_t(Encoded.size()));
    m_eType = eType;
    m_uiFlags = uiFlags;
    m_iDocumentLines = CountLines(Text);

    if (Contents.isEmpty())
    {
        QMutexLocker Locker(&m_Lock);
        m_bBusy = false;
        delete m_pRunner;
        m_pRunner = nullptr;
        Locker.unlock();
        End();
        return;
    }

    if (eType & eDocEffectMask)
        CompileEffect(Text);
    else if (eType == eDocGLSLESFragment || eType == eDocGLSLFragment)
        CompileShader(Text, MessageTextS(59), eCompileFlagFragment, 0, 0);
    else if (eType == eDocGLSLESVertex || eType == eDocGLSLVertex)
        CompileShader(Text, MessageTextS(77), eCompileFlagVertex, 0, 0);
    else if (eType == eDocOpenCLKernel)
        CompileShader(Text, MessageTextS(66), 0, 0, 0);
    else
        CompileShader(Text, CORVTString(), 0, 0, 0);

    for (auto& Entry : m_Shaders)
    {
        Entry.second.CompilerName = DecodeCompilerText(m_Result.Compiler);
        Entry.second.CompilerVersion = DecodeCompilerText(m_Result.Version);
        m_Result.Profiles.Append(Entry.second);
    }
    // Read once, here on the compile thread, for every view that shows the result.
    ReadCompileLog(m_Result);
    AssignFileShaderDiagnostics();
    ResolveIncludedFiles();

    bool bCancelled = false;
    {
        QMutexLocker Locker(&m_Lock);
        m_bBusy = false;
        bCancelled = m_bCancelled;
    }
    // Outside the lock: a receiver connected directly may cancel or look at the job. A cancel that
    // comes after this point is caught by the receiver, which drops results of cancelled requests.
    if (!bCancelled)
        emit PanelCompiled(PanelID, CompileKey, m_Result);
    {
        QMutexLocker Locker(&m_Lock);
        delete m_pRunner;
        m_pRunner = nullptr;
        bCancelled = m_bCancelled;
    }
    if (bCancelled)
        emit FinishedCompile();
    else
        emit FinishedCompile(PanelID, CompileKey);
    End();
}

void CCompiler::CompileEffect(const CORVTString& Text)
{
    std::unique_ptr<CORVTOEFParser> pParser(new CORVTOEFParser);
    CORVTString Error;
    if (pParser->ParseFromText(Text.c_str(), Error) != 0)
    {
        m_Result.Output.append(MessageTextS(29));
        m_Result.Output.append(' ');
        m_Result.Output.append(Error);
        m_Result.Output.append('\n');
        m_Result.Status = eCompileFailed;
        return;
    }

    struct SShaderRef
    {
        const SORVTOEFParserShader* pShader;
        uint32_t uiStage;
    };
    std::vector<SShaderRef> Shaders;
    for (uint32_t i = 0; i < pParser->GetVertexShaderCount(); ++i)
        Shaders.push_back({&pParser->GetVertexShader(i), eCompileFlagVertex});
    for (uint32_t i = 0; i < pParser->GetFragmentShaderCount(); ++i)
        Shaders.push_back({&pParser->GetFragmentShader(i), eCompileFlagFragment});

    int iIndex = 0;
    for (const SShaderRef& Ref : Shaders)
    {
        const SORVTOEFParserShader& Shader = *Ref.pShader;
        CORVTString Code;
        SCompileSourceFile SourceFile;
        if (Shader.LoadedFromFile && Shader.FileName)
        {
            uint8_t* pBuffer = nullptr;
            uint32_t uiSize = 0;
            CORVTString ReadError;
            if (!ReadWholeFile(CORVTString(Shader.FileName), pBuffer, uiSize, ReadError))
            {
                m_Result.Output.append(MessageTextS(23));
                m_Result.Output.append(ReadError);
                m_Result.Output.append('\n');
                m_Result.Status = eCompileFailed;
                continue;
            }
            Code.assign(reinterpret_cast<const char*>(pBuffer), uiSize);
            delete[] pBuffer;
            // The file's lines are its own, not lines of the effect file.
            SourceFile.AsWritten = DecodeCompilerText(Shader.FileName, qsizetype(strlen(Shader.FileName)));
            SourceFile.Resolved = QFileInfo(QFile::decodeName(Shader.FileName)).absoluteFilePath();
        }
        else if (Shader.Code)
            // Inline code, also beside a BINARYFILE: the source is there to compile.
            Code = Shader.Code;
        else
        {
            // A shader given only as a binary has no source for a compiler to read.
            m_Result.Output.append(MessageTextS(23));
            m_Result.Output.append(' ');
            m_Result.Output.append(Shader.BinaryFileName ? Shader.BinaryFileName : "");
            m_Result.Output.append(": the shader ");
            m_Result.Output.append(Shader.Name.c_str());
            m_Result.Output.append(" is given only as a binary file, which holds no source code to compile\n");
            m_Result.Status = eCompileFailed;
            continue;
        }

        CompileShader(Code, CORVTString(Shader.Name.c_str()), Ref.uiStage, iIndex++, int(Shader.FirstLineNumber),
                      SourceFile);
    }
}

void CCompiler::CompileShader(const CORVTString& Text, const CORVTString& Name, uint32_t uiStage, int iIndex,
                              int iLineOffset, const SCompileSourceFile& SourceFile)
{
    // e.g. "\"/usr/bin/glslcompiler_lark1\" <OEFShaders> -profile"
    static const QRegularExpression OEFCommand(
        QStringLiteral("(?:(?:\"([^\"]+)\" <OEFShaders>)|(?:([^\\s]+) <OEFShaders>))(.*)"),
        QRegularExpression::DotMatchesEverythingOption);
    // e.g. "\"cc\" \"shader.fsh\" \"/home/me/out/shader\" -f -profile"
    static const QRegularExpression ThirdQuoted(QStringLiteral("\"[^\"]*\" \"[^\"]*\" \"([^\"]*)\".*"),
                                                QRegularExpression::DotMatchesEverythingOption);

    if (!m_bPrivateDirectoryReady)
    {
        // An empty location means the system's own temporary folder, not the current folder.
        CORVTString Location = m_TempDirectory;
        if (Location.empty())
            GetTempDirectory(Location);
        m_bPrivateDirectoryReady = GetPrivateTempDirectory(Location, m_PrivateDirectory, m_PrivateDirectoryError);
    }
    const char chSeparator = '/';
    const CORVTString OutputBase = m_PrivateDirectory + chSeparator + m_BaseName;
    const CORVTString InputPath = OutputBase + ".tmp";

    // Step 1: the input file.
    if (!m_bPrivateDirectoryReady || !WriteInputFile(InputPath, Text))
    {
        if (m_bPrivateDirectoryReady)
            unlink(InputPath.c_str());
        m_Result.Output.append(MessageTextS(74));
        m_Result.Output.append('\n');
        m_Result.Status = eCompileNotRun;
        return;
    }

    // Step 2: the command line.
    const bool bCustom = !m_CommandLine.empty();
    CORVTString CommandLine;
    if (!bCustom)
    {
        CommandLine = BuildCommandLine(m_CompilerPath, InputPath, OutputBase, m_uiFlags | uiStage, false);
        // The input is a copy in the private folder: the document's own folder comes first among
        // these, so a relative include finds what it would find beside the document.
        if (m_bPassIncludeFolders)
            CommandLine.append(BuildIncludeOptions(ShaderIncludeFolders(SourceFile)));
    }
    else if (m_eType & eDocEffectMask)
    {
        const QRegularExpressionMatch Match = OEFCommand.match(FromEightBit(m_CommandLine));
        if (Match.hasMatch())
        {
            const QString Program = Match.captured(1).isEmpty() ? Match.captured(2) : Match.captured(1);
            CommandLine =
                BuildCommandLine(CORVTString(Program.toLatin1().constData()), InputPath, OutputBase, uiStage, false);
            CommandLine.append(Match.captured(3).toLatin1().constData());
        }
        else
            CommandLine = m_CommandLine;
    }
    else
        CommandLine = m_CommandLine;

    // Step 3: the compile run, then the banner of the selected compiler.
    CCommandRunner* pRunner = nullptr;
    {
        QMutexLocker Locker(&m_Lock);
        pRunner = m_pRunner;
    }
    CORVTString Output;
    ECompileStatus eStatus = pRunner->RunCommandLine(CommandLine, Output);
    m_Result.Status = eStatus;
    AppendStopReason();

    // Step 4. A compiler stopped at a limit did run: the line above says why it ended.
    if (eStatus == eCompileNotRun)
    {
        const CCommandRunner::EStopReason eStop = pRunner->LastStopReason();
        if (eStop != CCommandRunner::eStopTimeLimit && eStop != CCommandRunner::eStopMemoryLimit)
        {
            m_Result.Output.append(MessageTextS(27));
            m_Result.Output.append('\n');
        }
        unlink(InputPath.c_str());
        return;
    }

    // Step 5: a cancelled run keeps its status; it is never delivered.
    if (eStatus == eCompileSuccess && !Contains(Output, kSuccessMarker))
        m_Result.Status = eStatus = eCompileFailed;

    // Step 6.
    if (eStatus == eCompileSuccess)
    {
        Record(iIndex).Name = Name;
        Record(iIndex).iLineOffset = iLineOffset;
    }

    // Step 7: where the compiler put its files.
    CORVTString FileBase;
    if (!bCustom)
        FileBase = OutputBase;
    else
    {
        const QRegularExpressionMatch Match = ThirdQuoted.match(FromEightBit(m_CommandLine));
        if (Match.hasMatch())
            FileBase = Match.captured(1).toLatin1().constData();
        else if (Contains(m_CommandLine, kOEFShaders))
            FileBase = OutputBase;
    }
    const CORVTString ProfilePath = FileBase + ".prof";
    const CORVTString DisassemblyPath = FileBase + ".disasm";
    const std::map<uint32_t, CORVTString>& Options = GetCompileOptionMap();
    auto Requested = [&](uint32_t uiFlag) {
        if (m_uiFlags & uiFlag)
            return true;
        return bCustom && Contains(m_CommandLine, (CORVTString("-") + Options.at(uiFlag)).c_str());
    };

    // Without a base there are no compiler files to read; ".prof" in the current folder is not ours.
    const bool bHasFiles = !FileBase.empty();

    // Step 8: the profile.
    if (eStatus == eCompileSuccess && bHasFiles && Requested(eCompileFlagProfile))
        ParseProfile(ProfilePath, iLineOffset, iIndex, SourceFile);

    // Step 9: the disassembly.
    if (eStatus == eCompileSuccess && bHasFiles && Requested(eCompileFlagDisasm))
    {
        uint8_t* pBuffer = nullptr;
        uint32_t uiSize = 0;
        CORVTString Error;
        if (ReadWholeFile(DisassemblyPath, pBuffer, uiSize, Error))
        {
            Record(iIndex).Disassembly.assign(reinterpret_cast<const char*>(pBuffer), uiSize);
            delete[] pBuffer;
            ReadDisassembly(Record(iIndex).Disassembly, iLineOffset, iIndex, SourceFile);
        }
        else
        {
            m_Result.Output.append(Error);
            m_Result.Output.append('\n');
        }
    }

    // Step 10: the performance estimate.
    if (eStatus == eCompileSuccess && Contains(Output, "Performance estimate"))
        ParsePerformanceEstimate(FromEightBit(Output), iIndex);

    // Step 11: the banner of the compiler that ran.
    NameCompiler(CommandLine, bCustom, iIndex, eStatus == eCompileSuccess);

    // Step 12: the log lines.
    const uint32_t uiLogStart = m_Result.Output.size();
    m_Result.Output.append(Name);
    m_Result.Output.append(": ");
    if (eStatus == eCompileSuccess)
    {
        m_Result.Output.append(MessageTextS(17));
        m_Result.Output.append('\n');
        AppendCompilerText(Output, kSuccessMarker, iLineOffset);
    }
    else if (eStatus == eCompileFailed && Contains(Output, kFailedText))
    {
        m_Result.Output.append(MessageTextS(16));
        m_Result.Output.append('\n');
        AppendCompilerText(Output, kFailedMarker, iLineOffset);
    }
    else
    {
        m_Result.Output.append(MessageTextS(11));
        m_Result.Output.append('\n');
    }
    if (!SourceFile.IsDocument())
        m_FileShaderLogs.push_back({uiLogStart, m_Result.Output.size(), iLineOffset, SourceFile});

    // Step 13: nothing of this run stays behind.
    if (bHasFiles)
    {
        unlink(ProfilePath.c_str());
        unlink(DisassemblyPath.c_str());
    }
    unlink(InputPath.c_str());
}

void CCompiler::AppendCompilerText(const CORVTString& Output, const char* pMarker, int iLineOffset)
{
    m_Result.Output.append(CompilerTextAfterMarker(Output, pMarker, iLineOffset));
}

void CCompiler::AssignFileShaderDiagnostics()
{
    if (m_FileShaderLogs.empty())
        return;
    // The log line each range starts and ends on.
    const CORVTString& Log = m_Result.Output;
    for (const SShaderLogRange& Range : m_FileShaderLogs)
    {
        int iFirstLine = 0;
        for (uint32_t i = 0; i < Range.uiStart && i < Log.size(); ++i)
            iFirstLine += Log[i] == '\n';
        int iEndLine = iFirstLine;
        for (uint32_t i = Range.uiStart; i < Range.uiEnd && i < Log.size(); ++i)
            iEndLine += Log[i] == '\n';
        for (SCompileDiagnostic& Diagnostic : m_Result.Diagnostics)
        {
            if (Diagnostic.iLogLine < iFirstLine || Diagnostic.iLogLine >= iEndLine || !Diagnostic.File.IsDocument())
                continue;
            // The log keeps the moved number; the diagnostic names the file's own line.
            Diagnostic.File = Range.File;
            Diagnostic.iLine -= Range.iLineOffset;
        }
    }
}

void CCompiler::ReadDisassembly(const CORVTString& Text, int iLineOffset, int iIndex,
                                const SCompileSourceFile& SourceFile)
{
    SCompileResult::SProfile& Profile = Record(iIndex);
    ParseDisassemblyText(DecodeCompilerText(Text), iLineOffset, SourceFile, Profile.Instructions, Profile.Functions);
}

void CCompiler::NameCompiler(const CORVTString& CommandLine, bool bCustom, int iIndex, bool bRecord)
{
    Q_UNUSED(iIndex);
    Q_UNUSED(bRecord);
    QString Program = QString::fromLocal8Bit(m_CompilerPath.c_str());
    if (bCustom)
    {
        const QStringList Arguments = QProcess::splitCommand(QString::fromLocal8Bit(CommandLine.c_str()));
        Program = Arguments.isEmpty() ? QString() : Arguments.front();
    }
    m_Result.CompilerProgram = Program;

    bool bKnown = !bCustom;
    if (bCustom && !Program.isEmpty())
    {
        const QString Ran = CanonicalProgram(Program);
        QStringList Chosen{QString::fromLocal8Bit(m_CustomCompilerPath.c_str()),
                           QString::fromLocal8Bit(m_CompilerPath.c_str())};
        for (int i = 0; i < kCompilerCatalogueSize; ++i)
            Chosen.append(QString::fromLocal8Bit(GetDefaultCompilerPath(i).c_str()));
        for (const QString& Path : Chosen)
            if (!Path.isEmpty() && CanonicalProgram(Path) == Ran)
                bKnown = true;
    }
    if (!bKnown)
    {
        // Not a compiler the user chose: named by its file, never run for a banner.
        m_Result.Compiler = QFileInfo(Program).fileName().toUtf8().constData();
        m_Result.Version.clear();
        return;
    }

    const CORVTString ProgramPath(Program.toLocal8Bit().constData());
    SBannerKey Key;
    const bool bCacheable = BannerKey(ProgramPath, Key);
    if (bCacheable)
    {
        QMutexLocker Locker(&BannerLock());
        const auto Found = BannerCache().find(Key);
        if (Found != BannerCache().end())
        {
            m_Result.Compiler = Found->second.first.toUtf8().constData();
            m_Result.Version = Found->second.second.toUtf8().constData();
            return;
        }
    }

    CCommandRunner* pRunner = nullptr;
    {
        QMutexLocker Locker(&m_Lock);
        pRunner = m_pRunner;
    }
    CORVTString Banner;
    const ECompileStatus eBanner =
        pRunner->RunArguments(Program.isEmpty() ? QStringList() : QStringList{Program}, Banner);
    QString CoreRevision, Version;
    CORVTArray<QString> BannerOptions;
    ParseCompilerBanner(DecodeCompilerText(Banner), CoreRevision, Version, BannerOptions);
    m_Result.Compiler = CoreRevision.toUtf8().constData();
    m_Result.Version = Version.toUtf8().constData();
    if (bCacheable && eBanner == eCompileSuccess)
    {
        QMutexLocker Locker(&BannerLock());
        BannerCache()[Key] = {CoreRevision, Version};
    }
}

void CCompiler::AppendStopReason()
{
    CCommandRunner* pRunner = nullptr;
    {
        QMutexLocker Locker(&m_Lock);
        pRunner = m_pRunner;
    }
    // The user sees why the compile ended before the compiler said anything about the shader.
    switch (pRunner->LastStopReason())
    {
    case CCommandRunner::eStopTimeLimit:
        m_Result.Output.append(StringFromFormat("Compile stopped after %d s\n", (m_iTimeLimitMs + 999) / 1000));
        break;
    case CCommandRunner::eStopMemoryLimit:
        m_Result.Output.append(StringFromFormat("Compile stopped: it needed more than %d MiB\n", m_iMemoryLimitMiB));
        break;
    case CCommandRunner::eStopNone:
    case CCommandRunner::eStopCancelled:
        break;
    }
}

void CCompiler::ParseProfile(const CORVTString& ProfilePath, int iLineOffset, int iIndex,
                             const SCompileSourceFile& SourceFile)
{
    uint8_t* pBuffer = nullptr;
    uint32_t uiSize = 0;
    CORVTString Error;
    if (!ReadWholeFile(ProfilePath, pBuffer, uiSize, Error))
    {
        m_Result.Output.append(Error);
        m_Result.Output.append('\n');
        return;
    }
    QString Text = QString::fromLatin1(reinterpret_cast<const char*>(pBuffer), qsizetype(uiSize));
    delete[] pBuffer;

    // Entries that name an included file are that file's lines: they go to the included costs and
    // neither to the document's gutter nor to its total.
    if (Text.contains(QLatin1String(", file: ")))
    {
        QString Own;
        Own.reserve(Text.size());
        std::set<std::pair<QString, int>> Seen;
        for (const QStringView Line : QStringView(Text).split(QLatin1Char('\n')))
        {
            const QRegularExpressionMatch Match = IncludedProfileEntry().match(Line);
            if (!Match.hasMatch())
            {
                Own.append(Line);
                Own.append(QLatin1Char('\n'));
                continue;
            }
            bool bLine = false, bCount = false;
            const int iLine = Match.capturedView(1).toInt(&bLine);
            const int iCount = Match.capturedView(2).toInt(&bCount);
            SCompileLineCost Cost;
            Cost.File.AsWritten = DecodeCompilerText(Match.captured(4).trimmed().toLatin1());
            // The first count of a line wins, as for the document's own lines; what a line of an
            // included file calls is booked on the callee's lines already.
            if (!bLine || !bCount || iLine < 1 || Cost.File.AsWritten.isEmpty() || Match.capturedLength(3) > 0 ||
                !Seen.insert({Cost.File.AsWritten, iLine}).second)
                continue;
            Cost.iLine = iLine;
            Cost.iCycles = iCount;
            m_Result.IncludedLineCycles.append(Cost);
        }
        Text = Own;
    }

    int iPell = -1;
    int iTotal = 0;
    if (SourceFile.IsDocument())
        iTotal =
            ParseProfileText(Text, iLineOffset, m_iDocumentLines, m_Result.LineCycles, iPell, &m_Result.CallLineCycles);
    else
    {
        // The lines of a shader loaded from a file of its own belong to that file.
        CORVTArray<int> FileCycles;
        iTotal = ParseProfileText(Text, 0, INT_MAX, FileCycles, iPell);
        for (uint32_t i = 0; i < FileCycles.size(); ++i)
            if (FileCycles[i] >= 0)
                m_Result.IncludedLineCycles.append({SourceFile, int(i) + 1, FileCycles[i]});
    }
    SCompileResult::SProfile& Profile = Record(iIndex);
    Profile.PerLineCycleTotal = iTotal;
    if (iPell >= 0)
        Profile.PellInstructions = iPell;
}

void CCompiler::ParsePerformanceEstimate(const QString& Output, int iIndex)
{
    ::ParsePerformanceEstimate(Output, Record(iIndex));
}
