#pragma once

#include "kxobject.h"
#include "types.h"

#include <QDomDocument>
#include <QDomElement>

#include <array>

class KXWBELSetting;

// A preset: a named set of exactly four curves, numbered 1 to 4, which are its toolkit
// children and live exactly as long as it does. A new preset comes with the default curves.
// GUI thread only.
class KXWBELGroupSetting : public KXObject {
    Q_OBJECT

public:
    static constexpr int CurveCount = 4;

    KXWBELGroupSetting(QObject* parent, const char* name, int version);
    // Copies name and curves; every section of the copy then runs at 32000 Hz, whatever
    // rate the source's sections had.
    KXWBELGroupSetting(QObject* parent, const KXWBELGroupSetting& other);

    // The "preset" element holding the four "curve" elements.
    QDomElement ToXML(QDomDocument& doc) override;
    // The first four element children go to curves 1 to 4, whatever their tag; an element
    // that is not a "preset" leaves the preset as it was.
    void FromXML(const QDomElement& e) override;

public slots:
    void SetSamplingRate(tfloat samplingRate);
    // Sections at 32000 Hz as the default table gives them, curves named "Default".
    // Names of the preset and the curves' gains are left alone.
    void ResetDefaults();
    // Writes the 900-byte hardware image into the process-wide pack buffer and returns the
    // buffer. The image stays there only until the next packing of any preset.
    char* PackPresetForYBEL();

signals:
    void SamplingRateSet(tfloat samplingRate);

private:
    std::array<KXWBELSetting*, CurveCount> curves{};
};
