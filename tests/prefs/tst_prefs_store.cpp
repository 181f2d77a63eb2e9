// The preference store over real files: creation, key paths, typed reads and writes, repair and
// validation of damaged files, binary values, removal, saving and its failures, two store objects
// over one file, and interoperability with Python's plistlib.

#include <QProcess>
#include <QStandardPaths>
#include <QTemporaryDir>
#include <QtTest>

#include <csignal>
#include <fcntl.h>
#include <sys/resource.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include "prefs/orvpreferences.h"
#include "prefstesthelpers.h"

using namespace PrefsTest;

namespace
{
// Every store the tests load is opened under this one name, so they all work on the same file;
// init has to clear it away before each run.
const char s_App[] = "TestPrefs";

// The exact bytes a load writes when there is no file yet; a change to the store's template has to
// be made here too. It also serves as valid starting content for the tests that go through a link.
// A forced save prints the empty dictionary as one closed tag, so comparing with this text tells
// an untouched file from a rewritten one.
const QByteArray s_Template = "<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n"
                              "<!DOCTYPE plist PUBLIC \"-//Apple Computer//DTD PLIST 1.0//EN\" "
                              "\"http://www.apple.com/DTDs/PropertyList-1.0.dtd\">\n"
                              "<plist version=\"1.0\">\n"
                              "<dict>\n"
                              "</dict>\n"
                              "</plist>\n";

// Leading text of the debug messages a repairing load prints. A message is ignored only if its
// whole text matches, so the doubled backslashes, each a single one in the text, and the line feed
// at the end have to stay as they are.
const char s_WarningPrefix[] = "..\\..\\..\\..\\Common\\ORVPreferences\\ORVPreferences\n";

// Builds the array type the store takes from a readable list. Items are handed over as UTF-8 C
// strings, so an item with a NUL inside would be cut there; an empty item stays an item of its
// own.
CORVTArray<CORVTString> ArrayOf(const QStringList& List)
{
    CORVTArray<CORVTString> Array;
    for (const QString& Item : List)
        Array.Append(CORVTString(Item.toUtf8().constData()));
    return Array;
}

// Reads a binary value as a QByteArray and passes the result code out through iResult. The buffer
// from GetData belongs to the caller and is released here with delete[]. After a failure the
// marker text comes back instead of bytes, which keeps a failed read apart from a successful one
// that yields no bytes at all.
QByteArray DataOf(CORVPreferences& Preferences, const char* pKey, int& iResult)
{
    char* pData = nullptr;
    unsigned int uiSize = 12345;
    iResult = Preferences.GetData(pKey, pData, uiSize);
    if (iResult != CORVPreferences::SUCCESS)
        return QByteArray("<untouched>");
    // The bytes are copied before the buffer is released. A null pointer is fine in both places:
    // QByteArray makes an empty array of it and delete[] ignores it.
    QByteArray Bytes(pData, static_cast<int>(uiSize));
    delete[] pData;
    return Bytes;
}

// Has to be called before the load that prints the warnings. Each one registered here must then
// really appear, or QtTest fails the test, so a list that is too long is noticed as well.
void ExpectWarnings(const QStringList& Warnings)
{
    for (const QString& Warning : Warnings)
        QTest::ignoreMessage(QtDebugMsg,
                             qPrintable(QString::fromLatin1(s_WarningPrefix) + Warning + QLatin1Char('\n')));
}

// Nothing but the files a test made: no temporary copy of a save is left in the folder.
bool NoSaveCopies()
{
    // Hidden entries are listed too, since a temporary copy whose name begins with a dot would
    // otherwise go unseen.
    const QStringList Names =
        QDir(CORVPreferencesLinux::FolderPath(0)).entryList(QDir::AllEntries | QDir::Hidden | QDir::NoDotAndDotDot);
    // Two name patterns count as leftovers of a save. The .damaged copies that a save may keep on
    // purpose match neither.
    for (const QString& Name : Names)
        if (Name.contains(".save-") || Name.endsWith(".tmp"))
            return false;
    return true;
}

// Outcome of one load, returned as a pair so that a test can check the flag and show the message
// when the flag is wrong.
struct SLoaded
{
    bool bLoaded;
    QString Error;
};

// Loads with watching on, so later reads and writes may pick up what another object saved. The
// error string starts empty because Load appends to what it is given; the text returned is
// therefore the message of this load alone.
SLoaded LoadInto(CORVPreferences& Preferences)
{
    CORVTString Error;
    const bool bLoaded = Preferences.Load(Error, true);
    return {bLoaded, Str(Error)};
}
} // namespace

// QtTest runs initTestCase once, then init before every test function and every data row; a
// function ending in _data supplies the rows for the one without that ending. Most tests follow
// one path: write raw bytes or start with no file, load a store, change and save it, then load a
// second object, so that the check covers what reached the disk and not what the first object
// holds in memory. Plain numbers in the result columns are the store's codes: 0 for success, 1 for
// no value, 3 for an unsuitable type or text.
class TestPrefsStore : public QObject
{
    Q_OBJECT

private slots:
    // When initTestCase fails, QtTest runs none of the test functions, so no files are removed or
    // written without a valid configuration home.
    void initTestCase() { QVERIFY(m_ConfigHome.IsValid()); }
    // Runs before each data row too, so no row sees the file of the row before it. Afterwards even
    // the folder for the preferences is absent, which missingFileIsCreatedFromTemplate relies on.
    void init()
    {
        RemoveAllPreferences();
        CORVPreferences::TakeLoadNotice(); // each test starts without a notice waiting
    }

    void fileLocations();
    void missingFileIsCreatedFromTemplate();
    void keyPathSplitting_data();
    void keyPathSplitting();
    void keyPathFormsAddressOneValue();
    void intParsing_data();
    void intParsing();
    void typeMismatches_data();
    void typeMismatches();
    void writesKeepTheStoredElementName();
    void stringsKeepTheirWhiteSpace();
    void arrays();
    void repairAndValidation_data();
    void repairAndValidation();
    void failedLoadUsesDefaultsAndKeepsFile_data();
    void failedLoadUsesDefaultsAndKeepsFile();
    void recreatedDictionaryKeepsForeignContent();
    void writeBelowAValueThatIsNotADictionaryFails();
    void textThatIsNotUtf8IsNeverWritten_data();
    void textThatIsNotUtf8IsNeverWritten();
    void binaryEncoding();
    void binaryDecoding_data();
    void binaryDecoding();
    void remove_data();
    void remove();
    void saveWritesOnlyWhenModifiedOrForced();
    void saveReplacesTheFileInOneStep();
    void failedSaveKeepsFileAndModifiedFlag();
    void diskFullSaveKeepsFileAndModifiedFlag();
    void saveGoesThroughALink();
    void partlyReadFileIsKeptBeforeItIsWritten();
    void unreadableFileIsToldOnce();
    void twoObjectsOverOneFile();
    void plistlibReadsOurFile();
    void weReadPlistlibFile();

private:
    // Being a member, it is set up with the test object, before any slot runs, and lasts until all
    // of them are done.
    CPrivateConfigHome m_ConfigHome;
};

// The second argument picks the place: 0 is the user's own folder, 1 the one for all users. The
// environment is read again on each call, which is why changing the variables between two calls
// changes the answer.
void TestPrefsStore::fileLocations()
{
    // Per user under XDG_CONFIG_HOME, all users under the first system configuration folder.
    const QString Home = QString::fromLocal8Bit(qgetenv("XDG_CONFIG_HOME"));
    QCOMPARE(CORVPreferencesLinux::FilePath("ORVShaderEditor", 0), Home + "/Quennel/ORVShaderEditor.plist");
    // The old value is kept because the variable belongs to the whole process and later tests run
    // in it too.
    const QByteArray Saved = qgetenv("XDG_CONFIG_DIRS");
    qputenv("XDG_CONFIG_DIRS", "/opt/first/xdg:/opt/second/xdg");
    const QString AllUsers = CORVPreferencesLinux::FilePath("Updater", 1);
    // With the variable unset the XDG default applies, which is /etc/xdg.
    qunsetenv("XDG_CONFIG_DIRS");
    const QString Default = CORVPreferencesLinux::FolderPath(1);
    // An unset variable and an empty one are different states: qgetenv returns a null array for
    // the first, and only then is the variable removed again.
    if (Saved.isNull())
        qunsetenv("XDG_CONFIG_DIRS");
    else
        qputenv("XDG_CONFIG_DIRS", Saved);
    // Compared only after the environment is restored, since a failing QCOMPARE leaves the
    // function at once and would leave the changed variable behind.
    QCOMPARE(AllUsers, QString("/opt/first/xdg/Quennel/Updater.plist"));
    QCOMPARE(Default, QString("/etc/xdg/Quennel"));
}

