/*
 * Tests KXListView, the tree that lists presets with their curves, by driving it through real
 * mouse, key, input-method and clipboard events and checking rows, selection, reported rows and
 * drawn pixels. Each test builds its own TreeFixture, calls AttachObjectList on the three presets,
 * usually shows the window, and then clears the recorded reports so that only the reaction to the
 * action under test is checked. The fixture records every SelectionChanged and every
 * ShowContextMenu emission. For a menu request it also keeps the last row reported so far, so a
 * test can check the order of the two signals as well as their content. Pixel checks render the
 * rows' decoration icons with IconOf and search viewport grabs for them with Find and CountNear.
 */
#include "listview.h"

#include "flatstyle.h"
#include "listviewitem.h"
#include "pixelcheck.h"
#include "presetfile.h"
#include "wbelgroupsetting.h"
#include "wbelsetting.h"

#include <QApplication>
#include <QClipboard>
#include <QContextMenuEvent>
#include <QInputMethodEvent>
#include <QLineEdit>
#include <QSignalSpy>
#include <QVBoxLayout>
#include <QtTest>

#include <memory>
#include <vector>

namespace {

// Colours the icons and the view are checked against. kWhite and kDark are also the Base and Text
// colours the fixture gives the tree. The digit check matches kWhite only within a tolerance.
const QColor kPaleBlue(174, 184, 209);
const QColor kSlate(89, 101, 125);
const QColor kOrange(250, 157, 51);
const QColor kPlainWhite(255, 255, 255);
const QColor kDark(68, 76, 95);
const QColor kWhite(250, 250, 255);

// One ShowContextMenu emission, as recorded by the fixture.
struct MenuRequest {
    KXListViewItem* row;
    QPoint point;
    KXListViewItem* reportedBefore; // the last row reported when the menu was asked for
};

// Presets A, B and C, handed to a tree that sits in a window beside a line edit (somewhere
// for the focus to go), with the preset panel's colours. Records every report of the tree.
class TreeFixture {
public:
    // The presets are built without a parent, and the unique_ptrs in presets own them. The list
    // holds the same objects, in the order A, B, C. The tree gets nothing here: each test calls
    // AttachObjectList itself.
    TreeFixture()
    {
        for (const char* name : {"A", "B", "C"}) {
            // Each curve is a child QObject of its preset (attachShows... checks this), so
            // destroying a preset here also destroys its curves.
            presets.push_back(std::make_unique<KXWBELGroupSetting>(nullptr, name, 1));
            list.append(presets.back().get());
        }
        auto* layout = new QVBoxLayout(&window);
        // The second argument becomes the header text, which the first test checks.
        tree = new KXListView(&window, "ListView");
        QPalette palette = tree->palette();
        palette.setColor(QPalette::Base, kWhite);
        palette.setColor(QPalette::Text, kDark);
        tree->setPalette(palette);
        other = new QLineEdit(&window);
        // Stretch 10 against the line edit's 0 gives the tree the extra height of the 360-pixel
        // window. clickOnEmptySpaceKeepsTheSelectedRow checks with itemAt that space is left below
        // the rows.
        layout->addWidget(tree, 10);
        layout->addWidget(other);
        window.resize(220, 360);
        // Both lambdas capture this. They rely on reports and menus outliving the window, which is
        // why those members are declared before it.
        QObject::connect(tree, &KXListView::SelectionChanged, [this](KXListViewItem* row) { reports.append(row); });
        QObject::connect(tree, &KXListView::ShowContextMenu, [this](KXListViewItem* row, const QPoint& point) {
            // Uses value() rather than last(), so that a request made before any report records
            // nullptr instead of failing.
            menus.append({row, point, reports.value(reports.size() - 1)});
        });
    }

    // Mouse clicks, F2 and focus changes need an active window, so tests QVERIFY the result before
    // sending input.
    bool Show()
    {
        window.show();
        window.activateWindow();
        return QTest::qWaitForWindowActive(&window);
    }

    // Searches top-level rows by the text of column 0 and returns nullptr when none matches. Tests
    // look rows up by name because the attach order puts C, B, A on top. Once a preset row is
    // renamed, its old name no longer finds it.
    KXListViewItem* Preset(const char* name) const
    {
        for (int i = 0; i < tree->topLevelItemCount(); ++i) {
            auto* row = static_cast<KXListViewItem*>(tree->topLevelItem(i));
            if (row->text(0) == QLatin1String(name))
                return row;
        }
        return nullptr;
    }

    // Curve rows count from 1, as the curves do.
    KXListViewItem* Curve(const char* preset, int number) const
    {
        // The named preset must exist. Number 1 gives child 0.
        return static_cast<KXListViewItem*>(Preset(preset)->child(number - 1));
    }

    KXWBELSetting* CurveObject(const char* preset, int number) const
    {
        return static_cast<KXWBELSetting*>(Curve(preset, number)->GetObject());
    }

