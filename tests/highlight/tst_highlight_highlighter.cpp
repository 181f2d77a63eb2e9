// CShaderHighlighter on real documents laid out as the editor lays them out: the formats, block
// states and effect-file backgrounds equal those of the literal rules, on whole files and after
// edits; the document type is asked for before every block; a scheme change shows after a
// re-highlight; a long text loaded into the document is highlighted at once as far as a screen
// shows, and the rest follows from the event loop, ending as if it had all been done at once.

#include <QDir>
#include <QFile>
#include <QPlainTextDocumentLayout>
#include <QSignalSpy>
#include <QTextBlock>
#include <QTextCursor>
#include <QTextDocument>
#include <QTextLayout>
#include <QtTest>
#include <initializer_list>
#include <memory>

#include "doctypes/shaderdoctype.h"
#include "highlight/highlightrules.h"
#include "highlight/shaderhighlightcontroller.h"
#include "highlight/shaderhighlighter.h"
#include "highlight/syntaxelement.h"
#include "highlight/textblockoefdata.h"
#include "literalshaderhighlighter.h"
#include "privatehome.h"
#include "testfiles.h"

namespace
{
// The formats come in rule-index order, so the literal highlighter is given the colours our
// highlighter takes from the controller. The list is a copy made at the call: a pair built before
// a scheme change keeps the older formats on its literal side.
QList<QTextCharFormat> SchemeFormats()
{
    QList<QTextCharFormat> Formats;
    for (unsigned int i = 0; i < SyntaxElementCount; ++i)
        Formats.append(CShaderHighlightController::Get()->GetFormat(i));
    return Formats;
}

std::unique_ptr<QTextDocument> MakeDocument(const QString& Text)
{
    auto pDocument = std::make_unique<QTextDocument>();
    // The layout gets the document as its parent and so goes away with it. The text is set only
    // afterwards, before the caller can attach a highlighter, so a highlighter given this document
    // does not see the text arrive as an edit.
    pDocument->setDocumentLayout(new QPlainTextDocumentLayout(pDocument.get()));
    pDocument->setPlainText(Text);
    return pDocument;
}

// The format of every character of a block, as the layout holds it.
QList<QTextCharFormat> FormatsOf(const QTextBlock& Block)
{
    // A block's length counts its line separator too, so "int" has length 4 and gives 3 entries,
    // and an empty line gives an empty list. Characters outside every range keep a default format.
    // Spelling the ranges out per character makes two touching ranges of one format equal to a
    // single longer range.
    QList<QTextCharFormat> PerCharacter(Block.length() - 1);
    for (const QTextLayout::FormatRange& Range : Block.layout()->formats())
        for (int i = Range.start; i < Range.start + Range.length && i < PerCharacter.size(); ++i)
            PerCharacter[i] = Range.format;
    return PerCharacter;
}

QString BackgroundOf(const QTextBlock& Block)
{
    // The cast yields null both for a block without user data and for data of another type; either
    // way the answer is "none", which cannot be confused with a colour name such as "#0a0a0a".
    const auto* pData = dynamic_cast<const CTextBlockOEFData*>(Block.userData());
    return pData ? pData->GetFormat().background().color().name() : QStringLiteral("none");
}

// Empty when the two documents are highlighted alike; else what differs first.
QString Compare(const QTextDocument& Ours, const QTextDocument& Literal, bool bBackgrounds, bool bStates = true)
{
    // This has to come first: the loop below tests only A for its end and moves B along in step,
    // which works because both documents have the same number of blocks.
    if (Ours.blockCount() != Literal.blockCount())
        return QStringLiteral("block counts differ");
    for (QTextBlock A = Ours.begin(), B = Literal.begin(); A.isValid(); A = A.next(), B = B.next())
    {
        const QString Where = QStringLiteral("line %1 \"%2\": ").arg(A.blockNumber() + 1).arg(A.text());
        if (FormatsOf(A) != FormatsOf(B))
            return Where + QStringLiteral("formats differ");
        // The arg calls bind to the literal on the right and not to Where, so a percent sign in
        // the quoted source line is not taken for a placeholder.
        if (bStates && A.userState() != B.userState())
            return Where + QStringLiteral("state %1, literal %2").arg(A.userState()).arg(B.userState());
        if (bBackgrounds && BackgroundOf(A) != BackgroundOf(B))
            return Where + QStringLiteral("background %1, literal %2").arg(BackgroundOf(A), BackgroundOf(B));
    }
    return QString();
}

// Only the exact, lower-case suffixes "vert" and "frag" are settled here; for other files the
// detector decides from the text and the suffix, and its verdict is then used for both
// highlighters.
uint32_t TypeOfFile(const QString& Path, const QString& Text)
{
    const QString Extension = QFileInfo(Path).suffix();
    if (Extension == QLatin1String("vert"))
        return eDocGLSLVertex;
    if (Extension == QLatin1String("frag"))
        return eDocGLSLFragment;
    return DetectDocumentType(Text.toLocal8Bit().constData(), CORVTString(Extension.toLatin1().constData()));
}

// The same typing into each document.
void InsertInto(std::initializer_list<QTextDocument*> Documents, int iPosition, const QString& Text)
{
    // A cursor belongs to one document, so each gets its own. The position counts characters from
    // the start, line separators included, and means the same place in each document only while
    // their texts are equal.
    for (QTextDocument* pDocument : Documents)
    {
        QTextCursor Cursor(pDocument);
        Cursor.setPosition(iPosition);
        Cursor.insertText(Text);
    }
}

// One highlighted document of each kind, edited alike.
struct SPair
{
    // The documents are declared before the highlighters because members are built in this order
    // and destroyed in reverse: a highlighter needs its document on construction, and must be
    // deleted through its own pointer before the document goes.
    std::unique_ptr<QTextDocument> pOurs, pLiteral;
    std::unique_ptr<CShaderHighlighter> pOurHighlighter;
    std::unique_ptr<CLiteralShaderHighlighter> pLiteralHighlighter;

