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
#include "benchtexts.h"
#include "literalshaderhighlighter.h"

using namespace BenchTexts;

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
    // The literal effect rules are few (tags, keywords, values), so the literal method is no slow
    // peer there; effect files are held to the floor alone.
    if (bCommentCase)
        std::printf("                   literal/ours %6.1fx (goal >= 25)   ours/floor %5.2fx (goal <= 1.7)\n",
                    Literal.dFull / Ours.dFull, Ours.dFull / Floor.dFull);
    else
        std::printf("                   literal/ours %6.1fx                ours/floor %5.2fx (goal <= 1.75)\n",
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
