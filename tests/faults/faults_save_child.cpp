// faults_save_child FILE NEWFILE: the disk-full save, in a process of its own so that the
// file-size limit touches nothing else. Opens FILE in a tabbed editor, grows the document past a
// 4 KiB limit on written files (SIGXFSZ ignored, so writes fail with EFBIG), saves, then lifts the
// limit as freed disk space would and saves the document as NEWFILE. Prints one line of findings.

#include <QApplication>
#include <QTextStream>

#include <csignal>
#include <sys/resource.h>

#include "../editor/testeditordelegate.h"
#include "editor/shadereditor.h"
#include "editor/shadereditpanel.h"

int main(int argc, char** argv)
{
    qputenv("QT_QPA_PLATFORM", "offscreen");
    QApplication Application(argc, argv);
    QTextStream Out(stdout);
    if (argc < 3)
    {
        Out << "usage: faults_save_child <file> <new file>\n";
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

    // The disk has room again: Save As still works and the document is saved whole.
    Limit.rlim_cur = Hard;
    setrlimit(RLIMIT_FSIZE, &Limit);
    Delegate.m_SaveNames = {QString::fromLocal8Bit(argv[2])};
    const bool bSavedAs = Editor.OnSaveCurrentTabAs();
    Out << " saveas=" << (bSavedAs ? "true" : "false") << " modified=" << (pPanel->IsModified() ? "true" : "false")
        << " name=" << QString::fromLocal8Bit(pPanel->GetFilename().c_str()) << " length=" << Text.size() << "\n";
    return 0;
}
