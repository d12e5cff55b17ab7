#include "libusbbackend.h"

#include "ezusb.h"
#include "usbio.h"

#include <QList>
#include <QtGlobal>

#include <libusb.h>

#include <algorithm>
#include <atomic>
#include <map>
#include <mutex>
#include <set>
#include <tuple>

namespace {

// How long one synchronous bulk call may block before the request looks at its cancel flag
// again: the delay with which a cancelled transfer ends. A bulk transfer cut off by its slice
// goes on with the bytes left, so the slice can be short.
constexpr unsigned int BulkSliceMs = 50;
// A control request cut off by its time-out starts again from its setup stage, so it must be
// given the whole time USB lets a device take to answer (500 ms for the data, 50 for the
// status stage): a shorter slice would ask a slow but sound device again and again.
constexpr unsigned int ControlRequestMs = 1000;
constexpr std::uint8_t InterfaceNumber = 0;
constexpr std::uint8_t GetInterfaceRequest = 0x0A;

// One libusb context for the process, made on first use. Null when libusb found no USB
// bus to work with: every open then fails as if no device were attached.
libusb_context* Context()
{
    static libusb_context* const context = [] {
        libusb_context* made = nullptr;
        return libusb_init(&made) == LIBUSB_SUCCESS ? made : nullptr;
    }();
    return context;
}

std::vector<UsbId> ConfiguredUsbIds()
{
    if (!qEnvironmentVariableIsSet("YBEL_USB_IDS"))
        return DefaultUsbIds();
    const QByteArray text = qgetenv("YBEL_USB_IDS");
    QByteArray rejected;
    std::vector<UsbId> ids = ParseUsbIds(text, &rejected);
    if (!rejected.isEmpty()) {
        // The poll opens the device every second: say it once per value, not every time.
        static std::mutex warnedMutex;
        static QByteArray warnedFor;
        std::lock_guard<std::mutex> lock(warnedMutex);
        if (warnedFor != text) {
            warnedFor = text;
            qWarning("YBEL_USB_IDS: ignoring %s (expected vvvv:pppp in hex)", rejected.constData());
        }
    }
    return ids;
}

bool ParseHexId(const QByteArray& text, std::uint16_t* value)
{
    if (text.isEmpty() || text.size() > 4)
        return false;
    bool ok = false;
    const uint parsed = text.toUInt(&ok, 16);
    if (!ok)
        return false;
    *value = std::uint16_t(parsed);
    return true;
}

struct PipeEndpoint {
    std::uint8_t address = 0;
    std::uint8_t transferType = 0;
};

// Names a device for as long as it stays attached: the kernel gives a device that is plugged
// in again the next free address on its bus, and libusb tells its devices apart the same way.
struct AttachedDevice {
    std::uint8_t bus = 0;
    std::uint8_t address = 0;

