// The fast highlighting engine: the rule data, the character classes, the behaviours of the rules
// as one table, and a differential test against the literal rules on a corpus plus generated and
// mutated lines.

#include <QDir>
#include <QFile>
#include <QRandomGenerator>
#include <QRegularExpression>
#include <QtTest>

#include "highlight/highlightengine.h"
#include "highlight/highlightrules.h"
#include "highlight/syntaxelement.h"
#include "highlighttestsupport.h"
#include "literalhighlighter.h"
#include "testfiles.h"

using namespace HighlightRules;

namespace
{
// Writes a span just as SpansOfLine does, so the expected texts can be put together from pieces.
// Neighbouring units of one rule type form a single span there, so a row must not split them into
// two.
QString E(const char* pElement, const QString& Text)
{
    const QString Name = QString::fromLatin1(pElement);
    return QLatin1Char('<') + Name + QLatin1Char('>') + Text + QStringLiteral("</") + Name + QLatin1Char('>');
}

// No old states are passed, so each line is highlighted as if for the first time.
QString Highlighted(const QString& Text, uint32_t uiType)
{
    const QStringList Lines = Text.split(QLatin1Char('\n'));
    return SpansOfDocument(Lines, HighlightWithEngine(Lines, uiType));
}

// The last values mix or miss the masks: 17 shares bit 1 with mask 3 and bit 16 with mask 48, 960
// | 48 joins two families, and 4096 meets none of the masks listed in ruleSets().
const uint32_t AllTypes[] = {eDocPlainText, eDocGLSLESVertex, eDocGLSLESFragment, eDocGLSLVertex, eDocGLSLFragment,
                             eDocOEFGLSLES, eDocOEFGLSL, eDocHLSLVertex, eDocHLSLFragment, eDocHLSLGeometry, eDocHLSLFX,
                             eDocOpenCLKernel,
                             // not produced by the editor, but the rules are defined for any value
                             eDocEffectMask, eDocDetect, eDocFamilyGLSLES, 17, 960 | 48, 4096};
} // namespace

// Qt Test runs the private slots as test functions and calls a slot with the suffix _data first to
// fill the rows of its namesake.
class CHighlightEngineTest : public QObject
{
    Q_OBJECT

private slots:
    void ruleSets();
    void characterClasses();
    void rules_data();
    void rules();
    void statesCarryAcrossLines();
    void differential_data();
    void differential();
    void oddInputIsSafe();

private:
    // Shared by the test functions, since building it compiles more than 1300 expressions. Its
    // highlighting method is const, so one row cannot influence the next.
    CLiteralRules m_Literal;
};

