// The editor page and the syntax colour page of the preferences with the real compile controller,
// colour scheme and preference file: the tab size field, what OK writes, pending colours, the
// font size range, Defaults and a cancelled colour dialog.

#include <QCheckBox>
#include <QComboBox>
#include <QFontComboBox>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QTextEdit>
#include <QTreeWidget>
#include <QtTest>

#include "compile/shadereditcontroller.h"
#include "dialogdriver.h"
#include "highlight/shaderhighlightcontroller.h"
#include "highlight/syntaxelement.h"
#include "prefs/dialog/colourselectbutton.h"
#include "prefs/dialog/editorcolourspreferenceswidget.h"
#include "prefs/dialog/editorpreferenceswidget.h"
#include "privatehome.h"
#include "preferencefixture.h"

namespace
{
// Finds a row by its shown text: first the family, then the element below it. An empty Element
// asks for the top-level row itself. The result is never null, because a name that is not found
// ends the program through qFatal(), so callers use it unchecked.
QTreeWidgetItem* ElementItem(QWidget* pPage, const QString& Family, const QString& Element)
{
    QTreeWidget* pTree = Find<QTreeWidget>(pPage, "elementsTree");
    for (int i = 0; i < pTree->topLevelItemCount(); ++i)
    {
        QTreeWidgetItem* pTop = pTree->topLevelItem(i);
        if (pTop->text(0) != Family)
            continue;
        if (Element.isEmpty())
            return pTop;
        for (int j = 0; j < pTop->childCount(); ++j)
        {
            if (pTop->child(j)->text(0) == Element)
                return pTop->child(j);
        }
    }
    qFatal("no element %s/%s", qPrintable(Family), qPrintable(Element));
    return nullptr;
}

// The colour on the page's button, which is the look of the selected element including a change
// not yet saved.
QColor Foreground(QWidget* pPage)
{
    return Find<CColourSelectButton>(pPage, "ForegroundColButton")->GetColour();
}

// Reads the preference file anew on each call, so it sees what was written and not what a
// controller holds. The status is ignored; the default is there for a key that gives no value.
int StoredInt(const char* pKey, int iDefault = -1)
{
    int iValue = iDefault;
    ReadPreferences()->GetInt(pKey, iValue);
    return iValue;
}

const QColor kBlack(0, 0, 0);
// Differs from the other colours expected in these tests, so finding it proves that it came from
// the answered colour dialog.
const QColor kPicked(12, 140, 90);
} // namespace

// The tests share the controllers and the preference file and run in the order declared here.
// tabSizeFollowsTheSwitch needs the tab size before tabSizeSaved changes it, largeFontSizeClamped
// needs the seeded size 30 and leaves 24, and defaultsOnlyForCustomised comes last because it
// resets the black GLSL keyword that elementTree relies on.
class TestEditorPages : public QObject
{
    Q_OBJECT

private slots:
    void initTestCase();
    void tabSizeFollowsTheSwitch();
    void tabSizeSaved_data();
    void tabSizeSaved();
    void elementTree();
    void pendingColourSurvivesSwitch();
    void cancelledColourDialog();
    void familyRowShowsNone();
    void largeFontSizeClamped();
    void defaultsOnlyForCustomised();
};

void TestEditorPages::initTestCase()
{
    // What the user stored before this run: a customised GLSL keyword and an oversized font.
    QVERIFY(SeedPreferences([](CORVPreferences& Preferences) {
        // As a 32-bit value this is 0xFF000000, opaque black, which the tests below read back as
        // kBlack.
        Preferences.SetInt("Colours/GLSL/Keyword/Foreground", -16777216);
        // Above 24, the largest size the page offers, so that largeFontSizeClamped() has something
        // to clamp.
        Preferences.SetInt(Settings::Keys::FontSize, 30);
        Preferences.SetBool(Settings::Keys::CloseTabsMiddleMouse, true);
    }));
    // The controllers are asked for only after the seed has been written, so they start from it.
    // Element 9 is the GLSL keyword whose colour was stored above.
    QVERIFY(CShaderHighlightController::Get()->IsCustomised(9));
    QVERIFY(!CShaderEditController::GetInstance()->GetEditorSettings().bTreatTabAsSpace);
}

