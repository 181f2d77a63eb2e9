// The disk watch with real files changed by the test itself and by other processes: appends,
// rename-overs, deletions and touches, against the editor's own recorded saves. Where a test must
// show that nothing was reported, it changes a second watched file afterwards and waits for that
// report: the file system reports in order, so anything about the first file would have come too.

#include <QDir>
#include <QFile>
#include <QProcess>
#include <QSignalSpy>
#include <QTemporaryDir>
#include <QTest>

#include <sys/stat.h>

#include "editor/diskwatch.h"
#include "testfiles.h"

namespace
{
bool Append(const QString& Path, const QByteArray& Bytes)
{
    QFile File(Path);
    return File.open(QIODevice::Append) && File.write(Bytes) == Bytes.size();
}

// Another program saving the way most editors do: a new file beside the old one, renamed over it.
bool RenameOverByAnotherProgram(const QString& Path, const QByteArray& Bytes)
{
    QProcess Shell;
    Shell.start(QStringLiteral("/bin/sh"),
                {QStringLiteral("-c"), QStringLiteral("printf '%s' \"$2\" > \"$1.tmp\" && mv -f \"$1.tmp\" \"$1\""),
                 QStringLiteral("sh"), Path, QString::fromUtf8(Bytes)});
    return Shell.waitForFinished(10000) && Shell.exitStatus() == QProcess::NormalExit && Shell.exitCode() == 0;
}
} // namespace

class TestDiskWatch : public QObject
{
    Q_OBJECT

private:
    QTemporaryDir* m_pDir = nullptr;
    CDiskWatch* m_pWatch = nullptr;
    QString m_Sentinel;

    QString Make(const QString& Name, const QByteArray& Bytes, bool bWatch = true)
    {
        const QString Path = m_pDir->filePath(Name);
        if (!TestFiles::WriteBytes(Path, Bytes))
            qWarning("cannot write %s", qPrintable(Path));
        if (bWatch)
            m_pWatch->Watch(Path, Bytes);
        return Path;
    }
    // Changes the sentinel file and waits until its change is reported; every notification about
    // the files changed before it has been handled then.
    bool Settle()
    {
        QSignalSpy Changed(m_pWatch, &CDiskWatch::FileChanged);
        if (!Append(m_Sentinel, "+"))
            return false;
        for (int i = 0; i < 50; ++i)
        {
            for (const QList<QVariant>& Signal : Changed)
                if (Signal.at(0).toString() == m_Sentinel)
                {
                    m_pWatch->Acknowledge(m_Sentinel, TestFiles::ReadBytes(m_Sentinel));
                    return true;
                }
            Changed.wait(200);
        }
        return false;
    }
    static QStringList Paths(const QSignalSpy& Spy)
    {
        QStringList List;
        for (const QList<QVariant>& Signal : Spy)
            List << Signal.at(0).toString();
        return List;
    }

private slots:
    void init()
    {
        m_pDir = new QTemporaryDir;
        QVERIFY(m_pDir->isValid());
        m_pWatch = new CDiskWatch;
        m_pWatch->SetDelay(20);
        m_Sentinel = Make(QStringLiteral("sentinel.txt"), "s");
    }
    void cleanup()
    {
        delete m_pWatch;
        delete m_pDir;
    }

    void externalChangesAreReportedOnce_data()
    {
        QTest::addColumn<QString>("how");
        QTest::newRow("append") << "append";
        QTest::newRow("rename over") << "rename";
        QTest::newRow("burst of appends") << "burst";
    }
    void externalChangesAreReportedOnce()
    {
        QFETCH(QString, how);
        const QString Path = Make(QStringLiteral("shader.frag"), "void main() {}\n");
        QSignalSpy Changed(m_pWatch, &CDiskWatch::FileChanged);
        if (how == QLatin1String("append"))
            QVERIFY(Append(Path, "// more\n"));
        else if (how == QLatin1String("rename"))
            QVERIFY(RenameOverByAnotherProgram(Path, "// replaced\n"));
        else
            for (int i = 0; i < 20; ++i)
                QVERIFY(Append(Path, QByteArray::number(i)));
        QTRY_COMPARE(Paths(Changed), QStringList{Path});
        QCOMPARE(m_pWatch->Check(Path), CDiskWatch::eChanged);

        // Later notifications about the folder do not report the same state again ...
        QVERIFY(Settle());
        QCOMPARE(Paths(Changed).count(Path), 1);
        // ... but a further change does, also after a rename-over dropped the file's own watch.
        QVERIFY(RenameOverByAnotherProgram(Path, "// again\n"));
        QTRY_COMPARE(Paths(Changed).count(Path), 2);
    }

