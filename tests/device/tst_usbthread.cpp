/*
 * Tests KXUSBThread: its poller, which emits ValidDevice about once a second; its four requests,
 * which move data in 64-byte packets through the EmulatedBox singleton; and the "USB Problem" box
 * that a hanging request raises, answered by MessageBoxAnswerer. Every test starts from a reset
 * box and must end with no handle open. PresenceRecorder times the poller's emissions on the
 * poller thread, which lets tests check that the poller stays silent while a request holds the
 * device and that destruction wakes it at once. LoadBox runs the control–write–control sequence
 * that reads depend on.
 */
#include "emulatedbox.h"
#include "messageboxanswerer.h"
#include "usbthread.h"

#include <QApplication>
#include <QElapsedTimer>
#include <QMutex>
#include <QMutexLocker>
#include <QtTest>

#include <memory>

namespace {

// Values repeat only every 256 bytes because 13 is odd, so a byte taken from the wrong offset
// compares unequal. For example, i=0 gives 1, i=1 gives 14 and i=20 gives 261 & 0xFF = 5.
QByteArray Pattern(int size)
{
    QByteArray bytes(size, Qt::Uninitialized);
    for (int i = 0; i < size; ++i)
        bytes[i] = char((i * 13 + 1) & 0xFF);
    return bytes;
}

// ValidDevice as the poller thread emits it, with the time of each emission. Recorded on the
// poller thread itself, so the times stay true while the GUI thread is blocked in a request.
class PresenceRecorder {
public:
    explicit PresenceRecorder(KXUSBThread& usb)
    {
        clock.start();
        // Without a context object the lambda is connected directly and runs on the emitting
        // thread, hence the mutex around the list.
        QObject::connect(&usb, &KXUSBThread::ValidDevice, [this](bool valid) {
            QMutexLocker lock(&mutex);
            emissions.append({clock.elapsed(), valid});
        });
    }

    struct Emission {
        qint64 atMs;
        bool valid;
    };

    // Returns a copy taken under the lock, so callers on the GUI thread never see the list
    // mid-append.
    QList<Emission> Emissions() const
    {
        QMutexLocker lock(&mutex);
        return emissions;
    }
    int Count() const { return int(Emissions().size()); }
    // Uses the same clock as the emissions, so times taken on the GUI thread compare with them
    // directly.
    qint64 Now() const { return clock.elapsed(); }

private:
    QElapsedTimer clock;
    mutable QMutex mutex;
    QList<Emission> emissions;
};

enum class Request { Control, Write, Read, String };

} // namespace

Q_DECLARE_METATYPE(Request)

class tst_UsbThread : public QObject {
    Q_OBJECT

private slots:
    void initTestCase();
    void init();
    void cleanup();

    void withoutDevicePollsFalseAndRequestsReturnZero();
    void writeSendsPackets_data();
    void writeSendsPackets();
    void readFillsBufferWithReceivedBytesOnly_data();
    void readFillsBufferWithReceivedBytesOnly();
    void controlSendsLowByte_data();
    void controlSendsLowByte();
    void deviceStringDecodesDescriptor_data();
    void deviceStringDecodesDescriptor();
    void hangingRequestTimesOutWithBox_data();
    void hangingRequestTimesOutWithBox();
    void workerThatCannotStartTimesOutWithBox();
    void destructorStopsSleepingPollerAtOnce();

private:
    // Puts `image` into the box as the upload would, and gets it ready to send it back.
    void LoadBox(KXUSBThread& usb, QByteArray image);
};

void tst_UsbThread::initTestCase()
{
    qputenv("YBEL_USB_BACKEND", "emulator");
}

void tst_UsbThread::init()
{
    EmulatedBox::Instance().Reset();
}

void tst_UsbThread::cleanup()
{
    QCOMPARE(EmulatedBox::Instance().OpenHandles(), 0);
}

void tst_UsbThread::LoadBox(KXUSBThread& usb, QByteArray image)
{
    // QCOMPARE inside this helper returns only from the helper. A failure is still recorded, but
    // the calling test runs on.
    QCOMPARE(usb.SendControl(1, 1), 1);
    QCOMPARE(usb.WriteData(1, image.data(), int(image.size())), int(image.size()));
    QCOMPARE(usb.SendControl(1, 2), 1);
}

