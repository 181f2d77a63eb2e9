// The main window's fixed structure: actions, menus, tool bar, docks, status bar and the commands
// that follow whether a document is open.

#include "privatehome.h"
#include "resources/orvresources.h"
#include "shell/aboutbox.h"
#include "shell/feedbackdialog.h"
#include "shell/orvshadereditorwindow.h"
#include "compile/shadereditcontroller.h"
#include "doctypes/newshaderfiledialog.h"
#include "editor/findreplace.h"
#include "editor/shadereditor.h"
#include "editor/shadereditpanel.h"
#include "highlight/shaderhighlightcontroller.h"
#include "prefs/orvpreferences.h"
#include "app/guicontroller.h"
#include "views/shadereditlogoutput.h"

#include <QAction>
#include <QAbstractButton>
#include <QApplication>
#include <QPushButton>
#include <QCheckBox>
#include <QClipboard>
#include <QGuiApplication>
#include <QComboBox>
#include <QDesktopServices>
#include <QDir>
#include <QFileDialog>
#include <QMessageBox>
#include <QTabWidget>
#include <QTemporaryDir>
#include <QDockWidget>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QMenu>
#include <QMenuBar>
#include <QMimeData>
#include <QPlainTextEdit>
#include <QPrintDialog>
#include <QPrinter>
#include <QSignalSpy>
#include <QStatusBar>
#include <QSysInfo>
#include <QTest>
#include <QTimer>
#include <QToolBar>

#include <functional>
#include <memory>

namespace
{

// Object names of a menu's or tool bar's entries in order; "-" for a separator, the menu's object
// name for a submenu.
QStringList EntryNames(const QWidget* pWidget)
{
    // A submenu is reached through an action of its own, so the menu is asked for before the
    // action's name. Separators come first because they carry no name worth comparing.
    QStringList Names;
    for (QAction* pAction : pWidget->actions())
    {
        if (pAction->isSeparator())
            Names << QStringLiteral("-");
        else if (pAction->menu())
            Names << pAction->menu()->objectName();
        else
            Names << pAction->objectName();
    }
    return Names;
}

// Runs Action on the next modal dialog once it is up (the caller then starts what opens it).
QTimer* WhenModal(QObject* pContext, std::function<void(QWidget*)> Action)
{
    // Dialogs run by exec() block the caller but keep an event loop going, and this timer fires
    // inside that loop every 10 ms. It must therefore be armed before the call that opens the
    // dialog. Whatever Action captures by reference has to live until it has run.
    auto* pTimer = new QTimer(pContext);
    pTimer->setInterval(10);
    QObject::connect(pTimer, &QTimer::timeout, pContext, [pTimer, Action]() {
        QWidget* pModal = QApplication::activeModalWidget();
        if (!pModal || !pModal->isVisible())
            return;
        // Stopped before Action runs, because Action may open another dialog with a loop of its
        // own, and a timer still running would then fire a second time. deleteLater() is used
        // since this code is running in the timer's own signal.
        pTimer->stop();
        pTimer->deleteLater();
        Action(pModal);
    });
    pTimer->start();
    // The pointer is for callers whose dialog may never come: they delete the watcher themselves.
    // Once it has fired the timer deletes itself and the pointer must not be used.
    return pTimer;
}

// Stands in for the desktop's document viewer and records what it was asked to open.
class CViewerStandIn : public QObject
{
    Q_OBJECT

public:
    // While this object lives, file URLs opened through QDesktopServices come to Open() instead of
    // a real viewer. The handler is looked up by name, so Open has to remain a slot. The
    // destructor takes the registration back, as it would otherwise point at a dead object.
    CViewerStandIn() { QDesktopServices::setUrlHandler(QStringLiteral("file"), this, "Open"); }
    ~CViewerStandIn() override { QDesktopServices::unsetUrlHandler(QStringLiteral("file")); }
    QStringList Opened;

public slots:
    void Open(const QUrl& Url) { Opened << Url.toLocalFile(); }
};

// Commands that need a document. Tests walk this list and expect every entry to be enabled with a
// document open and disabled without one.
const QStringList kDocumentCommands = {
    "actionCompile",
    "actionSave",
    "actionSave_All",
    "actionSave_As",
    "actionClose",
    "actionClose_All",
    "actionUndo",
    "actionRedo",
    "actionFind",
    "actionPaste",
    "actionCopy",
    "actionCut",
    "actionDelete",
    "actionSelect_All",
    "actionComment_Selection",
    "actionUncomment_Selection",
    "actionOutdent_Selection",
    "actionIndent_Selection",
    "actionReplace",
    "actionPrint",
};

// Commands that stay enabled in both states. Together with the 20 names above these 8 make up the
// 28 rows of actions_data().
const QStringList kAlwaysEnabled = {
    "actionNew",
    "actionOpen",
    "actionQuit",
    "actionPreferences",
    "actionUsage",
    "actionFeedback",
    "actionCheck_For_Updates",
    "actionAbout",
};

} // namespace

const char* const kUnsavedCompileText =
    "The document has unsaved changes.\nCompilation output will not reflect the current document.";

// A new window is built for each test function and each data row, and dropped afterwards. The
// controllers reached through GetInstance() and the stored preferences outlive it, so a test that
// changes a preference puts it back for the ones that follow in declaration order.
class TestWindow : public QObject
{
    Q_OBJECT

    std::unique_ptr<ORVShaderEditorWindow> m_pWindow;

    // Searches the window's whole object tree by object name and gives null for an unknown name.
    QAction* Action(const QString& Name) { return m_pWindow->findChild<QAction*>(Name); }

    // Triggers the action and returns the object name of the dialog it runs, which is rejected.
    QString ModalOpenedBy(const QString& ActionName)
    {
        QString Name;
        // The watcher is armed first because trigger() returns only after the dialog has closed.
        // "reject" is called by name, since the modal widget is known here merely as a QWidget,
        // which has no such method.
        WhenModal(this, [&](QWidget* pModal) {
            Name = pModal->objectName();
            QMetaObject::invokeMethod(pModal, "reject");
        });
        Action(ActionName)->trigger();
        return Name;
    }

private slots:
    // Runs once, ahead of the first init(), so the icons are registered before any window loads
    // them.
    void initTestCase() { OrvRegisterResources(); }
    void init() { m_pWindow = std::make_unique<ORVShaderEditorWindow>(); }
    // Destroying the window here, not at the next init(), keeps two windows from living at the
    // same time: make_unique would build the new one before the old one was released.
    void cleanup() { m_pWindow.reset(); }

    void windowProperties()
    {
        QCOMPARE(m_pWindow->objectName(), QStringLiteral("MainWindow"));
        QCOMPARE(m_pWindow->windowTitle(), QStringLiteral("ORVShaderEditor 2.0"));
        // The window is not shown yet, so this is the size it gives itself without stored
        // geometry. layoutIsRestoredAtStart() removes the geometry it leaves behind for this
        // reason.
        QCOMPARE(m_pWindow->size(), QSize(955, 885));
        QVERIFY(m_pWindow->acceptDrops());
        QVERIFY(!m_pWindow->windowIcon().isNull());
        // The 32 actions of the menus and tool bar, and Pin Baseline.
        QCOMPARE(m_pWindow->findChildren<QAction*>(QRegularExpression("^action")).size(), 33);
    }

    void actions_data()
    {
        QTest::addColumn<QString>("name");
        QTest::addColumn<QString>("text");
        QTest::addColumn<QKeySequence>("shortcut");
        QTest::addColumn<QString>("toolTip");
        QTest::addColumn<QString>("icon"); // the file under :/Icons/ the tool bar shows, or empty

        // Turns the literals into QString before streaming them, because the type of each value
        // must match its column. The object name doubles as the row name.
        auto Row = [](const char* pName, const char* pText, const QKeySequence& Key, const char* pTip,
                      const char* pIcon) {
            QTest::newRow(pName) << QString(pName) << QString(pText) << Key << QString(pTip) << QString(pIcon);
        };
        Row("actionNew", "New...", QKeySequence("Ctrl+N"), "", "doc_24.png");
        // A missing shortcut is given as an empty key sequence and is compared like the others, so
        // a shortcut added to such an action makes its row fail.
        Row("actionOpen", "Open...", QKeySequence(), "Open File", "file_24.png");
        Row("actionSave", "Save", QKeySequence("Ctrl+S"), "Save", "diskette_24.png");
        Row("actionSave_All", "Save All", QKeySequence("Ctrl+Shift+S"), "Save All", "saveall_24.png");
        Row("actionSave_As", "Save As...", QKeySequence(), "", "");
        Row("actionClose", "Close", QKeySequence(), "", "");
        Row("actionClose_All", "Close All", QKeySequence(), "", "");
        Row("actionPrint", "Print...", QKeySequence("Ctrl+P"), "", "");
        Row("actionQuit", "Quit", QKeySequence(), "", "");
        Row("actionUndo", "Undo", QKeySequence(), "Undo", "back_24.png");
        Row("actionRedo", "Redo", QKeySequence(), "Redo", "go_24.png");
        Row("actionCut", "Cut", QKeySequence(), "Cut", "cut_24.png");
        Row("actionCopy", "Copy", QKeySequence(), "Copy", "copy_24.png");
        Row("actionPaste", "Paste", QKeySequence(), "Paste", "paste_24.png");
        Row("actionDelete", "Delete", QKeySequence("Del"), "", "");
        Row("actionSelect_All", "Select All", QKeySequence("Ctrl+A"), "", "");
        Row("actionFind", "Find", QKeySequence("Ctrl+F"), "Find", "binoculars_24.png");
        Row("actionReplace", "Replace", QKeySequence("Ctrl+H"), "", "");
        Row("actionComment_Selection", "Comment Selection", QKeySequence("Ctrl+K"), "", "");
        Row("actionUncomment_Selection", "Uncomment Selection", QKeySequence("Ctrl+U"), "", "");
        // The object names of this pair say the opposite of the entries: actionOutdent_Selection
        // reads "Increase Indent" and has Tab, actionIndent_Selection reads "Decrease Indent" and
        // has Shift+Tab. Rely on the text and key when choosing one of them.
        Row("actionOutdent_Selection", "Increase Indent", QKeySequence(Qt::Key_Tab), "", "");
        Row("actionIndent_Selection", "Decrease Indent", QKeySequence(Qt::SHIFT | Qt::Key_Tab), "", "");
        Row("actionPreferences", "Preferences...", QKeySequence(), "Preferences", "config_24.png");
        Row("actionCompile", "Compile...", QKeySequence("F7"), "Compile", "compile_24.png");
        Row("actionUsage", "ORVShaderEditor Help", QKeySequence("F1"), "", "");
        Row("actionFeedback", "Feedback...", QKeySequence(), "", "");
        Row("actionCheck_For_Updates", "Check for Updates", QKeySequence(), "", "");
        Row("actionAbout", "About ORVShaderEditor", QKeySequence(), "", "");
    }
    void actions()
    {
        QFETCH(QString, name);
        QFETCH(QString, text);
        QFETCH(QKeySequence, shortcut);
        QFETCH(QString, toolTip);
        QFETCH(QString, icon);

        QAction* pAction = Action(name);
        QVERIFY(pAction);
        QCOMPARE(pAction->text(), text);
        QCOMPARE(pAction->shortcut(), shortcut);
        // Qt derives a tool-tip from the text when none is set.
        if (!toolTip.isEmpty())
            QCOMPARE(pAction->toolTip(), toolTip);
        QVERIFY(!pAction->isCheckable());
        QVERIFY(!pAction->isIconVisibleInMenu());
        // Holds in both directions: an action without an icon file in its row must have no icon at
        // all.
        QCOMPARE(pAction->icon().isNull(), icon.isEmpty());
        if (!icon.isEmpty())
        {
            // Images are equal only if their formats agree, so both sides are converted to ARGB32
            // before the pixels are compared. A path that does not load would give a null image,
            // which is ruled out separately.
            const QImage Shown = pAction->icon().pixmap(24, 24).toImage().convertToFormat(QImage::Format_ARGB32);
            const QImage File = QImage(":/Icons/" + icon).convertToFormat(QImage::Format_ARGB32);
            QVERIFY(!File.isNull());
            QCOMPARE(Shown, File);
        }
    }

