/*
 * Tests a biquad section that is designed from type, frequency, Q and gain at a sampling rate. The
 * coefficients are normalised so a0 is 1, rounded down onto the Q20 grid, and packed as five
 * 3-byte fields into a 15-byte block. Data-driven cases compare blocks against known hex. They
 * also check that every setter designs before it emits its value signal and then EQChanged(), and
 * that SetAll designs once before any signal. The remaining cases cover copies and the rounding
 * and saturation rules of QuantizeQ20 and PackQ20. Block and SectionSignalLog capture the packed
 * block and the order of signals.
 */
#include "eqband.h"

#include "coefficientblock.h"
#include "signallog.h"
#include "tbuffer.h"

#include <QTest>

#include <cmath>
#include <limits>

namespace {

// One Q20 step, 2^-20: 1.0 is 1048576 steps, and a value fits the grid when dividing it by this
// step gives a whole number.
constexpr double q20Step = 1.0 / 1048576.0;

// Packs one value exactly as each of the block's five coefficients is packed, so single fields can
// be checked against hex or against a slice of a block.
QByteArray Field(double x)
{
    QByteArray field(3, '\0');
    PackQ20(x, reinterpret_cast<unsigned char*>(field.data()));
    return field;
}

// Pass-through section: b0 = 1.0 packs as 0x100000 (2^20 steps) and b1, b2, a1 and a2 are zero, in
// that field order.
const QByteArray flatBlock = QByteArray::fromHex("100000 000000 000000 000000 000000");

// Gives a section a known non-flat design, so a later change that should flatten it or redesign it
// shows in the block.
void DesignLowPass120(KXEQBand& band)
{
    band.SetSamplingRate(32000);
    band.SetAll(EQType::LowPass, 120, 0.7071068f, 0);
}

// Chooses which setter slotDesignsThenEmits calls; for Type the float value is converted to the
// type code.
enum class Slot { SamplingRate, Type, Frequency, Q, Gain };

} // namespace

class TestEQBand : public QObject {
    Q_OBJECT

private slots:
    void newSectionIsFlatZeroDbPeak();
    void flatDesigns_data();
    void flatDesigns();
    void coefficientBlocks_data();
    void coefficientBlocks();
    void designsAreNormalisedAndRounded_data();
    void designsAreNormalisedAndRounded();
    void slotDesignsThenEmits_data();
    void slotDesignsThenEmits();
    void setAllDesignsOnceThenEmitsInOrder();
    void copyTakesParametersAndDesignsAfresh();
    void quantizeQ20RoundsDown_data();
    void quantizeQ20RoundsDown();
    void packQ20Field_data();
    void packQ20Field();
    void sectionBeyondFieldRangePacksSaturated();
};

void TestEQBand::newSectionIsFlatZeroDbPeak()
{
    const KXEQBand band(nullptr, "default", 0);
    QCOMPARE(band.GetType(), EQType::Peak);
    QCOMPARE(band.GetFrequency(), 1000.0f);
    QCOMPARE(band.GetQ(), 5.0f);
    QCOMPARE(band.GetGain(), 0.0f);
    QCOMPARE(Block(band), flatBlock);
    const BiquadCoefficients& c = band.GetCoefficients();
    QCOMPARE(c.a0, 1.0);
    QCOMPARE(c.a1, 0.0);
    QCOMPARE(c.a2, 0.0);

    // The probes reach 16000 Hz, half the 32000 Hz rate; a flat section must answer exactly 1 at
    // each of them, Nyquist included.
    TBuffer frequencies(4, 32000, "f");
    const float probes[] = {10.0f, 1000.0f, 15999.0f, 16000.0f};
    frequencies.ReadFloat(probes, 4);
    TBuffer magnitudes(4, 32000, "m");
    band.CalculateMagnitude(&frequencies, &magnitudes);
    for (uint32 i = 0; i < 4; ++i)
        QCOMPARE(magnitudes.data[i], 1.0f);
}

