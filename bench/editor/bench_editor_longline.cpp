// Opening a file whose second line is huge, the way the user does it: CShaderEditor::OnOpenFile on
// a real file in a shown window, until the text has been painted, and then key presses in that
// window until each has been answered with a repaint. Beside it, in the same run, the floor: a
// plain QPlainTextEdit given a file of the same size made of short lines, and the editor opening
// that same short-lined file. Goals: the long-line file paints within 3 s of opening and every key
// is answered within 100 ms.
//
//     bench_editor_longline [megabytes of the long line, default 10]
//
// Run on demand, never by the test run. Uses the offscreen platform unless QT_QPA_PLATFORM is set.

#include <QApplication>
#include <QElapsedTimer>
#include <QFile>
#include <QPlainTextEdit>
#include <QTemporaryDir>
#include <QTest>
#include <QTextStream>
#include <QVBoxLayout>

#include <algorithm>
#include <functional>

#include "editor/shadereditor.h"
#include "editor/shadereditordelegate.h"
#include "editor/shadereditpanel.h"

namespace
{
class CBenchDelegate : public IShaderEditorDelegate
{
public:
    QMessageBox::StandardButton AskSaveChanges() override { return QMessageBox::Discard; }
    int ShowPrintDialog(QPrinter*, bool) override { return 0; }
    bool GetSaveFileName(EShaderDocType, CORVTString&) override { return false; }
    bool GetOpenFileName(CORVTString&) override { return false; }
    void ShowFileError(const CORVTString& Path, const CORVTString& Message) override
    {
        QTextStream(stderr) << "file error: " << Path.c_str() << ": " << Message.c_str() << "\n";
    }
};

// Notes when a widget has finished painting: the flag is set as the paint event arrives, and the
// wait below returns once the event loop has handled it.
class CPaintProbe : public QObject
{
public:
    bool m_bPainted = false;

protected:
    bool eventFilter(QObject* pWatched, QEvent* pEvent) override
    {
        if (pEvent->type() == QEvent::Paint)
            m_bPainted = true;
        return QObject::eventFilter(pWatched, pEvent);
    }
};

constexpr qint64 GiveUpMs = 600000;

// Milliseconds from Timer's start until Widget has painted (or -1 after the give-up time).
double WaitForPaint(QWidget* pWidget, CPaintProbe& Probe, const QElapsedTimer& Timer)
{
    while (!Probe.m_bPainted && Timer.elapsed() < GiveUpMs)
        QCoreApplication::processEvents(QEventLoop::AllEvents, 20);
    Q_UNUSED(pWidget);
    return Probe.m_bPainted ? double(Timer.nsecsElapsed()) / 1e6 : -1.0;
}

struct SFigures
{
    double dOpenMs = 0;
    double dWorstKeyMs = 0;
    double dMedianKeyMs = 0;
};

// Presses keys in pEdit, each answered once the text area has painted again.
void PressKeys(QPlainTextEdit* pEdit, SFigures& Figures)
{
    const QList<QPair<Qt::Key, Qt::KeyboardModifiers>> Keys = {
        {Qt::Key_Down, Qt::NoModifier},      {Qt::Key_Down, Qt::NoModifier},     {Qt::Key_End, Qt::NoModifier},
        {Qt::Key_PageDown, Qt::NoModifier},  {Qt::Key_PageDown, Qt::NoModifier}, {Qt::Key_End, Qt::ControlModifier},
        {Qt::Key_Home, Qt::ControlModifier}, {Qt::Key_Right, Qt::ShiftModifier}, {Qt::Key_A, Qt::NoModifier},
        {Qt::Key_Up, Qt::NoModifier}};
    QList<double> Times;
    for (const auto& Key : Keys)
    {
        CPaintProbe Probe;
        pEdit->viewport()->installEventFilter(&Probe);
        QElapsedTimer Timer;
        Timer.start();
        QTest::keyClick(pEdit, Key.first, Key.second);
        // A key that changes nothing on screen (typing into a read-only text) paints nothing; the
        // next round of the event loop then answers it.
        pEdit->viewport()->update();
        Times.append(WaitForPaint(pEdit->viewport(), Probe, Timer));
        pEdit->viewport()->removeEventFilter(&Probe);
    }
    std::sort(Times.begin(), Times.end());
    Figures.dWorstKeyMs = Times.back();
    Figures.dMedianKeyMs = Times[Times.size() / 2];
}

SFigures MeasureEditor(const QString& Path)
{
    CBenchDelegate Delegate;
    QWidget Window;
    auto* pLayout = new QVBoxLayout(&Window);
    auto* pEditor = new CShaderEditor(&Delegate, &Window);
    pLayout->addWidget(pEditor);
    Window.resize(1000, 700);
    Window.show();
    (void)QTest::qWaitForWindowExposed(&Window);

    SFigures Figures;
    QElapsedTimer Timer;
    Timer.start();
    if (!pEditor->OnOpenFile(Path))
        return Figures;
    CShaderEditPanel* pPanel = pEditor->GetCurrentPanel();
    CPaintProbe Probe;
    pPanel->viewport()->installEventFilter(&Probe);
    Figures.dOpenMs = WaitForPaint(pPanel->viewport(), Probe, Timer);
    pPanel->viewport()->removeEventFilter(&Probe);
    PressKeys(pPanel, Figures);
    return Figures;
}

SFigures MeasureFloor(const QString& Path)
{
    QWidget Window;
    auto* pLayout = new QVBoxLayout(&Window);
    auto* pEdit = new QPlainTextEdit(&Window);
    pEdit->setLineWrapMode(QPlainTextEdit::NoWrap);
    pLayout->addWidget(pEdit);
    Window.resize(1000, 700);
    Window.show();
    (void)QTest::qWaitForWindowExposed(&Window);

    SFigures Figures;
    CPaintProbe Probe;
    pEdit->viewport()->installEventFilter(&Probe);
    QElapsedTimer Timer;
    Timer.start();
    QFile File(Path);
    if (!File.open(QIODevice::ReadOnly))
        return Figures;
    pEdit->setPlainText(QString::fromUtf8(File.readAll()));
    Figures.dOpenMs = WaitForPaint(pEdit->viewport(), Probe, Timer);
    pEdit->viewport()->removeEventFilter(&Probe);
    PressKeys(pEdit, Figures);
    return Figures;
}

bool WriteFile(const QString& Path, const QByteArray& Bytes)
{
    QFile File(Path);
    return File.open(QIODevice::WriteOnly) && File.write(Bytes) == Bytes.size();
}
} // namespace

