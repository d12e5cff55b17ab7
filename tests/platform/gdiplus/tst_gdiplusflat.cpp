/*
 * Tests for a GDI+ flat API built on QPainter: it creates graphics objects on a painter, draws
 * with pens, brushes and paths, and records calls. Each test starts the library with its own token
 * in init() and ends it in cleanup(). The namespace helpers wrap pen, brush and path handles so
 * their delete functions run at scope end. Canvas hands each test a transparent image with a
 * painter and a high-quality-smoothing graphics object on it. Most checks read alpha values back,
 * either pixel by pixel or summed through Coverage, so drawing is always done in opaque or
 * known-alpha black.
 */
#include "gdiplusflat.h"

#include "gdipluscallrecorder.h"

#include <QImage>
#include <QPainter>
#include <QPicture>
#include <QtTest>

#include <cmath>
#include <memory>
#include <vector>

namespace {

using PenHandle = std::unique_ptr<GpPen, GpStatus (*)(GpPen*)>;
using BrushHandle = std::unique_ptr<GpBrush, GpStatus (*)(GpBrush*)>;
using PathHandle = std::unique_ptr<GpPath, GpStatus (*)(GpPath*)>;

constexpr ARGB kOpaqueBlack = 0xff000000;

// Creation status is ignored here; a failed create yields a handle holding null, which the tests
// that check results then catch as a bad status or a blank image.
PenHandle MakePen(ARGB color, REAL width)
{
    GpPen* pen = nullptr;
    GdipCreatePen1(color, width, UnitWorld, &pen);
    return PenHandle(pen, &GdipDeletePen);
}

// The solid fill is handed to a GpBrush handle, so GdipDeleteBrush frees it like any other brush.
BrushHandle MakeBrush(ARGB color)
{
    GpSolidFill* brush = nullptr;
    GdipCreateSolidFill(color, &brush);
    return BrushHandle(brush, &GdipDeleteBrush);
}

PathHandle MakePath(GpFillMode mode)
{
    GpPath* path = nullptr;
    GdipCreatePath(mode, &path);
    return PathHandle(path, &GdipDeletePath);
}

// A painter on a transparent image with a graphics object on it, smoothing as the helper
// asks for it. The size is in device-independent pixels.
class Canvas {
public:
    // The backing image is pixelRatio times larger in device pixels, e.g. 40x20 at ratio 2 gives
    // 80x40, while the device pixel ratio keeps drawing coordinates in the unscaled units.
    Canvas(int width, int height, qreal pixelRatio = 1)
        : image(QSize(width, height) * pixelRatio, QImage::Format_ARGB32_Premultiplied)
    {
        image.setDevicePixelRatio(pixelRatio);
        // Starting fully transparent makes every nonzero alpha read later come from the drawing
        // under test.
        image.fill(Qt::transparent);
        painter.begin(&image);
        // The graphics object must be made after begin(), because creating it on a painter that is
        // not active fails.
        GdipCreateFromHDC(&painter, &graphics);
        GdipSetSmoothingMode(graphics, SmoothingModeHighQuality);
    }
    // Finish is written to be called more than once, so the destructor can call it again after a
    // test already did.
    ~Canvas() { Finish(); }

    // Ends the painting so that the image can be read.
    const QImage& Finish()
    {
        if (graphics) {
            // The graphics object is deleted before the painter ends, so anything it still holds
            // reaches the image first.
            GdipDeleteGraphics(graphics);
            graphics = nullptr;
        }
        if (painter.isActive())
            painter.end();
        return image;
    }

    // Declared before painter, so the image is built before the constructor body begins painting
    // on it.
    QImage image;
    QPainter painter;
    GpGraphics* graphics = nullptr;
};

// Total coverage in pixels: the sum of all alpha values over 255.
double Coverage(const QImage& image)
{
    // Example: one fully opaque pixel and one with alpha 128 give (255 + 128) / 255, about 1.5
    // pixels.
    double sum = 0;
    for (int y = 0; y < image.height(); ++y) {
        for (int x = 0; x < image.width(); ++x)
            sum += qAlpha(image.pixel(x, y));
    }
    return sum / 255;
}

// Where two renderings of one shape differ in coverage by more than antialiasing's rounding,
// or an empty text when they agree.
QString CoverageDifference(const QImage& expected, const QImage& actual)
{
    // Both images must be at least expected's size; the scan stops at the first pixel off by more
    // than 3 of 255.
    for (int y = 0; y < expected.height(); ++y) {
        for (int x = 0; x < expected.width(); ++x) {
            const int want = qAlpha(expected.pixel(x, y)), got = qAlpha(actual.pixel(x, y));
            if (qAbs(want - got) > 3)
                return QStringLiteral("alpha %1 where %2 was expected, at (%3,%4)").arg(got).arg(want).arg(x).arg(y);
        }
    }
    return QString();
}

} // namespace

// Registered so the enums can serve as QFETCH columns in the data-driven tests.
Q_DECLARE_METATYPE(GpDashStyle)
Q_DECLARE_METATYPE(CompositingMode)
Q_DECLARE_METATYPE(GpFillMode)

class tst_GdiplusFlat : public QObject {
    Q_OBJECT

private slots:
    void init();
    void cleanup();

