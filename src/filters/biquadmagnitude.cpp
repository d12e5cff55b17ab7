/*
 * Computes phi = sin^2(w / 2) and keeps it per frequency list and sampling rate.
 */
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

const double* SinSquaredHalfAngleTable::For(const float* frequencies, uint32 n, float samplingRate)
{
    // The rate and the list are compared byte by byte. With n of 0, the list pointer is never
    // read.
    const bool same = n == frequencyList.size()
                      && std::memcmp(&samplingRate, &rate, sizeof rate) == 0
                      && (n == 0 || std::memcmp(frequencies, frequencyList.data(), n * sizeof(float)) == 0);
    if (!same) {
        rate = samplingRate;
        frequencyList.assign(frequencies, frequencies + n);
        phi.resize(n);
        // k turns Hz into radians per sample: 10 Hz at 32000 Hz gives w ≈ 0.00196 and phi ≈
        // 9.6e-7.
        const double k = 2.0 * pi / double(samplingRate);
        for (uint32 i = 0; i < n; ++i)
            phi[i] = SinSquaredHalfAngle(double(frequencyList[i]) * k);
    }
    return phi.data();
}
