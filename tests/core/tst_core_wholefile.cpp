// The whole-file module over real files and processes: reads of regular files and the refusal of
// everything else, atomic writes that keep permissions, go through links and fail without harm,
// and the clean-up of save copies that killed writers left behind.

#include <QDir>
#include <QFileInfo>
#include <QTemporaryDir>
#include <QtTest>

#include <csignal>
#include <fcntl.h>
#include <sys/resource.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include "core/messagetable.h"
#include "core/wholefile.h"

namespace
{
bool WriteRaw(const QString& Path, const QByteArray& Bytes)
{
    QFile File(Path);
    return File.open(QIODevice::WriteOnly) && File.write(Bytes) == Bytes.size();
}

QByteArray ReadRaw(const QString& Path)
{
    QFile File(Path);
    return File.open(QIODevice::ReadOnly) ? File.readAll() : QByteArray("<unreadable>");
}

// Every name in a folder, hidden ones included: a failed write must leave no temporary file.
QStringList Entries(const QString& Folder)
{
    return QDir(Folder).entryList(QDir::AllEntries | QDir::Hidden | QDir::System | QDir::NoDotAndDotDot, QDir::Name);
}

mode_t ModeOf(const QString& Path)
{
    struct stat Info;
    return ::stat(QFile::encodeName(Path).constData(), &Info) == 0 ? Info.st_mode & 07777 : mode_t(-1);
}

// A process id that belonged to a process that has ended and been reaped.
pid_t DeadPid()
{
    const pid_t Pid = ::fork();
    if (Pid == 0)
        ::_exit(0);
    ::waitpid(Pid, nullptr, 0);
    return Pid;
}
} // namespace

class TestCoreWholeFile : public QObject
{
    Q_OBJECT

private slots:
    void initTestCase() { MessageTextS(0); } // the table is built before any fork

    void readsWhatWasWritten_data()
    {
        QTest::addColumn<QByteArray>("Content");
        QTest::newRow("empty") << QByteArray();
        QTest::newRow("text") << QByteArray("void main()\n{\n}\n");
        QTest::newRow("zero bytes and high bytes") << QByteArray("a\0b\0\xff", 5);
        QTest::newRow("larger than one read") << QByteArray(3 * 1024 * 1024 + 7, 'x');
    }
    void readsWhatWasWritten()
    {
        QFETCH(QByteArray, Content);
        QTemporaryDir Dir;
        const QString Path = Dir.filePath(QStringLiteral("file.bin"));
        QString Error;
        QVERIFY2(WriteFileAtomically(Path, Content, Error), qPrintable(Error));
        QByteArray Read("stale");
        QVERIFY2(ReadFileBytes(Path, Read, Error), qPrintable(Error));
        QCOMPARE(Read, Content);

        uint8_t* pBuffer = nullptr;
        uint32_t uiSize = 0;
        CORVTString Message;
        QVERIFY(ReadWholeFile(CORVTString(QFile::encodeName(Path).constData()), pBuffer, uiSize, Message));
        QCOMPARE(QByteArray(reinterpret_cast<const char*>(pBuffer), int(uiSize)), Content);
        QCOMPARE(pBuffer[uiSize], uint8_t(0));
        delete[] pBuffer;
        QCOMPARE(Entries(Dir.path()), QStringList{QStringLiteral("file.bin")});
    }

    // Only regular files are read: a FIFO with no writer would block a plain read for good.
    void readRefusesWhatIsNotARegularFile_data()
    {
        QTest::addColumn<QString>("Kind");
        QTest::addColumn<QString>("Reason");
        QTest::newRow("FIFO") << "fifo"
                              << "Is a named pipe (FIFO), not a regular file";
        QTest::newRow("device") << "device"
                                << "Is a device, not a regular file";
        QTest::newRow("folder") << "folder"
                                << "Is a directory";
        QTest::newRow("missing") << "missing"
                                 << "No such file or directory";
    }
    void readRefusesWhatIsNotARegularFile()
    {
        QFETCH(QString, Kind);
        QFETCH(QString, Reason);
        QTemporaryDir Dir;
        QString Path = Dir.filePath(Kind);
        if (Kind == QLatin1String("fifo"))
            QCOMPARE(::mkfifo(QFile::encodeName(Path).constData(), 0600), 0);
        else if (Kind == QLatin1String("device"))
            Path = QStringLiteral("/dev/zero");
        else if (Kind == QLatin1String("folder"))
            QVERIFY(QDir().mkdir(Path));

        QByteArray Bytes("stale");
        QString Error;
        QVERIFY(!ReadFileBytes(Path, Bytes, Error));
        QVERIFY(Bytes.isEmpty());
        QCOMPARE(Error, QStringLiteral("Failed to open file: %1\nReason: %2").arg(Path, Reason));
    }