    // Viewport coordinates, which the mouseClick calls on tree->viewport() expect.
    QPoint CentreOf(QTreeWidgetItem* row) const { return tree->visualItemRect(row).center(); }

    // A point of the viewport below every row.
    QPoint EmptySpace() const { return QPoint(20, tree->viewport()->height() - 5); }

    // Casts each item so the result compares directly with a QList<KXListViewItem*>.
    QList<KXListViewItem*> Selected() const
    {
        QList<KXListViewItem*> rows;
        for (QTreeWidgetItem* item : tree->selectedItems())
            rows.append(static_cast<KXListViewItem*>(item));
        return rows;
    }

    // Declared before the window: closing the window may still end a rename, which writes a
    // name and reports a row.
    std::vector<std::unique_ptr<KXWBELGroupSetting>> presets;
    // Raw pointers into presets, in the order A, B, C, so list.last() is preset C, which becomes
    // the top row.
    QList<KXObject*> list;
    QList<KXListViewItem*> reports;
    QList<MenuRequest> menus;
    QWidget window;
    KXListView* tree;
    QLineEdit* other;
};

// Where the image holds the picture exactly, searched inside the area; (-1,-1) when nowhere.
QPoint Find(const QImage& image, const QRect& area, const QImage& picture)
{
    // bottom() and right() are inclusive, hence the +1. With an area 20 pixels high at top 0 and a
    // 13-pixel picture, y runs from 0 to 7: eight start rows, the last one with the picture's
    // bottom on pixel 19.
    for (int y = area.top(); y + picture.height() <= area.bottom() + 1; ++y) {
        for (int x = area.left(); x + picture.width() <= area.right() + 1; ++x) {
            // Stops comparing at the first differing pixel.
            bool same = true;
            for (int py = 0; same && py < picture.height(); ++py) {
                for (int px = 0; same && px < picture.width(); ++px)
                    same = image.pixel(x + px, y + py) == picture.pixel(px, py);
            }
            // The first match in row-major order is returned.
            if (same)
                return QPoint(x, y);
        }
    }
    return QPoint(-1, -1);
}

// Counts the pixels of the inclusive area that Near accepts for the colour within the tolerance.
// Tests use it where antialiasing rules out exact pixels: at least a few for the white digit, and
// zero for orange in a row that must carry no triangle.
int CountNear(const QImage& image, const QRect& area, const QColor& color, int tolerance)
{
    int count = 0;
    for (int y = area.top(); y <= area.bottom(); ++y) {
        for (int x = area.left(); x <= area.right(); ++x)
            count += Near(image.pixel(x, y), color, tolerance) ? 1 : 0;
    }
    return count;
}

// A row without a decoration gives a null QIcon, and so a null image. QIcon::pixmap never exceeds
// the requested size but may return less: a request for 16x16 gives the 13x13 curve picture.
// Converting to RGB32 makes the pixels comparable with the converted viewport grabs and with
// QColor::rgb().
QImage IconOf(QTreeWidgetItem* row, QSize size)
{
    const QIcon icon = row->data(0, Qt::DecorationRole).value<QIcon>();
    // Selected mode for a selected row, as the view would draw it. This is how a test tells the
    // orange picture from the white one.
    const QIcon::Mode mode = row->isSelected() ? QIcon::Selected : QIcon::Normal;
    return icon.pixmap(size, mode).toImage().convertToFormat(QImage::Format_RGB32);
}

} // namespace

// QtTest runs initTestCase once, then each private slot in declaration order, feeding every *_data
// row to its test.
class tst_ListView : public QObject {
    Q_OBJECT

private slots:
    void initTestCase();

    void attachShowsTheLastPresetOnTopWithItsFirstCurveSelected();
    void attachingAnEmptyListLeavesTheTreeEmptyAndSilent();
    void clickOnAPresetRowSelectsAndReportsItsFirstCurve();
    void clickOnEmptySpaceKeepsTheSelectedRow();
    void contextMenu_data();
    void contextMenu();
    void rename_data();
    void rename();
    void renameTriggersLeaveTheSelection();
    void renameEditorOpensWithTheOldNameSelected_data();
    void renameEditorOpensWithTheOldNameSelected();
    void renamingARowWhoseObjectIsGoneChangesTheTextOnly();
    void renameEditorTakesNoLongerNameThanALibraryKeeps();
    void renameEditorKeepsCharactersWhole_data();
    void renameEditorKeepsCharactersWhole();
    void curveIconsByPixel();
    void presetTriangleFollowsTheCurveSelection();
};

void tst_ListView::initTestCase()
{
    // Set before any fixture builds a widget, so every tree is drawn by this style. All the pixel
    // expectations depend on it.
    QApplication::setStyle(gFlatStyle);
}

