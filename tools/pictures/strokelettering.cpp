/*
 * Turns text into centre-line paths of capital letters, each built on a 4 by 6 grid, set left to
 * right with a fixed gap and then scaled to the height asked for. Make holds every glyph; Path and
 * Width both walk the text through it, so the width reported matches where the strokes are placed.
 * An unknown character takes width -kGap, cancelling its own gap, so it takes no room.
 */
#include "strokelettering.h"

#include <QTransform>

namespace {

constexpr double kGridHeight = 6;
// In grid units; at height 34 a gap is 8.5 pixels.
constexpr double kGap = 1.5;

struct Letter {
    double width = 0;
    QPainterPath path;
};

// The list must hold at least one point: the first is dereferenced unchecked.
QPainterPath Polyline(std::initializer_list<QPointF> points)
{
    QPainterPath path;
    auto it = points.begin();
    path.moveTo(*it);
    for (++it; it != points.end(); ++it)
        path.lineTo(*it);
    return path;
}

// A stem with a bowl from (stemX, top) to (stemX, top + bowlHeight) on its right, reaching
// x = right; the shared shape of B, P and R.
void AddBowl(QPainterPath& path, double top, double bowlHeight, double right)
{
    // From 90 degrees the -180 sweep runs clockwise through the right side, so the bowl bulges to
    // x = right; for B's upper bowl, r = 1.5 and the straight part ends at 2.2.
    const double r = bowlHeight / 2;
    path.moveTo(0, top);
    path.lineTo(right - r, top);
    path.arcTo(QRectF(right - 2 * r, top, 2 * r, bowlHeight), 90, -180);
    path.lineTo(0, top + bowlHeight);
}

Letter Make(QChar c)
{
    Letter l;
    l.width = 4;
    switch (c.unicode()) {
    case 'B':
        l.path = Polyline({{0, 0}, {0, 6}});
        // The upper bowl reaches 3.7, short of the lower one's 4.
        AddBowl(l.path, 0, 3, 3.7);
        AddBowl(l.path, 3, 3, 4);
        break;
    case 'D':
        l.path.moveTo(0, 0);
        l.path.lineTo(1, 0);
        // A circle of radius 3 centred at (1, 3), swept clockwise from (1, 0) to (1, 6), reaching
        // x = 4.
        l.path.arcTo(QRectF(-2, 0, 6, 6), 90, -180);
        l.path.lineTo(0, 6);
        // Closing draws the stem back up to (0, 0).
        l.path.closeSubpath();
        break;
    case 'E':
        l.path = Polyline({{4, 0}, {0, 0}, {0, 6}, {4, 6}});
        l.path.addPath(Polyline({{0, 3}, {3.2, 3}}));
        break;
    case 'I':
        l.width = 2;
        l.path = Polyline({{1, 0}, {1, 6}});
        l.path.addPath(Polyline({{0, 0}, {2, 0}}));
        l.path.addPath(Polyline({{0, 6}, {2, 6}}));
        break;
    case 'L':
        l.path = Polyline({{0, 0}, {0, 6}, {4, 6}});
        break;
    case 'O':
        l.path.addEllipse(QRectF(0, 0, 4, 6));
        break;
    case 'P':
        l.path = Polyline({{0, 0}, {0, 6}});
        AddBowl(l.path, 0, 3.4, 4);
        break;
    case 'R':
        l.path = Polyline({{0, 0}, {0, 6}});
        AddBowl(l.path, 0, 3.4, 4);
        // The leg leaves the bowl's bottom at x = 2 for the corner (4, 6).
        l.path.addPath(Polyline({{2, 3.4}, {4, 6}}));
        break;
    case 'S':
        // The upper ellipse runs from 20 to 270 degrees, ending at (2, 3), the lower one's top,
        // where the second arc turns clockwise down and round to 200 degrees.
        l.path.arcMoveTo(QRectF(0, 0, 4, 3), 20);
        l.path.arcTo(QRectF(0, 0, 4, 3), 20, 250);
        l.path.arcTo(QRectF(0, 3, 4, 3), 90, -250);
        break;
    case 'T':
        l.path = Polyline({{0, 0}, {4, 0}});
        l.path.addPath(Polyline({{2, 0}, {2, 6}}));
        break;
    case 'Y':
        l.path = Polyline({{0, 0}, {2, 3}, {4, 0}});
        l.path.addPath(Polyline({{2, 3}, {2, 6}}));
        break;
    case '-':
        l.width = 3;
        l.path = Polyline({{0.3, 3.4}, {2.7, 3.4}});
        break;
    case ' ':
        l.width = 2.5;
        break;
    default:
        l.width = -kGap; // left out, together with its gap
        break;
    }
    return l;
}

} // namespace

namespace StrokeLettering {

QPainterPath Path(const QString& text, double height)
{
    QPainterPath result;
    double x = 0;
    for (QChar c : text) {
        const Letter letter = Make(c);
        result.addPath(letter.path.translated(x, 0));
        // For "Y-" the hyphen starts at 5.5 and x ends at 10.
        x += letter.width + kGap;
    }
    const double scale = height / kGridHeight;
    // Only the path is scaled, so the pen weight the caller strokes with stays as given.
    return QTransform::fromScale(scale, scale).map(result);
}

double Width(const QString& text, double height)
{
    // Starting at -kGap drops the gap after the last letter; qMax turns empty or unknown-only text
    // into 0.
    double x = -kGap;
    for (QChar c : text)
        x += Make(c).width + kGap;
    return qMax(0.0, x) * height / kGridHeight;
}

} // namespace StrokeLettering
