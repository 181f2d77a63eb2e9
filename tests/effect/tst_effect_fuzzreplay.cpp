// Replays the fuzzer's seed corpus and every minimised input that once made the parser misbehave
// (fixtures/fuzz), with the fuzzer's in-memory files, and checks each outcome as the fuzzer does.
// Under the sanitizer build this also catches any read outside a buffer on these inputs.

#include <QtTest>

#include "effect/orvtoefparser.h"
#include "effect/orvtresourcefile.h"
#include "fuzzsupport.h"

class TestEffectFuzzReplay : public QObject
{
    Q_OBJECT

private slots:
    void initTestCase();
    void cleanupTestCase();
    void replay_data();
    void replay();
};

void TestEffectFuzzReplay::initTestCase()
{
    LoadFileCallback = OEFMemoryFiles::Load;
    ReleaseFileCallback = OEFMemoryFiles::Release;
}

void TestEffectFuzzReplay::cleanupTestCase()
{
    LoadFileCallback = ORVTDefaultLoadFile;
    ReleaseFileCallback = ORVTDefaultReleaseFile;
}

void TestEffectFuzzReplay::replay_data()
{
    QTest::addColumn<QString>("path");
    int iFiles = 0;
    for (const char* pFolder : {EFFECT_FUZZ_CORPUS, EFFECT_FUZZ_FINDINGS})
    {
        const QDir Folder(QString::fromLocal8Bit(pFolder));
        for (const QFileInfo& Info : Folder.entryInfoList(QDir::Files, QDir::Name))
        {
            if (Info.fileName() == QLatin1String("README.md"))
                continue;
            QTest::newRow(qPrintable(Folder.dirName() + QLatin1Char('/') + Info.fileName())) << Info.filePath();
            ++iFiles;
        }
    }
    QVERIFY2(iFiles > 0, "no inputs to replay");
}

void TestEffectFuzzReplay::replay()
{
    QFETCH(QString, path);
    QFile File(path);
    QVERIFY(File.open(QIODevice::ReadOnly));
    const QByteArray Text = File.readAll(); // null-terminated; an embedded zero ends the text

    CORVTOEFParser Parser;
    CORVTString Error;
    const int iResult = Parser.ParseFromText(Text.constData(), Error);
    const char* pProblem = OEFParseProblem(Parser, iResult, Error);
    QVERIFY2(!pProblem, pProblem);
}

QTEST_APPLESS_MAIN(TestEffectFuzzReplay)
#include "tst_effect_fuzzreplay.moc"
