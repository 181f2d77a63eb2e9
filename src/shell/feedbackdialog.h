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
    const QString& Details() const { return m_Details; }

    // The lines a bug report needs: this program's version, the compiler at CompilerPath with the
    // core revision and version its banner names (or why there is none), and the system.
    static QString BuildDetails(const QString& Title, const QString& CompilerPath);

public slots:
    void OnCopyToClipboard();

private:
    QPlainTextEdit* m_pMessage = nullptr;
    QString m_Details;
};
