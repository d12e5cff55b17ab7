/*
 * Tests KXGdiPlusPainter in two ways: by the GDI+ calls it makes, as a GdipCallRecorder logs them
 * in text form, and by the pixels it leaves on a QImage. Record runs one operation through the
 * global gGdiPlusHelper on a painter over an image. Drawing then removes the set-up and release
 * calls, so each table case in OperationCases names only the calls that carry its geometry, pen
 * and fill. The remaining tests check pen styles, alpha handling, empty point arrays, the painted
 * coverage of outlines and fills, and that further instances leave GDI+ start-up and shut-down
 * alone.
 */
#include "gdipluspainter.h"

#include "gdipluscallrecorder.h"

#include <QBrush>
#include <QImage>
#include <QPainter>
#include <QPen>
#include <QtTest>

#include <functional>

namespace {

using Operation = std::function<void(const KXGdiPlusPainter&, QPainter*)>;

const QColor kColor(16, 32, 48); // #102030
const QPen kPen(kColor, 1);
const QBrush kBrush(kColor);
// Three points, which the recorder lists as "[(0,0) (10,10) (20,0)], 3": the coordinates in
// brackets followed by the point count.
const QPolygon kPoints({QPoint(0, 0), QPoint(10, 10), QPoint(20, 0)});
// Covers x 10..50 and y 20..40 inclusive. With radius 4 each straight edge stops 4 short of the
// corners (the top edge runs 14..46), and each corner arc lies in an 8 x 8 box at 10 or 42 (50 -
// 8) across and 20 or 32 (40 - 8) down.
const QRect kRoundRect(QPoint(10, 20), QPoint(50, 40));

// Any call starting with GdipDelete counts as a release, so Drawing drops the deletion of pens,
// brushes and paths as well as the graphics.
bool IsSetUpOrRelease(const QString& call)
{
    return call.startsWith("GdipCreateFromHDC(") || call.startsWith("GdipSetSmoothingMode(") ||
           call.startsWith("GdipSetCompositingMode(") || call.startsWith("GdipDelete");
}

// What an operation handed over apart from setting up and releasing.
QStringList Drawing(const QStringList& calls)
{
    // Keeps the remaining calls in their recorded order, because the expected lists are compared
    // in sequence.
    QStringList drawing;
    for (const QString& call : calls) {
        if (!IsSetUpOrRelease(call))
            drawing.append(call);
    }
    return drawing;
}

// The recorder is constructed after the painter and just before the operation runs. The call list
// is read before either of them goes out of scope. Callers that inspect pixels pass their own
// image; otherwise a 60 x 60 scratch image is the target.
QStringList Record(const Operation& operation, QImage* image = nullptr)
{
    QImage scratch(60, 60, QImage::Format_ARGB32_Premultiplied);
    QImage& target = image ? *image : scratch;
    QPainter painter(&target);
    GdipCallRecorder recorder;
    operation(gGdiPlusHelper, &painter);
    return recorder.Calls();
}

// Counts calls by prefix, so that each kind of create can be matched against its delete.
int Count(const QStringList& calls, const QString& prefix)
{
    return int(std::count_if(calls.begin(), calls.end(), [&](const QString& call) { return call.startsWith(prefix); }));
}

// name labels the data row, and drawing is the expected output of Drawing for the operation.
struct OperationCase {
    const char* name;
    Operation operation;
    QStringList drawing;
};

const QList<OperationCase>& OperationCases()
{
    // kPen is opaque, solid and 1 wide, so every case drawn with it opens with exactly these two
    // pen calls.
    static const QStringList solidPen{"GdipCreatePen1(#ff102030, 1, UnitWorld)", "GdipSetPenDashStyle(DashStyleSolid)"};
    // Built once and held static, so the data function and the test function index the same list.
    static const QList<OperationCase> cases{
        {"DrawLine with KXPointD",
         [](const KXGdiPlusPainter& p, QPainter* q) { p.DrawLine(q, kPen, KXPointD(0.5, 1), KXPointD(20, 3.25)); },
         solidPen + QStringList{"GdipDrawLine(0.5, 1, 20, 3.25)"}},
        {"DrawLine with QPoint",
         [](const KXGdiPlusPainter& p, QPainter* q) { p.DrawLine(q, kPen, QPoint(1, 2), QPoint(30, 4)); },
         solidPen + QStringList{"GdipDrawLineI(1, 2, 30, 4)"}},
        {"DrawRect of (0,0)-(9,9)",
         [](const KXGdiPlusPainter& p, QPainter* q) { p.DrawRect(q, kPen, QRect(0, 0, 10, 10)); },
         solidPen + QStringList{"GdipDrawRectangleI(0, 0, 9, 9)"}},
        {"DrawRoundRect: eight strokes",
         [](const KXGdiPlusPainter& p, QPainter* q) { p.DrawRoundRect(q, kPen, kRoundRect, 4); },
         solidPen + QStringList{"GdipDrawLineI(10, 36, 10, 24)", "GdipDrawLineI(14, 20, 46, 20)",
                                "GdipDrawLineI(50, 24, 50, 36)", "GdipDrawLineI(46, 40, 14, 40)",
                                "GdipDrawArcI(10, 20, 8, 8, 180, 90)", "GdipDrawArcI(42, 20, 8, 8, 270, 90)",
                                "GdipDrawArcI(10, 32, 8, 8, 90, 90)", "GdipDrawArcI(42, 32, 8, 8, 0, 90)"}},
        {"DrawEllipse of KXRectD (0,0,10,10)",
         [](const KXGdiPlusPainter& p, QPainter* q) { p.DrawEllipse(q, kPen, KXRectD(0, 0, 10, 10)); },
         solidPen + QStringList{"GdipDrawEllipse(0, 0, 9, 9)"}},
        {"DrawEllipse of QRect (2,3)-(11,7)",
         [](const KXGdiPlusPainter& p, QPainter* q) { p.DrawEllipse(q, kPen, QRect(QPoint(2, 3), QPoint(11, 7))); },
         solidPen + QStringList{"GdipDrawEllipseI(2, 3, 9, 4)"}},
        {"DrawCurve", [](const KXGdiPlusPainter& p, QPainter* q) { p.DrawCurve(q, kPen, kPoints, 0.5f); },
         solidPen + QStringList{"GdipCreatePath(FillModeAlternate)",
                                "GdipAddPathCurve2I([(0,0) (10,10) (20,0)], 3, 0.5)", "GdipDrawPath()"}},
        {"DrawPolyline", [](const KXGdiPlusPainter& p, QPainter* q) { p.DrawPolyline(q, kPen, kPoints); },
         solidPen + QStringList{"GdipDrawLinesI([(0,0) (10,10) (20,0)], 3)"}},
        {"FillCurve", [](const KXGdiPlusPainter& p, QPainter* q) { p.FillCurve(q, kBrush, kPoints, 0.5f, 128); },
         {"GdipCreateSolidFill(#80102030)", "GdipCreatePath(FillModeAlternate)",
          "GdipAddPathCurve2I([(0,0) (10,10) (20,0)], 3, 0.5)", "GdipFillPath()"}},
        {"FillCurveArea: down to y = 2000",
         [](const KXGdiPlusPainter& p, QPainter* q) {
             // The expected path closes the area under the curve: a line from y = 2000 up to the
             // first point, then the curve, then a line from the last point back down to y = 2000.
             p.FillCurveArea(q, kBrush, QPolygon({QPoint(5, 10), QPoint(15, 30), QPoint(25, 12)}), 0.5f, 128);
         },
         {"GdipCreateSolidFill(#80102030)", "GdipCreatePath(FillModeAlternate)", "GdipAddPathLineI(5, 2000, 5, 10)",
          "GdipAddPathCurve2I([(5,10) (15,30) (25,12)], 3, 0.5)", "GdipAddPathLineI(25, 12, 25, 2000)",
          "GdipFillPath()"}},
        {"FillRect of (0,0)-(9,9)",
         [](const KXGdiPlusPainter& p, QPainter* q) { p.FillRect(q, kBrush, QRect(0, 0, 10, 10), 210); },
         {"GdipCreateSolidFill(#d2102030)", "GdipFillRectangleI(0, 0, 9, 9)"}},
        {"FillRoundRect: one path",
         [](const KXGdiPlusPainter& p, QPainter* q) { p.FillRoundRect(q, kColor, kRoundRect, 4, 255); },
         {"GdipCreateSolidFill(#ff102030)", "GdipCreatePath(FillModeAlternate)", "GdipAddPathLineI(10, 36, 10, 24)",
          "GdipAddPathArcI(10, 20, 8, 8, 180, 90)", "GdipAddPathLineI(14, 20, 46, 20)",
          "GdipAddPathArcI(42, 20, 8, 8, 270, 90)", "GdipAddPathLineI(50, 24, 50, 36)",
          "GdipAddPathArcI(42, 32, 8, 8, 0, 90)", "GdipAddPathLineI(46, 40, 14, 40)",
          "GdipAddPathArcI(10, 32, 8, 8, 90, 90)", "GdipFillPath()"}},
        {"DrawFilledClosedCurve: fill, then a solid opaque outline",
         [](const KXGdiPlusPainter& p, QPainter* q) {
             // The fill alpha of 100 gives #64. The outline colour's own alpha of 7 is replaced by
             // ff, the pen is 2 wide, and both the fill and the outline use tension 0.3.
             p.DrawFilledClosedCurve(q, kPoints, kColor, QColor(1, 2, 3, 7), 2, 100, 0.3f);
         },
         {"GdipCreateSolidFill(#64102030)", "GdipCreatePen1(#ff010203, 2, UnitWorld)",
          "GdipFillClosedCurve2I([(0,0) (10,10) (20,0)], 3, 0.3, FillModeWinding)",
          "GdipDrawClosedCurve2I([(0,0) (10,10) (20,0)], 3, 0.3)"}},
        {"FillEllipse of KXRectD with alpha 300",
         [](const KXGdiPlusPainter& p, QPainter* q) { p.FillEllipse(q, KXRectD(1.5, 2, 10, 6), kColor, 300); },
         {"GdipCreateSolidFill(#2c102030)", "GdipFillEllipse(1.5, 2, 9, 5)"}},
        {"FillEllipse of QRect, opaque",
         [](const KXGdiPlusPainter& p, QPainter* q) {
             // The expectation is an opaque ff even though this colour has alpha 0. The inclusive
             // QRect from (2,3) to (11,7) is recorded with width 9 and height 4.
             p.FillEllipse(q, QRect(QPoint(2, 3), QPoint(11, 7)), QColor(16, 32, 48, 0));
         },
         {"GdipCreateSolidFill(#ff102030)", "GdipFillEllipseI(2, 3, 9, 4)"}},
        {"FillPolygon, opaque", [](const KXGdiPlusPainter& p, QPainter* q) { p.FillPolygon(q, kPoints, kColor); },
         {"GdipCreateSolidFill(#ff102030)", "GdipFillPolygonI([(0,0) (10,10) (20,0)], 3, FillModeAlternate)"}},
    };
    return cases;
}

} // namespace

