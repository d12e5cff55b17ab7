#pragma once

#include <cstdint>

// The system's names for the two numeric types used in every signal and slot signature.
typedef float tfloat;
typedef std::uint32_t uint32;