void CHighlightEngineTest::ruleSets()
{
    // One row per rule set, in the order of RuleSets(). The rows are compared by position, so a
    // set that is added, removed or moved needs the same change here, and the indices given to
    // Contains below shift with it.
    struct
    {
        unsigned int uiRuleType;
        uint32_t uiMask;
        unsigned int uiCount;
        const char* pFirst;
        const char* pLast;
    } const Expected[] = {
        {16, 3, 131, "\\battribute\\b", "\\busampler2DMSArray\\b"},
        {18, 3, 60, "\\bfloat\\b", "\\busampler2DArray\\b"},
        {17, 3, 71, "\\bgl_Position\\b", "\\bfwidth\\b"},
        {9, 12, 70, "\\battribute\\b", "\\brow_major\\b"},
        {11, 12, 48, "\\bfloat\\b", "\\bmat4x4\\b"},
        {10, 12, 158, "\\bgl_Position\\b", "\\bnoise4\\b"},
        {23, 960, 80, "\\bblendstate\\b", "\\bvirtual\\b"},
        {25, 960, 155, "\\bvoid\\b", "\\bps_2_0\\b"},
        {24, 960, 96, "\\babs\\b", "\\bsampler2D\\b"},
        {3, 48, 25, "\\bVERSION\\b", "\\bCAMERA\\b"},
        {6, 48, 9, "^\\s*\\[/*HEADER\\]\\s*$", "^\\s*\\[/*TARGET\\]\\s*$"},
        {4, 48, 16, "\\bLINEAR\\b", "\\bOEF_CURRENTVIEW\\b"},
        {30, 1024, 55, "\\bauto\\b", "\\breqd_work_group_size\\b"},
        {32, 1024, 134, "\\bbool\\b", "\\bdouble16x16\\b"},
        {31, 1024, 199, "\\bas_\\b", "\\bget_image_dim\\b"},
    };
    for (unsigned int i = 0; i < RuleSetCount; ++i)
    {
        const SRuleSet& Set = RuleSets()[i];
        QCOMPARE(Set.uiRuleType, Expected[i].uiRuleType);
        QCOMPARE(Set.uiMask, Expected[i].uiMask);
        QCOMPARE(Set.uiCount, Expected[i].uiCount);
        // For C strings QCOMPARE compares the text, not the pointers.
        QCOMPARE(Set.ppPatterns[0], Expected[i].pFirst);
        // The count was compared with a non-zero value just above, and a failed QCOMPARE leaves
        // the function, so the index cannot wrap below zero.
        QCOMPARE(Set.ppPatterns[Set.uiCount - 1], Expected[i].pLast);
        // Starts empty for each set: a word may stand in two sets, where the higher rule type
        // wins, but not twice in one.
        QStringList Seen;
        for (unsigned int j = 0; j < Set.uiCount; ++j)
        {
            const QString Pattern = QString::fromLatin1(Set.ppPatterns[j]);
            QVERIFY2(QRegularExpression(Pattern).isValid(), qPrintable(Pattern));
            QVERIFY2(!Seen.contains(Pattern), qPrintable(Pattern + QStringLiteral(" twice")));
            Seen.append(Pattern);
        }
    }
    // Spot checks inside the generated families of names.
    const auto Contains = [](unsigned int uiSet, const char* pPattern) {
        const SRuleSet& Set = RuleSets()[uiSet];
        for (unsigned int j = 0; j < Set.uiCount; ++j)
            if (qstrcmp(Set.ppPatterns[j], pPattern) == 0)
                return true;
        return false;
    };
    QVERIFY(Contains(7, "\\bdouble3x2\\b"));
    QVERIFY(Contains(7, "\\bbool1\\b"));
    QVERIFY(Contains(13, "\\bquad16\\b"));
    QVERIFY(Contains(13, "\\bfloat8x16\\b"));
    // This pattern takes one more character after the word, which may not be a bracket, and then
    // needs a word boundary. The rows about TEXTURE in rules_data() rest on that.
    QVERIFY(Contains(9, "\\bTEXTURE[^\\[\\]]\\b"));
    QVERIFY(Contains(11, "\\bCOLOR[0-9]+\\b"));
}

void CHighlightEngineTest::characterClasses()
{
    // The engine's word and space characters are those of the regular expressions the rules are
    // written in, over the whole Basic Multilingual Plane and a few characters beyond it.
    static const QRegularExpression Word(QStringLiteral("^\\w$"), QRegularExpression::UseUnicodePropertiesOption);
    static const QRegularExpression Space(QStringLiteral("^\\s$"), QRegularExpression::UseUnicodePropertiesOption);
    QList<char32_t> CodePoints;
    for (char32_t c = 0; c < 0x10000; ++c)
        if (!QChar::isSurrogate(c))
            CodePoints.append(c);
    // These take two UTF-16 units each, so they check that a class is decided for the whole code
    // point and not for half of it.
    CodePoints << 0x1D400 << 0x1F600 << 0x10400 << 0x1D7CE << 0x20000;
    for (char32_t c : CodePoints)
    {
        const QString Text = QString::fromUcs4(&c, 1);
        // On failure the message is the code point in hexadecimal.
        QVERIFY2(CHighlightEngine::IsWordCodePoint(c) == Word.match(Text).hasMatch(),
                 qPrintable(QString::number(c, 16)));
        QVERIFY2(CHighlightEngine::IsSpaceCodePoint(c) == Space.match(Text).hasMatch(),
                 qPrintable(QString::number(c, 16)));
    }
}

