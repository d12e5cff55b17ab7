/*
 * Builds the curve editor and binds it to one curve at a time. The constructor lays out a title
 * row, the response graph and a control row of EQ groups plus a crossover group, every knob made
 * from a KnobSetup entry. AttachSetting first undoes earlier bindings; ConnectSetting then loads
 * each control from the curve before wiring it to the curve's setters, and records every
 * connection in mConnections. DisconnectAll disconnects that list, removes the plot and resets the
 * title. The curve's response arrives through FilterMagnitudeResponseUpdated and replaces the
 * single plot named kPlotName.
 */
#include "settingview.h"

#include "axis.h"
#include "eqband.h"
#include "flatstyle.h"
#include "frequencyresponsegraph.h"
#include "helptipgroup.h"
#include "knob.h"
#include "listviewitem.h"
#include "palettecolors.h"
#include "panelframe.h"
#include "tbuffer.h"
#include "wbelgroupsetting.h"
#include "wbelsetting.h"

#include <QButtonGroup>
#include <QFont>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QIcon>
#include <QLabel>
#include <QPen>
#include <QPixmap>
#include <QPushButton>
#include <QVBoxLayout>

#include <memory>
#include <utility>

namespace {

const QString kPlotName = QStringLiteral("Frequency Response");
const QString kNoCurveTitle = QStringLiteral("None");

constexpr int kKnobSteps = 400;
// Band indices of the crossover pair, placed after the EQ sections 0 to 4; the single crossover
// knob drives both, see ConnectSetting.
constexpr int kCrossoverLow = 5;
constexpr int kCrossoverHigh = 6;

// How one kind of knob is set up; frequencies in Hz, gains in dB.
struct KnobSetup {
    const char* title;
    bool logarithmic;
    tfloat min;
    tfloat max;
    tfloat defaultValue;
    int digits; // 0 leaves the knob's own default of no decimals
    // Set only for the section gain; ConnectSetting relays that knob's EnabledSet to the same
    // section's frequency and Q knobs.
    bool offAtDefault;
    const char* picture;
};

// For example, kSectionFrequency is logarithmic from 20 to 120 Hz with a 50 Hz default and no
// decimals, while the crossover knob spans 40 to 120 Hz with an 80 Hz default.
const KnobSetup kSectionGain{"Gain", false, -10, 10, 0, 1, true, "./resources/gainIcon.png"};
const KnobSetup kSectionFrequency{"Frequency", true, 20, 120, 50, 0, false, "./resources/frequencyIcon.png"};
const KnobSetup kSectionQ{"Q", false, 1, 15, 9, 1, false, "./resources/bandwidthIcon.png"};
const KnobSetup kCrossoverFrequency{"Frequency", true, 40, 120, 80, 0, false, "./resources/frequencyIcon.png"};
const KnobSetup kOutputLevel{"Gain", false, -10, 10, 0, 1, false, "./resources/gainIcon.png"};

const QString kTitleHelp = QStringLiteral("<nobr>Curve Name:  <i>Shows the name of the currently selected Curve.</i></nobr>");
const QString kGraphHelp = QStringLiteral(
    "<nobr>Curve Response Graph:  <i>Shows the frequency response of the currently selected Curve.</i></nobr>");
const QString kFrequencyHelp = QStringLiteral("<nobr>EQ Frequency:  <i>Sets the frequency of this EQ filter.</i></nobr>");
const QString kWidthHelp = QStringLiteral("<nobr>EQ Width:  <i>Sets the width of this EQ filter.</i></nobr>");
const QString kGainHelp = QStringLiteral(
    "<nobr>EQ Gain:  <i>Sets the gain of this EQ filter. Right click to zero the gain.</i></nobr>");
const QString kSlopeHelp = QStringLiteral("<nobr>Crossover Slope:  <i>Sets the slope of the crossover filter. Select "
                                          "2nd order or 4th order.</i></nobr>");
const QString kCrossoverHelp = QStringLiteral(
    "<nobr>Crossover Frequency:  <i>Sets the corner frequency of the crossover filter.</i></nobr>");
const QString kOutputLevelHelp = QStringLiteral("<nobr>Output Level:  <i>Sets the relative level of the output.</i></nobr>");

// A missing picture gives an empty icon and leaves its place empty.
QIcon IconFrom(const char* path)
{
    return QIcon(QPixmap(QString::fromLatin1(path)));
}

QPushButton* NewSlopeButton(const QString& order, const char* picture, QWidget* parent)
{
    // The picture shows the order; the 24-pixel button has no room for the digit beside it, so
    // the digit only names the button.
    auto* button = new QPushButton(parent);
    button->setAccessibleName(order);
    const QPixmap pixmap(QString::fromLatin1(picture));
    button->setIcon(QIcon(pixmap));
    // Only a loaded picture sets the icon size, at its device-independent size, so a picture with
    // a device pixel ratio of 2 shows at half its pixel size; a missing one keeps the default icon
    // size.
    if (!pixmap.isNull())
        button->setIconSize(pixmap.deviceIndependentSize().toSize());
    button->setAutoDefault(false);
    // Checkable buttons in the exclusive group below, so exactly one order shows as chosen once
    // either is checked.
    button->setCheckable(true);
    button->setFixedSize(24, 24);
    SetPaletteColors(button, gFlatStyle->mColorSlate, QColor(250, 250, 255));
    return button;
}

// Every knob of the panel: background and foreground as the palette colours, a common centre
// colour, and the setup's settings in the order the knob expects them.
KXKnob* NewKnob(const KnobSetup& setup, QWidget* parent, const QColor& background, const QColor& foreground,
                const QColor& centerColor)
{
    auto* knob = new KXKnob(parent, setup.title, setup.logarithmic, kKnobSteps);
    if (setup.offAtDefault)
        knob->SetDisableOnDefault(true);
    knob->SetRange(setup.min, setup.max);
    knob->SetDefaultValue(setup.defaultValue);
    // Gain and Q setups ask for 1 decimal; the frequency setups keep the knob's whole numbers.
    if (setup.digits != 0)
        knob->SetDisplayPrecision(setup.digits);
    SetPaletteColors(knob, background, foreground);
    knob->SetCenterColor(centerColor);
    // QPixmap caches by file, so the pictures are read once however many knobs show them.
    knob->SetCenterIcon(IconFrom(setup.picture));
    return knob;
}

} // namespace

