#pragma once
// CCloseAllDialog: the one question asked before every document closes at once (Close All, Quit,
// closing the window). It lists each modified document with its folder and a check box, all ticked,
// and offers Save Selected, Don't Save and Cancel. It only asks; the tabbed editor saves and closes.

#include <QDialog>
#include <QList>
#include <QString>

class QPushButton;
class QTreeWidget;

class CCloseAllDialog : public QDialog
{
    Q_OBJECT

public:
    // The dialog's results, as exec() returns them.
    enum EResult
    {
        eCancel = QDialog::Rejected, // nothing is saved and nothing closes
        eSaveSelected = 2,           // the ticked documents are saved, then all close
        eDontSave = 3,               // all close without saving
    };

    struct SDocument
    {
        QString Name;   // as the tab names it
        QString Folder; // empty for a document that was never saved
    };

    CCloseAllDialog(const QList<SDocument>& Documents, QWidget* pParent = nullptr);

    // The rows (in the order the documents were given) whose box is ticked.
    QList<int> SelectedRows() const;
    QTreeWidget* GetList() const { return m_pList; }

private:
    void UpdateButtons();

    QTreeWidget* m_pList;
    QPushButton* m_pSaveSelected;
};
