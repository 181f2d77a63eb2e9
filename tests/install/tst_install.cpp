// Installation into a temporary prefix, as a user or a package build does it: the layout of the
// prefix, the installed command-line checker and editor compiling with the installed compilers,
// the Help entry opening the installed manual, and the .deb that CPack makes of the same rules.
// Everything runs the installed programs as separate processes; nothing here links the editor.

#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QFileInfo>
#include <QImage>
#include <QProcess>
#include <QProcessEnvironment>
#include <QRegularExpression>
#include <QStandardPaths>
#include <QTemporaryDir>
#include <QTest>
#include <QUrl>

#include <functional>

namespace
{

// Relative to the installation prefix. The name contains a space, which matters where the path
// travels as a URL; the package test puts ./usr/ in front of it.
const QString kManual = QStringLiteral("share/doc/orvshadereditor/ORVShaderEditor.User Manual.pdf");
const QStringList kCompilers = {"glslcompiler_lark1", "glslcompiler_lark2", "glslcompiler_lark3", "glslcompiler_wren"};

QString BuildDir()
{
    // The build directory is the parent of ORV_BIN_DIR. cleanPath resolves the dots, so /b/bin/..
    // becomes /b.
    return QDir::cleanPath(qEnvironmentVariable("ORV_BIN_DIR") + QStringLiteral("/.."));
}

QString Fixture(const QString& Name)
{
    return QDir(qEnvironmentVariable("ORV_INSTALL_FIXTURES")).filePath(Name);
}

struct SRun
{
    // Only meaningful when bFinished is true; after a failed start, a crash or a timeout the exit
    // code says nothing about the program's verdict.
    int iExitCode = -1;
    bool bFinished = false;
    QString Output;
};

// Runs a program to its end (bounded), with both channels in one text.
SRun Run(const QString& Program, const QStringList& Arguments, int iTimeoutMs = 120000,
         const QProcessEnvironment& Environment = QProcessEnvironment::systemEnvironment())
{
    QProcess Process;
    Process.setProcessChannelMode(QProcess::MergedChannels);
    Process.setProcessEnvironment(Environment);
    Process.start(Program, Arguments);
    SRun Result;
    // The conditions are evaluated in order: a program that could not be started is not waited for
    // any longer, and one that crashed counts as not finished even though it has ended.
    Result.bFinished = Process.waitForStarted(10000) && Process.waitForFinished(iTimeoutMs) &&
                       Process.exitStatus() == QProcess::NormalExit;
    if (!Result.bFinished)
    {
        // A program that ran out of time is still running here. It is killed and waited for, so
        // that the QProcess is not destroyed with a live child and the output so far can still be
        // read.
        Process.kill();
        Process.waitForFinished(5000);
    }
    Result.iExitCode = Process.exitCode();
    Result.Output = QString::fromLocal8Bit(Process.readAll());
    return Result;
}

// A fresh home for a started editor, so that it reads no settings and meets no other editor.
QProcessEnvironment PrivateEnvironment(const QString& Home)
{
    // Starts from a copy of the caller's environment, so PATH and the like stay; only the
    // variables that lead to user data are replaced. The caller has to keep the Home directory
    // alive as long as the program runs.
    QProcessEnvironment Environment = QProcessEnvironment::systemEnvironment();
    for (const char* pSub : {".config", "runtime", "tmp"})
        QDir(Home).mkpath(QString::fromLatin1(pSub));
    // The XDG rules require the runtime directory to be accessible to its owner alone, and
    // programs may reject one with wider permissions.
    QFile::setPermissions(Home + QStringLiteral("/runtime"),
                          QFileDevice::ReadOwner | QFileDevice::WriteOwner | QFileDevice::ExeOwner);
    Environment.insert(QStringLiteral("HOME"), Home);
    Environment.insert(QStringLiteral("XDG_CONFIG_HOME"), Home + QStringLiteral("/.config"));
    Environment.insert(QStringLiteral("XDG_RUNTIME_DIR"), Home + QStringLiteral("/runtime"));
    Environment.insert(QStringLiteral("TMPDIR"), Home + QStringLiteral("/tmp"));
    return Environment;
}

// Runs Program and waits, bounded, until Accumulated (its merged output so far) satisfies Done.
bool WaitForOutput(QProcess& Process, QString& Accumulated, const std::function<bool(const QString&)>& Done,
                   int iTimeoutMs)
{
    QElapsedTimer Clock;
    Clock.start();
    while (Clock.elapsed() < iTimeoutMs)
    {
        // Tested before waiting, so a condition that already holds returns at once.
        if (Done(Accumulated))
            return true;
        // An ended program sends nothing new, so there is no point in using up the rest of the
        // time.
        if (Process.state() == QProcess::NotRunning)
            break;
        // Waits in slices of at most 200 ms, so that the end of the process and the time limit are
        // noticed even when it prints nothing.
        Process.waitForReadyRead(200);
        Accumulated += QString::fromLocal8Bit(Process.readAll());
    }
    // Picks up what arrived between the last read and the end of the process or the time limit,
    // then gives the condition one last chance.
    Accumulated += QString::fromLocal8Bit(Process.readAll());
    return Done(Accumulated);
}

void Stop(QProcess& Process)
{
    // May be called on a process that has already ended or was never started; it then does
    // nothing.
    if (Process.state() == QProcess::NotRunning)
        return;
    // Asks the program to quit and allows it ten seconds; only then is it killed, so the wait is
    // bounded at about fifteen seconds.
    Process.terminate();
    if (!Process.waitForFinished(10000))
    {
        Process.kill();
        Process.waitForFinished(5000);
    }
}

} // namespace

