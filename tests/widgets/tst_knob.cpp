/*
 * Checks the rotary knob: how a value lands on one of its dial positions, the ValueChanged and
 * EnabledSet signals, mouse, wheel and key input, and its painting. value() and setValue work in
 * dial positions, while SetValue, PositionToValue and ValueChanged work in values of the range.
 * Painting is checked both by pixels of grabbed images and by the GDI+ calls a GdipCallRecorder
 * records during a repaint. MakeKnob gives a 400-step knob with a range, a size and the steel
 * palette. Small helpers turn signal spies into lists and send raw mouse events.
 */
#include "knob.h"

#include "gdipluscallrecorder.h"
#include "pixelcheck.h"

#include <QApplication>
#include <QSignalSpy>
#include <QtTest>

#include <cmath>
#include <limits>
#include <memory>

namespace {

const QColor kSteel(121, 136, 169);
const QColor kDark(68, 76, 95);
const QColor kTrack(174, 184, 209);
const QColor kPointer(250, 157, 51);
const QColor kCenter(160, 160, 164);

// 400 steps give dial positions 0..400.
std::unique_ptr<KXKnob> MakeKnob(bool logarithmic, tfloat min, tfloat max, QSize size = QSize(100, 100))
{
    auto knob = std::make_unique<KXKnob>(nullptr, "Gain", logarithmic, 400);
    knob->SetRange(min, max);
    knob->resize(size);
    // The curve editor's colours: the dial on steel, drawn in dark.
    QPalette palette = knob->palette();
    palette.setColor(QPalette::Window, kSteel);
    palette.setColor(QPalette::WindowText, kDark);
    knob->setPalette(palette);
    return knob;
}

// The first argument of each recorded emission, in emission order.
QList<float> Values(const QSignalSpy& spy)
{
    QList<float> values;
    for (const QList<QVariant>& arguments : spy)
        values.append(arguments.at(0).toFloat());
    return values;
}

// Whether each value is the expected one or a float next to it. A logarithmic knob's values
// come from pow and log10 in double precision, rounded to float: a C library that rounds its
// last bit otherwise may land on the neighbouring float.
bool WithinAFloatStep(const QList<float>& actual, const QList<float>& expected)
{
    if (actual.size() != expected.size())
        return false;
    for (qsizetype i = 0; i < actual.size(); ++i) {
        if (actual[i] != expected[i] && std::nextafter(expected[i], actual[i]) != actual[i])
            return false;
    }
    return true;
}

QString Listed(const QList<float>& values)
{
    QStringList texts;
    for (const float value : values)
        texts << QString::number(value, 'g', 9);
    return "{" + texts.join(", ") + "}";
}

QList<int> Ints(const QSignalSpy& spy)
{
    QList<int> values;
    for (const QList<QVariant>& arguments : spy)
        values.append(arguments.at(0).toInt());
    return values;
}

// Built by hand so the held buttons can differ from the button that changed, as a move with the
// left button held needs; sendEvent delivers it at once.
void SendMouse(QWidget* widget, QEvent::Type type, Qt::MouseButton button, Qt::MouseButtons buttons, QPoint at)
{
    QMouseEvent event(type, at, widget->mapToGlobal(at), button, buttons, Qt::NoModifier);
    QApplication::sendEvent(widget, &event);
}

} // namespace

class tst_Knob : public QObject {
    Q_OBJECT

private slots:
    void setValueLandsOnAPosition_data();
    void setValueLandsOnAPosition();
    void setRangeReclampsOnlyAValueOutside();
    void stepCountsBelowOneKeepTheFirstPosition_data();
    void stepCountsBelowOneKeepTheFirstPosition();
    void setEnabledSwitchesTheLookOnly_data();
    void setEnabledSwitchesTheLookOnly();
    void rightPressRestoresTheDefault();
    void pressesOnTheDial_data();
    void pressesOnTheDial();
    void pressAfterALostReleaseTurnsTheDial();
    void wheelAndKeys_data();
    void wheelAndKeys();
    void paintsTheDialInTheTopLeftSquare();
    void backgroundIsDrawnOncePerSize();
    void centreShowsFocusAndIcon();
    void valueTextUnderTheCentre_data();
    void valueTextUnderTheCentre();
};

