#pragma once
// Answers the next modal dialog that the code under test opens (a colour dialog, a file dialog),
// so a test can drive QColorDialog::getColor or QFileDialog::getOpenFileName like a user would.
// The answer is given from a polling timer, which runs inside the dialog's own event loop.

#include <QApplication>
#include <QColorDialog>
#include <QFileDialog>
#include <QTimer>
#include <functional>
#include <memory>

// Calls Answer with the first modal dialog of type T that appears; gives up after a few seconds so
// that a test never hangs (another modal dialog is then rejected, and the test's checks fail).
template <typename T>
void AnswerNextDialog(std::function<void(T*)> Answer)
{
    auto* pTimer = new QTimer(qApp);
    auto pTries = std::make_shared<int>(0);
    QObject::connect(pTimer, &QTimer::timeout, pTimer, [pTimer, pTries, Answer]() {
        QWidget* pModal = QApplication::activeModalWidget();
        T* pDialog = qobject_cast<T*>(pModal);
        if (!pDialog && ++*pTries < 500)
            return;
        pTimer->stop();
        pTimer->deleteLater();
        if (pDialog)
            Answer(pDialog);
        else if (auto* pOther = qobject_cast<QDialog*>(pModal))
            pOther->reject();
    });
    pTimer->start(10);
}

// Picks Colour in the next colour dialog, or cancels it when Colour is invalid.
inline void AnswerColourDialog(const QColor& Colour)
{
    AnswerNextDialog<QColorDialog>([Colour](QColorDialog* pDialog) {
        if (!Colour.isValid())
        {
            pDialog->reject();
            return;
        }
        pDialog->setCurrentColor(Colour);
        pDialog->accept();
    });
}

// Chooses Path in the next file dialog, or cancels it when Path is empty.
inline void AnswerFileDialog(const QString& Path)
{
    AnswerNextDialog<QFileDialog>([Path](QFileDialog* pDialog) {
        if (Path.isEmpty())
        {
            pDialog->reject();
            return;
        }
        pDialog->selectFile(Path);
        // QFileDialog::accept is protected; the base class's slot closes it with the selection.
        QMetaObject::invokeMethod(pDialog, "accept");
    });
}
