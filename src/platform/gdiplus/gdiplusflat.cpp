#include "gdiplusflat.h"

#include "gdipluscallrecorder.h"
#include "pixelrowbands.h"
#include "strokeoutline.h"

#include <QColor>
#include <QList>
#include <QPaintEngine>
#include <QPainter>
#include <QPainterPath>
#include <QPolygonF>
#include <QtMath>

#include <algorithm>
#include <charconv>
#include <cmath>

class GpGraphics {
public:
    explicit GpGraphics(QPainter* painter)
        : painter(painter)
    {
    }
    QPainter* painter;
    SmoothingMode smoothing = SmoothingModeNone;
    CompositingMode compositing = CompositingModeSourceOver;
};

class GpPen {
public:
    GpPen(ARGB color, REAL width)
        : color(color)
        , width(width)
    {
    }
    ARGB color;
    REAL width;
    GpDashStyle dashStyle = DashStyleSolid;
    QList<qreal> customDashes;
};

class GpPath {
public:
    QPainterPath path;
    // Whether any element went in yet. The QPainterPath cannot tell: setting its fill rule
    // already gives it a first element, a move to the origin.
    bool figureStarted = false;
};

namespace {

class SolidFill final : public GpSolidFill {
public:
    explicit SolidFill(ARGB color)
        : color(color)
    {
    }
    ARGB color;
};

// Start-up state. Plain integers on purpose: they are ready before any dynamic initialiser
// runs and outlive every destructor, so start-up and shut-down may come from globals.
int sLiveStartups = 0;
ULONG_PTR sLastToken = 0;

// --- The call record -----------------------------------------------------------------------

struct Colour {
    ARGB value;
};
struct Points {
    const GpPoint* data;
    INT count;
};
struct Reals {
    const REAL* data;
    INT count;
};

QString Arg(INT value)
{
    return QString::number(value);
}

QString Arg(ULONG_PTR value)
{
    return QString::number(value);
}

QString Arg(REAL value)
{
    char text[32];
    const auto result = std::to_chars(text, text + sizeof text, value);
    return QString::fromLatin1(text, int(result.ptr - text));
}

QString Arg(const QString& text)
{
    return text;
}

QString Arg(Colour colour)
{
    return QStringLiteral("#%1").arg(colour.value, 8, 16, QLatin1Char('0'));
}

QString Arg(Points points)
{
    QStringList parts;
    for (INT i = 0; points.data && i < points.count; ++i)
        parts.append(QStringLiteral("(%1,%2)").arg(points.data[i].X).arg(points.data[i].Y));
    return QLatin1Char('[') + parts.join(QLatin1Char(' ')) + QLatin1Char(']');
}

QString Arg(Reals reals)
{
    QStringList parts;
    for (INT i = 0; reals.data && i < reals.count; ++i)
        parts.append(Arg(reals.data[i]));
    return QLatin1Char('[') + parts.join(QLatin1Char(' ')) + QLatin1Char(']');
}

QString Arg(SmoothingMode mode)
{
    switch (mode) {
    case SmoothingModeDefault: return QStringLiteral("SmoothingModeDefault");
    case SmoothingModeHighSpeed: return QStringLiteral("SmoothingModeHighSpeed");
    case SmoothingModeHighQuality: return QStringLiteral("SmoothingModeHighQuality");
    case SmoothingModeNone: return QStringLiteral("SmoothingModeNone");
    case SmoothingModeAntiAlias: return QStringLiteral("SmoothingModeAntiAlias");
    }
    return QString::number(int(mode));
}

QString Arg(CompositingMode mode)
{
    switch (mode) {
    case CompositingModeSourceOver: return QStringLiteral("CompositingModeSourceOver");
    case CompositingModeSourceCopy: return QStringLiteral("CompositingModeSourceCopy");
    }
    return QString::number(int(mode));
}

QString Arg(GpUnit unit)
{
    return unit == UnitWorld ? QStringLiteral("UnitWorld") : QString::number(int(unit));
}

QString Arg(GpDashStyle style)
{
    switch (style) {
    case DashStyleSolid: return QStringLiteral("DashStyleSolid");
    case DashStyleDash: return QStringLiteral("DashStyleDash");
    case DashStyleDot: return QStringLiteral("DashStyleDot");
    case DashStyleDashDot: return QStringLiteral("DashStyleDashDot");
    case DashStyleDashDotDot: return QStringLiteral("DashStyleDashDotDot");
    case DashStyleCustom: return QStringLiteral("DashStyleCustom");
    }
    return QString::number(int(style));
}

QString Arg(GpFillMode mode)
{
    switch (mode) {
    case FillModeAlternate: return QStringLiteral("FillModeAlternate");
    case FillModeWinding: return QStringLiteral("FillModeWinding");
    }
    return QString::number(int(mode));
}

// Formats only while someone listens, so drawing costs nothing extra otherwise.
template <typename... Args>
void Record(const char* function, const Args&... args)
{
    GdipCallRecorder* recorder = GdipCallRecorder::Active();
    if (!recorder)
        return;
    const QStringList parts{Arg(args)...};
    recorder->Append(QLatin1String(function) + QLatin1Char('(') + parts.join(QLatin1String(", ")) +
                     QLatin1Char(')'));
}

// --- Drawing on the painter ----------------------------------------------------------------

// Whether a shape's stroke outline may overlap itself.
enum class Outline { Simple, MayOverlap };

// Sets the painter up as GDI+ would see the device for one call and gives it back unchanged.
class DeviceScope {
public:
    explicit DeviceScope(const GpGraphics& graphics)
        : mPainter(graphics.painter)
    {
        mPainter->save();
        mPainter->resetTransform();
        // GDI+ puts pixel centres on integer coordinates, Qt half a pixel further on.
        mPainter->translate(0.5, 0.5);
        const bool smooth = graphics.smoothing == SmoothingModeHighQuality ||
                            graphics.smoothing == SmoothingModeAntiAlias;
        mPainter->setRenderHint(QPainter::Antialiasing, smooth);
        mPainter->setCompositionMode(graphics.compositing == CompositingModeSourceCopy
                                         ? QPainter::CompositionMode_Source
                                         : QPainter::CompositionMode_SourceOver);
    }
    ~DeviceScope() { mPainter->restore(); }
    DeviceScope(const DeviceScope&) = delete;
    DeviceScope& operator=(const DeviceScope&) = delete;

