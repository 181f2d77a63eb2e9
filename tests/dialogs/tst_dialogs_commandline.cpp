// Command lines of the compile dialog: placeholders, the quoting of custom commands and the
// compiler's own line for each type, as run and as previewed.

#include <QDir>
#include <QtTest>

#include "compile/compilercatalogue.h"
#include "compile/dialogs/compiledialog.h"

namespace
{
// Reads the bytes as UTF-8, so that QCOMPARE can compare the text with a QString and print both
// when they differ.
QString Str(const CORVTString& Text)
{
    return QString::fromUtf8(Text.c_str());
}
} // namespace

// Calls the dialog's static line builders without creating a dialog, which is why a main without
// an application object is enough. Each _data function fills a table and the test of the same name
// runs once per row. Placeholders and quoting are checked alone first, then together through
// CustomCommandLine; includeOptions adds the include folders to both the custom line and the
// compiler's own.
class TestCommandLine : public QObject
{
    Q_OBJECT

private slots:
    void placeholders_data();
    void placeholders();
    void quoting_data();
    void quoting();
    void customCommand_data();
    void customCommand();
    void compilerLine_data();
    void compilerLine();
    void includeOptions();
};

// For /src/shaders/a.fsh, %i% gives the folder /src/shaders, %f% the name a.fsh and %b% the name
// without its last suffix, a. %o% gives the output text.
void TestCommandLine::placeholders_data()
{
    QTest::addColumn<QString>("command");
    QTest::addColumn<QString>("file");
    QTest::addColumn<QString>("output");
    QTest::addColumn<QString>("expected");

    QTest::newRow("every placeholder") << "%i% %f% %b% %o%"
                                       << "/src/shaders/a.fsh"
                                       << "out"
                                       << "/src/shaders a.fsh a out";
    // Two placeholders may touch: the percent sign that closes the first is not taken as the start
    // of the second.
    QTest::newRow("repeated") << "%f%%f%"
                              << "/x/a.fsh"
                              << ""
                              << "a.fsha.fsh";
    QTest::newRow("only the last suffix goes") << "%b%"
                                               << "/x/light.pass.fsh"
                                               << ""
                                               << "light.pass";
    QTest::newRow("case matters") << "%F% %O%"
                                  << "/x/a.fsh"
                                  << "out"
                                  << "%F% %O%";
    // A relative name is resolved against the working directory, so the expected folder is asked
    // for at run time.
    QTest::newRow("relative file made absolute") << "%i%"
                                                 << "a.fsh"
                                                 << "" << QDir::currentPath();
    // Neither the blanks nor the trailing slash is trimmed.
    QTest::newRow("output as typed") << "%o%"
                                     << "/x/a.fsh"
                                     << "  my out/"
                                     << "  my out/";
    // A replacement is never expanded again, whatever it contains.
    QTest::newRow("no second expansion") << "%o% %f%"
                                         << "/x/%o%.fsh"
                                         << "%f%"
                                         << "%f% %o%.fsh";
    // Without a closing percent sign right after the letter the text passes through unchanged.
    QTest::newRow("unfinished placeholder") << "%i %f"
                                            << "/x/a.fsh"
                                            << ""
                                            << "%i %f";
}

void TestCommandLine::placeholders()
{
    QFETCH(QString, command);
    QFETCH(QString, file);
    QFETCH(QString, output);
    QFETCH(QString, expected);
    QCOMPARE(CCompileDialog::SubstitutePlaceholders(command, file, output), expected);
}

