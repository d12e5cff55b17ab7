/*
 * Tests the curve editor panel KXSettingView: its response graph, its per-section gain, frequency
 * and Q knobs, the crossover and output-level knobs, the slope buttons and the name label. init
 * makes a fresh preset "Bass" and a fresh panel for every test. cleanup destroys the panel before
 * the preset, so no panel is left attached to a freed curve except where a test frees it on
 * purpose. CurveWatch snapshots a curve's section values and spies on its signals, so a test can
 * show that attaching writes nothing while one turn of a control writes exactly the sections it
 * should. Knob turns a Control value and a section index into the panel's knob.
 */
#include "settingview.h"

#include "axis.h"
#include "dataset.h"
#include "eqband.h"
#include "flatstyle.h"
#include "frequencyresponsegraph.h"
#include "helptipgroup.h"
#include "knob.h"
#include "listview.h"
#include "listviewitem.h"
#include "pixelcheck.h"
#include "tbuffer.h"
#include "wbelgroupsetting.h"
#include "wbelsetting.h"

#include <QAbstractButton>
#include <QApplication>
#include <QButtonGroup>
#include <QDir>
#include <QGroupBox>
#include <QImage>
#include <QLabel>
#include <QPushButton>
#include <QSignalSpy>
#include <QTemporaryDir>
#include <QtTest>

#include <cmath>
#include <memory>
#include <numeric>
#include <vector>

namespace {

// The name the panel gives its plot on the graph; the tests treat its presence as meaning a curve
// is attached.
const QString kPlotName = QStringLiteral("Frequency Response");
const QColor kDark(68, 76, 95);
const QColor kSlate(89, 101, 125);
// Steel is the knobs' face and grid colour, and also the bare face of a slope button that has no
// picture.
const QColor kSteel(121, 136, 169);
// Orange is declared here but no check in this file compares against it.
const QColor kOrange(250, 157, 51);

// The fitting search reports every full search on the debug channel; the tests turn knobs
// often enough to drown their own output in it.
QtMessageHandler gPreviousHandler = nullptr;

// Only debug messages are dropped; every other type goes to the handler that was installed before.
// If that saved pointer is null, nothing is passed on.
void QuietDebug(QtMsgType type, const QMessageLogContext& context, const QString& message)
{
    if (type != QtDebugMsg && gPreviousHandler)
        gPreviousHandler(type, context, message);
}

// Curves are the preset's direct children in creation order, and number counts from 1. An
// out-of-range number gives nullptr through QList::value.
KXWBELSetting* CurveOf(KXWBELGroupSetting& preset, int number)
{
    // Only direct children are collected, so objects deeper in the preset's tree cannot shift the
    // numbering.
    const auto curves = preset.findChildren<KXWBELSetting*>(Qt::FindDirectChildrenOnly);
    return curves.value(number - 1);
}

// Everything that writing into a curve would show: each section's signal, the gains' signals
// and the values themselves.
class CurveWatch {
public:
    // The spies connect here and the values are snapshotted here. Only what happens after
    // construction counts, so tests create the watch after their own setup writes.
    explicit CurveWatch(KXWBELSetting* curve)
        : mCurve(curve)
        , mInputGain(curve, &KXWBELSetting::InputGainSet)
        , mOutputGain(curve, &KXWBELSetting::OutputGainSet)
        , mResponses(curve, &KXWBELSetting::FilterMagnitudeResponseUpdated)
    {
        for (int i = 0; i < KXWBELSetting::SectionCount; ++i) {
            KXEQBand* band = curve->GetBand(i);
            // QSignalSpy cannot be copied or moved, so each spy is held through a unique_ptr,
            // which the vector can move.
            mSections.push_back(std::make_unique<QSignalSpy>(band, &KXEQBand::EQChanged));
            mValues.push_back({band->GetType(), band->GetFrequency(), band->GetQ(), band->GetGain()});
        }
        mInputGainValue = curve->GetInputGain();
    }

    // How often each section reported a change, sections 0 to 6.
    QList<int> SectionChanges() const
    {
        // The counts are in section order, so they compare directly with lists such as {0, 1, 0,
        // 0, 0, 0, 0}.
        QList<int> counts;
        for (const auto& spy : mSections)
            counts << int(spy->count());
        return counts;
    }

    int InputGainSignals() const { return int(mInputGain.count()); }
    int OutputGainSignals() const { return int(mOutputGain.count()); }
    int Responses() const { return int(mResponses.count()); }

    // Floats are compared exactly, so a panel that wrote back the value of the nearest dial
    // position, for example turning 33.3 into a neighbouring position's value, fails the check.
    // The output gain is not snapshotted; only its signal is counted.
    bool ValuesUnchanged() const
    {
        for (int i = 0; i < KXWBELSetting::SectionCount; ++i) {
            const KXEQBand* band = mCurve->GetBand(i);
            const Section& before = mValues[size_t(i)];
            if (band->GetType() != before.type || band->GetFrequency() != before.frequency
                || band->GetQ() != before.q || band->GetGain() != before.gain)
                return false;
        }
        return mCurve->GetInputGain() == mInputGainValue;
    }

private:
    struct Section {
        uint32 type;
        tfloat frequency;
        tfloat q;
        tfloat gain;
    };

