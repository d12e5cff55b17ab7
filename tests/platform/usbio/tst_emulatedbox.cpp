/*
 * Drives the emulated box through the same UsbIo calls the application uses, with the environment
 * variable set to choose the "emulator" backend. In init, each test resets the EmulatedBox
 * singleton and opens one handle. Cleanup closes that handle and checks that the box reports
 * nothing open. Small helpers wrap UsbIoControl into control, write, read and string requests and
 * return success, bytes moved and error together. The tests cover upload, read-back, commit and
 * discard, the request log, string descriptors, injected faults, presence, exclusive open, path
 * and backend parsing, and ending a hanging request by cancel, close or reset.
 */
#include "emulatedbox.h"
#include "ezusb.h"
#include "usbio.h"

#include <QElapsedTimer>
#include <QtTest>

#include <atomic>
#include <thread>

namespace {

// The device path of box 0; the path tests show that other numbers and names are not found.
const char BoxPath[] = "\\\\.\\Ezusb-0";

// Byte i is (7i + 3) mod 256, giving 3, 10, 17, ...; since 7 and 256 share no factor, the pattern
// repeats only every 256 bytes.
QByteArray Pattern(int size)
{
    QByteArray bytes(size, Qt::Uninitialized);
    for (int i = 0; i < size; ++i)
        bytes[i] = char((i * 7 + 3) & 0xFF);
    return bytes;
}

// The outcome of one driver request: whether it succeeded, the bytes it moved, the error.
struct Outcome {
    // True only when UsbIoControl reported success.
    bool ok = false;
    std::uint32_t moved = 0;
    std::uint32_t error = UsbIoError::None;
};

// The 4-byte input buffer selects the pipe, and the output buffer holds the data for a write or
// receives it for a read. On success the error stays None instead of whatever UsbIoLastError
// holds.
Outcome Bulk(UsbIoHandle handle, std::uint32_t code, std::uint32_t pipe, char* data, int size)
{
    const PipeSelector selector = PipeSelector::ForPipe(pipe);
    Outcome outcome;
    outcome.ok = UsbIoControl(handle, code, selector.bytes, 4, data, std::uint32_t(size), &outcome.moved);
    outcome.error = outcome.ok ? UsbIoError::None : UsbIoLastError();
    return outcome;
}

// Writes go to pipe 1. Taking the bytes by value gives a non-const copy whose data() can be passed
// as the writable buffer.
Outcome Write(UsbIoHandle handle, QByteArray bytes)
{
    return Bulk(handle, IoctlBulkWrite, 1, bytes.data(), int(bytes.size()));
}

// A control command is a one-byte write on pipe 1, so Control(h, 2) sends the single byte 0x02.
Outcome Control(UsbIoHandle handle, int command)
{
    return Write(handle, QByteArray(1, char(command)));
}

// Reads from pipe 0 into a zero-filled buffer and keeps only the bytes reported as moved, so a
// short read gives a shorter array.
Outcome Read(UsbIoHandle handle, QByteArray* into, int size)
{
    QByteArray buffer(size, '\0');
    Outcome outcome = Bulk(handle, IoctlBulkRead, 0, buffer.data(), size);
    *into = buffer.left(int(outcome.moved));
    return outcome;
}

// The query names the string index with language 0, and the descriptor is trimmed to the bytes
// moved.
Outcome String(UsbIoHandle handle, std::uint8_t index, QByteArray* into, int size)
{
    const StringDescriptorQuery query = StringDescriptorQuery::For(index, 0);
    QByteArray buffer(size, '\0');
    Outcome outcome;
    outcome.ok = UsbIoControl(handle, IoctlGetStringDescriptor, query.bytes, 4, buffer.data(), std::uint32_t(size),
                              &outcome.moved);
    outcome.error = outcome.ok ? UsbIoError::None : UsbIoLastError();
    *into = buffer.left(int(outcome.moved));
    return outcome;
}

// Writes the image as the upload does: control 1, then 64-byte packets.
void TakeImage(UsbIoHandle handle, const QByteArray& image)
{
    // Packet n covers image bytes 64n to 64n + 63, so 1024 bytes make 16 packets. A QVERIFY here
    // returns from this helper only: the failure is recorded, but the calling test goes on.
    QVERIFY(Control(handle, 1).ok);
    for (int offset = 0; offset < image.size(); offset += 64)
        QVERIFY(Write(handle, image.mid(offset, 64)).ok);
}

} // namespace