// Follows a store from nothing to a saved value: the load creates the file, a save without changes
// leaves it alone, and a change goes to disk and is found again by a new object.
void TestPrefsStore::missingFileIsCreatedFromTemplate()
{
    const QString Path = FileOf(s_App);
    // Not even the folder exists at this point, so the load has to create it along with the file.
    QVERIFY(!QFileInfo::exists(CORVPreferencesLinux::FolderPath(0)));

    CORVPreferences Preferences(s_App, 0);
    const SLoaded Result = LoadInto(Preferences);
    QVERIFY(Result.bLoaded);
    QCOMPARE(Result.Error, QString());
    QCOMPARE(TestFiles::ReadBytes(Path), s_Template);
    // Creating the file does not count as a change, so there is nothing pending for Save(false) to
    // write.
    QVERIFY(!Preferences.IsModified());
    QVERIFY(!Preferences.Exists("anything"));

    // Nothing is rewritten until a write is saved.
    QVERIFY(Preferences.Save(false));
    QCOMPARE(TestFiles::ReadBytes(Path), s_Template);
    // The template holds an empty dictionary, so this write also has to create the General group
    // on the way to Answer.
    QCOMPARE(Preferences.SetInt("General/Answer", 42), int(CORVPreferences::SUCCESS));
    QVERIFY(Preferences.IsModified());
    QVERIFY(Preferences.Save(false));
    QVERIFY(!Preferences.IsModified());
    const QByteArray Saved = TestFiles::ReadBytes(Path);
    QVERIFY2(Saved.contains("<key>Answer</key>") && Saved.contains("<integer>42</integer>"), Saved.constData());
    QVERIFY2(Saved.contains("-//Apple Computer//DTD PLIST 1.0//EN"), "the document type declaration is kept");

    // A new object knows nothing of the first one's memory, so finding 42 here proves that it was
    // in the file.
    CORVPreferences Again(s_App, 0);
    QVERIFY(LoadInto(Again).bLoaded);
    int iValue = 0;
    QCOMPARE(Again.GetInt("General/Answer", iValue), int(CORVPreferences::SUCCESS));
    QCOMPARE(iValue, 42);
}

// Empty components at the front and in the middle vanish, and one slash at the end counts for
// nothing. What stands behind the last slash after that is kept even if it is empty: "a//" loses
// one slash, and the empty text behind the other stays as the last component.
void TestPrefsStore::keyPathSplitting_data()
{
    QTest::addColumn<QString>("path");
    QTest::addColumn<QStringList>("components");
    QTest::newRow("plain") << "General/Geometry" << QStringList{"General", "Geometry"};
    QTest::newRow("leading slash") << "/About/ShowSplash" << QStringList{"About", "ShowSplash"};
    QTest::newRow("double and trailing slash") << "General//Geometry/" << QStringList{"General", "Geometry"};
    QTest::newRow("single component") << "Top" << QStringList{"Top"};
    // An empty path gives one empty component rather than an empty list. Such a last component is
    // no usable name, and keyPathFormsAddressOneValue checks that writes to the empty path are
    // refused with INVALID_KEY.
    QTest::newRow("empty path") << "" << QStringList{""};
    QTest::newRow("lone slash") << "/" << QStringList{""};
    QTest::newRow("two trailing slashes keep an empty last") << "a//" << QStringList{"a", ""};
    QTest::newRow("spaces and dots") << "ORVShaderEditor 2.0/About/ShowSplash"
                                     << QStringList{"ORVShaderEditor 2.0", "About", "ShowSplash"};
}

void TestPrefsStore::keyPathSplitting()
{
    QFETCH(QString, path);
    QFETCH(QStringList, components);
    QCOMPARE(Items(CORVPreferences::SplitKeyPath(CORVTString(path.toUtf8().constData()))), components);
}

// Writes once and reads through four spellings of the path, so reads and writes must split a path
// by the same rules.
void TestPrefsStore::keyPathFormsAddressOneValue()
{
    CORVPreferences Preferences(s_App, 0);
    QVERIFY(LoadInto(Preferences).bLoaded);
    QCOMPARE(Preferences.SetInt("General/Geometry", 7), int(CORVPreferences::SUCCESS));
    for (const char* pPath : {"General/Geometry", "General//Geometry", "/General/Geometry", "General/Geometry/"})
    {
        int iValue = 0;
        QCOMPARE(Preferences.GetInt(pPath, iValue), int(CORVPreferences::SUCCESS));
        QCOMPARE(iValue, 7);
        QVERIFY(Preferences.Exists(pPath));
    }
    // Key names are compared exactly.
    int iValue = -1;
    // A missing key without a default leaves the caller's variable alone, so it still holds -1
    // here.
    QCOMPARE(Preferences.GetInt("general/geometry", iValue), int(CORVPreferences::NO_VALUE));
    QCOMPARE(iValue, -1);
    QCOMPARE(Preferences.SetInt("", 1), int(CORVPreferences::INVALID_KEY));
    QCOMPARE(Preferences.SetString("", "x"), int(CORVPreferences::INVALID_KEY));
}

void TestPrefsStore::intParsing_data()
{
    // The value element as stored under "I"; reads without a default start from 77, reads with the
    // default 5 likewise.
    QTest::addColumn<QByteArray>("element");
    QTest::addColumn<int>("result");
    QTest::addColumn<int>("value");            // after GetInt without a default
    QTest::addColumn<int>("valueWithDefault"); // after GetInt with default 5
    // The leading digits are taken and the letters behind them are ignored, so 12 comes back with
    // success.
    QTest::newRow("digits then letters") << QByteArray("<integer>12abc</integer>") << 0 << 12 << 12;
    // An integer element with unreadable text does not fall back to the default: 77 stays in both
    // columns, although the second read offers 5. The default is stored where the text is missing
    // or the element has another type, as the last three rows show.
    QTest::newRow("no digits") << QByteArray("<integer>abc</integer>") << 3 << 77 << 77;
    QTest::newRow("leading white space") << QByteArray("<integer>  -65536</integer>") << 0 << -65536 << -65536;
    QTest::newRow("smallest int") << QByteArray("<integer>-2147483648</integer>") << 0 << INT_MIN << INT_MIN;
    // One more than the largest int. It is refused like text without digits, neither wrapped to a
    // negative number nor cut to the limit.
    QTest::newRow("too large") << QByteArray("<integer>2147483648</integer>") << 3 << 77 << 77;
    // An element that is there but has no text counts as no value, so the result is 1 and not 3.
    QTest::newRow("no text") << QByteArray("<integer/>") << 1 << 77 << 5;
    // The element name decides, not the text: a string that holds only digits is still no integer.
    QTest::newRow("a string element") << QByteArray("<string>7</string>") << 3 << 77 << 5;
    QTest::newRow("a bool element") << QByteArray("<true/>") << 3 << 77 << 5;
}

// Reads each stored element twice from one object, first without a default and then with 5,
// because the two forms differ in what they leave in the variable.
void TestPrefsStore::intParsing()
{
    QFETCH(QByteArray, element);
    QFETCH(int, result);
    QFETCH(int, value);
    QFETCH(int, valueWithDefault);
    QVERIFY(WriteAll(FileOf(s_App), Plist("<key>I</key>" + element)));
    CORVPreferences Preferences(s_App, 0);
    QVERIFY(LoadInto(Preferences).bLoaded);

    int iValue = 77;
    QCOMPARE(Preferences.GetInt("I", iValue), result);
    QCOMPARE(iValue, value);
    // Set back to 77, or a value stored by the first read could pass for the work of the second.
    iValue = 77;
    QCOMPARE(Preferences.GetInt("I", iValue, 5), result);
    QCOMPARE(iValue, valueWithDefault);
}

// One table for four kinds of read; the reader column chooses the branch in typeMismatches. An
// element that does not fit gives 3, while a missing key or a string without text gives 1.
void TestPrefsStore::typeMismatches_data()
{
    QTest::addColumn<QByteArray>("element");
    QTest::addColumn<QString>("reader");
    QTest::addColumn<int>("result");
    QTest::newRow("bool from integer") << QByteArray("<integer>1</integer>") << "bool" << 3;
    QTest::newRow("bool from false") << QByteArray("<false/>") << "bool" << 0;
    QTest::newRow("string from integer") << QByteArray("<integer>1</integer>") << "string" << 3;
    QTest::newRow("string without text") << QByteArray("<string/>") << "string" << 1;
    // Case matters for a string element, so String with a capital is refused, while the next row
    // shows that an array element spelled Array is accepted.
    QTest::newRow("string from String") << QByteArray("<String>x</String>") << "string" << 3;
    QTest::newRow("array named Array") << QByteArray("<Array><string>a</string></Array>") << "array" << 0;
    QTest::newRow("array from dict") << QByteArray("<dict></dict>") << "array" << 3;
    QTest::newRow("data from string") << QByteArray("<string>YQ==</string>") << "data" << 3;
    // No element at all: the test then writes a dictionary without the key.
    QTest::newRow("missing key") << QByteArray() << "string" << 1;
}

void TestPrefsStore::typeMismatches()
{
    QFETCH(QByteArray, element);
    QFETCH(QString, reader);
    QFETCH(int, result);
    QVERIFY(WriteAll(FileOf(s_App), Plist(element.isEmpty() ? QByteArray() : "<key>V</key>" + element)));
    CORVPreferences Preferences(s_App, 0);
    QVERIFY(LoadInto(Preferences).bLoaded);

    if (reader == "bool")
    {
        // Starts as true because the one row that succeeds stores false; a read that stored
        // nothing would be noticed.
        bool bValue = true;
        QCOMPARE(Preferences.GetBool("V", bValue, true), result);
        QCOMPARE(bValue, result == 0 ? false : true); // a mismatch stores the default
    }
    else if (reader == "string")
    {
        // The rows for this reader all end in a failure, so the text can change through the
        // default alone. The first read offers none and must leave the variable as it was, the
        // second must store the fallback.
        CORVTString Value("before");
        QCOMPARE(Preferences.GetString("V", Value), result);
        QCOMPARE(Str(Value), QString("before")); // untouched without a default
        QCOMPARE(Preferences.GetString("V", Value, CORVTString("fallback")), result);
        QCOMPARE(Str(Value), QString("fallback"));
    }
    else if (reader == "array")
    {
        // Starts empty, so a refused read has to leave it empty and a successful one has to add
        // exactly the one stored item.
        CORVTArray<CORVTString> Values;
        QCOMPARE(Preferences.GetArray("V", Values), result);
        QCOMPARE(Items(Values), result == 0 ? QStringList{"a"} : QStringList());
    }
    else
    {
        int iResult = 0;
        const QByteArray Bytes = DataOf(Preferences, "V", iResult);
        QCOMPARE(iResult, result);
        QCOMPARE(Bytes, QByteArray("<untouched>"));
    }
}

