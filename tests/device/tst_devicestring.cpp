/*
 * Checks DecodeDeviceString against hand-made string descriptors, one data row per case, covering
 * empty, negative, odd and oversized byte counts, length bytes that claim too much, zero low
 * bytes, dropped high bytes and reads that would pass the buffer end.
 */
#include "devicestring.h"

#include <QtTest>

#include <vector>

class tst_DeviceString : public QObject {
    Q_OBJECT

private slots:
    void decode_data();
    void decode();
};

void tst_DeviceString::decode_data()
{
    QTest::addColumn<QByteArray>("descriptor");
    QTest::addColumn<int>("bufferSize");
    QTest::addColumn<int>("byteCount");
    QTest::addColumn<QString>("text");

    // Laid out as the tests read it: a length byte, a type byte, then two bytes per letter. So 18
    // bytes carry 8 letters.
    const QByteArray version = QByteArray::fromHex("120359002d00420045004c0031002d003100");
    QTest::newRow("18-byte descriptor of an 8-letter string") << version << 128 << 18 << "Y-BEL1-1";
    QTest::newRow("2-byte descriptor") << QByteArray::fromHex("0203") << 128 << 2 << "";
    QTest::newRow("nothing read") << version << 128 << 0 << "";
    QTest::newRow("negative count") << version << 128 << -4 << "";
    // With 17 bytes, the last pair holds only its low byte, and the expected text still ends with
    // that letter.
    QTest::newRow("odd count keeps the last low byte") << version << 128 << 17 << "Y-BEL1-1";
    // 8 counted bytes leave 6 after the two header bytes, which is three pairs and so three
    // letters.
    QTest::newRow("count cuts the text") << version << 128 << 8 << "Y-B";
    // The length byte says 0xff, but only the 6 counted bytes are decoded.
    QTest::newRow("length byte claims more than was read") << QByteArray::fromHex("ff0341004200") << 128 << 6
                                                             << "AB";
    QTest::newRow("zero low bytes are skipped") << QByteArray::fromHex("0a03410000014200") << 128 << 8 << "AB";
    QTest::newRow("high bytes are dropped") << QByteArray::fromHex("06035901e930") << 128 << 6
                                            << QString::fromLatin1("Y\xe9");
    // The buffer holds the header and two pairs, so the count of 200 may decode no more than those
    // 6 bytes.
    QTest::newRow("count past the buffer") << QByteArray::fromHex("ff03410042004300") << 6 << 200 << "AB";
}

void tst_DeviceString::decode()
{
    QFETCH(QByteArray, descriptor);
    QFETCH(int, bufferSize);
    QFETCH(int, byteCount);
    QFETCH(QString, text);

    // A buffer of exactly bufferSize bytes, so that a read past it is caught by the sanitizers.
    std::vector<char> buffer(std::size_t(bufferSize), '\0');
    // Copies no more than the buffer holds; the zero-filled rest stands in for bytes the device
    // did not send.
    std::copy_n(descriptor.constData(), qMin(bufferSize, int(descriptor.size())), buffer.begin());
    QCOMPARE(DecodeDeviceString(buffer.data(), bufferSize, byteCount), text);
}

QTEST_GUILESS_MAIN(tst_DeviceString)
#include "tst_devicestring.moc"