void tst_Knob::setValueLandsOnAPosition_data()
{
    QTest::addColumn<bool>("logarithmic");
    QTest::addColumn<float>("min");
    QTest::addColumn<float>("max");
    QTest::addColumn<int>("start");
    QTest::addColumn<bool>("defaultRule");
    QTest::addColumn<float>("input");
    QTest::addColumn<int>("position");
    QTest::addColumn<QList<float>>("values");
    QTest::addColumn<QList<int>>("enabledSets");
    QTest::addColumn<bool>("repaints");

    // With -10..10 over 400 positions each step is 0.05, so value v sits at (v + 10) / 0.05: 0 →
    // 200, 5 → 300, 25 clamps to 10 → 400. Rows where the position moves expect ValueChanged twice
    // with the position's value; where it stays, one emission of the input itself.
    QTest::newRow("linear: 0 moves the dial to 200, value and EnabledSet(0) twice")
        << false << -10.f << 10.f << 0 << true << 0.f << 200 << QList<float>{0, 0} << QList<int>{0, 0} << true;
    QTest::newRow("linear: the value of position 3 lands on 2 and becomes -9.9")
        << false << -10.f << 10.f << 3 << false << float(-9.85) << 2 << QList<float>{-9.9f, -9.9f} << QList<int>{}
        << true;
    // log10(50 / 20) / log10(120 / 20) × 400 ≈ 204.6; the knob settles on 204, whose value 20 ×
    // 6^(204 / 400) ≈ 49.875 is emitted.
    QTest::newRow("logarithmic: 50 lands on 204, about 49.875")
        << true << 20.f << 120.f << 0 << false << 50.f << 204 << QList<float>{49.875484f, 49.875484f}
        << QList<int>{} << true;
    QTest::newRow("linear: 0.01 keeps position 200, emits once, repaints nothing")
        << false << -10.f << 10.f << 200 << false << 0.01f << 200 << QList<float>{0.01f} << QList<int>{} << false;
    QTest::newRow("above the maximum: the maximum at the top position")
        << false << -10.f << 10.f << 200 << false << 25.f << 400 << QList<float>{10, 10} << QList<int>{} << true;
    // EnabledSet comes only in rows with the default rule, whose default is 0: {1} on leaving it,
    // {0} when the value is or stays the default.
    QTest::newRow("default rule: leaving the default switches the look back on once")
        << false << -10.f << 10.f << 200 << true << 5.f << 300 << QList<float>{5, 5} << QList<int>{1} << true;
    QTest::newRow("default rule: staying at the default switches it off again")
        << false << -10.f << 10.f << 200 << true << 0.f << 200 << QList<float>{0} << QList<int>{0} << true;
    QTest::newRow("not a number: the minimum")
        << false << -10.f << 10.f << 200 << false << std::numeric_limits<float>::quiet_NaN() << 0
        << QList<float>{-10, -10} << QList<int>{} << true;
}

void tst_Knob::setValueLandsOnAPosition()
{
    QFETCH(bool, logarithmic);
    QFETCH(float, min);
    QFETCH(float, max);
    QFETCH(int, start);
    QFETCH(bool, defaultRule);
    QFETCH(float, input);
    QFETCH(int, position);
    QFETCH(QList<float>, values);
    QFETCH(QList<int>, enabledSets);
    QFETCH(bool, repaints);

    auto knob = MakeKnob(logarithmic, min, max);
    knob->SetDisableOnDefault(defaultRule);
    knob->SetDefaultValue(0);
    knob->setValue(start);
    knob->show();
    QVERIFY(QTest::qWaitForWindowExposed(knob.get()));

    QSignalSpy valueSpy(knob.get(), &KXKnob::ValueChanged);
    QSignalSpy enabledSpy(knob.get(), &KXKnob::EnabledSet);
    GdipCallRecorder recorder;
    knob->SetValue(input);

    QCOMPARE(knob->value(), position);
    const QList<float> emitted = Values(valueSpy);
    QVERIFY2(WithinAFloatStep(emitted, values), qPrintable(Listed(emitted) + ", expected " + Listed(values)));
    QCOMPARE(Ints(enabledSpy), enabledSets);
    // Any GDI+ call recorded after SetValue counts as a repaint; only the 0.01 row, where neither
    // position nor look changes, expects none.
    QCOMPARE(!recorder.Calls().isEmpty(), repaints);
}

