// The drawing layer's share of a response graph's paint, on a 500 x 500 image as the curve
// editor shows it: the plot (the translucent area under a 512-point spline and the spline
// itself with a pen of width 2), drawn at every paint, and the grid lines and frame of the
// cached background (thinnest pens, the grid dotted or solid), drawn when the cache is rebuilt.

#include "gdiplusflat.h"
#include "applicationbenchmarkmain.h"

#include <QGuiApplication>
#include <QImage>
#include <QPainter>

#include <benchmark/benchmark.h>

#include <algorithm>
#include <cmath>
#include <vector>

namespace {

constexpr int kSize = 500;
constexpr int kBottom = 2000;
constexpr ARGB kSteel = 0xff44506f;
constexpr ARGB kFill = 0x64a0b4d2;
constexpr ARGB kAxis = 0xff000000;

// A curve's response on its frequency grid (512 points from 10 to 300 Hz, logarithmic) as
// the curve editor's graph maps it: 16 .. 120 Hz across, -20 .. 10 dB down. The first
// points lie left of the image, the last ones far right of it.
std::vector<GpPoint> ResponsePoints()
{
    std::vector<GpPoint> points;
    for (int j = 0; j < 512; ++j) {
        const double frequency = std::pow(10.0, 1 + (std::log10(300.0) - 1) * j / 512);
        const double octaves = std::log2(frequency / 40);
        const double db = 9 * std::exp(-octaves * octaves * 8) - 4 * std::exp(-std::pow(octaves - 1, 2) * 2) -
                          24 * std::log10(std::max(1.0, frequency / 100));
        const double x = (kSize - 1) * std::log10(frequency / 16) / std::log10(120.0 / 16);
        const double y = (kSize - 1) * (10 - db) / 30;
        points.push_back(GpPoint{int(x), int(y)});
    }
    return points;
}

// A painter on an opaque image with a graphics object set up as the drawing helper sets it.
class Canvas {
public:
    Canvas()
        : mImage(kSize, kSize, QImage::Format_RGB32)
    {
        mImage.fill(Qt::white);
        mPainter.begin(&mImage);
        GdipCreateFromHDC(&mPainter, &mGraphics);
        GdipSetSmoothingMode(mGraphics, SmoothingModeHighQuality);
        GdipSetCompositingMode(mGraphics, CompositingModeSourceOver);
    }
    ~Canvas()
    {
        GdipDeleteGraphics(mGraphics);
        mPainter.end();
    }
    Canvas(const Canvas&) = delete;
    Canvas& operator=(const Canvas&) = delete;

