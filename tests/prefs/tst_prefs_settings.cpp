// The settings records over a real preference file: first-start defaults, writes limited to the
// masked fields in their fixed order, the colour encoding, and values stored with the wrong type.

#include <QXmlStreamReader>
#include <QtTest>

#include "prefs/orvpreferences.h"
#include "prefs/settings.h"
#include "prefstesthelpers.h"

using namespace PrefsTest;

namespace
{
// Checks the settings records against a preference file in a private configuration folder, with no
// file present at the start of each test or data row. An SStore loads the file when it is built,
// the Settings functions read records from it or save masked fields to it, and a second SStore
// built afterwards shows what reached the disk. KeysInFile reads the XML without the store, so the
// tests can also see which keys were written and in what order.
CORVTString Cstr(const QString& Text)
{
    return CORVTString(Text.toUtf8().constData());
}

QString File()
{
    return FileOf(Settings::ApplicationName);
}

// The keys of one group of the saved file, in file order ("Editor/TabSpaceSize", ...).
QStringList KeysInFile(const QString& Wanted)
{
    // An XML error also ends the loop, because atEnd is then true. A missing or empty file
    // therefore gives an empty list.
    QXmlStreamReader Reader(TestFiles::ReadBytes(File()));
    QStringList Keys;
    // A property list names a group by the key in front of its dict, so the last key seen in the
    // root dict must be remembered until that dict opens.
    QString LastTopKey;
    QString CurrentGroup;
    int iDepth = 0; // plist 1, root dict 2, a group's dict 3
    while (!Reader.atEnd())
    {
        Reader.readNext();
        if (Reader.isStartElement())
        {
            ++iDepth;
            if (Reader.name() == QLatin1String("key"))
            {
                // readElementText leaves the reader on the key's end tag, so the loop gets no end
                // event for it.
                const QString Key = Reader.readElementText(); // consumes the end tag
                // Makes up for that end tag. Afterwards iDepth is the depth of the dict holding
                // the key: a key in the root dict goes from 2 to 3 and back to 2, a key in a group
                // from 3 to 4 and back to 3.
                --iDepth;
                if (iDepth == 2)
                    LastTopKey = Key;
                else if (iDepth == 3 && CurrentGroup == Wanted)
                    Keys << Wanted + "/" + Key;
            }
            else if (Reader.name() == QLatin1String("dict") && iDepth == 3)
            {
                // Values inside a group are at depth 4, so a dict at depth 3 is a group itself and
                // takes the name of the key before it.
                CurrentGroup = LastTopKey;
            }
        }
        else if (Reader.isEndElement())
        {
            // Tested before the decrement, since the end tag of a group's dict arrives while
            // iDepth is still 3. Otherwise the group name would stay set after its dict has
            // closed.
            if (iDepth == 3)
                CurrentGroup.clear();
            --iDepth;
        }
    }
    return Keys;
}

// The groups come in this fixed order, not in file order, and keys of other groups are left out.
// Tests that care about the order of the groups have to look at the file's bytes.
QStringList AllKeysInFile()
{
    return KeysInFile("General") + KeysInFile("Editor") + KeysInFile("Compiler") + KeysInFile("Output");
}

// Loads at construction, so a file prepared by a test must be written before the object is made. A
// change made through one instance is checked by building another, which reads from disk and knows
// nothing of the first one's memory.
struct SStore
{
    SStore() : Preferences(Settings::ApplicationName, Settings::ApplicationScope)
    {
        CORVTString Error;
        bLoaded = Preferences.Load(Error, true);
    }
    CORVPreferences Preferences;
    // True also when there is no file yet; false for a file that cannot be parsed.
    bool bLoaded = false;
};
} // namespace

class TestPrefsSettings : public QObject
{
    Q_OBJECT

private slots:
    // A failure here makes Qt Test skip the remaining tests, so none of them runs without its
    // private folder.
    void initTestCase() { QVERIFY(m_ConfigHome.IsValid()); }
    // Qt Test calls this before each data row as well, so rows cannot see each other's files.
    void init() { RemoveAllPreferences(); }

