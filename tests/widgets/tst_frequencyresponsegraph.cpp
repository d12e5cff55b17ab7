#include "axis.h"
#include "dataset.h"
#include "frequencyresponsegraph.h"

#include "bufferof.h"
#include "pixelcheck.h"

#include <QtTest>

#include <cmath>
#include <memory>
#include <type_traits>
#include <utility>

namespace {

// Whether the named AddMagnitudePlot forms take an argument of this type after the pen. A bare
// Qt::GlobalColor must not be taken: it would convert to the tension of the unfilled form.
template <typename Fill, typename = void>
struct MagnitudePlotTakes : std::false_type {};
template <typename Fill>
struct MagnitudePlotTakes<Fill, std::void_t<decltype(std::declval<KXFrequencyResponseGraphWidget&>().AddMagnitudePlot(
                                    nullptr, nullptr, nullptr, QString(), QPen(), std::declval<Fill>()))>>
    : std::true_type {};
static_assert(MagnitudePlotTakes<QColor>::value && MagnitudePlotTakes<float>::value);
static_assert(!MagnitudePlotTakes<Qt::GlobalColor>::value);

std::vector<float> Values(const TBuffer* buffer)
{
    return std::vector<float>(buffer->data, buffer->data + buffer->length);
}

// The 512-point logarithmic grid from 10 Hz to 20 kHz on which the curves are computed.
std::unique_ptr<TBuffer> FrequencyGrid()
{
    std::vector<float> frequencies(512);
    for (size_t i = 0; i < frequencies.size(); ++i)
        frequencies[i] = float(10 * std::pow(2000.0, double(i) / 511));
    return BufferOf(frequencies);
}

// The curve editor's set-up on a 500 x 500 graph.
std::unique_ptr<KXFrequencyResponseGraphWidget> MakeEditorGraph()
{
    auto graph = std::make_unique<KXFrequencyResponseGraphWidget>(nullptr, "response", 500, 500, 0);
    graph->resize(500, 500);
    QPalette colors = graph->palette();
    colors.setColor(QPalette::Window, QColor(197, 205, 220));
    colors.setColor(QPalette::WindowText, QColor(68, 76, 95));
    graph->setPalette(colors);
    graph->SetAxisPen(QPen(QColor(121, 136, 169), 0, Qt::DotLine));
    graph->SetFrequencyRange(16, 120);
    auto labels = BufferOf({20, 40, 60, 100});
    graph->SetFrequencyLabels(labels.get());
    graph->SetDbRange(-20, 10);
    graph->SetDbStep(5);
    graph->SetPlotPen(QPen(QColor(250, 157, 51), 2));
    graph->SetFillColor(QColor(250, 157, 51));
    return graph;
}

} // namespace

class tst_FrequencyResponseGraph : public QObject {
    Q_OBJECT

private slots:
    void defaultAxes();
    void dbTicks_data();
    void dbTicks();
    void axisPenOnBothAxes();
    void frequencyLabelsAreCopied();
    void magnitudesInDb();
    void magnitudePlotForms();
    void laterPenAndFillLeaveExistingPlots();
    void unsetFillColourFillsBlack();
    void phasePlotsAddNothing();
    void zeroMagnitudeRunsOffTheBottom();
};

void tst_FrequencyResponseGraph::defaultAxes()
{
    KXFrequencyResponseGraphWidget graph(nullptr, "response", 600, 200, 0);
    std::vector<float> ticks;
    for (float decade : {10.f, 100.f, 1000.f})
        for (int i = 1; i <= 9; ++i)
            ticks.push_back(decade * i);
    QCOMPARE(Values(graph.mXAxis->mTicks), ticks);
    QCOMPARE(Values(graph.mXAxis->mLabels), (std::vector<float>{10, 100, 1000, 10000, 100000}));
    QCOMPARE(graph.mXAxis->mUnits, QString("Hz"));
    QVERIFY(graph.mXAxis->mLogarithmic);
    QCOMPARE(graph.mXAxis->mMin, 10.f);
    QCOMPARE(graph.mXAxis->mMax, 20000.f);
    QCOMPARE(graph.mYAxis->mTicks->length, 60u);
    QCOMPARE(graph.mYAxis->mTicks->data[59], 640.f);
    QCOMPARE(graph.mYAxis->mUnits, QString("dB"));
    QVERIFY(!graph.mYAxis->mLogarithmic);
    const QPen dotted(Qt::black, 0, Qt::DotLine);
    QCOMPARE(graph.mXAxis->mPen, dotted);
    QCOMPARE(graph.mYAxis->mLabelPen, dotted);

    // With 10..20000 Hz the label 100000 lies right of the plot.
    graph.resize(600, 200);
    graph.grab();
    QVERIFY(graph.mXAxis->Map(100000) > 599);
}