    void startupHandsOutTokensAndShutdownEndsThem();
    void startupRejectsBadInput();
    void pixelCentresLieOnIntegers();
    void dashesAreMultiplesOfThePenWidth_data();
    void dashesAreMultiplesOfThePenWidth();
    void fillsBlendSourceOverOrCopy_data();
    void fillsBlendSourceOverOrCopy();
    void arcsRunClockwiseFromTheXAxis_data();
    void arcsRunClockwiseFromTheXAxis();
    void thinnestPenDrawsAsWidthOne_data();
    void thinnestPenDrawsAsWidthOne();
    void thickOutlinesCoverEachPixelOnce_data();
    void thickOutlinesCoverEachPixelOnce();
    void sharpJoinsKeepTheirMiterUpToTheLimit_data();
    void sharpJoinsKeepTheirMiterUpToTheLimit();
    void recordingKeepsWhatLiesBeyondItsSize();
    void translucentFillsBlendEachPixelOnce_data();
    void translucentFillsBlendEachPixelOnce();
    void oneLongDashDrawsTheSolidLine_data();
    void oneLongDashDrawsTheSolidLine();
    void fillModesDecideTheCentreOfAStar_data();
    void fillModesDecideTheCentreOfAStar();
    void cardinalSplinePassesThroughItsPoints_data();
    void cardinalSplinePassesThroughItsPoints();
    void pathElementsJoinIntoOneFigure();
    void pathsStartAtTheirFirstPoint_data();
    void pathsStartAtTheirFirstPoint();
    void drawingIgnoresTransformButKeepsClipAndState();
    void badArgumentsDrawNothing_data();
    void badArgumentsDrawNothing();
    void recorderWritesEveryCallWithItsArguments();

private:
    // Token from the last successful startup, or 0 once it has been shut down.
    ULONG_PTR mToken = 0;
};

void tst_GdiplusFlat::init()
{
    GdiplusStartupInput input;
    // A default startup input must succeed, or no test in this class can draw.
    QCOMPARE(GdiplusStartup(&mToken, &input, nullptr), Ok);
}

void tst_GdiplusFlat::cleanup()
{
    // A test may already have shut its token down and set it to 0 itself; calling shutdown only on
    // a nonzero token skips that case.
    if (mToken)
        GdiplusShutdown(mToken);
    mToken = 0;
}

void tst_GdiplusFlat::startupHandsOutTokensAndShutdownEndsThem()
{
    QImage image(4, 4, QImage::Format_ARGB32_Premultiplied);
    QPainter painter(&image);
    GpGraphics* graphics = nullptr;

    // With the only token ended, creating a graphics object must fail and leave the out pointer
    // null.
    GdiplusShutdown(mToken);
    mToken = 0;
    QCOMPARE(GdipCreateFromHDC(&painter, &graphics), GdiplusNotInitialized);
    QVERIFY(!graphics);

    GdiplusStartupInput input;
    // Both hooks are preset to non-null pointers, so the checks below show that startup writes
    // null into each of them.
    GdiplusStartupOutput output{&image, &image};
    ULONG_PTR first = 0, second = 0;
    QCOMPARE(GdiplusStartup(&first, &input, &output), Ok);
    QVERIFY(!output.NotificationHook);
    QVERIFY(!output.NotificationUnhook);
    // A second startup hands out a distinct token; the library stays usable until every token
    // handed out has been shut down.
    QCOMPARE(GdiplusStartup(&second, &input, nullptr), Ok);
    QVERIFY(first != 0);
    QVERIFY(second != first);

    // Tokens never handed out shut nothing down.
    GdiplusShutdown(0);
    GdiplusShutdown(second + 1000);
    // After the first real token ends, the second still keeps the library running, so creation
    // succeeds.
    GdiplusShutdown(first);
    QCOMPARE(GdipCreateFromHDC(&painter, &graphics), Ok);
    QCOMPARE(GdipDeleteGraphics(graphics), Ok);

    // Ending the last outstanding token shuts the library down again.
    GdiplusShutdown(second);
    QCOMPARE(GdipCreateFromHDC(&painter, &graphics), GdiplusNotInitialized);
}

void tst_GdiplusFlat::startupRejectsBadInput()
{
    ULONG_PTR token = 0;
    GdiplusStartupInput input;
    // A null input or a null token pointer is rejected before anything starts.
    QCOMPARE(GdiplusStartup(&token, nullptr, nullptr), InvalidParameter);
    QCOMPARE(GdiplusStartup(nullptr, &input, nullptr), InvalidParameter);
    // An unsupported version fails and must leave the token untouched at 0.
    input.GdiplusVersion = 2;
    QCOMPARE(GdiplusStartup(&token, &input, nullptr), UnsupportedGdiplusVersion);
    QCOMPARE(token, ULONG_PTR(0));
}

void tst_GdiplusFlat::pixelCentresLieOnIntegers()
{
    Canvas canvas(12, 12);
    auto pen = MakePen(kOpaqueBlack, 1);
    auto brush = MakeBrush(kOpaqueBlack);
    // With centres on integers, a width-1 line along y = 5 covers y 4.5 to 5.5, exactly row 5 and
    // nothing above or below.
    QCOMPARE(GdipDrawLineI(canvas.graphics, pen.get(), 0, 5, 11, 5), Ok);
    // The rectangle's edges run through pixel centres, so its outer pixels are half covered.
    QCOMPARE(GdipFillRectangleI(canvas.graphics, brush.get(), 2, 8, 4, 2), Ok);
    // The rectangle spans x 2 to 6 and y 8 to 10, so pixel (2,9), covering x 1.5 to 2.5, is half
    // inside, and (4,8) likewise in y.
    const QImage& image = canvas.Finish();

    // Each partial pixel is expected at 128 give or take 2, allowing for antialiasing rounding.
    QCOMPARE(qAlpha(image.pixel(6, 5)), 255);
    QCOMPARE(qAlpha(image.pixel(6, 4)), 0);
    QCOMPARE(qAlpha(image.pixel(6, 6)), 0);
    QCOMPARE(qAlpha(image.pixel(4, 9)), 255);
    QVERIFY(qAbs(qAlpha(image.pixel(2, 9)) - 128) <= 2);
    QVERIFY(qAbs(qAlpha(image.pixel(4, 8)) - 128) <= 2);
    QCOMPARE(qAlpha(image.pixel(1, 9)), 0);
}

