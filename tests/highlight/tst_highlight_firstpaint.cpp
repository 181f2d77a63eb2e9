// A large file opened in a real edit panel shows its first screen highlighted in the very first
// frame: when the text area receives its first paint event, every visible line already carries the
// formats one synchronous pass gives it, while the lines further down still wait.

#include <QPlainTextDocumentLayout>
#include <QScrollBar>
#include <QTextBlock>
#include <QTextDocument>
#include <QTextLayout>
#include <QtTest>
#include <memory>

#include "compile/shadereditcontroller.h"
#include "editor/shadereditpanel.h"
#include "highlight/shaderhighlighter.h"
#include "privatehome.h"
#include "testfiles.h"

namespace
{
// What the text area shows at its first paint event: the visible lines' format ranges.
class CFirstPaintProbe : public QObject
{
public:
    explicit CFirstPaintProbe(CShaderEditPanel* pPanel) : m_pPanel(pPanel) {}

    bool bPainted = false;
    bool bPendingThen = false;
    int iFirstLine = -1;
    int iLastLine = -1;
    QList<QList<QTextLayout::FormatRange>> Formats;

protected:
    bool eventFilter(QObject* pWatched, QEvent* pEvent) override
    {
        if (pEvent->type() != QEvent::Paint || bPainted || pWatched != m_pPanel->viewport())
            return false;
        bPainted = true;
        bPendingThen = m_pPanel->GetHighlighter()->IsHighlightPending();
        const QRect Area = m_pPanel->viewport()->rect();
        iFirstLine = m_pPanel->cursorForPosition(Area.topLeft()).blockNumber();
        iLastLine = m_pPanel->cursorForPosition(QPoint(0, Area.bottom())).blockNumber();
        for (int i = iFirstLine; i <= iLastLine; ++i)
            Formats.append(m_pPanel->document()->findBlockByNumber(i).layout()->formats());
        return false;
    }

private:
    CShaderEditPanel* m_pPanel;
};

QString LargeText(const QString& Path, int iLines)
{
    const QString Unit = TestFiles::ReadUtf8(Path);
    QString Text;
    while (Text.count(QLatin1Char('\n')) < iLines)
        Text += Unit + QLatin1Char('\n');
    return Text;
}
} // namespace

class CFirstPaintTest : public QObject
{
    Q_OBJECT

private slots:
    void initTestCase();
    void firstFrameIsHighlighted_data();
    void firstFrameIsHighlighted();
    void shownWaitingLinesAreRepaintedWhenDone();
};

void CFirstPaintTest::initTestCase()
{
    // Nothing here needs a compiler.
    CShaderEditController* pController = CShaderEditController::GetInstance();
    Settings::SCompiler Compiler = pController->GetCompilerSettings();
    Compiler.bAutoCompile = false;
    pController->SetCompilerSettings(Compiler, Settings::eCompilerAutoCompile);
}

void CFirstPaintTest::firstFrameIsHighlighted_data()
{
    QTest::addColumn<QString>("File");
    QTest::addColumn<QString>("Name");
    QTest::addColumn<uint>("Type");
    QTest::addColumn<bool>("ShownFirst"); // shown before the text arrives, or opened and then shown
    QTest::addColumn<QString>("Prefix");
    QTest::newRow("fragment shader") << "phong.fsh"
                                     << "big.fsh" << uint(eDocGLSLESFragment) << false << QString();
    QTest::newRow("fragment shader, panel already shown") << "phong.fsh"
                                                          << "big.fsh" << uint(eDocGLSLESFragment) << true << QString();
    QTest::newRow("comment opened at the top") << "phong.fsh"
                                               << "big.fsh" << uint(eDocGLSLESFragment) << false << "/* open\n";
    QTest::newRow("effect file") << "bloom.oef"
                                 << "big.oef" << uint(eDocOEFGLSLES) << false << QString();
}

