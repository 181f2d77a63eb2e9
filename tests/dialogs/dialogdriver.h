#pragma once
// Answers the next modal dialog that the code under test opens (a colour dialog, a file dialog),
// so a test can drive QColorDialog::getColor or QFileDialog::getOpenFileName like a user would.
// The answer is given from a polling timer, which runs inside the dialog's own event loop.

#include <QApplication>
#include <QColorDialog>
#include <QFileDialog>
#include <QLineEdit>
#include <QPointer>
#include <QTimer>
#include <functional>
#include <memory>

// Calls Answer with the modal dialog of type T that appears next, again on every tick while that
// dialog stays open (a file dialog may still be reading its folder when first answered), and stops
// once it has closed; a later dialog is left to the next answer. After a few seconds a modal
// dialog still open is rejected, so a test never hangs; its checks then fail.
template <typename T>
void AnswerNextDialog(std::function<void(T*)> Answer)
{
    auto* pTimer = new QTimer(qApp);
    auto pTicks = std::make_shared<int>(0);
    auto pTarget = std::make_shared<QPointer<T>>();
    auto pAnswered = std::make_shared<bool>(false);
    QObject::connect(pTimer, &QTimer::timeout, pTimer, [pTimer, pTicks, pTarget, pAnswered, Answer]() {
        const bool bGiveUp = ++*pTicks > 1000;
        if (!*pAnswered)
        {
            T* pDialog = qobject_cast<T*>(QApplication::activeModalWidget());
            if (pDialog)
            {
                *pTarget = pDialog;
                *pAnswered = true;
            }
        }
        T* pDialog = pTarget->data();
        const bool bOpen = pDialog && pDialog->isVisible();
        if (bOpen && !bGiveUp)
        {
            // A message box the dialog raised over itself (a file it could not find yet) is
            // closed, and the dialog answered again on the next tick.
            QWidget* pTop = QApplication::activeModalWidget();
            if (pTop == pDialog)
                Answer(pDialog);
            else if (auto* pBox = qobject_cast<QDialog*>(pTop))
                pBox->reject();
            return;
        }
        if (!*pAnswered && !bGiveUp)
            return;
        pTimer->stop();
        pTimer->deleteLater();
        if (bOpen)
            pDialog->reject();
        else if (auto* pOther = qobject_cast<QDialog*>(QApplication::activeModalWidget()); pOther && bGiveUp)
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
        // The whole path in the name field does not depend on the folder the dialog shows yet.
        if (auto* pName = pDialog->findChild<QLineEdit*>(QStringLiteral("fileNameEdit")))
            pName->setText(Path);
        else
            pDialog->selectFile(Path);
        // QFileDialog::accept is protected; the base class's slot closes it with the selection.
        QMetaObject::invokeMethod(pDialog, "accept");
    });
}
