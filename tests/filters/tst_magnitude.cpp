/*
 * Compares KXEQBand::CalculateMagnitude with a double-precision evaluation from the band's own
 * coefficients, allowing at most two float steps at every grid point. Helpers build logarithmic
 * grids, evaluate the complex form and measure distance in float steps. The tests also check that
 * results go through the output's data whatever its length says, and that an empty list writes
 * nothing. A changed list, rate or buffer must not be answered from an earlier call's sines.
 */
#include "eqband.h"

#include "tbuffer.h"

#include <QTest>

#include <cmath>
#include <complex>
#include <cstdint>
#include <cstring>

// The section evaluates its magnitude through a closed form in sin^2(w / 2) and reuses the
// sines of an unchanged frequency list. Both are checked here against the plain evaluation
// with complex exponentials, on the curve's grid and on a grid up to Nyquist.

namespace {

constexpr double twoPi = 6.283185307179586;

float ComplexFormMagnitude(const BiquadCoefficients& c, double w)
{
    // With z = e^{-jw}, b and a are the numerator and denominator at that point. The ratio of
    // squared norms is taken before a single square root, and rounding to float happens only at
    // the end.
    const std::complex<double> z1 = std::polar(1.0, -w);
    const std::complex<double> z2 = std::polar(1.0, -2.0 * w);
    const std::complex<double> b = c.b0 + c.b1 * z1 + c.b2 * z2;
    const std::complex<double> a = c.a0 + c.a1 * z1 + c.a2 * z2;
    return float(std::sqrt(std::norm(b) / std::norm(a)));
}

std::int64_t FloatSteps(float x, float y)
{
    std::int32_t ix;
    std::int32_t iy;
    std::memcpy(&ix, &x, sizeof ix);
    std::memcpy(&iy, &y, sizeof iy);
    // For floats of one sign, bit patterns order like the values, so their difference counts the
    // floats between them: 1.0f and the next float up give 1. Widening to 64 bits keeps the
    // subtraction from overflowing.
    return std::abs(std::int64_t(ix) - std::int64_t(iy));
}

// 512 frequencies spaced logarithmically from low to just below high.
void FillLogGrid(TBuffer& grid, double low, double high)
{
    for (uint32 j = 0; j < grid.length; ++j)
        grid.data[j] = float(std::pow(10.0, std::log10(low) + (std::log10(high) - std::log10(low)) * j / grid.length));
}

// Largest distance in float steps between the section's result and the complex form.
std::int64_t WorstSteps(const KXEQBand& band, float samplingRate, const TBuffer& grid, const TBuffer& magnitudes)
{
    // k turns hertz into radians per sample: at 32000 Hz, 1000 Hz gives w of about 0.19635.
    const double k = twoPi / samplingRate;
    std::int64_t worst = 0;
    for (uint32 i = 0; i < grid.length; ++i) {
        const float expected = ComplexFormMagnitude(band.GetCoefficients(), double(grid.data[i]) * k);
        worst = std::max(worst, FloatSteps(magnitudes.data[i], expected));
    }
    return worst;
}

} // namespace

class TestMagnitude : public QObject {
    Q_OBJECT

private slots:
    void closedFormMatchesComplexForm_data();
    void closedFormMatchesComplexForm();
    void writesThroughDataWithoutTouchingLength();
    void emptyListLeavesMagnitudesUntouched();
    void changedListOrRateIsEvaluatedAfresh();
};

void TestMagnitude::closedFormMatchesComplexForm_data()
{
    QTest::addColumn<float>("samplingRate");
    QTest::addColumn<uint32>("type");
    QTest::addColumn<float>("frequency");
    QTest::addColumn<float>("q");
    QTest::addColumn<float>("gain");
    // The rows pair narrow high-Q sections far below the sampling rate with one section near
    // Nyquist. They cover both gain signs and two cases with zero gain.
    QTest::newRow("low-pass 20 Hz Q 15, 48 kHz") << 48000.0f << EQType::LowPass << 20.0f << 15.0f << 0.0f;
    QTest::newRow("high-pass 20 Hz Q 15, 48 kHz") << 48000.0f << EQType::HighPass << 20.0f << 15.0f << 0.0f;
    QTest::newRow("peak +12 dB 20 Hz Q 15, 48 kHz") << 48000.0f << EQType::Peak << 20.0f << 15.0f << 12.0f;
    QTest::newRow("peak -12 dB 20 Hz Q 15, 48 kHz") << 48000.0f << EQType::Peak << 20.0f << 15.0f << -12.0f;
    QTest::newRow("low-pass 10 Hz Q 0.5, 48 kHz") << 48000.0f << EQType::LowPass << 10.0f << 0.5f << 0.0f;
    QTest::newRow("low-pass 120 Hz, 32 kHz") << 32000.0f << EQType::LowPass << 120.0f << 0.7071068f << 0.0f;
    QTest::newRow("high-pass 15 kHz, 32 kHz") << 32000.0f << EQType::HighPass << 15000.0f << 2.0f << 0.0f;
    QTest::newRow("peak +6 dB 1000 Hz, 32 kHz") << 32000.0f << EQType::Peak << 1000.0f << 5.0f << 6.0f;
    QTest::newRow("peak -3 dB 60 Hz Q 8, 44.1 kHz") << 44100.0f << EQType::Peak << 60.0f << 8.0f << -3.0f;
    QTest::newRow("flat type 3") << 32000.0f << uint32(3) << 100.0f << 1.0f << 0.0f;
    QTest::newRow("0 dB peak") << 32000.0f << EQType::Peak << 100.0f << 1.0f << 0.0f;
}

