/*
 * Tests for the preset panel KXSettingsManagerView: its title, list view and New button, the
 * colours of the list's viewport, its help tips, how its layout shares out height, and the outline
 * the flat style draws around it. Each test builds its own panel with no parent. initTestCase
 * installs gFlatStyle before any panel exists, and every grab and pixel comparison here depends on
 * that style.
 */
#include "settingsmanagerview.h"

#include "flatstyle.h"
#include "helptipgroup.h"
#include "listview.h"
#include "pixelcheck.h"

#include <QApplication>
#include <QImage>
#include <QLabel>
#include <QLayout>
#include <QPushButton>
#include <QSignalSpy>
#include <QtTest>

namespace {

// The exact colours the panel is expected to paint. They are compared both against palette roles
// and against grabbed pixels.
const QColor kDark(68, 76, 95);
const QColor kSlate(89, 101, 125);
const QColor kWhite(250, 250, 255);

// Other item colours in the application's palette for as long as it lives, so that colours the
// panel fails to set cannot pass for its own just because the application style holds the same.
class ForeignItemColors {
public:
    // The foreign palette must be in place before the panel is constructed. Then a viewport that
    // reports kWhite and kDark can only have got them from the panel, because the application
    // itself now offers red and green.
    ForeignItemColors()
        : mSaved(QApplication::palette())
    {
        QPalette foreign = mSaved;
        foreign.setColor(QPalette::Base, Qt::red);
        foreign.setColor(QPalette::Text, Qt::green);
        QApplication::setPalette(foreign);
    }
    // Restoring in the destructor puts the original palette back even when a QCOMPARE returns from
    // the test early. Later tests in the same process then see the normal palette.
    ~ForeignItemColors() { QApplication::setPalette(mSaved); }

private:
    QPalette mSaved;
};

} // namespace

class tst_SettingsManagerView : public QObject {
    Q_OBJECT

private slots:
    void initTestCase();

    void buildsTitleTreeAndButton();
    void treeColoursWhereTheTreePaints();
    void helpTexts();
    void treeTakesTheSpareHeight_data();
    void treeTakesTheSpareHeight();
    void frameOutlineIsTheForeground_data();
    void frameOutlineIsTheForeground();
};

void tst_SettingsManagerView::initTestCase()
{
    QApplication::setStyle(gFlatStyle);
}

void tst_SettingsManagerView::buildsTitleTreeAndButton()
{
    KXSettingsManagerView panel(nullptr, "mPresetView");
    QCOMPARE(panel.mTitle->text(), QStringLiteral("Presets"));
    QCOMPARE(panel.mListView->objectName(), QStringLiteral("ListView"));
    QCOMPARE(panel.mNewButton->text(), QStringLiteral("New"));
    QCOMPARE(panel.mListView->parentWidget(), &panel);
    QCOMPARE(panel.mNewButton->parentWidget(), &panel);
}

void tst_SettingsManagerView::treeColoursWhereTheTreePaints()
{
    // Locals are destroyed in reverse order, so the panel goes first and the application palette
    // is restored only after it.
    ForeignItemColors foreign;
    KXSettingsManagerView panel(nullptr, "mPresetView");
    panel.resize(200, 600);
    // The rows and the space below them are painted on the viewport in its background role,
    // the row texts in its foreground role.
    QWidget* viewport = panel.mListView->viewport();
    QCOMPARE(viewport->palette().color(viewport->backgroundRole()), kWhite);
    QCOMPARE(viewport->palette().color(viewport->foregroundRole()), kDark);
    const QImage image = panel.grab().toImage();
    // The list has no rows, so a point 10 px above the viewport's bottom shows only background. It
    // is mapped into panel coordinates because the image is a grab of the whole panel.
    COMPARE_PIXEL(image, viewport->mapTo(&panel, QPoint(10, viewport->height() - 10)), kWhite);
}

