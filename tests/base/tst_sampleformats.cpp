/*
 * Checks TBuffer's conversions between its float samples and integer formats. Reading divides by
 * 2^(bits-1). Writing multiplies by 2^(bits-1), clips and stores, with 16-bit values truncated and
 * 24-bit values rounded down. Interleaving writes two source buffers alternately into one frame
 * array. The load helper sizes a buffer with SetLength and fills data directly, and data-driven
 * slots pair the inputs with the expected codes or little-endian bytes.
 */
#include "tbuffer.h"

#include <QTest>

#include <array>
#include <cmath>
#include <limits>
#include <vector>

using Values = std::vector<float>;
using Codes = std::vector<int>;
using Bytes = std::vector<std::uint8_t>;
// These declarations let the vector types travel through QTest data columns.
Q_DECLARE_METATYPE(Values)
Q_DECLARE_METATYPE(Codes)
Q_DECLARE_METATYPE(Bytes)

namespace {

// Relies on SetLength providing at least values.size() writable elements in data.
void load(TBuffer& b, const Values& values)
{
    b.SetLength(uint32(values.size()));
    for (uint32 i = 0; i < values.size(); ++i)
        b.data[i] = values[i];
}

} // namespace

class TestSampleFormats : public QObject {
    Q_OBJECT

private slots:
    void readInt16();
    void readInt24_data();
    void readInt24();
    void readInt32AndDouble();
    void writeInt16_data();
    void writeInt16();
    void writeInt16LeavesWholeBufferScaledAndClipped();
    void writeInt24_data();
    void writeInt24();
    void writeInt32_data();
    void writeInt32();
    void interleave();
    void interleaveSameBufferScalesTwice();
};

void TestSampleFormats::readInt16()
{
    const std::int16_t in[] = {-32768, 0, 16384, 32767};
    TBuffer b(4, 0, "b");
    // Dividing by 32768 maps 16384 to 0.5 and 32767 to 32767/32768 = 0.999969482421875, while
    // -32768 reaches exactly -1.
    b.ReadInt16(in, 4);
    QCOMPARE(b.data[0], -1.0f);
    QCOMPARE(b.data[1], 0.0f);
    QCOMPARE(b.data[2], 0.5f);
    QCOMPARE(b.data[3], 0.999969482421875f);
}

void TestSampleFormats::readInt24_data()
{
    QTest::addColumn<Bytes>("bytes");
    QTest::addColumn<float>("expected");
    // Each value is packed as 24 bits, least significant byte first, with the top bit as the sign:
    // 0x800000 is -8388608 / 8388608 = -1, and 0xFFFFFF is -1 / 8388608 = -2^-23.
    QTest::newRow("00 00 80") << Bytes{0x00, 0x00, 0x80} << -1.0f;
    QTest::newRow("FF FF 7F") << Bytes{0xFF, 0xFF, 0x7F} << 0.99999988079071044921875f;
    QTest::newRow("00 00 40") << Bytes{0x00, 0x00, 0x40} << 0.5f;
    QTest::newRow("FF FF FF") << Bytes{0xFF, 0xFF, 0xFF} << -std::ldexp(1.0f, -23);
}

void TestSampleFormats::readInt24()
{
    QFETCH(Bytes, bytes);
    TBuffer b(1, 0, "b");
    b.ReadInt24(bytes.data(), 1);
    QTEST(b.data[0], "expected");
}

void TestSampleFormats::readInt32AndDouble()
{
    const std::int32_t in[] = {2147483647, -2147483648};
    TBuffer b(2, 0, "b");
    // 2147483647 / 2^31 rounds to exactly 1.0f in float.
    b.ReadInt32(in, 2);
    QCOMPARE(b.data[0], 1.0f);
    QCOMPARE(b.data[1], -1.0f);

    const double d[] = {0.1, 1e300};
    b.ReadDouble(d, 2);
    QCOMPARE(b.data[0], 0.1f);
    // 1e300 is beyond the float range and becomes infinity.
    QVERIFY(std::isinf(b.data[1]));
    double back[2];
    b.WriteDouble(back, 2);
    // The value written back is the float nearest 0.1, widened, not the original double 0.1.
    QCOMPARE(back[0], double(0.1f));
}

void TestSampleFormats::writeInt16_data()
{
    QTest::addColumn<Values>("values");
    QTest::addColumn<Codes>("codes");
    QTest::newRow("full scale, halves and overloads")
        << Values{1.0f, -1.0f, 0.5f, -0.25f, 2.0f, -3.0f} << Codes{32767, -32768, 16384, -8192, 32767, -32768};
    QTest::newRow("just below full scale") << Values{0.99999f} << Codes{32767};
    // 0.000001 × 32768 ≈ 0.033, which truncates to 0 in both signs.
    QTest::newRow("around zero truncates toward zero") << Values{0.000001f, -0.000001f} << Codes{0, 0};
    QTest::newRow("NaN writes 0") << Values{std::numeric_limits<float>::quiet_NaN()} << Codes{0};
}

