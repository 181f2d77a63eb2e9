// The syntax colour scheme: loading it from a prepared preference file, the formats it hands out,
// saving it back, and the editor font.

#include <QDir>
#include <QFile>
#include <QSignalSpy>
#include <QStandardPaths>
#include <QtTest>

#include "highlight/highlightrules.h"
#include "highlight/shaderhighlightcontroller.h"
#include "highlight/syntaxelement.h"
#include "prefs/orvpreferences.h"
#include "privatehome.h"
#include "testfiles.h"

using namespace HighlightRules;

namespace
{
QString PreferencePath()
{
    // The location is looked up on each call, so the path follows the configuration directory in
    // force at that moment.
    return QStandardPaths::writableLocation(QStandardPaths::GenericConfigLocation) +
           QStringLiteral("/Quennel/ORVShaderEditor.plist");
}

// Writes the preference file with Body inside its root dictionary.
void WritePreferences(const QByteArray& Body)
{
    // Opening a file for writing creates the file but not its parent folders, so these have to
    // exist first.
    QDir().mkpath(QFileInfo(PreferencePath()).path());
    QFile File(PreferencePath());
    QVERIFY(File.open(QIODevice::WriteOnly | QIODevice::Truncate));
    // Body is inserted as it stands. It has to consist of complete key and value pairs for the
    // result to be well formed; unreadableFileKeepsDefaults passes an incomplete one to get a
    // damaged file.
    File.write("<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n<plist version=\"1.0\">\n<dict>\n" + Body +
               "</dict>\n</plist>\n");
}

QByteArray ReadPreferences()
{
    return TestFiles::ReadBytes(PreferencePath());
}

QRgb Foreground(const QTextCharFormat& Format)
{
    // rgb() reports the colour with full alpha, as qRgb() does, so the two can be compared
    // directly.
    return Format.foreground().color().rgb();
}

QRgb Background(const QTextCharFormat& Format)
{
    return Format.background().color().rgb();
}
} // namespace

class CHighlightSchemeTest : public QObject
{
    Q_OBJECT

private slots:
    void init();
    void defaultsWithoutColourKeys();
    void storedForegroundOnly();
    void storedBoldRoundTrip();
    void fontFromFile_data();
    void fontFromFile();
    void changesShowAfterSave();
    void unreadableFileKeepsDefaults();
};

// Qt Test calls this before each test function and each data row, so no test sees the preference
// file of the one before. A test that writes no file starts from a missing one.
void CHighlightSchemeTest::init()
{
    QFile::remove(PreferencePath());
}