void tst_FrequencyResponseGraph::dbTicks_data()
{
    QTest::addColumn<float>("min");
    QTest::addColumn<float>("max");
    QTest::addColumn<float>("step");
    QTest::addColumn<int>("count");
    QTest::addColumn<float>("last");

    QTest::newRow("50..110 step 10: span, not span / step") << 50.f << 110.f << 10.f << 60 << 640.f;
    QTest::newRow("-20..10 step 5") << -20.f << 10.f << 5.f << 30 << 125.f;
    QTest::newRow("50..110 step 1: no tick at 110") << 50.f << 110.f << 1.f << 60 << 109.f;
    QTest::newRow("50..110 step 0.5: lower half only") << 50.f << 110.f << 0.5f << 60 << 79.5f;
    QTest::newRow("0..30.5 truncated span") << 0.f << 30.5f << 10.f << 30 << 290.f;
    QTest::newRow("step 0: copies of the minimum") << 16.f << 20.f << 0.f << 4 << 16.f;
    QTest::newRow("max half a dB below min: empty") << 10.f << 9.5f << 5.f << 0 << 0.f;
    QTest::newRow("max 1 dB below min: empty") << 10.f << 9.f << 5.f << 0 << 0.f;
    QTest::newRow("upside down: empty") << 110.f << 50.f << 10.f << 0 << 0.f;
    // Beyond what a plot can show, a span gets as many ticks as the tallest plot has pixel rows.
    QTest::newRow("0..1e6: bounded") << 0.f << 1e6f << 10.f << 8192 << 81910.f;
    QTest::newRow("0..1e8: bounded") << 0.f << 1e8f << 10.f << 8192 << 81910.f;
    QTest::newRow("span beyond any buffer length: bounded")
        << -1e10f << 1e10f << 5.f << 8192 << -1e10f + 40955.f;
}

void tst_FrequencyResponseGraph::dbTicks()
{
    QFETCH(float, min);
    QFETCH(float, max);
    QFETCH(float, step);
    QFETCH(int, count);
    QFETCH(float, last);

    KXFrequencyResponseGraphWidget graph(nullptr, "response", 600, 200, 0);
    graph.SetDbStep(step);
    graph.SetDbRange(min, max);
    const std::vector<float> ticks = Values(graph.mYAxis->mTicks);
    QCOMPARE(int(ticks.size()), count);
    for (int i = 0; i < count; ++i)
        QCOMPARE(ticks[size_t(i)], min + float(i) * step);
    if (count > 0)
        QCOMPARE(ticks.back(), last);
    QCOMPARE(Values(graph.mYAxis->mLabels), ticks);
    QCOMPARE(graph.mYAxis->mMin, min);
    QCOMPARE(graph.mYAxis->mMax, max);
    graph.resize(600, 200);
    graph.grab(); // an empty or odd axis still paints
}

void tst_FrequencyResponseGraph::axisPenOnBothAxes()
{
    KXFrequencyResponseGraphWidget graph(nullptr, "response", 600, 200, 0);
    const QPen pen(Qt::red, 2, Qt::DashLine);
    graph.SetAxisPen(pen);
    for (KXAxis* axis : {graph.mXAxis, graph.mYAxis}) {
        QCOMPARE(axis->mPen, pen);
        QCOMPARE(axis->mLabelPen, pen);
    }
    // Every later rebuild of an axis hands it the same pen for its labels.
    graph.SetFrequencyRange(16, 120);
    graph.SetDbStep(5);
    QCOMPARE(graph.mXAxis->mLabelPen, pen);
    QCOMPARE(graph.mYAxis->mLabelPen, pen);
}

