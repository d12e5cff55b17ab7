/*
 * Checks the flat application style in gFlatStyle: its palette and font, and how it paints push
 * buttons, radio indicators, line edits, group boxes, headers and tabs. initTestCase saves the
 * application palette and font before installing the style. Data functions and tests, which run
 * after it, compare against the values the style replaced. Most tests grab a widget into an image
 * and check single pixels against the style's colours with COMPARE_PIXEL. Others find text or
 * icons by brightness or colour, or ask the style for sub-element rectangles and check what lies
 * inside them.
 */
#include "flatstyle.h"
#include "pixelcheck.h"

#include <QApplication>
#include <QGroupBox>
#include <QHeaderView>
#include <QLineEdit>
#include <QPushButton>
#include <QRadioButton>
#include <QStyleOption>
#include <QTabBar>
#include <QTabWidget>
#include <QTableWidget>
#include <QtTest>

#include <memory>

namespace {

// The colours the style is expected to use; paletteIsTheSameInEveryGroup ties each to its roles,
// so pixel checks can name them directly.
const QColor kDark(68, 76, 95);
const QColor kSteel(121, 136, 169);
const QColor kLight(197, 205, 220);
const QColor kOrange(250, 157, 51);
const QColor kWhite(250, 250, 255);

QImage Render(QWidget& widget)
{
    return widget.grab().toImage();
}

// The bounding box of the light label pixels inside a button's rim.
QRect LabelBox(const QImage& image)
{
    // The box starts null, so no bright pixel gives an empty box. A 3-pixel margin keeps the white
    // rim out. Grey above 220 separates the near-white label (grey about 250) from the steel face
    // (grey about 136).
    QRect box;
    for (int y = 3; y < image.height() - 3; ++y) {
        for (int x = 3; x < image.width() - 3; ++x) {
            if (qGray(image.pixel(x, y)) > 220)
                box |= QRect(x, y, 1, 1);
        }
    }
    return box;
}

// The pixel inside the rectangle that differs most from the given colour.
QRgb FarthestFrom(const QImage& image, const QRect& rect, const QColor& color)
{
    const auto distance = [&](QRgb p) {
        return qAbs(qRed(p) - color.red()) + qAbs(qGreen(p) - color.green()) + qAbs(qBlue(p) - color.blue());
    };
    // Starting from the colour itself means a uniform rectangle returns that colour. Distance is
    // the sum of the three channel differences. The strict comparison keeps the first of equally
    // distant pixels, scanning row by row.
    QRgb farthest = color.rgb();
    for (int y = rect.top(); y <= rect.bottom(); ++y) {
        for (int x = rect.left(); x <= rect.right(); ++x) {
            if (distance(image.pixel(x, y)) > distance(farthest))
                farthest = image.pixel(x, y);
        }
    }
    return farthest;
}

} // namespace

class tst_FlatStyle : public QObject {
    Q_OBJECT

private slots:
    void initTestCase();

    void installedStyleIsTheGlobalOne();
    void paletteIsTheSameInEveryGroup_data();
    void paletteIsTheSameInEveryGroup();
    void fontIsArialAtTheApplicationSize();
    void pushButtonFaces_data();
    void pushButtonFaces();
    void labelStaysInPlaceWhenPushed();
    void defaultButtonGetsNoExtraFrame();
    void radioIndicator_data();
    void radioIndicator();
    void flatElements_data();
    void flatElements();
    void polishCentresGroupTitlesAndLeavesButtonsUnerased();
    void pushButtonContentsAreTheWholeButton();
    void buttonIconSitsAtTheLeftOrInTheMiddle_data();
    void buttonIconSitsAtTheLeftOrInTheMiddle();
    void framelessLineEditTextStandsOutFromItsFill();
    void groupBoxTitleStandsOutFromWhatLiesBehind();

private:
    QPalette mPaletteBefore;
    QFont mFontBefore;
};

void tst_FlatStyle::initTestCase()
{
    // Saved before setStyle. paletteIsTheSameInEveryGroup_data runs after this and reads
    // mPaletteBefore for the roles the style keeps.
    mPaletteBefore = QApplication::palette();
    mFontBefore = QApplication::font();
    QVERIFY(gFlatStyle);
    QApplication::setStyle(gFlatStyle);
}

