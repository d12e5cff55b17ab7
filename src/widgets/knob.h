#pragma once

#include "gdipluspainter.h"
#include "types.h"

#include <QColor>
#include <QDial>
#include <QIcon>
#include <QPixmap>
#include <QRect>

// The rotary control of the curve editor. Its dial positions 0..steps stand for a value in
// [min, max], mapped linearly or logarithmically; a position is found by truncation, so once
// the dial moves the value is that of the position it landed on. The knob paints itself
// completely, prints the value under its centre, returns to its default value on a right
// press, and can switch its look off while the value equals the default ("default rule").
// The look switch is not the widget's enabled state: a knob whose look is off still turns.
//
// Dial positions: 240 degrees for position 0 to -60 degrees for the top position, counter-
// clockwise from the positive x axis. Wheel: each notch away from the user lowers the position
// by one. Keys: Up and Right +1, Left and Down -1, Page Down +20, Page Up -20, Home and End to
// the ends.
class KXKnob : public QDial {
    Q_OBJECT

public:
    KXKnob(QWidget* parent, const char* name, bool logarithmic, int steps);
    ~KXKnob() override;

    int heightForWidth(int width) const override;

    int ValueToPosition(tfloat value) const;
    tfloat PositionToValue(int position) const;
    // The 21 tick lines of the scale, from the square's centre outwards.
    void DrawTicks(QPainter* painter, const QRect& square) const;

public slots:
    // Clamps, stores, moves the dial (which may replace the value by its position's), emits
    // ValueChanged, then applies the default rule.
    virtual void SetValue(tfloat value);
    // Re-clamps through SetValue only when the value lies outside the new range.
    virtual void SetRange(tfloat min, tfloat max);
    virtual void SetDefaultValue(tfloat value);
    virtual void SetDisplayPrecision(int points);
    virtual void SetTrackColor(const QColor& color);
    virtual void SetCenterColor(const QColor& color);
    virtual void SetPointerColor(const QColor& color);
    virtual void SetCenterIcon(const QIcon& icon);
    // Takes effect at the next value change.
    virtual void SetDisableOnDefault(bool flag);
    // Look on when enabled > 0; repaints at once and reports the argument unchanged.
    virtual void SetEnabled(int enabled);

signals:
    void ValueChanged(tfloat value);
    void EnabledSet(int enabled);

protected:
    void mousePressEvent(QMouseEvent* event) override;
    void mouseMoveEvent(QMouseEvent* event) override;
    void mouseReleaseEvent(QMouseEvent* event) override;
    void wheelEvent(QWheelEvent* event) override;
    void keyPressEvent(QKeyEvent* event) override;
    void paintEvent(QPaintEvent* event) override;
    void changeEvent(QEvent* event) override;
    void sliderChange(SliderChange change) override;

private:
    tfloat Clamped(tfloat value) const;
    void ApplyDefaultRule();
    void ComposeWork();
    void DrawBackground();
    QPixmap CenterPixmap() const;

    tfloat mValue = 0;
    int mSteps;
    int mDisplayPrecision = 0;
    bool mLogarithmic;
    tfloat mMin = 0;
    tfloat mMax = 1;
    tfloat mDefaultValue = 0;
    bool mEnabled = true;
    bool mDisableOnDefault = false;
    KXGdiPlusPainter mPainter;
    QPixmap mBackground; // body, ticks and rim for the current size; null until drawn
    QPixmap mWork;       // what the last repaint composed
    QColor mTrackColor{174, 184, 209};
    QColor mCenterColor{Qt::gray};
    QColor mPointerColor{250, 157, 51};
    QIcon mCenterIcon;
    bool mPressIgnored = false;
    QRect mDialRect;
    QRect mIconRect;
};