class tst_GdiPlusPainter : public QObject {
    Q_OBJECT

private slots:
    void everyOperationHandsOverItsGeometry_data();
    void everyOperationHandsOverItsGeometry();
    void penStyleBecomesDashes_data();
    void penStyleBecomesDashes();
    void penIsOpaqueWithItsIntegerWidth_data();
    void penIsOpaqueWithItsIntegerWidth();
    void alphaUsesTheLowEightBits_data();
    void alphaUsesTheLowEightBits();
    void emptyPointArraysDrawNothing_data();
    void emptyPointArraysDrawNothing();
    void outlinesCoverTheInclusiveCorners();
    void roundedFillMatchesItsOutline();
    void curveAreaReachesTheBottomOfThePlot();
    void laterInstancesNeitherStartNorStopGdiPlus();
};

// Each row carries only an index into OperationCases and takes the case's own name as its label.
void tst_GdiPlusPainter::everyOperationHandsOverItsGeometry_data()
{
    QTest::addColumn<int>("index");
    for (int i = 0; i < OperationCases().size(); ++i)
        QTest::newRow(OperationCases()[i].name) << i;
}

void tst_GdiPlusPainter::everyOperationHandsOverItsGeometry()
{
    QFETCH(int, index);
    const OperationCase& test = OperationCases()[index];
    const QStringList calls = Record(test.operation);

    // The first three calls always open the graphics and then set high-quality smoothing and
    // source-over compositing, in that order.
    QCOMPARE(calls.mid(0, 3), QStringList({"GdipCreateFromHDC()", "GdipSetSmoothingMode(SmoothingModeHighQuality)",
                                           "GdipSetCompositingMode(CompositingModeSourceOver)"}));
    QCOMPARE(Drawing(calls), test.drawing);
    // Everything made is released, the graphics last.
    QCOMPARE(calls.last(), QString("GdipDeleteGraphics()"));
    // Each pen, brush and path created must be deleted once, so a case that created two pens would
    // need two deletions.
    QCOMPARE(Count(calls, "GdipDeletePen("), Count(calls, "GdipCreatePen1("));
    QCOMPARE(Count(calls, "GdipDeleteBrush("), Count(calls, "GdipCreateSolidFill("));
    QCOMPARE(Count(calls, "GdipDeletePath("), Count(calls, "GdipCreatePath("));
}