    void unusedShowActionsSitInNoMenu()
    {
        const QStringList Names = {"actionShow_Source_Viewer", "actionShow_Compile_Output", "actionShow_Profile_Output",
                                   "actionShow_ASM_Output"};
        const QStringList Texts = {"Show Source Viewer", "Show Compile Output", "Show Profile Output",
                                   "Show ASM Output"};
        // Names and Texts are read in parallel, so an entry added to one needs its partner at the
        // same position in the other.
        for (int i = 0; i < Names.size(); ++i)
        {
            QAction* pAction = Action(Names[i]);
            QVERIFY2(pAction, qPrintable(Names[i]));
            QCOMPARE(pAction->text(), Texts[i]);
            QVERIFY(pAction->isCheckable());
            // No associated objects means that neither a menu, a tool bar nor the window itself
            // holds the action. They are checkable, unlike the actions listed in actions_data().
            QVERIFY(pAction->associatedObjects().isEmpty());
        }
    }

    void menusInOrder()
    {
        QStringList Titles;
        for (QAction* pAction : m_pWindow->menuBar()->actions())
            Titles << pAction->text();
        // The extra parentheses around the list are needed: the preprocessor does not treat braces
        // as grouping and would split the macro's argument at the commas.
        QCOMPARE(Titles, (QStringList{"File", "Edit", "Compile", "View", "Help"}));

        auto Menu = [this](const char* pName) { return m_pWindow->findChild<QMenu*>(pName); };
        QCOMPARE(EntryNames(Menu("menuFile")),
                 (QStringList{"actionNew", "actionOpen", "menuOpen_Recent", "-", "actionSave", "actionSave_All",
                              "actionSave_As", "-", "actionClose", "actionClose_All", "-", "actionPrint", "-",
                              "actionQuit"}));
        QCOMPARE(Menu("menuOpen_Recent")->title(), QStringLiteral("Open Recent"));
        QCOMPARE(EntryNames(Menu("menuEdit")),
                 (QStringList{"actionUndo", "actionRedo", "-", "actionCut", "actionCopy", "actionPaste", "actionDelete",
                              "actionSelect_All", "-", "actionFind", "actionReplace", "-", "actionComment_Selection",
                              "actionUncomment_Selection", "actionOutdent_Selection", "actionIndent_Selection", "-",
                              "actionPreferences"}));
        QCOMPARE(EntryNames(Menu("menuCompile")), (QStringList{"actionCompile", "actionPin_Baseline"}));
        QCOMPARE(EntryNames(Menu("menuHelp")),
                 (QStringList{"actionUsage", "-", "actionFeedback", "actionCheck_For_Updates", "-", "actionAbout"}));
        // These entries are compared by text. The three texts are those that docks_data() expects
        // from the docks' own toggle actions, in the same order as its rows.
        QStringList ViewTexts;
        for (QAction* pAction : Menu("menuView")->actions())
            ViewTexts << pAction->text();
        QCOMPARE(ViewTexts, (QStringList{"Show Compile Output", "Show Profile", "Show Tarn ASM"}));
    }

    void toolBarInOrder()
    {
        auto* pBar = m_pWindow->findChild<QToolBar*>("mainToolBar");
        QVERIFY(pBar);
        // Position is part of the layout checked here; the entry list below uses the same "-"
        // notation as the menus.
        QCOMPARE(m_pWindow->toolBarArea(pBar), Qt::TopToolBarArea);
        QCOMPARE(EntryNames(pBar),
                 (QStringList{"actionNew", "actionOpen", "actionSave", "actionSave_All", "-", "actionCut", "actionCopy",
                              "actionPaste", "-", "actionFind", "-", "actionPreferences", "-", "actionUndo",
                              "actionRedo", "-", "actionCompile"}));
    }

    // Dock areas are carried as int, as a combination of flags for the allowed ones. The object
    // name of the assembly dock contains a space, and lookups elsewhere in these tests use it in
    // exactly this spelling.
    void docks_data()
    {
        QTest::addColumn<QString>("name");
        QTest::addColumn<QString>("title");
        QTest::addColumn<int>("allowed");
        QTest::addColumn<int>("area");
        QTest::addColumn<QString>("toggleText");
        QTest::newRow("log") << "OutputDockWidget"
                             << "Output" << int(Qt::BottomDockWidgetArea) << int(Qt::BottomDockWidgetArea)
                             << "Show Compile Output";
        QTest::newRow("profile") << "ProfileDockWidget"
                                 << "Profile" << int(Qt::BottomDockWidgetArea) << int(Qt::BottomDockWidgetArea)
                                 << "Show Profile";
        QTest::newRow("assembly") << "Tarn ASMDockWidget"
                                  << "Tarn ASM" << int(Qt::LeftDockWidgetArea | Qt::RightDockWidgetArea)
                                  << int(Qt::RightDockWidgetArea) << "Show Tarn ASM";
    }
    void docks()
    {
        QFETCH(QString, name);
        QFETCH(QString, title);
        QFETCH(int, allowed);
        QFETCH(int, area);
        QFETCH(QString, toggleText);

        auto* pDock = m_pWindow->findChild<QDockWidget*>(name);
        QVERIFY(pDock);
        QCOMPARE(pDock->windowTitle(), title);
        QCOMPARE(int(pDock->allowedAreas()), allowed);
        QCOMPARE(int(m_pWindow->dockWidgetArea(pDock)), area);
        QCOMPARE(pDock->toggleViewAction()->text(), toggleText);
        QCOMPARE(pDock->layoutDirection(), Qt::LeftToRight);
        // The assembly dock is shown only while the selected compiler writes Tarn assembly.
        const bool bAssembly = (CShaderEditController::GetInstance()->GetSupportedCompilerFlags() & 32) != 0;
        // isHidden() is asked instead of isVisible(), because the window itself is never shown
        // here and isVisible() would be false for every dock. The condition applies to the
        // assembly dock alone; the other two must not be hidden.
        QCOMPARE(pDock->isHidden(), name == QStringLiteral("Tarn ASMDockWidget") && !bAssembly);
        QCOMPARE(pDock->toggleViewAction()->isEnabled(), name != QStringLiteral("Tarn ASMDockWidget") || bAssembly);
        // The view sits alone in a plain container without margins.
        auto* pLayout = qobject_cast<QHBoxLayout*>(pDock->widget()->layout());
        QVERIFY(pLayout);
        QCOMPARE(pLayout->count(), 1);
        QCOMPARE(pLayout->spacing(), 0);
        QCOMPARE(pLayout->contentsMargins(), QMargins());
    }

    void logViewFollowsTheCompileController()
    {
        auto* pLog =
            m_pWindow->findChild<QDockWidget*>("OutputDockWidget")->findChild<QPlainTextEdit*>("ShaderEditLogOutput");
        QVERIFY(pLog);
        CShaderEditController* pController = CShaderEditController::GetInstance();
        // The controller's signal is emitted by hand, standing in for a compile run. The text is
        // compared at once, so the view has to take it over during the emit and not at some later
        // turn of the event loop.
        emit pController->CompileOutputChanged(QStringLiteral("ERROR: 0:7: 'x' : undeclared identifier\n"));
        QCOMPARE(pLog->toPlainText(), QStringLiteral("ERROR: 0:7: 'x' : undeclared identifier\n"));
        emit pController->ClearCompileOutput();
        QVERIFY(pLog->toPlainText().isEmpty());
    }

    void disassemblyUsesTheEditorFont()
    {
        auto* pASM = m_pWindow->findChild<QFrame*>("ShaderEditASMOutput");
        QVERIFY(pASM);
        auto* pText = pASM->findChild<QPlainTextEdit*>("OutputTextEdit");
        QVERIFY(pText);
        // First the initial state: the view already has the family of the controller's font before
        // any change is announced.
        QCOMPARE(pText->font().family(), CShaderHighlightController::Get()->GetFont().family());
        // A font change is announced by emitting the signal directly, so this checks the path from
        // the controller to the view and not how a font gets chosen. The size 17 is what the view
        // has to show afterwards.
        QFont Other(QStringLiteral("DejaVu Serif"), 17);
        emit CShaderHighlightController::Get()->FontChanged(Other);
        QCOMPARE(pText->font().pointSize(), 17);
    }