    SPair(const QString& Text, uint32_t uiType)
        : pOurs(MakeDocument(Text)), pLiteral(MakeDocument(Text)),
          pOurHighlighter(new CShaderHighlighter(pOurs.get(), static_cast<EShaderDocType>(uiType))),
          pLiteralHighlighter(new CLiteralShaderHighlighter(pLiteral.get(), uiType, SchemeFormats()))
    {
        // The highlighters were attached to documents that already had their text, so nothing has
        // been highlighted in response to a change. These explicit calls do the whole text at
        // once, and the pair can be compared without running the event loop.
        pOurHighlighter->rehighlight();
        pLiteralHighlighter->rehighlight();
    }
    void Insert(int iPosition, const QString& Text) { InsertInto({pOurs.get(), pLiteral.get()}, iPosition, Text); }
    void Remove(int iPosition, int iCount)
    {
        for (QTextDocument* pDocument : {pOurs.get(), pLiteral.get()})
        {
            QTextCursor Cursor(pDocument);
            Cursor.setPosition(iPosition);
            Cursor.setPosition(iPosition + iCount, QTextCursor::KeepAnchor);
            Cursor.removeSelectedText();
        }
    }
    void SetType(uint32_t uiType)
    {
        pOurHighlighter->SetDocumentType(static_cast<EShaderDocType>(uiType));
        pLiteralHighlighter->SetDocumentType(uiType);
        pOurHighlighter->rehighlight();
        pLiteralHighlighter->rehighlight();
    }
    // The literal rules on a fresh document of the same text: what the backgrounds should be.
    QString CompareWithFresh(uint32_t uiType) const
    {
        // A new document holds no block data from earlier edits or types, so a background left
        // behind in pOurs shows up as a difference. States are left out here; editsMatchLiteral
        // compares them against the literal document that went through the same edits.
        auto pFresh = MakeDocument(pOurs->toPlainText());
        CLiteralShaderHighlighter Fresh(pFresh.get(), uiType, SchemeFormats());
        Fresh.rehighlight();
        return Compare(*pOurs, *pFresh, true, false);
    }
};
// Both highlighters attached to empty documents, the way an edit panel has them before its file
// is read in; Load then sets the text of both.
struct SLoadedPair
{
    std::unique_ptr<QTextDocument> pOurs, pLiteral;
    // A plain pointer, unlike in SPair: the document deletes the highlighter as its child, so it
    // must not be deleted here as well, nor used once pOurs is gone.
    CShaderHighlighter* pOurHighlighter; // owned by its document
    std::unique_ptr<CLiteralShaderHighlighter> pLiteralHighlighter;

