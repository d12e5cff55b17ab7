#pragma once

#include "biquad.h"
#include "kxobject.h"
#include "types.h"

#include <QDomDocument>
#include <QDomElement>

class TBuffer;

// Type codes of a filter section, carried as the uint32 eqType. Every code other than
// LowPass, HighPass and Peak (3, 4, 6 and up included) designs the flat section.
namespace EQType {
constexpr uint32 Flat = 0;
constexpr uint32 LowPass = 1;
constexpr uint32 HighPass = 2;
constexpr uint32 Peak = 5;
} // namespace EQType

// One biquad section of a curve: five design parameters and the coefficients designed from
// them, normalised (a0 = 1; for a peak also b0 = 1) and rounded down to 20 fractional bits,
// the device's number format.
//
// Every slot stores its value, designs and then emits, also when the value did not change.
// A peak with a gain other than 0 dB runs a random search (up to 500 designs) for the
// candidate whose rounded response comes closest to the exact one; it draws from the
// process-wide generator, so designing the same peak twice may give different coefficients.
// Units: sampling rate and frequency in Hz, gain in dB, q as the quality factor (for a peak
// the bandwidth is frequency / q Hz). GUI thread only.
class KXEQBand : public KXObject {
    Q_OBJECT

public:
    // A 0 dB peak at 1000 Hz with Q 5 at 32000 Hz: flat coefficients.
    KXEQBand(QObject* parent, const char* name, int version);
    // Copies name, version and parameters and designs afresh (a searched peak may differ).
    KXEQBand(QObject* parent, const KXEQBand& other);

    uint32 GetType() const;
    tfloat GetFrequency() const;
    tfloat GetQ() const;
    tfloat GetGain() const;
    const BiquadCoefficients& GetCoefficients() const;

    // Linear (not dB) magnitude of the stored coefficients at each frequency (Hz) of the
    // list, written to magnitudes->data[0 .. frequencies->length - 1]. The caller provides
    // that many elements; the length of magnitudes is neither read nor changed.
    void CalculateMagnitude(TBuffer* frequencies, TBuffer* magnitudes) const;

    // Writes the 15-byte coefficient block (b0, b1, b2, a1, a2 as 24-bit two's complement
    // with 20 fractional bits, most significant byte first) to out[0 .. 14].
    void PackCoefficients(unsigned char* out) const;

    // The "filter" element: name, fs, type, fc, q and gain. Reading sets the name, then
    // the sampling rate, then the other four parameters (two designs, two EQChanged()).
    QDomElement ToXML(QDomDocument& doc) override;
    void FromXML(const QDomElement& e) override;

public slots:
    void SetSamplingRate(tfloat samplingRate);
    void SetType(uint32 eqType);
    void SetFrequency(tfloat frequency);
    void SetQ(tfloat q);
    void SetGain(tfloat gain);
    // One design for all four values; emits TypeSet, FrequencySet, QSet, GainSet, EQChanged.
    void SetAll(uint32 eqType, tfloat f, tfloat q, tfloat g);

signals:
    void SamplingRateSet(tfloat samplingRate);
    void TypeSet(uint32 eqType);
    void FrequencySet(tfloat frequency);
    void QSet(tfloat q);
    void GainSet(tfloat gain);
    void EQChanged();

private:
    void CalculateCoefficients();

    tfloat samplingRate = 32000.0f;
    uint32 eqType = EQType::Peak;
    tfloat frequency = 1000.0f;
    tfloat q = 5.0f;
    tfloat gain = 0.0f;
    BiquadCoefficients coefficients;
};
