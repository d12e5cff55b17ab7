/*
 * Checks KXAxis, mostly through a KXGraphWidget: how values map to pixels, how labels are
 * formatted and placed, and what is drawn when tick and label buffers are missing, empty or
 * hidden. Each test builds a fresh graph with MakeGraph, puts in the axis under test with SetXAxis
 * or SetYAxis, then grabs the widget so that it paints. Drawn results are found by colour: grid
 * ink in blue and label ink in red on white. InkBox locates them, and the tolerant checks from
 * pixelcheck.h compare single pixels.
 */
#include "axis.h"
#include "graphwidget.h"

#include "bufferof.h"
#include "pixelcheck.h"

#include <QPainter>
#include <QtTest>

#include <cmath>
#include <limits>
#include <memory>

namespace {

// Three far-apart colours, so that InkBox can tell background, grid lines and label text apart
// even with a tolerance of 60 per channel.
const QColor kBackground(Qt::white);
const QColor kGrid(Qt::blue);
const QColor kLabel(Qt::red);

// A graph of the given size on white whose axes draw nothing unless a test asks them to.
std::unique_ptr<KXGraphWidget> MakeGraph(QSize size = QSize(600, 200))
{
    // Hidden labels and 0..1 axes are the baseline, and tests that want text replace an axis. The
    // window palette is set here so the background is white whatever style is active.
    auto graph = std::make_unique<KXGraphWidget>(nullptr, "graph", size.width(), size.height(), 0);
    graph->resize(size);
    QPalette colors = graph->palette();
    colors.setColor(QPalette::Window, kBackground);
    colors.setColor(QPalette::WindowText, Qt::black);
    graph->setPalette(colors);
    graph->SetXAxis(0, 1);
    graph->SetYAxis(0, 1);
    graph->mXAxis->HideLabels();
    graph->mYAxis->HideLabels();
    return graph;
}

// Bounding box of the pixels of one colour inside the frame.
QRect InkBox(const QImage& image, const QColor& ink)
{
    // The box starts as a null QRect, so it stays empty when no pixel matches. The outermost row
    // and column on each side are skipped to keep a frame out of the box, and the tolerance of 60
    // also catches antialiased text edges.
    QRect box;
    for (int y = 1; y < image.height() - 1; ++y)
        for (int x = 1; x < image.width() - 1; ++x)
            if (Near(image.pixel(x, y), ink, 60))
                box |= QRect(x, y, 1, 1);
    return box;
}

} // namespace

class tst_Axis : public QObject {
    Q_OBJECT

private slots:
    void map_data();
    void map();
    void freeStandingAxisMapsToZero();
    void labelText_data();
    void labelText();
    void endLabels_data();
    void endLabels();
    void labelsAtTheirValues();
    void emptyAndMissingBuffers_data();
    void emptyAndMissingBuffers();
    void hiddenLabelsKeepTheGrid();
};