    void bottomCornersBelongToBottomDocks()
    {
        // Both lower corners go to the bottom area, so docks there span the full width and the
        // assembly dock at the right ends above them.
        QCOMPARE(m_pWindow->corner(Qt::BottomLeftCorner), Qt::BottomDockWidgetArea);
        QCOMPARE(m_pWindow->corner(Qt::BottomRightCorner), Qt::BottomDockWidgetArea);
    }

    void statusBarWidgetsLeftToRight()
    {
        // Shown for real, because positions and isVisible() mean nothing until the status bar has
        // been laid out.
        m_pWindow->show();
        QVERIFY(QTest::qWaitForWindowExposed(m_pWindow.get()));
        auto* pSelector = m_pWindow->findChild<QComboBox*>("FileTypeComboSelector");
        QVERIFY(pSelector);
        QVERIFY(!pSelector->isVisible());
        QCOMPARE(pSelector->parentWidget(), m_pWindow->statusBar());

        QStringList Texts;
        // Starts at -1 so that a first label at x = 0 still passes. Each label must then start
        // strictly to the right of the one before it.
        int iLastX = -1;
        for (const char* pName : {"LineCaptionLabel", "LineLabel", "ColCaptionLabel", "ColLabel"})
        {
            auto* pLabel = m_pWindow->statusBar()->findChild<QLabel*>(pName);
            QVERIFY2(pLabel, pName);
            QVERIFY(pLabel->isVisible());
            QVERIFY(pLabel->x() > iLastX);
            iLastX = pLabel->x();
            Texts << pLabel->text();
        }
        QCOMPARE(Texts, (QStringList{"Line", "0", "Col", "0"}));
        QCOMPARE(m_pWindow->statusBar()->findChild<QLabel*>("LineLabel")->minimumWidth(), 30);
        QCOMPARE(m_pWindow->statusBar()->findChild<QLabel*>("ColLabel")->minimumWidth(), 30);

        // Once shown, the selector stands left of the position labels.
        QMetaObject::invokeMethod(m_pWindow.get(), "OnEditorStateChanged", Q_ARG(int, 2));
        QVERIFY(pSelector->isVisible());
        // The selector's place is settled by a layout pass that may come after the call, so the
        // comparison is repeated until it holds. It checks the right edge: x plus width must not
        // reach past the caption's left edge.
        QTRY_VERIFY(pSelector->x() + pSelector->width() <=
                    m_pWindow->statusBar()->findChild<QLabel*>("LineCaptionLabel")->x());
    }

    void typeSelectorListsEveryTypeByFamily()
    {
        auto* pSelector = m_pWindow->findChild<QComboBox*>("FileTypeComboSelector");
        QStringList Names;
        QList<uint> Types;
        for (int i = 0; i < pSelector->count(); ++i)
        {
            Names << pSelector->itemText(i);
            // The type is kept as the entry's user data, so the position in the list and the
            // type's number are independent of each other.
            Types << pSelector->itemData(i, Qt::UserRole).toUInt();
            QVERIFY(pSelector->itemIcon(i).isNull());
        }
        // The order is by family and not by number, which is why 16 stands between 2 and 4. Anyone
        // adding a type has to place it deliberately, and the index used below shifts with it.
        QCOMPARE(Types, (QList<uint>{0, 1, 2, 16, 4, 8, 32, 64, 128, 256, 512, 1024}));
        QCOMPARE(Names.first(), QStringLiteral("Plain Text"));
        QCOMPARE(Names.at(3), QStringLiteral("Orvane Effect File (GLSL:ES)"));
        QCOMPARE(Names.last(), QStringLiteral("OpenCL Kernel"));

        // Picking an entry announces its type.
        QSignalSpy Changed(m_pWindow.get(), &ORVShaderEditorWindow::FileTypeChanged);
        // Index 9 carries the number 256: counting from zero the list reads 0, 1, 2, 16, 4, 8, 32,
        // 64, 128, 256. One pick must give one signal, with the type as its argument.
        pSelector->setCurrentIndex(9);
        QCOMPARE(Changed.count(), 1);
        QCOMPARE(Changed.at(0).at(0).value<EShaderDocType>(), eDocHLSLGeometry);
    }

    // Passes on the object name of the dialog that the command ran; ModalOpenedBy() has rejected
    // it by then, so no file is created.
    void newFileRunsTheTypeDialog() { QCOMPARE(ModalOpenedBy("actionNew"), QStringLiteral("NewShaderFileDialog")); }

    void findBarStartsHiddenAndClosesWithTheLastDocument()
    {
        m_pWindow->show();
        auto* pBar = m_pWindow->findChild<CFindReplace*>();
        QVERIFY(pBar);
        QVERIFY(pBar->isHidden());
        // Triggering a disabled action has no effect, and Find is disabled until a document is
        // open. The state is therefore announced first, without a real document.
        QMetaObject::invokeMethod(m_pWindow.get(), "OnEditorStateChanged", Q_ARG(int, 2));
        Action("actionFind")->trigger();
        QVERIFY(pBar->isVisible());
        // The bar sits above the editor area.
        QVERIFY(pBar->geometry().bottom() <= m_pWindow->findChild<QWidget*>("ShaderEditor")->geometry().top());
        // Leaving the open state has to hide the bar as well; the command that opened it is
        // disabled from here on.
        QMetaObject::invokeMethod(m_pWindow.get(), "OnEditorStateChanged", Q_ARG(int, 1));
        QVERIFY(pBar->isHidden());
    }

    void commandsFollowEditorState()
    {
        // Checks the whole set for one state: the document commands follow the argument, the
        // others and the recent files menu stay enabled, and the type selector is hidden without a
        // document. isHidden() is used because this window is never shown.
        auto Check = [this](bool bDocumentOpen) {
            for (const QString& Name : kDocumentCommands)
                QVERIFY2(Action(Name)->isEnabled() == bDocumentOpen, qPrintable(Name));
            for (const QString& Name : kAlwaysEnabled)
                QVERIFY2(Action(Name)->isEnabled(), qPrintable(Name));
            QVERIFY(m_pWindow->findChild<QMenu*>("menuOpen_Recent")->menuAction()->isEnabled());
            QCOMPARE(m_pWindow->findChild<QComboBox*>("FileTypeComboSelector")->isHidden(), !bDocumentOpen);
        };
        // Set up after the window was built, so anything announced during construction is not
        // counted. The calls with 2 and 1 give one signal each and the unknown 7 gives none, which
        // makes the expected total two.
        QSignalSpy Enable(m_pWindow.get(), &ORVShaderEditorWindow::EnableCommands);
        Check(false);
        QMetaObject::invokeMethod(m_pWindow.get(), "OnEditorStateChanged", Q_ARG(int, 2));
        Check(true);
        QMetaObject::invokeMethod(m_pWindow.get(), "OnEditorStateChanged", Q_ARG(int, 1));
        Check(false);
        // Unknown states change nothing.
        QMetaObject::invokeMethod(m_pWindow.get(), "OnEditorStateChanged", Q_ARG(int, 7));
        Check(false);
        QCOMPARE(Enable.count(), 2);
    }

    void assemblyDockFollowsCompilerFlags()
    {
        m_pWindow->show();
        auto* pDock = m_pWindow->findChild<QDockWidget*>("Tarn ASMDockWidget");
        // 8 and 16 together lack the flag 32, which is the one docks() tests for assembly output,
        // so the dock goes away and its menu entry is disabled. This part calls the window's slot
        // directly.
        QMetaObject::invokeMethod(m_pWindow.get(), "OnCompilerFlagsChanged", Q_ARG(uint, 8u | 16u));
        QVERIFY(pDock->isHidden());
        QVERIFY(!pDock->toggleViewAction()->isEnabled());
        // A change announced by the compile controller shows the dock at once.
        emit CShaderEditController::GetInstance()->CompilerFlagsChanged(32u | 8u);
        QVERIFY(pDock->isVisible());
        QVERIFY(pDock->toggleViewAction()->isEnabled());
    }

    void raiseRequestRestoresTheWindow_data()
    {
        QTest::addColumn<int>("state");
        QTest::newRow("minimised") << int(Qt::WindowMinimized);
        QTest::newRow("maximised") << int(Qt::WindowMaximized);
    }
    void raiseRequestRestoresTheWindow()
    {
        QFETCH(int, state);
        m_pWindow->show();
        m_pWindow->setWindowState(Qt::WindowStates(state));
        // This message is the request to raise the window. It is not a file name:
        // forwardedMessagesOpenFilesButRaiseRequestsDoNot() checks that it opens no tab.
        m_pWindow->ReceiveAppMessage(QStringLiteral("raisebanana"));
        QVERIFY(m_pWindow->isVisible());
        // Just the minimised and maximised bits are looked at, so other state bits, such as the
        // one for an active window, cannot disturb the result.
        QCOMPARE(m_pWindow->windowState() & (Qt::WindowMinimized | Qt::WindowMaximized), Qt::WindowNoState);
    }

    void dragEnterAcceptsOnlyUriLists()
    {
        auto Enter = [this](QMimeData* pData) {
            QDragEnterEvent Event(QPoint(10, 10), Qt::CopyAction, pData, Qt::LeftButton, Qt::NoModifier);
            // The flag is cleared before sending, so a true result can come only from the window's
            // handling of the event and not from how the event was built.
            Event.setAccepted(false);
            QApplication::sendEvent(m_pWindow.get(), &Event);
            return Event.isAccepted();
        };
        // A list of URLs is what file managers offer in a drag; plain text is a different format
        // and must be turned down even though it is valid drag data.
        QMimeData Files;
        Files.setUrls({QUrl::fromLocalFile("/tmp/a.vsh")});
        QVERIFY(Enter(&Files));
        QMimeData Text;
        Text.setText("not a file");
        QVERIFY(!Enter(&Text));
    }