    void firstStartDefaults();
    void colourEncoding_data();
    void colourEncoding();
    void maskLimitedWrites_data();
    void maskLimitedWrites();
    void writeOrder();
    void compilerFlagsRefresh();
    void storedValuesRoundTrip();
    void wrongTypesGiveDefaults();
    void damagedFileGivesDefaults();
    void compileLimits_data();
    void compileLimits();

private:
    // Lives as long as the test object, so the redirected configuration folder is in force from
    // before the first test until after the last.
    CPrivateConfigHome m_ConfigHome;
};

void TestPrefsSettings::firstStartDefaults()
{
    SStore Store;
    // A missing file counts as a successful load, unlike the damaged one further down.
    QVERIFY(Store.bLoaded);
    const Settings::SGeneral General = Settings::LoadGeneral(Store.Preferences);
    QCOMPARE(General.bOpenLastTabs, false);
    QCOMPARE(Str(General.CompileOutputPath), QDir::toNativeSeparators(QDir::homePath()));
    QCOMPARE(Str(General.CustomCommand), QString());
    QCOMPARE(Str(General.LastDirectory), QString());

    const Settings::SEditor Editor = Settings::LoadEditor(Store.Preferences);
    QCOMPARE(Editor.bTreatTabAsSpace, false);
    QCOMPARE(Editor.bPerformCursorMatch, true);
    QCOMPARE(Editor.bHighlightFindResults, true);
    QCOMPARE(Editor.bCloseTabsMiddleMouse, false);
    QCOMPARE(Editor.TabSpaceSize, 4);
    QCOMPARE(Editor.CursorMatchColour, QColor(196, 255, 255));
    QCOMPARE(Editor.FindResultColour, QColor(255, 255, 128));

    const Settings::SCompiler Compiler = Settings::LoadCompiler(Store.Preferences);
    QCOMPARE(Compiler.bAutoCompile, true);
    QCOMPARE(Compiler.bShouldFormat, true);
    QCOMPARE(Str(Compiler.GLSLESPath), QString());
    // The default ends with a slash, which QDir::tempPath usually lacks: /tmp is expected as
    // /tmp/.
    QString Temp = QDir::toNativeSeparators(QDir::tempPath());
    if (!Temp.endsWith('/'))
        Temp += '/';
    QCOMPARE(Str(Compiler.TempDirectory), Temp);
    QCOMPARE(Compiler.WarningFormat.foreground().color(), QColor(226, 90, 0));
    QCOMPARE(Compiler.ErrorFormat.foreground().color(), QColor(255, 0, 0));
    QCOMPARE(Compiler.CompilerSelection, 0);

    // Reading changes nothing on disk.
    QVERIFY(!Store.Preferences.IsModified());
    // The defaults exist in the records alone; loading them must not create keys in the file.
    QVERIFY(AllKeysInFile().isEmpty());
}

void TestPrefsSettings::colourEncoding_data()
{
    QTest::addColumn<int>("stored");
    QTest::addColumn<QColor>("colour");
    QTest::addColumn<bool>("written"); // whether writing the colour gives the stored text back
    // The integer is the signed form of 0xAARRGGBB: -3866625 is 0xFFC4FFFF, so alpha 255, red 0xC4
    // = 196, green and blue 255.
    QTest::newRow("cursor match default") << -3866625 << QColor(196, 255, 255) << true;
    QTest::newRow("red") << -65536 << QColor(255, 0, 0) << true;
    QTest::newRow("white") << -1 << QColor(255, 255, 255) << true;
    // The alpha byte is ignored on reading. Writing this red gives -65536, as in the row "red", so
    // the stored number cannot come back.
    QTest::newRow("alpha 0 read as opaque") << 0x00FF0000 << QColor(255, 0, 0) << false;
    // The cast is needed because 0x80102030 is larger than the greatest int; as a stored number it
    // is negative.
    QTest::newRow("half alpha read as opaque") << static_cast<int>(0x80102030u) << QColor(0x10, 0x20, 0x30) << false;
}