void tst_Axis::map_data()
{
    QTest::addColumn<bool>("vertical");
    QTest::addColumn<bool>("log");
    QTest::addColumn<float>("min");
    QTest::addColumn<float>("max");
    QTest::addColumn<float>("value");
    QTest::addColumn<int>("expected");

    const float inf = std::numeric_limits<float>::infinity();
    const float nan = std::numeric_limits<float>::quiet_NaN();
    // The graph is 600 x 200: x1 = 0, x2 = 599, y1 = 0, y2 = 199.
    QTest::newRow("log x, lower end") << false << true << 10.f << 20000.f << 10.f << 0;
    QTest::newRow("log x, upper end") << false << true << 10.f << 20000.f << 20000.f << 599;
    // Log mapping, truncated: log10(1000 / 10) / log10(20000 / 10) = 2 / 3.301 = 0.606 of 599
    // pixels gives 362.9, so 362.
    QTest::newRow("log x, 1 kHz") << false << true << 10.f << 20000.f << 1000.f << 362;
    // Values a log scale cannot take (zero, negatives, NaN) are expected one whole axis length
    // before x1: 0 - 599.
    QTest::newRow("log x, zero one length before") << false << true << 10.f << 20000.f << 0.f << -599;
    QTest::newRow("log x, negative") << false << true << 10.f << 20000.f << -5.f << -599;
    QTest::newRow("log x, not a number") << false << true << 10.f << 20000.f << nan << -599;
    // Not clamped: 4 / 3.301 * 599 = 725.8, truncated to 725.
    QTest::newRow("log x, beyond the range") << false << true << 10.f << 20000.f << 100000.f << 725;
    QTest::newRow("linear y, lower end") << true << false << 50.f << 110.f << 50.f << 199;
    QTest::newRow("linear y, upper end") << true << false << 50.f << 110.f << 110.f << 0;
    // 80 is halfway up 50..110, so 199 - 0.5 * 199 = 99.5, truncated to 99.
    QTest::newRow("linear y, truncated") << true << false << 50.f << 110.f << 80.f << 99;
    // 170 lies one whole range above 110, so 199 - 2 * 199 = -199.
    QTest::newRow("linear y, above the range") << true << false << 50.f << 110.f << 170.f << -199;
    // Half a pixel outside the rectangle: truncated toward zero, onto the edge, not floored past it.
    QTest::newRow("linear x, half a pixel before the start") << false << false << 0.f << 599.f << -0.5f << 0;
    QTest::newRow("linear y, half a pixel above the top") << true << false << 0.f << 199.f << 199.5f << 0;
    // On a vertical log axis an invalid value lands one length below the bottom instead: 199 + 199
    // = 398.
    QTest::newRow("log y, zero one length below") << true << true << 10.f << 1000.f << 0.f << 398;
    // Non-finite and huge values are expected a fixed 100000 pixels past an edge: 199 + 100000
    // below, 0 - 100000 above.
    QTest::newRow("linear y, minus infinity held far below") << true << false << -20.f << 10.f << -inf << 100199;
    QTest::newRow("linear y, not a number held far below") << true << false << -20.f << 10.f << nan << 100199;
    QTest::newRow("linear y, huge held far above") << true << false << -20.f << 10.f << 1e30f << -100000;
    // Horizontally the same offset applies, on a log axis as on a linear one: 599 + 100000 on the
    // right, 0 - 100000 on the left.
    QTest::newRow("linear x, infinity held far right") << false << false << 0.f << 1.f << inf << 100599;
    QTest::newRow("linear x, huge negative held far left") << false << false << 0.f << 1.f << -1e30f << -100000;
    QTest::newRow("log x, infinity held far right") << false << true << 10.f << 20000.f << inf << 100599;
}

void tst_Axis::map()
{
    QFETCH(bool, vertical);
    QFETCH(bool, log);
    QFETCH(float, min);
    QFETCH(float, max);
    QFETCH(float, value);
    QFETCH(int, expected);

    auto graph = MakeGraph();
    // Only the axis under test is replaced; the other keeps MakeGraph's 0..1 range and hidden
    // labels.
    if (vertical)
        graph->SetYAxis(min, max, nullptr, nullptr, QPen(), QString(), log);
    else
        graph->SetXAxis(min, max, nullptr, nullptr, QPen(), QString(), log);
    graph->grab(); // the paint draws the axes, which fixes their rectangle
    KXAxis* axis = vertical ? graph->mYAxis : graph->mXAxis;
    QCOMPARE(axis->Map(value), expected);
}

void tst_Axis::freeStandingAxisMapsToZero()
{
    // The axis is drawn straight onto a pixmap and no graph owns it. After Draw over a 600 x 200
    // rectangle, the upper end of its log range still maps to 0. Its units string doubles as both
    // name and object name.
    KXAxis axis(10, 20000, nullptr, nullptr, QPen(), "Hz", true);
    QPixmap pixmap(600, 200);
    QPainter painter(&pixmap);
    axis.Draw(&painter, QRect(QPoint(0, 0), QPoint(599, 199)));
    QCOMPARE(axis.Map(20000), 0);
    QCOMPARE(axis.GetName(), QString("Hz"));
    QCOMPARE(axis.objectName(), QString("Hz"));
}

