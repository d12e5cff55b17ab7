/*
 * Drives the whole main window through mouse, keyboard and menus, then checks what the preset
 * tree, curve editor, graph, status line, emulated box and library file show afterwards. For each
 * test, init builds a fresh temporary folder holding copied pictures and the library that
 * SmallLibrary writes, makes that folder the current directory and resets the emulated box. Each
 * test calls StartWindow itself, so it can rewrite or remove the library before the window reads
 * it. cleanup destroys the window first, then restores the directory and deletes the folder.
 * Message boxes are answered through MessageBoxAnswerer, and the tests compare the captions,
 * texts, default buttons and formats it records.
 */
#include "dataset.h"
#include "emulatedbox.h"
#include "eqband.h"
#include "fileflag.h"
#include "frequencyresponsegraph.h"
#include "hardwareimage.h"
#include "knob.h"
#include "listview.h"
#include "listviewitem.h"
#include "meridanewindow.h"
#include "messageboxanswerer.h"
#include "presetfile.h"
#include "settingsmanagerview.h"
#include "settingview.h"
#include "tbuffer.h"
#include "wbelgroupsetting.h"
#include "wbelsetting.h"

#include <QLabel>
#include <QLineEdit>
#include <QMenu>
#include <QPushButton>
#include <QStatusBar>
#include <QtTest>

#include <sys/resource.h>

#include <csignal>
#include <memory>
#include <optional>
#include <vector>

// The main window in this process, on the emulated box, in a temporary working directory that
// holds a copy of the pictures and a small library of two presets, "Alpha" then "Bravo". The
// tree shows the last preset of the file on top.
namespace {

// Returns an empty array when the file can't be opened, so a missing file compares equal to an
// empty one.
QByteArray ReadAll(const QString& path)
{
    QFile f(path);
    return f.open(QIODevice::ReadOnly) ? f.readAll() : QByteArray();
}

// A failed check here marks the running test failed and returns from this helper only; the caller
// carries on.
void WriteAll(const QString& path, const QByteArray& bytes)
{
    QFile f(path);
    QVERIFY(f.open(QIODevice::WriteOnly | QIODevice::Truncate));
    QCOMPARE(f.write(bytes), bytes.size());
}

// Builds both presets in memory at a 32000 sampling rate and names each direct child curve
// "<preset> curve <number>", e.g. "Bravo curve 3". It then serialises them with PresetFile::Write
// in that order and frees them.
QByteArray SmallLibrary()
{
    QList<KXObject*> presets;
    for (const char* name : {"Alpha", "Bravo"}) {
        // No parent, so the list owns each preset until qDeleteAll below.
        auto* preset = new KXWBELGroupSetting(nullptr, name, 0);
        preset->SetSamplingRate(32000);
        // Only curves directly under the preset are renamed.
        const auto curves = preset->findChildren<KXWBELSetting*>(QString(), Qt::FindDirectChildrenOnly);
        for (KXWBELSetting* curve : curves)
            curve->SetName(QString("%1 curve %2").arg(name).arg(curve->number));
        presets.append(preset);
    }
    const QByteArray text = PresetFile::Write(presets);
    qDeleteAll(presets);
    return text;
}

// Column 0 of each top-level row, in display order; for the small library this is {"Bravo",
// "Alpha"}.
QStringList TopRowTexts(const QTreeWidget* tree)
{
    QStringList texts;
    for (int i = 0; i < tree->topLevelItemCount(); ++i)
        texts.append(tree->topLevelItem(i)->text(0));
    return texts;
}

// Copies the y values of the plot named "Frequency Response"; an empty vector means there is no
// such plot, which the tests read as no curve attached.
std::vector<float> PlottedValues(KXFrequencyResponseGraphWidget* graph)
{
    KXDataSet* plot = graph->GetPlot("Frequency Response");
    if (!plot)
        return {};
    // Copies mY->length floats starting at mY->data.
    return std::vector<float>(plot->mY->data, plot->mY->data + plot->mY->length);
}

} // namespace

class TestMeridaneWindow : public QObject {
    Q_OBJECT

private slots:
    void initTestCase();
    void init();
    void cleanup();

