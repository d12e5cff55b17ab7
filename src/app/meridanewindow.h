#pragma once

#include "meridanewindowbase.h"

class KXListView;
class KXListViewItem;
class KXWBELDocument;
class QMenu;

// The main window: owns the preset document and wires the preset panel, the curve editor,
// the document and the device link together.
//
// Data flow: the document reads "./MyPresets.xml" and hands its preset list to the tree; a row
// selected in the tree reaches SetSelectedListItem, which attaches that curve to the curve
// editor and makes it the document's selection; the Upload button uploads the selected preset.
// The device poller reports once a second, from its own thread, whether a box is attached;
// the button follows that on the GUI thread. Closing asks whether to save the library.
class MeridaneWindow : public MeridaneWindowBase {
    Q_OBJECT

public:
    MeridaneWindow(QWidget* parent = nullptr, const char* name = nullptr, Qt::WindowFlags fl = Qt::Window);
    // Deletes the document first, which stops the device poller, then the widgets go.
    ~MeridaneWindow() override;

    // When "./MyPresets.xml" was there but could not be read, tells the user so in a box: why,
    // that the editor starts with a new preset and, where its folder takes new files, where the
    // next save keeps the file's bytes. Silent when the file was read or is missing. Called
    // once the window is on screen.
    void ReportUnreadLibrary();

public slots:
    // The context menu of a row at the global position point.
    void ShowListMenu(KXListViewItem* currentItem, const QPoint& point);
    // A row became the tree's selection.
    void SetSelectedListItem(KXListViewItem* item);

protected:
    // Asks whether to save. Dismissing the question (Escape, or closing the box) keeps the
    // window open, and so does a save that fails, which says why: no edit is lost without the
    // user choosing so.
    void closeEvent(QCloseEvent* e) override;

private:
    KXListView* Tree() const;
    bool ConfirmDelete(const QString& presetName);

    KXWBELDocument* mDocument = nullptr;
    QMenu* mPresetMenu = nullptr;
    QMenu* mCurveMenu = nullptr;
};