    explicit SLoadedPair(uint32_t uiType)
        : pOurs(MakeDocument(QString())), pLiteral(MakeDocument(QString())),
          pOurHighlighter(new CShaderHighlighter(pOurs.get(), static_cast<EShaderDocType>(uiType))),
          pLiteralHighlighter(new CLiteralShaderHighlighter(pLiteral.get(), uiType, SchemeFormats()))
    {
    }
    // The highlighters are already attached, so setting the text reaches them as a change to the
    // document. For a long text our side may return with lines still waiting; check
    // IsHighlightPending before comparing whole documents.
    void Load(const QString& Text)
    {
        pOurs->setPlainText(Text);
        pLiteral->setPlainText(Text);
    }
    void Insert(int iPosition, const QString& Text) { InsertInto({pOurs.get(), pLiteral.get()}, iPosition, Text); }
};

// The file repeated to about iLines lines.
QString RepeatedText(const QString& Path, int iLines)
{
    const QString Unit = TestFiles::ReadUtf8(Path);
    QString Text;
    // Only whole copies are added, so the result can overshoot by up to one copy: a file with 99
    // line breaks gives 100 per round and reaches 20000 after 200 rounds. The extra line break
    // keeps one copy's last line apart from the next one's first, and ends the loop even for an
    // empty file.
    while (Text.count(QLatin1Char('\n')) < iLines)
        Text += Unit + QLatin1Char('\n');
    return Text;
}

// Empty when both documents carry the very same format ranges, states and backgrounds.
QString CompareExactly(const QTextDocument& Ours, const QTextDocument& Expected)
{
    // Stricter than Compare: the lists of ranges themselves must match, so one stretch split into
    // two ranges counts as different. That suits two runs of the same highlighter; against the
    // literal one, which may split its ranges otherwise, Compare is the right choice.
    if (Ours.blockCount() != Expected.blockCount())
        return QStringLiteral("block counts differ");
    for (QTextBlock A = Ours.begin(), B = Expected.begin(); A.isValid(); A = A.next(), B = B.next())
    {
        const QString Where = QStringLiteral("line %1 \"%2\": ").arg(A.blockNumber() + 1).arg(A.text());
        if (A.layout()->formats() != B.layout()->formats())
            return Where + QStringLiteral("format ranges differ");
        if (A.userState() != B.userState())
            return Where + QStringLiteral("state %1, expected %2").arg(A.userState()).arg(B.userState());
        if (BackgroundOf(A) != BackgroundOf(B))
            return Where + QStringLiteral("background %1, expected %2").arg(BackgroundOf(A), BackgroundOf(B));
    }
    return QString();
}

// The file repeated until it is a good deal longer than what is highlighted at once.
QString LongText(const QString& Path)
{
    const QString Unit = TestFiles::ReadUtf8(Path);
    // The length follows the highlighter's own limit, so a load stays long enough to leave lines
    // waiting if that limit is changed. With a limit of 100 the text would get at least 300 lines.
    const int iWanted = CShaderHighlighter::ImmediateLineCount() * 3;
    QString Text;
    while (Text.count(QLatin1Char('\n')) < iWanted)
        Text += Unit + QLatin1Char('\n');
    return Text;
}
} // namespace

// Compares the highlighter with a literal one, and a deferred run with a synchronous one. Qt Test
// runs the slots in the order declared, in one process with one highlight controller, so the
// colour set by schemeChangeShowsAfterRehighlight still holds in the tests after it. They take
// their expected formats from that same controller, so they do not depend on the original colours.
class CShaderHighlighterTest : public QObject
{
    Q_OBJECT

private slots:
    void filesMatchLiteral_data();
    void filesMatchLiteral();
    void editsMatchLiteral();
    void codeSectionDropsStaleBackground();
    void typeIsAskedForEveryBlock();
    void plainTextHasNoFormats();
    void schemeChangeShowsAfterRehighlight();
    void longLoadHighlightsAScreenfulFirst_data();
    void longLoadHighlightsAScreenfulFirst();
    void editsWhileLinesArePending();
    void deferredLoadEqualsOneSynchronousPass_data();
    void deferredLoadEqualsOneSynchronousPass();
};

void CShaderHighlighterTest::filesMatchLiteral_data()
{
    QTest::addColumn<QString>("Path");
    // The rows come from the directory listing, sorted by name, so a file put into the input
    // folder is tested without any change here. The listing gives bare names, hence filePath to
    // get something that can be opened.
    const QDir Input(QFINDTESTDATA("input"));
    for (const QString& Name : Input.entryList(QDir::Files, QDir::Name))
        QTest::newRow(qPrintable(Name)) << Input.filePath(Name);
}

