#pragma once

#include <QString>

// Numbers in the preset file: printf's %g of the float widened to double (six significant
// digits, ties to even) in the C locale, whatever the user's locale. QString::number rounds
// ties away from zero and snprintf follows LC_NUMERIC, so neither gives that text.
QString FormatNumber(float value);

// Reads text that is wholly a decimal number (surrounding white space allowed) in the C form,
// or else in the user's locale form. "nan" and "inf" count as numbers here.
double ParseDecimal(const QString& text, bool* ok);

// ParseDecimal narrowed to float, for values that must be finite: text that is no number, or
// whose value is not finite as a float ("nan", "inf", 1e39), leaves *value alone and gives false.
bool ParseNumber(const QString& text, float* value);
