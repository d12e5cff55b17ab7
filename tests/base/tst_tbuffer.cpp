/*
 * Checks TBuffer's storage rules and arithmetic: allocation, the growth and shrink rule of
 * SetLength, copying, ranged fills and copies, and element-wise operations whose operands may
 * alias the receiver. It also covers statistics and conversions for empty, NaN and
 * division-by-zero input. Several slots pin exact float results, to show where the code computes
 * in double and rounds once, and where it rounds a factor to float first. Buffers come from
 * NewTBuffer through bufferOf and are owned by unique_ptr; valuesOf reads them back over data and
 * length.
 */
#include "tbuffer.h"

#include <QTest>

#include <cmath>
#include <limits>
#include <memory>
#include <vector>

using Values = std::vector<float>;
Q_DECLARE_METATYPE(Values)

namespace {

// SetAt takes the value first and the index second.
std::unique_ptr<TBuffer> bufferOf(const Values& values)
{
    std::unique_ptr<TBuffer> b(NewTBuffer(uint32(values.size()), 0, "b"));
    for (uint32 i = 0; i < values.size(); ++i)
        b->SetAt(values[i], i);
    return b;
}

Values valuesOf(const TBuffer& b)
{
    // Compares only up to length, so whatever lies between length and capacity is never checked.
    return Values(b.data, b.data + b.length);
}

} // namespace

class TestTBuffer : public QObject {
    Q_OBJECT

private slots:
    void newBufferNamesAndAllocates();
    void growthRule_data();
    void growthRule();
    void copyTakesLengthNotCapacity();
    void copyFromCopiesTheShorterLength();
    void rangesWithToBelowFromDoNothing();
    void copyRangeOverlappingBehavesAsMemmove();
    void arithmeticRoundsOncePerElement();
    void divideByNumberUsesFloatReciprocal();
    void subtractAndDivideTakeTheFirstOperandFirst();
    void inPlaceReceiverAsOperand();
    void accumulateOverlappingWindowSeesEarlierResults();
    void powerIsRepeatedFloatProduct_data();
    void powerIsRepeatedFloatProduct();
    void rampKeepsDoubleRunningGain();
    void statistics_data();
    void statistics();
    void statisticsOfEmptyBufferAreZero();
    void toDecibelsAndClip();
    void divisionByZeroFollowsIeee();
};

void TestTBuffer::newBufferNamesAndAllocates()
{
    std::unique_ptr<TBuffer> five(NewTBuffer(5, 0, ""));
    QCOMPARE(five->length, 5u);
    QCOMPARE(five->capacity, 5u);
    QCOMPARE(valuesOf(*five), Values(5, 0.0f));

    std::unique_ptr<TBuffer> empty(NewTBuffer(0, 44100, "Temp"));
    // A zero length allocates nothing: data is null and capacity is 0.
    QVERIFY(empty->data == nullptr);
    QCOMPARE(empty->capacity, 0u);
    QCOMPARE(empty->samplingRate, 44100.0f);
}

void TestTBuffer::growthRule_data()
{
    QTest::addColumn<Values>("initial");
    QTest::addColumn<QList<uint32>>("lengths");
    QTest::addColumn<Values>("expected");
    QTest::addColumn<uint32>("capacity");

    QTest::newRow("grow beyond capacity zeroes the new part")
        << Values{1, 2, 3, 4} << QList<uint32>{10} << Values{1, 2, 3, 4, 0, 0, 0, 0, 0, 0} << 10u;
    // Shrinking keeps capacity and contents, so growing from 2 to 6 shows the old 3 and 4 again
    // without zeroing them. The last two are 0 only because the first growth to 10 zeroed them.
    QTest::newRow("shrink then grow within capacity brings old values back")
        << Values{1, 2, 3, 4} << QList<uint32>{10, 2, 6} << Values{1, 2, 3, 4, 0, 0} << 10u;
    // After shrinking to 3, growing to 12 carries over only the 3 current elements; the old 4 to
    // 10 are lost and read as 0.
    QTest::newRow("grow beyond capacity carries only the current length")
        << Values{1, 2, 3, 4, 5, 6, 7, 8, 9, 10} << QList<uint32>{3, 12}
        << Values{1, 2, 3, 0, 0, 0, 0, 0, 0, 0, 0, 0} << 12u;
}

