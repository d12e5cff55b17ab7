/*
 * Stands in for libusb with one process-wide scripted bus that holds the attached devices, a queue
 * of transfer answers, an optional hook and a text log. The FakeLibusb functions let a test attach
 * and unplug devices and script answers, and the libusb_* definitions below are what the backend
 * calls, all reading or changing that same bus. Finding devices answers from the stored Device
 * specs and a fixed descriptor tree without logging. Open, close, claim, release, clear-halt,
 * control requests and transfers append to the log. Transfers use script slices in order, so a
 * test must script them before it issues any transfer.
 */
#include "fakelibusb.h"

#include <QString>
#include <QtGlobal>

#include <libusb.h>

#include <algorithm>
#include <cstring>
#include <memory>
#include <vector>

// The opaque libusb types, as this bus needs them.
struct libusb_context {
    // Holds no state; libusb_init only hands out its address so the backend gets a non-null
    // context.
    int unused = 0;
};

// The bus owns each of these, while handles and device lists hold raw pointers into the bus's
// vector.
struct libusb_device {
    FakeLibusb::Device spec;
    // Set by Attach to a value from 1 to 127 and shown in NodeName and libusb_get_device_address.
    std::uint8_t address = 0;
    // Cleared by Detach: the device then drops out of the device list, and claim, release,
    // clear-halt, the two answered control requests and transfers through handles already open
    // return LIBUSB_ERROR_NO_DEVICE.
    bool attached = true;
};

// Created by libusb_open and deleted by libusb_close.
struct libusb_device_handle {
    libusb_device* device = nullptr;
};