    GpGraphics* Graphics() const { return mGraphics; }
    const uchar* Bits() const { return mImage.constBits(); }

private:
    QImage mImage;
    QPainter mPainter;
    GpGraphics* mGraphics = nullptr;
};

void FillArea(GpGraphics* graphics, const std::vector<GpPoint>& points, REAL tension)
{
    GpSolidFill* brush = nullptr;
    GpPath* path = nullptr;
    GdipCreateSolidFill(kFill, &brush);
    GdipCreatePath(FillModeAlternate, &path);
    const GpPoint first = points.front(), last = points.back();
    GdipAddPathLineI(path, first.X, kBottom, first.X, first.Y);
    GdipAddPathCurve2I(path, points.data(), INT(points.size()), tension);
    GdipAddPathLineI(path, last.X, last.Y, last.X, kBottom);
    GdipFillPath(graphics, brush, path);
    GdipDeletePath(path);
    GdipDeleteBrush(brush);
}

void StrokeCurve(GpGraphics* graphics, const std::vector<GpPoint>& points, REAL tension)
{
    GpPen* pen = nullptr;
    GpPath* path = nullptr;
    GdipCreatePen1(kSteel, 2, UnitWorld, &pen);
    GdipCreatePath(FillModeAlternate, &path);
    GdipAddPathCurve2I(path, points.data(), INT(points.size()), tension);
    GdipDrawPath(graphics, pen, path);
    GdipDeletePath(path);
    GdipDeletePen(pen);
}

// One line per tick as the axes draw them: 28 decade ticks from 10 Hz to 9 kHz on the
// frequency axis (most of them outside 16 .. 120 Hz and so off the image) and 30 dB ticks,
// every line with the thinnest pen, dotted (the graph's default) or solid (the curve
// editor's); then the frame.
void DrawGridAndFrame(GpGraphics* graphics, bool dots)
{
    GpPen* grid = nullptr;
    GdipCreatePen1(kAxis, 0, UnitWorld, &grid);
    if (dots) {
        GdipSetPenDashStyle(grid, DashStyleDash);
        const REAL pattern[] = {1, 2};
        GdipSetPenDashArray(grid, pattern, 2);
    }
    for (int decade = 10; decade <= 1000; decade *= 10) {
        for (int multiple = 1; multiple <= 9; ++multiple) {
            const double frequency = decade * multiple;
            const int x = int(499 * std::log10(frequency / 16) / std::log10(120.0 / 16));
            GdipDrawLineI(graphics, grid, x, 0, x, kSize - 1);
        }
    }
    GdipDrawLineI(graphics, grid, 499 * 9, 0, 499 * 9, kSize - 1);
    for (int tick = 0; tick < 30; ++tick) {
        const int y = 499 - tick * 499 / 30;
        GdipDrawLineI(graphics, grid, 0, y, kSize - 1, y);
    }
    GdipDeletePen(grid);

    GpPen* frame = nullptr;
    GdipCreatePen1(kAxis, 0, UnitWorld, &frame);
    GdipDrawRectangleI(graphics, frame, 0, 0, kSize - 1, kSize - 1);
    GdipDeletePen(frame);
}

// Tension 0 is the curve editor's plot, 0.1 the graph's default plot.
REAL TensionArgument(const benchmark::State& state)
{
    return REAL(state.range(0)) / 10;
}

void BM_FillCurveArea(benchmark::State& state)
{
    const std::vector<GpPoint> points = ResponsePoints();
    Canvas canvas;
    for (auto _ : state) {
        FillArea(canvas.Graphics(), points, TensionArgument(state));
        benchmark::DoNotOptimize(canvas.Bits());
    }
}
BENCHMARK(BM_FillCurveArea)->Arg(0)->Arg(1)->Unit(benchmark::kMicrosecond);

void BM_StrokeCurve(benchmark::State& state)
{
    const std::vector<GpPoint> points = ResponsePoints();
    Canvas canvas;
    for (auto _ : state) {
        StrokeCurve(canvas.Graphics(), points, TensionArgument(state));
        benchmark::DoNotOptimize(canvas.Bits());
    }
}
BENCHMARK(BM_StrokeCurve)->Arg(0)->Arg(1)->Unit(benchmark::kMicrosecond);

// What every paint of the graph asks of the drawing layer.
void BM_Plot(benchmark::State& state)
{
    const std::vector<GpPoint> points = ResponsePoints();
    Canvas canvas;
    for (auto _ : state) {
        FillArea(canvas.Graphics(), points, TensionArgument(state));
        StrokeCurve(canvas.Graphics(), points, TensionArgument(state));
        benchmark::DoNotOptimize(canvas.Bits());
    }
}
BENCHMARK(BM_Plot)->Arg(0)->Arg(1)->Unit(benchmark::kMicrosecond);

// What a rebuild of the cached background asks of it besides the plain fill.
// Argument 1: dotted grid lines, 0: solid ones.
void BM_GridAndFrame(benchmark::State& state)
{
    Canvas canvas;
    for (auto _ : state) {
        DrawGridAndFrame(canvas.Graphics(), state.range(0) != 0);
        benchmark::DoNotOptimize(canvas.Bits());
    }
}
BENCHMARK(BM_GridAndFrame)->Arg(0)->Arg(1)->Unit(benchmark::kMicrosecond);

} // namespace

int main(int argc, char** argv)
{
    ULONG_PTR token = 0;
    const int result = RunBenchmarksInApplication<QGuiApplication>(argc, argv, [&token] {
        const GdiplusStartupInput input;
        GdiplusStartup(&token, &input, nullptr);
    });
    GdiplusShutdown(token);
    return result;
}