// The type of an entry follows the element already in the file, not the last write. A bool is the
// exception, since its value is the element name itself.
void TestPrefsStore::writesKeepTheStoredElementName()
{
    QVERIFY(WriteAll(FileOf(s_App), Plist("<key>S</key><string>text</string>\n<key>B</key><integer>3</integer>")));
    CORVPreferences Preferences(s_App, 0);
    QVERIFY(LoadInto(Preferences).bLoaded);

    // An int written over a string goes into the string element...
    QCOMPARE(Preferences.SetInt("S", 0xFFFF0000), int(CORVPreferences::SUCCESS));
    int iValue = 0;
    // The number sits in a string element, so reading it as an int is refused and the default 9 is
    // stored, even though its text is a valid number.
    QCOMPARE(Preferences.GetInt("S", iValue, 9), int(CORVPreferences::INCORRECT_TYPE));
    QCOMPARE(iValue, 9);
    CORVTString Text;
    QCOMPARE(Preferences.GetString("S", Text), int(CORVPreferences::SUCCESS));
    // 0xFFFF0000 is 4294901760 unsigned; in a 32-bit int that is 4294901760 - 4294967296 = -65536,
    // and this signed form is what gets stored.
    QCOMPARE(Str(Text), QString("-65536"));

    // ...while a bool renames the element to the value.
    QCOMPARE(Preferences.SetBool("B", true), int(CORVPreferences::SUCCESS));
    bool bValue = false;
    QCOMPARE(Preferences.GetBool("B", bValue), int(CORVPreferences::SUCCESS));
    QVERIFY(bValue);

    // A text written where a dictionary stands writes nothing and says so.
    QCOMPARE(Preferences.SetInt("Group/Inner", 1), int(CORVPreferences::SUCCESS));
    // Writing a plain text here would throw away the whole group, so the call is refused and the
    // entry inside is still found afterwards.
    QCOMPARE(Preferences.SetString("Group", "flat"), int(CORVPreferences::INCORRECT_TYPE));
    QVERIFY(Preferences.Exists("Group/Inner"));

    QCOMPARE(Preferences.SetInt("Bits", static_cast<int>(0xFFFF0000u)), int(CORVPreferences::SUCCESS));
    QVERIFY(Preferences.Save(false));
    const QByteArray Saved = TestFiles::ReadBytes(FileOf(s_App));
    // Checks the three outcomes in the file: the int kept in its string element, the integer
    // element turned into an empty true element with its old text 3 gone, and a new key stored as
    // an integer.
    QVERIFY2(Saved.contains("<string>-65536</string>") && Saved.contains("<true />") &&
                 Saved.contains("<integer>-65536</integer>"),
             Saved.constData());

    CORVPreferences Reloaded(s_App, 0);
    QVERIFY(LoadInto(Reloaded).bLoaded);
    QCOMPARE(Reloaded.GetInt("Bits", iValue), int(CORVPreferences::SUCCESS));
    // Cast back to unsigned, the bits are those written before, so values with the top bit set
    // survive the trip through signed text.
    QCOMPARE(static_cast<unsigned int>(iValue), 0xFFFF0000u);
}

// Every value must come back character for character from a new object. A parser that condenses
// white space, or a printer that leaves markup characters unescaped, would lose something here.
void TestPrefsStore::stringsKeepTheirWhiteSpace()
{
    // Runs of blanks at the ends and inside, a line feed, a tab, the characters XML reserves, text
    // beyond ASCII, and backslashes, each of which could be altered in its own way while printing
    // or parsing.
    const QStringList Values{"  two  spaces  ", "line\nbreak", "tab\there", "a&b<c>\"d'", "Grüße ✓", "C:\\Temp\\x"};
    {
        CORVPreferences Preferences(s_App, 0);
        QVERIFY(LoadInto(Preferences).bLoaded);
        for (int i = 0; i < Values.size(); ++i)
            QCOMPARE(Preferences.SetString(CORVTString(QByteArray("S/") + QByteArray::number(i)),
                                           CORVTString(Values[i].toUtf8().constData())),
                     int(CORVPreferences::SUCCESS));
        QVERIFY(Preferences.Save(false));
    }
    CORVPreferences Reloaded(s_App, 0);
    QVERIFY(LoadInto(Reloaded).bLoaded);
    for (int i = 0; i < Values.size(); ++i)
    {
        CORVTString Value;
        QCOMPARE(Reloaded.GetString(CORVTString(QByteArray("S/") + QByteArray::number(i)), Value),
                 int(CORVPreferences::SUCCESS));
        QCOMPARE(Str(Value), Values[i]);
    }
}

// Covers an array without items, an empty item between two others, reading into an array that
// already has content, and replacing a list with a shorter one.
void TestPrefsStore::arrays()
{
    CORVPreferences Preferences(s_App, 0);
    QVERIFY(LoadInto(Preferences).bLoaded);
    QCOMPARE(Preferences.SetArray("List/Empty", CORVTArray<CORVTString>()), int(CORVPreferences::SUCCESS));
    // The empty middle item has to keep its place. Inside an array it is a normal item, whereas a
    // single string element without text reads as no value.
    QCOMPARE(Preferences.SetArray("List/Items", ArrayOf({"one", "", "three"})), int(CORVPreferences::SUCCESS));
    QVERIFY(Preferences.Save(false));
    QVERIFY2(TestFiles::ReadBytes(FileOf(s_App)).contains("<array />"), "an empty list stays as an empty array");

    CORVPreferences Reloaded(s_App, 0);
    QVERIFY(LoadInto(Reloaded).bLoaded);
    // Holds an item beforehand, so it shows that reading the empty list succeeds without adding or
    // clearing anything.
    CORVTArray<CORVTString> Values = ArrayOf({"kept"});
    QCOMPARE(Reloaded.GetArray("List/Empty", Values), int(CORVPreferences::SUCCESS));
    QCOMPARE(Items(Values), QStringList{"kept"});
    QCOMPARE(Reloaded.GetArray("List/Items", Values), int(CORVPreferences::SUCCESS));
    QCOMPARE(Items(Values), (QStringList{"kept", "one", "", "three"})); // items are appended

    // Writing a shorter list replaces the old items.
    QCOMPARE(Reloaded.SetArray("List/Items", ArrayOf({"only"})), int(CORVPreferences::SUCCESS));
    CORVTArray<CORVTString> After;
    QCOMPARE(Reloaded.GetArray("List/Items", After), int(CORVPreferences::SUCCESS));
    QCOMPARE(Items(After), QStringList{"only"});
}

