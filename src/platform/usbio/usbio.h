#pragma once

#include <cstdint>

// Device I/O in the shape the driver handle needs it: open a device path, issue synchronous
// I/O control requests on the handle, close it, ask why the last call failed. Behind the
// calls sits the EZ-USB general-purpose driver (ezusb.h), answered by one of two backends
// chosen at every open by the environment variable YBEL_USB_BACKEND:
//   "libusb" (also when unset): a real device through libusb-1.0 (libusbbackend.h);
//   "emulator": the in-process emulated box (emulatedbox.h).
// Any other value makes every open fail with UsbIoError::NotSupported.
//
// All functions may be called from any thread. A handle is used by one request at a time;
// UsbIoCancel is the one call meant to run beside a pending request on another thread.

using UsbIoHandle = std::intptr_t;
inline constexpr UsbIoHandle InvalidUsbIoHandle = -1;

// Last-error codes. The numbers are those a Windows driver stack reports for the same
// conditions, so that a debug line reads the same whichever backend produced it.
namespace UsbIoError {
inline constexpr std::uint32_t None = 0;
inline constexpr std::uint32_t FileNotFound = 2;          // no such device path or no device
inline constexpr std::uint32_t AccessDenied = 5;
inline constexpr std::uint32_t InvalidHandle = 6;
inline constexpr std::uint32_t NotEnoughMemory = 8;
inline constexpr std::uint32_t GeneralFailure = 31;       // the device stalled or refused
inline constexpr std::uint32_t SharingViolation = 32;     // the device is already open
inline constexpr std::uint32_t NotSupported = 50;
inline constexpr std::uint32_t InvalidParameter = 87;
inline constexpr std::uint32_t Timeout = 121;
inline constexpr std::uint32_t MoreData = 234;            // the device sent more than asked for
inline constexpr std::uint32_t OperationAborted = 995;    // cancelled by UsbIoCancel
inline constexpr std::uint32_t IoDeviceError = 1117;
inline constexpr std::uint32_t DeviceNotConnected = 1167; // unplugged while open
} // namespace UsbIoError

// Opens a device path of the form "\\.\Ezusb-N" (the N-th device, counted from 0) for
// reading and writing without sharing: a second open of the same path fails with
// SharingViolation until the first handle is closed. Returns InvalidUsbIoHandle on failure.
UsbIoHandle UsbIoOpen(const char* path);

// One synchronous driver request: control code, an input record of inSize bytes, an output
// buffer of outSize bytes. On success stores the bytes the driver moved (never more than
// outSize) in *bytesReturned and returns true. Blocks until the driver completes the request
// or it is cancelled; a cancelled request returns false with OperationAborted.
bool UsbIoControl(UsbIoHandle handle, std::uint32_t controlCode, const void* input, std::uint32_t inSize,
                  void* output, std::uint32_t outSize, std::uint32_t* bytesReturned);

// Closes the handle; a request still pending on it is cancelled first.
bool UsbIoClose(UsbIoHandle handle);

// Cancels the request pending on the handle and fails every later request on it at once,
// until the handle is closed. The stand-in for stopping a worker whose request hangs:
// the worker returns from its request instead of being killed while it holds resources.
void UsbIoCancel(UsbIoHandle handle);

// The error of the calling thread's last failed UsbIo call.
std::uint32_t UsbIoLastError();
