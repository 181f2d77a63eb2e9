// The recovery store without a window: the file format of a copy, the private folder, and which
// copies count as left behind. Sessions of editors that still run are never offered; a second store
// in this process stands in for another editor, as its lock is taken through a file of its own.

#include "shell/recoverystore.h"

#include "testfiles.h"

#include <QDir>
#include <QFile>
#include <QTemporaryDir>
#include <QTest>

#include <sys/stat.h>

namespace
{

// Type and cursor get fixed values other than zero, so a field lost on the way to the file would
// show up in the comparison. Session stays unset: a claiming store fills it in.
SRecoveredDocument Document(const QString& Id, const QString& Path, const QByteArray& Contents)
{
    SRecoveredDocument Doc;
    Doc.Id = Id;
    Doc.Path = Path;
    Doc.Title = Path.isEmpty() ? QStringLiteral("New File (1)") : QFileInfo(Path).fileName();
    Doc.uiType = 4;
    Doc.iCursor = 7;
    Doc.Written = QDateTime::currentDateTime();
    Doc.Contents = Contents;
    return Doc;
}

// Uses lstat, so a link is judged itself and not its target. The mask drops the file type and
// keeps the permission bits: 040700 becomes 0700. A failure gives 0, which cannot pass for the
// 0700 that the tests expect.
mode_t Mode(const QString& Path)
{
    struct stat Info = {};
    return ::lstat(QFile::encodeName(Path).constData(), &Info) == 0 ? (Info.st_mode & 07777) : 0;
}

} // namespace

// Each case works on stores in a temporary folder of its own, except for the one about the default
// folder, which changes the environment and puts it back.
class TestRecoveryStore : public QObject
{
    Q_OBJECT

private slots:
    void copyReadsBackAsWritten_data()
    {
        QTest::addColumn<QString>("path");
        QTest::addColumn<QByteArray>("contents");
        QTest::newRow("named") << QStringLiteral("/home/u/shaders/a b.frag") << QByteArray("void main() {}\n");
        QTest::newRow("untitled") << QString() << QByteArray("precision mediump float;\n");
        // A size of zero is a valid document and must not be confused with an empty file, which is
        // refused below.
        QTest::newRow("empty document") << QStringLiteral("/x/empty.vsh") << QByteArray();
        // The length is given because QByteArray would otherwise stop at the NUL, after 4 bytes.
        // The 9 covers the 8 bytes written out plus the closing NUL of the literal, so the
        // contents also end in a NUL.
        QTest::newRow("CR LF, NUL and Latin-1 bytes") << QStringLiteral("/x/y.oef") << QByteArray("a\r\nb\0c\xe9\n", 9);
        // The header takes one line, so a line break in the path has to be stored escaped. The
        // text itself looks like a header, which must not mislead the reader.
        QTest::newRow("line breaks and quotes in the path")
            << QStringLiteral("/x/we\"ird\nname.fsh") << QByteArray("{\"not\": \"a header\"}\n");
    }
    void copyReadsBackAsWritten()
    {
        QFETCH(QString, path);
        QFETCH(QByteArray, contents);
        const SRecoveredDocument Written = Document(QStringLiteral("doc-1"), path, contents);
        SRecoveredDocument Read;
        QVERIFY(CRecoveryStore::Parse(CRecoveryStore::Serialize(Written), Read));
        QCOMPARE(Read.Path, Written.Path);
        QCOMPARE(Read.Title, Written.Title);
        QCOMPARE(Read.uiType, Written.uiType);
        QCOMPARE(Read.iCursor, Written.iCursor);
        QCOMPARE(Read.Contents, Written.Contents);
        // Compared as milliseconds since the epoch, so the moment has to match to the millisecond
        // while its time zone form may differ.
        QCOMPARE(Read.Written.toMSecsSinceEpoch(), Written.Written.toMSecsSinceEpoch());
    }