    void startUpShowsTheTopPresetsFirstCurve();
    void gainKnobChangesTheSectionAndThePlot();
    void uploadSendsTheSelectedPreset();
    void uploadButtonFollowsTheBox();
    void presetMenu_data();
    void presetMenu();
    void deletingTheLastPreset();
    void curveMenuRenames();
    void closing_data();
    void closing();
    void dismissingTheSaveQuestion_data();
    void dismissingTheSaveQuestion();
    void closingKeepsTheNameBeingTyped();
    void emptyLibrarySelectsNothing();
    void unreadLibraryIsReported_data();
    void unreadLibraryIsReported();
    void unreadLibraryNoticeNamesTheCopyToCome_data();
    void unreadLibraryNoticeNamesTheCopyToCome();
    void closingWarningNamesTheKeptCopy();

private:
    void StartWindow();
    // The preset tree inside the preset panel; usable only after StartWindow.
    KXListView* Tree() const { return window->mPresetView->mListView; }
    // Every row of the tree is treated as a KXListViewItem; the static_cast does no check.
    KXListViewItem* Row(QTreeWidgetItem* item) const { return static_cast<KXListViewItem*>(item); }
    // Right-clicks the row as a person would and picks the menu item with this text (an empty
    // text dismisses the menu); returns the texts the menu offered.
    QStringList ChooseFromMenu(QTreeWidgetItem* row, const QString& itemText);
    // The tree's in-place editor, when one is open.
    QLineEdit* OpenEditor() const;

    // The current directory before any test, restored by each cleanup.
    QString originalDirectory;
    // Recreated by each init; resetting it deletes the folder and everything in it.
    std::unique_ptr<QTemporaryDir> directory;
    QString libraryPath;
    // Created only by StartWindow and reset first in cleanup.
    std::unique_ptr<MeridaneWindow> window;
};

void TestMeridaneWindow::initTestCase()
{
    // Every test inspects EmulatedBox, so the run stops here unless YBEL_USB_BACKEND is set to
    // emulator.
    QCOMPARE(qgetenv("YBEL_USB_BACKEND"), QByteArray("emulator"));
    // A window closed by a test must not stop the event loops of the next one.
    QApplication::setQuitOnLastWindowClosed(false);
    // Saved once, before any init changes the current directory.
    originalDirectory = QDir::currentPath();
}

void TestMeridaneWindow::init()
{
    directory = std::make_unique<QTemporaryDir>();
    QVERIFY(directory->isValid());
    // Only the *.png files of YBEL_RESOURCES_DIR are copied, into resources/ under the temporary
    // folder.
    const QDir pictures(YBEL_RESOURCES_DIR);
    QVERIFY(QDir(directory->path()).mkdir("resources"));
    for (const QString& name : pictures.entryList({"*.png"}, QDir::Files))
        QVERIFY(QFile::copy(pictures.filePath(name), directory->filePath("resources/" + name)));
    libraryPath = directory->filePath("MyPresets.xml");
    QFile library(libraryPath);
    QVERIFY(library.open(QIODevice::WriteOnly));
    library.write(SmallLibrary());
    library.close();
    // The window starts only after this, so the tests expect its library and pictures to be found
    // inside the temporary folder; warnings are later matched against the absolute form of
    // libraryPath.
    QVERIFY(QDir::setCurrent(directory->path()));
    // Each test starts with the box in its reset state, e.g. present again after
    // uploadButtonFollowsTheBox made it absent.
    EmulatedBox::Instance().Reset();
}

// Waits until the window is on screen, so that mouse clicks and hover events reach it.
void TestMeridaneWindow::StartWindow()
{
    window = std::make_unique<MeridaneWindow>();
    window->show();
    QVERIFY(QTest::qWaitForWindowExposed(window.get()));
}

void TestMeridaneWindow::cleanup()
{
    // The window goes first, while its working directory still exists.
    window.reset();
    QDir::setCurrent(originalDirectory);
    directory.reset();
}

QStringList TestMeridaneWindow::ChooseFromMenu(QTreeWidgetItem* row, const QString& itemText)
{
    QStringList offered;
    // The menu runs its own event loop inside the right click, so the choice is queued beforehand
    // with a zero timer that fires once the popup is up; offered is filled during mouseClick.
    QTimer::singleShot(0, this, [&] {
        auto* menu = qobject_cast<QMenu*>(QApplication::activePopupWidget());
        // With no popup, nothing is chosen and the returned list stays empty.
        if (!menu)
            return;
        for (QAction* action : menu->actions()) {
            offered.append(action->text());
            if (action->text() == itemText)
                menu->setActiveAction(action);
        }
        // An empty text sends Escape, which closes the menu without an action; otherwise Return
        // triggers the action made active above.
        QTest::keyClick(menu, itemText.isEmpty() ? Qt::Key_Escape : Qt::Key_Return);
    });
    KXListView* tree = Tree();
    // Scrolled first so that the row's rectangle lies inside the viewport.
    tree->scrollToItem(row);
    // The row's centre, in viewport coordinates, is mapped into window coordinates because the
    // click is sent to the window handle, as a real click would arrive.
    const QPoint at = tree->viewport()->mapTo(window.get(), tree->visualItemRect(row).center());
    QTest::mouseClick(window->windowHandle(), Qt::RightButton, {}, at);
    return offered;
}

