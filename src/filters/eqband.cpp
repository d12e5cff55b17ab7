/*
 * Keeps one filter section's parameters and the coefficients designed from them. Each setter
 * stores its value, redesigns through CalculateCoefficients and then emits its own signal and
 * EQChanged(). Low- and high-pass sections are designed, normalised and rounded to 20 fractional
 * bits, while a peak with nonzero gain goes through the FitPeak search. The stored coefficients
 * feed both the drawn response (CalculateMagnitude) and the device block (PackCoefficients). ToXML
 * and FromXML carry the parameters, not the coefficients, so reading a section always designs it
 * afresh.
 */
#include "eqband.h"

#include "biquaddesign.h"
#include "biquadmagnitude.h"
#include "numbertext.h"
#include "peakfit.h"
#include "tbuffer.h"
#include "vectorstate.h"

namespace {

// A number attribute narrowed to float; missing, not wholly a number or not finite as a float
// gives 0, as the gains of the curve follow the same rule.
float ReadNumber(const QDomElement& e, const QString& attribute)
{
    float value = 0.0f;
    ParseNumber(e.attribute(attribute), &value);
    return value;
}

// An unsigned decimal that fits 32 bits, else 0.
uint32 ReadTypeCode(const QDomElement& e)
{
    bool ok = false;
    const uint value = e.attribute(QStringLiteral("type")).toUInt(&ok, 10);
    // toUInt reports failure past the range of uint, so with uint as wide as uint32 nothing is
    // truncated. For example "4294967296" sets ok to false and reads as 0, the flat code.
    static_assert(sizeof(uint) == sizeof(uint32), "toUInt must check the 32-bit range");
    return ok ? uint32(value) : 0;
}

} // namespace

KXEQBand::KXEQBand(QObject* parent, const char* name, int version) : KXObject(parent, name, version)
{
    // SetSamplingRate designs once from the member defaults (a 0 dB peak, so flat), and SetAll
    // then designs again.
    SetSamplingRate(32000.0f);
    SetAll(EQType::Peak, 1000.0f, 5.0f, 0.0f);
}

KXEQBand::KXEQBand(QObject* parent, const KXEQBand& other) : KXObject(parent, other)
{
    // The rate is set first so that the design in SetAll already uses the copied rate.
    SetSamplingRate(other.samplingRate);
    SetAll(other.eqType, other.frequency, other.q, other.gain);
}

uint32 KXEQBand::GetType() const
{
    return eqType;
}

tfloat KXEQBand::GetFrequency() const
{
    return frequency;
}

tfloat KXEQBand::GetQ() const
{
    return q;
}

tfloat KXEQBand::GetGain() const
{
    return gain;
}

const BiquadCoefficients& KXEQBand::GetCoefficients() const
{
    return coefficients;
}

void KXEQBand::SetSamplingRate(tfloat samplingRate)
{
    this->samplingRate = samplingRate;
    CalculateCoefficients();
    emit SamplingRateSet(samplingRate);
    emit EQChanged();
}

void KXEQBand::SetType(uint32 eqType)
{
    this->eqType = eqType;
    CalculateCoefficients();
    emit TypeSet(eqType);
    emit EQChanged();
}

void KXEQBand::SetFrequency(tfloat frequency)
{
    this->frequency = frequency;
    CalculateCoefficients();
    emit FrequencySet(frequency);
    emit EQChanged();
}

void KXEQBand::SetQ(tfloat q)
{
    this->q = q;
    CalculateCoefficients();
    emit QSet(q);
    emit EQChanged();
}

void KXEQBand::SetGain(tfloat gain)
{
    this->gain = gain;
    CalculateCoefficients();
    emit GainSet(gain);
    emit EQChanged();
}

void KXEQBand::SetAll(uint32 eqType, tfloat f, tfloat q, tfloat g)
{
    this->eqType = eqType;
    frequency = f;
    this->q = q;
    gain = g;
    CalculateCoefficients();
    emit TypeSet(this->eqType);
    emit FrequencySet(frequency);
    emit QSet(this->q);
    emit GainSet(gain);
    emit EQChanged();
}

void KXEQBand::CalculateCoefficients()
{
    switch (eqType) {
    case EQType::LowPass:
        // Only a0 is scaled to 1 here, unlike the peak, whose b0 is also 1.
        coefficients = QuantizedQ20(Normalised(DesignLowPass(samplingRate, frequency, q), false));
        return;
    case EQType::HighPass:
        coefficients = QuantizedQ20(Normalised(DesignHighPass(samplingRate, frequency, q), false));
        return;
    case EQType::Peak:
        // A 0 dB peak is flat and skips the search, so it draws nothing from the shared generator.
        // Any other gain advances that generator, so the result depends on the designs made before
        // it.
        coefficients = gain == 0.0f ? BiquadCoefficients{} : FitPeak(samplingRate, gain, frequency, q);
        return;
    default:
        // Flat, the unused codes, and a type that FromXML could not read (which comes in as 0) all
        // land here.
        coefficients = BiquadCoefficients{};
        return;
    }
}

void KXEQBand::CalculateMagnitude(TBuffer* frequencies, TBuffer* magnitudes) const
{
    // A curve's response is computed right after the reader or the widgets have run Qt code.
    ClearUpperVectorState();
    // The curves evaluate every section on the same grid, so the grid's sines are computed
    // once per thread and reused while it stays the same.
    thread_local SinSquaredHalfAngleTable table;
    const uint32 n = frequencies->length;
    // The table keeps the grid's values, so the same frequencies at the same rate cost no new
    // sines.
    const double* phi = table.For(frequencies->data, n, samplingRate);
    BiquadMagnitude(coefficients).AtEach(phi, n, magnitudes->data);
}

void KXEQBand::PackCoefficients(unsigned char* out) const
{
    // Each coefficient takes three bytes, at offsets 0, 3, 6, 9 and 12. a0 is not packed, since it
    // is always 1 after normalisation.
    PackQ20(coefficients.b0, out);
    PackQ20(coefficients.b1, out + 3);
    PackQ20(coefficients.b2, out + 6);
    PackQ20(coefficients.a1, out + 9);
    PackQ20(coefficients.a2, out + 12);
}

QDomElement KXEQBand::ToXML(QDomDocument& doc)
{
    QDomElement e = doc.createElement(QStringLiteral("filter"));
    e.setAttribute(QStringLiteral("name"), name);
    e.setAttribute(QStringLiteral("fs"), FormatNumber(samplingRate));
    e.setAttribute(QStringLiteral("type"), QString::number(eqType));
    e.setAttribute(QStringLiteral("fc"), FormatNumber(frequency));
    e.setAttribute(QStringLiteral("q"), FormatNumber(q));
    e.setAttribute(QStringLiteral("gain"), FormatNumber(gain));
    return e;
}

void KXEQBand::FromXML(const QDomElement& e)
{
    const QString nameAttribute = QStringLiteral("name");
    // Only a missing attribute gives "default"; a present but empty name stays empty.
    SetName(e.hasAttribute(nameAttribute) ? e.attribute(nameAttribute) : QStringLiteral("default"));
    const float fs = ReadNumber(e, QStringLiteral("fs"));
    const uint32 type = ReadTypeCode(e);
    const float fc = ReadNumber(e, QStringLiteral("fc"));
    const float readQ = ReadNumber(e, QStringLiteral("q"));
    const float readGain = ReadNumber(e, QStringLiteral("gain"));
    // The rate goes in before SetAll, so the final design uses the read rate. Missing or
    // unreadable numbers arrive here as 0.
    SetSamplingRate(fs);
    SetAll(type, fc, readQ, readGain);
}