// Dash becomes a 2-on, 7-off dash array and dot becomes 1 on, 2 off. Dash-dot, dash-dot-dot and no
// pen record no dash call at all, not even the solid style.
void tst_GdiPlusPainter::penStyleBecomesDashes_data()
{
    QTest::addColumn<Qt::PenStyle>("style");
    QTest::addColumn<QStringList>("dashes");

    QTest::newRow("solid") << Qt::SolidLine << QStringList{"GdipSetPenDashStyle(DashStyleSolid)"};
    QTest::newRow("dash: 2 on, 7 off")
        << Qt::DashLine << QStringList{"GdipSetPenDashStyle(DashStyleDash)", "GdipSetPenDashArray([2 7], 2)"};
    QTest::newRow("dot: 1 on, 2 off")
        << Qt::DotLine << QStringList{"GdipSetPenDashStyle(DashStyleDash)", "GdipSetPenDashArray([1 2], 2)"};
    QTest::newRow("dash-dot stays solid") << Qt::DashDotLine << QStringList{};
    QTest::newRow("dash-dot-dot stays solid") << Qt::DashDotDotLine << QStringList{};
    // A pen of Qt::NoPen still creates a GDI+ pen and draws the line.
    QTest::newRow("no pen still draws, solid") << Qt::NoPen << QStringList{};
}

