// Which line of the reference text each line of the newer text is, and the store that keeps each
// document's reference compile and its pinned baseline (also across a restart of the editor).

#include <QDir>
#include <QFile>
#include <QTemporaryDir>
#include <QTest>

#include "compile/baseline.h"
#include "compile/linediff.h"
#include "privatehome.h"

namespace
{
// The bar stands for a line break, so a whole text fits in one table row. Empty parts are kept:
// "a||b" is three lines, and an empty literal is one empty line. A text without lines is therefore
// written as QStringList() in the table.
QStringList Lines(const char* pText)
{
    return QString::fromLatin1(pText).split(QLatin1Char('|'), Qt::KeepEmptyParts);
}

// A braced list cannot be streamed into a table row with <<, so this gives it the type of the
// "Expected" column.
QList<int> Ints(std::initializer_list<int> Values)
{
    return QList<int>(Values);
}

// EmulatedCycles gets half the worst figure, so the two never agree by accident: a worst of 20 is
// stored next to 10, and a test that reads back 20 has read the right field.
SCompileResult Result(const CORVTHash& PanelID, unsigned int uiKey, std::initializer_list<int> Cycles, float fWorst)
{
    SCompileResult Made;
    Made.PanelID = PanelID;
    Made.CompileKey = uiKey;
    for (const int iCycles : Cycles)
        Made.LineCycles.Append(iCycles);
    SCompileResult::SProfile Profile;
    Profile.Name = CORVTString("Fragment");
    Profile.EmulatedCycles = fWorst / 2;
    Profile.EmulatedCyclesWorst = fWorst;
    Profile.TemporaryRegisters = 3;
    Made.Profiles.Append(Profile);
    return Made;
}
} // namespace

// QTest runs a slot with a _data partner once per row. The store tests each open CCompileBaselines
// on a file in their own temporary folder, so no pin of one test reaches another.
class TestLineDiff : public QObject
{
    Q_OBJECT

private slots:
    // "Expected" has one entry for each new line: the index, from 0, of its old line, or -1 for a
    // line without a partner. Deleted old lines show only as a gap in the numbers.
    void matchesLines_data()
    {
        QTest::addColumn<QStringList>("Old");
        QTest::addColumn<QStringList>("New");
        QTest::addColumn<QList<int>>("Expected");

        QTest::newRow("same") << Lines("a|b|c") << Lines("a|b|c") << Ints({0, 1, 2});
        QTest::newRow("line inserted above") << Lines("a|b|c") << Lines("x|a|b|c") << Ints({-1, 0, 1, 2});
        QTest::newRow("line inserted in the middle") << Lines("a|b|c") << Lines("a|x|b|c") << Ints({0, -1, 1, 2});
        QTest::newRow("line appended") << Lines("a|b") << Lines("a|b|x") << Ints({0, 1, -1});
        QTest::newRow("line deleted") << Lines("a|b|c") << Lines("a|c") << Ints({0, 2});
        // Between the partners a and c one old line faces one new line, so B counts as the edited
        // b and gets 1.
        QTest::newRow("line edited in place") << Lines("a|b|c") << Lines("a|B|c") << Ints({0, 1, 2});
        QTest::newRow("two lines edited in place") << Lines("a|b|c|d") << Lines("a|B|C|d") << Ints({0, 1, 2, 3});
        // Here one old line faces two new ones. With unequal counts there is no telling which is
        // the edited line, so both get -1.
        QTest::newRow("one line replaced by two") << Lines("a|b|c") << Lines("a|x|y|c") << Ints({0, -1, -1, 2});
        QTest::newRow("edited and inserted above") << Lines("a|b|c|d") << Lines("n|a|b|C|d") << Ints({-1, 0, 1, 2, 3});
        // Partners keep their order in both texts. The run b, c, d is the longest that does, so
        // the moved a is taken as new.
        QTest::newRow("moved line") << Lines("a|b|c|d") << Lines("b|c|d|a") << Ints({1, 2, 3, -1});
        QTest::newRow("repeated lines") << Lines("}|}|x|}") << Lines("}|x|}|}") << Ints({0, 2, -1, 3});
        QTest::newRow("all new") << Lines("a|b") << Lines("x|y|z") << Ints({-1, -1, -1});
        QTest::newRow("from nothing") << QStringList() << Lines("a|b") << Ints({-1, -1});
        QTest::newRow("to nothing") << Lines("a|b") << QStringList() << QList<int>();
    }

