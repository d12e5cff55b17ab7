/*
 * Tests a preset of four curves: how it is built and copied, how a sampling rate reaches the
 * curves and their sections, and the hardware image it packs. Curves are found as direct QObject
 * children and read back through getters and their XML. The packed image is compared byte by byte
 * with fixed blocks. Each curve's block is 225 bytes: a 15-byte prefix with the input gain at
 * offsets 6–8 and the output gain at 9–11 and 12–14, then seven 15-byte sections from 15, then a
 * repeat of those 105 section bytes from 120.
 */
#include "wbelgroupsetting.h"

#include "eqband.h"
#include "hardwareimage.h"
#include "tbuffer.h"
#include "wbelsetting.h"

#include <QSignalSpy>
#include <QTest>

#include <cmath>
#include <limits>
#include <memory>

namespace {

// Only direct children are returned, so the sections and anything else nested under a curve are
// left out. The tests index the list as curve 1..4 and check this through number.
QList<KXWBELSetting*> CurvesOf(const KXWBELGroupSetting& preset)
{
    return preset.findChildren<KXWBELSetting*>(QString(), Qt::FindDirectChildrenOnly);
}

QByteArray Image(KXWBELGroupSetting& preset)
{
    // Copies the image out of the packing buffer, because every preset packs into the same buffer
    // and the next pack overwrites it (see packingSharesOneBuffer).
    return QByteArray(preset.PackPresetForYBEL(), HardwareImage::PresetImageSize);
}

QByteArray CurveBlock(KXWBELSetting& curve)
{
    // Prefilled with 0x55 so that any byte Pack leaves unwritten shows up as a mismatch instead of
    // passing as a zero.
    QByteArray block(HardwareImage::CurveBlockSize, '\x55');
    int length = 0;
    curve.Pack(block.data(), &length);
    // If Pack reports any length other than one whole block, the empty result makes the size check
    // in gainFields fail.
    if (length != HardwareImage::CurveBlockSize)
        return QByteArray();
    return block;
}

QDomElement FilterElement(KXEQBand* band)
{
    QDomDocument doc;
    return band->ToXML(doc);
}

float GridStart(KXWBELSetting* curve)
{
    // Keeps -1 if the signal never fires. The connection is removed before returning because the
    // lambda holds a reference to this local. Disconnecting with a null slot drops every
    // connection from that signal to the curve as receiver.
    float start = -1.0f;
    QObject::connect(curve, &KXWBELSetting::FilterMagnitudeResponseUpdated, curve,
                     [&start](TBuffer*, TBuffer* grid) { start = grid->data[0]; });
    curve->UpdateFilterResponse();
    QObject::disconnect(curve, &KXWBELSetting::FilterMagnitudeResponseUpdated, curve, nullptr);
    return start;
}

// One section's type, centre frequency and Q, as the strings its filter element carries. The table
// is indexed by section number, one row per section.
struct SectionRow {
    const char* type;
    const char* fc;
    const char* q;
};

// The default curve as its "filter" elements write it.
const SectionRow DefaultSections[] = {
    {"5", "20", "9"}, {"5", "30", "9"}, {"5", "40", "9"}, {"5", "60", "9"},
    {"5", "90", "9"}, {"1", "120", "0.707"}, {"1", "120", "0.707"},
};

} // namespace

// Each slot builds its own presets, so no state carries from one test to the next.
class TestWBELGroupSetting : public QObject {
    Q_OBJECT

private slots:
    void newPresetHasTheDefaultCurves();
    void copyKeepsCurvesButRunsAt32000();
    void samplingRateReachesEverySectionAndLeavesTheGrid();
    void newPresetImage();
    void packingSharesOneBuffer();
    void gainFields_data();
    void gainFields();
    void inputGainOfCurve3TouchesOnlyItsField();
    void namesDoNotReachTheImage();
};

