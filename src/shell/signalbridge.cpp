/*
 * Carries Unix signals into the Qt event loop through a pipe. The handler writes the signal number
 * as one byte, the notifier wakes the loop, and OnReadable emits Received for each byte, so
 * receivers run as ordinary code and not inside a handler. The pipe and the previous actions are
 * globals because a signal handler gets no object, which limits the process to one working bridge
 * at a time.
 */
#include "shell/signalbridge.h"

#include <QLoggingCategory>
#include <QSocketNotifier>

#include <cerrno>
#include <csignal>
#include <cstring>
#include <map>

#include <fcntl.h>
#include <unistd.h>

Q_LOGGING_CATEGORY(lcSignals, "orv.shell.signals", QtWarningMsg)

namespace
{

// The pipe of the one bridge: [0] is read by the notifier, [1] written by the handler.
int g_Pipe[2] = {-1, -1};
std::map<int, struct sigaction> g_Previous;

extern "C" void OnSignal(int iSignal)
{
    // write can change errno, and the interrupted code may be about to read its own.
    const int iSavedErrno = errno;
    const unsigned char Byte = static_cast<unsigned char>(iSignal);
    // A full pipe means the loop has a signal to handle already; losing this one changes nothing.
    if (g_Pipe[1] >= 0 && ::write(g_Pipe[1], &Byte, 1) < 0)
    {
    }
    errno = iSavedErrno;
}

} // namespace

QList<int> CSignalBridge::TerminationSignals()
{
    return {SIGTERM, SIGHUP, SIGINT};
}

CSignalBridge::CSignalBridge(const QList<int>& Signals, QObject* pParent) : QObject(pParent)
{
    if (g_Pipe[0] >= 0)
    {
        qCWarning(lcSignals) << "the signals are caught by another bridge already";
        return;
    }
    // Non-blocking at both ends: the handler cannot hang on a full pipe, and the loop in
    // OnReadable ends once the pipe is empty.
    if (::pipe2(g_Pipe, O_CLOEXEC | O_NONBLOCK) != 0)
    {
        qCWarning(lcSignals) << "no pipe for signals:" << std::strerror(errno);
        g_Pipe[0] = g_Pipe[1] = -1;
        return;
    }
    m_pNotifier = new QSocketNotifier(g_Pipe[0], QSocketNotifier::Read, this);
    connect(m_pNotifier, &QSocketNotifier::activated, this, &CSignalBridge::OnReadable);

    for (int iSignal : Signals)
    {
        struct sigaction Action = {};
        Action.sa_handler = OnSignal;
        sigemptyset(&Action.sa_mask);
        // Interrupted reads and waits go on; the loop picks the signal up from the pipe.
        Action.sa_flags = SA_RESTART;
        struct sigaction Previous = {};
        if (::sigaction(iSignal, &Action, &Previous) != 0)
        {
            qCWarning(lcSignals) << "cannot catch signal" << iSignal << ":" << std::strerror(errno);
            continue;
        }
        g_Previous[iSignal] = Previous;
        m_Signals << iSignal;
    }
}

CSignalBridge::~CSignalBridge()
{
    // A bridge that got no pipe must not undo the one that is working.
    if (!m_pNotifier)
        return;
    // Handlers go back before the pipe closes, so none writes to a closed descriptor.
    for (int iSignal : std::as_const(m_Signals))
    {
        const auto Found = g_Previous.find(iSignal);
        if (Found != g_Previous.end())
            ::sigaction(iSignal, &Found->second, nullptr);
    }
    g_Previous.clear();
    delete m_pNotifier;
    m_pNotifier = nullptr;
    for (int& iEnd : g_Pipe)
    {
        if (iEnd >= 0)
            ::close(iEnd);
        iEnd = -1;
    }
}

void CSignalBridge::OnReadable()
{
    unsigned char Bytes[64];
    for (;;)
    {
        const ssize_t iRead = ::read(g_Pipe[0], Bytes, sizeof Bytes);
        if (iRead <= 0)
            break;
        for (ssize_t i = 0; i < iRead; ++i)
        {
            qCInfo(lcSignals) << "signal" << int(Bytes[i]) << "received";
            emit Received(int(Bytes[i]));
        }
    }
}
