#pragma once

#include <QString>

// Numbers in the preset file: printf's %g of the float widened to double (six significant
// digits, ties to even) in the C locale, whatever the user's locale. QString::number rounds
// ties away from zero and snprintf follows LC_NUMERIC, so neither gives that text.
QString FormatNumber(float value);

// Reads text that is wholly a decimal number (surrounding white space allowed) in the C form,
// or else in the form of the default locale (QLocale(), the user's unless set otherwise), and
// narrows it to float. Group separators are never part of a number: under an English locale
// "1,500" is not 1500 but no number at all. Text that is no number, whose value is not finite
// as a float ("nan", "inf", 1e39), or that is far longer than any number FormatNumber writes,
// leaves *value alone and gives false.
bool ParseNumber(const QString& text, float* value);
