#pragma once

#include "usbiosession.h"

#include <cstdint>
#include <memory>

// A handle on the emulated box: forwards to EmulatedBox::Instance() and carries the
// handle's cancelled state, which the box reads under its own lock.
class EmulatedBoxSession : public UsbIoSession {
public:
    // Fails with FileNotFound while the box is absent.
    static std::unique_ptr<UsbIoSession> Open(std::uint32_t* error);
    ~EmulatedBoxSession() override;

    std::uint32_t Request(std::uint32_t controlCode, const std::uint8_t* input, std::uint32_t inSize,
                          std::uint8_t* output, std::uint32_t outSize, std::uint32_t* bytesReturned) override;
    void Cancel() override;

    bool cancelled = false; // guarded by the box's mutex

private:
    EmulatedBoxSession() = default;
};
