// What a user feels of the curve editor: one knob step on an attached curve, from the knob's
// new value through the section's redesign (a peak gain change that runs the fitting search's
// every pass), the curve's response and the replot, to the end of the response graph's next
// paint at 500 x 500. And the memory one panel with an attached curve takes.

#include "settingview.h"

#include "flatstyle.h"
#include "frequencyresponsegraph.h"
#include "knob.h"
#include "wbelgroupsetting.h"
#include "wbelsetting.h"
#include "applicationbenchmarkmain.h"

#include <QApplication>
#include <QEvent>
#include <QString>

#include <benchmark/benchmark.h>

#include <malloc.h>

#include <memory>

namespace {

// Counts the fitting search's report line, which it writes only after its last pass, and
// keeps it off the terminal.
int gFullSearches = 0;

void CountFullSearches(QtMsgType type, const QMessageLogContext&, const QString& message)
{
    if (type == QtDebugMsg && message.startsWith(QLatin1String("Coefficient Iterations")))
        ++gFullSearches;
}

class PaintCounter : public QObject {
public:
    explicit PaintCounter(QWidget* widget) { widget->installEventFilter(this); }
    int count = 0;

protected:
    bool eventFilter(QObject*, QEvent* event) override
    {
        if (event->type() == QEvent::Paint)
            ++count;
        return false;
    }
};

constexpr int kSection = 2;

struct Editor {
    Editor()
    {
        view.mGraph->setFixedSize(500, 500);
        view.AttachSetting(curve);
        // Showing may paint at once, before the event loop runs.
        view.show();
        while (paints.count == 0)
            QApplication::processEvents();
    }

    // Runs the event loop until the graph has painted once more than `before` paints.
    void WaitForPaintAfter(int before)
    {
        while (paints.count == before)
            QApplication::processEvents();
    }

    KXWBELGroupSetting preset{nullptr, "Bench", 0};
    KXWBELSetting* curve = preset.findChildren<KXWBELSetting*>(Qt::FindDirectChildrenOnly).value(0);
    KXSettingView view{nullptr, "mSettingView"};
    PaintCounter paints{view.mGraph};
};

// Two neighbouring gain positions (320 and 321 of 400) whose designs both miss the fitting
// tolerance at every pass (section 2 at 40 Hz, Q 9, 32 kHz).
constexpr tfloat kGains[] = {6.0f, 6.05f};

void Step(benchmark::State& state, void (*turn)(KXKnob*, int))
{
    qInstallMessageHandler(CountFullSearches);
    Editor editor;
    KXKnob* knob = editor.view.mGainKnobs[kSection];
    knob->SetValue(kGains[0]);
    editor.WaitForPaintAfter(editor.paints.count);
    gFullSearches = 0;
    int steps = 0;
    for (auto _ : state) {
        const int paints = editor.paints.count;
        turn(knob, steps++);
        editor.WaitForPaintAfter(paints);
    }
    state.counters["full_searches_per_step"] = double(gFullSearches) / double(steps);
    if (gFullSearches < steps)
        state.SkipWithError("a step did not run the fitting search's every pass");
}

// SetValue as the curve editor's callers use it: the knob moves its dial, which reports the
// position's value, and then reports that value once more, so the section is designed twice.
void BM_GainKnobSetValueUntilPainted(benchmark::State& state)
{
    Step(state, [](KXKnob* knob, int step) { knob->SetValue(kGains[step % 2]); });
}
BENCHMARK(BM_GainKnobSetValueUntilPainted)->Unit(benchmark::kMillisecond);

// One dial step as a key press (or a mouse drag) makes it: one report, one design.
void BM_GainKnobDialStepUntilPainted(benchmark::State& state)
{
    Step(state, [](KXKnob* knob, int step) { knob->setValue(knob->value() + (step % 2 ? -1 : 1)); });
}
BENCHMARK(BM_GainKnobDialStepUntilPainted)->Unit(benchmark::kMillisecond);

// Heap bytes held by one curve editor panel with a curve attached, after its first paint: with
// the panel's own window (its backing store) and without (grabbed only, as a child of the main
// window draws into the main window's backing store).
void BM_PanelMemory(benchmark::State& state)
{
    const bool shown = state.range(0) != 0;
    KXWBELGroupSetting preset(nullptr, "Bench", 0);
    KXWBELSetting* curve = preset.findChildren<KXWBELSetting*>(Qt::FindDirectChildrenOnly).value(0);
    size_t bytes = 0;
    for (auto _ : state) {
        const size_t before = mallinfo2().uordblks;
        {
            KXSettingView view(nullptr, "mSettingView");
            view.mGraph->setFixedSize(500, 500);
            view.AttachSetting(curve);
            if (shown) {
                PaintCounter paints(view.mGraph);
                view.show();
                while (paints.count == 0)
                    QApplication::processEvents();
            } else {
                view.resize(view.sizeHint());
                benchmark::DoNotOptimize(view.grab());
            }
            bytes = mallinfo2().uordblks - before;
        }
        QApplication::processEvents();
    }
    state.counters["panel_bytes"] = double(bytes);
}
BENCHMARK(BM_PanelMemory)->Arg(0)->Arg(1)->ArgNames({"shown"})->Iterations(3)->Unit(benchmark::kMillisecond);

} // namespace

int main(int argc, char** argv)
{
    return RunBenchmarksInApplication<QApplication>(argc, argv, [] { QApplication::setStyle(gFlatStyle); });
}
