/*
 * Builds a preset's four curves, sets them to a default subwoofer setup at 32000 Hz, packs them
 * into one shared device image and reads and writes the preset element of the preset file. The
 * first constructor creates the curves and then applies the defaults, while a copy takes the
 * source's curves and sets only the rate. Packing hands each curve the next free place in the
 * process-wide buffer.
 */
#include "wbelgroupsetting.h"

#include "eqband.h"
#include "hardwareimage.h"
#include "wbelsetting.h"

#include <iterator>
#include <memory>

namespace {

// One pack buffer for the whole process, made zero-filled with the first preset and kept
// until the process ends. Packing writes only the image at its start, so the bytes behind
// the image that the upload also sends stay zero.
std::unique_ptr<char[]> gPackBuffer;

constexpr float DefaultSamplingRate = 32000.0f;

struct SectionDefaults {
    uint32 type;
    tfloat frequency;
    tfloat q;
    tfloat gain;
};

// Five EQ sections spread over the subwoofer band, then the 4th-order crossover at 120 Hz.
constexpr SectionDefaults DefaultSections[] = {
    {EQType::Peak, 20.0f, 9.0f, 0.0f},
    {EQType::Peak, 30.0f, 9.0f, 0.0f},
    {EQType::Peak, 40.0f, 9.0f, 0.0f},
    {EQType::Peak, 60.0f, 9.0f, 0.0f},
    {EQType::Peak, 90.0f, 9.0f, 0.0f},
    {EQType::LowPass, 120.0f, 0.707f, 0.0f},
    {EQType::LowPass, 120.0f, 0.707f, 0.0f},
};
// ResetDefaults reads row i for section i, so the table must hold exactly one row per section.
static_assert(std::size(DefaultSections) == KXWBELSetting::SectionCount);

const QString PresetTag = QStringLiteral("preset");
const QString NameAttribute = QStringLiteral("name");

} // namespace

KXWBELGroupSetting::KXWBELGroupSetting(QObject* parent, const char* name, int version)
    : KXObject(parent, name, version)
{
    // Curves are parented to the preset and get numbers 1 to 4 and names "1" to "4". They must
    // exist before ResetDefaults touches them.
    for (int i = 0; i < CurveCount; ++i)
        curves[i] = new KXWBELSetting(this, i + 1, QByteArray::number(i + 1).constData(), version);
    ResetDefaults();
    if (!gPackBuffer)
        gPackBuffer = std::make_unique<char[]>(HardwareImage::PackBufferSize);
}

KXWBELGroupSetting::KXWBELGroupSetting(QObject* parent, const KXWBELGroupSetting& other)
    : KXObject(parent, other)
{
    for (int i = 0; i < CurveCount; ++i)
        curves[i] = new KXWBELSetting(this, *other.curves[i]);
    // Copied curves keep a zero grid and response until their rate is set, so the copy sets it.
    SetSamplingRate(DefaultSamplingRate);
}

void KXWBELGroupSetting::SetSamplingRate(tfloat samplingRate)
{
    for (KXWBELSetting* curve : curves)
        curve->SetSamplingRate(samplingRate);
    emit SamplingRateSet(samplingRate);
}

void KXWBELGroupSetting::ResetDefaults()
{
    SetSamplingRate(DefaultSamplingRate);
    for (KXWBELSetting* curve : curves) {
        for (int i = 0; i < KXWBELSetting::SectionCount; ++i) {
            const SectionDefaults& d = DefaultSections[i];
            curve->GetBand(i)->SetAll(d.type, d.frequency, d.q, d.gain);
        }
        curve->SetName(QStringLiteral("Default"));
    }
}

char* KXWBELGroupSetting::PackPresetForYBEL()
{
    char* out = gPackBuffer.get();
    // Each curve writes its block at out and reports its length. At 225 bytes each, curves 1 to 4
    // start at offsets 0, 225, 450 and 675 and end at 900.
    for (KXWBELSetting* curve : curves) {
        int length = 0;
        curve->Pack(out, &length);
        out += length;
    }
    return gPackBuffer.get();
}

QDomElement KXWBELGroupSetting::ToXML(QDomDocument& doc)
{
    QDomElement e = doc.createElement(PresetTag);
    e.setAttribute(NameAttribute, name);
    for (KXWBELSetting* curve : curves)
        e.appendChild(curve->ToXML(doc));
    return e;
}

void KXWBELGroupSetting::FromXML(const QDomElement& e)
{
    if (e.tagName() != PresetTag)
        return;
    // A preset without a name attribute is named "default" in lower case.
    SetName(e.hasAttribute(NameAttribute) ? e.attribute(NameAttribute) : QStringLiteral("default"));

    int nextCurve = 0;
    for (QDomElement child = e.firstChildElement(); !child.isNull() && nextCurve < CurveCount;
         child = child.nextSiblingElement())
        curves[nextCurve++]->FromXML(child);
}