// The gains are non-zero, so flatness must come from the type code itself. The only exception is
// the peak row, where exactly 0 dB alone must give flat.
void TestEQBand::flatDesigns_data()
{
    QTest::addColumn<uint32>("type");
    QTest::addColumn<float>("gain");
    QTest::newRow("type 0") << uint32(0) << 6.0f;
    QTest::newRow("type 3") << uint32(3) << 6.0f;
    QTest::newRow("type 4") << uint32(4) << -6.0f;
    QTest::newRow("type 6") << uint32(6) << 6.0f;
    QTest::newRow("largest type code") << uint32(0xFFFFFFFF) << 6.0f;
    QTest::newRow("peak at exactly 0 dB") << EQType::Peak << 0.0f;
}

void TestEQBand::flatDesigns()
{
    QFETCH(uint32, type);
    QFETCH(float, gain);
    KXEQBand band(nullptr, "default", 0);
    // Starting from the low-pass means the block has to change to become flat. The log is attached
    // afterwards, so the setup's own signals are not counted.
    DesignLowPass120(band);
    SectionSignalLog log(&band);

    band.SetAll(type, 120, 0.7071068f, gain);

    QCOMPARE(Block(band), flatBlock);
    const BiquadCoefficients& c = band.GetCoefficients();
    QCOMPARE(c.a0, 1.0);
    QCOMPARE(c.a1, 0.0);
    QCOMPARE(c.a2, 0.0);
    // Four value signals from SetAll, with EQChanged() last, even though the result is flat.
    QCOMPARE(log.entries.size(), 5);
    QCOMPARE(log.entries.last(), QStringLiteral("EQChanged()"));
}

void TestEQBand::coefficientBlocks_data()
{
    QTest::addColumn<uint32>("type");
    QTest::addColumn<float>("frequency");
    QTest::addColumn<float>("q");
    QTest::addColumn<float>("gain");
    QTest::addColumn<QByteArray>("block");
    // Fields are in the order b0 b1 b2 a1 a2 as 24-bit values, most significant byte first.
    QTest::newRow("low-pass 120 Hz")
        << EQType::LowPass << 120.0f << 0.7071068f << 0.0f
        << QByteArray::fromHex("00008e 00011d 00008e e093bc 0f6e7f");
    QTest::newRow("+1 dB peak, met in pass 1")
        << EQType::Peak << 1000.0f << 5.0f << 1.0f
        << QByteArray::fromHex("100000 e14a9f 0f4f64 e13825 0f623a");
    // A cut is the inverse of the boost at the same frequency and Q. So the b1/b2 pair and the
    // a1/a2 pair trade places, while b0 stays 1.0.
    QTest::newRow("-1 dB peak mirrors the numerator and denominator")
        << EQType::Peak << 1000.0f << 5.0f << -1.0f
        << QByteArray::fromHex("100000 e13825 0f623a e14a9f 0f4f64");
    QTest::newRow("type 3 is flat") << uint32(3) << 120.0f << 0.7071068f << 0.0f << flatBlock;
}

void TestEQBand::coefficientBlocks()
{
    QFETCH(uint32, type);
    QFETCH(float, frequency);
    QFETCH(float, q);
    QFETCH(float, gain);
    QFETCH(QByteArray, block);
    KXEQBand band(nullptr, "default", 0);
    band.SetAll(type, frequency, q, gain);
    // Comparing as spaced hex makes a failure show which 3-byte field differs.
    QCOMPARE(Block(band).toHex(' '), block.toHex(' '));
}

void TestEQBand::designsAreNormalisedAndRounded_data()
{
    QTest::addColumn<float>("samplingRate");
    QTest::addColumn<uint32>("type");
    QTest::addColumn<float>("frequency");
    QTest::addColumn<float>("q");
    QTest::addColumn<float>("gain");
    QTest::newRow("low-pass 80 Hz, 48 kHz") << 48000.0f << EQType::LowPass << 80.0f << 0.5f << 0.0f;
    QTest::newRow("low-pass 20 Hz Q 15, 48 kHz") << 48000.0f << EQType::LowPass << 20.0f << 15.0f << 0.0f;
    QTest::newRow("high-pass 25 Hz, 44.1 kHz") << 44100.0f << EQType::HighPass << 25.0f << 0.7f << 0.0f;
    QTest::newRow("high-pass near Nyquist") << 32000.0f << EQType::HighPass << 15000.0f << 2.0f << 0.0f;
    QTest::newRow("peak +12 dB") << 32000.0f << EQType::Peak << 45.0f << 3.0f << 12.0f;
    QTest::newRow("peak -9 dB") << 32000.0f << EQType::Peak << 200.0f << 1.5f << -9.0f;
    QTest::newRow("peak +0.5 dB") << 48000.0f << EQType::Peak << 20.0f << 15.0f << 0.5f;
}

