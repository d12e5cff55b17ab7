#pragma once

#include <QColor>

// The application's seven colours, the same as the application style's.
namespace Palette {
inline const QColor Dark(68, 76, 95);
inline const QColor Slate(89, 101, 125);
inline const QColor Steel(121, 136, 169);
inline const QColor PaleBlue(174, 184, 209);
inline const QColor Light(197, 205, 220);
inline const QColor Orange(250, 157, 51);
inline const QColor White(250, 250, 255);
} // namespace Palette
