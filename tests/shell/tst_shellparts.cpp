// Pieces of the window that stand on their own: the guard that keeps document keys in the document,
// the notice that never blocks, and the recovery dialog. Each is shown over a small window of its
// own here; the editor's window uses them as they are.

#include "shell/documentshortcuts.h"
#include "shell/recoverydialog.h"
#include "shell/windownotice.h"

#include <QAction>
#include <QApplication>
#include <QLineEdit>
#include <QMainWindow>
#include <QMessageBox>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QSignalSpy>
#include <QTest>
#include <QTreeWidget>
#include <QVBoxLayout>

#include <memory>

namespace
{

// A window with a document, a read-only log and two line edits, and actions like the editor's:
// Del, Select All and the two indentation keys act on the document; Ctrl+F is a window command.
struct SFixture
{
    // Members are built in declaration order, so Window has to stand ahead of the actions that
    // take its address as their parent. It owns those actions, and it takes over the four widgets
    // once the constructor has put them into its central widget.
    QMainWindow Window;
    QPlainTextEdit* pDocument = new QPlainTextEdit;
    QPlainTextEdit* pLog = new QPlainTextEdit;
    QLineEdit* pFind = new QLineEdit;
    QLineEdit* pReplace = new QLineEdit;
    QAction* pDelete = new QAction(QStringLiteral("Delete"), &Window);
    QAction* pSelectAll = new QAction(QStringLiteral("Select All"), &Window);
    QAction* pIndent = new QAction(QStringLiteral("Increase Indent"), &Window);
    QAction* pOutdent = new QAction(QStringLiteral("Decrease Indent"), &Window);
    QAction* pFindAction = new QAction(QStringLiteral("Find"), &Window);
    // Declared after Window and therefore destroyed before it, so the guard is gone before the
    // actions it was given are deleted.
    std::unique_ptr<CDocumentShortcuts> pGuard;
    int iFindTriggered = 0;

    SFixture()
    {
        auto* pCentral = new QWidget;
        auto* pLayout = new QVBoxLayout(pCentral);
        // The order of these calls is also the order of the focus chain: Tab leads from the find
        // box to the replace box and Shift+Tab leads back. The rows for those two keys check
        // exactly that.
        pLayout->addWidget(pFind);
        pLayout->addWidget(pReplace);
        pLayout->addWidget(pDocument);
        pLayout->addWidget(pLog);
        Window.setCentralWidget(pCentral);
        pLog->setReadOnly(true);
        pLog->setPlainText(QStringLiteral("ERROR: 0:1: 'x' : undeclared identifier"));
        pDocument->setPlainText(QStringLiteral("line one\nline two\nline three"));
        pDelete->setShortcut(QKeySequence(QStringLiteral("Del")));
        pSelectAll->setShortcut(QKeySequence(QStringLiteral("Ctrl+A")));
        pIndent->setShortcut(QKeySequence(Qt::Key_Tab));
        pOutdent->setShortcut(QKeySequence(Qt::SHIFT | Qt::Key_Tab));
        pFindAction->setShortcut(QKeySequence(QStringLiteral("Ctrl+F")));
        for (QAction* pAction : {pDelete, pSelectAll, pIndent, pOutdent, pFindAction})
            Window.addAction(pAction);
        QObject::connect(pDelete, &QAction::triggered, pDocument,
                         [this] { pDocument->textCursor().removeSelectedText(); });
        QObject::connect(pSelectAll, &QAction::triggered, pDocument, &QPlainTextEdit::selectAll);
        QObject::connect(pIndent, &QAction::triggered, pDocument,
                         [this] { pDocument->insertPlainText(QStringLiteral("\t")); });
        // Outdenting writes a "<" instead of removing anything, so a run of this action always
        // shows up as a change in the document's text.
        QObject::connect(pOutdent, &QAction::triggered, pDocument,
                         [this] { pDocument->insertPlainText(QStringLiteral("<")); });
        QObject::connect(pFindAction, &QAction::triggered, &Window, [this] { ++iFindTriggered; });

        QPlainTextEdit* pDoc = pDocument;
        // The predicate compares against a copied pointer and accepts the document alone; the log
        // and both line edits count as being outside it.
        pGuard = std::make_unique<CDocumentShortcuts>([pDoc](const QWidget* pWidget) { return pWidget == pDoc; });
        // pFindAction is left out of this list on purpose of the tests: it is the unguarded
        // command that windowCommandsStayWindowWide() expects to fire from the log.
        for (QAction* pAction : {pDelete, pSelectAll, pIndent, pOutdent})
            pGuard->AddAction(pAction);

        Window.show();
        // A widget reports hasFocus() only while its window is the active one, so without this
        // Focus() could wait its full time in vain.
        QApplication::setActiveWindow(&Window);
        // With the whole text selected, a key that slips through to Del would empty the document
        // and one that slips through to Tab would replace it. Either shows in the comparison with
        // kDocument.
        pDocument->selectAll();
    }