    // This is not owned. The curve must outlive the watch, because ValuesUnchanged reads it
    // through this pointer.
    KXWBELSetting* mCurve;
    std::vector<std::unique_ptr<QSignalSpy>> mSections;
    std::vector<Section> mValues;
    tfloat mInputGainValue;
    QSignalSpy mInputGain;
    QSignalSpy mOutputGain;
    QSignalSpy mResponses;
};

QList<int> NoSectionChanges()
{
    // One zero per section, the expected result whenever no section may change.
    return QList<int>(KXWBELSetting::SectionCount, 0);
}

// One step of the dial, as a key press gives it: one ValueChanged.
void TurnUp(KXKnob* knob)
{
    QTest::keyClick(knob, Qt::Key_Up);
}

void TurnDown(KXKnob* knob)
{
    // One step down; the mirror of TurnUp.
    QTest::keyClick(knob, Qt::Key_Down);
}

float LastValue(const QSignalSpy& spy)
{
    // NaN when nothing was emitted, rather than a number that could match by chance; otherwise
    // argument 0 of the last emission.
    return spy.isEmpty() ? qQNaN() : spy.last().at(0).toFloat();
}

// Gain, Frequency and Q come one per section; Crossover and OutputLevel are single knobs.
enum class Control { Gain, Frequency, Q, Crossover, OutputLevel };

} // namespace

// Registering the enum lets it serve as a QTest data column in the _data functions.
Q_DECLARE_METATYPE(Control)

class tst_SettingView : public QObject {
    Q_OBJECT

private slots:
    void initTestCase();
    void init();
    void cleanup();

    void startsDetached();
    void graphSetUp();
    void knobSetUp_data();
    void knobSetUp();
    void attachingWritesNothingAndPlotsOnce_data();
    void attachingWritesNothingAndPlotsOnce();
    void sectionKnobsFollowTheGainKnob_data();
    void sectionKnobsFollowTheGainKnob();
    void sameCurveTwiceConnectsOnce();
    void controlsDriveTheirSetters_data();
    void controlsDriveTheirSetters();
    void valueBeyondTheEndStopStaysUntilTurned();
    void slopeButtons_data();
    void slopeButtons();
    void slopeNeitherOrderLeavesTheButtons();
    void detachingLeavesControlsDrivingNothing_data();
    void detachingLeavesControlsDrivingNothing();
    void detachedGraphIsEmpty();
    void newListItemAttachesCurveRowsOnly_data();
    void newListItemAttachesCurveRowsOnly();
    void createSettingName_data();
    void createSettingName();
    void titleShowsNamesAsTyped();
    void curveDeletedWhileAttached();
    void helpTexts();
    void slopeButtonsShowTheirPictureOnly_data();
    void slopeButtonsShowTheirPictureOnly();
    void frameOutlineIsTheForeground_data();
    void frameOutlineIsTheForeground();

private:
    KXKnob* Knob(Control control, int section) const;

    // Both are recreated in init for every test function and every data row, so no state carries
    // over between them.
    std::unique_ptr<KXWBELGroupSetting> mPreset;
    std::unique_ptr<KXSettingView> mView;
};

void tst_SettingView::initTestCase()
{
    // The previous handler is saved so that QuietDebug can still forward warnings and failures.
    gPreviousHandler = qInstallMessageHandler(QuietDebug);
    // QSignalSpy can record arguments only of types known to the meta-type system, so spies on
    // signals carrying TBuffer* need this registration.
    qRegisterMetaType<TBuffer*>();
    QApplication::setStyle(gFlatStyle);
}

void tst_SettingView::init()
{
    // The panel titles read "Bass - Default" below, so the preset's name is joined with the name
    // its curves start with.
    mPreset = std::make_unique<KXWBELGroupSetting>(nullptr, "Bass", 0);
    mView = std::make_unique<KXSettingView>(nullptr, "mSettingView");
}

void tst_SettingView::cleanup()
{
    // The panel goes first, while the curve it may be attached to still exists.
    mView.reset();
    mPreset.reset();
}

// Crossover and OutputLevel ignore section. The per-section kinds index the arrays without a
// bounds check, so callers pass 0 to EQSectionCount - 1.
KXKnob* tst_SettingView::Knob(Control control, int section) const
{
    switch (control) {
    case Control::Gain:
        return mView->mGainKnobs[section];
    case Control::Frequency:
        return mView->mFrequencyKnobs[section];
    case Control::Q:
        return mView->mWidthKnobs[section];
    case Control::Crossover:
        return mView->mCrossoverKnob;
    case Control::OutputLevel:
        return mView->mOutputLevelKnob;
    }
    // Reached only for a value outside the enum.
    return nullptr;
}

void tst_SettingView::startsDetached()
{
    // "None" is the label with nothing attached, and no plot exists yet.
    QCOMPARE(mView->mNameLabel->text(), QStringLiteral("None"));
    QVERIFY(!mView->mGraph->GetPlot(kPlotName));
    QCOMPARE(mView->mGraph->minimumSize(), QSize(400, 200));
}

void tst_SettingView::graphSetUp()
{
    // Copying into a vector lets QCOMPARE report element-by-element differences.
    const auto Values = [](const TBuffer* buffer) {
        return std::vector<float>(buffer->data, buffer->data + buffer->length);
    };
    const KXAxis* frequency = mView->mGraph->mXAxis;
    QVERIFY(frequency->mLogarithmic);
    QCOMPARE(frequency->mMin, 16.f);
    // The axis spans 16 to 120, a little wider at the low end than the 20 to 120 range of the
    // section frequency knobs.
    QCOMPARE(frequency->mMax, 120.f);
    QCOMPARE(Values(frequency->mLabels), (std::vector<float>{20, 40, 60, 100}));

    const KXAxis* db = mView->mGraph->mYAxis;
    QCOMPARE(db->mMin, -20.f);
    QCOMPARE(db->mMax, 10.f);
    std::vector<float> ticks;
    // 30 ticks from -20 in steps of 5 run up to -20 + 5 * 29 = 125, well past the axis maximum of
    // 10.
    for (int i = 0; i < 30; ++i)
        ticks.push_back(-20.f + 5.f * float(i));
    QCOMPARE(Values(db->mTicks), ticks);

    // Grid lines in steel; labels in dark, which survives only if set after the last rebuild.
    for (const KXAxis* axis : {frequency, db}) {
        // Width 0 is a cosmetic pen, one pixel wide whatever the transform.
        QCOMPARE(axis->mPen, QPen(kSteel, 0, Qt::SolidLine));
        QCOMPARE(axis->mLabelPen, QPen(kDark, 0, Qt::SolidLine));
    }
}

