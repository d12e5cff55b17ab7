#pragma once

#include "usbiosession.h"

#include <QByteArray>

#include <cstdint>
#include <memory>
#include <vector>

struct libusb_interface_descriptor;
struct libusb_endpoint_descriptor;

// The EZ-USB driver's requests on a real device through libusb-1.0.
// "\\.\Ezusb-N" is the N-th device whose vendor:product pair is in the list of YBEL_USB_IDS
// (comma-separated vvvv:pppp in hex) or, when that is unset, in DefaultUsbIds(). Opening
// only opens the device node, which is all the once-a-second presence poll needs; a device
// node this user may not open is reported once per attached device, on standard error.
// The first transfer on a handle claims interface 0, so another program cannot use the box
// at the same time (a box claimed elsewhere fails that transfer with SharingViolation). Pipe
// index n is the n-th endpoint of interface 0's alternate setting, as the device reported it
// when first asked since it was attached. Requests use libusb's synchronous calls in slices,
// so that a cancel from another thread ends them within one slice (a bulk transfer's short
// one, a string request's whole second); a request itself has no time limit, as the
// driver's has none.

struct UsbId {
    std::uint16_t vendor = 0;
    std::uint16_t product = 0;

    bool operator==(const UsbId& other) const { return vendor == other.vendor && product == other.product; }
};

// The unprogrammed EZ-USB FX2 (04b4:8613) and EZ-USB (0547:2131) identities.
std::vector<UsbId> DefaultUsbIds();

// Reads "vvvv:pppp,vvvv:pppp". Entries that are not two hex numbers of one to four digits
// are left out and listed in *rejected (comma-separated), when given.
std::vector<UsbId> ParseUsbIds(const QByteArray& text, QByteArray* rejected = nullptr);

// The last-error code (usbio.h) for a libusb error code.
std::uint32_t UsbIoErrorFromLibusb(int libusbError);

// The endpoint that pipe index `pipe` names in an alternate setting, or null.
const libusb_endpoint_descriptor* EndpointForPipe(const libusb_interface_descriptor& setting, std::uint32_t pipe);

// Fails with FileNotFound when libusb has no USB bus or no matching device is attached.
std::unique_ptr<UsbIoSession> OpenLibusbSession(int deviceIndex, std::uint32_t* error);