class TestInstall : public QObject
{
    Q_OBJECT

    QTemporaryDir m_Prefix;

    QString Installed(const QString& Relative) const { return QDir(m_Prefix.path()).filePath(Relative); }

private slots:
    // Runs once before all tests. They share this one prefix and only read from it; if a check
    // fails here, Qt Test runs none of them. The directory is deleted together with the test
    // object.
    void initTestCase()
    {
        QVERIFY(m_Prefix.isValid());
        // Without a configured build tree the installation cannot work. Checking first makes a
        // wrong ORV_BIN_DIR show up as the path that was derived from it.
        QVERIFY2(QFileInfo::exists(BuildDir() + QStringLiteral("/cmake_install.cmake")), qPrintable(BuildDir()));
        const SRun Install = Run(qEnvironmentVariable("ORV_CMAKE"), {QStringLiteral("--install"), BuildDir(),
                                                                     QStringLiteral("--prefix"), m_Prefix.path()});
        QVERIFY2(Install.bFinished && Install.iExitCode == 0, qPrintable(Install.Output));
    }

    void programsAndCompilersTogetherInBin_data()
    {
        QTest::addColumn<QString>("Program");
        QTest::newRow("editor") << QStringLiteral("ORVShaderEditor");
        QTest::newRow("orvcheck") << QStringLiteral("orvcheck");
        for (const QString& Compiler : kCompilers)
            QTest::newRow(qPrintable(Compiler)) << Compiler;
    }

    void programsAndCompilersTogetherInBin()
    {
        QFETCH(QString, Program);
        const QFileInfo Info(Installed(QStringLiteral("bin/") + Program));
        // Both calls follow symbolic links, so a link passes only if its target exists and is
        // executable.
        QVERIFY2(Info.isFile() && Info.isExecutable(), qPrintable(Info.filePath()));
    }

    void eachCompilerNameIsItsOwnModel_data()
    {
        QTest::addColumn<QString>("Compiler");
        QTest::addColumn<QString>("Model");
        QTest::newRow("lark1") << QStringLiteral("glslcompiler_lark1") << QStringLiteral("Lark1");
        QTest::newRow("lark2") << QStringLiteral("glslcompiler_lark2") << QStringLiteral("Lark2");
        QTest::newRow("lark3") << QStringLiteral("glslcompiler_lark3") << QStringLiteral("Lark3");
        QTest::newRow("wren") << QStringLiteral("glslcompiler_wren") << QStringLiteral("Wren");
    }

