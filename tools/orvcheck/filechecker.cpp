#include "filechecker.h"

#include <QEventLoop>
#include <QFile>
#include <QFileInfo>
#include <QStandardPaths>
#include <QTextDocument>
#include <QThread>

#include <memory>

#include "compile/commandrunner.h"
#include "compile/compiler.h"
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
    return true;
}

CFileChecker::CFileChecker(const SCheckCompiler& Compiler, QObject* pParent)
    : QObject(pParent), m_Compiler(Compiler), m_pThread(new QThread), m_pWorkerAnchor(new QObject),
      m_pRunningJob(nullptr), m_uiNextKey(0), m_bInterrupted(false)
{
    qRegisterMetaType<CORVTHash>("CORVTHash");
    qRegisterMetaType<EShaderDocType>("EShaderDocType");
    qRegisterMetaType<SCompileResult>("SCompileResult");
    m_pThread->setObjectName(QStringLiteral("CompileWorker"));
    m_pWorkerAnchor->moveToThread(m_pThread);
    m_pThread->start();
}

CFileChecker::~CFileChecker()
{
    // The quit is queued behind the deletions of the finished jobs.
    QThread* pThread = m_pThread;
    QMetaObject::invokeMethod(
        m_pWorkerAnchor, [pThread] { pThread->quit(); }, Qt::QueuedConnection);
    m_pThread->wait();
    delete m_pWorkerAnchor;
    delete m_pThread;
}

void CFileChecker::Interrupt()
{
    m_bInterrupted = true;
    if (m_pRunningJob)
        m_pRunningJob->Cancel();
}

bool CFileChecker::RunJob(const QString& Contents, EShaderDocType eType, uint32_t uiFlags, SCompileResult& Result)
{
    CCompiler* pJob = new CCompiler;
    pJob->SetCompilerPath(m_Compiler.Path);
    pJob->SetTempDirectory(m_Compiler.TempDirectory);
    pJob->moveToThread(m_pThread);

    // Written on the worker inside the job's request; read here only after the request has ended,
    // which the queued hand-back below orders after it.
    auto pDelivered = std::make_shared<SCompileResult>();
    auto pGot = std::make_shared<bool>(false);
    connect(
        pJob, &CCompiler::PanelCompiled, pJob,
        [pDelivered, pGot](CORVTHash, uint, SCompileResult Results) {
            *pDelivered = Results;
            *pGot = true;
        },
        Qt::DirectConnection);

    const CORVTHash PanelID(MakePanelID(QStringLiteral("orvcheck")));
    const unsigned int uiKey = m_uiNextKey++;
    QMetaObject::invokeMethod(
        pJob,
        [pJob, PanelID, uiKey, Contents, eType, uiFlags] { pJob->OnCompile(PanelID, uiKey, Contents, eType, uiFlags); },
        Qt::QueuedConnection);

    // Runs on the worker once the request has returned, whatever it emitted.
    QEventLoop Loop;
    QMetaObject::invokeMethod(
        m_pWorkerAnchor,
        [&Loop] {
            QMetaObject::invokeMethod(
                &Loop, [&Loop] { Loop.quit(); }, Qt::QueuedConnection);
        },
        Qt::QueuedConnection);
    m_pRunningJob = pJob;
    if (m_bInterrupted)
        pJob->Cancel();
    Loop.exec();
    m_pRunningJob = nullptr;
    QMetaObject::invokeMethod(
        m_pWorkerAnchor, [pJob] { delete pJob; }, Qt::QueuedConnection);

    if (!*pGot)
        return false;
    Result = *pDelivered;
    return true;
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
    if (!RunJob(Check.Text, Check.eType, uiFlags, Check.Result))
    {
        Check.eOutcome = SFileCheck::eInterrupted;
        return Check;
    }
    Check.eOutcome = SFileCheck::eCompiled;
    Check.bCompiled =
        Check.Result.Status == eCompileSuccess && int(Check.Result.Profiles.GetSize()) == Check.iShaderCount;
    return Check;
}
