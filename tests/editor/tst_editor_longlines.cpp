// Finding lines too long to show and breaking them into a display copy, on the bytes of a file.

#include <QTest>

#include "editor/longlines.h"

namespace
{
// The file's lines as the editor reads them (LF, CR and CR LF all end a line).
QList<QByteArray> Lines(const QByteArray& Bytes)
{
    QByteArray Normal = Bytes;
    Normal.replace("\r\n", "\n");
    Normal.replace('\r', '\n');
    return Normal.split('\n');
}
} // namespace

class TestLongLines : public QObject
{
    Q_OBJECT

private slots:
    void longestLine_data()
    {
        QTest::addColumn<QByteArray>("bytes");
        QTest::addColumn<qsizetype>("longest");
        QTest::newRow("empty") << QByteArray() << qsizetype(0);
        QTest::newRow("no line end") << QByteArray("abcd") << qsizetype(4);
        QTest::newRow("second line") << QByteArray("ab\nabcdef\nabc\n") << qsizetype(6);
        QTest::newRow("CR LF and lone CR end lines") << QByteArray("abc\r\nabcde\rab") << qsizetype(5);
        // "é" is two bytes in UTF-8 but one character.
        QTest::newRow("UTF-8 counts characters") << QByteArray("\xc3\xa9\xc3\xa9\xc3\xa9\nab") << qsizetype(3);
    }
    void longestLine()
    {
        QFETCH(QByteArray, bytes);
        QFETCH(qsizetype, longest);
        QCOMPARE(LongLines::LongestLine(bytes), longest);
    }

    void shortLinesNeedNoCopy()
    {
        LongLines::SDisplayCopy Copy;
        Copy.iBrokenLines = -1;
        QVERIFY(!LongLines::MakeDisplayCopy(QByteArray(20, 'x') + "\nshort\n", Copy, 20, 8));
        QCOMPARE(Copy.iBrokenLines, -1); // left alone
    }

    void breaksOnlyTheLongLines_data()
    {
        QTest::addColumn<QByteArray>("bytes");
        QTest::addColumn<int>("broken");
        const QByteArray Long(95, 'a');
        QTest::newRow("second line long") << "first\n" + Long + "\nlast\n" << 1;
        QTest::newRow("CR LF kept") << "first\r\n" + Long + "\r\n" + Long + "\r\n" << 2;
        QTest::newRow("last line without end") << "x\n" + Long << 1;
        QTest::newRow("only line") << Long << 1;
        QByteArray Utf8;
        for (int i = 0; i < 40; ++i)
            Utf8 += "\xe2\x82\xac"; // "€", three bytes
        QTest::newRow("multi-byte characters") << "a\n" + Utf8 + "\n" << 1;
        QByteArray Code;
        while (Code.size() < 200)
            Code += "x = y + 1; ";
        QTest::newRow("code with blanks") << Code << 1;
    }
    void breaksOnlyTheLongLines()
    {
        QFETCH(QByteArray, bytes);
        QFETCH(int, broken);
        constexpr qsizetype Limit = 30;
        constexpr qsizetype Width = 16;
        LongLines::SDisplayCopy Copy;
        QVERIFY(LongLines::MakeDisplayCopy(bytes, Copy, Limit, Width));
        QCOMPARE(Copy.iBrokenLines, broken);
        QCOMPARE(Copy.iLongest, LongLines::LongestLine(bytes));

        // Nothing but line feeds was added: taking them out gives the file again, line for line.
        const QList<QByteArray> Original = Lines(bytes);
        const QList<QByteArray> Shown = Lines(Copy.Bytes);
        qsizetype iShown = 0;
        for (const QByteArray& Line : Original)
        {
            if (LongLines::LongestLine(Line) <= Limit)
            {
                QCOMPARE(Shown.value(iShown++), Line);
                continue;
            }
            QByteArray Joined;
            while (Joined.size() < Line.size() && iShown < Shown.size())
            {
                const QByteArray& Piece = Shown[iShown++];
                QVERIFY2(LongLines::LongestLine(Piece) <= Width, Piece.constData());
                QVERIFY(!Piece.isEmpty());
                // A piece never starts inside a UTF-8 character.
                QVERIFY((static_cast<unsigned char>(Piece.at(0)) & 0xC0) != 0x80);
                Joined += Piece;
            }
            QCOMPARE(Joined, Line);
        }
        QCOMPARE(iShown, Shown.size());
        QCOMPARE(Copy.Bytes.contains("\r\n"), bytes.contains("\r\n"));
    }

    void prefersABreakAfterABlank()
    {
        LongLines::SDisplayCopy Copy;
        QVERIFY(LongLines::MakeDisplayCopy("aaaaaaaaaaaa bbbbbbbbbbbbbbbbbbbbbbbbbbbbbb", Copy, 20, 16));
        QVERIFY(Copy.Bytes.startsWith("aaaaaaaaaaaa \n"));
    }

    void tenMegabyteLine()
    {
        // The size the editor must stay responsive with: broken into pieces of the display width.
        const QByteArray Bytes = "// first\n" + QByteArray(10 * 1024 * 1024, 'x') + "\n// last\n";
        LongLines::SDisplayCopy Copy;
        QVERIFY(LongLines::MakeDisplayCopy(Bytes, Copy));
        QCOMPARE(Copy.iBrokenLines, 1);
        QCOMPARE(LongLines::LongestLine(Copy.Bytes), LongLines::DisplayWidth);
        QVERIFY(Copy.Bytes.startsWith("// first\nxxx"));
        QVERIFY(Copy.Bytes.endsWith("xxx\n// last\n"));
        QCOMPARE(Copy.Bytes.size() - Bytes.size(), 10 * 1024 * 1024 / LongLines::DisplayWidth);
    }
};

QTEST_APPLESS_MAIN(TestLongLines)
#include "tst_editor_longlines.moc"
