/*
 * Converts floats to and from text: six significant digits when formatting, and when parsing, the
 * C-locale form first, then the system locale's.
 */
#include "numbertext.h"

#include <QLocale>

#include <charconv>
#include <cmath>
#include <limits>

QString FormatNumber(float value)
{
    char text[32];
    const auto result = std::to_chars(text, text + sizeof text, double(value), std::chars_format::general, 6);
    return QString::fromLatin1(text, int(result.ptr - text));
}

bool ParseNumber(const QString& text, float* value)
{
    bool ok = false;
    double read = text.toDouble(&ok);
    if (!ok)
        read = QLocale::system().toDouble(text, &ok);
    // Values beyond the float range, such as 1e39, are refused before the cast, since a float
    // cannot hold them.
    if (!ok || !std::isfinite(read) || std::fabs(read) > double(std::numeric_limits<float>::max()))
        return false;
    *value = static_cast<float>(read);
    return true;
}
