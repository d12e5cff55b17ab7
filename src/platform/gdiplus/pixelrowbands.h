#pragma once

#include <QList>

class QPainterPath;
class QRectF;
class QTransform;

// A large fill split into bands of whole device pixel rows. Qt's raster engine hands the
// blending of a long run of spans to its thread pool and waits for it; on a busy machine the
// hand-offs cost more than the blending, and a band of a few rows stays below the engine's
// threshold for it. The bands meet at pixel row borders, so each pixel is coloured by one
// band only, exactly as by the whole fill. A shape with curves, or a device transform that
// rotates or mirrors, stays whole; so does a shape only a few rows high. Only what lies
// inside `visible` is certain to be kept.
QList<QPainterPath> InPixelRowBands(const QPainterPath& shape, const QTransform& toDevice, const QRectF& visible);
