#pragma once
// CSignalBridge: brings the termination signals (SIGTERM, SIGHUP, SIGINT) into the event loop.
//
// A signal handler may do almost nothing, so the handler only writes the signal's number into a
// pipe; a socket notifier on the pipe's other end reads it on the GUI thread and emits Received,
// where the editor can write its recovery copies and its session and end in order. Only one bridge
// is active at a time (a second one stays inactive); it restores the signals' previous handling
// when it goes.

#include <QList>
#include <QObject>

class QSocketNotifier;

class CSignalBridge : public QObject
{
    Q_OBJECT

public:
    // Catches the given signals from now on. IsActive tells whether that worked.
    explicit CSignalBridge(const QList<int>& Signals, QObject* pParent = nullptr);
    ~CSignalBridge() override;

    bool IsActive() const { return m_pNotifier != nullptr; }

    // The signals of a request to end: SIGTERM, SIGHUP and SIGINT.
    static QList<int> TerminationSignals();

signals:
    // A caught signal, on the thread of the bridge (once per delivery).
    void Received(int iSignal);

private:
    void OnReadable();

    QList<int> m_Signals;
    QSocketNotifier* m_pNotifier = nullptr;
};