KXSettingView::KXSettingView(QWidget* parent, const char* name)
    : QFrame(parent)
{
    setObjectName(QString::fromLatin1(name));
    // A panel frame is one line wide; paintEvent draws it without the sunken look.
    setFrameStyle(QFrame::Panel | QFrame::Sunken);
    SetPaletteColors(this, gFlatStyle->mColorSlate, gFlatStyle->mColorDark);

    auto* layout = new QVBoxLayout(this);
    layout->setContentsMargins(6, 6, 6, 6);
    auto* titleRow = new QHBoxLayout;
    titleRow->setSpacing(0);
    layout->addLayout(titleRow, 0);
    auto* graphRow = new QHBoxLayout;
    graphRow->setSpacing(0);
    // The graph row and the control row share spare height equally (3 and 3); the title row gets
    // none.
    layout->addLayout(graphRow, 3);
    auto* controlRow = new QHBoxLayout;
    controlRow->setSpacing(8);
    layout->addLayout(controlRow, 3);
    controlRow->addStretch(0);

    mNameLabel = new QLabel(kNoCurveTitle, this);
    // The title is made of names, which are plain text whatever they look like.
    mNameLabel->setTextFormat(Qt::PlainText);
    SetPaletteColors(mNameLabel, mColorDark, mColorWhite);
    mNameLabel->setAutoFillBackground(true);
    mNameLabel->setFont(QFont(QStringLiteral("arial"), 10, QFont::Bold));
    titleRow->addWidget(mNameLabel);

    BuildGraph();
    graphRow->addWidget(mGraph);

    // Left to right: the EQ sections in index order, then the crossover group.
    for (int section = 0; section < EQSectionCount; ++section)
        controlRow->addWidget(BuildEQGroup(section), 0);
    controlRow->addWidget(BuildCrossoverGroup(), 0);
    // With a stretch on either side the groups stay centred.
    controlRow->addStretch(0);
    layout->invalidate();
}

