/*
 * Splits a filled polygonal shape into horizontal bands, each a whole number of device pixel rows
 * high. The shape's figures are first cut to the visible part of its bounds. Each band's top and
 * bottom rows are then mapped back into shape coordinates, and every figure is cut to lie between
 * them.
 */
#include "pixelrowbands.h"

#include "polygoncut.h"

#include <QPainterPath>
#include <QRectF>
#include <QTransform>

#include <cmath>

namespace {

// Few enough rows that a band's spans are blended on the calling thread.
constexpr int kRowsPerBand = 16;

bool HasCurves(const QPainterPath& shape)
{
    for (int i = 0; i < shape.elementCount(); ++i) {
        if (shape.elementAt(i).isCurveTo())
            return true;
    }
    return false;
}

} // namespace

QList<QPainterPath> InPixelRowBands(const QPainterPath& shape, const QTransform& toDevice, const QRectF& visible)
{
    const QList<QPainterPath> whole{shape};
    // Only scaling and translation keep device rows horizontal in shape coordinates, and a
    // non-positive m22 would flip or collapse the order of rows.
    if (toDevice.type() > QTransform::TxScale || toDevice.m22() <= 0 || HasCurves(shape))
        return whole;
    const QRectF bounds = shape.controlPointRect() & visible;
    const qreal firstRow = std::floor(toDevice.map(bounds.topLeft()).y());
    const qreal lastRow = std::ceil(toDevice.map(bounds.bottomLeft()).y());
    // The negated comparison also keeps the shape whole when a row is NaN, and a span of exactly
    // 16 rows stays whole as well.
    if (bounds.isEmpty() || !(lastRow - firstRow > kRowsPerBand))
        return whole;

    QList<QPolygonF> polygons;
    for (const QPolygonF& polygon : shape.toSubpathPolygons()) {
        const QPolygonF cut = CutPolygonToRect(polygon, bounds);
        if (cut.size() >= 3)
            polygons.append(cut);
    }
    const QTransform toShape = toDevice.inverted();
    QList<QPainterPath> bands;
    // For rows 10 to 50, bands start at 10, 26 and 42; the last one reaches past the shape and
    // ends where the shape does.
    for (qreal row = firstRow; row < lastRow; row += kRowsPerBand) {
        // With no rotation, a device row maps to one shape y whatever its x, so an x of 0 serves.
        const qreal top = toShape.map(QPointF(0, row)).y();
        const qreal bottom = toShape.map(QPointF(0, row + kRowsPerBand)).y();
        QPainterPath band;
        band.setFillRule(shape.fillRule());
        for (const QPolygonF& polygon : polygons) {
            const QPolygonF cut =
                CutPolygon(CutPolygon(polygon, CutAxis::Y, top, true), CutAxis::Y, bottom, false);
            if (cut.size() >= 3) {
                band.addPolygon(cut);
                band.closeSubpath();
            }
        }
        // A band the shape does not reach is dropped rather than returned empty.
        if (!band.isEmpty())
            bands.append(band);
    }
    return bands;
}
