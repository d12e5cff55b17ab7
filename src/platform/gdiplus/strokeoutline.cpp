#include "strokeoutline.h"

#include "polygoncut.h"

#include <QLineF>
#include <QList>
#include <QPainterPath>
#include <QPen>
#include <QPolygonF>
#include <QRectF>

#include <algorithm>
#include <cmath>
#include <numeric>
#include <optional>
#include <vector>

namespace {

// --- Merging the stroker's outline ---------------------------------------------------------

// Merging (QPainterPath::simplified) costs about a microsecond per edge and more than that
// for long outlines, so the outline is merged in strips across its longer side, each on its
// own. The strips do not overlap, so together they cover exactly what the whole merged
// outline covers, and a pixel cut by a strip border sums the parts on both sides. Outlines
// far larger than any screen get wider strips, so that the work stays bounded.
constexpr qreal kStripWidth = 16;
constexpr qreal kMostStrips = 256;

QPainterPath MergedOutline(const QPainterPath& outline, const QRectF& visible)
{
    QPainterPath merged;
    const QRectF bounds = outline.controlPointRect() & visible;
    if (bounds.isEmpty())
        return merged;
    QList<QPolygonF> polygons;
    QList<QRectF> polygonBounds;
    for (const QPolygonF& polygon : FlattenedFigures(outline)) {
        const QPolygonF cut = CutPolygonToRect(polygon, bounds);
        if (cut.size() >= 3) {
            polygons.append(cut);
            polygonBounds.append(cut.boundingRect());
        }
    }

    const CutAxis across = bounds.width() >= bounds.height() ? CutAxis::X : CutAxis::Y;
    const qreal first = across == CutAxis::X ? bounds.left() : bounds.top();
    const qreal last = across == CutAxis::X ? bounds.right() : bounds.bottom();
    const qreal stripWidth = std::max(kStripWidth, (last - first) / kMostStrips);
    for (qreal from = first; from < last; from += stripWidth) {
        const qreal to = std::min(from + stripWidth, last);
        QPainterPath strip;
        strip.setFillRule(outline.fillRule());
        for (qsizetype i = 0; i < polygons.size(); ++i) {
            const QRectF& box = polygonBounds[i];
            const qreal low = across == CutAxis::X ? box.left() : box.top();
            const qreal high = across == CutAxis::X ? box.right() : box.bottom();
            if (high < from || low > to)
                continue;
            const QPolygonF cut = CutPolygon(CutPolygon(polygons[i], across, from, true), across, to, false);
            if (cut.size() >= 3) {
                strip.addPolygon(cut);
                strip.closeSubpath();
            }
        }
        const QPainterPath piece = strip.simplified();
        merged.setFillRule(piece.fillRule());
        merged.addPath(piece);
    }
    return merged;
}

// --- Solid polylines, piece by piece -------------------------------------------------------

// A solid polyline's stroke is the union of one four-sided piece per segment: the band of the
// pen's width along the segment, cut at each end by the line from the inner to the outer
// corner of the join there (or straight across at a flat end). Neighbouring pieces share
// that line and nothing else, so filling them all at once covers each point once, at a
// fraction of the cost of merging. This holds while every piece is a proper quadrilateral,
// no miter is cut off by the limit and no two pieces further apart overlap; otherwise the
// caller merges. A curve is flattened first (merging flattens the outline as well), finely
// enough that its joins stay within a hair of the curve's own offset.

struct Corners {
    QPointF left;
    QPointF right;
};

QPointF UnitDirection(const QPointF& from, const QPointF& to)
{
    const QPointF d = to - from;
    return d / std::hypot(d.x(), d.y());
}

// Left of the direction of travel, in y-down coordinates: the direction turned by -90 degrees.
QPointF LeftNormal(const QPointF& direction)
{
    return QPointF(direction.y(), -direction.x());
}

// The join of the segments along `in` and `out` at `at`: the miter's outer and inner corners.
// Empty when the miter is longer than the limit or the path turns straight back.
std::optional<Corners> Join(const QPointF& at, const QPointF& in, const QPointF& out, qreal halfWidth,
                            qreal miterLimit)
{
    const QPointF bisector = LeftNormal(in) + LeftNormal(out);
    const qreal length = std::hypot(bisector.x(), bisector.y());
    // cos(half the turn) = length / 2; the miter reaches halfWidth / cos(half the turn).
    if (length < 1e-9)
        return std::nullopt;
    const qreal reach = 2 * halfWidth / length;
    // Within a hair of the limit the stroker's own choice is not certain: leave it to merging.
    if (reach > miterLimit * 2 * halfWidth * 0.999)
        return std::nullopt;
    const QPointF offset = bisector / length * reach;
    return Corners{at + offset, at - offset};
}

Corners FlatEnd(const QPointF& at, const QPointF& direction, qreal halfWidth)
{
    const QPointF offset = LeftNormal(direction) * halfWidth;
    return Corners{at + offset, at - offset};
}

// The points of a path made of one figure, its curves flattened, without repeated points, or
// nothing when the path holds several figures.
std::optional<QPolygonF> PolylineOf(const QPainterPath& path)
{
    const QList<QPolygonF> figures = FlattenedFigures(path);
    if (figures.size() > 1)
        return std::nullopt;
    QPolygonF points;
    for (const QPolygonF& figure : figures) {
        for (const QPointF& point : figure) {
            if (points.isEmpty() || points.last() != point)
                points.append(point);
        }
    }
    return points;
}

// Whether two convex polygons overlap by more than a shared border, by their separating axes.
bool ConvexOverlap(const QPolygonF& a, const QPolygonF& b)
{
    constexpr qreal kTouching = 1e-6;
    for (const QPolygonF* polygon : {&a, &b}) {
        for (int i = 0; i < polygon->size(); ++i) {
            const QPointF edge = polygon->at((i + 1) % polygon->size()) - polygon->at(i);
            const QPointF axis(-edge.y(), edge.x());
            const auto project = [&](const QPolygonF& p) {
                qreal low = INFINITY, high = -INFINITY;
                for (const QPointF& point : p) {
                    const qreal value = point.x() * axis.x() + point.y() * axis.y();
                    low = std::min(low, value);
                    high = std::max(high, value);
                }
                return std::pair(low, high);
            };
            const auto [aLow, aHigh] = project(a);
            const auto [bLow, bHigh] = project(b);
            const qreal scale = std::hypot(axis.x(), axis.y());
            if (aHigh <= bLow + kTouching * scale || bHigh <= aLow + kTouching * scale)
                return false;
        }
    }
    return true;
}

// Whether any two pieces that are not neighbours along the path overlap.
bool DistantPiecesOverlap(const std::vector<QPolygonF>& pieces, bool closed)
{
    const size_t count = pieces.size();
    std::vector<QRectF> bounds;
    bounds.reserve(count);
    for (const QPolygonF& piece : pieces)
        bounds.push_back(piece.boundingRect());
    std::vector<size_t> byLeft(count);
    std::iota(byLeft.begin(), byLeft.end(), 0);
    std::sort(byLeft.begin(), byLeft.end(), [&](size_t a, size_t b) { return bounds[a].left() < bounds[b].left(); });
    const auto neighbours = [&](size_t a, size_t b) {
        const size_t gap = a > b ? a - b : b - a;
        return gap <= 1 || (closed && gap == count - 1);
    };
    for (size_t i = 0; i < count; ++i) {
        const size_t a = byLeft[i];
        for (size_t j = i + 1; j < count && bounds[byLeft[j]].left() <= bounds[a].right(); ++j) {
            const size_t b = byLeft[j];
            if (!neighbours(a, b) && bounds[a].intersects(bounds[b]) && ConvexOverlap(pieces[a], pieces[b]))
                return true;
        }
    }
    return false;
}

std::optional<QPainterPath> PolylineArea(const QPolygonF& points, qreal width, qreal miterLimit,
                                         const QRectF& visible)
{
    QPainterPath area;
    // A closed figure comes back to its first point, and the stroker joins it there too.
    const bool closed = points.size() > 2 && points.first() == points.last();
    const int segments = int(points.size()) - 1;
    if (segments < 1)
        return area;
    const qreal halfWidth = width / 2;

    // The corners at each point: a flat end at the two ends of an open figure, a join elsewhere.
    std::vector<Corners> corners(size_t(segments) + 1);
    for (int i = 0; i <= segments; ++i) {
        const bool first = i == 0, last = i == segments;
        if (!closed && (first || last)) {
            const QPointF direction =
                first ? UnitDirection(points[0], points[1]) : UnitDirection(points[i - 1], points[i]);
            corners[size_t(i)] = FlatEnd(points[i], direction, halfWidth);
            continue;
        }
        const QPointF& before = first || last ? points[segments - 1] : points[i - 1];
        const QPointF& after = first || last ? points[1] : points[i + 1];
        const auto join =
            Join(points[i], UnitDirection(before, points[i]), UnitDirection(points[i], after), halfWidth, miterLimit);
        if (!join)
            return std::nullopt;
        corners[size_t(i)] = *join;
    }

    std::vector<QPolygonF> pieces;
    pieces.reserve(size_t(segments));
    for (int i = 0; i < segments; ++i) {
        const QPointF direction = UnitDirection(points[i], points[i + 1]);
        const Corners& start = corners[size_t(i)];
        const Corners& end = corners[size_t(i) + 1];
        // Each side must run forwards, or the piece folds over itself.
        if (QPointF::dotProduct(end.left - start.left, direction) < 0 ||
            QPointF::dotProduct(end.right - start.right, direction) < 0)
            return std::nullopt;
        pieces.push_back(QPolygonF{start.left, end.left, end.right, start.right});
    }
    if (DistantPiecesOverlap(pieces, closed))
        return std::nullopt;

    // All pieces wind the same way (left side forwards, right side back), as a shared border
    // must be crossed in opposite directions by its two pieces for their parts to add up.
    area.setFillRule(Qt::WindingFill);
    for (const QPolygonF& piece : pieces) {
        if (piece.boundingRect().intersects(visible)) {
            area.addPolygon(piece);
            area.closeSubpath();
        }
    }
    return area;
}

// --- Straight lines, dash by dash ----------------------------------------------------------

// Beyond this many repetitions of its pattern in sight, a dashed line is drawn solid: the
// dashes would be far finer than a pixel, and counting them could take without end.
constexpr qreal kMostPatternRepetitions = 10000;

// The time of a fill grows faster than the number of dashes in it, so a dashed line is
// filled a few dashes at a time, split only at gaps no pixel can bridge (a pixel is at most
// one unit wide and reaches at most 1.42 units across).
constexpr int kDashesPerFill = 16;
constexpr qreal kGapNoPixelBridges = 1.5;

void AddBand(QPainterPath& area, const QPointF& from, const QPointF& direction, const QPointF& halfWidth,
             qreal start, qreal end)
{
    const QPointF a = from + direction * start, b = from + direction * end;
    area.addPolygon(QPolygonF{a + halfWidth, b + halfWidth, b - halfWidth, a - halfWidth});
    area.closeSubpath();
}

QPainterPath EmptyArea()
{
    QPainterPath area;
    area.setFillRule(Qt::WindingFill);
    return area;
}

// A straight line's stroke is one band per dash, and dashes never overlap: only the dashes
// in sight are made, whatever the length of the line.
QList<QPainterPath> LineArea(const QPointF& from, const QPointF& to, const QPen& pen, const QRectF& visible)
{
    QList<QPainterPath> parts;
    const qreal length = QLineF(from, to).length();
    if (length == 0)
        return parts;
    const QPointF direction = (to - from) / length;
    const qreal width = pen.widthF();
    const QPointF halfWidth = LeftNormal(direction) * (width / 2);

    // The stretch [first, last] of the line whose band can reach into `visible`.
    const QRectF reach = visible.adjusted(-width, -width, width, width);
    qreal first = 0, last = length;
    const auto clip = [&](qreal position, qreal speed, qreal low, qreal high) {
        if (speed == 0)
            return position >= low && position <= high;
        qreal enter = (low - position) / speed, leave = (high - position) / speed;
        if (enter > leave)
            std::swap(enter, leave);
        first = std::max(first, enter);
        last = std::min(last, leave);
        return first <= last;
    };
    if (!clip(from.x(), direction.x(), reach.left(), reach.right()) ||
        !clip(from.y(), direction.y(), reach.top(), reach.bottom()))
        return parts;

    parts.append(EmptyArea());
    const QList<qreal> pattern = pen.style() == Qt::SolidLine ? QList<qreal>() : pen.dashPattern();
    const qreal period = std::accumulate(pattern.begin(), pattern.end(), qreal(0)) * width;
    if (pattern.isEmpty() || !(period > 0) || (last - first) / period > kMostPatternRepetitions) {
        AddBand(parts.last(), from, direction, halfWidth, 0, length);
        return parts;
    }
    // Whole repetitions before the stretch in sight are passed over.
    int dashesInPart = 0;
    for (qreal repetition = std::floor(first / period); repetition * period < last; ++repetition) {
        qreal position = repetition * period;
        for (qsizetype i = 0; i < pattern.size(); ++i) {
            const qreal next = position + pattern[i] * width;
            const bool dash = i % 2 == 0;
            if (dash && next > 0 && position < length) {
                AddBand(parts.last(), from, direction, halfWidth, std::max<qreal>(position, 0), std::min(next, length));
                ++dashesInPart;
            } else if (!dash && dashesInPart >= kDashesPerFill && next - position >= kGapNoPixelBridges) {
                parts.append(EmptyArea());
                dashesInPart = 0;
            }
            position = next;
        }
    }
    return parts;
}

} // namespace

QList<QPainterPath> StrokeArea(const QPainterPath& path, const QPen& pen, const QRectF& visible)
{
    const bool sharpAndFlat = pen.joinStyle() == Qt::MiterJoin && pen.capStyle() == Qt::FlatCap;
    if (const auto points = PolylineOf(path); points && sharpAndFlat) {
        if (points->size() == 2)
            return LineArea(points->first(), points->last(), pen, visible);
        if (pen.style() == Qt::SolidLine) {
            if (auto area = PolylineArea(*points, pen.widthF(), pen.miterLimit(), visible))
                return {*area};
        }
    }
    return {MergedOutline(QPainterPathStroker(pen).createStroke(path), visible)};
}
