/*
 * Checks the table of user-interface texts through its lookup functions, by index. Sampled entries
 * are compared as QString and as UTF-8, then a loop over the whole table looks for gaps, and last
 * come indices past the end. Nothing is shared between the tests.
 */
#include "app/uistring.h"

#include <QTest>

class TestUIString : public QObject
{
    Q_OBJECT

private slots:
    // Indices are streamed with a "u" suffix because the column is declared as uint and the types
    // must match.
    void entries_data()
    {
        QTest::addColumn<uint>("index");
        QTest::addColumn<QString>("text");
        QTest::newRow("first") << 0u << "Tarn ASM";
        QTest::newRow("status bar column") << 4u << "Col";
        QTest::newRow("repeated compile text") << 8u << "Compile";
        QTest::newRow("modified document") << 14u << "The document has been modified.";
        QTest::newRow("editor colours") << 15u << "Editor Colours";
        QTest::newRow("perfsim option") << 18u << "Enable performance simulation (-perfsim)";
        QTest::newRow("invalid command line") << 21u << "Invalid commandline";
        QTest::newRow("status bar line") << 23u << "Line";
        QTest::newRow("two-line warning")
            << 42u << "The document has unsaved changes.\nCompilation output will not reflect the current document.";
        QTest::newRow("last") << 43u << "Do you want to save your changes?";
    }
    void entries()
    {
        QFETCH(uint, index);
        QFETCH(QString, text);
        QCOMPARE(GetUIString(index), text);
        QCOMPARE(GetUIStringUTF8(index), text.toUtf8());
    }

    void tableHasFortyFourEnglishEntries()
    {
        QCOMPARE(UIStringCount, 44u);
        QCOMPARE(GetUILanguageName(), QStringLiteral("English"));
        // Runs from 0 to 43. The failing index is passed as the message, since the loop would
        // otherwise not tell which entry was empty.
        for (uint i = 0; i < UIStringCount; ++i)
        {
            QVERIFY2(!GetUIString(i).isEmpty(), qPrintable(QString::number(i)));
            // Lookups return the one stored entry, not a fresh copy per call.
            QCOMPARE(&GetUIString(i), &GetUIString(i));
        }
    }

    void indexOutsideTableIsEmpty()
    {
        // ignoreMessage() also demands the warning: the test fails if it never comes. 44 is the
        // first index past the end, and 0xFFFFFFFF is the largest uint, printed as 4294967295.
        QTest::ignoreMessage(QtWarningMsg, "no user-interface text with index 44");
        QVERIFY(GetUIString(44).isEmpty());
        QTest::ignoreMessage(QtWarningMsg, "no user-interface text with index 4294967295");
        QVERIFY(GetUIStringUTF8(0xFFFFFFFFu).isEmpty());
    }
};

QTEST_APPLESS_MAIN(TestUIString)
#include "tst_uistring.moc"