void CHighlightEngineTest::rules_data()
{
    // The column types must be the ones QFETCH names in rules(), hence the uint(...) around the
    // enumerators in the rows.
    QTest::addColumn<uint>("uiType");
    QTest::addColumn<QString>("Text");
    QTest::addColumn<QString>("Expected");

    QTest::newRow("word lists of GLSL:ES")
        << uint(eDocGLSLESFragment) << "vec4 sample = mix(a, b, 0.5);"
        << E("GLSL:ES/Built-in Type", "vec4") + E("GLSL:ES/Code", " ") + E("GLSL:ES/Keyword", "sample") +
               E("GLSL:ES/Code", " = ") + E("GLSL:ES/Built-in Function", "mix") + E("GLSL:ES/Code", "(a, b, ") +
               E("GLSL:ES/Number", "0.5") + E("GLSL:ES/Code", ");");
    // There is no word boundary between the n and the 2, so the first name stays code while the
    // second, before a semicolon, matches.
    QTest::newRow("whole words only") << uint(eDocGLSLESVertex) << "gl_Position2 = gl_Position;"
                                      << E("GLSL:ES/Code", "gl_Position2 = ") +
                                             E("GLSL:ES/Built-in Function", "gl_Position") + E("GLSL:ES/Code", ";");
    // The word lowp gets no format of its own under HLSL, whose sets carry mask 960.
    QTest::newRow("lists are per family")
        << uint(eDocHLSLVertex) << "lowp float x;"
        << E("HLSL/Code", "lowp ") + E("HLSL/Built-in Type", "float") + E("HLSL/Code", " x;");
    // Set 18 is applied after 16 and 17, so a word it lists ends as a built-in type whatever the
    // earlier sets wrote.
    QTest::newRow("a later rule type wins") << uint(eDocGLSLESVertex) << "long half;"
                                            << E("GLSL:ES/Built-in Type", "long") + E("GLSL:ES/Code", " ") +
                                                   E("GLSL:ES/Built-in Type", "half") + E("GLSL:ES/Code", ";");
    // The 2 is first marked as a number and then covered by the comment, which is applied later.
    QTest::newRow("single-line comment over everything")
        << uint(eDocGLSLESFragment) << "x = 1; // y = 2"
        << E("GLSL:ES/Code", "x = ") + E("GLSL:ES/Number", "1") + E("GLSL:ES/Code", "; ") +
               E("GLSL:ES/Comment", "// y = 2");
    QTest::newRow("preprocessor line over numbers")
        << uint(eDocGLSLESFragment) << "#define N 4" << E("GLSL:ES/Preprocessor", "#define N 4");
    // The comment is applied after the preprocessor line and takes over from the two slashes on.
    QTest::newRow("preprocessor then comment") << uint(eDocGLSLFragment) << "#include x // c"
                                               << E("GLSL/Preprocessor", "#include x ") + E("GLSL/Comment", "// c");
    // The dot in "a.b" has a word character on both sides and so a boundary at each end, which
    // makes it a number. The dot in " .5" follows a space and the one in "1. " precedes one, so
    // neither is part of a match.
    QTest::newRow("numbers at word boundaries")
        << uint(eDocGLSLESFragment) << "a.b .5 1e5 1. x1"
        << E("GLSL:ES/Code", "a") + E("GLSL:ES/Number", ".") + E("GLSL:ES/Code", "b .") + E("GLSL:ES/Number", "5") +
               E("GLSL:ES/Code", " 1e5 ") + E("GLSL:ES/Number", "1") + E("GLSL:ES/Code", ". x1");
    // The middle line has no marker of its own; it is a comment purely through the state of the
    // line before, which also covers the type found in it.
    QTest::newRow("multi-line comment across lines")
        << uint(eDocGLSLESFragment) << "/* open\nvec4 a;\nstill */ vec4 b;"
        << E("GLSL:ES/Comment", "/* open") + "\n" + E("GLSL:ES/Comment", "vec4 a;") + "\n" +
               E("GLSL:ES/Comment", "still */") + E("GLSL:ES/Code", " ") + E("GLSL:ES/Built-in Type", "vec4") +
               E("GLSL:ES/Code", " b;");
    QTest::newRow("slash star slash closes itself") << uint(eDocGLSLESFragment) << "/*/ x\nint y;"
                                                    << E("GLSL:ES/Comment", "/*/") + E("GLSL:ES/Code", " x") + "\n" +
                                                           E("GLSL:ES/Built-in Type", "int") + E("GLSL:ES/Code", " y;");
    // Outside a comment the pass looks for an opening marker first, so a closing one without it
    // has no effect.
    QTest::newRow("closing marker alone is code")
        << uint(eDocOpenCLKernel) << "*/ int" << E("OpenCL/Code", "*/ ") + E("OpenCL/Built-in Type", "int");
    // The rules know no strings: the marker opens a comment that runs past the closing quote and
    // into the next line.
    QTest::newRow("comment marker inside a string")
        << uint(eDocHLSLFragment) << "s = \"/* x\";\ny"
        << E("HLSL/Code", "s = \"") + E("HLSL/Comment", "/* x\";") + "\n" + E("HLSL/Comment", "y");
    QTest::newRow("OpenCL") << uint(eDocOpenCLKernel) << "__kernel void f(global float4* p) { get_global_id(0); }"
                            << E("OpenCL/Keyword", "__kernel") + E("OpenCL/Code", " ") +
                                   E("OpenCL/Built-in Type", "void") + E("OpenCL/Code", " f(") +
                                   E("OpenCL/Keyword", "global") + E("OpenCL/Code", " ") +
                                   E("OpenCL/Built-in Type", "float4") + E("OpenCL/Code", "* p) { ") +
                                   E("OpenCL/Built-in Function", "get_global_id") + E("OpenCL/Code", "(") +
                                   E("OpenCL/Number", "0") + E("OpenCL/Code", "); }");
    QTest::newRow("HLSL") << uint(eDocHLSLFX) << "SetPixelShader(CompileShader(ps_4_0, PS()));"
                          << E("HLSL/Built-in Function", "SetPixelShader") + E("HLSL/Code", "(") +
                                 E("HLSL/Built-in Function", "CompileShader") + E("HLSL/Code", "(") +
                                 E("HLSL/Built-in Type", "ps_4_0") + E("HLSL/Code", ", PS()));");
    // The tag lines belong to the effect rules and carry a background; the line between them goes
    // through the shader pass, which offers none. The section is GLSL:ES even though the document
    // type is the GLSL one.
    QTest::newRow("effect: code section as GLSL:ES")
        << uint(eDocOEFGLSL) << "[GLSL_CODE]\nvec4 a; // c\n[/GLSL_CODE]\nFILTER = LINEAR"
        << "{OEF/Tag} " + E("OEF/Tag", "[GLSL_CODE]") + "\n" + E("GLSL:ES/Built-in Type", "vec4") +
               E("GLSL:ES/Code", " a; ") + E("GLSL:ES/Comment", "// c") + "\n{OEF/Tag} " +
               E("OEF/Tag", "[/GLSL_CODE]") + "\n{OEF/Keyword} " + E("OEF/Keyword", "FILTER") + E("OEF/Code", " = ") +
               E("OEF/Value", "LINEAR");
    // Without a closing tag the section goes on to the end of the text, and a comment inside it
    // still crosses lines because both bits are kept in the state.
    QTest::newRow("effect: unterminated code section")
        << uint(eDocOEFGLSLES) << "[GLSL_CODE]\n/* a\nb */ float x;"
        << "{OEF/Tag} " + E("OEF/Tag", "[GLSL_CODE]") + "\n" + E("GLSL:ES/Comment", "/* a") + "\n" +
               E("GLSL:ES/Comment", "b */") + E("GLSL:ES/Code", " ") + E("GLSL:ES/Built-in Type", "float") +
               E("GLSL:ES/Code", " x;");
    // LINEAR comes first in the text, but set 3 is applied before set 4, so the keyword makes the
    // first offer.
    QTest::newRow("effect: keyword decides the background")
        << uint(eDocOEFGLSLES) << "LINEAR FILTER"
        << "{OEF/Keyword} " + E("OEF/Value", "LINEAR") + E("OEF/Code", " ") + E("OEF/Keyword", "FILTER");
    // The extra character of the TEXTURE pattern is the space here, with the boundary before x, so
    // the span includes the space. COLOR needs at least one digit after it.
    QTest::newRow("effect: TEXTURE and COLOR patterns")
        << uint(eDocOEFGLSL) << "TEXTURE0 TEXTURE x COLOR12 COLOR"
        << "{OEF/Keyword} " + E("OEF/Keyword", "TEXTURE0") + E("OEF/Code", " ") + E("OEF/Keyword", "TEXTURE ") +
               E("OEF/Code", "x ") + E("OEF/Value", "COLOR12") + E("OEF/Code", " COLOR");
    // The second line gets the keyword background because TEXTURES fits the pattern with S as the
    // extra character, and set 3 makes its offer before the tags of set 6. In the first line the
    // character after TEXTURE is a bracket, which the pattern excludes. The last line has text
    // after the tag, so the anchored tag pattern fails.
    QTest::newRow("effect: tags with white space")
        << uint(eDocOEFGLSL) << "  [TEXTURE]\t\n [/TEXTURES] \n[HEADER] x"
        << "{OEF/Tag} " + E("OEF/Tag", "  [TEXTURE]\t") + "\n{OEF/Keyword} " + E("OEF/Tag", " [/TEXTURES] ") + "\n" +
               E("OEF/Code", "[HEADER] x");
    // Numbers and preprocessor lines are skipped for effect types, so the 4 is code too;
    // single-line comments still apply.
    QTest::newRow("effect: no preprocessor outside code")
        << uint(eDocOEFGLSL) << "#define N 4 // n" << E("OEF/Code", "#define N 4 ") + E("OEF/Comment", "// n");
    QTest::newRow("plain text gets nothing") << uint(eDocPlainText) << "vec4 x; // c"
                                             << "vec4 x; // c";
    QTest::newRow("a type still to be detected gets nothing") << uint(eDocDetect) << "vec4 x;"
                                                              << "vec4 x;";
    // The accented letter and the mathematical one are word characters, so both floats are parts
    // of longer words. The emoji is not, so a boundary stands before int.
    QTest::newRow("letters beyond ASCII join words")
        << uint(eDocGLSLESFragment) << QString::fromUtf8("éfloat float\xF0\x9D\x90\x80 \xF0\x9F\x98\x80int")
        << E("GLSL:ES/Code", QString::fromUtf8("éfloat float\xF0\x9D\x90\x80 \xF0\x9F\x98\x80")) +
               E("GLSL:ES/Built-in Type", "int");
}