void CHighlightSchemeTest::defaultsWithoutColourKeys()
{
    // The file holds one unrelated setting. That makes it readable but without colours, and it
    // gives the save below something that has to survive.
    WritePreferences("<key>General</key>\n<dict>\n<key>OpenLastTabs</key>\n<true/>\n</dict>\n");
    CShaderHighlightController Scheme;
    // The index serves both as rule type and as row of the element table, so the loop checks each
    // element against its own row.
    for (unsigned int i = 0; i < SyntaxElementCount; ++i)
    {
        const SSyntaxElement& Row = GetSyntaxElement(i);
        QVERIFY(!Scheme.IsCustomised(i));
        QCOMPARE(Scheme.GetFormat(i), Scheme.GetDefaultFormat(i));
        QCOMPARE(Foreground(Scheme.GetFormat(i)), Row.Foreground);
        QCOMPARE(Background(Scheme.GetFormat(i)), Row.Background);
        // By default the error element is underlined and no other.
        QCOMPARE(Scheme.GetFormat(i).fontUnderline(), i == eRuleError);
        // The weight has to be absent, not merely normal: a format without the property leaves the
        // weight of the editor font alone, while a stored normal weight would override it.
        QVERIFY(!Scheme.GetFormat(i).hasProperty(QTextFormat::FontWeight));
    }
    QCOMPARE(Background(Scheme.GetFormat(eRuleOEFTag)), qRgb(244, 244, 244));
    QCOMPARE(Scheme.GetFormat(36), Scheme.GetFormat(eRuleNone)); // outside the table: "None"
    QCOMPARE(Scheme.GetFont().family(), QStringLiteral("Courier"));
    QCOMPARE(Scheme.GetFont().pointSize(), 12);

    // The spy has to exist before SaveColours runs, as it records only signals emitted after its
    // construction.
    QSignalSpy Changed(&Scheme, &CShaderHighlightController::SyntaxColoursChanged);
    Scheme.SaveColours();
    QCOMPARE(Changed.count(), 1);
    // A separate store reads the file back, so the checks below see what was written and not what
    // the controller holds in memory.
    CORVPreferences Store("ORVShaderEditor", 0);
    CORVTString Error;
    QVERIFY(Store.Load(Error, false));
    // With no element customised, saving leaves out the whole colour branch. The font differs: its
    // face and size are written even though nobody set them.
    QVERIFY(!Store.Exists("Colours"));
    CORVTString Face;
    QCOMPARE(Store.GetString("Editor/FontFace", Face), int(CORVPreferences::SUCCESS));
    QCOMPARE(QString::fromUtf8(Face.c_str()), QStringLiteral("Courier"));
    int iSize = 0;
    QCOMPARE(Store.GetInt("Editor/FontSize", iSize), int(CORVPreferences::SUCCESS));
    QCOMPARE(iSize, 12);
    bool bOpen = false;
    QCOMPARE(Store.GetBool("General/OpenLastTabs", bOpen), int(CORVPreferences::SUCCESS)); // others kept
    QVERIFY(bOpen);
}

void CHighlightSchemeTest::storedForegroundOnly()
{
    // The stored colour is a signed 32-bit integer. -16777216 has the bit pattern 0xFF000000,
    // which is opaque black, the qRgb(0, 0, 0) expected below.
    WritePreferences("<key>Colours</key>\n<dict>\n<key>GLSL</key>\n<dict>\n<key>Keyword</key>\n<dict>\n"
                     "<key>Foreground</key>\n<integer>-16777216</integer>\n</dict>\n</dict>\n</dict>\n");
    CShaderHighlightController Scheme;
    QVERIFY(Scheme.IsCustomised(eRuleGLSLKeyword));
    const QTextCharFormat& Keyword = Scheme.GetFormat(eRuleGLSLKeyword);
    QCOMPARE(Foreground(Keyword), qRgb(0, 0, 0));
    // Only the foreground is in the file; background, weight and underline have to be filled in
    // with unemphasised default values.
    QCOMPARE(Background(Keyword), qRgb(255, 255, 255));
    // Any weight up to normal counts as not bold here, so the check does not depend on one exact
    // value.
    QVERIFY(Keyword.fontWeight() <= QFont::Normal);
    QVERIFY(!Keyword.fontUnderline());
    // The default format stays available unchanged beside the customised one.
    QCOMPARE(Foreground(Scheme.GetDefaultFormat(eRuleGLSLKeyword)), qRgb(0, 0, 255));
    // Only that element changed.
    QVERIFY(!Scheme.IsCustomised(eRuleGLSLESKeyword));
    QCOMPARE(Foreground(Scheme.GetFormat(eRuleGLSLESKeyword)), qRgb(0, 0, 255));
}

