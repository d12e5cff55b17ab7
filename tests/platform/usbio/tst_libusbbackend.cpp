/*
 * Tests the libusb backend of UsbIo against the scripted bus in fakelibusb, whose libusb
 * definitions take the place of the library's, so every backend call lands on that bus and shows
 * in its log. init resets the bus and unsets the backend and identity variables, so each test
 * starts from the defaults. cleanup requires every libusb handle to be closed. Identity parsing,
 * error mapping and pipe lookup are called directly. The other tests open the box by its driver
 * path and compare the bus log, or the warnings caught by a temporary message handler, with what
 * each open and request should produce.
 */
#include "ezusb.h"
#include "fakelibusb.h"
#include "libusbbackend.h"
#include "usbio.h"

#include <QtTest>

#include <libusb.h>

// Registered so the data-driven rows can carry these types.
Q_DECLARE_METATYPE(std::vector<UsbId>)
Q_DECLARE_METATYPE(QList<FakeLibusb::Slice>)

namespace {

const char BoxPath[] = "\\\\.\\Ezusb-0";

// The warnings the code under test writes, while one of these lives.
class WarningRecorder {
public:
    // qInstallMessageHandler takes a plain function pointer, so the handler is a captureless
    // lambda and the warnings live in a function-static list that construction clears.
    WarningRecorder()
    {
        recorded().clear();
        previous = qInstallMessageHandler([](QtMsgType type, const QMessageLogContext&, const QString& text) {
            if (type == QtWarningMsg)
                recorded().append(text);
        });
    }
    // Puts back whatever handler was installed before.
    ~WarningRecorder() { qInstallMessageHandler(previous); }

    QStringList Warnings() const { return recorded(); }

private:
    static QStringList& recorded()
    {
        static QStringList warnings;
        return warnings;
    }

    QtMessageHandler previous = nullptr;
};

// One bulk request through the driver interface, as the driver handle issues it.
std::uint32_t BulkRequest(UsbIoHandle handle, std::uint32_t controlCode, std::uint32_t pipe, int size,
                          std::uint32_t* moved)
{
    // Every byte starts as 0x5A whatever the direction: the fake reads the bytes of a write and
    // fills the bytes of a read.
    std::vector<std::uint8_t> buffer(std::size_t(size), 0x5A);
    const PipeSelector selector = PipeSelector::ForPipe(pipe);
    // sizeof selector.bytes ties the input length to the selector type.
    if (!UsbIoControl(handle, controlCode, selector.bytes, sizeof selector.bytes, buffer.data(),
                      std::uint32_t(size), moved))
        return UsbIoLastError();
    return UsbIoError::None;
}

// Keeps the log entries that match the pattern, in their order.
QStringList Only(const QStringList& log, const QRegularExpression& pattern)
{
    return log.filter(pattern);
}

} // namespace

// The libusb path against a scripted bus (fakelibusb.h): the identity list, the error
// mapping, the pipe numbering, and what each open and request asks of the device.
class tst_LibusbBackend : public QObject {
    Q_OBJECT

private slots:
    void init();
    void cleanup();

    void parseUsbIds_data();
    void parseUsbIds();
    void libusbErrorsBecomeLastErrors_data();
    void libusbErrorsBecomeLastErrors();
    void pipeIndexCountsEndpointsOfTheSetting();
    void openWithoutDeviceFailsCleanly();
    void transferRunsInSlicesUntilEveryByteMoved_data();
    void transferRunsInSlicesUntilEveryByteMoved();
    void openAndCloseOnlyFindTheDevice();
    void alternateSettingIsAskedOncePerAttachedDevice();
    void deniedAccessIsToldOncePerAttachedDevice();
};

void tst_LibusbBackend::init()
{
    FakeLibusb::Reset();
    // Unset so that the default backend and identity list apply unless a test sets them.
    qunsetenv("YBEL_USB_BACKEND");
    qunsetenv("YBEL_USB_IDS");
}

void tst_LibusbBackend::cleanup()
{
    // Each libusb_open must be matched by a libusb_close, or this check fails.
    QCOMPARE(FakeLibusb::OpenHandles(), 0);
}