QLineEdit* TestMeridaneWindow::OpenEditor() const
{
    // Looks only at the viewport's direct QLineEdit children and returns the first visible one, or
    // nullptr when none is visible.
    for (auto* editor : Tree()->viewport()->findChildren<QLineEdit*>(QString(), Qt::FindDirectChildrenOnly))
        if (editor->isVisible())
            return editor;
    return nullptr;
}

void TestMeridaneWindow::startUpShowsTheTopPresetsFirstCurve()
{
    StartWindow();
    KXListView* tree = Tree();
    QCOMPARE(TopRowTexts(tree), QStringList({"Bravo", "Alpha"}));
    QVERIFY(tree->topLevelItem(0)->isExpanded());
    // The first curve of the top preset is current, and the label joins the preset and curve names
    // with " - ".
    QCOMPARE(tree->currentItem(), tree->topLevelItem(0)->child(0));
    QCOMPARE(window->mSettingView->mNameLabel->text(), "Bravo - Bravo curve 1");
    QVERIFY(!PlottedValues(window->mSettingView->mGraph).empty());

    // The pictures are in place; the button shows its picture instead of its text.
    QVERIFY(!window->windowIcon().isNull());
    QVERIFY(window->mLogo->pixmap().size() == QSize(200, 60));
    QVERIFY(!window->mUploadButton->icon().isNull());
    QCOMPARE(window->mUploadButton->text(), QString());
    QCOMPARE(window->mUploadButton->accessibleName(), "Up");

    // The status line shows a widget's help text while the pointer is over it.
    auto* helpLine = window->statusBar()->findChild<QLabel*>();
    QVERIFY(helpLine);
    // The status bar keeps a height of exactly 20 pixels.
    QCOMPARE(window->statusBar()->height(), 20);
    QTest::mouseMove(window->mUploadButton);
    // QTRY is used because the help text follows a hover event delivered through the event loop.
    QTRY_COMPARE(helpLine->text(),
                 "<nobr>Upload Button:  <i>Uploads the currently selected preset to your hardware.</i></nobr>");
    // The help goes to the status line only; the button carries no tooltip.
    QCOMPARE(window->mUploadButton->toolTip(), QString());
    QTest::mouseMove(window->mPresetView->mNewButton);
    QTRY_COMPARE(helpLine->text(), "<nobr>Add Preset Button:  <i>Creates a new default preset.</i></nobr>");
}

void TestMeridaneWindow::gainKnobChangesTheSectionAndThePlot()
{
    StartWindow();
    auto* curve = qobject_cast<KXWBELSetting*>(Row(Tree()->currentItem())->GetObject());
    QVERIFY(curve);
    KXFrequencyResponseGraphWidget* graph = window->mSettingView->mGraph;
    const std::vector<float> before = PlottedValues(graph);
    const QImage pictureBefore = graph->grab().toImage();
    // Band 1 starts flat, at a gain of 0.
    QCOMPARE(curve->GetBand(1)->GetGain(), 0.0f);

    KXKnob* knob = window->mSettingView->mGainKnobs[1];
    // Page Down raises band 1's gain above 0.5 and the plotted values change at once; only the
    // repaint is awaited.
    QTest::keyClick(knob, Qt::Key_PageDown);

    QVERIFY(curve->GetBand(1)->GetGain() > 0.5f);
    const std::vector<float> after = PlottedValues(graph);
    // Same number of points but different values.
    QCOMPARE(after.size(), before.size());
    QVERIFY(after != before);
    QTRY_VERIFY(graph->grab().toImage() != pictureBefore);
}

void TestMeridaneWindow::uploadSendsTheSelectedPreset()
{
    StartWindow();
    auto* preset = qobject_cast<KXWBELGroupSetting*>(Row(Tree()->topLevelItem(0))->GetObject());
    QVERIFY(preset);
    QVERIFY(window->mUploadButton->isEnabled());
    // No answers are given; the zero count at the end proves Upload raised no box.
    MessageBoxAnswerer boxes;
    QTest::mouseClick(window->mUploadButton, Qt::LeftButton);

    EmulatedBox& box = EmulatedBox::Instance();
    // Expected bytes are the first PresetImageSize bytes packed from the top preset, Bravo; only
    // that many leading bytes of what the box holds are compared.
    const QByteArray image(preset->PackPresetForYBEL(), HardwareImage::PresetImageSize);
    QCOMPARE(box.HeldImage().left(HardwareImage::PresetImageSize), image);
    const QList<EmulatedBoxRequest> requests = box.Requests();
    QVERIFY(!requests.isEmpty());
    // The upload's last request must be a control request whose first data byte is 6, and the box
    // must then report curve 1 as selected.
    QCOMPARE(requests.last().kind, EmulatedBoxRequest::Kind::Control);
    QCOMPARE(int(quint8(requests.last().data.at(0))), 6);
    QCOMPARE(box.SelectedCurve(), 1);
    QCOMPARE(boxes.Count(), 0);
}

