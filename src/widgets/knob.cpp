#include "knob.h"

#include <QFont>
#include <QKeyEvent>
#include <QMouseEvent>
#include <QPainter>
#include <QSizePolicy>
#include <QWheelEvent>

#include <algorithm>
#include <cmath>

namespace {

constexpr double kPi = 3.14159265358979323846;
constexpr int kTickCount = 21;

// Qt's dial turns only for the left button; here every button but the right one turns it.
QMouseEvent AsLeftButton(const QMouseEvent& event)
{
    Qt::MouseButtons buttons = event.buttons();
    if (buttons & event.button())
        buttons = (buttons & ~Qt::MouseButtons(event.button())) | Qt::LeftButton;
    return QMouseEvent(event.type(), event.position(), event.scenePosition(), event.globalPosition(),
                       Qt::LeftButton, buttons, event.modifiers(), event.pointingDevice());
}

} // namespace

KXKnob::KXKnob(QWidget* parent, const char* name, bool logarithmic, int steps)
    : QDial(parent)
    , mSteps(steps)
    , mLogarithmic(logarithmic)
{
    setObjectName(QString::fromLatin1(name));
    setRange(0, steps);
    setValue(0);
    setSingleStep(1);
    setPageStep(20);
    setMinimumSize(60, 60);
    QSizePolicy policy(QSizePolicy::MinimumExpanding, QSizePolicy::Minimum);
    policy.setHeightForWidth(true);
    setSizePolicy(policy);
    // Every repaint covers the whole widget.
    setAttribute(Qt::WA_OpaquePaintEvent);
}

KXKnob::~KXKnob() = default;

int KXKnob::heightForWidth(int width) const
{
    return width;
}

int KXKnob::ValueToPosition(tfloat value) const
{
    const double v = value, min = mMin, max = mMax;
    const double position = mLogarithmic ? mSteps * (std::log10(v / min) / std::log10(max / min))
                                         : ((v - min) / (max - min)) * mSteps;
    // An empty or, for the logarithmic map, non-positive range has no positions but the first.
    if (!std::isfinite(position))
        return 0;
    // Truncation, not rounding. The dial bounds the result; the clamp only keeps the
    // conversion to int defined, and takes the dial's own bounds because they are ordered
    // whatever step count the knob was given.
    return int(std::clamp(position, minimum() - 1.0, maximum() + 1.0));
}

tfloat KXKnob::PositionToValue(int position) const
{
    double value;
    if (mLogarithmic) {
        const float t = float(double(position) / mSteps);
        value = double(mMin) * std::pow(10.0, std::log10(double(mMax) / double(mMin)) * t);
    } else {
        value = mMin + (double(position) / mSteps) * (double(mMax) - double(mMin));
    }
    return std::isfinite(value) ? tfloat(value) : mMin;
}

tfloat KXKnob::Clamped(tfloat value) const
{
    if (value > mMax)
        return mMax;
    if (value < mMin)
        return mMin;
    return value;
}

void KXKnob::SetValue(tfloat value)
{
    // A value that is not a number has no place on the dial: take the minimum.
    mValue = std::isnan(value) ? mMin : Clamped(value);
    // When the position changes, sliderChange replaces mValue by the position's value.
    setValue(ValueToPosition(mValue));
    emit ValueChanged(mValue);
    ApplyDefaultRule();
}

void KXKnob::SetRange(tfloat min, tfloat max)
{
    mMin = min;
    mMax = max;
    if (mValue < min)
        SetValue(min);
    else if (mValue > max)
        SetValue(max);
}

void KXKnob::SetDefaultValue(tfloat value)
{
    mDefaultValue = value;
}

void KXKnob::SetDisplayPrecision(int points)
{
    mDisplayPrecision = points;
}

void KXKnob::SetTrackColor(const QColor& color)
{
    mTrackColor = color;
    // The body lives in the cached background, so the next repaint must draw it anew.
    mBackground = QPixmap();
}

void KXKnob::SetCenterColor(const QColor& color)
{
    mCenterColor = color;
}