void tst_GdiPlusPainter::penStyleBecomesDashes()
{
    QFETCH(Qt::PenStyle, style);
    QFETCH(QStringList, dashes);

    QPen pen(kColor, 2, style);
    const QStringList drawing = Drawing(Record([&](const KXGdiPlusPainter& p, QPainter* q) {
        p.DrawLine(q, pen, QPoint(0, 5), QPoint(40, 5));
    }));
    // The pen's width of 2 appears unchanged in the creation call.
    QCOMPARE(drawing, QStringList{"GdipCreatePen1(#ff102030, 2, UnitWorld)"} + dashes +
                          QStringList{"GdipDrawLineI(0, 5, 40, 5)"});
}

void tst_GdiPlusPainter::penIsOpaqueWithItsIntegerWidth_data()
{
    QTest::addColumn<QPen>("pen");
    QTest::addColumn<QString>("created");

    // The colour's alpha is dropped, and the pen is created with ff.
    QTest::newRow("transparent colour") << QPen(QColor(1, 2, 3, 0), 1) << "GdipCreatePen1(#ff010203, 1, UnitWorld)";
    QTest::newRow("width 0 stays 0") << QPen(QColor(1, 2, 3), 0) << "GdipCreatePen1(#ff010203, 0, UnitWorld)";
    QTest::newRow("width 4") << QPen(QColor(1, 2, 3), 4) << "GdipCreatePen1(#ff010203, 4, UnitWorld)";
}

void tst_GdiPlusPainter::penIsOpaqueWithItsIntegerWidth()
{
    QFETCH(QPen, pen);
    QFETCH(QString, created);
    const QStringList calls =
        Record([&](const KXGdiPlusPainter& p, QPainter* q) { p.DrawRect(q, pen, QRect(0, 0, 10, 10)); });
    // filter matches any call containing the text, so this also proves that exactly one pen was
    // created.
    QCOMPARE(calls.filter("GdipCreatePen1"), QStringList{created});
}

void tst_GdiPlusPainter::alphaUsesTheLowEightBits_data()
{
    QTest::addColumn<int>("alpha");
    QTest::addColumn<int>("drawn");

    QTest::newRow("255 opaque") << 255 << 255;
    QTest::newRow("0 invisible") << 0 << 0;
    QTest::newRow("210") << 210 << 210;
    // Only the low byte of the alpha is used: 256 gives 0, and 466 = 256 + 210 gives 210.
    QTest::newRow("256 as 0") << 256 << 0;
    QTest::newRow("466 as 210") << 466 << 210;
}

