#pragma once

#include "eqband.h"

#include <QStringList>

// Every signal a section emits, in order, one entry each with its argument: "QSet(0.707107)".
// The order is the point: value signals report after the design and before EQChanged().
class SectionSignalLog {
public:
    explicit SectionSignalLog(KXEQBand* band)
    {
        QObject::connect(band, &KXObject::NameSet, [this](const QString& n) { Add("NameSet", n); });
        QObject::connect(band, &KXObject::VersionSet,
                         [this](int v) { Add("VersionSet", QString::number(v)); });
        QObject::connect(band, &KXEQBand::SamplingRateSet,
                         [this](tfloat v) { Add("SamplingRateSet", QString::number(v)); });
        QObject::connect(band, &KXEQBand::TypeSet,
                         [this](uint32 v) { Add("TypeSet", QString::number(v)); });
        QObject::connect(band, &KXEQBand::FrequencySet,
                         [this](tfloat v) { Add("FrequencySet", QString::number(v)); });
        QObject::connect(band, &KXEQBand::QSet, [this](tfloat v) { Add("QSet", QString::number(v)); });
        QObject::connect(band, &KXEQBand::GainSet,
                         [this](tfloat v) { Add("GainSet", QString::number(v)); });
        QObject::connect(band, &KXEQBand::EQChanged, [this] { Add("EQChanged", QString()); });
    }

    QStringList entries;

private:
    void Add(const char* signal, const QString& argument)
    {
        entries << QString::fromLatin1(signal) + QLatin1Char('(') + argument + QLatin1Char(')');
    }
};