class tst_EmulatedBox : public QObject {
    Q_OBJECT

private slots:
    void initTestCase();
    void init();
    void cleanup();

    void uploadSequenceCommitsImageAndCurve();
    void discardKeepsHeldImage();
    void logKeepsInputRecords();
    void versionStringDescriptor_data();
    void versionStringDescriptor();
    void faults_data();
    void faults();
    void absentBox();
    void openIsExclusive();
    void pathsAndBackends_data();
    void pathsAndBackends();
    void cancelEndsHangingRequestFromAnotherThread();
    void closeCancelsHangingRequest();
    void resetWakesHangingRequest();

private:
    UsbIoHandle handle = InvalidUsbIoHandle;
};

// Sets the backend before any test runs; init sets it again because pathsAndBackends changes it.
void tst_EmulatedBox::initTestCase()
{
    qputenv("YBEL_USB_BACKEND", "emulator");
}

void tst_EmulatedBox::init()
{
    qputenv("YBEL_USB_BACKEND", "emulator");
    // Reset before opening, so faults, hangs and log entries from the previous test do not carry
    // over.
    EmulatedBox::Instance().Reset();
    handle = UsbIoOpen(BoxPath);
    QVERIFY(handle != InvalidUsbIoHandle);
}

void tst_EmulatedBox::cleanup()
{
    // Tests that close the handle themselves set it to InvalidUsbIoHandle, so it is not closed
    // twice here.
    if (handle != InvalidUsbIoHandle)
        UsbIoClose(handle);
    handle = InvalidUsbIoHandle;
    QCOMPARE(EmulatedBox::Instance().OpenHandles(), 0);
}

void tst_EmulatedBox::uploadSequenceCommitsImageAndCurve()
{
    const QByteArray image = Pattern(1024);
    TakeImage(handle, image);
    QCOMPARE(EmulatedBox::Instance().TakenBytes(), image);

    // Control 2 makes the box send the taken bytes back as 16 packets of 64; reading them does not
    // yet fill the held image.
    QVERIFY(Control(handle, 2).ok);
    QByteArray readBack;
    for (int i = 0; i < 16; ++i) {
        QByteArray packet;
        const Outcome outcome = Read(handle, &packet, 64);
        QVERIFY(outcome.ok);
        QCOMPARE(outcome.moved, 64u);
        readBack += packet;
    }
    QCOMPARE(readBack, image);
    QVERIFY(EmulatedBox::Instance().HeldImage().isEmpty());

    // Control 3 commits the taken image as the held image, and control 5 + n selects curve n, so 8
    // selects curve 3.
    QVERIFY(Control(handle, 3).ok);
    QVERIFY(Control(handle, 5 + 3).ok);
    QCOMPARE(EmulatedBox::Instance().HeldImage(), image);
    QCOMPARE(EmulatedBox::Instance().SelectedCurve(), 3);

    // The box takes 1024 bytes at most; a packet past that takes nothing.
    QCOMPARE(Write(handle, Pattern(64)).error, UsbIoError::GeneralFailure);
    QCOMPARE(EmulatedBox::Instance().TakenBytes(), image);
    // Nothing left to send back after the 1024 bytes.
    QByteArray packet;
    QCOMPARE(Read(handle, &packet, 64).error, UsbIoError::GeneralFailure);
}