    void manualIsLookedUpInOrder()
    {
        // Layout: <tmp>/work is the working folder, <tmp>/Documentation holds one copy of the manual.
        const QString Manual = QStringLiteral("ORVShaderEditor.User Manual.pdf");
        QTemporaryDir Root;
        QVERIFY(QDir(Root.path()).mkpath("work") && QDir(Root.path()).mkpath("Documentation"));
        // Creates a file with some content and reports whether that worked. The file is closed
        // when the function returns, so it is complete before the window looks for it.
        auto Touch = [](const QString& Path) {
            QFile File(Path);
            return File.open(QIODevice::WriteOnly) && File.write("%PDF-1.4\n") > 0;
        };
        QVERIFY(Touch(Root.filePath("Documentation/" + Manual)));
        const QString Here = QDir::currentPath();
        // The search starts from the working folder, so the test moves there. In this layout the
        // manual is found one level up in Documentation, relative to work.
        QVERIFY(QDir::setCurrent(Root.filePath("work")));
        CViewerStandIn Viewer;

        Action("actionUsage")->trigger();
        QCOMPARE(Viewer.Opened, QStringList{QFileInfo(Root.filePath("Documentation/" + Manual)).absoluteFilePath()});

        // A manual beside the working folder is found first.
        QVERIFY(Touch(Root.filePath("work/" + Manual)));
        Action("actionUsage")->trigger();
        QCOMPARE(Viewer.Opened.last(), QFileInfo(Root.filePath("work/" + Manual)).absoluteFilePath());
        // The working folder belongs to the whole process, so it is put back for later tests. This
        // also happens before Root removes the folder.
        QDir::setCurrent(Here);
    }

    void missingManualAsksForItAndRemembersThePick()
    {
        const QString Manual = QStringLiteral("ORVShaderEditor.User Manual.pdf");
        QTemporaryDir Root;
        // Neither work nor its parent holds a manual, and the only candidate sits under another
        // name in a folder the search does not look into. The window therefore has to ask.
        QVERIFY(QDir(Root.path()).mkpath("work") && QDir(Root.path()).mkpath("elsewhere"));
        const QString Picked = Root.filePath("elsewhere/manual.pdf");
        QFile File(Picked);
        QVERIFY(File.open(QIODevice::WriteOnly) && File.write("%PDF-1.4\n") > 0);
        File.close();
        const QString Here = QDir::currentPath();
        QVERIFY(QDir::setCurrent(Root.filePath("work")));
        CViewerStandIn Viewer;

        // Cancel at the warning opens nothing.
        QString WarningTitle, WarningText;
        WhenModal(this, [&](QWidget* pModal) {
            WarningTitle = pModal->windowTitle();
            if (auto* pBox = qobject_cast<QMessageBox*>(pModal))
            {
                WarningText = pBox->text();
                pBox->button(QMessageBox::Cancel)->click();
            }
            // If the box did not close through its button, it is rejected here. Otherwise its
            // event loop would keep trigger() from returning and the test would hang.
            if (pModal->isVisible())
                QMetaObject::invokeMethod(pModal, "reject");
        });
        Action("actionUsage")->trigger();
        QCOMPARE(WarningTitle, QStringLiteral("Documentation File Not Found"));
        QCOMPARE(WarningText, "Please locate the file: " + Manual + "\n");
        QVERIFY(Viewer.Opened.isEmpty());

        // OK, then a file picked in the file dialog is opened ...
        WhenModal(this, [&](QWidget* pModal) {
            auto* pBox = qobject_cast<QMessageBox*>(pModal);
            if (!pBox)
            {
                QMetaObject::invokeMethod(pModal, "reject");
                return;
            }
            // The watcher for the file dialog is armed while the warning is still open, because
            // clicking OK lets the window go on to the next dialog and the outer trigger() does
            // not return between the two.
            WhenModal(this, [&](QWidget* pDialog) {
                // The name typed into the dialog's file-name box; selectFile() depends on the
                // dialog's folder model having loaded.
                auto* pFiles = qobject_cast<QFileDialog*>(pDialog);
                // "fileNameEdit" is the name Qt gives the line edit in its own file dialog. A
                // native dialog has no such child, in which case the dialog is rejected below.
                auto* pName = pDialog->findChild<QLineEdit*>("fileNameEdit");
                if (pFiles && pName)
                {
                    pName->setText(Picked);
                    // accept() is protected in QFileDialog, so it is called by name through the
                    // meta-object.
                    QMetaObject::invokeMethod(pFiles, "accept");
                }
                if (pDialog->isVisible())
                    QMetaObject::invokeMethod(pDialog, "reject"); // let the test fail, not hang
            });
            pBox->button(QMessageBox::Ok)->click();
        });
        Action("actionUsage")->trigger();
        QCOMPARE(Viewer.Opened, QStringList{Picked});

        // ... and opened directly the next time.
        Action("actionUsage")->trigger();
        // No watcher was armed for this third call, because it is expected to reach the viewer
        // without any question. The same path appears twice: once from the pick and once from
        // memory.
        QCOMPARE(Viewer.Opened, (QStringList{Picked, Picked}));
        QDir::setCurrent(Here);
    }

    void manualIsFoundBesideTheProgram()
    {
        // The package layout: <prefix>/bin/ORVShaderEditor and <prefix>/share/doc/orvshadereditor/.
        const QString DocFolder = QCoreApplication::applicationDirPath() + "/../share/doc/orvshadereditor";
        const QString Manual = DocFolder + "/ORVShaderEditor.User Manual.pdf";
        // Refuses to run over an existing manual, since the file created below would overwrite it
        // and the clean-up would then delete it.
        QVERIFY(!QFileInfo::exists(Manual));
        // Only what this test creates is removed again.
        const QString Top = QCoreApplication::applicationDirPath() + "/../share";
        // Picks what to delete afterwards. If share was already there, just the documentation
        // folder goes; if not, share itself was created by this test and goes as a whole. It has
        // to be worked out before mkpath() creates the folders.
        const QString Created = QFileInfo::exists(Top) ? DocFolder : Top;
        QVERIFY(QDir().mkpath(DocFolder));
        {
            // The inner block closes the file before the window looks for it.
            QFile File(Manual);
            QVERIFY(File.open(QIODevice::WriteOnly) && File.write("%PDF-1.4\n") > 0);
        }
        // An empty working folder makes sure that the search does not stop at a copy near it and
        // has to go on to the place beside the program.
        QTemporaryDir Empty;
        const QString Here = QDir::currentPath();
        QVERIFY(QDir::setCurrent(Empty.path()));
        CViewerStandIn Viewer;
        Action("actionUsage")->trigger();
        // Folder and files are cleaned up before the result is compared, because a failing
        // QCOMPARE leaves the function at once and would skip anything after it.
        QDir::setCurrent(Here);
        QDir(Created).removeRecursively();
        QCOMPARE(Viewer.Opened, QStringList{QFileInfo(Manual).absoluteFilePath()});
    }

    void savePromptReturnsThePressedButton_data()
    {
        QTest::addColumn<int>("button");
        QTest::newRow("save") << int(QMessageBox::Save);
        QTest::newRow("discard") << int(QMessageBox::Discard);
        QTest::newRow("cancel") << int(QMessageBox::Cancel);
    }
    void savePromptReturnsThePressedButton()
    {
        QFETCH(int, button);
        QString Text, Informative, WindowTitle;
        int iDefault = 0, iIcon = 0;
        WhenModal(this, [&](QWidget* pModal) {
            if (auto* pBox = qobject_cast<QMessageBox*>(pModal))
            {
                Text = pBox->text();
                WindowTitle = pBox->windowTitle();
                Informative = pBox->informativeText();
                // defaultButton() gives a push button, and standardButton() translates it back
                // into the enum value that is compared later.
                iDefault = pBox->standardButton(pBox->defaultButton());
                iIcon = pBox->icon();
                if (QAbstractButton* pButton = pBox->button(QMessageBox::StandardButton(button)))
                    pButton->click();
            }
            // Reached with the box still open if it has no such button, or if the modal widget is
            // no message box. Rejecting it lets AskSaveChanges() return, so the test fails instead
            // of hanging.
            if (pModal->isVisible())
                QMetaObject::invokeMethod(pModal, "reject");
        });
        // This call blocks until the watcher above has answered, so the captured texts are filled
        // by the time it returns and can be checked after it.
        QCOMPARE(int(m_pWindow->AskSaveChanges()), button);
        QCOMPARE(Text, QStringLiteral("The document has been modified."));
        QCOMPARE(Informative, QStringLiteral("Do you want to save your changes?"));
        // The prompt names the document it asks about.
        QVERIFY2(WindowTitle.startsWith(m_pWindow->GetEditor()->GetCurrentDocumentName() + QStringLiteral(" - ")) ||
                     !m_pWindow->GetEditor()->GetCurrentPanel(),
                 qPrintable(WindowTitle));
        QCOMPARE(iDefault, int(QMessageBox::Save));
        QCOMPARE(iIcon, int(QMessageBox::Question));
    }

    void fileErrorShowsTheMessage()
    {
        QString Text, Informative;
        int iIcon = 0;
        WhenModal(this, [&](QWidget* pModal) {
            if (auto* pBox = qobject_cast<QMessageBox*>(pModal))
            {
                Text = pBox->text();
                Informative = pBox->informativeText();
                iIcon = pBox->icon();
            }
            QMetaObject::invokeMethod(pModal, "reject");
        });
        // The first argument is the path and the second the message. The box shows a fixed heading
        // as its text and the message, unchanged, as the informative part.
        m_pWindow->ShowFileError(CORVTString("/tmp/x.vsh"), CORVTString("Could not write /tmp/x.vsh: disk full"));
        QCOMPARE(Text, QStringLiteral("Input/Output Error"));
        QCOMPARE(Informative, QStringLiteral("Could not write /tmp/x.vsh: disk full"));
        QCOMPARE(iIcon, int(QMessageBox::Critical));
    }

    void printDialogOffersTheSelection_data()
    {
        QTest::addColumn<bool>("selection");
        QTest::newRow("selection") << true;
        QTest::newRow("no selection") << false;
    }
    void printDialogOffersTheSelection()
    {
        QFETCH(bool, selection);
        QString Title;
        // Starts as the opposite of the expected value, so the comparison fails if no print dialog
        // was ever seen. With a selection it begins as false and must be turned to true by the
        // dialog's option.
        bool bSelectionOption = !selection;
        WhenModal(this, [&](QWidget* pModal) {
            Title = pModal->windowTitle();
            if (auto* pDialog = qobject_cast<QPrintDialog*>(pModal))
                bSelectionOption = pDialog->testOption(QAbstractPrintDialog::PrintSelection);
            QMetaObject::invokeMethod(pModal, "reject");
        });
        QPrinter Printer;
        // Rejecting the dialog has to come back as its result, so the caller can tell a cancelled
        // print from a confirmed one.
        QCOMPARE(m_pWindow->ShowPrintDialog(&Printer, selection), int(QDialog::Rejected));
        QCOMPARE(Title, QStringLiteral("Print Shader"));
        QCOMPARE(bSelectionOption, selection);
    }

