// orvcheck: compiles shader and effect files with the editor's own compile pipeline and prints the
// answers the editor would give (the compile log, the profile figures, the per-line cycles), for
// build scripts and continuous integration. It needs no display.

#include <QCoreApplication>
#include <QJsonDocument>
#include <QSocketNotifier>

#include <csignal>
#include <memory>
#include <cstdio>
#include <fcntl.h>
#include <unistd.h>

#include "checkoptions.h"
#include "checkreport.h"
#include "compile/commandrunner.h"
#include "compile/compilercatalogue.h"
#include "core/messagetable.h"
#include "filechecker.h"

namespace
{
enum ECheckExit
{
    eExitCompiled = 0,
    eExitNotCompiled = 1,
    eExitUsage = 2,
};

int s_aiSignalPipe[2] = {-1, -1};

void OnSignal(int iSignal)
{
    const unsigned char ucSignal = static_cast<unsigned char>(iSignal);
    [[maybe_unused]] const ssize_t iWritten = write(s_aiSignalPipe[1], &ucSignal, 1);
}

// An interrupt or a termination request cancels the running compile (which kills the compiler and
// lets the job remove its files) instead of leaving the compiler and the temporary folder behind.
bool InstallSignalPipe()
{
    if (pipe2(s_aiSignalPipe, O_CLOEXEC | O_NONBLOCK) != 0)
        return false;
    struct sigaction Action = {};
    Action.sa_handler = OnSignal;
    sigemptyset(&Action.sa_mask);
    Action.sa_flags = SA_RESTART;
    sigaction(SIGINT, &Action, nullptr);
    sigaction(SIGTERM, &Action, nullptr);
    sigaction(SIGHUP, &Action, nullptr);
    return true;
}

void Print(FILE* pStream, const QString& Text)
{
    const QByteArray Bytes = Text.toUtf8();
    std::fwrite(Bytes.constData(), 1, size_t(Bytes.size()), pStream);
    std::fflush(pStream);
}

void Complain(const QString& Message)
{
    Print(stderr, QStringLiteral("orvcheck: %1\n").arg(Message));
}
} // namespace

int main(int argc, char* argv[])
{
    QCoreApplication App(argc, argv);
    QCoreApplication::setApplicationName(QStringLiteral("orvcheck"));

    SCheckOptions Options;
    QString Text;
    switch (ParseCheckArguments(QCoreApplication::arguments(), Options, Text))
    {
    case eCheckParseHelp:
    case eCheckParseVersion:
        Print(stdout, Text + QLatin1Char('\n'));
        return eExitCompiled;
    case eCheckParseError:
        Complain(Text);
        Print(stderr, QStringLiteral("Try 'orvcheck --help' for more information.\n"));
        return eExitUsage;
    case eCheckParseRun:
        break;
    }

    // The shared tables are built here, before the compile worker can read them.
    MessageText(0);
    GetCompileOptionMap();
    GetCompilerCatalogue();

    SCheckCompiler Compiler;
    QString Error, Warning;
    const bool bCompiler = ResolveCheckCompiler(Options.CompilerPath, Compiler, Error, Warning);
    if (!Warning.isEmpty())
        Complain(Warning);
    if (!bCompiler)
    {
        Complain(Error);
        return eExitUsage;
    }
    if (!Compiler.bProbed)
        Complain(QStringLiteral("cannot read the option list of the compiler %1; compiling without profile, "
                                "performance estimate and disassembly")
                     .arg(QString::fromUtf8(Compiler.Path.c_str())));

    Compiler.IncludeFolders = Options.IncludeFolders;
    if (!Options.IncludeFolders.isEmpty() && Compiler.bProbed && !Compiler.bOffersIncludes)
        Complain(QStringLiteral("the compiler %1 does not offer -I; the include folders are not passed to it")
                     .arg(QString::fromUtf8(Compiler.Path.c_str())));

    int iCaughtSignal = 0;
    int iExit = eExitCompiled;
    QList<SFileCheck> Checks;
    {
        CFileChecker Checker(Compiler);
        std::unique_ptr<QSocketNotifier> pNotifier;
        if (InstallSignalPipe())
        {
            pNotifier = std::make_unique<QSocketNotifier>(s_aiSignalPipe[0], QSocketNotifier::Read);
            QObject::connect(pNotifier.get(), &QSocketNotifier::activated, &Checker, [&] {
                unsigned char ucSignal = 0;
                while (read(s_aiSignalPipe[0], &ucSignal, 1) == 1)
                    iCaughtSignal = ucSignal;
                Checker.Interrupt();
            });
        }

        for (const QString& Path : Options.Files)
        {
            SFileCheck Check = Checker.Check(Path, Options.eType, Options.uiDisabledFlags);
            if (Check.eOutcome == SFileCheck::eInterrupted)
                break;
            if (Check.eOutcome == SFileCheck::eUnreadable)
            {
                Complain(QStringLiteral("cannot read %1: %2").arg(Path, Check.Error));
                iExit = eExitUsage;
            }
            else
            {
                if (Check.eOutcome == SFileCheck::eEmpty)
                    Complain(QStringLiteral("%1 is empty; there is nothing to compile").arg(Path));
                if (!(Check.eOutcome == SFileCheck::eCompiled && Check.bCompiled) && iExit == eExitCompiled)
                    iExit = eExitNotCompiled;
                if (!Options.bJson)
                    Print(stdout,
                          (Checks.isEmpty() ? QString() : QStringLiteral("\n")) + TextReport(Check, Options.bCycles));
            }
            Checks.append(Check);
        }
        if (Checker.IsInterrupted() && iCaughtSignal == 0)
            iCaughtSignal = SIGINT;
    }
    // The job's private folder goes with the last compile.
    RemovePrivateTempDirectories();

    if (iCaughtSignal != 0)
    {
        Complain(QStringLiteral("interrupted; %1 of %2 files checked").arg(Checks.size()).arg(Options.Files.size()));
        return 128 + iCaughtSignal;
    }
    if (!Options.bJson && Options.Files.size() > 1)
    {
        int iCompiled = 0, iUnreadable = 0;
        for (const SFileCheck& Check : Checks)
        {
            iCompiled += Check.eOutcome == SFileCheck::eCompiled && Check.bCompiled ? 1 : 0;
            iUnreadable += Check.eOutcome == SFileCheck::eUnreadable ? 1 : 0;
        }
        QString Summary = QStringLiteral("\n%1 files: %2 compiled, %3 did not compile")
                              .arg(Checks.size())
                              .arg(iCompiled)
                              .arg(Checks.size() - iCompiled - iUnreadable);
        if (iUnreadable > 0)
            Summary += QStringLiteral(", %1 could not be read").arg(iUnreadable);
        Print(stdout, Summary + QLatin1Char('\n'));
    }
    if (Options.bJson)
        Print(stdout, QString::fromUtf8(QJsonDocument(JsonReport(Compiler, Checks)).toJson(QJsonDocument::Indented)));
    return iExit;
}
