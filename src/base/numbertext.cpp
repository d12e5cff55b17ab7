#include "numbertext.h"

#include <QLocale>

#include <charconv>
#include <cmath>
#include <limits>

namespace {

// FormatNumber writes at most 12 characters ("-1.17549e-38"). Longer text still reads when a
// person has padded it or added digits, but a number of 100 000 digits takes far longer to
// convert than it is worth.
constexpr qsizetype MaxNumberLength = 64;

double ParseDecimal(const QString& text, bool* ok)
{
    const double read = text.toDouble(ok);
    if (*ok)
        return read;
    QLocale locale;
    locale.setNumberOptions(QLocale::RejectGroupSeparator);
    return locale.toDouble(text, ok);
}

} // namespace

QString FormatNumber(float value)
{
    char text[32];
    const auto result = std::to_chars(text, text + sizeof text, double(value), std::chars_format::general, 6);
    return QString::fromLatin1(text, int(result.ptr - text));
}

bool ParseNumber(const QString& text, float* value)
{
    if (text.size() > MaxNumberLength)
        return false;
    bool ok = false;
    const double read = ParseDecimal(text, &ok);
    if (!ok || !std::isfinite(read) || std::fabs(read) > double(std::numeric_limits<float>::max()))
        return false;
    *value = static_cast<float>(read);
    return true;
}
