#pragma once
// CFeedbackDialog: lets the user write down feedback together with the details of this build and
// copy both to the clipboard, ready to be pasted into a mail or a bug report.

#include <QDialog>

class QPlainTextEdit;

class CFeedbackDialog : public QDialog
{
    Q_OBJECT

public:
    CFeedbackDialog(QWidget* pParent, const QString& Title);

    // The message and the build details as they are copied.
    QString Report() const;

public slots:
    void OnCopyToClipboard();

private:
    QPlainTextEdit* m_pMessage = nullptr;
    QString m_Details;
};
