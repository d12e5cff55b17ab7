/*
 * Emulates the Y-BEL box behind the UsbIoSession interface, as one process-wide object that every
 * EmulatedBoxSession forwards to. Each entry point takes the box's mutex, so test controls and
 * driver requests may come from any thread. A request is classified and logged, then checked for
 * cancel, absence and record size, then either struck by a configured fault or handed to Control,
 * Write, Read or DeviceString, which change the taken bytes, held image, curve and packet
 * counters. Hanging requests wait on one condition variable, which Reset, SetPresent and Cancel
 * notify.
 */
#include "emulatedbox.h"

#include "emulatedboxsession.h"
#include "ezusb.h"
#include "usbio.h"

#include <QtGlobal>

namespace {

// Pipe indices as the 4-byte input record carries them; the descriptor index is the only one
// DeviceString answers.
constexpr std::uint32_t WritePipe = 1;
constexpr std::uint32_t ReadPipe = 0;
constexpr std::uint8_t VersionDescriptorIndex = 2;
constexpr int ImageCapacity = 1024;
constexpr std::uint8_t StringDescriptorType = 3;

// Values of the single byte of a one-byte write; any value from FirstCurveSelect up selects a
// curve.
enum Command : int { StartTaking = 1, StartSending = 2, Commit = 3, Discard = 4, FirstCurveSelect = 5 };

// Builds a USB string descriptor: length byte, type 3, then each UTF-16 unit low byte first.
// "Y-BEL1-1" has 8 units, so the length byte is 2 + 16 = 18. The 126-unit cut gives at most 2 +
// 252 = 254 bytes.
QByteArray StringDescriptorOf(const QString& text)
{
    // bLength is one byte: a text that does not fit is cut, as a device would have to.
    const QString fitting = text.left((255 - 2) / 2);
    QByteArray descriptor;
    descriptor.append(char(2 + 2 * fitting.size()));
    descriptor.append(char(StringDescriptorType));
    for (const QChar c : fitting) {
        descriptor.append(char(c.unicode() & 0xFF));
        descriptor.append(char(c.unicode() >> 8));
    }
    return descriptor;
}

QByteArray Bytes(const std::uint8_t* data, std::uint32_t size)
{
    return QByteArray(reinterpret_cast<const char*>(data), int(size));
}

} // namespace

// A function-local static, so the box is built on first use and the same object serves every
// session.
EmulatedBox& EmulatedBox::Instance()
{
    static EmulatedBox box;
    return box;
}

EmulatedBox::EmulatedBox()
{
    ClearLocked();
}

// Called with the mutex held, or from the constructor. It leaves openHandles and resetGeneration
// alone, which is how Reset keeps open handles open.
void EmulatedBox::ClearLocked()
{
    present = true;
    stringDescriptor = StringDescriptorOf(QStringLiteral("Y-BEL1-1"));
    stringFails = false;
    stringHangs = false;
    refusedControls.clear();
    hangingControls.clear();
    failingWritePacket = 0;
    hangingWritePacket = 0;
    failingReadPacket = 0;
    hangingReadPacket = 0;
    shortReadPacket = 0;
    shortReadBytes = 0;
    corruptOffset = -1;
    corruptMask = 0;
    taken.clear();
    heldImage.clear();
    selectedCurve = 0;
    writePackets = 0;
    readPackets = 0;
    readPosition = 0;
    log.clear();
}

// Drops the oldest entry once LogCapacity entries are kept, so the log holds the latest 10000.
void EmulatedBox::AppendToLogLocked(const EmulatedBoxRequest& entry)
{
    if (log.size() >= LogCapacity)
        log.removeFirst();
    log.append(entry);
}

void EmulatedBox::Reset()
{
    std::lock_guard<std::mutex> lock(mutex);
    ClearLocked();
    // Hang captured the old generation, so bumping it ends every current wait even while the box
    // stays present.
    ++resetGeneration;
    wake.notify_all();
}

void EmulatedBox::SetPresent(bool isPresent)
{
    std::lock_guard<std::mutex> lock(mutex);
    // Notifying wakes hanging requests. Making the box present again leaves their wait condition
    // false, so they go on waiting.
    present = isPresent;
    wake.notify_all();
}

void EmulatedBox::SetVersionString(const QString& text)
{
    std::lock_guard<std::mutex> lock(mutex);
    stringDescriptor = StringDescriptorOf(text);
}