    // Strokes as GDI+ does: the area the pen sweeps, each pixel counted once. Qt's own
    // stroking counts twice where the outline overlaps itself (at inner corners and joins),
    // and its thinnest pen starts dashes half a pixel early and leaves corners part-covered.
    // An outline that cannot overlap itself is filled as it is, which is quicker.
    void Stroke(const QPainterPath& path, const GpPen& pen, Outline outline)
    {
        const QPen qpen = ToQPen(pen);
        if (outline == Outline::Simple) {
            mPainter->fillPath(QPainterPathStroker(qpen).createStroke(path), qpen.color());
            return;
        }
        for (const QPainterPath& part : StrokeArea(path, qpen, VisibleArea()))
            mPainter->fillPath(part, qpen.color());
    }
    void Fill(const QPainterPath& shape, const GpBrush& brush)
    {
        const QColor color = QColor::fromRgba(static_cast<const SolidFill&>(brush).color);
        // Only translucent colours blend; an opaque fill is copied on the calling thread.
        if (color.alpha() == 255 || mPainter->paintEngine()->type() != QPaintEngine::Raster) {
            mPainter->fillPath(shape, color);
            return;
        }
        for (const QPainterPath& band : InPixelRowBands(shape, mPainter->deviceTransform(), VisibleArea()))
            mPainter->fillPath(band, color);
    }

private:
    // The device's pixels in this call's coordinates, with a pixel to spare on every side.
    // Only a raster device (an image, a pixmap, a window's backing store) is known to end at
    // its size; any other may record what lies beyond.
    QRectF VisibleArea() const
    {
        const QPaintEngine* engine = mPainter->paintEngine();
        if (engine->type() != QPaintEngine::Raster)
            return QRectF(QPointF(-kFarAway, -kFarAway), QPointF(kFarAway, kFarAway));
        const QPaintDevice* device = engine->paintDevice();
        const QRectF pixels(-1, -1, device->width() + 2, device->height() + 2);
        return mPainter->deviceTransform().inverted().mapRect(pixels);
    }

    static constexpr qreal kFarAway = 1e9;