// Words get double quotes while the blanks and line breaks between them are kept exactly. A minus
// sign suspends this up to the next double quote, so options and their values stay bare.
void TestCommandLine::quoting_data()
{
    QTest::addColumn<QString>("command");
    QTest::addColumn<QString>("expected");

    QTest::newRow("bare words") << "glslc a.fsh"
                                << "\"glslc\" \"a.fsh\"";
    // After a minus sign the search jumps to the next double quote; there is none.
    QTest::newRow("option value stays bare") << "glslc a.fsh -o out"
                                             << "\"glslc\" \"a.fsh\" -o out";
    // Traced: cc is quoted, the minus sign skips past out to the quote before b, the quoted "b c"
    // is copied as it is, and quoting is active again for d.
    QTest::newRow("quoting resumes at a quote") << "cc -o out \"b c\" d"
                                                << "\"cc\" -o out \"b c\" \"d\"";
    QTest::newRow("quoted words kept") << "\"my compiler\" x"
                                       << "\"my compiler\" \"x\"";
    // Slashes and dots belong to a word, so a path gets one pair of quotes and not one for each
    // part.
    QTest::newRow("absolute paths") << "/usr/bin/cc /tmp/a.fsh"
                                    << "\"/usr/bin/cc\" \"/tmp/a.fsh\"";
    QTest::newRow("quoted absolute path") << "\"/opt/my cc\" -f"
                                          << "\"/opt/my cc\" -f";
    QTest::newRow("leading blanks") << "  cc"
                                    << "  \"cc\"";
    QTest::newRow("line break ends a word") << "cc\na"
                                            << "\"cc\"\n\"a\"";
    QTest::newRow("no words") << "-- ++"
                              << "-- ++";
    // Letters outside ASCII count as part of a word, also at its start.
    QTest::newRow("unicode word") << "übersetze ä.fsh"
                                  << "\"übersetze\" \"ä.fsh\"";
    QTest::newRow("empty") << ""
                           << "";
}

void TestCommandLine::quoting()
{
    QFETCH(QString, command);
    QFETCH(QString, expected);
    QCOMPARE(CCompileDialog::QuoteWords(command), expected);
}

// Here replacement and quoting work together. A path built from two placeholders must end up as
// one argument: %i%/%f% becomes /w/s/a.fsh inside a single pair of quotes.
void TestCommandLine::customCommand_data()
{
    QTest::addColumn<QString>("command");
    QTest::addColumn<QString>("file");
    QTest::addColumn<QString>("output");
    QTest::addColumn<QString>("expected");

    QTest::newRow("option value after the file") << "glslc %f% -o %o%"
                                                 << "/w/a.fsh"
                                                 << "out"
                                                 << "\"glslc\" \"a.fsh\" -o out";
    QTest::newRow("source path") << "cc %i%/%f%"
                                 << "/w/s/a.fsh"
                                 << ""
                                 << "\"cc\" \"/w/s/a.fsh\"";
    // An empty command gives this fixed text instead of an empty line; the dialog shows it in the
    // preview and passes it on when compiling.
    QTest::newRow("empty command") << ""
                                   << "/w/a.fsh"
                                   << "out"
                                   << "Invalid commandline";
}

void TestCommandLine::customCommand()
{
    QFETCH(QString, command);
    QFETCH(QString, file);
    QFETCH(QString, output);
    QFETCH(QString, expected);
    QCOMPARE(Str(CCompileDialog::CustomCommandLine(command, file, output)), expected);
}

