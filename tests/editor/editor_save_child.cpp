// Opens the file named by the first argument in a tabbed editor, makes the document larger than
// a file-size limit it then sets on itself, and saves. Prints what the editor reported, so a
// test can check that a save failing part-way leaves the old file as it was.

#include <QApplication>
#include <QTextStream>

#include <csignal>
#include <sys/resource.h>

#include "editor/shadereditor.h"
#include "editor/shadereditpanel.h"
#include "testeditordelegate.h"

int main(int argc, char** argv)
{
    qputenv("QT_QPA_PLATFORM", "offscreen");
    QApplication Application(argc, argv);
    QTextStream Out(stdout);
    if (argc < 2)
    {
        Out << "usage: editor_save_child <file>\n";
        return 2;
    }

    CTestEditorDelegate Delegate;
    CShaderEditor Editor(&Delegate);
    if (!Editor.OnOpenFile(QString::fromLocal8Bit(argv[1])))
    {
        Out << "open failed\n";
        return 3;
    }
    CShaderEditPanel* pPanel = Editor.GetCurrentPanel();
    pPanel->insertPlainText(QString(64 * 1024, QLatin1Char('x')));

    // Writes beyond 4 KiB now fail with EFBIG instead of killing the process.
    std::signal(SIGXFSZ, SIG_IGN);
    rlimit Limit{4096, 4096};
    if (setrlimit(RLIMIT_FSIZE, &Limit) != 0)
    {
        Out << "setrlimit failed\n";
        return 4;
    }

    const bool bSaved = Editor.OnSaveCurrentTab();
    Out << "save=" << (bSaved ? "true" : "false") << " modified=" << (pPanel->IsModified() ? "true" : "false");
    for (const auto& Error : Delegate.m_Errors)
        Out << " error=" << Error.second;
    Out << "\n";
    return 0;
}
