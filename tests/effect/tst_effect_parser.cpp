// Effect-file parser: the exact message of every failure, and the records a parse leaves behind.
// "@F@" in a text stands for the folder of this test's fixture files.

#include <QtTest>

#include "effect/orvtoefparser.h"
#include "effectdump.h"

namespace
{
const QByteArray VS = "[VERTEXSHADER]\nNAME v\n[GLSL_CODE]\nvoid main() {}\n[/GLSL_CODE]\n[/VERTEXSHADER]\n";
const QByteArray FS = "[FRAGMENTSHADER]\nNAME f\n[GLSL_CODE]\nvoid main() {}\n[/GLSL_CODE]\n[/FRAGMENTSHADER]\n";
const QByteArray FX = "[EFFECT]\nNAME e\nVERTEXSHADER v\nFRAGMENTSHADER f\n[/EFFECT]\n";
// Built from VS and FS, so it must stay below them: objects of one source file are initialised in
// the order of their definitions.
const QByteArray Shaders = VS + FS;
const QByteArray Valid = VS + FS + FX; // 17 lines, each ended by a line feed

// An [EFFECT] with a name and both shaders on lines 2 to 4, Body from line 5 on, then the shaders.
QByteArray Effect(const QByteArray& Body)
{
    // The effect comes before its shaders so that line numbers in Body do not depend on their
    // length. Body is joined directly to [/EFFECT], so a Body that is not empty must end with a
    // line feed.
    return "[EFFECT]\nNAME e\nVERTEXSHADER v\nFRAGMENTSHADER f\n" + Body + "[/EFFECT]\n" + Shaders;
}

// Takes its argument by value because replace() works in place. It is used on input texts and on
// expected messages alike, since a message about a file quotes the expanded path.
QByteArray Fixtures(QByteArray Text)
{
    return Text.replace("@F@", QByteArray(EFFECT_FIXTURES));
}

// Runs one parse and returns its message, with the result code in iResult: 0 for success, 1 for
// failure. The expanded text is a temporary that lives until the call returns, so the records read
// afterwards must not point into it.
QString Parse(CORVTOEFParser& Parser, const QByteArray& Text, int& iResult)
{
    CORVTString Error;
    iResult = Parser.ParseFromText(Fixtures(Text).constData(), Error);
    return QString::fromLatin1(Error.c_str());
}
} // namespace

class TestEffectParser : public QObject
{
    Q_OBJECT

private slots:
    // Qt Test pairs this with messages() by the _data suffix: it fills the table once, then
    // messages() runs once for each row. records_data() and records() work the same way.
    void messages_data();
    void messages();
    void records_data();
    void records();
    void nullTextFailsWithoutMessage();
    void secondParseStartsAfresh();
    void recordsOfFullEffect();
};

