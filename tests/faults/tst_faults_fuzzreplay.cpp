// Replays every seed and every minimised finding of the fuzz targets through the same checks the
// fuzz targets make, so that a fault a fuzz run once found stays fixed in the ordinary test run
// (and, in the sanitizer build, under the same sanitizers).

#include <QDir>
#include <QFile>
#include <QGuiApplication>
#include <QTest>

#include "../../fuzz/banner/bannerfuzzcheck.h"
#include "../../fuzz/compileoutput/compileoutputfuzzcheck.h"
#include "../../fuzz/findsearch/findsearchfuzzcheck.h"
#include "../../fuzz/prefs/prefsfuzzcheck.h"

namespace
{
using FCheck = const char* (*)(const uint8_t*, size_t);

struct STarget
{
    const char* pFolder;
    FCheck pCheck;
};

const STarget s_Targets[] = {
    {"prefs", PrefsFuzz::PreferenceFileProblem},
    {"banner", BannerFuzz::BannerProblem},
    {"compileoutput", CompileOutputFuzz::CompileOutputProblem},
    {"findsearch", FindSearchFuzz::FindSearchProblem},
};
} // namespace

class TestFuzzReplay : public QObject
{
    Q_OBJECT

private slots:
    void initTestCase()
    {
        // The store reports its repairs through the debug output; the replay wants only failures.
        qInstallMessageHandler([](QtMsgType eType, const QMessageLogContext&, const QString& Message) {
            if (eType != QtDebugMsg && eType != QtInfoMsg)
                fprintf(stderr, "%s\n", qPrintable(Message));
        });
    }

    void replay_data()
    {
        QTest::addColumn<int>("target");
        QTest::addColumn<QString>("path");
        const QDir Fuzz(qEnvironmentVariable("ORV_SOURCE_DIR") + QStringLiteral("/fuzz"));
        int iFiles = 0;
        for (int i = 0; i < int(std::size(s_Targets)); ++i)
        {
            for (const char* pSet : {"corpus", "regressions"})
            {
                const QDir Folder(
                    Fuzz.filePath(QString::fromLatin1(s_Targets[i].pFolder) + QLatin1Char('/') + QLatin1String(pSet)));
                for (const QString& Name : Folder.entryList(QDir::Files, QDir::Name))
                {
                    const QString Row =
                        QStringLiteral("%1/%2/%3").arg(QLatin1String(s_Targets[i].pFolder), QLatin1String(pSet), Name);
                    QTest::newRow(qPrintable(Row)) << i << Folder.filePath(Name);
                    ++iFiles;
                }
            }
        }
        QVERIFY2(iFiles > 0, qPrintable(QStringLiteral("no fuzz inputs under ") + Fuzz.path()));
    }

    void replay()
    {
        QFETCH(int, target);
        QFETCH(QString, path);
        QFile File(path);
        QVERIFY2(File.open(QIODevice::ReadOnly), qPrintable(path));
        const QByteArray Bytes = File.readAll();
        const char* pProblem =
            s_Targets[target].pCheck(reinterpret_cast<const uint8_t*>(Bytes.constData()), size_t(Bytes.size()));
        QVERIFY2(!pProblem, pProblem);
    }
};

QTEST_MAIN(TestFuzzReplay)
#include "tst_faults_fuzzreplay.moc"