    void saveDialogRemembersTheFilterPerType()
    {
        QTemporaryDir Folder;
        struct SSeen
        {
            QString Caption, Filter, Folder;
            QStringList Filters;
        };
        // Runs one Save As for eType: records what the dialog offered, then picks Filter (if any)
        // and accepts Name, or cancels when Name is empty.
        auto SaveAs = [&](EShaderDocType eType, const QString& Filter, const QString& Name, SSeen& Seen,
                          CORVTString& Path) {
            WhenModal(this, [&](QWidget* pModal) {
                auto* pFiles = qobject_cast<QFileDialog*>(pModal);
                auto* pName = pModal->findChild<QLineEdit*>("fileNameEdit");
                if (pFiles && pName)
                {
                    // These values are read before the filter or the name is changed, so Seen
                    // holds what the window offered and not what the test picked.
                    Seen.Caption = pFiles->windowTitle();
                    Seen.Filter = pFiles->selectedNameFilter();
                    Seen.Filters = pFiles->nameFilters();
                    Seen.Folder = pFiles->directory().absolutePath();
                    if (!Filter.isEmpty())
                        pFiles->selectNameFilter(Filter);
                    if (!Name.isEmpty())
                    {
                        pName->setText(Name);
                        QMetaObject::invokeMethod(pFiles, "accept");
                    }
                }
                // Cancels the dialog if Name was empty or if accept left it open. In both cases
                // GetSaveFileName() returns false.
                if (pModal->isVisible())
                    QMetaObject::invokeMethod(pModal, "reject");
            });
            return m_pWindow->GetSaveFileName(eType, Path);
        };

        SSeen Seen;
        CORVTString Path;
        // A file that does not exist yet, in a new folder. An existing one would make the dialog
        // ask about overwriting, and no watcher is armed for a second question.
        const QString Target = Folder.filePath("shader.vsh");
        // The vertex type starts with its own filter, and "All files (*.*)" is picked before
        // accepting. That pick is what the next call for the same type has to start with.
        QVERIFY(SaveAs(eDocGLSLESVertex, "All files (*.*)", Target, Seen, Path));
        QCOMPARE(Seen.Caption, QStringLiteral("Save As"));
        QCOMPARE(Seen.Filter, QStringLiteral("GLSL:ES Vertex Shader (*.vsh)"));
        QCOMPARE(Seen.Filters.size(), 13);
        QCOMPARE(QString::fromLocal8Bit(Path.c_str()), Target);

        // The same type starts with the filter picked last, in the folder of the last file ...
        QVERIFY(!SaveAs(eDocGLSLESVertex, QString(), QString(), Seen, Path));
        QCOMPARE(Seen.Filter, QStringLiteral("All files (*.*)"));
        QCOMPARE(Seen.Folder, QFileInfo(Folder.path()).absoluteFilePath());
        // ... another type with its own filter, and plain text with the first entry.
        QVERIFY(!SaveAs(eDocGLSLESFragment, QString(), QString(), Seen, Path));
        QCOMPARE(Seen.Filter, QStringLiteral("GLSL:ES Fragment Shader (*.fsh)"));
        QVERIFY(!SaveAs(eDocPlainText, QString(), QString(), Seen, Path));
        QVERIFY(Seen.Filter.startsWith("All supported formats"));
    }

    void openDialogReturnsTheChosenFile()
    {
        QTemporaryDir Folder;
        const QString Target = Folder.filePath("effect.oef");
        QFile File(Target);
        // The file is created first because a dialog for opening accepts only files that exist.
        QVERIFY(File.open(QIODevice::WriteOnly));
        File.close();
        QString Caption;
        WhenModal(this, [&](QWidget* pModal) {
            Caption = pModal->windowTitle();
            if (auto* pName = pModal->findChild<QLineEdit*>("fileNameEdit"))
            {
                pName->setText(Target);
                QMetaObject::invokeMethod(pModal, "accept");
            }
            if (pModal->isVisible())
                QMetaObject::invokeMethod(pModal, "reject");
        });
        CORVTString Path;
        QVERIFY(m_pWindow->GetOpenFileName(Path));
        QCOMPARE(Caption, QStringLiteral("Open File"));
        QCOMPARE(QString::fromLocal8Bit(Path.c_str()), Target);

        // Cancelling must return false. The result is checked and not Path, which still holds the
        // name from the accepted call.
        WhenModal(this, [&](QWidget* pModal) { QMetaObject::invokeMethod(pModal, "reject"); });
        QVERIFY(!m_pWindow->GetOpenFileName(Path));
    }

    void aboutBoxFromMenu()
    {
        QString Title;
        bool bChecked = false;
        bool bModal = false;
        WhenModal(this, [&](QWidget* pModal) {
            Title = pModal->windowTitle();
            if (auto* pBox = qobject_cast<CAboutBox*>(pModal))
            {
                bModal = pBox->isModal();
                // The check box is found by its object name inside the box. Its state is captured
                // while the box is open, since the box may be gone when trigger() returns.
                bChecked = pBox->findChild<QCheckBox*>("ShowAtStartupCheckBox")->isChecked();
            }
            QMetaObject::invokeMethod(pModal, "reject");
        });
        Action("actionAbout")->trigger();
        QCOMPARE(Title, QStringLiteral("ORVShaderEditor 2.0"));
        QVERIFY(bModal);
        // Holds only while no earlier test has stored the preference.
        // startUpAboutBoxFollowsItsPreference(), which does store it, comes later and first makes
        // sure that there is no value.
        QVERIFY(bChecked); // no stored preference: shown at start-up
    }

    void startUpAboutBoxFollowsItsPreference()
    {
        CGUIController* pGUI = CGUIController::GetInstance();
        const CORVTString Key("ORVShaderEditor 2.0/About/ShowSplash");
        // Begins as true so that the later check for false proves that a value was read. The first
        // lookup has to report NO_VALUE, which is the precondition for the rest of the test.
        bool bStored = true;
        QCOMPARE(pGUI->GetPreferences()->GetBool(Key, bStored), int(CORVPreferences::NO_VALUE));

        // No stored value: the box shows at start-up; unticking its check box stores false at once.
        bool bShown = false;
        WhenModal(this, [&](QWidget* pModal) {
            bShown = qobject_cast<CAboutBox*>(pModal) != nullptr;
            if (auto* pCheck = pModal->findChild<QCheckBox*>("ShowAtStartupCheckBox"))
                pCheck->setChecked(false);
            QMetaObject::invokeMethod(pModal, "reject");
        });
        m_pWindow->ShowAboutBox(false);
        QVERIFY(bShown);
        QCOMPARE(pGUI->GetPreferences()->GetBool(Key, bStored), int(CORVPreferences::SUCCESS));
        QVERIFY(!bStored);

        // Now the start-up call shows nothing ...
        bShown = false;
        // This watcher is expected never to fire, so it does not delete itself. Its pointer is
        // kept in order to delete it below, before the locals it captured by reference go away.
        QTimer* pWatch = WhenModal(this, [&](QWidget* pModal) {
            bShown = true;
            QMetaObject::invokeMethod(pModal, "reject");
        });
        // A box shown here could only have been closed by the watcher, so the call returning
        // with bShown still false means none was shown.
        m_pWindow->ShowAboutBox(false);
        QVERIFY(!bShown);
        delete pWatch;

        // ... while Help > About still does, and ticking the box turns the splash back on.
        bool bChecked = true;
        WhenModal(this, [&](QWidget* pModal) {
            bShown = true;
            if (auto* pCheck = pModal->findChild<QCheckBox*>("ShowAtStartupCheckBox"))
            {
                bChecked = pCheck->isChecked();
                pCheck->setChecked(true);
            }
            QMetaObject::invokeMethod(pModal, "reject");
        });
        Action("actionAbout")->trigger();
        QVERIFY(bShown);
        QVERIFY(!bChecked);
        // Ticking the box stored the value, and the helper reads it back. This also leaves the
        // start-up box switched on for the tests that follow.
        QVERIFY(pGUI->GetShowSplash(QStringLiteral("ORVShaderEditor 2.0")));
    }

    void layoutIsRestoredAtStart()
    {
        // Shown and exposed before the docks are moved, so that the layout being stored is that of
        // a real window.
        m_pWindow->show();
        QVERIFY(QTest::qWaitForWindowExposed(m_pWindow.get()));
        auto* pAsm = m_pWindow->findChild<QDockWidget*>("Tarn ASMDockWidget");
        // Two changes from the built-in layout: the profile dock is hidden, and the assembly dock
        // moves from the right to the left. The output dock is left alone as the control.
        m_pWindow->findChild<QDockWidget*>("ProfileDockWidget")->hide();
        m_pWindow->removeDockWidget(pAsm);
        m_pWindow->addDockWidget(Qt::LeftDockWidgetArea, pAsm);
        pAsm->show();
        // Closing is what stores the layout, so it must happen before the second window is built.
        // The first window object stays alive until cleanup().
        QVERIFY(m_pWindow->close());

        // A second window in the same process stands for the next start: it has to read the stored
        // state back on its own.
        auto pNext = std::make_unique<ORVShaderEditorWindow>();
        pNext->show();
        QVERIFY(QTest::qWaitForWindowExposed(pNext.get()));
        QVERIFY(pNext->findChild<QDockWidget*>("ProfileDockWidget")->isHidden());
        QVERIFY(!pNext->findChild<QDockWidget*>("OutputDockWidget")->isHidden());
        QCOMPARE(pNext->dockWidgetArea(pNext->findChild<QDockWidget*>("Tarn ASMDockWidget")), Qt::LeftDockWidgetArea);

        // Later tests start from the built-in layout again.
        CORVPreferences* pPreferences = CGUIController::GetInstance()->GetPreferences();
        // State and geometry are stored under separate keys, and both have to go. Otherwise later
        // windows would start with the moved docks instead of the built-in layout.
        pPreferences->Remove("General/State");
        pPreferences->Remove("General/Geometry");
        pPreferences->Save(false);
    }