void CHighlightSchemeTest::storedBoldRoundTrip()
{
    WritePreferences("<key>Colours</key>\n<dict>\n<key>GLSL</key>\n<dict>\n<key>Keyword</key>\n<dict>\n"
                     "<key>Bold</key>\n<true/>\n</dict>\n</dict>\n</dict>\n");
    {
        // This controller lives only inside the block. What follows is checked through the file
        // and through a new controller, so nothing can pass on state left in memory.
        CShaderHighlightController Scheme;
        QCOMPARE(Scheme.GetFormat(eRuleGLSLKeyword).fontWeight(), int(QFont::Bold));
        QCOMPARE(Foreground(Scheme.GetFormat(eRuleGLSLKeyword)), qRgb(0, 0, 255));
        // An element set to the normal weight is written as not bold.
        Scheme.OnSyntaxColourChanged(eRuleHLSLType,
                                     CShaderHighlightController::MakeFormat(qRgb(1, 2, 3), qRgb(4, 5, 6), false, true));
        // Two elements are customised by now, the GLSL keyword through the file and the HLSL type
        // through the call above, and both have to be written.
        Scheme.SaveColours();
    }
    CORVPreferences Store("ORVShaderEditor", 0);
    CORVTString Error;
    QVERIFY(Store.Load(Error, false));
    bool bBold = false;
    QCOMPARE(Store.GetBool("Colours/GLSL/Keyword/Bold", bBold), int(CORVPreferences::SUCCESS));
    QVERIFY(bBold);
    // The original file held only Bold for this element. Saving writes the complete format, so the
    // default blue now appears as well: qRgb(0, 0, 255) is 0xFF0000FF, stored as -16776961 and
    // turned back by the cast.
    int iForeground = 0;
    QCOMPARE(Store.GetInt("Colours/GLSL/Keyword/Foreground", iForeground), int(CORVPreferences::SUCCESS));
    QCOMPARE(QRgb(iForeground), qRgb(0, 0, 255));
    // Set to the opposite of the expected value first, so the check below passes only if GetBool
    // really delivers false.
    bBold = true;
    QCOMPARE(Store.GetBool("Colours/HLSL/Built-in Type/Bold", bBold), int(CORVPreferences::SUCCESS));
    QVERIFY(!bBold);
    bool bUnderline = false;
    QCOMPARE(Store.GetBool("Colours/HLSL/Built-in Type/Underline", bUnderline), int(CORVPreferences::SUCCESS));
    QVERIFY(bUnderline);
    int iBackground = 0;
    QCOMPARE(Store.GetInt("Colours/HLSL/Built-in Type/Background", iBackground), int(CORVPreferences::SUCCESS));
    QCOMPARE(QRgb(iBackground), qRgb(4, 5, 6));
    QVERIFY(!Store.Exists("Colours/GLSL:ES")); // elements never customised are not written

    // The second half of the round trip: a new controller has to rebuild the same formats from the
    // saved file.
    CShaderHighlightController Reloaded;
    QCOMPARE(Reloaded.GetFormat(eRuleGLSLKeyword).fontWeight(), int(QFont::Bold));
    QCOMPARE(Foreground(Reloaded.GetFormat(eRuleHLSLType)), qRgb(1, 2, 3));
    QVERIFY(Reloaded.GetFormat(eRuleHLSLType).fontUnderline());
}

void CHighlightSchemeTest::fontFromFile_data()
{
    QTest::addColumn<QByteArray>("Editor");
    QTest::addColumn<QString>("Family");
    QTest::addColumn<int>("Size");
    QTest::newRow("face and size") << QByteArray("<key>FontFace</key>\n<string>DejaVu Sans Mono</string>\n"
                                                 "<key>FontSize</key>\n<integer>15</integer>\n")
                                   << "DejaVu Sans Mono" << 15;
    // The value has the wrong type for a size. It is not converted to 20; the default of 12 stays.
    QTest::newRow("size stored as a string")
        << QByteArray("<key>FontSize</key>\n<string>20</string>\n") << "Courier" << 12;
    // Zero is an integer but no usable point size, so it is treated like a missing one.
    QTest::newRow("size that is no size")
        << QByteArray("<key>FontSize</key>\n<integer>0</integer>\n") << "Courier" << 12;
    // The two bytes C3 A9 are one character in UTF-8, the encoding the file declares. The row also
    // shows that face and size fall back separately: the face is taken from the file while the
    // missing size becomes 12.
    QTest::newRow("face beyond ASCII") << QByteArray("<key>FontFace</key>\n<string>Mon\xc3\xa9</string>\n")
                                       << QString::fromUtf8("Mon\xc3\xa9") << 12;
}

