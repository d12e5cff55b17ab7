#include "biquadmagnitude.h"

#include <cmath>
#include <cstring>

namespace {
constexpr double pi = 3.14159265358979323846;
}

double SinSquaredHalfAngle(double w)
{
    const double s = std::sin(w / 2.0);
    return s * s;
}

BiquadMagnitude::PowerPolynomial::PowerPolynomial(double x0, double x1, double x2)
    : constant((x0 + x1 + x2) * (x0 + x1 + x2)),
      linear(-4.0 * (x0 * x1 + 4.0 * x0 * x2 + x1 * x2)),
      quadratic(16.0 * x0 * x2)
{
}

double BiquadMagnitude::PowerPolynomial::At(double phi) const
{
    return constant + (linear + quadratic * phi) * phi;
}

BiquadMagnitude::BiquadMagnitude(const BiquadCoefficients& c)
    : numerator(c.b0, c.b1, c.b2), denominator(c.a0, c.a1, c.a2)
{
}

float BiquadMagnitude::At(double phi) const
{
    return float(std::sqrt(numerator.At(phi) / denominator.At(phi)));
}

const double* SinSquaredHalfAngleTable::For(const float* frequencies, uint32 n, float samplingRate)
{
    const bool same = n == frequencyList.size()
                      && std::memcmp(&samplingRate, &rate, sizeof rate) == 0
                      && (n == 0 || std::memcmp(frequencies, frequencyList.data(), n * sizeof(float)) == 0);
    if (!same) {
        rate = samplingRate;
        frequencyList.assign(frequencies, frequencies + n);
        phi.resize(n);
        const double k = 2.0 * pi / double(samplingRate);
        for (uint32 i = 0; i < n; ++i)
            phi[i] = SinSquaredHalfAngle(double(frequencyList[i]) * k);
    }
    return phi.data();
}