// Rows of a faulty text and its complete message, with punctuation and the final line feed. Where
// a row checks the order of two tests in the parser, its text breaks both rules and the message
// shows which one speaks first.
void TestEffectParser::messages_data()
{
    // Column names and types must match the QFETCH lines in messages(), which look them up by name
    // at run time.
    QTest::addColumn<QByteArray>("text");
    QTest::addColumn<QByteArray>("message");

    // Lines and blocks.
    QTest::newRow("tag with a trailing word")
        << "[HEADER] now\n[/HEADER]\n" + Valid << QByteArray("'[HEADER] now' unexpected on line 1\n");
    QTest::newRow("text between blocks") << VS + "stray  words\n" + FS + FX
                                         << QByteArray("'stray words' unexpected on line 7\n");
    QTest::newRow("end tag without a block")
        << QByteArray("\n[/EFFECT]\n") << QByteArray("'[/EFFECT]' unexpected on line 2\n");
    // A tag in lower case does not open a block; it falls through to the same message as stray
    // text.
    QTest::newRow("tags are case-sensitive")
        << QByteArray("[effect]\n") << QByteArray("'[effect]' unexpected on line 1\n");
    // Valid has 17 line feeds and 4983 are added, which makes 5000 and is refused. The counterpart
    // in records_data() has 4999 line feeds followed by text without one, and passes.
    QTest::newRow("5000 lines ending with a line feed")
        << Valid + QByteArray(5000 - 17, '\n') << QByteArray("Too many lines of text in file (maximum is 5000)\n");
    QTest::newRow("missing [/HEADER]") << QByteArray("\n[HEADER]\nVERSION 1\n")
                                       << QByteArray("Missing [/HEADER] tag after [HEADER] on line 2\n");
    // The closing tag of another block does not close this one.
    QTest::newRow("missing [/TEXTURE]") << QByteArray("\n[TEXTURE]\nNAME t\n[/TARGET]\n")
                                        << QByteArray("Missing [/TEXTURE] tag after [TEXTURE] on line 2\n");
    QTest::newRow("missing [/TARGET]") << QByteArray("\n[TARGET]\n")
                                       << QByteArray("Missing [/TARGET] tag after [TARGET] on line 2\n");
    QTest::newRow("missing [/TEXTURES]") << QByteArray("\n[TEXTURES]\n[/TEXTURE]\n")
                                         << QByteArray("Missing [/TEXTURES] tag after [TEXTURES] on line 2\n");
    QTest::newRow("missing [/VERTEXSHADER]")
        << QByteArray("\n[VERTEXSHADER]\nNAME v\n")
        << QByteArray("Missing [/VERTEXSHADER] tag after [VERTEXSHADER] on line 2\n");
    // A closing tag counts only when it stands alone on its line; with a word after it the block
    // stays open.
    QTest::newRow("missing [/FRAGMENTSHADER]")
        << QByteArray("\n[FRAGMENTSHADER]\n[/FRAGMENTSHADER] x\n")
        << QByteArray("Missing [/FRAGMENTSHADER] tag after [FRAGMENTSHADER] on line 2\n");
    // Comments are removed before tags are looked for, so a commented-out closing tag is no tag.
    QTest::newRow("missing [/EFFECT]") << QByteArray("\n[EFFECT]\n// [/EFFECT]\n")
                                       << QByteArray("Missing [/EFFECT] tag after [EFFECT] on line 2\n");
    QTest::newRow("second [HEADER]") << "[HEADER]\n[/HEADER]\n[HEADER]\n[/HEADER]\n" + Valid
                                     << QByteArray("[HEADER] redefined on line 3\n");
    QTest::newRow("second [TEXTURES]") << "[TEXTURES]\n[/TEXTURES]\n\n[TEXTURES]\n[/TEXTURES]\n" + Valid
                                       << QByteArray("[TEXTURES] redefined on line 4\n");
    QTest::newRow("unknown header keyword")
        << "[HEADER]\nAUTHOR me\n[/HEADER]\n" + Valid << QByteArray("Unknown keyword 'AUTHOR' in [HEADER] on line 2\n");
    QTest::newRow("header keywords are case-sensitive")
        << "[HEADER]\nversion 1\n[/HEADER]\n" + Valid
        << QByteArray("Unknown keyword 'version' in [HEADER] on line 2\n");

    // Final checks.
    const QByteArray NoEffect = "No [EFFECT] found. OEF file must have at least one defined.\n";
    // The text is empty but not null: QByteArray still hands out a pointer to a terminating zero.
    // It therefore gets the message of the final checks, unlike the null pointer in
    // nullTextFailsWithoutMessage(). All three block kinds are missing here, and the effect is the
    // one reported.
    QTest::newRow("empty file") << QByteArray("") << NoEffect;
    // Comments, indentation, a carriage return and a lone tab leave nothing to report as
    // unexpected, so parsing reaches the final checks.
    QTest::newRow("only comments") << QByteArray("// one\n   // two\r\n\t\n") << NoEffect;
    QTest::newRow("shaders without effect") << Shaders << NoEffect;
    QTest::newRow("no fragment shader") << VS + FX
                                        << QByteArray(
                                               "No [FRAGMENTSHADER] found. OEF file must have at least one defined.\n");
    QTest::newRow("no vertex shader") << FS + FX
                                      << QByteArray(
                                             "No [VERTEXSHADER] found. OEF file must have at least one defined.\n");
    // With both shader kinds missing the fragment shader is named. Together with the empty file
    // this fixes the order of the final checks: effect, fragment shader, vertex shader.
    QTest::newRow("fragment shaders are checked first")
        << FX << QByteArray("No [FRAGMENTSHADER] found. OEF file must have at least one defined.\n");
    // The uniform for unit 0 is there, so the check inside the effect passes and the later lookup
    // of the texture name is what fails. That message carries no line number.
    QTest::newRow("texture of an effect not defined")
        << Effect("UNIFORM s TEXTURE0\nTEXTURE 0 rock\n")
        << QByteArray("Error: TEXTURE 'rock' is not defined in [TEXTURES].\n");

    // Shader blocks.
    QTest::newRow("[GLSL_CODE] twice")
        << "[VERTEXSHADER]\nNAME v\n[GLSL_CODE]\n[/GLSL_CODE]\n[GLSL_CODE]\n[/GLSL_CODE]\n[/VERTEXSHADER]\n" + FS + FX
        << QByteArray("[GLSL_CODE] redefined in [VERTEXSHADER] on line 5\n");
    // The tested line is the fifth, after a complete code section. FILE and [GLSL_CODE] exclude
    // each other in both orders; the next row has them the other way round.
    QTest::newRow("FILE after [GLSL_CODE]")
        << "[VERTEXSHADER]\nNAME v\n[GLSL_CODE]\n[/GLSL_CODE]\nFILE @F@/shaders/quad.vsh\n[/VERTEXSHADER]\n" + FS + FX
        << QByteArray("FILE not allowed with [GLSL_CODE] in [VERTEXSHADER] on line 5\n");
    // The text has no vertex shader and no effect. Rows like this can leave them out because a
    // fault inside a block ends the parse before the final checks.
    QTest::newRow("[GLSL_CODE] after FILE")
        << QByteArray(
               "[FRAGMENTSHADER]\nNAME f\nFILE @F@/shaders/quad.vsh\n[GLSL_CODE]\n[/GLSL_CODE]\n[/FRAGMENTSHADER]\n")
        << QByteArray("[GLSL_CODE] not allowed with FILE in [FRAGMENTSHADER] on line 4\n");
    QTest::newRow("FILE twice")
        << QByteArray("[VERTEXSHADER]\nNAME v\nFILE @F@/shaders/quad.vsh\nFILE @F@/shaders/quad.vsh\n[/VERTEXSHADER]\n")
        << QByteArray("FILE redefined in [VERTEXSHADER] on line 4\n");
    // BINARYFILE counts as the file of the shader, so a FILE after it is a redefinition although
    // the word appears once. A [GLSL_CODE] section after BINARYFILE is accepted, as records_data()
    // shows.
    QTest::newRow("FILE after BINARYFILE")
        << QByteArray(
               "[VERTEXSHADER]\nNAME v\nBINARYFILE @F@/shaders/quad.bin\nFILE @F@/shaders/quad.vsh\n[/VERTEXSHADER]\n")
        << QByteArray("FILE redefined in [VERTEXSHADER] on line 4\n");
    QTest::newRow("FILE without value") << QByteArray("[VERTEXSHADER]\nNAME v\nFILE \t\n[/VERTEXSHADER]\n")
                                        << QByteArray("FILE missing value in [VERTEXSHADER] on line 3\n");
    QTest::newRow("FILE that does not exist")
        << QByteArray("[VERTEXSHADER]\nNAME v\nFILE @F@/shaders/none.vsh\n[/VERTEXSHADER]\n")
        << QByteArray("Error loading file '@F@/shaders/none.vsh' in [VERTEXSHADER] on line 3\n");
    // An empty file fails like a missing one, so FILE cannot give a shader empty code. An empty
    // [GLSL_CODE] section can.
    QTest::newRow("FILE that is empty")
        << QByteArray("[VERTEXSHADER]\nNAME v\nFILE @F@/shaders/empty.vsh\n[/VERTEXSHADER]\n")
        << QByteArray("Error loading file '@F@/shaders/empty.vsh' in [VERTEXSHADER] on line 3\n");
    QTest::newRow("FILE that is a folder")
        << QByteArray("[VERTEXSHADER]\nNAME v\nFILE @F@/shaders\n[/VERTEXSHADER]\n")
        << QByteArray("Error loading file '@F@/shaders' in [VERTEXSHADER] on line 3\n");
    QTest::newRow("BINARYFILE without value") << QByteArray("[FRAGMENTSHADER]\nNAME f\nBINARYFILE\n[/FRAGMENTSHADER]\n")
                                              << QByteArray("BINARYFILE missing value in [FRAGMENTSHADER] on line 3\n");
    QTest::newRow("BINARYFILE that does not exist")
        << QByteArray("[FRAGMENTSHADER]\nNAME f\nBINARYFILE none.bin\n[/FRAGMENTSHADER]\n")
        << QByteArray("Error loading file 'none.bin' in [FRAGMENTSHADER] on line 3\n");
    QTest::newRow("NAME twice") << QByteArray("[VERTEXSHADER]\nNAME v\nNAME w\n[/VERTEXSHADER]\n")
                                << QByteArray("NAME redefined in [VERTEXSHADER] on line 3\n");
    QTest::newRow("NAME without value") << QByteArray("[VERTEXSHADER]\nNAME\n[/VERTEXSHADER]\n")
                                        << QByteArray("NAME missing value in [VERTEXSHADER] on line 2\n");
    QTest::newRow("unknown shader keyword")
        << QByteArray("[VERTEXSHADER]\nNAME v\nCODE void main() {}\n[/VERTEXSHADER]\n")
        << QByteArray("Unknown keyword 'CODE' in [VERTEXSHADER] on line 3\n");
    QTest::newRow("word after [GLSL_CODE] names the closing line")
        << QByteArray("[VERTEXSHADER]\nNAME v\n[GLSL_CODE] void\nmain\n[/GLSL_CODE]\n[/VERTEXSHADER]\n")
        << QByteArray("Unexpected data in [VERTEXSHADER] on line 5: 'void'\n");
    QTest::newRow("shader without lines") << QByteArray("[VERTEXSHADER]\n[/VERTEXSHADER]\n")
                                          << QByteArray("NAME not found in [VERTEXSHADER] on line 1.\n");
    QTest::newRow("shader without NAME") << QByteArray(
                                                "\n[FRAGMENTSHADER]\n[GLSL_CODE]\n[/GLSL_CODE]\n[/FRAGMENTSHADER]\n")
                                         << QByteArray("NAME not found in [FRAGMENTSHADER] on line 2.\n");
    // The shader has a name, so the check for NAME passes and the missing code is what gets
    // reported. The line is that of the opening tag.
    QTest::newRow("shader without code")
        << QByteArray("[FRAGMENTSHADER]\nNAME f\n[/FRAGMENTSHADER]\n")
        << QByteArray("No Shader File or Shader Code specified in [FRAGMENTSHADER] on line 1\n");
    QTest::newRow("unterminated [GLSL_CODE]")
        << QByteArray("\n[VERTEXSHADER]\nNAME v\n[GLSL_CODE]\nvoid main() {}\n[/VERTEXSHADER]\n")
        << QByteArray("Missing [/GLSL_CODE] tag after [GLSL_CODE] on line 4\n");
    // The fragment shader further down does contain a [/GLSL_CODE]. The search must end at
    // [/VERTEXSHADER]; otherwise it would take that tag and swallow the text between as shader
    // code.
    QTest::newRow("[GLSL_CODE] closed only by a later shader")
        << "\n[VERTEXSHADER]\nNAME v\n[GLSL_CODE]\nvoid main() {}\n[/VERTEXSHADER]\n" + FS + FX
        << QByteArray("Missing [/GLSL_CODE] tag after [GLSL_CODE] on line 4\n");
    QTest::newRow("commented-out [/GLSL_CODE]")
        << QByteArray("[VERTEXSHADER]\nNAME v\n[GLSL_CODE]\nvoid main() {} // [/GLSL_CODE]\n[/VERTEXSHADER]\n")
        << QByteArray("Missing [/GLSL_CODE] tag after [GLSL_CODE] on line 3\n");

    // Surface attributes of [TEXTURE] and [TARGET].
    const QByteArray Tex = "[TEXTURE]\nNAME t\n";
    const QByteArray TexEnd = "PATH t.png\n[/TEXTURE]\n" + Valid;
    QTest::newRow("FILTER: unknown word before a name")
        << Tex + "FILTER FOO-LINEAR\n" + TexEnd
        << QByteArray("Unknown keyword 'FOO' in [TEXTURES] on line 3: FILTER FOO-LINEAR\n");
    QTest::newRow("FILTER: unknown word after a name")
        << Tex + "FILTER LINEAR-FOO\n" + TexEnd
        << QByteArray("Unknown keyword 'FOO' in [TEXTURES] on line 3: FILTER LINEAR-FOO\n");
    // A dash separates the pieces, so two dashes in a row enclose an empty one, and it is quoted
    // as ''. An unknown word alone, without a dash, is not refused: see FILTER SMOOTH in
    // records_data().
    QTest::newRow("FILTER: empty piece") << Tex + "FILTER LINEAR--NONE\n" + TexEnd
                                         << QByteArray(
                                                "Unknown keyword '' in [TEXTURES] on line 3: FILTER LINEAR--NONE\n");
    QTest::newRow("FILTER without value")
        << Tex + "FILTER\n" + TexEnd << QByteArray("Missing FILTER arguments in [TEXTURE] on line 3: FILTER\n");
    QTest::newRow("WRAP without value") << QByteArray("[TARGET]\nNAME t\nWRAP\n[/TARGET]\n")
                                        << QByteArray("Missing WRAP arguments in [TARGET] on line 3: WRAP\n");
    // Each list knows its own words only: LINEAR is valid for FILTER but unknown to WRAP.
    QTest::newRow("WRAP: filter name in a wrap list")
        << Tex + "WRAP CLAMP-LINEAR\n" + TexEnd
        << QByteArray("Unknown keyword 'LINEAR' in [TEXTURES] on line 3: WRAP CLAMP-LINEAR\n");
    QTest::newRow("WRAP_S NEAREST") << Tex + "WRAP_S NEAREST\n" + TexEnd
                                    << QByteArray("Unknown keyword 'NEAREST' in [TEXTURE] on line 3: WRAP_S NEAREST\n");
    QTest::newRow("MIPMAP without value")
        << Tex + "MIPMAP\n" + TexEnd << QByteArray("Missing arguments in [TEXTURE] on line 3: MIPMAP\n");
    // MAGNIFICATION takes a single name, so even a valid filter name after it is refused.
    QTest::newRow("text after a filter")
        << Tex + "MAGNIFICATION LINEAR NEAREST\n" + TexEnd
        << QByteArray("Unexpected keyword 'NEAREST' in [TEXTURE] on line 3: MAGNIFICATION LINEAR NEAREST\n");
    QTest::newRow("RESOLUTION 512 x") << Tex + "RESOLUTION 512 x\n" + TexEnd
                                      << QByteArray("Invalid RESOLUTION argument \"x\" in [TEXTURE] on line 3\n");
    QTest::newRow("RESOLUTION x 512 in [TARGET]")
        << QByteArray("[TARGET]\nNAME t\nRESOLUTION x 512\n[/TARGET]\n")
        << QByteArray("Invalid RESOLUTION argument \"x\" in [TEXTURE] on line 3\n");
    // Width and height must come together; one number is not used for both.
    QTest::newRow("RESOLUTION 512")
        << Tex + "RESOLUTION 512\n" + TexEnd
        << QByteArray("Missing RESOLUTION argument(s) (requires width AND height) in [TARGET] on line 3\n");
    QTest::newRow("RESOLUTION negative") << Tex + "RESOLUTION -4 4\n" + TexEnd
                                         << QByteArray("Invalid RESOLUTION argument \"-4\" in [TEXTURE] on line 3\n");
    // "+0" is refused although a plain 0 is accepted as a size, as the row with 512 0 in
    // records_data() shows. The value alone does not decide; the way it is written counts too.
    QTest::newRow("RESOLUTION +0") << Tex + "RESOLUTION 4 +0\n" + TexEnd
                                   << QByteArray("Invalid RESOLUTION argument \"+0\" in [TEXTURE] on line 3\n");
    // 99999999999 is above 4294967295, the largest 32-bit value. It must be refused and not
    // wrapped or cut to some other size.
    QTest::newRow("RESOLUTION beyond 32 bits")
        << Tex + "RESOLUTION 99999999999 4\n" + TexEnd
        << QByteArray("Invalid RESOLUTION argument \"99999999999\" in [TEXTURE] on line 3\n");
    QTest::newRow("SURFACETYPE without value")
        << Tex + "SURFACETYPE\n" + TexEnd << QByteArray("Missing SURFACETYPE arguments in [TARGET] on line 3\n");
    QTest::newRow("text after SURFACETYPE")
        << Tex + "SURFACETYPE DEPTH16 RGB565\n" + TexEnd
        << QByteArray("Unexpected keyword 'RGB565' in [TEXTURE] on line 3: SURFACETYPE DEPTH16 RGB565\n");

    // [TEXTURE]
    QTest::newRow("[TEXTURE] without NAME") << "\n[TEXTURE]\nPATH t.png\n[/TEXTURE]\n" + Valid
                                            << QByteArray("No NAME tag specified in [TEXTURE] on line 2\n");
    QTest::newRow("PATH and VIEW") << Tex + "VIEW OEF_CURRENTVIEW\n" + TexEnd
                                   << QByteArray("Both PATH and VIEW tags specified in [TEXTURE] on line 1\n");
    // The block is closed by hand here, because TexEnd would add the PATH whose absence is tested.
    QTest::newRow("neither PATH nor VIEW") << Tex + "FILTER LINEAR\n[/TEXTURE]\n" + Valid
                                           << QByteArray("No PATH or VIEW tag specified in [TEXTURE] on line 1\n");
    // Quotes with nothing between them count as no PATH at all, so this gives the same message as
    // the row above.
    QTest::newRow("empty quoted PATH") << Tex + "PATH \"\"\n[/TEXTURE]\n" + Valid
                                       << QByteArray("No PATH or VIEW tag specified in [TEXTURE] on line 1\n");
    QTest::newRow("PATH without closing quote")
        << Tex + "PATH \"my rock.png\n[/TEXTURE]\n" + Valid
        << QByteArray("Incomplete argument in [TEXTURE] on line 3: PATH \"my rock.png\n");
    // After a quoted path any further word is an error. An unquoted PATH behaves differently: it
    // keeps its first word and ignores the rest, as records_data() shows.
    QTest::newRow("text after a quoted PATH")
        << Tex + "PATH \"my rock.png\" big\n[/TEXTURE]\n" + Valid
        << QByteArray("Unknown keyword 'big' in [TEXTURE] on line 3: PATH \"my rock.png\" big\n");
    QTest::newRow("PATH without value") << Tex + "PATH\n[/TEXTURE]\n" + Valid
                                        << QByteArray("Missing PATH arguments in [TEXTURE] on line 3: PATH\n");
    QTest::newRow("VIEW without value") << Tex + "VIEW\n[/TEXTURE]\n" + Valid
                                        << QByteArray("Missing VIEW argument in [TEXTURE] on line 3: VIEW\n");
    // CAMERA shares the handling of VIEW and its message; only the quoted line at the end tells
    // the two apart.
    QTest::newRow("CAMERA without value")
        << Tex + "CAMERA\n[/TEXTURE]\n" + Valid << QByteArray("Missing VIEW argument in [TEXTURE] on line 3: CAMERA\n");
    QTest::newRow("[TEXTURE] NAME without value")
        << "[TEXTURE]\nNAME\n" + TexEnd << QByteArray("Missing NAME arguments in [TEXTURE] on line 2: NAME\n");
    QTest::newRow("[TEXTURE] NAME with two words")
        << "[TEXTURE]\nNAME t u\n" + TexEnd << QByteArray("Unexpected keyword 'u' in [TEXTURE] on line 2: NAME t u\n");
    QTest::newRow("[TEXTURE] unknown keyword")
        << Tex + "COLOUR red\n" + TexEnd << QByteArray("Unknown keyword 'COLOUR' in [TEXTURE] on line 3: COLOUR red\n");
    // The blanks around the carriage return are dropped and the return itself stays, so the line
    // is not empty yet has no keyword. The message ends by quoting that return.
    QTest::newRow("[TEXTURE] line of a carriage return")
        << Tex + " \r \n" + TexEnd << QByteArray("Missing arguments in [TEXTURE] on line 3: \r\n");

    // [TARGET]
    QTest::newRow("[TARGET] NAME without value")
        << QByteArray("[TARGET]\nNAME\n[/TARGET]\n") << QByteArray("Missing NAME arguments in [TARGET] on line 2\n");
    QTest::newRow("[TARGET] NAME with two words") << QByteArray("[TARGET]\nNAME t u\n[/TARGET]\n")
                                                  << QByteArray("Unexpected keyword 'u' in [TARGET] on line 2\n");
    QTest::newRow("[TARGET] with PATH") << QByteArray("[TARGET]\nNAME t\nPATH t.png\n[/TARGET]\n")
                                        << QByteArray("Unknown keyword 'PATH' in [TARGET] on line 3\n");

    // [TEXTURES]
    QTest::newRow("[TEXTURES] unknown keyword") << QByteArray("[TEXTURES]\nLOAD t t.png\n[/TEXTURES]\n")
                                                << QByteArray("Unknown keyword 'LOAD' in [TEXTURES] on line 2\n");
    QTest::newRow("[TEXTURES] keyword by text") << QByteArray("[TEXTURES]\nfile t t.png\n[/TEXTURES]\n")
                                                << QByteArray("Unknown keyword 'file' in [TEXTURES] on line 2\n");
    // RENDER is recognised in order to point to [TARGET]; other unknown words get the general
    // message with a line number.
    QTest::newRow("[TEXTURES] RENDER")
        << QByteArray("[TEXTURES]\nRENDER t\n[/TEXTURES]\n")
        << QByteArray("RENDER tag no longer supported in [TEXTURES] block. Use new [TARGET] block instead\n");
    QTest::newRow("[TEXTURES] FILE alone") << QByteArray("[TEXTURES]\nFILE\n[/TEXTURES]\n")
                                           << QByteArray("Texture name missing in [TEXTURES] on line 2: FILE\n");
    // A FILE line needs a name and a file. Filter and wrap lists may follow as third and fourth
    // word, and the next two rows break one of them each.
    QTest::newRow("[TEXTURES] FILE without file")
        << QByteArray("[TEXTURES]\nFILE t\n[/TEXTURES]\n")
        << QByteArray("Incomplete definition in [TEXTURES] on line 2: FILE t\n");
    QTest::newRow("[TEXTURES] bad filter")
        << QByteArray("[TEXTURES]\nFILE t t.png LINEAR-FOO\n[/TEXTURES]\n")
        << QByteArray("Unknown keyword 'FOO' in [TEXTURES] on line 2: FILE t t.png LINEAR-FOO\n");
    QTest::newRow("[TEXTURES] bad wrap")
        << QByteArray("[TEXTURES]\nFILE t t.png LINEAR CLAMP-FOO\n[/TEXTURES]\n")
        << QByteArray("Unknown keyword 'FOO' in [TEXTURES] on line 2: FILE t t.png LINEAR CLAMP-FOO\n");

    // [EFFECT]
    QTest::newRow("[ANNOTATION] twice") << Effect(
                                               "[ANNOTATION]\none\n[/ANNOTATION]\n[ANNOTATION]\ntwo\n[/ANNOTATION]\n")
                                        << QByteArray("ANNOTATION redefined in [EFFECT] on line 8: \n");
    QTest::newRow("unterminated [ANNOTATION]")
        << "[EFFECT]\nNAME e\n[ANNOTATION]\nnotes\n[/EFFECT]\n" + Shaders
        << QByteArray("Missing [/ANNOTATION] tag after [ANNOTATION] on line 3\n");
    // The second effect has a closing tag of its own. As with [GLSL_CODE], the search must not run
    // past the end of the block it started in.
    QTest::newRow("[ANNOTATION] closed only by a later effect")
        << "[EFFECT]\nNAME e\n[ANNOTATION]\n[/EFFECT]\n" + Effect("[ANNOTATION]\n[/ANNOTATION]\n")
        << QByteArray("Missing [/ANNOTATION] tag after [ANNOTATION] on line 3\n");
    QTest::newRow("VERTEXSHADER twice") << Effect("VERTEXSHADER w\n")
                                        << QByteArray("VERTEXSHADER redefined in [EFFECT] on line 5: \n");
    QTest::newRow("FRAGMENTSHADER twice")
        << Effect("FRAGMENTSHADER g\n") << QByteArray("FRAGMENTSHADER redefined in [EFFECT] on line 5: \n");
    QTest::newRow("VERTEXSHADER without value") << "[EFFECT]\nVERTEXSHADER\n[/EFFECT]\n" + Shaders
                                                << QByteArray("VERTEXSHADER missing value in [EFFECT] on line 2\n");
    QTest::newRow("FRAGMENTSHADER without value") << "[EFFECT]\nFRAGMENTSHADER\n[/EFFECT]\n" + Shaders
                                                  << QByteArray("FRAGMENTSHADER missing value in [EFFECT] on line 2\n");
    QTest::newRow("TEXTURE without name")
        << Effect("TEXTURE 0\n") << QByteArray("TEXTURE missing value in [EFFECT] on line 5\n");
    QTest::newRow("effect NAME twice names the [EFFECT] line")
        << "\n" + Effect("NAME again\n") << QByteArray("NAME redefined in [EFFECT] on line 2\n");
    QTest::newRow("effect NAME without value names the [EFFECT] line")
        << "\n[EFFECT]\nNAME\n[/EFFECT]\n" + Shaders << QByteArray("NAME missing value in [EFFECT] on line 2\n");
    QTest::newRow("TARGET without name") << Effect("TARGET COLOR\n")
                                         << QByteArray("TARGET missing value(s) in [EFFECT] on line 1\n");
    QTest::newRow("unknown effect keyword")
        << Effect("SHADER v\n") << QByteArray("Unknown keyword 'SHADER' in [EFFECT] on line 5\n");
    // A TEXTURE line needs a uniform whose semantic is TEXTURE with the same number. Here the
    // uniform has 0 and the texture asks for unit 2. The texture t is not defined anywhere either,
    // so this check comes before the lookup of texture names.
    QTest::newRow("TEXTURE without its UNIFORM")
        << Effect("UNIFORM s TEXTURE0\nTEXTURE 2 t\n")
        << QByteArray("TEXTURE t missing matching UNIFORM in [EFFECT] on line 1\n");
    QTest::newRow("an ATTRIBUTE does not match a TEXTURE")
        << Effect("ATTRIBUTE s TEXTURE0\nTEXTURE 0 t\n")
        << QByteArray("TEXTURE t missing matching UNIFORM in [EFFECT] on line 1\n");
    // The effect also lacks its name and both shaders, yet the unmatched unit is reported.
    QTest::newRow("texture units are checked before the name")
        << "[EFFECT]\nTEXTURE 1 t\n[/EFFECT]\n" + Shaders
        << QByteArray("TEXTURE t missing matching UNIFORM in [EFFECT] on line 1\n");
    QTest::newRow("effect without NAME") << "[EFFECT]\nVERTEXSHADER v\nFRAGMENTSHADER f\n[/EFFECT]\n" + Shaders
                                         << QByteArray("No 'NAME' found in [EFFECT] on line 1\n");
    QTest::newRow("effect without VERTEXSHADER")
        << "[EFFECT]\nNAME e\nFRAGMENTSHADER f\n[/EFFECT]\n" + Shaders
        << QByteArray("No 'VERTEXSHADER' defined in [EFFECT] starting on line 1: \n");
    QTest::newRow("effect without FRAGMENTSHADER")
        << "[EFFECT]\nNAME e\nVERTEXSHADER v\n[/EFFECT]\n" + Shaders
        << QByteArray("No 'FRAGMENTSHADER' defined in [EFFECT] starting on line 1: \n");

    // UNIFORM and ATTRIBUTE with their default values.
    QTest::newRow("UNIFORM without name")
        << Effect("UNIFORM\n") << QByteArray("UNIFORM missing name in [EFFECT] on line 5\n");
    QTest::newRow("ATTRIBUTE without semantic")
        << Effect("ATTRIBUTE pos\n") << QByteArray("UNIFORM missing value in [EFFECT] on line 5\n");
    // Digits at the end of a semantic are split off as its index: TEXTURE12 becomes TEXTURE with
    // index 12. With 42 nothing would be left as a name.
    QTest::newRow("semantic of digits only")
        << Effect("UNIFORM a 42\n") << QByteArray("Semantic contains only numbers in [EFFECT] on line 5\n");
    // The quoted text ends with a blank that is not in the input, so it must be kept in the
    // expected message. The same goes for 'x ' after a finished default below.
    QTest::newRow("unknown default type")
        << Effect("UNIFORM a TINT colour(1)\n") << QByteArray("'colour(1) ' unknown on line 5.\n");
    QTest::newRow("default without (") << Effect("UNIFORM a TINT vec4 1\n")
                                       << QByteArray("Missing '(' after vec4 on line 5.\n");
    QTest::newRow("default without values")
        << Effect("UNIFORM a TINT vec4(\n") << QByteArray("vec4 missing arguments on line 5.\n");
    // A vec4 needs four values, and the closing bracket comes after two. The parser does not fill
    // up the rest.
    QTest::newRow("default with too few values")
        << Effect("UNIFORM a TINT vec4(1.0, 2.0)\n") << QByteArray("')' unexpected for vec4 on line 5.\n");
    // A comma promises another value, so the end of the line there gives the same message as a
    // bracket with nothing after it.
    QTest::newRow("default ending after a comma")
        << Effect("UNIFORM a TINT vec4(1.0, 2.0,\n") << QByteArray("vec4 missing arguments on line 5.\n");
    QTest::newRow("default values without comma")
        << Effect("UNIFORM a TINT vec4(1.0 2.0, 3.0, 4.0)\n") << QByteArray("'2.0' unexpected for vec4 on line 5.\n");
    // Both values of the vec2 have been read, so the next thing allowed is the closing bracket. In
    // the vec4 row above, the same kind of slip is met while values are still due, and the message
    // differs.
    QTest::newRow("default with too many values") << Effect("UNIFORM a POS vec2(1.0, 2.0 3.0)\n")
                                                  << QByteArray("'3.0' found when expecting ')' for vec2 on line 5.\n");
    // At the end of the line there is nothing to quote, hence the empty quotes.
    QTest::newRow("default without )") << Effect("UNIFORM a POS vec2(1.0,2.0\n")
                                       << QByteArray("'' found when expecting ')' for vec2 on line 5.\n");
    QTest::newRow("word after a default")
        << Effect("UNIFORM a FLAG bool(true) x\n") << QByteArray("'x ' unexpected after ')' on line 5.\n");
    // The bad value is quoted with the closing bracket still attached, since the text is not cut
    // before the bracket when no number can be read.
    QTest::newRow("int default of a word")
        << Effect("UNIFORM a COUNT int(x)\n") << QByteArray("'x)' unexpected for int on line 5.\n");
    QTest::newRow("bool default of a word")
        << Effect("UNIFORM a FLAG bool(yes)\n") << QByteArray("'yes)' unexpected for bool on line 5.\n");
    QTest::newRow("float default of a word")
        << Effect("ATTRIBUTE a W float(half)\n") << QByteArray("'half)' unexpected for float on line 5.\n");

    // Render passes.
    const QByteArray DepthTarget = "[TARGET]\nNAME T\nSURFACETYPE DEPTH16\n[/TARGET]\n";
    // Without SURFACETYPE a target is a colour surface: its flags are 0x40000012 in the records,
    // against 0x80000013 for DEPTH16.
    const QByteArray ColourTarget = "[TARGET]\nNAME T\n[/TARGET]\n";
    const QByteArray Mismatch = "Surface type mismatch in [EFFECT]. \"T\" has different type than \"T\"\n";
    QTest::newRow("COLOR into a depth target") << DepthTarget + Effect("TARGET COLOR T\n") << Mismatch;
    QTest::newRow("DEPTH into a colour target") << ColourTarget + Effect("TARGET DEPTH T\n") << Mismatch;
    // The buffer word is judged by its letters and not as a whole: a lone R already counts as
    // colour and clashes with a depth surface.
    QTest::newRow("a word with an R into a depth target") << DepthTarget + Effect("TARGET R T\n") << Mismatch;
    // STENCIL shares C and L with COLOR but also T and E with DEPTH, and a colour target refuses
    // it.
    QTest::newRow("a word with letters of both kinds") << ColourTarget + Effect("TARGET STENCIL T\n") << Mismatch;
}

