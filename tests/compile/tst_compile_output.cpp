// The readers of compiler output: the log text after a marker with moved line numbers, the profile
// file's per-line cycles and the performance estimate.

#include <QTest>

#include "compile/compileroutput.h"

namespace
{
CORVTArray<int> ToArray(const QList<int>& List)
{
    CORVTArray<int> Array;
    for (int iValue : List)
        Array.Append(iValue);
    return Array;
}

QList<int> ToList(const CORVTArray<int>& Array)
{
    QList<int> List;
    for (uint32_t i = 0; i < Array.size(); ++i)
        List.append(Array[i]);
    return List;
}
} // namespace

class TestCompileOutput : public QObject
{
    Q_OBJECT

private slots:
    void textAfterMarker_data()
    {
        QTest::addColumn<QByteArray>("Output");
        QTest::addColumn<QByteArray>("Marker");
        QTest::addColumn<int>("Offset");
        QTest::addColumn<QByteArray>("Expected");
        QTest::newRow("success, no offset")
            << QByteArray("Success.\nWARNING: 0:3: 'x' : unused\n") << QByteArray("Success.\n") << 0
            << QByteArray("WARNING: 0:3: 'x' : unused\n");
        QTest::newRow("every diagnostic moved")
            << QByteArray("Compile failed.\nERROR: 0:3: a\nERROR: 0:10: b\nWARNING: 1:2: c\n")
            << QByteArray("Compile failed.\n") << 40
            << QByteArray("ERROR: 0:43: a\nERROR: 0:50: b\nWARNING: 1:42: c\n");
        QTest::newRow("text before the marker is left out")
            << QByteArray("ERROR: 0:1: early\nCompile failed.\nERROR: 0:2: late\n") << QByteArray("Compile failed.\n")
            << 5 << QByteArray("ERROR: 0:7: late\n");
        QTest::newRow("first marker counts") << QByteArray("Success.\none\nSuccess.\ntwo\n") << QByteArray("Success.\n")
                                             << 0 << QByteArray("one\nSuccess.\ntwo\n");
        QTest::newRow("no marker") << QByteArray("ERROR: 0:1: x\n") << QByteArray("Success.\n") << 3 << QByteArray();
        QTest::newRow("failed marker without its line feed")
            << QByteArray("ERROR: 0:1: x\nCompile failed.") << QByteArray("Compile failed.\n") << 0 << QByteArray();
        QTest::newRow("huge line number kept without an offset")
            << QByteArray("Success.\nERROR: 0:99999999999999999999: x\n") << QByteArray("Success.\n") << 0
            << QByteArray("ERROR: 0:99999999999999999999: x\n");
        QTest::newRow("huge line number saturates with an offset")
            << QByteArray("Success.\nERROR: 0:99999999999999999999: x\n") << QByteArray("Success.\n") << 1
            << QByteArray("ERROR: 0:2147483648: x\n");
        QTest::newRow("8-bit text passes unchanged")
            << QByteArray("Success.\nWARNING: 0:1: \xe9t\xe9\n") << QByteArray("Success.\n") << 10
            << QByteArray("WARNING: 0:11: \xe9t\xe9\n");
        QTest::newRow("lower-case words are not diagnostics")
            << QByteArray("Success.\nerror: 0:1: x\n") << QByteArray("Success.\n") << 10
            << QByteArray("error: 0:1: x\n");
    }
    void textAfterMarker()
    {
        QFETCH(QByteArray, Output);
        QFETCH(QByteArray, Marker);
        QFETCH(int, Offset);
        QFETCH(QByteArray, Expected);
        const CORVTString Text = CompilerTextAfterMarker(CORVTString(Output.constData(), uint32_t(Output.size())),
                                                         Marker.constData(), Offset);
        QCOMPARE(QByteArray(Text.c_str(), int(Text.size())), Expected);
    }

