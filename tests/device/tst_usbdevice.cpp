/*
 * Tests KXUSBDevice against the EmulatedBox singleton: opening and closing, the signals these
 * emit, what each request records in the box and what it reports back. initTestCase sets the
 * backend variable before any device exists. init resets the box, and cleanup fails any test that
 * leaves a handle open. The Run helper puts the write, read and string requests behind one data
 * column. DebugLineCapture swaps in a message handler, so a test can compare the exact debug lines
 * a request writes.
 */
#include "emulatedbox.h"
#include "usbdevice.h"

#include <QSignalSpy>
#include <QtTest>

#include <memory>

namespace {

// Kept at namespace scope because a QtMessageHandler is a plain function pointer and cannot carry
// its own state.
QStringList capturedDebugLines;

void CaptureDebugLine(QtMsgType type, const QMessageLogContext&, const QString& message)
{
    // Warnings and other message types go nowhere while a capture is installed; they are not
    // passed on to the previous handler.
    if (type == QtDebugMsg)
        capturedDebugLines.append(message);
}

// Collects the debug lines written while it lives.
class DebugLineCapture {
public:
    // Clears the list on construction, so each capture sees only the lines written during its own
    // lifetime.
    DebugLineCapture() : previous(qInstallMessageHandler(CaptureDebugLine)) { capturedDebugLines.clear(); }
    // Restores whatever handler was active before, so captures must end in the reverse order from
    // the one they began in.
    ~DebugLineCapture() { qInstallMessageHandler(previous); }
    QStringList Lines() const { return capturedDebugLines; }

private:
    QtMessageHandler previous;
};

// Q_DECLARE_METATYPE below lets QTest data columns and QFETCH carry this enum.
enum class Request { Write, Read, String };

// Runs one request on the device; *retSize keeps its value unless the request sets it.
bool Run(KXUSBDevice& device, Request request, int pipe, int* retSize)
{
    // Zeroed and larger than either transfer: write sends 64 bytes, read asks for 64, and the
    // string request is offered all 128.
    char buffer[128] = {};
    switch (request) {
    case Request::Write:
        return device.WriteData(pipe, buffer, 64);
    case Request::Read:
        return device.ReadData(pipe, buffer, 64, retSize);
    case Request::String:
        return device.GetDeviceString(buffer, int(sizeof buffer), retSize);
    }
    // Reached only for a value outside the three enumerators; it keeps every path returning.
    return false;
}

} // namespace

Q_DECLARE_METATYPE(Request)

class tst_UsbDevice : public QObject {
    Q_OBJECT

private slots:
    void initTestCase();
    void init();
    void cleanup();

    void startsClosed();
    void openWithoutDevice();
    void openAndClose();
    void requestsWhileClosedDoNothing_data();
    void requestsWhileClosedDoNothing();
    void inputRecordsIgnoreThePipeArgument_data();
    void inputRecordsIgnoreThePipeArgument();
    void requestsReportByteCounts();
    void failingRequestWritesDebugLine_data();
    void failingRequestWritesDebugLine();
    void destroyingOpenDeviceClosesHandle();
};

void tst_UsbDevice::initTestCase()
{
    // Set once before any device is constructed, so every device in this test sees it.
    qputenv("YBEL_USB_BACKEND", "emulator");
}

void tst_UsbDevice::init()
{
    // Clears presence, armed faults, descriptors and logs left by the previous test.
    EmulatedBox::Instance().Reset();
}

void tst_UsbDevice::cleanup()
{
    // A test that leaks a handle fails here rather than spoiling the next test.
    QCOMPARE(EmulatedBox::Instance().OpenHandles(), 0);
}

void tst_UsbDevice::startsClosed()
{
    KXUSBDevice device(nullptr, nullptr, 0);
    // A device never opened reports the name "NONE" and the invalid handle.
    QCOMPARE(device.DriverName(), QStringLiteral("NONE"));
    QCOMPARE(device.Handle(), InvalidUsbIoHandle);
    QVERIFY(!device.IsOpen());
    // Checks the Q_OBJECT metadata: the class name and the KXObject base.
    QCOMPARE(device.metaObject()->className(), "KXUSBDevice");
    QVERIFY(device.inherits("KXObject"));
}