void CHighlightEngineTest::rules()
{
    QFETCH(uint, uiType);
    QFETCH(QString, Text);
    QFETCH(QString, Expected);
    const QString Actual = Highlighted(Text, uiType);
    QVERIFY2(Actual == Expected, qPrintable(LineDiff(Expected, Actual)));
}

// The state is a sum of two bits: 2 for an open code section and 4 for an open comment. In the
// second case the comment inside the section gives 2 + 4 = 6, and the closing tag returns to 0
// although the comment was not closed. The last case checks that an empty line passes an open
// comment on.
void CHighlightEngineTest::statesCarryAcrossLines()
{
    struct
    {
        uint32_t uiType;
        const char* pText;
        QList<int> States;
    } const Cases[] = {
        {eDocGLSLESFragment, "a /* b\nc\nd */ e /* f */\ng", {4, 4, 0, 0}},
        {eDocOEFGLSLES, "x\n[GLSL_CODE]\n/* a\nb\n[/GLSL_CODE]\ny", {0, 2, 6, 6, 0, 0}},
        {eDocOEFGLSL, "[GLSL_CODE] [/GLSL_CODE]\nx", {0, 0}},
        {eDocGLSLESVertex, "\n/*\n\n*/", {0, 4, 4, 0}},
    };
    for (const auto& Case : Cases)
    {
        const QStringList Lines = QString::fromLatin1(Case.pText).split(QLatin1Char('\n'));
        QList<int> States;
        for (const SLineResult& Result : HighlightWithEngine(Lines, Case.uiType))
            States.append(Result.iState);
        QCOMPARE(States, Case.States);
    }
    // A shader line keeps the bits of its old state other than the open-comment bit.
    SHighlightResult Result;
    // The previous state is -1 and the old one 6, so dropping bit 4 leaves 2. For plain text the
    // old 6 comes back as it was.
    CHighlightEngine::Instance().HighlightLine(u"x", eDocGLSLESFragment, -1, 6, Result);
    QCOMPARE(Result.iState, 2);
    CHighlightEngine::Instance().HighlightLine(u"x", eDocPlainText, -1, 6, Result);
    QCOMPARE(Result.iState, 6);
}