void tst_GdiplusFlat::dashesAreMultiplesOfThePenWidth_data()
{
    QTest::addColumn<GpDashStyle>("style");
    QTest::addColumn<QList<REAL>>("dashes");
    QTest::addColumn<REAL>("width");
    QTest::addColumn<double>("coverage");

    // A 90-pixel line: the coverage is the inked length times the width.
    QTest::newRow("solid, width 1") << DashStyleSolid << QList<REAL>{} << REAL(1) << 90.0;
    // Dash lengths scale with the width: at width 1 the period is 9 pixels, 10 periods in 90 with
    // 2 inked each gives 20; at width 2 the period is 18, 5 periods with 4 inked each gives 20
    // pixels of length, times width 2 is 40.
    QTest::newRow("2 on 7 off, width 1") << DashStyleCustom << QList<REAL>{2, 7} << REAL(1) << 20.0;
    QTest::newRow("2 on 7 off, width 2") << DashStyleCustom << QList<REAL>{2, 7} << REAL(2) << 40.0;
    // Period 3, 30 periods with 1 inked each gives 30.
    QTest::newRow("1 on 2 off, width 1") << DashStyleCustom << QList<REAL>{1, 2} << REAL(1) << 30.0;
    // Period 4: 22 whole periods give 66 inked, and the last 2 pixels start a new dash, giving 68.
    QTest::newRow("built-in dash 3 on 1 off, width 1") << DashStyleDash << QList<REAL>{} << REAL(1) << 68.0;
}

void tst_GdiplusFlat::dashesAreMultiplesOfThePenWidth()
{
    QFETCH(GpDashStyle, style);
    QFETCH(QList<REAL>, dashes);
    QFETCH(REAL, width);
    QFETCH(double, coverage);

    Canvas canvas(100, 20);
    auto pen = MakePen(kOpaqueBlack, width);
    // Custom rows set the array after the style; rows with an empty list keep the style's built-in
    // pattern.
    QCOMPARE(GdipSetPenDashStyle(pen.get(), style), Ok);
    if (!dashes.isEmpty())
        QCOMPARE(GdipSetPenDashArray(pen.get(), dashes.constData(), INT(dashes.size())), Ok);
    QCOMPARE(GdipDrawLineI(canvas.graphics, pen.get(), 0, 10, 90, 10), Ok);
    // A tolerance of 1.5 pixels absorbs antialiasing at the dash ends; on failure the measured
    // coverage is printed.
    QVERIFY2(qAbs(Coverage(canvas.Finish()) - coverage) < 1.5, qPrintable(QString::number(Coverage(canvas.image))));
}

void tst_GdiplusFlat::fillsBlendSourceOverOrCopy_data()
{
    QTest::addColumn<CompositingMode>("mode");
    QTest::addColumn<ARGB>("color");
    QTest::addColumn<QRgb>("expected");

    // Worked example: alpha 210 over blue gives red 0x44 * 210/255 = 56 (0x38), green 0x4c *
    // 210/255 ≈ 63 (0x3f), blue 0x5f * 210/255 + 255 * 45/255 ≈ 123 (0x7b).
    QTest::newRow("source over, alpha 210") << CompositingModeSourceOver << ARGB(0xd2444c5f) << QRgb(0xff383f7b);
    QTest::newRow("source over, alpha 0") << CompositingModeSourceOver << ARGB(0x00444c5f) << QRgb(0xff0000ff);
    QTest::newRow("source over, opaque") << CompositingModeSourceOver << ARGB(0xff444c5f) << QRgb(0xff444c5f);
    // Source copy replaces the blue pixel outright, so a fully transparent fill leaves a fully
    // transparent result.
    QTest::newRow("source copy, alpha 0") << CompositingModeSourceCopy << ARGB(0x00444c5f) << QRgb(0x00000000);
}

void tst_GdiplusFlat::fillsBlendSourceOverOrCopy()
{
    QFETCH(CompositingMode, mode);
    QFETCH(ARGB, color);
    QFETCH(QRgb, expected);

    Canvas canvas(20, 20);
    // The painter fills the whole image blue before the ellipse, so blending against a known
    // backdrop can be checked.
    canvas.painter.fillRect(canvas.image.rect(), Qt::blue);
    auto brush = MakeBrush(color);
    QCOMPARE(GdipSetCompositingMode(canvas.graphics, mode), Ok);
    QCOMPARE(GdipFillEllipseI(canvas.graphics, brush.get(), 0, 0, 19, 19), Ok);
    // Pixel (10,10) lies deep inside the ellipse, clear of its antialiased edge.
    const QRgb centre = canvas.Finish().pixel(10, 10);
    // Colour channels may differ by 1 from rounding, but alpha must match exactly.
    QVERIFY2(qAbs(qRed(centre) - qRed(expected)) <= 1 && qAbs(qGreen(centre) - qGreen(expected)) <= 1 &&
                 qAbs(qBlue(centre) - qBlue(expected)) <= 1 && qAlpha(centre) == qAlpha(expected),
             qPrintable(QString::number(centre, 16)));
}

void tst_GdiplusFlat::arcsRunClockwiseFromTheXAxis_data()
{
    QTest::addColumn<QRect>("box");
    QTest::addColumn<REAL>("start");
    QTest::addColumn<REAL>("sweep");
    QTest::addColumn<QPoint>("inked");
    QTest::addColumn<QPoint>("blank");

    // Box (0,0,40,40), a quarter circle each; the middle of a quarter lies 14 pixels from
    // the box's centre in both directions.
    const QRect circle(0, 0, 40, 40);
    // Angle 0 points along +x and positive sweeps turn towards +y, which is down on screen, hence
    // clockwise.
    QTest::newRow("180: top left") << circle << REAL(180) << REAL(90) << QPoint(6, 6) << QPoint(34, 34);
    QTest::newRow("270: top right") << circle << REAL(270) << REAL(90) << QPoint(34, 6) << QPoint(6, 6);
    QTest::newRow("0: bottom right") << circle << REAL(0) << REAL(90) << QPoint(34, 34) << QPoint(34, 6);
    QTest::newRow("90: bottom left") << circle << REAL(90) << REAL(90) << QPoint(6, 34) << QPoint(34, 34);
    // In a flat box the angles point at the arc from the centre (100,50): 45 to 55 degrees
    // run from (145,95) to (133,97). Taken as the ellipse's parameter instead, the arc would
    // run from (171,85) to (157,91).
    const QRect flat(0, 0, 200, 100);
    QTest::newRow("flat box, 45 to 55") << flat << REAL(45) << REAL(10) << QPoint(139, 96) << QPoint(164, 88);
    // A negative sweep starting at 55 covers the same arc as 45 to 55, and -315 names the same
    // start angle as 45.
    QTest::newRow("flat box, 55 back to 45") << flat << REAL(55) << REAL(-10) << QPoint(139, 96) << QPoint(164, 88);
    QTest::newRow("flat box, -315 to -305") << flat << REAL(-315) << REAL(10) << QPoint(139, 96) << QPoint(164, 88);
}

