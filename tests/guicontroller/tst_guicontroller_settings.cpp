// The general settings controller over a real preference file: first-start defaults, masked
// changes and their signal, the tabs of the last session, the window layout across a restart,
// the about box's start-up flag and a damaged file.

#include <QDockWidget>
#include <QMainWindow>
#include <QSignalSpy>
#include <QtTest>

#include "prefs/orvpreferences.h"
#include "prefstesthelpers.h"
#include "app/guicontroller.h"
#include "privatehome.h"

using namespace PrefsTest;

namespace
{
// The same application name is used in ExistsInFile(), so both refer to one preference file.
QString File()
{
    return FileOf(Settings::ApplicationName);
}

// A fresh store object over the file, as another component (or the next run) would see it.
bool ExistsInFile(const char* pKey)
{
    CORVPreferences Preferences(Settings::ApplicationName, 0);
    CORVTString Error;
    // A file that fails to load also gives false, so a negated check means a missing key only when
    // the file is known to load.
    return Preferences.Load(Error, true) && Preferences.Exists(pKey);
}

// A main window with a central widget and three docks, the way the editor lays out its results.
struct SWindow
{
    // The docks are children of Window, which deletes them. Their order in Docks is what the tests
    // index by: 0 log, 1 assembly, 2 profile.
    SWindow()
    {
        Window.setCentralWidget(new QWidget);
        for (const char* pName : {"LogDockWidget", "AssemblyDockWidget", "ProfileDockWidget"})
        {
            QDockWidget* pDock = new QDockWidget(QString::fromLatin1(pName), &Window);
            // QMainWindow matches docks by object name when it saves and restores its state, so
            // both windows of a restart test must use the same names.
            pDock->setObjectName(QString::fromLatin1(pName));
            pDock->setWidget(new QWidget);
            Window.addDockWidget(Qt::BottomDockWidgetArea, pDock);
            Docks << pDock;
        }
        Window.resize(700, 500);
    }
    QMainWindow Window;
    QList<QDockWidget*> Docks;
};
} // namespace

// Each test starts without preferences and plays a restart by building another CGUIController over
// the same file. What the second controller reports must have come from disk, since the two share
// no object. ExistsInFile() looks at the file independently of both, to tell a stored value from a
// default that merely reads the same.
class TestGUIControllerSettings : public QObject
{
    Q_OBJECT

private slots:
    void initTestCase() { QVERIFY(m_ConfigHome.IsValid()); }
    void init() { RemoveAllPreferences(); }

    void firstStartDefaults();
    void setGeneralSettingsTakesMaskedFields();
    void lastOpenTabs();
    void windowLayoutSurvivesRestart();
    void showSplashFlag();
    void damagedFileStartsWithDefaults();

private:
    CPrivateConfigHome m_ConfigHome;
};

void TestGUIControllerSettings::firstStartDefaults()
{
    CGUIController Controller;
    const Settings::SGeneral& General = Controller.GetGeneralSettings();
    QCOMPARE(General.bOpenLastTabs, false);
    QCOMPARE(Str(General.CompileOutputPath), QDir::toNativeSeparators(QDir::homePath()));
    QCOMPARE(Str(General.CustomCommand), QString());
    QCOMPARE(Str(General.LastDirectory), QString());
    QVERIFY(Controller.GetPreferences() && Controller.GetPreferences()->IsLoaded());
    // No test code has written anything yet, so the controller itself must have created the file
    // while starting.
    QVERIFY(QFileInfo::exists(File()));
    CORVTArray<CORVTString> Tabs;
    Controller.LoadLastOpenTabs(Tabs);
    QCOMPARE(Tabs.size(), 0u);
}

void TestGUIControllerSettings::setGeneralSettingsTakesMaskedFields()
{
    CGUIController Controller;
    QSignalSpy Changed(&Controller, &CGUIController::GeneralSettingsChanged);
    Settings::SGeneral New = Controller.GetGeneralSettings();
    New.LastDirectory = "/work/shaders";
    New.CompileOutputPath = "/not/taken";
    New.bOpenLastTabs = true;
    // Three fields of New differ from the current settings but the mask names just one, so the
    // other two must be ignored.
    Controller.SetGeneralSettings(New, Settings::eGeneralLastDirectory);

    QCOMPARE(Str(Controller.GetGeneralSettings().LastDirectory), QString("/work/shaders"));
    QCOMPARE(Str(Controller.GetGeneralSettings().CompileOutputPath), QDir::toNativeSeparators(QDir::homePath()));
    QCOMPARE(Controller.GetGeneralSettings().bOpenLastTabs, false);
    QCOMPARE(Changed.count(), 1);
    // The signal carries the merged settings, not the record that was passed in: the output path
    // is still the home folder, not "/not/taken".
    const Settings::SGeneral Emitted = Changed.at(0).at(0).value<Settings::SGeneral>();
    QCOMPARE(Str(Emitted.LastDirectory), QString("/work/shaders"));
    QCOMPARE(Str(Emitted.CompileOutputPath), QDir::toNativeSeparators(QDir::homePath()));
    QVERIFY(ExistsInFile("General/LastDirectory"));
    // Fields outside the mask are not written even with their default value. The check on
    // LastDirectory before it shows that the file loads.
    QVERIFY(!ExistsInFile("General/CompileOutputPath"));
    QVERIFY(!ExistsInFile("General/OpenLastTabs"));

    // Mask 0 changes nothing but still reports the record.
    Controller.SetGeneralSettings(New, 0);
    QCOMPARE(Changed.count(), 2);
    QCOMPARE(Controller.GetGeneralSettings().bOpenLastTabs, false);

    // The first controller is still alive here, so the value has to be in the file as soon as it
    // is set, not only when the controller is destroyed.
    CGUIController NextRun;
    QCOMPARE(Str(NextRun.GetGeneralSettings().LastDirectory), QString("/work/shaders"));
}

