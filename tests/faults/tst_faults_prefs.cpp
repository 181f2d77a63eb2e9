// Fault injection on the preference folder: damaged preference files and a folder that cannot be
// written. Each case runs the main window in a child process (this program started again with
// "--open-and-close"), the way a user starts and quits the editor: the window must come up with
// its defaults and close cleanly, and a damaged file must never be made worse: kept byte for byte,
// or, where nothing in it could be read at all, rebuilt into a file that loads.

#include <QApplication>
#include <QDir>
#include <QFile>
#include <QProcess>
#include <QTemporaryDir>
#include <QTest>
#include <QTextStream>

#include "prefs/orvpreferences.h"
#include "privatehome.h"
#include "resources/orvresources.h"
#include "shell/orvshadereditorwindow.h"

namespace
{
// The child: a window shown and closed, as a start and a quit. Prints the window's size and
// whether the close went through.
int OpenAndClose(int argc, char** argv)
{
    // The private home of main() has just taken XDG_CONFIG_HOME; the case's folder is passed apart.
    qputenv("XDG_CONFIG_HOME", qgetenv("ORV_FAULTS_CONFIG_HOME"));
    QApplication Application(argc, argv);
    OrvRegisterResources();
    QCoreApplication::setApplicationName(QStringLiteral("ORVShaderEditor"));
    int iClosed = 0;
    QSize Size;
    {
        ORVShaderEditorWindow Window;
        Window.show();
        if (!QTest::qWaitForWindowExposed(&Window))
            return 3;
        Size = Window.size();
        iClosed = Window.close() ? 1 : 0;
    }
    QTextStream(stdout) << "closed=" << iClosed << " size=" << Size.width() << "x" << Size.height() << "\n";
    return 0;
}

struct SChildRun
{
    int iExitCode = -1;
    QByteArray Report;
};

SChildRun RunChild(const QString& ConfigHome)
{
    QProcess Child;
    QProcessEnvironment Env = QProcessEnvironment::systemEnvironment();
    Env.insert(QStringLiteral("XDG_CONFIG_HOME"), ConfigHome);
    Env.insert(QStringLiteral("ORV_FAULTS_CONFIG_HOME"), ConfigHome);
    Child.setProcessEnvironment(Env);
    Child.setProcessChannelMode(QProcess::SeparateChannels);
    Child.start(QCoreApplication::applicationFilePath(), {QStringLiteral("--open-and-close")});
    SChildRun Run;
    if (!Child.waitForFinished(60000))
    {
        Child.kill();
        Child.waitForFinished(5000);
        return Run;
    }
    Run.iExitCode = Child.exitStatus() == QProcess::NormalExit ? Child.exitCode() : -2;
    Run.Report = Child.readAllStandardOutput().trimmed();
    return Run;
}

QByteArray ReadAll(const QString& Path)
{
    QFile File(Path);
    return File.open(QIODevice::ReadOnly) ? File.readAll() : QByteArray("<unreadable>");
}

// Every file below a folder, by relative path, with its bytes.
QMap<QString, QByteArray> Snapshot(const QString& Folder)
{
    QMap<QString, QByteArray> Files;
    const QDir Root(Folder);
    QStringList Pending{Folder};
    while (!Pending.isEmpty())
    {
        const QDir Dir(Pending.takeFirst());
        for (const QFileInfo& Info :
             Dir.entryInfoList(QDir::AllEntries | QDir::NoDotAndDotDot | QDir::Hidden | QDir::System))
        {
            if (Info.isDir() && !Info.isSymLink())
                Pending << Info.absoluteFilePath();
            else
                Files.insert(Root.relativeFilePath(Info.absoluteFilePath()), ReadAll(Info.absoluteFilePath()));
        }
    }
    return Files;
}

const char kDeclaration[] = "<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n";
} // namespace

class TestFaultsPrefs : public QObject
{
    Q_OBJECT