void tst_GdiPlusPainter::alphaUsesTheLowEightBits()
{
    QFETCH(int, alpha);
    QFETCH(int, drawn);

    QImage image(20, 20, QImage::Format_ARGB32_Premultiplied);
    image.fill(Qt::transparent);
    const QStringList calls = Record(
        [&](const KXGdiPlusPainter& p, QPainter* q) { p.FillRect(q, QBrush(Qt::black), QRect(0, 0, 20, 20), alpha); },
        &image);
    // drawn is written as two hex digits followed by the black RGB, so 210 gives "#d2000000" and 0
    // gives "#00000000".
    QCOMPARE(calls.filter("GdipCreateSolidFill"),
             QStringList{"GdipCreateSolidFill(#" + QString("%1").arg(drawn, 2, 16, QChar('0')) + "000000)"});
    // The pixel's alpha matches the recorded brush, so what is painted agrees with what was handed
    // over.
    QCOMPARE(qAlpha(image.pixel(10, 10)), drawn);
}

void tst_GdiPlusPainter::emptyPointArraysDrawNothing_data()
{
    // operation picks the branch of the switch in the test function, in the same order as these
    // rows.
    QTest::addColumn<int>("operation");
    QTest::addColumn<QString>("handedOver");

    // Empty arrays are still handed over to GDI+, with a count of 0.
    QTest::newRow("DrawCurve") << 0 << "GdipAddPathCurve2I([], 0, 0.5)";
    QTest::newRow("DrawPolyline") << 1 << "GdipDrawLinesI([], 0)";
    QTest::newRow("FillCurve") << 2 << "GdipAddPathCurve2I([], 0, 0.5)";
    QTest::newRow("FillPolygon") << 3 << "GdipFillPolygonI([], 0, FillModeAlternate)";
    QTest::newRow("DrawFilledClosedCurve") << 4 << "GdipDrawClosedCurve2I([], 0, 0.5)";
}

void tst_GdiPlusPainter::emptyPointArraysDrawNothing()
{
    QFETCH(int, operation);
    QFETCH(QString, handedOver);

    const QPolygon none;
    QImage image(20, 20, QImage::Format_ARGB32_Premultiplied);
    image.fill(Qt::transparent);
    const QStringList calls = Record(
        [&](const KXGdiPlusPainter& p, QPainter* q) {
            switch (operation) {
            case 0: p.DrawCurve(q, kPen, none, 0.5f); break;
            case 1: p.DrawPolyline(q, kPen, none); break;
            case 2: p.FillCurve(q, kBrush, none, 0.5f, 255); break;
            case 3: p.FillPolygon(q, none, kColor); break;
            case 4: p.DrawFilledClosedCurve(q, none, kColor, kColor, 1, 255, 0.5f); break;
            }
        },
        &image);
    // On failure, the message lists every recorded call.
    QVERIFY2(calls.contains(handedOver), qPrintable(calls.join('\n')));
    // The image must still equal a fresh transparent image of the same size and format.
    QCOMPARE(image, [] {
        QImage blank(20, 20, QImage::Format_ARGB32_Premultiplied);
        blank.fill(Qt::transparent);
        return blank;
    }());
}

void tst_GdiPlusPainter::outlinesCoverTheInclusiveCorners()
{
    QImage image(12, 12, QImage::Format_ARGB32_Premultiplied);
    image.fill(Qt::transparent);
    QPainter painter(&image);
    // The painter's own transformation does not apply.
    painter.translate(1, 1);
    // The inclusive rect (0,0)-(9,9) is inked at 0..9 and not at 1..10, which shows the translate
    // above is ignored. Pixel (10,5) stays empty, and so does the interior.
    gGdiPlusHelper.DrawRect(&painter, QPen(Qt::black, 1), QRect(QPoint(0, 0), QPoint(9, 9)));
    painter.end();

    for (const QPoint inked : {QPoint(0, 0), QPoint(9, 0), QPoint(0, 9), QPoint(9, 9), QPoint(5, 9)}) {
        const int alpha = qAlpha(image.pixel(inked));
        QVERIFY2(alpha == 255, qPrintable(QString("(%1,%2): %3").arg(inked.x()).arg(inked.y()).arg(alpha)));
    }
    QCOMPARE(qAlpha(image.pixel(10, 5)), 0);
    QCOMPARE(qAlpha(image.pixel(5, 5)), 0);
}