void TestEffectParser::messages()
{
    QFETCH(QByteArray, text);
    QFETCH(QByteArray, message);
    // A new parser for each row, so that no record or state of an earlier text can affect the
    // result.
    CORVTOEFParser Parser;
    // Starts at the value for success, so the check for 1 can pass only if the parse reported a
    // failure.
    int iResult = 0;
    const QString Error = Parse(Parser, text, iResult);
    // The message is compared before the result code, because a wrong message tells more about
    // what went wrong than a wrong number does.
    QCOMPARE(Error, QString::fromLatin1(Fixtures(message)));
    QCOMPARE(iResult, 1);
}

void TestEffectParser::records_data()
{
    // Every listed line must be in the dump of the records; a line starting with "!" must not.
    QTest::addColumn<QByteArray>("text");
    // Lines are compared whole and not as parts of a record. A line with "!" must therefore have
    // the exact wording of the dump; with a slip in it, it would pass whatever the parser does.
    QTest::addColumn<QStringList>("expected");

    // The record of VS when it opens the text. "first" is the line of [GLSL_CODE], not of the code
    // below it or of the shader block. The dashes stand for null file names, and the code ends
    // with the escaped line feed of its last line.
    const QString VertexV = "vertex 0 name=v first=3 loaded=0 file=- binaryfile=- binarysize=0 code=void main() {}\\n";
    QTest::newRow("minimal effect")
        << Valid
        << QStringList{"header version= description= copyright=", VertexV,
                       "fragment 0 name=f first=9 loaded=0 file=- binaryfile=- binarysize=0 code=void main() {}\\n",
                       "effect name=e vertex=v fragment=f annotation="};
    QTest::newRow("tags with blanks and comments")
        << "  [HEADER]  // the header\r\nVERSION 1.0\n\t[/HEADER]\t\n" + Valid
        << QStringList{"header version=1.0 description= copyright="};
    // Runs of blanks and tabs shrink to one blank. A repeated header keyword replaces the earlier
    // value, where a repeated NAME in a shader is an error, and a keyword without a value leaves
    // an empty text.
    QTest::newRow("header values")
        << "[HEADER]\nVERSION 1\nDESCRIPTION  A   blur\t effect\nCOPYRIGHT\nVERSION 2\n[/HEADER]\n" + Valid
        << QStringList{"header version=2 description=A blur effect copyright="};
    // "DESCRIPTION " takes 12 of the 511 characters, so 499 of the 600 letters remain. The rest is
    // dropped without an error and does not come back as a line of its own.
    QTest::newRow("long line keeps 511 characters")
        << "[HEADER]\nDESCRIPTION " + QByteArray(600, 'a') + "\n[/HEADER]\n" + Valid
        << QStringList{"header version= description=" + QString(511 - 12, 'a') + " copyright="};
    QTest::newRow("5000 lines without a final line feed")
        << Valid + QByteArray(5000 - 18, '\n') + "// line 5000"
        << QStringList{"effect name=e vertex=v fragment=f annotation="};
    // Indentation, doubled blanks, the comment and the carriage return go, but the empty line
    // stays as a line feed of its own. The code thus keeps one line for each line of the file, and
    // a shader line can be found again by counting from "first".
    QTest::newRow("code is normalised")
        << "[VERTEXSHADER]\nNAME v\n[GLSL_CODE]\n\tint  a;\t// counter\n\n   b  =  1;  \r\n[/GLSL_CODE]\n[/VERTEXSHADER]\n" +
               FS + FX
        << QStringList{"vertex 0 name=v first=3 loaded=0 file=- binaryfile=- binarysize=0 code=int a;\\n\\nb = 1;\\n"};
    QTest::newRow("[GLSL_CODE] on line 11")
        << "\n// comment\n\n\n\n\n\n\n[VERTEXSHADER]\nNAME v\n[GLSL_CODE]\nvoid main() {}\n[/GLSL_CODE]\n[/VERTEXSHADER]\n" +
               FS + FX
        << QStringList{"vertex 0 name=v first=11 loaded=0 file=- binaryfile=- binarysize=0 code=void main() {}\\n"};
    // An empty section still counts as code: the record shows "code=" with nothing after it, not
    // the dash of a null pointer, and the check for missing code is satisfied.
    QTest::newRow("empty code") << "[VERTEXSHADER]\nNAME v\n[GLSL_CODE]\n[/GLSL_CODE]\n[/VERTEXSHADER]\n" + FS + FX
                                << QStringList{
                                       "vertex 0 name=v first=3 loaded=0 file=- binaryfile=- binarysize=0 code="};
    QTest::newRow("NAME with spaces")
        << "[VERTEXSHADER]\nNAME  blur  pass  one\n[GLSL_CODE]\n[/GLSL_CODE]\n[/VERTEXSHADER]\n" + FS + FX
        << QStringList{"vertex 0 name=blur pass one first=3 loaded=0 file=- binaryfile=- binarysize=0 code="};
    // "first" is 4, the line of the FILE keyword. The loaded text keeps its tab and its comment,
    // whereas a [GLSL_CODE] section would lose both.
    QTest::newRow("code from FILE")
        << "[VERTEXSHADER]\nNAME v\n\nFILE @F@/shaders/quad.vsh\n[/VERTEXSHADER]\n" + FS + FX
        << QStringList{
               "vertex 0 name=v first=4 loaded=1 file=@F@/shaders/quad.vsh binaryfile=- binarysize=0 "
               "code=attribute vec4 a;\\n\\tvoid main() { gl_Position = a; } // kept: files are not normalised\\n"};
    QTest::newRow("[GLSL_CODE] after BINARYFILE")
        << VS +
               "[FRAGMENTSHADER]\nNAME f\nBINARYFILE @F@/shaders/quad.bin\n[GLSL_CODE]\nvoid main() {}\n[/GLSL_CODE]\n[/FRAGMENTSHADER]\n" +
               FX
        << QStringList{
               "fragment 0 name=f first=10 loaded=1 file=- binaryfile=@F@/shaders/quad.bin binarysize=8 code=void main() {}\\n"};
    // Neither FILE nor [GLSL_CODE] appears, so "first" stays 0 and the code is null. A binary
    // alone is enough for a shader to be complete.
    QTest::newRow("BINARYFILE alone")
        << VS + "[FRAGMENTSHADER]\nNAME f\nBINARYFILE @F@/shaders/quad.bin\n[/FRAGMENTSHADER]\n" + FX
        << QStringList{"fragment 0 name=f first=0 loaded=1 file=- binaryfile=@F@/shaders/quad.bin binarysize=8 code=-"};
    QTest::newRow("shaders in file order")
        << VS + FS + "[VERTEXSHADER]\nNAME w\n[GLSL_CODE]\n[/GLSL_CODE]\n[/VERTEXSHADER]\n" + FX
        << QStringList{VertexV, "vertex 1 name=w first=15 loaded=0 file=- binaryfile=- binarysize=0 code="};

    // Textures and targets.
    const QByteArray Tex = "[TEXTURE]\nNAME t\nPATH t.png\n";
    // Here Tex already contains the PATH, unlike its namesake in messages_data(), so TexEnd only
    // closes the block and adds the valid rest.
    const QByteArray TexEnd = "[/TEXTURE]\n" + Valid;
    // Builds the record of texture t from the part a row varies. The default flags are those of a
    // texture without a SURFACETYPE line.
    auto Texture = [](const char* pAttributes, const char* pFlags = "0x40000012") {
        return QStringLiteral("texture name=t file=t.png rendered=0 %1 flags=%2")
            .arg(QLatin1String(pAttributes), QLatin1String(pFlags));
    };
    // The numbers can be read from the rows below: for filters 0 is NEAREST, 1 LINEAR and 2 NONE;
    // for wraps 0 is CLAMP and 1 REPEAT. The size shown is the one a texture has without a
    // RESOLUTION line.
    QTest::newRow("texture defaults") << Tex + TexEnd
                                      << QStringList{Texture("filter=0,0,2 wrap=1,1,1 size=43690x43690")};
    QTest::newRow("FILTER LINEAR-LINEAR-NONE") << Tex + "FILTER LINEAR-LINEAR-NONE\n" + TexEnd
                                               << QStringList{Texture("filter=1,1,2 wrap=1,1,1 size=43690x43690")};
    // The list fills minification, magnification and mipmap in this order. Pieces left out keep
    // their defaults, so one LINEAR gives 1,0,2.
    QTest::newRow("FILTER LINEAR") << Tex + "FILTER LINEAR\n" + TexEnd
                                   << QStringList{Texture("filter=1,0,2 wrap=1,1,1 size=43690x43690")};
    // One unknown word without a dash is accepted and changes nothing, in contrast to FOO-LINEAR
    // in messages_data().
    QTest::newRow("FILTER of no filter name")
        << Tex + "FILTER SMOOTH\n" + TexEnd << QStringList{Texture("filter=0,0,2 wrap=1,1,1 size=43690x43690")};
    // Three pieces fill the three filters and the fourth is not looked at, so FOO causes no error.
    QTest::newRow("FILTER stops after three") << Tex + "FILTER NONE-LINEAR-NEAREST-FOO\n" + TexEnd
                                              << QStringList{Texture("filter=2,1,0 wrap=1,1,1 size=43690x43690")};
    QTest::newRow("single filters") << Tex + "MINIFICATION LINEAR\nMAGNIFICATION LINEAR\nMIPMAP NEAREST\n" + TexEnd
                                    << QStringList{Texture("filter=1,1,0 wrap=1,1,1 size=43690x43690")};
    // The list sets all three directions to 0, then WRAP_T puts the middle one back to 1. Later
    // lines override earlier ones.
    QTest::newRow("WRAP then WRAP_T") << Tex + "WRAP CLAMP-CLAMP-CLAMP\nWRAP_T REPEAT\n" + TexEnd
                                      << QStringList{Texture("filter=0,0,2 wrap=0,1,0 size=43690x43690")};
    // REPEAT is the default, yet it has to be written when it is named; skipping it would leave
    // the earlier CLAMP in place.
    QTest::newRow("WRAP_S REPEAT after CLAMP") << Tex + "WRAP_S CLAMP\nWRAP_S REPEAT\nWRAP_R CLAMP\n" + TexEnd
                                               << QStringList{Texture("filter=0,0,2 wrap=1,1,0 size=43690x43690")};
    QTest::newRow("RESOLUTION 512 0") << Tex + "RESOLUTION 512 0\n" + TexEnd
                                      << QStringList{Texture("filter=0,0,2 wrap=1,1,1 size=512x0")};
    // Reading "0x10" stops at the x and gives 0, and "0064" gives 64, not the octal 52. The
    // "size=0x64" in the record is therefore width 0 by height 64 and no hex number.
    QTest::newRow("RESOLUTION read as decimal")
        << Tex + "RESOLUTION 0x10 0064\n" + TexEnd << QStringList{Texture("filter=0,0,2 wrap=1,1,1 size=0x64")};
    // DEPTH16 has the flags 0x80000013 and RGB565, further down, 0x40000013. Only the leading
    // digit separates depth from colour, so comparing the low digits is not enough.
    QTest::newRow("SURFACETYPE DEPTH16") << Tex + "SURFACETYPE DEPTH16\n" + TexEnd
                                         << QStringList{
                                                Texture("filter=0,0,2 wrap=1,1,1 size=43690x43690", "0x80000013")};
    QTest::newRow("SURFACETYPE RGBA4444")
        << Tex + "SURFACETYPE RGBA4444\n" + TexEnd
        << QStringList{Texture("filter=0,0,2 wrap=1,1,1 size=43690x43690", "0x40000010")};
    QTest::newRow("SURFACETYPE INTENSITY8")
        << Tex + "SURFACETYPE INTENSITY8\n" + TexEnd
        << QStringList{Texture("filter=0,0,2 wrap=1,1,1 size=43690x43690", "0x40000016")};
    // DEPTH8 is set first and FLOAT32 is not known. The unknown word must leave the earlier format
    // alone and not fall back to the default.
    QTest::newRow("unknown SURFACETYPE is ignored")
        << Tex + "SURFACETYPE DEPTH8\nSURFACETYPE FLOAT32\n" + TexEnd
        << QStringList{Texture("filter=0,0,2 wrap=1,1,1 size=43690x43690", "0x80000016")};
    QTest::newRow("quoted PATH with spaces")
        << "[TEXTURE]\nNAME t\nPATH \"my textures/rock.png\"\n[/TEXTURE]\n" + Valid
        << QStringList{
               "texture name=t file=my textures/rock.png rendered=0 filter=0,0,2 wrap=1,1,1 size=43690x43690 flags=0x40000012"};
    QTest::newRow("unquoted PATH keeps its first word")
        << "[TEXTURE]\nNAME t\nPATH rock.png and more\n[/TEXTURE]\n" + Valid
        << QStringList{
               "texture name=t file=rock.png rendered=0 filter=0,0,2 wrap=1,1,1 size=43690x43690 flags=0x40000012"};
    // In a [TEXTURE] block a second NAME or PATH replaces the first; shaders and effects refuse a
    // second NAME.
    QTest::newRow("repeated NAME and PATH") << "[TEXTURE]\nNAME a\nPATH a.png\nNAME t\nPATH t.png\n[/TEXTURE]\n" + Valid
                                            << QStringList{Texture("filter=0,0,2 wrap=1,1,1 size=43690x43690")};
    // A texture with a VIEW is drawn and not loaded: its file field repeats its name, "rendered"
    // is 1, and it brings a render pass and a graph node. The current view is view 0 with an empty
    // node name.
    QTest::newRow("VIEW OEF_CURRENTVIEW")
        << "[TEXTURE]\nNAME scene\nVIEW OEF_CURRENTVIEW\nRESOLUTION 256 128\n[/TEXTURE]\n" + Valid
        << QStringList{"texture name=scene file=scene rendered=1 filter=0,0,2 wrap=1,1,1 size=256x128 flags=0x40000012",
                       "pass name=scene type=1 view=0 node= flags=0x40000012 effect=- texture=scene",
                       "node scene dependencies=0 dependents=0"};
    // A named camera gives view 1, and the node name loses its quotes but keeps its blank. No
    // effect targets the pass, so it must not be among the rendered ones.
    QTest::newRow("CAMERA of a scene node")
        << "[TEXTURE]\nNAME mirror\nCAMERA \"Camera 01\"\nSURFACETYPE RGB565\n[/TEXTURE]\n" + Valid
        << QStringList{
               "texture name=mirror file=mirror rendered=1 filter=0,0,2 wrap=1,1,1 size=43690x43690 flags=0x40000013",
               "pass name=mirror type=1 view=1 node=Camera 01 flags=0x40000013 effect=- texture=mirror",
               "node mirror dependencies=0 dependents=0", "!rendered mirror"};
    // A [TARGET] may go without a name, where a [TEXTURE] may not. The pass does have a texture,
    // only with an empty name, hence "texture=" and no dash.
    QTest::newRow("[TARGET] without NAME")
        << "[TARGET]\nSURFACETYPE DEPTH24\nFILTER LINEAR\n[/TARGET]\n" + Valid
        << QStringList{"texture name= file= rendered=1 filter=1,0,2 wrap=1,1,1 size=43690x43690 flags=0x80000015",
                       "pass name= type=2 view=2 node= flags=0x80000015 effect=- texture="};
    // CLAMP-CLAMP sets the first two directions and leaves the third at 1. Textures from these
    // lines have flags of 0, not the default of a [TEXTURE] block. They are read from files, so no
    // render pass may exist for them.
    QTest::newRow("[TEXTURES] lines")
        << "[TEXTURES]\nFILE base base.png LINEAR-LINEAR-NONE CLAMP-CLAMP\n\nFILE detail detail.png\n[/TEXTURES]\n" +
               Valid
        << QStringList{
               "texture name=base file=base.png rendered=0 filter=1,1,2 wrap=0,0,1 size=43690x43690 flags=0x00000000",
               "texture name=detail file=detail.png rendered=0 filter=0,0,2 wrap=1,1,1 size=43690x43690 flags=0x00000000",
               "!pass name=base type=0 view=2 node= flags=0x00000000 effect=- texture=base"};

    // Effects.
    QTest::newRow("semantics with and without digits")
        << Effect("UNIFORM sTex TEXTURE0\nUNIFORM sNoise TEXTURE12\nATTRIBUTE pos POSITION\nUNIFORM x T7\n")
        << QStringList{"uniform e.sTex semantic=TEXTURE index=0 type=16 value=-",
                       "uniform e.sNoise semantic=TEXTURE index=12 type=16 value=-",
                       "attribute e.pos semantic=POSITION index=0 type=16 value=-",
                       "uniform e.x semantic=T index=7 type=16 value=-"};
    // Blanks around values and before the bracket are allowed. The type numbers are the ones
    // DefaultValue() uses to look up how many values to print. The semantic M3 is stored as M with
    // index 3, next to the plain M with index 0.
    QTest::newRow("default values")
        << Effect(
               "UNIFORM tint TINT vec4(1.0, 0.5, 0.25, 1)\nUNIFORM taps TAPS ivec2( 3 , -4 )\n"
               "UNIFORM flags FLAGS bvec3(true,false, true)\nUNIFORM s S float(2.5)\n"
               "UNIFORM m M mat2(1,0,0,1)\nATTRIBUTE i I int(7)\nUNIFORM b B bool(false)\nUNIFORM m3 M3 mat3 (1,2,3,4,5,6,7,8,9)\n")
        << QStringList{"uniform e.tint semantic=TINT index=0 type=5 value=1,0.5,0.25,1",
                       "uniform e.taps semantic=TAPS index=0 type=6 value=3,-4",
                       "uniform e.flags semantic=FLAGS index=0 type=10 value=true,false,true",
                       "uniform e.s semantic=S index=0 type=12 value=2.5",
                       "uniform e.m semantic=M index=0 type=0 value=1,0,0,1",
                       "attribute e.i semantic=I index=0 type=13 value=7",
                       "uniform e.b semantic=B index=0 type=14 value=false",
                       "uniform e.m3 semantic=M index=3 type=1 value=1,2,3,4,5,6,7,8,9"};
    // An annotation is normalised like shader code: blanks are reduced and the empty line is kept.
    QTest::newRow("annotation") << Effect("[ANNOTATION]\n  First   line\n\n[/ANNOTATION]\n")
                                << QStringList{"effect name=e vertex=v fragment=f annotation=First line\\n\\n"};
    // The effect name keeps its first word while shader names keep the whole line. Shaders defines
    // only v and f, so the row also shows that naming a shader that is not defined does not fail
    // the parse.
    QTest::newRow("shader names with spaces")
        << "[EFFECT]\nNAME e f\nVERTEXSHADER my vs\nFRAGMENTSHADER my fs\n[/EFFECT]\n" + Shaders
        << QStringList{"effect name=e vertex=my vs fragment=my fs annotation="};
    // The target "out" belongs to no pass. The effect still records it, and this is not an error.
    QTest::newRow("texture bindings and targets")
        << "[TEXTURES]\nFILE base base.png\n[/TEXTURES]\n" +
               Effect("UNIFORM s TEXTURE1\nTEXTURE 1 base\nTARGET COLOR out\n")
        << QStringList{"effect-texture e unit=1 name=base", "effect-target e buffer=COLOR name=out"};

    // Render passes.
    const QByteArray ColourTarget = "[TARGET]\nNAME T\n[/TARGET]\n";
    const QByteArray DepthTarget = "[TARGET]\nNAME T\nSURFACETYPE DEPTH16\n[/TARGET]\n";
    // The matching name binds the effect to the pass, which shows as effect=e, and puts the pass
    // on the list of rendered names.
    QTest::newRow("COLOR into a colour target")
        << ColourTarget + Effect("TARGET COLOR T\n")
        << QStringList{"pass name=T type=2 view=2 node= flags=0x40000012 effect=e texture=T", "rendered T",
                       "node T dependencies=0 dependents=0"};
    QTest::newRow("DEPTH into a depth target")
        << DepthTarget + Effect("TARGET DEPTH T\n")
        << QStringList{"pass name=T type=2 view=2 node= flags=0x80000013 effect=e texture=T", "rendered T"};
    QTest::newRow("a word with an R into a colour target")
        << ColourTarget + Effect("TARGET R T\n")
        << QStringList{"pass name=T type=2 view=2 node= flags=0x40000012 effect=e texture=T"};
    // ANY shares no letter with COLOR or DEPTH, so there is nothing to check against the surface
    // type.
    QTest::newRow("a word of neither kind fits any target")
        << DepthTarget + Effect("TARGET ANY T\n")
        << QStringList{"pass name=T type=2 view=2 node= flags=0x80000013 effect=e texture=T"};
    // "t" does not match "T". The pass stays without an effect and is not rendered, and no error
    // is raised.
    QTest::newRow("target names are compared as text")
        << ColourTarget + Effect("TARGET COLOR t\n")
        << QStringList{"pass name=T type=2 view=2 node= flags=0x40000012 effect=- texture=T", "!rendered T"};
    // The first effect in the text gets the pass. The second one asks for DEPTH on a colour
    // surface, which alone would be a mismatch, but here it raises no error and leaves the binding
    // as it is.
    QTest::newRow("two effects targeting one pass")
        << ColourTarget + Effect("TARGET COLOR T\n") +
               "[EFFECT]\nNAME b\nVERTEXSHADER v\nFRAGMENTSHADER f\nTARGET DEPTH T\n[/EFFECT]\n"
        << QStringList{"pass name=T type=2 view=2 node= flags=0x40000012 effect=e texture=T", "rendered T",
                       "effect name=b vertex=v fragment=f annotation="};
    // Effect a reads T and draws into U, effect b draws into T, so U has to wait for T. The
    // reading effect stands first in the text on purpose: the edge must be found even though the
    // writer of T comes later.
    QTest::newRow("a pass depends on the pass whose texture it reads")
        << "[TARGET]\nNAME T\n[/TARGET]\n[TARGET]\nNAME U\n[/TARGET]\n"
           "[EFFECT]\nNAME a\nVERTEXSHADER v\nFRAGMENTSHADER f\nUNIFORM s TEXTURE0\nTEXTURE 0 T\nTARGET COLOR U\n[/EFFECT]\n"
           "[EFFECT]\nNAME b\nVERTEXSHADER v\nFRAGMENTSHADER f\nTARGET COLOR T\n[/EFFECT]\n" +
               Shaders
        << QStringList{"pass name=T type=2 view=2 node= flags=0x40000012 effect=b texture=T",
                       "pass name=U type=2 view=2 node= flags=0x40000012 effect=a texture=U",
                       "rendered T",
                       "rendered U",
                       "node T dependencies=0 dependents=1",
                       "node U dependencies=1 dependents=0",
                       "depends U -> T",
                       "!depends T -> U"};
    // A pass that reads what it draws must not get an edge to itself, since it could then never
    // come first in an order of its dependencies.
    QTest::newRow("a pass reading its own texture")
        << ColourTarget + Effect("UNIFORM s TEXTURE0\nTEXTURE 0 T\nTARGET COLOR T\n")
        << QStringList{"node T dependencies=0 dependents=0", "!depends T -> T"};
    // No effect draws into mirror, so it keeps type 1 and is not on the rendered list. It is still
    // a dependency of T, whose effect reads its texture.
    QTest::newRow("an unbound view pass keeps its type")
        << "[TEXTURE]\nNAME mirror\nVIEW Camera01\n[/TEXTURE]\n" + ColourTarget +
               Effect("UNIFORM s TEXTURE0\nTEXTURE 0 mirror\nTARGET COLOR T\n")
        << QStringList{"pass name=mirror type=1 view=1 node=Camera01 flags=0x40000012 effect=- texture=mirror",
                       "node mirror dependencies=0 dependents=1", "depends T -> mirror", "!rendered mirror"};
    // Once an effect draws into the pass its type goes from 1 to 2, while the view it was declared
    // with stays.
    QTest::newRow("a view pass targeted by an effect")
        << "[TEXTURE]\nNAME scene\nVIEW OEF_CURRENTVIEW\n[/TEXTURE]\n" + Effect("TARGET COLOR scene\n")
        << QStringList{"pass name=scene type=2 view=0 node= flags=0x40000012 effect=e texture=scene", "rendered scene"};
}

