#pragma once
// A scripted stand-in for the main window: answers the editor's questions from queues and records
// what it was asked, so a test can drive save prompts, file choosers and errors.

#include <QList>
#include <QPair>
#include <QPrinter>
#include <QString>
#include <QStringList>

#include "editor/shadereditordelegate.h"

class CTestEditorDelegate : public IShaderEditorDelegate
{
public:
    QMessageBox::StandardButton AskSaveChanges() override
    {
        ++m_iSavePrompts;
        return m_SaveAnswers.isEmpty() ? QMessageBox::Cancel : m_SaveAnswers.takeFirst();
    }
    int ShowPrintDialog(QPrinter* pPrinter, bool bHasSelection) override
    {
        ++m_iPrintDialogs;
        m_bPrintSelection = bHasSelection;
        if (m_PrintFile.isEmpty())
            return 0;
        pPrinter->setOutputFormat(QPrinter::PdfFormat);
        pPrinter->setOutputFileName(m_PrintFile);
        return 1;
    }
    // An empty name in the queue (or an empty queue) cancels the dialog.
    bool GetSaveFileName(EShaderDocType eType, CORVTString& Path) override
    {
        ++m_iSaveDialogs;
        m_SaveTypes.append(eType);
        return Answer(m_SaveNames, Path);
    }
    bool GetOpenFileName(CORVTString& Path) override
    {
        ++m_iOpenDialogs;
        return Answer(m_OpenNames, Path);
    }
    void ShowFileError(const CORVTString& Path, const CORVTString& Message) override
    {
        m_Errors.append({QString::fromLocal8Bit(Path.c_str()), QString::fromLocal8Bit(Message.c_str())});
    }

    QList<QMessageBox::StandardButton> m_SaveAnswers;
    QStringList m_SaveNames;
    QStringList m_OpenNames;
    QString m_PrintFile;
    QList<EShaderDocType> m_SaveTypes;
    QList<QPair<QString, QString>> m_Errors;
    int m_iSavePrompts = 0;
    int m_iSaveDialogs = 0;
    int m_iOpenDialogs = 0;
    int m_iPrintDialogs = 0;
    bool m_bPrintSelection = false;

private:
    static bool Answer(QStringList& Queue, CORVTString& Path)
    {
        const QString Name = Queue.isEmpty() ? QString() : Queue.takeFirst();
        if (Name.isEmpty())
            return false;
        Path = CORVTString(Name.toLocal8Bit().constData());
        return true;
    }
};
