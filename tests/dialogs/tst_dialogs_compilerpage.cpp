// The compiler page of the preferences with the real compile controller and real compiler
// processes: what each selection shows, when the dialog's OK may be pressed, browsing to a
// compiler, the output colours and what the page saves.

#include <QCheckBox>
#include <QComboBox>
#include <QLabel>
#include <QLineEdit>
#include <QListWidget>
#include <QSpinBox>
#include <QPushButton>
#include <QStackedWidget>
#include <QtTest>

#include "compile/compilercatalogue.h"
#include "compile/dialogs/compilerpreferenceswidget.h"
#include "compile/shadereditcontroller.h"
#include "dialogdriver.h"
#include "prefs/dialog/colourselectbutton.h"
#include "privatehome.h"
#include "preferencefixture.h"

namespace
{
// The controller's compiler settings with another selection and custom path, as if stored.
void StoreSelection(int iSelection, const QString& CustomPath)
{
    CShaderEditController* pController = CShaderEditController::GetInstance();
    // Works on a copy of the settings, so fields other than the two set below go back with the
    // values they had.
    Settings::SCompiler Compiler = pController->GetCompilerSettings();
    Compiler.CompilerSelection = iSelection;
    Compiler.GLSLESPath = CustomPath.toUtf8().constData();
    // The flags name just the two fields changed above. Callers must store before they create an
    // SPage, because the page takes over the settings once, in LoadSettings().
    pController->SetCompilerSettings(Compiler, Settings::eCompilerGLSLESPath | Settings::eCompilerSelection);
}

// Opens the page and records its EnableOK signal from the start. Members are built in declaration
// order, so the spy is already connected when the constructor body runs, and a signal sent by
// LoadSettings() is caught. If the spy were declared before Page, it would connect to an object
// not yet built.
struct SPage
{
    CCompilerPreferencesWidget Page;
    QSignalSpy EnableOK{&Page, &CCompilerPreferencesWidget::EnableOK};

    SPage()
    {
        Page.OnRetranslate();
        Page.LoadSettings();
    }
    // Index of the stacked page on top, to be compared with the page values of
    // CCompilerPreferencesWidget.
    int Shown() { return Find<QStackedWidget>(&Page, "CompilerResultStack")->currentIndex(); }
    // The last signal decides. If none was sent, the answer is false, so a page has to enable OK
    // explicitly before a test sees it as enabled.
    bool OKEnabled() { return !EnableOK.isEmpty() && EnableOK.last().at(0).toBool(); }
    QComboBox* Combo() { return Find<QComboBox>(&Page, "CompilerCombobox"); }
    QString Text(const char* pLabel) { return Find<QLabel>(&Page, pLabel)->text(); }
};
} // namespace

// The tests share one controller, and Qt Test runs the slots in the order declared here. That
// order counts: colourSwitch expects the switch on and the warning colour at its first value, and
// saveTakesEveryField, which comes later, changes both. Tests that depend on a selection store
// their own first.
class TestCompilerPage : public QObject
{
    Q_OBJECT

private slots:
    void initTestCase();
    void init();
    void comboEntries();
    void customCompilerWithoutPathThenBrowsed();
    void selectionShows_data();
    void selectionShows();
    void optionsOnePerLine();
    void typedPathIsChecked();
    void damagedSelection();
    void colourSwitch();
    void saveTakesEveryField();
    void browseTemporaryFolder();
    void customCompilerStartedOnlyWhenSelected();
    void includeFoldersAndLimits();

private:
    QString m_Compiler;
};

void TestCompilerPage::initTestCase()
{
    m_Compiler = ScriptedCompilerPath();
    // Checked here because a failure in initTestCase() keeps Qt Test from running the other tests,
    // which would fail without the scripted compiler for reasons harder to read.
    QVERIFY2(QFile::exists(m_Compiler), qPrintable(m_Compiler));
}

void TestCompilerPage::init()
{
    // Runs before each test and before each data row. Without it the "noheader" banner of one
    // selectionShows row would still be set for the next, and a check that fails and returns early
    // would leave its variables behind.
    qunsetenv("ORV_SCRIPTED_OPTIONS");
    qunsetenv("ORV_SCRIPTED_BANNER");
}