void TestEffectParser::records()
{
    QFETCH(QByteArray, text);
    QFETCH(QStringList, expected);
    CORVTOEFParser Parser;
    // Starts at the value for failure, so the check for 0 shows that the parse itself reported
    // success.
    int iResult = 1;
    const QString Error = Parse(Parser, text, iResult);
    // Comes first so that a text refused by mistake shows the parser's message in the test log.
    QCOMPARE(Error, QString());
    QCOMPARE(iResult, 0);

    const QStringList Dump = DumpEffectRecords(Parser);
    // Each line is copied, not referenced, because the path and the "!" are edited below.
    for (QString Line : expected)
    {
        Line.replace(QLatin1String("@F@"), QLatin1String(EFFECT_FIXTURES));
        const bool bAbsent = Line.startsWith(QLatin1Char('!'));
        if (bAbsent)
            Line.remove(0, 1);
        // One comparison covers both kinds: a required line fails when it is not found, a
        // forbidden one when it is. QFAIL leaves the function at the first such line and prints
        // the full dump for comparison.
        if (Dump.contains(Line) == bAbsent)
            QFAIL(qPrintable(QStringLiteral("%1 %2\nrecords:\n%3")
                                 .arg(bAbsent ? "unexpected" : "missing", Line, Dump.join(QLatin1Char('\n')))));
    }
}