void tst_UsbDevice::openWithoutDevice()
{
    EmulatedBox::Instance().SetPresent(false);
    KXUSBDevice device(nullptr, nullptr, 0);
    QSignalSpy opened(&device, &KXUSBDevice::DriverOpened);

    // A failed open still keeps the requested name and emits DriverOpened once, carrying false.
    QVERIFY(!device.OpenDriver(QStringLiteral("Ezusb-0")));
    QCOMPARE(device.Handle(), InvalidUsbIoHandle);
    QVERIFY(!device.IsOpen());
    QCOMPARE(device.DriverName(), QStringLiteral("Ezusb-0"));
    QCOMPARE(opened.size(), 1);
    QCOMPARE(opened.at(0).at(0).toBool(), false);
}

void tst_UsbDevice::openAndClose()
{
    KXUSBDevice device(nullptr, nullptr, 0);
    QSignalSpy opened(&device, &KXUSBDevice::DriverOpened);
    QSignalSpy closed(&device, &KXUSBDevice::DriverClosed);

    QVERIFY(device.OpenDriver(QStringLiteral("Ezusb-0")));
    QVERIFY(device.IsOpen());
    QVERIFY(device.Handle() != InvalidUsbIoHandle);
    QCOMPARE(opened.size(), 1);
    QCOMPARE(opened.at(0).at(0).toBool(), true);
    QCOMPARE(EmulatedBox::Instance().OpenHandles(), 1);

    device.CloseDriver();
    // A second CloseDriver must do nothing, and no path in this test emits DriverClosed.
    device.CloseDriver();
    QVERIFY(!device.IsOpen());
    QCOMPARE(device.Handle(), InvalidUsbIoHandle);
    QCOMPARE(EmulatedBox::Instance().OpenHandles(), 0);
    QCOMPARE(closed.size(), 0);

    // Opened again after closing, as every request of the device link does.
    QVERIFY(device.OpenDriver(QStringLiteral("Ezusb-0")));
    device.CloseDriver();
    // Each successful open emits DriverOpened again, hence two emissions.
    QCOMPARE(opened.size(), 2);
}

void tst_UsbDevice::requestsWhileClosedDoNothing_data()
{
    QTest::addColumn<Request>("request");
    QTest::newRow("write") << Request::Write;
    QTest::newRow("read") << Request::Read;
    QTest::newRow("string") << Request::String;
}

void tst_UsbDevice::requestsWhileClosedDoNothing()
{
    QFETCH(Request, request);

    KXUSBDevice device(nullptr, nullptr, 0);
    DebugLineCapture debug;
    // A sentinel value; seeing it unchanged shows that a request on a closed device never touched
    // retSize.
    int retSize = -77;
    QVERIFY(!Run(device, request, 1, &retSize));
    QCOMPARE(retSize, -77);
    QVERIFY(debug.Lines().isEmpty());
    // Besides returning false, a request while closed writes no debug line and reaches the box not
    // at all.
    QVERIFY(EmulatedBox::Instance().Log().isEmpty());
}

void tst_UsbDevice::inputRecordsIgnoreThePipeArgument_data()
{
    QTest::addColumn<Request>("request");
    QTest::addColumn<int>("pipe");
    QTest::addColumn<QByteArray>("record");

    // Every pipe value gives the same input record, so the record for each request kind does not
    // depend on the pipe argument.
    for (const int pipe : {-1, 0, 1, 7}) {
        QTest::addRow("write, pipe %d", pipe) << Request::Write << pipe << QByteArray::fromHex("01000000");
        QTest::addRow("read, pipe %d", pipe) << Request::Read << pipe << QByteArray::fromHex("00000000");
    }
    QTest::newRow("string") << Request::String << 0 << QByteArray::fromHex("02000000");
}

void tst_UsbDevice::inputRecordsIgnoreThePipeArgument()
{
    QFETCH(Request, request);
    QFETCH(int, pipe);
    QFETCH(QByteArray, record);

    // Gives the string request a descriptor to return.
    EmulatedBox::Instance().SetStringDescriptor(QByteArray(64, '\x01'));
    {
        // Something to read back.
        KXUSBDevice writer(nullptr, nullptr, 0);
        QVERIFY(writer.OpenDriver(QStringLiteral("Ezusb-0")));
        char packet[64] = {};
        QVERIFY(writer.WriteData(0, packet, 64));
    }

    KXUSBDevice device(nullptr, nullptr, 0);
    QVERIFY(device.OpenDriver(QStringLiteral("Ezusb-0")));
    int retSize = 0;
    QVERIFY(Run(device, request, pipe, &retSize));
    // The last request is the one Run issued, since the writer's packet came earlier.
    const EmulatedBoxRequest seen = EmulatedBox::Instance().Requests().last();
    QCOMPARE(seen.input, record);
    QVERIFY(seen.succeeded);
    device.CloseDriver();
}