void tst_EmulatedBox::discardKeepsHeldImage()
{
    const QByteArray first = Pattern(1024);
    TakeImage(handle, first);
    QVERIFY(Control(handle, 3).ok);

    // A second upload followed by control 4 empties the taken bytes but keeps the image committed
    // by the first.
    TakeImage(handle, QByteArray(1024, '\x55'));
    QVERIFY(Control(handle, 4).ok);
    QVERIFY(EmulatedBox::Instance().TakenBytes().isEmpty());
    QCOMPARE(EmulatedBox::Instance().HeldImage(), first);
}

void tst_EmulatedBox::logKeepsInputRecords()
{
    QVERIFY(Control(handle, 1).ok);
    QVERIFY(Write(handle, Pattern(64)).ok);
    QByteArray bytes;
    QVERIFY(Control(handle, 2).ok);
    QVERIFY(Read(handle, &bytes, 64).ok);
    QVERIFY(String(handle, 2, &bytes, 128).ok);
    UsbIoClose(handle);
    handle = InvalidUsbIoHandle;

    using Kind = EmulatedBoxRequest::Kind;
    const QList<EmulatedBoxRequest> log = EmulatedBox::Instance().Log();
    // Seven entries: open, the five requests and close; Requests() counts only those five.
    QCOMPARE(log.size(), 7);
    const QList<Kind> kinds{Kind::Open, Kind::Control, Kind::Write, Kind::Control, Kind::Read, Kind::String,
                            Kind::Close};
    for (int i = 0; i < log.size(); ++i)
        QCOMPARE(log[i].kind, kinds[i]);
    // input is the 4-byte selector: the control went to pipe 1, the read to pipe 0, and the string
    // request asked for index 2.
    QCOMPARE(log[1].input, QByteArray::fromHex("01000000"));
    QCOMPARE(log[1].data, QByteArray(1, '\x01'));
    QCOMPARE(log[2].data, Pattern(64));
    QCOMPARE(log[4].input, QByteArray::fromHex("00000000"));
    QCOMPARE(log[4].pipe, 0);
    // A read's logged data is what the box sent back, here the packet written before.
    QCOMPARE(log[4].data, Pattern(64));
    QCOMPARE(log[5].input, QByteArray::fromHex("02000000"));
    QCOMPARE(log[5].size, 128);
    QCOMPARE(EmulatedBox::Instance().Requests().size(), 5);
}

void tst_EmulatedBox::versionStringDescriptor_data()
{
    QTest::addColumn<QString>("version");
    QTest::addColumn<int>("bufferSize");
    QTest::addColumn<QByteArray>("expected");

    // The 6-byte row is the first six bytes of the default row, since the descriptor is cut to the
    // buffer.
    QTest::newRow("default") << QString() << 128 << QByteArray::fromHex("120359002d00420045004c0031002d003100");
    QTest::newRow("cut to the buffer") << QString() << 6 << QByteArray::fromHex("120359002d00");
    QTest::newRow("other version") << QStringLiteral("Y-BEL2-0") << 128
                                   << QByteArray::fromHex("120359002d00420045004c0032002d003000");
}

void tst_EmulatedBox::versionStringDescriptor()
{
    QFETCH(QString, version);
    QFETCH(int, bufferSize);
    QFETCH(QByteArray, expected);

    // A null version keeps the box's default string.
    if (!version.isNull())
        EmulatedBox::Instance().SetVersionString(version);
    QByteArray descriptor;
    const Outcome outcome = String(handle, 2, &descriptor, bufferSize);
    QVERIFY(outcome.ok);
    QCOMPARE(descriptor, expected);

    // Only index 2 is answered; index 1 fails with GeneralFailure.
    QCOMPARE(String(handle, 1, &descriptor, bufferSize).error, UsbIoError::GeneralFailure);
}

