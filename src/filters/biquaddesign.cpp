#include "biquaddesign.h"

#include <cmath>

namespace {

constexpr double pi = 3.14159265358979323846;

// sinh(1 / (2Q)), not the cookbook's 1 / (2Q): stored presets were tuned with this form. The two
// agree for large Q and part visibly only for broad sections.
double Alpha(double sinW0, float q)
{
    return sinW0 * std::sinh(1.0 / (2.0 * double(q)));
}

} // namespace

BiquadCoefficients DesignLowPass(double samplingRate, float frequency, float q)
{
    const double w0 = 2.0 * pi * double(frequency) / samplingRate;
    const double cs = std::cos(w0);
    const double alpha = Alpha(std::sin(w0), q);
    BiquadCoefficients c;
    c.b0 = (1.0 - cs) / 2.0;
    c.b1 = 1.0 - cs;
    c.b2 = c.b0;
    c.a0 = 1.0 + alpha;
    c.a1 = -2.0 * cs;
    c.a2 = 1.0 - alpha;
    return c;
}

BiquadCoefficients DesignHighPass(double samplingRate, float frequency, float q)
{
    const double w0 = 2.0 * pi * double(frequency) / samplingRate;
    const double cs = std::cos(w0);
    const double alpha = Alpha(std::sin(w0), q);
    BiquadCoefficients c;
    c.b0 = (1.0 + cs) / 2.0;
    c.b1 = -1.0 - cs;
    c.b2 = c.b0;
    c.a0 = 1.0 + alpha;
    c.a1 = -2.0 * cs;
    c.a2 = 1.0 - alpha;
    return c;
}

BiquadCoefficients DesignPeak(double samplingRate, float gainDb, float frequency, float q)
{
    const double w0 = 2.0 * pi * double(frequency) / samplingRate;
    const double G = std::pow(10.0, 0.05 * double(gainDb));
    const double t = std::tan(pi * (double(frequency) / double(q)) / samplingRate);
    const double k = G >= 1.0 ? (t - 1.0) / (t + 1.0) : (t - G) / (t + G);
    const double h = (1.0 + k) * (G - 1.0) / 2.0;
    const double c = -(1.0 - k) * std::cos(w0);
    BiquadCoefficients s;
    s.b0 = 1.0 + h;
    s.b1 = c;
    s.b2 = -k - h;
    s.a0 = 1.0;
    s.a1 = c;
    s.a2 = -k;
    return s;
}

BiquadCoefficients Normalised(BiquadCoefficients c, bool unitNumeratorLead)
{
    // The peak design has a0 = 1 already; scaling by exactly 1 changes nothing, and the
    // division it would wait for sits on the fitting search's critical path.
    if (c.a0 != 1.0) {
        const double inverseA0 = 1.0 / c.a0;
        c.a1 *= inverseA0;
        c.a2 *= inverseA0;
        c.b0 *= inverseA0;
        c.b1 *= inverseA0;
        c.b2 *= inverseA0;
        c.a0 = 1.0;
    }
    if (unitNumeratorLead) {
        const double inverseB0 = 1.0 / c.b0;
        c.b1 *= inverseB0;
        c.b2 *= inverseB0;
        c.b0 = 1.0;
    }
    return c;
}

BiquadCoefficients QuantizedQ20(const BiquadCoefficients& c)
{
    BiquadCoefficients q;
    q.a0 = QuantizeQ20(c.a0);
    q.a1 = QuantizeQ20(c.a1);
    q.a2 = QuantizeQ20(c.a2);
    q.b0 = QuantizeQ20(c.b0);
    q.b1 = QuantizeQ20(c.b1);
    q.b2 = QuantizeQ20(c.b2);
    return q;
}