// Attaching A, B, C must give top rows C, B, A. Only the top one is expanded, every preset row has
// CurveCount curve rows numbered from 1, and the first curve of the top preset is both selected
// and current.
void tst_ListView::attachShowsTheLastPresetOnTopWithItsFirstCurveSelected()
{
    TreeFixture f;
    QCOMPARE(f.tree->columnCount(), 1);
    QCOMPARE(f.tree->headerItem()->text(0), QString("ListView"));
    QVERIFY(f.tree->isHeaderHidden());
    QCOMPARE(f.tree->frameShape(), QFrame::NoFrame);

    f.tree->AttachObjectList(f.list);

    QCOMPARE(f.tree->topLevelItemCount(), 3);
    const char* order[] = {"C", "B", "A"};
    for (int i = 0; i < 3; ++i) {
        auto* row = static_cast<KXListViewItem*>(f.tree->topLevelItem(i));
        QCOMPARE(row->text(0), QString(order[i]));
        QCOMPARE(row->GetType(), int(KXListViewItem::PresetRow));
        // The list is reversed on screen: row 0 holds list.at(2), preset C.
        QCOMPARE(row->GetObject(), f.list.at(2 - i));
        QCOMPARE(row->isExpanded(), i == 0);
        QCOMPARE(row->childCount(), KXWBELGroupSetting::CurveCount);
        for (int c = 0; c < row->childCount(); ++c) {
            auto* curveRow = static_cast<KXListViewItem*>(row->child(c));
            QCOMPARE(curveRow->GetType(), int(KXListViewItem::CurveRow));
            QCOMPARE(curveRow->childCount(), 0);
            auto* curve = qobject_cast<KXWBELSetting*>(curveRow->GetObject());
            QVERIFY(curve);
            QCOMPARE(curve->parent(), row->GetObject());
            QCOMPARE(curve->number, c + 1);
            QCOMPARE(curveRow->text(0), curve->GetName());
        }
    }

    KXListViewItem* firstCurve = f.Curve("C", 1);
    QCOMPARE(f.Selected(), QList<KXListViewItem*>{firstCurve});
    QCOMPARE(f.tree->currentItem(), firstCurve);
    // Reported once or twice, never anything else.
    QVERIFY(!f.reports.isEmpty() && f.reports.size() <= 2);
    for (KXListViewItem* reported : f.reports)
        QCOMPARE(reported, firstCurve);
}

void tst_ListView::attachingAnEmptyListLeavesTheTreeEmptyAndSilent()
{
    // An empty list must give no rows and no SelectionChanged, both on a fresh tree and on one
    // that held presets.
    TreeFixture f;
    QList<KXObject*> none;
    f.tree->AttachObjectList(none);
    QCOMPARE(f.tree->topLevelItemCount(), 0);
    QVERIFY(f.reports.isEmpty());

    // Emptied after holding presets: the old rows go without a word.
    f.tree->AttachObjectList(f.list);
    // Drops the reports of the first attach so that only the emptying is checked.
    f.reports.clear();
    f.tree->AttachObjectList(none);
    QCOMPARE(f.tree->topLevelItemCount(), 0);
    QVERIFY(f.tree->selectedItems().isEmpty());
    QVERIFY(f.reports.isEmpty());
}

// A click on a collapsed preset row expands it and moves the selection to its first curve. Only
// that curve is reported.
void tst_ListView::clickOnAPresetRowSelectsAndReportsItsFirstCurve()
{
    TreeFixture f;
    f.tree->AttachObjectList(f.list);
    QVERIFY(f.Show());
    // Attaching reported C's first curve; only what follows the click counts.
    f.reports.clear();

    KXListViewItem* preset = f.Preset("B");
    QVERIFY(!preset->isExpanded());
    QTest::mouseClick(f.tree->viewport(), Qt::LeftButton, {}, f.CentreOf(preset));

    QVERIFY(preset->isExpanded());
    KXListViewItem* firstCurve = f.Curve("B", 1);
    QCOMPARE(f.Selected(), QList<KXListViewItem*>{firstCurve});
    QCOMPARE(f.tree->currentItem(), firstCurve);
    QVERIFY(!f.reports.isEmpty() && f.reports.size() <= 2);
    for (KXListViewItem* reported : f.reports)
        QCOMPARE(reported, firstCurve);

    // A curve row is reported as it is.
    f.reports.clear();
    // B is expanded now, so its third curve row has a visible rectangle to click.
    QTest::mouseClick(f.tree->viewport(), Qt::LeftButton, {}, f.CentreOf(f.Curve("B", 3)));
    QCOMPARE(f.reports, QList<KXListViewItem*>{f.Curve("B", 3)});
}

