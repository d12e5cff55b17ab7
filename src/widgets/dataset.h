#pragma once

#include "gdipluspainter.h"
#include "kxobject.h"

#include <QColor>
#include <QPen>
#include <QString>

class KXGraphWidget;
class QPainter;
class QRect;
class TBuffer;

// One named plot of a KXGraphWidget: a cardinal spline through the points (x[i], y[i]) mapped by
// the graph's axes, optionally filled translucently down to far below the plot. A plot whose two
// buffers differ in length, or that has fewer than two points, is left out of the picture.
// Once filled, always filled. GUI thread only.
class KXDataSet : public KXObject {
    Q_OBJECT

public:
    // Copies both buffers (y before x); the caller keeps its own.
    KXDataSet(KXGraphWidget* graph, TBuffer* y, TBuffer* x, QPen pen, const QString& name);
    ~KXDataSet() override;

public slots:
    virtual void Hide();
    virtual void Show();
    // Switches filling on; no repaint.
    virtual void SetFillColor(const QColor& color);
    // No repaint.
    virtual void SetTension(float tension);
    // The rectangle is not used: the graph's axes already hold it.
    virtual void Draw(QPainter* painter, QRect& rect);
    // Copies in place where the lengths match and replaces the copy where they differ; the new
    // data shows at the graph's next paint, which this does not request.
    virtual void UpdateData(TBuffer* yArray, TBuffer* xArray);

public:
    KXGdiPlusPainter mPainter;
    KXGraphWidget* mGraph;
    QColor mFillColor{Qt::white};
    QPen mPen;
    float mTension = 0;
    bool mVisible = true;
    bool mFilled = false;
    TBuffer* mX;
    TBuffer* mY;
};