void tst_EmulatedBox::faults_data()
{
    QTest::addColumn<QString>("fault");
    QTest::addColumn<int>("failingStep");
    QTest::addColumn<int>("shortBytes");

    // Steps of one upload: 0 control 1, 1..16 write packets, 17 control 2, 18..33 read packets.
    QTest::newRow("refused control 2") << "refuse2" << 17 << -1;
    // Packets count from 1, so write packet 5 is step 5 and read packet 3 is step 18 + 2 = 20.
    QTest::newRow("write packet 5 fails") << "write5" << 5 << -1;
    QTest::newRow("read packet 3 fails") << "read3" << 20 << -1;
    QTest::newRow("read packet 3 short") << "short3" << 20 << 10;
}

void tst_EmulatedBox::faults()
{
    QFETCH(QString, fault);
    QFETCH(int, failingStep);
    QFETCH(int, shortBytes);

    EmulatedBox& box = EmulatedBox::Instance();
    if (fault == "refuse2")
        box.RefuseControl(2);
    else if (fault == "write5")
        box.FailWritePacket(5);
    else if (fault == "read3")
        box.FailReadPacket(3);
    else if (fault == "short3")
        box.ShortReadPacket(3, shortBytes);

    const QByteArray image = Pattern(1024);
    // Runs the 34 steps of one upload in order and stops at the injected fault.
    for (int step = 0; step < 34; ++step) {
        Outcome outcome;
        QByteArray packet;
        if (step == 0)
            outcome = Control(handle, 1);
        else if (step <= 16)
            outcome = Write(handle, image.mid((step - 1) * 64, 64));
        else if (step == 17)
            outcome = Control(handle, 2);
        else
            outcome = Read(handle, &packet, 64);

        if (step != failingStep) {
            QVERIFY2(outcome.ok, qPrintable(QString::number(step)));
        } else if (shortBytes >= 0) {
            // A short read still succeeds. Packet 3 starts at image byte (20 - 18) * 64 = 128, so
            // the 10 bytes are image bytes 128 to 137.
            QVERIFY(outcome.ok);
            QCOMPARE(int(outcome.moved), shortBytes);
            QCOMPARE(packet, image.mid((step - 18) * 64, shortBytes));
            break; // the read position moved on by the short count only
        } else {
            QVERIFY(!outcome.ok);
            QCOMPARE(outcome.error, UsbIoError::GeneralFailure);
            // The box's own log marks the failed request as not succeeded.
            QVERIFY(!box.Log().last().succeeded);
            break;
        }
    }
    // A failed fifth packet leaves only packets 1 to 4, or 256 bytes, taken.
    if (fault == "write5")
        QCOMPARE(box.TakenBytes(), image.left(4 * 64));
}

void tst_EmulatedBox::absentBox()
{
    EmulatedBox& box = EmulatedBox::Instance();
    // With the box absent, requests on an open handle fail with DeviceNotConnected and new opens
    // fail with FileNotFound.
    box.SetPresent(false);
    QCOMPARE(Control(handle, 1).error, UsbIoError::DeviceNotConnected);

    UsbIoClose(handle);
    handle = UsbIoOpen(BoxPath);
    QCOMPARE(handle, InvalidUsbIoHandle);
    QCOMPARE(UsbIoLastError(), UsbIoError::FileNotFound);

    box.SetPresent(true);
    handle = UsbIoOpen(BoxPath);
    QVERIFY(Control(handle, 1).ok);
}

void tst_EmulatedBox::openIsExclusive()
{
    // init already holds the one handle, so a second open is refused.
    QCOMPARE(UsbIoOpen(BoxPath), InvalidUsbIoHandle);
    QCOMPARE(UsbIoLastError(), UsbIoError::SharingViolation);
    QCOMPARE(EmulatedBox::Instance().OpenHandles(), 1);

    QVERIFY(UsbIoClose(handle));
    // Closing the same handle twice fails the second time with InvalidHandle.
    QVERIFY(!UsbIoClose(handle));
    QCOMPARE(UsbIoLastError(), UsbIoError::InvalidHandle);
    handle = UsbIoOpen(BoxPath);
    QVERIFY(handle != InvalidUsbIoHandle);
}