void TestEditorPages::tabSizeFollowsTheSwitch()
{
    // Building this page is enough to load the settings; no separate load call is made as for the
    // compiler page.
    CEditorPreferencesWidget Page;
    auto* pSize = Find<QLineEdit>(&Page, "TabSize");
    auto* pLabel = Find<QLabel>(&Page, "TabSizeLabel");
    // Stored off: disabled from the start, although the check box never toggled.
    QVERIFY(!Find<QCheckBox>(&Page, "TabAsSpaceCheckbox")->isChecked());
    QVERIFY(!pSize->isEnabled());
    QVERIFY(!pLabel->isEnabled());
    QCOMPARE(pSize->text(), QStringLiteral("4"));

    Find<QCheckBox>(&Page, "TabAsSpaceCheckbox")->click();
    QVERIFY(pSize->isEnabled());
    QVERIFY(pLabel->isEnabled());
    Find<QCheckBox>(&Page, "TabAsSpaceCheckbox")->click();
    QVERIFY(!pSize->isEnabled());
    QVERIFY(!pLabel->isEnabled());

    // The cursor match and find result switches start on, so one click turns each off, and its
    // colour button and label have to follow.
    Find<QCheckBox>(&Page, "CursorMatchCheckbox")->click();
    QVERIFY(!Find<CColourSelectButton>(&Page, "CursorMatchColButton")->isEnabled());
    QVERIFY(!Find<QLabel>(&Page, "CursorMatchBGColourLabel")->isEnabled());
    Find<QCheckBox>(&Page, "FindResultCheckbox")->click();
    QVERIFY(!Find<CColourSelectButton>(&Page, "FindResultColButton")->isEnabled());
    QVERIFY(!Find<QLabel>(&Page, "FindResultBGColourLabel")->isEnabled());
}

void TestEditorPages::tabSizeSaved_data()
{
    QTest::addColumn<QString>("typed");
    QTest::addColumn<int>("saved");
    QTest::newRow("number") << "8" << 8;
    QTest::newRow("not a number") << "wide" << 0;
    // The whole text has to be a number: "8x" is saved as 0, not as the 8 it begins with.
    QTest::newRow("trailing letters") << "8x" << 0;
    QTest::newRow("empty") << "" << 0;
}

void TestEditorPages::tabSizeSaved()
{
    QFETCH(QString, typed);
    QFETCH(int, saved);

    CShaderEditController* pController = CShaderEditController::GetInstance();
    QSignalSpy Changed(pController, &CShaderEditController::EditorSettingsChanged);
    {
        CEditorPreferencesWidget Page;
        // The page opens with the switch off, so this click turns it on. That holds for each row
        // only because the end of the function stores it as off again.
        Find<QCheckBox>(&Page, "TabAsSpaceCheckbox")->click();
        Find<QLineEdit>(&Page, "TabSize")->setText(typed);
        AnswerColourDialog(kPicked);
        Find<CColourSelectButton>(&Page, "FindResultColButton")->click();
        Page.OnSave();
    }
    // The page saves its fields in one go, so there is a single signal for the tab size, the
    // switch and the colour together.
    QCOMPARE(Changed.count(), 1);
    const Settings::SEditor& Editor = pController->GetEditorSettings();
    QCOMPARE(Editor.TabSpaceSize, saved);
    QCOMPARE(StoredInt(Settings::Keys::TabSpaceSize), saved);
    QCOMPARE(Editor.FindResultColour, kPicked);
    QCOMPARE(Settings::ColourFromInt(StoredInt(Settings::Keys::FindResultColour)), kPicked);
    // A colour the test did not touch must come through the save as it was loaded.
    QCOMPARE(Editor.CursorMatchColour, QColor(196, 255, 255));
    // The middle-button flag belongs to the general tab; the page keeps what it loaded.
    QVERIFY(Editor.bCloseTabsMiddleMouse);

    // Put the switch back for the next row.
    Settings::SEditor Reset = Editor;
    Reset.bTreatTabAsSpace = false;
    // Only the switch is named in the flags. The tab size is left as saved, since each row sets
    // its own.
    pController->SetEditorSettings(Reset, Settings::eEditorTreatTabAsSpace);
}