    void eachCompilerNameIsItsOwnModel()
    {
        // The aliases may be links; each has to answer as the model its name stands for.
        QFETCH(QString, Compiler);
        QFETCH(QString, Model);
        // Started without arguments, the compiler prints its banner. Only a normal end is
        // required, whatever the exit code.
        const SRun Banner = Run(Installed(QStringLiteral("bin/") + Compiler), {}, 20000);
        QVERIFY2(Banner.bFinished, qPrintable(Banner.Output));
        // The surrounding words are part of the pattern, so the model name has to match as a
        // whole: for Lark1 the text is " for Lark1 rev ".
        QVERIFY2(Banner.Output.contains(QStringLiteral(" for %1 rev ").arg(Model)), qPrintable(Banner.Output));
    }

    void desktopIntegration()
    {
        const QString Desktop = Installed(QStringLiteral("share/applications/orvshadereditor.desktop"));
        QVERIFY(QFileInfo(Desktop).isFile());
        QFile DesktopFile(Desktop);
        QVERIFY(DesktopFile.open(QIODevice::ReadOnly));
        const QString Entry = QString::fromUtf8(DesktopFile.readAll());
        // The leading newline ties the key to the start of a line, so TryExec= would not match.
        // The space at the end demands the bare program name followed by something more, such as a
        // file argument.
        QVERIFY(Entry.contains(QStringLiteral("\nExec=ORVShaderEditor ")));
        QVERIFY(Entry.contains(QStringLiteral("\nIcon=orvshadereditor\n")));

        // Every MIME type the launcher claims is defined by the installed MIME package, with its icon.
        QFile Mime(Installed(QStringLiteral("share/mime/packages/orvshadereditor.xml")));
        QVERIFY(Mime.open(QIODevice::ReadOnly));
        const QString Types = QString::fromUtf8(Mime.readAll());
        // The pattern stops after the closing quote of the attribute, so further attributes in the
        // same tag do not disturb it.
        for (const char* pSuffix : {"vsh", "fsh", "vert", "frag", "oef", "vs", "ps", "gs", "fx", "cl"})
            QVERIFY2(Types.contains(QStringLiteral("<glob pattern=\"*.%1\"").arg(QLatin1String(pSuffix))), pSuffix);
        // Captures the rest of the MimeType line. Such lists usually end in a semicolon, which is
        // why empty parts are skipped: "a/b;c/d;" gives two types.
        static const QRegularExpression MimeTypeLine(QStringLiteral("\nMimeType=([^\n]*)"));
        const QStringList Claimed = MimeTypeLine.match(Entry).captured(1).split(QLatin1Char(';'), Qt::SkipEmptyParts);
        // Without this an absent or empty MimeType line would let the loop below pass without
        // checking anything.
        QVERIFY(!Claimed.isEmpty());
        for (const QString& Type : Claimed)
        {
            QVERIFY2(Types.contains(QStringLiteral("<mime-type type=\"%1\"").arg(Type)), qPrintable(Type));
            QString Icon = Type;
            // Icon files carry the type name with a hyphen for the slash, since a slash would be
            // read as a folder: text/plain would become text-plain.
            Icon.replace(QLatin1Char('/'), QLatin1Char('-'));
            const QImage Picture(Installed(QStringLiteral("share/icons/hicolor/48x48/mimetypes/%1.png").arg(Icon)));
            // A missing or undecodable file yields a null image of size 0x0, so this one
            // comparison covers presence, format and dimensions.
            QVERIFY2(Picture.size() == QSize(48, 48), qPrintable(Icon));
        }
        const QImage Program(Installed(QStringLiteral("share/icons/hicolor/48x48/apps/orvshadereditor.png")));
        QCOMPARE(Program.size(), QSize(48, 48));

        const QString Validator = QStandardPaths::findExecutable(QStringLiteral("desktop-file-validate"));
        // The skip stands after the checks that need no tool, so those have run and can fail on
        // any machine. The function is then reported as skipped.
        if (Validator.isEmpty())
            QSKIP(
                "desktop-file-validate is not installed (package desktop-file-utils); the launcher was not validated");
        const SRun Valid = Run(Validator, {Desktop}, 20000);
        // Silence is required as well as exit code 0, so mere warnings of the validator also fail.
        QVERIFY2(Valid.bFinished && Valid.iExitCode == 0 && Valid.Output.trimmed().isEmpty(), qPrintable(Valid.Output));
    }