// A click below every row must change neither the selection nor the reports, and the row must keep
// its selected look.
void tst_ListView::clickOnEmptySpaceKeepsTheSelectedRow()
{
    TreeFixture f;
    f.tree->AttachObjectList(f.list);
    QVERIFY(f.Show());
    // Selects a row other than the default one, so a kept selection can be told from a reset one.
    QTest::mouseClick(f.tree->viewport(), Qt::LeftButton, {}, f.CentreOf(f.Curve("C", 2)));
    f.reports.clear();

    // Guards the test: if the rows filled the viewport, the click would land on a row.
    QVERIFY(!f.tree->itemAt(f.EmptySpace()));
    QTest::mouseClick(f.tree->viewport(), Qt::LeftButton, {}, f.EmptySpace());

    QCOMPARE(f.Selected(), QList<KXListViewItem*>{f.Curve("C", 2)});
    QVERIFY(f.reports.isEmpty());
    // And it still looks selected: the orange icon behind the disc.
    const QImage image = f.tree->viewport()->grab().toImage();
    // The picture as rendered for the row's current state is drawn somewhere inside the row.
    QVERIFY(Find(image, f.tree->visualItemRect(f.Curve("C", 2)), IconOf(f.Curve("C", 2), QSize(13, 13))).x() >= 0);
    // An orange corner means IconOf used Selected mode, so the row is still selected.
    QCOMPARE(IconOf(f.Curve("C", 2), QSize(13, 13)).pixel(0, 0), kOrange.rgb());
}

void tst_ListView::contextMenu_data()
{
    // where names the row under the pointer ("A" preset, "C2" curve, "" empty space). how says
    // whether the mouse or the menu key asks. asked says whether a menu request is expected.
    QTest::addColumn<QString>("where");
    QTest::addColumn<QString>("how");
    QTest::addColumn<bool>("asked");

    // A is collapsed after attach, since only the top preset C is expanded.
    QTest::newRow("right click on a closed preset row") << "A" << "mouse" << true;
    QTest::newRow("right click on a curve row") << "C2" << "mouse" << true;
    QTest::newRow("menu key over a closed preset row") << "A" << "key" << true;
    QTest::newRow("right click on empty space") << "" << "mouse" << false;
}

void tst_ListView::contextMenu()
{
    QFETCH(QString, where);
    QFETCH(QString, how);
    QFETCH(bool, asked);

    TreeFixture f;
    f.tree->AttachObjectList(f.list);
    QVERIFY(f.Show());
    // C's first curve is the selection attach leaves, so it is what an unanswered request must
    // keep.
    KXListViewItem* before = f.Curve("C", 1);
    f.reports.clear();

    KXListViewItem* row = where == "A" ? f.Preset("A") : where == "C2" ? f.Curve("C", 2) : nullptr;
    const QPoint at = row ? f.CentreOf(row) : f.EmptySpace();
    // The menu point is expected in global coordinates. The keyboard event carries it explicitly,
    // and the mouse path maps it.
    const QPoint global = f.tree->viewport()->mapToGlobal(at);
    if (how == "mouse") {
        // Through the window, as the platform delivers it: the press, then the menu request.
        QTest::mouseClick(f.window.windowHandle(), Qt::RightButton, {}, f.tree->viewport()->mapTo(&f.window, at));
    } else {
        // A menu key produces no press, so only the menu event itself is sent to the viewport.
        QContextMenuEvent event(QContextMenuEvent::Keyboard, at, global);
        QApplication::sendEvent(f.tree->viewport(), &event);
    }

    // Empty space must ask for no menu, report nothing and keep the old selection.
    if (!asked) {
        QVERIFY(f.menus.isEmpty());
        QVERIFY(f.reports.isEmpty());
        QCOMPARE(f.Selected(), QList<KXListViewItem*>{before});
        return;
    }
    // A preset row stands for its first curve, and a curve row for itself. For "A" this is A's
    // curve 1, for "C2" it is C2.
    KXListViewItem* curve = row->GetType() == KXListViewItem::PresetRow ? static_cast<KXListViewItem*>(row->child(0)) : row;
    QCOMPARE(f.menus.size(), 1);
    QCOMPARE(f.menus.at(0).row, row);
    QCOMPARE(f.menus.at(0).point, global);
    QVERIFY(row->isExpanded());
    // The row's curve was selected and reported before the menu was asked for.
    QCOMPARE(f.menus.at(0).reportedBefore, curve);
    QCOMPARE(f.Selected(), QList<KXListViewItem*>{curve});
}

void tst_ListView::rename_data()
{
    // row is the row renamed, typed the text typed into the editor, ending how the edit ends, name
    // the object's expected name, and reported the row expected as the last report: C2, C's first
    // curve or C3.
    QTest::addColumn<QString>("row");
    QTest::addColumn<QString>("typed");
    QTest::addColumn<QString>("ending");
    QTest::addColumn<QString>("name");
    QTest::addColumn<QString>("reported");

    // The rename starts on C's curve 2, which the user has selected, or on preset C itself.
    QTest::newRow("accepted: the text unchanged") << "curve" << "  Deep bass, 2 " << "return" << "  Deep bass, 2 "
                                                  << "curve";
    // The editor's text is selected and removed with Backspace, since keyClicks with an empty
    // string types nothing.
    QTest::newRow("accepted: an empty text") << "curve" << "" << "return" << "" << "curve";
    QTest::newRow("accepted with Tab: the selection stays") << "curve" << "Tabbed" << "tab" << "Tabbed" << "curve";
    // Cancelling leaves curve 2 of C with the name Default it was built with, and emits no
    // NameSet.
    QTest::newRow("cancelled") << "curve" << "Gone" << "escape" << "Default" << "curve";
    // The edit is accepted, and the clicked row C3 becomes the selection and the last report.
    QTest::newRow("ended by a click on another row") << "curve" << "Moved" << "other row" << "Moved" << "other row";
    QTest::newRow("ended by another row made current") << "curve" << "Moved" << "current moved" << "Moved"
                                                       << "other row";
    // Focus moving to the line edit accepts the edit without moving the selection.
    QTest::newRow("ended by the focus leaving the tree") << "curve" << "Left" << "other widget" << "Left" << "curve";
    QTest::newRow("preset accepted: its first curve reported") << "preset" << "Live" << "return" << "Live"
                                                               << "first curve";
}