void TestPrefsSettings::colourEncoding()
{
    QFETCH(int, stored);
    QFETCH(QColor, colour);
    QFETCH(bool, written);
    QCOMPARE(Settings::ColourFromInt(stored), colour);
    QCOMPARE(Settings::ColourFromInt(stored).alpha(), 255);
    // The way back is checked just for numbers whose alpha byte is 255, the form that ColourToInt
    // produces.
    if (written)
        QCOMPARE(Settings::ColourToInt(colour), stored);

    // Through the file: the record's colour is stored as that integer and read back.
    QVERIFY(WriteAll(File(), Plist("<key>Editor</key><dict><key>CursorMatchColour</key><integer>" +
                                   QByteArray::number(stored) + "</integer></dict>")));
    // Built after the file has been written, since the load happens in the constructor.
    SStore Reader;
    QCOMPARE(Settings::LoadEditor(Reader.Preferences).CursorMatchColour, colour);
}

// Each row gives a record, the mask bits passed to its save function, and the keys that must then
// be in the file, with nothing besides them.
void TestPrefsSettings::maskLimitedWrites_data()
{
    QTest::addColumn<QString>("record");
    QTest::addColumn<uint>("mask");
    QTest::addColumn<QStringList>("keys");
    QTest::newRow("general: last directory only") << "general" << 8u << QStringList{"General/LastDirectory"};
    // 5 is 1 + 4: the open-tabs flag and the custom command. Bits 2 and 8, the output path and the
    // last directory, stay out.
    QTest::newRow("general: open last tabs and command")
        << "general" << 5u << QStringList{"General/OpenLastTabs", "General/CustomCommand"};
    QTest::newRow("general: nothing") << "general" << 0u << QStringList();
    QTest::newRow("editor: middle mouse only") << "editor" << 64u << QStringList{"Editor/CloseTabsMiddleMouse"};
    // 40 is 8 + 32, the two colours.
    QTest::newRow("editor: colours") << "editor" << 40u
                                     << QStringList{"Editor/CursorMatchColour", "Editor/FindResultColour"};
    QTest::newRow("compiler: auto compile only") << "compiler" << 1u << QStringList{"Compiler/AutoCompile"};
    // Bit 4 belongs to no compiler field, so it must be ignored rather than write something.
    QTest::newRow("compiler: unused bit 4") << "compiler" << 4u << QStringList();
    // 112 is 16 + 32 + 64, for warning, error and format. The keys come in the order of the
    // writes, not of the bits.
    QTest::newRow("compiler: outputs") << "compiler" << 112u
                                       << QStringList{"Output/ShouldFormat", "Output/Error", "Output/Warning"};
}

