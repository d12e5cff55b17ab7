/*
 * Tests one curve of seven sections: its defaults, its fixed frequency grid, the order of signals
 * when the sampling rate changes, the magnitude response it emits, and the switch between low-pass
 * slopes. The response is captured through FilterMagnitudeResponseUpdated, which hands out the
 * curve's own magnitude and grid buffers. It is compared bit for bit with a reference built from
 * each section's CalculateMagnitude and the two gains. A replaced global operator new counts
 * allocations, so one test can require that recomputing the response allocates nothing.
 */
#include "wbelsetting.h"

#include "eqband.h"
#include "tbuffer.h"

#include <QSignalSpy>
#include <QTest>

#include <atomic>
#include <cstdlib>
#include <memory>
#include <new>
#include <vector>

using Values = std::vector<float>;

namespace {
// operator new can run on any thread, so the switch and the counter are atomic.
std::atomic<bool> countingAllocations{false};
std::atomic<int> allocations{0};
} // namespace

// Counts allocations while a test asks for it: the response is recomputed on every knob step
// and must not allocate.
void* operator new(std::size_t size)
{
    // The allocation is counted before malloc runs, so a failed allocation still counts.
    if (countingAllocations)
        ++allocations;
    // A zero-byte request gets one byte, so each new returns a distinct non-null pointer.
    if (void* p = std::malloc(size ? size : 1))
        return p;
    throw std::bad_alloc();
}

// Both the plain and the sized delete free with std::free, matching the malloc in operator new.
void operator delete(void* p) noexcept
{
    std::free(p);
}

void operator delete(void* p, std::size_t) noexcept
{
    std::free(p);
}

namespace {

// What the receivers of FilterMagnitudeResponseUpdated were handed, copied during the call
// (the buffers are the curve's own and change with the next update).
struct ResponseRecord {
    // The curve is the connection's context, so the lambda goes away with the curve. The record
    // itself must outlive every emission it receives.
    explicit ResponseRecord(KXWBELSetting* curve)
    {
        QObject::connect(curve, &KXWBELSetting::FilterMagnitudeResponseUpdated, curve,
                         [this](TBuffer* mags, TBuffer* grid) {
                             // The number of emissions seen since the record was attached.
                             ++count;
                             magnitudes.assign(mags->data, mags->data + mags->length);
                             frequencies.assign(grid->data, grid->data + grid->length);
                             // The rate is read from the grid buffer, not from the curve.
                             samplingRate = grid->samplingRate;
                         });
    }