    static QPen ToQPen(const GpPen& pen)
    {
        QPen qpen(QColor::fromRgba(pen.color));
        // GDI+ draws its thinnest line one pixel wide.
        qpen.setWidthF(pen.width == 0 ? 1 : pen.width);
        // GDI+ pens end flat and join mitred unless told otherwise; Qt's square caps would
        // also lengthen every dash by one width.
        qpen.setCapStyle(Qt::FlatCap);
        qpen.setJoinStyle(Qt::MiterJoin);
        // GDI+ cuts a miter off beyond 10 pen widths from the inner to the outer corner;
        // Qt measures from the join point, half that length.
        qpen.setMiterLimit(5);
        switch (pen.dashStyle) {
        case DashStyleSolid: break;
        case DashStyleDash: qpen.setDashPattern({3, 1}); break;
        case DashStyleDot: qpen.setDashPattern({1, 1}); break;
        case DashStyleDashDot: qpen.setDashPattern({3, 1, 1, 1}); break;
        case DashStyleDashDotDot: qpen.setDashPattern({3, 1, 1, 1, 1, 1}); break;
        case DashStyleCustom: qpen.setDashPattern(pen.customDashes); break;
        }
        return qpen;
    }

    QPainter* mPainter;
};

QPolygonF ToPolygon(const GpPoint* points, INT count)
{
    QPolygonF polygon;
    polygon.reserve(count);
    for (INT i = 0; i < count; ++i)
        polygon.append(QPointF(points[i].X, points[i].Y));
    return polygon;
}

// The cardinal spline of GDI+ as cubic Bezier segments: the tangent at each point is the
// chord between its neighbours scaled by the tension, so tension 0 gives straight segments,
// added as lines: they draw the same, and stroking and filling them is quicker.
// An open curve repeats its end points as their own neighbours; a closed one wraps around.
void AddCardinalSegments(QPainterPath& path, const QPolygonF& p, qreal tension, bool closed)
{
    const int n = p.size();
    const int segments = closed ? n : n - 1;
    const auto at = [&](int i) {
        if (closed)
            return p[(i % n + n) % n];
        return p[qBound(0, i, n - 1)];
    };
    const qreal k = tension / 3;
    for (int i = 0; i < segments; ++i) {
        if (k == 0) {
            path.lineTo(at(i + 1));
            continue;
        }
        const QPointF p0 = at(i - 1), p1 = at(i), p2 = at(i + 1), p3 = at(i + 2);
        path.cubicTo(p1 + (p2 - p0) * k, p2 - (p3 - p1) * k, p2);
    }
}

// Joins the current figure at `start`: GDI+ links path elements of one figure with a line.
// The first element starts the figure there instead.
void ContinueFigureAt(GpPath& path, const QPointF& start)
{
    if (!path.figureStarted)
        path.path.moveTo(start);
    else if (path.path.currentPosition() != start)
        path.path.lineTo(start);
    path.figureStarted = true;
}

Qt::FillRule ToFillRule(GpFillMode mode)
{
    return mode == FillModeWinding ? Qt::WindingFill : Qt::OddEvenFill;
}

QPainterPath Line(qreal x1, qreal y1, qreal x2, qreal y2)
{
    QPainterPath line(QPointF(x1, y1));
    line.lineTo(x2, y2);
    return line;
}

QPainterPath Rectangle(qreal x, qreal y, qreal width, qreal height)
{
    QPainterPath rectangle;
    rectangle.addRect(QRectF(x, y, width, height));
    return rectangle;
}

// The stroke outline of an ellipse is two smooth rings, which stay apart while the pen reaches
// no further than the tightest bend's radius, min(a, b)^2 / max(a, b) for the half-axes.
Outline EllipseOutline(const GpPen* pen, qreal width, qreal height)
{
    if (!pen)
        return Outline::MayOverlap;
    const qreal a = qAbs(width) / 2, b = qAbs(height) / 2;
    const qreal tightestRadius = std::min(a, b) * std::min(a, b) / std::max(a, b);
    return std::max<qreal>(pen->width, 1) / 2 <= tightestRadius ? Outline::Simple : Outline::MayOverlap;
}

QPainterPath Ellipse(qreal x, qreal y, qreal width, qreal height)
{
    QPainterPath ellipse;
    ellipse.addEllipse(QRectF(x, y, width, height));
    return ellipse;
}

// GDI+ measures an arc's angles from the box's centre to the point on the ellipse; Qt takes
// them as the ellipse's parameter. The two agree in a square box only. The result stays in
// the same quarter turn as the angle, so sweeps keep their direction and their full turns.
qreal EllipseParameter(const QRectF& box, qreal angle)
{
    if (box.width() == box.height())
        return angle;
    const qreal radians = qDegreesToRadians(angle);
    const qreal parameter =
        qRadiansToDegrees(std::atan2(box.width() * std::sin(radians), box.height() * std::cos(radians)));
    return angle + std::remainder(parameter - angle, 360.0);
}

// Adds the arc to the figure, joined to where it ended. Qt counts angles counter-clockwise.
void AddArc(GpPath& path, const QRectF& box, qreal startAngle, qreal sweepAngle)
{
    const qreal start = EllipseParameter(box, startAngle);
    const qreal end = EllipseParameter(box, startAngle + sweepAngle);
    QPainterPath startPoint;
    startPoint.arcMoveTo(box, -start);
    ContinueFigureAt(path, startPoint.currentPosition());
    path.path.arcTo(box, -start, -(end - start));
}

QPainterPath Polyline(const GpPoint* points, INT count)
{
    QPainterPath lines;
    lines.addPolygon(ToPolygon(points, count));
    return lines;
}

QPainterPath Polygon(const GpPoint* points, INT count, GpFillMode fillMode)
{
    QPainterPath polygon = Polyline(points, count);
    polygon.closeSubpath();
    polygon.setFillRule(ToFillRule(fillMode));
    return polygon;
}

QPainterPath ClosedCurve(const GpPoint* points, INT count, REAL tension, GpFillMode fillMode)
{
    const QPolygonF polygon = ToPolygon(points, count);
    QPainterPath curve(polygon.first());
    AddCardinalSegments(curve, polygon, tension, true);
    curve.closeSubpath();
    curve.setFillRule(ToFillRule(fillMode));
    return curve;
}

bool ValidPoints(const GpPoint* points, INT count, INT minimum)
{
    return points && count >= minimum;
}

bool ValidGraphics(const GpGraphics* graphics)
{
    return graphics && graphics->painter && graphics->painter->isActive();
}

GpStatus StrokeShape(GpGraphics* graphics, const GpPen* pen, const QPainterPath& shape,
                     Outline outline = Outline::MayOverlap)
{
    if (!ValidGraphics(graphics) || !pen)
        return InvalidParameter;
    DeviceScope device(*graphics);
    device.Stroke(shape, *pen, outline);
    return Ok;
}

GpStatus FillShape(GpGraphics* graphics, const GpBrush* brush, const QPainterPath& shape)
{
    if (!ValidGraphics(graphics) || !brush)
        return InvalidParameter;
    DeviceScope device(*graphics);
    device.Fill(shape, *brush);
    return Ok;
}

template <typename Object>
GpStatus Delete(const char* function, Object* object)
{
    Record(function);
    if (!object)
        return InvalidParameter;
    delete object;
    return Ok;
}

} // namespace

