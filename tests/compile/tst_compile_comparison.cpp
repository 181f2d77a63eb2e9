// The GPU model comparison end to end: the compile controller compiles a document once more for
// the four models of the compiler catalogue with the reference compilers, once the document's own
// result has arrived. The test runs from the editor's folder, where the catalogue finds
// glslcompiler_lark1..3 and glslcompiler_wren as a freshly built editor does. The figures of every
// model are checked against the same compiler run directly on the same text.

#include <QCheckBox>
#include <QDir>
#include <QFile>
#include <QHeaderView>
#include <QLabel>
#include <QProcess>
#include <QPushButton>
#include <QSignalSpy>
#include <QTableWidget>
#include <QTemporaryDir>
#include <QTest>

#include "compile/compileroutput.h"
#include "compile/compilercatalogue.h"
#include "compile/compileworker.h"
#include "compile/dialogs/compilerpreferenceswidget.h"
#include "compile/shadereditcontroller.h"
#include "compiletestsupport.h"
#include "core/orvthash.h"
#include "editor/shadereditpanel.h"
#include "privatehome.h"
#include "testfiles.h"
#include "views/shadereditprofileoutput.h"

namespace
{

// A texture read and a branch: every model has its own average and worst case.
const QString BranchShader = QStringLiteral("precision mediump float;\n"
                                            "uniform sampler2D sTexture;\n"
                                            "varying vec2 vCoord;\n"
                                            "void main()\n"
                                            "{\n"
                                            "    vec4 c = texture2D(sTexture, vCoord);\n"
                                            "    if (c.x > 0.5)\n"
                                            "        c = sin(c);\n"
                                            "    gl_FragColor = c;\n"
                                            "}\n");

// Two reads and a normalize, no branch: one cycle count per model.
const QString TwoReadsShader = QStringLiteral("precision mediump float;\n"
                                              "uniform sampler2D sTexture;\n"
                                              "uniform sampler2D sNormals;\n"
                                              "varying vec2 vCoord;\n"
                                              "void main()\n"
                                              "{\n"
                                              "    vec3 n = normalize(texture2D(sNormals, vCoord).xyz);\n"
                                              "    gl_FragColor = texture2D(sTexture, vCoord) * n.z;\n"
                                              "}\n");

// The name brightness is declared nowhere, so the compile delivers a result with an error and
// without usable figures.
const QString BrokenShader = QStringLiteral("precision mediump float;\n"
                                            "void main()\n"
                                            "{\n"
                                            "    gl_FragColor = vec4(brightness);\n"
                                            "}\n");

// The figures of model iModel for Text, from its compiler run directly with the switch the
// comparison uses.
SCompileResult::SProfile DirectFigures(int iModel, const QString& Text)
{
    // Returned as constructed when the input cannot be written or the compiler does not finish in
    // time, so callers get no separate error.
    SCompileResult::SProfile Profile;
    // A folder of its own for each call keeps the output files of different models apart. It is
    // declared before the process, so the process is destroyed first and the folder is removed
    // after it.
    QTemporaryDir Folder;
    const QString Input = Folder.filePath(QStringLiteral("direct.frag"));
    QFile File(Input);
    if (!File.open(QIODevice::WriteOnly))
        return Profile;
    File.write(Text.toUtf8());
    File.close();
    QProcess Compiler;
    // Merges the error channel into the output, so readAll() returns the estimate whichever of the
    // two the compiler writes it to.
    Compiler.setProcessChannelMode(QProcess::MergedChannels);
    Compiler.start(
        QString::fromUtf8(GetDefaultCompilerPath(iModel).c_str()),
        {Input, Folder.filePath(QStringLiteral("direct")), QStringLiteral("-f"), QStringLiteral("-perfsim")});
    // Blocks without running the test's event loop, so no queued result of the controller arrives
    // during a direct run.
    if (!Compiler.waitForFinished(60000))
        return Profile;
    ParsePerformanceEstimate(QString::fromUtf8(Compiler.readAll()), Profile);
    return Profile;
}

// A failing QCOMPARE returns only from this helper. The test is marked as failed, but the calling
// test function goes on with its next line.
void CompareFigures(const SCompileResult::SProfile& Actual, const SCompileResult::SProfile& Expected)
{
    QCOMPARE(Actual.EmulatedCycles, Expected.EmulatedCycles);
    QCOMPARE(Actual.EmulatedCyclesWorst, Expected.EmulatedCyclesWorst);
    QCOMPARE(Actual.TemporaryRegisters, Expected.TemporaryRegisters);
    QCOMPARE(Actual.PrimaryAttributes, Expected.PrimaryAttributes);
    QCOMPARE(Actual.NonDependentTextureReads, Expected.NonDependentTextureReads);
}

QString Number(float fValue)
{
    return QString::number(double(fValue));
}

} // namespace