    // Focus can arrive late, so this waits up to five seconds and returns false if it never comes.
    // Callers wrap it in QVERIFY to stop there instead of sending keys to the wrong widget.
    bool Focus(QWidget* pWidget)
    {
        pWidget->setFocus(Qt::OtherFocusReason);
        return QTest::qWaitFor([pWidget] { return pWidget->hasFocus(); }, 5000);
    }
};

// Must stay equal to the text the fixture's constructor sets, since the tests compare the
// untouched document with it.
const QString kDocument = QStringLiteral("line one\nline two\nline three");

} // namespace

class TestShellParts : public QObject
{
    Q_OBJECT

private slots:
    // Keys and modifiers travel as int and are cast back before the click. The focus column knows
    // "log" and "find"; other text selects the replace box.
    void documentKeysStayInTheDocument_data()
    {
        QTest::addColumn<QString>("focus");
        QTest::addColumn<int>("key");
        QTest::addColumn<int>("modifiers");
        QTest::newRow("Del in the read-only log") << "log" << int(Qt::Key_Delete) << 0;
        QTest::newRow("Tab in the find box") << "find" << int(Qt::Key_Tab) << 0;
        // Qt reports Shift+Tab as Key_Backtab with the Shift modifier, although the action's
        // shortcut is written as Shift plus Key_Tab.
        QTest::newRow("Shift+Tab in the replace box") << "replace" << int(Qt::Key_Backtab) << int(Qt::ShiftModifier);
        QTest::newRow("Ctrl+A in the log") << "log" << int(Qt::Key_A) << int(Qt::ControlModifier);
        QTest::newRow("Del in the find box") << "find" << int(Qt::Key_Delete) << 0;
    }
    void documentKeysStayInTheDocument()
    {
        QFETCH(QString, focus);
        QFETCH(int, key);
        QFETCH(int, modifiers);
        SFixture F;
        QWidget* pFocus = focus == QLatin1String("log")    ? static_cast<QWidget*>(F.pLog)
                          : focus == QLatin1String("find") ? static_cast<QWidget*>(F.pFind)
                                                           : static_cast<QWidget*>(F.pReplace);
        F.pFind->setText(QStringLiteral("needle"));
        // With the cursor at the start, Del in the find box takes the first letter, turning
        // "needle" into "eedle". At the end it would remove nothing and the check could not tell
        // whether the key arrived.
        F.pFind->setCursorPosition(0);
        QVERIFY(F.Focus(pFocus));
        // The spies are set up after the focus change, so they count what the single key click
        // causes. The sum of the four counts is zero only if none of the guarded actions ran.
        QSignalSpy Deletes(F.pDelete, &QAction::triggered);
        QSignalSpy Selects(F.pSelectAll, &QAction::triggered);
        QSignalSpy Indents(F.pIndent, &QAction::triggered);
        QSignalSpy Outdents(F.pOutdent, &QAction::triggered);
        QTest::keyClick(pFocus, Qt::Key(key), Qt::KeyboardModifiers(modifiers));
        QCOMPARE(F.pDocument->toPlainText(), kDocument);
        QCOMPARE(Deletes.count() + Selects.count() + Indents.count() + Outdents.count(), 0);

        // The key did what the focused widget does with it.
        if (key == Qt::Key_Tab)
            QTRY_VERIFY(F.pReplace->hasFocus());
        else if (key == Qt::Key_Backtab)
            QTRY_VERIFY(F.pFind->hasFocus());
        else if (key == Qt::Key_A)
            QCOMPARE(F.pLog->textCursor().selectedText(), F.pLog->toPlainText());
        else if (focus == QLatin1String("find"))
            QCOMPARE(F.pFind->text(), QStringLiteral("eedle"));
        else
            QCOMPARE(F.pLog->toPlainText(), QStringLiteral("ERROR: 0:1: 'x' : undeclared identifier"));
        // The shortcuts themselves are unchanged.
        QCOMPARE(F.pDelete->shortcut(), QKeySequence(QStringLiteral("Del")));
        QCOMPARE(F.pIndent->shortcut(), QKeySequence(Qt::Key_Tab));
    }

