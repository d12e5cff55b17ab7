#pragma once

// The part of the GDI+ flat API that the drawing helper uses, declared here and carried out
// with QPainter. The "device context" is the QPainter itself. Every drawing call works in the
// device's own coordinates: the painter's transformation is set aside for the call, its clip
// stays, and its pen, brush and hints are given back unchanged afterwards.
//
// Conventions kept from GDI+: pixel centres lie on integer coordinates, angles are in degrees
// clockwise from the positive x axis (y grows downwards), pen widths are in world units
// (device pixels here; width 0 draws the thinnest line), dash and gap lengths are multiples
// of the pen width, and a failing call returns a status other than Ok and draws nothing.
// Only the GUI thread may call these functions.

#include <cstdint>

class QPainter;

using HDC = QPainter*;
using ARGB = std::uint32_t; // alpha, red, green, blue from the top byte down
using REAL = float;
using INT = int;
using ULONG_PTR = std::uintptr_t;

enum GpStatus {
    Ok,
    InvalidParameter,
    UnsupportedGdiplusVersion,
    GdiplusNotInitialized,
};

enum SmoothingMode {
    SmoothingModeDefault = 0,
    SmoothingModeHighSpeed = 1,
    SmoothingModeHighQuality = 2,
    SmoothingModeNone = 3,
    SmoothingModeAntiAlias = 4,
};

enum CompositingMode {
    CompositingModeSourceOver = 0,
    CompositingModeSourceCopy = 1,
};

enum GpUnit {
    UnitWorld = 0,
};

enum GpDashStyle {
    DashStyleSolid,
    DashStyleDash,
    DashStyleDot,
    DashStyleDashDot,
    DashStyleDashDotDot,
    DashStyleCustom,
};

enum GpFillMode {
    FillModeAlternate, // even-odd rule
    FillModeWinding,
};

struct GpPoint {
    INT X;
    INT Y;
};

using DebugEventProc = void (*)(int level, char* message);

struct GdiplusStartupInput {
    std::uint32_t GdiplusVersion = 1;
    DebugEventProc DebugEventCallback = nullptr;
    bool SuppressBackgroundThread = false;
    bool SuppressExternalCodecs = false;
};

// There is no background thread to hook into, so both hooks come back null.
struct GdiplusStartupOutput {
    void* NotificationHook;
    void* NotificationUnhook;
};

// Opaque handles. Their contents belong to the implementation.
class GpGraphics;
class GpPen;
class GpPath;
class GpBrush {
protected:
    GpBrush() = default;
    ~GpBrush() = default;
};
class GpSolidFill : public GpBrush {
protected:
    GpSolidFill() = default;
    ~GpSolidFill() = default;
};

// Start-up and shut-down. Each successful start-up hands out its own token; drawing works
// while at least one token is live.
GpStatus GdiplusStartup(ULONG_PTR* token, const GdiplusStartupInput* input, GdiplusStartupOutput* output);
void GdiplusShutdown(ULONG_PTR token);

// Graphics on a painter that is painting at the moment.
GpStatus GdipCreateFromHDC(HDC hdc, GpGraphics** graphics);
GpStatus GdipDeleteGraphics(GpGraphics* graphics);
GpStatus GdipSetSmoothingMode(GpGraphics* graphics, SmoothingMode mode);
GpStatus GdipSetCompositingMode(GpGraphics* graphics, CompositingMode mode);

// Pens and brushes.
GpStatus GdipCreatePen1(ARGB color, REAL width, GpUnit unit, GpPen** pen);
GpStatus GdipDeletePen(GpPen* pen);
GpStatus GdipSetPenDashStyle(GpPen* pen, GpDashStyle style);
GpStatus GdipSetPenDashArray(GpPen* pen, const REAL* dashes, INT count); // makes the style custom
GpStatus GdipCreateSolidFill(ARGB color, GpSolidFill** brush);
GpStatus GdipDeleteBrush(GpBrush* brush);

// Paths. Each added element joins the current figure, with a straight line from where the
// figure ended when it starts elsewhere; filling closes open figures.
GpStatus GdipCreatePath(GpFillMode fillMode, GpPath** path);
GpStatus GdipDeletePath(GpPath* path);
GpStatus GdipAddPathLineI(GpPath* path, INT x1, INT y1, INT x2, INT y2);
GpStatus GdipAddPathArcI(GpPath* path, INT x, INT y, INT width, INT height, REAL startAngle, REAL sweepAngle);
GpStatus GdipAddPathCurve2I(GpPath* path, const GpPoint* points, INT count, REAL tension);
GpStatus GdipDrawPath(GpGraphics* graphics, GpPen* pen, GpPath* path);
GpStatus GdipFillPath(GpGraphics* graphics, GpBrush* brush, GpPath* path);

// Outlines.
GpStatus GdipDrawLine(GpGraphics* graphics, GpPen* pen, REAL x1, REAL y1, REAL x2, REAL y2);
GpStatus GdipDrawLineI(GpGraphics* graphics, GpPen* pen, INT x1, INT y1, INT x2, INT y2);
GpStatus GdipDrawLinesI(GpGraphics* graphics, GpPen* pen, const GpPoint* points, INT count);
GpStatus GdipDrawRectangleI(GpGraphics* graphics, GpPen* pen, INT x, INT y, INT width, INT height);
GpStatus GdipDrawArcI(GpGraphics* graphics, GpPen* pen, INT x, INT y, INT width, INT height, REAL startAngle,
                      REAL sweepAngle);
GpStatus GdipDrawEllipse(GpGraphics* graphics, GpPen* pen, REAL x, REAL y, REAL width, REAL height);
GpStatus GdipDrawEllipseI(GpGraphics* graphics, GpPen* pen, INT x, INT y, INT width, INT height);
GpStatus GdipDrawClosedCurve2I(GpGraphics* graphics, GpPen* pen, const GpPoint* points, INT count, REAL tension);

// Fills.
GpStatus GdipFillRectangleI(GpGraphics* graphics, GpBrush* brush, INT x, INT y, INT width, INT height);
GpStatus GdipFillEllipse(GpGraphics* graphics, GpBrush* brush, REAL x, REAL y, REAL width, REAL height);
GpStatus GdipFillEllipseI(GpGraphics* graphics, GpBrush* brush, INT x, INT y, INT width, INT height);
GpStatus GdipFillPolygonI(GpGraphics* graphics, GpBrush* brush, const GpPoint* points, INT count,
                          GpFillMode fillMode);
GpStatus GdipFillClosedCurve2I(GpGraphics* graphics, GpBrush* brush, const GpPoint* points, INT count,
                               REAL tension, GpFillMode fillMode);