// One controller serves all the tests and keeps its panels between them. Each test therefore works
// with its own panel ID and closes that panel at the end; a panel left open would upset the check
// for zero kept panels in keptPerDocument.
class TestCompileComparison : public QObject
{
    Q_OBJECT

private:
    // Created in initTestCase once the compilers are known to exist, and deleted in
    // cleanupTestCase. It stays null when that check fails, which delete accepts.
    CShaderEditController* m_pController = nullptr;

    // Starts from the current settings and names just the one changed field in the mask, so the
    // compiler selection stays as the test set it.
    void SetCompare(bool bCompare)
    {
        Settings::SCompiler Compiler = m_pController->GetCompilerSettings();
        Compiler.bCompareModels = bCompare;
        m_pController->SetCompilerSettings(Compiler, Settings::eCompilerCompareModels);
    }

    // Takes 0 to 3 for a catalogue model or kCustomCompilerIndex. Like SetCompare, it passes only
    // its own bit in the mask.
    void SetSelection(int iSelection)
    {
        Settings::SCompiler Compiler = m_pController->GetCompilerSettings();
        Compiler.CompilerSelection = iSelection;
        m_pController->SetCompilerSettings(Compiler, Settings::eCompilerSelection);
    }

    // What a panel does once the typing pauses, then waits for its result.
    bool Compile(const CORVTHash& Panel, const QString& Text)
    {
        // Has to be connected before the compile is asked for, or a quick result could arrive
        // unseen.
        QSignalSpy Delivered(m_pController, &CShaderEditController::ResultDelivered);
        m_pController->OnCancelCompile(Panel);
        m_pController->OnCompilePanel(Panel, Text, eDocGLSLESFragment, eCompileInvocationBackground);
        // Results of other panels end the wait as well, so the whole list is searched after each
        // one. The 60 seconds start afresh with every delivery; false means that long a silence
        // without this panel's result.
        while (Delivered.wait(60000))
            for (const QList<QVariant>& Arguments : Delivered)
                if (Arguments.at(0).value<CORVTHash>() == Panel)
                    return true;
        return false;
    }

    bool ComparisonDone(const CORVTHash& Panel) const
    {
        SModelComparison Comparison;
        // All three parts are needed: a record can exist after a cancel, hold figures of an
        // earlier text, or still be filling.
        return m_pController->GetComparison(Panel, Comparison) && Comparison.IsCurrent() && !Comparison.IsRunning();
    }

    // Every compile given to the worker has ended and every result it sent has arrived: a job
    // posts its result before it leaves the worker's count, so a call queued after that comes
    // behind the result.
    void WaitForIdleWorker()
    {
        QTRY_COMPARE_WITH_TIMEOUT(m_pController->GetWorker()->GetPendingCount(), 0, 60000);
        bool bFlushed = false;
        // Queued on this object, so it runs in the test's thread from the same event queue as the
        // results. Once the flag is set, the results posted before it have been handled, and a spy
        // that is still empty really received nothing.
        QMetaObject::invokeMethod(
            this, [&bFlushed] { bFlushed = true; }, Qt::QueuedConnection);
        QTRY_VERIFY(bFlushed);
    }

private slots:
    void initTestCase()
    {
        for (int i = 0; i < kCompilerCatalogueSize; ++i)
        {
            const QString Path = QString::fromUtf8(GetDefaultCompilerPath(i).c_str());
            // A failure here makes Qt Test skip the remaining tests, so a missing compiler is
            // reported once by its path and not as a series of timeouts.
            QVERIFY2(QFileInfo(Path).isExecutable(), qPrintable(Path + QStringLiteral(" is missing")));
        }
        m_pController = new CShaderEditController;
        // The comparison uses one lane per model, numbered from eLaneComparison, so the worker
        // must have been given every lane of the enumeration.
        QCOMPARE(m_pController->GetWorker()->GetLaneCount(), int(CShaderEditController::eLaneCount));
    }

    void cleanupTestCase() { delete m_pController; }

    void init()
    {
        // Runs before each test, so a test that failed halfway cannot pass its settings on. Every
        // test begins with the comparison off and row 0, Lark 1, selected.
        SetCompare(false);
        SetSelection(0);
    }