void TestWBELGroupSetting::newPresetHasTheDefaultCurves()
{
    // The third argument reaches every curve and section as their version attribute, checked below
    // as "4".
    KXWBELGroupSetting preset(nullptr, "New Preset", 4);
    QCOMPARE(preset.metaObject()->className(), "KXWBELGroupSetting");
    QCOMPARE(preset.GetName(), QStringLiteral("New Preset"));

    const QList<KXWBELSetting*> curves = CurvesOf(preset);
    QCOMPARE(curves.size(), 4);
    QDomDocument doc;
    for (int c = 0; c < 4; ++c) {
        KXWBELSetting* curve = curves[c];
        QCOMPARE(curve->number, c + 1);
        QCOMPARE(curve->GetName(), QStringLiteral("Default"));
        QCOMPARE(curve->GetGroupSetting(), &preset);
        QCOMPARE(curve->KXObject::ToXML(doc).attribute("version"), QStringLiteral("4"));
        QCOMPARE(curve->GetInputGain(), 0.0f);
        QCOMPARE(curve->ToXML(doc).firstChildElement("output").attribute("gain"), QStringLiteral("0"));
        // Slope 1 is what a curve reports when sections 5 and 6 are both low-pass, matching the
        // two type "1" rows of the default table.
        QCOMPARE(curve->GetLowpassSlope(), 1);
        // A grid starting at 10 Hz shows the preset has already given its curves a sampling rate.
        // A standalone curve's grid stays all zeros until then.
        QCOMPARE(GridStart(curve), 10.0f);
        for (int i = 0; i < KXWBELSetting::SectionCount; ++i) {
            KXEQBand* band = curve->GetBand(i);
            const QDomElement e = FilterElement(band);
            QCOMPARE(e.attribute("name"), QString::number(i));
            // A new preset runs every section at 32000 Hz.
            QCOMPARE(e.attribute("fs"), QStringLiteral("32000"));
            QCOMPARE(e.attribute("type"), QLatin1String(DefaultSections[i].type));
            QCOMPARE(e.attribute("fc"), QLatin1String(DefaultSections[i].fc));
            QCOMPARE(e.attribute("q"), QLatin1String(DefaultSections[i].q));
            QCOMPARE(band->GetGain(), 0.0f);
            QCOMPARE(band->KXObject::ToXML(doc).attribute("version"), QStringLiteral("4"));
        }
    }
    // The XML writes "0.707", but the stored Q must equal the float literal exactly.
    QCOMPARE(curves[0]->GetBand(5)->GetQ(), 0.707f);
}

void TestWBELGroupSetting::copyKeepsCurvesButRunsAt32000()
{
    KXWBELGroupSetting source(nullptr, "Club", 0);
    KXWBELSetting* sourceCurve3 = CurvesOf(source)[2];
    sourceCurve3->SetName("Night");
    sourceCurve3->SetInputGain(-4);
    sourceCurve3->SetOutputGain(3);
    sourceCurve3->GetBand(2)->SetAll(EQType::Peak, 45, 3, 2);
    sourceCurve3->SetLowpassSlope(0);
    // The source runs at 44100 so that a copied rate would be told apart from the 32000 the copy
    // must run at.
    source.SetSamplingRate(44100);

    QObject newParent;
    // The copy takes the source's name and curves but the parent given here.
    KXWBELGroupSetting copy(&newParent, source);

    QCOMPARE(copy.GetName(), QStringLiteral("Club"));
    QCOMPARE(copy.parent(), &newParent);
    const QList<KXWBELSetting*> curves = CurvesOf(copy);
    QCOMPARE(curves.size(), 4);
    for (int c = 0; c < 4; ++c) {
        QCOMPARE(curves[c]->number, c + 1);
        // The copy's curves are new objects, not the source's.
        QVERIFY(curves[c] != CurvesOf(source)[c]);
        // The copy's grid is filled like a new preset's, even though it did not take the source's
        // rate.
        QCOMPARE(GridStart(curves[c]), 10.0f);
        for (int i = 0; i < KXWBELSetting::SectionCount; ++i)
            QCOMPARE(FilterElement(curves[c]->GetBand(i)).attribute("fs"), QStringLiteral("32000"));
    }
    KXWBELSetting* curve3 = curves[2];
    QCOMPARE(curve3->GetName(), QStringLiteral("Night"));
    QCOMPARE(curve3->GetInputGain(), -4.0f);
    QDomDocument doc;
    QCOMPARE(curve3->ToXML(doc).firstChildElement("output").attribute("gain"), QStringLiteral("3"));
    QCOMPARE(curve3->GetLowpassSlope(), 0);
    QCOMPARE(curve3->GetBand(2)->GetFrequency(), 45.0f);
    QCOMPARE(curve3->GetBand(2)->GetGain(), 2.0f);

    // Editing the copy must leave the source's section unchanged, and the source keeps its own
    // 44100 Hz.
    curve3->GetBand(2)->SetGain(-5);
    QCOMPARE(sourceCurve3->GetBand(2)->GetGain(), 2.0f);
    QCOMPARE(FilterElement(sourceCurve3->GetBand(2)).attribute("fs"), QStringLiteral("44100"));
}

