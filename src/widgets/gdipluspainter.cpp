/*
 * Draws antialiased lines, rectangles, rounded rectangles, ellipses, cardinal splines and filled
 * areas through GDI+ for the widgets that hold a KXGdiPlusPainter. Each drawing method builds its
 * own temporary GDI+ graphics, pen, brush and path objects from the Qt arguments, draws once, and
 * releases them all on return, so no GDI+ drawing state carries over between calls. Colours become
 * packed ARGB with a separately given alpha. GDI+ itself is started by the first KXGdiPlusPainter
 * and shut down when the last one is destroyed, through a count shared by all instances.
 */
#include "gdipluspainter.h"

#include <QBrush>
#include <QColor>
#include <QPen>
#include <QPoint>
#include <QRect>

#include <vector>

// The startup token and live-instance count, shared by every painter, so GDI+ is started and shut
// down once per span of live instances.
ULONG_PTR KXGdiPlusPainter::sToken = 0;
int KXGdiPlusPainter::sInstanceCount = 0;

// As long as this global lives, the count cannot fall to zero when other painters are destroyed,
// so GDI+ is not restarted each time one is made again.
KXGdiPlusPainter gGdiPlusHelper;

namespace {

// Packs alpha into the top byte and red, green and blue below it; for example alpha 100 with (250,
// 157, 51) gives 0x64FA9D33.
ARGB ToArgb(const QColor& color, int alpha)
{
    // Each channel is masked to eight bits, so an alpha of 300 becomes 44 rather than spilling
    // into the next byte.
    return ARGB(alpha & 0xff) << 24 | ARGB(color.red() & 0xff) << 16 | ARGB(color.green() & 0xff) << 8 |
           ARGB(color.blue() & 0xff);
}

// One GDI+ object of an operation, released when the operation returns.
template <typename Handle, auto Release>
class Owned {
public:
    // Release runs on whatever handle the derived constructor stored.
    ~Owned() { Release(mHandle); }
    Owned(const Owned&) = delete;
    Owned& operator=(const Owned&) = delete;
    // Lets an object be passed straight to the GDI+ calls that take the raw handle.
    operator Handle*() const { return mHandle; }

protected:
    // Only the derived wrappers construct one, each filling mHandle with its own create call.
    Owned() = default;
    Handle* mHandle = nullptr;
};

// Made first in every operation, so released last.
class Graphics : public Owned<GpGraphics, GdipDeleteGraphics> {
public:
    explicit Graphics(QPainter* painter)
    {
        GdipCreateFromHDC(painter, &mHandle);
        // High-quality smoothing antialiases every edge, and source-over blending lets a partial
        // alpha mix with what is already drawn.
        GdipSetSmoothingMode(mHandle, SmoothingModeHighQuality);
        GdipSetCompositingMode(mHandle, CompositingModeSourceOver);
    }
};

class Pen : public Owned<GpPen, GdipDeletePen> {
public:
    // Opaque in the pen's colour, its integer width taken as unsigned, dashed as its style says.
    explicit Pen(const QPen& pen)
        : Pen(pen.color(), uint32(pen.width()))
    {
        KXGdiPlusPainter::ApplyPenStyle(pen, mHandle);
    }
    // Always opaque, with the width measured in world units.
    Pen(const QColor& color, uint32 width) { GdipCreatePen1(ToArgb(color, 255), REAL(width), UnitWorld, &mHandle); }
};

class SolidBrush : public Owned<GpSolidFill, GdipDeleteBrush> {
public:
    SolidBrush(const QColor& color, int alpha) { GdipCreateSolidFill(ToArgb(color, alpha), &mHandle); }
};

class Path : public Owned<GpPath, GdipDeletePath> {
public:
    explicit Path(GpFillMode fillMode) { GdipCreatePath(fillMode, &mHandle); }
};

// GDI+ takes a contiguous point array and a count, so the polygon is copied into one.
std::vector<GpPoint> ToGpPoints(const QPolygon& points)
{
    std::vector<GpPoint> gpPoints;
    gpPoints.reserve(points.size());
    for (const QPoint& point : points)
        gpPoints.push_back(GpPoint{point.x(), point.y()});
    return gpPoints;
}

// Narrows the vector size to the integer count GDI+ expects.
INT Count(const std::vector<GpPoint>& points)
{
    return INT(points.size());
}

} // namespace

