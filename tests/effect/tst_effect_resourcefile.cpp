// CORVTResourceFile and its loader functions: what counts as loaded, what the default loader
// refuses (without ever blocking), and how replaced loaders are called.

#include <QtTest>

#include <sys/stat.h>
#include <unistd.h>

#include "effect/orvtoefparser.h"
#include "effect/orvtresourcefile.h"

namespace
{
// The loader callbacks get no context argument, so what they observe goes into these file-level
// variables. They keep their values between tests, and a test that counts has to reset them first.
int s_iLoads = 0;
int s_iReleases = 0;
void* s_pReleasedHandle = nullptr;
QByteArray s_LoadedName;
uint32_t s_uiServedSize = 0;

// The block is 4 bytes with no terminating NUL, whatever size is reported. s_uiServedSize sets
// only the reported size, so it must not exceed 4; 0 gives the case of data without a size.
uint8_t* CountingLoad(const char* pFileName, uint32_t& uiSize, void*& pHandle)
{
    ++s_iLoads;
    s_LoadedName = pFileName;
    pHandle = &s_iLoads;
    uiSize = s_uiServedSize;
    uint8_t* pData = new uint8_t[4]{'a', 'b', 'c', 'd'};
    return pData;
}

void CountingRelease(uint8_t* pData, void* pHandle)
{
    ++s_iReleases;
    s_pReleasedHandle = pHandle;
    delete[] pData;
}

// Puts the default loader functions back when a test ends, whatever it did.
struct SRestoreLoaders
{
    // A failed QVERIFY or QCOMPARE returns from the test function at once, so resetting in a
    // destructor is what keeps these globals from leaking into the next test. Declare the guard
    // before any object that loads files: such objects are then destroyed first, while the
    // matching release function is still installed.
    ~SRestoreLoaders()
    {
        LoadFileCallback = ORVTDefaultLoadFile;
        ReleaseFileCallback = ORVTDefaultReleaseFile;
        CORVTResourceFile::SetReadPath("");
    }
};
} // namespace

class TestEffectResourceFile : public QObject
{
    Q_OBJECT

private slots:
    void defaultLoader_data();
    void defaultLoader();
    void namesResolveAgainstReadPathAndWorkingFolder();
    void replacedLoaderIsCalledAndReleased();
    void parserReportsFifoWithoutBlocking();
};

void TestEffectResourceFile::defaultLoader_data()
{
    QTest::addColumn<QString>("kind");
    QTest::addColumn<bool>("open");
    QTest::addColumn<QByteArray>("contents");

    // The explicit length keeps the embedded NUL: 15 bytes up to the newline, the NUL, then 4 for
    // "tail" makes 20. Without it the array would end at byte 15 and a loader that stopped at a
    // NUL would go unnoticed.
    QTest::newRow("regular file") << "file" << true << QByteArray("void main() {}\n\0tail", 20);
    QTest::newRow("symbolic link to a file") << "link" << true << QByteArray("linked\n");
    QTest::newRow("empty file") << "empty" << false << QByteArray();
    QTest::newRow("missing file") << "missing" << false << QByteArray();
    QTest::newRow("folder") << "folder" << false << QByteArray();
    QTest::newRow("fifo without a writer") << "fifo" << false << QByteArray();
    QTest::newRow("character device") << "device" << false << QByteArray();
    QTest::newRow("empty name") << "noname" << false << QByteArray();
}

void TestEffectResourceFile::defaultLoader()
{
    QFETCH(QString, kind);
    QFETCH(bool, open);
    QFETCH(QByteArray, contents);

    QTemporaryDir Dir;
    QVERIFY(Dir.isValid());
    // The "missing" row matches no branch below, so nothing is ever created under this name.
    QString Path = Dir.filePath(QStringLiteral("subject"));
    if (kind == QLatin1String("file") || kind == QLatin1String("empty"))
    {
        QFile File(Path);
        QVERIFY(File.open(QIODevice::WriteOnly));
        File.write(contents);
    }
    else if (kind == QLatin1String("link"))
    {
        QFile File(Dir.filePath(QStringLiteral("target")));
        QVERIFY(File.open(QIODevice::WriteOnly));
        File.write(contents);
        File.close();
        QVERIFY(QFile::link(File.fileName(), Path));
    }
    else if (kind == QLatin1String("folder"))
    {
        QVERIFY(QDir(Dir.path()).mkdir(QStringLiteral("subject")));
    }
    else if (kind == QLatin1String("fifo"))
    {
        // No writer ever opens the pipe, so a plain blocking open for reading would hang here.
        QCOMPARE(::mkfifo(QFile::encodeName(Path).constData(), 0600), 0);
    }
    else if (kind == QLatin1String("device"))
    {
        // This device opens normally but never reaches an end, so reading until end of file would
        // not return.
        Path = QStringLiteral("/dev/zero");
    }
    else if (kind == QLatin1String("noname"))
    {
        Path.clear();
    }

    CORVTResourceFile File(QFile::encodeName(Path).constData());
    QCOMPARE(File.IsOpen(), open);
    // Rows that must be refused have empty contents, so this also demands size 0 after a failed
    // load.
    QCOMPARE(File.GetSize(), static_cast<uint32_t>(contents.size()));
    if (open)
        QCOMPARE(QByteArray(reinterpret_cast<const char*>(File.GetData()), static_cast<int>(File.GetSize())), contents);
    else
        QVERIFY(!File.GetData());
}

