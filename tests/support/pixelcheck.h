#pragma once

#include <QColor>
#include <QString>
#include <QtTest>

// Colour checks on rendered widgets. Antialiasing and blending may move a channel by a step
// or two, so pixels are compared with a small tolerance.

inline bool Near(QRgb actual, const QColor& expected, int tolerance = 2)
{
    return qAbs(qRed(actual) - expected.red()) <= tolerance && qAbs(qGreen(actual) - expected.green()) <= tolerance
           && qAbs(qBlue(actual) - expected.blue()) <= tolerance;
}

inline QString Describe(QRgb actual, const QColor& expected)
{
    return QString("got (%1,%2,%3), expected (%4,%5,%6)")
        .arg(qRed(actual))
        .arg(qGreen(actual))
        .arg(qBlue(actual))
        .arg(expected.red())
        .arg(expected.green())
        .arg(expected.blue());
}

#define COMPARE_PIXEL(image, point, expected)                                                                         \
    do {                                                                                                               \
        const QRgb actual_ = (image).pixel(point);                                                                    \
        QVERIFY2(Near(actual_, expected), qPrintable(Describe(actual_, expected)));                                   \
    } while (false)

// What a colour looks like over another at the given alpha.
inline QColor Blend(const QColor& over, const QColor& under, int alpha)
{
    const auto mix = [&](int a, int b) { return (a * alpha + b * (255 - alpha) + 127) / 255; };
    return QColor(mix(over.red(), under.red()), mix(over.green(), under.green()), mix(over.blue(), under.blue()));
}
