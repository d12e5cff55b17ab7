/*
 * Edits a copy of the widget's palette in its background or foreground role and sets it back;
 * SetPaletteColors applies background first, then foreground.
 */
#include "palettecolors.h"

#include <QColor>
#include <QPalette>
#include <QWidget>

void SetPaletteBackground(QWidget* widget, const QColor& color)
{
    QPalette palette = widget->palette();
    palette.setColor(widget->backgroundRole(), color);
    widget->setPalette(palette);
}

void SetPaletteForeground(QWidget* widget, const QColor& color)
{
    QPalette palette = widget->palette();
    palette.setColor(widget->foregroundRole(), color);
    widget->setPalette(palette);
}

void SetPaletteColors(QWidget* widget, const QColor& background, const QColor& foreground)
{
    SetPaletteBackground(widget, background);
    SetPaletteForeground(widget, foreground);
}