void tst_FrequencyResponseGraph::frequencyLabelsAreCopied()
{
    KXFrequencyResponseGraphWidget graph(nullptr, "response", 600, 200, 0);
    auto labels = BufferOf({20, 40, 60, 100});
    graph.SetFrequencyLabels(labels.get());
    labels->data[0] = 30;
    graph.SetFrequencyRange(16, 120); // rebuilt from the graph's own copy
    QCOMPARE(Values(graph.mXAxis->mLabels), (std::vector<float>{20, 40, 60, 100}));
    QCOMPARE(graph.mXAxis->mMin, 16.f);
    QCOMPARE(graph.mXAxis->mMax, 120.f);
}

void tst_FrequencyResponseGraph::magnitudesInDb()
{
    KXFrequencyResponseGraphWidget graph(nullptr, "response", 600, 200, 0);
    auto frequencies = BufferOf({100, 1000, 10000});
    auto magnitudes = BufferOf({1, 10, 0.5f});
    graph.AddMagnitudePlot(frequencies.get(), magnitudes.get(), nullptr);
    KXDataSet* plot = graph.GetPlot("Magnitude in dB");
    QVERIFY(plot);
    QCOMPARE(plot->mY->data[0], 0.f);
    QCOMPARE(plot->mY->data[1], 20.f);
    QCOMPARE(plot->mY->data[2], float(20 * std::log10(0.5)));
    QCOMPARE(Values(plot->mX), Values(frequencies.get()));

    auto none = BufferOf({});
    graph.AddMagnitudePlot(none.get(), none.get(), nullptr, "empty", QPen());
    QCOMPARE(graph.GetPlot("empty")->mY->length, 0u);
    graph.resize(600, 200);
    graph.grab();
}

void tst_FrequencyResponseGraph::magnitudePlotForms()
{
    KXFrequencyResponseGraphWidget graph(nullptr, "response", 600, 200, 0);
    auto frequencies = BufferOf({100, 1000});
    auto magnitudes = BufferOf({1, 1});
    const QPen plotPen(Qt::blue, 2);
    graph.SetPlotPen(plotPen);
    graph.SetFillColor(Qt::green);
    graph.AddMagnitudePlot(frequencies.get(), magnitudes.get(), nullptr);
    graph.AddMagnitudePlot(frequencies.get(), magnitudes.get(), nullptr, "unfilled", QPen(Qt::red), 0.5f);
    graph.AddMagnitudePlot(frequencies.get(), magnitudes.get(), nullptr, "filled", QPen(Qt::red),
                           QColor(Qt::yellow));

    const KXDataSet* standard = graph.GetPlot("Magnitude in dB");
    QVERIFY(standard->mFilled);
    QCOMPARE(standard->mFillColor, QColor(Qt::green));
    QCOMPARE(standard->mPen, plotPen);
    QCOMPARE(standard->mTension, 0.1f);
    const KXDataSet* unfilled = graph.GetPlot("unfilled");
    QVERIFY(!unfilled->mFilled);
    QCOMPARE(unfilled->mTension, 0.5f);
    const KXDataSet* filled = graph.GetPlot("filled");
    QVERIFY(filled->mFilled);
    QCOMPARE(filled->mFillColor, QColor(Qt::yellow));
    QCOMPARE(filled->mTension, 0.f);
}

void tst_FrequencyResponseGraph::laterPenAndFillLeaveExistingPlots()
{
    KXFrequencyResponseGraphWidget graph(nullptr, "response", 600, 200, 0);
    auto frequencies = BufferOf({100, 1000});
    auto magnitudes = BufferOf({1, 1});
    graph.AddMagnitudePlot(frequencies.get(), magnitudes.get(), nullptr);
    graph.SetPlotPen(QPen(Qt::red));
    graph.SetFillColor(Qt::red);
    const KXDataSet* plot = graph.GetPlot("Magnitude in dB");
    QCOMPARE(plot->mPen, QPen(Qt::black, 0));
    QVERIFY(!plot->mFillColor.isValid()); // unset: the fill comes out black
}