void tst_ListView::rename()
{
    QFETCH(QString, row);
    QFETCH(QString, typed);
    QFETCH(QString, ending);
    QFETCH(QString, name);
    QFETCH(QString, reported);

    TreeFixture f;
    f.tree->AttachObjectList(f.list);
    QVERIFY(f.Show());
    // Makes C2 the selected and current row, as a user would before renaming.
    QTest::mouseClick(f.tree->viewport(), Qt::LeftButton, {}, f.CentreOf(f.Curve("C", 2)));
    KXListViewItem* selected = f.Curve("C", 2);
    KXListViewItem* renamed = row == "curve" ? selected : f.Preset("C");
    KXObject* object = renamed->GetObject();
    // Connected before the editor opens, so every NameSet of the rename is counted.
    QSignalSpy names(object, &KXObject::NameSet);
    f.reports.clear();

    renamed->startRename(3); // any column: the editor is on column 0
    auto* editor = qobject_cast<QLineEdit*>(f.tree->itemWidget(renamed, 0));
    QVERIFY(editor);
    QCOMPARE(editor->text(), renamed->text(0));
    // Opening the editor, even on preset C, leaves the selection on C2.
    QCOMPARE(f.Selected(), QList<KXListViewItem*>{selected});

    // Selects the old text so the typed text replaces it.
    editor->selectAll();
    if (typed.isEmpty())
        QTest::keyClick(editor, Qt::Key_Backspace);
    else
        QTest::keyClicks(editor, typed);
    QCOMPARE(editor->text(), typed);

    // Computed before the ending, because the "other row" and "current moved" endings target this
    // row.
    KXListViewItem* expected = reported == "curve" ? selected
                               : reported == "first curve" ? f.Curve("C", 1)
                                                           : f.Curve("C", 3);
    if (ending == "return")
        QTest::keyClick(editor, Qt::Key_Return);
    else if (ending == "tab")
        QTest::keyClick(editor, Qt::Key_Tab);
    else if (ending == "escape")
        QTest::keyClick(editor, Qt::Key_Escape);
    else if (ending == "other row")
        QTest::mouseClick(f.tree->viewport(), Qt::LeftButton, {}, f.CentreOf(expected));
    else if (ending == "current moved")
        f.tree->setCurrentItem(expected);
    else
        f.other->setFocus();
    // Return and Tab hand the text over on the next pass of the event loop.
    QCoreApplication::processEvents();

    // Every ending closes the editor.
    QVERIFY(!f.tree->itemWidget(renamed, 0));
    QCOMPARE(object->GetName(), name);
    // One NameSet for each accepted edit, even when the typed text equals the old one, and none
    // for Escape.
    QCOMPARE(names.size(), ending == "escape" ? 0 : 1);
    QCOMPARE(renamed->text(0), ending == "escape" ? QString("Default") : typed);
    QVERIFY(!f.reports.isEmpty());
    QCOMPARE(f.reports.last(), expected);
    QCOMPARE(f.Selected(), QList<KXListViewItem*>{expected});
    QCOMPARE(f.tree->currentItem(), expected);
}

void tst_ListView::renameTriggersLeaveTheSelection()
{
    TreeFixture f;
    f.tree->AttachObjectList(f.list);
    QVERIFY(f.Show());
    // F2 goes to the focused widget, and showing the window does not give the tree focus.
    f.tree->setFocus();

    // F2 renames the current row, which is always the selected curve.
    QTest::keyClick(f.tree, Qt::Key_F2);
    // The editor opens on C's first curve, the current row after attach.
    QVERIFY(f.tree->itemWidget(f.Curve("C", 1), 0));
    // Closed again, so the double click below starts with no editor open.
    QTest::keyClick(f.tree->itemWidget(f.Curve("C", 1), 0), Qt::Key_Escape);
    QVERIFY(!f.tree->itemWidget(f.Curve("C", 1), 0));

    // A double click renames the row clicked; on a preset row the selection has moved on
    // to its first curve with the first click and stays there.
    // Through the window, which turns two quick presses into a double click.
    const QPoint atB = f.tree->viewport()->mapTo(&f.window, f.CentreOf(f.Preset("B")));
    QTest::mouseDClick(f.window.windowHandle(), Qt::LeftButton, {}, atB);
    QVERIFY(f.tree->itemWidget(f.Preset("B"), 0));
    // The double click both renames B and leaves its first curve selected.
    QCOMPARE(f.Selected(), QList<KXListViewItem*>{f.Curve("B", 1)});
}