void TestPrefsSettings::maskLimitedWrites()
{
    QFETCH(QString, record);
    QFETCH(uint, mask);
    QFETCH(QStringList, keys);
    SStore Store;

    // Every field of the passed record differs from the defaults; only the masked ones may land.
    if (record == "general")
    {
        Settings::SGeneral New;
        New.bOpenLastTabs = true;
        New.CompileOutputPath = "/elsewhere";
        New.CustomCommand = "cc %1";
        New.LastDirectory = "/last";
        Settings::SGeneral Current;
        // A copy is needed because the save changes Current, and the unmasked fields are compared
        // with what it held before.
        const Settings::SGeneral Before = Current;
        Settings::SaveGeneral(Store.Preferences, New, mask, Current);
        QCOMPARE(Current.bOpenLastTabs, (mask & 1) ? true : Before.bOpenLastTabs);
        QCOMPARE(Str(Current.CompileOutputPath), Str((mask & 2) ? New.CompileOutputPath : Before.CompileOutputPath));
        QCOMPARE(Str(Current.CustomCommand), Str((mask & 4) ? New.CustomCommand : Before.CustomCommand));
        QCOMPARE(Str(Current.LastDirectory), Str((mask & 8) ? New.LastDirectory : Before.LastDirectory));
        SStore Reader;
        const Settings::SGeneral Read = Settings::LoadGeneral(Reader.Preferences);
        QCOMPARE(Str(Read.LastDirectory), Str(Current.LastDirectory));
        // When the path is not in the mask, the file has no key for it and the load gives the
        // default, which is also what the fresh Current still holds.
        QCOMPARE(Str(Read.CompileOutputPath), Str(Current.CompileOutputPath));
    }
    else if (record == "editor")
    {
        Settings::SEditor New;
        New.bTreatTabAsSpace = true;
        New.bPerformCursorMatch = false;
        New.bHighlightFindResults = false;
        New.bCloseTabsMiddleMouse = true;
        New.TabSpaceSize = 8;
        New.CursorMatchColour = QColor(1, 2, 3);
        New.FindResultColour = QColor(4, 5, 6);
        Settings::SEditor Current;
        Settings::SaveEditor(Store.Preferences, New, mask, Current);
        // The new value is true and the default false, so the field must equal its mask bit.
        QCOMPARE(Current.bCloseTabsMiddleMouse, bool(mask & 64));
        QCOMPARE(Current.bTreatTabAsSpace, bool(mask & 1));
        QCOMPARE(Current.TabSpaceSize, (mask & 2) ? 8 : 4);
        QCOMPARE(Current.CursorMatchColour, (mask & 8) ? QColor(1, 2, 3) : QColor(196, 255, 255));
        QCOMPARE(Current.FindResultColour, (mask & 32) ? QColor(4, 5, 6) : QColor(255, 255, 128));
        // A new store is used because the first one could answer from memory.
        SStore Reader;
        const Settings::SEditor Read = Settings::LoadEditor(Reader.Preferences);
        QCOMPARE(Read.bCloseTabsMiddleMouse, Current.bCloseTabsMiddleMouse);
        QCOMPARE(Read.CursorMatchColour, Current.CursorMatchColour);
        QCOMPARE(Read.FindResultColour, Current.FindResultColour);
    }
    else
    {
        Settings::SCompiler New;
        New.bAutoCompile = false;
        New.bShouldFormat = false;
        New.GLSLESPath = "/opt/compiler";
        New.TempDirectory = "/scratch/";
        New.WarningFormat = Settings::ForegroundFormat(QColor(1, 1, 1));
        New.ErrorFormat = Settings::ForegroundFormat(QColor(2, 2, 2));
        New.CompilerSelection = 3;
        Settings::SCompiler Current;
        Settings::SaveCompiler(Store.Preferences, New, mask, Current);
        // Inverted against the editor's flags: the new value is false and the default true, so a
        // set bit must turn the field off.
        QCOMPARE(Current.bAutoCompile, !(mask & 1));
        QCOMPARE(Current.bShouldFormat, !(mask & 64));
        QCOMPARE(Current.ErrorFormat.foreground().color(), (mask & 32) ? QColor(2, 2, 2) : QColor(255, 0, 0));
        QCOMPARE(Current.WarningFormat.foreground().color(), (mask & 16) ? QColor(1, 1, 1) : QColor(226, 90, 0));
        QCOMPARE(Current.CompilerSelection, (mask & 128) ? 3 : 0);
        SStore Reader;
        const Settings::SCompiler Read = Settings::LoadCompiler(Reader.Preferences);
        QCOMPARE(Read.bAutoCompile, Current.bAutoCompile);
        QCOMPARE(Read.ErrorFormat.foreground().color(), Current.ErrorFormat.foreground().color());
    }
    // Shared by the three branches: an unmasked field that reached the file would show up here as
    // an extra key.
    QCOMPARE(AllKeysInFile(), keys);
}

