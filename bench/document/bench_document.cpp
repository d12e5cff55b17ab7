// What a user waits for around curves and presets: the response recomputed on every knob
// step, and presets made, duplicated and packed for the device.

#include "eqband.h"
#include "tbuffer.h"
#include "wbelgroupsetting.h"
#include "wbelsetting.h"

#include <benchmark/benchmark.h>

#include <memory>

namespace {

// Copying an edited preset reports every full fitting search on the debug output; the
// terminal's speed is not what is measured here.
const QtMessageHandler previousMessageHandler =
    qInstallMessageHandler([](QtMsgType type, const QMessageLogContext& context, const QString& message) {
        if (type != QtDebugMsg && previousMessageHandler)
            previousMessageHandler(type, context, message);
    });

KXWBELSetting* FirstCurve(const KXWBELGroupSetting& preset)
{
    return preset.findChild<KXWBELSetting*>(QString(), Qt::FindDirectChildrenOnly);
}

// A preset as a user leaves it: every EQ section of every curve boosting or cutting, so
// that the sections are real peaks rather than flat ones.
std::unique_ptr<KXWBELGroupSetting> EditedPreset()
{
    auto preset = std::make_unique<KXWBELGroupSetting>(nullptr, "Edited", 0);
    const float gains[] = {4.0f, -6.0f, 3.0f, -2.0f, 5.0f};
    for (KXWBELSetting* curve : preset->findChildren<KXWBELSetting*>(QString(), Qt::FindDirectChildrenOnly)) {
        for (int i = 0; i < 5; ++i)
            curve->GetBand(i)->SetGain(gains[i]);
        curve->SetInputGain(-3.0f);
    }
    return preset;
}

void UpdateFilterResponse(benchmark::State& state)
{
    const std::unique_ptr<KXWBELGroupSetting> preset = EditedPreset();
    KXWBELSetting* curve = FirstCurve(*preset);
    float sink = 0.0f;
    QObject::connect(curve, &KXWBELSetting::FilterMagnitudeResponseUpdated, curve,
                     [&sink](TBuffer* mags, TBuffer*) { sink += mags->data[100]; });
    for (auto _ : state)
        curve->UpdateFilterResponse();
    benchmark::DoNotOptimize(sink);
}
BENCHMARK(UpdateFilterResponse);

void ConstructNewPreset(benchmark::State& state)
{
    for (auto _ : state) {
        KXWBELGroupSetting preset(nullptr, "New Preset", 0);
        benchmark::DoNotOptimize(&preset);
    }
}
BENCHMARK(ConstructNewPreset)->Unit(benchmark::kMicrosecond);

// Argument 0 copies a new preset, 1 an edited one, whose peaks run the fitting search again.
void CopyPreset(benchmark::State& state)
{
    const std::unique_ptr<KXWBELGroupSetting> source =
        state.range(0) ? EditedPreset() : std::make_unique<KXWBELGroupSetting>(nullptr, "New Preset", 0);
    for (auto _ : state) {
        KXWBELGroupSetting copy(nullptr, *source);
        benchmark::DoNotOptimize(&copy);
    }
}
BENCHMARK(CopyPreset)->Arg(0)->Arg(1)->Unit(benchmark::kMicrosecond);

void PackPreset(benchmark::State& state)
{
    const std::unique_ptr<KXWBELGroupSetting> preset = EditedPreset();
    for (auto _ : state)
        benchmark::DoNotOptimize(preset->PackPresetForYBEL());
}
BENCHMARK(PackPreset);

} // namespace
