#include "wbelsetting.h"

#include "eqband.h"
#include "hardwareimage.h"
#include "numbertext.h"
#include "tbuffer.h"
#include "wbelgroupsetting.h"

#include <QMetaMethod>

#include <algorithm>
#include <cmath>
#include <cstring>

namespace {

// A fresh curve's buffers run at this rate until its preset sets the sections' rate.
constexpr float InitialBufferRate = 44100.0f;

// 10^(1 + (log10 300 - 1) j / 512): from 10 Hz up to just below 300 Hz, the same for every
// sampling rate, so it is computed once for all curves.
const float* FrequencyGrid()
{
    static const std::array<float, KXWBELSetting::GridSize> grid = [] {
        std::array<float, KXWBELSetting::GridSize> values{};
        const double low = std::log10(10.0);
        const double high = std::log10(300.0);
        const int n = KXWBELSetting::GridSize;
        for (int j = 0; j < n; ++j)
            values[j] = static_cast<float>(std::pow(10.0, low + (high - low) * j / n));
        return values;
    }();
    return grid.data();
}

// The response applies its gains in single precision: exponent and power each rounded to
// float, as the plotted values always were.
float DecibelsToFactor(float dB)
{
    const float exponent = dB * 0.05f;
    return static_cast<float>(std::pow(10.0, double(exponent)));
}

std::unique_ptr<TBuffer> NewGridBuffer(const char* name)
{
    return std::unique_ptr<TBuffer>(NewTBuffer(KXWBELSetting::GridSize, InitialBufferRate, name));
}

const QString CurveTag = QStringLiteral("curve");
const QString FilterTag = QStringLiteral("filter");
const QString InputTag = QStringLiteral("input");
const QString OutputTag = QStringLiteral("output");
const QString NameAttribute = QStringLiteral("name");
const QString GainAttribute = QStringLiteral("gain");
const QString PortAttribute = QStringLiteral("port");

QDomElement GainElement(QDomDocument& doc, const QString& tag, float dB)
{
    QDomElement e = doc.createElement(tag);
    e.setAttribute(GainAttribute, FormatNumber(dB));
    e.setAttribute(PortAttribute, QStringLiteral("analog"));
    return e;
}

// A gain whose text is not wholly a number leaves the stored one as it was.
void ReadGain(const QDomElement& e, tfloat& dB)
{
    float value = 0.0f;
    if (ParseNumber(e.attribute(GainAttribute), &value))
        dB = value;
}

} // namespace

KXWBELSetting::KXWBELSetting(QObject* parent, int number, const char* name, int version)
    : KXObject(parent, name, version),
      number(number),
      magnitudeResponse(NewGridBuffer("MagnitudeResponse")),
      frequencies(NewGridBuffer("Frequenices")),
      temp(NewGridBuffer("Temp"))
{
    for (int i = 0; i < SectionCount; ++i)
        bands[i] = std::make_unique<KXEQBand>(nullptr, QByteArray::number(i).constData(), version);
    WireSections();
}

KXWBELSetting::KXWBELSetting(QObject* parent, const KXWBELSetting& other)
    : KXObject(parent, other),
      number(other.number),
      inputGain(other.inputGain),
      outputGain(other.outputGain),
      magnitudeResponse(NewGridBuffer("MagnitudeResponse")),
      frequencies(NewGridBuffer("Frequenices")),
      temp(NewGridBuffer("Temp"))
{
    for (int i = 0; i < SectionCount; ++i)
        bands[i] = std::make_unique<KXEQBand>(nullptr, *other.bands[i]);
    WireSections();
}

KXWBELSetting::~KXWBELSetting()
{
    for (auto& band : bands)
        band.reset();
}

void KXWBELSetting::WireSections()
{
    for (auto& band : bands)
        connect(band.get(), &KXEQBand::EQChanged, this, &KXWBELSetting::UpdateFilterResponse);
}

KXEQBand* KXWBELSetting::GetBand(int index) const
{
    if (index < 0 || index >= SectionCount)
        return nullptr;
    return bands[index].get();
}

tfloat KXWBELSetting::GetInputGain() const
{
    return inputGain;
}

KXWBELGroupSetting* KXWBELSetting::GetGroupSetting() const
{
    return qobject_cast<KXWBELGroupSetting*>(parent());
}

int KXWBELSetting::GetLowpassSlope() const
{
    const uint32 first = bands[5]->GetType();
    const uint32 second = bands[6]->GetType();
    if (first == EQType::Flat && second == EQType::LowPass)
        return 0;
    if (first == EQType::LowPass && second == EQType::LowPass)
        return 1;
    return -1;
}