KXGdiPlusPainter::KXGdiPlusPainter()
{
    // Only the first instance starts GDI+; later ones just raise the count.
    if (sInstanceCount == 0) {
        GdiplusStartupInput input;
        input.GdiplusVersion = 1;
        input.DebugEventCallback = nullptr;
        input.SuppressBackgroundThread = false;
        input.SuppressExternalCodecs = false;
        GdiplusStartup(&sToken, &input, nullptr);
    }
    ++sInstanceCount;
}

KXGdiPlusPainter::~KXGdiPlusPainter()
{
    // The instance that brings the count to zero shuts GDI+ down with the token saved at startup.
    if (--sInstanceCount == 0)
        GdiplusShutdown(sToken);
}

void KXGdiPlusPainter::ApplyPenStyle(const QPen& pen, GpPen* gpPen)
{
    switch (pen.style()) {
    case Qt::SolidLine:
        GdipSetPenDashStyle(gpPen, DashStyleSolid);
        break;
    case Qt::DashLine: {
        const REAL dashes[] = {2.0f, 7.0f};
        GdipSetPenDashStyle(gpPen, DashStyleDash);
        GdipSetPenDashArray(gpPen, dashes, 2);
        break;
    }
    case Qt::DotLine: {
        const REAL dots[] = {1.0f, 2.0f};
        GdipSetPenDashStyle(gpPen, DashStyleDash);
        GdipSetPenDashArray(gpPen, dots, 2);
        break;
    }
    // Any other Qt style leaves the pen as GDI+ created it.
    default:
        break;
    }
}

void KXGdiPlusPainter::DrawLine(QPainter* painter, const QPen& pen, const KXPointD& from, const KXPointD& to) const
{
    Graphics graphics(painter);
    Pen gpPen(pen);
    GdipDrawLine(graphics, gpPen, REAL(from.x), REAL(from.y), REAL(to.x), REAL(to.y));
}

void KXGdiPlusPainter::DrawLine(QPainter* painter, const QPen& pen, const QPoint& from, const QPoint& to) const
{
    Graphics graphics(painter);
    Pen gpPen(pen);
    GdipDrawLineI(graphics, gpPen, from.x(), from.y(), to.x(), to.y());
}

void KXGdiPlusPainter::DrawRect(QPainter* painter, const QPen& pen, const QRect& rect) const
{
    Graphics graphics(painter);
    Pen gpPen(pen);
    // The extent is right minus left, one less than the width, so a rectangle from 0 with width 10
    // is outlined from pixel 0 to pixel 9.
    GdipDrawRectangleI(graphics, gpPen, rect.left(), rect.top(), rect.right() - rect.left(),
                       rect.bottom() - rect.top());
}

void KXGdiPlusPainter::DrawRoundRect(QPainter* painter, const QPen& pen, const QRect& rect, int radius) const
{
    // Each straight edge stops r short of both corners and a quarter arc in a d-by-d box joins
    // them; with a rectangle from 0 to 19 and radius 4, the top edge runs from x 4 to 15 and the
    // top-left arc fills the box from 0 to 8.
    const int x1 = rect.left(), y1 = rect.top(), x2 = rect.right(), y2 = rect.bottom();
    const int r = radius, d = 2 * radius;
    Graphics graphics(painter);
    Pen gpPen(pen);
    GdipDrawLineI(graphics, gpPen, x1, y2 - r, x1, y1 + r);
    GdipDrawLineI(graphics, gpPen, x1 + r, y1, x2 - r, y1);
    GdipDrawLineI(graphics, gpPen, x2, y1 + r, x2, y2 - r);
    GdipDrawLineI(graphics, gpPen, x2 - r, y2, x1 + r, y2);
    // Angles run clockwise from the positive x-axis, so 180 to 270 is the top-left corner.
    GdipDrawArcI(graphics, gpPen, x1, y1, d, d, 180, 90);
    GdipDrawArcI(graphics, gpPen, x2 - d, y1, d, d, 270, 90);
    GdipDrawArcI(graphics, gpPen, x1, y2 - d, d, d, 90, 90);
    GdipDrawArcI(graphics, gpPen, x2 - d, y2 - d, d, d, 0, 90);
}

