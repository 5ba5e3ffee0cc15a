/*
 * Paints the program's pictures from code: small drawing functions for pages, keys, locks, folders
 * and the like are combined into tree images, toolbar glyphs and the view mode picture. A request
 * goes through Square or Render, which sets up a transparent pixmap and a scaled painter and then
 * runs one drawing function on it, so shapes are placed in grid units whatever the pixel size.
 * Later shapes cover earlier ones, so the order of calls is part of each picture. The helpers may
 * leave their pen and brush set on the shared painter, so a new one must set what it needs. Only
 * the program icon comes from image files.
 */
#include "gui/art/artwork.h"

#include <QFont>
#include <QLinearGradient>
#include <QPainter>
#include <QPainterPath>
#include <QRadialGradient>
#include <cmath>
#include <functional>

#include "gui/tree/tree_presentation.h"
#include "version.h"

namespace tarnwick::art {
namespace {

// Every picture is drawn on a 32 x 32 grid and scaled to the size asked for.
using TDraw = std::function<void(QPainter&)>;

QPixmap Render(int width, int height, double gridWidth, double gridHeight, const TDraw& draw) {
    QPixmap pixmap(width, height);
    // A new QPixmap has undefined contents; without this the pixels around the shapes could be
    // anything.
    pixmap.fill(Qt::transparent);
    QPainter p(&pixmap);
    p.setRenderHint(QPainter::Antialiasing);
    p.setRenderHint(QPainter::TextAntialiasing);
    p.scale(width / gridWidth, height / gridHeight);
    draw(p);
    return pixmap;
}

QPixmap Square(int size, const TDraw& draw) {
    return Render(size, size, 32, 32, draw);
}

const QColor kOutline(70, 70, 80);

// The outline cuts off the top right corner, and the folded piece is painted over the cut. The
// fold is 0.32 of the width in both directions: a page 20 wide has a fold of 6.4, so the height
// must be larger than that.
void Page(QPainter& p, const QRectF& r, const QColor& paper = QColor(255, 255, 255)) {
    const double fold = r.width() * 0.32;
    QPainterPath path;
    path.moveTo(r.left(), r.top());
    path.lineTo(r.right() - fold, r.top());
    path.lineTo(r.right(), r.top() + fold);
    path.lineTo(r.right(), r.bottom());
    path.lineTo(r.left(), r.bottom());
    path.closeSubpath();
    QLinearGradient g(r.topLeft(), r.bottomRight());
    g.setColorAt(0, paper);
    g.setColorAt(1, paper.darker(112));
    p.setPen(QPen(QColor(110, 110, 120), 1.2));
    p.setBrush(g);
    p.drawPath(path);
    // Left open on purpose of its two strokes: the fill closes the triangle by itself, and its
    // diagonal already has a line from the page's outline.
    QPainterPath corner;
    corner.moveTo(r.right() - fold, r.top());
    corner.lineTo(r.right() - fold, r.top() + fold);
    corner.lineTo(r.right(), r.top() + fold);
    p.setBrush(QColor(215, 215, 222));
    p.drawPath(corner);
}

// Dividing by count + 1 leaves the same gap above the first line and below the last. The
// clipboard's 16 high area with 3 lines has a step of 4, so they lie at y 15, 19 and 23. Callers
// give an area narrower or lower than the page to keep the lines clear of the fold, and it must be
// more than 6 wide because 3 is taken off each side.
void PageLines(QPainter& p, const QRectF& r, int count) {
    p.setPen(QPen(QColor(150, 160, 185), 1.2));
    const double step = r.height() / (count + 1);
    for (int i = 1; i <= count; ++i)
        p.drawLine(QPointF(r.left() + 3, r.top() + i * step), QPointF(r.right() - 3, r.top() + i * step));
}

// The head's centre is the origin and the shaft runs right to x = 19 before scaling, so a key at x
// 8.5 with scale 0.95 and no rotation ends at about 26.6. Qt turns clockwise for positive angles,
// so a negative one lifts the shaft's end.
void Key(QPainter& p, const QPointF& head, double scale, double angleDegrees) {
    p.save();
    p.translate(head);
    p.rotate(angleDegrees);
    p.scale(scale, scale);
    QLinearGradient gold(-5, -5, 5, 5);
    gold.setColorAt(0, QColor(255, 226, 110));
    gold.setColorAt(1, QColor(200, 140, 20));
    p.setPen(QPen(QColor(120, 80, 10), 1.2));
    p.setBrush(gold);
    QPainterPath shape;
    shape.addEllipse(QPointF(0, 0), 5.5, 5.5);
    shape.addRect(QRectF(4, -1.8, 15, 3.6));
    shape.addRect(QRectF(14, 1.5, 2.6, 4));
    shape.addRect(QRectF(9.5, 1.5, 2.6, 3));
    // Merges the head, shaft and teeth into one outline. Under the path's odd-even fill their
    // overlaps would otherwise be left empty, and the inner edges would be stroked.
    shape = shape.simplified();
    // Added after the merge so that it stays a separate ring inside the head; the odd-even fill
    // then makes it a hole through which the background shows.
    shape.addEllipse(QPointF(-1.2, 0), 1.9, 1.9);
    p.drawPath(shape);
    p.restore();
}

// The rectangle is the body alone; the shackle rises above it by 0.75 of w, about 0.47 of the
// body's width, and callers must leave that room. It is drawn first so that the body covers its
// lower ends.
void Padlock(QPainter& p, const QRectF& body) {
    p.setPen(QPen(QColor(90, 90, 100), body.width() * 0.14, Qt::SolidLine, Qt::RoundCap));
    p.setBrush(Qt::NoBrush);
    const double w = body.width() * 0.62;
    QRectF shackle(body.center().x() - w / 2, body.top() - w * 0.75, w, w * 1.4);
    // Angles are in sixteenths of a degree, so this is the upper half of the ellipse. It ends at
    // the ellipse's middle, 0.05 of w above the body, and the two short lines below bridge that
    // gap.
    p.drawArc(shackle, 0, 180 * 16);
    p.drawLine(QPointF(shackle.left(), shackle.center().y()), QPointF(shackle.left(), body.top()));
    p.drawLine(QPointF(shackle.right(), shackle.center().y()), QPointF(shackle.right(), body.top()));
    QLinearGradient gold(body.topLeft(), body.bottomRight());
    gold.setColorAt(0, QColor(255, 220, 100));
    gold.setColorAt(1, QColor(205, 140, 25));
    p.setPen(QPen(QColor(120, 80, 10), 1.1));
    p.setBrush(gold);
    p.drawRoundedRect(body, 2, 2);
    p.setBrush(QColor(90, 60, 10));
    p.setPen(Qt::NoPen);
    p.drawEllipse(QPointF(body.center().x(), body.center().y() - body.height() * 0.08), body.width() * 0.1,
                  body.width() * 0.1);
    p.drawRect(QRectF(body.center().x() - body.width() * 0.05, body.center().y(), body.width() * 0.1,
                      body.height() * 0.25));
}

// The back with its tab is common to both forms. A closed folder gets a front from 30% of the
// height down, leaving the tab and a strip of the back in view; an open one gets a sheet of paper
// and a slanted flap.
void Folder(QPainter& p, const QRectF& r, bool open) {
    const QColor back(222, 168, 50), front(250, 206, 90), edge(150, 105, 20);
    p.setPen(QPen(edge, 1.2));
    QPainterPath tab;
    tab.moveTo(r.left(), r.top() + r.height() * 0.18);
    tab.lineTo(r.left() + r.width() * 0.08, r.top());
    tab.lineTo(r.left() + r.width() * 0.38, r.top());
    tab.lineTo(r.left() + r.width() * 0.46, r.top() + r.height() * 0.14);
    tab.lineTo(r.right(), r.top() + r.height() * 0.14);
    tab.lineTo(r.right(), r.bottom());
    tab.lineTo(r.left(), r.bottom());
    tab.closeSubpath();
    p.setBrush(back);
    p.drawPath(tab);
    if (open) {
        // The paper reaches from 8% to 58% of the height and the flap painted next starts at 36%,
        // so only the paper's upper part stays visible.
        p.setBrush(QColor(255, 255, 255));
        p.drawRect(QRectF(r.left() + r.width() * 0.12, r.top() + r.height() * 0.08, r.width() * 0.7,
                          r.height() * 0.5));
        QPainterPath flap;
        flap.moveTo(r.left() + r.width() * 0.18, r.top() + r.height() * 0.36);
        // The flap sticks out 8% of the width beyond the right edge. An open folder at x 2 and 26
        // wide therefore reaches about x 30, still within the 32 grid.
        flap.lineTo(r.right() + r.width() * 0.08, r.top() + r.height() * 0.36);
        flap.lineTo(r.right() - r.width() * 0.1, r.bottom());
        flap.lineTo(r.left(), r.bottom());
        flap.closeSubpath();
        QLinearGradient g(r.topLeft(), r.bottomLeft());
        g.setColorAt(0, front.lighter(108));
        g.setColorAt(1, front);
        p.setBrush(g);
        p.drawPath(flap);
    } else {
        QLinearGradient g(r.topLeft(), r.bottomLeft());
        g.setColorAt(0, front.lighter(110));
        g.setColorAt(1, front.darker(104));
        p.setBrush(g);
        p.drawRect(QRectF(r.left(), r.top() + r.height() * 0.3, r.width(), r.height() * 0.7));
    }
}

// The gradient's centre is shifted up and left to give a highlight there. Its radius of 1.3 does
// not reach the far lower right edge, about 1.53 radii away, so the rim there keeps the darkest
// colour.
void Ball(QPainter& p, const QPointF& c, double radius, const QColor& colour) {
    QRadialGradient g(c - QPointF(radius * 0.35, radius * 0.4), radius * 1.3);
    g.setColorAt(0, colour.lighter(190));
    g.setColorAt(0.5, colour);
    g.setColorAt(1, colour.darker(170));
    p.setPen(QPen(colour.darker(220), 1));
    p.setBrush(g);
    p.drawEllipse(c, radius, radius);
}

void Cross(QPainter& p, const QRectF& r) {
    p.setPen(QPen(QColor(120, 0, 0), r.width() * 0.3, Qt::SolidLine, Qt::RoundCap));
    p.drawLine(r.topLeft(), r.bottomRight());
    p.drawLine(r.topRight(), r.bottomLeft());
    p.setPen(QPen(QColor(230, 40, 30), r.width() * 0.2, Qt::SolidLine, Qt::RoundCap));
    p.drawLine(r.topLeft(), r.bottomRight());
    p.drawLine(r.topRight(), r.bottomLeft());
}

// The head lies to the left of its tip, so at angle 0 it points right, at 90 down. The painter is
// saved because the move and rotation would otherwise apply to whatever is drawn next.
void ArrowHead(QPainter& p, const QPointF& tip, double angleDegrees, double size, const QColor& colour) {
    p.save();
    p.translate(tip);
    p.rotate(angleDegrees);
    QPainterPath head;
    head.moveTo(0, 0);
    head.lineTo(-size, -size * 0.7);
    head.lineTo(-size, size * 0.7);
    head.closeSubpath();
    p.setPen(Qt::NoPen);
    p.setBrush(colour);
    p.drawPath(head);
    p.restore();
}

// Two arcs of 130 degrees with gaps of 50 between them, each with a head at its end.
void CircleArrows(QPainter& p, const QPointF& c, double radius) {
    const QColor green(40, 160, 60);
    QRectF box(c.x() - radius, c.y() - radius, 2 * radius, 2 * radius);
    p.setPen(QPen(green, radius * 0.32, Qt::SolidLine, Qt::FlatCap));
    p.setBrush(Qt::NoBrush);
    p.drawArc(box, 30 * 16, 130 * 16);
    p.drawArc(box, 210 * 16, 130 * 16);
    // These are the ends of the arcs, 30 + 130 and 210 + 130, and must change with them. drawArc
    // counts counterclockwise while y grows downwards, hence the minus before the sine; the head
    // angles, by contrast, are clockwise and half a turn apart.
    const double a1 = 160 * M_PI / 180, a2 = 340 * M_PI / 180;
    ArrowHead(p, c + QPointF(radius * std::cos(a1), -radius * std::sin(a1)), 100, radius * 0.55, green);
    ArrowHead(p, c + QPointF(radius * std::cos(a2), -radius * std::sin(a2)), 280, radius * 0.55, green);
}

void Spark(QPainter& p, const QPointF& c, double radius) {
    QPainterPath star;
    for (int i = 0; i < 8; ++i) {
        // Starts at the top and goes clockwise in steps of 45 degrees, with even points on the
        // full radius and odd ones at 0.38 of it: eight corners make a star of four rays. For
        // radius 7 the first point is 7 above the centre and the second 2.66 from it.
        const double a = i * M_PI / 4 - M_PI / 2;
        const double r = (i % 2 == 0) ? radius : radius * 0.38;
        const QPointF point = c + QPointF(r * std::cos(a), r * std::sin(a));
        if (i == 0)
            star.moveTo(point);
        else
            star.lineTo(point);
    }
    star.closeSubpath();
    p.setPen(QPen(QColor(190, 120, 0), 0.9));
    p.setBrush(QColor(255, 225, 40));
    p.drawPath(star);
}

// The outline starts at the arrow's tip, so the point given is where the arrow points, not its
// middle; the shape extends 11 to the right and 16 down, times scale.
void Pointer(QPainter& p, const QPointF& tip, double scale) {
    QPainterPath arrow;
    arrow.moveTo(0, 0);
    arrow.lineTo(0, 14);
    arrow.lineTo(3.5, 10.5);
    arrow.lineTo(6, 16);
    arrow.lineTo(8.5, 15);
    arrow.lineTo(6, 9.5);
    arrow.lineTo(11, 9.5);
    arrow.closeSubpath();
    p.save();
    p.translate(tip);
    p.scale(scale, scale);
    p.setPen(QPen(Qt::black, 1));
    p.setBrush(Qt::white);
    p.drawPath(arrow);
    p.restore();
}

// Fills the 32 grid at fixed places. The clip comes last because it overlaps the top edge of the
// board.
void Clipboard(QPainter& p) {
    p.setPen(QPen(QColor(100, 60, 20), 1.2));
    QLinearGradient wood(4, 4, 28, 30);
    wood.setColorAt(0, QColor(205, 150, 90));
    wood.setColorAt(1, QColor(150, 95, 45));
    p.setBrush(wood);
    p.drawRoundedRect(QRectF(5, 5, 22, 25), 2, 2);
    Page(p, QRectF(8, 9, 16, 18));
    PageLines(p, QRectF(8, 11, 14, 16), 3);
    p.setPen(QPen(QColor(80, 80, 90), 1.2));
    p.setBrush(QColor(180, 185, 195));
    p.drawRoundedRect(QRectF(11, 2.5, 10, 5), 1.5, 1.5);
}

void Scissors(QPainter& p) {
    p.setPen(QPen(QColor(90, 95, 110), 2.4, Qt::SolidLine, Qt::RoundCap));
    p.drawLine(QPointF(11, 4), QPointF(20, 21));
    p.drawLine(QPointF(21, 4), QPointF(12, 21));
    p.setPen(QPen(QColor(200, 30, 30), 2.2));
    p.setBrush(Qt::NoBrush);
    p.drawEllipse(QPointF(9.5, 24.5), 4.2, 4.2);
    p.drawEllipse(QPointF(22.5, 24.5), 4.2, 4.2);
    p.setPen(Qt::NoPen);
    p.setBrush(QColor(60, 60, 70));
    // The rivet hides the crossing of the blades, which lies at x 16, y 13.4; moving a blade means
    // moving this too.
    p.drawEllipse(QPointF(16, 14), 1.3, 1.3);
}

void Floppy(QPainter& p, const QRectF& r) {
    p.setPen(QPen(QColor(20, 40, 90), 1.2));
    QLinearGradient blue(r.topLeft(), r.bottomRight());
    blue.setColorAt(0, QColor(90, 130, 210));
    blue.setColorAt(1, QColor(40, 70, 150));
    p.setBrush(blue);
    QPainterPath body;
    body.moveTo(r.topLeft());
    body.lineTo(r.right() - r.width() * 0.15, r.top());
    body.lineTo(r.right(), r.top() + r.height() * 0.15);
    body.lineTo(r.bottomRight());
    body.lineTo(r.bottomLeft());
    body.closeSubpath();
    p.drawPath(body);
    p.setBrush(QColor(225, 228, 235));
    p.drawRect(QRectF(r.left() + r.width() * 0.22, r.top(), r.width() * 0.52, r.height() * 0.34));
    p.setBrush(QColor(40, 70, 150));
    p.drawRect(
        QRectF(r.left() + r.width() * 0.56, r.top() + r.height() * 0.05, r.width() * 0.1, r.height() * 0.22));
    p.setBrush(QColor(255, 255, 255));
    p.drawRect(
        QRectF(r.left() + r.width() * 0.15, r.top() + r.height() * 0.5, r.width() * 0.7, r.height() * 0.5));
    // The same rectangle as the white label just drawn; keep the two equal. On a disk 24 high the
    // label is 12 high, so the two lines are 4 apart.
    PageLines(
        p, QRectF(r.left() + r.width() * 0.15, r.top() + r.height() * 0.5, r.width() * 0.7, r.height() * 0.5),
        2);
}

// Lies along the x axis from the tip at the origin and is then turned 45 degrees counterclockwise,
// so it rises to the right. A length of 18 reaches about 12.7 in each direction.
void Pencil(QPainter& p, const QPointF& tip, double length) {
    p.save();
    p.translate(tip);
    p.rotate(-45);
    const double w = length * 0.22;
    p.setPen(QPen(QColor(90, 60, 20), 1));
    p.setBrush(QColor(250, 210, 160));
    QPainterPath cone;
    cone.moveTo(0, 0);
    cone.lineTo(w * 1.3, -w / 2);
    cone.lineTo(w * 1.3, w / 2);
    cone.closeSubpath();
    p.drawPath(cone);
    p.setBrush(QColor(250, 190, 30));
    // The cone takes 1.3 w and the eraser w, so the shaft gets the remaining length - 2.3 w. For
    // length 18, w is 3.96 and the parts are about 5.1, 8.9 and 4.0 long.
    p.drawRect(QRectF(w * 1.3, -w / 2, length - w * 2.3, w));
    p.setBrush(QColor(230, 110, 130));
    p.drawRect(QRectF(length - w, -w / 2, w, w));
    p.setPen(Qt::NoPen);
    p.setBrush(QColor(40, 40, 40));
    p.drawEllipse(QPointF(w * 0.2, 0), w * 0.22, w * 0.22);
    p.restore();
}

void Clock(QPainter& p, const QPointF& c, double radius) {
    QRadialGradient face(c, radius);
    face.setColorAt(0, Qt::white);
    face.setColorAt(1, QColor(215, 225, 240));
    p.setPen(QPen(QColor(40, 70, 140), radius * 0.18));
    p.setBrush(face);
    p.drawEllipse(c, radius, radius);
    p.setPen(QPen(QColor(40, 40, 50), radius * 0.14, Qt::SolidLine, Qt::RoundCap));
    // The long hand points to twelve and the short one a little below three, so the clock shows
    // nearly four.
    p.drawLine(c, c + QPointF(0, -radius * 0.65));
    p.drawLine(c, c + QPointF(radius * 0.45, radius * 0.2));
}

// Picks the drawing for one tree image on the 32 grid. An index without a case draws nothing and
// gives a fully transparent picture, not an error, so a new image needs its case here.
void DrawTreeImage(QPainter& p, int index) {
    switch (index) {
        case tiCopy:
            Page(p, QRectF(4, 3, 15, 19));
            PageLines(p, QRectF(4, 6, 12, 16), 3);
            Page(p, QRectF(12, 10, 15, 19));
            PageLines(p, QRectF(12, 13, 12, 16), 3);
            break;
        case tiPaste:
            Clipboard(p);
            break;
        case tiNewPage:
            Page(p, QRectF(6, 6, 18, 23));
            PageLines(p, QRectF(6, 10, 14, 19), 3);
            Spark(p, QPointF(24, 8), 7);
            break;
        case tiDelete:
            Cross(p, QRectF(7, 7, 18, 18));
            break;
        case tiBaseKey:
            Ball(p, QPointF(16, 16), 14, QColor(40, 90, 200));
            Key(p, QPointF(8.5, 16), 0.95, 0);
            break;
        case tiRefresh:
            CircleArrows(p, QPointF(16, 16), 10);
            break;
        case tiPointerPages:
            Page(p, QRectF(3, 3, 14, 17));
            Page(p, QRectF(8, 7, 14, 17));
            Pointer(p, QPointF(15, 13), 1.0);
            break;
        case tiBlankPage:
            Page(p, QRectF(6, 3, 20, 26));
            break;
        case tiPageKey:
            Page(p, QRectF(5, 2, 20, 27));
            PageLines(p, QRectF(5, 5, 16, 12), 2);
            Key(p, QPointF(11, 20), 0.78, -30);
            break;
        case tiFolderClosed:
            Folder(p, QRectF(2, 6, 28, 21), false);
            break;
        case tiFolderOpen:
            Folder(p, QRectF(2, 6, 26, 21), true);
            break;
        case tiBaseLock:
            Ball(p, QPointF(16, 16), 13, QColor(40, 90, 200));
            // The body sits below the ball's middle to make room for the shackle: its w is 7.44,
            // so the lock spans about y 8.4 to 24, centred near 16.
            Padlock(p, QRectF(10, 14, 12, 10));
            break;
        case tiScissors:
            Scissors(p);
            break;
        default:
            break;
    }
}

// Draws a sample field in one of two forms: an edit box with a caret after the text, or a grey row
// with a gold block before it.
void FieldBox(QPainter& p, const QRectF& r, bool editBox, const QString& text) {
    p.setPen(QPen(editBox ? QColor(90, 100, 120) : QColor(160, 165, 175), 1));
    p.setBrush(editBox ? QColor(255, 255, 255) : QColor(236, 238, 244));
    p.drawRect(r);
    if (!editBox) {
        p.setPen(QPen(QColor(255, 255, 255), 1));
        p.drawLine(QPointF(r.left() + r.width() * 0.45, r.top()),
                   QPointF(r.left() + r.width() * 0.45, r.bottom()));
    }
    QFont font("DejaVu Sans");
    // In grid units, since the painter's scale applies to text as well.
    font.setPixelSize(9);
    p.setFont(font);
    p.setPen(QColor(20, 20, 30));
    // The row's text starts 3 beyond 30% of the width, leaving that part to the gold block, which
    // is drawn last.
    const QRectF textRect = editBox ? r.adjusted(3, 0, -2, 0) : r.adjusted(r.width() * 0.3 + 3, 0, -2, 0);
    p.drawText(textRect, Qt::AlignVCenter | Qt::AlignLeft, text);
    if (editBox) {
        p.setPen(QPen(QColor(20, 20, 30), 1));
        // Measured with the same font as the text, so the caret stays 1 unit behind its end
        // whichever text is shown.
        const double x = textRect.left() + QFontMetricsF(font).horizontalAdvance(text) + 1;
        p.drawLine(QPointF(x, r.top() + 3), QPointF(x, r.bottom() - 3));
    } else {
        p.setPen(Qt::NoPen);
        p.setBrush(QColor(200, 150, 40));
        p.drawRect(QRectF(r.left() + 3, r.top() + 3, r.width() * 0.3 - 6, r.height() - 6));
    }
}

}  // namespace

QPixmap TreeImage(int index, int size) {
    return Square(size, [index](QPainter& p) { DrawTreeImage(p, index); });
}

// Shows a row above an edit box. Mode 1 masks both, mode 3 shows both in clear, and any other
// value masks the row and leaves the edit box clear.
QPixmap ViewModePicture(int mode) {
    const QString masked = QStringLiteral("*****");
    const QString clear = QStringLiteral("word");
    return Render(48, 32, 48, 32, [&](QPainter& p) {
        // One grid unit is one pixel here, so the thin straight lines stay sharp without
        // smoothing. The text has its own hint, which stays on.
        p.setRenderHint(QPainter::Antialiasing, false);
        FieldBox(p, QRectF(1.5, 1.5, 45, 13), false, mode == 3 ? clear : masked);
        FieldBox(p, QRectF(1.5, 17.5, 45, 13), true, mode == 1 ? masked : clear);
    });
}

namespace {

// The toolbar's and the catalogue's glyphs: a base and its file.
TDraw BaseGlyph(TGlyph glyph) {
    // The functions returned capture nothing, so they can be kept and run more than once. For a
    // glyph that is not handled here nullptr makes an empty TDraw, which tells Glyph to ask
    // RecordGlyph.
    switch (glyph) {
        case TGlyph::OpenBase:
            return [](QPainter& p) {
                Folder(p, QRectF(2, 6, 26, 21), true);
                Key(p, QPointF(20, 22), 0.62, -35);
            };
        case TGlyph::SaveBase:
            return [](QPainter& p) {
                Floppy(p, QRectF(4, 4, 24, 24));
                Padlock(p, QRectF(19, 20, 10, 8));
            };
        case TGlyph::CloseBase:
            return [](QPainter& p) {
                Folder(p, QRectF(2, 6, 26, 21), false);
                Padlock(p, QRectF(17, 18, 12, 10));
            };
        case TGlyph::MasterPassword:
            return [](QPainter& p) { Key(p, QPointF(9, 16), 1.05, -20); };
        case TGlyph::Backup:
            return [](QPainter& p) {
                Page(p, QRectF(3, 3, 16, 21));
                Page(p, QRectF(9, 8, 16, 21));
                CircleArrows(p, QPointF(22, 22), 7);
            };
        case TGlyph::CreateBase:
            return [](QPainter& p) {
                Ball(p, QPointF(15, 17), 12, QColor(40, 90, 200));
                Padlock(p, QRectF(10, 15, 10, 8));
                Spark(p, QPointF(25, 7), 7);
            };
        case TGlyph::RenameBase:
            return [](QPainter& p) {
                Ball(p, QPointF(13, 15), 11, QColor(40, 90, 200));
                Padlock(p, QRectF(8, 13, 10, 8));
                Pencil(p, QPointF(15, 29), 18);
            };
        default:
            return nullptr;
    }
}

// The side bar's glyphs: folders and records.
TDraw RecordGlyph(TGlyph glyph) {
    // Like BaseGlyph, gives an empty TDraw for a glyph it does not handle.
    switch (glyph) {
        case TGlyph::NewFolder:
            return [](QPainter& p) {
                Folder(p, QRectF(2, 8, 25, 20), false);
                Spark(p, QPointF(25, 8), 7);
            };
        case TGlyph::NewRecord:
            return [](QPainter& p) {
                Page(p, QRectF(4, 4, 19, 25));
                Key(p, QPointF(10, 20), 0.7, -30);
                Spark(p, QPointF(25, 8), 7);
            };
        case TGlyph::EditRecord:
            return [](QPainter& p) {
                Page(p, QRectF(4, 2, 19, 25));
                PageLines(p, QRectF(4, 5, 15, 20), 4);
                Pencil(p, QPointF(13, 30), 19);
            };
        case TGlyph::ChangePassword:
            return [](QPainter& p) {
                Key(p, QPointF(7, 12), 0.8, 0);
                CircleArrows(p, QPointF(21, 22), 7.5);
            };
        case TGlyph::History:
            return [](QPainter& p) {
                Page(p, QRectF(3, 2, 18, 24));
                PageLines(p, QRectF(3, 5, 14, 20), 4);
                Clock(p, QPointF(21, 21), 8.5);
            };
        case TGlyph::Delete:
            return [](QPainter& p) { Cross(p, QRectF(7, 7, 18, 18)); };
        default:
            return nullptr;
    }
}

}  // namespace

// Asks the two tables in turn. A new TGlyph value needs a case in one of them: Render calls the
// function without testing it, and calling an empty std::function throws std::bad_function_call.
QIcon Glyph(TGlyph glyph, int size) {
    TDraw draw = BaseGlyph(glyph);
    if (!draw) draw = RecordGlyph(glyph);
    QIcon icon;
    icon.addPixmap(Square(size, draw));
    // Drawn anew at twice the size, so that QIcon has a sharp picture for high resolution screens
    // instead of enlarging the small one.
    icon.addPixmap(Square(size * 2, draw));
    return icon;
}

QIcon ProgramIcon() {
    // The installed icon's own files (data/icons), built into the program.
    QIcon icon;
    // Each size needs its own folder in the built-in resources. One arg call replaces both %1
    // marks, so 16 leads to the folder 16x16.
    for (int size : {16, 22, 24, 32, 48, 64, 128, 256})
        icon.addFile(QString(":/icons/%1x%1/" + QString(kApplicationId) + ".png").arg(size));
    return icon;
}

}  // namespace tarnwick::art