    QByteArray m_DefaultReport;
    QStringList m_FileNames; // the preference files a start and a quit write

private slots:
    void initTestCase()
    {
        // A clean start shows what a start with defaults looks like and which files it keeps.
        QTemporaryDir Config;
        QVERIFY(Config.isValid());
        const SChildRun Run = RunChild(Config.path());
        QCOMPARE(Run.iExitCode, 0);
        QVERIFY2(Run.Report.startsWith("closed=1 "), Run.Report.constData());
        m_DefaultReport = Run.Report;
        m_FileNames =
            QDir(Config.filePath(QStringLiteral("Quennel"))).entryList({QStringLiteral("*.plist")}, QDir::Files);
        QVERIFY2(!m_FileNames.isEmpty(), "a clean start and quit keeps no preference file");
    }

    void damagedFilesAreNeverMadeWorse_data()
    {
        QTest::addColumn<QByteArray>("content");
        QTest::addColumn<bool>("repaired"); // nothing could be read: the file is rebuilt, else kept
        QTest::newRow("zero bytes") << QByteArray() << true;
        QTest::newRow("not XML") << QByteArray("this is not a property list \x01\x02\xff") << true;
        QTest::newRow("truncated inside a key")
            << QByteArray(kDeclaration) + "<plist version=\"1.0\">\n<dict>\n<key>General</key><dict><key>Geo" << false;
        QTest::newRow("key without a value")
            << QByteArray(kDeclaration) + "<plist version=\"1.0\"><dict><key>A</key></dict></plist>\n"
            << false;
        QTest::newRow("nested too deeply")
            << QByteArray(kDeclaration) + "<plist><dict><key>A</key>" + QByteArray("<dict>").repeated(5000) << false;
        QTest::newRow("stray UTF-8 lead bytes")
            << QByteArray(kDeclaration) + "<plist><dict><key>S</key><string>\xC3\x28\xFF\xEF</string></dict></plist>"
            << false;
        QTest::newRow("element without a name") << QByteArray("<\xEF\xBB\xBF-i") << false;
    }

    // Every preference file damaged the same way: the editor starts with its defaults, quits
    // cleanly, and leaves every damaged file byte for byte as it was.
    void damagedFilesAreNeverMadeWorse()
    {
        QFETCH(QByteArray, content);
        QFETCH(bool, repaired);
        QTemporaryDir Config;
        QVERIFY(Config.isValid());
        const QString Folder = Config.filePath(QStringLiteral("Quennel"));
        QVERIFY(QDir().mkpath(Folder));
        for (const QString& Name : m_FileNames)
        {
            QFile File(QDir(Folder).filePath(Name));
            QVERIFY(File.open(QIODevice::WriteOnly) && File.write(content) == content.size());
        }
        const QMap<QString, QByteArray> Before = Snapshot(Folder);

        const SChildRun Run = RunChild(Config.path());
        QCOMPARE(Run.iExitCode, 0);
        QCOMPARE(Run.Report, m_DefaultReport);
        const QMap<QString, QByteArray> After = Snapshot(Folder);
        for (const QString& Name : m_FileNames)
        {
            if (!repaired)
            {
                QVERIFY2(After.value(Name) == Before.value(Name), qPrintable(Name + QStringLiteral(" was changed")));
                continue;
            }
            // Rebuilt from nothing readable: it must be a preference file that loads again.
            const QByteArray Saved = qgetenv("XDG_CONFIG_HOME");
            qputenv("XDG_CONFIG_HOME", QFile::encodeName(Config.path()));
            CORVPreferences Store(CORVTString(QFile::encodeName(Name.chopped(6)).constData()), 0);
            CORVTString Error;
            const bool bLoaded = Store.Load(Error, false);
            qputenv("XDG_CONFIG_HOME", Saved);
            QVERIFY2(bLoaded, qPrintable(Name + QStringLiteral(": ") + QString::fromUtf8(Error.c_str())));
            QVERIFY2(After.value(Name).startsWith("<?xml"), After.value(Name).constData());
        }
        for (const QString& Name : After.keys())
            QVERIFY2(!Name.endsWith(QStringLiteral(".tmp")), qPrintable(Name + QStringLiteral(" was left behind")));
    }

