#include "biquad.h"

#include <cmath>

double QuantizeQ20(double x)
{
    constexpr double scale = 1048576.0; // 2^20
    return std::floor(x * scale) / scale;
}