    void manualIsARealPdf()
    {
        QFile Manual(Installed(kManual));
        QVERIFY2(Manual.open(QIODevice::ReadOnly), qPrintable(Manual.fileName()));
        const QByteArray Bytes = Manual.readAll();
        // A PDF starts with this header and closes with the %%EOF marker; trimming allows for a
        // line break after it. Together with the size this catches an empty, cut off or
        // placeholder file without any tool.
        QVERIFY(Bytes.startsWith("%PDF-"));
        QVERIFY(Bytes.trimmed().endsWith("%%EOF"));
        QVERIFY(Bytes.size() > 10000);

        const QString Info = QStandardPaths::findExecutable(QStringLiteral("pdfinfo"));
        if (Info.isEmpty())
            QSKIP("pdfinfo is not installed (package poppler-utils); the manual's pages were not counted");
        const SRun Pages = Run(Info, {Manual.fileName()}, 20000);
        QVERIFY2(Pages.bFinished && Pages.iExitCode == 0, qPrintable(Pages.Output));
        static const QRegularExpression PageCount(QStringLiteral("Pages:\\s+(\\d+)"));
        // If the page line is missing, the capture is empty and toInt() gives 0, so that case
        // fails too.
        QVERIFY2(PageCount.match(Pages.Output).captured(1).toInt() >= 2, qPrintable(Pages.Output));
    }

    void installedCheckerCompilesWithTheInstalledCompiler_data()
    {
        QTest::addColumn<QString>("File");
        QTest::addColumn<bool>("Passes");
        QTest::addColumn<QString>("Expected");
        // The message contains the position the compiler reported, so editing undeclared.frag can
        // shift the line number expected here. The same file is opened by the editor test below.
        QTest::newRow("error") << QStringLiteral("undeclared.frag") << false
                               << QStringLiteral("ERROR: 0:6: 'brightness' : undeclared identifier");
        QTest::newRow("clean") << QStringLiteral("clean.vert") << true << QStringLiteral("Compile succeeded.");
    }

    void installedCheckerCompilesWithTheInstalledCompiler()
    {
        QFETCH(QString, File);
        QFETCH(bool, Passes);
        QFETCH(QString, Expected);
        QTemporaryDir Home;
        QVERIFY(Home.isValid());
        // Each row gets a new home, so neither the user's settings nor the previous row can
        // influence which compiler is chosen.
        const SRun Check =
            Run(Installed(QStringLiteral("bin/orvcheck")), {Fixture(File)}, 60000, PrivateEnvironment(Home.path()));
        QVERIFY2(Check.bFinished, qPrintable(Check.Output));
        // Only zero against non-zero is compared; which non-zero code a failed compile gives is
        // left open.
        QCOMPARE(Check.iExitCode == 0, Passes);
        QVERIFY2(Check.Output.contains(Expected), qPrintable(Check.Output));
    }