    static AttachedDevice Of(libusb_device* device)
    {
        return {libusb_get_bus_number(device), libusb_get_device_address(device)};
    }
    bool operator<(const AttachedDevice& other) const
    {
        return std::tie(bus, address) < std::tie(other.bus, other.address);
    }
};

// The alternate setting interface 0 is in, asked once per attached device: the question is a
// request on the bus, and nothing in the editor changes the setting. An unanswered question is
// not remembered, so the next claim asks again. Needs the interface claimed.
std::uint8_t AlternateSetting(libusb_device_handle* handle)
{
    static std::mutex mutex;
    static std::map<AttachedDevice, std::uint8_t> known; // bounded by the addresses a bus has
    const AttachedDevice device = AttachedDevice::Of(libusb_get_device(handle));
    {
        std::lock_guard<std::mutex> lock(mutex);
        const auto it = known.find(device);
        if (it != known.end())
            return it->second;
    }
    unsigned char setting = 0;
    const int result = libusb_control_transfer(
        handle, LIBUSB_ENDPOINT_IN | LIBUSB_REQUEST_TYPE_STANDARD | LIBUSB_RECIPIENT_INTERFACE, GetInterfaceRequest,
        0, InterfaceNumber, &setting, 1, ControlRequestMs);
    if (result != 1)
        return 0;
    std::lock_guard<std::mutex> lock(mutex);
    known[device] = setting;
    return setting;
}

std::uint32_t ReadPipes(libusb_device* device, std::uint8_t alternateSetting, std::vector<PipeEndpoint>* pipes)
{
    libusb_config_descriptor* config = nullptr;
    const int result = libusb_get_active_config_descriptor(device, &config);
    if (result != LIBUSB_SUCCESS)
        return UsbIoErrorFromLibusb(result);
    std::uint32_t error = UsbIoError::FileNotFound;
    for (int i = 0; i < config->bNumInterfaces; ++i) {
        const libusb_interface& interface = config->interface[i];
        for (int a = 0; a < interface.num_altsetting; ++a) {
            const libusb_interface_descriptor& setting = interface.altsetting[a];
            if (setting.bInterfaceNumber != InterfaceNumber || setting.bAlternateSetting != alternateSetting)
                continue;
            for (std::uint32_t pipe = 0; const libusb_endpoint_descriptor* endpoint = EndpointForPipe(setting, pipe);
                 ++pipe)
                pipes->push_back({endpoint->bEndpointAddress,
                                  std::uint8_t(endpoint->bmAttributes & LIBUSB_TRANSFER_TYPE_MASK)});
            error = UsbIoError::None;
        }
    }
    libusb_free_config_descriptor(config);
    return error;
}

class LibusbSession : public UsbIoSession {
public:
    explicit LibusbSession(libusb_device_handle* handle) : handle(handle) {}

    ~LibusbSession() override
    {
        if (claimed)
            libusb_release_interface(handle, InterfaceNumber);
        libusb_close(handle);
    }

    std::uint32_t Request(std::uint32_t controlCode, const std::uint8_t* input, std::uint32_t inSize,
                          std::uint8_t* output, std::uint32_t outSize, std::uint32_t* bytesReturned) override
    {
        *bytesReturned = 0;
        if (inSize != 4)
            return UsbIoError::InvalidParameter;
        switch (controlCode) {
        case IoctlBulkWrite:
            return Transfer(PipeSelector::PipeOf(input), LIBUSB_ENDPOINT_OUT, output, outSize, bytesReturned);
        case IoctlBulkRead:
            return Transfer(PipeSelector::PipeOf(input), LIBUSB_ENDPOINT_IN, output, outSize, bytesReturned);
        case IoctlGetStringDescriptor:
            return StringDescriptor(StringDescriptorQuery::IndexOf(input), StringDescriptorQuery::LanguageOf(input),
                                    output, outSize, bytesReturned);
        default:
            return UsbIoError::InvalidParameter;
        }
    }

    void Cancel() override { cancelled = true; }

private:
    std::uint32_t Transfer(std::uint32_t pipe, std::uint8_t direction, std::uint8_t* buffer, std::uint32_t size,
                           std::uint32_t* moved)
    {
        const std::uint32_t claimError = ClaimInterface();
        if (claimError != UsbIoError::None)
            return claimError;
        if (pipe >= pipes.size() || (pipes[pipe].address & LIBUSB_ENDPOINT_DIR_MASK) != direction)
            return UsbIoError::InvalidParameter;
        const PipeEndpoint endpoint = pipes[pipe];
        if (endpoint.transferType != LIBUSB_TRANSFER_TYPE_BULK &&
            endpoint.transferType != LIBUSB_TRANSFER_TYPE_INTERRUPT)
            return UsbIoError::NotSupported;
        const int total = int(qMin<std::uint32_t>(size, 0x7FFFFFFF));
        int done = 0;
        for (;;) {
            if (cancelled)
                return UsbIoError::OperationAborted;
            int got = 0;
            const int result = endpoint.transferType == LIBUSB_TRANSFER_TYPE_BULK
                                   ? libusb_bulk_transfer(handle, endpoint.address, buffer + done, total - done, &got,
                                                          BulkSliceMs)
                                   : libusb_interrupt_transfer(handle, endpoint.address, buffer + done,
                                                               total - done, &got, BulkSliceMs);
            done += qBound(0, got, total - done);
            // A slice can run out just as its last bytes move. Going on would send an empty
            // packet, or wait for a read the device never answers: the request is complete.
            if (result == LIBUSB_SUCCESS || (result == LIBUSB_ERROR_TIMEOUT && total > 0 && done == total)) {
                *moved = std::uint32_t(done);
                return UsbIoError::None;
            }
            // A slice that ran out only means the device has not answered yet: the driver
            // would go on waiting, so go on with what is left.
            // A stalled endpoint stays stalled until the host clears it: clear it now, so that
            // this request fails but the next one can go through without replugging the box.
            if (result == LIBUSB_ERROR_PIPE)
                libusb_clear_halt(handle, endpoint.address);
            if (result != LIBUSB_ERROR_TIMEOUT)
                return UsbIoErrorFromLibusb(result);
        }
    }

