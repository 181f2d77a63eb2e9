// orvcheck's comparisons, run as a program with the reference compilers: every catalogue model side
// by side, the source line of every instruction in --json, and a run compared with an earlier
// --json report, whose --fail-on-increase limit gives exit status 3.

#include <QDir>
#include <QFile>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QProcess>

#include "orvcheckrun.h"
#include <QTemporaryDir>
#include <QTest>

#include "privatehome.h"

namespace
{
using SRun = SOrvcheckRun;

// Runs orvcheck as a child process and judges it by exit status, standard output and standard
// error. RunCheck starts the program found through ORV_BIN_DIR, while Fixture finds ready-made
// shaders through ORV_ORVCHECK_FIXTURES, so both variables must be set. The baseline tests write
// their own sources instead, with Shader and WriteText in a temporary folder. There a first run's
// JSON output is saved as the baseline, the sources are changed, and a second run is compared with
// it.
QString Fixture(const QString& Name)
{
    return QDir(qEnvironmentVariable("ORV_ORVCHECK_FIXTURES")).filePath(Name);
}

// Relative file names in Arguments are resolved against Folder. The baseline test depends on this,
// because it names one shader differently from two folders.
SRun RunCheck(const QStringList& Arguments, const QString& Folder)
{
    return RunOrvcheck(QDir(qEnvironmentVariable("ORV_BIN_DIR")).filePath(QStringLiteral("orvcheck")), Arguments,
                       Folder);
}

// Opening with WriteOnly truncates, so a second call for the same path replaces the text. The file
// is closed when File goes out of scope, before a later child process reads it. A failed or short
// write gives a count other than the text's size, hence false.
bool WriteText(const QString& Path, const QByteArray& Text)
{
    QFile File(Path);
    return File.open(QIODevice::WriteOnly) && File.write(Text) == Text.size();
}

QByteArray Shader(const char* pColourLine)
{
    return QByteArray("precision mediump float;\nuniform sampler2D tex;\nvarying vec2 uv;\n\nvoid main()\n{\n") +
           pColourLine + "\n    gl_FragColor = colour * 0.5;\n}\n";
}

// The three variants differ just in their number of texture reads, which the report shows as its
// load count. The baseline is built from TwoReads, so OneRead gives 2 -> 1 and ThreeReads gives 2
// -> 3.
const char* const OneRead = "    vec4 colour = texture2D(tex, uv);";
const char* const TwoReads = "    vec4 colour = texture2D(tex, uv) + texture2D(tex, uv * 2.0);";
const char* const ThreeReads =
    "    vec4 colour = texture2D(tex, uv) + texture2D(tex, uv * 2.0) + texture2D(tex, uv.yx);";
} // namespace

