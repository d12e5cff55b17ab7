#pragma once

#include "types.h"

#include <cstdint>

// Layout of the hardware preset image: four curve blocks of 24-bit two's-complement fields,
// most significant byte first, with no header, length or checksum.
namespace HardwareImage {

constexpr int CurveBlockSize = 225;
constexpr int PresetImageSize = 4 * CurveBlockSize;
// The process-wide buffer the image is packed into; the upload sends its first 1024 bytes.
constexpr int PackBufferSize = 2048;

// Offsets within a curve block.
constexpr int InputGainOffset = 6;
constexpr int OutputGainOffset = 9;
constexpr int OutputGainCopyOffset = 12;
constexpr int SectionBlocksOffset = 15;
constexpr int SectionBlocksCopyOffset = 120;
constexpr int SectionBlockSize = 15;

constexpr int InputGainFractionalBits = 20;
constexpr int OutputGainFractionalBits = 16;

// The linear factor of a gain in dB as a fixed-point number with the given fractional bits,
// rounded down. The factor is evaluated in double and rounded to float before the scaling,
// as the device's own tools did. A factor that does not fit a signed 24-bit field gives the
// largest field value instead of wrapping to a negative gain.
std::int32_t GainField(tfloat dB, int fractionalBits);

// The low 24 bits of value, most significant byte first.
void WriteInt24(unsigned char* out, std::int32_t value);

} // namespace HardwareImage