void TestEQBand::designsAreNormalisedAndRounded()
{
    QFETCH(float, samplingRate);
    QFETCH(uint32, type);
    QFETCH(float, frequency);
    QFETCH(float, q);
    QFETCH(float, gain);
    KXEQBand band(nullptr, "default", 0);
    band.SetSamplingRate(samplingRate);
    band.SetAll(type, frequency, q, gain);

    const BiquadCoefficients& c = band.GetCoefficients();
    // a0 is normalised to 1, and a peak's b0 is also 1, as the peak rows in coefficientBlocks
    // show.
    QCOMPARE(c.a0, 1.0);
    if (type == EQType::Peak)
        QCOMPARE(c.b0, 1.0);
    for (const double x : {c.b0, c.b1, c.b2, c.a1, c.a2}) {
        QVERIFY(std::isfinite(x));
        // floor leaves x / q20Step unchanged only when it is a whole number. For example, 0.1 is
        // 104857.6 steps and would fail, so each coefficient must already sit on the grid.
        QCOMPARE(std::floor(x / q20Step), x / q20Step);
    }
}

void TestEQBand::slotDesignsThenEmits_data()
{
    QTest::addColumn<Slot>("slot");
    QTest::addColumn<float>("value");
    QTest::addColumn<QString>("valueSignal");
    QTest::addColumn<bool>("changesBlock");
    // Rows with changesBlock false are a gain on a low-pass and values equal to those already
    // stored. The signals are still expected in these cases, just with an unchanged block.
    QTest::newRow("SetSamplingRate 48000") << Slot::SamplingRate << 48000.0f << "SamplingRateSet(48000)" << true;
    QTest::newRow("SetType high-pass") << Slot::Type << 2.0f << "TypeSet(2)" << true;
    QTest::newRow("SetFrequency 240") << Slot::Frequency << 240.0f << "FrequencySet(240)" << true;
    QTest::newRow("SetQ 2") << Slot::Q << 2.0f << "QSet(2)" << true;
    QTest::newRow("SetGain on a low-pass") << Slot::Gain << 3.0f << "GainSet(3)" << false;
    QTest::newRow("SetFrequency to the stored value") << Slot::Frequency << 120.0f << "FrequencySet(120)" << false;
    QTest::newRow("SetSamplingRate to the stored value")
        << Slot::SamplingRate << 32000.0f << "SamplingRateSet(32000)" << false;
}

void TestEQBand::slotDesignsThenEmits()
{
    QFETCH(Slot, slot);
    QFETCH(float, value);
    QFETCH(QString, valueSignal);
    QFETCH(bool, changesBlock);
    KXEQBand band(nullptr, "default", 0);
    DesignLowPass120(band);
    const QByteArray before = Block(band);
    QByteArray atValueSignal;
    // Records the block at whichever value signal fires. Equality with the final block shows the
    // design was done before the signal went out.
    const auto capture = [&] { atValueSignal = Block(band); };
    connect(&band, &KXEQBand::SamplingRateSet, capture);
    connect(&band, &KXEQBand::TypeSet, capture);
    connect(&band, &KXEQBand::FrequencySet, capture);
    connect(&band, &KXEQBand::QSet, capture);
    connect(&band, &KXEQBand::GainSet, capture);
    SectionSignalLog log(&band);

    switch (slot) {
    case Slot::SamplingRate: band.SetSamplingRate(value); break;
    case Slot::Type: band.SetType(uint32(value)); break;
    case Slot::Frequency: band.SetFrequency(value); break;
    case Slot::Q: band.SetQ(value); break;
    case Slot::Gain: band.SetGain(value); break;
    }

    // Exactly one value signal, then EQChanged(), whether or not the value changed.
    QCOMPARE(log.entries, QStringList({valueSignal, QStringLiteral("EQChanged()")}));
    QCOMPARE(atValueSignal, Block(band));
    QCOMPARE(Block(band) != before, changesBlock);
}