void tst_UsbThread::withoutDevicePollsFalseAndRequestsReturnZero()
{
    EmulatedBox& box = EmulatedBox::Instance();
    box.SetPresent(false);
    KXUSBThread usb(QStringLiteral("Ezusb-0"));
    QCOMPARE(usb.objectName(), QStringLiteral("USBThread"));
    QVERIFY(!usb.IsDeviceValid());
    PresenceRecorder presence(usb);
    usb.start(QThread::LowestPriority);

    // Waits up to 4 s for two rounds; the gap between them must lie between 900 and 2000 ms.
    QTRY_COMPARE_WITH_TIMEOUT(presence.Count() >= 2, true, 4000);
    const QList<PresenceRecorder::Emission> emissions = presence.Emissions();
    QCOMPARE(emissions[0].valid, false);
    QCOMPARE(emissions[1].valid, false);
    const qint64 interval = emissions[1].atMs - emissions[0].atMs;
    QVERIFY2(interval >= 900 && interval < 2000, qPrintable(QString::number(interval)));
    QVERIFY(!usb.IsDeviceValid());

    // Would answer and count any message box; with no device none may appear.
    MessageBoxAnswerer answerer;
    QElapsedTimer requests;
    requests.start();
    char buffer[64] = {};
    QString text = QStringLiteral("kept");
    QCOMPARE(usb.SendControl(1, 1), 0);
    QCOMPARE(usb.WriteData(1, buffer, 64), 0);
    QCOMPARE(usb.ReadData(1, buffer, 64), 0);
    QCOMPARE(usb.GetDeviceString(text), 0);
    // With the device absent, every request returns 0 at once: no timeout, no box request and no
    // change to the text.
    QVERIFY(requests.elapsed() < 500);
    QCOMPARE(text, QStringLiteral("kept"));
    QVERIFY(box.Requests().isEmpty());
    // Lets any queued message box show before it is counted.
    QCoreApplication::processEvents();
    QCOMPARE(answerer.Count(), 0);

    // Plugged in: the next round says so.
    const int before = presence.Count();
    box.SetPresent(true);
    // Polls for up to 3 s until the latest emission reports the device present.
    QTRY_COMPARE_WITH_TIMEOUT(presence.Emissions().last().valid, true, 3000);
    QVERIFY(presence.Count() > before);
    QVERIFY(usb.IsDeviceValid());
}

void tst_UsbThread::writeSendsPackets_data()
{
    QTest::addColumn<int>("length");
    QTest::addColumn<int>("failingPacket");
    QTest::addColumn<int>("result");
    QTest::addColumn<QList<int>>("packetSizes");

    // 1024 bytes are 16 packets of 64. With packet 5 failing, 4×64 = 256 bytes count, though 5
    // requests are logged. 100 bytes are 64 + 36, and a failing second packet leaves 64.
    QTest::newRow("1024 bytes") << 1024 << 0 << 1024 << QList<int>(16, 64);
    QTest::newRow("fifth packet fails") << 1024 << 5 << 256 << QList<int>(5, 64);
    QTest::newRow("remainder in a last short packet") << 100 << 0 << 100 << QList<int>{64, 36};
    QTest::newRow("failing short packet") << 100 << 2 << 64 << QList<int>{64, 36};
    QTest::newRow("nothing") << 0 << 0 << 0 << QList<int>{};
}

void tst_UsbThread::writeSendsPackets()
{
    QFETCH(int, length);
    QFETCH(int, failingPacket);
    QFETCH(int, result);
    QFETCH(QList<int>, packetSizes);

    EmulatedBox& box = EmulatedBox::Instance();
    box.FailWritePacket(failingPacket);
    // Ignored only when a failure is armed, since QtTest fails a test whose ignored message never
    // appears.
    if (failingPacket > 0)
        QTest::ignoreMessage(QtDebugMsg, "USBDevice::WriteData() DeviceIOControl Error = 31");
    KXUSBThread usb(QStringLiteral("Ezusb-0"));
    // Exactly `length` bytes, so that a packet reaching past them is caught by the sanitizers.
    std::unique_ptr<char[]> data(new char[std::size_t(length)]);
    const QByteArray source = Pattern(length);
    std::copy_n(source.constData(), length, data.get());

    // Pipe 7 is passed, yet every packet checked below goes to pipe 1.
    QCOMPARE(usb.WriteData(7, data.get(), length), result);

    const QList<EmulatedBoxRequest> log = box.Log();
    QCOMPARE(log.first().kind, EmulatedBoxRequest::Kind::Open);
    QCOMPARE(log.last().kind, EmulatedBoxRequest::Kind::Close);
    const QList<EmulatedBoxRequest> requests = box.Requests();
    QCOMPARE(requests.size(), packetSizes.size());
    QByteArray sent;
    for (int i = 0; i < requests.size(); ++i) {
        QCOMPARE(requests[i].kind, EmulatedBoxRequest::Kind::Write);
        QCOMPARE(requests[i].pipe, 1);
        QCOMPARE(requests[i].size, packetSizes[i]);
        sent += requests[i].data;
    }
    // The sent bytes include those of the failing packet, so they are compared with a prefix of
    // their own length. TakenBytes holds only the `result` bytes the box accepted.
    QCOMPARE(sent, source.left(sent.size()));
    QCOMPARE(box.TakenBytes(), source.left(result));
}