    void ownSavesReportNothing()
    {
        // A save recorded right after it happens, in place or by renaming a new file over it.
        const QString Path = Make(QStringLiteral("mine.vsh"), "one\n");
        QSignalSpy Changed(m_pWatch, &CDiskWatch::FileChanged);
        QSignalSpy Deleted(m_pWatch, &CDiskWatch::FileDeleted);
        QVERIFY(TestFiles::WriteBytes(Path, "two\n"));
        m_pWatch->Acknowledge(Path, "two\n");
        const QString Temporary = Path + QStringLiteral(".save");
        QVERIFY(TestFiles::WriteBytes(Temporary, "three\n"));
        QVERIFY(::rename(QFile::encodeName(Temporary).constData(), QFile::encodeName(Path).constData()) == 0);
        m_pWatch->Acknowledge(Path, "three\n");
        QVERIFY(Settle());
        QVERIFY(!Paths(Changed).contains(Path));
        QVERIFY(Deleted.isEmpty());
        QCOMPARE(m_pWatch->Check(Path), CDiskWatch::eUnchanged);

        // The record follows the save: another program's change after it is seen.
        QVERIFY(Append(Path, "theirs\n"));
        QTRY_VERIFY(Paths(Changed).contains(Path));
    }

    void sameBytesAreNoChange()
    {
        // Touched, or rewritten with the very same bytes: the content decides, not the time.
        const QString Path = Make(QStringLiteral("same.txt"), "same\n");
        QSignalSpy Changed(m_pWatch, &CDiskWatch::FileChanged);
        QFile File(Path);
        QVERIFY(File.open(QIODevice::ReadWrite));
        QVERIFY(File.setFileTime(QDateTime::currentDateTime().addSecs(-3600), QFileDevice::FileModificationTime));
        File.close();
        QVERIFY(RenameOverByAnotherProgram(Path, "same\n"));
        QVERIFY(Settle());
        QVERIFY(!Paths(Changed).contains(Path));
        QCOMPARE(m_pWatch->Check(Path), CDiskWatch::eUnchanged);
    }

    void deletionAndReturn()
    {
        const QString Path = Make(QStringLiteral("gone.frag"), "kept\n");
        QSignalSpy Deleted(m_pWatch, &CDiskWatch::FileDeleted);
        QSignalSpy Restored(m_pWatch, &CDiskWatch::FileRestored);
        QSignalSpy Changed(m_pWatch, &CDiskWatch::FileChanged);
        QVERIFY(QFile::remove(Path));
        QTRY_COMPARE(Paths(Deleted), QStringList{Path});
        QCOMPARE(m_pWatch->Check(Path), CDiskWatch::eDeleted);
        QVERIFY(Settle());
        QCOMPARE(Deleted.size(), 1);

        // Put back as it was (a version-control checkout): restored, not changed.
        QVERIFY(TestFiles::WriteBytes(Path, "kept\n"));
        QTRY_COMPARE(Paths(Restored), QStringList{Path});
        QVERIFY(!Paths(Changed).contains(Path));
        // Deleted again and back with other bytes: changed.
        QVERIFY(QFile::remove(Path));
        QTRY_COMPARE(Deleted.size(), 2);
        QVERIFY(TestFiles::WriteBytes(Path, "other\n"));
        QTRY_VERIFY(Paths(Changed).contains(Path));
    }

    void forgottenFilesAreNotReported()
    {
        const QString Path = Make(QStringLiteral("shared.txt"), "x\n");
        m_pWatch->Watch(Path, "x\n"); // a second holder, as two tabs on one file
        m_pWatch->Forget(Path);
        QVERIFY(m_pWatch->IsWatched(Path));
        m_pWatch->Forget(Path);
        QVERIFY(!m_pWatch->IsWatched(Path));
        QSignalSpy Changed(m_pWatch, &CDiskWatch::FileChanged);
        QVERIFY(Append(Path, "y\n"));
        QVERIFY(Settle());
        QVERIFY(!Paths(Changed).contains(Path));
        QCOMPARE(m_pWatch->Check(Path), CDiskWatch::eUnchanged); // not watched: nothing to compare
    }

    void somethingElseInItsPlaceIsAChange()
    {
        // A FIFO where the file was: reported as a change without trying to read it (which would
        // block until a writer comes).
        const QString Path = Make(QStringLiteral("pipe.frag"), "x\n");
        QVERIFY(QFile::remove(Path));
        QVERIFY(::mkfifo(QFile::encodeName(Path).constData(), 0600) == 0);
        QCOMPARE(m_pWatch->Check(Path), CDiskWatch::eChanged);
    }
};

QTEST_GUILESS_MAIN(TestDiskWatch)
#include "tst_editor_diskwatch.moc"