    void fourModelsFromFourCompiles()
    {
        const CORVTHash Panel = MakePanelID(QStringLiteral("four models"));
        // Makes the panel the current one. CurrentComparisonChanged is sent for the current panel
        // alone, so the spy below would otherwise stay empty.
        m_pController->OnPanelChanged(Panel);
        SetCompare(true);
        QSignalSpy Delivered(m_pController, &CShaderEditController::ComparisonDelivered);
        QSignalSpy Current(m_pController, &CShaderEditController::CurrentComparisonChanged);
        // Four compiles, one per model, all registered at once on their own lanes.
        int iStarted = -1;
        // The job count is read inside the signal, because it falls as soon as the first model
        // finishes.
        const QMetaObject::Connection Started =
            connect(m_pController, &CShaderEditController::ComparisonStarted, this,
                    [this, &iStarted](const CORVTHash&) { iStarted = m_pController->GetComparisonJobCount(); });
        QVERIFY(Compile(Panel, BranchShader));
        disconnect(Started);
        // Nothing is waited for between Compile and this check: the comparison must have started
        // by the time the document's own result has been handled.
        QCOMPARE(iStarted, kCompilerCatalogueSize);
        QTRY_COMPARE_WITH_TIMEOUT(Delivered.size(), kCompilerCatalogueSize, 60000);
        QVERIFY(ComparisonDone(Panel));

        const QStringList Cores = {QStringLiteral("Lark1 rev 1"), QStringLiteral("Lark2 rev 2"),
                                   QStringLiteral("Lark3 rev 3"), QStringLiteral("Wren rev 1")};
        QList<int> Models;
        for (const QList<QVariant>& Arguments : Delivered)
        {
            // ComparisonDelivered carries the panel, the catalogue row and that model's result, in
            // this order.
            QCOMPARE(Arguments.at(0).value<CORVTHash>(), Panel);
            const int iModel = Arguments.at(1).toInt();
            Models.append(iModel);
            const SCompileResult Result = Arguments.at(2).value<SCompileResult>();
            QCOMPARE(Result.PanelID, Panel);
            QCOMPARE(Result.Status, eCompileSuccess);
            QCOMPARE(QString::fromLatin1(Result.Compiler.c_str()), Cores[iModel]);
            QCOMPARE(Result.Profiles.GetSize(), 1u);
            // The scripted text is compiled a second time outside the controller, so an error in
            // passing the text, the switch or the lane's result shows up as a differing figure.
            CompareFigures(Result.Profiles[0], DirectFigures(iModel, BranchShader));
            // Only the figures were asked for.
            QVERIFY(Result.Profiles[0].Disassembly.empty());
        }
        // The models finish in any order. Sorted, the list must be exactly 0, 1, 2, 3, which also
        // rules out one model delivered twice in place of another.
        std::sort(Models.begin(), Models.end());
        QCOMPARE(Models, (QList<int>{0, 1, 2, 3}));

        // The record the dock is given holds the same, every model current.
        QVERIFY(!Current.isEmpty());
        // The last record sent is the one that counts, since records sent while models were still
        // running may lack some of them.
        const SModelComparison Shown = Current.last().at(0).value<SModelComparison>();
        QVERIFY(Shown.bComparable);
        QVERIFY(Shown.IsCurrent());
        for (int i = 0; i < kCompilerCatalogueSize; ++i)
        {
            QVERIFY(Shown.Models[size_t(i)].bHasResult);
            QVERIFY(!Shown.Models[size_t(i)].bNotFound);
        }
        // The models differ as their cost tables do: Lark 3 is the fastest, Wren the slowest.
        const auto Cycles = [&Shown](int i) { return Shown.Models[size_t(i)].Result.Profiles[0].EmulatedCyclesWorst; };
        // The three checks form one chain: Lark 3 below Lark 2, Lark 2 below Lark 1, Lark 1 below
        // Wren. If two models' results were swapped, the chain would break.
        QVERIFY(Cycles(2) < Cycles(1));
        QVERIFY(Cycles(1) < Cycles(0));
        QVERIFY(Cycles(0) < Cycles(3));
        // The selected model's column is what its own background compile found.
        SCompileResult Own;
        QVERIFY(m_pController->GetLastResult(Panel, Own));
        // Index 0 is the model init() selected, so the document's own compile and the comparison's
        // column 0 come from the same compiler and must agree.
        CompareFigures(Shown.Models[0].Result.Profiles[0], Own.Profiles[0]);
        m_pController->OnPanelClosed(Panel);
    }

    void startsOnlyAfterTheSelectedResult()
    {
        const CORVTHash Panel = MakePanelID(QStringLiteral("order"));
        m_pController->OnPanelChanged(Panel);
        // The three handlers run directly in the emitting thread, so the list holds the signals in
        // the order they were sent.
        QStringList Events;
        const QMetaObject::Connection Result =
            connect(m_pController, &CShaderEditController::ResultDelivered, this,
                    [&Events](const CORVTHash&, const SCompileResult&) { Events << QStringLiteral("result"); });
        const QMetaObject::Connection Started =
            connect(m_pController, &CShaderEditController::ComparisonStarted, this, [this, &Events](const CORVTHash&) {
                // Puts the number of jobs into the event's text, so a comparison that starts with
                // fewer than four models fails the same list check.
                Events << QStringLiteral("comparison %1").arg(m_pController->GetComparisonJobCount());
            });
        const QMetaObject::Connection Begun =
            connect(m_pController, &CShaderEditController::CompileStarted, this,
                    [&Events](const CORVTHash&) { Events << QStringLiteral("compile"); });

        // Off: the result alone, and the table can be asked for.
        QVERIFY(Compile(Panel, BranchShader));
        // Gives a comparison started by mistake the time to appear before the list is checked.
        WaitForIdleWorker();
        QCOMPARE(Events, (QStringList{"compile", "result"}));
        SModelComparison Comparison;
        // There is no record, not even an empty one, until a comparison of this panel has been
        // started.
        QVERIFY(!m_pController->GetComparison(Panel, Comparison));
        QCOMPARE(m_pController->GetComparisonJobCount(), 0);

        // The button compares the text of the result on show, for all four models.
        QSignalSpy Delivered(m_pController, &CShaderEditController::ComparisonDelivered);
        // The call passes neither panel nor text: the controller takes both from the current
        // panel's last result. It works with the setting off.
        m_pController->OnCompareCurrentPanel();
        QTRY_COMPARE_WITH_TIMEOUT(Delivered.size(), kCompilerCatalogueSize, 60000);
        QVERIFY(ComparisonDone(Panel));

        // On: every background compile of a new text starts it once its own result is in.
        Events.clear();
        SetCompare(true);
        QVERIFY(Compile(Panel, TwoReadsShader));
        QTRY_VERIFY_WITH_TIMEOUT(ComparisonDone(Panel), 60000);
        // The exact list also shows that the four model compiles send no CompileStarted or
        // ResultDelivered of their own; those two belong to the document's compile.
        QCOMPARE(Events, (QStringList{"compile", "result", "comparison 4"}));
        // The handlers hold a reference to the local list while their context object lives on, so
        // they must be disconnected before this function returns.
        disconnect(Result);
        disconnect(Started);
        disconnect(Begun);
        m_pController->OnPanelClosed(Panel);
    }

