// Draws every picture of the editor's resource bundles: the program icon, the about-box picture,
// the shared tool-bar icons at 16 and 24 pixels and the document-type icons. The PNGs it writes are
// committed beside the .qrc files; run the "render_resources" build target after changing a drawing
// and review the pictures before committing them.
//
// Usage: orv_render_resources <src/resources folder> (tools/iconrender/CMakeLists.txt passes it)

#include <QDir>
#include <QFont>
#include <QGuiApplication>
#include <QImage>
#include <QLinearGradient>
#include <QLoggingCategory>
#include <QPainter>
#include <QPainterPath>
#include <QRadialGradient>
#include <QTextStream>
#include <QtMath>

#include <functional>

// Paints pictures in code on transparent images and saves them as PNGs below the folder given on
// the command line. Tables in main pair file names with drawings and hand them to CWriter, which
// sets up the image and painter, creates folders and saves, while the drawing functions only
// paint. Shared icons pass through a scaling step so that one drawing serves both sizes; the other
// pictures are drawn in pixels of their final size. Helpers leave pen and brush changed, so a
// drawing sets its own again after calling one. A failed write does not stop the run but does
// change the exit code.
Q_LOGGING_CATEGORY(lcIconRender, "orv.tools.iconrender", QtInfoMsg)

