// The whole preferences dialog over the real settings owners and preference file: what it shows
// when it opens, OK held by the compiler page, Cancel writing nothing, OK writing every page in
// order with the general tab last.

#include <QCheckBox>
#include <QComboBox>
#include <QDialogButtonBox>
#include <QLineEdit>
#include <QPushButton>
#include <QTabWidget>
#include <QTreeWidget>
#include <QtTest>

#include "compile/compilercatalogue.h"
#include "compile/dialogs/compilerpreferenceswidget.h"
#include "compile/shadereditcontroller.h"
#include "dialogdriver.h"
#include "highlight/shaderhighlightcontroller.h"
#include "prefs/dialog/colourselectbutton.h"
#include "prefs/dialog/preferencesdialog.h"
#include "privatehome.h"
#include "preferencefixture.h"
#include "app/guicontroller.h"

namespace
{
QPushButton* Button(QDialog* pDialog, QDialogButtonBox::StandardButton eButton)
{
    return Find<QDialogButtonBox>(pDialog, "buttonBox")->button(eButton);
}

// The dialog as the main window opens it: parented, retranslated through the slot's name.
struct SDialog
{
    // Declared before pDialog because members are built in this order and the dialog needs its
    // parent. Window also owns the dialog and deletes it when the SDialog goes out of scope, so
    // nothing here deletes pDialog.
    QWidget Window;
    CPreferencesDialog* pDialog = new CPreferencesDialog(&Window);
    SDialog()
    {
        // Finds the method by its name at run time, so the compiler would not notice if the slot
        // were renamed or were no longer a slot. invokeMethod() returns false in that case, and
        // the tests stop here.
        if (!QMetaObject::invokeMethod(pDialog, "OnRetranslate"))
            qFatal("OnRetranslate cannot be invoked by name");
        // show() returns at once, while exec() would block until the dialog closes and the test
        // could not press anything.
        pDialog->show();
    }
    // Searches the whole dialog, so it reaches the boxes of any tab, whichever tab is in front.
    QCheckBox* Check(const char* pName) { return Find<QCheckBox>(pDialog, pName); }
};

// The keys that OK has to write even if the user changed nothing. CompilerSelection and GLSLES are
// among them although the seed already holds them.
const char* const kWrittenByOK[] = {
    // compiler and output keys
    "Compiler/AutoCompile", "Compiler/GLSLES", "Compiler/TempDirectory", "Compiler/CompilerSelection",
    "Output/ShouldFormat", "Output/Warning", "Output/Error",
    // editor keys
    "Editor/TreatTabAsSpace", "Editor/TabSpaceSize", "Editor/PerformCursorMatch", "Editor/HighlightFindResults",
    "Editor/CursorMatchColour", "Editor/FindResultColour", "Editor/CloseTabsMiddleMouse",
    // the general flag and the font
    "General/OpenLastTabs", "Editor/FontFace", "Editor/FontSize"};
} // namespace

// The order of the slots counts. okWithoutChangesWritesEverything needs a file that still holds
// only the seed, so the tests before it must not save, and generalTabDecidesSharedFields saves
// changed values and comes last.
class TestPreferencesDialog : public QObject
{
    Q_OBJECT

private slots:
    void initTestCase();
    void opening();
    void okFollowsTheCompilerPage();
    void cancelWritesNothing();
    void okWithoutChangesWritesEverything();
    void generalTabDecidesSharedFields();

private:
    QString m_Compiler;
};

void TestPreferencesDialog::initTestCase()
{
    m_Compiler = ScriptedCompilerPath();
    QVERIFY2(QFile::exists(m_Compiler), qPrintable(m_Compiler));
    // A user who chose their own compiler and nothing else yet.
    QVERIFY(SeedPreferences([this](CORVPreferences& Preferences) {
        // Entry 4 is the custom compiler. Together with the working path it lets the compiler page
        // allow OK; without them the button would be disabled and the clicks on it in later tests
        // would do nothing.
        Preferences.SetInt(Settings::Keys::CompilerSelection, 4);
        Preferences.SetString(Settings::Keys::GLSLESPath, m_Compiler.toUtf8().constData());
    }));
}