void tst_UsbThread::readFillsBufferWithReceivedBytesOnly_data()
{
    QTest::addColumn<int>("length");
    QTest::addColumn<QString>("fault");
    QTest::addColumn<int>("result");
    QTest::addColumn<int>("packets");

    QTest::newRow("1024 bytes") << 1024 << "" << 1024 << 16;
    QTest::newRow("fifth packet fails") << 1024 << "fail5" << 256 << 5;
    // The third packet returns 10 bytes, so reading stops there with 64 + 64 + 10 = 138.
    QTest::newRow("third packet short") << 1024 << "short3" << 138 << 3;
    QTest::newRow("remainder in a last short packet") << 100 << "" << 100 << 2;
}

void tst_UsbThread::readFillsBufferWithReceivedBytesOnly()
{
    QFETCH(int, length);
    QFETCH(QString, fault);
    QFETCH(int, result);
    QFETCH(int, packets);

    EmulatedBox& box = EmulatedBox::Instance();
    KXUSBThread usb(QStringLiteral("Ezusb-0"));
    const QByteArray image = Pattern(length);
    LoadBox(usb, image);
    if (fault == "fail5") {
        box.FailReadPacket(5);
        QTest::ignoreMessage(QtDebugMsg, "USBDevice::ReadData() DeviceIOControl Error = 31");
    } else if (fault == "short3") {
        box.ShortReadPacket(3, 10);
    }

    std::unique_ptr<char[]> data(new char[std::size_t(length)]);
    // 0xEE marks bytes the read must leave untouched.
    std::fill_n(data.get(), length, '\xEE');
    // Skips the requests LoadBox made, so only this read's packets are counted.
    const int readsBefore = int(box.Requests().size());
    QCOMPARE(usb.ReadData(3, data.get(), length), result);

    const QList<EmulatedBoxRequest> requests = box.Requests().mid(readsBefore);
    QCOMPARE(requests.size(), packets);
    for (const EmulatedBoxRequest& request : requests) {
        QCOMPARE(request.kind, EmulatedBoxRequest::Kind::Read);
        // Pipe 3 is passed, yet reads go to pipe 0.
        QCOMPARE(request.pipe, 0);
    }
    // The counted bytes are what the box sent; nothing past them was written.
    QCOMPARE(QByteArray(data.get(), result), image.left(result));
    QCOMPARE(QByteArray(data.get() + result, length - result), QByteArray(length - result, '\xEE'));
}

void tst_UsbThread::controlSendsLowByte_data()
{
    QTest::addColumn<int>("value");
    QTest::addColumn<bool>("refused");
    QTest::addColumn<int>("result");
    QTest::addColumn<QByteArray>("sent");

    QTest::newRow("1") << 1 << false << 1 << QByteArray("\x01", 1);
    // Only the low byte is sent: 261 = 256 + 5 sends 5, and −1 sends 0xFF.
    QTest::newRow("261 sends 5") << 261 << false << 1 << QByteArray("\x05", 1);
    QTest::newRow("-1 sends 255") << -1 << false << 1 << QByteArray("\xff", 1);
    QTest::newRow("refused") << 2 << true << 0 << QByteArray("\x02", 1);
}

void tst_UsbThread::controlSendsLowByte()
{
    QFETCH(int, value);
    QFETCH(bool, refused);
    QFETCH(int, result);
    QFETCH(QByteArray, sent);

    EmulatedBox& box = EmulatedBox::Instance();
    if (refused) {
        box.RefuseControl(value);
        // A refused control fails with the WriteData line, since the control byte travels as a
        // write.
        QTest::ignoreMessage(QtDebugMsg, "USBDevice::WriteData() DeviceIOControl Error = 31");
    }
    KXUSBThread usb(QStringLiteral("Ezusb-0"));
    QCOMPARE(usb.SendControl(0, value), result);

    const QList<EmulatedBoxRequest> requests = box.Requests();
    QCOMPARE(requests.size(), 1);
    QCOMPARE(requests[0].kind, EmulatedBoxRequest::Kind::Control);
    // Pipe 0 is passed, but the control goes to pipe 1.
    QCOMPARE(requests[0].pipe, 1);
    QCOMPARE(requests[0].data, sent);
}