void tst_SettingView::knobSetUp_data()
{
    QTest::addColumn<Control>("control");
    QTest::addColumn<QString>("title");
    QTest::addColumn<float>("min");
    QTest::addColumn<float>("max");
    QTest::addColumn<float>("middle"); // the value of position 200 of 400
    QTest::addColumn<float>("defaultValue");
    QTest::addColumn<bool>("offAtDefault");
    QTest::addColumn<int>("decimals");

    // Gain is linear, so position 200 lands on 0 dB. Only this row switches its look off at the
    // default.
    QTest::newRow("section gain") << Control::Gain << "Gain" << -10.0f << 10.0f << 0.0f << 0.0f << true << 1;
    // Logarithmic: the middle position is the geometric mean.
    QTest::newRow("section frequency") << Control::Frequency << "Frequency" << 20.0f << 120.0f
                                       << float(std::sqrt(20.0 * 120.0)) << 50.0f << false << 0;
    // Q is linear: (1 + 15) / 2 = 8 at the middle, with 9 as the default.
    QTest::newRow("section Q") << Control::Q << "Q" << 1.0f << 15.0f << 8.0f << 9.0f << false << 1;
    QTest::newRow("crossover") << Control::Crossover << "Frequency" << 40.0f << 120.0f
                               << float(std::sqrt(40.0 * 120.0)) << 80.0f << false << 0;
    QTest::newRow("output level") << Control::OutputLevel << "Gain" << -10.0f << 10.0f << 0.0f << 0.0f << false
                                  << 1;
}

void tst_SettingView::knobSetUp()
{
    QFETCH(Control, control);
    QFETCH(QString, title);
    QFETCH(float, min);
    QFETCH(float, max);
    QFETCH(float, middle);
    QFETCH(float, defaultValue);
    QFETCH(bool, offAtDefault);
    QFETCH(int, decimals);

    // The per-section kinds are checked on every section; the single knobs are checked once, with
    // section 0 ignored.
    const bool perSection = control == Control::Gain || control == Control::Frequency || control == Control::Q;
    for (int section = 0; section < (perSection ? KXSettingView::EQSectionCount : 1); ++section) {
        KXKnob* knob = Knob(control, section);
        QCOMPARE(knob->objectName(), title);
        // Positions run 0 to 400 inclusive, so 200 is the exact middle.
        QCOMPARE(knob->maximum(), 400);
        QCOMPARE(knob->PositionToValue(0), min);
        QCOMPARE(knob->PositionToValue(400), max);
        // A tolerance is used because the logarithmic mapping runs in float; sqrt(20 * 120) is
        // about 48.99.
        QVERIFY(qAbs(knob->PositionToValue(200) - middle) < 1e-4f);
        QCOMPARE(knob->palette().color(QPalette::Window), kSteel);
        QCOMPARE(knob->palette().color(QPalette::WindowText), kDark);

        // The value shows with that many decimals: asking for them again changes no pixel,
        // asking for one more does.
        knob->resize(60, 60);
        const QImage shown = knob->grab().toImage();
        knob->SetDisplayPrecision(decimals + 1);
        // One more decimal must change the picture, which proves the knob draws its value with the
        // precision it is given.
        QVERIFY(knob->grab().toImage() != shown);
        knob->SetDisplayPrecision(decimals);
        QCOMPARE(knob->grab().toImage(), shown);

        // A right press returns the knob to its default (the value of the position it lands on);
        // only the section gains switch their look off there.
        knob->SetValue(min);
        QSignalSpy values(knob, &KXKnob::ValueChanged);
        QSignalSpy looks(knob, &KXKnob::EnabledSet);
        QTest::mouseClick(knob, Qt::RightButton);
        // The default is snapped to a position and read back. For a log knob, 50 becomes the value
        // of the nearest position, not exactly 50.
        QCOMPARE(LastValue(values), knob->PositionToValue(knob->ValueToPosition(defaultValue)));
        // EnabledSet with argument 0 means the look is switched off. The knobs without
        // offAtDefault must never end in that state.
        QCOMPARE(!looks.isEmpty() && looks.last().at(0).toInt() == 0, offAtDefault);
    }
}

void tst_SettingView::attachingWritesNothingAndPlotsOnce_data()
{
    QTest::addColumn<float>("frequency");
    QTest::addColumn<float>("q");
    QTest::addColumn<float>("gain");
    QTest::addColumn<float>("inputGain");

    QTest::newRow("defaults") << 30.0f << 9.0f << 0.0f << 0.0f;
    // Values between two dial positions: the knobs show the position's value, the sections keep theirs.
    QTest::newRow("between positions") << 33.3f << 2.37f << 1.234f << -3.33f;
    // Values outside every knob range on both sides, so the expected knob position is the clamped
    // one while the curve keeps the raw value.
    QTest::newRow("beyond the end stops") << 150.0f << 20.0f << 12.0f << 11.0f;
    QTest::newRow("below the end stops") << 15.0f << 0.5f << -12.0f << -11.0f;
}