void TestCompilerPage::comboEntries()
{
    SPage P;
    QStringList Entries;
    for (int i = 0; i < P.Combo()->count(); ++i)
        Entries << P.Combo()->itemText(i);
    // The position in this list is the number that gets stored as the selection, so the order
    // matters as much as the names: "Orvane Lark 1" is 0 and "Custom Compiler" is 4, the two
    // values used in selectionShows_data().
    QCOMPARE(Entries,
             QStringList({"Orvane Lark 1", "Orvane Lark 2", "Orvane Lark 3", "Orvane Wren", "Custom Compiler"}));
    // The label's text can be read whether or not its stacked page is on top, so this test needs
    // no particular selection.
    QCOMPARE(P.Text("ESCompilerNoPathLabel"),
             QStringLiteral("The compiler path is invalid. Please check that it is correct."));
    QCOMPARE(Find<QLabel>(&P.Page, "ESCompilerErrorLabel")->palette().color(QPalette::Active, QPalette::WindowText),
             QColor(255, 0, 0));
    QVERIFY(P.Page.minimumWidth() >= 620);
}

void TestCompilerPage::customCompilerWithoutPathThenBrowsed()
{
    StoreSelection(kCustomCompilerIndex, QString());
    SPage P;
    QCOMPARE(P.Combo()->currentIndex(), kCustomCompilerIndex);
    // An empty path has a page of its own, apart from the error page that a wrong path leads to.
    QCOMPARE(P.Shown(), int(CCompilerPreferencesWidget::eNoPathPage));
    QVERIFY(!P.OKEnabled());
    QVERIFY(Find<QLineEdit>(&P.Page, "GLSLESPath")->isEnabled());
    QVERIFY(Find<QPushButton>(&P.Page, "BrowseGLSLES")->isEnabled());

    // A cancelled browse changes nothing.
    AnswerFileDialog(QString());
    // The answer is arranged before the call because the browse returns only once its dialog has
    // closed. An empty string stands for Cancel here.
    P.Page.OnBrowseGLSLESPath();
    QCOMPARE(Find<QLineEdit>(&P.Page, "GLSLESPath")->text(), QString());
    QCOMPARE(P.Shown(), int(CCompilerPreferencesWidget::eNoPathPage));

    AnswerFileDialog(m_Compiler);
    P.Page.OnBrowseGLSLESPath();
    QCOMPARE(Find<QLineEdit>(&P.Page, "GLSLESPath")->text(), m_Compiler);
    // Checked with no wait in between, so the compiler has to be started and its answer read
    // before OnBrowseGLSLESPath() returns.
    QCOMPARE(P.Shown(), int(CCompilerPreferencesWidget::eSuccessPage));
    QVERIFY(P.OKEnabled());
    QCOMPARE(P.Text("CoreRevValLabel"), QStringLiteral("Scripted1"));
    QCOMPARE(P.Text("VersionValLabel"), QStringLiteral("scripted_1.0@42"));
    // init() has cleared ORV_SCRIPTED_OPTIONS, so this is the list the scripted compiler reports
    // by itself: six options, each on its own line with a leading dash.
    QCOMPARE(P.Text("OptionsValLabel"), QStringLiteral("-v\n-f\n-nowarn\n-profile\n-perfsim\n-disasm"));
}

