#pragma once

#include "biquad.h"
#include "types.h"

#include <cmath>
#include <vector>

// Magnitude of a biquad through the closed form in phi = sin^2(w / 2):
//
//   |B|^2 = (b0 + b1 + b2)^2 - 4 (b0 b1 + 4 b0 b2 + b1 b2) phi + 16 b0 b2 phi^2
//
// and the same for A. Unlike the form in cos w and cos 2w, it does not cancel at low
// frequencies, where high-Q sections near DC put |A|^2 many decades below its terms; and phi
// depends on the frequency only, so a fixed frequency list pays for its sines once.

// phi for the angular frequency w (radians per sample).
double SinSquaredHalfAngle(double w);

// Inline: the peak search evaluates seven probes in each of up to 500 passes.
class BiquadMagnitude {
public:
    explicit BiquadMagnitude(const BiquadCoefficients& c)
        : numerator(c.b0, c.b1, c.b2), denominator(c.a0, c.a1, c.a2)
    {
    }

    // Linear |H| at phi, rounded to float once.
    float At(double phi) const
    {
        // Next to a zero on the unit circle, rounding can take the true, tiny |B|^2 below 0.
        const double power = numerator.At(phi) / denominator.At(phi);
        return float(std::sqrt(power < 0.0 ? 0.0 : power));
    }

    // At(phi[i]) into out[i] for i below n.
    void AtEach(const double* phi, uint32 n, float* out) const
    {
        for (uint32 i = 0; i < n; ++i)
            out[i] = At(phi[i]);
    }

private:
    struct PowerPolynomial {
        PowerPolynomial(double x0, double x1, double x2)
            : constant((x0 + x1 + x2) * (x0 + x1 + x2)),
              linear(-4.0 * (x0 * x1 + 4.0 * x0 * x2 + x1 * x2)),
              quadratic(16.0 * x0 * x2)
        {
        }

        double At(double phi) const { return constant + (linear + quadratic * phi) * phi; }

        double constant;
        double linear;
        double quadratic;
    };

    PowerPolynomial numerator;
    PowerPolynomial denominator;
};

// phi for each frequency (Hz) of a list, kept while the list and the sampling rate stay the
// same: a curve evaluates all its sections, and every redraw, on the same grid.
class SinSquaredHalfAngleTable {
public:
    // phi for frequencies[0 .. n - 1]; valid until the next call.
    const double* For(const float* frequencies, uint32 n, float samplingRate);

private:
    float rate = 0.0f;
    std::vector<float> frequencyList;
    std::vector<double> phi;
};