void tst_LibusbBackend::parseUsbIds_data()
{
    QTest::addColumn<QByteArray>("text");
    QTest::addColumn<std::vector<UsbId>>("ids");
    QTest::addColumn<QByteArray>("rejected");

    // Identities are hex vendor:product pairs of up to four digits each, in either case, with
    // blanks and empty entries ignored. "547" becomes 0x0547 and "12345:1" is rejected. Rejected
    // entries come back comma-joined in their original order.
    QTest::newRow("one") << QByteArray("04b4:8613") << std::vector<UsbId>{{0x04b4, 0x8613}} << QByteArray();
    QTest::newRow("two with blanks") << QByteArray(" 04B4:1004 , 547:2131,")
                                     << std::vector<UsbId>{{0x04b4, 0x1004}, {0x0547, 0x2131}} << QByteArray();
    QTest::newRow("bad entries left out")
        << QByteArray("04b4:8613,xyz:1,12345:1,04b4,1:2:3") << std::vector<UsbId>{{0x04b4, 0x8613}}
        << QByteArray("xyz:1,12345:1,04b4,1:2:3");
    QTest::newRow("empty") << QByteArray("") << std::vector<UsbId>{} << QByteArray();
}

void tst_LibusbBackend::parseUsbIds()
{
    QFETCH(QByteArray, text);
    QFETCH(std::vector<UsbId>, ids);
    QFETCH(QByteArray, rejected);

    QByteArray leftOut;
    QVERIFY(ParseUsbIds(text, &leftOut) == ids);
    QCOMPARE(leftOut, rejected);
}

void tst_LibusbBackend::libusbErrorsBecomeLastErrors_data()
{
    QTest::addColumn<int>("libusbError");
    QTest::addColumn<std::uint32_t>("error");

    QTest::newRow("stall") << int(LIBUSB_ERROR_PIPE) << UsbIoError::GeneralFailure;
    QTest::newRow("unplugged") << int(LIBUSB_ERROR_NO_DEVICE) << UsbIoError::DeviceNotConnected;
    QTest::newRow("claimed elsewhere") << int(LIBUSB_ERROR_BUSY) << UsbIoError::SharingViolation;
    QTest::newRow("no permission") << int(LIBUSB_ERROR_ACCESS) << UsbIoError::AccessDenied;
    QTest::newRow("overflow") << int(LIBUSB_ERROR_OVERFLOW) << UsbIoError::MoreData;
    // A code with no mapping falls back to GeneralFailure.
    QTest::newRow("unknown code") << -1000 << UsbIoError::GeneralFailure;
}

void tst_LibusbBackend::libusbErrorsBecomeLastErrors()
{
    QFETCH(int, libusbError);
    QFETCH(std::uint32_t, error);

    QCOMPARE(UsbIoErrorFromLibusb(libusbError), error);
}

void tst_LibusbBackend::pipeIndexCountsEndpointsOfTheSetting()
{
    libusb_endpoint_descriptor endpoints[2] = {};
    endpoints[0].bEndpointAddress = 0x82;
    endpoints[1].bEndpointAddress = 0x02;
    libusb_interface_descriptor setting = {};
    setting.bNumEndpoints = 2;
    setting.endpoint = endpoints;

    // Pipe n is the n-th endpoint of the setting, whatever its address. A pipe past bNumEndpoints,
    // or any pipe of a setting without endpoints, gives null.
    QCOMPARE(EndpointForPipe(setting, 0), &endpoints[0]);
    QCOMPARE(EndpointForPipe(setting, 1), &endpoints[1]);
    QVERIFY(EndpointForPipe(setting, 2) == nullptr);

    setting.bNumEndpoints = 0;
    setting.endpoint = nullptr;
    QVERIFY(EndpointForPipe(setting, 0) == nullptr);
}

void tst_LibusbBackend::openWithoutDeviceFailsCleanly()
{
    QCOMPARE(UsbIoOpen(BoxPath), InvalidUsbIoHandle);
    QCOMPARE(UsbIoLastError(), UsbIoError::FileNotFound);

    // A box is there, but not under the identities asked for, nor as a second box.
    FakeLibusb::Attach({});
    // An identity list that leaves out the attached 04b4:8613 hides it, with the default backend
    // and with libusb named.
    qputenv("YBEL_USB_IDS", "ffff:fffe");
    for (const char* backend : {"", "libusb"}) {
        qputenv("YBEL_USB_BACKEND", backend);
        QCOMPARE(UsbIoOpen(BoxPath), InvalidUsbIoHandle);
        QCOMPARE(UsbIoLastError(), UsbIoError::FileNotFound);
    }
    qunsetenv("YBEL_USB_IDS");
    // Only one box is attached, so box 1 is not found.
    QCOMPARE(UsbIoOpen("\\\\.\\Ezusb-1"), InvalidUsbIoHandle);
    QCOMPARE(UsbIoLastError(), UsbIoError::FileNotFound);
    // None of these failed opens reached a device, since the log records only calls that touch
    // one.
    QVERIFY(FakeLibusb::Log().isEmpty());
}