namespace
{
// Sorting by name fixes the order of the files, on which the random mutations in
// differential_data() depend.
QStringList CorpusFiles()
{
    const QDir Input(QFINDTESTDATA("input"));
    QStringList Files;
    for (const QString& Name : Input.entryList(QDir::Files, QDir::Name))
        Files.append(Input.filePath(Name));
    return Files;
}

// Words and pieces that sit on the edges of the rules.
QStringList Tokens()
{
    QStringList Tokens;
    for (unsigned int i = 0; i < RuleSetCount; ++i)
    {
        const SRuleSet& Set = RuleSets()[i];
        for (unsigned int j = 0; j < Set.uiCount; ++j)
        {
            QString Pattern = QString::fromLatin1(Set.ppPatterns[j]);
            // Cuts the two characters of \b off each end: "\bvec4\b" has 8 characters, and mid(2,
            // 4) leaves vec4. Patterns with a character class come through as raw text, and the
            // anchored tags are skipped, which is why samples of both are added by hand below.
            if (Pattern.startsWith(QLatin1String("\\b")) && Pattern.endsWith(QLatin1String("\\b")))
                Tokens.append(Pattern.mid(2, Pattern.size() - 4));
        }
    }
    Tokens << "gl_Position2"
           << "_gl_Position"
           << "x1"
           << "0.5"
           << ".5"
           << "1e5"
           << "a.b"
           << "1."
           << ".."
           << "3.14f"
           << "0x1F"
           << "12"
           << "/*"
           << "*/"
           << "/*/"
           << "//"
           << "#"
           << "#define"
           << "[GLSL_CODE]"
           << "[/GLSL_CODE]"
           << "[HEADER]"
           << " [TEXTURE] "
           << "[/TEXTURES]"
           << "[//EFFECT]"
           << "TEXTURE0"
           << "TEXTURE"
           << "TEXTURE["
           << "TEXTURE]"
           << "TEXTURES"
           << "TEXTUREAB"
           << "COLOR12"
           << "COLOR"
           << "COLORx"
           << "COLOR1a"
           << "_rte"
           << "as_"
           << "half_"
           << "native_" << QString::fromUtf8("é") << QString::fromUtf8("\xF0\x9D\x90\x80")
           << QString::fromUtf8("\xF0\x9F\x98\x80") << QString::fromUtf8("\xC2\xB2") << "\""
           << "*"
           << "/"
           << "["
           << "]";
    return Tokens;
}

// The empty entry joins two tokens into one word, which tests the boundaries. The single space is
// listed twice and so comes up twice as often as the others.
const QStringList Separators = {"", " ", " ", "  ", "\t", ", ", "(", ")", ";", " = ", ".", "[", "]", "*", "/"};

QString RandomLine(QRandomGenerator& Random, const QStringList& Pool)
{
    QString Line;
    // The upper bound is exclusive: 0 to 11 tokens, so empty lines occur as well.
    const int iCount = Random.bounded(0, 12);
    for (int i = 0; i < iCount; ++i)
    {
        Line += Separators[Random.bounded(static_cast<int>(Separators.size()))];
        Line += Pool[Random.bounded(static_cast<int>(Pool.size()))];
    }
    if (Random.bounded(4) == 0)
        Line += Separators[Random.bounded(static_cast<int>(Separators.size()))];
    return Line;
}

QString Mutated(QRandomGenerator& Random, QString Line)
{
    static const QString Inserts = QStringLiteral("_0123456789.aZ /*[]#\t");
    // One to three edits, each working on the result of the one before.
    const int iEdits = Random.bounded(1, 4);
    for (int e = 0; e < iEdits; ++e)
    {
        // The position may be the end of the line. Inserting there appends, while removing,
        // swapping and repeating do nothing.
        const int iPos = Line.isEmpty() ? 0 : Random.bounded(static_cast<int>(Line.size()) + 1);
        switch (Random.bounded(4))
        {
        case 0:
            if (iPos < Line.size())
                Line.remove(iPos, 1);
            break;
        case 1:
            Line.insert(iPos, Inserts[Random.bounded(static_cast<int>(Inserts.size()))]);
            break;
        case 2:
            if (iPos + 1 < Line.size())
                std::swap(Line[iPos], Line[iPos + 1]);
            break;
        default:
            // Repeats one to five units in place, which doubles markers or parts of words.
            Line.insert(iPos, Line.mid(iPos, Random.bounded(1, 6)));
            break;
        }
    }
    // Never split a surrogate pair: the rules are defined on whole characters.
    QString Clean;
    for (qsizetype i = 0; i < Line.size(); ++i)
    {
        const QChar ch = Line[i];
        if (ch.isHighSurrogate() && i + 1 < Line.size() && Line[i + 1].isLowSurrogate())
        {
            Clean += ch;
            Clean += Line[++i];
        }
        else if (!ch.isSurrogate())
        {
            Clean += ch;
        }
    }
    return Clean;
}
} // namespace