    void cancelledByAnEdit()
    {
        const CORVTHash Panel = MakePanelID(QStringLiteral("edit"));
        m_pController->OnPanelChanged(Panel);
        SetCompare(true);
        QSignalSpy Delivered(m_pController, &CShaderEditController::ComparisonDelivered);
        // The next keystroke comes as soon as the comparison has started: the panel cancels.
        const QMetaObject::Connection Edit = connect(
            m_pController, &CShaderEditController::ComparisonStarted, this,
            [this](const CORVTHash& PanelID) { m_pController->OnCancelCompile(PanelID); }, Qt::SingleShotConnection);
        QVERIFY(Compile(Panel, BranchShader));
        disconnect(Edit);
        // The jobs leave the controller's count at the moment of the cancel, even if the worker
        // still has to end their processes. That is why the worker is waited for separately before
        // the spy is checked.
        QCOMPARE(m_pController->GetComparisonJobCount(), 0);
        WaitForIdleWorker();
        QCOMPARE(Delivered.size(), 0);
        SModelComparison Comparison;
        // A cancel keeps the record, now neither running nor holding results. Closing the panel,
        // in the next test, removes it.
        QVERIFY(m_pController->GetComparison(Panel, Comparison));
        QVERIFY(!Comparison.IsRunning());
        QVERIFY(!Comparison.HasResults());

        // The edited text's result starts it again, and it runs to its end.
        const QString Edited = BranchShader + QStringLiteral("// edited\n");
        QVERIFY(Compile(Panel, Edited));
        QTRY_VERIFY_WITH_TIMEOUT(ComparisonDone(Panel), 60000);
        // Exactly four in total, so the cancelled round added nothing, not even late.
        QCOMPARE(Delivered.size(), kCompilerCatalogueSize);

        // An edit while it runs leaves the figures it had, now of an earlier text.
        const QMetaObject::Connection Edit2 = connect(
            m_pController, &CShaderEditController::ComparisonStarted, this,
            [this](const CORVTHash& PanelID) { m_pController->OnCancelCompile(PanelID); }, Qt::SingleShotConnection);
        // With the setting off, the next text's result starts no comparison. The record keeps the
        // four results of the edited text and is no longer current.
        SetCompare(false);
        QVERIFY(Compile(Panel, TwoReadsShader));
        disconnect(Edit2);
        QVERIFY(m_pController->GetComparison(Panel, Comparison));
        QVERIFY(Comparison.HasResults());
        QVERIFY(!Comparison.IsCurrent());
        m_pController->OnPanelClosed(Panel);
    }

    void cancelledByClosingTheTab()
    {
        const CORVTHash Panel = MakePanelID(QStringLiteral("closed"));
        m_pController->OnPanelChanged(Panel);
        SetCompare(true);
        // Counted while the panel is already current but not yet compiled, and compared after the
        // close, so a record that outlives its panel would show as one too many.
        const int iKept = m_pController->GetKeptPanelCount();
        QSignalSpy Delivered(m_pController, &CShaderEditController::ComparisonDelivered);
        // Closes the panel while the controller is still sending the start signal, so the
        // controller must cope with the record vanishing during its own call.
        const QMetaObject::Connection Close = connect(
            m_pController, &CShaderEditController::ComparisonStarted, this,
            [this](const CORVTHash& PanelID) { m_pController->OnPanelClosed(PanelID); }, Qt::SingleShotConnection);
        QSignalSpy Started(m_pController, &CShaderEditController::ComparisonStarted);
        m_pController->OnCompilePanel(Panel, BranchShader, eDocGLSLESFragment, eCompileInvocationBackground);
        // The closing handler was connected before this spy, and slots run in the order of their
        // connection, so the panel is already closed when the wait returns.
        QVERIFY(Started.wait(60000));
        disconnect(Close);
        QCOMPARE(m_pController->GetComparisonJobCount(), 0);
        WaitForIdleWorker();
        QCOMPARE(Delivered.size(), 0);
        SModelComparison Comparison;
        QVERIFY(!m_pController->GetComparison(Panel, Comparison));
        QCOMPARE(m_pController->GetKeptPanelCount(), iKept);
    }