void tst_Axis::labelText_data()
{
    QTest::addColumn<float>("value");
    QTest::addColumn<QString>("units");
    QTest::addColumn<QString>("expected");

    // Values round to the nearest whole number, and the units follow with no space: 62.7 gives 63,
    // 79.4 gives 79.
    QTest::newRow("whole") << 1000.f << "Hz" << "1000Hz";
    QTest::newRow("rounded up") << 62.7f << "dB" << "63dB";
    QTest::newRow("rounded down") << 79.4f << "dB" << "79dB";
    QTest::newRow("negative") << -15.f << "dB" << "-15dB";
    QTest::newRow("no units") << 100000.f << "" << "100000";
}

void tst_Axis::labelText()
{
    QFETCH(float, value);
    QFETCH(QString, units);
    QFETCH(QString, expected);

    KXAxis axis(0, 1, nullptr, nullptr, QPen(), units, false);
    QCOMPARE(axis.LabelText(value), expected);
}

void tst_Axis::endLabels_data()
{
    QTest::addColumn<bool>("vertical");
    QTest::addColumn<QRect>("upperBox");
    QTest::addColumn<bool>("rightAligned");

    // On a 600 x 200 graph the lower end's text sits left-aligned in the box at (2, 187).
    QTest::newRow("x axis: upper end at the right of the bottom edge") << false << QRect(559, 187, 40, 12) << true;
    QTest::newRow("y axis: upper end at the top left") << true << QRect(2, 0, 40, 12) << false;
}

void tst_Axis::endLabels()
{
    QFETCH(bool, vertical);
    QFETCH(QRect, upperBox);
    QFETCH(bool, rightAligned);

    auto graph = MakeGraph();
    QPen pen(kLabel, 0);
    if (vertical) {
        graph->SetYAxis(0, 100, nullptr, nullptr, pen, "");
    } else {
        graph->SetXAxis(0, 100, nullptr, nullptr, pen, "");
        // Hidden again so that only the x axis writes text into the bottom-left box.
        graph->mYAxis->HideLabels();
    }
    const QImage image = graph->grab().toImage();

    // Both orientations put their lower end's label in this same bottom-left box. The ink of each
    // box is found on its own copy, then shifted back into whole-image coordinates.
    const QRect lowerBox(2, 187, 40, 12);
    const QRect upper = InkBox(image.copy(upperBox), kLabel).translated(upperBox.topLeft());
    const QRect lower = InkBox(image.copy(lowerBox), kLabel).translated(lowerBox.topLeft());
    QVERIFY2(!upper.isEmpty() && !lower.isEmpty(), "both ends labelled");
    QCOMPARE(InkBox(image, kLabel), upper | lower); // nothing else written
    QVERIFY(lower.left() <= lowerBox.left() + 2);
    if (rightAligned)
        QVERIFY2(upper.right() >= upperBox.right() - 2, "right-aligned");
    else
        QVERIFY2(upper.left() <= upperBox.left() + 2, "left-aligned");
    QVERIFY2(upper.width() > lower.width(), "the upper end prints 100, the lower 0");
}

void tst_Axis::labelsAtTheirValues()
{
    // x labels stand right of their position along the bottom edge; y labels hang below theirs
    // along the left edge.
    auto graph = MakeGraph(QSize(401, 201));
    // One label at 50. On a 401 x 201 graph that is x = 400 / 2 = 200 and y = 200 - 100 = 100,
    // both whole pixels.
    auto labels = BufferOf({50});
    QPen pen(kLabel, 0);
    graph->SetXAxis(0, 100, nullptr, labels.get(), pen, "");
    graph->mYAxis->HideLabels();
    const QImage xImage = graph->grab().toImage();
    // Resetting the x axis drops its label buffer before the y axis gets the same one, so the
    // second image holds only y label text.
    graph->SetXAxis(0, 100);
    graph->mXAxis->HideLabels();
    graph->SetYAxis(0, 100, nullptr, labels.get(), pen, "");
    const QImage yImage = graph->grab().toImage();

    const QRect xInk = InkBox(xImage, kLabel);
    // The label must start within a few pixels right of x = 200 and lie in the bottom 12 rows.
    QVERIFY(QRect(202, 188, 40, 12).contains(xInk));
    QVERIFY(xInk.left() <= 204);
    const QRect yInk = InkBox(yImage, kLabel);
    // The label must start at row 100 or just below it and hang downward.
    QVERIFY(QRect(2, 100, 40, 12).contains(yInk));
    QVERIFY(yInk.top() <= 103);
}