void tst_Knob::setRangeReclampsOnlyAValueOutside()
{
    auto knob = std::make_unique<KXKnob>(nullptr, "Gain", false, 400);
    QSignalSpy valueSpy(knob.get(), &KXKnob::ValueChanged);

    // Value 0 at position 0 lies inside: the pointer stays at the lowest position.
    knob->SetRange(-10, 10);
    QCOMPARE(knob->value(), 0);
    QVERIFY(valueSpy.isEmpty());

    // 0 now lies above -5, so the value is clamped to the maximum and the dial jumps to the top
    // position.
    knob->SetRange(-10, -5);
    QCOMPARE(knob->value(), 400);
    QCOMPARE(Values(valueSpy).last(), -5.f);
}

void tst_Knob::stepCountsBelowOneKeepTheFirstPosition_data()
{
    QTest::addColumn<int>("steps");
    QTest::addColumn<bool>("logarithmic");

    QTest::newRow("0 steps, linear") << 0 << false;
    QTest::newRow("0 steps, logarithmic") << 0 << true;
    QTest::newRow("-5 steps, linear") << -5 << false;
}

void tst_Knob::stepCountsBelowOneKeepTheFirstPosition()
{
    QFETCH(int, steps);
    QFETCH(bool, logarithmic);

    KXKnob knob(nullptr, "Gain", logarithmic, steps);
    knob.SetRange(20, 120);
    QSignalSpy valueSpy(&knob, &KXKnob::ValueChanged);
    // 50 stays inside 20..120, 200 clamps to 120 and 1 to 20; each is emitted once, as when a
    // position does not move.
    for (const tfloat value : {50.f, 200.f, 1.f}) {
        knob.SetValue(value);
        QCOMPARE(knob.value(), 0);
        QCOMPARE(knob.PositionToValue(0), 20.f);
    }
    // The value given stays, clamped to the range; the dial never moved.
    QCOMPARE(Values(valueSpy), QList<float>({50, 120, 20}));
}

void tst_Knob::setEnabledSwitchesTheLookOnly_data()
{
    QTest::addColumn<int>("enabled");
    QTest::addColumn<bool>("lookOn");

    QTest::newRow("5: on") << 5 << true;
    QTest::newRow("1: on") << 1 << true;
    QTest::newRow("0: off") << 0 << false;
    QTest::newRow("-3: off") << -3 << false;
}

void tst_Knob::setEnabledSwitchesTheLookOnly()
{
    QFETCH(int, enabled);
    QFETCH(bool, lookOn);

    auto knob = MakeKnob(false, -10, 10);
    QSignalSpy enabledSpy(knob.get(), &KXKnob::EnabledSet);
    // The int comes back in EnabledSet unchanged; only values above 0 switch the look on, and the
    // widget itself stays enabled.
    knob->SetEnabled(enabled);
    QCOMPARE(Ints(enabledSpy), QList<int>{enabled});
    QVERIFY(knob->isEnabled());

    // At position 0 the pointer dot sits at 240 degrees, 40 pixels out from the centre:
    // solid while the look is on, a translucent halo over the body when it is off.
    const QImage image = knob->grab().toImage();
    // cos 240° = −0.5 puts the dot 20 pixels left of the centre's 50, and sin 240° ≈ −0.866 puts
    // it 34.6 pixels lower, as screen y grows downward: (30, 84).
    const QPoint dot(30, 84);
    COMPARE_PIXEL(image, dot, lookOn ? kPointer : Blend(kPointer, kTrack, 120));
}

void tst_Knob::rightPressRestoresTheDefault()
{
    auto knob = MakeKnob(false, -10, 10, QSize(200, 80));
    knob->SetDefaultValue(2.5f);
    // A look switched off must not stop the right press from restoring the default.
    knob->SetEnabled(0);
    knob->SetValue(-7);
    knob->show();
    QVERIFY(QTest::qWaitForWindowExposed(knob.get()));

    QSignalSpy valueSpy(knob.get(), &KXKnob::ValueChanged);
    // Anywhere on the widget, even right of the dial.
    SendMouse(knob.get(), QEvent::MouseButtonPress, Qt::RightButton, Qt::RightButton, QPoint(150, 40));
    // Default 2.5 is position (2.5 + 10) / 0.05 = 250, reached with the usual two emissions; the
    // release adds nothing.
    QCOMPARE(knob->value(), 250);
    QCOMPARE(Values(valueSpy), QList<float>({2.5f, 2.5f}));

    SendMouse(knob.get(), QEvent::MouseButtonRelease, Qt::RightButton, Qt::NoButton, QPoint(150, 40));
    QCOMPARE(knob->value(), 250);
    QCOMPARE(valueSpy.size(), 2);
}

