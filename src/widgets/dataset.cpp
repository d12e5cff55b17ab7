#include "dataset.h"

#include "axis.h"
#include "graphwidget.h"
#include "tbuffer.h"

#include <QBrush>
#include <QPolygon>

namespace {

// Of 255: the grid and whatever lies below shows through the fill.
constexpr int kFillAlpha = 100;

// Copies in place when the lengths match, so the buffer survives; otherwise a new copy.
void Replace(TBuffer*& stored, TBuffer* source)
{
    if (stored->length == source->length) {
        stored->CopyFrom(source);
        return;
    }
    delete stored;
    stored = new TBuffer(*source);
}

} // namespace

KXDataSet::KXDataSet(KXGraphWidget* graph, TBuffer* y, TBuffer* x, QPen pen, const QString& name)
    : KXObject(nullptr, name.toUtf8().constData(), 0)
    , mGraph(graph)
    , mPen(pen)
    , mX(new TBuffer(*x))
    , mY(new TBuffer(*y))
{
    if (mGraph)
        mGraph->update();
}

KXDataSet::~KXDataSet()
{
    delete mX;
    delete mY;
}

void KXDataSet::Hide()
{
    mVisible = false;
    if (mGraph)
        mGraph->update();
}

void KXDataSet::Show()
{
    mVisible = true;
    if (mGraph)
        mGraph->update();
}

void KXDataSet::SetFillColor(const QColor& color)
{
    mFillColor = color;
    mFilled = true;
}

void KXDataSet::SetTension(float tension)
{
    mTension = tension;
}

void KXDataSet::Draw(QPainter* painter, QRect&)
{
    // A single point makes neither a curve nor an area to hang a fill from.
    if (!mVisible || mX->length != mY->length || mX->length < 2 || !mGraph)
        return;
    const KXAxis* xAxis = mGraph->mXAxis;
    const KXAxis* yAxis = mGraph->mYAxis;
    if (!xAxis || !yAxis)
        return;
    QPolygon points(int(mX->length));
    for (int i = 0; i < points.size(); ++i)
        points[i] = QPoint(xAxis->Map(mX->data[i]), yAxis->Map(mY->data[i]));
    if (mFilled)
        mPainter.FillCurveArea(painter, QBrush(mFillColor), points, mTension, kFillAlpha);
    mPainter.DrawCurve(painter, mPen, points, mTension);
}

void KXDataSet::UpdateData(TBuffer* yArray, TBuffer* xArray)
{
    Replace(mY, yArray);
    Replace(mX, xArray);
}