void tst_Axis::emptyAndMissingBuffers_data()
{
    QTest::addColumn<int>("ticks"); // -1: no buffer
    QTest::addColumn<int>("labels");
    QTest::addColumn<bool>("gridDrawn");
    QTest::addColumn<bool>("textDrawn");

    // Missing buffers still give end labels but no grid; empty buffers give neither; a tick buffer
    // draws its grid even when the label buffer is empty.
    QTest::newRow("no buffers: end labels, no grid") << -1 << -1 << false << true;
    QTest::newRow("empty buffers: nothing") << 0 << 0 << false << false;
    QTest::newRow("one tick, empty labels") << 1 << 0 << true << false;
    QTest::newRow("one tick, one label") << 1 << 1 << true << true;
}

void tst_Axis::emptyAndMissingBuffers()
{
    QFETCH(int, ticks);
    QFETCH(int, labels);
    QFETCH(bool, gridDrawn);
    QFETCH(bool, textDrawn);

    // A negative count gives a null buffer; otherwise every entry is 30.
    const auto buffer = [](int count) { return count < 0 ? nullptr : BufferOf(std::vector<float>(count, 30)); };
    auto tickBuffer = buffer(ticks);
    auto labelBuffer = buffer(labels);
    auto graph = MakeGraph();
    // The grid is drawn in blue and the labels in red, so grid and text are detected separately by
    // colour.
    graph->SetYAxis(0, 100, tickBuffer.get(), labelBuffer.get(), QPen(kGrid, 0), "");
    graph->mYAxis->SetLabelPen(*std::make_unique<QPen>(kLabel, 0));
    const QImage image = graph->grab().toImage();

    QCOMPARE(!InkBox(image, kGrid).isEmpty(), gridDrawn);
    QCOMPARE(!InkBox(image, kLabel).isEmpty(), textDrawn);
    // 199 - 0.3 * 199 = 139.3, truncated to row 139; x = 300 is mid-width.
    if (gridDrawn) // 30 on 0..100 over y1 = 0, y2 = 199
        COMPARE_PIXEL(image, QPoint(300, 139), kGrid);
}

void tst_Axis::hiddenLabelsKeepTheGrid()
{
    // Ticks at 25, 50 and 75 serve as both grid and label positions. On 0..599 they map to 149.75,
    // 299.5 and 449.25, truncated to the columns checked at the end.
    auto ticks = BufferOf({25, 50, 75});
    auto graph = MakeGraph();
    QPen labelPen(kLabel, 0);
    graph->SetXAxis(0, 100, ticks.get(), ticks.get(), QPen(kGrid, 0), "Hz");
    graph->mXAxis->SetLabelPen(labelPen);
    // This first pass proves the settings do produce red text, so its absence below comes from
    // HideLabels alone.
    QVERIFY(!InkBox(graph->grab().toImage(), kLabel).isEmpty());

    // The axis is rebuilt with the same arguments, so the two passes differ only by HideLabels.
    graph->SetXAxis(0, 100, ticks.get(), ticks.get(), QPen(kGrid, 0), "Hz");
    graph->mXAxis->SetLabelPen(labelPen);
    graph->mXAxis->HideLabels();
    const QImage image = graph->grab().toImage();
    QVERIFY(InkBox(image, kLabel).isEmpty());
    for (int x : {149, 299, 449})
        COMPARE_PIXEL(image, QPoint(x, 100), kGrid);
}

QTEST_MAIN(tst_Axis)
#include "tst_axis.moc"