void tst_UsbThread::deviceStringDecodesDescriptor_data()
{
    QTest::addColumn<QByteArray>("descriptor");
    QTest::addColumn<int>("result");
    QTest::addColumn<QString>("text");

    // An empty descriptor leaves the box's default of 18 bytes, reading "Y-BEL1-1".
    QTest::newRow("18 bytes, 8 letters") << QByteArray() << 18 << "Y-BEL1-1";
    QTest::newRow("2 bytes") << QByteArray::fromHex("0203") << 2 << "";
    QTest::newRow("claims more than it sends") << QByteArray::fromHex("ff0341004200") << 6 << "AB";
    // Only 128 of the 200 bytes come back: 2 header bytes, then 63 pairs whose low bytes are 'A'.
    QTest::newRow("longer than the buffer") << QByteArray(200, 'A') << 128 << QString(63, QLatin1Char('A'));
}

void tst_UsbThread::deviceStringDecodesDescriptor()
{
    QFETCH(QByteArray, descriptor);
    QFETCH(int, result);
    QFETCH(QString, text);

    if (!descriptor.isEmpty())
        EmulatedBox::Instance().SetStringDescriptor(descriptor);
    KXUSBThread usb(QStringLiteral("Ezusb-0"));
    // Shows that the text is replaced, even when the result is empty.
    QString decoded = QStringLiteral("old text");
    QCOMPARE(usb.GetDeviceString(decoded), result);
    QCOMPARE(decoded, text);
    // The request always asks for DeviceStringBufferSize bytes, whatever the descriptor's length.
    QCOMPARE(EmulatedBox::Instance().Requests().last().size, DeviceStringBufferSize);
}

void tst_UsbThread::hangingRequestTimesOutWithBox_data()
{
    QTest::addColumn<Request>("request");
    QTest::addColumn<int>("timeoutMs");
    QTest::addColumn<QString>("text");
    QTest::addColumn<int>("keepBoxOpenMs");
    QTest::addColumn<int>("result");

    const QString read = QStringLiteral(
        "The Y-BEL Device did not respond to a read request. Disconnect and Reconnect the Y-BEL hardware.");
    // Control times out after 1000 ms and the box stays open for 600 ms more. The other rows wait
    // 3000 ms, and the string request uses the read wording.
    QTest::newRow("control")
        << Request::Control << 1000
        << "The Y-BEL Device did not respond to a control request. Disconnect and Reconnect the Y-BEL hardware."
        << 600 << 0;
    QTest::newRow("write")
        << Request::Write << 3000
        << "The Y-BEL Device did not respond to a write request. Disconnect and Reconnect the Y-BEL hardware." << 0
        << 0;
    // The first packet arrives before the second hangs, so 64 bytes count.
    QTest::newRow("read, second packet hangs") << Request::Read << 3000 << read << 0 << 64;
    QTest::newRow("string") << Request::String << 3000 << read << 0 << 0;
}