void tst_Knob::pressesOnTheDial_data()
{
    QTest::addColumn<QSize>("size");
    QTest::addColumn<bool>("painted");
    QTest::addColumn<Qt::MouseButton>("button");
    QTest::addColumn<QPoint>("point");
    QTest::addColumn<int>("position");

    // From position 100; straight above the centre is position 200, and a drag to the
    // right-hand side of the dial would reach 320.
    QTest::newRow("left on the ring turns the dial") << QSize(100, 100) << true << Qt::LeftButton << QPoint(50, 5)
                                                     << 320;
    QTest::newRow("middle on the ring turns it too") << QSize(100, 100) << true << Qt::MiddleButton << QPoint(50, 5)
                                                     << 200;
    QTest::newRow("left in the icon area is ignored") << QSize(100, 100) << true << Qt::LeftButton << QPoint(50, 50)
                                                      << 100;
    QTest::newRow("middle in the icon area is ignored") << QSize(100, 100) << true << Qt::MiddleButton
                                                        << QPoint(30, 70) << 100;
    QTest::newRow("left right of an 80 x 80 dial is ignored") << QSize(200, 80) << true << Qt::LeftButton
                                                              << QPoint(150, 40) << 100;
    QTest::newRow("left before the first repaint is ignored") << QSize(100, 100) << false << Qt::LeftButton
                                                              << QPoint(50, 5) << 100;
}

void tst_Knob::pressesOnTheDial()
{
    QFETCH(QSize, size);
    QFETCH(bool, painted);
    QFETCH(Qt::MouseButton, button);
    QFETCH(QPoint, point);
    QFETCH(int, position);

    auto knob = MakeKnob(false, -10, 10, size);
    knob->setValue(100);
    // grab paints once; the row without it checks that a press before any paint is ignored.
    if (painted)
        knob->grab();

    // Press, drag to the right-hand side, release: only a press that reached the dial lets the
    // drag turn it, and only the left button drags.
    SendMouse(knob.get(), QEvent::MouseButtonPress, button, button, point);
    // The position follows the angle from 240° at position 0, 0.75° per position: straight up
    // (90°) is 200, and the right-hand side (0°) is 240 / 0.75 = 320.
    SendMouse(knob.get(), QEvent::MouseMove, Qt::NoButton, button, QPoint(size.width() - 2, size.height() / 2));
    QCOMPARE(knob->value(), position);
    SendMouse(knob.get(), QEvent::MouseButtonRelease, button, Qt::NoButton, point);
    // The left-button release back on the ring sets the position from its point, so that row ends
    // at 200 again.
    QCOMPARE(knob->value(), position == 100 ? 100 : 200);
}

void tst_Knob::pressAfterALostReleaseTurnsTheDial()
{
    auto knob = MakeKnob(false, -10, 10);
    knob->setValue(100);
    knob->grab();

    // A press in the icon area whose release goes elsewhere (the pointer left the window, a
    // grab took it), then an ordinary press, drag and release on the ring.
    SendMouse(knob.get(), QEvent::MouseButtonPress, Qt::LeftButton, Qt::LeftButton, QPoint(50, 50));
    // The unreleased icon-area press must not block this one: it sets position 200 and holds the
    // slider down.
    SendMouse(knob.get(), QEvent::MouseButtonPress, Qt::LeftButton, Qt::LeftButton, QPoint(50, 5));
    QCOMPARE(knob->value(), 200);
    QVERIFY(knob->isSliderDown());
    SendMouse(knob.get(), QEvent::MouseMove, Qt::NoButton, Qt::LeftButton, QPoint(98, 50));
    QCOMPARE(knob->value(), 320);
    SendMouse(knob.get(), QEvent::MouseButtonRelease, Qt::LeftButton, Qt::NoButton, QPoint(98, 50));
    QVERIFY(!knob->isSliderDown());
    QCOMPARE(knob->value(), 320);
}