void tst_FlatStyle::installedStyleIsTheGlobalOne()
{
    QCOMPARE(QApplication::style(), gFlatStyle);
    QCOMPARE(QByteArray(gFlatStyle->metaObject()->className()), QByteArray("KXFlatStyle"));
    QCOMPARE(gFlatStyle->parent(), qApp); // the application deletes it
    // The style paints on top of the stock windows style as its base.
    QCOMPARE(gFlatStyle->baseStyle()->name(), QString("windows"));
    QCOMPARE(gFlatStyle->mColorSlate, QColor(89, 101, 125));
    QCOMPARE(gFlatStyle->mColorPaleBlue, QColor(174, 184, 209));
}

void tst_FlatStyle::paletteIsTheSameInEveryGroup_data()
{
    QTest::addColumn<QPalette::ColorRole>("role");
    QTest::addColumn<QColor>("color");

    QTest::newRow("WindowText (Foreground)") << QPalette::WindowText << kWhite;
    QTest::newRow("Button") << QPalette::Button << kDark;
    QTest::newRow("Light") << QPalette::Light << kLight;
    QTest::newRow("Midlight") << QPalette::Midlight << kLight;
    QTest::newRow("Dark") << QPalette::Dark << kLight;
    QTest::newRow("Mid") << QPalette::Mid << kLight;
    QTest::newRow("Text") << QPalette::Text << kDark;
    QTest::newRow("BrightText") << QPalette::BrightText << kOrange;
    QTest::newRow("ButtonText") << QPalette::ButtonText << kWhite;
    QTest::newRow("Base") << QPalette::Base << kWhite;
    QTest::newRow("Window (Background)") << QPalette::Window << kDark;
    QTest::newRow("Highlight") << QPalette::Highlight << kOrange;
    QTest::newRow("HighlightedText") << QPalette::HighlightedText << kDark;
    // Roles the style leaves alone must still hold the application's colours from before
    // installation.
    QTest::newRow("Shadow kept") << QPalette::Shadow << mPaletteBefore.color(QPalette::Active, QPalette::Shadow);
    QTest::newRow("Link kept") << QPalette::Link << mPaletteBefore.color(QPalette::Active, QPalette::Link);
}

void tst_FlatStyle::paletteIsTheSameInEveryGroup()
{
    QFETCH(QPalette::ColorRole, role);
    QFETCH(QColor, color);
    const QPalette palette = QApplication::palette();
    // A role must have the same colour in all three groups, so inactive and disabled widgets get
    // no different colours from the palette.
    for (const auto group : {QPalette::Active, QPalette::Inactive, QPalette::Disabled})
        QCOMPARE(palette.color(group, role), color);
}

void tst_FlatStyle::fontIsArialAtTheApplicationSize()
{
    const QFont font = QApplication::font();
    QCOMPARE(font.family(), QString("arial"));
    // The family changes to arial, but the point size stays the one the application had before the
    // style.
    QCOMPARE(font.pointSize(), mFontBefore.pointSize());
    QCOMPARE(font.weight(), QFont::Normal);
    QVERIFY(!font.italic());
    QCOMPARE(font.styleStrategy(), QFont::PreferAntialias);
}

void tst_FlatStyle::pushButtonFaces_data()
{
    QTest::addColumn<QString>("state");
    QTest::addColumn<QColor>("face");

    QTest::newRow("released: steel") << "released" << kSteel;
    QTest::newRow("pushed: orange") << "pushed" << kOrange;
    QTest::newRow("toggled on: orange") << "on" << kOrange;
    // A dark veil at alpha 210 over steel: red (68 * 210 + 121 * 45 + 127) / 255 = 77, likewise
    // green 87 and blue 108.
    QTest::newRow("disabled: dark veil at 210 over steel") << "disabled" << Blend(kDark, kSteel, 210);
}