namespace
{

// Every shared icon is drawn on a 24 x 24 design grid and scaled to the target size.
using Drawing = std::function<void(QPainter&)>;

const QColor kOutline(0x3a, 0x40, 0x4a);
const QColor kPaper(0xfb, 0xfb, 0xf8);
const QColor kBlue(0x2f, 0x6f, 0xc9);
const QColor kGreen(0x2e, 0x9b, 0x4f);
const QColor kRed(0xd2, 0x3a, 0x32);
const QColor kAmber(0xe8, 0xa3, 0x1c);
const QColor kSteel(0x7a, 0x86, 0x94);

// The width is in the painter's current units, so it shrinks with the picture: 1.4 on the design
// grid is about 0.93 pixels in a 16-pixel icon. Round joins and caps keep corners and stroke ends
// from forming spikes.
QPen OutlinePen(qreal rWidth = 1.4, const QColor& Colour = kOutline)
{
    QPen Pen(Colour, rWidth);
    Pen.setJoinStyle(Qt::RoundJoin);
    Pen.setCapStyle(Qt::RoundCap);
    return Pen;
}

// A sheet of paper with a folded top-right corner.
void DrawPage(QPainter& P, const QRectF& R, const QColor& Fill = kPaper, qreal rFold = 5.0)
{
    QPainterPath Path;
    Path.moveTo(R.left(), R.top());
    Path.lineTo(R.right() - rFold, R.top());
    Path.lineTo(R.right(), R.top() + rFold);
    Path.lineTo(R.right(), R.bottom());
    Path.lineTo(R.left(), R.bottom());
    Path.closeSubpath();
    P.setPen(OutlinePen());
    P.setBrush(Fill);
    P.drawPath(Path);
    // The flap's path is left open. Filling closes it anyway, while the pen skips the diagonal,
    // which the sheet's outline has already drawn.
    QPainterPath Fold;
    Fold.moveTo(R.right() - rFold, R.top());
    Fold.lineTo(R.right() - rFold, R.top() + rFold);
    Fold.lineTo(R.right(), R.top() + rFold);
    P.setBrush(Fill.darker(115));
    P.drawPath(Fold);
}

// Bars stand in for text, and every third one is cut to 60 percent to look like the end of a
// paragraph. The last bar lies at rTop + (iLines - 1) * rStep: for DrawDoc that is 10 + 3 * 3 =
// 19, above the page's lower edge at 22.
void DrawTextLines(QPainter& P, qreal rLeft, qreal rTop, qreal rWidth, int iLines, qreal rStep = 3.0)
{
    P.setPen(OutlinePen(1.0, kSteel));
    for (int i = 0; i < iLines; ++i)
    {
        const qreal rY = rTop + i * rStep;
        const qreal rW = (i % 3 == 2) ? rWidth * 0.6 : rWidth;
        P.drawLine(QPointF(rLeft, rY), QPointF(rLeft + rW, rY));
    }
}

// Ten points, 36 degrees apart, alternate between the outer radius and 45 percent of it. Starting
// at -90 degrees puts the first tip at the top, because y grows downwards.
void DrawStar(QPainter& P, const QPointF& Centre, qreal rOuter, const QColor& Colour)
{
    QPolygonF Star;
    for (int i = 0; i < 10; ++i)
    {
        const qreal rRadius = (i % 2 == 0) ? rOuter : rOuter * 0.45;
        const qreal rAngle = -M_PI / 2 + i * M_PI / 5;
        Star << Centre + QPointF(qCos(rAngle) * rRadius, qSin(rAngle) * rRadius);
    }
    P.setPen(OutlinePen(0.9, Colour.darker(150)));
    P.setBrush(Colour);
    P.drawPolygon(Star);
}

void DrawCurvedArrow(QPainter& P, bool bRight, const QColor& Colour)
{
    // A hooked arrow: the shaft sweeps over the top and the head points down-left (undo) or
    // down-right (redo).
    P.save();
    // The shape is defined once, pointing right. Moving by 24 and flipping x turns x into 24 - x,
    // so the shaft's start at 4 goes to 20. This fits only a painter scaled to the 24-unit grid.
    if (!bRight)
    {
        P.translate(24, 0);
        P.scale(-1, 1);
    }
    QPainterPath Shaft;
    Shaft.moveTo(4, 19);
    Shaft.cubicTo(3, 9, 10, 5, 17, 9);
    // The same path is stroked twice, dark at 5.2 and then coloured at 3.0, which leaves a rim of
    // 1.1 units on each side. In the reverse order the dark stroke would hide the colour.
    P.setPen(QPen(Colour.darker(140), 5.2, Qt::SolidLine, Qt::RoundCap));
    P.setBrush(Qt::NoBrush);
    P.drawPath(Shaft);
    P.setPen(QPen(Colour, 3.0, Qt::SolidLine, Qt::RoundCap));
    P.drawPath(Shaft);
    QPolygonF Head;
    // Painted after the shaft so that it lies over the shaft's end point (17, 9), which falls
    // inside this triangle.
    Head << QPointF(21.5, 5.5) << QPointF(20.5, 15.5) << QPointF(12.0, 11.0);
    P.setPen(OutlinePen(1.0, Colour.darker(140)));
    P.setBrush(Colour);
    P.drawPolygon(Head);
    // Takes back the mirroring, which would otherwise flip whatever the caller draws next.
    P.restore();
}

void DrawFloppy(QPainter& P, const QRectF& R, const QColor& Body)
{
    // Measures are in 18ths of the width: 1 for the 18-unit disk of DrawDiskette, about 0.78 for
    // the 14-unit ones of DrawSaveAll. Heights use the same unit and the label ends 17 units down,
    // so R should be square.
    const qreal rU = R.width() / 18.0;
    QPainterPath Case;
    Case.moveTo(R.left(), R.top());
    Case.lineTo(R.right() - 3 * rU, R.top());
    Case.lineTo(R.right(), R.top() + 3 * rU);
    Case.lineTo(R.right(), R.bottom());
    Case.lineTo(R.left(), R.bottom());
    Case.closeSubpath();
    P.setPen(OutlinePen(1.3, Body.darker(170)));
    P.setBrush(Body);
    P.drawPath(Case);
    // Shutter at the top and label at the bottom.
    P.setPen(Qt::NoPen);
    P.setBrush(QColor(0xd9, 0xdd, 0xe3));
    P.drawRect(QRectF(R.left() + 4 * rU, R.top() + 0.8 * rU, 8 * rU, 5 * rU));
    P.setBrush(Body.darker(150));
    P.drawRect(QRectF(R.left() + 9 * rU, R.top() + 1.6 * rU, 2 * rU, 3.4 * rU));
    P.setBrush(kPaper);
    P.setPen(OutlinePen(0.8, Body.darker(170)));
    P.drawRect(QRectF(R.left() + 3 * rU, R.top() + 9 * rU, 12 * rU, 8 * rU));
}

void DrawGear(QPainter& P, const QPointF& Centre, qreal rOuter, int iTeeth, const QColor& Colour)
{
    QPainterPath Gear;
    const qreal rInner = rOuter * 0.74;
    const int iSteps = iTeeth * 4;
    // The last step repeats the first point after a full turn, on the outer radius again, so the
    // ring meets itself before it is closed.
    for (int i = 0; i <= iSteps; ++i)
    {
        const qreal rAngle = 2 * M_PI * i / iSteps;
        // The integer division gives pairs of steps the same radius: 0 and 1 are outer, 2 and 3
        // inner, 4 and 5 outer again. Each tooth thus takes four steps; eight teeth make 32 steps
        // of 11.25 degrees.
        const qreal rRadius = ((i / 2) % 2 == 0) ? rOuter : rInner;
        const QPointF Pt = Centre + QPointF(qCos(rAngle) * rRadius, qSin(rAngle) * rRadius);
        if (i == 0)
            Gear.moveTo(Pt);
        else
            Gear.lineTo(Pt);
    }
    Gear.closeSubpath();
    // The hub is a second outline in the same path. Under the odd-even rule its inside counts as
    // enclosed twice and stays unfilled, so the gear has a real hole that shows the background.
    Gear.addEllipse(Centre, rOuter * 0.32, rOuter * 0.32);
    Gear.setFillRule(Qt::OddEvenFill);
    P.setPen(OutlinePen(1.1, Colour.darker(160)));
    P.setBrush(Colour);
    P.drawPath(Gear);
}

// ----- the fourteen shared icons -----

void DrawBright(QPainter& P)
{
    // A light bulb: "bright" switches the editor to its light colours.
    P.setPen(OutlinePen(1.6, kAmber.darker(130)));
    // The rays run from 8.3 to 10.5 units around the bulb's centre, clear of its radius of 6.2.
    // The one pointing straight down, from y 18.3 to 20.5, is covered later by the socket, so the
    // rays must come first.
    for (int i = 0; i < 8; ++i)
    {
        const qreal rA = i * M_PI / 4;
        P.drawLine(QPointF(12 + qCos(rA) * 8.3, 10 + qSin(rA) * 8.3),
                   QPointF(12 + qCos(rA) * 10.5, 10 + qSin(rA) * 10.5));
    }
    // The gradient's centre lies up and left of the bulb's centre at (12, 10), which moves the
    // bright spot off the middle.
    QRadialGradient Glow(QPointF(10.5, 8.5), 7.5);
    Glow.setColorAt(0, QColor(0xff, 0xf6, 0xb0));
    Glow.setColorAt(1, QColor(0xf5, 0xc2, 0x2a));
    P.setPen(OutlinePen(1.2, kAmber.darker(160)));
    P.setBrush(Glow);
    P.drawEllipse(QPointF(12, 10), 6.2, 6.2);
    P.setBrush(kSteel);
    P.drawRoundedRect(QRectF(9, 16, 6, 5), 1.2, 1.2);
    P.drawLine(QPointF(9.5, 18.5), QPointF(14.5, 18.5));
}

void DrawCut(QPainter& P)
{
    // Scissors: two blades crossing above two finger rings.
    P.setPen(OutlinePen(2.0, kSteel.darker(130)));
    P.drawLine(QPointF(8.5, 15), QPointF(16.5, 2.5));
    P.drawLine(QPointF(15.5, 15), QPointF(7.5, 2.5));
    P.setBrush(Qt::NoBrush);
    P.setPen(OutlinePen(2.2, kRed));
    P.drawEllipse(QPointF(7, 18.5), 3.4, 3.4);
    P.drawEllipse(QPointF(17, 18.5), 3.4, 3.4);
    // The pivot goes on last, over the spot near (12, 9.5) where the blades cross.
    P.setPen(Qt::NoPen);
    P.setBrush(kOutline);
    P.drawEllipse(QPointF(12, 9.3), 1.2, 1.2);
}

void DrawDel(QPainter& P)
{
    // Both dark strokes are laid before either red one. Finishing one diagonal at a time would run
    // the second one's dark rim across the red of the first.
    P.setPen(QPen(kRed.darker(140), 6.0, Qt::SolidLine, Qt::RoundCap));
    P.drawLine(QPointF(5, 5), QPointF(19, 19));
    P.drawLine(QPointF(19, 5), QPointF(5, 19));
    P.setPen(QPen(kRed, 3.6, Qt::SolidLine, Qt::RoundCap));
    P.drawLine(QPointF(5, 5), QPointF(19, 19));
    P.drawLine(QPointF(19, 5), QPointF(5, 19));
}

void DrawDoc(QPainter& P)
{
    DrawPage(P, QRectF(4, 2, 15, 20));
    DrawTextLines(P, 7, 10, 9, 4);
    // The star overlaps the page's lower right corner and reaches 17.5 + 5.2 = 22.7, still inside
    // the 24-unit grid.
    DrawStar(P, QPointF(17.5, 17.5), 5.2, kAmber);
}

void DrawGo(QPainter& P)
{
    DrawCurvedArrow(P, true, kBlue);
}
void DrawBack(QPainter& P)
{
    DrawCurvedArrow(P, false, kBlue);
}

void DrawCopy(QPainter& P)
{
    DrawPage(P, QRectF(2.5, 2.5, 12, 15), kPaper, 4);
    DrawTextLines(P, 5, 8, 7, 3);
    // The front sheet starts at x 9.5 while the rear sheet's text runs to 12, so the rear text
    // must already be drawn for this sheet to cover its end.
    DrawPage(P, QRectF(9.5, 6.5, 12, 15), QColor(0xe8, 0xf0, 0xfb), 4);
    DrawTextLines(P, 12, 12, 7, 3);
}

void DrawFile(QPainter& P)
{
    // An open folder.
    QPainterPath Back;
    // The layers go from back to front: rear panel, paper, front flap. This path stays open
    // because its missing side, from (19, 10) back to (2, 20), ends up behind the flap.
    Back.moveTo(2, 20);
    Back.lineTo(2, 5);
    Back.lineTo(8, 5);
    Back.lineTo(10, 7);
    Back.lineTo(19, 7);
    Back.lineTo(19, 10);
    P.setPen(OutlinePen(1.3, QColor(0x9a, 0x6a, 0x12)));
    P.setBrush(QColor(0xe0, 0xa8, 0x3a));
    P.drawPath(Back);
    // The paper reaches down to y 12 and the flap begins at 10, so its last two units vanish into
    // the folder.
    DrawPage(P, QRectF(5, 3, 12, 9), kPaper, 3);
    QPainterPath Front;
    Front.moveTo(2, 20);
    Front.lineTo(5.5, 10);
    Front.lineTo(22.5, 10);
    Front.lineTo(19, 20);
    Front.closeSubpath();
    QLinearGradient Grad(0, 10, 0, 20);
    Grad.setColorAt(0, QColor(0xfb, 0xd2, 0x6a));
    Grad.setColorAt(1, QColor(0xea, 0xb0, 0x3e));
    P.setPen(OutlinePen(1.3, QColor(0x9a, 0x6a, 0x12)));
    P.setBrush(Grad);
    P.drawPath(Front);
}

void DrawSaveAll(QPainter& P)
{
    // The lighter disk is painted first so that the full-coloured one overlaps it and appears in
    // front.
    DrawFloppy(P, QRectF(1.5, 1.5, 14, 14), kBlue.lighter(120));
    DrawFloppy(P, QRectF(8.5, 8.5, 14, 14), kBlue);
}

void DrawDiskette(QPainter& P)
{
    DrawFloppy(P, QRectF(3, 3, 18, 18), kBlue);
}

void DrawConfig(QPainter& P)
{
    DrawGear(P, QPointF(12, 12), 9.5, 8, kSteel);
}

void DrawBinoculars(QPainter& P)
{
    const QColor Body(0x45, 0x4c, 0x58);
    P.setPen(OutlinePen(1.2, Body.darker(150)));
    P.setBrush(Body);
    P.drawRoundedRect(QRectF(3, 5, 6, 9), 2, 2);
    P.drawRoundedRect(QRectF(15, 5, 6, 9), 2, 2);
    P.drawRect(QRectF(9, 8, 6, 4));
    P.setBrush(Body.lighter(130));
    P.drawEllipse(QPointF(6, 16), 5, 5);
    P.drawEllipse(QPointF(18, 16), 5, 5);
    QRadialGradient Lens(QPointF(5, 15), 4);
    Lens.setColorAt(0, QColor(0xbf, 0xe2, 0xff));
    Lens.setColorAt(1, kBlue);
    P.setBrush(Lens);
    P.setPen(Qt::NoPen);
    P.drawEllipse(QPointF(6, 16), 3.2, 3.2);
    // The gradient is reused for the right lens. Its focal point was set to the first centre at
    // construction and does not follow setCenter, so both must move or the highlight would be
    // pulled towards the left lens.
    Lens.setCenter(QPointF(17, 15));
    Lens.setFocalPoint(QPointF(17, 15));
    P.setBrush(Lens);
    P.drawEllipse(QPointF(18, 16), 3.2, 3.2);
}

void DrawPaste(QPainter& P)
{
    const QColor Board(0xb5, 0x82, 0x4a);
    P.setPen(OutlinePen(1.3, Board.darker(160)));
    P.setBrush(Board);
    P.drawRoundedRect(QRectF(3, 3.5, 15, 18), 1.5, 1.5);
    P.setBrush(kSteel.lighter(130));
    P.drawRoundedRect(QRectF(7, 1.5, 7, 4), 1.2, 1.2);
    DrawPage(P, QRectF(10, 9, 11.5, 13.5), kPaper, 3.5);
    DrawTextLines(P, 12.5, 14, 6.5, 3, 2.6);
}

void DrawCompile(QPainter& P)
{
    // A gear with a green "run" triangle: build the current shader.
    DrawGear(P, QPointF(9.5, 9.5), 7.5, 7, kSteel.lighter(115));
    QPolygonF Run;
    Run << QPointF(11, 9.5) << QPointF(22.5, 16) << QPointF(11, 22.5);
    P.setPen(OutlinePen(1.3, kGreen.darker(160)));
    P.setBrush(kGreen);
    P.drawPolygon(Run);
}

// ----- program icon and about-box picture -----

void DrawProgramMark(QPainter& P, const QRectF& R)
{
    // A rounded tile with a shaded triangle, the shape every shader ends up drawing.
    const qreal rU = R.width() / 48.0;
    QLinearGradient Tile(R.topLeft(), R.bottomRight());
    Tile.setColorAt(0, QColor(0x1f, 0x3b, 0x6e));
    Tile.setColorAt(1, QColor(0x0e, 0x1a, 0x33));
    P.setPen(QPen(QColor(0x0a, 0x12, 0x24), 1.5 * rU));
    P.setBrush(Tile);
    // The outline is 1.5 units wide and straddles the edge, 0.75 on each side. The inset keeps its
    // outer half within R, which for the program icon is the whole image.
    P.drawRoundedRect(R.adjusted(1.5 * rU, 1.5 * rU, -1.5 * rU, -1.5 * rU), 9 * rU, 9 * rU);
    const QPointF A = R.topLeft() + QPointF(24 * rU, 8 * rU);
    const QPointF B = R.topLeft() + QPointF(40 * rU, 38 * rU);
    const QPointF C = R.topLeft() + QPointF(8 * rU, 38 * rU);
    // Runs from the apex to the middle of the base, so the colours change straight down the
    // triangle.
    QLinearGradient Shade(A, (B + C) / 2);
    Shade.setColorAt(0, QColor(0xff, 0x6b, 0x4a));
    Shade.setColorAt(0.5, QColor(0xff, 0xc8, 0x3d));
    Shade.setColorAt(1, QColor(0x3d, 0xd6, 0x8c));
    P.setPen(QPen(QColor(0xff, 0xff, 0xff, 200), 1.6 * rU, Qt::SolidLine, Qt::RoundCap, Qt::RoundJoin));
    P.setBrush(Shade);
    P.drawPolygon(QPolygonF() << A << B << C);
    // Braces of source code around the triangle.
    QFont Font("DejaVu Sans Mono");
    // Pixel sizes are whole numbers, hence the rounding: 14 for the icon, 35 for the splash tile.
    Font.setPixelSize(qRound(14 * rU));
    Font.setBold(true);
    P.setFont(Font);
    P.setPen(QColor(0xcf, 0xe0, 0xff));
    // The two boxes mirror each other about the tile's middle, spanning 2 to 12 and 36 to 46
    // units.
    P.drawText(QRectF(R.left() + 2 * rU, R.top() + 10 * rU, 10 * rU, 20 * rU), Qt::AlignCenter, "{");
    P.drawText(QRectF(R.right() - 12 * rU, R.top() + 10 * rU, 10 * rU, 20 * rU), Qt::AlignCenter, "}");
}

void DrawSplash(QPainter& P, const QSize& Size)
{
    QLinearGradient Back(0, 0, Size.width(), Size.height());
    Back.setColorAt(0, QColor(0x16, 0x2a, 0x52));
    Back.setColorAt(1, QColor(0x07, 0x0d, 0x1c));
    P.fillRect(QRect(QPoint(0, 0), Size), Back);
    // A faint grid of pixels being shaded.
    for (int y = 0; y < Size.height(); y += 16)
        for (int x = Size.width() / 2; x < Size.width(); x += 16)
        {
            // Goes from 0 at the middle of the picture to just under 1 at the right edge, so the
            // squares fade in towards the right.
            const qreal rT = qreal(x - Size.width() / 2) / (Size.width() / 2);
            // The sine adds a ripple of up to 10 either way. Near the middle the sum can fall
            // below 0, which is no valid alpha, so it is clamped.
            const int iAlpha = qBound(0, int(40 * rT + 10 * qSin(y * 0.05 + x * 0.03)), 60);
            // A 14-pixel square in each 16-pixel cell leaves gaps of 2 pixels, which make the grid
            // visible.
            P.fillRect(QRect(x + 1, y + 1, 14, 14), QColor(0x60, 0x9c, 0xff, iAlpha));
        }
    DrawProgramMark(P, QRectF(32, 50, 120, 120));
    QFont Title("DejaVu Sans");
    Title.setPixelSize(36);
    Title.setBold(true);
    P.setFont(Title);
    P.setPen(Qt::white);
    // Starting at 176 with a width of Size.width() - 196 leaves 20 pixels free at the right edge.
    P.drawText(QRectF(176, 62, Size.width() - 196, 44), Qt::AlignLeft | Qt::AlignVCenter, "ORVShaderEditor");
    QFont Version("DejaVu Sans");
    Version.setPixelSize(20);
    P.setFont(Version);
    P.setPen(QColor(0xff, 0xc8, 0x3d));
    P.drawText(QRectF(178, 108, Size.width() - 196, 28), Qt::AlignLeft | Qt::AlignVCenter, "Version 2.0");
    QFont Line("DejaVu Sans");
    Line.setPixelSize(14);
    P.setFont(Line);
    P.setPen(QColor(0xc4, 0xd2, 0xea));
    P.drawText(QRectF(178, 142, Size.width() - 196, 40), Qt::AlignLeft | Qt::TextWordWrap,
               "Shader editing with live offline compilation for the Orvane GPU family");
}

// ----- document-type icons -----

struct SDocKind
{
    const char* pFamily; // short family label on the large picture
    QColor Colour;       // family colour
};

// The type table in main keeps the addresses of these three, so they must outlive it, as
// namespace-level constants do.
const SDocKind kGLSLES{"ES", kGreen};
const SDocKind kGLSL{"GL", kBlue};
const SDocKind kHLSL{"HLSL", QColor(0x8e, 0x44, 0xad)};

// Coordinates are final pixels, so this fits only a 16-pixel image. The kind is a reference, so
// the caller has to rule out the null kind of plain text first.
void DrawTabIcon(QPainter& P, const SDocKind& Kind, const char* pStage)
{
    // 16 px: a small page with a family-coloured badge carrying the stage letter.
    DrawPage(P, QRectF(2.5, 0.5, 11, 15), kPaper, 3.5);
    P.setPen(OutlinePen(0.8, Kind.Colour.darker(150)));
    P.setBrush(Kind.Colour);
    P.drawRoundedRect(QRectF(0.5, 6.5, 11, 9), 2, 2);
    QFont Font("DejaVu Sans");
    Font.setPixelSize(8);
    Font.setBold(true);
    P.setFont(Font);
    P.setPen(Qt::white);
    // Effect files take "X" so that they do not share the "F" of fragment shaders.
    const QString Stage = QString::fromLatin1(pStage);
    P.drawText(QRectF(0.5, 6.5, 11, 9), Qt::AlignCenter, Stage == "FX" ? QString("X") : Stage.left(1));
}

// A null pKind means plain text: the page gets lines instead of a band, and pStage is not used.
void DrawNewFilePicture(QPainter& P, const SDocKind* pKind, const char* pStage)
{
    // 48 px: a page with a coloured band naming the family and the stage in large letters.
    DrawPage(P, QRectF(7, 2, 34, 44), kPaper, 10);
    P.save();
    P.scale(2, 2);
    if (!pKind)
    {
        // Under the doubled scale the lines start at (14, 16), are 20 pixels wide and 2 thick, and
        // the last one lies at y 42, above the page's lower edge at 46.
        DrawTextLines(P, 7, 8, 10, 6, 2.6);
        P.restore();
        return;
    }
    P.restore();
    P.setPen(Qt::NoPen);
    P.setBrush(pKind->Colour);
    // The band is inset by 0.7, half the page's 1.4 outline, on both sides: 34 - 2 * 0.7 = 32.6.
    // It therefore meets the outline without painting over it.
    P.drawRect(QRectF(7.7, 14, 32.6, 12));
    QFont Band("DejaVu Sans");
    Band.setPixelSize(10);
    Band.setBold(true);
    P.setFont(Band);
    P.setPen(Qt::white);
    P.drawText(QRectF(7.7, 14, 32.6, 12), Qt::AlignCenter, pKind->pFamily);
    QFont Stage("DejaVu Sans");
    Stage.setPixelSize(14);
    Stage.setBold(true);
    P.setFont(Stage);
    P.setPen(pKind->Colour.darker(130));
    P.drawText(QRectF(7.7, 27, 32.6, 17), Qt::AlignCenter, pStage);
}

class CWriter
{
public:
    explicit CWriter(const QString& Root) : m_Root(Root) {}

