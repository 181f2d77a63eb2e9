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

#include "checkcompare.h"
#include "checkoptions.h"
#include "checkreport.h"
#include "compile/commandrunner.h"
#include "compile/compilercatalogue.h"
#include "compile/compilertext.h"
#include "core/messagetable.h"
#include "filechecker.h"

namespace
{
// The codes rank by severity, not by number: an unreadable file gives 2 whatever the others did, a
// file that failed or was empty gives 1, and 3 is returned only when the code would otherwise be
// 0. A run ended by a signal returns 128 plus the signal number instead.
enum ECheckExit
{
    eExitCompiled = 0,
    eExitNotCompiled = 1,
    eExitUsage = 2,
    eExitIncrease = 3, // every file compiled, but a shader grew beyond --fail-on-increase
};

// Read end first, write end second. It sits at file scope because a signal handler receives
// nothing but the signal number.
int s_aiSignalPipe[2] = {-1, -1};

// Runs in signal context, where only async-signal-safe calls such as write are allowed, so it just
// passes the number on as one byte; the cancelling happens later in the event loop.
void OnSignal(int iSignal)
{
    const unsigned char ucSignal = static_cast<unsigned char>(iSignal);
    [[maybe_unused]] const ssize_t iWritten = write(s_aiSignalPipe[1], &ucSignal, 1);
}

// An interrupt or a termination request cancels the running compile (which kills the compiler and
// lets the job remove its files) instead of leaving the compiler and the temporary folder behind.
bool InstallSignalPipe()
{
    // Non-blocking matters at both ends: a full pipe cannot stall the handler, and the loop that
    // drains the pipe ends when it is empty. Close-on-exec keeps a started compiler from
    // inheriting the pipe. If the pipe cannot be made, no handler is installed and the signals
    // keep their previous action.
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

// Flushes after each text, so reports on stdout and complaints on stderr keep their order when
// both go to the same place.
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
    // Must exist before the socket notifier and the event loops that CFileChecker runs while it
    // waits.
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
    // A warning can come with success as well as with failure, so it is printed before the result
    // is looked at.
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

    // Has to be set before the checker is built, because CFileChecker keeps its own copy of the
    // compiler settings.
    Compiler.IncludeFolders = Options.IncludeFolders;
    // Without a successful probe bOffersIncludes is false too; testing bProbed limits this message
    // to compilers whose option list was really read.
    if (!Options.IncludeFolders.isEmpty() && Compiler.bProbed && !Compiler.bOffersIncludes)
        Complain(QStringLiteral("the compiler %1 does not offer -I; the include folders are not passed to it")
                     .arg(QString::fromUtf8(Compiler.Path.c_str())));

    // The baseline is read before anything compiles, so a wrong path costs no compile time.
    QJsonObject Baseline;
    if (!Options.BaselinePath.isEmpty() && !ReadBaseline(Options.BaselinePath, Baseline, Error))
    {
        Complain(Error);
        return eExitUsage;
    }
    // Every model of the catalogue, each with its own compiler.
    struct SModel
    {
        QString Name;
        SCheckCompiler Compiler;
        QString Error;
    };
    // Resolved once, ahead of the files. A model without a usable compiler stays in the list with
    // its error, so it still gets an entry for each file and does not stop the run.
    QList<SModel> Models;
    if (Options.bAllModels)
    {
        const CORVTArray<SCompilerSpecifier>& Catalogue = GetCompilerCatalogue();
        for (uint32_t i = 0; i < Catalogue.GetSize(); ++i)
        {
            SModel Model;
            Model.Name = Catalogue[i].DisplayName;
            // Dropped on purpose: each call reads the same preference file, so its warning would
            // only repeat the one printed above.
            QString ModelWarning;
            const QString Path = DecodeCompilerText(CompilerPathForSelection(int(i), CORVTString()));
            // An empty path skips the resolve call and leaves no error text, which is why a
            // general message is filled in; a failed resolve keeps its own.
            if (Path.isEmpty() || !ResolveCheckCompiler(Path, Model.Compiler, Model.Error, ModelWarning))
                if (Model.Error.isEmpty())
                    Model.Error = QStringLiteral("no compiler for %1").arg(Model.Name);
            Model.Compiler.IncludeFolders = Options.IncludeFolders;
            if (!Model.Error.isEmpty())
                Complain(QStringLiteral("%1: %2").arg(Model.Name, Model.Error));
            Models.append(Model);
        }
    }
    QList<QList<SModelCheck>> ModelChecks;

    int iCaughtSignal = 0;
    int iExit = eExitCompiled;
    QList<SFileCheck> Checks;
    {
        CFileChecker Checker(Compiler);
        // Declared after Checker, so it is destroyed first and cannot call into a checker that is
        // gone.
        std::unique_ptr<QSocketNotifier> pNotifier;
        if (InstallSignalPipe())
        {
            pNotifier = std::make_unique<QSocketNotifier>(s_aiSignalPipe[0], QSocketNotifier::Read);
            // Runs inside the event loop that RunJob starts, as main starts none itself. All
            // waiting bytes are read, otherwise the notifier would fire again at once; with
            // several signals the last one decides the exit code.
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
            // The interrupted file is not added to Checks, so the count in the final message
            // covers finished files only.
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
                // Sets 1 only over 0, so an earlier 2 for an unreadable file survives.
                if (!(Check.eOutcome == SFileCheck::eCompiled && Check.bCompiled) && iExit == eExitCompiled)
                    iExit = eExitNotCompiled;
                if (!Options.bJson)
                    Print(stdout,
                          (Checks.isEmpty() ? QString() : QStringLiteral("\n")) + TextReport(Check, Options.bCycles));
            }
            Checks.append(Check);
            // ModelChecks gets exactly one entry for each entry of Checks, an empty list where no
            // models ran, so the same index means the same file in both. The results per model do
            // not affect the exit code.
            if (Options.bAllModels && Check.eOutcome != SFileCheck::eUnreadable)
            {
                QList<SModelCheck> PerModel;
                for (const SModel& Model : Models)
                {
                    SModelCheck Entry{Model.Name, QString::fromUtf8(Model.Compiler.Path.c_str()), Model.Error, {}};
                    if (Model.Error.isEmpty())
                    {
                        CFileChecker ModelChecker(Model.Compiler);
                        Entry.Check = ModelChecker.Check(Path, Options.eType, Options.uiDisabledFlags);
                    }
                    PerModel.append(Entry);
                }
                if (!Options.bJson)
                    Print(stdout, QStringLiteral("\n") + ModelsTable(PerModel));
                ModelChecks.append(PerModel);
            }
            else
                ModelChecks.append(QList<SModelCheck>());
        }
        if (Checker.IsInterrupted() && iCaughtSignal == 0)
            iCaughtSignal = SIGINT;
    }
    // The job's private folder goes with the last compile.
    RemovePrivateTempDirectories();

