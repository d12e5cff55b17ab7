#include "gdiplusflat.h"

#include "gdipluscallrecorder.h"

#include <QImage>
#include <QPainter>
#include <QtTest>

#include <cmath>
#include <memory>
#include <vector>

namespace {

using PenHandle = std::unique_ptr<GpPen, GpStatus (*)(GpPen*)>;
using BrushHandle = std::unique_ptr<GpBrush, GpStatus (*)(GpBrush*)>;
using PathHandle = std::unique_ptr<GpPath, GpStatus (*)(GpPath*)>;

constexpr ARGB kOpaqueBlack = 0xff000000;

PenHandle MakePen(ARGB color, REAL width)
{
    GpPen* pen = nullptr;
    GdipCreatePen1(color, width, UnitWorld, &pen);
    return PenHandle(pen, &GdipDeletePen);
}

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
// asks for it.
class Canvas {
public:
    Canvas(int width, int height)
        : image(width, height, QImage::Format_ARGB32_Premultiplied)
    {
        image.fill(Qt::transparent);
        painter.begin(&image);
        GdipCreateFromHDC(&painter, &graphics);
        GdipSetSmoothingMode(graphics, SmoothingModeHighQuality);
    }
    ~Canvas() { Finish(); }

    // Ends the painting so that the image can be read.
    const QImage& Finish()
    {
        if (graphics) {
            GdipDeleteGraphics(graphics);
            graphics = nullptr;
        }
        if (painter.isActive())
            painter.end();
        return image;
    }

    QImage image;
    QPainter painter;
    GpGraphics* graphics = nullptr;
};

// Total coverage in pixels: the sum of all alpha values over 255.
double Coverage(const QImage& image)
{
    double sum = 0;
    for (int y = 0; y < image.height(); ++y) {
        for (int x = 0; x < image.width(); ++x)
            sum += qAlpha(image.pixel(x, y));
    }
    return sum / 255;
}

} // namespace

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
    ULONG_PTR mToken = 0;
};

void tst_GdiplusFlat::init()
{
    GdiplusStartupInput input;
    QCOMPARE(GdiplusStartup(&mToken, &input, nullptr), Ok);
}

void tst_GdiplusFlat::cleanup()
{
    if (mToken)
        GdiplusShutdown(mToken);
    mToken = 0;
}

void tst_GdiplusFlat::startupHandsOutTokensAndShutdownEndsThem()
{
    QImage image(4, 4, QImage::Format_ARGB32_Premultiplied);
    QPainter painter(&image);
    GpGraphics* graphics = nullptr;

    GdiplusShutdown(mToken);
    mToken = 0;
    QCOMPARE(GdipCreateFromHDC(&painter, &graphics), GdiplusNotInitialized);
    QVERIFY(!graphics);

    GdiplusStartupInput input;
    GdiplusStartupOutput output{&image, &image};
    ULONG_PTR first = 0, second = 0;
    QCOMPARE(GdiplusStartup(&first, &input, &output), Ok);
    QVERIFY(!output.NotificationHook);
    QVERIFY(!output.NotificationUnhook);
    QCOMPARE(GdiplusStartup(&second, &input, nullptr), Ok);
    QVERIFY(first != 0);
    QVERIFY(second != first);

    // Tokens never handed out shut nothing down.
    GdiplusShutdown(0);
    GdiplusShutdown(second + 1000);
    GdiplusShutdown(first);
    QCOMPARE(GdipCreateFromHDC(&painter, &graphics), Ok);
    QCOMPARE(GdipDeleteGraphics(graphics), Ok);

    GdiplusShutdown(second);
    QCOMPARE(GdipCreateFromHDC(&painter, &graphics), GdiplusNotInitialized);
}

void tst_GdiplusFlat::startupRejectsBadInput()
{
    ULONG_PTR token = 0;
    GdiplusStartupInput input;
    QCOMPARE(GdiplusStartup(&token, nullptr, nullptr), InvalidParameter);
    QCOMPARE(GdiplusStartup(nullptr, &input, nullptr), InvalidParameter);
    input.GdiplusVersion = 2;
    QCOMPARE(GdiplusStartup(&token, &input, nullptr), UnsupportedGdiplusVersion);
    QCOMPARE(token, ULONG_PTR(0));
}