    // Draws on a fresh image and saves it below the root folder, replacing an existing file of
    // that name. Returns false when the save fails, after logging the path.
    bool Write(const QString& RelativePath, const QSize& Size, const std::function<void(QPainter&)>& Draw)
    {
        QImage Image(Size, QImage::Format_ARGB32_Premultiplied);
        // A new QImage holds undefined pixels, so it must be filled before painting; whatever the
        // drawing does not touch stays transparent.
        Image.fill(Qt::transparent);
        {
            // The inner scope ends the painter before the image is converted and saved, so that no
            // painting is still active on it.
            QPainter P(&Image);
            P.setRenderHint(QPainter::Antialiasing);
            P.setRenderHint(QPainter::TextAntialiasing);
            Draw(P);
        }
        const QString Path = m_Root + "/" + RelativePath;
        // Creates all missing parent folders and succeeds if they exist already, so the tool can
        // start from an empty folder.
        QDir().mkpath(QFileInfo(Path).absolutePath());
        if (!Image.convertToFormat(QImage::Format_ARGB32).save(Path, "PNG"))
        {
            qCCritical(lcIconRender) << "cannot write" << Path;
            return false;
        }
        qCDebug(lcIconRender) << "drew" << Path << Size;
        return true;
    }

    bool WriteGridIcon(const QString& RelativePath, int iSize, const Drawing& Draw)
    {
        // Capturing by reference works because Write calls the function before it returns; it
        // would not if Write kept it for later.
        return Write(RelativePath, QSize(iSize, iSize), [&](QPainter& P) {
            // Maps the design grid to the image: for 16 pixels the factor is about 0.67 and grid
            // position 24 lands on 16, while for 24 it is 1.
            P.scale(iSize / 24.0, iSize / 24.0);
            Draw(P);
        });
    }

private:
    QString m_Root;
};

} // namespace