namespace {

struct ScriptedBus {
    libusb_context context;
    // Every device attached since Reset, unplugged ones included: a handle may outlive the plug.
    std::vector<std::unique_ptr<libusb_device>> devices;
    // Reset leaves this alone, so addresses keep rising across tests until they wrap from 127 back
    // to 1.
    std::uint8_t lastAddress = 0;
    QList<FakeLibusb::Slice> script;
    // Index of the slice Transfer uses next; ScriptTransfers and Reset set it back to 0.
    int nextSlice = 0;
    // Called with the slice index after each scripted transfer; empty when no test set one.
    std::function<void(int)> afterTransfer;
    QStringList log;
    // Raised by each successful libusb_open and lowered by each libusb_close; the tests' cleanup
    // expects it back at 0.
    int openHandles = 0;
};

// A function-local static, so the bus comes into being on first use, from the test helpers or from
// the libusb calls, whichever runs first.
ScriptedBus& TheBus()
{
    static ScriptedBus bus;
    return bus;
}

// Builds a bulk endpoint with a 512-byte maximum packet; only the address differs between the four
// endpoints.
libusb_endpoint_descriptor BulkEndpoint(std::uint8_t address)
{
    libusb_endpoint_descriptor endpoint = {};
    endpoint.bLength = LIBUSB_DT_ENDPOINT_SIZE;
    endpoint.bDescriptorType = LIBUSB_DT_ENDPOINT;
    endpoint.bEndpointAddress = address;
    endpoint.bmAttributes = LIBUSB_TRANSFER_TYPE_BULK;
    endpoint.wMaxPacketSize = 512;
    return endpoint;
}

// Order matters: pipe 0 is the IN endpoint listed first and pipe 1 the OUT endpoint, so a read on
// pipe 0 shows as "bulk 82" and a write on pipe 1 as "bulk 02" in setting 0.
const libusb_endpoint_descriptor SettingZeroEndpoints[] = {BulkEndpoint(0x82), BulkEndpoint(0x02)};
const libusb_endpoint_descriptor SettingOneEndpoints[] = {BulkEndpoint(0x86), BulkEndpoint(0x08)};

// Every setting belongs to interface 0 and declares two endpoints, so the array passed in must
// hold at least two.
libusb_interface_descriptor Setting(std::uint8_t number, const libusb_endpoint_descriptor* endpoints)
{
    libusb_interface_descriptor setting = {};
    setting.bLength = LIBUSB_DT_INTERFACE_SIZE;
    setting.bDescriptorType = LIBUSB_DT_INTERFACE;
    setting.bInterfaceNumber = 0;
    setting.bAlternateSetting = number;
    setting.bNumEndpoints = 2;
    setting.bInterfaceClass = LIBUSB_CLASS_VENDOR_SPEC;
    setting.endpoint = endpoints;
    return setting;
}

const libusb_interface_descriptor InterfaceZeroSettings[] = {Setting(0, SettingZeroEndpoints),
                                                            Setting(1, SettingOneEndpoints)};
// One interface with two alternate settings. Config descriptors point here rather than copying, so
// freeing a config never frees these statics.
const libusb_interface InterfaceZero = {InterfaceZeroSettings, 2};

// At least two lower-case hex digits: 2 gives "02" and 0x82 gives "82", the forms in "bulk 02 64"
// and "clear-halt 82".
QString Hex(unsigned value)
{
    return QStringLiteral("%1").arg(value, 2, 16, QLatin1Char('0'));
}

// Bus and address as three decimal digits each, so address 5 gives "001/005".
QString NodeName(const libusb_device* device)
{
    return QStringLiteral("%1/%2").arg(FakeLibusb::BusNumber, 3, 10, QLatin1Char('0')).arg(device->address, 3, 10,
                                                                                      QLatin1Char('0'));
}

// Shared by bulk and interrupt transfers. It logs the request and answers with the next script
// slice. A detached device or a used-up script gives LIBUSB_ERROR_NO_DEVICE with nothing moved and
// leaves the script where it was.
int Transfer(const char* kind, libusb_device_handle* handle, unsigned char endpoint, unsigned char* data,
             int length, int* actualLength)
{
    ScriptedBus& bus = TheBus();
    const QString entry = QStringLiteral("%1 %2 %3").arg(QLatin1String(kind), Hex(endpoint)).arg(length);
    *actualLength = 0;
    if (!handle->device->attached || bus.nextSlice >= bus.script.size()) {
        bus.log << entry + QStringLiteral(" unscripted");
        return LIBUSB_ERROR_NO_DEVICE;
    }
    bus.log << entry;
    // Advanced before the hook runs, so a hook that calls back into the bus finds the next slice
    // already chosen.
    const int index = bus.nextSlice++;
    const FakeLibusb::Slice slice = bus.script[index];
    // The slice's count is clamped to the request: a slice of 64 on a request of 24 moves 24, and
    // a negative count moves 0.
    const int moved = qBound(0, slice.moved, length);
    // Touch exactly the bytes that moved, so that a buffer too short for them shows up under
    // the address sanitizer.
    if (endpoint & LIBUSB_ENDPOINT_IN)
        std::memset(data, 0xA5, std::size_t(moved));
    else
        for (int i = 0; i < moved; ++i)
            static_cast<void>(*static_cast<volatile unsigned char*>(data + i));
    *actualLength = moved;
    // Runs after the bytes moved and before the result returns, so a test can act between slices,
    // for example by cancelling after slice 0.
    if (bus.afterTransfer)
        bus.afterTransfer(index);
    // The result does not depend on the bytes moved, so a slice can report LIBUSB_ERROR_TIMEOUT
    // and still have moved every byte.
    return slice.result;
}

} // namespace

namespace FakeLibusb {

// Clears everything except lastAddress. The device objects are destroyed here, so any handle or
// device list from before must already be gone.
void Reset()
{
    ScriptedBus& bus = TheBus();
    bus.devices.clear();
    bus.script.clear();
    bus.nextSlice = 0;
    bus.afterTransfer = nullptr;
    bus.log.clear();
    bus.openHandles = 0;
}

std::uint8_t Attach(const Device& spec)
{
    ScriptedBus& bus = TheBus();
    // Wraps 127 back to 1, so 0 is never handed out; the first Attach after program start gets 1.
    bus.lastAddress = bus.lastAddress >= 127 ? 1 : bus.lastAddress + 1;
    auto device = std::make_unique<libusb_device>();
    device->spec = spec;
    device->address = bus.lastAddress;
    bus.devices.push_back(std::move(device));
    return bus.lastAddress;
}

void Detach(std::uint8_t address)
{
    // Marks every device with that address but keeps each object, so handles on it stay valid
    // until closed.
    for (const auto& device : TheBus().devices)
        if (device->address == address)
            device->attached = false;
}

void ScriptTransfers(const QList<Slice>& slices)
{
    // Replaces any earlier script and starts again from its first slice.
    TheBus().script = slices;
    TheBus().nextSlice = 0;
}

void SetAfterTransfer(std::function<void(int)> hook)
{
    TheBus().afterTransfer = std::move(hook);
}

QStringList Log()
{
    return TheBus().log;
}

int OpenHandles()
{
    return TheBus().openHandles;
}

} // namespace FakeLibusb