void TestTBuffer::growthRule()
{
    QFETCH(Values, initial);
    QFETCH(QList<uint32>, lengths);
    QFETCH(Values, expected);
    QFETCH(uint32, capacity);

    auto b = bufferOf(initial);
    for (uint32 n : lengths)
        b->SetLength(n);
    QCOMPARE(valuesOf(*b), expected);
    QCOMPARE(b->capacity, capacity);
}

void TestTBuffer::copyTakesLengthNotCapacity()
{
    auto b = bufferOf({1, 2, 3, 4, 5, 6, 7, 8, 9, 10});
    b->SetSamplingRate(48000);
    b->SetLength(3);
    // The copy constructor allocates exactly length (3, not 10), keeps the sampling rate and owns
    // separate storage.
    TBuffer copy(*b);
    QCOMPARE(copy.length, 3u);
    QCOMPARE(copy.capacity, 3u);
    QCOMPARE(copy.samplingRate, 48000.0f);
    QCOMPARE(valuesOf(copy), (Values{1, 2, 3}));
    QVERIFY(copy.data != b->data);
}

void TestTBuffer::copyFromCopiesTheShorterLength()
{
    auto target = bufferOf({9, 9, 9, 9, 9});
    auto longer = bufferOf({1, 2, 3, 4, 5, 6, 7, 8});
    // CopyFrom copies the shorter of the two lengths and never changes the target's length, so
    // copying 3 values leaves 4 and 5 in place.
    target->CopyFrom(longer.get());
    QCOMPARE(valuesOf(*target), (Values{1, 2, 3, 4, 5}));

    auto shorter = bufferOf({7, 7, 7});
    target->CopyFrom(shorter.get());
    QCOMPARE(valuesOf(*target), (Values{7, 7, 7, 4, 5}));
    QCOMPARE(target->length, 5u);
}

void TestTBuffer::rangesWithToBelowFromDoNothing()
{
    auto b = bufferOf({1, 2, 3, 4, 5});
    auto src = bufferOf({8, 8, 8, 8, 8});
    // Each call is given a range whose upper end lies below its lower end, which leaves every
    // element unchanged.
    b->FillRange(6, 4, 2);
    b->ZeroRange(4, 2);
    b->CopyRange(src.get(), 4, 2, 0);
    QCOMPARE(valuesOf(*b), (Values{1, 2, 3, 4, 5}));
}

void TestTBuffer::copyRangeOverlappingBehavesAsMemmove()
{
    auto b = bufferOf({1, 2, 3, 4, 5});
    // Copies elements 0 to 3 one place later, as memmove would. A forward element-by-element copy
    // would spread the 1 and give {1,1,1,1,1}.
    b->CopyRange(b.get(), 0, 4, 1);
    QCOMPARE(valuesOf(*b), (Values{1, 1, 2, 3, 4}));
}

void TestTBuffer::arithmeticRoundsOncePerElement()
{
    // (1 + 2^-23)^2 - (1 + 2^-22) is 2^-46 in double; float arithmetic would round the
    // product to 1 + 2^-22 first and give 0.
    const float a = 1.0f + std::ldexp(1.0f, -23);
    auto factor = bufferOf({a});
    auto offset = bufferOf({-(1.0f + std::ldexp(1.0f, -22))});
    TBuffer result(1, 0, "r");
    // Both MultiplyAdd forms, the one with a number and the one with a second buffer, must give
    // 2^-46 here, which only a double product rounded once at the end yields.
    result.MultiplyAdd(factor.get(), a, offset.get());
    QCOMPARE(result.data[0], std::ldexp(1.0f, -46));

    result.MultiplyAdd(factor.get(), factor.get(), offset.get());
    QCOMPARE(result.data[0], std::ldexp(1.0f, -46));
}

void TestTBuffer::divideByNumberUsesFloatReciprocal()
{
    auto b = bufferOf({1, 2, 3, 4});
    // Dividing by a number multiplies by its float reciprocal; 1/4 is exact, so these results are
    // exact.
    b->Divide(4.0f);
    QCOMPARE(valuesOf(*b), (Values{0.25f, 0.5f, 0.75f, 1.0f}));

    // 1/3 is rounded to float first, so 3 / 3 comes out as 3 × float(1/3), not 1.
    auto three = bufferOf({3.0f});
    three->Divide(3.0f);
    QCOMPARE(three->data[0], float(3.0 * double(float(1.0 / 3.0))));

    auto source = bufferOf({6.0f});
    TBuffer out(1, 0, "out");
    // The two-buffer form uses the same float reciprocal: 6 × float(1/3), not 2.
    out.Divide(source.get(), 3.0f);
    QCOMPARE(out.data[0], float(6.0 * double(float(1.0 / 3.0))));
}