void TestCompilerPage::selectionShows_data()
{
    QTest::addColumn<int>("selection");
    QTest::addColumn<QString>("customPath");
    QTest::addColumn<QByteArray>("banner");
    // The expected index in the result stack: 0 is the success page, 1 the error page.
    QTest::addColumn<int>("page");

    const QString Scripted = ScriptedCompilerPath();
    // The custom path works in this row, yet the error page is expected, because selection 0 is a
    // catalogue compiler and the custom path must not stand in for it.
    QTest::newRow("catalogue compiler missing") << 0 << Scripted << QByteArray() << 1;
    QTest::newRow("custom compiler answers") << 4 << Scripted << QByteArray() << 0;
    // The program exists and starts, but prints something the page does not accept as a compiler's
    // banner. Starting successfully is not enough for the success page.
    QTest::newRow("custom compiler, unexpected banner") << 4 << Scripted << QByteArray("noheader") << 1;
    QTest::newRow("custom path that does not exist") << 4 << Scripted + "-gone" << QByteArray() << 1;
    // If ORV_BIN_DIR is not set, qEnvironmentVariable() gives an empty string and the path becomes
    // "/glslcompiler_lark1". With no file there, selectionShows() skips the row instead of failing
    // it.
    QTest::newRow("reference compiler") << 4 << qEnvironmentVariable("ORV_BIN_DIR") + "/glslcompiler_lark1"
                                        << QByteArray() << 0;
}

void TestCompilerPage::selectionShows()
{
    QFETCH(int, selection);
    QFETCH(QString, customPath);
    QFETCH(QByteArray, banner);
    QFETCH(int, page);

    // The catalogue's compilers would sit beside the test program, where there are none.
    QVERIFY(!QFile::exists(QString::fromUtf8(GetDefaultCompilerPath(0).c_str())));
    // The tag is a plain C string. Comparing it with a QByteArray compares the text, where two
    // char pointers would compare addresses. The other rows must not be skipped, since a missing
    // file is what the "-gone" row is about.
    if (QTest::currentDataTag() == QByteArray("reference compiler") && !QFile::exists(customPath))
        QSKIP("the reference compiler is not built");
    // An empty banner means that the variable stays unset, not that it is set to nothing. It has
    // to be in place before SPage is built, because loading the settings already starts the
    // selected compiler.
    if (!banner.isEmpty())
        qputenv("ORV_SCRIPTED_BANNER", banner);

    StoreSelection(selection, customPath);
    SPage P;
    QCOMPARE(P.Combo()->currentIndex(), selection);
    QCOMPARE(P.Shown(), page);
    QCOMPARE(P.OKEnabled(), page == CCompilerPreferencesWidget::eSuccessPage);
    // Only the custom compiler's path can be edited.
    QCOMPARE(Find<QLineEdit>(&P.Page, "GLSLESPath")->isEnabled(), selection == kCustomCompilerIndex);
    QCOMPARE(Find<QPushButton>(&P.Page, "BrowseGLSLES")->isEnabled(), selection == kCustomCompilerIndex);
    // The stored custom path is shown for catalogue compilers too: in the first row the selection
    // is 0 and the field holds the scripted path, but disabled.
    QCOMPARE(Find<QLineEdit>(&P.Page, "GLSLESPath")->text(), customPath);
}

void TestCompilerPage::optionsOnePerLine()
{
    // Set before the page is built, since the options are read from the compiler when the page
    // loads. The three words come back as three lines, each with a dash in front.
    qputenv("ORV_SCRIPTED_OPTIONS", "profile perfsim disasm");
    StoreSelection(kCustomCompilerIndex, m_Compiler);
    SPage P;
    QCOMPARE(P.Text("OptionsValLabel"), QStringLiteral("-profile\n-perfsim\n-disasm"));

    // Switching to a missing compiler and back follows each selection.
    P.Combo()->setCurrentIndex(2);
    QCOMPARE(P.Shown(), int(CCompilerPreferencesWidget::eErrorPage));
    QVERIFY(!P.OKEnabled());
    P.Combo()->setCurrentIndex(kCustomCompilerIndex);
    QCOMPARE(P.Shown(), int(CCompilerPreferencesWidget::eSuccessPage));
    QVERIFY(P.OKEnabled());
}