void tst_GdiPlusPainter::roundedFillMatchesItsOutline()
{
    // The inclusive rect ends at 29,19, so it spans the whole 30 x 20 image.
    const QRect rect(QPoint(0, 0), QPoint(29, 19));
    QImage filled(30, 20, QImage::Format_ARGB32_Premultiplied);
    filled.fill(Qt::transparent);
    QImage outlined = filled;
    {
        QPainter painter(&filled);
        gGdiPlusHelper.FillRoundRect(&painter, Qt::black, rect, 6, 255);
    }
    {
        QPainter painter(&outlined);
        gGdiPlusHelper.DrawRoundRect(&painter, QPen(Qt::black, 1), rect, 6);
    }
    // The fill reaches the outline's middle everywhere, corners included, and not beyond it.
    QCOMPARE(qAlpha(filled.pixel(15, 10)), 255);
    // The corner pixel lies outside the rounded corner, so neither the fill nor the outline
    // reaches it.
    QCOMPARE(qAlpha(filled.pixel(0, 0)), 0);
    QCOMPARE(qAlpha(outlined.pixel(0, 0)), 0);
    QCOMPARE(qAlpha(outlined.pixel(15, 0)), 255);
    QCOMPARE(qAlpha(outlined.pixel(15, 10)), 0);
    const QPoint onCornerArc(2, 2); // 6 - 6 / sqrt(2) from the edges, rounded
    QVERIFY(qAlpha(outlined.pixel(onCornerArc)) > 100);
    // Partial coverage: the alpha must fall strictly between 28 and 228, neither empty nor full.
    QVERIFY(qAbs(qAlpha(filled.pixel(onCornerArc)) - 128) < 100);
}

void tst_GdiPlusPainter::curveAreaReachesTheBottomOfThePlot()
{
    // The fill reaches down to y = 2000, far past this 40-row image, so it is cut off at row 39.
    QImage image(30, 40, QImage::Format_ARGB32_Premultiplied);
    image.fill(Qt::transparent);
    QPainter painter(&image);
    gGdiPlusHelper.FillCurveArea(&painter, QBrush(Qt::black), QPolygon({QPoint(5, 10), QPoint(15, 20), QPoint(25, 10)}),
                                 0.5f, 255);
    painter.end();
    QCOMPARE(qAlpha(image.pixel(15, 5)), 0);   // above the curve
    QCOMPARE(qAlpha(image.pixel(15, 25)), 255); // below it
    QCOMPARE(qAlpha(image.pixel(10, 39)), 255); // down to the lower edge
    // x = 28 lies right of the last point at x = 25, where the closing line drops, so nothing is
    // filled there.
    QCOMPARE(qAlpha(image.pixel(28, 39)), 0);   // but only under the curve
}

void tst_GdiPlusPainter::laterInstancesNeitherStartNorStopGdiPlus()
{
    // The recorder exists before the extra instances are constructed and after they are destroyed,
    // so their construction and destruction are both recorded.
    GdipCallRecorder recorder;
    {
        KXGdiPlusPainter second;
        KXGdiPlusPainter third;
    }
    QVERIFY(recorder.CallsTo("GdiplusStartup").isEmpty());
    QVERIFY(recorder.CallsTo("GdiplusShutdown").isEmpty());

    // GDI+ still runs for the global instance.
    QImage image(4, 4, QImage::Format_ARGB32_Premultiplied);
    image.fill(Qt::transparent);
    QPainter painter(&image);
    // Drawing through the global instance after the others are destroyed shows that GDI+ has not
    // been shut down.
    gGdiPlusHelper.FillRect(&painter, QBrush(Qt::black), QRect(0, 0, 4, 4), 255);
    painter.end();
    QCOMPARE(qAlpha(image.pixel(2, 2)), 255);
}

// The tests paint only onto QImage, so no GUI application object is created.
QTEST_GUILESS_MAIN(tst_GdiPlusPainter)
#include "tst_gdipluspainter.moc"
