#include "frequencyresponsegraph.h"

#include "axis.h"
#include "tbuffer.h"

#include <algorithm>
#include <cmath>
#include <memory>

namespace {

constexpr float kMagnitudeTension = 0.1f;
// A grid line per pixel row is the finest a plot can show, and no plot is this many rows tall.
// Only spans no user sets reach it; without it a span of a million dB took seconds per rebuild.
constexpr float kMostDbTicks = 8192;

} // namespace

KXFrequencyResponseGraphWidget::KXFrequencyResponseGraphWidget(QWidget* parent, const char* name, int width,
                                                               int height, int margin)
    : KXGraphWidget(parent, name, width, height, margin)
    , mFrequencyLabels(NewTBuffer(5, 0, ""))
{
    const float labels[] = {10, 100, 1000, 10000, 100000};
    mFrequencyLabels->ReadFloat(labels, 5);
    UpdateFrequencyAxis();
    UpdateDbAxis();
}

KXFrequencyResponseGraphWidget::~KXFrequencyResponseGraphWidget()
{
    delete mFrequencyLabels;
}

void KXFrequencyResponseGraphWidget::AddMagnitudePlot(TBuffer* frequency, TBuffer* magnitude, TBuffer*)
{
    const std::unique_ptr<TBuffer> db(NewDbBuffer(magnitude));
    AddPlot(db.get(), frequency, mPlotPen, QStringLiteral("Magnitude in dB"), mFillColor, kMagnitudeTension);
}

void KXFrequencyResponseGraphWidget::AddMagnitudePlot(TBuffer* frequency, TBuffer* magnitude, TBuffer*,
                                                      QString name, QPen pen, float tension)
{
    const std::unique_ptr<TBuffer> db(NewDbBuffer(magnitude));
    AddPlot(db.get(), frequency, pen, name, tension);
}

void KXFrequencyResponseGraphWidget::AddMagnitudePlot(TBuffer* frequency, TBuffer* magnitude, TBuffer*,
                                                      QString name, QPen pen, QColor fillColor, float tension)
{
    const std::unique_ptr<TBuffer> db(NewDbBuffer(magnitude));
    AddPlot(db.get(), frequency, pen, name, fillColor, tension);
}

void KXFrequencyResponseGraphWidget::AddPhasePlot(TBuffer*, TBuffer*, TBuffer*)
{
}

void KXFrequencyResponseGraphWidget::AddPhasePlot(TBuffer*, TBuffer*, TBuffer*, QString, QPen, QColor)
{
}

void KXFrequencyResponseGraphWidget::SetPlotPen(const QPen& pen)
{
    mPlotPen = pen;
}

void KXFrequencyResponseGraphWidget::SetAxisPen(const QPen& pen)
{
    mAxisPen = pen;
    UpdateFrequencyAxis();
    UpdateDbAxis();
}

void KXFrequencyResponseGraphWidget::SetFillColor(const QColor& color)
{
    mFillColor = color;
}

void KXFrequencyResponseGraphWidget::SetFrequencyRange(tfloat min, tfloat max)
{
    mFrequencyMin = min;
    mFrequencyMax = max;
    UpdateFrequencyAxis();
}

void KXFrequencyResponseGraphWidget::SetFrequencyLabels(TBuffer* labelValues)
{
    mFrequencyLabels->SetLength(labelValues->length);
    mFrequencyLabels->CopyFrom(labelValues);
    UpdateFrequencyAxis();
}

void KXFrequencyResponseGraphWidget::SetDbRange(tfloat min, tfloat max)
{
    mDbMin = min;
    mDbMax = max;
    UpdateDbAxis();
}

void KXFrequencyResponseGraphWidget::SetDbStep(tfloat step)
{
    mDbStep = step;
    UpdateDbAxis();
}

void KXFrequencyResponseGraphWidget::UpdateFrequencyAxis()
{
    // A 1-to-9 grid in each decade from 10 Hz up to 9000 Hz, whatever the range.
    const std::unique_ptr<TBuffer> ticks(NewTBuffer(0, 0, ""));
    for (float decade = 10; decade < 10000; decade *= 10) {
        for (int multiple = 1; multiple <= 9; ++multiple) {
            ticks->SetLength(ticks->length + 1);
            ticks->data[ticks->length - 1] = decade * multiple;
        }
    }
    SetXAxis(mFrequencyMin, mFrequencyMax, ticks.get(), mFrequencyLabels, mAxisPen, QStringLiteral("Hz"), true);
    mXAxis->SetLabelPen(mAxisPen);
}

void KXFrequencyResponseGraphWidget::UpdateDbAxis()
{
    // One entry per whole dB of the span, spaced by the step: the count does not depend on the
    // step. A range upside down by a dB or more has no entries at all.
    const float span = std::trunc(mDbMax - mDbMin);
    const uint32 count = span > 0 ? uint32(std::min(span, kMostDbTicks)) : 0;
    const std::unique_ptr<TBuffer> ticks(NewTBuffer(count, 0, ""));
    for (uint32 i = 0; i < count; ++i)
        ticks->data[i] = mDbMin + float(i) * mDbStep;
    SetYAxis(mDbMin, mDbMax, ticks.get(), ticks.get(), mAxisPen, QStringLiteral("dB"), false);
    mYAxis->SetLabelPen(mAxisPen);
}

TBuffer* KXFrequencyResponseGraphWidget::NewDbBuffer(TBuffer* magnitude)
{
    TBuffer* db = NewTBuffer(magnitude->length, 0, "MagnitudeDB");
    for (uint32 i = 0; i < magnitude->length; ++i)
        db->data[i] = float(20.0 * std::log10(double(magnitude->data[i])));
    return db;
}
