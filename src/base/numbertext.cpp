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

double ParseDecimal(const QString& text, bool* ok)
{
    const double read = text.toDouble(ok);
    return *ok ? read : QLocale::system().toDouble(text, ok);
}

bool ParseNumber(const QString& text, float* value)
{
    bool ok = false;
    const double read = ParseDecimal(text, &ok);
    if (!ok || !std::isfinite(read) || std::fabs(read) > double(std::numeric_limits<float>::max()))
        return false;
    *value = static_cast<float>(read);
    return true;
}
