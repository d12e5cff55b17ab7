#pragma once

#include <QList>
#include <QStringList>

#include <cstdint>
#include <functional>

// A scripted USB bus in place of libusb-1.0. The test program defines the libusb functions the
// backend calls (fakelibusb.cpp); the linker takes a program's own definitions before those of
// a shared library, so the backend runs unchanged against this bus instead of the real one.
//
// Every attached device is an EZ-USB box whose interface 0 has two alternate settings:
// setting 0 with endpoints 0x82 (bulk in) and 0x02 (bulk out), setting 1 with 0x86 and 0x08.
// String descriptor 2 reads "Y-BEL1-1".
//
// The calls that reach a device are logged, in order, as short texts:
//   "open BBB/DDD" (bus and address as in the device node's name), "close",
//   "claim N", "release N", "GET_INTERFACE N", "GET_DESCRIPTOR string N",
//   "bulk EE LEN" (endpoint in hex, bytes asked for), "clear-halt EE".
// Finding a device (the device list, its descriptors) touches no device and is not logged.
namespace FakeLibusb {

// One answer of a bulk transfer: libusb's result and the bytes that moved.
struct Slice {
    int result = 0;
    int moved = 0;
};

struct Device {
    std::uint16_t vendor = 0x04b4;
    std::uint16_t product = 0x8613;
    int openResult = 0;              // what libusb_open returns, LIBUSB_SUCCESS by default
    std::uint8_t alternateSetting = 0; // what GET_INTERFACE answers
};

inline constexpr std::uint8_t BusNumber = 1;

// Detaches every device and forgets the log, the script and the hook. Device addresses keep
// counting, as the kernel's do, so a device attached after Reset is a new device.
void Reset();
// Attaches a device at the next free address and returns that address.
std::uint8_t Attach(const Device& device);
// Unplugs the device at this address; handles on it stay usable until closed.
void Detach(std::uint8_t address);

// The answers of the next bulk transfers, in order. A transfer beyond the script finds the
// device gone (LIBUSB_ERROR_NO_DEVICE) and is logged with " unscripted".
void ScriptTransfers(const QList<Slice>& slices);
// Called after each scripted transfer with its number, counted from 0.
void SetAfterTransfer(std::function<void(int)> hook);

QStringList Log();
// Handles opened and not yet closed.
int OpenHandles();

} // namespace FakeLibusb