void tst_GdiplusFlat::arcsRunClockwiseFromTheXAxis()
{
    QFETCH(QRect, box);
    QFETCH(REAL, start);
    QFETCH(REAL, sweep);
    QFETCH(QPoint, inked);
    QFETCH(QPoint, blank);

    // Drawn as an arc, and as a path holding the arc.
    for (const bool asPath : {false, true}) {
        // Two spare pixels leave room for the right and bottom halves of the width-3 stroke.
        Canvas canvas(box.width() + 2, box.height() + 2);
        auto pen = MakePen(kOpaqueBlack, 3);
        auto path = MakePath(FillModeAlternate);
        if (asPath) {
            QCOMPARE(GdipAddPathArcI(path.get(), box.x(), box.y(), box.width(), box.height(), start, sweep), Ok);
            QCOMPARE(GdipDrawPath(canvas.graphics, pen.get(), path.get()), Ok);
        } else {
            QCOMPARE(GdipDrawArcI(canvas.graphics, pen.get(), box.x(), box.y(), box.width(), box.height(), start,
                                  sweep),
                     Ok);
        }
        const QImage& image = canvas.Finish();
        // Above 200 rather than 255 allows for the inked point sitting slightly off the stroke's
        // middle.
        QVERIFY(qAlpha(image.pixel(inked)) > 200);
        QCOMPARE(qAlpha(image.pixel(blank)), 0);
    }
}

void tst_GdiplusFlat::thinnestPenDrawsAsWidthOne_data()
{
    QTest::addColumn<int>("shape");
    QTest::addColumn<qreal>("pixelRatio");

    for (const qreal ratio : {1.0, 2.0}) {
        // Shape numbers select the cases in the test's switch: 0 rectangle, 1 dotted line, 2
        // dashed slanted line.
        QTest::addRow("closed outline, pixel ratio %g", ratio) << 0 << ratio;
        QTest::addRow("dotted line, pixel ratio %g", ratio) << 1 << ratio;
        QTest::addRow("dashed slanted line, pixel ratio %g", ratio) << 2 << ratio;
    }
}

void tst_GdiplusFlat::thinnestPenDrawsAsWidthOne()
{
    QFETCH(int, shape);
    QFETCH(qreal, pixelRatio);

    // Every drawing runs on a fresh canvas so the two widths can be compared image to image.
    const auto draw = [&](REAL width) {
        Canvas canvas(40, 20, pixelRatio);
        auto pen = MakePen(kOpaqueBlack, width);
        const REAL dots[] = {1, 2};
        const REAL dashes[] = {2, 7};
        switch (shape) {
        case 0: GdipDrawRectangleI(canvas.graphics, pen.get(), 2, 2, 12, 8); break;
        case 1:
            // Dash arrays are in pen widths, so a width-0 pen must still take its dash lengths as
            // if its width were 1.
            GdipSetPenDashArray(pen.get(), dots, 2);
            GdipDrawLineI(canvas.graphics, pen.get(), 2, 5, 15, 5);
            break;
        case 2:
            GdipSetPenDashArray(pen.get(), dashes, 2);
            GdipDrawLineI(canvas.graphics, pen.get(), 1, 1, 18, 9);
            break;
        }
        return canvas.Finish();
    };

    const QImage thinnest = draw(0);
    // Width 0 must render pixel for pixel the same as width 1, at either pixel ratio.
    QCOMPARE(thinnest, draw(1));
    if (shape == 0 && pixelRatio == 1) {
        // The corner where the outline closes is covered like every other corner.
        QCOMPARE(qAlpha(thinnest.pixel(2, 2)), 255);
        QCOMPARE(qAlpha(thinnest.pixel(14, 10)), 255);
    }
}

void tst_GdiplusFlat::thickOutlinesCoverEachPixelOnce_data()
{
    QTest::addColumn<int>("shape");
    QTest::addColumn<QPoint>("innerCorner");

    // Width 2 centred on the corner's pixel centre: three quarters of the pixel just
    // inside the corner are covered, and nothing more where the two sides overlap.
    QTest::newRow("rectangle, top left") << 0 << QPoint(3, 3);
    QTest::newRow("rectangle, bottom right") << 0 << QPoint(11, 11);
    QTest::newRow("polyline, right-angle join") << 1 << QPoint(11, 3);
    QTest::newRow("path of lines, right-angle join") << 2 << QPoint(11, 3);
}

void tst_GdiplusFlat::thickOutlinesCoverEachPixelOnce()
{
    QFETCH(int, shape);
    QFETCH(QPoint, innerCorner);

    Canvas canvas(16, 16);
    auto pen = MakePen(kOpaqueBlack, 2);
    // Used only by the polyline case: the same top and right sides as the rectangle's corner at
    // (12,2).
    const GpPoint corner[] = {{2, 2}, {12, 2}, {12, 12}};
    auto path = MakePath(FillModeAlternate);
    switch (shape) {
    // Shape 0 is a rectangle, 1 a polyline and 2 a path of two separate line elements, all meeting
    // at the same right-angle corner.
    case 0: QCOMPARE(GdipDrawRectangleI(canvas.graphics, pen.get(), 2, 2, 10, 10), Ok); break;
    case 1: QCOMPARE(GdipDrawLinesI(canvas.graphics, pen.get(), corner, 3), Ok); break;
    case 2:
        QCOMPARE(GdipAddPathLineI(path.get(), 2, 2, 12, 2), Ok);
        QCOMPARE(GdipAddPathLineI(path.get(), 12, 2, 12, 12), Ok);
        QCOMPARE(GdipDrawPath(canvas.graphics, pen.get(), path.get()), Ok);
        break;
    }
    const int alpha = qAlpha(canvas.Finish().pixel(innerCorner));
    QVERIFY2(qAbs(alpha - 191) <= 2, qPrintable(QString::number(alpha)));
}

