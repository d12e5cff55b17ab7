#pragma once

#include <QByteArray>
#include <QList>
#include <QSet>
#include <QString>

#include <condition_variable>
#include <cstdint>
#include <mutex>

class EmulatedBoxSession;

// One request the emulated box saw, in the order it arrived.
struct EmulatedBoxRequest {
    enum class Kind {
        Open,    // the device path was opened
        Close,   // the handle was closed
        Control, // a bulk write of exactly one byte: a control command
        Write,   // a bulk write of any other length: image data
        Read,    // a bulk read
        String,  // a string-descriptor request
        Other    // an unknown control code
    };

    Kind kind = Kind::Other;
    QByteArray input;       // the 4-byte input record exactly as sent (empty for Open/Close)
    int pipe = -1;          // Control/Write/Read: the pipe index in the record
    int size = 0;           // Control/Write: bytes sent; Read/String: bytes asked for
    QByteArray data;        // Control: the command byte; Write: bytes sent; Read/String: bytes returned
    bool succeeded = false; // what the request returned to the caller
};

// The Y-BEL box emulated in the same process, reached through UsbIoOpen("\\.\Ezusb-0") when
// YBEL_USB_BACKEND is "emulator". One box per process: EmulatedBox::Instance(). Tests drive it
// through the controls below from any thread; every control takes effect on the next request.
//
// Behaviour, as the upload sequence expects it:
// - Writes go to pipe 1, reads come from pipe 0; a request on another pipe fails
//   (InvalidParameter). A write of exactly one byte is a control command:
//     1      start taking an image: empty the taken bytes, restart write-packet counting;
//     2      start sending back: restart the read position and read-packet counting;
//     3      commit: the taken bytes become the held image (HeldImage);
//     4      discard the taken bytes; the held image stays as it was;
//     5 + n  select curve n (SelectedCurve);
//     other values are taken and ignored.
// - A write of any other length appends to the taken bytes, at most 1024 in all; a write that
//   would go past 1024 fails (GeneralFailure) and takes nothing.
// - A read returns the next taken bytes from the read position, at most the size asked for;
//   a read with nothing left to send fails (GeneralFailure).
// - String descriptor 2 (any language) is the USB string descriptor of the version string,
//   "Y-BEL1-1" unless changed: byte 0 its length, byte 1 the type 3, then UTF-16LE text.
//   It is cut to the size asked for. Any other index fails (GeneralFailure).
//
// Fault controls. Packet numbers k count from 1: write packets since the last control 1
// (or Reset), read packets since the last control 2 (or Reset); control commands are not
// data packets and are not counted. A fault stays until Reset (or until changed) and strikes
// every matching request.
// A hanging request blocks its caller until the handle is cancelled (UsbIoCancel or close),
// the box is made absent or Reset; it then fails and changes nothing.
class EmulatedBox {
public:
    static EmulatedBox& Instance();

    // Present, no faults, version "Y-BEL1-1", nothing taken, no held image, curve 0, empty
    // log. Hanging requests are woken and fail. Handles that are open stay open.
    void Reset();

    // Absent: opens fail (FileNotFound); requests on handles still open fail
    // (DeviceNotConnected), hanging ones included.
    void SetPresent(bool present);

    // The text of string descriptor 2, sent as UTF-16LE after the 2-byte header.
    void SetVersionString(const QString& text);
    // String descriptor 2 exactly as given, header included, whatever it claims.
    void SetStringDescriptor(const QByteArray& descriptor);
    void FailStringRequest();
    void HangStringRequest();

    // The one-byte write of this command fails (GeneralFailure) and does nothing.
    void RefuseControl(int command);
    void HangControl(int command);

    void FailWritePacket(int k);
    void HangWritePacket(int k);
    void FailReadPacket(int k);
    void HangReadPacket(int k);
    // Read packet k succeeds with only `bytes` bytes (fewer than asked); the read position
    // moves on by those bytes only.
    void ShortReadPacket(int k, int bytes);
    // Reads send the taken byte at `offset` XOR `mask`; the taken bytes stay as they are.
    void CorruptReadBackByte(int offset, std::uint8_t mask = 0xFF);

    // The requests seen since Reset, oldest first; only the last LogCapacity are kept, so
    // that an editor running on the box for hours does not grow without end.
    static constexpr int LogCapacity = 10000;
    QList<EmulatedBoxRequest> Log() const;
    // The log without Open and Close, which the presence poll adds every second.
    QList<EmulatedBoxRequest> Requests() const;
    QByteArray TakenBytes() const;
    // The image committed by control 3; empty until then.
    QByteArray HeldImage() const;
    // n of the last control 5 + n; 0 until one arrives.
    int SelectedCurve() const;
    // Handles on the box not yet closed.
    int OpenHandles() const;

private:
    friend class EmulatedBoxSession;

    EmulatedBox();
    void ClearLocked();
    void AppendToLogLocked(const EmulatedBoxRequest& entry);

    bool Open(std::uint32_t* error);
    void Close();
    std::uint32_t Request(EmulatedBoxSession* session, std::uint32_t controlCode, const std::uint8_t* input,
                          std::uint32_t inSize, std::uint8_t* output, std::uint32_t outSize,
                          std::uint32_t* bytesReturned);
    void Cancel(EmulatedBoxSession* session);

    std::uint32_t Control(std::uint8_t command);
    std::uint32_t Write(const std::uint8_t* data, std::uint32_t size);
    std::uint32_t Read(std::uint8_t* output, std::uint32_t outSize, std::uint32_t* bytesReturned);
    std::uint32_t DeviceString(const std::uint8_t* input, std::uint8_t* output, std::uint32_t outSize,
                               std::uint32_t* bytesReturned);
    // Blocks until the session is cancelled, the box goes absent or is reset.
    std::uint32_t Hang(std::unique_lock<std::mutex>& lock, EmulatedBoxSession* session);

    mutable std::mutex mutex;
    std::condition_variable wake;
    std::uint64_t resetGeneration = 0;

    bool present = true;
    QByteArray stringDescriptor;
    bool stringFails = false;
    bool stringHangs = false;
    QSet<int> refusedControls;
    QSet<int> hangingControls;
    int failingWritePacket = 0;
    int hangingWritePacket = 0;
    int failingReadPacket = 0;
    int hangingReadPacket = 0;
    int shortReadPacket = 0;
    int shortReadBytes = 0;
    int corruptOffset = -1;
    std::uint8_t corruptMask = 0;

    QByteArray taken;
    QByteArray heldImage;
    int selectedCurve = 0;
    int writePackets = 0;
    int readPackets = 0;
    int readPosition = 0;
    int openHandles = 0;
    QList<EmulatedBoxRequest> log;
};