// --- Start-up and shut-down ----------------------------------------------------------------

GpStatus GdiplusStartup(ULONG_PTR* token, const GdiplusStartupInput* input, GdiplusStartupOutput* output)
{
    Record("GdiplusStartup", input ? Arg(INT(input->GdiplusVersion)) : QStringLiteral("null"));
    if (!token || !input)
        return InvalidParameter;
    if (input->GdiplusVersion != 1)
        return UnsupportedGdiplusVersion;
    if (output) {
        output->NotificationHook = nullptr;
        output->NotificationUnhook = nullptr;
    }
    ++sLiveStartups;
    *token = ++sLastToken;
    return Ok;
}

void GdiplusShutdown(ULONG_PTR token)
{
    Record("GdiplusShutdown", token);
    // A token that was never handed out shuts nothing down.
    if (token == 0 || token > sLastToken || sLiveStartups == 0)
        return;
    --sLiveStartups;
}

// --- Graphics ------------------------------------------------------------------------------

GpStatus GdipCreateFromHDC(HDC hdc, GpGraphics** graphics)
{
    Record("GdipCreateFromHDC");
    if (!graphics)
        return InvalidParameter;
    *graphics = nullptr;
    if (sLiveStartups == 0)
        return GdiplusNotInitialized;
    if (!hdc || !hdc->isActive())
        return InvalidParameter;
    *graphics = new GpGraphics(hdc);
    return Ok;
}

GpStatus GdipDeleteGraphics(GpGraphics* graphics)
{
    return Delete("GdipDeleteGraphics", graphics);
}

GpStatus GdipSetSmoothingMode(GpGraphics* graphics, SmoothingMode mode)
{
    Record("GdipSetSmoothingMode", mode);
    if (!graphics)
        return InvalidParameter;
    graphics->smoothing = mode;
    return Ok;
}

GpStatus GdipSetCompositingMode(GpGraphics* graphics, CompositingMode mode)
{
    Record("GdipSetCompositingMode", mode);
    if (!graphics)
        return InvalidParameter;
    graphics->compositing = mode;
    return Ok;
}