void tst_SettingView::attachingWritesNothingAndPlotsOnce()
{
    QFETCH(float, frequency);
    QFETCH(float, q);
    QFETCH(float, gain);
    QFETCH(float, inputGain);

    // The setup writes happen before the watch exists, so they are not counted.
    KXWBELSetting* curve = CurveOf(*mPreset, 2);
    for (int i = 0; i < KXSettingView::EQSectionCount; ++i)
        curve->GetBand(i)->SetAll(EQType::Peak, frequency, q, gain);
    curve->SetInputGain(inputGain);
    // A nonzero output gain gives attaching a chance to write it; the zero signal count below
    // shows it did not.
    curve->SetOutputGain(4);

    CurveWatch watch(curve);
    mView->AttachSetting(curve);

    QCOMPARE(watch.SectionChanges(), NoSectionChanges());
    QCOMPARE(watch.InputGainSignals() + watch.OutputGainSignals(), 0);
    QVERIFY(watch.ValuesUnchanged());
    // Exactly one response recomputation on attach, which is what draws the plot.
    QCOMPARE(watch.Responses(), 1);
    QVERIFY(mView->mGraph->GetPlot(kPlotName));
    QCOMPARE(mView->mNameLabel->text(), QStringLiteral("Bass - Default"));

    // Each knob shows the curve's value, clamped to its range.
    KXKnob* frequencyKnob = mView->mFrequencyKnobs[3];
    QCOMPARE(frequencyKnob->value(), frequencyKnob->ValueToPosition(qBound(20.0f, frequency, 120.0f)));
    KXKnob* qKnob = mView->mWidthKnobs[3];
    QCOMPARE(qKnob->value(), qKnob->ValueToPosition(qBound(1.0f, q, 15.0f)));
    KXKnob* gainKnob = mView->mGainKnobs[3];
    QCOMPARE(gainKnob->value(), gainKnob->ValueToPosition(qBound(-10.0f, gain, 10.0f)));
    KXKnob* level = mView->mOutputLevelKnob;
    // The output-level knob shows the curve's input gain, clamped to -10..10.
    QCOMPARE(level->value(), level->ValueToPosition(qBound(-10.0f, inputGain, 10.0f)));
}

void tst_SettingView::sectionKnobsFollowTheGainKnob_data()
{
    QTest::addColumn<float>("firstGain");
    QTest::addColumn<float>("secondGain");

    QTest::newRow("0 dB, then 3 dB") << 0.0f << 3.0f;
    QTest::newRow("3 dB, then 0 dB") << 3.0f << 0.0f;
    QTest::newRow("-2 dB, then 0 dB") << -2.0f << 0.0f;
}

void tst_SettingView::sectionKnobsFollowTheGainKnob()
{
    QFETCH(float, firstGain);
    QFETCH(float, secondGain);

    KXWBELSetting* first = CurveOf(*mPreset, 1);
    KXWBELSetting* second = CurveOf(*mPreset, 2);
    // Only section 2 differs between the rows, and only its gain.
    first->GetBand(2)->SetGain(firstGain);
    second->GetBand(2)->SetGain(secondGain);

    // A knob's look starts on and is reported through EnabledSet whenever it is set.
    QSignalSpy frequencyLook(mView->mFrequencyKnobs[2], &KXKnob::EnabledSet);
    QSignalSpy qLook(mView->mWidthKnobs[2], &KXKnob::EnabledSet);
    // Before any EnabledSet the look counts as on; after that, the last reported value decides.
    const auto on = [](const QSignalSpy& spy) { return spy.isEmpty() || spy.last().at(0).toInt() > 0; };

    mView->AttachSetting(first);
    // A zero section gain switches the frequency and Q looks off; a nonzero one switches them on.
    QCOMPARE(on(frequencyLook), firstGain != 0);
    QCOMPARE(on(qLook), firstGain != 0);

    // Attaching another curve must re-evaluate the looks. For example, 3 dB then 0 dB turns them
    // off, and -2 dB then 0 dB turns them off from an on state.
    mView->AttachSetting(second);
    QCOMPARE(on(frequencyLook), secondGain != 0);
    QCOMPARE(on(qLook), secondGain != 0);

    // A look only: the switched-off knobs still drive their section.
    CurveWatch watch(second);
    TurnUp(mView->mFrequencyKnobs[2]);
    QCOMPARE(watch.SectionChanges(), QList<int>({0, 0, 1, 0, 0, 0, 0}));
}

void tst_SettingView::sameCurveTwiceConnectsOnce()
{
    KXWBELSetting* curve = CurveOf(*mPreset, 1);
    curve->GetBand(1)->SetGain(2);
    // The tree reports its first curve when it is given the presets, and may report it twice.
    KXListView tree(nullptr, "ListView");
    connect(&tree, &KXListView::SelectionChanged, mView.get(), &KXSettingView::SetNewListItem);
    QList<KXObject*> presets{mPreset.get()};
    tree.AttachObjectList(presets);
    // Child 0 of the first top-level row is the preset's first curve.
    auto* row = static_cast<KXListViewItem*>(tree.topLevelItem(0)->child(0));
    QCOMPARE(row->GetObject(), curve);

    CurveWatch watch(curve);
    // This second report of an already attached curve must re-read and replot once.
    mView->SetNewListItem(row);
    // Selecting again re-reads and replots, once.
    QCOMPARE(watch.Responses(), 1);

    // Only section 1 may change, and the response count rises by one. Duplicate connections from
    // attaching twice would double both.
    TurnUp(mView->mGainKnobs[1]);
    QCOMPARE(watch.SectionChanges(), QList<int>({0, 1, 0, 0, 0, 0, 0}));
    QCOMPARE(watch.Responses(), 2);

    QSignalSpy titles(mView.get(), &KXSettingView::SettingNameSet);
    // The rename must reach the title exactly once, with the preset prefix added.
    curve->SetName(QStringLiteral("Sub"));
    QCOMPARE(titles.count(), 1);
    QCOMPARE(mView->mNameLabel->text(), QStringLiteral("Bass - Sub"));
}

