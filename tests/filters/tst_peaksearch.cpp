#include "eqband.h"

#include "biquaddesign.h"
#include "biquadmagnitude.h"
#include "coefficientblock.h"
#include "pseudorandom.h"
#include "tbuffer.h"

#include <QCryptographicHash>
#include <QRegularExpression>
#include <QTest>

#include <array>
#include <cmath>
#include <cstring>

// The search draws from the process-wide generator, so this executable keeps the designs
// whose outcome depends on the generator's position apart from the other filter tests, and
// its first test sees the generator from its first draw.

namespace {

constexpr double twoPi = 6.283185307179586;

QStringList debugLines;

void CaptureDebug(QtMsgType type, const QMessageLogContext&, const QString& message)
{
    if (type == QtDebugMsg)
        debugLines << message;
}

struct SearchReport {
    int count = 0;
    double variation = 0;
    QString parameters;
};

SearchReport ParseReport(const QString& line)
{
    static const QRegularExpression form(
        QStringLiteral(R"(^Coefficient Iterations = (\d+) Variation = (\S+)   (f=\S+, q=\S+, g=\S+)$)"));
    const QRegularExpressionMatch m = form.match(line);
    if (!m.hasMatch())
        return {};
    return {m.captured(1).toInt(), m.captured(2).toDouble(), m.captured(3)};
}

// Draws taken from PeakSearchRandom() since `before` was copied from it (up to one full search).
int DrawsSince(PseudoRandomGenerator before)
{
    for (int n = 0; n <= 3 * 498; ++n) {
        PseudoRandomGenerator candidate = before;
        PseudoRandomGenerator now = PeakSearchRandom();
        bool same = true;
        for (int i = 0; i < 4 && same; ++i)
            same = candidate.Next() == now.Next();
        if (same)
            return n;
        before.Next();
    }
    return -1;
}

// The error the search reports, recomputed for the section's stored coefficients: RMS of the
// relative difference to the exact design at the seven probes, in single precision.
float ProbeError(const KXEQBand& band, float samplingRate)
{
    const std::array<float, 7> factors = {1.0f, 1.1f, 0.9090909f, 1.2f, 0.8333333f, 2.0f, 0.5f};
    const float f = band.GetFrequency();
    TBuffer probes(7, samplingRate, "probes");
    for (uint32 i = 0; i < 7; ++i)
        probes.data[i] = f * factors[i];
    TBuffer current(7, samplingRate, "current");
    band.CalculateMagnitude(&probes, &current);

    const BiquadMagnitude exact(DesignPeak(samplingRate, band.GetGain(), f, band.GetQ()));
    float sum = 0;
    for (uint32 i = 0; i < 7; ++i) {
        const float target = exact.At(SinSquaredHalfAngle(twoPi * double(probes.data[i]) / samplingRate));
        const float relative = (current.data[i] - target) / target;
        sum += relative * relative;
    }
    return std::sqrt(sum / 7.0f);
}

void AddBits(QCryptographicHash& hash, double x)
{
    char bits[sizeof x];
    std::memcpy(bits, &x, sizeof x);
    hash.addData(QByteArrayView(bits, sizeof bits));
}

} // namespace

class TestPeakSearch : public QObject {
    Q_OBJECT

private slots:
    void initTestCase();
    void init();
    void sixDbPeakFromTheFirstDraw();
    void generatorSequence();
    void drawsAndReport_data();
    void drawsAndReport();
    void withoutRecordedCandidateTheLastPassDesignsTheStoredParameters();
    void copyOfASearchedPeakSearchesAgain();
    void searchesKeepTheirCoefficientsAndDraws();
};

void TestPeakSearch::initTestCase()
{
    qInstallMessageHandler(CaptureDebug);
}

void TestPeakSearch::init()
{
    debugLines.clear();
}

// Must stay the first test: it relies on the generator not having been drawn from yet.
void TestPeakSearch::sixDbPeakFromTheFirstDraw()
{
    PseudoRandomGenerator before = PeakSearchRandom();
    QCOMPARE(DrawsSince(PseudoRandomGenerator()), 0);
    KXEQBand band(nullptr, "default", 0);
    band.SetAll(EQType::Peak, 1000, 5, 6);

    QCOMPARE(debugLines.size(), 1);
    const SearchReport report = ParseReport(debugLines.first());
    QCOMPARE(report.count, 500);
    QCOMPARE(report.parameters, QStringLiteral("f=1000, q=5, g=6"));
    QVERIFY2(std::fabs(report.variation - 0.0121) < 5e-5, qPrintable(debugLines.first()));
    QCOMPARE(DrawsSince(before), 3 * 498);
    // Pass 500 repeats the best candidate, so the section ends with the reported error.
    QVERIFY(std::fabs(ProbeError(band, 32000) - report.variation) < 1e-6);
    QCOMPARE(band.GetCoefficients().b0, 1.0);
}

void TestPeakSearch::generatorSequence()
{
    PseudoRandomGenerator generator;
    const uint32 expected[] = {41, 18467, 6334, 26500, 19169, 15724, 11478, 29358, 26962, 24464};
    for (const uint32 value : expected)
        QCOMPARE(generator.Next(), value);
}