KXSettingView::~KXSettingView()
{
    // The body runs before Qt deletes the child widgets, so the mGraph and mNameLabel that
    // DisconnectAll touches still exist here.
    DisconnectAll();
}

void KXSettingView::BuildGraph()
{
    mGraph = new KXFrequencyResponseGraphWidget(this, "GraphView", 500, 500, 0);
    mGraph->setMinimumSize(400, 200);
    SetPaletteColors(mGraph, mColorPaleBlue, mColorSteel);
    mGraph->SetAxisPen(QPen(mColorSteel, 0, Qt::SolidLine));
    // The axis spans 16 to 120 Hz, so the labels 20, 40, 60 and 100 below all fall inside it.
    mGraph->SetFrequencyRange(16, 120);
    {
        // The graph keeps a copy.
        const float labelValues[] = {20, 40, 60, 100};
        const std::unique_ptr<TBuffer> labels(NewTBuffer(4, 0, ""));
        labels->ReadFloat(labelValues, 4);
        mGraph->SetFrequencyLabels(labels.get());
    }
    // Vertical axis from -20 to +10 dB with a 5 dB step.
    mGraph->SetDbRange(-20, 10);
    mGraph->SetDbStep(5);
    // Last: every call above replaces the axes, and with them any label pen set before.
    QPen labelPen(mColorDark, 0, Qt::SolidLine);
    mGraph->mXAxis->SetLabelPen(labelPen);
    mGraph->mYAxis->SetLabelPen(labelPen);
}

QLabel* KXSettingView::NewGroupLabel(const QString& text, QWidget* parent) const
{
    auto* label = new QLabel(text, parent);
    label->setAlignment(Qt::AlignHCenter);
    SetPaletteColors(label, mColorSteel, mColorWhite);
    label->setAutoFillBackground(true);
    label->setFont(QFont(QStringLiteral("arial"), 9, QFont::Bold));
    return label;
}

// Stores the section's knobs at index section, the index ConnectSetting and SetToolTips read them
// by; section must be below EQSectionCount. Top to bottom: gain, frequency, Q.
QGroupBox* KXSettingView::BuildEQGroup(int section)
{
    auto* group = new QGroupBox(this);
    SetPaletteColors(group, mColorDark, mColorSteel);
    auto* column = new QVBoxLayout(group);
    column->setContentsMargins(4, 4, 4, 4);
    column->setSpacing(4);
    column->addWidget(NewGroupLabel(QStringLiteral("EQ"), group));

    mGainKnobs[section] = NewKnob(kSectionGain, group, mColorSteel, mColorDark, mColorKnobCenter);
    mFrequencyKnobs[section] = NewKnob(kSectionFrequency, group, mColorSteel, mColorDark, mColorKnobCenter);
    mWidthKnobs[section] = NewKnob(kSectionQ, group, mColorSteel, mColorDark, mColorKnobCenter);
    column->addWidget(mGainKnobs[section]);
    column->addWidget(mFrequencyKnobs[section]);
    column->addWidget(mWidthKnobs[section]);
    return group;
}

