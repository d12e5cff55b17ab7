// What a user feels of the response graph: the repaint after every knob step, with the
// background cache valid (the plot drawn over a copy of the cache), and the rare repaint that
// rebuilds the cache (axes, grid, labels and frame). Set up as the curve editor sets its graph
// up, holding one filled response of 512 points.

#include "axis.h"
#include "frequencyresponsegraph.h"
#include "tbuffer.h"
#include "applicationbenchmarkmain.h"

#include <QApplication>
#include <QImage>

#include <benchmark/benchmark.h>

#include <cmath>
#include <memory>

namespace {

const QColor kSteel(121, 136, 169);
const QColor kDark(68, 76, 95);
const QColor kPaleBlue(174, 184, 209);
const QColor kFill(110, 143, 210);

// The curve's grid, 10 Hz up to just below 300 Hz, and a response with a 6 dB peak at 50 Hz
// and a low-pass roll-off, so the plot crosses the whole dB range.
void FillResponse(TBuffer* frequencies, TBuffer* magnitudes)
{
    const uint32 n = frequencies->length;
    for (uint32 j = 0; j < n; ++j) {
        const double f = std::pow(10.0, 1 + (std::log10(300.0) - 1) * j / n);
        const double peak = 1 + std::exp(-std::pow(std::log2(f / 50), 2) * 4);
        const double lowPass = 1 / std::sqrt(1 + std::pow(f / 90, 8));
        frequencies->data[j] = float(f);
        magnitudes->data[j] = float(peak * lowPass);
    }
}

std::unique_ptr<KXFrequencyResponseGraphWidget> MakeEditorGraph()
{
    auto graph = std::make_unique<KXFrequencyResponseGraphWidget>(nullptr, "GraphView", 500, 500, 0);
    graph->resize(500, 500);
    QPalette colors = graph->palette();
    colors.setColor(QPalette::Window, kPaleBlue);
    colors.setColor(QPalette::WindowText, kSteel);
    graph->setPalette(colors);
    graph->SetAxisPen(QPen(kSteel, 0, Qt::SolidLine));
    graph->SetFrequencyRange(16, 120);
    const std::unique_ptr<TBuffer> labels(NewTBuffer(4, 0, ""));
    const float labelValues[] = {20, 40, 60, 100};
    labels->ReadFloat(labelValues, 4);
    graph->SetFrequencyLabels(labels.get());
    graph->SetDbRange(-20, 10);
    graph->SetDbStep(5);
    QPen labelPen(kDark, 0, Qt::SolidLine);
    graph->mXAxis->SetLabelPen(labelPen);
    graph->mYAxis->SetLabelPen(labelPen);

    const std::unique_ptr<TBuffer> frequencies(NewTBuffer(512, 44100, "Frequencies"));
    const std::unique_ptr<TBuffer> magnitudes(NewTBuffer(512, 44100, "MagnitudeResponse"));
    FillResponse(frequencies.get(), magnitudes.get());
    graph->AddMagnitudePlot(frequencies.get(), magnitudes.get(), nullptr, "Frequency Response",
                            QPen(kSteel, 2, Qt::SolidLine), kFill, 0);
    return graph;
}

void BM_ResponseGraphPaint(benchmark::State& state)
{
    auto graph = MakeEditorGraph();
    QImage screen(graph->size(), QImage::Format_RGB32);
    graph->render(&screen); // builds the cache
    for (auto _ : state) {
        graph->render(&screen);
        benchmark::DoNotOptimize(screen.constBits());
    }
}
BENCHMARK(BM_ResponseGraphPaint)->Unit(benchmark::kMillisecond);

void BM_ResponseGraphPaintWithRebuild(benchmark::State& state)
{
    auto graph = MakeEditorGraph();
    QImage screen(graph->size(), QImage::Format_RGB32);
    graph->render(&screen);
    for (auto _ : state) {
        // Replacing an axis is what drops the cache; the dB axis is the one the editor sets last.
        graph->SetDbStep(5);
        QPen labelPen(kDark, 0, Qt::SolidLine);
        graph->mYAxis->SetLabelPen(labelPen);
        graph->render(&screen);
        benchmark::DoNotOptimize(screen.constBits());
    }
}
BENCHMARK(BM_ResponseGraphPaintWithRebuild)->Unit(benchmark::kMillisecond);

// A dB range no user sets, as a hostile caller might: the rebuild must stay as cheap as the
// number of ticks a plot can show allows, whatever the span.
void BM_ResponseGraphAbsurdDbSpan(benchmark::State& state)
{
    auto graph = MakeEditorGraph();
    QImage screen(graph->size(), QImage::Format_RGB32);
    for (auto _ : state) {
        graph->SetDbRange(0, float(state.range(0)));
        graph->render(&screen);
        benchmark::DoNotOptimize(screen.constBits());
    }
}
BENCHMARK(BM_ResponseGraphAbsurdDbSpan)->Arg(1000000)->Arg(100000000)->Unit(benchmark::kMillisecond);

} // namespace

int main(int argc, char** argv)
{
    return RunBenchmarksInApplication<QApplication>(argc, argv);
}