    int count = 0;
    Values magnitudes;
    Values frequencies;
    float samplingRate = 0.0f;
};

// The response as the chain is defined: each section's magnitude on the grid, multiplied
// together, then the two gains in single precision.
Values ReferenceResponse(const KXWBELSetting& curve, const Values& grid, float inputDb, float outputDb)
{
    const uint32 n = uint32(grid.size());
    // The buffers live only for this call, so the reference allocates freely. That is harmless,
    // because it never runs while allocations are counted.
    std::unique_ptr<TBuffer> frequencies(NewTBuffer(n, 0, "f"));
    std::copy(grid.begin(), grid.end(), frequencies->data);
    std::unique_ptr<TBuffer> section(NewTBuffer(n, 0, "s"));
    Values product(n, 1.0f);
    for (int i = 0; i < KXWBELSetting::SectionCount; ++i) {
        curve.GetBand(i)->CalculateMagnitude(frequencies.get(), section.get());
        for (uint32 j = 0; j < n; ++j)
            product[j] = i == 0 ? section->data[j] : float(double(product[j]) * section->data[j]);
    }
    for (float dB : {inputDb, outputDb}) {
        // The factor is 10^(dB/20), with dB × 0.05 computed in float and pow in double, then
        // rounded to float; for 6 dB that is 10^0.3 ≈ 1.9952623. Each gain is applied in its own
        // pass with its own rounding.
        const float factor = float(std::pow(10.0, double(dB * 0.05f)));
        for (float& v : product)
            v = float(double(v) * factor);
    }
    return product;
}

void MakeFlat(KXWBELSetting& curve)
{
    // A flat section has a magnitude of exactly 1 at every frequency, so with 0 dB gains the whole
    // chain responds with exactly 1.0.
    for (int i = 0; i < KXWBELSetting::SectionCount; ++i)
        curve.GetBand(i)->SetType(EQType::Flat);
}

// An audible curve: boosts and cuts near the grid's ends and a 4th-order crossover.
void MakeShaped(KXWBELSetting& curve)
{
    // The rate is set first so the grid is filled and later updates carry real frequencies.
    curve.SetSamplingRate(48000);
    curve.GetBand(0)->SetAll(EQType::Peak, 20, 9, 4);
    curve.GetBand(1)->SetAll(EQType::Peak, 35, 2, -6);
    curve.GetBand(2)->SetAll(EQType::Peak, 50, 15, 3);
    curve.GetBand(3)->SetAll(EQType::Peak, 80, 0.7f, -2);
    // Section 4 is a 12 Hz high-pass, and sections 5 and 6 are two identical 150 Hz low-passes
    // that together form the 4th-order crossover.
    curve.GetBand(4)->SetAll(EQType::HighPass, 12, 0.707f, 0);
    curve.GetBand(5)->SetAll(EQType::LowPass, 150, 0.707f, 0);
    curve.GetBand(6)->SetAll(EQType::LowPass, 150, 0.707f, 0);
    curve.SetInputGain(-3.5f);
    curve.SetOutputGain(2.0f);
}

} // namespace

class TestWBELSetting : public QObject {
    Q_OBJECT

private slots:
    void newCurveHasFlatPeaksAndZeroGrid();
    void gridIsFixedForEverySamplingRate_data();
    void gridIsFixedForEverySamplingRate();
    void samplingRateReachesSectionsThenSignals();
    void flatCurveRespondsWithExactlyOne();
    void gainsScaleInSinglePrecision_data();
    void gainsScaleInSinglePrecision();
    void responseIsTheProductOfTheSections();
    void responseIsTheSameWhetherWatchedOrNot();
    void responseUpdateAllocatesNothing();
    void lowpassSlope_data();
    void lowpassSlope();
    void lowpassSlopeOfOtherSectionTypes_data();
    void lowpassSlopeOfOtherSectionTypes();
    void resetDefaultsLeavesTheCurveAlone();
    void copyIsIndependentOfItsSource();
};

void TestWBELSetting::newCurveHasFlatPeaksAndZeroGrid()
{
    // The arguments are parent, number, name and version.
    KXWBELSetting curve(nullptr, 3, "3", 0);
    QCOMPARE(curve.number, 3);
    QCOMPARE(curve.metaObject()->className(), "KXWBELSetting");
    QCOMPARE(curve.GetInputGain(), 0.0f);
    // -1 means neither slope: all seven sections start as peaks.
    QCOMPARE(curve.GetLowpassSlope(), -1);
    for (int i = 0; i < KXWBELSetting::SectionCount; ++i) {
        QCOMPARE(curve.GetBand(i)->GetName(), QString::number(i));
        QCOMPARE(curve.GetBand(i)->GetType(), EQType::Peak);
        QVERIFY(curve.GetBand(i)->parent() == nullptr);
    }
    // GetBand accepts only 0..6; indexes just outside give null.
    QVERIFY(curve.GetBand(-1) == nullptr);
    QVERIFY(curve.GetBand(7) == nullptr);

    ResponseRecord response(&curve);
    curve.UpdateFilterResponse();
    // Before any SetSamplingRate the grid is all zeros, yet the reported rate is already 44100.
    QCOMPARE(response.frequencies, Values(KXWBELSetting::GridSize, 0.0f));
    QCOMPARE(response.samplingRate, 44100.0f);
}