QGroupBox* KXSettingView::BuildCrossoverGroup()
{
    auto* group = new QGroupBox(this);
    SetPaletteColors(group, mColorDark, mColorSteel);
    auto* column = new QVBoxLayout(group);
    column->setContentsMargins(4, 4, 4, 4);
    column->addWidget(NewGroupLabel(QStringLiteral("CROSSOVER"), group));

    mSlopeGroup = new QGroupBox(group);
    mSlopeGroup->setSizePolicy(QSizePolicy::Minimum, QSizePolicy::Minimum);
    SetPaletteColors(mSlopeGroup, mColorSteel, gFlatStyle->mColorSlate);
    auto* row = new QHBoxLayout(mSlopeGroup);
    row->setContentsMargins(6, 6, 6, 6);
    row->setSpacing(2);
    mSlopeButtons = new QButtonGroup(mSlopeGroup);
    mSlopeButtons->setExclusive(true);
    row->addSpacing(0);
    QPushButton* second = NewSlopeButton(QStringLiteral("2"), "./resources/lp2Icon.png", mSlopeGroup);
    QPushButton* fourth = NewSlopeButton(QStringLiteral("4"), "./resources/lp4Icon.png", mSlopeGroup);
    row->addWidget(second);
    row->addWidget(fourth);
    row->addSpacing(0);
    // These ids travel unchanged to and from the curve: ConnectSetting looks a button up by
    // GetLowpassSlope and passes the clicked id to SetLowpassSlope.
    mSlopeButtons->addButton(second, 0);
    mSlopeButtons->addButton(fourth, 1);
    column->addWidget(mSlopeGroup);

    mCrossoverKnob = NewKnob(kCrossoverFrequency, group, mColorSteel, mColorDark, mColorKnobCenter);
    mOutputLevelKnob = NewKnob(kOutputLevel, group, mColorSteel, mColorDark, mColorKnobCenter);
    column->addWidget(mCrossoverKnob);
    column->addWidget(mOutputLevelKnob);
    return group;
}

void KXSettingView::SetToolTips(KXHelpTipGroup* group)
{
    group->AddTip(mNameLabel, kTitleHelp);
    group->AddTip(mGraph, kGraphHelp);
    for (int section = 0; section < EQSectionCount; ++section) {
        group->AddTip(mFrequencyKnobs[section], kFrequencyHelp);
        group->AddTip(mWidthKnobs[section], kWidthHelp);
        group->AddTip(mGainKnobs[section], kGainHelp);
    }
    group->AddTip(mSlopeGroup, kSlopeHelp);
    group->AddTip(mCrossoverKnob, kCrossoverHelp);
    group->AddTip(mOutputLevelKnob, kOutputLevelHelp);
}

void KXSettingView::DisconnectViews()
{
    // The same as attaching null: every binding is undone and the pointer cleared.
    DisconnectAll();
    mSetting = nullptr;
}

void KXSettingView::AttachSetting(KXWBELSetting* setting)
{
    // Undoing first means re-attaching the same curve rebuilds its connections instead of doubling
    // them.
    DisconnectAll();
    mSetting = setting;
    if (setting)
        ConnectSetting();
}

void KXSettingView::CreateSettingName(const QString& name)
{
    // With no curve attached, or one without a group, the title is the name alone.
    const KXWBELGroupSetting* preset = mSetting ? mSetting->GetGroupSetting() : nullptr;
    emit SettingNameSet(preset ? preset->GetName() + QStringLiteral(" - ") + name : name);
}

void KXSettingView::SetNewListItem(KXListViewItem* item)
{
    if (!item)
        return;
    // The exact class, as the tree's rows tell curves from presets by it.
    KXObject* object = item->GetObject();
    // Only the exact class name is compared, so an object of a subclass of KXWBELSetting is not
    // attached.
    if (object && qstrcmp(object->metaObject()->className(), "KXWBELSetting") == 0)
        AttachSetting(static_cast<KXWBELSetting*>(object));
}

void KXSettingView::PlotFrequencyResponse(TBuffer* magnitudes, TBuffer* frequencies)
{
    // Removing every plot first keeps one response curve on the graph however often the response
    // is recomputed.
    mGraph->RemoveAllPlots();
    QPen pen(mColorSteel, 2, Qt::SolidLine);
    QColor fill = mColorFill;
    mGraph->AddMagnitudePlot(frequencies, magnitudes, nullptr, kPlotName, pen, fill, 0);
}

void KXSettingView::PlotPhaseResponse(TBuffer* phase, TBuffer* frequencies)
{
    Q_UNUSED(phase);
    Q_UNUSED(frequencies);
}

