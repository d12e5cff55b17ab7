#pragma once

#include "kxobject.h"
#include "types.h"

#include <QDomDocument>
#include <QDomElement>

#include <array>
#include <memory>

class KXEQBand;
class KXWBELGroupSetting;
class TBuffer;

// One equaliser curve of a preset: input gain, seven filter sections in series, output gain,
// and the linear magnitude response of that chain on a fixed 512-point logarithmic grid
// from 10 Hz to just below 300 Hz.
//
// Sections 0 to 4 are the EQ sections; sections 5 and 6 form the crossover low-pass, whose
// slope is 2nd order when section 5 is flat and 4th order when it is a second low-pass.
// Gains are in dB and stored as given. Each section's EQChanged() recomputes the response,
// so the response follows every knob step. GUI thread only.
class KXWBELSetting : public KXObject {
    Q_OBJECT

public:
    static constexpr int SectionCount = 7;
    static constexpr int GridSize = 512;

    // The preset is the parent; number is the curve's place 1 to 4 in it.
    KXWBELSetting(QObject* parent, int number, const char* name, int version);
    // Copies number, name, version, gains and section parameters; the sections are designed
    // afresh and wired to the copy. Grid and response stay zero until SetSamplingRate.
    KXWBELSetting(QObject* parent, const KXWBELSetting& other);
    ~KXWBELSetting() override;

    // Section 0 to 6, or nullptr for any other index.
    KXEQBand* GetBand(int index) const;
    tfloat GetInputGain() const;
    KXWBELGroupSetting* GetGroupSetting() const;
    // 0 for a 2nd-order slope, 1 for a 4th-order slope, -1 when sections 5 and 6 form
    // neither (as a preset file may have them).
    int GetLowpassSlope() const;

    // The "curve" element: seven "filter" elements, then "input" and "output".
    QDomElement ToXML(QDomDocument& doc) override;
    // Gains are stored without signals and without recomputing the response: whoever shows
    // the curve recomputes it when attaching.
    void FromXML(const QDomElement& e) override;

    // Writes the curve's 225-byte block of the hardware image to out[0 .. 224] and sets
    // *length to 225. Takes the sections' coefficients as they stand.
    void Pack(char* out, int* length) const;

    // Curve number 1 to 4 within its preset; not stored in the preset file.
    const int number;

public slots:
    // Sets every section to samplingRate and fills the grid, which is the same for every
    // rate; then SamplingRateSet.
    void SetSamplingRate(tfloat samplingRate);
    // A curve has no defaults of its own: its preset's ResetDefaults sets them.
    void ResetDefaults();
    void UpdateFilterResponse();
    // 0: 2nd order, 1: 4th order; any other option is ignored.
    void SetLowpassSlope(int option);
    void SetInputGain(tfloat dB);
    void SetOutputGain(tfloat dB);

signals:
    void SamplingRateSet(tfloat samplingRate);
    void InputGainSet(tfloat dB);
    void OutputGainSet(tfloat dB);
    // Never emitted: the curve computes no impulse response.
    void FilterImpulseResponseUpdated(TBuffer* impulse);
    // Hands out the curve's own buffers: receivers read them during the call only.
    void FilterMagnitudeResponseUpdated(TBuffer* mags, TBuffer* frequencies);
    // Never emitted: the curve computes no phase response.
    void FilterPhaseResponseUpdated(TBuffer* phases, TBuffer* frequencies);

private:
    void WireSections();

    std::array<std::unique_ptr<KXEQBand>, SectionCount> bands;
    tfloat inputGain = 0.0f;
    tfloat outputGain = 0.0f;
    std::unique_ptr<TBuffer> magnitudeResponse;
    std::unique_ptr<TBuffer> frequencies;
    // One section's magnitude while the response is multiplied together.
    std::unique_ptr<TBuffer> temp;
};