void TestWBELSetting::gridIsFixedForEverySamplingRate_data()
{
    QTest::addColumn<float>("samplingRate");
    QTest::newRow("32000 Hz") << 32000.0f;
    QTest::newRow("44100 Hz") << 44100.0f;
    QTest::newRow("48000 Hz") << 48000.0f;
}

void TestWBELSetting::gridIsFixedForEverySamplingRate()
{
    QFETCH(float, samplingRate);
    KXWBELSetting curve(nullptr, 1, "1", 0);
    ResponseRecord response(&curve);
    curve.SetSamplingRate(samplingRate);
    curve.UpdateFilterResponse();

    const Values& grid = response.frequencies;
    QCOMPARE(grid.size(), size_t(KXWBELSetting::GridSize));
    // The checked points fit 10·30^(j/512): 10 Hz at j = 0, 10·√30 ≈ 54.7723 at j = 256, and
    // 300·30^(−1/512) ≈ 298.0137 at j = 511, the same at every rate.
    QCOMPARE(grid[0], 10.0f);
    QVERIFY(qAbs(grid[256] - 54.7723f) < 1e-4f);
    QVERIFY(qAbs(grid[511] - 298.0137f) < 1e-4f);
    // Strictly increasing, so no frequency repeats.
    for (size_t j = 1; j < grid.size(); ++j)
        QVERIFY2(grid[j] > grid[j - 1], qPrintable(QString::number(j)));
    // Only the rate stored in the grid buffer follows the setting.
    QCOMPARE(response.samplingRate, samplingRate);
}

void TestWBELSetting::samplingRateReachesSectionsThenSignals()
{
    KXWBELSetting curve(nullptr, 1, "1", 0);
    QStringList events;
    connect(&curve, &KXWBELSetting::FilterMagnitudeResponseUpdated, this,
            [&events](TBuffer*, TBuffer* grid) { events << QStringLiteral("update %1").arg(grid->data[0]); });
    connect(&curve, &KXWBELSetting::SamplingRateSet, this,
            [&events](tfloat rate) { events << QStringLiteral("rate %1").arg(rate); });

    curve.SetSamplingRate(44100);

    // Each section's redesign updates the response on the grid as it was before the call.
    QStringList expected(KXWBELSetting::SectionCount, QStringLiteral("update 0"));
    // SamplingRateSet comes only after all seven section updates.
    expected << QStringLiteral("rate 44100");
    QCOMPARE(events, expected);
    QDomDocument doc;
    // Every section's design now records the new rate as fs.
    for (int i = 0; i < KXWBELSetting::SectionCount; ++i)
        QCOMPARE(curve.GetBand(i)->ToXML(doc).attribute("fs"), QStringLiteral("44100"));
}

void TestWBELSetting::flatCurveRespondsWithExactlyOne()
{
    KXWBELSetting curve(nullptr, 1, "1", 0);
    curve.SetSamplingRate(32000);
    MakeFlat(curve);
    ResponseRecord response(&curve);
    curve.UpdateFilterResponse();
    // Exact equality: every flat section gives 1, and 0 dB factors are exactly 1.
    QCOMPARE(response.magnitudes, Values(KXWBELSetting::GridSize, 1.0f));
}

void TestWBELSetting::gainsScaleInSinglePrecision_data()
{
    QTest::addColumn<float>("inputDb");
    QTest::addColumn<float>("outputDb");
    QTest::addColumn<double>("approximately");

    QTest::newRow("input +6 dB") << 6.0f << 0.0f << 1.9952623;
    QTest::newRow("output +6 dB") << 0.0f << 6.0f << 1.9952623;
    QTest::newRow("input -6 dB") << -6.0f << 0.0f << 0.5011872;
    // 3.9810717 ≈ 1.9952623², the product of two separately rounded +6 dB factors.
    QTest::newRow("both +6 dB") << 6.0f << 6.0f << 3.9810717;
    // +10 and −10 cancel to within 1e-6, even though each factor is rounded on its own.
    QTest::newRow("input and output cancel") << 10.0f << -10.0f << 1.0;
}