void tst_SettingView::controlsDriveTheirSetters_data()
{
    QTest::addColumn<Control>("control");
    QTest::addColumn<int>("section");
    QTest::addColumn<QList<int>>("changedSections");

    // The crossover row passes 5 only for the reader; Knob ignores the section for that control.
    // Sections 5 and 6 are the two the crossover writes.
    QTest::newRow("section 0 gain") << Control::Gain << 0 << QList<int>({1, 0, 0, 0, 0, 0, 0});
    QTest::newRow("section 4 gain") << Control::Gain << 4 << QList<int>({0, 0, 0, 0, 1, 0, 0});
    QTest::newRow("section 1 frequency") << Control::Frequency << 1 << QList<int>({0, 1, 0, 0, 0, 0, 0});
    QTest::newRow("section 3 Q") << Control::Q << 3 << QList<int>({0, 0, 0, 1, 0, 0, 0});
    QTest::newRow("crossover") << Control::Crossover << 5 << QList<int>({0, 0, 0, 0, 0, 1, 1});
    QTest::newRow("output level") << Control::OutputLevel << -1 << NoSectionChanges();
}

void tst_SettingView::controlsDriveTheirSetters()
{
    QFETCH(Control, control);
    QFETCH(int, section);
    QFETCH(QList<int>, changedSections);

    KXWBELSetting* curve = CurveOf(*mPreset, 1);
    // Both crossover sections start at 100, so the crossover knob starts on a known position.
    curve->GetBand(5)->SetFrequency(100);
    curve->GetBand(6)->SetFrequency(100);
    // A nonzero output gain that no control may touch; only its signal is counted.
    curve->SetOutputGain(-2);
    mView->AttachSetting(curve);
    // The watch starts after the attach, so reading the curve into the knobs is not counted.
    CurveWatch watch(curve);

    KXKnob* knob = Knob(control, section);
    QSignalSpy turned(knob, &KXKnob::ValueChanged);
    TurnUp(knob);
    QCOMPARE(turned.count(), 1);
    const float value = LastValue(turned);

    QCOMPARE(watch.SectionChanges(), changedSections);
    // Every change reaches the graph: each changed section recomputes the response.
    const int changes = std::accumulate(changedSections.begin(), changedSections.end(), 0);
    QCOMPARE(watch.Responses(), control == Control::OutputLevel ? 1 : changes);
    switch (control) {
    case Control::Gain:
        QCOMPARE(curve->GetBand(section)->GetGain(), value);
        break;
    case Control::Frequency:
        QCOMPARE(curve->GetBand(section)->GetFrequency(), value);
        break;
    case Control::Q:
        QCOMPARE(curve->GetBand(section)->GetQ(), value);
        break;
    case Control::Crossover:
        // The knob showed section 5's frequency; both crossover sections take the new one.
        QCOMPARE(knob->value(), knob->ValueToPosition(100) + 1);
        QCOMPARE(curve->GetBand(5)->GetFrequency(), value);
        QCOMPARE(curve->GetBand(6)->GetFrequency(), value);
        break;
    case Control::OutputLevel:
        // The output-level knob writes the curve's input gain, not its output gain.
        QCOMPARE(curve->GetInputGain(), value);
        break;
    }
    QCOMPARE(watch.InputGainSignals(), control == Control::OutputLevel ? 1 : 0);
    // No control of the panel touches the output gain.
    QCOMPARE(watch.OutputGainSignals(), 0);
}

void tst_SettingView::valueBeyondTheEndStopStaysUntilTurned()
{
    KXWBELSetting* curve = CurveOf(*mPreset, 1);
    // 150 Hz is beyond the knob's 120 Hz end stop.
    curve->GetBand(0)->SetFrequency(150);
    mView->AttachSetting(curve);

    KXKnob* knob = mView->mFrequencyKnobs[0];
    // The knob is pinned at its maximum while the curve still holds 150, so attaching does not
    // clamp the stored value.
    QCOMPARE(knob->value(), knob->maximum());
    QCOMPARE(curve->GetBand(0)->GetFrequency(), 150.0f);

    QSignalSpy turned(knob, &KXKnob::ValueChanged);
    TurnDown(knob);
    // One step down from the maximum writes that position's value, which brings the section back
    // inside the range.
    QCOMPARE(knob->value(), knob->maximum() - 1);
    QCOMPARE(curve->GetBand(0)->GetFrequency(), LastValue(turned));
    QVERIFY(curve->GetBand(0)->GetFrequency() < 120.0f);
}

void tst_SettingView::slopeButtons_data()
{
    QTest::addColumn<int>("slope");
    QTest::addColumn<int>("click");

    // Slope 0 is the 2nd-order button, id 0; slope 1 is the 4th-order button, id 1.
    QTest::newRow("2nd order, click 4") << 0 << 1;
    QTest::newRow("4th order, click 2") << 1 << 0;
    // Clicking the button that is on sends its order again.
    QTest::newRow("4th order, click 4") << 1 << 1;
}