void tst_GdiplusFlat::pixelCentresLieOnIntegers()
{
    Canvas canvas(12, 12);
    auto pen = MakePen(kOpaqueBlack, 1);
    auto brush = MakeBrush(kOpaqueBlack);
    QCOMPARE(GdipDrawLineI(canvas.graphics, pen.get(), 0, 5, 11, 5), Ok);
    // The rectangle's edges run through pixel centres, so its outer pixels are half covered.
    QCOMPARE(GdipFillRectangleI(canvas.graphics, brush.get(), 2, 8, 4, 2), Ok);
    const QImage& image = canvas.Finish();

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
    QTest::newRow("2 on 7 off, width 1") << DashStyleCustom << QList<REAL>{2, 7} << REAL(1) << 20.0;
    QTest::newRow("2 on 7 off, width 2") << DashStyleCustom << QList<REAL>{2, 7} << REAL(2) << 40.0;
    QTest::newRow("1 on 2 off, width 1") << DashStyleCustom << QList<REAL>{1, 2} << REAL(1) << 30.0;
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
    QCOMPARE(GdipSetPenDashStyle(pen.get(), style), Ok);
    if (!dashes.isEmpty())
        QCOMPARE(GdipSetPenDashArray(pen.get(), dashes.constData(), INT(dashes.size())), Ok);
    QCOMPARE(GdipDrawLineI(canvas.graphics, pen.get(), 0, 10, 90, 10), Ok);
    QVERIFY2(qAbs(Coverage(canvas.Finish()) - coverage) < 1.5, qPrintable(QString::number(Coverage(canvas.image))));
}

void tst_GdiplusFlat::fillsBlendSourceOverOrCopy_data()
{
    QTest::addColumn<CompositingMode>("mode");
    QTest::addColumn<ARGB>("color");
    QTest::addColumn<QRgb>("expected");

    QTest::newRow("source over, alpha 210") << CompositingModeSourceOver << ARGB(0xd2444c5f) << QRgb(0xff383f7b);
    QTest::newRow("source over, alpha 0") << CompositingModeSourceOver << ARGB(0x00444c5f) << QRgb(0xff0000ff);
    QTest::newRow("source over, opaque") << CompositingModeSourceOver << ARGB(0xff444c5f) << QRgb(0xff444c5f);
    QTest::newRow("source copy, alpha 0") << CompositingModeSourceCopy << ARGB(0x00444c5f) << QRgb(0x00000000);
}

void tst_GdiplusFlat::fillsBlendSourceOverOrCopy()
{
    QFETCH(CompositingMode, mode);
    QFETCH(ARGB, color);
    QFETCH(QRgb, expected);

    Canvas canvas(20, 20);
    canvas.painter.fillRect(canvas.image.rect(), Qt::blue);
    auto brush = MakeBrush(color);
    QCOMPARE(GdipSetCompositingMode(canvas.graphics, mode), Ok);
    QCOMPARE(GdipFillEllipseI(canvas.graphics, brush.get(), 0, 0, 19, 19), Ok);
    const QRgb centre = canvas.Finish().pixel(10, 10);
    QVERIFY2(qAbs(qRed(centre) - qRed(expected)) <= 1 && qAbs(qGreen(centre) - qGreen(expected)) <= 1 &&
                 qAbs(qBlue(centre) - qBlue(expected)) <= 1 && qAlpha(centre) == qAlpha(expected),
             qPrintable(QString::number(centre, 16)));
}

void tst_GdiplusFlat::arcsRunClockwiseFromTheXAxis_data()
{
    QTest::addColumn<REAL>("start");
    QTest::addColumn<QPoint>("inked");
    QTest::addColumn<QPoint>("blank");

    // Box (0,0,40,40), a quarter circle each; the middle of a quarter lies 14 pixels from
    // the box's centre in both directions.
    QTest::newRow("180: top left") << REAL(180) << QPoint(6, 6) << QPoint(34, 34);
    QTest::newRow("270: top right") << REAL(270) << QPoint(34, 6) << QPoint(6, 6);
    QTest::newRow("0: bottom right") << REAL(0) << QPoint(34, 34) << QPoint(34, 6);
    QTest::newRow("90: bottom left") << REAL(90) << QPoint(6, 34) << QPoint(34, 34);
}

void tst_GdiplusFlat::arcsRunClockwiseFromTheXAxis()
{
    QFETCH(REAL, start);
    QFETCH(QPoint, inked);
    QFETCH(QPoint, blank);

    Canvas canvas(42, 42);
    auto pen = MakePen(kOpaqueBlack, 3);
    QCOMPARE(GdipDrawArcI(canvas.graphics, pen.get(), 0, 0, 40, 40, start, 90), Ok);
    const QImage& image = canvas.Finish();
    QVERIFY(qAlpha(image.pixel(inked)) > 200);
    QCOMPARE(qAlpha(image.pixel(blank)), 0);
}