void TestPreferencesDialog::opening()
{
    SDialog D;
    QCOMPARE(D.pDialog->windowTitle(), QStringLiteral("Preferences"));
    QTabWidget* pTabs = Find<QTabWidget>(D.pDialog, "preferencesTabWidget");
    QCOMPARE(pTabs->currentIndex(), 0);
    QStringList Tabs;
    for (int i = 0; i < pTabs->count(); ++i)
        Tabs << pTabs->tabText(i);
    QCOMPARE(Tabs, QStringList({"General", "Compiler Settings", "Editor Settings", "Editor Colours"}));
    QCOMPARE(Button(D.pDialog, QDialogButtonBox::Ok)->text(), QStringLiteral("OK"));
    QCOMPARE(Button(D.pDialog, QDialogButtonBox::Cancel)->text(), QStringLiteral("Cancel"));
    QCOMPARE(D.Check("saveSessionCheckbox")->text(), QStringLiteral("Save session on exit and reload on start"));

    // The general tab shows the three owners' values; the working compiler leaves OK usable.
    QVERIFY(D.Check("compileInBackgroundCheckbox")->isChecked());
    // Nothing is stored for these switches yet, so the values shown are the owners' defaults.
    QVERIFY(!D.Check("closeTabsMiddleMouseCheckbox")->isChecked());
    QVERIFY(!D.Check("saveSessionCheckbox")->isChecked());
    QVERIFY(Button(D.pDialog, QDialogButtonBox::Ok)->isEnabled());
    QCOMPARE(Find<QComboBox>(D.pDialog, "CompilerCombobox")->currentText(), QStringLiteral("Custom Compiler"));
}

void TestPreferencesDialog::okFollowsTheCompilerPage()
{
    SDialog D;
    QComboBox* pCompiler = Find<QComboBox>(D.pDialog, "CompilerCombobox");
    pCompiler->setCurrentIndex(1); // no such compiler beside the test program
    QVERIFY(!Button(D.pDialog, QDialogButtonBox::Ok)->isEnabled());
    pCompiler->setCurrentIndex(kCustomCompilerIndex);
    // OK has to come back as well: the compiler page reports each new selection, not only the
    // first failure.
    QVERIFY(Button(D.pDialog, QDialogButtonBox::Ok)->isEnabled());
    QTest::mouseClick(Button(D.pDialog, QDialogButtonBox::Cancel), Qt::LeftButton);
}

void TestPreferencesDialog::cancelWritesNothing()
{
    const QByteArray Before = PreferenceFileBytes();
    // Without content, the comparison at the end would hold just as well for a file that was never
    // there.
    QVERIFY(!Before.isEmpty());
    CShaderEditController* pController = CShaderEditController::GetInstance();
    CShaderHighlightController* pScheme = CShaderHighlightController::Get();
    // Covers the three owners the dialog writes to: the compile controller, the colour scheme and
    // the GUI controller. The spies exist before the dialog, so a signal sent while it opens would
    // count too.
    QSignalSpy CompilerChanged(pController, &CShaderEditController::CompilerSettingsChanged);
    QSignalSpy EditorChanged(pController, &CShaderEditController::EditorSettingsChanged);
    QSignalSpy GeneralChanged(CGUIController::GetInstance(), &CGUIController::GeneralSettingsChanged);
    QSignalSpy Recoloured(pScheme, &CShaderHighlightController::SyntaxColoursChanged);
    QSignalSpy FontChanged(pScheme, &CShaderHighlightController::FontChanged);
    {
        SDialog D;
        // From here on something is changed on each of the four tabs, so that a page which writes
        // before OK is found out.
        D.Check("compileInBackgroundCheckbox")->click();
        D.Check("saveSessionCheckbox")->click();
        D.Check("TabAsSpaceCheckbox")->click();
        Find<QLineEdit>(D.pDialog, "TempPath")->setText(QStringLiteral("/var/tmp/elsewhere"));
        Find<QTreeWidget>(D.pDialog, "elementsTree")
            ->setCurrentItem(Find<QTreeWidget>(D.pDialog, "elementsTree")->topLevelItem(1));
        AnswerColourDialog(QColor(1, 2, 3));
        Find<CColourSelectButton>(D.pDialog, "ForegroundColButton")->click();
        Find<QComboBox>(D.pDialog, "fontSizeComboBox")->setCurrentIndex(3);
        QTest::mouseClick(Button(D.pDialog, QDialogButtonBox::Cancel), Qt::LeftButton);
        QCOMPARE(D.pDialog->result(), int(QDialog::Rejected));
    }
    // Compares the raw bytes, so a change to a key that no test names would show as well.
    QCOMPARE(PreferenceFileBytes(), Before);
    // Counts cannot be negative, so a sum of 0 means that none of the three signals was sent.
    QCOMPARE(CompilerChanged.count() + EditorChanged.count() + GeneralChanged.count(), 0);
    QCOMPARE(Recoloured.count(), 0);
    QCOMPARE(FontChanged.count(), 0);
    // Element 1 is the Error row picked above. Its pending colour (1, 2, 3) was dropped with the
    // dialog and the scheme still has red.
    QCOMPARE(pScheme->GetFormat(1).foreground().color(), QColor(255, 0, 0));
    QVERIFY(pController->GetCompilerSettings().bAutoCompile);
}

