#include "eqband.h"

#include "tbuffer.h"
#include "quietdebugoutput.h"

#include <benchmark/benchmark.h>

#include <cmath>

// One knob step on a filter section (the design, with the fitting search for a peak) and one
// section's share of a curve redraw (its magnitude on the curve's 512-point grid).

namespace {

void DesignPeak(benchmark::State& state, float gainDb)
{
    DropDebugOutput();
    KXEQBand band(nullptr, "bench", 0);
    band.SetSamplingRate(32000);
    band.SetAll(EQType::Peak, 1000, 5, gainDb);
    for (auto _ : state) {
        band.SetGain(gainDb);
        benchmark::DoNotOptimize(band.GetCoefficients());
    }
}

// +6 dB at 1000 Hz, Q 5, 32 kHz: no candidate meets the tolerance, so all 500 passes run.
void BM_PeakDesignAllPasses(benchmark::State& state)
{
    DesignPeak(state, 6.0f);
}
BENCHMARK(BM_PeakDesignAllPasses)->Unit(benchmark::kMicrosecond);

// +1 dB: the first pass meets the tolerance.
void BM_PeakDesignPassOne(benchmark::State& state)
{
    DesignPeak(state, 1.0f);
}
BENCHMARK(BM_PeakDesignPassOne);

void BM_LowPassDesign(benchmark::State& state)
{
    KXEQBand band(nullptr, "bench", 0);
    band.SetAll(EQType::LowPass, 120, 0.7071068f, 0);
    for (auto _ : state) {
        band.SetFrequency(120);
        benchmark::DoNotOptimize(band.GetCoefficients());
    }
}
BENCHMARK(BM_LowPassDesign);

// A low-pass section and the curve's grid: 512 frequencies from 10 Hz up to (not including)
// 300 Hz.
struct LowPassOnCurveGrid {
    LowPassOnCurveGrid()
    {
        band.SetAll(EQType::LowPass, 120, 0.7071068f, 0);
        for (uint32 j = 0; j < grid.length; ++j)
            grid.data[j] = float(std::pow(10.0, 1.0 + (std::log10(300.0) - 1.0) * j / grid.length));
    }

    void Evaluate()
    {
        band.CalculateMagnitude(&grid, &magnitudes);
        benchmark::DoNotOptimize(magnitudes.data);
        benchmark::ClobberMemory();
    }

    KXEQBand band{nullptr, "bench", 0};
    TBuffer grid{512, 44100, "grid"};
    TBuffer magnitudes{512, 44100, "magnitudes"};
};

void BM_MagnitudeCurveGrid(benchmark::State& state)
{
    LowPassOnCurveGrid section;
    for (auto _ : state)
        section.Evaluate();
}
BENCHMARK(BM_MagnitudeCurveGrid);

// For comparison: a list that differs from the previous call each time, so its sines are
// computed afresh (the first evaluation after the grid is filled).
void BM_MagnitudeChangingList(benchmark::State& state)
{
    LowPassOnCurveGrid section;
    float nudge = 1.0f;
    for (auto _ : state) {
        section.grid.data[0] = 10.0f + nudge;
        nudge = -nudge;
        section.Evaluate();
    }
}
BENCHMARK(BM_MagnitudeChangingList);

} // namespace
