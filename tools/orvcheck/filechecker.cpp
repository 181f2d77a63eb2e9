#include "filechecker.h"

#include <QEventLoop>
#include <QFile>
#include <QFileInfo>
#include <QStandardPaths>
#include <QTextDocument>

#include <memory>

#include "compile/commandrunner.h"
#include "compile/compileworker.h"
#include "compile/compilercatalogue.h"
#include "core/orvthash.h"
#include "editor/documenttext.h"
#include "effect/orvtoefparser.h"
#include "prefs/orvpreferences.h"
#include "prefs/orvpreferenceslinux.h"
#include "prefs/settings.h"

namespace
{
CORVTString ToEightBit(const QByteArray& Bytes)
{
    return CORVTString(Bytes.constData(), uint32_t(Bytes.size()));
}

QString FromEightBit(const CORVTString& Text)
{
    return QString::fromLocal8Bit(Text.c_str(), qsizetype(Text.size()));
}

// The compiler settings the editor would compile with. The preference file is only read: a
// checker run must not create or change the editor's file.
Settings::SCompiler EditorCompilerSettings(QString& Warning)
{
    const QString PreferenceFile =
        CORVPreferencesLinux::FilePath(CORVTString(Settings::ApplicationName), Settings::ApplicationScope);
    if (PreferenceFile.isEmpty() || !QFileInfo(PreferenceFile).isFile())
        return Settings::SCompiler();

    CORVPreferences Preferences(CORVTString(Settings::ApplicationName), Settings::ApplicationScope);
    CORVTString Error;
    if (!Preferences.Load(Error, false))
    {
        Warning = QStringLiteral("cannot read the editor's preference file %1 (%2); using the default compiler "
                                 "settings")
                      .arg(PreferenceFile, FromEightBit(Error).trimmed());
    }
    return Settings::LoadCompiler(Preferences);
}

// A path given on the command line: as it stands when it names a file, otherwise looked up on
// PATH when it is a bare program name.
QString LocateProgram(const QString& Path)
{
    if (QFileInfo(Path).exists() || Path.contains(QLatin1Char('/')))
        return QFileInfo(Path).absoluteFilePath();
    const QString Found = QStandardPaths::findExecutable(Path);
    return Found.isEmpty() ? QFileInfo(Path).absoluteFilePath() : Found;
}
} // namespace

QString DocumentText(const QByteArray& Contents)
{
    bool bLatin1 = false;
    bool bCrLf = false;
    // The panel's document turns its other paragraph and line separators into line feeds, and
    // non-breaking spaces into blanks, when it hands out its plain text.
    QTextDocument Document;
    Document.setPlainText(DocumentTextFromBytes(Contents, bLatin1, bCrLf));
    return Document.toPlainText();
}

bool ResolveCheckCompiler(const QString& RequestedPath, SCheckCompiler& Compiler, QString& Error, QString& Warning)
{
    const Settings::SCompiler Editor = EditorCompilerSettings(Warning);
    Compiler.TempDirectory = Editor.TempDirectory;
    Compiler.iTimeLimitMs = Editor.TimeLimitSeconds > 0 ? Editor.TimeLimitSeconds * 1000 : 0;
    Compiler.iMemoryLimitMiB = std::max(0, Editor.MemoryLimitMiB);

    QString Path;
    if (!RequestedPath.isEmpty())
    {
        Path = LocateProgram(RequestedPath);
    }
    else
    {
        Path = FromEightBit(CompilerPathForSelection(Editor.CompilerSelection, Editor.GLSLESPath));
        if (Path.isEmpty())
        {
            Error = QStringLiteral("the editor's preferences select no compiler; name one with --compiler PATH");
            return false;
        }
    }

    const QFileInfo Program(Path);
    if (!Program.exists())
    {
        Error = QStringLiteral("no compiler at %1 (name one with --compiler PATH)").arg(Path);
        return false;
    }
    if (!Program.isFile() || !Program.isExecutable())
    {
        Error = QStringLiteral("the compiler %1 is not an executable file").arg(Path);
        return false;
    }
    // The compile job quotes the path on the command line it builds; a quote inside would split it.
    if (Path.contains(QLatin1Char('"')))
    {
        Error = QStringLiteral("the compiler path %1 contains a double quote, which a compiler command line "
                               "cannot carry")
                    .arg(Path);
        return false;
    }

    Compiler.Path = ToEightBit(Path.toUtf8());
    CORVTArray<QString> Options;
    Compiler.bProbed = ProbeCompiler(Path, Compiler.CoreRevision, Compiler.Version, Options);
    Compiler.uiSupportedFlags = Compiler.bProbed ? SupportedCompileFlags(Options) : 0;
    Compiler.bOffersIncludes = Compiler.bProbed && OffersIncludeOption(Options);
    return true;
}

CFileChecker::CFileChecker(const SCheckCompiler& Compiler, QObject* pParent)
    : QObject(pParent), m_Compiler(Compiler), m_pWorker(new CCompileWorker(1, this)), m_uiRunningKey(0),
      m_bRunning(false), m_uiNextKey(0), m_bInterrupted(false)
{
    qRegisterMetaType<EShaderDocType>("EShaderDocType");
}