void tst_FlatStyle::pushButtonFaces()
{
    QFETCH(QString, state);
    QFETCH(QColor, face);

    QPushButton button("OK");
    button.resize(100, 30);
    if (state == "pushed")
        button.setDown(true);
    if (state == "on") {
        button.setCheckable(true);
        button.setChecked(true);
    }
    if (state == "disabled")
        button.setEnabled(false);
    const QImage image = Render(button);

    // (10, 15) lies well inside the rim, on the face itself.
    COMPARE_PIXEL(image, QPoint(10, 15), face);
    COMPARE_PIXEL(image, QPoint(50, 0), kWhite);  // rim
    COMPARE_PIXEL(image, QPoint(99, 15), kWhite);
    COMPARE_PIXEL(image, QPoint(0, 0), kDark);    // rounded corner: the window shows
}

void tst_FlatStyle::labelStaysInPlaceWhenPushed()
{
    QPushButton button("Mm");
    button.resize(100, 30);
    const QImage releasedImage = Render(button);
    // The label's bounding box must be identical pushed and released: pressing shifts no pixel of
    // the text.
    const QRect released = LabelBox(releasedImage);
    button.setDown(true);
    const QRect pushed = LabelBox(Render(button));
    button.setDown(false);
    button.setEnabled(false);
    const QImage disabledImage = Render(button);

    QVERIFY(!released.isEmpty());
    QCOMPARE(pushed, released);

    // Disabled, the label keeps its enabled look and only the veil darkens it.
    QPoint brightest = released.topLeft();
    // Finds the brightest pixel of the released label, so the veil check lands on text rather than
    // on the face.
    for (int y = released.top(); y <= released.bottom(); ++y) {
        for (int x = released.left(); x <= released.right(); ++x) {
            if (qGray(releasedImage.pixel(x, y)) > qGray(releasedImage.pixel(brightest)))
                brightest = QPoint(x, y);
        }
    }
    COMPARE_PIXEL(disabledImage, brightest, Blend(kDark, QColor(releasedImage.pixel(brightest)), 210));
}

void tst_FlatStyle::defaultButtonGetsNoExtraFrame()
{
    QPushButton plain("OK");
    QPushButton byDefault("OK");
    byDefault.setDefault(true);
    plain.resize(100, 30);
    byDefault.resize(100, 30);
    // The images must be pixel-identical, so setDefault adds no frame or other mark.
    QCOMPARE(Render(byDefault), Render(plain));
}

void tst_FlatStyle::radioIndicator_data()
{
    QTest::addColumn<bool>("checked");
    QTest::addColumn<QColor>("inside");

    QTest::newRow("on: orange dot") << true << kOrange;
    QTest::newRow("off: inside unpainted") << false << QColor(Qt::white);
}

void tst_FlatStyle::radioIndicator()
{
    QFETCH(bool, checked);
    QFETCH(QColor, inside);

    QRadioButton radio("Radio");
    QPalette palette = radio.palette();
    // A white window makes an unpainted inside and the area outside the ring both read as white.
    palette.setColor(QPalette::Window, Qt::white);
    radio.setPalette(palette);
    radio.setChecked(checked);
    radio.resize(radio.sizeHint());
    const QImage image = Render(radio);

    QStyleOptionButton option;
    option.initFrom(&radio);
    // The indicator rectangle comes from the style itself, so the checks follow wherever it places
    // the indicator.
    const QRect indicator = gFlatStyle->subElementRect(QStyle::SE_RadioButtonIndicator, &option, &radio);
    // The ring runs through the pixels one in from the indicator's edge.
    const QPoint centre(indicator.x() + indicator.width() / 2 - 1, indicator.y() + indicator.height() / 2 - 1);
    // The ring's left side on the centre row and its top on the centre column must be dark. The
    // indicator's own corner lies outside the round ring and keeps the window white.
    COMPARE_PIXEL(image, QPoint(indicator.x() + 1, centre.y()), kDark);
    COMPARE_PIXEL(image, QPoint(centre.x(), indicator.y() + 1), kDark);
    COMPARE_PIXEL(image, centre, inside);
    COMPARE_PIXEL(image, indicator.topLeft(), QColor(Qt::white));
}