void tst_GdiplusFlat::sharpJoinsKeepTheirMiterUpToTheLimit_data()
{
    QTest::addColumn<double>("angle");
    QTest::addColumn<double>("distance");
    QTest::addColumn<bool>("covered");

    // Two segments of width 10 meeting at the given angle; a pixel on the miter's axis at the
    // given distance from the join point. The miter of two sides meeting at angle a is
    // 1 / sin(a / 2) widths long from the inner to the outer corner: up to 10 it is drawn
    // in full, beyond 10 it is cut off 5 widths (50 pixels) from the join point.
    QTest::newRow("20 degrees: 5.8 widths, drawn in full") << 20.0 << 23.0 << true;
    // 1 / sin(5°) ≈ 11.5 widths exceeds 10, so the miter is cut 50 pixels out and the probe at 52
    // stays empty.
    QTest::newRow("10 degrees: 11.5 widths, cut off") << 10.0 << 52.0 << false;
}

void tst_GdiplusFlat::sharpJoinsKeepTheirMiterUpToTheLimit()
{
    QFETCH(double, angle);
    QFETCH(double, distance);
    QFETCH(bool, covered);

    // In from the left along y = 40 to (60,40), then back to the left, rising at the angle.
    const double radians = qDegreesToRadians(angle);
    // The third point is 60 pixels back from the join at (60,40), at the given angle above the
    // first segment.
    const GpPoint points[] = {{10, 40},
                              {60, 40},
                              {int(std::lround(60 - 60 * std::cos(radians))),
                               int(std::lround(40 - 60 * std::sin(radians)))}};
    Canvas canvas(140, 80);
    auto pen = MakePen(kOpaqueBlack, 10);
    QCOMPARE(GdipDrawLinesI(canvas.graphics, pen.get(), points, 3), Ok);
    // The miter points away from the opening, half the angle below the x axis.
    const QPoint probe(int(std::lround(60 + distance * std::cos(radians / 2))),
                       int(std::lround(40 + distance * std::sin(radians / 2))));
    const int alpha = qAlpha(canvas.Finish().pixel(probe));
    // Above 160 rather than 255 allows for the probe lying near the miter's antialiased tip.
    QVERIFY2(covered ? alpha > 160 : alpha == 0, qPrintable(QString::number(alpha)));
}

void tst_GdiplusFlat::fillModesDecideTheCentreOfAStar_data()
{
    QTest::addColumn<GpFillMode>("mode");
    QTest::addColumn<int>("centreAlpha");

    // Alternate mode counts crossings, so the twice-wound inner pentagon falls outside; winding
    // mode fills it.
    QTest::newRow("alternate") << FillModeAlternate << 0;
    QTest::newRow("winding") << FillModeWinding << 255;
}

void tst_GdiplusFlat::fillModesDecideTheCentreOfAStar()
{
    QFETCH(GpFillMode, mode);
    QFETCH(int, centreAlpha);

    // A pentagram drawn in one stroke: its inner pentagon is wound twice.
    const GpPoint star[] = {{50, 0}, {79, 90}, {2, 35}, {97, 35}, {21, 90}};
    auto brush = MakeBrush(kOpaqueBlack);
    {
        Canvas canvas(100, 100);
        QCOMPARE(GdipFillPolygonI(canvas.graphics, brush.get(), star, 5, mode), Ok);
        QCOMPARE(qAlpha(canvas.Finish().pixel(50, 50)), centreAlpha);
        // (50,10) lies inside the top point of the star, wound once, so it is filled in either
        // mode.
        QCOMPARE(qAlpha(canvas.image.pixel(50, 10)), 255);
    }
    {
        // A closed spline with no tension follows the same five lines.
        Canvas canvas(100, 100);
        // Tension 0 turns the closed cardinal spline into straight segments between its points.
        QCOMPARE(GdipFillClosedCurve2I(canvas.graphics, brush.get(), star, 5, 0, mode), Ok);
        QCOMPARE(qAlpha(canvas.Finish().pixel(50, 50)), centreAlpha);
    }
}

void tst_GdiplusFlat::cardinalSplinePassesThroughItsPoints_data()
{
    QTest::addColumn<REAL>("tension");
    QTest::addColumn<QPoint>("between");
    QTest::addColumn<int>("betweenAlpha");

    // Between the first two points: on the straight chord at tension 0, off it at 0.5,
    // where the curve bulges outwards.
    QTest::newRow("tension 0") << REAL(0) << QPoint(30, 70) << 255;
    QTest::newRow("tension 0.5") << REAL(0.5) << QPoint(30, 70) << 0;
}

void tst_GdiplusFlat::cardinalSplinePassesThroughItsPoints()
{
    QFETCH(REAL, tension);
    QFETCH(QPoint, between);
    QFETCH(int, betweenAlpha);

    const GpPoint points[] = {{10, 90}, {50, 50}, {90, 90}, {130, 50}};
    Canvas canvas(140, 100);
    auto pen = MakePen(kOpaqueBlack, 3);
    auto path = MakePath(FillModeAlternate);
    // The curve is added to a path and stroked, so the path's curve conversion is what is under
    // test.
    QCOMPARE(GdipAddPathCurve2I(path.get(), points, 4, tension), Ok);
    QCOMPARE(GdipDrawPath(canvas.graphics, pen.get(), path.get()), Ok);
    const QImage& image = canvas.Finish();
    // The inner points; the flat ends stop at the centres of the end pixels.
    QCOMPARE(qAlpha(image.pixel(50, 50)), 255);
    QCOMPARE(qAlpha(image.pixel(90, 90)), 255);
    QCOMPARE(qAlpha(image.pixel(between)), betweenAlpha);
}

