// Feeds arbitrary descriptors and byte counts to the device-string decoding.
// Input: two bytes of a signed little-endian byte count as the driver might report it, then
// the descriptor as the device might send it (cut to the link's 128-byte buffer).
#include "devicestring.h"

#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <vector>

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size)
{
    if (size < 2)
        return 0;
    const int byteCount = std::int16_t(data[0] | data[1] << 8);
    const std::size_t descriptorSize = size - 2 < 128 ? size - 2 : 128;
    // Exactly as many bytes as the device sent, so a read past them is caught.
    std::vector<char> descriptor(data + 2, data + 2 + descriptorSize);
    const QString text = DecodeDeviceString(descriptor.data(), int(descriptor.size()), byteCount);
    // One character per UTF-16 unit after the header, at most.
    if (text.size() > 63)
        std::abort();
    return 0;
}