void KXKnob::SetPointerColor(const QColor& color)
{
    mPointerColor = color;
}

void KXKnob::SetCenterIcon(const QIcon& icon)
{
    mCenterIcon = icon;
}

void KXKnob::SetDisableOnDefault(bool flag)
{
    mDisableOnDefault = flag;
}

void KXKnob::SetEnabled(int enabled)
{
    mEnabled = enabled > 0;
    repaint();
    emit EnabledSet(enabled);
}

void KXKnob::ApplyDefaultRule()
{
    if (!mDisableOnDefault)
        return;
    if (mValue == mDefaultValue)
        SetEnabled(0);
    else if (!mEnabled)
        SetEnabled(1);
}

void KXKnob::sliderChange(SliderChange change)
{
    QDial::sliderChange(change);
    if (change != SliderValueChange)
        return;
    mValue = Clamped(PositionToValue(value()));
    repaint();
    emit ValueChanged(mValue);
    ApplyDefaultRule();
}

void KXKnob::mousePressEvent(QMouseEvent* event)
{
    if (event->button() == Qt::RightButton) {
        SetValue(mDefaultValue);
        return;
    }
    const QPoint point = event->position().toPoint();
    if (mIconRect.contains(point) || !mDialRect.contains(point)) {
        mPressIgnored = true;
        return;
    }
    // An ignored press whose release never came must not hold on to this one.
    mPressIgnored = false;
    QMouseEvent asLeft = AsLeftButton(*event);
    QDial::mousePressEvent(&asLeft);
    event->setAccepted(asLeft.isAccepted());
}

void KXKnob::mouseMoveEvent(QMouseEvent* event)
{
    // Only a press that reached the dial lets a drag turn it.
    if (mPressIgnored)
        return;
    QDial::mouseMoveEvent(event);
}

void KXKnob::mouseReleaseEvent(QMouseEvent* event)
{
    if (event->button() == Qt::RightButton)
        return;
    if (mPressIgnored) {
        mPressIgnored = false;
        return;
    }
    QMouseEvent asLeft = AsLeftButton(*event);
    QDial::mouseReleaseEvent(&asLeft);
    event->setAccepted(asLeft.isAccepted());
}

void KXKnob::wheelEvent(QWheelEvent* event)
{
    setValue(value() - event->angleDelta().y() / 120);
    event->accept();
}

void KXKnob::keyPressEvent(QKeyEvent* event)
{
    switch (event->key()) {
    case Qt::Key_Up:
    case Qt::Key_Right:
        setValue(value() + singleStep());
        break;
    case Qt::Key_Left:
    case Qt::Key_Down:
        setValue(value() - singleStep());
        break;
    case Qt::Key_PageDown:
        setValue(value() + pageStep());
        break;
    case Qt::Key_PageUp:
        setValue(value() - pageStep());
        break;
    case Qt::Key_Home:
        setValue(minimum());
        break;
    case Qt::Key_End:
        setValue(maximum());
        break;
    default:
        QDial::keyPressEvent(event);
        return;
    }
    event->accept();
}

void KXKnob::changeEvent(QEvent* event)
{
    if (event->type() == QEvent::PaletteChange)
        mBackground = QPixmap();
    QDial::changeEvent(event);
}

void KXKnob::paintEvent(QPaintEvent* event)
{
    Q_UNUSED(event);
    ComposeWork();
    QPainter painter(this);
    painter.fillRect(rect(), palette().brush(backgroundRole()));
    painter.drawPixmap(0, 0, mWork);
}

void KXKnob::DrawTicks(QPainter* painter, const QRect& square) const
{
    // Measured from the picture's origin, not the square's: only the width counts.
    const double c = square.width() / 2.0;
    const double radius = c - 1;
    const QColor foreground = palette().color(foregroundRole());
    for (int i = 0; i < kTickCount; ++i) {
        const double a = (8 * kPi - i * kPi / 2) / 6;
        const int width = (i == 0 || i == kTickCount - 1) ? 2 : 1;
        const KXPointD outer(c + radius * std::cos(a), c - radius * std::sin(a));
        mPainter.DrawLine(painter, QPen(foreground, width), outer, KXPointD(c, c));
    }
}