void tst_UsbDevice::requestsReportByteCounts()
{
    KXUSBDevice device(nullptr, nullptr, 0);
    QVERIFY(device.OpenDriver(QStringLiteral("Ezusb-0")));

    char image[100];
    for (int i = 0; i < 100; ++i)
        image[i] = char(i);
    // 100 bytes go in. The reads then return 64 and 36, the remainder of 100 − 64.
    QVERIFY(device.WriteData(1, image, 100));

    char readBack[64] = {};
    int retSize = 0;
    QVERIFY(device.ReadData(0, readBack, 64, &retSize));
    QCOMPARE(retSize, 64);
    QCOMPARE(QByteArray(readBack, 64), QByteArray(image, 64));
    QVERIFY(device.ReadData(0, readBack, 64, &retSize));
    QCOMPARE(retSize, 36);

    char descriptor[128] = {};
    QVERIFY(device.GetDeviceString(descriptor, 128, &retSize));
    // The box's default descriptor is 18 bytes long, with length 18, type 3 and text starting 'Y'.
    QCOMPARE(retSize, 18);
    QCOMPARE(descriptor[0], char(18));
    QCOMPARE(descriptor[1], char(3));
    QCOMPARE(descriptor[2], 'Y');

    // A 4-byte buffer caps the reported count at 4, though the descriptor is 18.
    QVERIFY(device.GetDeviceString(descriptor, 4, &retSize));
    QCOMPARE(retSize, 4);
}

void tst_UsbDevice::failingRequestWritesDebugLine_data()
{
    QTest::addColumn<Request>("request");
    QTest::addColumn<QString>("line");

    QTest::newRow("write") << Request::Write << "USBDevice::WriteData() DeviceIOControl Error = 31";
    QTest::newRow("read") << Request::Read << "USBDevice::ReadData() DeviceIOControl Error = 31";
    QTest::newRow("string") << Request::String << "USBDevice::GetDeviceString()) DeviceIOControl Error = 31";
}

void tst_UsbDevice::failingRequestWritesDebugLine()
{
    QFETCH(Request, request);
    QFETCH(QString, line);

    EmulatedBox& box = EmulatedBox::Instance();
    // All three faults are armed, so whichever request the row runs fails on its first packet.
    box.FailWritePacket(1);
    box.FailReadPacket(1);
    box.FailStringRequest();

    KXUSBDevice device(nullptr, nullptr, 0);
    QVERIFY(device.OpenDriver(QStringLiteral("Ezusb-0")));
    int retSize = -77;
    {
        DebugLineCapture debug;
        QVERIFY(!Run(device, request, 1, &retSize));
        // Exactly one line, with the wording each request kind uses.
        QCOMPARE(debug.Lines(), QStringList{line});
    }
    // A failed request, like a closed one, leaves retSize as it was.
    QCOMPARE(retSize, -77);
    // A failed request leaves the handle open: closing is the caller's business.
    QVERIFY(device.IsOpen());
    QCOMPARE(box.OpenHandles(), 1);
    device.CloseDriver();
}

void tst_UsbDevice::destroyingOpenDeviceClosesHandle()
{
    auto device = std::make_unique<KXUSBDevice>(nullptr, nullptr, 0);
    QVERIFY(device->OpenDriver(QStringLiteral("Ezusb-0")));
    QCOMPARE(EmulatedBox::Instance().OpenHandles(), 1);
    // Destroying the device closes its handle, and the close is the box's last log entry.
    device.reset();
    QCOMPARE(EmulatedBox::Instance().OpenHandles(), 0);
    QCOMPARE(EmulatedBox::Instance().Log().last().kind, EmulatedBoxRequest::Kind::Close);
}

QTEST_GUILESS_MAIN(tst_UsbDevice)
#include "tst_usbdevice.moc"
