/*
 * Drives the EZ-USB driver through one handle. OpenDriver opens the fixed device path and emits
 * DriverOpened. Each of the three requests makes one UsbIoControl call, with a pipe selector or a
 * string-descriptor query as its input. CloseDriver or the destructor closes the handle. Every
 * request checks isOpen first and returns false without calling the driver while it is closed.
 */
#include "usbdevice.h"

#include "ezusb.h"

#include <QtDebug>

namespace {

const char DevicePath[] = "\\\\.\\Ezusb-0";
constexpr std::uint32_t WritePipeIndex = 1;
constexpr std::uint32_t ReadPipeIndex = 0;
constexpr std::uint8_t VersionStringIndex = 2;
constexpr std::uint16_t DefaultLanguage = 0;

std::uint32_t ByteCount(int size)
{
    // A zero or negative size becomes 0 bytes instead of wrapping: -1 gives 0 rather than
    // 4294967295.
    return size > 0 ? std::uint32_t(size) : 0;
}

} // namespace

KXUSBDevice::KXUSBDevice(QObject* parent, const char* name, int version) : KXObject(parent, name, version)
{
}

KXUSBDevice::~KXUSBDevice()
{
    if (handle != InvalidUsbIoHandle)
        UsbIoClose(handle);
}

void KXUSBDevice::CancelRequest()
{
    if (handle != InvalidUsbIoHandle)
        UsbIoCancel(handle);
}

bool KXUSBDevice::OpenDriver(const QString& driverName)
{
    this->driverName = driverName;
    handle = UsbIoOpen(DevicePath);
    isOpen = handle != InvalidUsbIoHandle;
    // The signal is emitted on failure too, carrying false.
    emit DriverOpened(isOpen);
    return isOpen;
}

void KXUSBDevice::CloseDriver()
{
    if (handle != InvalidUsbIoHandle)
        UsbIoClose(handle);
    handle = InvalidUsbIoHandle;
    // With isOpen false, every later request returns false until OpenDriver succeeds again.
    isOpen = false;
}

bool KXUSBDevice::WriteData(int, char* data, int numBytes)
{
    if (!isOpen)
        return false;
    const PipeSelector selector = PipeSelector::ForPipe(WritePipeIndex);
    std::uint32_t written = 0;
    // numBytes is passed as the length of the output buffer; the byte count the driver reports in
    // written is not given back to the caller.
    if (!UsbIoControl(handle, IoctlBulkWrite, selector.bytes, sizeof selector.bytes, data, ByteCount(numBytes),
                      &written)) {
        qDebug("USBDevice::WriteData() DeviceIOControl Error = %d", int(UsbIoLastError()));
        return false;
    }
    return true;
}

bool KXUSBDevice::ReadData(int, char* data, int size, int* retSize)
{
    if (!isOpen)
        return false;
    const PipeSelector selector = PipeSelector::ForPipe(ReadPipeIndex);
    std::uint32_t received = 0;
    if (!UsbIoControl(handle, IoctlBulkRead, selector.bytes, sizeof selector.bytes, data, ByteCount(size),
                      &received)) {
        qDebug("USBDevice::ReadData() DeviceIOControl Error = %d", int(UsbIoLastError()));
        return false;
    }
    *retSize = int(received);
    return true;
}

bool KXUSBDevice::GetDeviceString(char* data, int size, int* retSize)
{
    if (!isOpen)
        return false;
    const StringDescriptorQuery query = StringDescriptorQuery::For(VersionStringIndex, DefaultLanguage);
    std::uint32_t received = 0;
    if (!UsbIoControl(handle, IoctlGetStringDescriptor, query.bytes, sizeof query.bytes, data, ByteCount(size),
                      &received)) {
        qDebug("USBDevice::GetDeviceString()) DeviceIOControl Error = %ld", long(UsbIoLastError()));
        return false;
    }
    *retSize = int(received);
    return true;
}