void TestEffectResourceFile::namesResolveAgainstReadPathAndWorkingFolder()
{
    SRestoreLoaders Restore;
    QTemporaryDir Dir;
    QVERIFY(Dir.isValid());
    QVERIFY(QDir(Dir.path()).mkdir(QStringLiteral("shaders")));
    QFile Source(Dir.filePath(QStringLiteral("shaders/a.vsh")));
    QVERIFY(Source.open(QIODevice::WriteOnly));
    Source.write("abc");
    Source.close();

    const QString Previous = QDir::currentPath();
    QVERIFY(QDir::setCurrent(Dir.path()));
    // The result is stored and checked only after the working folder is restored, because a
    // failing check here would leave the process inside a folder about to be deleted.
    const bool bRelative = CORVTResourceFile("shaders/a.vsh").IsOpen();
    QVERIFY(QDir::setCurrent(Previous));
    QVERIFY(bRelative);

    QVERIFY(!CORVTResourceFile("a.vsh").IsOpen());
    CORVTResourceFile::SetReadPath(QFile::encodeName(Dir.filePath(QStringLiteral("shaders/"))).constData());
    QCOMPARE(CORVTResourceFile("a.vsh").GetSize(), 3u);
}

void TestEffectResourceFile::replacedLoaderIsCalledAndReleased()
{
    SRestoreLoaders Restore;
    LoadFileCallback = CountingLoad;
    ReleaseFileCallback = CountingRelease;
    CORVTResourceFile::SetReadPath("pack/");
    s_iLoads = s_iReleases = 0;

    s_uiServedSize = 4;
    {
        // The inner scope ends the object's life early, so the release count can be checked as 0
        // before and 1 after.
        CORVTResourceFile File("quad.vsh");
        QVERIFY(File.IsOpen());
        QCOMPARE(s_LoadedName, QByteArray("pack/quad.vsh"));
        QCOMPARE(s_iReleases, 0);
    }
    QCOMPARE(s_iReleases, 1);
    QCOMPARE(s_pReleasedHandle, static_cast<void*>(&s_iLoads));

    // Data without a size is not a loaded file, but its block is still handed back.
    s_uiServedSize = 0;
    {
        CORVTResourceFile File("quad.vsh");
        QVERIFY(!File.IsOpen());
    }
    QCOMPARE(s_iLoads, 2);
    QCOMPARE(s_iReleases, 2);

    // The parser loads FILE and BINARYFILE through the same functions and keeps copies.
    s_uiServedSize = 4;
    CORVTOEFParser Parser;
    CORVTString Error;
    const char* pText = "[VERTEXSHADER]\nNAME v\nFILE v.vsh\nBINARYFILE v.bin\n[/VERTEXSHADER]\n"
                        "[FRAGMENTSHADER]\nNAME f\nFILE f.fsh\n[/FRAGMENTSHADER]\n"
                        "[EFFECT]\nNAME e\nVERTEXSHADER v\nFRAGMENTSHADER f\n[/EFFECT]\n";
    QCOMPARE(Parser.ParseFromText(pText, Error), 0);
    // Two earlier loads plus v.vsh, v.bin and f.fsh make 5. All 5 blocks are already released
    // while the parser lives, so the contents compared below cannot point into them.
    QCOMPARE(s_iLoads, 5);
    QCOMPARE(s_iReleases, 5);
    // Code is read up to a NUL that the loader's block lacks, so this also checks that the
    // parser's copy is terminated.
    QCOMPARE(QByteArray(Parser.GetVertexShader(0).Code), QByteArray("abcd"));
    QCOMPARE(Parser.GetVertexShader(0).BinarySize, 4u);
    QCOMPARE(QByteArray(reinterpret_cast<const char*>(Parser.GetVertexShader(0).BinaryData), 4), QByteArray("abcd"));
    // The name stays as written in the text, without the "pack/" read path.
    QCOMPARE(QByteArray(Parser.GetFragmentShader(0).FileName), QByteArray("f.fsh"));
}

void TestEffectResourceFile::parserReportsFifoWithoutBlocking()
{
    QTemporaryDir Dir;
    QVERIFY(Dir.isValid());
    const QByteArray Fifo = QFile::encodeName(Dir.filePath(QStringLiteral("pipe.vsh")));
    QCOMPARE(::mkfifo(Fifo.constData(), 0600), 0);

    CORVTOEFParser Parser;
    CORVTString Error;
    const QByteArray Text = "[VERTEXSHADER]\nNAME v\nFILE " + Fifo + "\n[/VERTEXSHADER]\n";
    QCOMPARE(Parser.ParseFromText(Text.constData(), Error), 1);
    QCOMPARE(QByteArray(Error.c_str()), "Error loading file '" + Fifo + "' in [VERTEXSHADER] on line 3\n");
}

// This macro creates no application object, so a test that needs an event loop cannot simply be
// added here.
QTEST_APPLESS_MAIN(TestEffectResourceFile)
#include "tst_effect_resourcefile.moc"