// The rows fall into three groups: content that is repaired with warnings, content that is refused
// with an error, and content that loads as far as it goes. In the last column -1 is the default of
// the read, so it stands both for a missing A and for a load that failed.
void TestPrefsStore::repairAndValidation_data()
{
    QTest::addColumn<QByteArray>("content");
    QTest::addColumn<bool>("loaded");
    QTest::addColumn<QString>("error");
    QTest::addColumn<QStringList>("warnings");
    QTest::addColumn<int>("valueOfA"); // GetInt("A") with default -1 after the load

    const QString NoDeclaration = "WARNING: No declaration found at the start. The declaration will be recreated.";
    const QString NoPlist = "WARNING: No root <plist> tag found. Tag will be recreated.";
    const QString NoDict = "WARNING: No <dict> tag found. Tag will be recreated.";
    const QByteArray Declaration = "<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n";

    // An existing file without content is not replaced by the template during the load. The
    // missing parts are made in memory, with one warning for each, and the file stays empty until
    // a save.
    QTest::newRow("zero-byte file") << QByteArray() << true << QString() << QStringList{NoDeclaration, NoPlist, NoDict}
                                    << -1;
    QTest::newRow("white space only") << QByteArray(" \n\n ") << true << QString()
                                      << QStringList{NoDeclaration, NoPlist, NoDict} << -1;
    QTest::newRow("no declaration") << QByteArray("<plist><dict><key>A</key><integer>3</integer></dict></plist>")
                                    << true << QString() << QStringList{NoDeclaration} << 3;
    QTest::newRow("root without dict") << Declaration + "<plist version=\"1.0\"/>\n"
                                       << true << QString() << QStringList{NoDict} << -1;
    // The name of the root element is not checked: a dictionary below some other root is used as
    // it is, without a warning.
    QTest::newRow("root is not plist") << Declaration +
                                              "<settings><dict><key>A</key><integer>4</integer></dict></settings>\n"
                                       << true << QString() << QStringList() << 4;
    // With no element after the key, the message carries no line number, unlike the row where
    // another key follows.
    QTest::newRow("key as last element") << Plist("<key>A</key><integer>1</integer>\n<key>B</key>") << false
                                         << "ERROR: Key missing value!" << QStringList() << -1;
    QTest::newRow("value without key on line 4")
        << Plist("<string>x</string>") << false << "ERROR: Missing <key> tag on line: 4\n"
        << QStringList() << -1;
    QTest::newRow("key followed by key") << Plist("<key>A</key>\n<key>B</key><string>x</string>") << false
                                         << "ERROR: Key missing value on line: 5\n"
                                         << QStringList() << -1;
    QTest::newRow("key inside array") << Plist("<key>A</key>\n<array>\n<string>x</string>\n<key>y</key>\n</array>")
                                      << false << "ERROR: Array elements cannot contain a <key> tag! Line: 7\n"
                                      << QStringList() << -1;
    QTest::newRow("error in nested dict") << Plist("<key>G</key>\n<dict>\n<integer>1</integer>\n</dict>") << false
                                          << "ERROR: Missing <key> tag on line: 6\n"
                                          << QStringList() << -1;
    // The end tags of dict and plist are missing, but every entry is complete, so the document
    // loads without a warning and A keeps its 5.
    QTest::newRow("truncated after a complete pair")
        << Declaration + "<plist version=\"1.0\">\n<dict>\n<key>A</key><integer>5</integer>\n"
        << true << QString() << QStringList() << 5;
    QTest::newRow("truncated inside a key")
        << Declaration + "<plist version=\"1.0\">\n<dict>\n<key>A</key><integer>5</integer>\n<key>B</ke" << false
        << "ERROR: Key missing value![5:7]: Error reading end tag." << QStringList() << -1;
    // The NUL is added as a separate QByteArray because one inside the literal would end it. B
    // lies behind the NUL and is lost, while A is read and the load still reports success.
    QTest::newRow("NUL byte ends the text")
        << Plist("<key>A</key><integer>6</integer>\n" + QByteArray(1, '\0') + "<key>B</key><integer>7</integer>")
        << true << QString() << QStringList() << 6;
    // The stray lead byte swallows the "<" of "</string>": what TinyXML read would print differently
    // on every save, so the file is refused rather than drifting further with each one.
    QTest::newRow("invalid UTF-8 in a value")
        << Plist("<key>A</key><integer>8</integer><key>S</key><string>\xC3\x28\xFF\xEF</string>") << false
        << "ERROR: The file holds markup that would not read back after a save\n"
        << QStringList() << -1;
    // Here the stray byte comes after the closing plist tag, so there is no later markup for it to
    // swallow and A is still read.
    QTest::newRow("invalid UTF-8 at the end")
        << Plist("<key>A</key><integer>9</integer>") + "\xEF" << true << QString() << QStringList() << 9;
    QTest::newRow("deep nesting") << Declaration + "<plist><dict><key>A</key>" + QByteArray("<dict>").repeated(200000)
                                  << false << "ERROR: Elements nested too deeply on line: 2\n"
                                  << QStringList() << -1;
    // Counterpart to the row above: a thousand elements side by side add no depth and must not
    // trip the limit. The key E is repeated each time, so duplicate keys are no reason to refuse a
    // file either.
    QTest::newRow("deep nesting in one line of empty tags stays fine")
        << Plist("<key>A</key><integer>2</integer>" + QByteArray("<key>E</key><array/>").repeated(1000)) << true
        << QString() << QStringList() << 2;
}

// Each row loads damaged content, checks that the load itself left the file alone, and, where it
// succeeded, makes one change and checks that the saved document loads again with A unchanged.
void TestPrefsStore::repairAndValidation()
{
    QFETCH(QByteArray, content);
    QFETCH(bool, loaded);
    QFETCH(QString, error);
    QFETCH(QStringList, warnings);
    QFETCH(int, valueOfA);
    QVERIFY(WriteAll(FileOf(s_App), content));

    ExpectWarnings(warnings);
    CORVPreferences Preferences(s_App, 0);
    const SLoaded Result = LoadInto(Preferences);
    // The text is compared before the flag, so an unexpected failure shows its message rather than
    // just false.
    QCOMPARE(Result.Error, error);
    QCOMPARE(Result.bLoaded, loaded);
    QCOMPARE(Preferences.IsLoaded(), loaded);
    QVERIFY(!Preferences.IsModified()); // a repair alone changes nothing on disk
    int iValue = 0;
    // The result code differs from row to row and is not checked. With a default given, the
    // variable holds -1 in all rows where A cannot be had, after a failed load too.
    Preferences.GetInt("A", iValue, -1);
    QCOMPARE(iValue, valueOfA);
    QCOMPARE(TestFiles::ReadBytes(FileOf(s_App)), content);

    if (loaded)
    {
        // A repaired document is written whole on the next save and loads cleanly afterwards.
        QCOMPARE(Preferences.SetInt("Z", 1), int(CORVPreferences::SUCCESS));
        QVERIFY(Preferences.Save(false));
        CORVPreferences Again(s_App, 0);
        // No warnings are announced for this second load, because the save has written out the
        // parts that were repaired in memory.
        const SLoaded Second = LoadInto(Again);
        QVERIFY2(Second.bLoaded, qPrintable(Second.Error));
        QCOMPARE(Again.GetInt("Z", iValue), int(CORVPreferences::SUCCESS));
        QCOMPARE(iValue, 1);
        Again.GetInt("A", iValue, -1);
        QCOMPARE(iValue, valueOfA);
    }
}

void TestPrefsStore::failedLoadUsesDefaultsAndKeepsFile_data()
{
    QTest::addColumn<QString>("obstacle");
    QTest::newRow("damaged content") << "content";
    QTest::newRow("file is a folder") << "folder";
    QTest::newRow("Quennel is a file") << "parent";
}

// Sets up one of three obstacles, then checks that a store that failed to load is still usable for
// reads with defaults, refuses writes and saves, and leaves a damaged file alone.
void TestPrefsStore::failedLoadUsesDefaultsAndKeepsFile()
{
    QFETCH(QString, obstacle);
    const QString Path = FileOf(s_App);
    // A is complete and just B lacks its value, yet the document is refused as a whole: reading A
    // further down gives the default 42 and not the stored 1.
    const QByteArray Damaged = Plist("<key>A</key><integer>1</integer>\n<key>B</key>");
    // Both obstacles in the file system give this same text; damaged content has a message of its
    // own. It is compared to the letter.
    QString Expected = "ERROR: Failed to open filed, or write temporary file!";
    if (obstacle == "content")
    {
        QVERIFY(WriteAll(Path, Damaged));
        Expected = "ERROR: Key missing value!";
    }
    else if (obstacle == "folder")
    {
        // Creates a folder under the name of the file, so the path exists but cannot be opened as
        // a file.
        QVERIFY(QDir().mkpath(Path));
    }
    else
    {
        // Puts a plain file where the folder should be, by way of a second name and a rename, so
        // nothing can be opened or created below it.
        QVERIFY(WriteAll(CORVPreferencesLinux::FolderPath(0) + ".x", "x"));
        QVERIFY(QFile::rename(CORVPreferencesLinux::FolderPath(0) + ".x", CORVPreferencesLinux::FolderPath(0)));
    }

    CORVPreferences Preferences(s_App, 0);
    CORVTString Error("previous text. ");
    QVERIFY(!Preferences.Load(Error, true));
    QCOMPARE(Str(Error), "previous text. " + Expected); // messages are appended

    // Every read gives its default, every write fails, nothing is written over the file.
    int iValue = 0;
    QCOMPARE(Preferences.GetInt("A", iValue, 42), int(CORVPreferences::CRITICAL_ERROR));
    QCOMPARE(iValue, 42);
    bool bValue = false;
    QCOMPARE(Preferences.GetBool("B", bValue, true), int(CORVPreferences::CRITICAL_ERROR));
    QVERIFY(bValue);
    CORVTString Text;
    QCOMPARE(Preferences.GetString("S", Text, CORVTString("d")), int(CORVPreferences::CRITICAL_ERROR));
    QCOMPARE(Str(Text), QString("d"));
    QCOMPARE(Preferences.SetInt("A", 2), int(CORVPreferences::CRITICAL_ERROR));
    QCOMPARE(Preferences.SetData("D", "x", 1), int(CORVPreferences::CRITICAL_ERROR));
    // Removing reports NO_VALUE here, not the CRITICAL_ERROR of the writes: in a store without a
    // document there is nothing to find.
    QCOMPARE(Preferences.Remove("A"), int(CORVPreferences::NO_VALUE));
    QVERIFY(!Preferences.Exists("A"));
    // Even a forced save refuses, since there is no loaded document and writing an empty one would
    // wipe out the user's file.
    QVERIFY(!Preferences.Save(true));
    if (obstacle == "content")
        QCOMPARE(TestFiles::ReadBytes(Path), Damaged);
}

// The plist holds an array where a dictionary is expected. The load adds a dictionary in memory
// instead of replacing the array, and the save writes both.
void TestPrefsStore::recreatedDictionaryKeepsForeignContent()
{
    const QByteArray Content =
        "<?xml version=\"1.0\"?>\n<plist version=\"1.0\">\n<array><string>old</string></array>\n</plist>\n";
    QVERIFY(WriteAll(FileOf(s_App), Content));
    ExpectWarnings({"WARNING: No <dict> tag found. Tag will be recreated."});
    CORVPreferences Preferences(s_App, 0);
    QVERIFY(LoadInto(Preferences).bLoaded);
    QCOMPARE(Preferences.SetString("K", "new"), int(CORVPreferences::SUCCESS));
    QVERIFY(Preferences.Save(false));

    const QByteArray Saved = TestFiles::ReadBytes(FileOf(s_App));
    // The new dictionary goes in front, and the array with its old text stays in the file behind
    // it.
    QVERIFY2(Saved.indexOf("<dict>") < Saved.indexOf("<array>") && Saved.contains("<string>old</string>"),
             Saved.constData());
    CORVPreferences Again(s_App, 0);
    QVERIFY(LoadInto(Again).bLoaded);
    CORVTString Value;
    QCOMPARE(Again.GetString("K", Value), int(CORVPreferences::SUCCESS));
    QCOMPARE(Str(Value), QString("new"));
}