void tst_EmulatedBox::pathsAndBackends_data()
{
    QTest::addColumn<QByteArray>("backend");
    QTest::addColumn<QByteArray>("path");
    QTest::addColumn<std::uint32_t>("error");

    QTest::newRow("second box") << QByteArray("emulator") << QByteArray("\\\\.\\Ezusb-1") << UsbIoError::FileNotFound;
    QTest::newRow("other driver") << QByteArray("emulator") << QByteArray("\\\\.\\Other-0") << UsbIoError::FileNotFound;
    QTest::newRow("no number") << QByteArray("emulator") << QByteArray("\\\\.\\Ezusb-") << UsbIoError::FileNotFound;
    QTest::newRow("unknown backend") << QByteArray("emulater") << QByteArray("\\\\.\\Ezusb-0")
                                     << UsbIoError::NotSupported;
}

void tst_EmulatedBox::pathsAndBackends()
{
    QFETCH(QByteArray, backend);
    QFETCH(QByteArray, path);
    QFETCH(std::uint32_t, error);

    // Closes init's handle and marks it invalid so cleanup does not close it again.
    UsbIoClose(handle);
    handle = InvalidUsbIoHandle;
    // The open below reads the backend name, so the "emulater" row fails with NotSupported.
    qputenv("YBEL_USB_BACKEND", backend);
    QCOMPARE(UsbIoOpen(path.constData()), InvalidUsbIoHandle);
    QCOMPARE(UsbIoLastError(), error);
}

void tst_EmulatedBox::cancelEndsHangingRequestFromAnotherThread()
{
    // Packet 2 hangs: the first write after control 1 completes, and the second does not return on
    // its own.
    EmulatedBox::Instance().HangWritePacket(2);
    QVERIFY(Control(handle, 1).ok);
    QVERIFY(Write(handle, Pattern(64)).ok);

    std::atomic<bool> done{false};
    Outcome hung;
    std::thread requester([&] {
        hung = Write(handle, Pattern(64));
        done = true;
    });
    // Gives the thread time to reach the hanging write; done still being false shows that it is
    // blocked.
    QTest::qWait(100);
    QVERIFY(!done);

    QElapsedTimer sinceCancel;
    sinceCancel.start();
    UsbIoCancel(handle);
    requester.join();
    // Cancel must wake the blocked request in well under 500 ms.
    QVERIFY(sinceCancel.elapsed() < 500);
    QVERIFY(!hung.ok);
    QCOMPARE(hung.error, UsbIoError::OperationAborted);
    // Only the first packet's 64 bytes were taken; the cancelled packet adds nothing.
    QCOMPARE(EmulatedBox::Instance().TakenBytes().size(), 64);

    // The handle stays cancelled: a request that arrives late cannot hang again.
    QCOMPARE(Control(handle, 2).error, UsbIoError::OperationAborted);
}

void tst_EmulatedBox::closeCancelsHangingRequest()
{
    // Closing the handle while another thread waits on it ends that request with OperationAborted.
    EmulatedBox::Instance().HangStringRequest();
    Outcome hung;
    std::thread requester([&] {
        QByteArray descriptor;
        hung = String(handle, 2, &descriptor, 128);
    });
    QTest::qWait(50);
    QVERIFY(UsbIoClose(handle));
    handle = InvalidUsbIoHandle;
    requester.join();
    QCOMPARE(hung.error, UsbIoError::OperationAborted);
}

void tst_EmulatedBox::resetWakesHangingRequest()
{
    EmulatedBox::Instance().HangControl(1);
    Outcome hung;
    std::thread requester([&] { hung = Control(handle, 1); });
    QTest::qWait(50);
    // Reset wakes the hanging control with a failure and leaves the handle usable, since control 1
    // then succeeds.
    EmulatedBox::Instance().Reset();
    requester.join();
    QVERIFY(!hung.ok);
    QVERIFY(Control(handle, 1).ok);
}

QTEST_GUILESS_MAIN(tst_EmulatedBox)
#include "tst_emulatedbox.moc"
