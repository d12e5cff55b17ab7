/*
 * Checks that a mouse press on the graph widget saves its picture as a PNG file, copies the same
 * picture to the clipboard and, when the save worked, starts a copy drag of the saved file. Before
 * each test, init makes a fresh temporary directory the working directory, and cleanup undoes this
 * afterwards, so the relative file name and the TempFiles folder resolve inside it. MakeGraph
 * builds an unparented widget and Press sends one press with no release. StartedDrag then looks up
 * the drag among the widget's children after the press returns.
 */
#include "graphwidget.h"

#include "pixelcheck.h"

#include <QApplication>
#include <QClipboard>
#include <QDrag>
#include <QImageReader>
#include <QMimeData>
#include <QTemporaryDir>
#include <QtTest>

#include <memory>

// The drag is checked on the offscreen platform, where QDrag::exec returns at once: the drag
// object the press made is still there, waiting for its deferred deletion, when the press
// returns.
namespace {

const QString kFileName = "FrequencyResponse.png";

std::unique_ptr<KXGraphWidget> MakeGraph(QSize size, const QColor& background = Qt::white)
{
    auto graph = std::make_unique<KXGraphWidget>(nullptr, "graph", size.width(), size.height(), 0);
    graph->resize(size);
    graph->SetBackgroundColor(background);
    graph->SetXAxis(0, 100);
    graph->SetYAxis(0, 100);
    return graph;
}

// The point (10, 10) lies inside every graph size used here; no release follows, so each check
// sees what the press alone did.
void Press(KXGraphWidget* graph, Qt::MouseButton button = Qt::LeftButton)
{
    QTest::mousePress(graph, button, {}, QPoint(10, 10));
}

// findChildren searches recursively and the last match is taken; null when there is none lets
// tests check that no drag was made or that it is gone.
QDrag* StartedDrag(KXGraphWidget* graph)
{
    const QList<QDrag*> drags = graph->findChildren<QDrag*>();
    return drags.isEmpty() ? nullptr : drags.last();
}

} // namespace

class tst_GraphSnapshot : public QObject {
    Q_OBJECT

private slots:
    void init();
    void cleanup();
    void fileLocation_data();
    void fileLocation();
    void secondPressOverwrites();
    void dragOfTheFile_data();
    void dragOfTheFile();
    void failedSaveFillsTheClipboardOnly();

private:
    // Recreated by init for every test function and data row, and held by pointer so cleanup can
    // delete it after leaving it.
    std::unique_ptr<QTemporaryDir> mWorkDir;
    QString mPreviousDir;
};

void tst_GraphSnapshot::init()
{
    mWorkDir = std::make_unique<QTemporaryDir>();
    QVERIFY(mWorkDir->isValid());
    mPreviousDir = QDir::currentPath();
    // The tests build every expected path from the current directory, which from here on is the
    // empty temporary one.
    QVERIFY(QDir::setCurrent(mWorkDir->path()));
    // A picture left by an earlier test could otherwise satisfy the clipboard checks.
    QApplication::clipboard()->clear();
}

void tst_GraphSnapshot::cleanup()
{
    // Leave the directory before QTemporaryDir's destructor removes it, so the process never sits
    // in a deleted folder.
    QDir::setCurrent(mPreviousDir);
    mWorkDir.reset();
}

void tst_GraphSnapshot::fileLocation_data()
{
    QTest::addColumn<bool>("tempFolder");
    QTest::addColumn<QString>("expected");

    QTest::newRow("into TempFiles") << true << "TempFiles/" + kFileName;
    QTest::newRow("no TempFiles: into the working directory") << false << kFileName;
}

void tst_GraphSnapshot::fileLocation()
{
    QFETCH(bool, tempFolder);
    QFETCH(QString, expected);

    // Only when TempFiles exists is the snapshot expected inside it, and then no copy may land in
    // the working directory.
    if (tempFolder)
        QVERIFY(QDir().mkdir("TempFiles"));
    auto graph = MakeGraph(QSize(120, 60), Qt::yellow);
    Press(graph.get());

    const QString path = QDir::current().absoluteFilePath(expected);
    QImageReader reader(path);
    reader.setDecideFormatFromContent(true); // not from the name
    QCOMPARE(reader.format(), QByteArray("png"));
    const QImage saved(path);
    QCOMPARE(saved.size(), QSize(120, 60));
    COMPARE_PIXEL(saved, QPoint(60, 30), QColor(Qt::yellow));
    QCOMPARE(QDir::current().exists(kFileName), !tempFolder);
    // The clipboard holds the same picture.
    QCOMPARE(QApplication::clipboard()->image().convertToFormat(saved.format()), saved);
}

