#pragma once

#include <QMainWindow>

class KXSettingView;
class KXSettingsManagerView;
class QHBoxLayout;
class QLabel;
class QPushButton;
class QSpacerItem;
class QVBoxLayout;

// The main window's form: the widget tree, layouts, sizes, colours and texts, and nothing
// else. MeridaneWindow gives it its pictures and behaviour.
//
//   status bar
//   qt_central_widget
//     MeridaneWindowBaseLayout (vertical)
//       layout4: mLogo | mUploadButton | spacer
//       layout3: mPresetView | mSettingView
class MeridaneWindowBase : public QMainWindow {
    Q_OBJECT

public:
    // Without a name the window is called "MeridaneWindowBase".
    MeridaneWindowBase(QWidget* parent = nullptr, const char* name = nullptr, Qt::WindowFlags fl = Qt::Window);
    ~MeridaneWindowBase() override;

    QLabel* mLogo;
    QPushButton* mUploadButton;
    KXSettingsManagerView* mPresetView;
    KXSettingView* mSettingView;

protected:
    QVBoxLayout* MeridaneWindowBaseLayout;
    QHBoxLayout* layout4;
    QHBoxLayout* layout3;
    QSpacerItem* spacer;

protected slots:
    // Sets every text of the form through tr.
    virtual void languageChange();
};
