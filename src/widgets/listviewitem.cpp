#include "listviewitem.h"

#include "gdipluspainter.h"
#include "kxobject.h"
#include "listview.h"
#include "wbelsetting.h"

#include <QFont>
#include <QPainter>
#include <QPen>
#include <QPixmap>
#include <QPolygon>
#include <QTreeWidget>

const QColor gColorPaleBlue(174, 184, 209);
const QColor gColorSlate(89, 101, 125);
const QColor gColorWhite(250, 250, 255);
const QColor gColorOrange(250, 157, 51);

namespace {

QPixmap CurveIcon(const QColor& background, const KXObject* object)
{
    QPixmap pixmap(13, 13);
    pixmap.fill(background);
    QPainter painter(&pixmap);
    const QRect disc(QPoint(0, 0), QPoint(12, 12));
    gGdiPlusHelper.FillEllipse(&painter, disc, gColorPaleBlue);
    gGdiPlusHelper.DrawEllipse(&painter, QPen(gColorSlate, 1, Qt::SolidLine), disc);
    if (const auto* curve = qobject_cast<const KXWBELSetting*>(object)) {
        QFont font(QStringLiteral("Arial"));
        font.setPixelSize(10);
        painter.setFont(font);
        painter.setPen(gColorWhite);
        painter.drawText(QRect(QPoint(1, 0), QPoint(13, 12)), Qt::AlignHCenter | Qt::AlignTop,
                         QString::number(curve->number));
    }
    return pixmap;
}

QPixmap PresetIcon()
{
    QPixmap pixmap(10, 12);
    pixmap.fill(Qt::white);
    QPainter painter(&pixmap);
    const QPolygon triangle({QPoint(0, 0), QPoint(9, 4), QPoint(0, 9), QPoint(0, 0)});
    gGdiPlusHelper.FillPolygon(&painter, triangle, gColorOrange);
    gGdiPlusHelper.DrawPolyline(&painter, QPen(gColorSlate, 1, Qt::SolidLine), triangle);
    return pixmap;
}

// The view asks a selected row's icon for its Selected look, which the style would otherwise
// make by tinting the picture; each icon here looks exactly like its picture either way.
QIcon Untinted(const QPixmap& pixmap)
{
    QIcon icon;
    icon.addPixmap(pixmap, QIcon::Normal);
    icon.addPixmap(pixmap, QIcon::Selected);
    return icon;
}

QString NameOf(const KXObject* object)
{
    return object ? object->GetName() : QString();
}

} // namespace

KXListViewItem::KXListViewItem(QTreeWidget* parent, KXObject* object)
    : mObject(object)
    , mIconSelected(Untinted(PresetIcon()))
{
    setText(0, NameOf(object));
    if (parent)
        parent->insertTopLevelItem(0, this);
}

KXListViewItem::KXListViewItem(QTreeWidgetItem* parent, KXObject* object)
    : mObject(object)
    , mIconNormal(Untinted(CurveIcon(Qt::white, object)))
    , mIconSelected(Untinted(CurveIcon(gColorOrange, object)))
{
    setText(0, NameOf(object));
    if (parent)
        parent->insertChild(0, this);
}

KXListViewItem::~KXListViewItem() = default;

QVariant KXListViewItem::data(int column, int role) const
{
    if (column == 0 && role == Qt::DecorationRole && (mType == CurveRow || mType == PresetRow)) {
        // Picked whenever the row is drawn, so the icon always follows the selection.
        const bool selected = mType == CurveRow ? isSelected() : ChildSelected();
        const QIcon& icon = selected ? mIconSelected : mIconNormal;
        return icon.isNull() ? QVariant() : QVariant(icon);
    }
    return QTreeWidgetItem::data(column, role);
}

void KXListViewItem::startRename(int column)
{
    Q_UNUSED(column);
    if (QTreeWidget* view = treeWidget())
        view->editItem(this, 0);
}

void KXListViewItem::okRename(int column)
{
    if (!mObject)
        return;
    if (column == 0)
        mObject->SetName(text(0));
    if (KXListView* view = GetListView())
        view->ReportRenamedRow(this);
}

void KXListViewItem::cancelRename(int column)
{
    Q_UNUSED(column);
    if (KXListView* view = GetListView())
        view->ReportRenamedRow(this);
}

KXObject* KXListViewItem::GetObject() const
{
    return mObject;
}

void KXListViewItem::SetType(int type)
{
    mType = type;
}

int KXListViewItem::GetType() const
{
    return mType;
}

KXListView* KXListViewItem::GetListView() const
{
    return qobject_cast<KXListView*>(treeWidget());
}

bool KXListViewItem::HoldsSelection() const
{
    return isSelected() || ChildSelected();
}

bool KXListViewItem::ChildSelected() const
{
    for (int i = 0; i < childCount(); ++i) {
        if (child(i)->isSelected())
            return true;
    }
    return false;
}