    void modelChangeStartsNoCompiles()
    {
        const CORVTHash Panel = MakePanelID(QStringLiteral("model change"));
        m_pController->OnPanelChanged(Panel);
        SetCompare(true);
        QVERIFY(Compile(Panel, BranchShader));
        QTRY_VERIFY_WITH_TIMEOUT(ComparisonDone(Panel), 60000);
        // The loop below expects a pending count of zero after every change, so the worker has to
        // be idle before it begins.
        WaitForIdleWorker();

        QSignalSpy Compiles(m_pController, &CShaderEditController::CompileStarted);
        QSignalSpy Comparisons(m_pController, &CShaderEditController::ComparisonStarted);
        QSignalSpy Current(m_pController, &CShaderEditController::CurrentComparisonChanged);
        // Visits two other models and the custom compiler and ends on 1, Lark 2, which the
        // recompile further down then uses.
        for (const int iSelection : {2, 3, kCustomCompilerIndex, 1})
        {
            SetSelection(iSelection);
            // Read straight after the change, with no event loop in between, so even a compile
            // that was started and cancelled again soon would be caught.
            QCOMPARE(m_pController->GetComparisonJobCount(), 0);
            QCOMPARE(m_pController->GetWorker()->GetPendingCount(), 0);
        }
        QCOMPARE(Compiles.size(), 0);
        QCOMPARE(Comparisons.size(), 0);
        QVERIFY(ComparisonDone(Panel));

        // The preferences' OK recompiles every panel with the new model: the same text again,
        // which the models compiled already.
        QVERIFY(Compile(Panel, BranchShader));
        WaitForIdleWorker();
        // The spy has been running since before the selection changes, so this one compile is the
        // one asked for above.
        QCOMPARE(Compiles.size(), 1);
        // The record already holds every model's figures for this text. Its validity depends on
        // the text, not on the selected compiler.
        QCOMPARE(Comparisons.size(), 0);
        QVERIFY(ComparisonDone(Panel));
        SCompileResult Own;
        QVERIFY(m_pController->GetLastResult(Panel, Own));
        // Shows that the recompile really used the new selection, without which the two counts
        // above would prove little.
        QCOMPARE(QString::fromLatin1(Own.Compiler.c_str()), QStringLiteral("Lark2 rev 2"));
        // The record stays on show, current; only the dock's mark moves.
        QVERIFY(!Current.isEmpty());
        QVERIFY(Current.last().at(0).value<SModelComparison>().IsCurrent());
        m_pController->OnPanelClosed(Panel);
    }

    void keptPerDocument()
    {
        const CORVTHash First = MakePanelID(QStringLiteral("first document"));
        const CORVTHash Second = MakePanelID(QStringLiteral("second document"));
        SetCompare(true);
        // Only the first document is made current. The second is compiled as a background tab and
        // gets its comparison all the same.
        m_pController->OnPanelChanged(First);
        QVERIFY(Compile(First, BranchShader));
        QTRY_VERIFY_WITH_TIMEOUT(ComparisonDone(First), 60000);

        // The other document's comparison is its own and is not shown while it is not current.
        QSignalSpy Current(m_pController, &CShaderEditController::CurrentComparisonChanged);
        QVERIFY(Compile(Second, TwoReadsShader));
        QTRY_VERIFY_WITH_TIMEOUT(ComparisonDone(Second), 60000);
        const SCompileResult::SProfile FirstWren = DirectFigures(3, BranchShader);
        const SCompileResult::SProfile SecondWren = DirectFigures(3, TwoReadsShader);
        // Guards the test itself: with equal cycle counts for the two shaders, the checks below
        // could not tell one document's table from the other's.
        QVERIFY(FirstWren.EmulatedCycles != SecondWren.EmulatedCycles);
        // The second document's four results were stored without a signal, as they arrived while
        // the first was on show.
        QCOMPARE(Current.size(), 0);

        // Switching shows each document's own table.
        Current.clear();
        m_pController->OnPanelChanged(Second);
        // One signal per switch, carrying the stored record; nothing is compiled again for it.
        QCOMPARE(Current.size(), 1);
        CompareFigures(Current.last().at(0).value<SModelComparison>().Models[3].Result.Profiles[0], SecondWren);
        m_pController->OnPanelChanged(First);
        CompareFigures(Current.last().at(0).value<SModelComparison>().Models[3].Result.Profiles[0], FirstWren);

        // Closing a document drops its comparison; the other keeps its own.
        m_pController->OnPanelClosed(First);
        SModelComparison Comparison;
        QVERIFY(!m_pController->GetComparison(First, Comparison));
        QVERIFY(m_pController->GetComparison(Second, Comparison));
        m_pController->OnPanelClosed(Second);
        m_pController->OnEditorStateChanged(1);
        // With both documents closed, the last record sent is an empty one, which clears the
        // figures from the dock.
        QVERIFY(!Current.last().at(0).value<SModelComparison>().HasResults());
        QCOMPARE(m_pController->GetKeptPanelCount(), 0);
    }