    void matchesLines()
    {
        QFETCH(QStringList, Old);
        QFETCH(QStringList, New);
        QFETCH(QList<int>, Expected);
        QCOMPARE(MatchLines(Old, New), Expected);
    }

    void matchesALongTextWithScatteredEdits()
    {
        // Many lines, a few edits far apart: every untouched line keeps its partner.
        QStringList Old;
        for (int i = 0; i < 20000; ++i)
            Old.append(QStringLiteral("float v%1 = %2;").arg(i).arg(i % 7));
        QStringList New = Old;
        New.insert(100, QStringLiteral("// new"));
        New.removeAt(10001); // old line 10000
        New[15000] = QStringLiteral("changed");
        const QList<int> Matches = MatchLines(Old, New);
        QCOMPARE(Matches.size(), New.size());
        QCOMPARE(Matches[99], 99);
        QCOMPARE(Matches[100], -1);
        QCOMPARE(Matches[101], 100);
        QCOMPARE(Matches[10000], 9999);
        QCOMPARE(Matches[10001], 10001);
        QCOMPARE(Matches[15000], 15000); // edited in place
        QCOMPARE(Matches.last(), 19999);
    }

    // Reference() gives the compile before the newest delivered one. ReferenceFor() answers for a
    // given result, whether or not that has been delivered yet.
    void referenceIsThePreviousSuccessfulCompile()
    {
        QTemporaryDir Folder;
        CCompileBaselines Store(Folder.filePath(QStringLiteral("baselines.json")));
        const CORVTHash Panel(7);
        QCOMPARE(Store.Reference(Panel), nullptr);
        const SCompileResult First = Result(Panel, 1, {4, -1}, 10);
        QCOMPARE(Store.ReferenceFor(First), nullptr);
        Store.Deliver(Panel, QStringLiteral("a\nb"), First);
        // A single delivery has nothing before it to compare with, so there is still no reference.
        QCOMPARE(Store.Reference(Panel), nullptr);

        // A result not yet delivered already has the newest one as its reference.
        const SCompileResult Second = Result(Panel, 2, {5, -1}, 12);
        QVERIFY(Store.ReferenceFor(Second));
        QCOMPARE(Store.ReferenceFor(Second)->CompileKey, 1u);
        Store.Deliver(Panel, QStringLiteral("a2\nb"), Second);
        QCOMPARE(Store.Reference(Panel)->Text, QStringLiteral("a\nb"));
        // Once delivered, the second result must not become its own reference: it still finds key
        // 1.
        QCOMPARE(Store.ReferenceFor(Second)->CompileKey, 1u);

        // A failed compile is no reference and shows no change.
        SCompileResult Failed = Result(Panel, 3, {}, -1);
        Failed.Status = eCompileFailed;
        Failed.Profiles = {};
        Store.Deliver(Panel, QStringLiteral("broken"), Failed);
        QCOMPARE(Store.ReferenceFor(Failed), nullptr);
        // The failed delivery does not move the store on either. Had it counted, key 2 would be
        // the reference now.
        QCOMPARE(Store.Reference(Panel)->Result.CompileKey, 1u);

        Store.Forget(Panel);
        QCOMPARE(Store.KeptPanelCount(), 0);
    }

