/*
 * Checks that the help-tip group emits showTip with a registered widget's text when the pointer
 * enters that widget, and removeTip when it leaves. Real mouse moves over a shown, exposed window
 * drive the entering and leaving. The first test nests a registered button in a registered panel;
 * the second registers one widget twice and expects the later text.
 */
#include "helptipgroup.h"

#include <QSignalSpy>
#include <QWidget>
#include <QtTest>

class tst_HelpTipGroup : public QObject {
    Q_OBJECT

private slots:
    void enterShowsAndLeaveRemovesTheWidgetsText();
    void aLaterTextReplacesTheEarlierOne();
};

namespace {

const QString kPanelText = "<nobr>Panel:  <i>The whole panel.</i></nobr>";
const QString kButtonText = "<nobr>Button:  <i>Inside the panel.</i></nobr>";

} // namespace

void tst_HelpTipGroup::enterShowsAndLeaveRemovesTheWidgetsText()
{
    // A panel with a registered button inside, and beside it an unregistered widget.
    QWidget window;
    window.resize(300, 100);
    auto* panel = new QWidget(&window);
    panel->setGeometry(0, 0, 150, 100);
    auto* button = new QWidget(panel);
    button->setGeometry(50, 30, 50, 40);
    auto* plain = new QWidget(&window);
    plain->setGeometry(150, 0, 150, 100);
    KXHelpTipGroup group;
    group.AddTip(panel, kPanelText);
    group.AddTip(button, kButtonText);
    window.show();
    QVERIFY(QTest::qWaitForWindowExposed(&window));
    // The pointer starts over the plain widget.
    QTest::mouseMove(&window, QPoint(200, 50));
    QSignalSpy shown(&group, &KXHelpTipGroup::showTip);
    QSignalSpy removed(&group, &KXHelpTipGroup::removeTip);

    QTest::mouseMove(&window, QPoint(10, 10)); // into the panel
    QCOMPARE(shown.size(), 1);
    QCOMPARE(shown.at(0).at(0).toString(), kPanelText);
    QCOMPARE(removed.size(), 0);

    // The button lies inside the panel, so this move enters it from the panel.
    QTest::mouseMove(&window, QPoint(75, 50)); // on into the button
    QCOMPARE(shown.size(), 2);
    QCOMPARE(shown.at(1).at(0).toString(), kButtonText);

    QTest::mouseMove(&window, QPoint(10, 10)); // back out of the button
    QCOMPARE(removed.size(), 1);

    QTest::mouseMove(&window, QPoint(200, 50)); // out of the panel onto the plain widget
    // Returning to the panel from the button shows nothing again, since shown stays 2 through both
    // moves; leaving the panel gives the second removal.
    QCOMPARE(removed.size(), 2);
    QCOMPARE(shown.size(), 2);
}

void tst_HelpTipGroup::aLaterTextReplacesTheEarlierOne()
{
    QWidget window;
    window.resize(200, 100);
    auto* widget = new QWidget(&window);
    widget->setGeometry(100, 0, 100, 100);
    KXHelpTipGroup group;
    group.AddTip(widget, kPanelText);
    group.AddTip(widget, kButtonText);
    window.show();
    QVERIFY(QTest::qWaitForWindowExposed(&window));
    // Starts over the left half, outside the registered widget.
    QTest::mouseMove(&window, QPoint(50, 50));
    QSignalSpy shown(&group, &KXHelpTipGroup::showTip);

    QTest::mouseMove(&window, QPoint(150, 50));
    QCOMPARE(shown.size(), 1);
    QCOMPARE(shown.at(0).at(0).toString(), kButtonText);
}

QTEST_MAIN(tst_HelpTipGroup)
#include "tst_helptipgroup.moc"
