// What a user feels of a knob: one repaint (the cached body copied, pointer, centre, icon and
// value text drawn on it) and one step of the dial (SetValue to a new position, including the
// repaint it makes at once). Set up as the curve editor sets its knobs up.

#include "knob.h"
#include "applicationbenchmarkmain.h"

#include <QApplication>
#include <QImage>
#include <QPixmap>

#include <benchmark/benchmark.h>

#include <memory>

namespace {

std::unique_ptr<KXKnob> MakeEditorKnob()
{
    auto knob = std::make_unique<KXKnob>(nullptr, "Gain", false, 400);
    knob->SetDisableOnDefault(true);
    knob->SetRange(-10, 10);
    knob->SetDefaultValue(0);
    knob->SetDisplayPrecision(1);
    knob->SetCenterColor(QColor(160, 160, 164));
    QPixmap icon(32, 32);
    icon.fill(Qt::darkBlue);
    knob->SetCenterIcon(QIcon(icon));
    QPalette palette = knob->palette();
    palette.setColor(QPalette::Window, QColor(121, 136, 169));
    palette.setColor(QPalette::WindowText, QColor(68, 76, 95));
    knob->setPalette(palette);
    knob->resize(100, 100);
    knob->SetValue(3.5f);
    return knob;
}

void BM_KnobRepaint(benchmark::State& state)
{
    auto knob = MakeEditorKnob();
    QImage image(knob->size(), QImage::Format_ARGB32_Premultiplied);
    knob->render(&image); // the first repaint draws the cached body
    for (auto _ : state) {
        knob->render(&image);
        benchmark::DoNotOptimize(image.constBits());
    }
}
BENCHMARK(BM_KnobRepaint)->Unit(benchmark::kMicrosecond);

void BM_KnobStep(benchmark::State& state)
{
    auto knob = MakeEditorKnob();
    // Shown, so that the step's repaint really paints.
    knob->show();
    for (int i = 0; i < 10 && !knob->isVisible(); ++i)
        QApplication::processEvents();
    QApplication::processEvents();
    const tfloat values[] = {2.5f, 3.0f}; // positions 250 and 260
    int step = 0;
    for (auto _ : state)
        knob->SetValue(values[++step % 2]);
    if (knob->value() != 250 && knob->value() != 260)
        state.SkipWithError("the steps did not move the dial");
}
BENCHMARK(BM_KnobStep)->Unit(benchmark::kMicrosecond);

} // namespace

int main(int argc, char** argv)
{
    return RunBenchmarksInApplication<QApplication>(argc, argv);
}
