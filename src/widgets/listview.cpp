#include "listview.h"

#include "kxobject.h"
#include "listviewitem.h"
#include "presetfile.h"

#include <QLineEdit>
#include <QSignalBlocker>
#include <QStyledItemDelegate>
#include <QValidator>

#include <utility>

namespace {

// Every row of the tree is one of ours; anything else handed to the tree is left alone.
KXListViewItem* Row(QTreeWidgetItem* item)
{
    return dynamic_cast<KXListViewItem*>(item);
}

void EnableRenaming(QTreeWidgetItem* row)
{
    row->setFlags(row->flags() | Qt::ItemIsEditable);
}

// The rename editor's length limit counts UTF-16 code units, so a character that does not fit
// whole, typed, pasted or given by an input method, leaves its first half behind; a lone half
// would be saved as U+FFFD, not as what the editor shows. Dropping every lone half refuses
// such a character whole.
class WholeCharacters : public QValidator {
public:
    using QValidator::QValidator;

    State validate(QString& input, int& pos) const override
    {
        qsizetype i = 0;
        while (i < input.size()) {
            if (input.at(i).isHighSurrogate() && i + 1 < input.size() && input.at(i + 1).isLowSurrogate()) {
                i += 2;
            } else if (input.at(i).isSurrogate()) {
                input.remove(i, 1);
                if (i < pos)
                    --pos;
            } else {
                ++i;
            }
        }
        return Acceptable;
    }
};

// Makes the rename editor, whatever opens it. Its limits are set before the view puts the old
// name in and selects it: setting them afterwards would drop that selection, and the first key
// typed would add to the old name instead of replacing it.
class NameDelegate : public QStyledItemDelegate {
public:
    using QStyledItemDelegate::QStyledItemDelegate;

    QWidget* createEditor(QWidget* parent, const QStyleOptionViewItem& option,
                          const QModelIndex& index) const override
    {
        QWidget* editor = QStyledItemDelegate::createEditor(parent, option, index);
        if (auto* line = qobject_cast<QLineEdit*>(editor)) {
            // A longer name would be cut when the library is next read.
            line->setMaxLength(PresetFile::MaxNameLength);
            line->setValidator(new WholeCharacters(line));
        }
        return editor;
    }
};

} // namespace

KXListView::KXListView(QWidget* parent, const char* name)
    : QTreeWidget(parent)
{
    setObjectName(QString::fromLatin1(name));
    setColumnCount(1);
    setHeaderLabels({objectName()});
    setSortingEnabled(false);
    setFrameStyle(QFrame::NoFrame | QFrame::Plain);
    setHeaderHidden(true);
    setContextMenuPolicy(Qt::CustomContextMenu);
    setItemDelegate(new NameDelegate(this));
    connect(this, &QTreeWidget::itemSelectionChanged, this, qOverload<>(&KXListView::QListSelectionChanged));
    connect(this, &QWidget::customContextMenuRequested, this, &KXListView::QShowContextMenu);
}

KXListView::~KXListView() = default;

void KXListView::AttachObjectList(QList<KXObject*>& list)
{
    mObjects = list;
    Rebuild();
}

void KXListView::DisconnectCurrentList()
{
    mObjects.clear();
}

void KXListView::Rebuild()
{
    mRenaming = QPersistentModelIndex();
    {
        // Clearing deselects the old rows before it deletes them: nothing of that is news.
        const QSignalBlocker quiet(this);
        clear();
    }
    for (KXObject* object : std::as_const(mObjects))
        AddTopItem(object);
    if (QTreeWidgetItem* top = topLevelItem(0))
        setCurrentItem(top);
}

void KXListView::AddTopItem(KXObject* object)
{
    auto* row = new KXListViewItem(this, object);
    row->SetType(KXListViewItem::PresetRow);
    EnableRenaming(row);
    AddChildRows(row, object);
}

void KXListView::AddChildItems(KXListViewItem* parent, KXObject* object)
{
    auto* row = new KXListViewItem(parent, object);
    EnableRenaming(row);
    AddChildRows(row, object);
}

void KXListView::AddChildRows(KXListViewItem* row, KXObject* object)
{
    if (!object)
        return;
    // A new row goes first, so walking the children backwards shows them in their own order.
    const QObjectList& children = object->children();
    for (auto it = children.crbegin(); it != children.crend(); ++it) {
        if (auto* child = qobject_cast<KXObject*>(*it))
            AddChildItems(row, child);
    }
}

void KXListView::QListSelectionChanged(KXListViewItem* item)
{
    item->setExpanded(true);
    KXListViewItem* reported = item;
    if (item->GetType() == KXListViewItem::PresetRow) {
        if (KXListViewItem* firstCurve = Row(item->child(0))) {
            // Selecting the curve comes back here for it and reports it, before the report below.
            setCurrentItem(firstCurve);
            reported = firstCurve;
        }
    }
    emit SelectionChanged(reported);
}

void KXListView::QListSelectionChanged()
{
    const QList<QTreeWidgetItem*> selected = selectedItems();
    if (!selected.isEmpty()) {
        if (KXListViewItem* row = Row(selected.first()))
            QListSelectionChanged(row);
    } else if (QTreeWidgetItem* current = currentItem()) {
        // A click on empty space has cleared the selection: the current row keeps its
        // highlight, and nothing has changed for anyone listening.
        const QSignalBlocker quiet(this);
        current->setSelected(true);
    }
    // A preset row's icon follows the selection of its curves, which the view does not
    // repaint the preset row for.
    viewport()->update();
}

void KXListView::QShowContextMenu(const QPoint& point)
{
    KXListViewItem* row = Row(itemAt(point));
    if (!row)
        return;
    // A right press has selected the row already; a menu asked for otherwise (the menu key)
    // selects it here, so that whoever shows the menu sees the row's curve.
    if (!row->HoldsSelection())
        setCurrentItem(row);
    row->setExpanded(true);
    emit ShowContextMenu(row, viewport()->mapToGlobal(point));
}

bool KXListView::edit(const QModelIndex& index, EditTrigger trigger, QEvent* event)
{
    const bool started = QTreeWidget::edit(index, trigger, event);
    // When the editor closes after the user moved to another row, that row is already the
    // current one: remember which row is being renamed.
    if (started && state() == EditingState)
        mRenaming = index;
    return started;
}

void KXListView::closeEditor(QWidget* editor, QAbstractItemDelegate::EndEditHint hint)
{
    // Without a hint the base only closes the editor: Tab must not move the selection.
    QTreeWidget::closeEditor(editor, QAbstractItemDelegate::NoHint);
    KXListViewItem* row = Row(itemFromIndex(mRenaming));
    mRenaming = QPersistentModelIndex();
    if (!row)
        return;
    // The typed text is in the row already: the view commits it before it closes the editor.
    if (hint == QAbstractItemDelegate::RevertModelCache)
        row->cancelRename(0);
    else
        row->okRename(0);
}

void KXListView::ReportRenamedRow(KXListViewItem* item)
{
    const QTreeWidgetItem* current = currentItem();
    if (current == item || (current && current->parent() == item))
        QListSelectionChanged(item);
}