void TestTBuffer::subtractAndDivideTakeTheFirstOperandFirst()
{
    auto a = bufferOf({8, 6});
    auto b = bufferOf({2, 3});
    TBuffer out(2, 0, "out");

    out.Subtract(a.get(), b.get());
    QCOMPARE(valuesOf(out), (Values{6, 3}));
    // In the forms with a source buffer, the first argument is the minuend or dividend.
    out.Subtract(a.get(), 1.0f);
    QCOMPARE(valuesOf(out), (Values{7, 5}));
    out.Divide(a.get(), b.get());
    QCOMPARE(valuesOf(out), (Values{4, 2}));

    auto receiver = bufferOf({8, 6});
    // Forms with one operand take the receiver as the left side: 8-2, 6-3, and later 5/2 and 2/3.
    receiver->Subtract(b.get());
    QCOMPARE(valuesOf(*receiver), (Values{6, 3}));
    receiver->Subtract(1.0f);
    QCOMPARE(valuesOf(*receiver), (Values{5, 2}));
    receiver->Divide(b.get());
    QCOMPARE(valuesOf(*receiver), (Values{2.5f, 2.0f / 3.0f}));
}

void TestTBuffer::inPlaceReceiverAsOperand()
{
    auto b = bufferOf({1, 2, 3});
    // With the receiver as every operand, b - b gives 0 in each element.
    b->Subtract(b.get(), b.get());
    QCOMPARE(valuesOf(*b), (Values{0, 0, 0}));

    auto c = bufferOf({2, 3, 4});
    // Each element is read before it is stored: 2×2+2=6, 3×3+3=12, 4×4+4=20.
    c->MultiplyAdd(c.get(), c.get(), c.get());
    QCOMPARE(valuesOf(*c), (Values{6, 12, 20}));
}

void TestTBuffer::accumulateOverlappingWindowSeesEarlierResults()
{
    auto b = bufferOf({1, 1, 1, 1});
    // Adds b into itself one place later over three elements, moving forward, so each sum uses the
    // value just stored: 1+1=2, 1+2=3, 1+3=4.
    b->Accumulate(b.get(), 1.0f, 3, 1, 0);
    QCOMPARE(valuesOf(*b), (Values{1, 2, 3, 4}));

    const std::int16_t samples[] = {16384, -32768};
    auto acc = bufferOf({1, 1, 1});
    // Int16 samples are divided by 32768 and then scaled by the gain: 16384 gives 0.5×2=1, added
    // to make 2, and -32768 gives -2, added to make -1.
    acc->AccumulateInt16(samples, 2.0f, 2, 1, 0);
    QCOMPARE(valuesOf(*acc), (Values{1, 2, -1}));
}

void TestTBuffer::powerIsRepeatedFloatProduct_data()
{
    QTest::addColumn<uint32>("exponent");
    QTest::addColumn<float>("expected");
    const float a = 1.1f;
    // The product is computed in double and rounded to float, and each further product starts from
    // that rounded value.
    const float squared = float(double(a) * a);
    QTest::newRow("0 gives 1") << 0u << 1.0f;
    QTest::newRow("1 gives a copy") << 1u << a;
    QTest::newRow("2") << 2u << squared;
    QTest::newRow("3 rounds after each product") << 3u << float(double(squared) * a);
}

void TestTBuffer::powerIsRepeatedFloatProduct()
{
    QFETCH(uint32, exponent);
    QFETCH(float, expected);
    auto a = bufferOf({1.1f});
    TBuffer result(1, 0, "p");
    result.Power(a.get(), exponent);
    QCOMPARE(result.data[0], expected);
}

void TestTBuffer::rampKeepsDoubleRunningGain()
{
    auto b = bufferOf({1, 1, 1, 1, 1});
    // Five elements step the gain from 0 to 1 in quarters, (1-0)/(5-1) = 0.25.
    b->Ramp(0.0f, 1.0f);
    QCOMPARE(valuesOf(*b), (Values{0, 0.25f, 0.5f, 0.75f, 1.0f}));

    auto one = bufferOf({2.0f});
    one->Ramp(0.5f, 9.0f);
    // A single element gets only the start gain: 2 × 0.5 = 1, and 9.0 is never reached.
    QCOMPARE(one->data[0], 1.0f);

    // Ten steps of 0.1: the double running sum, rounded once per element.
    TBuffer ones(11, 0, "ones");
    ones.Fill(1.0f);
    TBuffer ramp(11, 0, "ramp");
    // The two-argument form writes the ramped copy of ones into ramp and leaves ones unchanged.
    ramp.Ramp(&ones, 0.0f, 1.0f);
    double gain = 0.0;
    for (uint32 i = 0; i < 11; ++i, gain += 0.1)
        QCOMPARE(ramp.data[i], float(gain));
}