void tst_ListView::renameEditorOpensWithTheOldNameSelected_data()
{
    QTest::addColumn<QString>("row");
    QTest::addColumn<QString>("trigger");

    QTest::newRow("preset row, from the menu") << "preset" << "startRename";
    QTest::newRow("curve row, from the menu") << "curve" << "startRename";
    QTest::newRow("curve row, F2") << "curve" << "F2";
    QTest::newRow("preset row, double click") << "preset" << "double click";
    QTest::newRow("curve row, double click") << "curve" << "double click";
}

void tst_ListView::renameEditorOpensWithTheOldNameSelected()
{
    QFETCH(QString, row);
    QFETCH(QString, trigger);

    TreeFixture f;
    // C becomes the top row with a name of two words, so a selection of only one word would fail
    // the selectedText check.
    f.list.last()->SetName("Live set");
    f.tree->AttachObjectList(f.list);
    QVERIFY(f.Show());
    // Curve 1 of the top preset is the current row, which F2 renames.
    auto* preset = static_cast<KXListViewItem*>(f.tree->topLevelItem(0));
    KXListViewItem* renamed = row == "preset" ? preset : static_cast<KXListViewItem*>(preset->child(0));
    KXObject* object = renamed->GetObject();
    const QString oldName = object->GetName();

    // startRename, F2 and a double click must all open the editor with the whole old name
    // selected.
    if (trigger == "startRename") {
        renamed->startRename(0);
    } else if (trigger == "F2") {
        f.tree->setFocus();
        QTest::keyClick(f.tree, Qt::Key_F2);
    } else {
        const QPoint at = f.tree->viewport()->mapTo(&f.window, f.CentreOf(renamed));
        QTest::mouseDClick(f.window.windowHandle(), Qt::LeftButton, {}, at);
    }
    auto* editor = qobject_cast<QLineEdit*>(f.tree->itemWidget(renamed, 0));
    QVERIFY(editor);
    QCOMPARE(editor->text(), oldName);
    // The whole name is selected, not just the word under the pointer.
    QCOMPARE(editor->selectedText(), oldName);

    // So the first key typed replaces the old name.
    QTest::keyClicks(editor, "X");
    QTest::keyClick(editor, Qt::Key_Return);
    QCoreApplication::processEvents();
    QCOMPARE(object->GetName(), QString("X"));
}

// Ending a rename after the row's object is destroyed must change only the row's text and report
// nothing.
void tst_ListView::renamingARowWhoseObjectIsGoneChangesTheTextOnly()
{
    TreeFixture f;
    f.tree->AttachObjectList(f.list);
    QVERIFY(f.Show());
    KXListViewItem* row = f.Curve("C", 2);
    row->startRename(0);
    auto* editor = qobject_cast<QLineEdit*>(f.tree->itemWidget(row, 0));
    QVERIFY(editor);

    // The preset goes (with its curves) before the tree is rebuilt.
    f.presets.back().reset();
    // The row no longer reaches an object once the preset, and with it curve 2, is destroyed.
    QVERIFY(!row->GetObject());
    f.reports.clear();
    editor->selectAll();
    QTest::keyClicks(editor, "Orphan");
    QTest::keyClick(editor, Qt::Key_Return);
    QCoreApplication::processEvents();

    QCOMPARE(row->text(0), QString("Orphan"));
    // No object remains to name, and no SelectionChanged follows.
    QVERIFY(f.reports.isEmpty());
}

void tst_ListView::renameEditorTakesNoLongerNameThanALibraryKeeps()
{
    TreeFixture f;
    f.tree->AttachObjectList(f.list);
    QVERIFY(f.Show());
    KXListViewItem* row = f.Preset("C");
    row->startRename(0);
    auto* editor = qobject_cast<QLineEdit*>(f.tree->itemWidget(row, 0));
    QVERIFY(editor);

    editor->selectAll();
    // Types five characters past the limit. The saved name keeps exactly MaxNameLength of them.
    QTest::keyClicks(editor, QString(PresetFile::MaxNameLength + 5, u'n'));
    QTest::keyClick(editor, Qt::Key_Return);
    QCoreApplication::processEvents();

    QCOMPARE(row->GetObject()->GetName(), QString(PresetFile::MaxNameLength, u'n'));
}