void TestPrefsSettings::writeOrder()
{
    // On an empty file the keys appear in the order the setters write them.
    SStore Store;
    Settings::SEditor Editor;
    // The same record serves as new and current, so no value changes, yet each key must be
    // written. A save that skipped equal values would leave the file empty.
    Settings::SaveEditor(Store.Preferences, Editor, Settings::eEditorAll, Editor);
    QCOMPARE(KeysInFile("Editor"),
             (QStringList{"Editor/TreatTabAsSpace", "Editor/TabSpaceSize", "Editor/PerformCursorMatch",
                          "Editor/HighlightFindResults", "Editor/CursorMatchColour", "Editor/FindResultColour",
                          "Editor/CloseTabsMiddleMouse"}));
    Settings::SCompiler Compiler;
    Settings::SaveCompiler(Store.Preferences, Compiler, Settings::eCompilerAll, Compiler);
    QCOMPARE(KeysInFile("Output"), (QStringList{"Output/ShouldFormat", "Output/Error", "Output/Warning"}));
    QCOMPARE(KeysInFile("Compiler"),
             (QStringList{"Compiler/GLSLES", "Compiler/TempDirectory", "Compiler/AutoCompile",
                          "Compiler/CompilerSelection", "Compiler/TimeLimit", "Compiler/MemoryLimit"}));
    // KeysInFile gives the order within one group, so the order of the groups is taken from byte
    // positions. The checks above have shown that both groups exist; otherwise indexOf could give
    // -1 and pass by accident.
    QVERIFY(TestFiles::ReadBytes(File()).indexOf("<key>Output</key>") <
            TestFiles::ReadBytes(File()).indexOf("<key>Compiler</key>"));
    Settings::SGeneral General;
    Settings::SaveGeneral(Store.Preferences, General, Settings::eGeneralAll, General);
    QCOMPARE(KeysInFile("General"), (QStringList{"General/OpenLastTabs", "General/CompileOutputPath",
                                                 "General/CustomCommand", "General/LastDirectory"}));
    QVERIFY(!Store.Preferences.IsModified()); // each setter ends with a save
}

void TestPrefsSettings::compilerFlagsRefresh()
{
    SStore Store;
    Settings::SCompiler New;
    New.GLSLESPath = "/opt/custom";
    New.CompilerSelection = 2;
    Settings::SCompiler Current;
    QStringList Seen;
    // Captures by reference, so each entry shows Current as it stands at the moment of the call,
    // in the middle of the save.
    const auto Refresh = [&] { Seen << Str(Current.GLSLESPath) + "|" + QString::number(Current.CompilerSelection); };
    // Mask 1 touches auto-compile alone, which must not cause a refresh.
    Settings::SaveCompiler(Store.Preferences, New, 1, Current, Refresh);
    QVERIFY(Seen.isEmpty());
    // The first call has to find the new path with the old selection 0, the second the selection
    // 2. Moving the callback to the end of the save would give two equal entries.
    Settings::SaveCompiler(Store.Preferences, New, Settings::eCompilerAll, Current, Refresh);
    // After the path is taken over, and again after the selection.
    QCOMPARE(Seen, (QStringList{"/opt/custom|0", "/opt/custom|2"}));
}

void TestPrefsSettings::storedValuesRoundTrip()
{
    {
        // The inner block destroys the writing store before the file is read again.
        SStore Store;
        Settings::SGeneral General;
        General.bOpenLastTabs = true;
        // The double space and the quotes must survive the XML unchanged.
        General.CustomCommand = "glslc  -o \"%2\" %1";
        General.LastDirectory = Cstr(QString::fromUtf8("/home/ü/shaders"));
        // Leaves the output path out of the mask, so the file gets no key for it and the load
        // below must fall back to the home folder.
        Settings::SaveGeneral(Store.Preferences, General, Settings::eGeneralAll & ~Settings::eGeneralCompileOutputPath,
                              General);
        Settings::SEditor Editor;
        Editor.TabSpaceSize = -2; // used as stored, no range check
        Editor.bTreatTabAsSpace = true;
        Settings::SaveEditor(Store.Preferences, Editor, Settings::eEditorAll, Editor);
        Settings::SCompiler Compiler;
        Compiler.CompilerSelection = 5;
        Compiler.TempDirectory = "/var/tmp/";
        Settings::SaveCompiler(Store.Preferences, Compiler, Settings::eCompilerAll, Compiler);
    }
    SStore Reader;
    const Settings::SGeneral General = Settings::LoadGeneral(Reader.Preferences);
    QCOMPARE(General.bOpenLastTabs, true);
    QCOMPARE(Str(General.CustomCommand), QString("glslc  -o \"%2\" %1"));
    QCOMPARE(Str(General.LastDirectory), QString::fromUtf8("/home/ü/shaders"));
    QCOMPARE(Str(General.CompileOutputPath), QDir::toNativeSeparators(QDir::homePath()));
    const Settings::SEditor Editor = Settings::LoadEditor(Reader.Preferences);
    QCOMPARE(Editor.TabSpaceSize, -2);
    QCOMPARE(Editor.bTreatTabAsSpace, true);
    const Settings::SCompiler Compiler = Settings::LoadCompiler(Reader.Preferences);
    QCOMPARE(Compiler.CompilerSelection, 5);
    QCOMPARE(Str(Compiler.TempDirectory), QString("/var/tmp/"));
    // The cursor colour was saved at its default, (196, 255, 255), so the file must hold that
    // colour as a signed decimal number.
    QVERIFY(TestFiles::ReadBytes(File()).contains("<integer>-3866625</integer>"));
}