    // Returns ahead of the summary, the baseline comparison and the JSON document. Stopped by
    // SIGINT (2) during the third of five files, it reports 2 of 5 and returns 130.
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
        // Empty files count as not compiled: of 5 files with 3 compiled and 1 unreadable, 1 did
        // not compile.
        QString Summary = QStringLiteral("\n%1 files: %2 compiled, %3 did not compile")
                              .arg(Checks.size())
                              .arg(iCompiled)
                              .arg(Checks.size() - iCompiled - iUnreadable);
        if (iUnreadable > 0)
            Summary += QStringLiteral(", %1 could not be read").arg(iUnreadable);
        Print(stdout, Summary + QLatin1Char('\n'));
    }
    SBaselineComparison Comparison;
    if (!Options.BaselinePath.isEmpty())
    {
        Comparison =
            CompareWithBaseline(Baseline, Options.BaselinePath, Checks, Options.bCycles, Options.dFailOnIncrease);
        // Beside a JSON report the comparison goes to the error stream, so the report stays one document.
        Print(Options.bJson ? stderr : stdout, QStringLiteral("\n") + Comparison.Text);
        for (const QString& Increase : Comparison.Increases)
            Complain(Increase);
    }
    if (Options.bJson)
    {
        QJsonObject Report = JsonReport(Compiler, Checks);
        if (Options.bAllModels)
        {
            // Qt's JSON values are copies, so each changed file object is put back into the array
            // and the array back into the report.
            QJsonArray Files = Report.value(QStringLiteral("files")).toArray();
            for (qsizetype i = 0; i < Files.size() && i < ModelChecks.size(); ++i)
            {
                QJsonObject File = Files[i].toObject();
                File.insert(QStringLiteral("models"), JsonModels(ModelChecks[i]));
                Files[i] = File;
            }
            Report.insert(QStringLiteral("files"), Files);
        }
        Print(stdout, QString::fromUtf8(QJsonDocument(Report).toJson(QJsonDocument::Indented)));
    }
    // A file that did not compile says more than a figure that grew.
    if (iExit == eExitCompiled && !Comparison.Increases.isEmpty())
        return eExitIncrease;
    return iExit;
}