void KXGdiPlusPainter::DrawEllipse(QPainter* painter, const QPen& pen, const KXRectD& rect) const
{
    Graphics graphics(painter);
    Pen gpPen(pen);
    // Width and height lose one, matching the right-minus-left extent of the QRect forms.
    GdipDrawEllipse(graphics, gpPen, REAL(rect.x), REAL(rect.y), REAL(rect.w - 1), REAL(rect.h - 1));
}

void KXGdiPlusPainter::DrawEllipse(QPainter* painter, const QPen& pen, const QRect& rect) const
{
    Graphics graphics(painter);
    Pen gpPen(pen);
    GdipDrawEllipseI(graphics, gpPen, rect.left(), rect.top(), rect.right() - rect.left(),
                     rect.bottom() - rect.top());
}

void KXGdiPlusPainter::DrawCurve(QPainter* painter, const QPen& pen, const QPolygon& points, float tension) const
{
    const std::vector<GpPoint> gpPoints = ToGpPoints(points);
    Graphics graphics(painter);
    Pen gpPen(pen);
    Path path(FillModeAlternate);
    // A tension of 0 gives straight segments between the points; larger values bend the curve
    // through them more.
    GdipAddPathCurve2I(path, gpPoints.data(), Count(gpPoints), tension);
    GdipDrawPath(graphics, gpPen, path);
}

void KXGdiPlusPainter::DrawPolyline(QPainter* painter, const QPen& pen, const QPolygon& points) const
{
    const std::vector<GpPoint> gpPoints = ToGpPoints(points);
    Graphics graphics(painter);
    Pen gpPen(pen);
    GdipDrawLinesI(graphics, gpPen, gpPoints.data(), Count(gpPoints));
}

void KXGdiPlusPainter::FillCurve(QPainter* painter, const QBrush& brush, const QPolygon& points, float tension,
                                 int alpha) const
{
    const std::vector<GpPoint> gpPoints = ToGpPoints(points);
    Graphics graphics(painter);
    SolidBrush gpBrush(brush.color(), alpha);
    Path path(FillModeAlternate);
    GdipAddPathCurve2I(path, gpPoints.data(), Count(gpPoints), tension);
    GdipFillPath(graphics, gpBrush, path);
}

void KXGdiPlusPainter::FillCurveArea(QPainter* painter, const QBrush& brush, const QPolygon& points,
                                     float tension, int alpha) const
{
    // The fill hangs from the first and last points; without points there is nothing to hang.
    if (points.isEmpty())
        return;
    // A device row far below any plot, so the filled area reaches past the bottom of the graph.
    constexpr int kBottom = 2000;
    const QPoint first = points.first(), last = points.last();
    const std::vector<GpPoint> gpPoints = ToGpPoints(points);
    Graphics graphics(painter);
    SolidBrush gpBrush(brush.color(), alpha);
    Path path(FillModeAlternate);
    // The path runs up from the bottom under the first point, along the curve, then down under the
    // last point; the fill closes it along row 2000. For points (10, 50) and (90, 30) the outline
    // is (10, 2000), (10, 50), the curve, (90, 30), (90, 2000).
    GdipAddPathLineI(path, first.x(), kBottom, first.x(), first.y());
    GdipAddPathCurve2I(path, gpPoints.data(), Count(gpPoints), tension);
    GdipAddPathLineI(path, last.x(), last.y(), last.x(), kBottom);
    GdipFillPath(graphics, gpBrush, path);
}