    void damagedCopiesAreRefused_data()
    {
        // A valid copy of 5 bytes of text, from which the rows below derive damaged ones by
        // cutting or adding bytes.
        const QByteArray Good =
            CRecoveryStore::Serialize(Document(QStringLiteral("d"), QStringLiteral("/a.frag"), "12345"));
        QTest::addColumn<QByteArray>("bytes");
        QTest::newRow("empty file") << QByteArray();
        QTest::newRow("another file's format") << QByteArray("void main() {}\n");
        // Leaves 3 of the 5 bytes that the header announces.
        QTest::newRow("cut short in the text") << Good.chopped(2);
        // Makes 6 bytes of text where the header says 5. The size has to match exactly, so extra
        // bytes are refused just like missing ones.
        QTest::newRow("longer than it says") << Good + "6";
        // Keeps the first line, its line break and 9 bytes of the header, so the JSON breaks off
        // in the middle.
        QTest::newRow("cut short in the header") << Good.left(Good.indexOf('\n') + 10);
        // The key and the value lack quotes, so this is no valid JSON although the first line is
        // right.
        QTest::newRow("header not JSON") << QByteArray("ORVRecovery 1\n{path: x}\nabc");
        // The size of 0 fits the missing text, which leaves the type as the one thing wrong.
        QTest::newRow("negative type") << QByteArray("ORVRecovery 1\n{\"size\":0,\"type\":-1}\n");
    }
    void damagedCopiesAreRefused()
    {
        QFETCH(QByteArray, bytes);
        SRecoveredDocument Read;
        QVERIFY(!CRecoveryStore::Parse(bytes, Read));
    }

    void folderFollowsTheStateHome()
    {
        const QByteArray Saved = qgetenv("XDG_STATE_HOME");
        // The folder need not exist, as just the returned name is compared.
        qputenv("XDG_STATE_HOME", "/state/home");
        QCOMPARE(CRecoveryStore::DefaultFolder(), QStringLiteral("/state/home/Quennel/ORVShaderEditor/recovery"));
        // A relative value is not a place to keep anything (the XDG rules ignore it).
        qputenv("XDG_STATE_HOME", "relative/state");
        QCOMPARE(CRecoveryStore::DefaultFolder(),
                 QDir::homePath() + QStringLiteral("/.local/state/Quennel/ORVShaderEditor/recovery"));
        qunsetenv("XDG_STATE_HOME");
        QCOMPARE(CRecoveryStore::DefaultFolder(),
                 QDir::homePath() + QStringLiteral("/.local/state/Quennel/ORVShaderEditor/recovery"));
        // qgetenv gives a null array for an unset variable and an empty one for a variable set to
        // nothing. An unset variable therefore stays unset.
        if (!Saved.isNull())
            qputenv("XDG_STATE_HOME", Saved);
    }

    void folderIsPrivate()
    {
        QTemporaryDir Root;
        // The parent folders do not exist yet either, so Open() has to create the whole path.
        const QString Folder = Root.filePath(QStringLiteral("state/Quennel/recovery"));
        {
            CRecoveryStore Store(Folder);
            QString Error;
            QVERIFY2(Store.Open(Error), qPrintable(Error));
            QCOMPARE(Mode(Folder), mode_t(0700));
            // The session folder lies inside the private folder, so the mode of the outer one also
            // guards the copies in it.
            QVERIFY(Store.SessionFolder().startsWith(Folder + QStringLiteral("/session-")));
        }
        // A folder of the user's own that others could enter is narrowed.
        QVERIFY(QFile::setPermissions(Folder, QFileDevice::ReadOwner | QFileDevice::WriteOwner | QFileDevice::ExeOwner |
                                                  QFileDevice::ReadOther | QFileDevice::ExeOther));
        // The mode is now 0705: everything for the owner, reading and entering for others. Open()
        // has to bring it back to 0700 instead of accepting the folder as it is.
        CRecoveryStore Again(Folder);
        QString Error;
        QVERIFY2(Again.Open(Error), qPrintable(Error));
        QCOMPARE(Mode(Folder), mode_t(0700));
    }