    void failedCompileStartsNothing()
    {
        const CORVTHash Panel = MakePanelID(QStringLiteral("broken"));
        m_pController->OnPanelChanged(Panel);
        SetCompare(true);
        QSignalSpy Comparisons(m_pController, &CShaderEditController::ComparisonStarted);
        // Compile returns true here too, since a failed compile also delivers a result. The
        // comparison depends on that result's status, so nothing may start after it.
        QVERIFY(Compile(Panel, BrokenShader));
        QCOMPARE(Comparisons.size(), 0);
        QCOMPARE(m_pController->GetComparisonJobCount(), 0);
        m_pController->OnPanelClosed(Panel);
    }

    void settingIsKeptOnlyWhenOn()
    {
        const QString File = QDir(qEnvironmentVariable("XDG_CONFIG_HOME")).filePath("Quennel/ORVShaderEditor.plist");
        SetCompare(true);
        // Read from the disk right after the change, so the setting must be written when it is set
        // and not only when the controller ends.
        QVERIFY(TestFiles::ReadBytes(File).contains("<key>CompareModels</key>"));
        {
            // A second controller knows nothing but the stored file, so it proves the value is
            // read back. It is gone before the file changes again.
            CShaderEditController Reloaded;
            QVERIFY(Reloaded.GetCompilerSettings().bCompareModels);
        }
        SetCompare(false);
        // Off is stored by leaving the key out, and a missing key reads as off, so a settings file
        // without the key behaves as if the comparison had been switched off.
        QVERIFY(!TestFiles::ReadBytes(File).contains("CompareModels"));
        CShaderEditController Reloaded;
        QVERIFY(!Reloaded.GetCompilerSettings().bCompareModels);
    }

    void preferencesPageCheckBox()
    {
        // The preferences page works on the application's shared controller and not on the test's
        // own, so the result is looked up there.
        CShaderEditController* pShared = CShaderEditController::GetInstance();
        CCompilerPreferencesWidget Page;
        Page.LoadSettings();
        QCheckBox* pCheck = Page.findChild<QCheckBox*>(QStringLiteral("CompareModelsCheckbox"));
        QVERIFY(pCheck);
        QVERIFY(!pCheck->isChecked());
        pCheck->setChecked(true);
        Page.OnSave();
        QVERIFY(pShared->GetCompilerSettings().bCompareModels);
        // A second page starts from the stored settings, so its ticked box cannot be left over
        // from the first page's widget.
        CCompilerPreferencesWidget Again;
        Again.LoadSettings();
        QVERIFY(Again.findChild<QCheckBox*>(QStringLiteral("CompareModelsCheckbox"))->isChecked());
        Settings::SCompiler Compiler = pShared->GetCompilerSettings();
        // The shared controller outlives this test and init() resets only the test's own, so the
        // setting is put back by hand.
        Compiler.bCompareModels = false;
        pShared->SetCompilerSettings(Compiler, Settings::eCompilerCompareModels);
    }

