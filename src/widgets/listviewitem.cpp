/*
 * Builds the rows of the preset tree and draws their icons. Each row keeps a guarded pointer to
 * its object and copies its icons from a cache when it is made. data() chooses which icon to show
 * each time the row is drawn: a curve row by its own selection, a preset row by its curves'
 * selection. The rename callbacks write the name into the object and hand the row back to the
 * view's ReportRenamedRow.
 */
#include "listviewitem.h"

#include "gdipluspainter.h"
#include "kxobject.h"
#include "listview.h"
#include "wbelsetting.h"

#include <QCoreApplication>
#include <QFont>
#include <QPainter>
#include <QPen>
#include <QPixmap>
#include <QPolygon>
#include <QTreeWidget>

#include <map>
#include <tuple>

const QColor gColorPaleBlue(174, 184, 209);
const QColor gColorSlate(89, 101, 125);
const QColor gColorWhite(250, 250, 255);
const QColor gColorOrange(250, 157, 51);

namespace {

QPixmap CurveIcon(const QColor& background, const KXObject* object)
{
    // A QRect built from two corners includes both, so the disc from (0,0) to (12,12) fills the
    // whole 13 by 13 pixmap.
    QPixmap pixmap(13, 13);
    pixmap.fill(background);
    QPainter painter(&pixmap);
    const QRect disc(QPoint(0, 0), QPoint(12, 12));
    gGdiPlusHelper.FillEllipse(&painter, disc, gColorPaleBlue);
    gGdiPlusHelper.DrawEllipse(&painter, QPen(gColorSlate, 1, Qt::SolidLine), disc);
    // Only a KXWBELSetting gets its number drawn; any other object gets a bare disc.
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
    // The last point repeats the first, so DrawPolyline outlines all three sides. The triangle
    // reaches row 9, so rows 10 and 11 stay white.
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

// A curve icon shows only the curve's number and the selection, and every preset icon is the
// same picture, so each distinct icon is drawn once and the rows share it: a library of a
// thousand presets would otherwise hold nine thousand copies of nine pictures. The icons go
// when the application does, since no pixmap may outlive it.
class SharedIcons {
public:
    static const QIcon& Curve(const KXObject* object, bool selected)
    {
        const auto* curve = qobject_cast<const KXWBELSetting*>(object);
        // The numbered flag tells a curve numbered 0 apart from an object that is not a curve,
        // since both have number 0.
        const Key key{selected ? Look::SelectedCurve : Look::Curve, curve != nullptr,
                      curve ? curve->number : 0};
        return Find(key, [&] { return CurveIcon(selected ? gColorOrange : QColor(Qt::white), object); });
    }

    static const QIcon& Preset()
    {
        return Find(Key{Look::Preset, false, 0}, [] { return PresetIcon(); });
    }

private:
    enum class Look { Curve, SelectedCurve, Preset };
    struct Key {
        Look look;
        bool numbered;
        int number;
        bool operator<(const Key& other) const
        {
            return std::tie(look, numbered, number) < std::tie(other.look, other.numbered, other.number);
        }
    };

    template <typename Draw>
    static const QIcon& Find(const Key& key, Draw draw)
    {
        std::map<Key, QIcon>& icons = Icons();
        auto found = icons.find(key);
        if (found == icons.end()) {
            // The cleanup routine is registered only when the first icon goes in, so it is
            // registered once per filling of the map.
            if (icons.empty())
                qAddPostRoutine([] { Icons().clear(); });
            // draw runs only when the key is missing, so each look is painted at most once.
            found = icons.emplace(key, Untinted(draw())).first;
        }
        return found->second;
    }

    static std::map<Key, QIcon>& Icons()
    {
        // A function-local static, built on first use, so no icon exists before the first row
        // does.
        static std::map<Key, QIcon> icons;
        return icons;
    }
};

QString NameOf(const KXObject* object)
{
    // A row made with a null object gets an empty name.
    return object ? object->GetName() : QString();
}

} // namespace

KXListViewItem::KXListViewItem(QTreeWidget* parent, KXObject* object)
    : mObject(object)
    , mIconSelected(SharedIcons::Preset())
{
    setText(0, NameOf(object));
    // A null parent leaves the row outside any tree.
    if (parent)
        parent->insertTopLevelItem(0, this);
}

KXListViewItem::KXListViewItem(QTreeWidgetItem* parent, KXObject* object)
    : mObject(object)
    , mIconNormal(SharedIcons::Curve(object, false))
    , mIconSelected(SharedIcons::Curve(object, true))
{
    setText(0, NameOf(object));
    if (parent)
        parent->insertChild(0, this);
}

KXListViewItem::~KXListViewItem() = default;

QVariant KXListViewItem::data(int column, int role) const
{
    // Any other column, role or type goes to the base class.
    if (column == 0 && role == Qt::DecorationRole && (mType == CurveRow || mType == PresetRow)) {
        // Picked whenever the row is drawn, so the icon always follows the selection.
        const bool selected = mType == CurveRow ? isSelected() : ChildSelected();
        const QIcon& icon = selected ? mIconSelected : mIconNormal;
        // A preset row has no normal icon, so it returns an invalid QVariant and shows no picture
        // while none of its curves is selected.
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
    // The pointer is null once the object has been deleted, and then the row neither writes a name
    // nor reports itself.
    if (!mObject)
        return;
    // Only column 0 holds the name; for any other column the row is still reported.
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
    // Only direct children are checked, which covers the curves of a preset row.
    for (int i = 0; i < childCount(); ++i) {
        if (child(i)->isSelected())
            return true;
    }
    return false;
}