void CShaderHighlighterTest::filesMatchLiteral()
{
    QFETCH(QString, Path);
    const QString Text = TestFiles::ReadUtf8(Path);
    const SPair Pair(Text, TypeOfFile(Path, Text));
    const QString Difference = Compare(*Pair.pOurs, *Pair.pLiteral, true);
    QVERIFY2(Difference.isEmpty(), qPrintable(Difference));
}

void CShaderHighlighterTest::editsMatchLiteral()
{
    struct
    {
        const char* pFile;
        uint32_t uiType;
    } const Files[] = {
        {"skinning.vsh", eDocGLSLESVertex}, {"reduce.cl", eDocOpenCLKernel}, {"bloom.oef", eDocOEFGLSLES}};
    for (const auto& File : Files)
    {
        SPair Pair(TestFiles::ReadUtf8(QFINDTESTDATA(QStringLiteral("input/") + File.pFile)), File.uiType);
        // QVERIFY2 returns from the lambda only, so a step that differs fails the test while the
        // later steps still run. Formats and states are compared with the document edited alike,
        // backgrounds with a fresh one, for the type our highlighter has at that step.
        const auto Check = [&](const char* pStep) {
            const QString Difference = Compare(*Pair.pOurs, *Pair.pLiteral, false);
            QVERIFY2(Difference.isEmpty(), qPrintable(QStringLiteral("%1, %2: %3").arg(File.pFile, pStep, Difference)));
            const QString Backgrounds = Pair.CompareWithFresh(Pair.pOurHighlighter->GetDocumentType());
            QVERIFY2(Backgrounds.isEmpty(),
                     qPrintable(QStringLiteral("%1, %2: %3").arg(File.pFile, pStep, Backgrounds)));
        };
        Check("as loaded");
        Pair.Insert(0, QStringLiteral("/* "));
        Check("unclosed comment on line 1");
        // This looks the expected format up directly instead of asking the literal highlighter, so
        // it would also notice both going wrong in the same way. It tests the line after the
        // opened comment, which the edit itself did not touch.
        if (File.uiType & eDocShaderMask)
            QCOMPARE(FormatsOf(Pair.pOurs->findBlockByNumber(1)).first(),
                     CShaderHighlightController::Get()->GetFormat(HighlightRules::CommentRuleType(File.uiType)));
        const int iThird = Pair.pOurs->findBlockByNumber(2).position();
        Pair.Insert(iThird, QStringLiteral("*/"));
        Check("comment closed on line 3");
        Pair.Remove(0, 3);
        Check("comment marker removed");
        // The two new lines become blocks 5 and 6 and the old block 5 becomes block 7. The closing
        // tag is then inserted at block 7, directly behind them, so the section encloses just the
        // FILTER line.
        Pair.Insert(Pair.pOurs->findBlockByNumber(5).position(), QStringLiteral("[GLSL_CODE]\nFILTER = LINEAR\n"));
        Check("code section opened");
        Pair.Insert(Pair.pOurs->findBlockByNumber(7).position(), QStringLiteral("[/GLSL_CODE]\n"));
        Check("code section closed");
        Pair.SetType(eDocHLSLFX);
        Check("type changed to HLSL");
        Pair.SetType(File.uiType);
        Check("type changed back");
    }
}

void CShaderHighlighterTest::codeSectionDropsStaleBackground()
{
    // The "x" line keeps the FILTER line away from the edit made below. Text inserted at the very
    // start changes the first lines only, so the FILTER line is highlighted again only because the
    // state of the line before it has changed.
    auto pDocument = MakeDocument(QStringLiteral("x\nFILTER = LINEAR"));
    CShaderHighlighter Highlighter(pDocument.get(), eDocOEFGLSLES);
    Highlighter.rehighlight();
    const QTextBlock Line = pDocument->findBlockByNumber(1);
    // The effect background has to be there first, or finding "none" after the edit would prove
    // nothing.
    QCOMPARE(BackgroundOf(Line),
             CShaderHighlightController::Get()->GetFormat(HighlightRules::eRuleOEFKeyword).background().color().name());
    // The line moves into a code section: it is GLSL:ES now and carries no effect background.
    QTextCursor Cursor(pDocument.get());
    Cursor.insertText(QStringLiteral("[GLSL_CODE]\n"));
    QCOMPARE(pDocument->findBlockByNumber(2).text(), QStringLiteral("FILTER = LINEAR"));
    QCOMPARE(BackgroundOf(pDocument->findBlockByNumber(2)), QStringLiteral("none"));
    QCOMPARE(FormatsOf(pDocument->findBlockByNumber(2)).first(),
             CShaderHighlightController::Get()->GetFormat(HighlightRules::eRuleGLSLESCode));
}