    std::uint32_t StringDescriptor(std::uint8_t index, std::uint16_t language, std::uint8_t* buffer,
                                   std::uint32_t size, std::uint32_t* moved)
    {
        const std::uint16_t length = std::uint16_t(qMin<std::uint32_t>(size, 0xFFFF));
        for (;;) {
            if (cancelled)
                return UsbIoError::OperationAborted;
            const int result = libusb_control_transfer(
                handle, LIBUSB_ENDPOINT_IN | LIBUSB_REQUEST_TYPE_STANDARD | LIBUSB_RECIPIENT_DEVICE,
                LIBUSB_REQUEST_GET_DESCRIPTOR, std::uint16_t(LIBUSB_DT_STRING << 8 | index), language, buffer, length,
                ControlRequestMs);
            if (result >= 0) {
                *moved = std::uint32_t(qMin(result, int(length)));
                return UsbIoError::None;
            }
            if (result != LIBUSB_ERROR_TIMEOUT)
                return UsbIoErrorFromLibusb(result);
        }
    }

    // Claims interface 0 and learns its pipes at the session's first transfer, not at the open:
    // the presence poll opens the device every second, and claiming (with the kernel driver
    // detached and attached again on release) is work on the device the poll does not need.
    std::uint32_t ClaimInterface()
    {
        if (claimed)
            return UsbIoError::None;
        libusb_set_auto_detach_kernel_driver(handle, 1); // not every platform can; the claim tells
        const int result = libusb_claim_interface(handle, InterfaceNumber);
        if (result != LIBUSB_SUCCESS)
            return UsbIoErrorFromLibusb(result);
        pipes.clear();
        const std::uint32_t error = ReadPipes(libusb_get_device(handle), AlternateSetting(handle), &pipes);
        if (error != UsbIoError::None) {
            libusb_release_interface(handle, InterfaceNumber);
            return error;
        }
        claimed = true;
        return UsbIoError::None;
    }

    libusb_device_handle* const handle;
    bool claimed = false;
    std::vector<PipeEndpoint> pipes;
    std::atomic<bool> cancelled{false};
};

// Says once per attached device why a box that is there cannot be used: without a word it
// would look absent, and the poll tries again every second.
void WarnAccessDenied(libusb_device* device)
{
    static std::mutex mutex;
    static std::set<AttachedDevice> warned; // bounded by the addresses a bus has
    const AttachedDevice attached = AttachedDevice::Of(device);
    {
        std::lock_guard<std::mutex> lock(mutex);
        if (!warned.insert(attached).second)
            return;
    }
    qWarning("Y-BEL box found at /dev/bus/usb/%03u/%03u, but this user may not open it: install the udev rule "
             "udev/70-ybel.rules as the README describes, then plug the box in again",
             unsigned(attached.bus), unsigned(attached.address));
}

// Opens the device node only; the interface is claimed by the first transfer.
std::unique_ptr<UsbIoSession> OpenDevice(libusb_device* device, std::uint32_t* error)
{
    libusb_device_handle* handle = nullptr;
    const int result = libusb_open(device, &handle);
    if (result != LIBUSB_SUCCESS) {
        if (result == LIBUSB_ERROR_ACCESS)
            WarnAccessDenied(device);
        *error = UsbIoErrorFromLibusb(result);
        return nullptr;
    }
    return std::make_unique<LibusbSession>(handle);
}

} // namespace