void EmulatedBox::SetStringDescriptor(const QByteArray& descriptor)
{
    std::lock_guard<std::mutex> lock(mutex);
    stringDescriptor = descriptor;
}

void EmulatedBox::FailStringRequest()
{
    std::lock_guard<std::mutex> lock(mutex);
    stringFails = true;
}

void EmulatedBox::HangStringRequest()
{
    std::lock_guard<std::mutex> lock(mutex);
    stringHangs = true;
}

void EmulatedBox::RefuseControl(int command)
{
    std::lock_guard<std::mutex> lock(mutex);
    refusedControls.insert(command);
}

void EmulatedBox::HangControl(int command)
{
    std::lock_guard<std::mutex> lock(mutex);
    hangingControls.insert(command);
}

void EmulatedBox::FailWritePacket(int k)
{
    std::lock_guard<std::mutex> lock(mutex);
    failingWritePacket = k;
}

void EmulatedBox::HangWritePacket(int k)
{
    std::lock_guard<std::mutex> lock(mutex);
    hangingWritePacket = k;
}

void EmulatedBox::FailReadPacket(int k)
{
    std::lock_guard<std::mutex> lock(mutex);
    failingReadPacket = k;
}

void EmulatedBox::HangReadPacket(int k)
{
    std::lock_guard<std::mutex> lock(mutex);
    hangingReadPacket = k;
}

void EmulatedBox::ShortReadPacket(int k, int bytes)
{
    std::lock_guard<std::mutex> lock(mutex);
    shortReadPacket = k;
    // Negative counts become 0, so that packet succeeds with no bytes.
    shortReadBytes = qMax(0, bytes);
}

void EmulatedBox::CorruptReadBackByte(int offset, std::uint8_t mask)
{
    std::lock_guard<std::mutex> lock(mutex);
    // An offset of -1 matches no read position, because positions start at 0.
    corruptOffset = offset;
    corruptMask = mask;
}

QList<EmulatedBoxRequest> EmulatedBox::Log() const
{
    std::lock_guard<std::mutex> lock(mutex);
    return log;
}

QList<EmulatedBoxRequest> EmulatedBox::Requests() const
{
    std::lock_guard<std::mutex> lock(mutex);
    QList<EmulatedBoxRequest> requests;
    for (const EmulatedBoxRequest& request : log) {
        if (request.kind != EmulatedBoxRequest::Kind::Open && request.kind != EmulatedBoxRequest::Kind::Close)
            requests.append(request);
    }
    return requests;
}

QByteArray EmulatedBox::TakenBytes() const
{
    std::lock_guard<std::mutex> lock(mutex);
    return taken;
}

QByteArray EmulatedBox::HeldImage() const
{
    std::lock_guard<std::mutex> lock(mutex);
    return heldImage;
}

int EmulatedBox::SelectedCurve() const
{
    std::lock_guard<std::mutex> lock(mutex);
    return selectedCurve;
}

int EmulatedBox::OpenHandles() const
{
    std::lock_guard<std::mutex> lock(mutex);
    return openHandles;
}

// The attempt is logged even when it fails. error is written only on failure.
bool EmulatedBox::Open(std::uint32_t* error)
{
    std::lock_guard<std::mutex> lock(mutex);
    EmulatedBoxRequest entry;
    entry.kind = EmulatedBoxRequest::Kind::Open;
    entry.succeeded = present;
    AppendToLogLocked(entry);
    if (!present) {
        *error = UsbIoError::FileNotFound;
        return false;
    }
    ++openHandles;
    return true;
}

void EmulatedBox::Close()
{
    std::lock_guard<std::mutex> lock(mutex);
    EmulatedBoxRequest entry;
    entry.kind = EmulatedBoxRequest::Kind::Close;
    entry.succeeded = true;
    AppendToLogLocked(entry);
    // One Close per session, from the session destructor, takes back the handle Open counted.
    --openHandles;
}

void EmulatedBox::Cancel(EmulatedBoxSession* session)
{
    std::lock_guard<std::mutex> lock(mutex);
    // The flag is set under the mutex so Hang's predicate sees it. It stays set, so every later
    // request on this session fails with OperationAborted.
    session->cancelled = true;
    wake.notify_all();
}