void TestWBELSetting::gainsScaleInSinglePrecision()
{
    QFETCH(float, inputDb);
    QFETCH(float, outputDb);
    QFETCH(double, approximately);

    KXWBELSetting curve(nullptr, 1, "1", 0);
    curve.SetSamplingRate(32000);
    MakeFlat(curve);
    ResponseRecord response(&curve);
    QSignalSpy inputSet(&curve, &KXWBELSetting::InputGainSet);
    QSignalSpy outputSet(&curve, &KXWBELSetting::OutputGainSet);

    curve.SetInputGain(inputDb);
    curve.SetOutputGain(outputDb);

    // Each setter emits its own signal once and triggers one response update, so two updates in
    // all.
    QCOMPARE(inputSet.count(), 1);
    QCOMPARE(inputSet.at(0).at(0).toFloat(), inputDb);
    QCOMPARE(outputSet.count(), 1);
    QCOMPARE(response.count, 2);
    QCOMPARE(curve.GetInputGain(), inputDb);
    // One rounding to float per factor and one per product, never a combined factor.
    const Values expected = ReferenceResponse(curve, response.frequencies, inputDb, outputDb);
    QCOMPARE(response.magnitudes, expected);
    // Every grid point holds the same value, since a flat chain does not depend on frequency.
    QCOMPARE(response.magnitudes, Values(KXWBELSetting::GridSize, expected.front()));
    QVERIFY2(qAbs(expected.front() - approximately) < 1e-6, qPrintable(QString::number(expected.front(), 'g', 9)));
}

void TestWBELSetting::responseIsTheProductOfTheSections()
{
    KXWBELSetting curve(nullptr, 1, "1", 0);
    // The record is attached before shaping, so its last emission, from SetOutputGain, reflects
    // the finished curve.
    ResponseRecord response(&curve);
    MakeShaped(curve);
    QCOMPARE(response.magnitudes, ReferenceResponse(curve, response.frequencies, -3.5f, 2.0f));
    // The shape is really there: about 0 dB nowhere near everywhere.
    QVERIFY(response.magnitudes.front() != response.magnitudes.back());
}

void TestWBELSetting::responseIsTheSameWhetherWatchedOrNot()
{
    // Edited while nobody listens, then asked for its response.
    KXWBELSetting curve(nullptr, 1, "1", 0);
    MakeShaped(curve);
    ResponseRecord response(&curve);
    curve.UpdateFilterResponse();

    // The edits came before the record was attached, so only the explicit update is seen.
    QCOMPARE(response.count, 1);
    QCOMPARE(response.frequencies.front(), 10.0f);
    // The rate set by MakeShaped is reported even though no receiver watched it being set.
    QCOMPARE(response.samplingRate, 48000.0f);
    QCOMPARE(response.magnitudes, ReferenceResponse(curve, response.frequencies, -3.5f, 2.0f));
}

void TestWBELSetting::responseUpdateAllocatesNothing()
{
    KXWBELSetting curve(nullptr, 1, "1", 0);
    MakeShaped(curve);
    float sink = 0.0f;
    connect(&curve, &KXWBELSetting::FilterMagnitudeResponseUpdated, this,
            [&sink](TBuffer* mags, TBuffer*) { sink += mags->data[0]; });
    // A warm-up outside the counted span, so any one-time setup is not counted.
    curve.UpdateFilterResponse();

    allocations = 0;
    countingAllocations = true;
    // The explicit update and both gain setters each recompute the response, and none of them may
    // allocate, the slot included.
    curve.UpdateFilterResponse();
    curve.SetInputGain(-1);
    curve.SetOutputGain(1);
    // Counting stops before QCOMPARE, which may allocate on its own.
    countingAllocations = false;

    QCOMPARE(allocations.load(), 0);
    // A non-zero sink shows the slot really ran while allocations were counted.
    QVERIFY(sink != 0.0f);
}