void CHighlightSchemeTest::fontFromFile()
{
    QFETCH(QByteArray, Editor);
    QFETCH(QString, Family);
    QFETCH(int, Size);
    WritePreferences("<key>Editor</key>\n<dict>\n" + Editor + "</dict>\n");
    CShaderHighlightController Scheme;
    QCOMPARE(Scheme.GetFont().family(), Family);
    QCOMPARE(Scheme.GetFont().pointSize(), Size);
}

void CHighlightSchemeTest::changesShowAfterSave()
{
    CShaderHighlightController Scheme;
    QSignalSpy Changed(&Scheme, &CShaderHighlightController::SyntaxColoursChanged);
    QSignalSpy FontChanged(&Scheme, &CShaderHighlightController::FontChanged);

    QFont Font(QStringLiteral("DejaVu Sans Mono"), 14);
    Scheme.OnSetFont(Font);
    QCOMPARE(FontChanged.count(), 1);
    // at(0).at(0) is the first argument of the first emission: the signal has to carry the new
    // font itself.
    QCOMPARE(FontChanged.at(0).at(0).value<QFont>(), Font);
    QCOMPARE(Scheme.GetFont(), Font);

    const QTextCharFormat Red = CShaderHighlightController::MakeFormat(qRgb(255, 0, 0), qRgb(0, 0, 0), true, false);
    Scheme.OnSyntaxColourChanged(eRuleOpenCLNumber, Red);
    // This has to come before the call that logs the message. It also makes the message
    // compulsory, as Qt Test fails the function if the announced warning never appears.
    QTest::ignoreMessage(QtWarningMsg, "colour change for rule type 99 ignored: no such element");
    Scheme.OnSyntaxColourChanged(99, Red); // no such element: ignored
    // Neither the valid nor the ignored change has announced anything yet. The new format can
    // already be read from the controller, but the signal comes with SaveColours, once for all
    // changes.
    QCOMPARE(Changed.count(), 0);
    QCOMPARE(Scheme.GetFormat(eRuleOpenCLNumber), Red);
    QVERIFY(Scheme.IsCustomised(eRuleOpenCLNumber));

    Scheme.SaveColours();
    QCOMPARE(Changed.count(), 1);
    CShaderHighlightController Reloaded;
    QCOMPARE(Reloaded.GetFormat(eRuleOpenCLNumber), Red);
    QCOMPARE(Reloaded.GetFont().family(), QStringLiteral("DejaVu Sans Mono"));
    QCOMPARE(Reloaded.GetFont().pointSize(), 14);
}

void CHighlightSchemeTest::unreadableFileKeepsDefaults()
{
    WritePreferences("<key>Colours</key>\n<dict>\n<key>GLSL</key>\n"); // a key without a value
    // Taken before a controller exists, so that any later write to the file shows up as a
    // difference.
    const QByteArray Damaged = ReadPreferences();
    CShaderHighlightController Scheme;
    QVERIFY(!Scheme.IsCustomised(eRuleGLSLKeyword));
    QCOMPARE(Scheme.GetFont().pointSize(), 12);

    QSignalSpy Changed(&Scheme, &CShaderHighlightController::SyntaxColoursChanged);
    // Gives the controller a colour change to save, so that the refusal below is not just a case
    // of having nothing to write.
    Scheme.OnSyntaxColourChanged(eRuleGLSLKeyword, Scheme.GetDefaultFormat(eRuleGLSLKeyword));
    Scheme.SaveColours();
    // The signal stands for a completed save, so it must not be emitted when the file is left
    // alone.
    QCOMPARE(Changed.count(), 0);
    QCOMPARE(ReadPreferences(), Damaged); // nothing written over the user's file
}

ORV_TEST_MAIN(CHighlightSchemeTest)
#include "tst_highlight_scheme.moc"
