// The floor of the start-up benchmark: the least a Qt Widgets editor window needs before its first
// frame - an application, a main window with menus, a plain text edit in the centre and one dock.
// It carries the same start-up probe as the editor, so both are measured the same way.

#include "shell/startupprobe.h"

#include <QApplication>
#include <QDockWidget>
#include <QMainWindow>
#include <QMenuBar>
#include <QPlainTextEdit>

int main(int argc, char* argv[])
{
    OrvStartupProbe::Mark("main");
    QApplication App(argc, argv);
    OrvStartupProbe::Mark("app");

    QMainWindow Window;
    Window.setWindowTitle(QStringLiteral("Start-up floor"));
    QMenu* pFile = Window.menuBar()->addMenu(QStringLiteral("&File"));
    pFile->addAction(QStringLiteral("&New"));
    pFile->addAction(QStringLiteral("&Open..."));
    pFile->addAction(QStringLiteral("&Save"));
    pFile->addSeparator();
    pFile->addAction(QStringLiteral("E&xit"), &App, &QApplication::quit);
    QMenu* pEdit = Window.menuBar()->addMenu(QStringLiteral("&Edit"));
    pEdit->addAction(QStringLiteral("&Undo"));
    pEdit->addAction(QStringLiteral("&Redo"));
    Window.menuBar()->addMenu(QStringLiteral("&View"));
    Window.menuBar()->addMenu(QStringLiteral("&Help"))->addAction(QStringLiteral("&About"));

    auto* pText = new QPlainTextEdit(&Window);
    Window.setCentralWidget(pText);
    auto* pDock = new QDockWidget(QStringLiteral("Output"), &Window);
    pDock->setWidget(new QPlainTextEdit(pDock));
    Window.addDockWidget(Qt::BottomDockWidgetArea, pDock);
    Window.resize(955, 885);
    OrvStartupProbe::Mark("window");

    Window.show();
    OrvStartupProbe::WatchFirstPaint(&Window);
    return App.exec();
}