void TestEQBand::setAllDesignsOnceThenEmitsInOrder()
{
    KXEQBand band(nullptr, "default", 0);
    QByteArray atFirstSignal;
    connect(&band, &KXEQBand::TypeSet, [&] { atFirstSignal = Block(band); });
    SectionSignalLog log(&band);

    band.SetAll(EQType::LowPass, 120, 0.7071068f, -2);

    // Parameter order, then one EQChanged(). QSet reads 0.707107 because QString::number keeps six
    // significant digits.
    QCOMPARE(log.entries, QStringList({"TypeSet(1)", "FrequencySet(120)", "QSet(0.707107)",
                                       "GainSet(-2)", "EQChanged()"}));
    // This is already the finished low-pass 120 Hz design from coefficientBlocks, so every
    // parameter was applied before the first signal.
    QCOMPARE(atFirstSignal, QByteArray::fromHex("00008e 00011d 00008e e093bc 0f6e7f"));
    // The gain is stored even though it does not shape a low-pass.
    QCOMPARE(band.GetGain(), -2.0f);
}

void TestEQBand::copyTakesParametersAndDesignsAfresh()
{
    QObject parent;
    KXEQBand original(nullptr, "Low", 3);
    original.SetName("Crossover");
    original.SetSamplingRate(48000);
    original.SetAll(EQType::LowPass, 120, 0.7071068f, 1.5f);

    // The copy takes its parent from the first argument and everything else from the source.
    KXEQBand copy(&parent, original);
    QCOMPARE(copy.parent(), &parent);
    QCOMPARE(copy.GetName(), QStringLiteral("Crossover"));
    QCOMPARE(copy.GetType(), EQType::LowPass);
    QCOMPARE(copy.GetFrequency(), 120.0f);
    QCOMPARE(copy.GetQ(), 0.7071068f);
    QCOMPARE(copy.GetGain(), 1.5f);
    QDomDocument doc;
    // Version 3 comes from the source's constructor, not from the copy's.
    QCOMPARE(copy.KXObject::ToXML(doc).attribute("version"), QStringLiteral("3"));
    // Designed at the source's rate, not the 32000 Hz of a new section.
    QCOMPARE(copy.ToXML(doc).attribute("fs"), QStringLiteral("48000"));
    QCOMPARE(Block(copy), Block(original));
    // The 32000 Hz block of the same low-pass must differ, which proves the copy was designed at
    // 48000 Hz.
    QVERIFY(Block(copy) != QByteArray::fromHex("00008e 00011d 00008e e093bc 0f6e7f"));
}

void TestEQBand::quantizeQ20RoundsDown_data()
{
    QTest::addColumn<double>("x");
    QTest::addColumn<double>("expected");
    // QuantizeQ20 rounds toward minus infinity. A positive half step becomes 0, but a negative
    // half step becomes -q20Step. Likewise 0.1 (104857.6 steps) gives 104857 steps and -0.1 gives
    // -104858 steps.
    QTest::newRow("multiple of the step") << -0.5 << -0.5;
    QTest::newRow("positive half step") << q20Step / 2 << 0.0;
    QTest::newRow("negative half step") << -q20Step / 2 << -q20Step;
    QTest::newRow("tiny negative") << -1e-12 << -q20Step;
    QTest::newRow("just below 1") << 1.0 - q20Step / 1024 << 1.0 - q20Step;
    QTest::newRow("0.1") << 0.1 << 104857 * q20Step;
    QTest::newRow("-0.1") << -0.1 << -104858 * q20Step;
}