    void dockShowsTheTableAndMarksTheSelectedModel()
    {
        // Wired as the main window wires the Profile dock.
        CShaderEditProfileOutput View;
        // The settings signal comes only with a change, so the view has to be told the initial
        // selection directly; otherwise no column would be marked until the user picks another
        // compiler.
        View.OnSelectedModelChanged(m_pController->GetCompilerSettings().CompilerSelection);
        connect(m_pController, &CShaderEditController::CompileProfileChanged, &View,
                &CShaderEditProfileOutput::OnCompileResults);
        connect(m_pController, &CShaderEditController::ClearCompileOutput, &View,
                &CShaderEditProfileOutput::OnClearResults);
        connect(m_pController, &CShaderEditController::CompilerSettingsChanged, &View,
                &CShaderEditProfileOutput::OnCompilerSettingsChanged);
        connect(m_pController, &CShaderEditController::CurrentComparisonChanged, &View,
                &CShaderEditProfileOutput::OnComparisonChanged);
        connect(&View, &CShaderEditProfileOutput::CompareModelsRequested, m_pController,
                &CShaderEditController::OnCompareCurrentPanel);
        QTableWidget* pTable = View.ComparisonTable();
        QCOMPARE(pTable->columnCount(), kCompilerCatalogueSize);
        QCOMPARE(pTable->rowCount(), int(eComparisonFigureCount));
        // Without a compile result there is no text to compare, so the button stays disabled until
        // the first result arrives.
        QVERIFY(!View.CompareModelsButton()->isEnabled());

        const CORVTHash Panel = MakePanelID(QStringLiteral("dock"));
        m_pController->OnPanelChanged(Panel);
        QVERIFY(Compile(Panel, BranchShader));
        QVERIFY(View.CompareModelsButton()->isEnabled());
        QCOMPARE(View.ComparisonStatus()->text(), QStringLiteral("Not compared yet"));
        QCOMPARE(pTable->item(0, 0)->text(), QStringLiteral("-"));

        // The setting is off, so the button is what starts this comparison. Signal and slot run
        // directly, and the cells of the pending models show the ellipsis as soon as the click
        // returns.
        QTest::mouseClick(View.CompareModelsButton(), Qt::LeftButton);
        QCOMPARE(pTable->item(0, 1)->text(), QString(QChar(0x2026)));
        QTRY_VERIFY_WITH_TIMEOUT(ComparisonDone(Panel), 60000);
        for (int iModel = 0; iModel < kCompilerCatalogueSize; ++iModel)
        {
            const SCompileResult::SProfile Direct = DirectFigures(iModel, BranchShader);
            // The cells are compared with a direct run of each model's compiler, which also shows
            // that every column belongs to its catalogue row.
            QCOMPARE(pTable->item(eComparisonAverageCycles, iModel)->text(), Number(Direct.EmulatedCycles));
            QCOMPARE(pTable->item(eComparisonWorstCycles, iModel)->text(), Number(Direct.EmulatedCyclesWorst));
            QCOMPARE(pTable->item(eComparisonTemporaryRegisters, iModel)->text(),
                     QString::number(Direct.TemporaryRegisters));
            QCOMPARE(pTable->item(eComparisonPrimaryAttributes, iModel)->text(),
                     QString::number(Direct.PrimaryAttributes));
            QCOMPARE(pTable->item(eComparisonTextureReads, iModel)->text(),
                     QString::number(Direct.NonDependentTextureReads));
        }
        QCOMPARE(View.ComparisonStatus()->text(), QString());

        // The selected model's column is marked, and follows the selection without a compile.
        const auto Marked = [pTable](int iColumn) {
            // Both signs must be present: the bold header and a background brush. Row 0 stands for
            // the whole column.
            return pTable->horizontalHeaderItem(iColumn)->font().bold() &&
                   pTable->item(0, iColumn)->background().style() != Qt::NoBrush;
        };
        QCOMPARE(View.MarkedModel(), 0);
        QVERIFY(Marked(0));
        QVERIFY(!Marked(3));
        QSignalSpy Compiles(m_pController, &CShaderEditController::CompileStarted);
        // The mark moves through CompilerSettingsChanged alone, so it is right at once and needs
        // no new result.
        SetSelection(3);
        QCOMPARE(View.MarkedModel(), 3);
        QVERIFY(Marked(3));
        QVERIFY(!Marked(0));
        // A custom compiler is none of the models.
        SetSelection(kCustomCompilerIndex);
        QCOMPARE(View.MarkedModel(), -1);
        for (int iModel = 0; iModel < kCompilerCatalogueSize; ++iModel)
            QVERIFY(!Marked(iModel));
        QCOMPARE(Compiles.size(), 0);
        QCOMPARE(m_pController->GetComparisonJobCount(), 0);

        // A new text's result greys the figures of the old one until they are compared again.
        SetSelection(0);
        QVERIFY(Compile(Panel, TwoReadsShader));
        QCOMPARE(View.ComparisonStatus()->text(), QStringLiteral("Figures of an earlier text"));
        // A cell has no foreground brush unless one is set, so a brush here means the figure is
        // drawn greyed. The figures stay readable and are not cleared.
        QVERIFY(pTable->item(0, 2)->foreground().style() != Qt::NoBrush);
        m_pController->OnPanelClosed(Panel);
        m_pController->OnEditorStateChanged(1);
        QVERIFY(!View.CompareModelsButton()->isEnabled());
        // With the last document closed, the old figures are removed and not merely greyed.
        QCOMPARE(pTable->item(0, 2)->text(), QStringLiteral("-"));
    }