void tst_ListView::renameEditorKeepsCharactersWhole_data()
{
    // oldName is C's name before editing. where is the cursor or selection before input ("all",
    // "end" or "start"). how is the input path ("key", "input method", "paste" or "nothing").
    // input is the text given, and shown is the text the editor must then hold and save.
    QTest::addColumn<QString>("oldName");
    QTest::addColumn<QString>("where");
    QTest::addColumn<QString>("how");
    QTest::addColumn<QString>("input");
    QTest::addColumn<QString>("shown");

    // One character outside the Basic Multilingual Plane: two UTF-16 code units.
    const QString emoji = QString::fromUtf8("\xF0\x9F\x98\x80");
    // x(63) is 63 'x' units, one short of the limit.
    const auto x = [](int units) { return QString(units, u'x'); };
    // With a limit of 64 units, 63 units plus the two-unit character make 65, so the character is
    // refused whole. 62 plus two make exactly 64, so it fits.
    static_assert(PresetFile::MaxNameLength == 64, "the cases sit at the limit");

    QTest::newRow("emoji typed after 63 units") << x(63) << "end" << "key" << emoji << x(63);
    // The cursor is at the start, yet the character is still refused, since the total would reach
    // 65 units.
    QTest::newRow("emoji typed before 63 units") << x(63) << "start" << "key" << emoji << x(63);
    QTest::newRow("emoji from an input method after 63 units") << x(63) << "end" << "input method" << emoji << x(63);
    QTest::newRow("emoji typed after 62 units: fits whole") << x(62) << "end" << "key" << emoji << x(62) + emoji;
    // The character would end at unit 65, so it and everything pasted after it are left out.
    QTest::newRow("long paste, emoji across the limit") << "C" << "all" << "paste" << x(63) + emoji + "yz" << x(63);
    // 60 units plus "abc" reach 63. The character would reach 65, so it is cut, and the "d" after
    // it goes too.
    QTest::newRow("paste after 60 units, emoji across the limit") << x(60) << "end" << "paste" << "abc" + emoji + "d"
                                                                  << x(60) + "abc";
    // 62 units plus the character make 64 exactly, so only "yz" is cut.
    QTest::newRow("long paste, emoji within the limit") << "C" << "all" << "paste" << x(62) + emoji + "yz"
                                                        << x(62) + emoji;
    // The old name is already 65 units. Opening the editor cuts it to 63 without keeping half of
    // the character. "nothing" matches no input branch below.
    QTest::newRow("old name longer than the limit, emoji across it") << x(63) + emoji << "end" << "nothing" << ""
                                                                     << x(63);
}

void tst_ListView::renameEditorKeepsCharactersWhole()
{
    QFETCH(QString, oldName);
    QFETCH(QString, where);
    QFETCH(QString, how);
    QFETCH(QString, input);
    QFETCH(QString, shown);

    TreeFixture f;
    // The last preset, C, is placed on top by the attach, which the next lines confirm.
    KXObject* object = f.list.last();
    object->SetName(oldName);
    f.tree->AttachObjectList(f.list);
    QVERIFY(f.Show());
    auto* row = static_cast<KXListViewItem*>(f.tree->topLevelItem(0));
    QCOMPARE(row->GetObject(), object);
    row->startRename(0);
    auto* editor = qobject_cast<QLineEdit*>(f.tree->itemWidget(row, 0));
    QVERIFY(editor);

    if (where == "all")
        editor->selectAll();
    else
        QTest::keyClick(editor, where == "end" ? Qt::Key_End : Qt::Key_Home);
    if (how == "key") {
        // One key press that gives the whole character, as a keyboard layout does.
        QTest::sendKeyEvent(QTest::Click, editor, Qt::Key_unknown, input, Qt::NoModifier);
    } else if (how == "input method") {
        // A commit string inserts the whole text at the cursor in one event, as an input method
        // would.
        QInputMethodEvent commit;
        commit.setCommitString(input);
        QApplication::sendEvent(editor, &commit);
    } else if (how == "paste") {
        // Goes through the real clipboard and the platform's Paste key sequence, the path a user's
        // paste takes.
        QGuiApplication::clipboard()->setText(input);
        QTest::keySequence(editor, QKeySequence::Paste);
    }
    QCOMPARE(editor->text(), shown);

    QTest::keyClick(editor, Qt::Key_Return);
    QCoreApplication::processEvents();
    QCOMPARE(object->GetName(), shown);
    // And the library keeps the name as shown.
    QList<KXObject*> read;
    // Writes the renamed object to a library and reads it back. Read fills read with new objects,
    // which this test then owns and deletes.
    QVERIFY(PresetFile::Read(PresetFile::Write({object}), read));
    // With nothing read back, saved is empty and the comparison fails instead of dereferencing
    // null.
    const QString saved = read.value(0) ? read.value(0)->GetName() : QString();
    qDeleteAll(read);
    QCOMPARE(saved, shown);
}