void TestEditorPages::elementTree()
{
    CEditorColoursPreferencesWidget Page;
    QTreeWidget* pTree = Find<QTreeWidget>(&Page, "elementsTree");
    QStringList Top;
    for (int i = 0; i < pTree->topLevelItemCount(); ++i)
        Top << pTree->topLevelItem(i)->text(0);
    QCOMPARE(Top, QStringList({"None", "Error", "OEF", "GLSL", "GLSL:ES", "HLSL", "OpenCL"}));
    QCOMPARE(pTree->currentItem()->text(0), QStringLiteral("None"));

    QTreeWidgetItem* pFamily = ElementItem(&Page, "GLSL:ES", QString());
    // Enabled but not selectable: a family is only a heading, and it carries no element number
    // either.
    QCOMPARE(pFamily->flags(), Qt::ItemIsEnabled);
    QVERIFY(!pFamily->data(0, Qt::UserRole).isValid());
    QCOMPARE(pFamily->childCount(), 7);
    QCOMPARE(pFamily->child(1)->text(0), QStringLiteral("Keyword"));
    // The number under UserRole is the element's index in the colour scheme. A family has seven
    // elements, so the GLSL keyword at 9 and the GLSL:ES keyword at 16 are seven apart.
    QCOMPARE(pFamily->child(1)->data(0, Qt::UserRole).toUInt(), 16u);
    QCOMPARE(ElementItem(&Page, "OpenCL", "Number")->data(0, Qt::UserRole).toUInt(), 35u);

    // The stored GLSL keyword colour, and the sample drawn in it on the element's background.
    pTree->setCurrentItem(ElementItem(&Page, "GLSL", "Keyword"));
    QCOMPARE(Foreground(&Page), kBlack);
    QTextEdit* pSample = Find<QTextEdit>(&Page, "SampleText");
    QCOMPARE(pSample->toPlainText(), QStringLiteral("vec4 sample = mix(a, b, 0.5);"));
    QTextCursor Cursor(pSample->document());
    // charFormat() describes the character before the cursor. At position 0 there is none, so the
    // cursor first moves past the "v" of "vec4".
    Cursor.movePosition(QTextCursor::NextCharacter);
    QCOMPARE(Cursor.charFormat().foreground().color(), kBlack);
    // The colour group is named because the page is never shown here and so does not belong to an
    // active window.
    QCOMPARE(pSample->palette().color(QPalette::Active, QPalette::Base), QColor(255, 255, 255));

    pTree->setCurrentItem(ElementItem(&Page, "OEF", "Tag"));
    QCOMPARE(Foreground(&Page), QColor(0, 100, 180));
    // The OEF elements have a grey background, not white, which shows that the sample takes its
    // background from the selected element.
    QCOMPARE(pSample->palette().color(QPalette::Active, QPalette::Base), QColor(244, 244, 244));
}