// --- Pens and brushes ----------------------------------------------------------------------

GpStatus GdipCreatePen1(ARGB color, REAL width, GpUnit unit, GpPen** pen)
{
    Record("GdipCreatePen1", Colour{color}, width, unit);
    if (!pen)
        return InvalidParameter;
    *pen = nullptr;
    if (unit != UnitWorld || !(width >= 0))
        return InvalidParameter;
    *pen = new GpPen(color, width);
    return Ok;
}

GpStatus GdipDeletePen(GpPen* pen)
{
    return Delete("GdipDeletePen", pen);
}

GpStatus GdipSetPenDashStyle(GpPen* pen, GpDashStyle style)
{
    Record("GdipSetPenDashStyle", style);
    if (!pen)
        return InvalidParameter;
    pen->dashStyle = style;
    return Ok;
}

GpStatus GdipSetPenDashArray(GpPen* pen, const REAL* dashes, INT count)
{
    Record("GdipSetPenDashArray", Reals{dashes, count}, count);
    // Dashes and gaps come in pairs, each longer than nothing.
    if (!pen || !dashes || count <= 0 || count % 2 != 0)
        return InvalidParameter;
    QList<qreal> pattern;
    for (INT i = 0; i < count; ++i) {
        if (!(dashes[i] > 0))
            return InvalidParameter;
        pattern.append(dashes[i]);
    }
    pen->customDashes = pattern;
    pen->dashStyle = DashStyleCustom;
    return Ok;
}

GpStatus GdipCreateSolidFill(ARGB color, GpSolidFill** brush)
{
    Record("GdipCreateSolidFill", Colour{color});
    if (!brush)
        return InvalidParameter;
    *brush = new SolidFill(color);
    return Ok;
}

GpStatus GdipDeleteBrush(GpBrush* brush)
{
    return Delete("GdipDeleteBrush", static_cast<SolidFill*>(brush));
}

// --- Paths ---------------------------------------------------------------------------------

GpStatus GdipCreatePath(GpFillMode fillMode, GpPath** path)
{
    Record("GdipCreatePath", fillMode);
    if (!path)
        return InvalidParameter;
    *path = new GpPath;
    (*path)->path.setFillRule(ToFillRule(fillMode));
    return Ok;
}

GpStatus GdipDeletePath(GpPath* path)
{
    return Delete("GdipDeletePath", path);
}

GpStatus GdipAddPathLineI(GpPath* path, INT x1, INT y1, INT x2, INT y2)
{
    Record("GdipAddPathLineI", x1, y1, x2, y2);
    if (!path)
        return InvalidParameter;
    ContinueFigureAt(*path, QPointF(x1, y1));
    path->path.lineTo(x2, y2);
    return Ok;
}

GpStatus GdipAddPathArcI(GpPath* path, INT x, INT y, INT width, INT height, REAL startAngle, REAL sweepAngle)
{
    Record("GdipAddPathArcI", x, y, width, height, startAngle, sweepAngle);
    if (!path || width <= 0 || height <= 0)
        return InvalidParameter;
    AddArc(*path, QRectF(x, y, width, height), startAngle, sweepAngle);
    return Ok;
}

GpStatus GdipAddPathCurve2I(GpPath* path, const GpPoint* points, INT count, REAL tension)
{
    Record("GdipAddPathCurve2I", Points{points, count}, count, tension);
    if (!path || !ValidPoints(points, count, 2))
        return InvalidParameter;
    const QPolygonF polygon = ToPolygon(points, count);
    ContinueFigureAt(*path, polygon.first());
    AddCardinalSegments(path->path, polygon, tension, false);
    return Ok;
}

GpStatus GdipDrawPath(GpGraphics* graphics, GpPen* pen, GpPath* path)
{
    Record("GdipDrawPath");
    if (!path)
        return InvalidParameter;
    return StrokeShape(graphics, pen, path->path);
}

GpStatus GdipFillPath(GpGraphics* graphics, GpBrush* brush, GpPath* path)
{
    Record("GdipFillPath");
    if (!path)
        return InvalidParameter;
    return FillShape(graphics, brush, path->path);
}

// --- Outlines ------------------------------------------------------------------------------

GpStatus GdipDrawLine(GpGraphics* graphics, GpPen* pen, REAL x1, REAL y1, REAL x2, REAL y2)
{
    Record("GdipDrawLine", x1, y1, x2, y2);
    return StrokeShape(graphics, pen, Line(x1, y1, x2, y2));
}