    void folderThatIsNoFolderIsRefused_data()
    {
        QTest::addColumn<bool>("link");
        QTest::newRow("a regular file") << false;
        QTest::newRow("a link to a folder") << true;
    }
    // A link is refused even though its target is a usable folder, because copies would otherwise
    // end up wherever the link leads.
    void folderThatIsNoFolderIsRefused()
    {
        QFETCH(bool, link);
        QTemporaryDir Root;
        const QString Folder = Root.filePath(QStringLiteral("recovery"));
        if (link)
        {
            QVERIFY(QDir().mkpath(Root.filePath(QStringLiteral("elsewhere"))));
            QVERIFY(QFile::link(Root.filePath(QStringLiteral("elsewhere")), Folder));
        }
        else
        {
            QVERIFY(TestFiles::WriteBytes(Folder, "not a folder"));
        }
        CRecoveryStore Store(Folder);
        QString Error;
        QVERIFY(!Store.Open(Error));
        // The message has to name the folder, so that the user can tell which one to look at.
        QVERIFY2(Error.contains(Folder), qPrintable(Error));
        QVERIFY(!Store.IsOpen());
        // After a failed Open() the store has no session, and Write() reports failure instead of
        // creating one.
        QVERIFY(!Store.Write(Document(QStringLiteral("d"), QString(), "x"), Error));
        // Neither Open() nor Write() may have left anything behind the link.
        if (link)
            QVERIFY(QDir(Root.filePath(QStringLiteral("elsewhere"))).isEmpty());
    }

    void copiesAreWrittenReplacedAndRemoved()
    {
        QTemporaryDir Root;
        CRecoveryStore Store(Root.filePath(QStringLiteral("recovery")));
        QString Error;
        QVERIFY(Store.Open(Error));
        QVERIFY2(Store.Write(Document(QStringLiteral("doc-1"), QString(), "first"), Error), qPrintable(Error));
        // The same id again replaces the copy and does not add one, so 2 ids remain after 3
        // writes.
        QVERIFY(Store.Write(Document(QStringLiteral("doc-1"), QString(), "second"), Error));
        QVERIFY(Store.Write(Document(QStringLiteral("doc-2"), QStringLiteral("/a.frag"), "other"), Error));
        QCOMPARE(Store.Ids().size(), 2);
        SRecoveredDocument Read;
        QVERIFY(CRecoveryStore::Parse(
            TestFiles::ReadBytes(
                QDir(Store.SessionFolder()).filePath(CRecoveryStore::FileName(QStringLiteral("doc-1")))),
            Read));
        QCOMPARE(Read.Contents, QByteArray("second"));
        // Nothing but the copies and the lock: no temporary siblings of the atomic writes.
        QCOMPARE(QDir(Store.SessionFolder()).entryList(QDir::Files | QDir::Hidden).size(), 3);

        QVERIFY(Store.Remove(QStringLiteral("doc-1")));
        // Removing a copy that is already gone counts as success, so a caller need not know
        // whether one was ever written.
        QVERIFY(Store.Remove(QStringLiteral("doc-1")));
        QCOMPARE(Store.Ids(), QStringList{QStringLiteral("doc-2")});
        Store.RemoveAll();
        QVERIFY(Store.Ids().isEmpty());
    }

    void onlySessionsOfEndedEditorsAreOffered()
    {
        QTemporaryDir Root;
        const QString Folder = Root.filePath(QStringLiteral("recovery"));
        QString Error;
        // Held by a pointer so that the test can end this store at a chosen moment while the
        // others stay open.
        auto pEnded = std::make_unique<CRecoveryStore>(Folder);
        QVERIFY(pEnded->Open(Error));
        QVERIFY(pEnded->Write(Document(QStringLiteral("doc-1"), QString(), "untitled text"), Error));
        QVERIFY(pEnded->Write(Document(QStringLiteral("doc-2"), QStringLiteral("/a.frag"), "named text"), Error));
        const QString EndedSession = pEnded->SessionFolder();

        CRecoveryStore Live(Folder);
        QVERIFY(Live.Open(Error));
        // Uses the id "doc-1" a second time. Ids need to be unique within a session only, as each
        // session has its own folder.
        QVERIFY(Live.Write(Document(QStringLiteral("doc-1"), QString(), "live"), Error));

        CRecoveryStore Starting(Folder);
        QVERIFY(Starting.Open(Error));
        // Both others still run.
        QVERIFY(Starting.ClaimOrphans().isEmpty());

        // The first one ends without cleaning up (its lock goes, as with a kill).
        pEnded.reset();
        // The folder outlives its store because it still holds copies. With none left it would be
        // removed, as emptySessionsDoNotLinger shows.
        QVERIFY(QFileInfo(EndedSession).isDir());
        QList<SRecoveredDocument> Offered = Starting.ClaimOrphans();
        QCOMPARE(Offered.size(), 2);
        QStringList Texts;
        for (const SRecoveredDocument& Doc : Offered)
        {
            Texts << QString::fromUtf8(Doc.Contents);
            QCOMPARE(Doc.Session, EndedSession);
        }
        // Sorted because the test does not rely on the order in which the copies are offered.
        Texts.sort();
        QCOMPARE(Texts, (QStringList{QStringLiteral("named text"), QStringLiteral("untitled text")}));

        // Claimed: a third start now does not offer them as well.
        CRecoveryStore Third(Folder);
        QVERIFY(Third.Open(Error));
        QVERIFY(Third.ClaimOrphans().isEmpty());
        // Postponed: offered again.
        Starting.ReleaseOrphans();
        // The release gives up the claim and leaves the files alone, so both copies can be claimed
        // again by another store.
        QCOMPARE(Third.ClaimOrphans().size(), 2);
        Third.DiscardOrphans();
        // Discarding removes the session folder along with its copies, so later starts have
        // nothing to look through.
        QVERIFY(!QFileInfo::exists(EndedSession));
        QVERIFY(Third.ClaimOrphans().isEmpty());
        // The live editor's copy was never touched.
        QCOMPARE(Live.Ids(), QStringList{QStringLiteral("doc-1")});
    }

