#pragma once

#include "graphwidget.h"
#include "types.h"

#include <QColor>
#include <QPen>
#include <QString>

class TBuffer;

// The curve editor's graph: a logarithmic frequency axis in Hz with a 1-to-9 grid in each decade
// from 10 to 9000 Hz and settable label values, a linear decibel axis built from a range and a
// step, and magnitude responses given as linear magnitudes and plotted in dB. Every setter that
// touches an axis rebuilds it at once. The phase arguments are accepted and never read.
class KXFrequencyResponseGraphWidget : public KXGraphWidget {
    Q_OBJECT

public:
    KXFrequencyResponseGraphWidget(QWidget* parent, const char* name, int width, int height, int margin);
    ~KXFrequencyResponseGraphWidget() override;

public slots:
    // "Magnitude in dB", drawn with the plot pen and filled with the fill colour set beforehand.
    void AddMagnitudePlot(TBuffer* frequency, TBuffer* magnitude, TBuffer* phase);
    void AddMagnitudePlot(TBuffer* frequency, TBuffer* magnitude, TBuffer* phase, QString name, QPen pen,
                          float tension = 0);
    void AddMagnitudePlot(TBuffer* frequency, TBuffer* magnitude, TBuffer* phase, QString name, QPen pen,
                          QColor fillColor, float tension = 0);
    // Phase plots are not drawn; these add nothing.
    void AddPhasePlot(TBuffer* frequency, TBuffer* magnitude, TBuffer* phase);
    void AddPhasePlot(TBuffer* frequency, TBuffer* magnitude, TBuffer* phase, QString name, QPen pen,
                      QColor fillColor);
    // For plots added later; existing plots keep theirs.
    void SetPlotPen(const QPen& pen);
    // Grid and label pen of both axes.
    void SetAxisPen(const QPen& pen);
    // For plots added later; existing plots keep theirs.
    void SetFillColor(const QColor& color);
    void SetFrequencyRange(tfloat min, tfloat max);
    // Copies the values; the caller keeps its buffer, which must exist.
    void SetFrequencyLabels(TBuffer* labelValues);
    void SetDbRange(tfloat min, tfloat max);
    // The dB axis gets trunc(max - min) ticks min + i * step, whatever the step, and never more
    // than 8192, more pixel rows than any plot has.
    void SetDbStep(tfloat step);

public:
    // A bare Qt::GlobalColor would otherwise convert to the tension of the unfilled form.
    void AddMagnitudePlot(TBuffer* frequency, TBuffer* magnitude, TBuffer* phase, QString name, QPen pen,
                          Qt::GlobalColor fillColor) = delete;

signals:
    // Part of the interface; nothing emits it.
    void PlottingValidDataPoints(int count);

private:
    void UpdateFrequencyAxis();
    void UpdateDbAxis();
    // The magnitudes in dB, double precision rounded once; 0 gives minus infinity.
    static TBuffer* NewDbBuffer(TBuffer* magnitude);

    QPen mPlotPen{Qt::black, 0};
    QPen mAxisPen{Qt::black, 0, Qt::DotLine};
    QColor mFillColor;
    tfloat mFrequencyMin = 10;
    tfloat mFrequencyMax = 20000;
    tfloat mDbMin = 50;
    tfloat mDbMax = 110;
    tfloat mDbStep = 10;
    TBuffer* mFrequencyLabels;
};