int main(int argc, char* argv[])
{
    // Must come before the application object, which chooses its platform plugin when constructed.
    // With "offscreen" the tool runs without a display.
    qputenv("QT_QPA_PLATFORM", "offscreen");
    QGuiApplication App(argc, argv);
    // Tested after the application object has removed the options Qt handles itself, so just the
    // program name and the folder should remain.
    if (argc != 2)
    {
        QTextStream(stderr) << "usage: orv_render_resources <resources folder>\n";
        return 2;
    }
    CWriter Writer(QString::fromLocal8Bit(argv[1]));
    bool bOk = true;

    const QList<QPair<const char*, Drawing>> SharedIcons = {
        {"bright", DrawBright},   {"cut", DrawCut},           {"del", DrawDel},       {"doc", DrawDoc},
        {"go", DrawGo},           {"copy", DrawCopy},         {"back", DrawBack},     {"file", DrawFile},
        {"saveall", DrawSaveAll}, {"diskette", DrawDiskette}, {"config", DrawConfig}, {"binoculars", DrawBinoculars},
        {"paste", DrawPaste},     {"compile", DrawCompile},
    };
    for (const auto& Icon : SharedIcons)
        for (int iSize : {16, 24})
            bOk &= Writer.WriteGridIcon(QString("icons/%1_%2.png").arg(Icon.first).arg(iSize), iSize, Icon.second);

    bOk &= Writer.Write("program/ORVShaderEditor_48.png", QSize(48, 48),
                        [](QPainter& P) { DrawProgramMark(P, QRectF(0, 0, 48, 48)); });
    bOk &= Writer.Write("program/SplashORVShaderEditor.png", QSize(560, 220),
                        [](QPainter& P) { DrawSplash(P, QSize(560, 220)); });

    struct STypeIcon
    {
        const char* pTab;     // 16 px tab icon name, or null
        const char* pNewFile; // 48 px new-file picture name
        const SDocKind* pKind;
        const char* pStage;
    };
    // The eleven rows give eleven new-file pictures and ten tab icons. A row with a null kind must
    // also have a null tab name, because the tab drawing dereferences the kind. Tab and picture
    // names are separate since they can differ, as in "dx_vs" and "newfile_hlsl_vs".
    const STypeIcon TypeIcons[] = {
        {nullptr, "newfile_plaintext", nullptr, ""},    {"gles_vs", "newfile_gles_vs", &kGLSLES, "VS"},
        {"gles_fs", "newfile_gles_fs", &kGLSLES, "FS"}, {"gles_fx", "newfile_gles_fx", &kGLSLES, "FX"},
        {"gl_vs", "newfile_gl_vs", &kGLSL, "VS"},       {"gl_fs", "newfile_gl_fs", &kGLSL, "FS"},
        {"gl_fx", "newfile_gl_fx", &kGLSL, "FX"},       {"dx_vs", "newfile_hlsl_vs", &kHLSL, "VS"},
        {"dx_ps", "newfile_hlsl_ps", &kHLSL, "PS"},     {"dx_gs", "newfile_hlsl_gs", &kHLSL, "GS"},
        {"dx_fx", "newfile_hlsl_fx", &kHLSL, "FX"},
    };
    for (const STypeIcon& Type : TypeIcons)
    {
        bOk &= Writer.Write(QString("doctypes/%1_48.png").arg(Type.pNewFile), QSize(48, 48),
                            [&](QPainter& P) { DrawNewFilePicture(P, Type.pKind, Type.pStage); });
        if (Type.pTab)
            bOk &= Writer.Write(QString("doctypes/%1_16.png").arg(Type.pTab), QSize(16, 16),
                                [&](QPainter& P) { DrawTabIcon(P, *Type.pKind, Type.pStage); });
    }
    // 1 means that at least one picture could not be written, distinct from the 2 returned for
    // wrong arguments.
    return bOk ? 0 : 1;
}
