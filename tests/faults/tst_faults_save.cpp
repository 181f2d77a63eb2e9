// Disk full during a save: the editor reports it, the old file stays byte for byte, no temporary
// file is left beside it, the document stays modified, and Save As works once there is room.

#include <QDir>
#include <QFile>
#include <QProcess>
#include <QTemporaryDir>
#include <QTest>

class TestFaultsSave : public QObject
{
    Q_OBJECT

private slots:
    void diskFullDuringSave()
    {
        QTemporaryDir Folder;
        QVERIFY(Folder.isValid());
        const QString Target = Folder.filePath(QStringLiteral("shader.fsh"));
        const QByteArray Old("precision mediump float;\nvoid main() { gl_FragColor = vec4(1.0); }\n");
        {
            QFile File(Target);
            QVERIFY(File.open(QIODevice::WriteOnly) && File.write(Old) == Old.size());
        }
        const QString Other = Folder.filePath(QStringLiteral("saved as.fsh"));

        QProcess Child;
        Child.setProcessChannelMode(QProcess::MergedChannels);
        Child.start(QDir(qEnvironmentVariable("ORV_TEST_BIN_DIR")).filePath(QStringLiteral("editor_save_child")),
                    {Target, Other});
        QVERIFY2(Child.waitForStarted(), qPrintable(Child.errorString()));
        QVERIFY(Child.waitForFinished(60000));
        const QByteArray Report = Child.readAll();
        QCOMPARE(Child.exitCode(), 0);

        const qsizetype iLength = 64 * 1024 + Old.size() - 1; // the text without its last line feed
        QVERIFY2(Report.contains("save=false modified=true errors=1"), Report.constData());
        QVERIFY2(Report.contains(QByteArray("saveas=true modified=false name=") + QFile::encodeName(Other)),
                 Report.constData());
        QFile Old2(Target);
        QVERIFY(Old2.open(QIODevice::ReadOnly));
        QCOMPARE(Old2.readAll(), Old);
        QFile Saved(Other);
        QVERIFY(Saved.open(QIODevice::ReadOnly));
        const QByteArray SavedBytes = Saved.readAll();
        QVERIFY2(SavedBytes.startsWith(QByteArray(64 * 1024, 'x') + "precision"), "Save As did not write the document");
        QVERIFY2(SavedBytes.size() >= iLength, qPrintable(QString::number(SavedBytes.size())));
        QCOMPARE(QDir(Folder.path()).entryList(QDir::Files | QDir::Hidden | QDir::System),
                 (QStringList{QStringLiteral("saved as.fsh"), QStringLiteral("shader.fsh")}));
    }
};

QTEST_GUILESS_MAIN(TestFaultsSave)
#include "tst_faults_save.moc"