void KXKnob::DrawBackground()
{
    const int side = mDialRect.width();
    const QRect rim(QPoint(1, 1), QPoint(side - 2, side - 2));
    const int innerSide = int(0.9 * side);
    QRect inner(0, 0, innerSide, innerSide);
    inner.moveCenter(mDialRect.center());

    mBackground.fill(palette().color(backgroundRole()));
    QPainter painter(&mBackground);
    mPainter.FillEllipse(&painter, mDialRect, mTrackColor);
    DrawTicks(&painter, rim);
    // Covers the inner ends of the ticks, leaving their outer ends as the scale.
    mPainter.FillEllipse(&painter, inner, mTrackColor);
    mPainter.DrawEllipse(&painter, QPen(palette().color(foregroundRole()), 2), rim);
}

QPixmap KXKnob::CenterPixmap() const
{
    // A picture's icon comes in the picture's own size; one without sizes of its own is made
    // to fit the icon area.
    const QList<QSize> sizes = mCenterIcon.availableSizes();
    return mCenterIcon.pixmap(sizes.isEmpty() ? mIconRect.size() : sizes.first());
}

void KXKnob::ComposeWork()
{
    const int side = qMin(width(), height());
    if (side <= 0)
        return;
    mDialRect = QRect(0, 0, side, side);
    if (mBackground.isNull() || mWork.size() != mDialRect.size()) {
        mBackground = QPixmap(mDialRect.size());
        mWork = QPixmap(mDialRect.size());
        DrawBackground();
    }

    QPainter painter(&mWork);
    painter.drawPixmap(0, 0, mBackground);
    const QColor foreground = palette().color(foregroundRole());

    // Pointer dot on the same sweep as the ticks.
    const double span = maximum() - minimum();
    const double t = span > 0 ? (value() - minimum()) / span : 0.0;
    const double angle = (8 * kPi - 10 * kPi * t) / 6;
    const double c = side / 2.0;
    const double r = 0.08 * side;
    const double x = c + 0.4 * side * std::cos(angle);
    const double y = c - 0.4 * side * std::sin(angle);
    const KXRectD dot(x - r, y - r, 2 * r, 2 * r);
    mPainter.FillEllipse(&painter, dot, mPointerColor, 120);
    if (mEnabled)
        mPainter.FillEllipse(&painter, KXRectD(dot.x + 3, dot.y + 3, dot.w - 6, dot.h - 6), mPointerColor, 255);
    mPainter.DrawEllipse(&painter, QPen(foreground, 1), KXRectD(dot.x - 1, dot.y - 1, dot.w + 2, dot.h + 2));

    const KXRectD centre(0.2 * side, 0.2 * side, 0.6 * side, 0.6 * side);
    mPainter.FillEllipse(&painter, centre, hasFocus() ? mPointerColor : mCenterColor, 255);
    mPainter.DrawEllipse(&painter, QPen(foreground, 4), centre);

    const int margin = int(0.05 * side);
    mIconRect = QRect(int(0.2 * side), int(0.2 * side), int(0.6 * side), int(0.6 * side))
                    .adjusted(margin, margin, -margin, -margin);
    if (!mCenterIcon.isNull()) {
        const QPixmap icon = CenterPixmap();
        QPoint at = mIconRect.topLeft();
        if (icon.width() < mIconRect.width())
            at.rx() += (mIconRect.width() - icon.width()) / 2;
        if (icon.height() < mIconRect.height())
            at.ry() += (mIconRect.height() - icon.height()) / 2;
        painter.drawPixmap(at, icon);
    }

    const int w = mWork.width(), h = mWork.height();
    painter.setFont(QFont(QStringLiteral("Arial"), 10, QFont::Bold));
    painter.setPen(mCenterColor);
    painter.drawText(QRect((w - w / 2) / 2, h - h / 5, w / 2, h / 5), Qt::AlignHCenter,
                     QString::number(mValue, 'f', mDisplayPrecision));
}
