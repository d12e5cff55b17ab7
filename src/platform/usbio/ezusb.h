#pragma once

#include <cstdint>

// The requests of the EZ-USB general-purpose driver that the editor uses, with their 4-byte
// input records. Records are little-endian byte sequences whatever the host's byte order.

inline constexpr char EzusbDevicePathPrefix[] = "\\\\.\\Ezusb-";

// I/O control codes of device type 0x22 (unknown device), any access.
inline constexpr std::uint32_t IoctlGetStringDescriptor = 0x222044; // function 0x811, buffered
inline constexpr std::uint32_t IoctlBulkRead = 0x22204E;            // function 0x813, out direct
inline constexpr std::uint32_t IoctlBulkWrite = 0x222051;           // function 0x814, in direct

// Input record of the bulk requests: the pipe index as an unsigned 32-bit number.
struct PipeSelector {
    std::uint8_t bytes[4];

    static PipeSelector ForPipe(std::uint32_t pipeIndex);
    static std::uint32_t PipeOf(const std::uint8_t* record);
};

// Input record of the string request: descriptor index, one byte of padding, language id.
struct StringDescriptorQuery {
    std::uint8_t bytes[4];

    static StringDescriptorQuery For(std::uint8_t descriptorIndex, std::uint16_t languageId);
    static std::uint8_t IndexOf(const std::uint8_t* record);
    static std::uint16_t LanguageOf(const std::uint8_t* record);
};

static_assert(sizeof(PipeSelector) == 4 && sizeof(StringDescriptorQuery) == 4,
              "the driver takes 4-byte input records");