    void profileText_data()
    {
        QTest::addColumn<QString>("Text");
        QTest::addColumn<int>("Offset");
        QTest::addColumn<int>("DocumentLines");
        QTest::addColumn<QList<int>>("Before");
        QTest::addColumn<QList<int>>("After");
        QTest::addColumn<int>("Total");
        QTest::addColumn<int>("Pell");
        QTest::newRow("first count of a line wins")
            << "line: 5, count: 11\nline: 3, count: 7\nline: 5, count: 99\nPell generated instructions = 30\n"
            << 0 << 10 << QList<int>{} << QList<int>{-1, -1, 7, -1, 11} << 18 << 30;
        QTest::newRow("moved by the offset") << "line: 1, count: 2\n"
                                             << 40 << 100 << QList<int>{} << (QList<int>(40, -1) << 2) << 2 << -1;
        QTest::newRow("line 0 and lines past the document ignored")
            << "line: 0, count: 4\nline: 2, count: 6\nline: 11, count: 8\nline: 4294967296, count: 1\n"
            << 0 << 10 << QList<int>{} << QList<int>{-1, 6} << 6 << -1;
        QTest::newRow("earlier shaders' entries are kept")
            << "line: 2, count: 9\nline: 1, count: 3\n"
            << 0 << 10 << QList<int>{-1, 5} << QList<int>{3, 5} << 3 << -1;
        QTest::newRow("nothing to read") << "no entries here\n" << 0 << 10 << QList<int>{} << QList<int>{} << 0 << -1;
    }
    void profileText()
    {
        QFETCH(QString, Text);
        QFETCH(int, Offset);
        QFETCH(int, DocumentLines);
        QFETCH(QList<int>, Before);
        QFETCH(QList<int>, After);
        QFETCH(int, Total);
        QFETCH(int, Pell);
        CORVTArray<int> Cycles = ToArray(Before);
        int iPell = 12345;
        QCOMPARE(ParseProfileText(Text, Offset, DocumentLines, Cycles, iPell), Total);
        QCOMPARE(ToList(Cycles), After);
        QCOMPARE(iPell, Pell);
    }

    void performanceEstimate_data()
    {
        QTest::addColumn<QString>("Output");
        QTest::addColumn<float>("Cycles");
        QTest::addColumn<float>("Worst");
        QTest::addColumn<int>("Registers");
        QTest::addColumn<int>("Attributes");
        QTest::addColumn<int>("TextureReads");
        QTest::newRow("single count")
            << "Performance estimate\nCycle count:                12\nTemporary registers used:   3\n"
               "Primary attributes used:    2\nNon-dependent texture reads:1\n"
            << 12.0f << -1.0f << 3 << 2 << 1;
        QTest::newRow("average and worst") << "Average cycle count:        4\nWorst   cycle count:        17\n"
                                           << 4.0f << 17.0f << -1 << -1 << -1;
        QTest::newRow("a single count hides the worst case")
            << "Cycle count:                7\nWorst   cycle count:        9\n"
            << 7.0f << -1.0f << -1 << -1 << -1;
        QTest::newRow("other spacing is not read") << "Cycle count: 7\nTemporary registers used: 3\n"
                                                   << -1.0f << -1.0f << -1 << -1 << -1;
    }
    void performanceEstimate()
    {
        QFETCH(QString, Output);
        QFETCH(float, Cycles);
        QFETCH(float, Worst);
        QFETCH(int, Registers);
        QFETCH(int, Attributes);
        QFETCH(int, TextureReads);
        SCompileResult::SProfile Profile;
        ParsePerformanceEstimate(Output, Profile);
        QCOMPARE(Profile.EmulatedCycles, Cycles);
        QCOMPARE(Profile.EmulatedCyclesWorst, Worst);
        QCOMPARE(Profile.TemporaryRegisters, Registers);
        QCOMPARE(Profile.PrimaryAttributes, Attributes);
        QCOMPARE(Profile.NonDependentTextureReads, TextureReads);
        QCOMPARE(Profile.PerLineCycleTotal, -1);
    }
};

QTEST_APPLESS_MAIN(TestCompileOutput)
#include "tst_compile_output.moc"
