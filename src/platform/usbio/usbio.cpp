/*
 * Implements the UsbIo calls over one process-wide table of open handles. UsbIoOpen takes the
 * device index from the path and holds the open mutex while it checks that the path is free, asks
 * the backend chosen by YBEL_USB_BACKEND for a session and files it under a new number.
 * UsbIoControl and UsbIoCancel look the session up and work on their own shared pointer to it, so
 * UsbIoClose can drop the table entry while a request still runs. Each failure stores its code in
 * a per-thread last error, and successes leave that value as it was.
 */
#include "usbio.h"

#include "emulatedboxsession.h"
#include "ezusb.h"
#include "libusbbackend.h"
#include "usbiosession.h"

#include <QByteArray>
#include <QtGlobal>

#include <cstring>
#include <map>
#include <memory>
#include <mutex>
#include <string>

namespace {

// Per thread, so a failure on one thread never changes what UsbIoLastError reports on another.
thread_local std::uint32_t lastError = UsbIoError::None;

struct OpenDevice {
    std::string path;
    std::shared_ptr<UsbIoSession> session;
};

// Handles are plain numbers into this table. A request keeps its session alive through the
// shared pointer, so a close on another thread never pulls the session from under it.
class HandleTable {
public:
    UsbIoHandle Add(const std::string& path, std::unique_ptr<UsbIoSession> session)
    {
        std::lock_guard<std::mutex> lock(mutex);
        // Numbers start at 1 and only count up, so a closed handle's number is not handed out
        // again and a stale handle finds nothing.
        const UsbIoHandle handle = nextHandle++;
        devices.emplace(handle, OpenDevice{path, std::move(session)});
        return handle;
    }

    // Linear scan by path string. A path is free again as soon as Remove erases its entry, even if
    // a request still holds the session.
    bool IsOpen(const std::string& path) const
    {
        std::lock_guard<std::mutex> lock(mutex);
        for (const auto& entry : devices) {
            if (entry.second.path == path)
                return true;
        }
        return false;
    }

    std::shared_ptr<UsbIoSession> Find(UsbIoHandle handle) const
    {
        std::lock_guard<std::mutex> lock(mutex);
        const auto it = devices.find(handle);
        return it == devices.end() ? nullptr : it->second.session;
    }

    std::shared_ptr<UsbIoSession> Remove(UsbIoHandle handle)
    {
        std::lock_guard<std::mutex> lock(mutex);
        const auto it = devices.find(handle);
        if (it == devices.end())
            return nullptr;
        // Moved out before the erase, so the caller holds the session and can cancel it outside
        // this lock.
        std::shared_ptr<UsbIoSession> session = std::move(it->second.session);
        devices.erase(it);
        return session;
    }

    // Serialises opens, so that two threads cannot both find a path free and open it.
    std::mutex openMutex;

private:
    mutable std::mutex mutex;
    std::map<UsbIoHandle, OpenDevice> devices;
    UsbIoHandle nextHandle = 1;
};

HandleTable& Handles()
{
    static HandleTable table;
    return table;
}

// Returns false so that a bool call can fail in one statement, as in "return Fail(code)".
bool Fail(std::uint32_t error)
{
    lastError = error;
    return false;
}

// "\\.\Ezusb-N" gives N; anything else is no device path of this driver.
bool ParseDeviceIndex(const char* path, int* index)
{
    const std::size_t prefixLength = std::strlen(EzusbDevicePathPrefix);
    if (path == nullptr || std::strncmp(path, EzusbDevicePathPrefix, prefixLength) != 0)
        return false;
    const char* digits = path + prefixLength;
    // Allows one to three digits, so N runs from 0 to 999 and the sum below cannot overflow. "-12"
    // gives 12, while an empty suffix, a sign or a fourth digit is rejected.
    if (*digits == '\0' || std::strlen(digits) > 3)
        return false;
    int value = 0;
    for (const char* c = digits; *c != '\0'; ++c) {
        if (*c < '0' || *c > '9')
            return false;
        value = value * 10 + (*c - '0');
    }
    *index = value;
    return true;
}

std::unique_ptr<UsbIoSession> OpenSession(int deviceIndex, std::uint32_t* error)
{
    // Read at every open, so changing the variable affects only later opens.
    const QByteArray backend = qgetenv("YBEL_USB_BACKEND");
    if (backend.isEmpty() || backend == "libusb")
        return OpenLibusbSession(deviceIndex, error);
    if (backend == "emulator") {
        // The emulator serves a single box at index 0; any other index reports no device.
        if (deviceIndex != 0) {
            *error = UsbIoError::FileNotFound;
            return nullptr;
        }
        return EmulatedBoxSession::Open(error);
    }
    *error = UsbIoError::NotSupported;
    return nullptr;
}

} // namespace

UsbIoHandle UsbIoOpen(const char* path)
{
    int deviceIndex = 0;
    if (!ParseDeviceIndex(path, &deviceIndex)) {
        Fail(UsbIoError::FileNotFound);
        return InvalidUsbIoHandle;
    }
    HandleTable& handles = Handles();
    // Held across IsOpen, the backend open and Add, so two threads cannot both find the same path
    // free; it also makes opens of different paths wait for each other.
    std::lock_guard<std::mutex> openLock(handles.openMutex);
    if (handles.IsOpen(path)) {
        Fail(UsbIoError::SharingViolation);
        return InvalidUsbIoHandle;
    }
    std::uint32_t error = UsbIoError::None;
    std::unique_ptr<UsbIoSession> session = OpenSession(deviceIndex, &error);
    if (!session) {
        Fail(error);
        return InvalidUsbIoHandle;
    }
    return handles.Add(path, std::move(session));
}

bool UsbIoControl(UsbIoHandle handle, std::uint32_t controlCode, const void* input, std::uint32_t inSize,
                  void* output, std::uint32_t outSize, std::uint32_t* bytesReturned)
{
    const std::shared_ptr<UsbIoSession> session = Handles().Find(handle);
    if (!session)
        return Fail(UsbIoError::InvalidHandle);
    // A null buffer is accepted only with size zero; bytesReturned is always required.
    if ((input == nullptr && inSize > 0) || (output == nullptr && outSize > 0) || bytesReturned == nullptr)
        return Fail(UsbIoError::InvalidParameter);
    std::uint32_t moved = 0;
    const std::uint32_t error = session->Request(controlCode, static_cast<const std::uint8_t*>(input), inSize,
                                                 static_cast<std::uint8_t*>(output), outSize, &moved);
    if (error != UsbIoError::None)
        return Fail(error);
    *bytesReturned = qMin(moved, outSize);
    return true;
}

bool UsbIoClose(UsbIoHandle handle)
{
    // Removed first so that no later Find returns the session. Cancel then ends a request still
    // running on another thread, which keeps its own reference until it returns.
    const std::shared_ptr<UsbIoSession> session = Handles().Remove(handle);
    if (!session)
        return Fail(UsbIoError::InvalidHandle);
    session->Cancel();
    return true;
}

void UsbIoCancel(UsbIoHandle handle)
{
    // An unknown or closed handle is ignored, and the last error is not set.
    if (const std::shared_ptr<UsbIoSession> session = Handles().Find(handle))
        session->Cancel();
}

std::uint32_t UsbIoLastError()
{
    return lastError;
}