void CShaderHighlighterTest::typeIsAskedForEveryBlock()
{
    auto pDocument = MakeDocument(QStringLiteral("int a;\nint b;\nint c;"));
    CShaderHighlighter Highlighter(pDocument.get(), eDocGLSLESFragment);
    // The spy is set up before the only rehighlight, so its count is the number of requests from
    // that one pass: three lines, three requests. The handler runs directly within the signal,
    // which puts the new type in place before the block is formatted; "int" therefore ends up as
    // an OpenCL type although the highlighter was built for GLSL:ES.
    QSignalSpy Requests(&Highlighter, &CShaderHighlighter::RequestDocumentType);
    // The owner answers with the document's type of the moment.
    connect(&Highlighter, &CShaderHighlighter::RequestDocumentType, this,
            [](CShaderHighlighter* pSender) { pSender->SetDocumentType(eDocOpenCLKernel); });
    Highlighter.rehighlight();
    QCOMPARE(Requests.count(), 3);
    QCOMPARE(Requests.at(0).at(0).value<CShaderHighlighter*>(), &Highlighter);
    QCOMPARE(FormatsOf(pDocument->lastBlock()).first(),
             CShaderHighlightController::Get()->GetFormat(HighlightRules::eRuleOpenCLType));
}

void CShaderHighlighterTest::plainTextHasNoFormats()
{
    auto pDocument = MakeDocument(QStringLiteral("vec4 x; // c\n/* y"));
    CShaderHighlighter Highlighter(pDocument.get(), eDocGLSLESFragment);
    Highlighter.rehighlight();
    // Shows that formats existed under the shader type, so their absence further down is the work
    // of the change to plain text.
    QVERIFY(!pDocument->begin().layout()->formats().isEmpty());
    Highlighter.SetDocumentType(eDocPlainText);
    Highlighter.rehighlight();
    for (QTextBlock Block = pDocument->begin(); Block.isValid(); Block = Block.next())
        QVERIFY(Block.layout()->formats().isEmpty());
}

void CShaderHighlighterTest::schemeChangeShowsAfterRehighlight()
{
    auto pDocument = MakeDocument(QStringLiteral("vec4 x;"));
    CShaderHighlighter Highlighter(pDocument.get(), eDocGLSLESFragment);
    Highlighter.rehighlight();
    CShaderHighlightController* pScheme = CShaderHighlightController::Get();
    // The test never calls rehighlight after the colour change, so the green format can only
    // arrive through this connection. With the highlighter as receiver, the connection ends when
    // it is destroyed, while the controller lives on.
    connect(pScheme, &CShaderHighlightController::SyntaxColoursChanged, &Highlighter, &QSyntaxHighlighter::rehighlight);
    const QTextCharFormat Green =
        CShaderHighlightController::MakeFormat(qRgb(0, 200, 0), qRgb(10, 10, 10), true, false);
    pScheme->OnSyntaxColourChanged(HighlightRules::eRuleGLSLESType, Green);
    pScheme->SaveColours();
    QCOMPARE(FormatsOf(pDocument->begin()).first(), Green);
}

void CShaderHighlighterTest::longLoadHighlightsAScreenfulFirst_data()
{
    QTest::addColumn<QString>("File");
    QTest::addColumn<uint>("Type");
    QTest::newRow("vertex shader") << "skinning.vsh" << uint(eDocGLSLESVertex);
    QTest::newRow("kernel") << "reduce.cl" << uint(eDocOpenCLKernel);
    QTest::newRow("effect file") << "bloom.oef" << uint(eDocOEFGLSLES);
}