// The wait releases the mutex, so controls and other requests run meanwhile. Cancel is tested
// first, so a cancelled session reports OperationAborted even when the box is absent. A Reset
// while present also gives OperationAborted.
std::uint32_t EmulatedBox::Hang(std::unique_lock<std::mutex>& lock, EmulatedBoxSession* session)
{
    const std::uint64_t generation = resetGeneration;
    wake.wait(lock, [&] { return session->cancelled || !present || resetGeneration != generation; });
    if (session->cancelled)
        return UsbIoError::OperationAborted;
    return present ? UsbIoError::OperationAborted : UsbIoError::DeviceNotConnected;
}

// Every request is logged, rejected ones included, and bytesReturned is zero on any error.
std::uint32_t EmulatedBox::Request(EmulatedBoxSession* session, std::uint32_t controlCode, const std::uint8_t* input,
                                   std::uint32_t inSize, std::uint8_t* output, std::uint32_t outSize,
                                   std::uint32_t* bytesReturned)
{
    std::unique_lock<std::mutex> lock(mutex);
    EmulatedBoxRequest entry;
    // Copied before any check, so the log shows malformed records too.
    entry.input = Bytes(input, inSize);
    *bytesReturned = 0;

    const bool bulk = controlCode == IoctlBulkWrite || controlCode == IoctlBulkRead;
    // The pipe is decoded only from a full 4-byte record. Otherwise it stays -1, and the inSize
    // check below rejects the request.
    if (bulk && inSize == 4)
        entry.pipe = int(PipeSelector::PipeOf(input));

    std::uint32_t error = UsbIoError::None;
    switch (controlCode) {
    case IoctlBulkWrite:
        // A bulk write of exactly one byte is a control command, and its data is that command
        // byte.
        entry.kind = outSize == 1 ? EmulatedBoxRequest::Kind::Control : EmulatedBoxRequest::Kind::Write;
        entry.size = int(outSize);
        entry.data = Bytes(output, outSize);
        break;
    case IoctlBulkRead:
        entry.kind = EmulatedBoxRequest::Kind::Read;
        entry.size = int(outSize);
        break;
    case IoctlGetStringDescriptor:
        entry.kind = EmulatedBoxRequest::Kind::String;
        entry.size = int(outSize);
        break;
    // Unknown codes keep Kind::Other and are logged as failed.
    default:
        error = UsbIoError::InvalidParameter;
        break;
    }

    // Cancel wins over absence, and absence over a bad record size.
    if (error == UsbIoError::None) {
        if (session->cancelled)
            error = UsbIoError::OperationAborted;
        else if (!present)
            error = UsbIoError::DeviceNotConnected;
        else if (inSize != 4)
            error = UsbIoError::InvalidParameter;
    }

    if (error == UsbIoError::None) {
        switch (entry.kind) {
        case EmulatedBoxRequest::Kind::Control:
            // A control sent to any pipe but the write pipe is rejected before a refusal or hang
            // can strike it.
            if (entry.pipe != int(WritePipe))
                error = UsbIoError::InvalidParameter;
            else if (hangingControls.contains(output[0]))
                error = Hang(lock, session);
            else
                error = Control(output[0]);
            break;
        case EmulatedBoxRequest::Kind::Write:
            if (entry.pipe != int(WritePipe)) {
                error = UsbIoError::InvalidParameter;
                break;
            }
            // The counter grows before the fault checks, so a failing or hanging packet still
            // takes its number. A fault packet number of 0 never matches, because the counter is
            // at least 1 here.
            ++writePackets;
            if (writePackets == hangingWritePacket)
                error = Hang(lock, session);
            else if (writePackets == failingWritePacket)
                error = UsbIoError::GeneralFailure;
            else
                error = Write(output, outSize);
            break;
        case EmulatedBoxRequest::Kind::Read:
            if (entry.pipe != int(ReadPipe)) {
                error = UsbIoError::InvalidParameter;
                break;
            }
            ++readPackets;
            if (readPackets == hangingReadPacket)
                error = Hang(lock, session);
            else if (readPackets == failingReadPacket)
                error = UsbIoError::GeneralFailure;
            else
                error = Read(output, outSize, bytesReturned);
            break;
        case EmulatedBoxRequest::Kind::String:
            if (stringHangs)
                error = Hang(lock, session);
            else if (stringFails)
                error = UsbIoError::GeneralFailure;
            else
                error = DeviceString(input, output, outSize, bytesReturned);
            break;
        default:
            break;
        }
    }

    // Read and string handlers set bytesReturned themselves. Writes and controls report the whole
    // outSize as moved.
    if (error == UsbIoError::None) {
        if (entry.kind == EmulatedBoxRequest::Kind::Read || entry.kind == EmulatedBoxRequest::Kind::String)
            entry.data = Bytes(output, *bytesReturned);
        else
            *bytesReturned = outSize;
    } else {
        *bytesReturned = 0;
    }
    entry.succeeded = error == UsbIoError::None;
    AppendToLogLocked(entry);
    return error;
}

