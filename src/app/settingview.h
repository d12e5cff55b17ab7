#pragma once

#include "types.h"

#include <QColor>
#include <QFrame>
#include <QList>
#include <QMetaObject>
#include <QPointer>
#include <QString>

class KXFrequencyResponseGraphWidget;
class KXHelpTipGroup;
class KXKnob;
class KXListViewItem;
class KXWBELSetting;
class QButtonGroup;
class QGroupBox;
class QLabel;
class QPaintEvent;
class TBuffer;

// The curve editor: the title, the response graph and the knobs of one curve at a time.
//
// Attaching a curve sets every control from the curve first and only then connects the control
// to its setter, so attaching alone writes nothing into the curve; it then asks the curve for
// its response, which comes back through PlotFrequencyResponse. While attached, a knob step
// redesigns its filter section, the section's EQChanged recomputes the curve's response, and
// the response replaces the plot, all synchronously. Detaching undoes exactly what attaching
// connected; the controls keep their positions and drive nothing.
class KXSettingView : public QFrame {
    Q_OBJECT

public:
    static constexpr int EQSectionCount = 5;

    KXSettingView(QWidget* parent, const char* name);
    ~KXSettingView() override;

    // Registers the status-line help texts of the title, the graph and the controls; called
    // once by the main window.
    void SetToolTips(KXHelpTipGroup* group);

    QLabel* mNameLabel = nullptr;
    KXFrequencyResponseGraphWidget* mGraph = nullptr;
    KXKnob* mFrequencyKnobs[EQSectionCount] = {};
    KXKnob* mWidthKnobs[EQSectionCount] = {};
    KXKnob* mGainKnobs[EQSectionCount] = {};
    // The frame around the two slope buttons, and the buttons' exclusive group: "2" is id 0
    // (2nd order), "4" is id 1 (4th order).
    QGroupBox* mSlopeGroup = nullptr;
    QButtonGroup* mSlopeButtons = nullptr;
    KXKnob* mCrossoverKnob = nullptr;
    KXKnob* mOutputLevelKnob = nullptr;

public slots:
    void DisconnectViews();
    void AttachSetting(KXWBELSetting* setting);
    // Emits SettingNameSet with "<preset name> - <name>" while a curve is attached, else
    // with name alone; the title label follows through that signal only.
    void CreateSettingName(const QString& name);
    // Attaches the row's object when it is a curve; preset rows and null leave the panel as it is.
    void SetNewListItem(KXListViewItem* item);
    void PlotFrequencyResponse(TBuffer* magnitudes, TBuffer* frequencies);
    // The curve computes no phase: nothing is plotted.
    void PlotPhaseResponse(TBuffer* phase, TBuffer* frequencies);

signals:
    void SettingNameSet(const QString& name);

protected:
    void paintEvent(QPaintEvent* event) override;

private:
    void BuildGraph();
    QGroupBox* BuildEQGroup(int section);
    QGroupBox* BuildCrossoverGroup();
    QLabel* NewGroupLabel(const QString& text, QWidget* parent) const;
    void DisconnectAll();
    void ConnectSetting();

    // Tracks the curve's lifetime, so that a curve deleted while attached is never touched.
    QPointer<KXWBELSetting> mSetting;
    // Everything ConnectSetting made, so that DisconnectAll undoes exactly that.
    QList<QMetaObject::Connection> mConnections;

    const QColor mColorDark{68, 76, 95};
    const QColor mColorSteel{121, 136, 169};
    const QColor mColorWhite{250, 250, 255};
    const QColor mColorPaleBlue{174, 184, 209};
    const QColor mColorFill{110, 143, 210};
    const QColor mColorKnobCenter{70, 125, 210};
};