void TestCompilerPage::typedPathIsChecked()
{
    StoreSelection(kCustomCompilerIndex, QString());
    SPage P;
    // The page is shown first because a hidden widget cannot hold the keyboard focus.
    P.Page.show();
    QVERIFY(QTest::qWaitForWindowExposed(&P.Page));
    auto* pPath = Find<QLineEdit>(&P.Page, "GLSLESPath");
    pPath->setFocus();
    QTest::keyClicks(pPath, m_Compiler);
    // Return makes the line edit report that editing has finished; typing alone only changes the
    // text.
    QTest::keyClick(pPath, Qt::Key_Return);
    QCOMPARE(P.Shown(), int(CCompilerPreferencesWidget::eSuccessPage));
    QVERIFY(P.OKEnabled());
    // Without this the second path would be typed onto the end of the first.
    pPath->clear();
    QTest::keyClicks(pPath, "/nowhere/cc");
    QTest::keyClick(pPath, Qt::Key_Return);
    QCOMPARE(P.Shown(), int(CCompilerPreferencesWidget::eErrorPage));
    QVERIFY(!P.OKEnabled());
}

void TestCompilerPage::damagedSelection()
{
    // A working custom compiler must not make a selection of nothing acceptable.
    StoreSelection(7, m_Compiler);
    SPage P;
    // The entries run from 0 to 4, so a stored 7 matches none of them and the combo box is left
    // without a current entry.
    QCOMPARE(P.Combo()->currentIndex(), -1);
    QCOMPARE(P.Shown(), int(CCompilerPreferencesWidget::eNoPathPage));
    QVERIFY(!P.OKEnabled());
    // A selection of nothing is not the custom compiler, so its path cannot be edited either until
    // the user picks an entry.
    QVERIFY(!Find<QLineEdit>(&P.Page, "GLSLESPath")->isEnabled());
}

void TestCompilerPage::colourSwitch()
{
    StoreSelection(kCustomCompilerIndex, m_Compiler);
    SPage P;
    auto* pSwitch = Find<QCheckBox>(&P.Page, "ColourCompilerOutputCheckbox");
    // The starting state matters: the first click below has to switch the colours off and the
    // second on again.
    QVERIFY(pSwitch->isChecked());
    const QList<QWidget*> Rows = {Find<QLabel>(&P.Page, "ErrorColourLabel"),
                                  Find<QLabel>(&P.Page, "WarningColourLabel"),
                                  Find<CColourSelectButton>(&P.Page, "ErrorColourButton"),
                                  Find<CColourSelectButton>(&P.Page, "WarningColourButton")};
    pSwitch->click();
    for (QWidget* pRow : Rows)
        QVERIFY2(!pRow->isEnabled(), qPrintable(pRow->objectName()));
    pSwitch->click();
    for (QWidget* pRow : Rows)
        QVERIFY2(pRow->isEnabled(), qPrintable(pRow->objectName()));

    // The buttons show the stored colours.
    QCOMPARE(Find<CColourSelectButton>(&P.Page, "ErrorColourButton")->GetColour(), QColor(255, 0, 0));
    QCOMPARE(Find<CColourSelectButton>(&P.Page, "WarningColourButton")->GetColour(), QColor(226, 90, 0));
}

void TestCompilerPage::saveTakesEveryField()
{
    StoreSelection(kCustomCompilerIndex, m_Compiler);
    CShaderEditController* pController = CShaderEditController::GetInstance();
    // Created after StoreSelection(), so the change made there is not counted below.
    QSignalSpy Changed(pController, &CShaderEditController::CompilerSettingsChanged);
    {
        // The page lives only in this block. The checks after it therefore see what reached the
        // controller, not what the page still holds.
        SPage P;
        Find<QLineEdit>(&P.Page, "TempPath")->setText(QStringLiteral("/var/tmp/orv"));
        AnswerColourDialog(QColor(10, 20, 30));
        Find<CColourSelectButton>(&P.Page, "WarningColourButton")->click();
        // The switch starts on, so a single click turns it off, which is the bShouldFormat value
        // expected below.
        Find<QCheckBox>(&P.Page, "ColourCompilerOutputCheckbox")->click();
        P.Page.OnSave();
    }
    // The save hands over the fields in one call, so listeners hear of it once and not once per
    // field.
    QCOMPARE(Changed.count(), 1);
    QCOMPARE(Changed.at(0).at(1).toUInt(), unsigned(Settings::eCompilerAll));
    const Settings::SCompiler& Saved = pController->GetCompilerSettings();
    QCOMPARE(Saved.CompilerSelection, kCustomCompilerIndex);
    QCOMPARE(QString::fromUtf8(Saved.GLSLESPath.c_str()), m_Compiler);
    QCOMPARE(QString::fromUtf8(Saved.TempDirectory.c_str()), QStringLiteral("/var/tmp/orv"));
    QVERIFY(!Saved.bShouldFormat);
    QCOMPARE(Saved.WarningFormat.foreground().color(), QColor(10, 20, 30));
    QCOMPARE(Saved.ErrorFormat.foreground().color(), QColor(255, 0, 0));

    int iWarning = 0;
    // Reads the preference file as well, because the controller could hold the new colour without
    // having written it.
    QCOMPARE(ReadPreferences()->GetInt(Settings::Keys::WarningFormat, iWarning), int(CORVPreferences::SUCCESS));
    QCOMPARE(Settings::ColourFromInt(iWarning), QColor(10, 20, 30));
}