    // One NUL byte in a string: the start reads what came before it, and whatever the quit writes,
    // the file's bytes survive whole in the .damaged copy beside it.
    void nulByteFileKeepsItsBytes()
    {
        QTemporaryDir Config;
        QVERIFY(Config.isValid());
        const QString Folder = Config.filePath(QStringLiteral("Quennel"));
        QVERIFY(QDir().mkpath(Folder));
        const QString Path = QDir(Folder).filePath(QStringLiteral("ORVShaderEditor.plist"));
        const QByteArray Damaged = QByteArray(kDeclaration) +
                                   "<plist version=\"1.0\">\n<dict>\n<key>General</key><dict><key>LastDirectory</key>"
                                   "<string>/tmp/a" +
                                   QByteArray(1, '\0') +
                                   "b</string></dict>\n<key>Editor</key><dict><key>FontSize</key><integer>17</integer>"
                                   "</dict>\n</dict>\n</plist>\n";
        {
            QFile File(Path);
            QVERIFY(File.open(QIODevice::WriteOnly) && File.write(Damaged) == Damaged.size());
        }
        const SChildRun Run = RunChild(Config.path());
        QCOMPARE(Run.iExitCode, 0);
        QVERIFY2(Run.Report.startsWith("closed=1 "), Run.Report.constData());
        const QByteArray After = ReadAll(Path);
        if (After != Damaged)
            QCOMPARE(ReadAll(Path + QStringLiteral(".damaged")), Damaged);
        QVERIFY(!QFileInfo::exists(Path + QStringLiteral(".damaged.1")));
    }

    // A settings file that is a link stays a link after a start and a quit; its target is written.
    void linkedSettingsFileStaysALink()
    {
        QTemporaryDir Config;
        QVERIFY(Config.isValid());
        const QString Folder = Config.filePath(QStringLiteral("Quennel"));
        QVERIFY(QDir().mkpath(Folder));
        const QString Real = Config.filePath(QStringLiteral("dotfiles/editor.plist"));
        QVERIFY(QDir().mkpath(QFileInfo(Real).absolutePath()));
        {
            QFile File(Real);
            const QByteArray Empty = QByteArray(kDeclaration) + "<plist version=\"1.0\">\n<dict>\n</dict>\n</plist>\n";
            QVERIFY(File.open(QIODevice::WriteOnly) && File.write(Empty) == Empty.size());
        }
        const QString Link = QDir(Folder).filePath(QStringLiteral("ORVShaderEditor.plist"));
        QVERIFY(QFile::link(Real, Link));
        const SChildRun Run = RunChild(Config.path());
        QCOMPARE(Run.iExitCode, 0);
        QVERIFY(QFileInfo(Link).isSymLink());
        QCOMPARE(QFileInfo(Link).symLinkTarget(), Real);
        // The quit stores the window layout, in the link's target.
        QVERIFY2(ReadAll(Real).contains("<key>Geometry</key>"), ReadAll(Real).constData());
    }

    // The preference folder cannot be made (a regular file stands where it should be; as root,
    // permission bits would not stop a write): the editor starts with defaults, quits cleanly and
    // leaves the file alone.
    void unwritablePreferenceFolder()
    {
        QTemporaryDir Config;
        QVERIFY(Config.isValid());
        const QString Blocker = Config.filePath(QStringLiteral("Quennel"));
        {
            QFile File(Blocker);
            QVERIFY(File.open(QIODevice::WriteOnly) && File.write("not a folder\n") > 0);
        }
        const SChildRun Run = RunChild(Config.path());
        QCOMPARE(Run.iExitCode, 0);
        QCOMPARE(Run.Report, m_DefaultReport);
        QCOMPARE(ReadAll(Blocker), QByteArray("not a folder\n"));
        QCOMPARE(QDir(Config.path()).entryList(QDir::AllEntries | QDir::NoDotAndDotDot | QDir::Hidden),
                 QStringList{"Quennel"});
    }
};

int main(int argc, char** argv)
{
    OrvTestHome::CPrivateHome PrivateHome;
    if (argc > 1 && qstrcmp(argv[1], "--open-and-close") == 0)
        return OpenAndClose(argc, argv);
    QApplication Application(argc, argv);
    TestFaultsPrefs Test;
    return QTest::qExec(&Test, argc, argv);
}

#include "tst_faults_prefs.moc"