void TestEditorPages::pendingColourSurvivesSwitch()
{
    CEditorColoursPreferencesWidget Page;
    QTreeWidget* pTree = Find<QTreeWidget>(&Page, "elementsTree");
    pTree->setCurrentItem(ElementItem(&Page, "GLSL:ES", "Keyword"));
    QCOMPARE(Foreground(&Page), QColor(0, 0, 255));
    AnswerColourDialog(kPicked);
    Find<CColourSelectButton>(&Page, "ForegroundColButton")->click();
    Find<QCheckBox>(&Page, "boldCheckbox")->click();
    // The colour and the bold switch were both changed, but for the same element, so they share
    // one pending entry.
    QCOMPARE(Page.GetPendingChanges().size(), size_t(1));

    pTree->setCurrentItem(ElementItem(&Page, "HLSL", "Keyword"));
    // HLSL keywords are blue by default too. The picked colour and the bold switch belong to
    // GLSL:ES alone and must not carry over to the next element selected.
    QCOMPARE(Foreground(&Page), QColor(0, 0, 255));
    QVERIFY(!Find<QCheckBox>(&Page, "boldCheckbox")->isChecked());

    pTree->setCurrentItem(ElementItem(&Page, "GLSL:ES", "Keyword"));
    // The page has to look in its pending changes before the scheme, which still holds blue for
    // this element.
    QCOMPARE(Foreground(&Page), kPicked);
    QVERIFY(Find<QCheckBox>(&Page, "boldCheckbox")->isChecked());
    // Nothing reaches the scheme before OK.
    QCOMPARE(CShaderHighlightController::Get()->GetFormat(16).foreground().color(), QColor(0, 0, 255));
    // The page is destroyed without OnSave(), which drops the pending change and leaves the scheme
    // unchanged for the tests that follow.
    QVERIFY(!CShaderHighlightController::Get()->IsCustomised(16));
}

void TestEditorPages::cancelledColourDialog()
{
    CEditorColoursPreferencesWidget Page;
    Find<QTreeWidget>(&Page, "elementsTree")->setCurrentItem(ElementItem(&Page, "HLSL", "Comment"));
    auto* pButton = Find<CColourSelectButton>(&Page, "BackgroundColButton");
    const QColor Before = pButton->GetColour();
    QSignalSpy Changed(pButton, &CColourSelectButton::ColourChanged);
    QSignalSpy ByUser(pButton, &CColourSelectButton::UserColourChanged);
    // An invalid colour stands for Cancel. The button must neither take it over nor send a signal,
    // or the page would record a change the user did not make.
    AnswerColourDialog(QColor());
    pButton->click();
    QCOMPARE(pButton->GetColour(), Before);
    QCOMPARE(Changed.count(), 0);
    QCOMPARE(ByUser.count(), 0);
    QVERIFY(Page.GetPendingChanges().empty());
}

void TestEditorPages::familyRowShowsNone()
{
    CEditorColoursPreferencesWidget Page;
    QTreeWidget* pTree = Find<QTreeWidget>(&Page, "elementsTree");
    // A coloured element is selected first, so that black on the family row proves a switch and is
    // not simply left from the start.
    pTree->setCurrentItem(ElementItem(&Page, "OEF", "Keyword"));
    QCOMPARE(Foreground(&Page), QColor(0, 0, 160));
    pTree->setCurrentItem(ElementItem(&Page, "OEF", QString()));
    QCOMPARE(Foreground(&Page), kBlack);
    QCOMPARE(Find<CColourSelectButton>(&Page, "BackgroundColButton")->GetColour(), QColor(255, 255, 255));
}

void TestEditorPages::largeFontSizeClamped()
{
    CShaderHighlightController* pScheme = CShaderHighlightController::Get();
    // The scheme keeps the stored size as it is. Only the page limits it, so the size changes when
    // the page is saved and not when it is opened.
    QCOMPARE(pScheme->GetFont().pointSize(), 30);
    // The list starts at size 6, so the index is the size minus 6, and a smaller size falls back
    // to the first entry: 5 and 6 give 0, 12 gives 6, 24 gives 18.
    QCOMPARE(CEditorColoursPreferencesWidget::FontSizeIndex(5), 0);
    QCOMPARE(CEditorColoursPreferencesWidget::FontSizeIndex(6), 0);
    QCOMPARE(CEditorColoursPreferencesWidget::FontSizeIndex(12), 6);
    QCOMPARE(CEditorColoursPreferencesWidget::FontSizeIndex(24), 18);

    QSignalSpy FontChanged(pScheme, &CShaderHighlightController::FontChanged);
    QSignalSpy Recoloured(pScheme, &CShaderHighlightController::SyntaxColoursChanged);
    {
        CEditorColoursPreferencesWidget Page;
        QCOMPARE(Find<QComboBox>(&Page, "fontSizeComboBox")->currentText(), QStringLiteral("24"));
        // Nothing was changed by hand, yet the shown 24 is written, so pressing OK replaces the
        // stored 30.
        Page.OnSave();
    }
    QCOMPARE(FontChanged.count(), 1);
    QCOMPARE(Recoloured.count(), 1);
    QCOMPARE(pScheme->GetFont().pointSize(), 24);
    QCOMPARE(StoredInt(Settings::Keys::FontSize), 24);
    // The stored face is kept although this machine may draw it with another family.
    CORVTString Face;
    QCOMPARE(ReadPreferences()->GetString(Settings::Keys::FontFace, Face), int(CORVPreferences::SUCCESS));
    QCOMPARE(QString::fromUtf8(Face.c_str()), QStringLiteral("Courier"));
}