void TestMagnitude::closedFormMatchesComplexForm()
{
    QFETCH(float, samplingRate);
    QFETCH(uint32, type);
    QFETCH(float, frequency);
    QFETCH(float, q);
    QFETCH(float, gain);
    KXEQBand band(nullptr, "default", 0);
    band.SetSamplingRate(samplingRate);
    band.SetAll(type, frequency, q, gain);

    TBuffer curveGrid(512, samplingRate, "curve grid");
    FillLogGrid(curveGrid, 10.0, 300.0);
    TBuffer wideGrid(512, samplingRate, "wide grid");
    FillLogGrid(wideGrid, 10.0, samplingRate / 2.0);
    TBuffer magnitudes(512, samplingRate, "magnitudes");
    // One output buffer serves two different lists, so the second call must evaluate the wide grid
    // instead of reusing sines from the curve grid.
    for (TBuffer* grid : {&curveGrid, &wideGrid}) {
        band.CalculateMagnitude(grid, &magnitudes);
        QVERIFY(WorstSteps(band, samplingRate, *grid, magnitudes) <= 2);
    }
}

void TestMagnitude::writesThroughDataWithoutTouchingLength()
{
    KXEQBand band(nullptr, "default", 0);
    band.SetAll(EQType::LowPass, 120, 0.7071068f, 0);
    TBuffer grid(512, 32000, "grid");
    FillLogGrid(grid, 10.0, 300.0);
    TBuffer magnitudes(512, 32000, "magnitudes");
    // A length of 3 on the output does not limit how many values are written. All 512 grid points
    // are filled, and length and capacity stay as they were.
    magnitudes.length = 3;

    band.CalculateMagnitude(&grid, &magnitudes);

    QCOMPARE(magnitudes.length, uint32(3));
    QCOMPARE(magnitudes.capacity, uint32(512));
    // Restoring the length only widens what WorstSteps compares; it does not affect the values
    // already written.
    magnitudes.length = 512;
    QVERIFY(WorstSteps(band, 32000, grid, magnitudes) <= 2);
}

void TestMagnitude::emptyListLeavesMagnitudesUntouched()
{
    KXEQBand band(nullptr, "default", 0);
    band.SetAll(EQType::LowPass, 120, 0.7071068f, 0);
    TBuffer grid(0, 32000, "grid");
    TBuffer magnitudes(4, 32000, "magnitudes");
    // -7 is a value no magnitude can take, so any write into the output would show.
    magnitudes.Fill(-7.0f);

    band.CalculateMagnitude(&grid, &magnitudes);

    for (uint32 i = 0; i < 4; ++i)
        QCOMPARE(magnitudes.data[i], -7.0f);
}

void TestMagnitude::changedListOrRateIsEvaluatedAfresh()
{
    KXEQBand at48k(nullptr, "default", 0);
    at48k.SetSamplingRate(48000);
    at48k.SetAll(EQType::Peak, 40, 4, -6);
    KXEQBand at32k(nullptr, "default", 0);
    // This band keeps its default rate, which the checks below take to be 32000 Hz. The grids are
    // built with 0 as their rate argument.
    at32k.SetAll(EQType::Peak, 40, 4, -6);
    TBuffer grid(512, 0, "grid");
    FillLogGrid(grid, 10.0, 300.0);
    TBuffer magnitudes(512, 0, "magnitudes");

    at48k.CalculateMagnitude(&grid, &magnitudes);
    QVERIFY(WorstSteps(at48k, 48000, grid, magnitudes) <= 2);

    // The same list at another sampling rate.
    at32k.CalculateMagnitude(&grid, &magnitudes);
    QVERIFY(WorstSteps(at32k, 32000, grid, magnitudes) <= 2);

    // The same buffer with one value changed, then only its last value changed.
    grid.data[200] = 44.0f;
    // Each change must lead to fresh sines. A cache keyed only on the buffer, its length or its
    // first entries would return stale magnitudes here.
    at32k.CalculateMagnitude(&grid, &magnitudes);
    QVERIFY(WorstSteps(at32k, 32000, grid, magnitudes) <= 2);
    grid.data[511] = 20000.0f;
    at32k.CalculateMagnitude(&grid, &magnitudes);
    QVERIFY(WorstSteps(at32k, 32000, grid, magnitudes) <= 2);

    // A shorter list over the same storage, then the list of another buffer.
    grid.length = 100;
    // Both the length and the first value change, over storage that still holds the old entries
    // beyond index 99.
    grid.data[0] = 5.0f;
    at32k.CalculateMagnitude(&grid, &magnitudes);
    QVERIFY(WorstSteps(at32k, 32000, grid, magnitudes) <= 2);
    TBuffer other(100, 0, "other");
    FillLogGrid(other, 20.0, 2000.0);
    // A different buffer of the same length as the previous call must be evaluated afresh too.
    at32k.CalculateMagnitude(&other, &magnitudes);
    QVERIFY(WorstSteps(at32k, 32000, other, magnitudes) <= 2);
}

QTEST_GUILESS_MAIN(TestMagnitude)
#include "tst_magnitude.moc"