    void writeKeepsPermissionsAndCreatesNewFiles()
    {
        QTemporaryDir Dir;
        const QString Path = Dir.filePath(QStringLiteral("shader.fsh"));
        QVERIFY(WriteRaw(Path, "old content that is longer than the new one\n"));
        QCOMPARE(::chmod(QFile::encodeName(Path).constData(), 0640), 0);
        QString Error;
        QVERIFY2(WriteFileAtomically(Path, "new\n", Error), qPrintable(Error));
        QCOMPARE(ReadRaw(Path), QByteArray("new\n"));
        QCOMPARE(ModeOf(Path), mode_t(0640));

        // A new file gets 0666 less the umask.
        const mode_t Mask = ::umask(022);
        const QString Fresh = Dir.filePath(QStringLiteral("fresh.txt"));
        QVERIFY(WriteFileAtomically(Fresh, QByteArray(), Error));
        ::umask(Mask);
        QCOMPARE(ModeOf(Fresh), mode_t(0644));
        QCOMPARE(Entries(Dir.path()), (QStringList{QStringLiteral("fresh.txt"), QStringLiteral("shader.fsh")}));
    }

    // A link is saved through: its target changes, the link stays a link; also across folders,
    // through a chain of links and for a link whose target does not exist yet.
    void writeGoesThroughLinks_data()
    {
        QTest::addColumn<QString>("LinkValue"); // relative to the link's folder
        QTest::addColumn<QString>("TargetName");
        QTest::addColumn<bool>("TargetExists");
        QTest::newRow("relative link") << "real.vsh"
                                       << "real.vsh" << true;
        QTest::newRow("link into another folder") << "other/real.vsh"
                                                  << "other/real.vsh" << true;
        QTest::newRow("chain of links") << "second.vsh"
                                        << "real.vsh" << true;
        QTest::newRow("dangling link") << "other/new.vsh"
                                       << "other/new.vsh" << false;
    }
    void writeGoesThroughLinks()
    {
        QFETCH(QString, LinkValue);
        QFETCH(QString, TargetName);
        QFETCH(bool, TargetExists);
        QTemporaryDir Dir;
        QVERIFY(QDir(Dir.path()).mkdir(QStringLiteral("other")));
        const QString Target = Dir.filePath(TargetName);
        if (TargetExists)
        {
            QVERIFY(WriteRaw(Target, "old"));
            QCOMPARE(::chmod(QFile::encodeName(Target).constData(), 0600), 0);
        }
        if (LinkValue == QLatin1String("second.vsh"))
            QCOMPARE(::symlink("real.vsh", QFile::encodeName(Dir.filePath(QStringLiteral("second.vsh"))).constData()),
                     0);
        const QString Link = Dir.filePath(QStringLiteral("link.vsh"));
        QCOMPARE(::symlink(QFile::encodeName(LinkValue).constData(), QFile::encodeName(Link).constData()), 0);

        QString Error;
        QVERIFY2(WriteFileAtomically(Link, "new", Error), qPrintable(Error));
        QVERIFY(QFileInfo(Link).isSymLink());
        QCOMPARE(ReadRaw(Target), QByteArray("new"));
        if (TargetExists)
            QCOMPARE(ModeOf(Target), mode_t(0600));
        for (const QString& Name : Entries(Dir.path()) + Entries(Dir.filePath(QStringLiteral("other"))))
            QVERIFY2(!Name.contains(QLatin1String(".save-")), qPrintable(Name));
    }

    // The temporary file cannot be made: the old file stays, the message names the file and why.
    void failedWriteLeavesEverythingAsItWas_data()
    {
        QTest::addColumn<QString>("Name");
        QTest::addColumn<QString>("Reason");
        QTest::newRow("folder is a regular file") << "plain.txt/inner.txt"
                                                  << "Not a directory";
        QTest::newRow("missing folder") << "nowhere/inner.txt"
                                        << "No such file or directory";
        QTest::newRow("target is a folder") << "folder"
                                            << "Is a directory";
        QTest::newRow("link into a regular file") << "link.txt"
                                                  << "Not a directory";
    }
    void failedWriteLeavesEverythingAsItWas()
    {
        QFETCH(QString, Name);
        QFETCH(QString, Reason);
        QTemporaryDir Dir;
        QVERIFY(QDir(Dir.path()).mkdir(QStringLiteral("folder")));
        QVERIFY(WriteRaw(Dir.filePath(QStringLiteral("plain.txt")), "keep"));
        QCOMPARE(::symlink("plain.txt/inner.txt", QFile::encodeName(Dir.filePath(QStringLiteral("link.txt")))), 0);
        const QStringList Before = Entries(Dir.path());
        const QString Path = Dir.filePath(Name);
        QString Error;
        QVERIFY(!WriteFileAtomically(Path, "data", Error));
        QCOMPARE(Error, QStringLiteral("Failed to save file: %1\nReason: %2").arg(Path, Reason));
        QCOMPARE(ReadRaw(Dir.filePath(QStringLiteral("plain.txt"))), QByteArray("keep"));
        QCOMPARE(Entries(Dir.path()), Before);
        QVERIFY(QFileInfo(Dir.filePath(QStringLiteral("link.txt"))).isSymLink());
    }

