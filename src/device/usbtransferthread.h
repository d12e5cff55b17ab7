#pragma once

#include <QString>
#include <QThread>

#include <condition_variable>
#include <cstdint>
#include <functional>
#include <mutex>

class KXUSBDevice;

inline constexpr int UsbPacketSize = 64;
inline constexpr int ControlTimeoutMs = 1000;
inline constexpr int TransferTimeoutMs = 3000;
inline constexpr int DeviceStringBufferSize = 128;
inline constexpr int PollIntervalSeconds = 1;

enum class TransferOp { None = 0, Control = 1, Write = 2, Read = 3, DeviceString = 4 };

// Runs one driver request on its own thread while the calling (GUI) thread waits for it with
// a time-out. A request that overruns is cancelled at the driver, so the worker returns from
// its blocking call by itself and is never killed while it may hold the driver; the user is
// told with a "USB Problem" box, and the request returns the bytes moved until then.
// Each request returns the bytes moved (1 for a control byte the device took).
class KXUSBTransferThread : public QThread {
public:
    KXUSBTransferThread() = default;
    ~KXUSBTransferThread() override;

    // Sends length bytes in packets of UsbPacketSize; stops at the first failing packet.
    virtual int Write(KXUSBDevice* device, int pipe, char* data, int length);
    // Reads length bytes in packets of UsbPacketSize; stops at the first failing packet and
    // after a packet the device completes short, so data holds exactly the bytes counted.
    virtual int Read(KXUSBDevice* device, int pipe, char* data, int length);
    // Sends the low byte of value.
    virtual int Control(KXUSBDevice* device, int pipe, int value);
    // Reads string descriptor 2 and decodes it into text (see DecodeDeviceString); returns
    // the descriptor's byte count as the driver reported it, 0 when nothing was read.
    virtual int GetDeviceString(KXUSBDevice* device, QString& text);

protected:
    void run() override;

private:
    int RunWithTimeout(int timeoutMs, const QString& timeoutText);
    // Waits until run has stored its result; false when timeoutMs passed first.
    bool WaitForResult(int timeoutMs);
    void RunRequest();
    void RunControl();
    // Moves length bytes from data in packets of UsbPacketSize (the last one carrying only
    // the rest); movePacket returns the bytes it moved, and a packet that moves less than
    // its size ends the transfer.
    void RunPackets(const std::function<int(char*, int)>& movePacket);
    void RunDeviceString();

    KXUSBDevice* device = nullptr;
    TransferOp op = TransferOp::None;
    int pipe = 0;
    char* data = nullptr;
    std::uint8_t controlValue = 0;
    int length = 0;
    int transferred = 0;

    // run's hand-over of its result. QThread::wait orders it as well, but inside Qt, where
    // ThreadSanitizer cannot see it; this keeps the device tests checkable.
    std::mutex resultMutex;
    std::condition_variable resultReady;
    bool finished = false; // guarded by resultMutex
};