void tst_UsbThread::hangingRequestTimesOutWithBox()
{
    QFETCH(Request, request);
    QFETCH(int, timeoutMs);
    QFETCH(QString, text);
    QFETCH(int, keepBoxOpenMs);
    QFETCH(int, result);

    EmulatedBox& box = EmulatedBox::Instance();
    KXUSBThread usb(QStringLiteral("Ezusb-0"));
    QByteArray buffer = Pattern(1024);
    if (request == Request::Read)
        LoadBox(usb, buffer);

    PresenceRecorder presence(usb);
    usb.start(QThread::LowestPriority);
    // The first round has finished before the hang is armed and the request starts.
    QTRY_COMPARE_WITH_TIMEOUT(presence.Count(), 1, 3000);

    switch (request) {
    case Request::Control:
        box.HangControl(1);
        break;
    case Request::Write:
        box.HangWritePacket(1);
        break;
    case Request::Read:
        box.HangReadPacket(2);
        break;
    case Request::String:
        box.HangStringRequest();
        break;
    }
    // The worker's request fails once it is cancelled, and says so on the debug output.
    QTest::ignoreMessage(QtDebugMsg, QRegularExpression(QStringLiteral("DeviceIOControl Error = 995$")));

    // Leaves the box open for keepBoxOpenMs before answering, which the elapsed check below relies
    // on.
    MessageBoxAnswerer answerer(keepBoxOpenMs);
    const qint64 requestStartMs = presence.Now();
    QElapsedTimer sinceStart;
    sinceStart.start();
    int transferred = -1;
    QString decoded = QStringLiteral("old text");
    switch (request) {
    case Request::Control:
        transferred = usb.SendControl(1, 1);
        break;
    case Request::Write:
        transferred = usb.WriteData(1, buffer.data(), 1024);
        break;
    case Request::Read:
        transferred = usb.ReadData(1, buffer.data(), 1024);
        break;
    case Request::String:
        transferred = usb.GetDeviceString(decoded);
        // A timed-out string request empties the text.
        QCOMPARE(decoded, QString());
        break;
    }
    const qint64 requestEndMs = presence.Now();

    QCOMPARE(transferred, result);
    QCOMPARE(answerer.Count(), 1);
    QCOMPARE(answerer.Caption(), QStringLiteral("USB Problem"));
    QCOMPARE(answerer.Text(), text);
    // The box must appear no sooner than the timeout and within 1.5 s after it.
    QVERIFY2(answerer.FirstShownAtMs() >= timeoutMs && answerer.FirstShownAtMs() < timeoutMs + 1500,
             qPrintable(QString::number(answerer.FirstShownAtMs())));
    QVERIFY(sinceStart.elapsed() >= timeoutMs + keepBoxOpenMs);
    // The worker ended before the driver was closed, and the driver is closed.
    QCOMPARE(box.Log().last().kind, EmulatedBoxRequest::Kind::Close);
    QCOMPARE(box.OpenHandles(), 0);

    // While the request held the device the poller stayed silent. Margins: a round under way
    // as the request began delays the request instead, and a round due just as the request let
    // go may come before requestEndMs was taken. Afterwards the poller speaks again.
    for (const PresenceRecorder::Emission& emission : presence.Emissions())
        QVERIFY2(emission.atMs < requestStartMs + 50 || emission.atMs > requestEndMs - 100,
                 qPrintable(QString::number(emission.atMs)));
    // Waits up to 2.5 s for the poller's first emission after the request.
    QTRY_VERIFY_WITH_TIMEOUT(presence.Emissions().last().atMs > requestEndMs - 100, 2500);
}

void tst_UsbThread::workerThatCannotStartTimesOutWithBox()
{
    KXUSBDevice device(nullptr, nullptr, 0);
    QVERIFY(device.OpenDriver(QStringLiteral("Ezusb-0")));
    KXUSBTransferThread worker;
    // Below any system's minimum: the thread cannot be created, as when threads run out.
    worker.setStackSize(1);
    // The failed start writes a critical message beginning "QThread::start: ".
    QTest::ignoreMessage(QtCriticalMsg, QRegularExpression(QStringLiteral("^QThread::start: ")));
    MessageBoxAnswerer answerer;

    // With the worker unable to run, Control returns 0, one box appears and nothing reaches the
    // device.
    QCOMPARE(worker.Control(&device, 1, 1), 0);
    QCOMPARE(answerer.Count(), 1);
    QCOMPARE(answerer.Caption(), QStringLiteral("USB Problem"));
    QVERIFY(EmulatedBox::Instance().Requests().isEmpty());
    device.CloseDriver();
}

void tst_UsbThread::destructorStopsSleepingPollerAtOnce()
{
    auto usb = std::make_unique<KXUSBThread>(QStringLiteral("Ezusb-0"));
    PresenceRecorder presence(*usb);
    usb->start(QThread::LowestPriority);
    QTRY_COMPARE_WITH_TIMEOUT(presence.Count(), 1, 3000);
    // Gives the poller time to fall asleep between rounds before destruction begins.
    QTest::qWait(100);

    QElapsedTimer destruction;
    destruction.start();
    usb.reset();
    // Destruction must take well under the one-second round, and no second emission may slip out.
    QVERIFY2(destruction.elapsed() < 500, qPrintable(QString::number(destruction.elapsed())));
    QCOMPARE(presence.Count(), 1);
    QCOMPARE(EmulatedBox::Instance().OpenHandles(), 0);
}

// QTEST_MAIN, not the GUI-less form, because the message boxes need a QApplication.
QTEST_MAIN(tst_UsbThread)
#include "tst_usbthread.moc"