void TestMeridaneWindow::uploadButtonFollowsTheBox()
{
    StartWindow();
    QPushButton* button = window->mUploadButton;
    QVERIFY(button->isEnabled());
    EmulatedBox::Instance().SetPresent(false);
    // The button must follow the box's presence within 2500 ms, in both directions.
    QTRY_VERIFY_WITH_TIMEOUT(!button->isEnabled(), 2500);
    EmulatedBox::Instance().SetPresent(true);
    QTRY_VERIFY_WITH_TIMEOUT(button->isEnabled(), 2500);
}

void TestMeridaneWindow::presetMenu_data()
{
    // Each row picks a menu item (empty to dismiss the menu), the answer for a confirmation box,
    // and the top rows expected afterwards; e.g. deleting Bravo with Yes leaves {"Alpha"}.
    QTest::addColumn<QString>("item");
    QTest::addColumn<QMessageBox::StandardButton>("answer");
    QTest::addColumn<QStringList>("topRowsAfter");

    const QStringList unchanged{"Bravo", "Alpha"};
    // NoButton marks rows whose item raises no box.
    QTest::newRow("dismissed") << QString() << QMessageBox::NoButton << unchanged;
    QTest::newRow("rename") << "Rename Preset" << QMessageBox::NoButton << unchanged;
    QTest::newRow("delete, No") << "Delete Preset" << QMessageBox::No << unchanged;
    QTest::newRow("delete, Yes") << "Delete Preset" << QMessageBox::Yes << QStringList{"Alpha"};
    QTest::newRow("duplicate") << "Duplicate Preset" << QMessageBox::NoButton
                               << QStringList{"Bravo", "Bravo", "Alpha"};
}

void TestMeridaneWindow::presetMenu()
{
    QFETCH(QString, item);
    QFETCH(QMessageBox::StandardButton, answer);
    QFETCH(QStringList, topRowsAfter);
    StartWindow();
    KXListView* tree = Tree();
    QTreeWidgetItem* bravo = tree->topLevelItem(0);
    // Kept so the rename can be checked on the object itself once the row's edit is committed.
    auto* bravoPreset = Row(bravo)->GetObject();

    MessageBoxAnswerer boxes({answer});
    const QStringList offered = ChooseFromMenu(bravo, item);
    // Checked in every row, the dismissed one included, since the list is gathered before the key
    // is sent.
    QCOMPARE(offered, QStringList({"Rename Preset", "Delete Preset", "Duplicate Preset"}));

    QCOMPARE(TopRowTexts(tree), topRowsAfter);
    if (item == "Delete Preset") {
        QCOMPARE(boxes.Captions(), QStringList{"Delete Bravo?"});
        QCOMPARE(boxes.Text(), "Would you like to permanently remove 'Bravo' from your presets?");
        // No is the default, so Return alone keeps the preset.
        QCOMPARE(boxes.DefaultButtons(), QList<QMessageBox::StandardButton>{QMessageBox::No});
        QCOMPARE(boxes.TextFormats(), QList<Qt::TextFormat>{Qt::PlainText});
    } else {
        QCOMPARE(boxes.Count(), 0);
    }
    if (item == "Rename Preset") {
        QLineEdit* editor = OpenEditor();
        QVERIFY(editor);
        QCOMPARE(editor->text(), "Bravo");
        // selectAll followed by typing replaces the old name; Return commits it, and processEvents
        // lets the commit reach the preset.
        editor->selectAll();
        QTest::keyClicks(editor, "Bass Night");
        QTest::keyClick(editor, Qt::Key_Return);
        QCoreApplication::processEvents();
        QCOMPARE(bravoPreset->GetName(), "Bass Night");
    }
    // Whatever the list became, a curve of its top preset is shown.
    QCOMPARE(tree->currentItem(), tree->topLevelItem(0)->child(0));
    QCOMPARE(window->mSettingView->mNameLabel->text(),
             tree->topLevelItem(0)->text(0) + " - " + tree->currentItem()->text(0));

    // An edit there and Upload reach that preset, not the one the menu acted on (a copy packs
    // like its source until the edit).
    QTest::keyClick(window->mSettingView->mOutputLevelKnob, Qt::Key_PageDown);
    auto* shown = qobject_cast<KXWBELGroupSetting*>(Row(tree->topLevelItem(0))->GetObject());
    QVERIFY(shown);
    const QByteArray expected(shown->PackPresetForYBEL(), HardwareImage::PresetImageSize);
    QTest::mouseClick(window->mUploadButton, Qt::LeftButton);
    QCOMPARE(EmulatedBox::Instance().HeldImage().left(HardwareImage::PresetImageSize), expected);
    // Starts at 1 to skip the top row; every other preset must pack differently, so the match
    // above proves Upload sent the shown one.
    for (int i = 1; i < tree->topLevelItemCount(); ++i) {
        auto* other = qobject_cast<KXWBELGroupSetting*>(Row(tree->topLevelItem(i))->GetObject());
        QVERIFY(QByteArray(other->PackPresetForYBEL(), HardwareImage::PresetImageSize) != expected);
    }
}