void tst_FrequencyResponseGraph::unsetFillColourFillsBlack()
{
    // No SetFillColor: the invalid colour still switches filling on, and fills black.
    KXFrequencyResponseGraphWidget graph(nullptr, "response", 600, 200, 0);
    graph.resize(600, 200);
    graph.SetBackgroundColor(Qt::white);
    auto frequencies = BufferOf({10, 20000});
    auto magnitudes = BufferOf({1e4f, 1e4f}); // 80 dB, across the middle of the plot
    graph.AddMagnitudePlot(frequencies.get(), magnitudes.get(), nullptr);
    const QImage image = graph.grab().toImage();

    // Between grid lines and away from the labels: 450 Hz, 65 dB below the curve and 95 dB above.
    COMPARE_PIXEL(image, QPoint(300, 149), QColor(155, 155, 155));
    COMPARE_PIXEL(image, QPoint(300, 50), QColor(Qt::white));
}

void tst_FrequencyResponseGraph::phasePlotsAddNothing()
{
    KXFrequencyResponseGraphWidget graph(nullptr, "response", 600, 200, 0);
    auto values = BufferOf({100, 1000});
    graph.AddPhasePlot(values.get(), values.get(), values.get());
    graph.AddPhasePlot(values.get(), values.get(), values.get(), "phase", QPen(), Qt::red);
    QCOMPARE(graph.GetPlot("phase"), nullptr);
    QCOMPARE(graph.GetPlot("Magnitude in dB"), nullptr);
}

void tst_FrequencyResponseGraph::zeroMagnitudeRunsOffTheBottom()
{
    // A notch of zero magnitude at 60 Hz: minus infinity dB, held far below the plot, so the
    // curve dives off the bottom edge there and the plot stays intact elsewhere. Plotted as the
    // curve editor plots, with straight segments: a tension above 0 bends the neighbouring
    // segments up through the top of the plot on their way to so distant a point.
    auto graph = MakeEditorGraph();
    auto frequencies = FrequencyGrid();
    std::vector<float> magnitudes(512, 1.f);
    size_t notch = 0;
    while (frequencies->data[notch] < 60)
        ++notch;
    magnitudes[notch] = 0;
    auto magnitude = BufferOf(magnitudes);
    graph->AddMagnitudePlot(frequencies.get(), magnitude.get(), nullptr, "Frequency Response",
                            QPen(QColor(250, 157, 51), 2), QColor(250, 157, 51), 0);
    const QImage image = graph->grab().toImage();

    const QColor orange(250, 157, 51), background(197, 205, 220);
    const QColor fill = Blend(orange, background, 100);
    const int zeroDb = graph->mYAxis->Map(0);
    const int notchX = graph->mXAxis->Map(frequencies->data[notch]);
    QVERIFY(Near(image.pixel(100, zeroDb), orange, 60));
    COMPARE_PIXEL(image, QPoint(100, zeroDb - 20), background);
    COMPARE_PIXEL(image, QPoint(100, zeroDb + 40), fill);
    COMPARE_PIXEL(image, QPoint(100, 480), fill);
    // At the notch the curve crosses the bottom rows; nothing lies under it there.
    for (int y : {zeroDb + 40, 480}) {
        int pen = 0;
        for (int x = notchX - 8; x <= notchX + 8; ++x)
            pen += Near(image.pixel(x, y), orange, 60) ? 1 : 0;
        QVERIFY2(pen >= 2, qPrintable(QString("row %1").arg(y)));
    }
    COMPARE_PIXEL(image, QPoint(notchX, 480), background);
    // Neither pen nor fill rises above the curve around the notch (the 60 Hz grid line does).
    for (int x = notchX - 8; x <= notchX + 8; ++x) {
        for (int y : {1, zeroDb / 2, zeroDb - 20}) {
            const QRgb pixel = image.pixel(x, y);
            QVERIFY2(!Near(pixel, orange, 60) && !Near(pixel, fill, 10), qPrintable(QString("%1, %2").arg(x).arg(y)));
        }
    }
}

QTEST_MAIN(tst_FrequencyResponseGraph)
#include "tst_frequencyresponsegraph.moc"
