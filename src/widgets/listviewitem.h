#pragma once

#include "kxobject.h"

#include <QColor>
#include <QIcon>
#include <QPointer>
#include <QTreeWidgetItem>
#include <QVariant>

class KXListView;

// The colours of the row icons, made before main.
extern const QColor gColorPaleBlue; // disc of a curve icon
extern const QColor gColorSlate;    // outline of the disc and of the preset triangle
extern const QColor gColorWhite;    // curve number
extern const QColor gColorOrange;   // behind a selected curve's disc; fill of the triangle

// One row of the preset tree: a preset or one of its curves. The row remembers the object it
// stands for (not owned) and its two icons, taken when the row is made from pictures drawn once
// and shared by every row that looks alike: a curve row shows a disc with the curve's number,
// on orange while the row is selected; a preset row shows an orange triangle while one of its
// curves is selected and no icon otherwise.
//
// A new row goes first among its siblings, which the tree's rebuild relies on: rows made for
// A, B, C in turn show C, B, A.
class KXListViewItem : public QTreeWidgetItem {
public:
    enum RowType : int { CurveRow = 0, PresetRow = 1 };

    // A top-level row, with the preset icon.
    KXListViewItem(QTreeWidget* parent, KXObject* object);
    // A child row, with the curve icons.
    KXListViewItem(QTreeWidgetItem* parent, KXObject* object);
    ~KXListViewItem() override;

    QVariant data(int column, int role) const override;

    // Opens the in-place editor, on column 0 whatever column is asked for. The selection
    // stays as it is. The tree enables renaming of its rows.
    virtual void startRename(int column);

    virtual KXObject* GetObject() const;
    virtual void SetType(int type);
    virtual int GetType() const;
    virtual KXListView* GetListView() const;

    // True when this row or one of its child rows is selected.
    bool HoldsSelection() const;

protected:
    // The tree calls these when its editor closes. Accepting writes the row's text, exactly
    // as typed, into the object's name; both report the row to the tree again.
    virtual void okRename(int column);
    virtual void cancelRename(int column);

private:
    friend class KXListView;

    bool ChildSelected() const;

    // Null once the object is gone, so that a row the tree has not yet rebuilt cannot write
    // into a deleted object.
    QPointer<KXObject> mObject;
    int mType = CurveRow;
    QIcon mIconNormal;   // while the row (a preset: none of its curves) is not selected
    QIcon mIconSelected; // while the row (a preset: one of its curves) is selected
};
