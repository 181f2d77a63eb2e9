// editor_save_child FILE [NEWFILE]: the disk-full save, in a process of its own so that the
// file-size limit touches nothing else. Opens FILE in a tabbed editor, grows the document past a
// 4 KiB limit on written files (SIGXFSZ ignored, so writes fail with EFBIG) and saves. With NEWFILE
// it then lifts the limit, as freed disk space would, and saves the document as NEWFILE. Prints one
// line of findings, so tests can check that a failed save leaves the old file as it was.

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
        Out << "usage: editor_save_child <file> [<new file>]\n";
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
    const QString Text = pPanel->toPlainText();

    // Writes beyond 4 KiB now fail with EFBIG instead of killing the process.
    std::signal(SIGXFSZ, SIG_IGN);
    rlimit Limit{};
    getrlimit(RLIMIT_FSIZE, &Limit);
    const rlim_t Hard = Limit.rlim_max;
    Limit.rlim_cur = 4096;
    if (setrlimit(RLIMIT_FSIZE, &Limit) != 0)
    {
        Out << "setrlimit failed\n";
        return 4;
    }

    const bool bSaved = Editor.OnSaveCurrentTab();
    Out << "save=" << (bSaved ? "true" : "false") << " modified=" << (pPanel->IsModified() ? "true" : "false")
        << " errors=" << Delegate.m_Errors.size();
    for (const auto& Error : Delegate.m_Errors)
        Out << " error=" << Error.second;

    if (argc >= 3)
    {
        // The disk has room again: Save As still works and the document is saved whole.
        Limit.rlim_cur = Hard;
        setrlimit(RLIMIT_FSIZE, &Limit);
        Delegate.m_SaveNames = {QString::fromLocal8Bit(argv[2])};
        const bool bSavedAs = Editor.OnSaveCurrentTabAs();
        Out << " saveas=" << (bSavedAs ? "true" : "false") << " modified=" << (pPanel->IsModified() ? "true" : "false")
            << " name=" << QString::fromLocal8Bit(pPanel->GetFilename().c_str()) << " length=" << Text.size();
    }
    Out << "\n";
    return 0;
}
