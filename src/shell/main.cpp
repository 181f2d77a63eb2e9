// Entry of the editor: a second start hands its file (or a raise request) to the running editor of
// the same user and exits; the first start builds the window.

#include "resources/orvresources.h"
#include "shell/orvshadereditorwindow.h"
#include "shell/singleapplication.h"
#include "shell/startupprobe.h"

#include <QFileInfo>
#include <QIcon>

#include <csignal>

namespace
{
// The window catches the termination signals only once it is built, and it already compiles the
// files it opens while it is built. A signal in between would end the editor on the spot (no
// recovery copies, no session, its temporary folder left); it is held here and raised again once
// the window's own handling is in place.
volatile std::sig_atomic_t s_iHeldSignal = 0;

void HoldSignal(int iSignal)
{
    s_iHeldSignal = iSignal;
}

void HoldTerminationSignals()
{
    struct sigaction Action = {};
    Action.sa_handler = HoldSignal;
    sigemptyset(&Action.sa_mask);
    Action.sa_flags = SA_RESTART;
    for (int iSignal : {SIGTERM, SIGHUP, SIGINT})
        sigaction(iSignal, &Action, nullptr);
}

// Whatever did not take the signals over gets their default handling back; then a held signal
// goes to its real handling.
void ReleaseTerminationSignals()
{
    for (int iSignal : {SIGTERM, SIGHUP, SIGINT})
    {
        struct sigaction Current = {};
        if (sigaction(iSignal, nullptr, &Current) == 0 && Current.sa_handler == HoldSignal)
            std::signal(iSignal, SIG_DFL);
    }
    if (s_iHeldSignal != 0)
        std::raise(int(s_iHeldSignal));
}
} // namespace

int main(int argc, char* argv[])
{
    OrvStartupProbe::Mark("main");
    CSingleApplication App(argc, argv, QStringLiteral("ORVShaderEditor"));
    OrvRegisterDocTypeResources();

    if (App.IsRunning())
    {
        const QStringList Arguments = QCoreApplication::arguments();
        bool bHandedOver = true;
        if (Arguments.size() > 1)
        {
            // Further arguments are ignored; a path that names no file is not forwarded. The running
            // editor may have been started in another folder, so a relative path is made absolute
            // here, where it was typed.
            const QFileInfo File(Arguments.at(1));
            if (File.isFile())
                bHandedOver = App.SendMessage(File.absoluteFilePath());
        }
        else
        {
            bHandedOver = App.SendMessage(CSingleApplication::RaiseMessage);
        }
        // A first instance that does not answer (stopped, hung) must not swallow the start: this
        // process then opens a window of its own, with its file, beside the guard it does not hold.
        if (bHandedOver)
            return 0;
    }

    OrvRegisterResources();
    QCoreApplication::setApplicationName(QStringLiteral("ORVShaderEditor"));
    QCoreApplication::setApplicationVersion(QStringLiteral("2.0"));
    QApplication::setWindowIcon(QIcon(QStringLiteral(":/ORVShaderEditor/Icons/ORVShaderEditor_48.png")));

    OrvStartupProbe::Mark("app");
    HoldTerminationSignals();
    ORVShaderEditorWindow Window;
    ReleaseTerminationSignals();
    OrvStartupProbe::Mark("window");
    QObject::connect(&App, &CSingleApplication::FileOpenEvent, &Window, &ORVShaderEditorWindow::OnOpenFile,
                     Qt::DirectConnection);
    QObject::connect(&App, &CSingleApplication::MessageAvailable, &Window, &ORVShaderEditorWindow::ReceiveAppMessage,
                     Qt::DirectConnection);
    Window.show();
    OrvStartupProbe::WatchFirstPaint(&Window);
    Window.RunStartupChecks();
    Window.ShowAboutBox(false);
    return App.exec();
}