void TestCompilerPage::browseTemporaryFolder()
{
    const QString Chosen = QDir::homePath() + QStringLiteral("/scratch");
    QVERIFY(QDir().mkpath(Chosen));
    StoreSelection(kCustomCompilerIndex, m_Compiler);
    SPage P;
    auto* pField = Find<QLineEdit>(&P.Page, "TempPath");
    // Remembered instead of written out, because saveTakesEveryField() has already left its own
    // folder in the shared settings.
    const QString Before = pField->text();
    AnswerFileDialog(QString());
    Find<QPushButton>(&P.Page, "BrowseTemp")->click();
    QCOMPARE(pField->text(), Before);
    AnswerFileDialog(Chosen);
    Find<QPushButton>(&P.Page, "BrowseTemp")->click();
    QCOMPARE(pField->text(), Chosen);
}

void TestCompilerPage::customCompilerStartedOnlyWhenSelected()
{
    const QString Log = QDir::homePath() + QStringLiteral("/scripted.log");
    // A log left by an earlier run would add to the count.
    QFile::remove(Log);
    StoreSelection(1, m_Compiler);
    qputenv("ORV_SCRIPTED_LOG", Log.toUtf8());
    // Counts the runs by the ARGS marks in the log. A log that cannot be opened counts as 0, which
    // is the normal case before the first run, when the file does not exist yet.
    auto Runs = [&Log]() {
        QFile File(Log);
        return File.open(QIODevice::ReadOnly) ? File.readAll().count("ARGS") : 0;
    };
    {
        SPage P;
        QCOMPARE(P.Shown(), int(CCompilerPreferencesWidget::eErrorPage));
        QCOMPARE(Runs(), 0);
        P.Combo()->setCurrentIndex(kCustomCompilerIndex);
        QCOMPARE(P.Shown(), int(CCompilerPreferencesWidget::eSuccessPage));
        // Selecting the custom compiler starts it exactly once, so one run has to supply what the
        // success page needs.
        QCOMPARE(Runs(), 1);
    }
    // init() does not clear this variable, so it is cleared here to keep the runs of later tests
    // out of the log.
    qunsetenv("ORV_SCRIPTED_LOG");
}