// Runs with the mutex held. A refused command returns before the switch, so it changes nothing.
std::uint32_t EmulatedBox::Control(std::uint8_t command)
{
    if (refusedControls.contains(command))
        return UsbIoError::GeneralFailure;
    switch (command) {
    case StartTaking:
        taken.clear();
        writePackets = 0;
        break;
    case StartSending:
        readPosition = 0;
        readPackets = 0;
        break;
    case Commit:
        // The taken bytes stay, so they can still be read back after the commit.
        heldImage = taken;
        break;
    case Discard:
        taken.clear();
        break;
    default:
        // command is one byte, so n runs from 0 to 250. Values 0 and 1 to 4 never get here as
        // curve selections.
        if (command >= FirstCurveSelect)
            selectedCurve = command - FirstCurveSelect;
        break;
    }
    return UsbIoError::None;
}

std::uint32_t EmulatedBox::Write(const std::uint8_t* data, std::uint32_t size)
{
    // A write of 64 bytes onto 1000 taken bytes would make 1064, above 1024. It fails and appends
    // nothing.
    if (taken.size() + qint64(size) > ImageCapacity)
        return UsbIoError::GeneralFailure;
    taken.append(reinterpret_cast<const char*>(data), int(size));
    return UsbIoError::None;
}

std::uint32_t EmulatedBox::Read(std::uint8_t* output, std::uint32_t outSize, std::uint32_t* bytesReturned)
{
    // Example: 100 bytes taken, position 64, and 64 asked. left is 36, so 36 bytes are returned
    // and the next read fails.
    const int left = int(taken.size()) - readPosition;
    if (left <= 0)
        return UsbIoError::GeneralFailure;
    int count = qMin(left, int(qMin<std::uint32_t>(outSize, ImageCapacity)));
    // The short count is applied after the caps, so it can only lower the count. A bytes value of
    // 0 returns success with nothing moved.
    if (readPackets == shortReadPacket)
        count = qMin(count, shortReadBytes);
    for (int i = 0; i < count; ++i) {
        std::uint8_t byte = std::uint8_t(taken.at(readPosition + i));
        // The corrupt offset is an absolute index into the taken bytes, whichever read packet
        // covers it.
        if (readPosition + i == corruptOffset)
            byte ^= corruptMask;
        output[i] = byte;
    }
    readPosition += count;
    *bytesReturned = std::uint32_t(count);
    return UsbIoError::None;
}

std::uint32_t EmulatedBox::DeviceString(const std::uint8_t* input, std::uint8_t* output, std::uint32_t outSize,
                                        std::uint32_t* bytesReturned)
{
    // The language id in the record is not checked.
    if (StringDescriptorQuery::IndexOf(input) != VersionDescriptorIndex)
        return UsbIoError::GeneralFailure;
    // When outSize is 2, only the header is copied: the length byte and type 3.
    const std::uint32_t count = qMin<std::uint32_t>(outSize, std::uint32_t(stringDescriptor.size()));
    for (std::uint32_t i = 0; i < count; ++i)
        output[i] = std::uint8_t(stringDescriptor.at(int(i)));
    *bytesReturned = count;
    return UsbIoError::None;
}

// Every session, however it ends, gives back its handle here.
EmulatedBoxSession::~EmulatedBoxSession()
{
    EmulatedBox::Instance().Close();
}

std::uint32_t EmulatedBoxSession::Request(std::uint32_t controlCode, const std::uint8_t* input, std::uint32_t inSize,
                                          std::uint8_t* output, std::uint32_t outSize, std::uint32_t* bytesReturned)
{
    return EmulatedBox::Instance().Request(this, controlCode, input, inSize, output, outSize, bytesReturned);
}

void EmulatedBoxSession::Cancel()
{
    EmulatedBox::Instance().Cancel(this);
}

// The box counts the handle before the session exists. On failure no session is made and error
// holds FileNotFound.
std::unique_ptr<UsbIoSession> EmulatedBoxSession::Open(std::uint32_t* error)
{
    if (!EmulatedBox::Instance().Open(error))
        return nullptr;
    return std::unique_ptr<UsbIoSession>(new EmulatedBoxSession);
}