GpStatus GdipDrawLineI(GpGraphics* graphics, GpPen* pen, INT x1, INT y1, INT x2, INT y2)
{
    Record("GdipDrawLineI", x1, y1, x2, y2);
    return StrokeShape(graphics, pen, Line(x1, y1, x2, y2));
}

GpStatus GdipDrawLinesI(GpGraphics* graphics, GpPen* pen, const GpPoint* points, INT count)
{
    Record("GdipDrawLinesI", Points{points, count}, count);
    if (!ValidPoints(points, count, 2))
        return InvalidParameter;
    return StrokeShape(graphics, pen, Polyline(points, count));
}

GpStatus GdipDrawRectangleI(GpGraphics* graphics, GpPen* pen, INT x, INT y, INT width, INT height)
{
    Record("GdipDrawRectangleI", x, y, width, height);
    return StrokeShape(graphics, pen, Rectangle(x, y, width, height));
}

GpStatus GdipDrawArcI(GpGraphics* graphics, GpPen* pen, INT x, INT y, INT width, INT height, REAL startAngle,
                      REAL sweepAngle)
{
    Record("GdipDrawArcI", x, y, width, height, startAngle, sweepAngle);
    if (width <= 0 || height <= 0)
        return InvalidParameter;
    GpPath arc;
    AddArc(arc, QRectF(x, y, width, height), startAngle, sweepAngle);
    // A part of the ellipse's ring is as simple as the whole ring; more than a turn overlaps.
    const Outline outline = qAbs(sweepAngle) < 360 ? EllipseOutline(pen, width, height) : Outline::MayOverlap;
    return StrokeShape(graphics, pen, arc.path, outline);
}

GpStatus GdipDrawEllipse(GpGraphics* graphics, GpPen* pen, REAL x, REAL y, REAL width, REAL height)
{
    Record("GdipDrawEllipse", x, y, width, height);
    return StrokeShape(graphics, pen, Ellipse(x, y, width, height), EllipseOutline(pen, width, height));
}

GpStatus GdipDrawEllipseI(GpGraphics* graphics, GpPen* pen, INT x, INT y, INT width, INT height)
{
    Record("GdipDrawEllipseI", x, y, width, height);
    return StrokeShape(graphics, pen, Ellipse(x, y, width, height), EllipseOutline(pen, width, height));
}

GpStatus GdipDrawClosedCurve2I(GpGraphics* graphics, GpPen* pen, const GpPoint* points, INT count, REAL tension)
{
    Record("GdipDrawClosedCurve2I", Points{points, count}, count, tension);
    if (!ValidPoints(points, count, 2))
        return InvalidParameter;
    return StrokeShape(graphics, pen, ClosedCurve(points, count, tension, FillModeAlternate));
}

// --- Fills ---------------------------------------------------------------------------------

GpStatus GdipFillRectangleI(GpGraphics* graphics, GpBrush* brush, INT x, INT y, INT width, INT height)
{
    Record("GdipFillRectangleI", x, y, width, height);
    return FillShape(graphics, brush, Rectangle(x, y, width, height));
}

GpStatus GdipFillEllipse(GpGraphics* graphics, GpBrush* brush, REAL x, REAL y, REAL width, REAL height)
{
    Record("GdipFillEllipse", x, y, width, height);
    return FillShape(graphics, brush, Ellipse(x, y, width, height));
}

GpStatus GdipFillEllipseI(GpGraphics* graphics, GpBrush* brush, INT x, INT y, INT width, INT height)
{
    Record("GdipFillEllipseI", x, y, width, height);
    return FillShape(graphics, brush, Ellipse(x, y, width, height));
}

GpStatus GdipFillPolygonI(GpGraphics* graphics, GpBrush* brush, const GpPoint* points, INT count,
                          GpFillMode fillMode)
{
    Record("GdipFillPolygonI", Points{points, count}, count, fillMode);
    if (!ValidPoints(points, count, 2))
        return InvalidParameter;
    return FillShape(graphics, brush, Polygon(points, count, fillMode));
}

GpStatus GdipFillClosedCurve2I(GpGraphics* graphics, GpBrush* brush, const GpPoint* points, INT count,
                               REAL tension, GpFillMode fillMode)
{
    Record("GdipFillClosedCurve2I", Points{points, count}, count, tension, fillMode);
    if (!ValidPoints(points, count, 2))
        return InvalidParameter;
    return FillShape(graphics, brush, ClosedCurve(points, count, tension, fillMode));
}