void TestCompilerPage::includeFoldersAndLimits()
{
    // The space in the name is on purpose: a folder has to come through the list and the
    // preference file in one piece.
    const QString Library = QDir::homePath() + QStringLiteral("/shader lib");
    const QString Common = QDir::homePath() + QStringLiteral("/common");
    QVERIFY(QDir().mkpath(Library));
    QVERIFY(QDir().mkpath(Common));
    StoreSelection(kCustomCompilerIndex, m_Compiler);
    CShaderEditController* pController = CShaderEditController::GetInstance();
    {
        SPage P;
        auto* pList = Find<QListWidget>(&P.Page, "IncludeFoldersList");
        auto* pRemove = Find<QPushButton>(&P.Page, "RemoveIncludeFolder");
        auto* pUp = Find<QPushButton>(&P.Page, "MoveIncludeFolderUp");
        auto* pDown = Find<QPushButton>(&P.Page, "MoveIncludeFolderDown");
        QCOMPARE(pList->count(), 0);
        QVERIFY(!pRemove->isEnabled());

        // A cancelled folder dialog adds nothing; a folder already listed is selected, not repeated.
        AnswerFileDialog(QString());
        Find<QPushButton>(&P.Page, "AddIncludeFolder")->click();
        QCOMPARE(pList->count(), 0);
        // Library becomes row 0 and Common row 1. The third round offers Library again, so the
        // list stays at two entries and row 0 is selected, which is why "up" is disabled below.
        for (const QString& Folder : {Library, Common, Library})
        {
            AnswerFileDialog(Folder);
            Find<QPushButton>(&P.Page, "AddIncludeFolder")->click();
        }
        QCOMPARE(P.Page.GetIncludeFolders(), (QStringList{Library, Common}));
        QCOMPARE(pList->currentRow(), 0);
        QVERIFY(!pUp->isEnabled());
        pDown->click();
        QCOMPARE(P.Page.GetIncludeFolders(), (QStringList{Common, Library}));
        // The selection moves along with the folder: Library is now in the last row, so it can go
        // up but no further down.
        QVERIFY(pUp->isEnabled() && !pDown->isEnabled());

        auto* pTime = Find<QSpinBox>(&P.Page, "TimeLimitSpinBox");
        auto* pMemory = Find<QSpinBox>(&P.Page, "MemoryLimitSpinBox");
        QCOMPARE(pTime->value(), pController->GetCompilerSettings().TimeLimitSeconds);
        QCOMPARE(pTime->minimum(), 1);
        // 86400 seconds are 24 hours. QSpinBox clamps a value outside its range, so 5 and 512
        // below are chosen within the limits and are saved unchanged.
        QCOMPARE(pTime->maximum(), 86400);
        QCOMPARE(pMemory->minimum(), 16);
        QCOMPARE(pMemory->maximum(), 1048576);
        pTime->setValue(5);
        pMemory->setValue(512);
        P.Page.OnSave();
    }
    Settings::SCompiler Saved = pController->GetCompilerSettings();
    QCOMPARE(Saved.IncludeFolders, (QStringList{Common, Library}));
    QCOMPARE(Saved.TimeLimitSeconds, 5);
    QCOMPARE(Saved.MemoryLimitMiB, 512);
    // Stored, and read back by a new load.
    CORVTArray<CORVTString> Stored;
    QCOMPARE(ReadPreferences()->GetArray(Settings::Keys::IncludeFolders, Stored), int(CORVPreferences::SUCCESS));
    QCOMPARE(Stored.size(), 2u);
    QCOMPARE(QString::fromUtf8(Stored[0].c_str()), Common);

    {
        // The next opening shows the stored list; removing the last row leaves the row above selected.
        SPage P;
        auto* pList = Find<QListWidget>(&P.Page, "IncludeFoldersList");
        QCOMPARE(P.Page.GetIncludeFolders(), (QStringList{Common, Library}));
        pList->setCurrentRow(1);
        Find<QPushButton>(&P.Page, "RemoveIncludeFolder")->click();
        QCOMPARE(P.Page.GetIncludeFolders(), QStringList{Common});
        QCOMPARE(pList->currentRow(), 0);
        pList->setCurrentRow(0);
        Find<QPushButton>(&P.Page, "RemoveIncludeFolder")->click();
        P.Page.OnSave();
    }
    QVERIFY(pController->GetCompilerSettings().IncludeFolders.isEmpty());
    // An emptied list leaves no value under the key, so a reader must expect NO_VALUE here and not
    // an array of size 0.
    QCOMPARE(ReadPreferences()->GetArray(Settings::Keys::IncludeFolders, Stored), int(CORVPreferences::NO_VALUE));
}

// The include after this line brings in the moc output, which is needed here because a class with
// Q_OBJECT is defined in a .cpp file.
ORV_TEST_MAIN(TestCompilerPage)
#include "tst_dialogs_compilerpage.moc"