class TestOrvCheckCompare : public QObject
{
    Q_OBJECT

private slots:
    // Runs the same file twice, once as text and once as JSON, and checks the two outputs against
    // each other, so no cycle figure has to be written into the test.
    void allModelsSideBySide()
    {
        const QString Folder = QFileInfo(Fixture(QStringLiteral("clean.fsh"))).absolutePath();
        const SRun Text = RunCheck({QStringLiteral("--all-models"), QStringLiteral("clean.fsh")}, Folder);
        QCOMPARE(Text.iExit, 0);
        const QStringList Lines = Text.Out.split(QLatin1Char('\n'));
        const auto Header = std::find_if(Lines.cbegin(), Lines.cend(), [](const QString& Line) {
            return Line.startsWith(QStringLiteral("All models:"));
        });
        // Must come before the loop below, which dereferences the iterator.
        QVERIFY2(Header != Lines.cend(), qPrintable(Text.Out));
        for (const char* pModel : {"Lark 1", "Lark 2", "Lark 3", "Wren"})
            QVERIFY2(Header->contains(QLatin1String(pModel)), qPrintable(*Header));
        // The search starts at the table's header, so a row with the same label further up in the
        // output is not taken by mistake.
        const auto Cycles = std::find_if(Header, Lines.cend(), [](const QString& Line) {
            return Line.startsWith(QStringLiteral("Emulated Cycles:"));
        });
        QVERIFY(Cycles != Lines.cend());
        // Splitting at spaces gives the two words of the label, "Emulated" and "Cycles:", followed
        // by one figure for each of the four models.
        QCOMPARE(Cycles->split(QLatin1Char(' '), Qt::SkipEmptyParts).size(), 2 + 4);

        const SRun Json =
            RunCheck({QStringLiteral("--all-models"), QStringLiteral("--json"), QStringLiteral("clean.fsh")}, Folder);
        QCOMPARE(Json.iExit, 0);
        const QJsonObject File =
            QJsonDocument::fromJson(Json.Out.toUtf8()).object().value(QStringLiteral("files")).toArray()[0].toObject();
        const QJsonArray Models = File.value(QStringLiteral("models")).toArray();
        QCOMPARE(Models.size(), 4);
        QStringList Figures;
        for (const QJsonValue& Model : Models)
        {
            QVERIFY(Model.toObject().value(QStringLiteral("compiled")).toBool());
            const QJsonObject Figure = Model.toObject().value(QStringLiteral("shaders")).toArray()[0].toObject();
            // QString::number drops trailing zeros, so 12.0 becomes "12" and 2.50 becomes "2.5".
            // The comparison with the table is made on text, so the table has to print its figures
            // in the same form.
            Figures.append(QString::number(Figure.value(QStringLiteral("emulatedCycles")).toDouble()));
        }
        // The table's row is the models' figures, and the first model's are those of the plain report.
        QCOMPARE(Cycles->split(QLatin1Char(' '), Qt::SkipEmptyParts).mid(2), Figures);
        QCOMPARE(Models[0]
                     .toObject()
                     .value(QStringLiteral("shaders"))
                     .toArray()[0]
                     .toObject()
                     .value(QStringLiteral("emulatedCycles")),
                 File.value(QStringLiteral("shaders")).toArray()[0].toObject().value(QStringLiteral("emulatedCycles")));
    }

    void jsonNamesEachInstructionsSourceLine()
    {
        const QString Folder = QFileInfo(Fixture(QStringLiteral("clean.fsh"))).absolutePath();
        const SRun Run = RunCheck({QStringLiteral("--json"), QStringLiteral("clean.fsh")}, Folder);
        QCOMPARE(Run.iExit, 0);
        const QJsonObject Shader = QJsonDocument::fromJson(Run.Out.toUtf8())
                                       .object()
                                       .value(QStringLiteral("files"))
                                       .toArray()[0]
                                       .toObject()
                                       .value(QStringLiteral("shaders"))
                                       .toArray()[0]
                                       .toObject();
        const QJsonArray Instructions = Shader.value(QStringLiteral("instructions")).toArray();
        // Without this check an empty array would skip the loop and its checks.
        QVERIFY(!Instructions.isEmpty());
        const QStringList Disassembly = Shader.value(QStringLiteral("disassembly")).toString().split(QLatin1Char('\n'));
        QSet<int> Lines;
        for (const QJsonValue& Item : Instructions)
        {
            const QJsonObject Instruction = Item.toObject();
            // A missing or non-numeric field reads as 0, which the range check below rejects,
            // since rows count from 1.
            const int iRow = Instruction.value(QStringLiteral("disassemblyLine")).toInt();
            QVERIFY(iRow >= 1 && iRow <= Disassembly.size());
            // Row 1 is element 0 of the split text. A blank row would mean that the numbering has
            // slipped against the listing.
            QVERIFY(!Disassembly[iRow - 1].trimmed().isEmpty());
            // An instruction may come without a source line and is then passed over. Reading it
            // anyway would put 0 into the set and fail the final loop.
            if (Instruction.value(QStringLiteral("sourceLine")).isDouble())
                Lines.insert(Instruction.value(QStringLiteral("sourceLine")).toInt());
        }
        // The texture read and the output line of the fixture, and no line without code.
        QVERIFY2(Lines.contains(7) && Lines.contains(8), qPrintable(Run.Out.left(2000)));
        // Together with the check above, this pins the set to exactly 7 and 8.
        for (const int iLine : Lines)
            QVERIFY2(iLine == 7 || iLine == 8, qPrintable(QString::number(iLine)));
    }