void TestGUIControllerSettings::lastOpenTabs()
{
    {
        CGUIController Controller;
        CORVTArray<CORVTString> Tabs;
        Tabs.Append("/a/first.frag");
        Tabs.Append("/b/second file.vert");
        Controller.StoreLastOpenTabs(Tabs);
    }
    CGUIController Controller;
    CORVTArray<CORVTString> Loaded;
    Controller.LoadLastOpenTabs(Loaded);
    QCOMPARE(Items(Loaded), (QStringList{"/a/first.frag", "/b/second file.vert"}));

    // An empty list removes the key, and the removal reaches the file.
    Controller.StoreLastOpenTabs(CORVTArray<CORVTString>());
    QVERIFY(!ExistsInFile("General/LastOpenTabs"));
    CORVTArray<CORVTString> Empty;
    CGUIController NextRun;
    NextRun.LoadLastOpenTabs(Empty);
    QCOMPARE(Empty.size(), 0u);
}

void TestGUIControllerSettings::windowLayoutSurvivesRestart()
{
    {
        CGUIController Controller;
        SWindow First;
        First.Window.show();
        // The window has to be on screen before its layout is saved, so that real geometry and
        // dock states are recorded.
        QVERIFY(QTest::qWaitForWindowExposed(&First.Window));
        // One dock is moved and one hidden, while the log dock stays untouched to show that
        // restoring changes nothing else.
        First.Window.addDockWidget(Qt::LeftDockWidgetArea, First.Docks[2]);
        First.Docks[1]->hide();
        Controller.SaveWindowState(&First.Window);
        // Unmodified after the call means that SaveWindowState() has already written its changes
        // out.
        QVERIFY(!Controller.GetPreferences()->IsModified());
    }
    QVERIFY(ExistsInFile("General/State"));
    QVERIFY(ExistsInFile("General/Geometry"));

    CGUIController Controller;
    SWindow Second;
    // Confirms that a new window starts with this dock showing, so finding it hidden later is the
    // work of the restore. The check uses isHidden() because isVisible() is false for every dock
    // until the window is shown.
    QVERIFY(!Second.Docks[1]->isHidden());
    Controller.RestoreWindowState(&Second.Window);
    Second.Window.show();
    QVERIFY(QTest::qWaitForWindowExposed(&Second.Window));
    QVERIFY(Second.Docks[1]->isHidden());
    QVERIFY(Second.Docks[0]->isVisible());
    QVERIFY(Second.Docks[2]->isVisible());
    QCOMPARE(Second.Window.dockWidgetArea(Second.Docks[2]), Qt::LeftDockWidgetArea);
    QCOMPARE(Second.Window.dockWidgetArea(Second.Docks[0]), Qt::BottomDockWidgetArea);
}

void TestGUIControllerSettings::showSplashFlag()
{
    const QString Title = QStringLiteral("ORVShaderEditor 2.0");
    {
        CGUIController Controller;
        QVERIFY(Controller.GetShowSplash(Title)); // absent counts as shown
        Controller.SetShowSplash(Title, false);
    }
    // The title forms the first part of the key, so the flag is kept separately for each title.
    QVERIFY(ExistsInFile("ORVShaderEditor 2.0/About/ShowSplash"));
    CGUIController NextRun;
    QVERIFY(!NextRun.GetShowSplash(Title));
    NextRun.SetShowSplash(Title, true);
    CGUIController Third;
    QVERIFY(Third.GetShowSplash(Title));
}

void TestGUIControllerSettings::damagedFileStartsWithDefaults()
{
    // "Broken" has no value after it, which makes the whole load fail, while LastDirectory before
    // it is well formed.
    const QByteArray Damaged =
        Plist("<key>General</key><dict><key>LastDirectory</key><string>/kept</string>\n<key>Broken</key></dict>");
    QVERIFY(WriteAll(File(), Damaged));
    // Must be set before the controller is built, because loading happens in its constructor. The
    // test also fails if the message never appears.
    QTest::ignoreMessage(QtDebugMsg, "Failed to load Preference file: ERROR: Key missing value!");
    CGUIController Controller;
    // Empty and not "/kept": nothing read before the error is taken over.
    QCOMPARE(Str(Controller.GetGeneralSettings().LastDirectory), QString());
    QCOMPARE(Str(Controller.GetGeneralSettings().CompileOutputPath), QDir::toNativeSeparators(QDir::homePath()));

    // The editor goes on with its settings in memory; the damaged file is left for the user.
    Settings::SGeneral New = Controller.GetGeneralSettings();
    New.LastDirectory = "/new";
    Controller.SetGeneralSettings(New, Settings::eGeneralLastDirectory);
    QCOMPARE(Str(Controller.GetGeneralSettings().LastDirectory), QString("/new"));
    SWindow Window;
    Controller.SaveWindowState(&Window.Window);
    Controller.RestoreWindowState(&Window.Window);
    // Changing a setting and saving the window state would both normally write to the file, yet it
    // must still match byte for byte.
    QCOMPARE(TestFiles::ReadBytes(File()), Damaged);
}

ORV_TEST_MAIN(TestGUIControllerSettings)
#include "tst_guicontroller_settings.moc"