void tst_GdiplusFlat::fillModesDecideTheCentreOfAStar_data()
{
    QTest::addColumn<GpFillMode>("mode");
    QTest::addColumn<int>("centreAlpha");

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
        QCOMPARE(qAlpha(canvas.image.pixel(50, 10)), 255);
    }
    {
        // A closed spline with no tension follows the same five lines.
        Canvas canvas(100, 100);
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
    QCOMPARE(qAlpha(image.pixel(25, 10)), 0);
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
        const int x = -20 + 2 * i;
        points.push_back(GpPoint{x, int(std::lround(250 + 100 * std::sin(x * 2 * M_PI / kSize)))});
    }
    const GpPoint first = points.front(), last = points.back();

    Canvas canvas(kSize, kSize);
    auto pen = MakePen(kOpaqueBlack, 2);
    auto brush = MakeBrush(kOpaqueBlack);
    auto path = MakePath(FillModeAlternate);
    if (areaBelow) {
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
        const int curveY = points[size_t((x + 20) / 2)].Y;
        for (int y = 0; y < kSize; ++y) {
            const int alpha = qAlpha(image.pixel(x, y));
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
    painter.translate(20, 20);
    painter.scale(2, 2);
    painter.setClipRect(QRect(0, 0, 10, 10)); // device (20,20)-(39,39)
    const QPen pen(Qt::red, 3, Qt::DashLine);
    painter.setPen(pen);
    painter.setBrush(Qt::green);
    painter.setCompositionMode(QPainter::CompositionMode_Multiply);
    const QTransform transform = painter.transform();

    auto brush = MakeBrush(kOpaqueBlack);
    QCOMPARE(GdipFillRectangleI(canvas.graphics, brush.get(), 0, 0, 39, 39), Ok);

    QCOMPARE(painter.transform(), transform);
    QCOMPARE(painter.pen(), pen);
    QCOMPARE(painter.brush(), QBrush(Qt::green));
    QCOMPARE(painter.compositionMode(), QPainter::CompositionMode_Multiply);
    QVERIFY(!painter.testRenderHint(QPainter::Antialiasing));
    const QImage& image = canvas.Finish();
    QCOMPARE(qAlpha(image.pixel(10, 10)), 0);  // outside the clip
    QCOMPARE(qAlpha(image.pixel(25, 25)), 255); // device coordinates, not doubled and moved
}

void tst_GdiplusFlat::badArgumentsDrawNothing_data()
{
    QTest::addColumn<int>("call");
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
    case 0: status = GdipDrawLinesI(g, pen.get(), points, 0); break;
    case 1: status = GdipDrawLinesI(g, pen.get(), nullptr, 2); break;
    case 2: status = GdipFillPolygonI(g, brush.get(), points, 1, FillModeAlternate); break;
    case 3: status = GdipDrawClosedCurve2I(g, pen.get(), points, -1, 0.5f); break;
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
    QVERIFY(!noPen);
    // Whatever the path holds must still fill without trouble.
    GdipFillPath(g, brush.get(), path.get());
    QCOMPARE(Coverage(canvas.Finish()), 0.0);
}

void tst_GdiplusFlat::recorderWritesEveryCallWithItsArguments()
{
    GdipCallRecorder outer;
    const GpPoint points[] = {{0, 0}, {9, 4}};
    const REAL dashes[] = {2, 7.5f};
    {
        GdipCallRecorder inner;
        GpPen* pen = nullptr;
        GdipCreatePen1(0xff79889a, 2, UnitWorld, &pen);
        GdipSetPenDashArray(pen, dashes, 2);
        GdipDrawLinesI(nullptr, pen, points, 2);
        GdipDrawLinesI(nullptr, pen, nullptr, 0);
        GdipDrawArcI(nullptr, pen, 1, 2, 3, 4, 180, 90);
        GdipDeletePen(pen);
        QCOMPARE(inner.Calls(), QStringList({
                                    "GdipCreatePen1(#ff79889a, 2, UnitWorld)",
                                    "GdipSetPenDashArray([2 7.5], 2)",
                                    "GdipDrawLinesI([(0,0) (9,4)], 2)",
                                    "GdipDrawLinesI([], 0)",
                                    "GdipDrawArcI(1, 2, 3, 4, 180, 90)",
                                    "GdipDeletePen()",
                                }));
        QCOMPARE(inner.CallsTo("GdipDrawLinesI").size(), 2);
    }
    QVERIFY(outer.Calls().isEmpty());
    GdipSetSmoothingMode(nullptr, SmoothingModeHighQuality);
    QCOMPARE(outer.Calls(), QStringList{"GdipSetSmoothingMode(SmoothingModeHighQuality)"});
}

QTEST_GUILESS_MAIN(tst_GdiplusFlat)
#include "tst_gdiplusflat.moc"