void TestSampleFormats::writeInt16()
{
    QFETCH(Values, values);
    QFETCH(Codes, codes);
    TBuffer b(0, 0, "b");
    load(b, values);
    std::vector<std::int16_t> out(values.size());
    b.WriteInt16(out.data(), uint32(out.size()));
    QCOMPARE(Codes(out.begin(), out.end()), codes);
}

void TestSampleFormats::writeInt16LeavesWholeBufferScaledAndClipped()
{
    TBuffer b(0, 0, "b");
    load(b, {1.0f, -1.0f, 0.5f, 2.0f});
    std::array<std::int16_t, 2> out{};
    b.WriteInt16(out.data(), 2);
    // Writing scales and clips the whole buffer in place, not just the two samples written. 1.0
    // and 2.0 both end as 32768.0, so the float clip bound is ±32768 and the 32767 cap applies
    // only when the integer is stored.
    QCOMPARE(Values(b.data, b.data + 4), (Values{32768.0f, -32768.0f, 16384.0f, 32768.0f}));
}

void TestSampleFormats::writeInt24_data()
{
    QTest::addColumn<float>("value");
    QTest::addColumn<Bytes>("bytes");
    QTest::newRow("0.5") << 0.5f << Bytes{0x00, 0x00, 0x40};
    QTest::newRow("-0.5") << -0.5f << Bytes{0x00, 0x00, 0xC0};
    // 1.0 scales to 8388608, which is capped at 8388607 = FF FF 7F.
    QTest::newRow("1.0") << 1.0f << Bytes{0xFF, 0xFF, 0x7F};
    QTest::newRow("-1.0") << -1.0f << Bytes{0x00, 0x00, 0x80};
    // -1e-9 × 8388608 ≈ -0.0084 rounds down to -1, giving FF FF FF, while the positive value in
    // the next row gives 0; 16-bit writing truncates instead.
    QTest::newRow("tiny negative rounds down to -1") << -0.000000001f << Bytes{0xFF, 0xFF, 0xFF};
    QTest::newRow("tiny positive is 0") << 0.000000001f << Bytes{0x00, 0x00, 0x00};
}

void TestSampleFormats::writeInt24()
{
    QFETCH(float, value);
    TBuffer b(0, 0, "b");
    load(b, {value});
    Bytes out(3);
    b.WriteInt24(out.data(), 1);
    QTEST(out, "bytes");
}

void TestSampleFormats::writeInt32_data()
{
    QTest::addColumn<float>("value");
    QTest::addColumn<int>("code");
    QTest::newRow("1.0") << 1.0f << 2147483647;
    QTest::newRow("-1.0") << -1.0f << int(-2147483648LL);
    QTest::newRow("0.5") << 0.5f << 1073741824;
    // Any overload clips to the largest 32-bit code.
    QTest::newRow("overload") << 7.0f << 2147483647;
}

void TestSampleFormats::writeInt32()
{
    QFETCH(float, value);
    TBuffer b(0, 0, "b");
    load(b, {value});
    std::int32_t out = 0;
    b.WriteInt32(&out, 1);
    QTEST(int(out), "code");
}

void TestSampleFormats::interleave()
{
    TBuffer first(0, 0, "first"), second(0, 0, "second"), receiver(3, 0, "receiver");
    load(first, {0.5f, -0.5f});
    load(second, {0.25f, 1.0f});
    std::array<std::int16_t, 4> out{};
    receiver.InterleaveInt16(&first, &second, out.data(), 2);
    // Samples alternate first, second: 0.5→16384, 0.25→8192, -0.5→-16384, 1.0→32767. The
    // receiver's own zeros are left untouched.
    QCOMPARE(Codes(out.begin(), out.end()), (Codes{16384, 8192, -16384, 32767}));
    QCOMPARE(Values(receiver.data, receiver.data + 3), Values(3, 0.0f));

    load(first, {0.5f});
    load(second, {-1.0f});
    Bytes frames(6);
    receiver.InterleaveInt24(&first, &second, frames.data(), 1);
    // Each 24-bit frame holds the first channel's three bytes and then the second's: 0.5 gives 00
    // 00 40 and -1 gives 00 00 80.
    QCOMPARE(frames, (Bytes{0x00, 0x00, 0x40, 0x00, 0x00, 0x80}));
}

void TestSampleFormats::interleaveSameBufferScalesTwice()
{
    TBuffer both(0, 0, "both");
    load(both, {0.001f, -0.0001f});
    std::array<std::int16_t, 4> out{};
    both.InterleaveInt16(&both, &both, out.data(), 2);
    // Both operands are scaled in place before any code is written, so each sample is multiplied
    // by 32768 twice. 0.001 becomes 32.768 and then about 1,073,742, which clips to 32767; -0.0001
    // becomes about -107,374, which clips to -32768.
    QCOMPARE(Codes(out.begin(), out.end()), (Codes{32767, 32767, -32768, -32768}));
}

// No widgets are used, so no GUI application is needed.
QTEST_GUILESS_MAIN(TestSampleFormats)
#include "tst_sampleformats.moc"
