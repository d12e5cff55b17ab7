#pragma once

#include <QAbstractItemDelegate>
#include <QList>
#include <QPersistentModelIndex>
#include <QTreeWidget>

class KXListViewItem;
class KXObject;
class QPoint;

// The tree of presets and curves: one top-level row per preset, the last preset of the list
// on top, each with one child row per curve in the curves' order. It keeps a curve selected
// whenever it holds presets: selecting a preset row passes the selection to the preset's first
// curve, and a click on empty space leaves the selected row as it was. It reports the selected
// row and right clicks on rows, and lets the user rename a row in place (F2, a double click, or
// the row's startRename), writing the name into the row's object. The editor opens with the
// whole old name selected and takes no longer name than a library keeps, in whole characters.
//
// The rows hold plain pointers to the presets and curves: whoever deletes one rebuilds the
// tree with AttachObjectList before the next user action. GUI thread only.
class KXListView : public QTreeWidget {
    Q_OBJECT

public:
    KXListView(QWidget* parent, const char* name);
    ~KXListView() override;

    using QTreeWidget::edit;

public slots:
    // Replaces every row by rows for these presets and selects the first curve of the top one.
    void AttachObjectList(QList<KXObject*>& list);
    // Forgets the preset list; the rows stay as they are.
    void DisconnectCurrentList();

signals:
    // The row now selected: a curve row whenever the tree holds presets, never null. The same
    // row can be reported twice for one selection.
    void SelectionChanged(KXListViewItem* item);
    // The user asked for the menu of this row at this global position. The row has been
    // selected and reported before.
    void ShowContextMenu(KXListViewItem* item, const QPoint& point);

protected:
    bool edit(const QModelIndex& index, EditTrigger trigger, QEvent* event) override;

protected slots:
    void closeEditor(QWidget* editor, QAbstractItemDelegate::EndEditHint hint) override;

private slots:
    void QListSelectionChanged(KXListViewItem* item);
    void QListSelectionChanged();
    void QShowContextMenu(const QPoint& point);

private:
    friend class KXListViewItem;

    void Rebuild();
    void AddTopItem(KXObject* object);
    void AddChildItems(KXListViewItem* parent, KXObject* object);
    void AddChildRows(KXListViewItem* row, KXObject* object);
    // Reports a row whose editor has just closed, unless the user has meanwhile moved on to
    // a row that is not this one or one of its children.
    void ReportRenamedRow(KXListViewItem* item);

    QList<KXObject*> mObjects;
    QPersistentModelIndex mRenaming;
};