std::vector<UsbId> DefaultUsbIds()
{
    return {{0x04b4, 0x8613}, {0x0547, 0x2131}};
}

std::vector<UsbId> ParseUsbIds(const QByteArray& text, QByteArray* rejected)
{
    std::vector<UsbId> ids;
    QList<QByteArray> bad;
    for (const QByteArray& raw : text.split(',')) {
        const QByteArray entry = raw.trimmed();
        if (entry.isEmpty())
            continue;
        const QList<QByteArray> parts = entry.split(':');
        UsbId id;
        if (parts.size() == 2 && ParseHexId(parts[0], &id.vendor) && ParseHexId(parts[1], &id.product))
            ids.push_back(id);
        else
            bad.append(entry);
    }
    if (rejected)
        *rejected = bad.join(',');
    return ids;
}

std::uint32_t UsbIoErrorFromLibusb(int libusbError)
{
    switch (libusbError) {
    case LIBUSB_SUCCESS:
        return UsbIoError::None;
    case LIBUSB_ERROR_IO:
        return UsbIoError::IoDeviceError;
    case LIBUSB_ERROR_INVALID_PARAM:
        return UsbIoError::InvalidParameter;
    case LIBUSB_ERROR_ACCESS:
        return UsbIoError::AccessDenied;
    case LIBUSB_ERROR_NO_DEVICE:
        return UsbIoError::DeviceNotConnected;
    case LIBUSB_ERROR_NOT_FOUND:
        return UsbIoError::FileNotFound;
    case LIBUSB_ERROR_BUSY:
        return UsbIoError::SharingViolation;
    case LIBUSB_ERROR_TIMEOUT:
        return UsbIoError::Timeout;
    case LIBUSB_ERROR_OVERFLOW:
        return UsbIoError::MoreData;
    case LIBUSB_ERROR_INTERRUPTED:
        return UsbIoError::OperationAborted;
    case LIBUSB_ERROR_NO_MEM:
        return UsbIoError::NotEnoughMemory;
    case LIBUSB_ERROR_NOT_SUPPORTED:
        return UsbIoError::NotSupported;
    default: // LIBUSB_ERROR_PIPE (a stall), LIBUSB_ERROR_OTHER and codes of later versions
        return UsbIoError::GeneralFailure;
    }
}

const libusb_endpoint_descriptor* EndpointForPipe(const libusb_interface_descriptor& setting, std::uint32_t pipe)
{
    if (setting.endpoint == nullptr || pipe >= setting.bNumEndpoints)
        return nullptr;
    return &setting.endpoint[pipe];
}

std::unique_ptr<UsbIoSession> OpenLibusbSession(int deviceIndex, std::uint32_t* error)
{
    *error = UsbIoError::FileNotFound;
    libusb_context* const context = Context();
    if (context == nullptr)
        return nullptr;
    const std::vector<UsbId> ids = ConfiguredUsbIds();
    libusb_device** devices = nullptr;
    const ssize_t count = libusb_get_device_list(context, &devices);
    if (count < 0) {
        *error = UsbIoErrorFromLibusb(int(count));
        return nullptr;
    }
    std::unique_ptr<UsbIoSession> session;
    int matches = 0;
    for (ssize_t i = 0; i < count; ++i) {
        libusb_device_descriptor descriptor;
        if (libusb_get_device_descriptor(devices[i], &descriptor) != LIBUSB_SUCCESS)
            continue;
        const UsbId id{descriptor.idVendor, descriptor.idProduct};
        if (std::find(ids.begin(), ids.end(), id) == ids.end())
            continue;
        if (matches++ == deviceIndex) {
            session = OpenDevice(devices[i], error);
            break;
        }
    }
    libusb_free_device_list(devices, 1);
    return session;
}