void tst_FlatStyle::flatElements_data()
{
    QTest::addColumn<QString>("widget");
    QTest::addColumn<QPoint>("point");
    QTest::addColumn<QColor>("color");

    // Points are in the widget's own coordinates, except for tabs, where a negative x is an offset
    // handled in flatElements.
    QTest::newRow("line edit: panel in the foreground colour") << "lineedit" << QPoint(90, 12) << kWhite;
    QTest::newRow("line edit: outline steel") << "lineedit" << QPoint(50, 0) << kSteel;
    QTest::newRow("line edit: dark backing in the corners") << "lineedit" << QPoint(0, 0) << kDark;
    QTest::newRow("group box: rounded panel in the foreground colour") << "groupbox" << QPoint(50, 60) << kWhite;
    QTest::newRow("group box: corner shows what lies under it") << "groupbox" << QPoint(0, 99) << kDark;
    QTest::newRow("header section: flat background") << "header" << QPoint(2, 2) << kDark;
    QTest::newRow("selected tab: steel") << "tabs" << QPoint(5, 10) << kSteel;
    QTest::newRow("unselected tab: dark face") << "tabs" << QPoint(-5, 10) << kDark;
    QTest::newRow("unselected tab: lower, light outline") << "tabs" << QPoint(-20, 2) << kLight;
    QTest::newRow("tab widget: white frame, left side") << "tabwidget" << QPoint(0, 80) << kWhite;
    QTest::newRow("tab widget: white frame, bottom") << "tabwidget" << QPoint(100, 119) << kWhite;
}

void tst_FlatStyle::flatElements()
{
    QFETCH(QString, widget);
    QFETCH(QPoint, point);
    QFETCH(QColor, color);

    // Line edits and group boxes are rendered through subject at the end. The header, tab widget
    // and tab bar branches check their own image and return.
    std::unique_ptr<QWidget> subject;
    if (widget == "lineedit") {
        subject = std::make_unique<QLineEdit>();
        subject->resize(100, 24);
    } else if (widget == "groupbox") {
        subject = std::make_unique<QGroupBox>("Title");
        subject->resize(100, 100);
    } else if (widget == "header") {
        // The table is shown and its window exposed before the header is grabbed, as with the tab
        // widget below.
        auto table = std::make_unique<QTableWidget>(1, 1);
        table->setHorizontalHeaderLabels({QString()});
        table->resize(200, 100);
        table->show();
        QVERIFY(QTest::qWaitForWindowExposed(table.get()));
        const QImage image = table->horizontalHeader()->grab().toImage();
        COMPARE_PIXEL(image, point, color);
        return;
    } else if (widget == "tabwidget") {
        // The pane below the tabs is laid out only once the widget is shown.
        QTabWidget tabWidget;
        tabWidget.addTab(new QWidget, "Page");
        tabWidget.resize(200, 120);
        tabWidget.show();
        QVERIFY(QTest::qWaitForWindowExposed(&tabWidget));
        COMPARE_PIXEL(Render(tabWidget), point, color);
        return;
    } else if (widget == "tabs") {
        QTabBar tabs;
        tabs.addTab("First");
        tabs.addTab("Second");
        tabs.resize(tabs.sizeHint());
        const QImage image = Render(tabs);
        // Negative x: measured from the left edge of the second, unselected tab.
        const QPoint at = point.x() < 0 ? QPoint(tabs.tabRect(1).right() + point.x(), point.y()) : point;
        // With tabRect(1).right() as origin, x = -5 falls five pixels inside the second tab's
        // right edge and -20 twenty pixels inside.
        COMPARE_PIXEL(image, at, color);
        return;
    }
    COMPARE_PIXEL(Render(*subject), point, color);
}

void tst_FlatStyle::polishCentresGroupTitlesAndLeavesButtonsUnerased()
{
    QGroupBox groupBox("Title");
    groupBox.setAlignment(Qt::AlignLeft);
    QPushButton button("OK");
    button.setAutoFillBackground(true);
    groupBox.ensurePolished();
    button.ensurePolished();
    // Polishing replaces a left alignment with horizontal centring and turns autoFillBackground
    // off on push buttons.
    QCOMPARE(groupBox.alignment(), Qt::AlignHCenter);
    QVERIFY(!button.autoFillBackground());
}

void tst_FlatStyle::pushButtonContentsAreTheWholeButton()
{
    QPushButton button("OK");
    button.resize(100, 30);
    QStyleOptionButton option;
    option.initFrom(&button);
    const QRect contents = gFlatStyle->subElementRect(QStyle::SE_PushButtonContents, &option, &button);
    // The contents rectangle is not inset: it spans 0..99 by 0..29 of the 100 x 30 button.
    QCOMPARE(contents, QRect(QPoint(0, 0), QPoint(99, 29)));
}

