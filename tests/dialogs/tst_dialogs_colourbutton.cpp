// The colour button: its swatch, which signals a loaded colour and a picked colour give, and a
// cancelled colour dialog.

#include <QImage>
#include <QtTest>

#include "dialogdriver.h"
#include "prefs/dialog/colourselectbutton.h"

// Checks the colour a CColourSelectButton holds and which of its two signals each way of changing
// it fires: setting it from code gives ColourChanged alone, a pick gives both, a cancelled dialog
// gives neither. Each test has a button of its own, so no state passes between them. The dialog
// tests must queue their answer before click(), because click() returns only once the modal dialog
// has closed and the answer is given from inside that dialog's event loop.
class TestColourButton : public QObject
{
    Q_OBJECT

private slots:
    void startsTransparent();
    void setColourIsNotAUserChange();
    void pickedColour();
    void cancelledDialog();
    void swatch();
};

void TestColourButton::startsTransparent()
{
    CColourSelectButton Button;
    QCOMPARE(Button.GetColour(), QColor(Qt::transparent));
}

void TestColourButton::setColourIsNotAUserChange()
{
    CColourSelectButton Button;
    QSignalSpy Changed(&Button, &CColourSelectButton::ColourChanged);
    QSignalSpy ByUser(&Button, &CColourSelectButton::UserColourChanged);
    Button.SetColour(QColor(1, 2, 3));
    QCOMPARE(Button.GetColour(), QColor(1, 2, 3));
    QCOMPARE(Changed.count(), 1);
    QCOMPARE(ByUser.count(), 0);
}

void TestColourButton::pickedColour()
{
    CColourSelectButton Button;
    Button.SetColour(QColor(200, 10, 10));
    QList<QByteArray> Order;
    // Both handlers append to one list because separate spies would count the signals but not show
    // which came first. They are connected after SetColour, so its own ColourChanged stays out of
    // the list.
    connect(&Button, &CColourSelectButton::ColourChanged, this, [&]() { Order << "changed"; });
    connect(&Button, &CColourSelectButton::UserColourChanged, this, [&]() { Order << "user"; });
    QColor Initial;
    // The answer reads currentColor() before replacing it, which AnswerColourDialog cannot do.
    AnswerNextDialog<QColorDialog>([&Initial](QColorDialog* pDialog) {
        Initial = pDialog->currentColor();
        pDialog->setCurrentColor(QColor(0, 128, 64));
        pDialog->accept();
    });
    Button.click();
    // The dialog opens on the button's colour; the pick is announced as a change, then as the user's.
    QCOMPARE(Initial, QColor(200, 10, 10));
    QCOMPARE(Button.GetColour(), QColor(0, 128, 64));
    QCOMPARE(Order, QList<QByteArray>({"changed", "user"}));
}

void TestColourButton::cancelledDialog()
{
    CColourSelectButton Button;
    Button.SetColour(QColor(5, 6, 7));
    QSignalSpy Changed(&Button, &CColourSelectButton::ColourChanged);
    QSignalSpy ByUser(&Button, &CColourSelectButton::UserColourChanged);
    // An invalid colour makes the driver reject the dialog.
    AnswerColourDialog(QColor());
    Button.click();
    QCOMPARE(Button.GetColour(), QColor(5, 6, 7));
    QCOMPARE(Changed.count() + ByUser.count(), 0);
}

void TestColourButton::swatch()
{
    CColourSelectButton Button;
    Button.setFixedSize(30, 24);
    Button.SetColour(QColor(0, 200, 0));
    QImage Image(Button.size(), QImage::Format_ARGB32);
    Image.fill(Qt::white);
    Button.render(&Image);
    // A 23 x 17 rectangle from (5, 5): filled inside, the button itself outside.
    QCOMPARE(QColor(Image.pixel(10, 10)), QColor(0, 200, 0));
    // The rectangle covers x 5 to 27 and y 5 to 21, so this point lies one pixel inside its far
    // corner.
    QCOMPARE(QColor(Image.pixel(26, 20)), QColor(0, 200, 0));
    QVERIFY(QColor(Image.pixel(3, 3)) != QColor(0, 200, 0));
    QVERIFY(QColor(Image.pixel(2, 12)) != QColor(0, 200, 0));
}

QTEST_MAIN(TestColourButton)
#include "tst_dialogs_colourbutton.moc"