void tst_Knob::wheelAndKeys_data()
{
    QTest::addColumn<int>("wheel");
    QTest::addColumn<int>("key");
    QTest::addColumn<int>("position");

    // 120 is one wheel notch; a positive delta lowers the position, a negative one raises it, and
    // half a notch does nothing.
    QTest::newRow("wheel one notch away: -1") << 120 << 0 << 99;
    QTest::newRow("wheel two notches towards: +2") << -240 << 0 << 102;
    QTest::newRow("wheel half a notch: nothing") << 60 << 0 << 100;
    QTest::newRow("Up: +1") << 0 << int(Qt::Key_Up) << 101;
    QTest::newRow("Right: +1") << 0 << int(Qt::Key_Right) << 101;
    QTest::newRow("Left: -1") << 0 << int(Qt::Key_Left) << 99;
    QTest::newRow("Down: -1") << 0 << int(Qt::Key_Down) << 99;
    // Page Down adds 20 and Page Up subtracts 20, while Up adds 1.
    QTest::newRow("Page Down: +20") << 0 << int(Qt::Key_PageDown) << 120;
    QTest::newRow("Page Up: -20") << 0 << int(Qt::Key_PageUp) << 80;
    QTest::newRow("Home: lowest") << 0 << int(Qt::Key_Home) << 0;
    QTest::newRow("End: highest") << 0 << int(Qt::Key_End) << 400;
}

void tst_Knob::wheelAndKeys()
{
    QFETCH(int, wheel);
    QFETCH(int, key);
    QFETCH(int, position);

    auto knob = MakeKnob(false, -10, 10);
    knob->setValue(100);
    QSignalSpy valueSpy(knob.get(), &KXKnob::ValueChanged);
    if (wheel) {
        const QPoint at(50, 50);
        QWheelEvent event(at, knob->mapToGlobal(at), QPoint(), QPoint(0, wheel), Qt::NoButton, Qt::NoModifier,
                          Qt::NoScrollPhase, false);
        QApplication::sendEvent(knob.get(), &event);
    } else {
        QTest::keyClick(knob.get(), Qt::Key(key));
    }
    QCOMPARE(knob->value(), position);
    // One emission with the new position's value, none when the position stayed at 100.
    QCOMPARE(Values(valueSpy),
             position == 100 ? QList<float>{} : QList<float>{knob->PositionToValue(position)});
}

void tst_Knob::paintsTheDialInTheTopLeftSquare()
{
    auto knob = MakeKnob(false, -10, 10, QSize(200, 80));
    // At 200 x 80 the dial fills the 80 x 80 square at the top left, the smaller side; the rest is
    // erased.
    const QImage image = knob->grab().toImage();

    COMPARE_PIXEL(image, QPoint(150, 40), kSteel); // erased to the background
    COMPARE_PIXEL(image, QPoint(79, 2), kSteel);   // the square's corner, outside the body
    COMPARE_PIXEL(image, QPoint(40, 1), kDark);    // rim
    COMPARE_PIXEL(image, QPoint(30, 6), kTrack);   // body, over the inner ends of the ticks
    COMPARE_PIXEL(image, QPoint(40, 40), kCenter); // centre disc
}

void tst_Knob::backgroundIsDrawnOncePerSize()
{
    auto knob = MakeKnob(false, -10, 10);
    GdipCallRecorder recorder;
    // Counts GdipDrawLine calls during one grab; a background rebuild is expected to make 21, a
    // reused background none.
    const auto ticksDrawn = [&] {
        recorder.Clear();
        knob->grab();
        return recorder.CallsTo("GdipDrawLine").size();
    };

    QCOMPARE(ticksDrawn(), 21); // the first repaint, at 100 x 100 too
    QCOMPARE(ticksDrawn(), 0);
    knob->SetValue(5);
    QCOMPARE(ticksDrawn(), 0);
    knob->resize(120, 120);
    QCOMPARE(ticksDrawn(), 21);
    // The dial's square follows the smaller side, 120 both times, so the background is reused.
    knob->resize(150, 120); // same square
    QCOMPARE(ticksDrawn(), 0);
    // A new track colour forces a rebuild at the same size.
    knob->SetTrackColor(Qt::red);
    QCOMPARE(ticksDrawn(), 21);
}