    void installedEditorCompilesWithItsCompilers()
    {
        // The editor's default compiler is the first model's, beside the running program: in the
        // prefix. Its window logs each compile's status-bar text when asked to.
        QTemporaryDir Home;
        QVERIFY(Home.isValid());
        QProcessEnvironment Environment = PrivateEnvironment(Home.path());
        // The offscreen platform draws into memory, so this test needs no display server.
        Environment.insert(QStringLiteral("QT_QPA_PLATFORM"), QStringLiteral("offscreen"));
        Environment.insert(QStringLiteral("QT_LOGGING_RULES"), QStringLiteral("orv.shell.window.info=true"));
        QProcess Editor;
        Editor.setProcessChannelMode(QProcess::MergedChannels);
        Editor.setProcessEnvironment(Environment);
        Editor.setWorkingDirectory(Home.path());
        Editor.start(Installed(QStringLiteral("bin/ORVShaderEditor")), {Fixture(QStringLiteral("undeclared.frag"))});
        QVERIFY(Editor.waitForStarted(10000));
        QString Output;
        const bool bCompiled = WaitForOutput(
            Editor, Output, [](const QString& Text) { return Text.contains(QStringLiteral("compile status:")); },
            60000);
        // Stopped before the checks, because a failing QVERIFY2 returns at once and would leave
        // the editor to the QProcess destructor.
        Stop(Editor);
        QVERIFY2(bCompiled, qPrintable(Output));
        // The wait above ends with any compile status; the exact counts are checked here, so a
        // wrong count fails with the full output and not as a timeout.
        QVERIFY2(Output.contains(QStringLiteral("compile status: 2 errors, 0 warnings")), qPrintable(Output));
    }