void TestMeridaneWindow::deletingTheLastPreset()
{
    StartWindow();
    KXListView* tree = Tree();
    // Deletes the top row twice, answering Yes, so the count falls from 2 to 1 and then to 0.
    for (int presets = 2; presets > 0; --presets) {
        // A fresh answerer for each round answers that round's single box.
        MessageBoxAnswerer boxes({QMessageBox::Yes});
        ChooseFromMenu(tree->topLevelItem(0), "Delete Preset");
        QCOMPARE(tree->topLevelItemCount(), presets - 1);
    }
    QCOMPARE(tree->currentItem(), nullptr);
    QCOMPARE(window->mSettingView->mNameLabel->text(), "None");

    // With no curve attached a knob turns and nothing follows it.
    KXFrequencyResponseGraphWidget* graph = window->mSettingView->mGraph;
    const QImage pictureBefore = graph->grab().toImage();
    QTest::keyClick(window->mSettingView->mGainKnobs[1], Qt::Key_PageDown);
    // Still no plot, and the graph's picture is unchanged pixel for pixel.
    QVERIFY(PlottedValues(graph).empty());
    QCOMPARE(graph->grab().toImage(), pictureBefore);

    // After everything is gone, a new preset is shown again: its first curve, named Default,
    // becomes current and is plotted.
    QTest::mouseClick(window->mPresetView->mNewButton, Qt::LeftButton);
    QCOMPARE(TopRowTexts(tree), QStringList{"New Preset"});
    QCOMPARE(tree->currentItem(), tree->topLevelItem(0)->child(0));
    QCOMPARE(window->mSettingView->mNameLabel->text(), "New Preset - Default");
    QVERIFY(!PlottedValues(graph).empty());
}

void TestMeridaneWindow::curveMenuRenames()
{
    StartWindow();
    KXListView* tree = Tree();
    // child(2) is Bravo's third curve, named "Bravo curve 3" by SmallLibrary.
    QTreeWidgetItem* third = tree->topLevelItem(0)->child(2);
    const QStringList offered = ChooseFromMenu(third, "Rename Curve");
    // A curve row's menu offers only renaming.
    QCOMPARE(offered, QStringList{"Rename Curve"});
    // The right click made the row the current curve before the menu opened.
    QCOMPARE(tree->currentItem(), third);
    QLineEdit* editor = OpenEditor();
    QVERIFY(editor);
    QCOMPARE(editor->text(), "Bravo curve 3");
    editor->selectAll();
    QTest::keyClicks(editor, "Sub");
    QTest::keyClick(editor, Qt::Key_Return);
    QCoreApplication::processEvents();
    QCOMPARE(Row(third)->GetObject()->GetName(), "Sub");
    // The label follows the rename because this curve is current.
    QCOMPARE(window->mSettingView->mNameLabel->text(), "Bravo - Sub");
}

void TestMeridaneWindow::closing_data()
{
    QTest::addColumn<QMessageBox::StandardButton>("answer");
    QTest::addColumn<bool>("diskFull");
    // Rows: discard the changes, save them, and save them under a 512-byte file-size limit.
    QTest::newRow("No") << QMessageBox::No << false;
    QTest::newRow("Yes") << QMessageBox::Yes << false;
    QTest::newRow("Yes, disk full") << QMessageBox::Yes << true;
}