void TestWBELSetting::lowpassSlope_data()
{
    QTest::addColumn<bool>("fromDefaults");
    QTest::addColumn<int>("option");
    QTest::addColumn<int>("slope");
    QTest::addColumn<uint32>("section5");
    QTest::addColumn<int>("updates");

    // Option 0 selects 2nd order (section 5 flat), and option 1 selects 4th order (section 5
    // low-pass). Any other option leaves slope and types alone and emits nothing; from all peaks,
    // option 2 keeps slope −1.
    QTest::newRow("2nd order from 4th") << true << 0 << 0 << EQType::Flat << 2;
    QTest::newRow("4th order again") << true << 1 << 1 << EQType::LowPass << 2;
    QTest::newRow("2nd order from peaks") << false << 0 << 0 << EQType::Flat << 2;
    QTest::newRow("4th order from peaks") << false << 1 << 1 << EQType::LowPass << 2;
    QTest::newRow("option 2 ignored") << true << 2 << 1 << EQType::LowPass << 0;
    QTest::newRow("option -1 ignored") << true << -1 << 1 << EQType::LowPass << 0;
    QTest::newRow("option 2 ignored on peaks") << false << 2 << -1 << EQType::Peak << 0;
}

void TestWBELSetting::lowpassSlope()
{
    QFETCH(bool, fromDefaults);
    QFETCH(int, option);
    QFETCH(int, slope);
    QFETCH(uint32, section5);
    QFETCH(int, updates);

    KXWBELSetting curve(nullptr, 1, "1", 0);
    curve.SetSamplingRate(32000);
    if (fromDefaults) {
        // These are the preset's default low-pass pair, so the first rows switch starting from a
        // 4th-order curve.
        curve.GetBand(5)->SetAll(EQType::LowPass, 120, 0.707f, 0);
        curve.GetBand(6)->SetAll(EQType::LowPass, 120, 0.707f, 0);
    }
    // Section 5's frequency is moved so the test can show the switch leaves it alone.
    curve.GetBand(5)->SetFrequency(130);
    ResponseRecord response(&curve);
    QSignalSpy section6Types(curve.GetBand(6), &KXEQBand::TypeSet);

    curve.SetLowpassSlope(option);

    QCOMPARE(curve.GetLowpassSlope(), slope);
    QCOMPARE(curve.GetBand(5)->GetType(), section5);
    // A valid switch emits two response updates and sets section 6's type once, even when it is
    // already low-pass.
    QCOMPARE(response.count, updates);
    QCOMPARE(section6Types.count(), updates / 2);
    // The switch changes types only.
    QCOMPARE(curve.GetBand(5)->GetFrequency(), 130.0f);
}

void TestWBELSetting::lowpassSlopeOfOtherSectionTypes_data()
{
    QTest::addColumn<uint32>("section5");
    QTest::addColumn<uint32>("section6");
    QTest::addColumn<int>("slope");

    // Slope 0 only for flat then low-pass, and 1 only for two low-passes. Any other pair gives −1,
    // including the unnamed code 3.
    QTest::newRow("flat, low-pass") << EQType::Flat << EQType::LowPass << 0;
    QTest::newRow("low-pass, low-pass") << EQType::LowPass << EQType::LowPass << 1;
    QTest::newRow("low-pass, flat") << EQType::LowPass << EQType::Flat << -1;
    QTest::newRow("flat, flat") << EQType::Flat << EQType::Flat << -1;
    QTest::newRow("high-pass, low-pass") << EQType::HighPass << EQType::LowPass << -1;
    QTest::newRow("code 3, low-pass") << uint32(3) << EQType::LowPass << -1;
}

