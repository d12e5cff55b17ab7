/*
 * Checks the graph widget's drawing by grabbing it as an image and comparing single pixels with
 * known colours. MakeGraph builds a 400 x 200 graph whose axes both run 0..100, so every data
 * height maps to a plain pixel row, and AddLine feeds it horizontal lines through BufferOf
 * buffers. The tests cover the drawn picture being reused until a resize or an axis replacement
 * rebuilds it, and the logo's place. They also cover the order, naming, hiding and removal of
 * plots, translucent fills, buffers of unequal length, too few points and titles. The
 * static_asserts check at compile time which fill argument types AddPlot accepts.
 */
#include "axis.h"
#include "dataset.h"
#include "graphwidget.h"

#include "bufferof.h"
#include "pixelcheck.h"

#include <QLabel>
#include <QtTest>

#include <memory>
#include <type_traits>
#include <utility>

namespace {

// Whether AddPlot takes an argument of this type after the name. A bare Qt::GlobalColor must
// not be taken: it would convert to the tension of the unfilled form.
template <typename Fill, typename = void>
struct AddPlotTakes : std::false_type {};
// This specialisation is chosen only when the AddPlot call with that argument is well formed;
// otherwise substitution fails quietly and the false primary template applies.
template <typename Fill>
struct AddPlotTakes<Fill, std::void_t<decltype(std::declval<KXGraphWidget&>().AddPlot(
                              nullptr, nullptr, std::declval<QPen&>(), QString(), std::declval<Fill>()))>>
    : std::true_type {};
// Both forms must stay callable: a QColor lvalue for the filled one and a float for the unfilled
// one.
static_assert(AddPlotTakes<QColor&>::value && AddPlotTakes<float>::value);
// Fails to compile if a bare enum colour ever becomes accepted, by conversion or by a new
// overload.
static_assert(!AddPlotTakes<Qt::GlobalColor>::value);

const QColor kBackground(Qt::white);
const QColor kFrame(Qt::black);
const QColor kGrid(Qt::blue);
const QColor kLine(Qt::red);
const QColor kFill(Qt::darkGreen);

// 400 x 200 on white with a black frame; both axes run 0..100 and write no labels.
// The y grid line at 50 lies on row 99.
std::unique_ptr<KXGraphWidget> MakeGraph()
{
    // On this 200-pixel-high graph row = 199 − 2 × height: height 50 → 99, 75 → 49, 25 → 149, 90 →
    // 19, the rows the tests probe.
    auto graph = std::make_unique<KXGraphWidget>(nullptr, "graph", 400, 200, 0);
    graph->resize(400, 200);
    // Background and frame come from the palette's Window and WindowText roles here, not from
    // SetBackgroundColor.
    QPalette colors = graph->palette();
    colors.setColor(QPalette::Window, kBackground);
    colors.setColor(QPalette::WindowText, kFrame);
    graph->setPalette(colors);
    // One y tick at 50 gives the single grid line; pen width 0 makes it a one-pixel cosmetic line.
    auto ticks = BufferOf({50});
    graph->SetXAxis(0, 100);
    graph->SetYAxis(0, 100, ticks.get(), nullptr, QPen(kGrid, 0));
    graph->mXAxis->HideLabels();
    graph->mYAxis->HideLabels();
    return graph;
}

// A straight line across the plot at the given height (0..100), optionally filled.
void AddLine(KXGraphWidget* graph, const QString& name, float height, int points = 2, bool filled = false)
{
    std::vector<float> xs, ys;
    for (int i = 0; i < points; ++i) {
        // Points spread evenly over 0..100: five points give x = 0, 25, 50, 75, 100; a single
        // point sits at 50, and zero points leave both buffers empty.
        xs.push_back(points > 1 ? 100.f * i / (points - 1) : 50.f);
        ys.push_back(height);
    }
    auto x = BufferOf(xs);
    auto y = BufferOf(ys);
    QPen pen(kLine, 0);
    // A non-const copy, because the filled form takes a QColor lvalue, as the static_assert above
    // requires.
    QColor fill = kFill;
    if (filled)
        graph->AddPlot(y.get(), x.get(), pen, name, fill);
    else
        graph->AddPlot(y.get(), x.get(), pen, name);
}

// Lines of many short segments do not cover every pixel on their row in full.
bool OnLine(const QImage& image, QPoint point)
{
    return Near(image.pixel(point), kLine, 70);
}

QImage Picture(KXGraphWidget* graph)
{
    // grab renders the widget without showing it; the QImage gives per-pixel access.
    return graph->grab().toImage();
}

} // namespace