void CHighlightEngineTest::differential_data()
{
    QTest::addColumn<QStringList>("Lines");
    QTest::addColumn<QList<int>>("OldStates");

    const QStringList Files = CorpusFiles();
    // Too few corpus files fail here instead of quietly thinning out the comparison.
    QVERIFY(Files.size() >= 8);
    // The fixed seed gives the same rows on each run, so a reported line can be found again. An
    // added corpus file or an extra draw changes the lines generated after it.
    QRandomGenerator Random(20261218);
    QStringList CorpusLines;
    for (const QString& Path : Files)
    {
        const QStringList Lines = BlocksOf(TestFiles::ReadUtf8(Path));
        CorpusLines += Lines;
        // The empty list stands for an old state of -1 on each line.
        QTest::newRow(qPrintable(QFileInfo(Path).fileName())) << Lines << QList<int>();
        QStringList MutatedLines;
        for (const QString& Line : Lines)
            MutatedLines.append(Mutated(Random, Line));
        QTest::newRow(qPrintable(QStringLiteral("mutated ") + QFileInfo(Path).fileName()))
            << MutatedLines << QList<int>();
    }

    const QStringList Pool = Tokens();
    // No state, then the four combinations of the code section bit 2 and the open comment bit 4.
    static const int OldStateValues[] = {-1, 0, 2, 4, 6};
    for (int iDocument = 0; iDocument < 12; ++iDocument)
    {
        QStringList Lines;
        QList<int> OldStates;
        // Twelve documents of 250 lines each. About one line in five is a mutated corpus line; the
        // others are built from the token pool.
        for (int i = 0; i < 250; ++i)
        {
            const int iKind = Random.bounded(5);
            if (iKind == 0 && !CorpusLines.isEmpty())
                Lines.append(Mutated(Random, CorpusLines[Random.bounded(static_cast<int>(CorpusLines.size()))]));
            else
                Lines.append(RandomLine(Random, Pool));
            // Documents with an odd number get random old states, as when an edited text is
            // highlighted again; the even ones behave like a first pass.
            OldStates.append(iDocument % 2 ? OldStateValues[Random.bounded(5)] : -1);
        }
        QTest::newRow(qPrintable(QStringLiteral("generated %1").arg(iDocument))) << Lines << OldStates;
    }
}

