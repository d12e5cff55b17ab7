#include "polygoncut.h"

#include <QRectF>

namespace {

qreal Coordinate(const QPointF& point, CutAxis axis)
{
    return axis == CutAxis::X ? point.x() : point.y();
}

} // namespace

QPolygonF CutPolygon(const QPolygonF& polygon, CutAxis axis, qreal bound, bool keepAbove)
{
    const auto inside = [&](const QPointF& point) {
        return keepAbove ? Coordinate(point, axis) >= bound : Coordinate(point, axis) <= bound;
    };
    const auto crossing = [&](const QPointF& from, const QPointF& to) {
        const qreal t = (bound - Coordinate(from, axis)) / (Coordinate(to, axis) - Coordinate(from, axis));
        const QPointF point = from + (to - from) * t;
        return axis == CutAxis::X ? QPointF(bound, point.y()) : QPointF(point.x(), bound);
    };
    QPolygonF cut;
    if (polygon.isEmpty())
        return cut;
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
    QPolygonF cut = CutPolygon(polygon, CutAxis::X, rect.left(), true);
    cut = CutPolygon(cut, CutAxis::X, rect.right(), false);
    cut = CutPolygon(cut, CutAxis::Y, rect.top(), true);
    return CutPolygon(cut, CutAxis::Y, rect.bottom(), false);
}