void KXSettingView::paintEvent(QPaintEvent* event)
{
    Q_UNUSED(event);
    PaintPanelFrame(this);
}

void KXSettingView::ConnectSetting()
{
    KXWBELSetting* curve = mSetting;
    mConnections << connect(curve, &KXObject::NameSet, this, &KXSettingView::CreateSettingName);
    // Both name connections come before the first CreateSettingName call; otherwise that first
    // emit would reach no label and the title would stay "None".
    mConnections << connect(this, &KXSettingView::SettingNameSet, mNameLabel, &QLabel::setText);
    CreateSettingName(curve->GetName());

    // Each control takes the curve's value before it is connected, so nothing is written back.
    for (int section = 0; section < EQSectionCount; ++section) {
        // Band indices match the knob arrays' indices, so knob set i edits band i.
        KXEQBand* band = curve->GetBand(section);
        mConnections << connect(mGainKnobs[section], &KXKnob::EnabledSet, mFrequencyKnobs[section],
                                &KXKnob::SetEnabled);
        mConnections << connect(mGainKnobs[section], &KXKnob::EnabledSet, mWidthKnobs[section], &KXKnob::SetEnabled);
        mFrequencyKnobs[section]->SetValue(band->GetFrequency());
        mConnections << connect(mFrequencyKnobs[section], &KXKnob::ValueChanged, band, &KXEQBand::SetFrequency);
        mWidthKnobs[section]->SetValue(band->GetQ());
        mConnections << connect(mWidthKnobs[section], &KXKnob::ValueChanged, band, &KXEQBand::SetQ);
        // The enable connections are in place, so this switches the section's other two knobs
        // off at 0 dB and on otherwise.
        mGainKnobs[section]->SetValue(band->GetGain());
        mConnections << connect(mGainKnobs[section], &KXKnob::ValueChanged, band, &KXEQBand::SetGain);
    }

    // A slope that is neither order (-1) has no button and leaves the buttons as they are.
    if (QAbstractButton* button = mSlopeButtons->button(curve->GetLowpassSlope()))
        button->setChecked(true);
    // idClicked comes only from user clicks, not from setChecked, so checking the curve's button
    // above writes nothing back.
    mConnections << connect(mSlopeButtons, &QButtonGroup::idClicked, curve, &KXWBELSetting::SetLowpassSlope);

    // The knob shows only the low band's frequency; if the two crossover bands differ, they stay
    // different until the knob is turned, which then gives both the same value.
    mCrossoverKnob->SetValue(curve->GetBand(kCrossoverLow)->GetFrequency());
    mConnections << connect(mCrossoverKnob, &KXKnob::ValueChanged, curve->GetBand(kCrossoverLow),
                            &KXEQBand::SetFrequency);
    mConnections << connect(mCrossoverKnob, &KXKnob::ValueChanged, curve->GetBand(kCrossoverHigh),
                            &KXEQBand::SetFrequency);

    // The output level knob reads and writes the curve's input gain.
    mOutputLevelKnob->SetValue(curve->GetInputGain());
    mConnections << connect(mOutputLevelKnob, &KXKnob::ValueChanged, curve, &KXWBELSetting::SetInputGain);

    // Connected before the request below, so the response that UpdateFilterResponse produces is
    // the first thing plotted.
    mConnections << connect(curve, &KXWBELSetting::FilterMagnitudeResponseUpdated, this,
                            &KXSettingView::PlotFrequencyResponse);
    curve->UpdateFilterResponse();
}

void KXSettingView::DisconnectAll()
{
    // A connection whose curve has gone is already undone, so this is safe after a deletion.
    for (const QMetaObject::Connection& connection : std::as_const(mConnections))
        disconnect(connection);
    mConnections.clear();
    // Removes by name the one plot that PlotFrequencyResponse adds.
    mGraph->RemovePlot(kPlotName);
    // The name connections are already gone, so nothing later overwrites this title until a curve
    // is attached again.
    mNameLabel->setText(kNoCurveTitle);
}