// The library changes (a new preset) and the window is closed.
void TestMeridaneWindow::closing()
{
    QFETCH(QMessageBox::StandardButton, answer);
    QFETCH(bool, diskFull);
    // Read before the window starts, so later comparisons can prove the file was left untouched.
    const QByteArray original = ReadAll(libraryPath);
    StartWindow();
    QTest::mouseClick(window->mPresetView->mNewButton, Qt::LeftButton);
    // A third top row confirms the new preset, which is the change that makes closing ask to save.
    QCOMPARE(Tree()->topLevelItemCount(), 3);

    MessageBoxAnswerer boxes({answer});
    // Filled only in the disk-full row and restored right after close.
    rlimit previous{};
    if (diskFull) {
        // No file of this process may grow beyond 512 bytes, as on a full disk.
        getrlimit(RLIMIT_FSIZE, &previous);
        rlimit limited = previous;
        limited.rlim_cur = 512;
        // Writing past the limit raises SIGXFSZ, which ends the process by default; with the
        // signal ignored, the write fails with an error instead.
        std::signal(SIGXFSZ, SIG_IGN);
        setrlimit(RLIMIT_FSIZE, &limited);
    }
    // close() runs the save question and the save inside itself, and returns false when the window
    // stays open.
    const bool closed = window->close();
    if (diskFull) {
        setrlimit(RLIMIT_FSIZE, &previous);
        std::signal(SIGXFSZ, SIG_DFL);
    }

    if (diskFull) {
        QVERIFY(!closed);
        QVERIFY(window->isVisible());
        QCOMPARE(boxes.Captions(), QStringList({"Save Y-BEL Presets?", "Y-BEL Presets Not Saved"}));
        const QString warning = boxes.Texts().value(1);
        QVERIFY2(warning.contains(QFileInfo(libraryPath).absoluteFilePath()), qPrintable(warning));
        QVERIFY2(warning.contains("too large"), qPrintable(warning));
        QVERIFY2(warning.endsWith("\n\nRemove presets or raise the file-size limit, then close again; "
                                  "or answer No to close without saving."),
                 qPrintable(warning));
        QCOMPARE(boxes.TextFormats().value(1), Qt::PlainText);
        // The failed save left the library exactly as it was.
        QCOMPARE(ReadAll(libraryPath), original);

        // With room again, closing once more saves.
        MessageBoxAnswerer again({QMessageBox::Yes});
        // The limit is lifted again, so this close saves; a single box means only the question was
        // asked.
        QVERIFY(window->close());
        QCOMPARE(again.Count(), 1);
    } else {
        QVERIFY(closed);
        QVERIFY(!window->isVisible());
        QCOMPARE(boxes.Captions(), QStringList{"Save Y-BEL Presets?"});
        QCOMPARE(boxes.Text(), "Would you like to save your changes?");
        QCOMPARE(boxes.DefaultButtons(), QList<QMessageBox::StandardButton>{QMessageBox::Yes});
    }
    const QByteArray now = ReadAll(libraryPath);
    // With No the file is byte-for-byte the original; with Yes it holds both the new preset and an
    // old one.
    if (answer != QMessageBox::Yes) {
        QCOMPARE(now, original);
    } else {
        QVERIFY(now.contains("name=\"New Preset\""));
        QVERIFY(now.contains("name=\"Bravo\""));
    }
}

void TestMeridaneWindow::dismissingTheSaveQuestion_data()
{
    QTest::addColumn<bool>("closeTheBox");
    QTest::newRow("Escape") << false;
    QTest::newRow("box closed") << true;
}

// A dismissed question decides nothing: the window stays open with the edits, the file is
// untouched, and the next close asks again.
void TestMeridaneWindow::dismissingTheSaveQuestion()
{
    QFETCH(bool, closeTheBox);
    const QByteArray original = ReadAll(libraryPath);
    StartWindow();
    QTest::mouseClick(window->mPresetView->mNewButton, Qt::LeftButton);

    // Escape, or, long before that, the box closed as its title bar's button would.
    MessageBoxAnswerer boxes({QMessageBox::NoButton}, closeTheBox ? 60000 : 0);
    // While close() runs the modal question, the timer fires every 5 ms and closes whatever modal
    // widget is active.
    QTimer closer;
    int boxesClosed = 0;
    connect(&closer, &QTimer::timeout, [&boxesClosed] {
        if (QWidget* box = QApplication::activeModalWidget()) {
            box->close();
            ++boxesClosed;
        }
    });
    if (closeTheBox)
        closer.start(5);
    QVERIFY(!window->close());
    closer.stop();
    // The timer closes exactly one box in the "box closed" row and none in the Escape row.
    QCOMPARE(boxesClosed, closeTheBox ? 1 : 0);

    QVERIFY(window->isVisible());
    QCOMPARE(boxes.Captions(), QStringList{"Save Y-BEL Presets?"});
    // The new preset is still in the tree, and the file still holds its original bytes.
    QCOMPARE(Tree()->topLevelItemCount(), 3);
    QCOMPARE(ReadAll(libraryPath), original);

    // The second close asks the same question again, and answering Yes writes the new preset.
    MessageBoxAnswerer again({QMessageBox::Yes});
    QVERIFY(window->close());
    QCOMPARE(again.Captions(), QStringList{"Save Y-BEL Presets?"});
    QVERIFY(ReadAll(libraryPath).contains("name=\"New Preset\""));
}