void TestPrefsSettings::wrongTypesGiveDefaults()
{
    // The stored values would differ from the defaults if they were converted. The string
    // -16776961, for instance, is 0xFF0000FF, a blue, while the default error colour is red;
    // likewise the integer 0 for ShouldFormat would read as false where the default is true.
    QVERIFY(WriteAll(File(), Plist("<key>Output</key><dict>"
                                   "<key>Error</key><string>-16776961</string>"
                                   "<key>Warning</key><integer>not a number</integer>"
                                   "<key>ShouldFormat</key><integer>0</integer></dict>"
                                   "<key>Editor</key><dict>"
                                   "<key>TabSpaceSize</key><integer>wide</integer>"
                                   "<key>CursorMatchColour</key><true/>"
                                   "<key>PerformCursorMatch</key><string>false</string></dict>"
                                   "<key>General</key><dict><key>CompileOutputPath</key><integer>1</integer>"
                                   "<key>LastDirectory</key><array/></dict>")));
    SStore Store;
    // Values of the wrong type do not make the file damaged: the load succeeds and each bad value
    // falls back by itself.
    QVERIFY(Store.bLoaded);
    const Settings::SCompiler Compiler = Settings::LoadCompiler(Store.Preferences);
    QCOMPARE(Compiler.ErrorFormat.foreground().color(), QColor(255, 0, 0));
    QCOMPARE(Compiler.WarningFormat.foreground().color(), QColor(226, 90, 0)); // unparsable: still the default
    QCOMPARE(Compiler.bShouldFormat, true);
    const Settings::SEditor Editor = Settings::LoadEditor(Store.Preferences);
    QCOMPARE(Editor.TabSpaceSize, 4);
    QCOMPARE(Editor.CursorMatchColour, QColor(196, 255, 255));
    QCOMPARE(Editor.bPerformCursorMatch, true);
    const Settings::SGeneral General = Settings::LoadGeneral(Store.Preferences);
    QCOMPARE(Str(General.CompileOutputPath), QDir::toNativeSeparators(QDir::homePath()));
    QCOMPARE(Str(General.LastDirectory), QString());
}

void TestPrefsSettings::damagedFileGivesDefaults()
{
    // The last key has no value, which makes the dictionary invalid, while TabSpaceSize before it
    // is well formed.
    const QByteArray Damaged =
        Plist("<key>Editor</key><dict><key>TabSpaceSize</key><integer>9</integer>\n<key>Broken</key></dict>");
    QVERIFY(WriteAll(File(), Damaged));
    SStore Store;
    QVERIFY(!Store.bLoaded);
    // The 9 in front of the damage must not be used: a failed load leaves nothing from the part
    // already read.
    QCOMPARE(Settings::LoadEditor(Store.Preferences).TabSpaceSize, 4);
    Settings::SEditor Editor;
    Editor.TabSpaceSize = 2;
    Settings::SEditor Current;
    // The save has to report failure, because the store must not write over a file it could not
    // read.
    QVERIFY(!Settings::SaveEditor(Store.Preferences, Editor, Settings::eEditorTabSpaceSize, Current));
    QCOMPARE(Current.TabSpaceSize, 2); // the record takes the change even though the file cannot
    // Compared byte for byte, so what the user had in the file is still there to be repaired.
    QCOMPARE(TestFiles::ReadBytes(File()), Damaged);
}