void tst_GdiplusFlat::pathElementsJoinIntoOneFigure()
{
    // Two lines apart from each other: GDI+ joins them, and filling closes the figure.
    Canvas canvas(30, 30);
    auto brush = MakeBrush(kOpaqueBlack);
    auto path = MakePath(FillModeAlternate);
    QCOMPARE(GdipAddPathLineI(path.get(), 0, 0, 20, 0), Ok);
    QCOMPARE(GdipAddPathLineI(path.get(), 20, 20, 0, 20), Ok);
    QCOMPARE(GdipFillPath(canvas.graphics, brush.get(), path.get()), Ok);
    const QImage& image = canvas.Finish();
    QCOMPARE(qAlpha(image.pixel(10, 10)), 255);
    // (25,10) lies right of the square, so an implicit join beyond the lines' ends would show up
    // here.
    QCOMPARE(qAlpha(image.pixel(25, 10)), 0);
}

void tst_GdiplusFlat::recordingKeepsWhatLiesBeyondItsSize()
{
    // A picture grows with what is drawn into it, so no part of a stroke may be left out as
    // lying outside it.
    QPicture picture;
    QPainter recorder(&picture);
    GpGraphics* graphics = nullptr;
    QCOMPARE(GdipCreateFromHDC(&recorder, &graphics), Ok);
    auto pen = MakePen(kOpaqueBlack, 2);
    const GpPoint corner[] = {{10, 10}, {3000, 10}, {3000, 2000}};
    // The points reach thousands of pixels out while the picture has no fixed size, so any culling
    // against a small bounding box would drop them.
    QCOMPARE(GdipDrawLinesI(graphics, pen.get(), corner, 3), Ok);
    QCOMPARE(GdipDrawLineI(graphics, pen.get(), 10, 1990, 3000, 1990), Ok);
    GdipDeleteGraphics(graphics);
    recorder.end();

    // The replay image is just large enough to hold every recorded stroke.
    QImage image(3010, 2010, QImage::Format_ARGB32_Premultiplied);
    image.fill(Qt::transparent);
    QPainter player(&image);
    player.drawPicture(0, 0, picture);
    player.end();
    // One pixel on each stroke: the top segment, the right segment, and the separate bottom line.
    QCOMPARE(qAlpha(image.pixel(1500, 10)), 255);
    QCOMPARE(qAlpha(image.pixel(3000, 1500)), 255);
    QCOMPARE(qAlpha(image.pixel(2500, 1990)), 255);
}

void tst_GdiplusFlat::translucentFillsBlendEachPixelOnce_data()
{
    QTest::addColumn<qreal>("pixelRatio");

    QTest::newRow("pixel ratio 1") << 1.0;
    QTest::newRow("pixel ratio 2") << 2.0;
    QTest::newRow("pixel ratio 1.5") << 1.5;
}

void tst_GdiplusFlat::translucentFillsBlendEachPixelOnce()
{
    QFETCH(qreal, pixelRatio);

    // A tall area with slanted edges and a hole, filled opaque and at alpha 100: every pixel
    // of the translucent fill is the opaque one's coverage at 100/255, none blended twice.
    const GpPoint area[] = {{3, 5}, {180, 2}, {150, 290}, {60, 297}, {60, 100}, {120, 100}, {110, 200}, {60, 200},
                            {60, 297}, {10, 280}};
    const auto fill = [&](ARGB color) {
        Canvas canvas(200, 300, pixelRatio);
        auto brush = MakeBrush(color);
        // Alternate fill mode leaves the hole unpainted.
        GdipFillPolygonI(canvas.graphics, brush.get(), area, 10, FillModeAlternate);
        return canvas.Finish();
    };
    const QImage opaque = fill(0xff000000);
    const QImage translucent = fill(0x64000000);
    // Guards against the polygon failing to draw, which would make the comparison pass trivially.
    QVERIFY(Coverage(opaque) > 20000);
    for (int y = 0; y < opaque.height(); ++y) {
        for (int x = 0; x < opaque.width(); ++x) {
            // Rounded scaling, e.g. alpha 255 gives (25500 + 127) / 255 = 100 and alpha 128 gives
            // (12800 + 127) / 255 = 50.
            const int expected = (qAlpha(opaque.pixel(x, y)) * 100 + 127) / 255;
            const int actual = qAlpha(translucent.pixel(x, y));
            if (qAbs(actual - expected) > 1)
                QFAIL(qPrintable(QStringLiteral("alpha %1 where %2 was expected, at (%3,%4)")
                                     .arg(actual)
                                     .arg(expected)
                                     .arg(x)
                                     .arg(y)));
        }
    }
}

void tst_GdiplusFlat::oneLongDashDrawsTheSolidLine_data()
{
    QTest::addColumn<QList<QPoint>>("points");
    QTest::addColumn<REAL>("width");

    QTest::newRow("zigzag") << QList<QPoint>{{5, 60}, {25, 10}, {45, 60}, {65, 15}, {85, 60}, {95, 40}} << REAL(3);
    QTest::newRow("closed square") << QList<QPoint>{{10, 10}, {80, 10}, {80, 60}, {10, 60}, {10, 10}} << REAL(2);
    // Rows probe strokes where the two paths can differ: reversals, cut-off miters, overlapping
    // returns, tiny thick steps, and points far outside the image.
    QTest::newRow("turning straight back") << QList<QPoint>{{10, 30}, {80, 30}, {20, 30}} << REAL(2);
    QTest::newRow("miter cut off") << QList<QPoint>{{10, 30}, {90, 35}, {10, 40}} << REAL(4);
    QTest::newRow("coming back alongside") << QList<QPoint>{{10, 30}, {90, 30}, {90, 32}, {10, 32}} << REAL(3);
    QTest::newRow("legs closing in") << QList<QPoint>{{46, 5}, {48, 60}, {56, 60}, {50, 5}} << REAL(6);
    QTest::newRow("short steps, thick pen") << QList<QPoint>{{10, 40}, {12, 30}, {13, 50}, {15, 20}, {60, 25}}
                                            << REAL(6);
    QTest::newRow("leaving the image") << QList<QPoint>{{-300, 80}, {50, 20}, {80, 50}, {900, -40}} << REAL(2);
}