void TestPrefsStore::writeBelowAValueThatIsNotADictionaryFails()
{
    // An entry put inside <string> or an unknown element could never be found again by a read.
    QVERIFY(WriteAll(FileOf(s_App), Plist("<key>A</key><string>x</string>\n<key>U</key><unknown><dict/></unknown>")));
    CORVPreferences Preferences(s_App, 0);
    QVERIFY(LoadInto(Preferences).bLoaded);
    QCOMPARE(Preferences.SetString("A/B", "v"), int(CORVPreferences::CRITICAL_ERROR));
    QCOMPARE(Preferences.SetInt("U/C/D", 1), int(CORVPreferences::CRITICAL_ERROR));
    // A refused write must leave no trace: no half-built path and no pending change that a later
    // save would write.
    QVERIFY(!Preferences.IsModified());
    CORVTString Text;
    QCOMPARE(Preferences.GetString("A", Text), int(CORVPreferences::SUCCESS));
    QCOMPARE(Str(Text), QString("x"));
    QVERIFY(!Preferences.Exists("A/B"));
}

void TestPrefsStore::textThatIsNotUtf8IsNeverWritten_data()
{
    QTest::addColumn<QByteArray>("key");
    QTest::addColumn<QByteArray>("value");
    QTest::addColumn<int>("result");
    // A lone Latin-1 byte is a UTF-8 lead byte: written as it is, it would swallow the "<" of the
    // closing tag and every later entry on the next load.
    QTest::newRow("Latin-1 value") << QByteArray("S/Name") << QByteArray("caf\xE9")
                                   << int(CORVPreferences::INCORRECT_TYPE);
    // The byte announces a sequence of two, but the text ends before the second.
    QTest::newRow("truncated sequence") << QByteArray("S/Name") << QByteArray("\xC3")
                                        << int(CORVPreferences::INCORRECT_TYPE);
    // These three bytes have the shape of a sequence but encode U+D800, half of a UTF-16 pair,
    // which UTF-8 does not allow. Looking at lead and following bytes alone would let it through.
    QTest::newRow("surrogate") << QByteArray("S/Name") << QByteArray("\xED\xA0\x80")
                               << int(CORVPreferences::INCORRECT_TYPE);
    // A bad key is told apart from a bad value: the value here is plain ASCII and the result is
    // INVALID_KEY.
    QTest::newRow("Latin-1 key") << QByteArray("S/N\xE9") << QByteArray("value") << int(CORVPreferences::INVALID_KEY);
    // The control row: the same path with properly encoded characters of two and three bytes must
    // be accepted and come back byte for byte.
    QTest::newRow("UTF-8 is written") << QByteArray("S/Name") << QByteArray("caf\xC3\xA9 \xE2\x9C\x93")
                                      << int(CORVPreferences::SUCCESS);
}

// Tries the same text as a string and inside an array, then writes something harmless and saves.
// The new object shows that the refused text did not reach the file and that the file still loads.
void TestPrefsStore::textThatIsNotUtf8IsNeverWritten()
{
    QFETCH(QByteArray, key);
    QFETCH(QByteArray, value);
    QFETCH(int, result);
    {
        CORVPreferences Preferences(s_App, 0);
        QVERIFY(LoadInto(Preferences).bLoaded);
        QCOMPARE(Preferences.SetString(CORVTString(key.constData()), CORVTString(value.constData())), result);
        // One good item and the one under test: a single bad item refuses the whole array, so the
        // good one is not stored alone.
        CORVTArray<CORVTString> Items;
        Items.Append(CORVTString("fine"));
        Items.Append(CORVTString(value.constData()));
        const int iArray = Preferences.SetArray(CORVTString(key.constData()) + "List", Items);
        QCOMPARE(iArray, result);
        QCOMPARE(Preferences.IsModified(), result == int(CORVPreferences::SUCCESS));
        // A refused write does not block the store, so this entry must be accepted, saved and
        // found again in each row.
        QCOMPARE(Preferences.SetInt("After", 7), int(CORVPreferences::SUCCESS));
        QVERIFY(Preferences.Save(false));
    }
    CORVPreferences Reloaded(s_App, 0);
    QVERIFY(LoadInto(Reloaded).bLoaded);
    CORVTString Stored;
    QCOMPARE(Reloaded.GetString(CORVTString(key.constData()), Stored) == CORVPreferences::SUCCESS,
             result == int(CORVPreferences::SUCCESS));
    if (result == int(CORVPreferences::SUCCESS))
        QCOMPARE(QByteArray(Stored.c_str()), value);
    // The group S is made for a successful write alone, so a refused one leaves no empty group
    // behind.
    QCOMPARE(Reloaded.Exists("S"), result == int(CORVPreferences::SUCCESS));
    int iAfter = 0;
    QCOMPARE(Reloaded.GetInt("After", iAfter), int(CORVPreferences::SUCCESS));
    QCOMPARE(iAfter, 7);
}

void TestPrefsStore::binaryEncoding()
{
    // The low byte of multiples of 7 gives a mix of values, including ones above 0x7F and, once
    // the product passes 255, wrapped ones.
    QByteArray Bytes;
    for (int i = 0; i < 100; ++i)
        Bytes.append(static_cast<char>(i * 7));
    CORVPreferences Preferences(s_App, 0);
    QVERIFY(LoadInto(Preferences).bLoaded);
    QCOMPARE(Preferences.SetData("Bin", Bytes.constData(), static_cast<unsigned int>(Bytes.size())),
             int(CORVPreferences::SUCCESS));
    QVERIFY(Preferences.Save(false));

    // Standard alphabet with padding, a line feed after every 72 characters and one at the end
    // (the printer writes line feeds inside a text as character references).
    const QByteArray Base64 = Bytes.toBase64();
    // 100 bytes make 34 groups of four, so 136 characters: a first line of 72 and a second of 64,
    // each followed by its line feed.
    const QByteArray Expected = "<data>" + Base64.left(72) + "&#x0A;" + Base64.mid(72) + "&#x0A;</data>";
    const QByteArray Saved = TestFiles::ReadBytes(FileOf(s_App));
    QVERIFY2(Saved.contains(Expected), Saved.constData());

    // Round trips of sizes around the encoder's block of 65536 bytes.
    for (int iSize : {1, 2, 3, 65535, 65536, 65537, 200000})
    {
        QByteArray Data(iSize, Qt::Uninitialized);
        // The i / 251 term keeps blocks from being alike. Without it, bytes 0 and 65536 would both
        // be 0; with it, the second is 65536 / 251 = 261, whose low byte is 5, so a repeated or
        // swapped block is noticed.
        for (int i = 0; i < iSize; ++i)
            Data[i] = static_cast<char>((i * 131 + i / 251) & 0xFF);
        QCOMPARE(Preferences.SetData("Round", Data.constData(), static_cast<unsigned int>(iSize)),
                 int(CORVPreferences::SUCCESS));
        QVERIFY(Preferences.Save(false));
        // A new reader for every size, so the bytes come from the file and not from the memory of
        // the store that wrote them.
        CORVPreferences Reader(s_App, 0);
        QVERIFY(LoadInto(Reader).bLoaded);
        int iResult = -1;
        QCOMPARE(DataOf(Reader, "Round", iResult), Data);
        QCOMPARE(iResult, int(CORVPreferences::SUCCESS));
    }
}

// Decoding is lenient: padding may be missing, and characters outside the alphabet, such as line
// feeds and tabs, are skipped wherever they stand.
void TestPrefsStore::binaryDecoding_data()
{
    QTest::addColumn<QByteArray>("stored");
    QTest::addColumn<QByteArray>("bytes");
    QTest::newRow("padded") << QByteArray("aGVsbG8gd29ybGQ=") << QByteArray("hello world");
    QTest::newRow("padding missing") << QByteArray("aGVsbG8gd29ybGQ") << QByteArray("hello world");
    QTest::newRow("broken into lines") << QByteArray("aGVs\nbG8g\nd29y\nbGQ=\n") << QByteArray("hello world");
    QTest::newRow("lines and no padding") << QByteArray("\n\taGVsbG8g\r\n\td29ybGQ\n") << QByteArray("hello world");
    QTest::newRow("one byte, two pads") << QByteArray("YQ==") << QByteArray("a");
    // Two characters carry 12 bits, enough for one byte with four bits to spare, which are
    // dropped. In the next row three characters carry 18 bits and give two bytes.
    QTest::newRow("one byte, no pads") << QByteArray("YQ") << QByteArray("a");
    QTest::newRow("two bytes") << QByteArray("YWI") << QByteArray("ab");
    // Uses the two characters of the alphabet that are neither letters nor digits, and bytes above
    // 0x7F, which must not be changed by a signed char.
    QTest::newRow("high bytes") << QByteArray("/+7dzA==") << QByteArray("\xFF\xEE\xDD\xCC");
    // Nothing here belongs to the alphabet, and that is no error: the read succeeds with zero
    // bytes.
    QTest::newRow("only junk") << QByteArray("=== ***") << QByteArray();
}

