#pragma once

#include <QPainterPath>
#include <QString>

// Capital letters built from strokes on a grid of 4 units wide and 6 high, so the pictures
// carry their lettering without depending on the fonts of the machine that draws them.
// Knows the letters of the words the pictures spell (B D E I L O P R S T Y), the hyphen and
// the blank; any other character is left out.
namespace StrokeLettering {

// The centre lines of text, its top-left corner at (0, 0), for letters `height` units high:
// stroke them with a pen of the weight wanted.
QPainterPath Path(const QString& text, double height);

// The width of text in the same units, without the gap after its last letter.
double Width(const QString& text, double height);

} // namespace StrokeLettering