void tst_LibusbBackend::transferRunsInSlicesUntilEveryByteMoved_data()
{
    using FakeLibusb::Slice;
    QTest::addColumn<bool>("write");
    QTest::addColumn<int>("size");
    QTest::addColumn<QList<Slice>>("slices");
    QTest::addColumn<int>("cancelAfterSlice");
    QTest::addColumn<std::uint32_t>("error");
    QTest::addColumn<int>("moved");
    QTest::addColumn<QStringList>("calls");

    const int ok = LIBUSB_SUCCESS;
    const int timeout = LIBUSB_ERROR_TIMEOUT;
    QTest::newRow("write in one slice")
        << true << 64 << QList<Slice>{{ok, 64}} << -1 << UsbIoError::None << 64 << QStringList{"bulk 02 64"};
    // A slice that times out after moving every byte counts as complete.
    QTest::newRow("write: the slice runs out as its last byte moves")
        << true << 64 << QList<Slice>{{timeout, 64}} << -1 << UsbIoError::None << 64 << QStringList{"bulk 02 64"};
    // The second call asks only for what is left: 64 - 40 = 24.
    QTest::newRow("read: the second slice runs out as its last byte moves")
        << false << 64 << QList<Slice>{{timeout, 40}, {timeout, 24}} << -1 << UsbIoError::None << 64
        << QStringList{"bulk 82 64", "bulk 82 24"};
    // Timed-out slices carry on: after 0 and then 10 bytes moved, the third call asks for 64 - 10
    // = 54.
    QTest::newRow("slices that run out go on with what is left")
        << true << 64 << QList<Slice>{{timeout, 0}, {timeout, 10}, {ok, 54}} << -1 << UsbIoError::None << 64
        << QStringList{"bulk 02 64", "bulk 02 64", "bulk 02 54"};
    QTest::newRow("read completed short")
        << false << 64 << QList<Slice>{{ok, 10}} << -1 << UsbIoError::None << 10 << QStringList{"bulk 82 64"};
    // A stall fails the request, and the backend then clears the halt on that endpoint.
    QTest::newRow("stall fails and clears the halt")
        << false << 64 << QList<Slice>{{int(LIBUSB_ERROR_PIPE), 0}} << -1 << UsbIoError::GeneralFailure << 0
        << QStringList{"bulk 82 64", "clear-halt 82"};
    // 20 bytes moved before the device vanished, so the second call asks for 44, and the request
    // fails with DeviceNotConnected.
    QTest::newRow("unplugged between slices")
        << true << 64 << QList<Slice>{{timeout, 20}, {int(LIBUSB_ERROR_NO_DEVICE), 0}} << -1
        << UsbIoError::DeviceNotConnected << 0 << QStringList{"bulk 02 64", "bulk 02 44"};
    // The hook cancels after slice 0, and no further bulk call follows, which an extra "bulk 02 64
    // unscripted" entry would otherwise show.
    QTest::newRow("cancelled while the device does not answer")
        << true << 64 << QList<Slice>{{timeout, 0}} << 0 << UsbIoError::OperationAborted << 0
        << QStringList{"bulk 02 64"};
}

void tst_LibusbBackend::transferRunsInSlicesUntilEveryByteMoved()
{
    QFETCH(bool, write);
    QFETCH(int, size);
    QFETCH(QList<FakeLibusb::Slice>, slices);
    QFETCH(int, cancelAfterSlice);
    QFETCH(std::uint32_t, error);
    QFETCH(int, moved);
    QFETCH(QStringList, calls);

    FakeLibusb::Attach({});
    const UsbIoHandle handle = UsbIoOpen(BoxPath);
    QVERIFY(handle != InvalidUsbIoHandle);
    // Scripted after the open, which uses no transfers. The hook cancels from inside the transfer
    // once the chosen slice has answered, and -1 never matches a slice.
    FakeLibusb::ScriptTransfers(slices);
    FakeLibusb::SetAfterTransfer([&](int slice) {
        if (slice == cancelAfterSlice)
            UsbIoCancel(handle);
    });

    std::uint32_t received = 0;
    const std::uint32_t result = BulkRequest(handle, write ? IoctlBulkWrite : IoctlBulkRead, write ? 1 : 0, size,
                                             &received);
    UsbIoClose(handle);

    QCOMPARE(result, error);
    // The bytes moved are checked only for rows that succeed.
    if (error == UsbIoError::None)
        QCOMPARE(int(received), moved);
    // Only transfer and halt calls are compared; open, claim, release and close entries are
    // filtered out.
    QCOMPARE(Only(FakeLibusb::Log(), QRegularExpression("^(bulk|clear-halt) ")), calls);
}