void TestPreferencesDialog::okWithoutChangesWritesEverything()
{
    {
        // Kept in its own block; the file is read again after OK, because this object was loaded
        // before the dialog wrote anything.
        auto pStored = ReadPreferences();
        for (const char* pKey : kWrittenByOK)
        {
            // qstrcmp() gives 0 for equal strings, so the condition holds for keys that are
            // neither of the two seeded ones. Those must be missing now, or finding them after OK
            // would prove nothing.
            if (qstrcmp(pKey, Settings::Keys::CompilerSelection) && qstrcmp(pKey, Settings::Keys::GLSLESPath))
                QVERIFY2(!pStored->Exists(pKey), pKey);
        }
    }
    CShaderHighlightController* pScheme = CShaderHighlightController::Get();
    QSignalSpy Recoloured(pScheme, &CShaderHighlightController::SyntaxColoursChanged);
    QSignalSpy FontChanged(pScheme, &CShaderHighlightController::FontChanged);
    {
        SDialog D;
        QTest::mouseClick(Button(D.pDialog, QDialogButtonBox::Ok), Qt::LeftButton);
        QCOMPARE(D.pDialog->result(), int(QDialog::Accepted));
    }
    auto pStored = ReadPreferences();
    for (const char* pKey : kWrittenByOK)
        QVERIFY2(pStored->Exists(pKey), pKey);
    // Open documents re-highlight once, and take the (unchanged) font once.
    QCOMPARE(Recoloured.count(), 1);
    QCOMPARE(FontChanged.count(), 1);
    int iSize = 0;
    QCOMPARE(pStored->GetInt(Settings::Keys::FontSize, iSize), int(CORVPreferences::SUCCESS));
    // The user never chose a size, so this is the default, now written out as a value of its own.
    QCOMPARE(iSize, 12);
    int iSelection = -1;
    pStored->GetInt(Settings::Keys::CompilerSelection, iSelection);
    QCOMPARE(iSelection, 4);
}

void TestPreferencesDialog::generalTabDecidesSharedFields()
{
    CShaderEditController* pController = CShaderEditController::GetInstance();
    QSignalSpy CompilerChanged(pController, &CShaderEditController::CompilerSettingsChanged);
    QSignalSpy EditorChanged(pController, &CShaderEditController::EditorSettingsChanged);
    {
        SDialog D;
        // The three boxes sit on one tab but belong to three owners: background compiling to the
        // compiler settings, the middle button to the editor settings and the session to the
        // general settings.
        D.Check("compileInBackgroundCheckbox")->click();
        D.Check("closeTabsMiddleMouseCheckbox")->click();
        D.Check("saveSessionCheckbox")->click();
        QTest::mouseClick(Button(D.pDialog, QDialogButtonBox::Ok), Qt::LeftButton);
    }
    // The compiler page writes every field with what it loaded, then the general tab its own.
    QCOMPARE(CompilerChanged.count(), 2);
    QCOMPARE(CompilerChanged.at(0).at(1).toUInt(), unsigned(Settings::eCompilerAll));
    // The second write carries the single flag 1 and not the whole mask. The order decides the
    // result: the compiler page writes back the bAutoCompile it loaded, true, and the general tab
    // then sets false. The other way round, the user's click would be lost.
    QCOMPARE(CompilerChanged.at(1).at(1).toUInt(), 1u);
    // The same happens here: the editor page writes the middle-button flag it loaded, false, and
    // the general tab follows with true.
    QCOMPARE(EditorChanged.count(), 2);
    QVERIFY(!pController->GetCompilerSettings().bAutoCompile);
    QVERIFY(pController->GetEditorSettings().bCloseTabsMiddleMouse);
    QVERIFY(CGUIController::GetInstance()->GetGeneralSettings().bOpenLastTabs);

    auto pStored = ReadPreferences();
    // Each starts as the opposite of what is expected, so a key that could not be read makes its
    // check fail.
    bool bAuto = true, bMiddle = false, bSession = false;
    pStored->GetBool(Settings::Keys::AutoCompile, bAuto);
    pStored->GetBool(Settings::Keys::CloseTabsMiddleMouse, bMiddle);
    pStored->GetBool(Settings::Keys::OpenLastTabs, bSession);
    QVERIFY(!bAuto);
    QVERIFY(bMiddle);
    QVERIFY(bSession);

    // The next dialog shows them.
    SDialog D;
    QVERIFY(!D.Check("compileInBackgroundCheckbox")->isChecked());
    QVERIFY(D.Check("closeTabsMiddleMouseCheckbox")->isChecked());
    QVERIFY(D.Check("saveSessionCheckbox")->isChecked());
}

ORV_TEST_MAIN(TestPreferencesDialog)
#include "tst_dialogs_preferences.moc"