// The name being typed when the window closes is the one saved.
void TestMeridaneWindow::closingKeepsTheNameBeingTyped()
{
    StartWindow();
    // Opens the in-place editor on Bravo, the top preset.
    ChooseFromMenu(Tree()->topLevelItem(0), "Rename Preset");
    QLineEdit* editor = OpenEditor();
    QVERIFY(editor);
    editor->selectAll();
    // Typed but not committed with Return.
    QTest::keyClicks(editor, "Late Show");
    // The person typing has the editor in focus; the save box takes it away.
    window->activateWindow();
    editor->setFocus();
    // QTRY is used because activation and focus arrive through the window system.
    QTRY_COMPARE(QApplication::focusWidget(), editor);

    MessageBoxAnswerer boxes({QMessageBox::Yes});
    QVERIFY(window->close());
    QCOMPARE(boxes.Captions(), QStringList{"Save Y-BEL Presets?"});
    const QByteArray saved = ReadAll(libraryPath);
    // The saved preset carries the typed name, and "Bravo" no longer appears anywhere in the file.
    QVERIFY2(saved.contains("<preset name=\"Late Show\">"), saved.left(200).constData());
    QVERIFY(!saved.contains("name=\"Bravo\""));
}

void TestMeridaneWindow::emptyLibrarySelectsNothing()
{
    QFile library(libraryPath);
    QVERIFY(library.open(QIODevice::WriteOnly | QIODevice::Truncate));
    // A library with the root element and no presets in it.
    library.write("<!DOCTYPE YBEL-Settings>\n<YBEL-Settings version=\"1.0\"/>\n");
    library.close();
    StartWindow();
    QCOMPARE(Tree()->topLevelItemCount(), 0);
    QCOMPARE(Tree()->currentItem(), nullptr);
    QCOMPARE(window->mSettingView->mNameLabel->text(), "None");
    QVERIFY(PlottedValues(window->mSettingView->mGraph).empty());
}

void TestMeridaneWindow::unreadLibraryIsReported_data()
{
    // library chooses how the file is prepared, reason is the expected clause (empty when no
    // notice is expected), and keptAside says whether the notice promises a .bak copy.
    QTest::addColumn<QString>("library");
    QTest::addColumn<QString>("reason");
    QTest::addColumn<bool>("keptAside");

    QTest::newRow("readable") << "small library" << QString() << false;
    QTest::newRow("missing") << "none" << QString() << false;
    QTest::newRow("damaged") << "no end tag" << "it is damaged and breaks off at line 95, column 1" << true;
    QTest::newRow("too large") << "too large" << "it is larger than a preset library can be" << true;
    // A folder under the library's name is reported, but no copy of it is promised.
    QTest::newRow("a folder") << "folder" << "it is not a regular file" << false;
}

// Once, at start-up, and only for a library that is there but was not read.
void TestMeridaneWindow::unreadLibraryIsReported()
{
    QFETCH(QString, library);
    QFETCH(QString, reason);
    QFETCH(bool, keptAside);
    if (library != "small library") {
        // Every case except the readable one starts from no file at all.
        QVERIFY(QFile::remove(libraryPath));
        QFile file(libraryPath);
        if (library == "no end tag") {
            QVERIFY(file.open(QIODevice::WriteOnly));
            // The small library without its closing-tag line.
            file.write(SmallLibrary().chopped(int(qstrlen("</YBEL-Settings>\n"))));
        } else if (library == "too large") {
            QVERIFY(file.open(QIODevice::WriteOnly));
            // resize makes the file exactly one byte longer than PresetFile::MaxFileSize.
            QVERIFY(file.resize(PresetFile::MaxFileSize + 1));
        } else if (library == "folder") {
            QVERIFY(QDir().mkdir(libraryPath));
        }
    }
    StartWindow();
    MessageBoxAnswerer boxes;
    // Called directly, after the answerer exists, so the notice is captured.
    window->ReportUnreadLibrary();
    if (reason.isEmpty()) {
        QCOMPARE(boxes.Count(), 0);
        return;
    }
    QCOMPARE(boxes.Captions(), QStringList{"Y-BEL Presets Not Read"});
    QCOMPARE(boxes.TextFormats(), QList<Qt::TextFormat>{Qt::PlainText});
    const QString path = QFileInfo(libraryPath).absoluteFilePath();
    QString expected = QString("The presets in \"%1\" could not be read: %2.\n\nThe editor starts with a new preset.")
                           .arg(path, reason);
    if (keptAside)
        expected += QString(" When the presets are next saved, the file is kept as \"%1.bak\".").arg(path);
    QCOMPARE(boxes.Text(), expected);
    // Whatever could not be read, the tree then holds a single New Preset.
    QCOMPARE(TopRowTexts(Tree()), QStringList{"New Preset"});
}

