#pragma once

#include <cstdint>

// One open handle as a backend serves it. Request blocks until the driver request completes
// or Cancel is called from another thread; Cancel also fails every later request at once.
class UsbIoSession {
public:
    virtual ~UsbIoSession() = default;

    // Returns UsbIoError::None on success, with *bytesReturned <= outSize.
    virtual std::uint32_t Request(std::uint32_t controlCode, const std::uint8_t* input, std::uint32_t inSize,
                                  std::uint8_t* output, std::uint32_t outSize, std::uint32_t* bytesReturned) = 0;
    virtual void Cancel() = 0;
};