void TestPrefsStore::binaryDecoding()
{
    QFETCH(QByteArray, stored);
    QFETCH(QByteArray, bytes);
    QVERIFY(WriteAll(FileOf(s_App), Plist("<key>D</key><data>" + stored + "</data>")));
    CORVPreferences Preferences(s_App, 0);
    QVERIFY(LoadInto(Preferences).bLoaded);
    int iResult = -1;
    QCOMPARE(DataOf(Preferences, "D", iResult), bytes);
    QCOMPARE(iResult, int(CORVPreferences::SUCCESS));
}

// Removing a key also removes its group if that is left empty, and so on upwards until a level
// still holds something. The last two lists name paths that must exist or be gone afterwards,
// groups included.
void TestPrefsStore::remove_data()
{
    QTest::addColumn<QStringList>("keys"); // written before the removal
    QTest::addColumn<QString>("removed");
    QTest::addColumn<int>("result");
    QTest::addColumn<QStringList>("remaining"); // paths that still exist afterwards
    QTest::addColumn<QStringList>("gone");
    QTest::newRow("last key of a group") << QStringList{"A/B"} << "A/B" << 0 << QStringList()
                                         << QStringList{"A/B", "A"};
    QTest::newRow("one of two keys") << QStringList{"A/B", "A/C"} << "A/B" << 0 << QStringList{"A/C", "A"}
                                     << QStringList{"A/B"};
    QTest::newRow("emptied chain") << QStringList{"A/B/C", "D"} << "A/B/C" << 0 << QStringList{"D"}
                                   << QStringList{"A/B/C", "A/B", "A"};
    // Removing A/B/C empties B, which goes as well; A still holds E, so the clean-up stops there
    // and A stays.
    QTest::newRow("chain stops at a filled level")
        << QStringList{"A/B/C", "A/E"} << "A/B/C" << 0 << QStringList{"A", "A/E"} << QStringList{"A/B"};
    QTest::newRow("top-level key") << QStringList{"T", "U"} << "T" << 0 << QStringList{"U"} << QStringList{"T"};
    QTest::newRow("missing key") << QStringList{"A/B"} << "A/X" << 1 << QStringList{"A/B"} << QStringList();
}

// Three objects, one each to write the keys, to remove one and to look at the result, so that both
// the removal and the check work on what was in the file.
void TestPrefsStore::remove()
{
    QFETCH(QStringList, keys);
    QFETCH(QString, removed);
    QFETCH(int, result);
    QFETCH(QStringList, remaining);
    QFETCH(QStringList, gone);
    {
        CORVPreferences Preferences(s_App, 0);
        QVERIFY(LoadInto(Preferences).bLoaded);
        for (const QString& Key : keys)
            QCOMPARE(Preferences.SetInt(Key.toUtf8().constData(), 1), int(CORVPreferences::SUCCESS));
        QVERIFY(Preferences.Save(false));
    }
    CORVPreferences Preferences(s_App, 0);
    QVERIFY(LoadInto(Preferences).bLoaded);
    QCOMPARE(Preferences.Remove(removed.toUtf8().constData()), result);
    // A removal is a change: Save(false) writes it.
    QCOMPARE(Preferences.IsModified(), result == 0);
    // For the missing key nothing changed, and Save(false) still returns true: having nothing to
    // write is a success.
    QVERIFY(Preferences.Save(false));

    CORVPreferences Reloaded(s_App, 0);
    const SLoaded Loaded = LoadInto(Reloaded);
    QVERIFY2(Loaded.bLoaded, qPrintable(Loaded.Error));
    for (const QString& Key : remaining)
        QVERIFY2(Reloaded.Exists(Key.toUtf8().constData()), qPrintable(Key));
    for (const QString& Key : gone)
        QVERIFY2(!Reloaded.Exists(Key.toUtf8().constData()), qPrintable(Key));
}

// Compares bytes to see whether a save touched the file, since both kinds of save return true.
void TestPrefsStore::saveWritesOnlyWhenModifiedOrForced()
{
    CORVPreferences Preferences(s_App, 0);
    QVERIFY(LoadInto(Preferences).bLoaded);
    QVERIFY(Preferences.Save(false));
    QCOMPARE(TestFiles::ReadBytes(FileOf(s_App)), s_Template);
    QVERIFY(Preferences.Save(true));
    const QByteArray Forced = TestFiles::ReadBytes(FileOf(s_App));
    // Forcing writes the document even without a change. The printer uses its own layout, so the
    // bytes differ from the template although the content is the same.
    QVERIFY(Forced != s_Template);
    QVERIFY2(Forced.startsWith("<?xml") && Forced.contains("<plist version=\"1.0\">") && Forced.contains("<dict />"),
             Forced.constData());
    QVERIFY(NoSaveCopies());

    CORVPreferences Unloaded(s_App, 0);
    QVERIFY(!Unloaded.Save(true)); // nothing loaded, nothing to write
}

// Checks the replacement from outside, through a descriptor opened before the save and the inode
// number after it, as well as the permissions.
void TestPrefsStore::saveReplacesTheFileInOneStep()
{
    const QString Path = FileOf(s_App);
    CORVPreferences Preferences(s_App, 0);
    QVERIFY(LoadInto(Preferences).bLoaded);
    // Narrower than the mode a new file commonly gets, so a replacement that did not copy the
    // permissions would be noticed.
    QVERIFY(QFile::setPermissions(Path, QFileDevice::ReadOwner | QFileDevice::WriteOwner));

    // A reader that opened the old file keeps reading it whole: the new content arrives as a
    // new file renamed over the old one, never by rewriting the old one in place.
    const int fd = ::open(QFile::encodeName(Path).constData(), O_RDONLY);
    QVERIFY(fd >= 0);
    struct stat Before;
    QCOMPARE(::fstat(fd, &Before), 0);
    QCOMPARE(Preferences.SetString("K", "value"), int(CORVPreferences::SUCCESS));
    QVERIFY(Preferences.Save(false));

    // Larger than the template, so one read returns the whole old file; anything written into it
    // in place would show up.
    QByteArray Old(4096, '\0');
    const ssize_t iRead = ::pread(fd, Old.data(), Old.size(), 0);
    ::close(fd);
    QCOMPARE(Old.left(static_cast<int>(iRead)), s_Template);
    struct stat After;
    QCOMPARE(::stat(QFile::encodeName(Path).constData(), &After), 0);
    // The descriptor was open during the save and kept the old inode in use, so its number could
    // not be given to the new file.
    QVERIFY(After.st_ino != Before.st_ino);
    QCOMPARE(After.st_mode & 0777, 0600u); // the user's permissions survive the replacement
    QVERIFY(TestFiles::ReadBytes(Path).contains("<string>value</string>"));
    QVERIFY(NoSaveCopies());
}

// Saves once through the link, blocks the folder behind it, expects the next save to fail without
// loss, then removes the obstacle and saves the same pending change.
void TestPrefsStore::failedSaveKeepsFileAndModifiedFlag()
{
    // The file is a link into a folder that is then swapped for a regular file (as root,
    // permission bits would not stop the write): the temporary file cannot be made.
    const QString Path = FileOf(s_App);
    const QString Holder = QFileInfo(Path).absolutePath() + "/holder";
    const QString Real = Holder + "/real.plist";
    QVERIFY(WriteAll(Real, s_Template));
    QVERIFY(QFile::link(Real, Path));
    CORVPreferences Preferences(s_App, 0);
    QVERIFY(LoadInto(Preferences).bLoaded);
    QCOMPARE(Preferences.SetInt("Kept", 1), int(CORVPreferences::SUCCESS));
    QVERIFY(Preferences.Save(false));
    // Taken after the first save, so it is the last good state of the file and what must still be
    // there after the failed one.
    const QByteArray Before = TestFiles::ReadBytes(Real);

    // Moving the folder aside keeps the real file for checking, while the link now leads through a
    // plain file of the same name.
    QVERIFY(QFile::rename(Holder, Holder + ".away"));
    QVERIFY(TestFiles::WriteBytes(Holder, "not a folder"));
    QCOMPARE(Preferences.SetInt("Lost", 2), int(CORVPreferences::SUCCESS));
    // The (?s) lets the dot match line feeds, so the pattern holds even if the message runs over
    // several lines.
    QTest::ignoreMessage(QtWarningMsg, QRegularExpression("(?s)the preferences could not be saved: .*Not a directory"));
    QVERIFY(!Preferences.Save(false));
    QVERIFY(Preferences.IsModified());
    QCOMPARE(TestFiles::ReadBytes(Holder + ".away/real.plist"), Before);
    // Also proves that the failed save left no partial or temporary file next to the real one.
    QCOMPARE(QDir(Holder + ".away").entryList(QDir::AllEntries | QDir::Hidden | QDir::NoDotAndDotDot),
             QStringList{"real.plist"});

    // Once the obstacle is gone, the pending change is still there to be saved.
    QVERIFY(QFile::remove(Holder));
    QVERIFY(QFile::rename(Holder + ".away", Holder));
    QVERIFY(Preferences.Save(false));
    QVERIFY(!Preferences.IsModified());
    CORVPreferences Reader(s_App, 0);
    QVERIFY(LoadInto(Reader).bLoaded);
    int iValue = 0;
    QCOMPARE(Reader.GetInt("Lost", iValue), int(CORVPreferences::SUCCESS));
    QCOMPARE(iValue, 2);
}