void tst_SettingView::slopeButtons()
{
    QFETCH(int, slope);
    QFETCH(int, click);

    KXWBELSetting* curve = CurveOf(*mPreset, 1);
    curve->SetLowpassSlope(slope);
    CurveWatch watch(curve);
    mView->AttachSetting(curve);

    QAbstractButton* second = mView->mSlopeButtons->button(0);
    QAbstractButton* fourth = mView->mSlopeButtons->button(1);
    // The buttons follow the curve on attach without writing to any section.
    QCOMPARE(second->isChecked(), slope == 0);
    QCOMPARE(fourth->isChecked(), slope == 1);
    QCOMPARE(watch.SectionChanges(), NoSectionChanges());

    QTest::mouseClick(mView->mSlopeButtons->button(click), Qt::LeftButton);
    // The clicked id becomes the curve's slope, and only the clicked button stays checked.
    QCOMPARE(curve->GetLowpassSlope(), click);
    QCOMPARE(second->isChecked(), click == 0);
    QCOMPARE(fourth->isChecked(), click == 1);
}

void tst_SettingView::slopeNeitherOrderLeavesTheButtons()
{
    KXWBELSetting* fourthOrder = CurveOf(*mPreset, 1);
    fourthOrder->SetLowpassSlope(1);
    KXWBELSetting* neither = CurveOf(*mPreset, 2);
    // A high-pass on section 5 leaves the curve in neither order, so GetLowpassSlope gives -1.
    neither->GetBand(5)->SetType(EQType::HighPass);
    QCOMPARE(neither->GetLowpassSlope(), -1);

    // Attaching the 4th-order curve first checks button 1. The curve in neither order must leave
    // that state as it is rather than clear it.
    mView->AttachSetting(fourthOrder);
    CurveWatch watch(neither);
    mView->AttachSetting(neither);
    QVERIFY(!mView->mSlopeButtons->button(0)->isChecked());
    QVERIFY(mView->mSlopeButtons->button(1)->isChecked());
    QCOMPARE(watch.SectionChanges(), NoSectionChanges());

    // The click writes only to the curve that is attached now.
    QTest::mouseClick(mView->mSlopeButtons->button(0), Qt::LeftButton);
    QCOMPARE(neither->GetLowpassSlope(), 0);
    QCOMPARE(fourthOrder->GetLowpassSlope(), 1);
}

void tst_SettingView::detachingLeavesControlsDrivingNothing_data()
{
    QTest::addColumn<bool>("throughNull");

    QTest::newRow("DisconnectViews") << false;
    QTest::newRow("AttachSetting(null)") << true;
}

void tst_SettingView::detachingLeavesControlsDrivingNothing()
{
    QFETCH(bool, throughNull);

    KXWBELSetting* curve = CurveOf(*mPreset, 4);
    // Only section 0 gets a nonzero gain; the other sections stay at 0 dB.
    curve->GetBand(0)->SetGain(2);
    mView->AttachSetting(curve);
    if (throughNull)
        mView->AttachSetting(nullptr);
    else
        mView->DisconnectViews();

    QCOMPARE(mView->mNameLabel->text(), QStringLiteral("None"));
    QVERIFY(!mView->mGraph->GetPlot(kPlotName));
    // The knobs stay where the curve put them.
    QCOMPARE(mView->mGainKnobs[0]->value(), mView->mGainKnobs[0]->ValueToPosition(2));

    // The watch starts after detaching, so only what the controls do while detached is counted.
    CurveWatch watch(curve);
    QSignalSpy titles(mView.get(), &KXSettingView::SettingNameSet);
    // Sections 1 to 4 sat at 0 dB, so their gain knobs switch their look on as they turn: the
    // other two knobs of the section no longer follow.
    std::vector<std::unique_ptr<QSignalSpy>> looks;
    for (int section = 0; section < KXSettingView::EQSectionCount; ++section) {
        looks.push_back(std::make_unique<QSignalSpy>(mView->mFrequencyKnobs[section], &KXKnob::EnabledSet));
        looks.push_back(std::make_unique<QSignalSpy>(mView->mWidthKnobs[section], &KXKnob::EnabledSet));
    }
    for (int section = 0; section < KXSettingView::EQSectionCount; ++section) {
        TurnUp(mView->mGainKnobs[section]);
        TurnUp(mView->mFrequencyKnobs[section]);
        TurnUp(mView->mWidthKnobs[section]);
    }
    // No frequency or Q look changed even when the gain knobs left 0 dB, so the link from gain to
    // look is gone along with the curve.
    for (const auto& look : looks)
        QCOMPARE(look->count(), 0);
    TurnUp(mView->mCrossoverKnob);
    TurnUp(mView->mOutputLevelKnob);
    // The slope click and the rename must not reach the curve's sections or the panel's title.
    QTest::mouseClick(mView->mSlopeButtons->button(0), Qt::LeftButton);
    curve->SetName(QStringLiteral("Renamed"));

    QCOMPARE(watch.SectionChanges(), NoSectionChanges());
    QCOMPARE(watch.InputGainSignals() + watch.OutputGainSignals(), 0);
    QVERIFY(watch.ValuesUnchanged());
    QCOMPARE(titles.count(), 0);
    QCOMPARE(mView->mNameLabel->text(), QStringLiteral("None"));
}

void tst_SettingView::detachedGraphIsEmpty()
{
    mView->resize(900, 800);
    // The graph as drawn before anything is attached; after detaching it must match this pixel for
    // pixel.
    const QImage empty = mView->mGraph->grab().toImage();

    mView->AttachSetting(CurveOf(*mPreset, 1));
    const QImage plotted = mView->mGraph->grab().toImage();
    QVERIFY(plotted != empty);

    mView->DisconnectViews();
    QCOMPARE(mView->mGraph->grab().toImage(), empty);
}

