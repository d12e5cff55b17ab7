#include "hardwareimage.h"

#include <cmath>

namespace HardwareImage {

std::int32_t GainField(tfloat dB, int fractionalBits)
{
    constexpr double largestField = 8388607.0; // 2^23 - 1
    const float factor = static_cast<float>(std::pow(10.0, double(dB) * 0.05));
    const double scaled = std::floor(double(factor) * std::ldexp(1.0, fractionalBits));
    // A gain that is not a number has no factor at all; the device gets silence rather
    // than an arbitrary one.
    if (std::isnan(scaled))
        return 0;
    if (scaled > largestField)
        return static_cast<std::int32_t>(largestField);
    return static_cast<std::int32_t>(scaled);
}

void WriteInt24(unsigned char* out, std::int32_t value)
{
    const auto bits = static_cast<std::uint32_t>(value);
    out[0] = static_cast<unsigned char>(bits >> 16);
    out[1] = static_cast<unsigned char>(bits >> 8);
    out[2] = static_cast<unsigned char>(bits);
}

} // namespace HardwareImage