class tst_GraphWidget : public QObject {
    Q_OBJECT

private slots:
    void emptyGraphShowsItsBackground();
    void backgroundOnlyWhileAnAxisIsMissing();
    void cacheKeepsChangesUntilRebuilt_data();
    void cacheKeepsChangesUntilRebuilt();
    void logoInTheTopRightCorner();
    void axisRebuiltFromItsOwnBuffers();
    void resizeMapsPlotsOntoTheNewRectangle();
    void filledPlotIsTranslucentDownToTheBottom();
    void laterPlotsLieOnTop();
    void sameNamePlotsRemovedOldestFirst();
    void hiddenPlotComesBackUnchanged();
    void lengthMismatchIsLeftOutUntilUpdated();
    void tooFewPointsDrawNothing_data();
    void tooFewPointsDrawNothing();
    void everyTitleAddsALabel();
};

void tst_GraphWidget::emptyGraphShowsItsBackground()
{
    auto graph = MakeGraph();
    const QImage image = Picture(graph.get());
    COMPARE_PIXEL(image, QPoint(200, 50), kBackground);
    // Row 99 is the grid line at 50; the four edge probes lie on the outermost columns and rows,
    // where the frame is.
    COMPARE_PIXEL(image, QPoint(200, 99), kGrid);
    for (const QPoint& edge : {QPoint(0, 50), QPoint(399, 50), QPoint(200, 0), QPoint(200, 199)})
        COMPARE_PIXEL(image, edge, kFrame);
}

void tst_GraphWidget::backgroundOnlyWhileAnAxisIsMissing()
{
    KXGraphWidget graph(nullptr, "graph", 100, 50, 0);
    graph.resize(100, 50);
    graph.SetBackgroundColor(Qt::yellow);
    AddLine(&graph, "line", 50);
    // The first pass has no axes, the second only an x axis; both times the whole widget is
    // background, even at (50, 25) where the half-height line would run.
    for (int step = 0; step < 2; ++step) {
        const QImage image = Picture(&graph);
        for (const QPoint& point : {QPoint(0, 0), QPoint(50, 25), QPoint(99, 49)})
            COMPARE_PIXEL(image, point, QColor(Qt::yellow));
        graph.SetXAxis(0, 100); // still no y axis
    }
}

void tst_GraphWidget::cacheKeepsChangesUntilRebuilt_data()
{
    QTest::addColumn<QString>("change");
    QTest::addColumn<bool>("byResize");
    QTest::addColumn<QPoint>("probe");
    QTest::addColumn<QColor>("after");

    // Three changes, each made visible once by a one-pixel resize and once by replacing the x axis
    // with the same range.
    for (bool byResize : {false, true}) {
        const char* trigger = byResize ? "resize" : "axis replaced";
        QTest::addRow("HideGrid, %s", trigger) << "HideGrid" << byResize << QPoint(200, 99) << kBackground;
        QTest::addRow("SetLogo, %s", trigger) << "SetLogo" << byResize << QPoint(360, 10) << QColor(Qt::cyan);
        QTest::addRow("SetBackgroundColor, %s", trigger)
            << "SetBackgroundColor" << byResize << QPoint(100, 50) << QColor(Qt::yellow);
    }
}

void tst_GraphWidget::cacheKeepsChangesUntilRebuilt()
{
    QFETCH(QString, change);
    QFETCH(bool, byResize);
    QFETCH(QPoint, probe);
    QFETCH(QColor, after);

    auto graph = MakeGraph();
    const QImage before = Picture(graph.get());
    if (change == "HideGrid") {
        graph->mYAxis->HideGrid();
    } else if (change == "SetLogo") {
        QPixmap logo(60, 20);
        logo.fill(Qt::cyan);
        graph->SetLogo(logo);
    } else {
        graph->SetBackgroundColor(Qt::yellow);
    }
    // Right after the change the picture is identical to the one before: what was drawn is reused
    // until a rebuild.
    QCOMPARE(Picture(graph.get()), before);

    if (byResize)
        graph->resize(401, 200);
    else
        graph->SetXAxis(0, 100);
    const QImage rebuilt = Picture(graph.get());
    COMPARE_PIXEL(rebuilt, probe, after);
}

void tst_GraphWidget::logoInTheTopRightCorner()
{
    auto graph = MakeGraph();
    QPixmap logo(60, 20);
    logo.fill(Qt::cyan);
    graph->SetLogo(logo);
    graph->SetBackgroundColor(Qt::yellow);
    // Replacing the x axis is the rebuild that lets the logo and the new background show.
    graph->SetXAxis(0, 100);
    const QImage image = Picture(graph.get());

    // The logo covers (338, 1)-(397, 20); its box from (338, 0) covers the frame's top row.
    for (const QPoint& corner : {QPoint(338, 1), QPoint(397, 1), QPoint(338, 20), QPoint(397, 20)})
        COMPARE_PIXEL(image, corner, QColor(Qt::cyan));
    // One pixel beyond the logo box on the left, the right and the bottom.
    for (const QPoint& outside : {QPoint(337, 10), QPoint(398, 10), QPoint(360, 21)})
        QVERIFY(!Near(image.pixel(outside), Qt::cyan, 60));
    // The fill's edge on y = 0 runs through the middle of the top row.
    COMPARE_PIXEL(image, QPoint(360, 0), Blend(Qt::yellow, kFrame, 128));
    COMPARE_PIXEL(image, QPoint(330, 0), kFrame);
}

