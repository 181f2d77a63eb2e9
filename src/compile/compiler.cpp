#include "compile/compiler.h"

#include <QRegularExpression>

#include <cerrno>
#include <climits>
#include <fcntl.h>
#include <memory>
#include <unistd.h>

#include "compile/commandrunner.h"
#include "compile/compilercatalogue.h"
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
    : QObject(pParent), m_eType(eDocPlainText), m_uiFlags(0), m_bPrivateDirectoryReady(false), m_iDocumentLines(0),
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

void CCompiler::Cancel()
{
    QMutexLocker Locker(&m_Lock);
    if (m_bBusy && m_pRunner)
        m_pRunner->Cancel();
    m_bCancelled = true;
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
        m_bBusy = true;
    }

    m_Result.Status = eCompileSuccess;
    m_Result.Output.clear();
    m_Result.LineCycles = CORVTArray<int>();
    m_BaseName = StringFromFormat("%u", uint32_t(PanelID));
    const QByteArray Encoded = Contents.toLocal8Bit();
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

    for (const auto& Entry : m_Shaders)
        m_Result.Profiles.Append(Entry.second);

    bool bCancelled = false;
    {
        QMutexLocker Locker(&m_Lock);
        m_bBusy = false;
        if (!m_bCancelled)
            emit PanelCompiled(PanelID, CompileKey, m_Result);
    }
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
        if (Shader.LoadedFromFile)
        {
            uint8_t* pBuffer = nullptr;
            uint32_t uiSize = 0;
            CORVTString ReadError;
            if (!Shader.FileName || !ReadWholeFile(CORVTString(Shader.FileName), pBuffer, uiSize, ReadError))
            {
                m_Result.Output.append(MessageTextS(23));
                m_Result.Output.append(ReadError);
                m_Result.Output.append('\n');
                m_Result.Status = eCompileFailed;
                continue;
            }
            Code.assign(reinterpret_cast<const char*>(pBuffer), uiSize);
            delete[] pBuffer;
        }
        else if (Shader.Code)
            Code = Shader.Code;

        CompileShader(Code, CORVTString(Shader.Name.c_str()), Ref.uiStage, iIndex++, int(Shader.FirstLineNumber));
    }
}

void CCompiler::CompileShader(const CORVTString& Text, const CORVTString& Name, uint32_t uiStage, int iIndex,
                              int iLineOffset)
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
        CommandLine = BuildCommandLine(m_CompilerPath, InputPath, OutputBase, m_uiFlags | uiStage, false);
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
    CORVTString Banner;
    pRunner->RunArguments(
        m_CompilerPath.empty() ? QStringList() : QStringList{QString::fromLocal8Bit(m_CompilerPath.c_str())}, Banner);
    m_Result.Status = eStatus;

    // Step 4.
    if (eStatus == eCompileNotRun)
    {
        m_Result.Output.append(MessageTextS(27));
        m_Result.Output.append('\n');
        unlink(InputPath.c_str());
        return;
    }

    // Step 5: a cancelled run keeps its status; it is never delivered.
    if (eStatus == eCompileSuccess && !Contains(Output, kSuccessMarker))
        m_Result.Status = eStatus = eCompileFailed;

    // Step 6.
    if (eStatus == eCompileSuccess)
        Record(iIndex).Name = Name;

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
        ParseProfile(ProfilePath, iLineOffset, iIndex);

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

    // Step 11: the banner.
    QString CoreRevision, Version;
    CORVTArray<QString> BannerOptions;
    ParseCompilerBanner(QString::fromLocal8Bit(Banner.c_str()), CoreRevision, Version, BannerOptions);
    m_Result.Compiler = CoreRevision.toLocal8Bit().constData();
    m_Result.Version = Version.toLocal8Bit().constData();

    // Step 12: the log lines.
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

void CCompiler::ParseProfile(const CORVTString& ProfilePath, int iLineOffset, int iIndex)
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
    const QString Text = QString::fromLatin1(reinterpret_cast<const char*>(pBuffer), qsizetype(uiSize));
    delete[] pBuffer;

    int iPell = -1;
    const int iTotal = ParseProfileText(Text, iLineOffset, m_iDocumentLines, m_Result.LineCycles, iPell);
    SCompileResult::SProfile& Profile = Record(iIndex);
    Profile.PerLineCycleTotal = iTotal;
    if (iPell >= 0)
        Profile.PellInstructions = iPell;
}

void CCompiler::ParsePerformanceEstimate(const QString& Output, int iIndex)
{
    ::ParsePerformanceEstimate(Output, Record(iIndex));
}