void tst_GdiplusFlat::oneLongDashDrawsTheSolidLine()
{
    QFETCH(QList<QPoint>, points);
    QFETCH(REAL, width);

    // Solid and dashed outlines take different ways to the stroked area; a dash longer than
    // the whole line must come out as the solid line.
    std::vector<GpPoint> gpPoints;
    for (const QPoint& point : points)
        gpPoints.push_back(GpPoint{point.x(), point.y()});
    const auto draw = [&](bool dashed) {
        Canvas canvas(100, 70);
        auto pen = MakePen(kOpaqueBlack, width);
        // A dash of 10000 widths and a gap of 1 keep the whole polyline inside the first dash.
        const REAL oneDash[] = {10000, 1};
        if (dashed)
            GdipSetPenDashArray(pen.get(), oneDash, 2);
        GdipDrawLinesI(canvas.graphics, pen.get(), gpPoints.data(), INT(gpPoints.size()));
        return canvas.Finish();
    };
    const QImage solid = draw(false);
    // A solid line that drew nothing would match an equally empty dashed one; this rules that out.
    QVERIFY(Coverage(solid) > 10);
    const QString difference = CoverageDifference(solid, draw(true));
    QVERIFY2(difference.isEmpty(), qPrintable(difference));
}

void tst_GdiplusFlat::pathsStartAtTheirFirstPoint_data()
{
    QTest::addColumn<bool>("areaBelow");

    QTest::newRow("outline of the curve") << false;
    QTest::newRow("area under the curve") << true;
}

void tst_GdiplusFlat::pathsStartAtTheirFirstPoint()
{
    QFETCH(bool, areaBelow);

    // A response-like curve of 512 points from left of the image to far right of it: nothing
    // may be drawn above it, least of all a wedge reaching up to the painter's origin.
    constexpr int kSize = 500;
    constexpr int kBottom = 2000;
    std::vector<GpPoint> points;
    for (int i = 0; i < 512; ++i) {
        // i runs from 0 to 511, so x runs from -20 to 1002 in steps of 2; the sine's period is the
        // image width and it swings 100 pixels either side of 250.
        const int x = -20 + 2 * i;
        points.push_back(GpPoint{x, int(std::lround(250 + 100 * std::sin(x * 2 * M_PI / kSize)))});
    }
    const GpPoint first = points.front(), last = points.back();

    Canvas canvas(kSize, kSize);
    auto pen = MakePen(kOpaqueBlack, 2);
    auto brush = MakeBrush(kOpaqueBlack);
    auto path = MakePath(FillModeAlternate);
    if (areaBelow) {
        // The fill's figure starts far below the image, climbs to the curve's first point, follows
        // the curve, then drops back down; filling closes it along y = 2000.
        QCOMPARE(GdipAddPathLineI(path.get(), first.X, kBottom, first.X, first.Y), Ok);
        QCOMPARE(GdipAddPathCurve2I(path.get(), points.data(), INT(points.size()), 0.5f), Ok);
        QCOMPARE(GdipAddPathLineI(path.get(), last.X, last.Y, last.X, kBottom), Ok);
        QCOMPARE(GdipFillPath(canvas.graphics, brush.get(), path.get()), Ok);
    } else {
        QCOMPARE(GdipAddPathCurve2I(path.get(), points.data(), INT(points.size()), 0.5f), Ok);
        QCOMPARE(GdipDrawPath(canvas.graphics, pen.get(), path.get()), Ok);
    }
    const QImage& image = canvas.Finish();

    // Every column: empty well above the curve, and well below it filled or empty as drawn.
    const int belowAlpha = areaBelow ? 255 : 0;
    for (int x = 0; x < kSize; ++x) {
        // Point i sits at x = -20 + 2i, so (x + 20) / 2 finds the point at x, or the one just left
        // of it for odd x.
        const int curveY = points[size_t((x + 20) / 2)].Y;
        for (int y = 0; y < kSize; ++y) {
            const int alpha = qAlpha(image.pixel(x, y));
            // A 10-pixel band either side of the curve is left unchecked, covering the pen and the
            // spline's deviation between points.
            if ((y < curveY - 10 && alpha != 0) || (y > curveY + 10 && alpha != belowAlpha))
                QFAIL(qPrintable(QStringLiteral("alpha %1 at (%2,%3), the curve at y = %4")
                                     .arg(alpha)
                                     .arg(x)
                                     .arg(y)
                                     .arg(curveY)));
        }
    }
}