    void unreadableCopiesAreSkippedAndKept()
    {
        QTemporaryDir Root;
        const QString Folder = Root.filePath(QStringLiteral("recovery"));
        QString Error;
        QString Session;
        {
            CRecoveryStore Ended(Folder);
            QVERIFY(Ended.Open(Error));
            QVERIFY(Ended.Write(Document(QStringLiteral("doc-1"), QString(), "good"), Error));
            Session = Ended.SessionFolder();
        }
        const QString Damaged = QDir(Session).filePath(CRecoveryStore::FileName(QStringLiteral("doc-2")));
        // The header promises 99 bytes and 5 follow. The file is put into the session after its
        // store has ended, next to a good copy.
        QVERIFY(TestFiles::WriteBytes(Damaged, "ORVRecovery 1\n{\"size\":99,\"type\":1}\nshort"));

        CRecoveryStore Starting(Folder);
        QVERIFY(Starting.Open(Error));
        const QList<SRecoveredDocument> Offered = Starting.ClaimOrphans();
        QCOMPARE(Offered.size(), 1);
        QCOMPARE(Offered.first().Contents, QByteArray("good"));
        // Releasing follows a claim that skipped the damaged file. The file has to survive that,
        // since its text may still be of use to someone.
        Starting.ReleaseOrphans();
        QVERIFY(QFileInfo::exists(Damaged));
    }

    void emptySessionsDoNotLinger()
    {
        QTemporaryDir Root;
        const QString Folder = Root.filePath(QStringLiteral("recovery"));
        QString Error;
        QString Clean;
        {
            CRecoveryStore Store(Folder);
            QVERIFY(Store.Open(Error));
            Clean = Store.SessionFolder();
            QVERIFY(Store.Write(Document(QStringLiteral("doc-1"), QString(), "saved later"), Error));
            // The last copy is taken away before the store closes, as after a save. Closing then
            // removes the session folder with its lock.
            QVERIFY(Store.Remove(QStringLiteral("doc-1")));
        }
        QVERIFY(!QFileInfo::exists(Clean));

        // A session that died before its first copy (only its lock file) is cleared away.
        const QString Bare = QDir(Folder).filePath(QStringLiteral("session-1-abcdef"));
        QVERIFY(QDir().mkpath(Bare));
        QVERIFY(TestFiles::WriteBytes(QDir(Bare).filePath(QStringLiteral("lock")), QByteArray()));
        CRecoveryStore Starting(Folder);
        QVERIFY(Starting.Open(Error));
        // There is nothing to offer, and by the end of this call the folder itself has to be gone.
        QVERIFY(Starting.ClaimOrphans().isEmpty());
        QVERIFY(!QFileInfo::exists(Bare));
    }
};

// A core application is enough here, as the store is used without any window.
QTEST_GUILESS_MAIN(TestRecoveryStore)
#include "tst_recoverystore.moc"
