#pragma once
// Start-up probe for the start-up benchmark. When the environment variable ORV_STARTUP_PROBE holds
// the number of an open file descriptor, Mark writes "<name> <steady clock in ns>\n" to it, and
// WatchFirstPaint writes "expose <ns>" when the given top-level window is first asked to draw
// itself and "painted <ns>" once that first frame has been drawn and flushed, then closes the
// descriptor and ends the event loop. Without the variable (or
// with anything but a descriptor number) every call does nothing.

#include <QCoreApplication>
#include <QEvent>
#include <QTimer>
#include <QWidget>
#include <QWindow>

#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <fcntl.h>
#include <unistd.h>

namespace OrvStartupProbe
{

// The descriptor, or -1 when there is none or it has been closed.
inline int& Descriptor()
{
    static int iDescriptor = [] {
        const char* pValue = std::getenv("ORV_STARTUP_PROBE");
        if (!pValue || !*pValue)
            return -1;
        char* pEnd = nullptr;
        const long lValue = std::strtol(pValue, &pEnd, 10);
        if (*pEnd != '\0' || lValue < 3 || lValue > 1024 || fcntl(int(lValue), F_GETFD) < 0)
            return -1;
        // Programs the editor starts do not inherit it.
        fcntl(int(lValue), F_SETFD, FD_CLOEXEC);
        return int(lValue);
    }();
    return iDescriptor;
}

inline void Mark(const char* pName)
{
    const int iDescriptor = Descriptor();
    if (iDescriptor < 0)
        return;
    const long long llNow =
        std::chrono::duration_cast<std::chrono::nanoseconds>(std::chrono::steady_clock::now().time_since_epoch())
            .count();
    char Line[96];
    const int iLength = std::snprintf(Line, sizeof Line, "%s %lld\n", pName, llNow);
    if (iLength > 0 && iLength < int(sizeof Line) && write(iDescriptor, Line, size_t(iLength)) < 0)
        return;
}

// Paint events reach the widget while its window handles an expose or update request; the frame is
// on screen when that handling returns, so the window's event is handled here and then marked.
class CFirstPaintWatcher : public QObject
{
public:
    explicit CFirstPaintWatcher(QWidget* pWidget) : QObject(pWidget), m_pWidget(pWidget)
    {
        pWidget->installEventFilter(this);
        pWidget->windowHandle()->installEventFilter(this);
    }

protected:
    bool eventFilter(QObject* pWatched, QEvent* pEvent) override
    {
        if (pWatched == m_pWidget)
        {
            if (pEvent->type() == QEvent::Paint)
                m_bPainted = true;
            return false;
        }
        if (m_bDone || (pEvent->type() != QEvent::Expose && pEvent->type() != QEvent::UpdateRequest))
            return false;
        if (!m_bAsked)
        {
            m_bAsked = true;
            Mark("expose");
        }
        static_cast<QObject*>(pWatched)->event(pEvent);
        if (m_bPainted)
        {
            m_bDone = true;
            Mark("painted");
            close(Descriptor());
            Descriptor() = -1;
            // Repeated, so that a modal dialog's own event loop running at this moment (the about
            // box at start-up) ends first and the application's loop after it.
            auto* pQuit = new QTimer(this);
            QObject::connect(pQuit, &QTimer::timeout, [] { QCoreApplication::exit(0); });
            pQuit->start(0);
        }
        return true;
    }

private:
    QWidget* m_pWidget;
    bool m_bAsked = false;
    bool m_bPainted = false;
    bool m_bDone = false;
};

// Call after the window is shown.
inline void WatchFirstPaint(QWidget* pWindow)
{
    if (Descriptor() < 0 || !pWindow->windowHandle())
        return;
    new CFirstPaintWatcher(pWindow);
}

} // namespace OrvStartupProbe