    void pinnedBaselineSurvivesARestart()
    {
        QTemporaryDir Folder;
        // The subfolder does not exist in the fresh temporary folder, so pinning also has to
        // create it.
        const QString File = Folder.filePath(QStringLiteral("Quennel/baselines.json"));
        const QString Document = Folder.filePath(QStringLiteral("light.fsh"));
        const CORVTHash Panel(11);
        {
            CCompileBaselines Store(File);
            QString Error;
            QVERIFY(!Store.Pin(Panel, Document, Error)); // nothing compiled yet
            QVERIFY(!Error.isEmpty());
            Store.Deliver(Panel, QStringLiteral("one\ntwo"), Result(Panel, 1, {3, 8}, 20));
            QVERIFY2(Store.Pin(Panel, Document, Error), qPrintable(Error));
            Store.Deliver(Panel, QStringLiteral("one\ntwo\nthree"), Result(Panel, 2, {3, 9, 1}, 24));
            Store.Deliver(Panel, QStringLiteral("one\ntwo!"), Result(Panel, 3, {2, 9}, 22));
            QVERIFY(Store.IsPinned(Panel));
            // The pin holds the compile that was newest when it was set, key 1. Without it the two
            // later deliveries would have moved the reference to the three-line text of key 2.
            QCOMPARE(Store.Reference(Panel)->Text, QStringLiteral("one\ntwo"));
            // Another document pinned into the same file keeps the first one's entry.
            Store.Deliver(CORVTHash(12), QStringLiteral("x"), Result(CORVTHash(12), 4, {1}, 2));
            QVERIFY(Store.Pin(CORVTHash(12), Folder.filePath(QStringLiteral("other.fsh")), Error));
        }
        // The next editor start opens the same file under a new panel.
        CCompileBaselines Restarted(File);
        const CORVTHash NewPanel(99);
        // The entry is found by the document's path, as the panel had ID 11 when it was pinned and
        // has 99 now.
        QVERIFY(Restarted.Restore(NewPanel, Document));
        QVERIFY(Restarted.IsPinned(NewPanel));
        const SCompileReference* pBaseline = Restarted.Reference(NewPanel);
        QVERIFY(pBaseline);
        QCOMPARE(pBaseline->Text, QStringLiteral("one\ntwo"));
        QCOMPARE(pBaseline->Result.LineCycles.size(), 2u);
        QCOMPARE(pBaseline->Result.LineCycles[1], 8);
        QCOMPARE(pBaseline->Result.Profiles.size(), 1u);
        QCOMPARE(pBaseline->Result.Profiles[0].EmulatedCyclesWorst, 20.0f);
        QCOMPARE(QString::fromLatin1(pBaseline->Result.Profiles[0].Name.c_str()), QStringLiteral("Fragment"));
        QVERIFY(!Restarted.Restore(CORVTHash(100), Folder.filePath(QStringLiteral("unpinned.fsh"))));

        // Unpinning removes it from the file, and only it.
        QString Error;
        QVERIFY(Restarted.Unpin(NewPanel, Document, Error));
        QVERIFY(!Restarted.IsPinned(NewPanel));
        // A third store reads the file afresh, so the checks show what Unpin wrote and not what
        // the second store remembers.
        CCompileBaselines Again(File);
        QVERIFY(!Again.Restore(CORVTHash(1), Document));
        QVERIFY(Again.Restore(CORVTHash(2), Folder.filePath(QStringLiteral("other.fsh"))));
    }

    // Pinning must not overwrite a file it cannot parse, since that would lose the entries of
    // other documents. It reports the failure but keeps the pin in memory.
    void damagedBaselinesFileIsLeftAlone()
    {
        QTemporaryDir Folder;
        const QString File = Folder.filePath(QStringLiteral("baselines.json"));
        QFile Damaged(File);
        QVERIFY(Damaged.open(QIODevice::WriteOnly));
        Damaged.write("{ not json");
        // Closing writes the buffered bytes out before the store looks at the file.
        Damaged.close();
        CCompileBaselines Store(File);
        const CORVTHash Panel(5);
        Store.Deliver(Panel, QStringLiteral("a"), Result(Panel, 1, {1}, 2));
        QString Error;
        QVERIFY(!Store.Pin(Panel, Folder.filePath(QStringLiteral("a.fsh")), Error));
        QVERIFY(Error.contains(QStringLiteral("could not be read")));
        QVERIFY(Store.IsPinned(Panel)); // still the reference for this session
        QVERIFY(Damaged.open(QIODevice::ReadOnly));
        QCOMPARE(Damaged.readAll(), QByteArray("{ not json"));
    }

    void changeTexts_data()
    {
        QTest::addColumn<double>("New");
        QTest::addColumn<double>("Old");
        QTest::addColumn<QString>("Expected");
        QTest::newRow("dearer") << 23.0 << 20.0 << QStringLiteral("+3");
        QTest::newRow("cheaper") << 18.0 << 20.0 << QStringLiteral("-2");
        QTest::newRow("fraction") << 12.5 << 12.0 << QStringLiteral("+0.5");
        QTest::newRow("same") << 20.0 << 20.0 << QString();
        // A negative figure means "not reported". Plain subtraction would show a change of -21
        // here, so the text has to stay empty.
        QTest::newRow("not reported now") << -1.0 << 20.0 << QString();
        QTest::newRow("not reported before") << 20.0 << -1.0 << QString();
    }

    void changeTexts()
    {
        QFETCH(double, New);
        QFETCH(double, Old);
        QFETCH(QString, Expected);
        QCOMPARE(FigureChangeText(New, Old), Expected);
    }
};

ORV_TEST_GUILESS_MAIN(TestLineDiff)
#include "tst_editor_linediff.moc"
