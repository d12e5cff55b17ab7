#pragma once

// Second-order section coefficients and their fixed-point rounding.
//
// H(z) = (b0 + b1 z^-1 + b2 z^-2) / (a0 + a1 z^-1 + a2 z^-2)
//
// The device takes each coefficient as a signed number with 20 fractional bits.

struct BiquadCoefficients {
    double b0 = 1.0;
    double b1 = 0.0;
    double b2 = 0.0;
    double a0 = 1.0;
    double a1 = 0.0;
    double a2 = 0.0;
};

// x rounded toward minus infinity to a multiple of 2^-20 (for either sign, so -2^-21 becomes
// -2^-20, not 0): the device truncates the same way.
double QuantizeQ20(double x);