void tst_FlatStyle::buttonIconSitsAtTheLeftOrInTheMiddle_data()
{
    QTest::addColumn<QString>("text");
    QTest::addColumn<QRect>("icon");

    // A 16 x 16 icon on a 100 x 30 button, measured from the whole button: 2 pixels in from
    // its left edge beside a text, in the middle without one; halfway down either way.
    QTest::newRow("with a text: at the left") << "OK" << QRect(2, 7, 16, 16);
    // Worked numbers: 7 = (30 - 16) / 2 and 42 = (100 - 16) / 2.
    QTest::newRow("alone: in the middle") << "" << QRect(42, 7, 16, 16);
}

void tst_FlatStyle::buttonIconSitsAtTheLeftOrInTheMiddle()
{
    QFETCH(QString, text);
    QFETCH(QRect, icon);

    QPixmap red(16, 16);
    red.fill(Qt::red);
    QPushButton button(QIcon(red), text);
    button.setIconSize(QSize(16, 16));
    button.resize(100, 30);
    const QImage image = Render(button);

    // Collects every pixel within 2 per channel of pure red. The result must equal the 16 x 16
    // icon exactly, so no red may reach beyond it.
    QRect inRed;
    for (int y = 0; y < image.height(); ++y) {
        for (int x = 0; x < image.width(); ++x) {
            if (Near(image.pixel(x, y), Qt::red))
                inRed |= QRect(x, y, 1, 1);
        }
    }
    QCOMPARE(inRed, icon);
}

void tst_FlatStyle::framelessLineEditTextStandsOutFromItsFill()
{
    // An item view's in-place editor: no frame, and the dark foreground the preset tree has.
    QLineEdit edit("HHHH");
    edit.setFrame(false);
    QPalette palette = edit.palette();
    palette.setColor(QPalette::WindowText, kDark);
    edit.setPalette(palette);
    edit.resize(100, 20);
    const QImage image = Render(edit);

    // A corner and a point right of the four letters must both show the Base fill, so no frame is
    // painted.
    const QColor base = palette.color(QPalette::Base);
    COMPARE_PIXEL(image, QPoint(0, 0), base);
    COMPARE_PIXEL(image, QPoint(95, 10), base);
    // The pixel most unlike the fill is taken as text ink. It must be within 24 per channel of the
    // palette's Text colour.
    const QRgb text = FarthestFrom(image, image.rect(), base);
    QVERIFY2(Near(text, palette.color(QPalette::Text), 24), qPrintable(Describe(text, palette.color(QPalette::Text))));
}

void tst_FlatStyle::groupBoxTitleStandsOutFromWhatLiesBehind()
{
    QWidget window; // filled with the dark window colour, as every panel is
    auto* groupBox = new QGroupBox("HHHH", &window);
    groupBox->setGeometry(10, 10, 120, 80);
    const QImage image = Render(window);

    // The option is filled the way a group box fills it when painting, so the style returns the
    // label rectangle it uses. That rectangle is in group box coordinates and is shifted by the
    // box's position into the window image.
    QStyleOptionGroupBox option;
    option.initFrom(groupBox);
    option.text = groupBox->title();
    option.subControls = QStyle::SC_GroupBoxFrame | QStyle::SC_GroupBoxLabel;
    option.textAlignment = groupBox->alignment();
    const QRect title = gFlatStyle->subControlRect(QStyle::CC_GroupBox, &option, QStyle::SC_GroupBoxLabel, groupBox)
                            .translated(groupBox->pos());
    QVERIFY(!title.isEmpty());

    // The title's top-left corner shows the dark window behind it. The pixel there most unlike
    // that dark must come within 24 of kWhite.
    COMPARE_PIXEL(image, QPoint(title.left(), title.top()), kDark);
    const QRgb text = FarthestFrom(image, title, kDark);
    QVERIFY2(Near(text, kWhite, 24), qPrintable(Describe(text, kWhite)));
}

QTEST_MAIN(tst_FlatStyle)
#include "tst_flatstyle.moc"