void CShaderHighlighterTest::longLoadHighlightsAScreenfulFirst()
{
    QFETCH(QString, File);
    QFETCH(uint, Type);
    SLoadedPair Pair(Type);
    // A comment opened at the end of the first screenful reaches into the lines that wait.
    const int iImmediate = CShaderHighlighter::ImmediateLineCount();
    QString Text = LongText(QFINDTESTDATA(QStringLiteral("input/") + File));
    QStringList Lines = Text.split(QLatin1Char('\n'));
    Lines[iImmediate - 1] += QStringLiteral(" /* open");
    Lines[iImmediate + 3] += QStringLiteral(" closed */");
    Pair.Load(Lines.join(QLatin1Char('\n')));

    // The event loop has not run since the load, so what the following checks find was done inside
    // setPlainText itself.
    QVERIFY(Pair.pOurHighlighter->IsHighlightPending());
    for (int i = 0; i < iImmediate; ++i)
    {
        const QTextBlock Ours = Pair.pOurs->findBlockByNumber(i);
        const QTextBlock Literal = Pair.pLiteral->findBlockByNumber(i);
        QVERIFY2(FormatsOf(Ours) == FormatsOf(Literal), qPrintable(QStringLiteral("line %1").arg(i + 1)));
        QCOMPARE(Ours.userState(), Literal.userState());
    }
    QVERIFY(Pair.pOurs->lastBlock().layout()->formats().isEmpty());

    QTRY_VERIFY(!Pair.pOurHighlighter->IsHighlightPending());
    const QString Difference = Compare(*Pair.pOurs, *Pair.pLiteral, true);
    QVERIFY2(Difference.isEmpty(), qPrintable(Difference));
}

void CShaderHighlighterTest::editsWhileLinesArePending()
{
    const QString Unit = TestFiles::ReadUtf8(QFINDTESTDATA("input/skinning.vsh"));
    SLoadedPair Pair(eDocGLSLESVertex);
    Pair.Load(LongText(QFINDTESTDATA("input/skinning.vsh")));
    QVERIFY(Pair.pOurHighlighter->IsHighlightPending());

    // Typing above the waiting lines, a comment opened on the first line, and a second long text
    // pasted inside the waiting lines, all before the event loop has run.
    const int iMiddle = Pair.pOurs->findBlockByNumber(Pair.pOurs->blockCount() / 2).position();
    // The edits go from the middle of the document towards its start, and each position is looked
    // up just before use, so no insertion shifts a position that is still needed.
    Pair.Insert(iMiddle, LongText(QFINDTESTDATA("input/skinning.vsh")));
    Pair.Insert(Pair.pOurs->findBlockByNumber(3).position(), QStringLiteral("float typed;\n"));
    Pair.Insert(0, QStringLiteral("/* "));
    // With equal texts made sure of here, a difference found later lies in the highlighting and
    // not in edits that went astray.
    QCOMPARE(Pair.pOurs->toPlainText(), Pair.pLiteral->toPlainText());

    QTRY_VERIFY(!Pair.pOurHighlighter->IsHighlightPending());
    QString Difference = Compare(*Pair.pOurs, *Pair.pLiteral, false);
    QVERIFY2(Difference.isEmpty(), qPrintable(Difference));

    // Closing the comment once everything is done reaches the end of the document at once again.
    Pair.Insert(Pair.pOurs->findBlockByNumber(1).position(), QStringLiteral("*/"));
    QVERIFY(!Pair.pOurHighlighter->IsHighlightPending());
    Difference = Compare(*Pair.pOurs, *Pair.pLiteral, false);
    QVERIFY2(Difference.isEmpty(), qPrintable(Difference));
}

void CShaderHighlighterTest::deferredLoadEqualsOneSynchronousPass_data()
{
    QTest::addColumn<QString>("File");
    QTest::addColumn<uint>("Type");
    QTest::addColumn<QString>("Prefix");     // put before the repeated file, whose comment ends go
    QTest::addColumn<bool>("PasteInMiddle"); // pasted into a short document instead of loaded
    QTest::newRow("fragment shader") << "phong.fsh" << uint(eDocGLSLESFragment) << QString() << false;
    QTest::newRow("comment opened at the top") << "phong.fsh" << uint(eDocGLSLESFragment) << "/* open\n" << false;
    QTest::newRow("kernel, comment opened at the top") << "reduce.cl" << uint(eDocOpenCLKernel) << "x; /*\n" << false;
    QTest::newRow("effect file") << "bloom.oef" << uint(eDocOEFGLSLES) << QString() << false;
    QTest::newRow("effect file, open code section") << "bloom.oef" << uint(eDocOEFGLSLES) << "[GLSL_CODE]\n" << false;
    // The lines after the pasted text were highlighted before it came; its open comment reaches them.
    QTest::newRow("pasted with an open comment") << "skinning.vsh" << uint(eDocGLSLESVertex) << "/*\n" << true;
}