    void documentKeysWorkInTheDocumentAndFromTheMenu()
    {
        SFixture F;
        QVERIFY(F.Focus(F.pDocument));
        F.pDocument->selectAll();
        QTest::keyClick(F.pDocument, Qt::Key_Delete);
        QCOMPARE(F.pDocument->toPlainText(), QString());
        // The action itself (menu, tool bar) acts wherever the focus is.
        F.pDocument->setPlainText(kDocument);
        // setPlainText() has dropped the old selection and the action removes only selected text,
        // so the document is selected again after the focus has moved to the log. trigger() then
        // runs the action without any key press.
        QVERIFY(F.Focus(F.pLog));
        F.pDocument->selectAll();
        F.pDelete->trigger();
        QCOMPARE(F.pDocument->toPlainText(), QString());
    }

    void windowCommandsStayWindowWide()
    {
        SFixture F;
        QVERIFY(F.Focus(F.pLog));
        QTest::keyClick(F.pLog, Qt::Key_F, Qt::ControlModifier);
        QCOMPARE(F.iFindTriggered, 1);
    }

    void keysAddedLaterAreGuardedToo()
    {
        // Ctrl+D joins the list after AddAction() has run. A guard that had noted the keys at that
        // moment would know Del alone and let Ctrl+D reach the document from the log.
        SFixture F;
        // A shortcut given to a guarded action after the guard was set up.
        F.pDelete->setShortcuts({QKeySequence(QStringLiteral("Del")), QKeySequence(QStringLiteral("Ctrl+D"))});
        QVERIFY(F.Focus(F.pLog));
        QSignalSpy Deletes(F.pDelete, &QAction::triggered);
        QTest::keyClick(F.pLog, Qt::Key_D, Qt::ControlModifier);
        QCOMPARE(Deletes.count(), 0);
        QCOMPARE(F.pDocument->toPlainText(), kDocument);
    }

    void noticeGathersABurstInOneBox()
    {
        QWidget Window;
        Window.setWindowTitle(QStringLiteral("Owner"));
        Window.show();
        // The "%n" in the text is replaced by the running count. It is plain substitution without
        // plural forms, which is why a single report reads "1 requests failed." further down.
        CWindowNotice Notice(&Window, QStringLiteral("TestNotice"), QStringLiteral("%n requests failed."));
        for (int i = 0; i < 1000; ++i)
            Notice.Report(QStringLiteral("/missing/file-%1.frag").arg(i));
        QVERIFY(Notice.IsShown());
        QCOMPARE(Notice.Count(), 1000);
        // One box, not modal: the window keeps working.
        QCOMPARE(Window.findChildren<QMessageBox*>().size(), 1);
        QVERIFY(!QApplication::activeModalWidget());
        QCOMPARE(Notice.Box()->windowModality(), Qt::NonModal);
        QCOMPARE(Notice.Box()->text(), QStringLiteral("1000 requests failed."));
        // The box lists the latest 20 reports and sums up the others: of 0 to 999 it shows 980 to
        // 999, and 1000 - 20 = 980 are called earlier. Number 979 is thus the newest one left out.
        const QString Details = Notice.Box()->informativeText();
        QVERIFY(Details.contains(QStringLiteral("/missing/file-999.frag")));
        QVERIFY(!Details.contains(QStringLiteral("/missing/file-979.frag\n")));
        QVERIFY(Details.contains(QStringLiteral("980 earlier")));

        // Once closed, the next report starts a new count in the same box.
        Notice.Box()->close();
        QTRY_VERIFY(!Notice.IsShown());
        Notice.Report(QStringLiteral("/missing/again.frag"));
        QVERIFY(Notice.IsShown());
        QCOMPARE(Notice.Box()->text(), QStringLiteral("1 requests failed."));
        QCOMPARE(Notice.Box()->informativeText(), QStringLiteral("/missing/again.frag"));
        QCOMPARE(Window.findChildren<QMessageBox*>().size(), 1);
    }