void tst_SettingsManagerView::helpTexts()
{
    KXSettingsManagerView panel(nullptr, "mPresetView");
    KXHelpTipGroup group;
    // The tips are installed before the spy exists, so installing them is never counted as a
    // showing. The two Enter events are sent straight to the widgets, so no real mouse is needed.
    panel.SetToolTips(&group);
    QSignalSpy shown(&group, &KXHelpTipGroup::showTip);

    QEvent enter(QEvent::Enter);
    QApplication::sendEvent(&panel, &enter);
    QApplication::sendEvent(panel.mNewButton, &enter);

    // One showTip per Enter, in the order the events were sent; argument 0 of each emission is the
    // tip text.
    QCOMPARE(shown.count(), 2);
    QCOMPARE(shown.at(0).at(0).toString(),
             QStringLiteral("<nobr>Preset List:  <i>Manages all of your Presets. Click one of the Presets to open it. "
                            "Select a Curve to edit.  Right click either for options.</i></nobr>"));
    QCOMPARE(shown.at(1).at(0).toString(),
             QStringLiteral("<nobr>Add Preset Button:  <i>Creates a new default preset.</i></nobr>"));
}

void tst_SettingsManagerView::treeTakesTheSpareHeight_data()
{
    QTest::addColumn<int>("extraHeight");

    // A large growth, a one-pixel growth to catch rounding in the layout, and a shrink below the
    // starting height.
    QTest::newRow("taller by 300") << 300;
    QTest::newRow("taller by 1") << 1;
    QTest::newRow("shorter by 200") << -200;
}

void tst_SettingsManagerView::treeTakesTheSpareHeight()
{
    QFETCH(int, extraHeight);

    // The main window's form gives the panel 200 x 600 at least.
    KXSettingsManagerView panel(nullptr, "mPresetView");
    panel.resize(200, 600);
    // Showing the panel and waiting for exposure lets the layout run, so the geometries read next
    // are the laid-out ones.
    panel.show();
    QVERIFY(QTest::qWaitForWindowExposed(&panel));
    const QRect tree = panel.mListView->geometry();
    const QRect title = panel.mTitle->geometry();

    panel.resize(200, 600 + extraHeight);
    // QTRY_COMPARE keeps polling while the event loop applies the layout. For example, if the tree
    // was 500 high at 600 and the panel grows by 300, the tree must reach 800 while the title
    // keeps its place and size.
    QTRY_COMPARE(panel.mListView->height(), tree.height() + extraHeight);
    QCOMPARE(panel.mTitle->geometry(), title);
    QCOMPARE(panel.mNewButton->size(), QSize(60, 20));
    // QRect::bottom() is inclusive, so bottom() + 1 is the first row under the tree. The button
    // must start exactly one layout spacing below that.
    QCOMPARE(panel.mNewButton->geometry().top(), panel.mListView->geometry().bottom() + 1
                                                     + panel.layout()->spacing());
}

void tst_SettingsManagerView::frameOutlineIsTheForeground_data()
{
    QTest::addColumn<bool>("enabled");

    QTest::newRow("enabled") << true;
    QTest::newRow("disabled") << false;
}

void tst_SettingsManagerView::frameOutlineIsTheForeground()
{
    QFETCH(bool, enabled);

    KXSettingsManagerView panel(nullptr, "mPresetView");
    panel.resize(200, 600);
    // The disabled row checks that the outline keeps the same colour and does not switch to a
    // disabled palette colour.
    panel.setEnabled(enabled);
    const QImage image = panel.grab().toImage();

    // A dark panel with a dark outline, on the slate background that shows in the corners.
    COMPARE_PIXEL(image, QPoint(0, 0), kSlate);
    // The midpoints of the top, left, right and bottom edges, each one pixel from the border, must
    // all show the outline colour.
    COMPARE_PIXEL(image, QPoint(image.width() / 2, 0), kDark);
    COMPARE_PIXEL(image, QPoint(0, image.height() / 2), kDark);
    COMPARE_PIXEL(image, QPoint(image.width() - 1, image.height() / 2), kDark);
    COMPARE_PIXEL(image, QPoint(image.width() / 2, image.height() - 1), kDark);
}

QTEST_MAIN(tst_SettingsManagerView)
#include "tst_settingsmanagerview.moc"