// Renaming a new file onto the link itself would replace the link and leave its target old. The
// save has to find the target first and replace that.
void TestPrefsStore::saveGoesThroughALink()
{
    const QString Path = FileOf(s_App);
    const QString Real = QFileInfo(Path).absolutePath() + "/elsewhere/mine.plist";
    QVERIFY(WriteAll(Real, s_Template));
    QVERIFY(QFile::setPermissions(Real, QFileDevice::ReadOwner | QFileDevice::WriteOwner));
    // The target is given relative to the folder of the link, so a save that resolved it against
    // the working directory would miss the file.
    QVERIFY(QFile::link("elsewhere/mine.plist", Path));
    {
        CORVPreferences Preferences(s_App, 0);
        QVERIFY(LoadInto(Preferences).bLoaded);
        QCOMPARE(Preferences.SetString("Linked", "yes"), int(CORVPreferences::SUCCESS));
        QVERIFY(Preferences.Save(false));
    }
    QVERIFY(QFileInfo(Path).isSymLink());
    QVERIFY(TestFiles::ReadBytes(Real).contains("<string>yes</string>"));
    struct stat Info;
    QCOMPARE(::stat(QFile::encodeName(Real).constData(), &Info), 0);
    QCOMPARE(Info.st_mode & 0777, 0600u);
}

// A NUL byte ends the parser's text: what came before it loads, and the whole file is kept as
// .damaged before the first save writes over it; nothing is written by the load itself.
void TestPrefsStore::partlyReadFileIsKeptBeforeItIsWritten()
{
    const QString Path = FileOf(s_App);
    // Put together from pieces because a NUL inside a literal would end it. The NUL falls in the
    // middle of a value, with a complete entry before it and another one behind it that the parser
    // never reaches.
    const QByteArray Damaged = Plist("<key>Before</key><integer>1</integer>\n<key>Text</key><string>a") +
                               QByteArray(1, '\0') +
                               "b</string>\n<key>FontSize</key><integer>15</integer>\n</dict>\n</plist>\n";
    QVERIFY(WriteAll(Path, Damaged));
    // A different, older copy is never overwritten: the next number is used.
    QVERIFY(WriteAll(Path + ".damaged", "an older copy"));

    // Kept outside the block, which ends the life of both stores before the files are checked.
    QString Notice;
    {
        CORVPreferences Preferences(s_App, 0);
        QTest::ignoreMessage(QtWarningMsg, QRegularExpression("was read only up to line"));
        QVERIFY(LoadInto(Preferences).bLoaded);
        QVERIFY(Preferences.IsDamaged());
        int iValue = 0;
        QCOMPARE(Preferences.GetInt("Before", iValue), int(CORVPreferences::SUCCESS));
        QCOMPARE(iValue, 1);
        QCOMPARE(TestFiles::ReadBytes(Path), Damaged); // loading wrote nothing
        // The notice is taken through the class and not through an object, so it is shared by all
        // stores; taking it also clears it.
        Notice = CORVPreferences::TakeLoadNotice();
        QVERIFY2(Notice.contains(Path) && Notice.contains("defaults are in use") &&
                     Notice.contains(QFileInfo(Path).fileName() + ".damaged"),
                 qPrintable(Notice));
        QCOMPARE(CORVPreferences::TakeLoadNotice(), QString()); // once

        // A second store over the same file: no second notice, and one copy between them.
        CORVPreferences Second(s_App, 0);
        QTest::ignoreMessage(QtWarningMsg, QRegularExpression("was read only up to line"));
        QVERIFY(LoadInto(Second).bLoaded);
        QCOMPARE(CORVPreferences::TakeLoadNotice(), QString());

        QCOMPARE(Preferences.SetInt("After", 2), int(CORVPreferences::SUCCESS));
        // The plain .damaged name is taken by different content, so the copy goes to .damaged.1.
        // The message names the new copy, and the pattern is anchored at its end to make sure of
        // the number.
        QTest::ignoreMessage(QtWarningMsg, QRegularExpression("was kept as .*\\.damaged\\.1$"));
        QVERIFY(Preferences.Save(false));
        QVERIFY(!Preferences.IsDamaged());
        QCOMPARE(Second.SetInt("Other", 3), int(CORVPreferences::SUCCESS));
        // This store also loaded the damaged file, but its save must not make another copy; the
        // check for .damaged.2 below depends on that.
        QVERIFY(Second.Save(false));
    }
    QCOMPARE(TestFiles::ReadBytes(Path + ".damaged"), QByteArray("an older copy"));
    QCOMPARE(TestFiles::ReadBytes(Path + ".damaged.1"), Damaged);
    QVERIFY(!QFileInfo::exists(Path + ".damaged.2"));
    CORVPreferences Reader(s_App, 0);
    QVERIFY(LoadInto(Reader).bLoaded);
    QVERIFY(!Reader.IsDamaged());
    // The value before the damage and the one saved last are both there, so the two saves did not
    // undo what had been read.
    QVERIFY(Reader.Exists("Before") && Reader.Exists("Other"));
}

// Damage that keeps the file from loading at all is told about too, once, and the file stays.
void TestPrefsStore::unreadableFileIsToldOnce()
{
    const QString Path = FileOf(s_App);
    // A key without a value makes the load fail as a whole, unlike the NUL in the test above,
    // which still lets a part of the file load.
    const QByteArray Damaged = Plist("<key>A</key>");
    QVERIFY(WriteAll(Path, Damaged));
    CORVPreferences Preferences(s_App, 0);
    QTest::ignoreMessage(QtWarningMsg, QRegularExpression("could not be read"));
    QVERIFY(!LoadInto(Preferences).bLoaded);
    const QString Notice = CORVPreferences::TakeLoadNotice();
    QVERIFY2(Notice.contains(Path) && Notice.contains("defaults are in use"), qPrintable(Notice));
    QCOMPARE(CORVPreferences::TakeLoadNotice(), QString());
    // With nothing loaded even a forced save writes nothing, so the original stays in place and no
    // .damaged copy is needed.
    QVERIFY(!Preferences.Save(true));
    QCOMPARE(TestFiles::ReadBytes(Path), Damaged);
    QVERIFY(!QFileInfo::exists(Path + ".damaged"));
}

// Makes a write fail halfway through with a limit on the file size, in a child process. A failed
// save must report it, keep the change pending, leave the old file whole and clean up its
// temporary copy.
void TestPrefsStore::diskFullSaveKeepsFileAndModifiedFlag()
{
    const QString Path = FileOf(s_App);
    {
        CORVPreferences Preferences(s_App, 0);
        QVERIFY(LoadInto(Preferences).bLoaded);
        QCOMPARE(Preferences.SetString("Old", "a value that makes the file longer than the limit below"),
                 int(CORVPreferences::SUCCESS));
        QVERIFY(Preferences.Save(false));
    }
    const QByteArray Before = TestFiles::ReadBytes(Path);
    // The old file must already be over the child's limit, so that the longer document written
    // there is sure to hit it.
    QVERIFY(Before.size() > 300);

    // The child may write at most 300 bytes per file, like a disk that is full; the exit code
    // says which expectation failed there.
    const pid_t Child = ::fork();
    QVERIFY(Child >= 0);
    if (Child == 0)
    {
        ::signal(SIGXFSZ, SIG_IGN);
        // Writing beyond the limit normally ends the process through SIGXFSZ. With that signal
        // ignored, the write fails with an error instead, which is what the save has to handle.
        // Reading is not limited, so the load below still works.
        struct rlimit Limit = {300, 300};
        ::setrlimit(RLIMIT_FSIZE, &Limit);
        CORVPreferences Preferences(s_App, 0);
        CORVTString Error;
        // The child leaves through _exit with a number of its own for each check, not through the
        // QtTest macros, because returning would carry on the test run in a second process.
        if (!Preferences.Load(Error, true))
            ::_exit(10);
        if (Preferences.SetString("New", QByteArray(4000, 'x').constData()) != CORVPreferences::SUCCESS)
            ::_exit(11);
        if (Preferences.Save(false))
            ::_exit(12); // a failed write reported as success
        if (!Preferences.IsModified())
            ::_exit(13);
        ::_exit(0);
    }
    int iStatus = 0;
    QCOMPARE(::waitpid(Child, &iStatus, 0), Child);
    // A child ended by a signal fails here, before its exit code is looked at.
    QVERIFY(WIFEXITED(iStatus));
    QCOMPARE(WEXITSTATUS(iStatus), 0);
    QCOMPARE(TestFiles::ReadBytes(Path), Before);
    QVERIFY(NoSaveCopies());
}