void tst_GraphWidget::axisRebuiltFromItsOwnBuffers()
{
    // Changing only the range hands the current axis's own buffers to its replacement.
    auto graph = MakeGraph();
    auto values = BufferOf({20, 40, 60});
    graph->SetXAxis(0, 100, values.get(), values.get());
    // Each pass hands the current axis's own mTicks and mLabels to its replacement; the second
    // pass does so with buffers that were already handed over once.
    for (int rebuild = 0; rebuild < 2; ++rebuild) {
        graph->SetXAxis(10, 90, graph->mXAxis->mTicks, graph->mXAxis->mLabels);
        graph->SetYAxis(10, 90, graph->mYAxis->mTicks, graph->mYAxis->mLabels);
    }
    const auto Values = [](const TBuffer* buffer) {
        return std::vector<float>(buffer->data, buffer->data + buffer->length);
    };
    QCOMPARE(Values(graph->mXAxis->mTicks), (std::vector<float>{20, 40, 60}));
    QCOMPARE(Values(graph->mXAxis->mLabels), (std::vector<float>{20, 40, 60}));
    QCOMPARE(Values(graph->mYAxis->mTicks), std::vector<float>{50});
    // The null labels given in MakeGraph stay null through both rebuilds.
    QCOMPARE(graph->mYAxis->mLabels, nullptr);
    QCOMPARE(graph->mXAxis->mMin, 10.f);
}

void tst_GraphWidget::resizeMapsPlotsOntoTheNewRectangle()
{
    auto graph = MakeGraph();
    AddLine(graph.get(), "line", 50);
    COMPARE_PIXEL(Picture(graph.get()), QPoint(390, 99), kLine);

    // Height 50 was row 99 on 200 pixels; on 100 pixels it is row 49, across the whole new width.
    graph->resize(300, 100);
    const QImage image = Picture(graph.get());
    QCOMPARE(image.size(), QSize(300, 100));
    COMPARE_PIXEL(image, QPoint(290, 49), kLine);
    COMPARE_PIXEL(image, QPoint(150, 49), kLine);
    COMPARE_PIXEL(image, QPoint(299, 20), kFrame);
}

void tst_GraphWidget::filledPlotIsTranslucentDownToTheBottom()
{
    auto graph = MakeGraph();
    AddLine(graph.get(), "filled", 75, 5, true);
    const QImage image = Picture(graph.get());

    // The fill is expected at alpha 100 over whatever lies beneath; the probes all lie between the
    // curve's row 49 and the bottom.
    const int alpha = 100;
    const QColor below = Blend(kFill, kBackground, alpha);
    for (const QPoint& point : {QPoint(10, 100), QPoint(200, 150), QPoint(390, 190)})
        COMPARE_PIXEL(image, point, below);
    // Nothing filled above the curve, not even near the origin.
    for (const QPoint& point : {QPoint(5, 5), QPoint(200, 30), QPoint(395, 45)})
        COMPARE_PIXEL(image, point, kBackground);
    COMPARE_PIXEL(image, QPoint(200, 49), kLine);
    // The grid under the fill shows through it.
    COMPARE_PIXEL(image, QPoint(200, 99), Blend(kFill, kGrid, alpha));
}

void tst_GraphWidget::laterPlotsLieOnTop()
{
    auto graph = MakeGraph();
    auto x = BufferOf({0, 100});
    auto y = BufferOf({75, 75});
    // Three 3-pixel lines at the same height, named by their colours; the one added last, cyan,
    // must cover row 49.
    for (const QColor& color : {QColor(Qt::red), QColor(Qt::magenta), QColor(Qt::cyan)}) {
        QPen pen(color, 3);
        graph->AddPlot(y.get(), x.get(), pen, color.name());
    }
    COMPARE_PIXEL(Picture(graph.get()), QPoint(200, 49), QColor(Qt::cyan));
}