    void openedFilesFeedTheRecentFilesMenu()
    {
        QTemporaryDir Folder;
        QStringList Files;
        for (const char* pName : {"first.vsh", "second.fsh"})
        {
            QFile File(Folder.filePath(pName));
            QVERIFY(File.open(QIODevice::WriteOnly));
            Files << File.fileName();
        }
        // The window's slot is told of the files directly, in the order first, second; no tab is
        // opened for this.
        for (const QString& File : Files)
            QMetaObject::invokeMethod(m_pWindow.get(), "OnFileOpened", Q_ARG(QString, File));

        auto* pMenu = m_pWindow->findChild<QMenu*>("menuOpen_Recent");
        // The menu is filled when it is about to show. It is never opened here, so the signal is
        // emitted by hand, before the first look and again after clearing.
        emit pMenu->aboutToShow();
        QStringList Listed;
        QAction* pClear = nullptr;
        for (QAction* pAction : pMenu->actions())
        {
            // File entries are known by this property, which holds the path. Of the others the
            // separator is skipped, which leaves the clearing entry.
            if (pAction->property("ARecentFile").isValid())
                Listed << pAction->property("ARecentFile").toString();
            else if (!pAction->isSeparator())
                pClear = pAction;
        }
        // Newest first: the file opened last, Files[1], heads the list.
        QCOMPARE(Listed, (QStringList{Files[1], Files[0]}));
        QVERIFY(pClear);
        pClear->trigger();
        emit pMenu->aboutToShow();
        QCOMPARE(pMenu->actions().size(), 2); // the separator and "Clear recent files"
    }

    // ----- with the tabbed editor -----

    QTabWidget* Tabs() { return m_pWindow->GetEditor()->GetTabWidget(); }
    // Gives the absolute path of a test file, so it can be compared directly with paths the window
    // stores, wherever the test is started from.
    QString Fixture(const char* pName)
    {
        return QFileInfo(QFINDTESTDATA(QString("fixtures/") + pName)).absoluteFilePath();
    }

    void firstDocumentEnablesCommandsAndLastDisablesThem()
    {
        m_pWindow->show();
        auto* pSelector = m_pWindow->findChild<QComboBox*>("FileTypeComboSelector");
        // Unlike commandsFollowEditorState(), which announces states by hand, this test opens a
        // real file and expects the editor to announce the change itself. The type comes out as
        // GLSL ES vertex for the .vsh file.
        QVERIFY(m_pWindow->GetEditor()->OnOpenFile(Fixture("handoff.vsh")));
        for (const QString& Name : kDocumentCommands)
            QVERIFY2(Action(Name)->isEnabled(), qPrintable(Name));
        QVERIFY(pSelector->isVisible());
        QCOMPARE(pSelector->currentData().toUInt(), uint(eDocGLSLESVertex));
        // The document has not been edited, so closing it brings no question and no watcher is
        // needed.
        Action("actionClose")->trigger();
        QCOMPARE(Tabs()->count(), 0);
        for (const QString& Name : kDocumentCommands)
            QVERIFY2(!Action(Name)->isEnabled(), qPrintable(Name));
        QVERIFY(!pSelector->isVisible());
    }

    void selectorFollowsTheCurrentTabAndChangesItsType()
    {
        m_pWindow->show();
        auto* pSelector = m_pWindow->findChild<QComboBox*>("FileTypeComboSelector");
        CShaderEditor* pEditor = m_pWindow->GetEditor();
        QVERIFY(pEditor->OnOpenFile(Fixture("handoff.vsh")));
        QVERIFY(pEditor->OnOpenFile(Fixture("pixel.ps")));
        // The file opened last is the current tab, so the selector shows the type of pixel.ps.
        QCOMPARE(pSelector->currentData().toUInt(), uint(eDocHLSLFragment));
        Tabs()->setCurrentIndex(0);
        QCOMPARE(pSelector->currentData().toUInt(), uint(eDocGLSLESVertex));
        // Switching tabs changes the selector from code. That must not be taken for a pick by the
        // user, so the document that comes forward has to stay unmodified.
        QVERIFY(!pEditor->GetPanel(0)->document()->isModified());

        // Picking desktop GLSL for the GLSL ES shader changes that document's type only.
        pSelector->setCurrentIndex(pSelector->findData(uint(eDocGLSLVertex)));
        QCOMPARE(pEditor->GetPanel(0)->GetDocumentType(), eDocGLSLVertex);
        QCOMPARE(pEditor->GetPanel(1)->GetDocumentType(), eDocHLSLFragment);
    }

    void cursorPositionInTheStatusBar()
    {
        QVERIFY(m_pWindow->GetEditor()->OnOpenFile(Fixture("handoff.vsh")));
        CShaderEditPanel* pPanel = m_pWindow->GetEditor()->GetCurrentPanel();
        QTextCursor Cursor = pPanel->textCursor();
        Cursor.movePosition(QTextCursor::Start);
        Cursor.movePosition(QTextCursor::Down, QTextCursor::MoveAnchor, 3);
        Cursor.movePosition(QTextCursor::Right, QTextCursor::MoveAnchor, 4);
        pPanel->setTextCursor(Cursor);
        QCOMPARE(m_pWindow->statusBar()->findChild<QLabel*>("LineLabel")->text(), QStringLiteral("4"));
        QCOMPARE(m_pWindow->statusBar()->findChild<QLabel*>("ColLabel")->text(), QStringLiteral("5"));
    }

    void droppedFilesOpenInOrderAndLinksAreSkipped()
    {
        QMimeData Data;
        // Four URLs with a web link in second place. Three tabs are expected, in the order of the
        // files, so the link must be skipped without stopping the ones after it.
        Data.setUrls({QUrl::fromLocalFile(Fixture("handoff.vsh")), QUrl("https://example.org/shader.vsh"),
                      QUrl::fromLocalFile(Fixture("plain.fsh")), QUrl::fromLocalFile(Fixture("pixel.ps"))});
        // Outside a real drag the application does not route drop events, so they are handed to
        // the window's event handler directly.
        auto Deliver = [this](QDropEvent& Event) {
            Event.setAccepted(false);
            // event() is protected in the window class but public in QObject, so the call goes
            // through a base pointer and still reaches the window's own override.
            static_cast<QObject*>(m_pWindow.get())->event(&Event);
        };
        QDropEvent Drop(QPointF(20, 20), Qt::CopyAction, &Data, Qt::LeftButton, Qt::NoModifier);
        Deliver(Drop);
        QVERIFY(Drop.isAccepted());
        QStringList Titles;
        for (int i = 0; i < Tabs()->count(); ++i)
            Titles << Tabs()->tabText(i);
        QCOMPARE(Titles, (QStringList{"handoff.vsh", "plain.fsh", "pixel.ps"}));

        QMimeData Link;
        Link.setUrls({QUrl("https://example.org/only.vsh")});
        QDropEvent LinkDrop(QPointF(20, 20), Qt::CopyAction, &Link, Qt::LeftButton, Qt::NoModifier);
        Deliver(LinkDrop);
        // A drop with nothing but a link leaves the three tabs from before; no empty tab appears
        // for it.
        QCOMPARE(Tabs()->count(), 3);
    }

    void forwardedMessagesOpenFilesButRaiseRequestsDoNot()
    {
        m_pWindow->ReceiveAppMessage(QStringLiteral("raisebanana"));
        QCOMPARE(Tabs()->count(), 0);
        m_pWindow->ReceiveAppMessage(Fixture("plain.fsh"));
        QCOMPARE(Tabs()->count(), 1);
        // A platform open event for a path that names no file does nothing, not even an error box.
        m_pWindow->OnOpenFile(Fixture("plain.fsh") + ".gone");
        QCOMPARE(Tabs()->count(), 1);
        // Opening a file records it as the most recent one.
        auto* pMenu = m_pWindow->findChild<QMenu*>("menuOpen_Recent");
        emit pMenu->aboutToShow();
        // Fixture() gives an absolute path, and the menu must hold the same one, even though the
        // file came in as a message and not through the dialog.
        QCOMPARE(pMenu->actions().first()->property("ARecentFile").toString(), Fixture("plain.fsh"));
    }

    void diagnosticInTheLogMovesTheCursorToItsLine()
    {
        QVERIFY(m_pWindow->GetEditor()->OnOpenFile(Fixture("handoff.vsh")));
        auto* pLog = m_pWindow->findChild<CShaderEditLogOutput*>("ShaderEditLogOutput");
        QVERIFY(pLog);
        emit pLog->JumpToLine(4);
        QCOMPARE(m_pWindow->GetEditor()->GetCurrentPanel()->textCursor().blockNumber(), 3);
        QCOMPARE(m_pWindow->statusBar()->findChild<QLabel*>("LineLabel")->text(), QStringLiteral("4"));
        // A line beyond the document leaves the cursor where it is.
        emit pLog->JumpToLine(400);
        QCOMPARE(m_pWindow->GetEditor()->GetCurrentPanel()->textCursor().blockNumber(), 3);
    }

    // A diagnostic of an included file opens that file in a tab (or brings its tab forward) at the
    // line; the including document stays open.
    void diagnosticOfAnIncludedFileOpensItAtItsLine()
    {
        QVERIFY(m_pWindow->GetEditor()->OnOpenFile(Fixture("handoff.vsh")));
        // Kept as a pointer because the tab's position is no use for recognising the document once
        // another tab has opened.
        CShaderEditPanel* pIncluding = m_pWindow->GetEditor()->GetCurrentPanel();
        const int iTabs = Tabs()->count();
        auto* pLog = m_pWindow->findChild<CShaderEditLogOutput*>("ShaderEditLogOutput");
        QVERIFY(pLog);
        const QString Included = Fixture("plain.fsh");
        emit pLog->OpenFileAtLine(Included, 2);
        QCOMPARE(Tabs()->count(), iTabs + 1);
        CShaderEditPanel* pOpened = m_pWindow->GetEditor()->GetCurrentPanel();
        QVERIFY(pOpened != pIncluding);
        QCOMPARE(QString::fromLocal8Bit(pOpened->GetFilename().c_str()), Included);
        QCOMPARE(pOpened->textCursor().blockNumber(), 1);
        // Again from the including document: the same tab comes forward.
        for (int i = 0; i < Tabs()->count(); ++i)
            if (m_pWindow->GetEditor()->GetPanel(i) == pIncluding)
                Tabs()->setCurrentIndex(i);
        QCOMPARE(m_pWindow->GetEditor()->GetCurrentPanel(), pIncluding);
        emit pLog->OpenFileAtLine(Included, 1);
        QCOMPARE(Tabs()->count(), iTabs + 1);
        QCOMPARE(m_pWindow->GetEditor()->GetCurrentPanel(), pOpened);
        QCOMPARE(pOpened->textCursor().blockNumber(), 0);
    }

