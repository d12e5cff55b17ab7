#pragma once

#include <QColor>
#include <QFrame>

class KXHelpTipGroup;
class KXListView;
class QLabel;
class QPaintEvent;
class QPushButton;

// The left-hand panel of the main window: the "Presets" title, the preset tree and the "New"
// button in a framed column. It only builds, colours and frames them; the main window wires
// the tree and the button to the document.
class KXSettingsManagerView : public QFrame {
    Q_OBJECT

public:
    KXSettingsManagerView(QWidget* parent, const char* name);
    ~KXSettingsManagerView() override;

    // Registers the panel's two status-line help texts; called once by the main window.
    void SetToolTips(KXHelpTipGroup* group);

    // Read by the main window, which wires them to the document.
    QLabel* mTitle = nullptr;
    KXListView* mListView = nullptr;
    QPushButton* mNewButton = nullptr;

protected:
    void paintEvent(QPaintEvent* event) override;

private:
    const QColor mColorDark{68, 76, 95};
    const QColor mColorWhite{250, 250, 255};
};
