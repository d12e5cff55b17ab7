/*
 * Clips polygons for the strip and band splitting. Figures are flattened, then cut one
 * axis-parallel line at a time, and four such cuts make a rectangle clip.
 */
#include "polygoncut.h"

#include <QPainterPath>
#include <QRectF>
#include <QTransform>

namespace {

// Qt flattens a curve to within half a unit; in a path eight times the size that is a sixteenth.
constexpr qreal kFlatteningScale = 8;

qreal Coordinate(const QPointF& point, CutAxis axis)
{
    return axis == CutAxis::X ? point.x() : point.y();
}

} // namespace

QList<QPolygonF> FlattenedFigures(const QPainterPath& path)
{
    // Flattening the eightfold enlarged path and shrinking the result back tightens Qt's half-unit
    // tolerance to a sixteenth of a unit.
    QList<QPolygonF> figures = path.toSubpathPolygons(QTransform::fromScale(kFlatteningScale, kFlatteningScale));
    const QTransform back = QTransform::fromScale(1 / kFlatteningScale, 1 / kFlatteningScale);
    for (QPolygonF& figure : figures)
        figure = back.map(figure);
    return figures;
}

QPolygonF CutPolygon(const QPolygonF& polygon, CutAxis axis, qreal bound, bool keepAbove)
{
    const auto inside = [&](const QPointF& point) {
        return keepAbove ? Coordinate(point, axis) >= bound : Coordinate(point, axis) <= bound;
    };
    const auto crossing = [&](const QPointF& from, const QPointF& to) {
        // This is reached only when exactly one endpoint is inside, so the two coordinates differ
        // and the division is finite.
        const qreal t = (bound - Coordinate(from, axis)) / (Coordinate(to, axis) - Coordinate(from, axis));
        const QPointF point = from + (to - from) * t;
        // The cut coordinate is set to bound exactly, so neighbouring bands cut at the same line
        // share an edge with no rounding gap.
        return axis == CutAxis::X ? QPointF(bound, point.y()) : QPointF(point.x(), bound);
    };
    QPolygonF cut;
    if (polygon.isEmpty())
        return cut;
    // Starting from the last point makes the closing edge the first one walked. Cutting the square
    // (0,0),(4,0),(4,4),(0,4) at x 2, keeping above, gives (2,0),(4,0),(4,4),(2,4).
    QPointF previous = polygon.last();
    for (const QPointF& point : polygon) {
        if (inside(point)) {
            if (!inside(previous))
                cut.append(crossing(previous, point));
            cut.append(point);
        } else if (inside(previous)) {
            cut.append(crossing(previous, point));
        }
        previous = point;
    }
    return cut;
}

QPolygonF CutPolygonToRect(const QPolygonF& polygon, const QRectF& rect)
{
    // Each cut returns a closed polygon, so the four cuts can be chained.
    QPolygonF cut = CutPolygon(polygon, CutAxis::X, rect.left(), true);
    cut = CutPolygon(cut, CutAxis::X, rect.right(), false);
    cut = CutPolygon(cut, CutAxis::Y, rect.top(), true);
    return CutPolygon(cut, CutAxis::Y, rect.bottom(), false);
}