void tst_ListView::curveIconsByPixel()
{
    TreeFixture f;
    f.tree->AttachObjectList(f.list);
    QVERIFY(f.Show());

    // The two pictures: a pale-blue disc outlined in slate, with the number in white, on a
    // white square, or on an orange one while the row is selected.
    const QImage normal = IconOf(f.Curve("C", 2), QSize(16, 16));
    const QImage selected = IconOf(f.Curve("C", 1), QSize(16, 16));
    QCOMPARE(normal.size(), QSize(13, 13));
    QCOMPARE(selected.size(), QSize(13, 13));
    // The corners lie outside the disc, so they show the square's colour exactly.
    COMPARE_PIXEL(normal, QPoint(0, 0), kPlainWhite);
    COMPARE_PIXEL(normal, QPoint(12, 12), kPlainWhite);
    COMPARE_PIXEL(selected, QPoint(0, 0), kOrange);
    COMPARE_PIXEL(selected, QPoint(12, 12), kOrange);
    for (const QImage& icon : {normal, selected}) {
        // The outline is antialiased: near slate where it runs along a pixel row or column.
        QVERIFY(Near(icon.pixel(0, 6), kSlate, 6));
        QVERIFY(Near(icon.pixel(6, 0), kSlate, 6));
        // Inside the disc, clear of both the outline and the digit.
        COMPARE_PIXEL(icon, QPoint(2, 6), kPaleBlue);
        // The white digit is antialiased, so a tolerance of 40 is used, and at least four pixels
        // within the inner rectangle must match.
        QVERIFY(CountNear(icon, QRect(3, 1, 8, 10), kWhite, 40) >= 4);
    }
    // The number is the curve's: curves 1 and 4 differ, curves 4 of different presets do not.
    QVERIFY(IconOf(f.Curve("C", 4), QSize(13, 13)) != IconOf(f.Curve("C", 2), QSize(13, 13)));
    // Selects A's first curve and deselects C1, so A's curve 4 and C's curve 4 are both unselected
    // and drawn in the same mode.
    QTest::mouseClick(f.tree->viewport(), Qt::LeftButton, {}, f.CentreOf(f.Preset("A")));
    QCOMPARE(IconOf(f.Curve("A", 4), QSize(13, 13)), IconOf(f.Curve("C", 4), QSize(13, 13)));
    // Gives C1 the selection back, so the grab below must show the orange picture in C1's row.
    QTest::mouseClick(f.tree->viewport(), Qt::LeftButton, {}, f.CentreOf(f.Curve("C", 1)));

    // The view draws exactly these pictures, not a tinted one for the selected row.
    const QImage image = f.tree->viewport()->grab().toImage().convertToFormat(QImage::Format_RGB32);
    QVERIFY(Find(image, f.tree->visualItemRect(f.Curve("C", 1)), selected).x() >= 0);
    QVERIFY(Find(image, f.tree->visualItemRect(f.Curve("C", 2)), normal).x() >= 0);
}

void tst_ListView::presetTriangleFollowsTheCurveSelection()
{
    TreeFixture f;
    f.tree->AttachObjectList(f.list);
    QVERIFY(f.Show());

    // The triangle sits on the preset row of the selected curve, C1's preset C.
    const QImage triangle = IconOf(f.Preset("C"), QSize(16, 16));
    QCOMPARE(triangle.size(), QSize(10, 12));
    // The corner pixel is almost, not wholly, covered by the antialiased outline.
    QVERIFY(Near(triangle.pixel(0, 0), kSlate, 8));
    // Inside the triangle. The two white pixels that follow lie outside it.
    COMPARE_PIXEL(triangle, QPoint(2, 4), kOrange);
    COMPARE_PIXEL(triangle, QPoint(8, 1), kPlainWhite);
    COMPARE_PIXEL(triangle, QPoint(5, 11), kPlainWhite);
    // No icon at all on the other presets.
    QVERIFY(!f.Preset("B")->data(0, Qt::DecorationRole).isValid());

    QImage image = f.tree->viewport()->grab().toImage().convertToFormat(QImage::Format_RGB32);
    QVERIFY(Find(image, f.tree->visualItemRect(f.Preset("C")), triangle).x() >= 0);
    // With a tolerance of 40, not a single orange-ish pixel may appear in B's row.
    QCOMPARE(CountNear(image, f.tree->visualItemRect(f.Preset("B")), kOrange, 40), 0);

    // Selecting a curve of B moves the triangle from C to B, on screen too.
    QTest::mouseClick(f.tree->viewport(), Qt::LeftButton, {}, f.CentreOf(f.Preset("B")));
    QVERIFY(!f.Preset("C")->data(0, Qt::DecorationRole).isValid());
    image = f.tree->viewport()->grab().toImage().convertToFormat(QImage::Format_RGB32);
    // The same triangle picture is drawn for whichever preset holds the selection.
    QVERIFY(Find(image, f.tree->visualItemRect(f.Preset("B")), triangle).x() >= 0);
    QCOMPARE(CountNear(image, f.tree->visualItemRect(f.Preset("C")), kOrange, 40), 0);
}

// QTEST_MAIN creates the QApplication that the widgets need. The moc include is required because
// the Q_OBJECT class is defined in this .cpp file.
QTEST_MAIN(tst_ListView)
#include "tst_listview.moc"