void KXWBELSetting::SetSamplingRate(tfloat samplingRate)
{
    for (auto& band : bands)
        band->SetSamplingRate(samplingRate);
    std::copy_n(FrequencyGrid(), GridSize, frequencies->data);
    magnitudeResponse->SetSamplingRate(samplingRate);
    frequencies->SetSamplingRate(samplingRate);
    temp->SetSamplingRate(samplingRate);
    emit SamplingRateSet(samplingRate);
}

void KXWBELSetting::ResetDefaults() {}

void KXWBELSetting::UpdateFilterResponse()
{
    // The buffers reach no one but the receivers of this signal. Without one (a preset being
    // built, copied or read) the response would be computed for nobody, up to fourteen
    // times per curve; the next update with a receiver computes it in full.
    static const QMetaMethod updated = QMetaMethod::fromSignal(&KXWBELSetting::FilterMagnitudeResponseUpdated);
    if (!isSignalConnected(updated))
        return;

    // Section 0 writes straight into the response rather than through temp: the same values
    // without a copy.
    bands[0]->CalculateMagnitude(frequencies.get(), magnitudeResponse.get());
    for (int i = 1; i < SectionCount; ++i) {
        bands[i]->CalculateMagnitude(frequencies.get(), temp.get());
        magnitudeResponse->Multiply(temp.get());
    }
    magnitudeResponse->Multiply(DecibelsToFactor(inputGain));
    magnitudeResponse->Multiply(DecibelsToFactor(outputGain));
    emit FilterMagnitudeResponseUpdated(magnitudeResponse.get(), frequencies.get());
}

void KXWBELSetting::SetLowpassSlope(int option)
{
    switch (option) {
    case 0:
        bands[5]->SetType(EQType::Flat);
        bands[6]->SetType(EQType::LowPass);
        break;
    case 1:
        bands[5]->SetType(EQType::LowPass);
        bands[6]->SetType(EQType::LowPass);
        break;
    default:
        break;
    }
}

void KXWBELSetting::SetInputGain(tfloat dB)
{
    inputGain = dB;
    emit InputGainSet(dB);
    UpdateFilterResponse();
}

void KXWBELSetting::SetOutputGain(tfloat dB)
{
    outputGain = dB;
    emit OutputGainSet(dB);
    UpdateFilterResponse();
}

QDomElement KXWBELSetting::ToXML(QDomDocument& doc)
{
    QDomElement e = doc.createElement(CurveTag);
    e.setAttribute(NameAttribute, name);
    for (auto& band : bands)
        e.appendChild(band->ToXML(doc));
    e.appendChild(GainElement(doc, InputTag, inputGain));
    e.appendChild(GainElement(doc, OutputTag, outputGain));
    return e;
}

void KXWBELSetting::FromXML(const QDomElement& e)
{
    if (e.tagName() != CurveTag)
        return;
    SetName(e.hasAttribute(NameAttribute) ? e.attribute(NameAttribute) : QStringLiteral("default"));

    // A curve has seven sections: "filter" elements beyond the seventh are ignored.
    int nextSection = 0;
    for (QDomNode node = e.firstChild(); !node.isNull(); node = node.nextSibling()) {
        const QDomElement child = node.toElement();
        if (child.isNull())
            continue;
        const QString tag = child.tagName();
        if (tag == FilterTag) {
            if (nextSection < SectionCount)
                bands[nextSection++]->FromXML(child);
        } else if (tag == InputTag) {
            ReadGain(child, inputGain);
        } else if (tag == OutputTag) {
            ReadGain(child, outputGain);
        }
    }
}

void KXWBELSetting::Pack(char* out, int* length) const
{
    using namespace HardwareImage;
    auto* block = reinterpret_cast<unsigned char*>(out);
    std::fill_n(block, InputGainOffset, 0);
    WriteInt24(block + InputGainOffset, GainField(inputGain, InputGainFractionalBits));
    const std::int32_t outputField = GainField(outputGain, OutputGainFractionalBits);
    WriteInt24(block + OutputGainOffset, outputField);
    WriteInt24(block + OutputGainCopyOffset, outputField);
    for (int i = 0; i < SectionCount; ++i)
        bands[i]->PackCoefficients(block + SectionBlocksOffset + SectionBlockSize * i);
    // The device expects the seven coefficient blocks twice.
    std::memcpy(block + SectionBlocksCopyOffset, block + SectionBlocksOffset, SectionCount * SectionBlockSize);
    *length = CurveBlockSize;
}