void tst_GraphWidget::sameNamePlotsRemovedOldestFirst()
{
    auto graph = MakeGraph();
    AddLine(graph.get(), "A", 25);
    KXDataSet* older = graph->GetPlot("A");
    AddLine(graph.get(), "A", 75);
    // GetPlot returns the first plot added under a name, and names compare case-sensitively.
    QCOMPARE(graph->GetPlot("A"), older);
    QCOMPARE(graph->GetPlot("a"), nullptr);
    const QImage both = Picture(graph.get());
    COMPARE_PIXEL(both, QPoint(200, 149), kLine);
    COMPARE_PIXEL(both, QPoint(200, 49), kLine);

    // RemovePlot takes the older plot first: the line at 25 (row 149) goes, the one at 75 stays.
    graph->RemovePlot("A");
    KXDataSet* newer = graph->GetPlot("A");
    QVERIFY(newer && newer != older);
    const QImage one = Picture(graph.get());
    COMPARE_PIXEL(one, QPoint(200, 149), kBackground);
    COMPARE_PIXEL(one, QPoint(200, 49), kLine);

    graph->RemovePlot("A");
    graph->RemovePlot("A"); // no such plot any more: nothing happens
    QCOMPARE(graph->GetPlot("A"), nullptr);
    COMPARE_PIXEL(Picture(graph.get()), QPoint(200, 49), kBackground);
}

void tst_GraphWidget::hiddenPlotComesBackUnchanged()
{
    auto graph = MakeGraph();
    AddLine(graph.get(), "line", 75);
    const QImage shown = Picture(graph.get());
    // Hiding keeps the plot in the widget, and showing it again restores the exact picture.
    graph->HidePlot("line");
    QVERIFY(graph->GetPlot("line"));
    COMPARE_PIXEL(Picture(graph.get()), QPoint(200, 49), kBackground);
    graph->ShowPlot("line");
    QCOMPARE(Picture(graph.get()), shown);
}

void tst_GraphWidget::lengthMismatchIsLeftOutUntilUpdated()
{
    auto graph = MakeGraph();
    AddLine(graph.get(), "kept", 25);
    // 512 x values against 511 y values: the mismatched plot is added but left out of the drawing,
    // while the plot "kept" still shows at row 149.
    std::vector<float> xs(512), ys(511, 75.f);
    for (int i = 0; i < 512; ++i)
        xs[size_t(i)] = 100.f * i / 511;
    auto x = BufferOf(xs);
    auto y = BufferOf(ys);
    QPen pen(kLine, 0);
    graph->AddPlot(y.get(), x.get(), pen, "mismatch");
    const QImage left = Picture(graph.get());
    COMPARE_PIXEL(left, QPoint(200, 49), kBackground);
    COMPARE_PIXEL(left, QPoint(200, 149), kLine);

    // Growing ys to 512 makes the lengths agree; UpdateData with these buffers brings the plot
    // back at row 49.
    ys.push_back(75.f);
    auto whole = BufferOf(ys);
    graph->GetPlot("mismatch")->UpdateData(whole.get(), x.get());
    QVERIFY(OnLine(Picture(graph.get()), QPoint(200, 49)));

    // Same lengths again: copied into the stored buffers.
    std::fill(ys.begin(), ys.end(), 90.f);
    auto higher = BufferOf(ys);
    KXDataSet* plot = graph->GetPlot("mismatch");
    const TBuffer* storedY = plot->mY;
    plot->UpdateData(higher.get(), x.get());
    QCOMPARE(plot->mY, storedY);
    const QImage moved = Picture(graph.get());
    COMPARE_PIXEL(moved, QPoint(200, 49), kBackground);
    // Height 90 is row 19, and row 49 shows the background again.
    QVERIFY(OnLine(moved, QPoint(200, 19)));
}

void tst_GraphWidget::tooFewPointsDrawNothing_data()
{
    QTest::addColumn<int>("points");
    QTest::addColumn<bool>("filled");

    // With zero or one point nothing at all may be drawn, neither a dot nor a fill: the picture
    // must equal the empty graph's.
    QTest::newRow("filled, no points") << 0 << true;
    QTest::newRow("filled, one point") << 1 << true;
    QTest::newRow("unfilled, no points") << 0 << false;
    QTest::newRow("unfilled, one point") << 1 << false;
}

void tst_GraphWidget::tooFewPointsDrawNothing()
{
    QFETCH(int, points);
    QFETCH(bool, filled);

    auto graph = MakeGraph();
    const QImage empty = Picture(graph.get());
    AddLine(graph.get(), "few", 50, points, filled);
    QCOMPARE(Picture(graph.get()), empty);
}

void tst_GraphWidget::everyTitleAddsALabel()
{
    auto graph = MakeGraph();
    graph->SetTitle("first");
    graph->SetTitle("second");
    // Each SetTitle adds another QLabel child and keeps the earlier one; findChildren lists them
    // in creation order.
    const QList<QLabel*> labels = graph->findChildren<QLabel*>();
    QCOMPARE(labels.size(), 2);
    QCOMPARE(labels.at(0)->text(), QString("first"));
    QCOMPARE(labels.at(1)->text(), QString("second"));
}

QTEST_MAIN(tst_GraphWidget)
#include "tst_graphwidget.moc"