// The libusb functions the backend calls, on the bus above.

int LIBUSB_CALL libusb_init(libusb_context** context)
{
    *context = &TheBus().context;
    return LIBUSB_SUCCESS;
}

// Lists only attached devices, as a null-terminated array whose count is returned; an empty bus
// gives 0 and a one-element array holding null. The caller releases the array with
// libusb_free_device_list.
ssize_t LIBUSB_CALL libusb_get_device_list(libusb_context*, libusb_device*** list)
{
    std::vector<libusb_device*> attached;
    for (const auto& device : TheBus().devices)
        if (device->attached)
            attached.push_back(device.get());
    *list = new libusb_device*[attached.size() + 1];
    std::copy(attached.begin(), attached.end(), *list);
    (*list)[attached.size()] = nullptr;
    return ssize_t(attached.size());
}

void LIBUSB_CALL libusb_free_device_list(libusb_device** list, int)
{
    delete[] list;
}

// Only vendor and product come from the Device spec. Every other field is zero, except the length,
// the type and one configuration.
int LIBUSB_CALL libusb_get_device_descriptor(libusb_device* device, libusb_device_descriptor* descriptor)
{
    *descriptor = {};
    descriptor->bLength = LIBUSB_DT_DEVICE_SIZE;
    descriptor->bDescriptorType = LIBUSB_DT_DEVICE;
    descriptor->idVendor = device->spec.vendor;
    descriptor->idProduct = device->spec.product;
    descriptor->bNumConfigurations = 1;
    return LIBUSB_SUCCESS;
}

// Returns the same tree whatever device is asked for, with a new outer struct on each call that
// libusb_free_config_descriptor deletes.
int LIBUSB_CALL libusb_get_active_config_descriptor(libusb_device*, libusb_config_descriptor** config)
{
    *config = new libusb_config_descriptor{};
    (*config)->bLength = LIBUSB_DT_CONFIG_SIZE;
    (*config)->bDescriptorType = LIBUSB_DT_CONFIG;
    (*config)->bNumInterfaces = 1;
    (*config)->bConfigurationValue = 1;
    (*config)->interface = &InterfaceZero;
    return LIBUSB_SUCCESS;
}

void LIBUSB_CALL libusb_free_config_descriptor(libusb_config_descriptor* config)
{
    delete config;
}

uint8_t LIBUSB_CALL libusb_get_bus_number(libusb_device*)
{
    return FakeLibusb::BusNumber;
}

uint8_t LIBUSB_CALL libusb_get_device_address(libusb_device* device)
{
    return device->address;
}

// Logs before looking at openResult, so a refused open still appears as "open BBB/DDD" but creates
// no handle and does not count as open.
int LIBUSB_CALL libusb_open(libusb_device* device, libusb_device_handle** handle)
{
    ScriptedBus& bus = TheBus();
    bus.log << QStringLiteral("open ") + NodeName(device);
    if (device->spec.openResult != LIBUSB_SUCCESS)
        return device->spec.openResult;
    *handle = new libusb_device_handle{device};
    ++bus.openHandles;
    return LIBUSB_SUCCESS;
}

void LIBUSB_CALL libusb_close(libusb_device_handle* handle)
{
    ScriptedBus& bus = TheBus();
    bus.log << QStringLiteral("close");
    --bus.openHandles;
    delete handle;
}

libusb_device* LIBUSB_CALL libusb_get_device(libusb_device_handle* handle)
{
    return handle->device;
}

int LIBUSB_CALL libusb_set_auto_detach_kernel_driver(libusb_device_handle*, int)
{
    return LIBUSB_SUCCESS;
}

int LIBUSB_CALL libusb_claim_interface(libusb_device_handle* handle, int interfaceNumber)
{
    TheBus().log << QStringLiteral("claim %1").arg(interfaceNumber);
    return handle->device->attached ? LIBUSB_SUCCESS : LIBUSB_ERROR_NO_DEVICE;
}