    void recoveryDialogListsEveryDocument()
    {
        // The two entries differ in Path. Named has one, so its second column shows the folder
        // without the file name; Untitled leaves it unset and gets "Not saved yet".
        SRecoveredDocument Named;
        Named.Path = QStringLiteral("/home/user/shaders/water.frag");
        Named.Title = QStringLiteral("water.frag");
        Named.Written = QDateTime(QDate(2024, 5, 17), QTime(14, 3));
        SRecoveredDocument Untitled;
        Untitled.Title = QStringLiteral("New File (1)");
        Untitled.Written = QDateTime(QDate(2024, 5, 17), QTime(14, 4));

        CRecoveryDialog Dialog({Named, Untitled});
        QTreeWidget* pList = Dialog.List();
        QCOMPARE(pList->topLevelItemCount(), 2);
        QCOMPARE(pList->topLevelItem(0)->text(0), QStringLiteral("water.frag"));
        QCOMPARE(pList->topLevelItem(0)->text(1), QStringLiteral("/home/user/shaders"));
        // The expected time is formatted with the default locale here too, so the check holds
        // whatever locale the test runs under.
        QCOMPARE(pList->topLevelItem(0)->text(2), QLocale().toString(Named.Written, QLocale::ShortFormat));
        QCOMPARE(pList->topLevelItem(1)->text(0), QStringLiteral("New File (1)"));
        QCOMPARE(pList->topLevelItem(1)->text(1), QStringLiteral("Not saved yet"));
        QVERIFY(Dialog.RestoreButton()->isDefault());
        QVERIFY(!Dialog.DiscardButton()->isDefault());
    }

    void recoveryDialogChoices_data()
    {
        QTest::addColumn<QString>("action");
        QTest::addColumn<int>("choice");
        QTest::newRow("Return restores") << "return" << int(CRecoveryDialog::eRestore);
        QTest::newRow("Discard") << "discard" << int(CRecoveryDialog::eDiscard);
        QTest::newRow("Escape decides nothing") << "escape" << int(CRecoveryDialog::eLater);
    }
    void recoveryDialogChoices()
    {
        QFETCH(QString, action);
        QFETCH(int, choice);
        SRecoveredDocument Untitled;
        Untitled.Title = QStringLiteral("New File");
        // Shown with show() rather than exec(), so the test function keeps control and can send
        // the key itself. Choice() is read after the dialog has hidden.
        CRecoveryDialog Dialog({Untitled});
        Dialog.show();
        QApplication::setActiveWindow(&Dialog);
        QVERIFY(QTest::qWaitForWindowActive(&Dialog));
        // Return and Escape go to the dialog as a whole, not to a button: Return has to find the
        // default button, and Escape has to close without deciding for either choice.
        if (action == QLatin1String("return"))
            QTest::keyClick(&Dialog, Qt::Key_Return);
        else if (action == QLatin1String("escape"))
            QTest::keyClick(&Dialog, Qt::Key_Escape);
        else
            Dialog.DiscardButton()->click();
        QTRY_VERIFY(!Dialog.isVisible());
        QCOMPARE(int(Dialog.Choice()), choice);
    }
};

QTEST_MAIN(TestShellParts)
#include "tst_shellparts.moc"