void KXGdiPlusPainter::FillRect(QPainter* painter, const QBrush& brush, const QRect& rect, int alpha) const
{
    Graphics graphics(painter);
    SolidBrush gpBrush(brush.color(), alpha);
    GdipFillRectangleI(graphics, gpBrush, rect.left(), rect.top(), rect.right() - rect.left(),
                       rect.bottom() - rect.top());
}

void KXGdiPlusPainter::FillRoundRect(QPainter* painter, const QColor& color, const QRect& rect, int radius,
                                     int alpha) const
{
    const int x1 = rect.left(), y1 = rect.top(), x2 = rect.right(), y2 = rect.bottom();
    const int r = radius, d = 2 * radius;
    Graphics graphics(painter);
    SolidBrush gpBrush(color, alpha);
    Path path(FillModeAlternate);
    // Edges and arcs are added in one connected order, left edge upward and then clockwise, so the
    // path encloses one region that the fill closes.
    GdipAddPathLineI(path, x1, y2 - r, x1, y1 + r);
    GdipAddPathArcI(path, x1, y1, d, d, 180, 90);
    GdipAddPathLineI(path, x1 + r, y1, x2 - r, y1);
    GdipAddPathArcI(path, x2 - d, y1, d, d, 270, 90);
    GdipAddPathLineI(path, x2, y1 + r, x2, y2 - r);
    GdipAddPathArcI(path, x2 - d, y2 - d, d, d, 0, 90);
    GdipAddPathLineI(path, x2 - r, y2, x1 + r, y2);
    GdipAddPathArcI(path, x1, y2 - d, d, d, 90, 90);
    GdipFillPath(graphics, gpBrush, path);
}

void KXGdiPlusPainter::DrawFilledClosedCurve(QPainter* painter, const QPolygon& points, const QColor& fill,
                                             const QColor& line, uint32 lineWidth, int alpha, float tension) const
{
    const std::vector<GpPoint> gpPoints = ToGpPoints(points);
    Graphics graphics(painter);
    SolidBrush gpBrush(fill, alpha);
    Pen gpPen(line, lineWidth);
    // The fill comes first so the outline drawn next lies on top of it.
    GdipFillClosedCurve2I(graphics, gpBrush, gpPoints.data(), Count(gpPoints), tension, FillModeWinding);
    GdipDrawClosedCurve2I(graphics, gpPen, gpPoints.data(), Count(gpPoints), tension);
}

void KXGdiPlusPainter::FillEllipse(QPainter* painter, const KXRectD& rect, const QColor& color, int alpha) const
{
    Graphics graphics(painter);
    SolidBrush gpBrush(color, alpha);
    GdipFillEllipse(graphics, gpBrush, REAL(rect.x), REAL(rect.y), REAL(rect.w - 1), REAL(rect.h - 1));
}

void KXGdiPlusPainter::FillEllipse(QPainter* painter, const QRect& rect, const QColor& color) const
{
    Graphics graphics(painter);
    SolidBrush gpBrush(color, 255);
    GdipFillEllipseI(graphics, gpBrush, rect.left(), rect.top(), rect.right() - rect.left(),
                     rect.bottom() - rect.top());
}

void KXGdiPlusPainter::FillPolygon(QPainter* painter, const QPolygon& points, const QColor& color) const
{
    const std::vector<GpPoint> gpPoints = ToGpPoints(points);
    Graphics graphics(painter);
    SolidBrush gpBrush(color, 255);
    // Under alternate filling, areas where a self-crossing polygon overlaps itself an even number
    // of times are left empty.
    GdipFillPolygonI(graphics, gpBrush, gpPoints.data(), Count(gpPoints), FillModeAlternate);
}