int main(int argc, char** argv)
{
    if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM"))
        qputenv("QT_QPA_PLATFORM", "offscreen");
    QApplication Application(argc, argv);
    const double dMegabytes = argc > 1 ? std::max(0.01, QByteArray(argv[1]).toDouble()) : 10.0;
    const qsizetype iLineBytes = qsizetype(dMegabytes * 1024 * 1024);

    // A fragment shader whose second line is one huge statement list, as generated code has.
    const QByteArray Statement = "c = c * 0.5 + vec4(0.25); ";
    QByteArray Long = "precision mediump float;\nvoid main() { vec4 c = vec4(1.0); ";
    while (Long.size() < iLineBytes)
        Long += Statement;
    Long += "gl_FragColor = c; }\n";
    QByteArray Short = "precision mediump float;\nvoid main() { vec4 c = vec4(1.0);\n";
    while (Short.size() < Long.size() - 40)
        Short += "    " + Statement + Statement + "\n";
    Short += "    gl_FragColor = c; }\n";

    QTemporaryDir Folder;
    const QString LongPath = Folder.filePath(QStringLiteral("longline.frag"));
    const QString ShortPath = Folder.filePath(QStringLiteral("shortlines.frag"));
    if (!Folder.isValid() || !WriteFile(LongPath, Long) || !WriteFile(ShortPath, Short))
    {
        QTextStream(stderr) << "cannot write the files\n";
        return 1;
    }

    const SFigures Floor = MeasureFloor(ShortPath);
    const SFigures EditorShort = MeasureEditor(ShortPath);
    const SFigures EditorLong = MeasureEditor(LongPath);

    QTextStream Out(stdout);
    Out.setRealNumberNotation(QTextStream::FixedNotation);
    Out.setRealNumberPrecision(1);
    Out << "file of " << Long.size() << " bytes, second line " << (Long.size() - 46) << " bytes\n";
    Out << "                                     open-to-paint ms   worst key ms   median key ms\n";
    const auto Row = [&Out](const char* pName, const SFigures& Figures) {
        Out << pName << qSetFieldWidth(14) << Figures.dOpenMs << qSetFieldWidth(15) << Figures.dWorstKeyMs
            << qSetFieldWidth(16) << Figures.dMedianKeyMs << qSetFieldWidth(0) << "\n";
    };
    Row("floor: QPlainTextEdit, short lines   ", Floor);
    Row("editor: OnOpenFile, short lines      ", EditorShort);
    Row("editor: OnOpenFile, long second line ", EditorLong);
    Out.setRealNumberPrecision(2);
    Out << "long line against the floor: open x" << (Floor.dOpenMs > 0 ? EditorLong.dOpenMs / Floor.dOpenMs : 0)
        << ", worst key x" << (Floor.dWorstKeyMs > 0 ? EditorLong.dWorstKeyMs / Floor.dWorstKeyMs : 0) << "\n";
    const bool bOpenOk = EditorLong.dOpenMs >= 0 && EditorLong.dOpenMs <= 3000;
    const bool bKeysOk = EditorLong.dWorstKeyMs >= 0 && EditorLong.dWorstKeyMs <= 100;
    Out << "goal: paint within 3000 ms " << (bOpenOk ? "met" : "MISSED") << ", keys within 100 ms "
        << (bKeysOk ? "met" : "MISSED") << "\n";
    return 0;
}