void tst_GdiplusFlat::drawingIgnoresTransformButKeepsClipAndState()
{
    Canvas canvas(40, 40);
    QPainter& painter = canvas.painter;
    // The painter's transform, clip, pen, brush and composition mode are all set so the test can
    // check which of them the graphics object heeds and which it leaves as found.
    painter.translate(20, 20);
    painter.scale(2, 2);
    painter.setClipRect(QRect(0, 0, 10, 10)); // device (20,20)-(39,39)
    const QPen pen(Qt::red, 3, Qt::DashLine);
    painter.setPen(pen);
    painter.setBrush(Qt::green);
    painter.setCompositionMode(QPainter::CompositionMode_Multiply);
    const QTransform transform = painter.transform();

    auto brush = MakeBrush(kOpaqueBlack);
    // The fill is in device coordinates; under the painter's transform it would start at (20,20)
    // and be doubled.
    QCOMPARE(GdipFillRectangleI(canvas.graphics, brush.get(), 0, 0, 39, 39), Ok);

    // Each piece of painter state must be as it was before the call.
    QCOMPARE(painter.transform(), transform);
    QCOMPARE(painter.pen(), pen);
    QCOMPARE(painter.brush(), QBrush(Qt::green));
    QCOMPARE(painter.compositionMode(), QPainter::CompositionMode_Multiply);
    // Drawing with high-quality smoothing must not leave the painter's antialiasing hint switched
    // on.
    QVERIFY(!painter.testRenderHint(QPainter::Antialiasing));
    const QImage& image = canvas.Finish();
    QCOMPARE(qAlpha(image.pixel(10, 10)), 0);  // outside the clip
    QCOMPARE(qAlpha(image.pixel(25, 25)), 255); // device coordinates, not doubled and moved
}

void tst_GdiplusFlat::badArgumentsDrawNothing_data()
{
    QTest::addColumn<int>("call");
    // Call indices 0 to 11 match the cases in the test's switch.
    for (int call = 0; call < 12; ++call)
        QTest::addRow("call %d", call) << call;
}

void tst_GdiplusFlat::badArgumentsDrawNothing()
{
    QFETCH(int, call);
    Canvas canvas(10, 10);
    GpGraphics* g = canvas.graphics;
    auto pen = MakePen(kOpaqueBlack, 1);
    auto brush = MakeBrush(kOpaqueBlack);
    auto path = MakePath(FillModeAlternate);
    const GpPoint points[] = {{0, 0}, {9, 9}};
    const REAL oddDashes[] = {2, 7, 1};
    const REAL zeroDash[] = {2, 0};
    GpPen* noPen = nullptr;

    GpStatus status = Ok;
    switch (call) {
    // Each case breaks one argument: too few or null points, a negative count, a null graphics,
    // brush or pen, a zero-width arc box, an odd-length or zero-length dash array, a negative
    // width, or an idle painter.
    case 0: status = GdipDrawLinesI(g, pen.get(), points, 0); break;
    case 1: status = GdipDrawLinesI(g, pen.get(), nullptr, 2); break;
    case 2: status = GdipFillPolygonI(g, brush.get(), points, 1, FillModeAlternate); break;
    case 3: status = GdipDrawClosedCurve2I(g, pen.get(), points, -1, 0.5f); break;
    // A one-point curve is rejected; the path must stay as it was, which the fill below checks.
    case 4: status = GdipAddPathCurve2I(path.get(), points, 1, 0.5f); break;
    case 5: status = GdipDrawRectangleI(nullptr, pen.get(), 0, 0, 9, 9); break;
    case 6: status = GdipFillEllipseI(g, nullptr, 0, 0, 9, 9); break;
    case 7: status = GdipDrawArcI(g, pen.get(), 0, 0, 0, 9, 0, 90); break;
    case 8: status = GdipSetPenDashArray(pen.get(), oddDashes, 3); break;
    case 9: status = GdipSetPenDashArray(pen.get(), zeroDash, 2); break;
    case 10: status = GdipCreatePen1(kOpaqueBlack, -1, UnitWorld, &noPen); break;
    case 11: {
        // A painter that is not painting has no device to draw on.
        QPainter idle;
        GpGraphics* graphics = nullptr;
        status = GdipCreateFromHDC(&idle, &graphics);
        QVERIFY(!graphics);
        break;
    }
    }
    QCOMPARE(status, InvalidParameter);
    // Only case 10 touches this pointer, and a rejected create must leave it null.
    QVERIFY(!noPen);
    // Whatever the path holds must still fill without trouble.
    GdipFillPath(g, brush.get(), path.get());
    // Every case, including the path fill, must leave the canvas fully transparent.
    QCOMPARE(Coverage(canvas.Finish()), 0.0);
}

void tst_GdiplusFlat::recorderWritesEveryCallWithItsArguments()
{
    // The outer recorder sees nothing while the inner one exists; once the inner one is gone,
    // calls go to the outer again.
    GdipCallRecorder outer;
    const GpPoint points[] = {{0, 0}, {9, 4}};
    const REAL dashes[] = {2, 7.5f};
    {
        GdipCallRecorder inner;
        GpPen* pen = nullptr;
        GdipCreatePen1(0xff79889a, 2, UnitWorld, &pen);
        GdipSetPenDashArray(pen, dashes, 2);
        // Calls with a null graphics are still recorded.
        GdipDrawLinesI(nullptr, pen, points, 2);
        GdipDrawLinesI(nullptr, pen, nullptr, 0);
        GdipDrawArcI(nullptr, pen, 1, 2, 3, 4, 180, 90);
        GdipDeletePen(pen);
        // Handles are left out of the record; colours appear as #-prefixed hex, arrays in
        // brackets, and enums by name.
        QCOMPARE(inner.Calls(), QStringList({
                                    "GdipCreatePen1(#ff79889a, 2, UnitWorld)",
                                    "GdipSetPenDashArray([2 7.5], 2)",
                                    "GdipDrawLinesI([(0,0) (9,4)], 2)",
                                    "GdipDrawLinesI([], 0)",
                                    "GdipDrawArcI(1, 2, 3, 4, 180, 90)",
                                    "GdipDeletePen()",
                                }));
        // CallsTo picks out the entries for one function name; both line calls count, even the
        // empty one.
        QCOMPARE(inner.CallsTo("GdipDrawLinesI").size(), 2);
    }
    QVERIFY(outer.Calls().isEmpty());
    GdipSetSmoothingMode(nullptr, SmoothingModeHighQuality);
    // Only the call made after the inner recorder ended reaches the outer one.
    QCOMPARE(outer.Calls(), QStringList{"GdipSetSmoothingMode(SmoothingModeHighQuality)"});
}

QTEST_GUILESS_MAIN(tst_GdiplusFlat)
#include "tst_gdiplusflat.moc"
