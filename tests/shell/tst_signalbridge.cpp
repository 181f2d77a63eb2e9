// Termination signals reach the event loop as a Qt signal, and the process goes on until it decides
// to end. The signals are raised in this very process.

#include "shell/signalbridge.h"

#include <QSignalSpy>
#include <QTest>

#include <csignal>

class TestSignalBridge : public QObject
{
    Q_OBJECT

private slots:
    void terminationSignalsArriveInTheLoop_data()
    {
        QTest::addColumn<int>("signal");
        QTest::newRow("SIGTERM") << SIGTERM;
        QTest::newRow("SIGHUP") << SIGHUP;
        QTest::newRow("SIGINT") << SIGINT;
    }
    void terminationSignalsArriveInTheLoop()
    {
        QFETCH(int, signal);
        CSignalBridge Bridge(CSignalBridge::TerminationSignals());
        QVERIFY(Bridge.IsActive());
        QSignalSpy Received(&Bridge, &CSignalBridge::Received);
        QCOMPARE(::raise(signal), 0);
        // Nothing happens inside the handler: the signal is seen once the loop runs.
        QCOMPARE(Received.count(), 0);
        QVERIFY(Received.wait(5000));
        QCOMPARE(Received.count(), 1);
        QCOMPARE(Received.at(0).at(0).toInt(), signal);
    }

    void burstsAreEachReported()
    {
        CSignalBridge Bridge({SIGTERM, SIGHUP});
        QSignalSpy Received(&Bridge, &CSignalBridge::Received);
        ::raise(SIGTERM);
        ::raise(SIGHUP);
        ::raise(SIGTERM);
        QTRY_COMPARE(Received.count(), 3);
        QCOMPARE(Received.at(1).at(0).toInt(), SIGHUP);
    }

    void previousHandlingComesBack()
    {
        struct sigaction Ignore = {};
        Ignore.sa_handler = SIG_IGN;
        sigemptyset(&Ignore.sa_mask);
        QCOMPARE(::sigaction(SIGHUP, &Ignore, nullptr), 0);
        {
            CSignalBridge Bridge({SIGHUP});
            struct sigaction Current = {};
            ::sigaction(SIGHUP, nullptr, &Current);
            QVERIFY(Current.sa_handler != SIG_IGN);
        }
        struct sigaction After = {};
        ::sigaction(SIGHUP, nullptr, &After);
        QVERIFY(After.sa_handler == SIG_IGN);
        // A second bridge may follow the first.
        CSignalBridge Again({SIGHUP});
        QVERIFY(Again.IsActive());
        QSignalSpy Received(&Again, &CSignalBridge::Received);
        ::raise(SIGHUP);
        QVERIFY(Received.wait(5000));
    }
};

QTEST_GUILESS_MAIN(TestSignalBridge)
#include "tst_signalbridge.moc"
