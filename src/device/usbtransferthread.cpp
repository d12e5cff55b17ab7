#include "usbtransferthread.h"

#include "devicestring.h"
#include "showinformation.h"
#include "usbdevice.h"

namespace {

// The worker hands pipe 1 to every device call; the driver handle fixes the real pipes.
constexpr int DevicePipe = 1;

const QString TimeoutCaption = QStringLiteral("USB Problem");
const QString ControlTimeoutText = QStringLiteral(
    "The Y-BEL Device did not respond to a control request. Disconnect and Reconnect the Y-BEL hardware.");
const QString WriteTimeoutText = QStringLiteral(
    "The Y-BEL Device did not respond to a write request. Disconnect and Reconnect the Y-BEL hardware.");
const QString ReadTimeoutText = QStringLiteral(
    "The Y-BEL Device did not respond to a read request. Disconnect and Reconnect the Y-BEL hardware.");

} // namespace

KXUSBTransferThread::~KXUSBTransferThread()
{
    wait();
}

int KXUSBTransferThread::Control(KXUSBDevice* device, int pipe, int value)
{
    this->device = device;
    this->pipe = pipe;
    op = TransferOp::Control;
    controlValue = std::uint8_t(value & 0xFF);
    length = 1;
    data = nullptr;
    transferred = 0;
    return RunWithTimeout(ControlTimeoutMs, ControlTimeoutText);
}

int KXUSBTransferThread::Write(KXUSBDevice* device, int pipe, char* data, int length)
{
    this->device = device;
    this->pipe = pipe;
    op = TransferOp::Write;
    this->data = data;
    this->length = length;
    controlValue = 0;
    transferred = 0;
    return RunWithTimeout(TransferTimeoutMs, WriteTimeoutText);
}

int KXUSBTransferThread::Read(KXUSBDevice* device, int pipe, char* data, int length)
{
    this->device = device;
    this->pipe = pipe;
    op = TransferOp::Read;
    this->data = data;
    this->length = length;
    controlValue = 0;
    transferred = 0;
    return RunWithTimeout(TransferTimeoutMs, ReadTimeoutText);
}

int KXUSBTransferThread::GetDeviceString(KXUSBDevice* device, QString& text)
{
    char descriptor[DeviceStringBufferSize] = {};
    this->device = device;
    op = TransferOp::DeviceString;
    data = descriptor;
    length = 0;
    controlValue = 0;
    transferred = 0;
    const int result = RunWithTimeout(TransferTimeoutMs, ReadTimeoutText);
    text = DecodeDeviceString(descriptor, DeviceStringBufferSize, result);
    data = nullptr;
    return result;
}

int KXUSBTransferThread::RunWithTimeout(int timeoutMs, const QString& timeoutText)
{
    {
        std::lock_guard<std::mutex> lock(resultMutex);
        finished = false;
    }
    start(QThread::InheritPriority);
    if (!WaitForResult(timeoutMs)) {
        // Cancelling at the driver makes the worker return from its blocking call by itself;
        // killing the thread could leave the driver or a lock held.
        device->CancelRequest();
        ShowInformation(TimeoutCaption, timeoutText);
    }
    // The thread must have ended before the driver is closed and before its next start. No
    // limit: a cancelled request returns by itself. QThread::wait also returns at once when the
    // thread could not be started, where waiting for run's result would never end.
    wait();
    // run released resultMutex last; taking it makes its result visible to ThreadSanitizer.
    std::lock_guard<std::mutex> lock(resultMutex);
    return transferred;
}

bool KXUSBTransferThread::WaitForResult(int timeoutMs)
{
    std::unique_lock<std::mutex> lock(resultMutex);
    return resultReady.wait_for(lock, std::chrono::milliseconds(timeoutMs), [this] { return finished; });
}

void KXUSBTransferThread::run()
{
    RunRequest();
    std::lock_guard<std::mutex> lock(resultMutex);
    finished = true;
    resultReady.notify_all();
}

void KXUSBTransferThread::RunRequest()
{
    switch (op) {
    case TransferOp::Control:
        RunControl();
        break;
    case TransferOp::Write:
        RunPackets([this](char* packet, int size) { return device->WriteData(DevicePipe, packet, size) ? size : 0; });
        break;
    case TransferOp::Read:
        RunPackets([this](char* packet, int size) {
            int received = 0;
            if (!device->ReadData(DevicePipe, packet, size, &received))
                return 0;
            return qBound(0, received, size);
        });
        break;
    case TransferOp::DeviceString:
        RunDeviceString();
        break;
    case TransferOp::None:
        break;
    }
}

void KXUSBTransferThread::RunControl()
{
    if (device->WriteData(DevicePipe, reinterpret_cast<char*>(&controlValue), 1))
        transferred = 1;
}

void KXUSBTransferThread::RunPackets(const std::function<int(char*, int)>& movePacket)
{
    char* packet = data;
    int left = length;
    while (left > 0) {
        const int size = qMin(left, UsbPacketSize);
        const int moved = movePacket(packet, size);
        transferred += moved;
        if (moved < size)
            return;
        packet += size;
        left -= size;
    }
}

void KXUSBTransferThread::RunDeviceString()
{
    int received = 0;
    if (device->GetDeviceString(data, DeviceStringBufferSize, &received))
        transferred = qBound(0, received, DeviceStringBufferSize);
}
