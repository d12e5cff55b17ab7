/*
 * Checks the main window's base form on its own, without the behaviour the subclass adds: the
 * object name it takes, the widgets and layouts under its central widget, its default and minimum
 * size, the upload button's focus behaviour, and the texts it sets.
 */
#include "meridanewindowbase.h"
#include "settingsmanagerview.h"
#include "settingview.h"

#include <QBoxLayout>
#include <QLabel>
#include <QPushButton>
#include <QtTest>

// Runs on a 1280 x 1024 offscreen screen, large enough for the window's own size.
class TestMeridaneWindowBase : public QObject {
    Q_OBJECT

private slots:
    void objectName_data();
    void objectName();
    void widgetTree();
    void sizeAndMinimum();
    void uploadButtonNeverTakesFocus();
    void languageChangeTexts();
};

void TestMeridaneWindowBase::objectName_data()
{
    QTest::addColumn<QByteArray>("given");
    QTest::addColumn<QString>("expected");
    // A null name falls back to the class name; the row passes nullptr, not an empty string.
    QTest::newRow("no name") << QByteArray() << "MeridaneWindowBase";
    QTest::newRow("named") << QByteArray("Main") << "Main";
}

void TestMeridaneWindowBase::objectName()
{
    QFETCH(QByteArray, given);
    QFETCH(QString, expected);
    MeridaneWindowBase form(nullptr, given.isNull() ? nullptr : given.constData());
    QCOMPARE(form.objectName(), expected);
}

void TestMeridaneWindowBase::widgetTree()
{
    MeridaneWindowBase form;
    QWidget* central = form.centralWidget();
    QCOMPARE(central->objectName(), "qt_central_widget");
    const QList<QWidget*> members{form.mLogo, form.mUploadButton, form.mPresetView, form.mSettingView};
    for (QWidget* widget : members)
        QCOMPARE(widget->parentWidget(), central);
    QCOMPARE(form.mLogo->objectName(), "mLogo");
    QCOMPARE(form.mUploadButton->objectName(), "mUploadButton");
    QCOMPARE(form.mPresetView->objectName(), "mPresetView");
    QCOMPARE(form.mSettingView->objectName(), "mSettingView");

    // A vertical layout holds the top row (layout4: logo, then upload button) above the panels row
    // (layout3: preset panel, then curve editor).
    auto* outer = qobject_cast<QVBoxLayout*>(central->layout());
    QVERIFY(outer);
    QCOMPARE(outer->objectName(), "MeridaneWindowBaseLayout");
    QCOMPARE(outer->contentsMargins(), QMargins(3, 3, 3, 3));
    QCOMPARE(outer->spacing(), 0);
    auto* top = central->findChild<QHBoxLayout*>("layout4");
    auto* panels = central->findChild<QHBoxLayout*>("layout3");
    QVERIFY(top && panels);
    QCOMPARE(outer->itemAt(0)->layout(), top);
    QCOMPARE(outer->itemAt(1)->layout(), panels);
    QCOMPARE(top->contentsMargins(), QMargins(4, 4, 4, 4));
    QCOMPARE(top->spacing(), 6);
    QCOMPARE(panels->contentsMargins(), QMargins(0, 0, 0, 0));
    QCOMPARE(panels->spacing(), 3);
    QCOMPARE(top->indexOf(form.mLogo), 0);
    QCOMPARE(top->indexOf(form.mUploadButton), 1);
    QCOMPARE(panels->indexOf(form.mPresetView), 0);
    QCOMPARE(panels->indexOf(form.mSettingView), 1);

    // The curve editor takes the spare width; the preset panel keeps its own.
    QCOMPARE(form.mPresetView->sizePolicy().horizontalPolicy(), QSizePolicy::Fixed);
    QCOMPARE(form.mPresetView->sizePolicy().verticalStretch(), 10);
    QCOMPARE(form.mSettingView->sizePolicy().horizontalStretch(), 10);
    QCOMPARE(form.mSettingView->sizePolicy().verticalStretch(), 10);
}

void TestMeridaneWindowBase::sizeAndMinimum()
{
    MeridaneWindowBase form;
    // The default size of 900 x 723 is kept on showing, since the 1280 x 1024 screen fits it;
    // resizing below the minimum stops at 811 x 705.
    QCOMPARE(form.minimumSize(), QSize(811, 705));
    QCOMPARE(form.size(), QSize(900, 723));
    form.show();
    QVERIFY(QTest::qWaitForWindowExposed(&form));
    QCOMPARE(form.size(), QSize(900, 723));
    form.resize(400, 300);
    QCOMPARE(form.size(), QSize(811, 705));
}

void TestMeridaneWindowBase::uploadButtonNeverTakesFocus()
{
    MeridaneWindowBase form;
    form.show();
    QVERIFY(QTest::qWaitForWindowExposed(&form));
    QPushButton* button = form.mUploadButton;
    // A fixed 68 x 68 flat button.
    QCOMPARE(button->size(), QSize(68, 68));
    QCOMPARE(button->focusPolicy(), Qt::NoFocus);
    QVERIFY(button->isFlat());
    // Because its policy is NoFocus, a click leaves the focus where it was.
    QTest::mouseClick(button, Qt::LeftButton);
    QVERIFY(!button->hasFocus());
}

void TestMeridaneWindowBase::languageChangeTexts()
{
    MeridaneWindowBase form;
    // The title has two spaces between its words.
    QCOMPARE(form.windowTitle(), "ULVA  Y-BEL");
    QCOMPARE(form.mUploadButton->text(), "Up");
    QCOMPARE(form.mUploadButton->toolTip(), "Uploads the current setting to the subwoofer");
    QCOMPARE(form.mUploadButton->whatsThis(), "Uploads the current setting to the subwoofer");
}

QTEST_MAIN(TestMeridaneWindowBase)
#include "tst_meridanewindowbase.moc"