void tst_Knob::centreShowsFocusAndIcon()
{
    auto knob = MakeKnob(false, -10, 10);
    QPixmap red(20, 20);
    red.fill(Qt::red);
    knob->SetCenterIcon(QIcon(red));
    knob->show();
    QVERIFY(QTest::qWaitForWindowExposed(knob.get()));
    // Focus needs an active, shown window; QTRY_VERIFY waits for the focus events to arrive.
    knob->activateWindow();
    knob->setFocus();
    QTRY_VERIFY(knob->hasFocus());

    // Icon area (25,25)-(74,74): the 20 x 20 icon sits in its middle, unscaled, on the
    // centre disc, which has the pointer colour while the knob has the focus.
    QImage image = knob->grab().toImage();
    // The 20 x 20 icon covers (40, 40)-(59, 59); (38, 50) and (61, 50) lie on the disc just beside
    // it.
    COMPARE_PIXEL(image, QPoint(50, 50), QColor(Qt::red));
    COMPARE_PIXEL(image, QPoint(38, 50), kPointer);
    COMPARE_PIXEL(image, QPoint(61, 50), kPointer);

    knob->clearFocus();
    QTRY_VERIFY(!knob->hasFocus());
    image = knob->grab().toImage();
    COMPARE_PIXEL(image, QPoint(50, 50), QColor(Qt::red));
    COMPARE_PIXEL(image, QPoint(38, 50), kCenter);
}

void tst_Knob::valueTextUnderTheCentre_data()
{
    QTest::addColumn<float>("value");
    QTest::addColumn<int>("precision");
    QTest::addColumn<QString>("text");

    // Values whose pointer dot stays clear of the text.
    QTest::newRow("0 without digits") << 0.f << 0 << "0";
    QTest::newRow("-5 with one digit") << -5.f << 1 << "-5.0";
    QTest::newRow("2.5 with two digits") << 2.5f << 2 << "2.50";
}

void tst_Knob::valueTextUnderTheCentre()
{
    QFETCH(float, value);
    QFETCH(int, precision);
    QFETCH(QString, text);

    auto knob = MakeKnob(false, -10, 10);
    knob->SetDisplayPrecision(precision);
    knob->SetValue(value);
    const QImage image = knob->grab().toImage();

    // The ink below the centre disc, on the plain inner body: every pixel the text has
    // darkened, its edges included.
    QRect ink;
    for (int y = 84; y < 100; ++y) {
        for (int x = 0; x < 100; ++x) {
            // Inside a 44-pixel radius about the centre (49.5, 49.5), the inner body; a pixel
            // counts as ink when its blue is more than 8 below the track's.
            const bool onInnerBody = (x - 49.5) * (x - 49.5) + (y - 49.5) * (y - 49.5) < 44 * 44;
            if (onInnerBody && qBlue(image.pixel(x, y)) < kTrack.blue() - 8)
                ink |= QRect(x, y, 1, 1);
        }
    }
    // Bold Arial 10 in the box (25, 80, 50 x 20), centred across and hanging from its top.
    const QFontMetrics metrics(QFont("Arial", 10, QFont::Bold));
    // tightBoundingRect is relative to the baseline, so the offset is the box's left edge plus
    // half the spare width, and its top plus the ascent.
    const QRect expected = metrics.tightBoundingRect(text).translated(25 + (50 - metrics.horizontalAdvance(text)) / 2,
                                                                      80 + metrics.ascent());
    const QString found = QString("ink (%1,%2)-(%3,%4), expected about (%5,%6)-(%7,%8)")
                              .arg(ink.left()).arg(ink.top()).arg(ink.right()).arg(ink.bottom())
                              .arg(expected.left()).arg(expected.top()).arg(expected.right()).arg(expected.bottom());
    QVERIFY2(!ink.isEmpty(), qPrintable(found));
    // Only rows from 84 down are scanned, so the ink's top edge is not compared.
    QVERIFY2(qAbs(ink.left() - expected.left()) <= 1, qPrintable(found));
    QVERIFY2(qAbs(ink.right() - expected.right()) <= 1, qPrintable(found));
    QVERIFY2(qAbs(ink.bottom() - expected.bottom()) <= 1, qPrintable(found));
}

QTEST_MAIN(tst_Knob)
#include "tst_knob.moc"