void CHighlightEngineTest::differential()
{
    QFETCH(QStringList, Lines);
    QFETCH(QList<int>, OldStates);
    // Each row runs for all the types, whatever kind of file the lines came from, so shader text
    // also meets the effect rules and the reverse.
    for (uint32_t uiType : AllTypes)
    {
        const QList<SLineResult> Fast = HighlightWithEngine(Lines, uiType, OldStates);
        const QList<SLineResult> Literal = HighlightWithLiteral(m_Literal, Lines, uiType, OldStates);
        for (qsizetype i = 0; i < Lines.size(); ++i)
        {
            // Formats, state and background must all agree. QFAIL leaves at the first difference,
            // which matters because a wrong state would go on to spoil the lines after it.
            const bool bSame = Fast[i].RuleTypes == Literal[i].RuleTypes && Fast[i].iState == Literal[i].iState &&
                               Fast[i].iBlockData == Literal[i].iBlockData;
            if (!bSame)
                QFAIL(qPrintable(
                    QStringLiteral("type %1, line %2: \"%3\"\nliteral (state %4): %5\nfast    (state %6): %7")
                        .arg(uiType)
                        .arg(i + 1)
                        .arg(Lines[i])
                        .arg(Literal[i].iState)
                        .arg(SpansOfLine(Lines[i], Literal[i]))
                        .arg(Fast[i].iState)
                        .arg(SpansOfLine(Lines[i], Fast[i]))));
        }
    }
}