    // Each row gives the line that replaces TwoReads after the baseline is taken, the permitted
    // growth in percent, and the outcome.
    void baselineComparison_data()
    {
        QTest::addColumn<QByteArray>("NewLine");
        QTest::addColumn<QString>("Limit");
        QTest::addColumn<int>("ExpectedExit");
        QTest::addColumn<QString>("ExpectedChange");
        // The expected text stops after "(+1", so what follows the difference is left open.
        QTest::newRow("slower beyond the limit") << QByteArray(ThreeReads) << QStringLiteral("10") << 3
                                                 << QStringLiteral("Non-Dependent Texture Loads: 2 -> 3  (+1");
        // The same change as in the row above but with a limit of 1000 percent: the limit decides
        // the exit status, while the reported difference stays the same.
        QTest::newRow("slower within the limit") << QByteArray(ThreeReads) << QStringLiteral("1000") << 0
                                                 << QStringLiteral("Non-Dependent Texture Loads: 2 -> 3  (+1");
        // With a limit of 0 the smallest growth would fail, but a decrease must not.
        QTest::newRow("faster") << QByteArray(OneRead) << QStringLiteral("0") << 0
                                << QStringLiteral("Non-Dependent Texture Loads: 2 -> 1  (-1");
        // No growth at all does not exceed a limit of 0 either.
        QTest::newRow("same") << QByteArray(TwoReads) << QStringLiteral("0") << 0
                              << QStringLiteral("Non-Dependent Texture Loads: 2 -> 2  (unchanged)");
    }

    void baselineComparison()
    {
        QFETCH(QByteArray, NewLine);
        QFETCH(QString, Limit);
        QFETCH(int, ExpectedExit);
        QFETCH(QString, ExpectedChange);

        // The baseline was written in a folder of its own, naming the shader relative to it; the
        // run names it from elsewhere.
        QTemporaryDir Work;
        QVERIFY(QDir(Work.path()).mkpath(QStringLiteral("ci/shaders")));
        const QString Shaders = Work.filePath(QStringLiteral("ci/shaders"));
        QVERIFY(WriteText(Shaders + QStringLiteral("/light.fsh"), Shader(TwoReads)));
        QVERIFY(WriteText(Shaders + QStringLiteral("/gone.fsh"), Shader(OneRead)));
        // Run inside ci, so the report records the names as shaders/light.fsh and
        // shaders/gone.fsh.
        const SRun Old = RunCheck(
            {QStringLiteral("--json"), QStringLiteral("shaders/light.fsh"), QStringLiteral("shaders/gone.fsh")},
            Work.filePath(QStringLiteral("ci")));
        QCOMPARE(Old.iExit, 0);
        // Standard output is saved as it is, so a --json run must print nothing there besides the
        // report.
        QVERIFY(WriteText(Work.filePath(QStringLiteral("ci/base.json")), Old.Out.toUtf8()));

        // This has to follow the baseline run. Done earlier, both runs would see the same text and
        // no change could show.
        QVERIFY(WriteText(Shaders + QStringLiteral("/light.fsh"), Shader(NewLine.constData())));
        QVERIFY(WriteText(Shaders + QStringLiteral("/new.fsh"), Shader(OneRead)));
        // gone.fsh is still on disk but is not named here, so "removed" means absent from this
        // run's arguments, not deleted. Its counterpart new.fsh is named here but is not in the
        // baseline.
        const SRun New = RunCheck({QStringLiteral("--baseline"), QStringLiteral("ci/base.json"),
                                   QStringLiteral("--fail-on-increase"), Limit, QStringLiteral("--cycles"),
                                   QStringLiteral("ci/shaders/light.fsh"), QStringLiteral("ci/shaders/new.fsh")},
                                  Work.path());
        QCOMPARE(New.iExit, ExpectedExit);
        // The match across folders is what counts: ci/shaders/light.fsh seen from the work folder
        // is shaders/light.fsh seen from the folder of base.json.
        QVERIFY2(New.Out.contains(QStringLiteral("ci/shaders/light.fsh (baseline: shaders/light.fsh)")),
                 qPrintable(New.Out));
        QVERIFY2(New.Out.contains(ExpectedChange), qPrintable(New.Out));
        QVERIFY(New.Out.contains(QStringLiteral("ci/shaders/new.fsh: added")));
        QVERIFY(New.Out.contains(QStringLiteral("shaders/gone.fsh: removed")));
        const bool bSameLine = NewLine == QByteArray(TwoReads);
        QCOMPARE(New.Out.contains(QStringLiteral("    line 7: ")), !bSameLine);
        QVERIFY(!New.Out.contains(QStringLiteral("    line 8: ")));
        // The message goes to standard error exactly when the status is 3, which also holds for
        // growth within the limit: no message there.
        QCOMPARE(New.Err.contains(QStringLiteral("worst-case cycles grew")), ExpectedExit == 3);
    }