void TestWBELGroupSetting::samplingRateReachesEverySectionAndLeavesTheGrid()
{
    KXWBELGroupSetting preset(nullptr, "P", 0);
    QStringList events;
    for (KXWBELSetting* curve : CurvesOf(preset))
        connect(curve, &KXWBELSetting::SamplingRateSet, this,
                [&events, curve](tfloat) { events << QString::number(curve->number); });
    connect(&preset, &KXWBELGroupSetting::SamplingRateSet, this,
            [&events](tfloat rate) { events << QStringLiteral("preset %1").arg(rate); });

    preset.SetSamplingRate(44100);

    // Every curve announces the new rate, in number order, before the preset announces its own.
    QCOMPARE(events, QStringList({"1", "2", "3", "4", "preset 44100"}));
    for (KXWBELSetting* curve : CurvesOf(preset)) {
        // The grid does not follow the rate: it still starts at 10 Hz.
        QCOMPARE(GridStart(curve), 10.0f);
        for (int i = 0; i < KXWBELSetting::SectionCount; ++i)
            QCOMPARE(FilterElement(curve->GetBand(i)).attribute("fs"), QStringLiteral("44100"));
    }
}

void TestWBELGroupSetting::newPresetImage()
{
    KXWBELGroupSetting preset(nullptr, "New Preset", 0);
    const char* buffer = preset.PackPresetForYBEL();
    // The expected prefix of a new curve and of a section that passes the signal unchanged,
    // compared as hex.
    const QByteArray prefix = QByteArray::fromHex("000000000000100000010000010000");
    const QByteArray flatSection = QByteArray::fromHex("100000000000000000000000000000");
    for (int c = 0; c < 4; ++c) {
        const QByteArray block(buffer + c * HardwareImage::CurveBlockSize, HardwareImage::CurveBlockSize);
        QCOMPARE(block.left(15).toHex(), prefix.toHex());
        // Bytes 120..224 repeat the seven sections stored at 15..119.
        QCOMPARE(block.mid(120, 105).toHex(), block.mid(15, 105).toHex());
        // The five 0 dB peaks are flat.
        for (int i = 0; i < 5; ++i)
            QCOMPARE(block.mid(15 + 15 * i, 15).toHex(), flatSection.toHex());
        // Section 5, the first of the two default low-pass sections, must not pack as flat.
        QVERIFY(block.mid(15 + 15 * 5, 15) != flatSection);
    }
    // What the upload sends behind the image is zero.
    QCOMPARE(QByteArray(buffer + HardwareImage::PresetImageSize, 1024 - HardwareImage::PresetImageSize),
             QByteArray(1024 - HardwareImage::PresetImageSize, '\0'));
}

void TestWBELGroupSetting::packingSharesOneBuffer()
{
    KXWBELGroupSetting first(nullptr, "A", 0);
    KXWBELGroupSetting second(nullptr, "B", 0);
    CurvesOf(second)[0]->SetInputGain(-6);

    // The first image is copied out before the second pack overwrites it.
    char* firstBuffer = first.PackPresetForYBEL();
    const QByteArray firstImage(firstBuffer, HardwareImage::PresetImageSize);
    char* secondBuffer = second.PackPresetForYBEL();

    // Both presets hand back the same address.
    QCOMPARE(secondBuffer, firstBuffer);
    // The first preset's bytes 6..8 now hold the second preset's curve 1 input gain of -6 dB, the
    // same field gainFields expects for that gain. A caller must therefore copy one image before
    // packing another.
    QCOMPARE(QByteArray(firstBuffer + 6, 3).toHex(), QByteArray("0804dc"));
    QVERIFY(QByteArray(firstBuffer, HardwareImage::PresetImageSize) != firstImage);
}