    void cancelledCloseKeepsEveryTabAndTheStoredSession()
    {
        CGUIController* pGUI = CGUIController::GetInstance();
        Settings::SGeneral General = pGUI->GetGeneralSettings();
        // Restoring tabs has to be switched on. With it off, a close removes the stored tabs, as
        // closeWithoutSessionRemovesTheStoredTabs() shows, and there would be nothing to protect.
        General.bOpenLastTabs = true;
        pGUI->SetGeneralSettings(General, Settings::eGeneralOpenLastTabs);
        // The session of an earlier run.
        CORVTArray<CORVTString> Earlier;
        Earlier.Append(CORVTString(QFile::encodeName(Fixture("plain.fsh")).constData()));
        pGUI->StoreLastOpenTabs(Earlier);
        // Loads the stored list anew on each call, so the checks see what is stored at that moment
        // and not an earlier copy.
        auto StoredNames = [pGUI]() {
            CORVTArray<CORVTString> Stored;
            pGUI->LoadLastOpenTabs(Stored);
            QStringList Names;
            for (uint32_t i = 0; i < Stored.size(); ++i)
                Names << QString::fromLocal8Bit(Stored[i].c_str());
            return Names;
        };

        CShaderEditor* pEditor = m_pWindow->GetEditor();
        // Three tabs: an unchanged file, a new plain text and an edited file. Just the last one
        // was edited, so one question is expected, and it comes after two tabs that could have
        // been closed too early.
        QVERIFY(pEditor->OnOpenFile(Fixture("handoff.vsh")));
        pEditor->OnNewFile(eDocPlainText);
        QVERIFY(pEditor->OnOpenFile(Fixture("pixel.ps")));
        pEditor->GetCurrentPanel()->insertPlainText(QStringLiteral("// edited\n"));

        int iQuestions = 0;
        WhenModal(this, [&](QWidget* pModal) {
            ++iQuestions;
            QMetaObject::invokeMethod(pModal, "reject");
        });
        // close() returns false when the window refuses. Rejecting the question must cancel the
        // whole close and not just skip the one document.
        QVERIFY(!m_pWindow->close());
        QCOMPARE(iQuestions, 1);
        // Nothing closed before the question, and nothing was stored.
        QCOMPARE(Tabs()->count(), 3);
        QVERIFY(pEditor->GetPanel(2)->IsModified());
        QCOMPARE(StoredNames(), QStringList{Fixture("plain.fsh")});

        // Close All is no end of the session either.
        WhenModal(this, [&](QWidget* pModal) { QMetaObject::invokeMethod(pModal, "done", Q_ARG(int, 3)); });
        Action("actionClose_All")->trigger();
        QTRY_COMPARE(Tabs()->count(), 0);
        QCOMPARE(StoredNames(), QStringList{Fixture("plain.fsh")});

        // A confirmed close stores the tabs it is about to close.
        QVERIFY(pEditor->OnOpenFile(Fixture("handoff.vsh")));
        QVERIFY(pEditor->OnOpenFile(Fixture("pixel.ps")));
        pEditor->GetCurrentPanel()->insertPlainText(QStringLiteral("// edited\n"));
        WhenModal(this, [&](QWidget* pModal) { QMetaObject::invokeMethod(pModal, "done", Q_ARG(int, 3)); });
        QVERIFY(m_pWindow->close());
        // Both files are stored, the edited one included, in the order of their tabs. The earlier
        // session is replaced, not extended.
        QCOMPARE(StoredNames(), (QStringList{Fixture("handoff.vsh"), Fixture("pixel.ps")}));

        // Switched off again, because closeWithoutSessionRemovesTheStoredTabs() starts by checking
        // that the setting is off.
        General.bOpenLastTabs = false;
        pGUI->SetGeneralSettings(General, Settings::eGeneralOpenLastTabs);
    }

    void documentKeysActOnlyInTheDocument_data()
    {
        QTest::addColumn<QString>("focus"); // object name of the widget with the focus
        QTest::addColumn<int>("key");
        QTest::addColumn<int>("modifiers");
        QTest::newRow("Del in the Output dock") << "log" << int(Qt::Key_Delete) << 0;
        QTest::newRow("Ctrl+A in the Output dock") << "log" << int(Qt::Key_A) << int(Qt::ControlModifier);
        QTest::newRow("Tab in the find box") << "FindTextbox" << int(Qt::Key_Tab) << 0;
        QTest::newRow("Shift+Tab in the find box") << "FindTextbox" << int(Qt::Key_Backtab) << int(Qt::ShiftModifier);
        QTest::newRow("Ctrl+K in the find box") << "FindTextbox" << int(Qt::Key_K) << int(Qt::ControlModifier);
        QTest::newRow("Ctrl+U in the replace box") << "ReplaceTextbox" << int(Qt::Key_U) << int(Qt::ControlModifier);
    }
    void documentKeysActOnlyInTheDocument()
    {
        QFETCH(QString, focus);
        QFETCH(int, key);
        QFETCH(int, modifiers);
        m_pWindow->show();
        QApplication::setActiveWindow(m_pWindow.get());
        QVERIFY(QTest::qWaitForWindowActive(m_pWindow.get()));
        QVERIFY(m_pWindow->GetEditor()->OnOpenFile(Fixture("handoff.vsh")));
        CShaderEditPanel* pPanel = m_pWindow->GetEditor()->GetCurrentPanel();
        // Text and selection are prepared so that a leak is visible: with the whole document
        // selected, Del or Tab reaching it would change the text compared with Original.
        const QString Original = pPanel->toPlainText();
        pPanel->selectAll();
        auto* pLog = m_pWindow->findChild<CShaderEditLogOutput*>();
        pLog->setPlainText(QStringLiteral("ERROR: 0:1: 'x' : undeclared identifier"));
        // The replace command makes the bar with both text boxes visible. Rows that put the focus
        // in the log do not need it.
        if (focus != QLatin1String("log"))
            Action("actionReplace")->trigger();
        // The cast gives both branches a common type. In the other branch the row's focus text is
        // itself the object name of the line edit, so a row with an unknown name fails on the null
        // check.
        QWidget* pFocus =
            focus == QLatin1String("log") ? static_cast<QWidget*>(pLog) : m_pWindow->findChild<QLineEdit*>(focus);
        QVERIFY(pFocus && pFocus->isVisible());
        pFocus->setFocus(Qt::TabFocusReason);
        QTRY_VERIFY(pFocus->hasFocus());

        QTest::keyClick(pFocus, Qt::Key(key), Qt::KeyboardModifiers(modifiers));
        QCOMPARE(pPanel->toPlainText(), Original);
        // Compared apart from the text, because an edit that leaves the same characters would
        // still mark the document as modified.
        QVERIFY(!pPanel->IsModified());
        if (key == Qt::Key_Tab || key == Qt::Key_Backtab)
            QVERIFY(!pFocus->hasFocus()); // the focus moved on
        if (key == Qt::Key_A)
            QCOMPARE(pLog->textCursor().selectedText(), pLog->toPlainText());
        // The keys are the same as before for menus and tool-tips.
        QCOMPARE(Action("actionDelete")->shortcut(), QKeySequence(QStringLiteral("Del")));
        QCOMPARE(Action("actionOutdent_Selection")->shortcut(), QKeySequence(Qt::Key_Tab));
        QCOMPARE(Action("actionComment_Selection")->shortcut(), QKeySequence(QStringLiteral("Ctrl+K")));
    }

    void documentKeysAndMenuEntriesStillEditTheDocument()
    {
        m_pWindow->show();
        QApplication::setActiveWindow(m_pWindow.get());
        QVERIFY(QTest::qWaitForWindowActive(m_pWindow.get()));
        QVERIFY(m_pWindow->GetEditor()->OnOpenFile(Fixture("handoff.vsh")));
        CShaderEditPanel* pPanel = m_pWindow->GetEditor()->GetCurrentPanel();
        pPanel->setFocus();
        QTRY_VERIFY(pPanel->hasFocus());
        // Two whole lines selected: Ctrl+K comments each.
        QTextCursor Selection(pPanel->document());
        // A new cursor starts at position 0. Moving down twice while keeping the anchor selects
        // lines one and two with their line ends and stops at the start of line three.
        Selection.movePosition(QTextCursor::Down, QTextCursor::KeepAnchor, 2);
        pPanel->setTextCursor(Selection);
        // One count proves that Ctrl+K ran the action, and ran it once, while the document had the
        // focus. The text check alone would not show which path the key had taken.
        QSignalSpy Comments(Action("actionComment_Selection"), &QAction::triggered);
        QTest::keyClick(pPanel, Qt::Key_K, Qt::ControlModifier);
        QCOMPARE(Comments.count(), 1);
        QVERIFY2(pPanel->toPlainText().startsWith(QStringLiteral("//")), qPrintable(pPanel->toPlainText()));
        QVERIFY(pPanel->IsModified());

        // From the menu, with the focus elsewhere, the entry acts on the current document.
        const QString Commented = pPanel->toPlainText();
        auto* pLog = m_pWindow->findChild<CShaderEditLogOutput*>();
        pLog->setFocus();
        QTRY_VERIFY(pLog->hasFocus());
        Action("actionUncomment_Selection")->trigger();
        QVERIFY(pPanel->toPlainText() != Commented);
        // Window commands keep their keys everywhere.
        QTest::keyClick(pLog, Qt::Key_F, Qt::ControlModifier);
        QTRY_VERIFY(m_pWindow->findChild<CFindReplace*>()->isVisible());
    }