    // A full disk, played by a child with a file-size limit: the write fails part-way, the old
    // file is byte for byte as it was and its temporary copy is gone.
    void diskFullWriteLeavesTheOldFile()
    {
        QTemporaryDir Dir;
        const QString Path = Dir.filePath(QStringLiteral("doc.fsh"));
        const QByteArray Old("the old content stays\n");
        QVERIFY(WriteRaw(Path, Old));

        int aPipe[2];
        QCOMPARE(::pipe(aPipe), 0);
        const pid_t Pid = ::fork();
        QVERIFY(Pid >= 0);
        if (Pid == 0)
        {
            ::close(aPipe[0]);
            ::signal(SIGXFSZ, SIG_IGN);
            const rlimit Limit = {1024, 1024};
            ::setrlimit(RLIMIT_FSIZE, &Limit);
            QString Error;
            const bool bOk = WriteFileAtomically(Path, QByteArray(64 * 1024, 'x'), Error);
            const QByteArray Message = Error.toUtf8();
            if (::write(aPipe[1], Message.constData(), size_t(Message.size())) < 0)
                ::_exit(3);
            ::_exit(bOk ? 0 : 1);
        }
        ::close(aPipe[1]);
        QByteArray Message;
        char aBuffer[512];
        for (ssize_t n; (n = ::read(aPipe[0], aBuffer, sizeof(aBuffer))) > 0;)
            Message.append(aBuffer, int(n));
        ::close(aPipe[0]);
        int iStatus = 0;
        QCOMPARE(::waitpid(Pid, &iStatus, 0), Pid);
        QVERIFY(WIFEXITED(iStatus));
        QCOMPARE(WEXITSTATUS(iStatus), 1);
        QCOMPARE(QString::fromUtf8(Message), QStringLiteral("Error while writing file:") + Path);
        QCOMPARE(ReadRaw(Path), Old);
        QCOMPARE(Entries(Dir.path()), QStringList{QStringLiteral("doc.fsh")});
    }

    // Copies of writers that are gone go; a copy of a live writer, foreign names and anything that
    // is not a plain file of ours stay.
    void staleSaveCopiesAreRemoved()
    {
        QTemporaryDir Dir;
        QVERIFY(QDir(Dir.path()).mkdir(QStringLiteral("real")));
        const QString Document = Dir.filePath(QStringLiteral("doc.fsh"));
        QVERIFY(WriteRaw(Document, "document"));
        const QByteArray Dead = QByteArray::number(DeadPid());
        const QByteArray Live = QByteArray::number(qint64(::getpid()));
        const QByteArray Parent = QByteArray::number(qint64(::getppid()));

        const QStringList Stale{".doc.fsh.save-" + Dead + "-Ab3dE9"};
        const QStringList Kept{".doc.fsh.save-" + Live + "-Ab3dE9",   // this process is saving
                               ".doc.fsh.save-" + Parent + "-Zz0000", // another live process
                               ".doc.fsh.save-" + Dead + "-short",    // not our pattern
                               ".doc.fsh.save-Ab3dE9",                // no process id
                               ".other.fsh.save-" + Dead + "-Ab3dE9", // another document's
                               "doc.fsh.save-" + Dead + "-Ab3dE9"};   // not hidden
        for (const QString& Name : Stale + Kept)
            QVERIFY(WriteRaw(Dir.filePath(Name), "copy"));
        // A folder with a matching name is not a copy of ours.
        const QString Folder = QStringLiteral(".doc.fsh.save-") + Dead + QStringLiteral("-Folder");
        QVERIFY(QDir(Dir.path()).mkdir(Folder));

        // A link's copies lie beside its target.
        const QString Link = Dir.filePath(QStringLiteral("link.vsh"));
        QVERIFY(WriteRaw(Dir.filePath(QStringLiteral("real/target.vsh")), "target"));
        QCOMPARE(::symlink("real/target.vsh", QFile::encodeName(Link).constData()), 0);
        const QString TargetCopy = QStringLiteral("real/.target.vsh.save-") + Dead + QStringLiteral("-q1W2e3");
        QVERIFY(WriteRaw(Dir.filePath(TargetCopy), "copy"));

        QCOMPARE(RemoveStaleSaveCopies(Document), Stale.size());
        QCOMPARE(RemoveStaleSaveCopies(Link), 1);
        for (const QString& Name : Stale)
            QVERIFY2(!QFileInfo::exists(Dir.filePath(Name)), qPrintable(Name));
        for (const QString& Name : Kept)
            QVERIFY2(QFileInfo::exists(Dir.filePath(Name)), qPrintable(Name));
        QVERIFY(QFileInfo(Dir.filePath(Folder)).isDir());
        QVERIFY(!QFileInfo::exists(Dir.filePath(TargetCopy)));
        QCOMPARE(ReadRaw(Document), QByteArray("document"));
        QCOMPARE(ReadRaw(Link), QByteArray("target"));
    }
};

QTEST_GUILESS_MAIN(TestCoreWholeFile)
#include "tst_core_wholefile.moc"
