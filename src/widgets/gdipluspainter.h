#pragma once

#include "gdiplusflat.h"
#include "types.h"

#include <QPolygon>

class QBrush;
class QColor;
class QPainter;
class QPen;
class QPoint;
class QRect;

struct KXPointD {
    KXPointD(double x, double y)
        : x(x)
        , y(y)
    {
    }
    double x;
    double y;
};

struct KXRectD {
    KXRectD(double x, double y, double w, double h)
        : x(x)
        , y(y)
        , w(w)
        , h(h)
    {
    }
    double x;
    double y;
    double w;
    double h;
};

// Antialiased lines, outlines, splines and fills on whatever a QPainter is painting, handed to
// GDI+ call by call. Holds no drawing state: every operation makes the GDI+ objects it needs
// and deletes them before it returns, so all instances are interchangeable.
//
// Coordinates go to GDI+ as given, in the device's coordinates: the painter's transformation
// does not apply. A QRect (x1, y1)-(x2, y2) goes over as (x1, y1, x2 - x1, y2 - y1), a KXRectD
// as (x, y, w - 1, h - 1), so both outline the inclusive corners. Pens are opaque whatever
// their colour's alpha; of an alpha argument only the low eight bits count.
//
// GDI+ runs while any instance lives: the first one starts it, the last one shuts it down.
// The global gGdiPlusHelper is made before main and lives until exit, so it is normally both.
// GUI thread only.
class KXGdiPlusPainter {
public:
    KXGdiPlusPainter();
    KXGdiPlusPainter(const KXGdiPlusPainter&) = delete;
    KXGdiPlusPainter& operator=(const KXGdiPlusPainter&) = delete;
    virtual ~KXGdiPlusPainter();

    virtual void DrawLine(QPainter* painter, const QPen& pen, const KXPointD& from, const KXPointD& to) const;
    virtual void DrawLine(QPainter* painter, const QPen& pen, const QPoint& from, const QPoint& to) const;
    virtual void DrawRect(QPainter* painter, const QPen& pen, const QRect& rect) const;
    // Sides through the rectangle's edges, quarter circles of the radius at the corners.
    virtual void DrawRoundRect(QPainter* painter, const QPen& pen, const QRect& rect, int radius) const;
    virtual void DrawEllipse(QPainter* painter, const QPen& pen, const KXRectD& rect) const;
    virtual void DrawEllipse(QPainter* painter, const QPen& pen, const QRect& rect) const;
    virtual void DrawCurve(QPainter* painter, const QPen& pen, const QPolygon& points, float tension) const;
    virtual void DrawPolyline(QPainter* painter, const QPen& pen, const QPolygon& points) const;
    // The area between the open spline and the straight line from its last point to its first.
    virtual void FillCurve(QPainter* painter, const QBrush& brush, const QPolygon& points, float tension,
                           int alpha) const;
    // The area between the spline and the device line y = 2000, below any plot of ours.
    virtual void FillCurveArea(QPainter* painter, const QBrush& brush, const QPolygon& points, float tension,
                               int alpha) const;
    virtual void FillRect(QPainter* painter, const QBrush& brush, const QRect& rect, int alpha) const;
    // The shape DrawRoundRect outlines for the same rectangle and radius.
    virtual void FillRoundRect(QPainter* painter, const QColor& color, const QRect& rect, int radius,
                               int alpha) const;
    // Fills the closed spline with `fill` at alpha, then outlines it solid and opaque in `line`.
    virtual void DrawFilledClosedCurve(QPainter* painter, const QPolygon& points, const QColor& fill,
                                       const QColor& line, uint32 lineWidth, int alpha, float tension) const;
    virtual void FillEllipse(QPainter* painter, const KXRectD& rect, const QColor& color, int alpha) const;
    virtual void FillEllipse(QPainter* painter, const QRect& rect, const QColor& color) const;
    virtual void FillPolygon(QPainter* painter, const QPolygon& points, const QColor& color) const;

    // Solid, or GDI+ dashes for Qt::DashLine (2 on, 7 off) and Qt::DotLine (1 on, 2 off), in
    // multiples of the pen width. Every other style, Qt::NoPen included, leaves the pen solid.
    static void ApplyPenStyle(const QPen& pen, GpPen* gpPen);

private:
    // Class-wide: whichever instance ends up last shuts GDI+ down with the token that
    // start-up returned, whatever the order in which globals were made.
    static ULONG_PTR sToken;
    static int sInstanceCount;
};

// Made during static initialisation; the preset tree draws with it.
extern KXGdiPlusPainter gGdiPlusHelper;
