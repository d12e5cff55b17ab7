#pragma once

#include "gdipluspainter.h"
#include "kxobject.h"
#include "types.h"

#include <QPen>
#include <QRect>
#include <QString>

class KXGraphWidget;
class QPainter;
class TBuffer;

// One axis of a KXGraphWidget: a value range on a linear or base-10 logarithmic scale, the tick
// values that get grid lines, the label values that get texts, and the mapping of a value to a
// pixel of the plot rectangle last drawn. The x axis runs left to right, the y axis bottom to top.
//
// The owning graph sets mOrientation and mGraph right after construction and draws the axis into
// its cached background; the slots change only what the next rebuild of that cache draws.
// A free-standing axis (no graph) maps every value to 0. GUI thread only.
class KXAxis : public KXObject {
    Q_OBJECT

public:
    enum Orientation { Horizontal = 0, Vertical = 1 };

    // Copies the buffers that are given; the caller keeps its own.
    KXAxis(tfloat min, tfloat max, TBuffer* ticks, TBuffer* labels, QPen pen, const QString& units, bool log);
    ~KXAxis() override;

    // Truncated toward zero to whole pixels. A position that is not finite
    // or lies more than kFarOutside pixels beyond the rectangle is held at that distance, so
    // a value of minus infinity ends up far before the start and never overflows an int.
    int Map(tfloat value) const;
    // Grid lines, then labels; leaves the label font and pen set on the painter.
    void Draw(QPainter* painter, const QRect& rect);
    // The value without decimals, followed directly by the units.
    QString LabelText(tfloat value) const;

    static constexpr int kFarOutside = 100000;

public slots:
    void ShowGrid();
    void HideGrid();
    void SetPen(QPen& pen);
    void SetLabelPen(QPen& pen);
    void ShowLabels();
    void HideLabels();

public:
    tfloat mMin;
    tfloat mMax;
    bool mLogarithmic;
    TBuffer* mTicks = nullptr;
    TBuffer* mLabels = nullptr;
    int mOrientation = Horizontal;
    bool mGridShown = true;
    bool mLabelsShown = true;
    QString mUnits;
    KXGdiPlusPainter mPainter;
    KXGraphWidget* mGraph = nullptr;
    QRect mRect{0, 0, 0, 0}; // (0, 0)-(-1, -1) until the first Draw
    QPen mPen;
    QPen mLabelPen;

private:
    void DrawGrid(QPainter* painter);
    void DrawLabels(QPainter* painter);
    void DrawLabel(QPainter* painter, int x, int y, Qt::Alignment alignment, tfloat value);
};