void CShaderHighlighterTest::deferredLoadEqualsOneSynchronousPass()
{
    QFETCH(QString, File);
    QFETCH(uint, Type);
    QFETCH(QString, Prefix);
    QFETCH(bool, PasteInMiddle);
    QString Text = RepeatedText(QFINDTESTDATA(QStringLiteral("input/") + File), 20000);
    if (!Prefix.isEmpty())
    {
        // With the closing markers gone, what the prefix opens stays open to the last line, so its
        // state must be carried through every deferred stretch. Rows without a prefix keep their
        // markers.
        Text.remove(QStringLiteral("*/"));
        Text.remove(QStringLiteral("[/GLSL_CODE]"));
        Text.prepend(Prefix);
    }

    SLoadedPair Pair(Type);
    QString Final = Text;
    if (PasteInMiddle)
    {
        const QString Around = TestFiles::ReadUtf8(QFINDTESTDATA(QStringLiteral("input/") + File));
        Pair.pOurs->setPlainText(Around);
        // The short text must be finished before the paste: the lines behind the insertion then
        // already carry formats and states, which the pasted open comment makes outdated.
        QVERIFY(!Pair.pOurHighlighter->IsHighlightPending());
        const int iMiddle = Pair.pOurs->findBlockByNumber(Pair.pOurs->blockCount() / 2).position();
        QTextCursor Cursor(Pair.pOurs.get());
        Cursor.setPosition(iMiddle);
        Cursor.insertText(Text);
        Final = Pair.pOurs->toPlainText();
    }
    else
    {
        Pair.pOurs->setPlainText(Text);
    }
    QVERIFY(Pair.pOurHighlighter->IsHighlightPending());
    // The time limit is raised from Qt Test's usual five seconds because some 20000 lines are
    // worked off through the event loop.
    QTRY_VERIFY_WITH_TIMEOUT(!Pair.pOurHighlighter->IsHighlightPending(), 30000);

    auto pExpected = MakeDocument(Final);
    // This highlighter is attached after the text is in place and told to rehighlight, which takes
    // the undeferred path. Only the way the work is divided up differs between the two documents,
    // so even their format ranges must agree.
    CShaderHighlighter Synchronous(pExpected.get(), static_cast<EShaderDocType>(Type));
    Synchronous.rehighlight();
    QVERIFY(!Synchronous.IsHighlightPending());
    const QString Difference = CompareExactly(*Pair.pOurs, *pExpected);
    QVERIFY2(Difference.isEmpty(), qPrintable(Difference));
    // The opened comment or code section really reaches past the pending lines.
    const int iOpenState = Type & eDocEffectMask ? HighlightRules::StateCodeSection : HighlightRules::StateOpenComment;
    if (!Prefix.isEmpty() && !PasteInMiddle)
        QVERIFY(Pair.pOurs->lastBlock().userState() & iOpenState);

    // A re-highlight of the whole text for another type changes formats only: it is done at once,
    // with nothing left waiting, and so is the way back.
    Pair.pOurHighlighter->SetDocumentType(eDocPlainText);
    Pair.pOurHighlighter->rehighlight();
    QVERIFY(!Pair.pOurHighlighter->IsHighlightPending());
    // A line close to the end is among the last a pass reaches. Finding it without formats, with
    // no event loop run in between, shows that the pass went through the text.
    QVERIFY(Pair.pOurs->findBlockByNumber(Pair.pOurs->blockCount() - 3).layout()->formats().isEmpty());
    Pair.pOurHighlighter->SetDocumentType(static_cast<EShaderDocType>(Type));
    Pair.pOurHighlighter->rehighlight();
    QVERIFY(!Pair.pOurHighlighter->IsHighlightPending());
    // The expected document was not touched by the type changes, so it can serve again: the detour
    // through plain text must leave no trace in ranges, states or backgrounds.
    const QString AfterRehighlight = CompareExactly(*Pair.pOurs, *pExpected);
    QVERIFY2(AfterRehighlight.isEmpty(), qPrintable(AfterRehighlight));
}

// The test class carries Q_OBJECT inside a .cpp file, so its generated moc code has to be included
// here, after the class is fully declared.
ORV_TEST_MAIN(CShaderHighlighterTest)
#include "tst_highlight_highlighter.moc"