    void baselineErrors_data()
    {
        QTest::addColumn<QStringList>("Arguments");
        QTest::addColumn<QByteArray>("Baseline");
        QTest::addColumn<QString>("Message");
        // The empty Baseline means that no file is created, so the name leads nowhere.
        QTest::newRow("missing baseline") << QStringList{QStringLiteral("--baseline"), QStringLiteral("nowhere.json")}
                                          << QByteArray() << QStringLiteral("cannot read the baseline");
        // The text is valid JSON, so it is the missing report content that must be noticed, not a
        // parse error.
        QTest::newRow("not a report") << QStringList{QStringLiteral("--baseline"), QStringLiteral("base.json")}
                                      << QByteArray("{\"x\": 1}") << QStringLiteral("no report written by");
        QTest::newRow("limit without baseline")
            << QStringList{QStringLiteral("--fail-on-increase"), QStringLiteral("5")} << QByteArray()
            << QStringLiteral("needs --baseline");
        // The baseline is given and has a file list, so neither of the errors above can hide the
        // one about the limit.
        QTest::newRow("limit not a number") << QStringList{QStringLiteral("--baseline"), QStringLiteral("base.json"),
                                                           QStringLiteral("--fail-on-increase"), QStringLiteral("lots")}
                                            << QByteArray("{\"files\": []}") << QStringLiteral("needs a percentage");
    }

    void baselineErrors()
    {
        QFETCH(QStringList, Arguments);
        QFETCH(QByteArray, Baseline);
        QFETCH(QString, Message);
        QTemporaryDir Work;
        if (!Baseline.isEmpty())
            QVERIFY(WriteText(Work.filePath(QStringLiteral("base.json")), Baseline));
        // The shader is named by a good fixture, so the failure can come just from the baseline
        // arguments.
        const SRun Run = RunCheck(Arguments + QStringList{Fixture(QStringLiteral("clean.fsh"))}, Work.path());
        // Status 2 keeps wrong usage apart from 1, a failed compile, and 3, growth beyond the
        // limit.
        QCOMPARE(Run.iExit, 2);
        QVERIFY2(Run.Err.contains(Message), qPrintable(Run.Err));
    }

    void helpNamesTheExitCodes()
    {
        const SRun Help = RunCheck({QStringLiteral("--help")}, QDir::currentPath());
        QCOMPARE(Help.iExit, 0);
        // The two leading spaces tie the digits to the list of exit codes, so a stray 3 or 1
        // elsewhere in the help does not satisfy the check.
        for (const char* pText : {"--all-models", "--baseline", "--fail-on-increase", "  3  with --fail-on-increase",
                                  "  1  a file did not compile"})
            QVERIFY2(Help.Out.contains(QLatin1String(pText)), pText);
    }
};

ORV_TEST_GUILESS_MAIN(TestOrvCheckCompare)
#include "tst_orvcheck_compare.moc"