// The type picks the stage switch, 2 giving -f and 1 giving -v, and the options are bits that can
// be combined: 8 adds -profile and 32 adds -disasm.
void TestCommandLine::compilerLine_data()
{
    QTest::addColumn<int>("type");
    QTest::addColumn<uint>("options");
    QTest::addColumn<bool>("display");
    QTest::addColumn<QString>("expected");

    const uint uiProfileAsm = 8 | 32;
    // The output argument is the output directory joined with the file's name without suffix: out
    // and a.fsh give out/a.
    QTest::newRow("fragment, run") << 2 << uiProfileAsm << false
                                   << "\"/c/cc\" \"/w/a.fsh\" \"out/a\" -f -profile -disasm";
    // The preview breaks the same line up for reading and shows the output as out/a.*, so it
    // differs from the run form and cannot stand in for it.
    QTest::newRow("fragment, preview") << 2 << uiProfileAsm << true
                                       << "\"/c/cc\"\n\"/w/a.fsh\"\n\"out/a.*\"\n -f -profile -disasm";
    QTest::newRow("vertex, every option") << 1 << uint(4 | 8 | 16 | 32) << false
                                          << "\"/c/cc\" \"/w/a.fsh\" \"out/a\" -v -nowarn -profile -perfsim -disasm";
    QTest::newRow("kernel gets no stage") << 1024 << 0u << false << "\"/c/cc\" \"/w/a.fsh\" \"out/a\"";
    // For an effect, <OEFShaders> takes the place of the file, the output and the stage switch,
    // although file and output are passed in as for the other types.
    QTest::newRow("effect, run") << 16 << uint(8) << false << "\"/c/cc\" <OEFShaders> -profile";
    QTest::newRow("effect, preview") << 16 << uint(8) << true << "\"/c/cc\"\n<OEFShaders> -profile";
    QTest::newRow("effect, no options") << 16 << 0u << false << "\"/c/cc\" <OEFShaders>";
}

void TestCommandLine::compilerLine()
{
    QFETCH(int, type);
    QFETCH(uint, options);
    QFETCH(bool, display);
    QFETCH(QString, expected);
    // Compiler, file and output are the same for every row, so differences come from the type, the
    // options and the display flag alone.
    QCOMPARE(Str(CCompileDialog::CompilerCommandLine("/c/cc", "/w/a.fsh", "out", type, options, display)), expected);
}

void TestCommandLine::includeOptions()
{
    // Each folder is quoted as the compiler's path is, so blanks in it stay one argument; the
    // quoting of the custom command leaves the quoted folders and the -I as they are.
    const QStringList Folders{QStringLiteral("/w"), QStringLiteral("/lib dir")};
    // Trimmed, so that blanks around the options do not matter to this check.
    const QString Options = QString::fromUtf8(BuildIncludeOptions(Folders).c_str()).trimmed();
    QCOMPARE(Options, QStringLiteral("-I \"/w\" -I \"/lib dir\""));
    // The capital %I% stands for the include options and is distinct from %i%, the source folder.
    // Being replaced in place, the options can sit ahead of -o, whose value still stays bare.
    QCOMPARE(Str(CCompileDialog::CustomCommandLine("glslc %f% %I% -o %o%", "/w/a.fsh", "out", Options)),
             QStringLiteral("\"glslc\" \"a.fsh\" -I \"/w\" -I \"/lib dir\" -o out"));
    // Without folders the placeholder goes away.
    QCOMPARE(Str(CCompileDialog::CustomCommandLine("glslc %f%%I%", "/w/a.fsh", "out", QString())),
             QStringLiteral("\"glslc\" \"a.fsh\""));
    // The folders come after the stage and option switches.
    QCOMPARE(Str(CCompileDialog::CompilerCommandLine("/c/cc", "/w/a.fsh", "out", 2, 8, false, Folders)),
             QStringLiteral("\"/c/cc\" \"/w/a.fsh\" \"out/a\" -f -profile -I \"/w\" -I \"/lib dir\""));
    // In the preview each folder gets a line of its own, below the switches.
    QCOMPARE(Str(CCompileDialog::CompilerCommandLine("/c/cc", "/w/a.fsh", "out", 2, 0, true, Folders)),
             QStringLiteral("\"/c/cc\"\n\"/w/a.fsh\"\n\"out/a.*\"\n -f\n-I \"/w\"\n-I \"/lib dir\""));
    // An effect has no file argument but still receives the include folders.
    QCOMPARE(Str(CCompileDialog::CompilerCommandLine("/c/cc", "/w/a.fsh", "out", 16, 8, false, Folders)),
             QStringLiteral("\"/c/cc\" <OEFShaders> -profile -I \"/w\" -I \"/lib dir\""));
}

QTEST_APPLESS_MAIN(TestCommandLine)
#include "tst_dialogs_commandline.moc"
