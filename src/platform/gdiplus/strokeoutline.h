#pragma once

#include <QList>

class QPainterPath;
class QPen;
class QRectF;

// The area a pen sweeps along a path, as regions that cover every point once. The outline
// Qt's stroker makes overlaps itself at the inner side of joins (and wherever a path comes
// back near itself), and an antialiased fill counts overlapping parts twice. The regions are
// filled one after another (one large fill costs more than several small ones); no pixel
// touches two of them. Only what lies inside `visible` is certain to be kept: nothing
// outside it can colour a pixel inside.
QList<QPainterPath> StrokeArea(const QPainterPath& path, const QPen& pen, const QRectF& visible);