void tst_SettingView::newListItemAttachesCurveRowsOnly_data()
{
    QTest::addColumn<int>("row");
    QTest::addColumn<QString>("title");

    // -1: null; 0: the preset row; 1 to 4: the curve rows.
    QTest::newRow("null") << -1 << QStringLiteral("Bass - Default");
    QTest::newRow("preset row") << 0 << QStringLiteral("Bass - Default");
    QTest::newRow("curve row") << 3 << QStringLiteral("Bass - Third");
}

void tst_SettingView::newListItemAttachesCurveRowsOnly()
{
    QFETCH(int, row);
    QFETCH(QString, title);

    // The third curve gets a distinctive name, so selecting its row shows up in the title.
    CurveOf(*mPreset, 3)->SetName(QStringLiteral("Third"));
    KXListView tree(nullptr, "ListView");
    QList<KXObject*> presets{mPreset.get()};
    // The tree selects and reports the first curve, as it does in the main window.
    connect(&tree, &KXListView::SelectionChanged, mView.get(), &KXSettingView::SetNewListItem);
    tree.AttachObjectList(presets);
    // AttachObjectList itself selects and reports the first curve, so that curve is attached
    // before any SetNewListItem call.
    QCOMPARE(mView->mNameLabel->text(), QStringLiteral("Bass - Default"));
    CurveWatch watch(CurveOf(*mPreset, 1));

    auto* presetRow = static_cast<KXListViewItem*>(tree.topLevelItem(0));
    // -1 gives null, 0 the preset row, and n > 0 child n - 1, so row 3 is the third curve.
    KXListViewItem* item = row < 0 ? nullptr
                           : row == 0 ? presetRow
                                      : static_cast<KXListViewItem*>(presetRow->child(row - 1));
    mView->SetNewListItem(item);

    QCOMPARE(mView->mNameLabel->text(), title);
    // The first curve stays attached unless a curve row replaced it.
    QCOMPARE(watch.Responses(), 0);
    TurnUp(mView->mGainKnobs[0]);
    // Turning section 0's gain writes to the first curve only while it is still attached.
    QCOMPARE(watch.SectionChanges().at(0), row > 0 ? 0 : 1);
}

void tst_SettingView::createSettingName_data()
{
    QTest::addColumn<bool>("attached");
    QTest::addColumn<QString>("name");
    QTest::addColumn<QString>("title");

    // Without a curve the name passes through unchanged, even when empty. With one, the preset's
    // name and " - " come first, even before an empty name.
    QTest::newRow("no curve") << false << QStringLiteral("Anything") << QStringLiteral("Anything");
    QTest::newRow("no curve, empty") << false << QString() << QString();
    QTest::newRow("curve, its own name") << true << QStringLiteral("Default") << QStringLiteral("Bass - Default");
    QTest::newRow("curve, another name") << true << QStringLiteral("Other") << QStringLiteral("Bass - Other");
    QTest::newRow("curve, empty") << true << QString() << QStringLiteral("Bass - ");
}

void tst_SettingView::createSettingName()
{
    QFETCH(bool, attached);
    QFETCH(QString, name);
    QFETCH(QString, title);

    if (attached)
        mView->AttachSetting(CurveOf(*mPreset, 1));
    const QString labelBefore = mView->mNameLabel->text();
    QSignalSpy titles(mView.get(), &KXSettingView::SettingNameSet);
    // The signal is emitted exactly once in every row.
    mView->CreateSettingName(name);

    QCOMPARE(titles.count(), 1);
    QCOMPARE(titles.at(0).at(0).toString(), title);
    // The label follows the signal while a curve is attached, and only then.
    QCOMPARE(mView->mNameLabel->text(), attached ? title : labelBefore);
}

void tst_SettingView::titleShowsNamesAsTyped()
{
    // Names come from the user and from preset files: one that looks like markup is shown as
    // it is written, as the tree shows it, and not as what the markup would draw.
    KXWBELSetting* curve = CurveOf(*mPreset, 1);
    mView->resize(900, 800);
    mView->AttachSetting(curve);
    curve->SetName(QString());
    const QImage withoutName = mView->mNameLabel->grab().toImage();

    // Read as markup, this name would draw nothing and match the empty-name image; a different
    // image shows the text is drawn as written.
    curve->SetName(QStringLiteral("<b></b>"));
    QCOMPARE(mView->mNameLabel->text(), QStringLiteral("Bass - <b></b>"));
    QVERIFY(mView->mNameLabel->grab().toImage() != withoutName);
}

void tst_SettingView::curveDeletedWhileAttached()
{
    mView->AttachSetting(CurveOf(*mPreset, 1));
    // Destroying the preset destroys its curves while the first one is still attached.
    mPreset.reset();
    // Detaching, and destroying the panel later, must not touch the deleted curve.
    mView->DisconnectViews();
    QCOMPARE(mView->mNameLabel->text(), QStringLiteral("None"));
    // A turn after detaching must not reach the freed curve.
    TurnUp(mView->mGainKnobs[0]);
}