void TestPeakSearch::drawsAndReport_data()
{
    QTest::addColumn<float>("q");
    QTest::addColumn<float>("gain");
    QTest::addColumn<bool>("runsAllPasses");
    QTest::addColumn<bool>("endsInPassOne");
    QTest::newRow("+1 dB meets the tolerance in pass 1") << 5.0f << 1.0f << false << true;
    QTest::newRow("-1 dB meets the tolerance in pass 1") << 5.0f << -1.0f << false << true;
    QTest::newRow("+6 dB runs all passes") << 5.0f << 6.0f << true << false;
    QTest::newRow("-4 dB ends on a random candidate") << 5.0f << -4.0f << false << false;
}

void TestPeakSearch::drawsAndReport()
{
    QFETCH(float, q);
    QFETCH(float, gain);
    QFETCH(bool, runsAllPasses);
    QFETCH(bool, endsInPassOne);
    KXEQBand band(nullptr, "default", 0);
    const PseudoRandomGenerator before = PeakSearchRandom();

    band.SetAll(EQType::Peak, 1000, q, gain);

    const int draws = DrawsSince(before);
    const float error = ProbeError(band, 32000);
    if (runsAllPasses) {
        QCOMPARE(draws, 3 * 498);
        QCOMPARE(debugLines.size(), 1);
        const SearchReport report = ParseReport(debugLines.first());
        QCOMPARE(report.count, 500);
        QVERIFY(report.variation > 0.0117);
        QVERIFY(std::fabs(error - report.variation) < 1e-6);
    } else {
        QVERIFY(debugLines.isEmpty());
        QVERIFY(error < 0.01f);
        QCOMPARE(draws == 0, endsInPassOne);
        QCOMPARE(draws % 3, 0);
        QVERIFY(draws < 3 * 498);
    }
}

// A strong, broad cut: scaling the numerator to b0 = 1 lifts every candidate's response far
// above the target, so no error gets below 1 and no candidate is recorded.
void TestPeakSearch::withoutRecordedCandidateTheLastPassDesignsTheStoredParameters()
{
    KXEQBand band(nullptr, "default", 0);
    band.SetAll(EQType::Peak, 1000, 0.5f, -40);

    QCOMPARE(debugLines.size(), 1);
    QCOMPARE(debugLines.first(),
             QStringLiteral("Coefficient Iterations = 500 Variation = 1   f=1000, q=0.5, g=-40"));
    const BiquadCoefficients stored = QuantizedQ20(Normalised(DesignPeak(32000, -40, 1000, 0.5f), true));
    const BiquadCoefficients& c = band.GetCoefficients();
    QCOMPARE(c.b1, stored.b1);
    QCOMPARE(c.b2, stored.b2);
    QCOMPARE(c.a1, stored.a1);
    QCOMPARE(c.a2, stored.a2);

    // Nothing finite to compare at all: still 500 passes, one line, and a block of zeros.
    debugLines.clear();
    band.SetSamplingRate(0);
    QCOMPARE(debugLines.size(), 1);
    QCOMPARE(ParseReport(debugLines.first()).variation, 1.0);
    QCOMPARE(Block(band).mid(3), QByteArray(12, '\0'));
}

void TestPeakSearch::copyOfASearchedPeakSearchesAgain()
{
    KXEQBand original(nullptr, "default", 0);
    original.SetAll(EQType::Peak, 1000, 5, 6);
    debugLines.clear();
    const PseudoRandomGenerator before = PeakSearchRandom();

    const KXEQBand copy(nullptr, original);

    QCOMPARE(DrawsSince(before), 3 * 498);
    QCOMPARE(debugLines.size(), 1);
    QCOMPARE(copy.GetGain(), 6.0f);
    QCOMPARE(copy.GetFrequency(), 1000.0f);
    QCOMPARE(copy.GetQ(), 5.0f);
}

// Stored libraries are designed afresh at every start, so every search must keep choosing the
// same coefficients from the same draws. A sweep over the subwoofer band and beyond, from the
// generator's first draw, pinned by the exact bits of every coefficient, every report line and
// where the generator ends up.
void TestPeakSearch::searchesKeepTheirCoefficientsAndDraws()
{
    PeakSearchRandom() = PseudoRandomGenerator();
    QCryptographicHash hash(QCryptographicHash::Sha256);
    KXEQBand band(nullptr, "default", 0);
    for (const float samplingRate : {32000.0f, 48000.0f}) {
        band.SetSamplingRate(samplingRate);
        for (const float frequency : {20.0f, 27.5f, 45.0f, 90.0f, 1000.0f}) {
            for (const float q : {0.7f, 3.0f, 9.0f, 15.0f}) {
                for (const float gain : {-12.0f, -4.5f, -0.25f, 1.75f, 6.0f, 12.0f}) {
                    band.SetAll(EQType::Peak, frequency, q, gain);
                    const BiquadCoefficients& c = band.GetCoefficients();
                    for (const double x : {c.b0, c.b1, c.b2, c.a0, c.a1, c.a2})
                        AddBits(hash, x);
                }
            }
        }
    }
    hash.addData(debugLines.join(QLatin1Char('\n')).toUtf8());
    QCOMPARE(PeakSearchRandom().Next(), 18254u);
    QCOMPARE(debugLines.size(), 112);
    QCOMPARE(hash.result().toHex(), QByteArray("ad99e5b7d7a4ddae0aab83bd6616a44b022b65d5199d7375bd23077f26dc5f64"));
}

QTEST_GUILESS_MAIN(TestPeakSearch)
#include "tst_peaksearch.moc"