    void helpOpensTheInstalledManual()
    {
        // Unlike the compile test this one presses real keys, which takes an X server and a tool
        // that sends input to its windows.
        const QString Xvfb = QStandardPaths::findExecutable(QStringLiteral("Xvfb"));
        const QString Xdotool = QStandardPaths::findExecutable(QStringLiteral("xdotool"));
        if (Xvfb.isEmpty() || Xdotool.isEmpty())
            QSKIP("Xvfb or xdotool is not installed; the Help entry of the installed editor was not pressed");

        QTemporaryDir Home;
        QVERIFY(Home.isValid());
        // The desktop's opener stands in as a script that writes down what it was given.
        const QString FakeBin = Home.filePath(QStringLiteral("fakebin"));
        const QString Opened = Home.filePath(QStringLiteral("opened.txt"));
        QVERIFY(QDir().mkpath(FakeBin));
        {
            QFile Opener(FakeBin + QStringLiteral("/xdg-open"));
            QVERIFY(Opener.open(QIODevice::WriteOnly));
            // Writes one line per argument and appends, so a second call or a second argument
            // would show as an extra line. The target file comes from ORV_OPENED_FILE, set in the
            // editor's environment below.
            Opener.write("#!/bin/sh\nprintf '%s\\n' \"$@\" >> \"$ORV_OPENED_FILE\"\n");
            Opener.close();
            // Without the execute permission the script would be passed over when PATH is
            // searched.
            QVERIFY(Opener.setPermissions(QFileDevice::ReadOwner | QFileDevice::WriteOwner | QFileDevice::ExeOwner));
        }

        // A display of our own: Xvfb picks a free number and reports it.
        QProcess Server;
        // The display number arrives on standard output, channel 1 of -displayfd. Keeping the
        // channels apart prevents messages on standard error from getting into the number.
        Server.setProcessChannelMode(QProcess::SeparateChannels);
        Server.start(Xvfb,
                     {QStringLiteral("-displayfd"), QStringLiteral("1"), QStringLiteral("-screen"), QStringLiteral("0"),
                      QStringLiteral("1280x1024x24"), QStringLiteral("-nolisten"), QStringLiteral("tcp")});
        QVERIFY(Server.waitForStarted(10000));
        QString DisplayNumber;
        // Waits for the line break, since the digits before it might still be incomplete. "7" and
        // a newline then become the display ":7".
        QVERIFY(WaitForOutput(
            Server, DisplayNumber, [](const QString& Text) { return Text.contains(QLatin1Char('\n')); }, 20000));
        const QString Display = QStringLiteral(":") + DisplayNumber.trimmed();

        QProcessEnvironment Environment = PrivateEnvironment(Home.path());
        Environment.insert(QStringLiteral("DISPLAY"), Display);
        Environment.insert(QStringLiteral("QT_QPA_PLATFORM"), QStringLiteral("xcb"));
        // The folder with the script comes first, so its xdg-open is found before an installed
        // one; the rest of PATH stays in place for the editor.
        Environment.insert(QStringLiteral("PATH"),
                           FakeBin + QLatin1Char(':') + Environment.value(QStringLiteral("PATH")));
        Environment.insert(QStringLiteral("ORV_OPENED_FILE"), Opened);
        // No desktop session: the opener on PATH is what Qt asks.
        Environment.remove(QStringLiteral("XDG_CURRENT_DESKTOP"));
        Environment.remove(QStringLiteral("DESKTOP_SESSION"));

        QProcess Editor;
        Editor.setProcessChannelMode(QProcess::MergedChannels);
        Editor.setProcessEnvironment(Environment);
        // Started from the home folder as a launcher does, where no relative manual path matches.
        Editor.setWorkingDirectory(Home.path());
        Editor.start(Installed(QStringLiteral("bin/ORVShaderEditor")), {});
        QVERIFY(Editor.waitForStarted(10000));

        // Uses the editor's environment, so the tool works on the private display and cannot touch
        // windows of the user's session.
        auto Tool = [&](const QStringList& Arguments) { return Run(Xdotool, Arguments, 30000, Environment); };
        // The start-up about box comes first; it goes with Escape, then F1 goes to the main window.
        const QString Title = QStringLiteral("ORVShaderEditor 2.0");
        SRun Windows;
        QElapsedTimer Clock;
        Clock.start();
        QStringList Ids;
        // Polls until both the main window and the about box are visible. Both match the title,
        // and the search prints one window id per line.
        while (Clock.elapsed() < 60000)
        {
            Windows =
                Tool({QStringLiteral("search"), QStringLiteral("--onlyvisible"), QStringLiteral("--name"), Title});
            Ids = Windows.Output.split(QLatin1Char('\n'), Qt::SkipEmptyParts);
            if (Ids.size() >= 2)
                break;
            QTest::qWait(200);
        }
        QVERIFY2(Ids.size() >= 2, qPrintable(Windows.Output));
        // The two windows are told apart by the order of the list alone: the last id is taken as
        // the about box, the first as the main window.
        const QString AboutBox = Ids.last();
        QVERIFY(Tool({QStringLiteral("windowfocus"), QStringLiteral("--sync"), AboutBox, QStringLiteral("key"),
                      QStringLiteral("Escape")})
                    .bFinished);
        // F1 must not be sent while the box is still open. The macro evaluates the expression
        // again on each try, so each try starts a new search, until one window remains.
        QTRY_VERIFY_WITH_TIMEOUT(
            Tool({QStringLiteral("search"), QStringLiteral("--onlyvisible"), QStringLiteral("--name"), Title})
                    .Output.split(QLatin1Char('\n'), Qt::SkipEmptyParts)
                    .size() == 1,
            20000);
        const QString MainWindow = Ids.first();
        QVERIFY(Tool({QStringLiteral("windowfocus"), QStringLiteral("--sync"), MainWindow, QStringLiteral("key"),
                      QStringLiteral("F1")})
                    .bFinished);
        // A file that does not exist has size 0, so this waits both for the script to create it
        // and for its first output.
        QTRY_VERIFY_WITH_TIMEOUT(QFileInfo(Opened).size() > 0, 20000);

        // The editor goes first, as it needs the display to shut down in an orderly way.
        Stop(Editor);
        Stop(Server);
        QFile Record(Opened);
        QVERIFY(Record.open(QIODevice::ReadOnly));
        const QStringList Arguments =
            QString::fromLocal8Bit(Record.readAll()).split(QLatin1Char('\n'), Qt::SkipEmptyParts);
        // One line means one call with one argument; opening the manual twice would fail here.
        QCOMPARE(Arguments.size(), 1);
        const QUrl Url(Arguments.first());
        QVERIFY2(Url.isLocalFile(), qPrintable(Arguments.first()));
        // The URL form is decoded back into a path, which restores a space written as %20.
        // Canonical paths are compared because the editor may reach the file by another route, for
        // instance through a linked temporary folder.
        QCOMPARE(QFileInfo(Url.toLocalFile()).canonicalFilePath(), QFileInfo(Installed(kManual)).canonicalFilePath());
    }