void TestEditorPages::defaultsOnlyForCustomised()
{
    CShaderHighlightController* pScheme = CShaderHighlightController::Get();
    {
        CEditorColoursPreferencesWidget Page;
        QTreeWidget* pTree = Find<QTreeWidget>(&Page, "elementsTree");
        // A pending change of an element that was never customised is dropped by Defaults.
        pTree->setCurrentItem(ElementItem(&Page, "HLSL", "Keyword"));
        AnswerColourDialog(kPicked);
        Find<CColourSelectButton>(&Page, "ForegroundColButton")->click();
        pTree->setCurrentItem(ElementItem(&Page, "GLSL", "Keyword"));
        // This row stays selected until the end of the block, so the foreground checks below are
        // about the GLSL keyword.
        QCOMPARE(Foreground(&Page), kBlack);

        // Index 10 is size 16, different from the default 12, so Defaults has something to
        // restore.
        Find<QComboBox>(&Page, "fontSizeComboBox")->setCurrentIndex(10);
        Find<QPushButton>(&Page, "defaultsButton")->click();
        // The restored look shows at once; the scheme keeps its colours until OK.
        QCOMPARE(Foreground(&Page), QColor(0, 0, 255));
        QCOMPARE(Find<QComboBox>(&Page, "fontSizeComboBox")->currentText(), QStringLiteral("12"));
        QCOMPARE(pScheme->GetFormat(9).foreground().color(), kBlack);
        // The one entry left is the GLSL keyword, the only element customised in the scheme. The
        // pending HLSL colour has gone, so saving writes nothing for it.
        QCOMPARE(Page.GetPendingChanges().size(), size_t(1));
        Page.OnSave();
    }
    QCOMPARE(Settings::ColourFromInt(StoredInt("Colours/GLSL/Keyword/Foreground")), QColor(0, 0, 255));
    QCOMPARE(Settings::ColourFromInt(StoredInt("Colours/GLSL/Keyword/Background")), QColor(255, 255, 255));
    // Starts as true so that the check below can pass only if false was really read.
    bool bBold = true;
    QCOMPARE(ReadPreferences()->GetBool("Colours/GLSL/Keyword/Bold", bBold), int(CORVPreferences::SUCCESS));
    QVERIFY(!bBold);
    // Elements that were never customised stay out of the file.
    auto pStored = ReadPreferences();
    for (unsigned int i = 0; i < SyntaxElementCount; ++i)
    {
        if (i == 9)
            continue;
        // An element's name is its path below "Colours/", such as GLSL/Keyword, so one test of
        // that path covers the colours and the bold flag under it.
        const CORVTString Key = CORVTString("Colours/") + GetSyntaxElement(i).Name;
        QVERIFY2(!pStored->Exists(Key), Key.c_str());
    }
    QCOMPARE(StoredInt(Settings::Keys::FontSize), 12);
}

ORV_TEST_MAIN(TestEditorPages)
#include "tst_dialogs_editorpages.moc"