void TestPrefsSettings::compileLimits_data()
{
    // The stored elements of the time and memory limits, and the values they read as.
    QTest::addColumn<QByteArray>("Time");
    QTest::addColumn<QByteArray>("Memory");
    QTest::addColumn<int>("Seconds");
    QTest::addColumn<int>("MiB");
    // With an empty Time the test writes no file at all, so this row covers a first start.
    QTest::newRow("missing") << QByteArray() << QByteArray() << 60 << 2048;
    QTest::newRow("set") << QByteArray("<integer>90</integer>") << QByteArray("<integer>1440</integer>") << 90 << 1440;
    // Zero gives the default and does not mean unlimited; out-of-range values below are likewise
    // replaced, not clamped to the nearest bound.
    QTest::newRow("zero") << QByteArray("<integer>0</integer>") << QByteArray("<integer>0</integer>") << 60 << 2048;
    QTest::newRow("negative") << QByteArray("<integer>-5</integer>") << QByteArray("<integer>-1</integer>") << 60
                              << 2048;
    // 2147483647 still fits an int, so it is the range check that rejects it, not the number
    // parsing.
    QTest::newRow("beyond the range") << QByteArray("<integer>99999999</integer>")
                                      << QByteArray("<integer>2147483647</integer>") << 60 << 2048;
    QTest::newRow("not a number") << QByteArray("<integer>many</integer>") << QByteArray("<integer></integer>") << 60
                                  << 2048;
    // The string holds a usable number, 30, but its element type is wrong, so it is not converted.
    QTest::newRow("another type") << QByteArray("<string>30</string>") << QByteArray("<true/>") << 60 << 2048;
}

void TestPrefsSettings::compileLimits()
{
    QFETCH(QByteArray, Time);
    QFETCH(QByteArray, Memory);
    QFETCH(int, Seconds);
    QFETCH(int, MiB);
    // Time alone decides whether a file is written, so a row must give both elements or neither.
    if (!Time.isEmpty())
        QVERIFY(WriteAll(File(), Plist("<key>Compiler</key><dict><key>TimeLimit</key>" + Time +
                                       "<key>MemoryLimit</key>" + Memory + "</dict>")));
    {
        SStore Store;
        QVERIFY(Store.bLoaded);
        Settings::SCompiler Compiler = Settings::LoadCompiler(Store.Preferences);
        QCOMPARE(Compiler.TimeLimitSeconds, Seconds);
        QCOMPARE(Compiler.MemoryLimitMiB, MiB);

        // Written under their own mask bits only.
        Settings::SCompiler New = Compiler;
        New.TimeLimitSeconds = 5;
        New.MemoryLimitMiB = 512;
        Settings::SCompiler Current = Compiler;
        QVERIFY(Settings::SaveCompiler(Store.Preferences, New, Settings::eCompilerTimeLimit, Current));
        QCOMPARE(Current.TimeLimitSeconds, 5);
        // The new record already holds 512, but the memory bit was not set, so the loaded value
        // must remain.
        QCOMPARE(Current.MemoryLimitMiB, MiB);
        QVERIFY(Settings::SaveCompiler(Store.Preferences, New, Settings::eCompilerMemoryLimit, Current));
        QCOMPARE(Current.MemoryLimitMiB, 512);
    }
    // The two separate saves must both be on disk, also in the rows where the file held unusable
    // values before: these are replaced.
    SStore Reader;
    const Settings::SCompiler Read = Settings::LoadCompiler(Reader.Preferences);
    QCOMPARE(Read.TimeLimitSeconds, 5);
    QCOMPARE(Read.MemoryLimitMiB, 512);
}

// No application object is created, so the tests may use just those Qt classes that work without
// one, as colours and text formats do.
QTEST_APPLESS_MAIN(TestPrefsSettings)
#include "tst_prefs_settings.moc"