    void burstOfBadHandOffsShowsOneNotice()
    {
        m_pWindow->show();
        // The "%1" is filled with the loop counter, so each of the thousand requests names a
        // different file that does not exist.
        const QString Missing = QDir::temp().filePath(QStringLiteral("no such shader %1.frag"));
        const QString Folder = QFileInfo(Fixture("handoff.vsh")).absolutePath();
        for (int i = 0; i < 1000; ++i)
            m_pWindow->ReceiveAppMessage(Missing.arg(i));
        // A folder exists but cannot be opened as a document, so it counts as one more failure:
        // 1000 + 1 = 1001. Being the latest, it must be in the part that the notice still lists.
        m_pWindow->ReceiveAppMessage(Folder);
        // No modal box stacked up, nothing was opened, and one notice counts them all.
        QVERIFY(!QApplication::activeModalWidget());
        QCOMPARE(Tabs()->count(), 0);
        const QList<QMessageBox*> Boxes = m_pWindow->findChildren<QMessageBox*>();
        QCOMPARE(Boxes.size(), 1);
        QCOMPARE(Boxes.first()->objectName(), QStringLiteral("HandOffNotice"));
        QVERIFY(Boxes.first()->isVisible());
        // The blank after the number keeps a longer number with the same first digits from
        // matching.
        QVERIFY2(Boxes.first()->text().startsWith(QStringLiteral("1001 ")), qPrintable(Boxes.first()->text()));
        QVERIFY(Boxes.first()->informativeText().contains(Folder));
        // A good request after them still opens its file.
        m_pWindow->ReceiveAppMessage(Fixture("handoff.vsh"));
        QCOMPARE(Tabs()->count(), 1);
    }

    void closeWithoutSessionRemovesTheStoredTabs()
    {
        CGUIController* pGUI = CGUIController::GetInstance();
        // The test depends on this setting being off, so it is checked before anything else. A
        // test that turns it on has to turn it off again.
        QVERIFY(!pGUI->GetGeneralSettings().bOpenLastTabs);
        QVERIFY(m_pWindow->GetEditor()->OnOpenFile(Fixture("handoff.vsh")));
        // The document is unchanged, so the window closes without a question and no watcher is
        // armed.
        QVERIFY(m_pWindow->close());
        CORVTArray<CORVTString> Stored;
        pGUI->LoadLastOpenTabs(Stored);
        QCOMPARE(Stored.size(), 0u);
    }

    void compileOffersToSaveAModifiedDocument()
    {
        QTemporaryDir Folder;
        const QString Path = Folder.filePath("edited.vsh");
        // Works on a copy because the document gets saved. The permissions are set explicitly
        // since a copy takes over those of the original, which may be read-only.
        QVERIFY(QFile::copy(Fixture("handoff.vsh"), Path));
        QFile::setPermissions(Path, QFile::ReadOwner | QFile::WriteOwner);
        CShaderEditor* pEditor = m_pWindow->GetEditor();
        QVERIFY(pEditor->OnOpenFile(Path));
        // The text goes in at the end, so the file check below can look at the last bytes and does
        // not need the rest of the shader.
        pEditor->GetCurrentPanel()->moveCursor(QTextCursor::End);
        pEditor->GetCurrentPanel()->insertPlainText(QStringLiteral("// saved before compiling\n"));

        QString Text, Informative;
        int iIcon = 0;
        // This watcher answers the first modal dialog, which is the question about unsaved
        // changes, by pressing Save. It is spent after that and cannot close the dialog that
        // follows.
        WhenModal(this, [&](QWidget* pModal) {
            if (auto* pBox = qobject_cast<QMessageBox*>(pModal))
            {
                Text = pBox->text();
                Informative = pBox->informativeText();
                iIcon = pBox->icon();
                if (pBox->button(QMessageBox::Save))
                    pBox->button(QMessageBox::Save)->click();
            }
            if (pModal->isVisible())
                QMetaObject::invokeMethod(pModal, "reject");
        });
        // The compile dialog that follows the prompt is closed as it comes up.
        QString DialogName;
        // Both watchers run from the start, and WhenModal() would take the first dialog whatever
        // it is. This timer passes over message boxes and so waits for the compile dialog itself.
        QTimer* pAfterPrompt = new QTimer(this);
        pAfterPrompt->setInterval(10);
        connect(pAfterPrompt, &QTimer::timeout, this, [&, pAfterPrompt]() {
            QWidget* pModal = QApplication::activeModalWidget();
            if (!pModal || qobject_cast<QMessageBox*>(pModal) || !pModal->isVisible())
                return;
            pAfterPrompt->stop();
            DialogName = pModal->objectName();
            QMetaObject::invokeMethod(pModal, "reject");
        });
        pAfterPrompt->start();
        QMetaObject::invokeMethod(m_pWindow.get(), "OnCompileDialog");
        // Deleted directly, as the timer's slot is no longer running here. If the compile dialog
        // never came, this also stops a timer that refers to locals of this function.
        delete pAfterPrompt;
        QCOMPARE(DialogName, QStringLiteral("CompileDialog"));
        QCOMPARE(Text, QString::fromLatin1(kUnsavedCompileText));
        QCOMPARE(Informative, QStringLiteral("Do you want to save your changes?"));
        QCOMPARE(iIcon, int(QMessageBox::Warning));
        QFile Saved(Path);
        QVERIFY(Saved.open(QIODevice::ReadOnly));
        // The edit is in the file as well as in the editor, and the document counts as unmodified,
        // so Save in the prompt really wrote it before the compile dialog opened.
        QVERIFY(Saved.readAll().endsWith("// saved before compiling\n"));
        QVERIFY(!pEditor->GetCurrentPanel()->document()->isModified());
    }

    void updateCheckExplainsWhereUpdatesComeFrom()
    {
        QString Title, Text;
        WhenModal(this, [&](QWidget* pModal) {
            Title = pModal->windowTitle();
            if (auto* pBox = qobject_cast<QMessageBox*>(pModal))
                Text = pBox->text();
            QMetaObject::invokeMethod(pModal, "reject");
        });
        // The command ends in a message box and nothing more: its title and text are fixed apart
        // from the program's name and version.
        Action("actionCheck_For_Updates")->trigger();
        QCOMPARE(Title, QStringLiteral("Check for Updates"));
        QCOMPARE(Text, QStringLiteral("ORVShaderEditor 2.0 is kept up to date by your system's package manager."));
    }

    void feedbackCopiesTheMessageWithTheBuildDetails()
    {
        QString Copied, Title;
        WhenModal(this, [&](QWidget* pModal) {
            Title = pModal->windowTitle();
            // The message is typed first, since the button copies what is there when it is
            // clicked. The clipboard is read before the dialog is rejected.
            if (auto* pText = pModal->findChild<QPlainTextEdit*>("FeedbackMessage"))
                pText->setPlainText(QStringLiteral("The gutter is great."));
            if (auto* pCopy = pModal->findChild<QPushButton*>("CopyFeedbackButton"))
                pCopy->click();
            Copied = QGuiApplication::clipboard()->text();
            QMetaObject::invokeMethod(pModal, "reject");
        });
        Action("actionFeedback")->trigger();
        QCOMPARE(Title, QStringLiteral("ORVShaderEditor 2.0"));
        // The message comes first in the copy, followed by a line break and the build details. The
        // order of those lines is checked by feedbackDetailsNameTheCompilerAndItsVersion().
        QVERIFY(Copied.startsWith(QStringLiteral("The gutter is great.\n")));
        QVERIFY(Copied.contains(QStringLiteral("ORVShaderEditor 2.0, Qt ")));
        // The compiler line is that of the selected compiler, and the system line follows it.
        const CORVTString Compiler = CShaderEditController::GetInstance()->GetCompilerPath();
        QVERIFY(Copied.contains(QStringLiteral("\nCompiler: ") + QString::fromUtf8(Compiler.c_str())));
        QVERIFY(Copied.contains(QStringLiteral("\nSystem: ") + QSysInfo::prettyProductName()));
    }

    void feedbackDetailsNameTheCompilerAndItsVersion_data()
    {
        QTest::addColumn<QString>("Compiler");
        QTest::addColumn<QString>("Expected");
        // The folders come from the environment, so the paths and the texts expected for them are
        // put together at run time.
        const QString Reference =
            QDir(qEnvironmentVariable("ORV_BIN_DIR")).filePath(QStringLiteral("glslcompiler_lark1"));
        QTest::newRow("reference compiler")
            << Reference << QStringLiteral("Compiler: %1, core revision Lark1 rev 1, version 12.0.0").arg(Reference);
        QTest::newRow("missing") << QStringLiteral("/nonexistent/compiler")
                                 << QStringLiteral("Compiler: /nonexistent/compiler (not found)");
        // A file that exists but is no compiler. It has to be told apart from a missing one: here
        // the answer is about the banner, there it is "not found".
        const QString NotACompiler = QDir(qEnvironmentVariable("ORV_SOURCE_DIR")).filePath(QStringLiteral("README.md"));
        QTest::newRow("not a compiler")
            << NotACompiler
            << QStringLiteral("Compiler: %1 (does not answer with a compiler banner)").arg(NotACompiler);
        QTest::newRow("none selected") << QString() << QStringLiteral("Compiler: none selected");
    }

    void feedbackDetailsNameTheCompilerAndItsVersion()
    {
        QFETCH(QString, Compiler);
        QFETCH(QString, Expected);
        // BuildDetails() is called without a dialog, so the four cases run without any watcher. It
        // always gives three lines: program, compiler, system.
        const QStringList Lines =
            CFeedbackDialog::BuildDetails(QStringLiteral("ORVShaderEditor 2.0"), Compiler).split(QLatin1Char('\n'));
        QCOMPARE(Lines.size(), 3);
        // qVersion() names the Qt library loaded at run time, which can differ from the one the
        // test was compiled against.
        QCOMPARE(Lines.at(0), QStringLiteral("ORVShaderEditor 2.0, Qt ") + QString::fromLatin1(qVersion()));
        QCOMPARE(Lines.at(1), Expected);
        QVERIFY(Lines.at(2).startsWith(QStringLiteral("System: ") + QSysInfo::prettyProductName() +
                                       QStringLiteral(", ") + QSysInfo::kernelType()));
    }

    void preferencesRunsTheSettingsDialog()
    {
        QCOMPARE(ModalOpenedBy("actionPreferences"), QStringLiteral("PreferencesDialog"));
    }
};

ORV_TEST_MAIN(TestWindow)
#include "tst_window.moc"