void TestMeridaneWindow::unreadLibraryNoticeNamesTheCopyToCome_data()
{
    QTest::addColumn<int>("olderCopies");
    QTest::addColumn<bool>("folderTakesNewFiles");
    // How the notice ends, with the library's path as "<library>".
    QTest::addColumn<QString>("ending");

    const QString starts = "The editor starts with a new preset.";
    QTest::newRow("no older copy")
        << 0 << true << starts + " When the presets are next saved, the file is kept as \"<library>.bak\".";
    // Two older copies occupy .bak and .bak.1, so the first free name is .bak.2.
    QTest::newRow("two older copies")
        << 2 << true << starts + " When the presets are next saved, the file is kept as \"<library>.bak.2\".";
    // The folder can't take a copy, so the notice stops without promising one.
    QTest::newRow("folder that takes no new file") << 0 << false << starts;
}

// The copy promised is the one the next save makes: under the first name free, and only where
// the folder takes new files.
void TestMeridaneWindow::unreadLibraryNoticeNamesTheCopyToCome()
{
    QFETCH(int, olderCopies);
    QFETCH(bool, folderTakesNewFiles);
    QFETCH(QString, ending);
    // A two-byte file that the window does not read as a library.
    WriteAll(libraryPath, QByteArray("\x00\xff", 2));
    for (int i = 0; i < olderCopies; ++i)
        WriteAll(libraryPath + (i == 0 ? ".bak" : ".bak." + QString::number(i)), "an older copy");
    // Not even root may add a file to an immutable folder.
    std::optional<FileFlag> immutable;
    if (!folderTakesNewFiles) {
        immutable.emplace(directory->path(), FS_IMMUTABLE_FL);
        // When the flag did not take, the row is skipped rather than failed.
        if (!immutable->IsSet())
            QSKIP("this file system or user cannot make a folder immutable");
    }
    StartWindow();
    MessageBoxAnswerer boxes;
    window->ReportUnreadLibrary();
    QCOMPARE(boxes.Captions(), QStringList{"Y-BEL Presets Not Read"});
    const QString path = QFileInfo(libraryPath).absoluteFilePath();
    // ending is rewritten in place with the absolute path, and must then close the notice after a
    // blank line.
    QVERIFY2(boxes.Text().endsWith("\n\n" + ending.replace("<library>", path)), qPrintable(boxes.Text()));
}

// A save that fails once it has kept the damaged library's copy (here: a folder where files may
// be added but none replaced) says where the copy is. Closing again saves and keeps no second
// copy.
void TestMeridaneWindow::closingWarningNamesTheKeptCopy()
{
    const QByteArray damaged("\x00\xff", 2);
    WriteAll(libraryPath, damaged);
    // .bak is already taken, so the copy of the damaged file goes to .bak.1.
    WriteAll(libraryPath + ".bak", "an older copy");
    StartWindow();
    const QString path = QFileInfo(libraryPath).absoluteFilePath();
    {
        const FileFlag appendOnly(directory->path(), FS_APPEND_FL);
        if (!appendOnly.IsSet())
            QSKIP("this file system or user cannot make a folder append-only");
        MessageBoxAnswerer boxes({QMessageBox::Yes});
        // Yes was answered but the save failed, so the window refuses to close.
        QVERIFY(!window->close());
        QCOMPARE(boxes.Captions(), QStringList({"Save Y-BEL Presets?", "Y-BEL Presets Not Saved"}));
        const QString warning = boxes.Texts().value(1);
        QVERIFY2(warning.startsWith(QString("Your presets were not saved to \"%1\": ").arg(path)), qPrintable(warning));
        QVERIFY2(warning.endsWith(QString(". A copy of the unreadable file is kept as \"%1.bak.1\".\n\n"
                                          "Check the file and its folder, then close again; "
                                          "or answer No to close without saving.")
                                      .arg(path)),
                 qPrintable(warning));
    }
    MessageBoxAnswerer again({QMessageBox::Yes});
    QVERIFY(window->close());
    QCOMPARE(again.Count(), 1);
    QVERIFY(ReadAll(libraryPath).contains("name=\"New Preset\""));
    // .bak is untouched, .bak.1 holds the damaged bytes, and the absence of .bak.2 shows the
    // second save made no further copy.
    QCOMPARE(ReadAll(libraryPath + ".bak"), QByteArray("an older copy"));
    QCOMPARE(ReadAll(libraryPath + ".bak.1"), damaged);
    QVERIFY(!QFile::exists(libraryPath + ".bak.2"));
}

QTEST_MAIN(TestMeridaneWindow)
#include "tst_meridanewindow.moc"
