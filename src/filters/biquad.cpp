/*
 * Writes a coefficient as the device's signed 24-bit field with 20 fractional bits.
 */
#include "biquad.h"

#include <cmath>
#include <cstdint>

namespace {
constexpr double q20Scale = 1048576.0; // 2^20
}

void PackQ20(double x, unsigned char* out)
{
    constexpr double lowest = -8388608.0; // -2^23
    constexpr double highest = 8388607.0; //  2^23 - 1
    double v = std::floor(x * q20Scale);
    if (!std::isfinite(v))
        v = 0.0;
    else if (v < lowest)
        v = lowest;
    else if (v > highest)
        v = highest;
    // For example, 0.5 gives 524288, written as bytes 08 00 00, and -2^-20 gives -1, masked to FF
    // FF FF.
    const auto field = std::uint32_t(std::int32_t(v)) & 0xFFFFFFu;
    out[0] = static_cast<unsigned char>(field >> 16);
    out[1] = static_cast<unsigned char>(field >> 8);
    out[2] = static_cast<unsigned char>(field);
}
