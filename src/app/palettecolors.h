#pragma once

class QColor;
class QWidget;

// A widget's own background and foreground colours, in the roles the widget paints them with
// (Window/WindowText for frames and labels, Button/ButtonText for push buttons), for all
// colour groups.
void SetPaletteBackground(QWidget* widget, const QColor& color);
void SetPaletteForeground(QWidget* widget, const QColor& color);
void SetPaletteColors(QWidget* widget, const QColor& background, const QColor& foreground);
