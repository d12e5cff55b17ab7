/*
 * Draws one graph axis and maps values to pixels. Draw stores the rectangle that Map uses
 * afterwards, then draws a grid line at each tick value and a text at each label value. With no
 * label buffer it writes only the minimum and the maximum. Map turns a value into a fraction c of
 * the axis, linear or as log10(value/min) over log10(max/min), and scales c along the rectangle,
 * flipped on the vertical axis so that larger values sit higher.
 */
#include "axis.h"

#include "graphwidget.h"
#include "tbuffer.h"

#include <QFont>
#include <QPainter>
#include <QPoint>

#include <algorithm>
#include <cmath>

namespace {

constexpr int kLabelWidth = 40;
constexpr int kLabelHeight = 12;

// The axis owns the copy and deletes it in the destructor, so the caller may free its own buffer.
TBuffer* CopyOf(TBuffer* buffer)
{
    return buffer ? new TBuffer(*buffer) : nullptr;
}

} // namespace

KXAxis::KXAxis(tfloat min, tfloat max, TBuffer* ticks, TBuffer* labels, QPen pen, const QString& units, bool log)
    : KXObject(nullptr, units.toUtf8().constData(), 0)
    , mMin(min)
    , mMax(max)
    , mLogarithmic(log)
    , mTicks(CopyOf(ticks))
    , mLabels(CopyOf(labels))
    , mUnits(units)
    , mPen(pen)
    , mLabelPen(pen)
{
}

KXAxis::~KXAxis()
{
    delete mTicks;
    delete mLabels;
}

int KXAxis::Map(tfloat value) const
{
    if (!mGraph)
        return 0;
    double c;
    if (!mLogarithmic) {
        // Linear case: min 0, max 100 and value 25 give c = 0.25. With mMax equal to mMin this is
        // infinite or not a number, which the bounds below catch.
        c = (value - mMin) / (mMax - mMin);
    } else if (value > 0) {
        // The ratio and the span's logarithm are rounded to single precision, which decides on
        // which pixel a grid line at a decade boundary lands.
        const float inverseMin = 1.0f / mMin;
        const float ratio = value * inverseMin;
        const float span = float(std::log10(double(mMax * inverseMin)));
        // Logarithmic case: min 1, max 1000 and value 10 give ratio 10 and span 3, so c is about
        // 1/3.
        c = std::log10(double(ratio)) / span;
    } else {
        c = -1; // at or below zero, or not a number: one axis length before the start
    }

    const int x1 = mRect.left(), y1 = mRect.top(), x2 = mRect.right(), y2 = mRect.bottom();
    double position, before, after;
    if (mOrientation == Horizontal) {
        // With left 10, right 210 and c = 0.25 the position is 10 + 0.25 * 200 = 60.
        position = x1 + c * (x2 - x1);
        before = x1 - double(kFarOutside);
        after = x2 + double(kFarOutside);
    } else if (mOrientation == Vertical) {
        // Uses 1 - c so that the minimum lands on the bottom edge: top 0, bottom 100 and c = 0.25
        // give 75.
        position = y1 + (1 - c) * (y2 - y1);
        before = y2 + double(kFarOutside);
        after = y1 - double(kFarOutside);
    } else {
        return 0;
    }
    // Checked separately because a clamp does not reliably bound a value that is not a number;
    // such a value goes far before the start.
    if (std::isnan(position))
        return int(before);
    // min and max are needed because on the vertical axis "before" is the larger coordinate.
    return int(std::clamp(position, std::min(before, after), std::max(before, after)));
}

void KXAxis::Draw(QPainter* painter, const QRect& rect)
{
    // Kept so that Map, called later by the graph, uses the rectangle of this draw.
    mRect = rect;
    if (mTicks && mGridShown)
        DrawGrid(painter);
    if (mLabelsShown)
        DrawLabels(painter);
}

QString KXAxis::LabelText(tfloat value) const
{
    return QString::number(double(value), 'f', 0) + mUnits;
}

void KXAxis::DrawGrid(QPainter* painter)
{
    const int x1 = mRect.left(), y1 = mRect.top(), x2 = mRect.right(), y2 = mRect.bottom();
    // On the horizontal axis each tick is a vertical line across the full height, and on the
    // vertical axis a horizontal line across the full width.
    for (uint32 i = 0; i < mTicks->length; ++i) {
        const int p = Map(mTicks->data[i]);
        if (mOrientation == Horizontal)
            mPainter.DrawLine(painter, mPen, QPoint(p, y2), QPoint(p, y1));
        else
            mPainter.DrawLine(painter, mPen, QPoint(x1, p), QPoint(x2, p));
    }
}

void KXAxis::DrawLabels(QPainter* painter)
{
    painter->setFont(QFont(QStringLiteral("Arial"), 8, QFont::Normal, false));
    painter->setPen(mLabelPen);
    const int x1 = mRect.left(), y1 = mRect.top(), x2 = mRect.right(), y2 = mRect.bottom();
    // Texts sit 2 pixels right of the mapped x along the bottom row, or with their top at the
    // mapped y on the vertical axis.
    if (mLabels) {
        for (uint32 i = 0; i < mLabels->length; ++i) {
            const tfloat value = mLabels->data[i];
            const int p = Map(value);
            if (mOrientation == Horizontal)
                DrawLabel(painter, p + 2, y2 - kLabelHeight, Qt::AlignLeft, value);
            else
                DrawLabel(painter, x1 + 2, p, Qt::AlignLeft, value);
        }
        return;
    }
    // Without label values, the maximum is right-aligned at the right end or placed at the top,
    // and the minimum always goes in the bottom-left corner.
    if (mOrientation == Horizontal)
        DrawLabel(painter, x2 - kLabelWidth, y2 - kLabelHeight, Qt::AlignRight, mMax);
    else
        DrawLabel(painter, x1 + 2, y1, Qt::AlignLeft, mMax);
    DrawLabel(painter, x1 + 2, y2 - kLabelHeight, Qt::AlignLeft, mMin);
}

void KXAxis::DrawLabel(QPainter* painter, int x, int y, Qt::Alignment alignment, tfloat value)
{
    painter->drawText(QRect(x, y, kLabelWidth, kLabelHeight), int(alignment), LabelText(value));
}

void KXAxis::ShowGrid()
{
    mGridShown = true;
    // Asks the graph to repaint, unlike the pen and label slots, which only take effect at the
    // next draw.
    if (mGraph)
        mGraph->update();
}

void KXAxis::HideGrid()
{
    mGridShown = false;
    if (mGraph)
        mGraph->update();
}

void KXAxis::SetPen(QPen& pen)
{
    mPen = pen;
}

void KXAxis::SetLabelPen(QPen& pen)
{
    mLabelPen = pen;
}

void KXAxis::ShowLabels()
{
    mLabelsShown = true;
}

void KXAxis::HideLabels()
{
    mLabelsShown = false;
}
