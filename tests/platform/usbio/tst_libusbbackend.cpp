#include "libusbbackend.h"
#include "usbio.h"

#include <QtTest>

#include <libusb.h>

Q_DECLARE_METATYPE(std::vector<UsbId>)

// What of the libusb path runs without a device: the identity list, the error mapping, the
// pipe numbering and an open that finds no device. Transfers need a real box.
class tst_LibusbBackend : public QObject {
    Q_OBJECT

private slots:
    void parseUsbIds_data();
    void parseUsbIds();
    void libusbErrorsBecomeLastErrors_data();
    void libusbErrorsBecomeLastErrors();
    void pipeIndexCountsEndpointsOfTheSetting();
    void openWithoutDeviceFailsCleanly();
};

void tst_LibusbBackend::parseUsbIds_data()
{
    QTest::addColumn<QByteArray>("text");
    QTest::addColumn<std::vector<UsbId>>("ids");
    QTest::addColumn<QByteArray>("rejected");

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

    QCOMPARE(EndpointForPipe(setting, 0), &endpoints[0]);
    QCOMPARE(EndpointForPipe(setting, 1), &endpoints[1]);
    QVERIFY(EndpointForPipe(setting, 2) == nullptr);

    setting.bNumEndpoints = 0;
    setting.endpoint = nullptr;
    QVERIFY(EndpointForPipe(setting, 0) == nullptr);
}

void tst_LibusbBackend::openWithoutDeviceFailsCleanly()
{
    // An identity no device has, so the outcome is the same on a machine with a box attached.
    qputenv("YBEL_USB_IDS", "ffff:fffe");
    qunsetenv("YBEL_USB_BACKEND");
    for (int attempt = 0; attempt < 2; ++attempt) {
        QCOMPARE(UsbIoOpen("\\\\.\\Ezusb-0"), InvalidUsbIoHandle);
        QCOMPARE(UsbIoLastError(), UsbIoError::FileNotFound);
    }
    qputenv("YBEL_USB_BACKEND", "libusb");
    QCOMPARE(UsbIoOpen("\\\\.\\Ezusb-0"), InvalidUsbIoHandle);
    QCOMPARE(UsbIoLastError(), UsbIoError::FileNotFound);
}

QTEST_GUILESS_MAIN(tst_LibusbBackend)
#include "tst_libusbbackend.moc"