void tst_LibusbBackend::openAndCloseOnlyFindTheDevice()
{
    // What the presence poll does every second: nothing that reaches the device or its driver.
    const std::uint8_t address = FakeLibusb::Attach({});
    for (int poll = 0; poll < 3; ++poll) {
        const UsbIoHandle handle = UsbIoOpen(BoxPath);
        QVERIFY(handle != InvalidUsbIoHandle);
        QVERIFY(UsbIoClose(handle));
    }
    // Three open and close pairs with nothing between them: no claim, no GET_INTERFACE, no
    // transfer.
    const QString open = QStringLiteral("open 001/%1").arg(address, 3, 10, QLatin1Char('0'));
    QCOMPARE(FakeLibusb::Log(), (QStringList{open, "close", open, "close", open, "close"}));
}

void tst_LibusbBackend::alternateSettingIsAskedOncePerAttachedDevice()
{
    FakeLibusb::Device inSettingOne;
    inSettingOne.alternateSetting = 1;
    const std::uint8_t first = FakeLibusb::Attach(inSettingOne);
    // Three writes in all, one slice each.
    FakeLibusb::ScriptTransfers({{LIBUSB_SUCCESS, 64}, {LIBUSB_SUCCESS, 64}, {LIBUSB_SUCCESS, 64}});

    std::uint32_t moved = 0;
    for (int request = 0; request < 2; ++request) {
        const UsbIoHandle handle = UsbIoOpen(BoxPath);
        QCOMPARE(BulkRequest(handle, IoctlBulkWrite, 1, 64, &moved), UsbIoError::None);
        UsbIoClose(handle);
    }
    // Plugged in again, the box may be in another setting: it is a new device to ask.
    FakeLibusb::Detach(first);
    const std::uint8_t second = FakeLibusb::Attach({});
    const UsbIoHandle handle = UsbIoOpen(BoxPath);
    QCOMPARE(BulkRequest(handle, IoctlBulkWrite, 1, 64, &moved), UsbIoError::None);
    UsbIoClose(handle);

    const auto open = [](std::uint8_t address) {
        return QStringLiteral("open 001/%1").arg(address, 3, 10, QLatin1Char('0'));
    };
    // GET_INTERFACE is asked only at the first request to the first device, whose setting 1 sends
    // pipe 1 to 0x08. The re-plugged device gets a new address and is asked again, and in its
    // setting 0, pipe 1 is 0x02.
    QCOMPARE(FakeLibusb::Log(), (QStringList{open(first), "claim 0", "GET_INTERFACE 0", "bulk 08 64", "release 0",
                                             "close", open(first), "claim 0", "bulk 08 64", "release 0", "close",
                                             open(second), "claim 0", "GET_INTERFACE 0", "bulk 02 64",
                                             "release 0", "close"}));
}

void tst_LibusbBackend::deniedAccessIsToldOncePerAttachedDevice()
{
    FakeLibusb::Device denied;
    // Every open of this device is refused with LIBUSB_ERROR_ACCESS.
    denied.openResult = LIBUSB_ERROR_ACCESS;
    const std::uint8_t first = FakeLibusb::Attach(denied);
    // Created after the attach and before the opens, so only warnings from the opens are kept.
    WarningRecorder recorder;

    for (int poll = 0; poll < 3; ++poll) {
        QCOMPARE(UsbIoOpen(BoxPath), InvalidUsbIoHandle);
        QCOMPARE(UsbIoLastError(), UsbIoError::AccessDenied);
    }
    FakeLibusb::Detach(first);
    const std::uint8_t second = FakeLibusb::Attach(denied);
    QCOMPARE(UsbIoOpen(BoxPath), InvalidUsbIoHandle);
    QCOMPARE(UsbIoOpen(BoxPath), InvalidUsbIoHandle);

    const QStringList warnings = recorder.Warnings();
    // Five refused opens on two devices give one warning per device.
    QCOMPARE(warnings.size(), 2);
    const auto node = [](std::uint8_t address) {
        return QStringLiteral("/dev/bus/usb/001/%1").arg(address, 3, 10, QLatin1Char('0'));
    };
    // Each warning names its device node under /dev/bus/usb and the rules file, on a single line.
    QVERIFY2(warnings[0].contains(node(first)), qPrintable(warnings[0]));
    QVERIFY2(warnings[1].contains(node(second)), qPrintable(warnings[1]));
    for (const QString& warning : warnings) {
        QVERIFY2(warning.contains("udev/70-ybel.rules"), qPrintable(warning));
        QVERIFY(!warning.contains('\n'));
    }
}

QTEST_GUILESS_MAIN(tst_LibusbBackend)
#include "tst_libusbbackend.moc"