CFileChecker::~CFileChecker()
{
    // The worker cancels what is left and waits for its lane.
    delete m_pWorker;
}

void CFileChecker::Interrupt()
{
    m_bInterrupted = true;
    if (m_bRunning)
        m_pWorker->Cancel(m_uiRunningKey);
}

bool CFileChecker::RunJob(const QString& Path, const QString& Contents, EShaderDocType eType, uint32_t uiFlags,
                          SCompileResult& Result)
{
    SCompileRequest Request;
    Request.PanelID = CORVTHash(MakePanelID(QStringLiteral("orvcheck")));
    Request.uiKey = m_uiNextKey++;
    Request.Contents = Contents;
    Request.eType = eType;
    Request.uiFlags = uiFlags;
    Request.CompilerPath = m_Compiler.Path;
    Request.TempDirectory = m_Compiler.TempDirectory;
    Request.iTimeLimitMs = m_Compiler.iTimeLimitMs;
    Request.iMemoryLimitMiB = m_Compiler.iMemoryLimitMiB;
    // The compiler reads a copy in a private folder: the file's own folder goes first, so its
    // includes resolve from wherever orvcheck runs.
    Request.DocumentPath = QFileInfo(Path).absoluteFilePath();
    Request.IncludeFolders = IncludeSearchFolders(Request.DocumentPath, m_Compiler.IncludeFolders);
    Request.bPassIncludeFolders = m_Compiler.bOffersIncludes;

    bool bGot = false;
    QEventLoop Loop;
    const unsigned int uiKey = Request.uiKey;
    const QMetaObject::Connection Delivered =
        connect(m_pWorker, &CCompileWorker::Delivered, this,
                [&Result, &bGot, uiKey](const CORVTHash&, unsigned int uiDelivered, const SCompileResult& Results) {
                    if (uiDelivered != uiKey)
                        return;
                    Result = Results;
                    bGot = true;
                });
    const QMetaObject::Connection Finished = connect(m_pWorker, &CCompileWorker::Finished, this,
                                                     [&Loop, uiKey](const CORVTHash&, unsigned int uiEnded, bool) {
                                                         if (uiEnded == uiKey)
                                                             Loop.quit();
                                                     });
    m_uiRunningKey = uiKey;
    m_bRunning = true;
    m_pWorker->Submit(0, Request);
    if (m_bInterrupted)
        m_pWorker->Cancel(uiKey);
    Loop.exec();
    m_bRunning = false;
    disconnect(Delivered);
    disconnect(Finished);
    return bGot;
}

SFileCheck CFileChecker::Check(const QString& Path, EShaderDocType eType, uint32_t uiDisabledFlags)
{
    SFileCheck Check;
    Check.Path = Path;
    if (m_bInterrupted)
    {
        Check.eOutcome = SFileCheck::eInterrupted;
        return Check;
    }

    // The editor keys documents by their absolute path, and detection reads the extension from it.
    const QString Absolute = QFileInfo(Path).absoluteFilePath();
    uint8_t* pBuffer = nullptr;
    uint32_t uiSize = 0;
    CORVTString Error;
    if (!ReadWholeFile(ToEightBit(QFile::encodeName(Absolute)), pBuffer, uiSize, Error))
    {
        Check.eOutcome = SFileCheck::eUnreadable;
        // The reader's message runs over two lines (what failed, then the reason); one line here.
        Check.Error = FromEightBit(Error).trimmed().replace(QLatin1Char('\n'), QStringLiteral("; "));
        if (Check.Error.isEmpty())
            Check.Error = QStringLiteral("the file cannot be read");
        return Check;
    }
    const std::unique_ptr<uint8_t[]> Buffer(pBuffer);
    Check.eType = eType == eDocDetect
                      ? DetectDocumentType(reinterpret_cast<const char*>(pBuffer), DocumentExtension(Absolute))
                      : eType;
    Check.Text = DocumentText(QByteArray(reinterpret_cast<const char*>(pBuffer), qsizetype(uiSize)));
    if (Check.Text.isEmpty())
    {
        Check.eOutcome = SFileCheck::eEmpty;
        return Check;
    }

    // The job's status is that of the last shader it compiled; every shader of an effect file must
    // have compiled for the file to pass.
    Check.iShaderCount = 1;
    if (Check.eType & eDocEffectMask)
    {
        CORVTOEFParser Parser;
        CORVTString ParseError;
        const QByteArray Local = Check.Text.toLocal8Bit();
        Check.iShaderCount = Parser.ParseFromText(Local.constData(), ParseError) == 0
                                 ? int(Parser.GetVertexShaderCount() + Parser.GetFragmentShaderCount())
                                 : 0;
    }

    const uint32_t uiFlags = m_Compiler.uiSupportedFlags & ~uiDisabledFlags;
    if (!RunJob(Path, Check.Text, Check.eType, uiFlags, Check.Result))
    {
        Check.eOutcome = SFileCheck::eInterrupted;
        return Check;
    }
    Check.eOutcome = SFileCheck::eCompiled;
    Check.bCompiled =
        Check.Result.Status == eCompileSuccess && int(Check.Result.Profiles.GetSize()) == Check.iShaderCount;
    return Check;
}
