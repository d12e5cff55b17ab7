#pragma once

#include <QList>
#include <QPolygonF>

class QPainterPath;
class QRectF;

// The figures of a path as polygons, curves flattened to within a sixteenth of a unit.
QList<QPolygonF> FlattenedFigures(const QPainterPath& path);

// Cuts a closed polygon at an axis-parallel line (one Sutherland-Hodgman step) and keeps the
// side at or above `bound` (`keepAbove`) or at or below it, closing the polygon along the
// line. On the kept side the cut polygon winds around every point as often as the whole one
// did, so a shape made of several polygons keeps its fill under either fill rule.
enum class CutAxis { X, Y };
QPolygonF CutPolygon(const QPolygonF& polygon, CutAxis axis, qreal bound, bool keepAbove);

// The polygon cut to the part inside the rectangle (edges included).
QPolygonF CutPolygonToRect(const QPolygonF& polygon, const QRectF& rect);