// Both stores start from the same file, then take turns in saving. The steps build on each other:
// the values expected further down depend on which object saved last and on which one has changes
// pending.
void TestPrefsStore::twoObjectsOverOneFile()
{
    CORVPreferences First(s_App, 0);
    CORVPreferences Second(s_App, 0);
    QVERIFY(LoadInto(First).bLoaded);
    QVERIFY(LoadInto(Second).bLoaded);

    QCOMPARE(First.SetInt("Shared/Number", 1), int(CORVPreferences::SUCCESS));
    QCOMPARE(First.SetBool("Shared/Flag", true), int(CORVPreferences::SUCCESS));
    QVERIFY(First.Save(false));

    // A bool read does not look at the file; an int read reloads it.
    bool bFlag = false;
    // Second was loaded before the flag was saved and has not looked at the file since, so the key
    // is still unknown to it. After the int read below has reloaded the file, the same call
    // succeeds.
    QCOMPARE(Second.GetBool("Shared/Flag", bFlag), int(CORVPreferences::NO_VALUE));
    int iNumber = 0;
    QCOMPARE(Second.GetInt("Shared/Number", iNumber), int(CORVPreferences::SUCCESS));
    QCOMPARE(iNumber, 1);
    QCOMPARE(Second.GetBool("Shared/Flag", bFlag), int(CORVPreferences::SUCCESS));
    QVERIFY(bFlag);

    // Saves within the same second are seen as well, by string reads too.
    QCOMPARE(First.SetString("Shared/Text", "second save"), int(CORVPreferences::SUCCESS));
    QVERIFY(First.Save(false));
    CORVTString Text;
    QCOMPARE(Second.GetString("Shared/Text", Text), int(CORVPreferences::SUCCESS));
    QCOMPARE(Str(Text), QString("second save"));

    // A write starts from the other object's latest save, so its own save keeps that change.
    QCOMPARE(First.SetInt("Shared/Number", 2), int(CORVPreferences::SUCCESS));
    QVERIFY(First.Save(false));
    QCOMPARE(Second.SetInt("Shared/Other", 3), int(CORVPreferences::SUCCESS));
    QVERIFY(Second.Save(false));
    CORVPreferences Third(s_App, 0);
    QVERIFY(LoadInto(Third).bLoaded);
    // The 2 came from First and was saved after Second's last read. Finding it in the file shows
    // that Second took it over before adding its own entry.
    QCOMPARE(Third.GetInt("Shared/Number", iNumber), int(CORVPreferences::SUCCESS));
    QCOMPARE(iNumber, 2);

    // An object with unsaved changes never reloads.
    QCOMPARE(Second.SetInt("Shared/Pending", 4), int(CORVPreferences::SUCCESS));
    QCOMPARE(First.SetInt("Shared/Number", 5), int(CORVPreferences::SUCCESS));
    QVERIFY(First.Save(false));
    // The file holds 5 by now, but reloading would throw away the pending entry, so Second goes on
    // answering with the 2 it has in memory.
    QCOMPARE(Second.GetInt("Shared/Number", iNumber), int(CORVPreferences::SUCCESS));
    QCOMPARE(iNumber, 2);

    // Without watching, nothing is reloaded.
    CORVPreferences Blind(s_App, 0);
    CORVTString Error;
    QVERIFY(Blind.Load(Error, false));
    QCOMPARE(First.SetInt("Shared/Number", 6), int(CORVPreferences::SUCCESS));
    QVERIFY(First.Save(false));
    // Blind was loaded while the file held 5 and keeps that, although First has saved 6 in the
    // meantime.
    QCOMPARE(Blind.GetInt("Shared/Number", iNumber), int(CORVPreferences::SUCCESS));
    QCOMPARE(iNumber, 5);
}

namespace
{
// Gives an empty string when python3 is not in the search path; the two tests that need it skip
// themselves then.
QString Python()
{
    return QStandardPaths::findExecutable(QStringLiteral("python3"));
}

// Runs a Python snippet with the preference file as its argument; returns its output on success.
bool RunPython(const QString& Script, const QString& Path, QString& Output)
{
    QProcess Process;
    // Error output goes into the same text, so a Python traceback ends up in the message of the
    // failing test.
    Process.setProcessChannelMode(QProcess::MergedChannels);
    // The arguments are passed as a list without a shell, so neither the script nor a path with
    // blanks needs quoting. With -c the path arrives as sys.argv[1].
    Process.start(Python(), {"-c", Script, Path});
    // Waits a minute at most. This also fails if the process could not be started, and the text
    // set below then stands for both cases.
    if (!Process.waitForFinished(60000))
    {
        Process.kill();
        Process.waitForFinished();
        Output = "python3 did not finish";
        return false;
    }
    Output = QString::fromUtf8(Process.readAll());
    // A crash and a non-zero exit code both count as failure; the exit code means something only
    // after a normal exit.
    return Process.exitStatus() == QProcess::NormalExit && Process.exitCode() == 0;
}
} // namespace

// Lets an independent reader judge the file, covering every kind of value the store writes, nested
// groups and all 256 byte values.
void TestPrefsStore::plistlibReadsOurFile()
{
    if (Python().isEmpty())
        QSKIP("python3 is not installed, so the file cannot be checked against Python's plistlib");
    QByteArray Binary;
    for (int i = 0; i < 256; ++i)
        Binary.append(static_cast<char>(i));
    {
        CORVPreferences Preferences(s_App, 0);
        QVERIFY(LoadInto(Preferences).bLoaded);
        QCOMPARE(Preferences.SetString("Text", "  Grüße & <tags> \"quoted\"\nsecond line"),
                 int(CORVPreferences::SUCCESS));
        QCOMPARE(Preferences.SetInt("Number", -65536), int(CORVPreferences::SUCCESS));
        QCOMPARE(Preferences.SetBool("Yes", true), int(CORVPreferences::SUCCESS));
        QCOMPARE(Preferences.SetBool("No", false), int(CORVPreferences::SUCCESS));
        QCOMPARE(Preferences.SetArray("Nested/Deeper/List", ArrayOf({"/home/a.frag", "b c"})),
                 int(CORVPreferences::SUCCESS));
        QCOMPARE(Preferences.SetInt("Nested/Count", 2), int(CORVPreferences::SUCCESS));
        QCOMPARE(Preferences.SetData("Blob", Binary.constData(), static_cast<unsigned int>(Binary.size())),
                 int(CORVPreferences::SUCCESS));
        QVERIFY(Preferences.Save(false));
    }
    // The whole dictionary is compared, so an additional or missing key fails as well as a wrong
    // value. The doubled backslash leaves a \n for Python to turn into the line feed of the second
    // line.
    const QString Script = QStringLiteral(
        "import plistlib, sys\n"
        "with open(sys.argv[1], 'rb') as f:\n"
        "    d = plistlib.load(f)\n"
        "expected = {'Text': '  Grüße & <tags> \"quoted\"\\nsecond line', 'Number': -65536, 'Yes': True, 'No': False,\n"
        "            'Nested': {'Deeper': {'List': ['/home/a.frag', 'b c']}, 'Count': 2}, 'Blob': bytes(range(256))}\n"
        "if d != expected:\n"
        "    print('plistlib read', repr(d))\n"
        "    sys.exit(1)\n");
    QString Output;
    QVERIFY2(RunPython(Script, FileOf(s_App), Output), qPrintable(Output));
}

void TestPrefsStore::weReadPlistlibFile()
{
    if (Python().isEmpty())
        QSKIP("python3 is not installed, so no file written by Python's plistlib can be read back");
    // The script opens the file itself and would not create a missing folder, and no store has
    // been loaded yet that could have made it.
    QVERIFY(QDir().mkpath(CORVPreferencesLinux::FolderPath(0)));
    const QString Script = QStringLiteral(
        "import plistlib, sys\n"
        "d = {'General': {'Name': 'Grüße  two  spaces', 'Tabs': ['/a/b.vert', 'c d.frag'], 'Size': -12,\n"
        "                 'On': True, 'Off': False}, 'Blob': bytes(range(200))}\n"
        "with open(sys.argv[1], 'wb') as f:\n"
        "    plistlib.dump(d, f)\n");
    QString Output;
    QVERIFY2(RunPython(Script, FileOf(s_App), Output), qPrintable(Output));

    CORVPreferences Preferences(s_App, 0);
    // The file has a layout the store did not produce, with its own indentation and line breaks,
    // and must load without an error.
    const SLoaded Loaded = LoadInto(Preferences);
    QVERIFY2(Loaded.bLoaded, qPrintable(Loaded.Error));
    CORVTString Name;
    QCOMPARE(Preferences.GetString("General/Name", Name), int(CORVPreferences::SUCCESS));
    QCOMPARE(Str(Name), QString("Grüße  two  spaces"));
    CORVTArray<CORVTString> Tabs;
    QCOMPARE(Preferences.GetArray("General/Tabs", Tabs), int(CORVPreferences::SUCCESS));
    QCOMPARE(Items(Tabs), (QStringList{"/a/b.vert", "c d.frag"}));
    int iSize = 0;
    QCOMPARE(Preferences.GetInt("General/Size", iSize), int(CORVPreferences::SUCCESS));
    QCOMPARE(iSize, -12);
    // The two variables start with the opposite of what is stored, so a read that reported success
    // without storing anything would be caught.
    bool bOn = false;
    bool bOff = true;
    QCOMPARE(Preferences.GetBool("General/On", bOn), int(CORVPreferences::SUCCESS));
    QCOMPARE(Preferences.GetBool("General/Off", bOff), int(CORVPreferences::SUCCESS));
    QVERIFY(bOn);
    QVERIFY(!bOff);
    QByteArray Expected;
    for (int i = 0; i < 200; ++i)
        Expected.append(static_cast<char>(i));
    int iResult = -1;
    // plistlib breaks the Base64 text into indented lines, so this depends on the decoder skipping
    // white space.
    QCOMPARE(DataOf(Preferences, "Blob", iResult), Expected);
    QCOMPARE(iResult, int(CORVPreferences::SUCCESS));
}

// Creates a main without an application object. The tests manage without an event loop, as
// RunPython uses blocking waits. The moc file is included below because the class with Q_OBJECT is
// defined in this source file.
QTEST_APPLESS_MAIN(TestPrefsStore)
#include "tst_prefs_store.moc"