void TestEQBand::quantizeQ20RoundsDown()
{
    QFETCH(double, x);
    QFETCH(double, expected);
    QCOMPARE(QuantizeQ20(x), expected);
}

void TestEQBand::packQ20Field_data()
{
    constexpr double infinity = std::numeric_limits<double>::infinity();
    QTest::addColumn<double>("x");
    QTest::addColumn<QByteArray>("field");
    // A field holds the step count as 24-bit two's complement. For example, -0.5 is -524288 steps,
    // and 2^24 - 524288 gives 0xF80000. The range runs from -8 (0x800000) to 8 - q20Step
    // (0x7FFFFF).
    QTest::newRow("1") << 1.0 << QByteArray::fromHex("100000");
    QTest::newRow("-0.5") << -0.5 << QByteArray::fromHex("f80000");
    QTest::newRow("-2^-20") << -q20Step << QByteArray::fromHex("ffffff");
    QTest::newRow("-2^-21 rounds down") << -q20Step / 2 << QByteArray::fromHex("ffffff");
    QTest::newRow("largest in range") << 8.0 - q20Step << QByteArray::fromHex("7fffff");
    QTest::newRow("smallest in range") << -8.0 << QByteArray::fromHex("800000");
    // Values at or beyond either end clamp to that end rather than wrapping; NaN and both
    // infinities pack as zero.
    QTest::newRow("8 saturates") << 8.0 << QByteArray::fromHex("7fffff");
    QTest::newRow("1e9 saturates") << 1e9 << QByteArray::fromHex("7fffff");
    QTest::newRow("below -8 saturates") << -8.0 - q20Step << QByteArray::fromHex("800000");
    QTest::newRow("-1e30 saturates") << -1e30 << QByteArray::fromHex("800000");
    QTest::newRow("not a number") << std::nan("") << QByteArray::fromHex("000000");
    QTest::newRow("infinity") << infinity << QByteArray::fromHex("000000");
    QTest::newRow("minus infinity") << -infinity << QByteArray::fromHex("000000");
}

void TestEQBand::packQ20Field()
{
    QFETCH(double, x);
    QFETCH(QByteArray, field);
    QCOMPARE(Field(x).toHex(), field.toHex());
}

// A negative Q that makes 1 + alpha vanish blows the low-pass coefficients far past the field;
// unsaturated, their low 24 bits would reach the device as an unrelated filter.
void TestEQBand::sectionBeyondFieldRangePacksSaturated()
{
    KXEQBand band(nullptr, "default", 0);
    band.SetAll(EQType::LowPass, 8000, -0.567296f, 0);
    const BiquadCoefficients& c = band.GetCoefficients();
    // The same field order as the block, so block.mid(3 * i, 3) is the packing of fields[i].
    const double fields[] = {c.b0, c.b1, c.b2, c.a1, c.a2};
    const QByteArray block = Block(band);
    int saturated = 0;
    for (int i = 0; i < 5; ++i) {
        const QByteArray packed = block.mid(3 * i, 3);
        // Fields at 8 or above must clamp to 0x7FFFFF, fields below -8 to 0x800000, and the rest
        // must match the plain packing.
        if (fields[i] >= 8.0) {
            QCOMPARE(packed.toHex(), QByteArray("7fffff"));
            ++saturated;
        } else if (fields[i] < -8.0) {
            QCOMPARE(packed.toHex(), QByteArray("800000"));
            ++saturated;
        } else {
            QCOMPARE(packed, Field(fields[i]));
        }
    }
    // At least three of the five fields must lie out of range, so the saturation branches are
    // really exercised.
    QVERIFY2(saturated >= 3, "the design no longer leaves the field's range");

    // With a rate of 0 the block is all zeros, not flatBlock: b0 packs as zero too.
    band.SetSamplingRate(0);
    QCOMPARE(Block(band), QByteArray(15, '\0'));
}

// Runs without a GUI; including the moc output is needed because the Q_OBJECT class is declared in
// this file.
QTEST_GUILESS_MAIN(TestEQBand)
#include "tst_eqband.moc"