    void modelChangeInThePreferencesStartsNoComparison()
    {
        // A real edit panel wired to the application's controller as the tabbed editor wires it;
        // the preferences' OK sends every compiler setting, which recompiles the panel.
        CShaderEditController* pShared = CShaderEditController::GetInstance();
        Settings::SCompiler Compiler = pShared->GetCompilerSettings();
        Compiler.bCompareModels = true;
        Compiler.CompilerSelection = 0;
        pShared->SetCompilerSettings(Compiler, Settings::eCompilerAll);
        const QByteArray Text = BranchShader.toUtf8();
        CShaderEditPanel Panel(nullptr, CORVTString("model.fsh"), Text.constData(), eDocGLSLESFragment);
        // qOverload picks the four-argument form of OnCompilePanel, which matches what the panel's
        // signal carries.
        connect(&Panel, &CShaderEditPanel::RecompileContents, pShared,
                qOverload<const CORVTHash&, const QString&, EShaderDocType, ECompileInvocationType>(
                    &CShaderEditController::OnCompilePanel));
        connect(&Panel, &CShaderEditPanel::CancelCompile, pShared, &CShaderEditController::OnCancelCompile);
        QSignalSpy Delivered(pShared, &CShaderEditController::ResultDelivered);
        QSignalSpy Compared(pShared, &CShaderEditController::ComparisonDelivered);
        // The test calls no compile itself from here on: the panel asks for it, as it does after
        // typing.
        Panel.SetContents(Text);
        QVERIFY(Delivered.wait(60000));
        QTRY_COMPARE_WITH_TIMEOUT(Compared.size(), kCompilerCatalogueSize, 60000);
        // The first round has to be over before the next spy is created, so that whatever it
        // records comes from the change of model.
        QTRY_COMPARE_WITH_TIMEOUT(pShared->GetWorker()->GetPendingCount(), 0, 60000);

        QSignalSpy Comparisons(pShared, &CShaderEditController::ComparisonStarted);
        Delivered.clear();
        Compiler.CompilerSelection = 3;
        // Sends the whole settings with the full mask, so the comparison switch is reported as
        // well although it has not changed. Even that must not start a comparison.
        pShared->SetCompilerSettings(Compiler, Settings::eCompilerAll);
        QVERIFY(Delivered.wait(60000));
        QCOMPARE(QString::fromLatin1(Delivered.last().at(1).value<SCompileResult>().Compiler.c_str()),
                 QStringLiteral("Wren rev 1"));
        QTRY_COMPARE_WITH_TIMEOUT(pShared->GetWorker()->GetPendingCount(), 0, 60000);
        QCOMPARE(Comparisons.size(), 0);
        // Still the four results of the first round, so no model was compiled a second time.
        QCOMPARE(Compared.size(), kCompilerCatalogueSize);
        QCOMPARE(pShared->GetComparisonJobCount(), 0);

        Compiler.bCompareModels = false;
        Compiler.CompilerSelection = 0;
        pShared->SetCompilerSettings(Compiler, Settings::eCompilerCompareModels | Settings::eCompilerSelection);
        // Ends the panel's background compile before the panel is destroyed, since the shared
        // controller stays alive after this test.
        Panel.StopBackgroundCompile();
    }

    void comparisonLanesDoNotWaitForEachOther()
    {
        // A compile that never ends on one model's lane holds up neither another model's lane nor
        // the background lane.
        CCompileWorker Worker(CShaderEditController::eLaneCount);
        QSignalSpy Delivered(&Worker, &CCompileWorker::Delivered);
        const auto Request = [](unsigned int uiKey, const QString& Text) {
            SCompileRequest R;
            R.PanelID = CORVTHash(7u);
            // The key tells the jobs apart, in the delivered signal and in Cancel, since all three
            // carry the same panel ID.
            R.uiKey = uiKey;
            R.Contents = Text;
            R.eType = eDocGLSLESFragment;
            R.CompilerPath = ScriptedCompilerPath().toUtf8().constData();
            R.TempDirectory = QDir::tempPath().toUtf8().constData();
            R.bOwnFiles = true;
            // The three jobs run at the same time in one temporary folder, so their files need
            // different names: 101, 102 and 103.
            R.FileID = CORVTHash(100u + uiKey);
            return R;
        };
        // The scripted compiler reads this line in its input and never ends, which blocks the
        // first model's lane for the rest of the test.
        Worker.Submit(CShaderEditController::eLaneComparison, Request(1, QStringLiteral("#pragma script hang\n")));
        Worker.Submit(CShaderEditController::eLaneComparison + 1, Request(2, QStringLiteral("void main() {}\n")));
        Worker.Submit(CShaderEditController::eLaneBackground, Request(3, QStringLiteral("void main() {}\n")));
        QTRY_COMPARE_WITH_TIMEOUT(Delivered.size(), 2, 60000);
        QList<unsigned int> Keys{Delivered.at(0).at(1).toUInt(), Delivered.at(1).at(1).toUInt()};
        // The second model's lane and the background lane may finish in either order. Only the
        // keys matter, and key 1 must be missing.
        std::sort(Keys.begin(), Keys.end());
        QCOMPARE(Keys, (QList<unsigned int>{2, 3}));
        // Results name the panel, not the name of the job's files.
        QCOMPARE(Delivered.at(0).at(0).value<CORVTHash>(), CORVTHash(7u));
        QCOMPARE(Delivered.at(0).at(2).value<SCompileResult>().PanelID, CORVTHash(7u));
        // The hanging job still counts as pending, so the two deliveries did not come from it
        // ending early.
        QCOMPARE(Worker.GetPendingCount(), 1);
        QVERIFY(Worker.Cancel(1));
        // The count falls once the job has really left the worker, so the cancel must have ended
        // the hanging compile and not just forgotten its key.
        QTRY_COMPARE_WITH_TIMEOUT(Worker.GetPendingCount(), 0, 10000);
        // A cancelled job delivers no result, not even a failed one.
        QCOMPARE(Delivered.size(), 2);
    }
};

ORV_TEST_MAIN(TestCompileComparison)
#include "tst_compile_comparison.moc"
