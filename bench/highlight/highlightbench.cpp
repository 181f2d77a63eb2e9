// Highlighting speed on large documents: the literal rules (one regular expression per pattern),
// our engine, and a floor that sets one format per line, each on a QTextDocument laid out as a
// QPlainTextEdit lays it out. Prints the times, the ratios and the cost per line, for the whole
// document and for typing an unclosed "/*" on its first line.
//
// Usage: bench_highlight [lines] [repetitions] [--skip-literal]

#include <QElapsedTimer>
#include <QFontDatabase>
#include <QApplication>
#include <QPlainTextDocumentLayout>
#include <QTemporaryDir>
#include <QTextBlock>
#include <QTextCursor>
#include <QTextDocument>
#include <algorithm>
#include <cstdio>
#include <functional>
#include <memory>

#include "highlight/highlightengine.h"
#include "highlight/highlightrules.h"
#include "highlight/shaderhighlightcontroller.h"
#include "highlight/shaderhighlighter.h"
#include "literalshaderhighlighter.h"

namespace
{
bool g_bSkipLiteral = false; // for profiling our own path

// The cheapest highlighter that still formats every line: one format for the whole block.
class CFloorHighlighter : public QSyntaxHighlighter
{
public:
    CFloorHighlighter(QTextDocument* pDocument, const QTextCharFormat& Format)
        : QSyntaxHighlighter(pDocument), m_Format(Format)
    {
    }

protected:
    void highlightBlock(const QString& Text) override { setFormat(0, static_cast<int>(Text.size()), m_Format); }

private:
    QTextCharFormat m_Format;
};

const char* const FragmentBlock[] = {
    "// Lighting block %1",
    "uniform sampler2D uTexture%1;",
    "uniform mediump vec3 uLight%1;",
    "varying highp vec2 vUV%1;",
    "",
    "/* Blinn-Phong term with a fixed exponent,",
    "   tuned by hand for block %1. */",
    "float specular%1(vec3 n, vec3 l, vec3 v)",
    "{",
    "    vec3 h = normalize(l + v);",
    "    return pow(max(dot(n, h), 0.0), 32.0);",
    "}",
    "",
    "vec4 shade%1(vec2 uv)",
    "{",
    "    vec4 base = texture2D(uTexture%1, uv * 2.0 + vec2(0.5, .25));",
    "    float d = clamp(dot(normalize(vec3(uv, 1.0)), uLight%1), 0.0, 1.0);",
    "    if (base.a < 0.5) discard; // alpha test",
    "    return vec4(base.rgb * d + specular%1(vec3(0.0, 0.0, 1.0), uLight%1, vec3(0.0)), base.a);",
    "}",
};

const char* const KernelBlock[] = {
    "// Reduction block %1",
    "#define GROUP%1 64",
    "__kernel __attribute__((reqd_work_group_size(GROUP%1, 1, 1)))",
    "void reduce%1(__global const float4* input, __global float* output, __local float* scratch)",
    "{",
    "    size_t gid = get_global_id(0);",
    "    size_t lid = get_local_id(0);",
    "    float4 v = input[gid] * (float4)(0.5f, 1.0f, 2.0f, 4.0f);",
    "    scratch[lid] = v.x + v.y + v.z + v.w; /* horizontal sum */",
    "    barrier(CLK_LOCAL_MEM_FENCE);",
    "    for (uint s = get_local_size(0) / 2; s > 0; s >>= 1)",
    "    {",
    "        if (lid < s)",
    "            scratch[lid] += scratch[lid + s];",
    "        barrier(CLK_LOCAL_MEM_FENCE);",
    "    }",
    "    if (lid == 0) output[get_group_id(0)] = native_sqrt(fabs(scratch[0]));",
    "}",
    "",
};

const char* const EffectBlock[] = {
    "[TEXTURE]",
    "    NAME = Colour%1",
    "    PATH = colour%1.png",
    "    FILTER = LINEAR WRAP = CLAMP",
    "[/TEXTURE]",
    "[FRAGMENTSHADER]",
    "    NAME = Shade%1",
    "    UNIFORM = uTexture TEXTURE0",
    "    [GLSL_CODE]",
    "        precision mediump float;",
    "        uniform sampler2D uTexture; /* the scene",
    "           rendered before */",
    "        varying vec2 vUV;",
    "        void main() { gl_FragColor = max(texture2D(uTexture, vUV) - 0.8, 0.0); }",
    "    [/GLSL_CODE]",
    "[/FRAGMENTSHADER]",
    "[TARGET]",
    "    TARGET = COLOR0 Colour%1",
    "[/TARGET]",
    "",
};

template <size_t N>
QString MakeDocument(const char* const (&Block)[N], int iLines)
{
    QStringList Lines;
    for (int iBlock = 0; Lines.size() < iLines; ++iBlock)
        for (size_t i = 0; i < N && Lines.size() < iLines; ++i)
        {
            QString Line = QString::fromLatin1(Block[i]);
            if (Line.contains(QLatin1String("%1")))
                Line = Line.arg(iBlock);
            Lines.append(Line);
        }
    return Lines.join(QLatin1Char('\n'));
}

using HighlighterFactory = std::function<QSyntaxHighlighter*(QTextDocument*)>;

std::unique_ptr<QTextDocument> MakeLaidOutDocument(const QString& Text)
{
    // As QPlainTextEdit sets up its document: the plain-text layout (lines laid out one by one as
    // they change, not wrapped) and a fixed-pitch font.
    auto pDocument = std::make_unique<QTextDocument>();
    pDocument->setDocumentLayout(new QPlainTextDocumentLayout(pDocument.get()));
    pDocument->setDefaultFont(QFontDatabase::systemFont(QFontDatabase::FixedFont));
    pDocument->setPlainText(Text);
    return pDocument;
}

struct STimes
{
    double dFull = 0;                // ms to highlight the whole document
    double dComment = 0;             // ms to re-highlight after typing "/*" at the start
    bool bCommentReachedEnd = false; // the last block ends inside the new comment
};

// Text is highlighted whole; then "/*" is typed at the start of CommentText, a copy without any
// comment markers, so the new comment runs to its end. The best of the repetitions counts: the
// others only add the noise of the machine.
STimes Measure(const QString& Text, const QString& CommentText, const HighlighterFactory& Make, int iRepetitions)
{
    std::vector<double> Full, Comment;
    bool bReached = false;
    for (int r = 0; r < iRepetitions; ++r)
    {
        auto pDocument = MakeLaidOutDocument(Text);
        QElapsedTimer Timer;
        Timer.start();
        // A highlighter colours its new document from the event loop, as in the editor.
        std::unique_ptr<QSyntaxHighlighter> pHighlighter(Make(pDocument.get()));
        QCoreApplication::processEvents();
        Full.push_back(Timer.nsecsElapsed() / 1e6);
        pHighlighter.reset();

        pDocument = MakeLaidOutDocument(CommentText);
        pHighlighter.reset(Make(pDocument.get()));
        QCoreApplication::processEvents();
        QTextCursor Cursor(pDocument.get());
        Timer.start();
        // With a space: "/*" right before the line's "//" would read "/*/", which closes itself.
        Cursor.insertText(QStringLiteral("/* "));
        Comment.push_back(Timer.nsecsElapsed() / 1e6);
        bReached = pDocument->lastBlock().userState() != -1 && (pDocument->lastBlock().userState() & 4);
    }
    if (Full.empty())
        return {1, 1, true};
    std::sort(Full.begin(), Full.end());
    std::sort(Comment.begin(), Comment.end());
    return {Full.front(), Comment.front(), bReached};
}

void Report(const char* pName, const QString& Text, uint32_t uiType, int iLines, int iRepetitions)
{
    // Outside the code sections of an effect file comments do not span lines.
    const bool bCommentCase = uiType & eDocShaderMask;
    QString CommentText = Text;
    CommentText.remove(QStringLiteral("*/"));
    CommentText.remove(QStringLiteral("/*"));
    const QList<QTextCharFormat> Formats = DefaultSchemeFormats();
    const STimes Literal = Measure(
        Text, CommentText,
        [&](QTextDocument* pDocument) { return new CLiteralShaderHighlighter(pDocument, uiType, Formats); },
        g_bSkipLiteral ? 0 : std::min(3, iRepetitions));
    const STimes Ours = Measure(
        Text, CommentText,
        [&](QTextDocument* pDocument) {
            return new CShaderHighlighter(pDocument, static_cast<EShaderDocType>(uiType));
        },
        iRepetitions);
    const QTextCharFormat& Code = CShaderHighlightController::Get()->GetFormat(HighlightRules::CodeRuleType(uiType));
    const STimes Floor = Measure(
        Text, CommentText, [&](QTextDocument* pDocument) { return new CFloorHighlighter(pDocument, Code); },
        iRepetitions);

    // The engine alone, without a document: the cost of deciding the formats.
    const QStringList Lines = Text.split(QLatin1Char('\n'));
    SHighlightResult Result;
    QElapsedTimer Timer;
    Timer.start();
    int iState = -1;
    for (const QString& Line : Lines)
    {
        CHighlightEngine::Instance().HighlightLine(Line, uiType, iState, -1, Result);
        iState = Result.iState;
    }
    const double dEngine = Timer.nsecsElapsed() / 1e6;

    const double dPerLine = 1000.0 / iLines; // ms -> us per line
    std::printf("%s, %d lines\n", pName, iLines);
    std::printf(
        "  whole document   literal %9.1f ms (%6.2f us/line)   ours %8.1f ms (%5.2f us/line)   floor %8.1f ms (%5.2f us/line)\n",
        Literal.dFull, Literal.dFull * dPerLine, Ours.dFull, Ours.dFull * dPerLine, Floor.dFull,
        Floor.dFull * dPerLine);
    std::printf("                   literal/ours %6.1fx (goal >= 25)   ours/floor %5.2fx (goal <= 1.7)\n",
                Literal.dFull / Ours.dFull, Ours.dFull / Floor.dFull);
    std::printf("                   of ours, the engine alone %.1f ms (%.2f us/line)\n", dEngine, dEngine * dPerLine);
    if (!bCommentCase)
    {
        std::printf("  unclosed /* on line 1   not applicable: outside code sections comments end with their line\n\n");
        return;
    }
    std::printf(
        "  unclosed /* on line 1   literal %9.1f ms   ours %8.1f ms   floor %8.1f ms (the floor re-highlights one line)%s\n",
        Literal.dComment, Ours.dComment, Floor.dComment,
        Literal.bCommentReachedEnd && Ours.bCommentReachedEnd ? "" : "  [comment did not reach the end!]");
    std::printf(
        "                   literal/ours %6.1fx (goal >= 25)   ours / floor's whole document %5.2fx (goal <= 1.7)\n\n",
        Literal.dComment / Ours.dComment, Ours.dComment / Floor.dFull);
}
} // namespace

int main(int argc, char** argv)
{
    if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM"))
        qputenv("QT_QPA_PLATFORM", "offscreen");
    // The colour scheme reads the preference file; keep the user's own out of the measurement.
    QTemporaryDir ConfigHome;
    qputenv("XDG_CONFIG_HOME", ConfigHome.path().toLocal8Bit());
    QApplication App(argc, argv);

    const int iLines = argc > 1 ? std::max(100, atoi(argv[1])) : 20000;
    const int iRepetitions = argc > 2 ? std::max(1, atoi(argv[2])) : 9;
    g_bSkipLiteral = argc > 3 && qstrcmp(argv[3], "--skip-literal") == 0;
    CShaderHighlightController::Get();

    Report("GLSL:ES fragment shader", MakeDocument(FragmentBlock, iLines), eDocGLSLESFragment, iLines, iRepetitions);
    Report("OpenCL kernel", MakeDocument(KernelBlock, iLines), eDocOpenCLKernel, iLines, iRepetitions);
    Report("Effect file (GLSL:ES)", MakeDocument(EffectBlock, iLines), eDocOEFGLSLES, iLines, iRepetitions);
    return 0;
}