    void cpackMakesADebOfTheSameFiles()
    {
        const QString DebTool = QStandardPaths::findExecutable(QStringLiteral("dpkg-deb"));
        if (DebTool.isEmpty())
            QSKIP("dpkg-deb is not installed; no .deb was built or listed");
        QTemporaryDir Output;
        QVERIFY(Output.isValid());
        // The package is built from the build directory and not from the prefix used above, so it
        // tests the install rules a second time. Packing gets ten minutes in place of the usual
        // two.
        const SRun Pack = Run(qEnvironmentVariable("ORV_CPACK"),
                              {QStringLiteral("-G"), QStringLiteral("DEB"), QStringLiteral("--config"),
                               BuildDir() + QStringLiteral("/CPackConfig.cmake"), QStringLiteral("-B"), Output.path()},
                              600000);
        QVERIFY2(Pack.bFinished && Pack.iExitCode == 0, qPrintable(Pack.Output));
        const QStringList Debs = QDir(Output.path()).entryList({QStringLiteral("*.deb")}, QDir::Files);
        // Exactly one package is expected, since the calls below inspect only the first entry.
        QVERIFY2(Debs.size() == 1, qPrintable(Pack.Output));

        const SRun Contents = Run(DebTool, {QStringLiteral("-c"), QDir(Output.path()).filePath(Debs.first())}, 60000);
        QVERIFY2(Contents.bFinished && Contents.iExitCode == 0, qPrintable(Contents.Output));
        // The package installs under /usr, and dpkg-deb lists its contents with a leading "./",
        // hence the form of these paths.
        QStringList Expected = {QStringLiteral("./usr/bin/ORVShaderEditor"),
                                QStringLiteral("./usr/bin/orvcheck"),
                                QStringLiteral("./usr/share/applications/orvshadereditor.desktop"),
                                QStringLiteral("./usr/share/mime/packages/orvshadereditor.xml"),
                                QStringLiteral("./usr/share/icons/hicolor/48x48/apps/orvshadereditor.png"),
                                QStringLiteral("./usr/") + kManual};
        for (const QString& Compiler : kCompilers)
            Expected << QStringLiteral("./usr/bin/") + Compiler;
        // In the listing a space precedes each path, so the match has to begin where the path
        // begins. An entry listed as a link with its target still matches by its own name.
        for (const QString& Path : Expected)
            QVERIFY2(Contents.Output.contains(QLatin1Char(' ') + Path),
                     qPrintable(Path + QLatin1Char('\n') + Contents.Output));

        // With -f and no field names dpkg-deb prints all control fields.
        const SRun Fields = Run(DebTool, {QStringLiteral("-f"), QDir(Output.path()).filePath(Debs.first())}, 60000);
        QVERIFY2(Fields.Output.contains(QStringLiteral("Package: orvshadereditor\n")), qPrintable(Fields.Output));
        // The leading newline keeps Pre-Depends from matching. Only the presence of the field is
        // checked, not which packages it names.
        QVERIFY2(Fields.Output.contains(QStringLiteral("\nDepends: ")), qPrintable(Fields.Output));
    }
};

QTEST_MAIN(TestInstall)
#include "tst_install.moc"