void CFirstPaintTest::firstFrameIsHighlighted()
{
    QFETCH(QString, File);
    QFETCH(QString, Name);
    QFETCH(uint, Type);
    QFETCH(bool, ShownFirst);
    QFETCH(QString, Prefix);
    QString Text = LargeText(QFINDTESTDATA(QStringLiteral("input/") + File), 20000);
    if (!Prefix.isEmpty())
        Text = Prefix + Text.remove(QStringLiteral("*/"));
    const QByteArray Bytes = Text.toUtf8();

    CShaderEditPanel Panel(nullptr, CORVTString(Name.toUtf8().constData()), Bytes.constData(), eDocDetect);
    QCOMPARE(uint(Panel.GetDocumentType()), Type);
    Panel.resize(900, 700);
    CFirstPaintProbe Probe(&Panel);
    if (ShownFirst)
    {
        Panel.show();
        QVERIFY(QTest::qWaitForWindowExposed(&Panel));
        QCoreApplication::processEvents();
    }
    Panel.viewport()->installEventFilter(&Probe);
    Panel.SetContents(Bytes);
    if (!ShownFirst)
        Panel.show();
    QTRY_VERIFY(Probe.bPainted);

    // The frame came while lines further down were still waiting: what it showed was done first.
    QVERIFY(Probe.bPendingThen);
    QCOMPARE(Probe.iFirstLine, 0);
    QVERIFY2(Probe.iLastLine > 20, qPrintable(QString::number(Probe.iLastLine)));

    QTextDocument Expected;
    Expected.setDocumentLayout(new QPlainTextDocumentLayout(&Expected));
    Expected.setPlainText(Panel.document()->toPlainText());
    CShaderHighlighter Synchronous(&Expected, static_cast<EShaderDocType>(Type));
    Synchronous.rehighlight();
    for (int i = Probe.iFirstLine; i <= Probe.iLastLine; ++i)
    {
        const QList<QTextLayout::FormatRange>& Shown = Probe.Formats.at(i - Probe.iFirstLine);
        const bool bEmptyLine = Expected.findBlockByNumber(i).text().isEmpty();
        QVERIFY2(bEmptyLine || !Shown.isEmpty(),
                 qPrintable(QStringLiteral("line %1 shown without formats").arg(i + 1)));
        QVERIFY2(Shown == Expected.findBlockByNumber(i).layout()->formats(),
                 qPrintable(QStringLiteral("line %1 shown with other formats").arg(i + 1)));
    }
    QTRY_VERIFY_WITH_TIMEOUT(!Panel.GetHighlighter()->IsHighlightPending(), 30000);
}

// Counts the text area's paint events and notes the last that came once nothing was pending.
class CPaintCounter : public QObject
{
public:
    explicit CPaintCounter(CShaderEditPanel* pPanel) : m_pPanel(pPanel) {}
    int iPaintsWhilePending = 0;
    int iPaintsWhenDone = 0;

protected:
    bool eventFilter(QObject* pWatched, QEvent* pEvent) override
    {
        if (pEvent->type() == QEvent::Paint && pWatched == m_pPanel->viewport())
            ++(m_pPanel->GetHighlighter()->IsHighlightPending() ? iPaintsWhilePending : iPaintsWhenDone);
        return false;
    }

private:
    CShaderEditPanel* m_pPanel;
};

void CFirstPaintTest::shownWaitingLinesAreRepaintedWhenDone()
{
    // The view jumps to the end of the file before the lines there have had their turn: they are
    // shown plain, and shown again coloured once their turn has come.
    const QString Text = LargeText(QFINDTESTDATA("input/phong.fsh"), 20000);
    const QByteArray Bytes = Text.toUtf8();
    CShaderEditPanel Panel(nullptr, CORVTString("big.fsh"), Bytes.constData(), eDocDetect);
    Panel.resize(900, 700);
    Panel.show();
    QVERIFY(QTest::qWaitForWindowExposed(&Panel));
    Panel.SetContents(Bytes);
    Panel.verticalScrollBar()->setValue(Panel.verticalScrollBar()->maximum());
    CPaintCounter Counter(&Panel);
    Panel.viewport()->installEventFilter(&Counter);
    QTRY_VERIFY(Counter.iPaintsWhilePending > 0);
    QTextBlock Last = Panel.document()->lastBlock();
    while (Last.text().trimmed().isEmpty())
        Last = Last.previous();
    QVERIFY(Panel.GetHighlighter()->IsHighlightPending());
    QVERIFY(Last.layout()->formats().isEmpty());
    QVERIFY2(Last.layout()->lineCount() > 0, "the last lines were not laid out for the screen");

    QTRY_VERIFY_WITH_TIMEOUT(!Panel.GetHighlighter()->IsHighlightPending(), 30000);
    QTRY_VERIFY(Counter.iPaintsWhenDone > 0);
    QVERIFY(!Last.layout()->formats().isEmpty());
}

ORV_TEST_MAIN(CFirstPaintTest)
#include "tst_highlight_firstpaint.moc"