void CHighlightEngineTest::oddInputIsSafe()
{
    // Text no editor would hold well-formed still gets one rule type per unit and a valid state.
    const QString Long = QString(QStringLiteral("TEXTURE0 1.5 a.b ")).repeated(3000) + QStringLiteral("/* x");
    // The long run of dots has a word boundary after the a but none where it meets the space.
    const QString Dots = QStringLiteral("a") + QString(30000, QLatin1Char('.')) + QStringLiteral(" ");
    // Lone halves of surrogate pairs, a pair in the wrong order, null characters and U+FFFF,
    // followed by the two long lines.
    QStringList Odd = {QString(QChar(0xD800)) + "float",
                       "float" + QString(QChar(0xDC00)) + "int",
                       QString(QChar(0xDC00)) + QString(QChar(0xD800)),
                       QString(QChar(0)) + "int" + QString(QChar(0)),
                       QString(QChar(0xFFFF)) + "TEXTURE" + QString(QChar(0xD83D)),
                       Long,
                       Dots};
    for (uint32_t uiType : AllTypes)
    {
        const QList<SLineResult> Results = HighlightWithEngine(Odd, uiType);
        for (qsizetype i = 0; i < Odd.size(); ++i)
        {
            // One entry per UTF-16 unit, so a lone surrogate counts as well.
            QCOMPARE(Results[i].RuleTypes.size(), size_t(Odd[i].size()));
            for (uint8_t uiRuleType : Results[i].RuleTypes)
                QVERIFY(uiRuleType < SyntaxElementCount || uiRuleType == SHighlightResult::NoFormat);
            // The bits 2 and 4 add up to at most 6; -1 remains where the type leaves the old state
            // alone.
            QVERIFY(Results[i].iState >= -1 && Results[i].iState <= 6);
        }
        // Well-formed long lines still agree with the literal rules (one type per kind of pass).
        if (uiType != eDocGLSLESFragment && uiType != eDocOEFGLSL && uiType != eDocOpenCLKernel)
            continue;
        // The malformed strings are left out because QRegularExpression does not match in invalid
        // UTF-16 by default, so the literal rules give no reference for them. Long leaves a
        // comment open, so for the shader types Dots is compared as its continuation.
        const QStringList Wellformed = {Long, Dots};
        const QList<SLineResult> Literal = HighlightWithLiteral(m_Literal, Wellformed, uiType);
        const QList<SLineResult> Fast = HighlightWithEngine(Wellformed, uiType);
        for (qsizetype i = 0; i < Wellformed.size(); ++i)
        {
            QVERIFY(Fast[i].RuleTypes == Literal[i].RuleTypes);
            QCOMPARE(Fast[i].iState, Literal[i].iState);
        }
    }
}

// Starts the tests with a QCoreApplication, so no display is needed.
QTEST_GUILESS_MAIN(CHighlightEngineTest)
#include "tst_highlight_engine.moc"