void tst_SettingView::helpTexts()
{
    KXHelpTipGroup group;
    mView->SetToolTips(&group);
    QSignalSpy shown(&group, &KXHelpTipGroup::showTip);

    const QString frequency = QStringLiteral("<nobr>EQ Frequency:  <i>Sets the frequency of this EQ filter.</i></nobr>");
    const QString width = QStringLiteral("<nobr>EQ Width:  <i>Sets the width of this EQ filter.</i></nobr>");
    const QString gain = QStringLiteral(
        "<nobr>EQ Gain:  <i>Sets the gain of this EQ filter. Right click to zero the gain.</i></nobr>");
    QList<QPair<QWidget*, QString>> expected{
        {mView->mNameLabel, QStringLiteral("<nobr>Curve Name:  <i>Shows the name of the currently selected "
                                           "Curve.</i></nobr>")},
        {mView->mGraph, QStringLiteral("<nobr>Curve Response Graph:  <i>Shows the frequency response of the "
                                       "currently selected Curve.</i></nobr>")},
    };
    for (int section = 0; section < KXSettingView::EQSectionCount; ++section) {
        expected.append({mView->mFrequencyKnobs[section], frequency});
        expected.append({mView->mWidthKnobs[section], width});
        expected.append({mView->mGainKnobs[section], gain});
    }
    expected.append({mView->mSlopeGroup, QStringLiteral("<nobr>Crossover Slope:  <i>Sets the slope of the crossover "
                                                         "filter. Select 2nd order or 4th order.</i></nobr>")});
    expected.append({mView->mCrossoverKnob, QStringLiteral("<nobr>Crossover Frequency:  <i>Sets the corner "
                                                           "frequency of the crossover filter.</i></nobr>")});
    expected.append({mView->mOutputLevelKnob, QStringLiteral("<nobr>Output Level:  <i>Sets the relative level of "
                                                             "the output.</i></nobr>")});

    // Each Enter must produce a tip whose first text is the widget's own. takeFirst consumes it,
    // so an extra tip would fail the next comparison or the final emptiness check.
    for (const auto& [widget, text] : expected) {
        QEvent enter(QEvent::Enter);
        QApplication::sendEvent(widget, &enter);
        // The widget's object name in the failure message shows which widget produced no tip.
        QVERIFY2(!shown.isEmpty(), qPrintable(widget->objectName()));
        QCOMPARE(shown.takeFirst().at(0).toString(), text);
    }
    // The panel itself has no text of its own.
    QEvent enter(QEvent::Enter);
    QApplication::sendEvent(mView.get(), &enter);
    QVERIFY(shown.isEmpty());
}

void tst_SettingView::slopeButtonsShowTheirPictureOnly_data()
{
    QTest::addColumn<bool>("pictures");

    QTest::newRow("pictures present") << true;
    QTest::newRow("pictures missing") << false;
}

void tst_SettingView::slopeButtonsShowTheirPictureOnly()
{
    QFETCH(bool, pictures);

    // The pictures are looked up relative to the working directory.
    QTemporaryDir folder;
    QVERIFY(folder.isValid());
    const QList<QColor> colors{Qt::red, Qt::green};
    if (pictures) {
        QVERIFY(QDir(folder.path()).mkdir(QStringLiteral("resources")));
        const QStringList names{QStringLiteral("lp2Icon.png"), QStringLiteral("lp4Icon.png")};
        for (int i = 0; i < 2; ++i) {
            QImage picture(16, 16, QImage::Format_RGB32);
            // Solid fills, so every pixel of the checked centre must match the button's colour.
            picture.fill(colors[i]);
            QVERIFY(picture.save(folder.filePath(QStringLiteral("resources/") + names[i])));
        }
    }
    const QString before = QDir::currentPath();
    // The panel loads its pictures while it is constructed, so the working directory is changed
    // only around that step and restored before any check.
    QVERIFY(QDir::setCurrent(folder.path()));
    KXSettingView view(nullptr, "mSettingView");
    QVERIFY(QDir::setCurrent(before));

    const QStringList orders{QStringLiteral("2"), QStringLiteral("4")};
    for (int id = 0; id < 2; ++id) {
        auto* button = qobject_cast<QPushButton*>(view.mSlopeButtons->button(id));
        QVERIFY(button);
        QCOMPARE(button->accessibleName(), orders[id]);
        QVERIFY(button->text().isEmpty());
        // On a 24 x 24 button, the checked square from 5 to 18 covers the centre, where a digit
        // would be drawn.
        QCOMPARE(button->size(), QSize(24, 24));
        QVERIFY(button->isCheckable());
        // With the picture files absent the icon is null, and the face must show neither a picture
        // nor a digit.
        QCOMPARE(button->icon().isNull(), !pictures);

        const QImage image = button->grab().toImage();
        // Around the centre only the picture, or the bare face when there is none: no digit.
        const QColor expected = pictures ? colors[id] : kSteel;
        for (int y = 5; y < 19; ++y) {
            for (int x = 5; x < 19; ++x)
                COMPARE_PIXEL(image, QPoint(x, y), expected);
        }
    }
    // Exclusive: checking one slope button unchecks the other.
    QVERIFY(view.mSlopeButtons->exclusive());
}

void tst_SettingView::frameOutlineIsTheForeground_data()
{
    QTest::addColumn<bool>("enabled");

    QTest::newRow("enabled") << true;
    QTest::newRow("disabled") << false;
}

void tst_SettingView::frameOutlineIsTheForeground()
{
    QFETCH(bool, enabled);

    mView->resize(900, 800);
    mView->setEnabled(enabled);
    const QImage image = mView->grab().toImage();

    // The panel is dark with a dark outline on the slate background that shows in the corners;
    // the sunken outline would be steel.
    COMPARE_PIXEL(image, QPoint(0, 0), kSlate);
    // The midpoints of the four edges, one pixel from the border, must show the dark outline.
    COMPARE_PIXEL(image, QPoint(image.width() / 2, 0), kDark);
    COMPARE_PIXEL(image, QPoint(0, image.height() / 2), kDark);
    COMPARE_PIXEL(image, QPoint(image.width() - 1, image.height() / 2), kDark);
    COMPARE_PIXEL(image, QPoint(image.width() / 2, image.height() - 1), kDark);
}

// QTEST_MAIN creates the QApplication that the palette, style and widgets need, then runs every
// slot in declaration order.
QTEST_MAIN(tst_SettingView)
#include "tst_settingview.moc"
