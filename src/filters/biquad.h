#pragma once

#include <cmath>

// Second-order section coefficients, their fixed-point rounding and their device field.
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
// -2^-20, not 0): the device truncates the same way. Inline: every design calls it six times.
inline double QuantizeQ20(double x)
{
    constexpr double scale = 1048576.0; // 2^20
    return std::floor(x * scale) / scale;
}

// The device's 24-bit field for x: floor(x * 2^20) in two's complement, most significant byte
// first, to out[0 .. 2]. A value outside -8 <= x < 8 saturates to the field's range instead of
// wrapping, which would hand the device a wildly different filter; a value that is not finite
// packs as 00 00 00.
void PackQ20(double x, unsigned char* out);