void TestWBELSetting::lowpassSlopeOfOtherSectionTypes()
{
    QFETCH(uint32, section5);
    QFETCH(uint32, section6);
    QFETCH(int, slope);
    KXWBELSetting curve(nullptr, 1, "1", 0);
    // The types are set without a sampling rate; the slope depends on types alone.
    curve.GetBand(5)->SetType(section5);
    curve.GetBand(6)->SetType(section6);
    QCOMPARE(curve.GetLowpassSlope(), slope);
}

void TestWBELSetting::resetDefaultsLeavesTheCurveAlone()
{
    KXWBELSetting curve(nullptr, 2, "2", 0);
    curve.SetSamplingRate(32000);
    curve.GetBand(0)->SetAll(EQType::Peak, 33, 4, 5);
    curve.SetInputGain(-2);
    QDomDocument doc;
    // The snapshot is taken before the record and spy are attached, so ResetDefaults is the only
    // thing they can see.
    const QString before = [&] {
        doc.appendChild(curve.ToXML(doc));
        return doc.toString();
    }();
    ResponseRecord response(&curve);
    QSignalSpy named(&curve, &KXObject::NameSet);

    curve.ResetDefaults();

    QDomDocument after;
    after.appendChild(curve.ToXML(after));
    // ResetDefaults changes nothing in the XML, emits no response update and does not rename the
    // curve.
    QCOMPARE(after.toString(), before);
    QCOMPARE(response.count, 0);
    QCOMPARE(named.count(), 0);
}

void TestWBELSetting::copyIsIndependentOfItsSource()
{
    QObject oldParent;
    QObject newParent;
    // Created on the heap and owned by its QObject parent, so the parents' scope ends both curves.
    // Version 5 must carry over to the copy.
    auto* source = new KXWBELSetting(&oldParent, 2, "2", 5);
    source->SetName("Club");
    MakeShaped(*source);

    // The copy takes the source's number, name, gains and sections, but the parent given here.
    auto* copy = new KXWBELSetting(&newParent, *source);

    QCOMPARE(copy->parent(), &newParent);
    QCOMPARE(copy->number, 2);
    QCOMPARE(copy->GetName(), QStringLiteral("Club"));
    QCOMPARE(copy->GetInputGain(), -3.5f);
    QDomDocument doc;
    QCOMPARE(copy->KXObject::ToXML(doc).attribute("version"), QStringLiteral("5"));
    QCOMPARE(copy->ToXML(doc).firstChildElement("output").attribute("gain"), QStringLiteral("2"));
    for (int i = 0; i < KXWBELSetting::SectionCount; ++i) {
        QVERIFY(copy->GetBand(i) != source->GetBand(i));
        const QDomElement copied = copy->GetBand(i)->ToXML(doc);
        const QDomElement original = source->GetBand(i)->ToXML(doc);
        // All six attributes match, fs included, even though the copy's grid is not filled.
        for (const char* attribute : {"name", "fs", "type", "fc", "q", "gain"})
            QCOMPARE(copied.attribute(attribute), original.attribute(attribute));
    }

    // The copy's grid stays empty until its preset sets the sampling rate.
    ResponseRecord copyResponse(copy);
    copy->UpdateFilterResponse();
    QCOMPARE(copyResponse.frequencies, Values(KXWBELSetting::GridSize, 0.0f));

    // Its sections are wired to the copy alone.
    ResponseRecord sourceResponse(source);
    copy->GetBand(3)->SetGain(6);
    copy->SetInputGain(1);
    // Three updates: the explicit one above, plus one each from the section's SetGain and from
    // SetInputGain.
    QCOMPARE(copyResponse.count, 3);
    QCOMPARE(sourceResponse.count, 0);
    // −2 is the gain MakeShaped gave section 3, so the copy's edit did not reach the source.
    QCOMPARE(source->GetBand(3)->GetGain(), -2.0f);
    QCOMPARE(source->GetInputGain(), -3.5f);
}

QTEST_GUILESS_MAIN(TestWBELSetting)
#include "tst_wbelsetting.moc"