void TestTBuffer::statistics_data()
{
    QTest::addColumn<Values>("values");
    QTest::addColumn<float>("max");
    QTest::addColumn<float>("min");
    QTest::addColumn<float>("maxAbs");
    QTest::addColumn<float>("minAbs");
    QTest::addColumn<float>("rms");
    // RMS is the square root of the mean of the squares: (9+1+4)/3 = 14/3.
    QTest::newRow("negatives") << Values{-3, -1, -2} << -1.0f << -3.0f << 3.0f << 1.0f
                               << float(std::sqrt(14.0 / 3.0));
    QTest::newRow("mixed") << Values{-3, 2, -0.5f} << 2.0f << -3.0f << 3.0f << 0.5f
                           << float(std::sqrt(13.25 / 3.0));
    // (9+16)/2 = 12.5, so the RMS is sqrt(12.5).
    QTest::newRow("3 and 4") << Values{3, 4} << 4.0f << 3.0f << 4.0f << 3.0f << float(std::sqrt(12.5));
}

void TestTBuffer::statistics()
{
    QFETCH(Values, values);
    auto b = bufferOf(values);
    QTEST(b->Max(), "max");
    QTEST(b->Min(), "min");
    QTEST(b->MaxAbs(), "maxAbs");
    QTEST(b->MinAbs(), "minAbs");
    QTEST(b->RMS(), "rms");
}

void TestTBuffer::statisticsOfEmptyBufferAreZero()
{
    TBuffer empty(0, 0, "e");
    // With no elements, every statistic returns 0 instead of reading data, which is null.
    QCOMPARE(empty.Max(), 0.0f);
    QCOMPARE(empty.Min(), 0.0f);
    QCOMPARE(empty.MaxAbs(), 0.0f);
    QCOMPARE(empty.MinAbs(), 0.0f);
    QCOMPARE(empty.RMS(), 0.0f);

    // A NaN after the first element never wins a comparison.
    const float nan = std::numeric_limits<float>::quiet_NaN();
    auto withNan = bufferOf({1, nan, 3});
    QCOMPARE(withNan->Max(), 3.0f);
    // A leading NaN becomes the first candidate, and no later comparison can replace it.
    QVERIFY(std::isnan(bufferOf({nan, 3})->Max()));
}

void TestTBuffer::toDecibelsAndClip()
{
    auto b = bufferOf({1, 10, 0.5f, 0});
    b->ToDecibels();
    QCOMPARE(b->data[0], 0.0f);
    QCOMPARE(b->data[1], 20.0f);
    QCOMPARE(b->data[2], float(20.0 * std::log10(0.5)));
    // 20·log10(0) gives negative infinity, not an error.
    QVERIFY(std::isinf(b->data[3]) && b->data[3] < 0);

    auto c = bufferOf({-2, 0.5f, 3, std::numeric_limits<float>::quiet_NaN()});
    c->Clip(-1, 1);
    QCOMPARE(c->data[0], -1.0f);
    QCOMPARE(c->data[1], 0.5f);
    QCOMPARE(c->data[2], 1.0f);
    // Clip compares and leaves NaN unchanged, since every comparison with it is false.
    QVERIFY(std::isnan(c->data[3]));
}

void TestTBuffer::divisionByZeroFollowsIeee()
{
    auto b = bufferOf({1, -1, 0});
    auto zeros = bufferOf({0, 0, 0});
    // Dividing by a buffer of zeros gives IEEE results: 1/0 = +inf, -1/0 = -inf, 0/0 = NaN.
    b->Divide(zeros.get());
    QVERIFY(std::isinf(b->data[0]) && b->data[0] > 0);
    QVERIFY(std::isinf(b->data[1]) && b->data[1] < 0);
    QVERIFY(std::isnan(b->data[2]));
}

QTEST_GUILESS_MAIN(TestTBuffer)
#include "tst_tbuffer.moc"