// A null text is a failure without any message, and text left in the string from before is
// cleared. A caller must therefore go by the result code; an empty message does not prove success.
void TestEffectParser::nullTextFailsWithoutMessage()
{
    CORVTOEFParser Parser;
    CORVTString Error("left over");
    QCOMPARE(Parser.ParseFromText(nullptr, Error), 1);
    QVERIFY(Error.empty());
}

// The first text fills the header, textures, passes, graph, effect pass names, shaders and
// effects. The second has no target, so those counts must return to 0, while shader and effect
// counts must be 1 and not 2. A record list the parser does not clear at the start would show up
// here.
void TestEffectParser::secondParseStartsAfresh()
{
    CORVTOEFParser Parser;
    int iResult = 1;
    QCOMPARE(Parse(Parser, "[TARGET]\nNAME T\n[/TARGET]\n[HEADER]\nVERSION 1\n[/HEADER]\n" + Effect("TARGET COLOR T\n"),
                   iResult),
             QString());
    QCOMPARE(Parse(Parser, "[HEADER]\nVERSION 2\n[/HEADER]\n" + Valid, iResult), QString());
    QCOMPARE(iResult, 0);
    QCOMPARE(Parser.GetVersion(), CORVTString("2"));
    QCOMPARE(Parser.GetTextureCount(), 0u);
    QCOMPARE(Parser.GetRenderPassCount(), 0u);
    QCOMPARE(Parser.GetRenderPassGraph().GetNodeCount(), 0u);
    QCOMPARE(Parser.GetEffectPassNames().GetSize(), 0u);
    QCOMPARE(Parser.GetVertexShaderCount(), 1u);
    QCOMPARE(Parser.GetEffectCount(), 1u);
}