void tst_GraphSnapshot::secondPressOverwrites()
{
    auto graph = MakeGraph(QSize(120, 60), Qt::yellow);
    Press(graph.get());
    graph->SetBackgroundColor(Qt::cyan);
    graph->resize(90, 40); // the rebuild shows the new colour
    Press(graph.get());

    // The second press reused the same name: the file now has the second size, 90 x 40, and the
    // new colour at its centre (45, 20).
    const QImage saved(kFileName);
    QCOMPARE(saved.size(), QSize(90, 40));
    COMPARE_PIXEL(saved, QPoint(45, 20), QColor(Qt::cyan));
}

void tst_GraphSnapshot::dragOfTheFile_data()
{
    QTest::addColumn<QSize>("size");
    QTest::addColumn<Qt::MouseButton>("button");
    QTest::addColumn<QSize>("thumbnail");

    // Every row expects a 100 x 50 thumbnail: a sixth of each side of 600 x 300, and the five
    // extra pixels each way of 605 x 305 must not change it.
    QTest::newRow("600 x 300") << QSize(600, 300) << Qt::LeftButton << QSize(100, 50);
    QTest::newRow("605 x 305, remainders dropped") << QSize(605, 305) << Qt::LeftButton << QSize(100, 50);
    QTest::newRow("right button") << QSize(600, 300) << Qt::RightButton << QSize(100, 50);
    QTest::newRow("middle button") << QSize(600, 300) << Qt::MiddleButton << QSize(100, 50);
}

void tst_GraphSnapshot::dragOfTheFile()
{
    QFETCH(QSize, size);
    QFETCH(Qt::MouseButton, button);
    QFETCH(QSize, thumbnail);

    auto graph = MakeGraph(size, Qt::yellow);
    Press(graph.get(), button);

    QDrag* drag = StartedDrag(graph.get());
    QVERIFY(drag);
    QCOMPARE(drag->objectName(), QString("Graph"));
    QCOMPARE(drag->pixmap().size(), thumbnail);
    COMPARE_PIXEL(drag->pixmap().toImage(), QPoint(50, 25), QColor(Qt::yellow));
    QCOMPARE(drag->hotSpot(), QPoint(20, 20));
    QCOMPARE(drag->supportedActions(), Qt::DropActions(Qt::CopyAction));
    QVERIFY(drag->mimeData()->hasFormat("text/uri-list"));
    // One URL, the absolute path of the file in the working directory, since no TempFiles folder
    // exists in this test.
    QCOMPARE(drag->mimeData()->urls(), QList<QUrl>{QUrl::fromLocalFile(QDir::current().absoluteFilePath(kFileName))});
    QVERIFY(QFile::exists(kFileName));
    // The toolkit deletes the drag once it is over.
    QTRY_VERIFY(!StartedDrag(graph.get()));
}

void tst_GraphSnapshot::failedSaveFillsTheClipboardOnly()
{
    // A folder in the way of the file makes the save fail even for a user who may write
    // anywhere (a read-only folder does not stop root).
    QVERIFY(QDir().mkpath("TempFiles/" + kFileName));
    // mkpath also made TempFiles, so the snapshot is aimed at the path the folder already
    // occupies.
    auto graph = MakeGraph(QSize(120, 60), Qt::yellow);
    Press(graph.get());

    QVERIFY(!StartedDrag(graph.get()));
    QVERIFY(!QFile::exists(kFileName));
    const QImage copied = QApplication::clipboard()->image();
    QCOMPARE(copied.size(), QSize(120, 60));
    COMPARE_PIXEL(copied, QPoint(60, 30), QColor(Qt::yellow));
}

QTEST_MAIN(tst_GraphSnapshot)
#include "tst_graphsnapshot.moc"
