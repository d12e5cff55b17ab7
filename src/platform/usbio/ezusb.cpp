/*
 * Packs and unpacks the driver's 4-byte input records as little-endian bytes, done with shifts so
 * the host's byte order does not matter.
 */
#include "ezusb.h"

PipeSelector PipeSelector::ForPipe(std::uint32_t pipeIndex)
{
    // Example: pipe 1 gives bytes {1, 0, 0, 0}.
    return {{std::uint8_t(pipeIndex), std::uint8_t(pipeIndex >> 8), std::uint8_t(pipeIndex >> 16),
             std::uint8_t(pipeIndex >> 24)}};
}

std::uint32_t PipeSelector::PipeOf(const std::uint8_t* record)
{
    return std::uint32_t(record[0]) | std::uint32_t(record[1]) << 8 | std::uint32_t(record[2]) << 16 |
           std::uint32_t(record[3]) << 24;
}

StringDescriptorQuery StringDescriptorQuery::For(std::uint8_t descriptorIndex, std::uint16_t languageId)
{
    // Example: index 2 with language 0x1234 gives {2, 0, 0x34, 0x12}. Byte 1 is padding, always 0.
    return {{descriptorIndex, 0, std::uint8_t(languageId), std::uint8_t(languageId >> 8)}};
}

std::uint8_t StringDescriptorQuery::IndexOf(const std::uint8_t* record)
{
    return record[0];
}

std::uint16_t StringDescriptorQuery::LanguageOf(const std::uint8_t* record)
{
    return std::uint16_t(record[2] | record[3] << 8);
}