void TestWBELGroupSetting::gainFields_data()
{
    // Each row sets one gain on curve 1 and gives the 3-byte field expected for it, written as
    // hex.
    QTest::addColumn<bool>("input");
    QTest::addColumn<float>("dB");
    QTest::addColumn<QByteArray>("field");

    // Infinities, NaN and values past either end test clamping. Gains too large saturate to
    // 7fffff, while -inf, NaN and gains below the smallest step give 000000.
    const float inf = std::numeric_limits<float>::infinity();
    QTest::newRow("input 0 dB") << true << 0.0f << QByteArray("100000");
    QTest::newRow("input -6 dB") << true << -6.0f << QByteArray("0804dc");
    QTest::newRow("input 18 dB, largest whole dB") << true << 18.0f << QByteArray("7f17af");
    QTest::newRow("input 18.1 dB saturates") << true << 18.1f << QByteArray("7fffff");
    QTest::newRow("input 30 dB saturates") << true << 30.0f << QByteArray("7fffff");
    QTest::newRow("input +inf saturates") << true << inf << QByteArray("7fffff");
    QTest::newRow("input -120 dB, smallest step") << true << -120.0f << QByteArray("000001");
    QTest::newRow("input below resolution") << true << -121.0f << QByteArray("000000");
    QTest::newRow("input -inf") << true << -inf << QByteArray("000000");
    QTest::newRow("input NaN") << true << std::numeric_limits<float>::quiet_NaN() << QByteArray("000000");
    // Input and output fields use different scales: 0 dB packs differently, and the output stays
    // unsaturated up to 42 dB where the input saturates above 18.
    QTest::newRow("output 0 dB") << false << 0.0f << QByteArray("010000");
    QTest::newRow("output +6 dB") << false << 6.0f << QByteArray("01fec9");
    QTest::newRow("output 42 dB") << false << 42.0f << QByteArray("7de47d");
    QTest::newRow("output 43 dB saturates") << false << 43.0f << QByteArray("7fffff");
    QTest::newRow("output below resolution") << false << -97.0f << QByteArray("000000");
}

void TestWBELGroupSetting::gainFields()
{
    QFETCH(bool, input);
    QFETCH(float, dB);
    QFETCH(QByteArray, field);

    KXWBELGroupSetting preset(nullptr, "P", 0);
    KXWBELSetting* curve = CurvesOf(preset)[0];
    if (input)
        curve->SetInputGain(dB);
    else
        curve->SetOutputGain(dB);

    // Packs curve 1 on its own, outside the preset image.
    const QByteArray block = CurveBlock(*curve);
    QCOMPARE(block.size(), HardwareImage::CurveBlockSize);
    if (input) {
        QCOMPARE(block.mid(6, 3).toHex(), field);
    } else {
        // The output gain is written twice, and both copies must hold the same bytes.
        QCOMPARE(block.mid(9, 3).toHex(), field);
        QCOMPARE(block.mid(12, 3).toHex(), field);
    }
}

void TestWBELGroupSetting::inputGainOfCurve3TouchesOnlyItsField()
{
    KXWBELGroupSetting preset(nullptr, "P", 0);
    const QByteArray before = Image(preset);
    // Curve 3 sits at list index 2.
    CurvesOf(preset)[2]->SetInputGain(-3);
    const QByteArray after = Image(preset);

    QList<int> changed;
    for (int i = 0; i < HardwareImage::PresetImageSize; ++i)
        if (before[i] != after[i])
            changed << i;
    // 456..458 is 2 × 225 + 6..8: curve 3's block starts after two 225-byte blocks, and its input
    // gain sits at offsets 6..8 within it. No other byte of the image may change.
    QCOMPARE(changed, QList<int>({456, 457, 458}));
}

void TestWBELGroupSetting::namesDoNotReachTheImage()
{
    KXWBELGroupSetting first(nullptr, "First", 0);
    KXWBELGroupSetting second(nullptr, "Second", 0);
    CurvesOf(second)[1]->SetName("Renamed");
    // Different preset names and a renamed curve still give byte-identical images.
    QCOMPARE(Image(second), Image(first));
}

// Runs the slots without creating a GUI application.
QTEST_GUILESS_MAIN(TestWBELGroupSetting)
#include "tst_wbelgroupsetting.moc"