// Compares the complete dump of one larger effect with a stored reference. Unlike records(), it
// also notices additional records and a changed order.
void TestEffectParser::recordsOfFullEffect()
{
    QFile File(QStringLiteral(EFFECT_FIXTURES "/blur.oef"));
    QVERIFY(File.open(QIODevice::ReadOnly));
    CORVTOEFParser Parser;
    int iResult = 1;
    QCOMPARE(Parse(Parser, File.readAll(), iResult), QString());
    QCOMPARE(iResult, 0);

    // join() puts line feeds only between records; the last one is added so that the reference
    // file ends with a line feed.
    const QString Records = DumpEffectRecords(Parser).join(QLatin1Char('\n')) + QLatin1Char('\n');
    QFile Expected(QStringLiteral(EFFECT_FIXTURES "/blur.records"));
    // ORV_EFFECT_UPDATE_RECORDS=1 rewrites the reference after a reviewed change.
    if (qEnvironmentVariableIsSet("ORV_EFFECT_UPDATE_RECORDS"))
    {
        QVERIFY(Expected.open(QIODevice::WriteOnly | QIODevice::Truncate));
        // The fixture path is turned back into "@F@", so the reference does not depend on where
        // the sources lie. The copy is needed because replace() would change Records, which is
        // still compared below.
        Expected.write(QString(Records).replace(QLatin1String(EFFECT_FIXTURES), QLatin1String("@F@")).toLatin1());
        // The same QFile is opened again for reading, and open() fails on a file that is still
        // open.
        Expected.close();
    }
    // Text mode turns carriage return and line feed into a plain line feed, so a checkout with
    // such line ends still matches. In an updating run the file just written is read back, so the
    // comparison then says nothing about the change itself.
    QVERIFY(Expected.open(QIODevice::ReadOnly | QIODevice::Text));
    QCOMPARE(Records, QString::fromLatin1(Fixtures(Expected.readAll())));
    // The viewport size and the file name are not part of the dump, so they are checked here. The
    // name is empty because the text was handed over from memory.
    QCOMPARE(Parser.GetViewportWidth(), 640u);
    QCOMPARE(Parser.GetViewportHeight(), 480u);
    QVERIFY(Parser.GetFileName().empty());
}

// This main creates no application object, so the tests must not rely on an event loop. The class
// is declared in a source file, which is why the generated moc code has to be included after it.
QTEST_APPLESS_MAIN(TestEffectParser)
#include "tst_effect_parser.moc"