int LIBUSB_CALL libusb_release_interface(libusb_device_handle* handle, int interfaceNumber)
{
    TheBus().log << QStringLiteral("release %1").arg(interfaceNumber);
    return handle->device->attached ? LIBUSB_SUCCESS : LIBUSB_ERROR_NO_DEVICE;
}

int LIBUSB_CALL libusb_clear_halt(libusb_device_handle* handle, unsigned char endpoint)
{
    TheBus().log << QStringLiteral("clear-halt ") + Hex(endpoint);
    return handle->device->attached ? LIBUSB_SUCCESS : LIBUSB_ERROR_NO_DEVICE;
}

int LIBUSB_CALL libusb_control_transfer(libusb_device_handle* handle, uint8_t requestType, uint8_t request,
                                        uint16_t value, uint16_t index, unsigned char* data, uint16_t length,
                                        unsigned int)
{
    ScriptedBus& bus = TheBus();
    const libusb_device* device = handle->device;
    // Masks the direction bit and the two request-type bits (0x60), so only standard
    // device-to-host requests pass; the recipient is the low five bits.
    const bool standardIn = (requestType & (LIBUSB_ENDPOINT_DIR_MASK | (0x03 << 5))) ==
                            (LIBUSB_ENDPOINT_IN | LIBUSB_REQUEST_TYPE_STANDARD);
    const int recipient = requestType & 0x1F;
    if (standardIn && request == LIBUSB_REQUEST_GET_INTERFACE && recipient == LIBUSB_RECIPIENT_INTERFACE) {
        bus.log << QStringLiteral("GET_INTERFACE %1").arg(index);
        if (!device->attached)
            return LIBUSB_ERROR_NO_DEVICE;
        // Only interface 0 exists, so any other index stalls, as does a zero-length buffer.
        if (length < 1 || index != 0)
            return LIBUSB_ERROR_PIPE;
        // Answers the Device's alternateSetting, which nothing the backend sends can change.
        data[0] = device->spec.alternateSetting;
        return 1;
    }
    if (standardIn && request == LIBUSB_REQUEST_GET_DESCRIPTOR && recipient == LIBUSB_RECIPIENT_DEVICE &&
        value >> 8 == LIBUSB_DT_STRING) {
        // The high byte of value is the descriptor type and the low byte the string index.
        bus.log << QStringLiteral("GET_DESCRIPTOR string %1").arg(value & 0xFF);
        if (!device->attached)
            return LIBUSB_ERROR_NO_DEVICE;
        // Only string 2 exists; any other index stalls.
        if ((value & 0xFF) != 2)
            return LIBUSB_ERROR_PIPE;
        const QString text = QStringLiteral("Y-BEL1-1");
        // A length byte, a type byte, then each character as two little-endian bytes: the 8
        // characters give 2 + 16 = 18 bytes.
        std::vector<unsigned char> descriptor{std::uint8_t(2 + 2 * text.size()), LIBUSB_DT_STRING};
        for (const QChar c : text) {
            descriptor.push_back(std::uint8_t(c.unicode()));
            descriptor.push_back(std::uint8_t(c.unicode() >> 8));
        }
        // Cut to the caller's buffer: a 6-byte buffer gets the length, the type and the first two
        // characters, and the call returns 6.
        const std::size_t sent = qMin<std::size_t>(descriptor.size(), length);
        std::memcpy(data, descriptor.data(), sent);
        return int(sent);
    }
    // Any other control request is logged with its type and request in hex and stalls.
    bus.log << QStringLiteral("control %1 %2").arg(Hex(requestType), Hex(request));
    return LIBUSB_ERROR_PIPE;
}

int LIBUSB_CALL libusb_bulk_transfer(libusb_device_handle* handle, unsigned char endpoint, unsigned char* data,
                                     int length, int* actualLength, unsigned int)
{
    return Transfer("bulk", handle, endpoint, data, length, actualLength);
}

int LIBUSB_CALL libusb_interrupt_transfer(libusb_device_handle* handle, unsigned char endpoint,
                                          unsigned char* data, int length, int* actualLength, unsigned int)
{
    return Transfer("interrupt", handle, endpoint, data, length, actualLength);
}
