#include "pixelcheck.h"

#include <QProcess>
#include <QTemporaryDir>
#include <QtTest>

#include <signal.h>

#include <optional>

// The real ybel-editor on an X display (the test runs under xvfb-run), on the emulated box,
// in a temporary working directory with the pictures and no library. Every wait is bounded,
// so a window that never appears fails the test instead of hanging the run.
namespace {

const QColor kSlate(89, 101, 125);
const QColor kPlotBackground(174, 184, 209);
const QColor kPlotFill(110, 143, 210);
constexpr int kPlotFillAlpha = 100;

// Runs a helper program to its end within the time given; its standard output, or nothing
// when it failed or took too long.
std::optional<QByteArray> RunTool(const QString& program, const QStringList& arguments, int timeoutMs)
{
    QProcess tool;
    tool.start(program, arguments);
    if (!tool.waitForFinished(timeoutMs)) {
        tool.kill();
        tool.waitForFinished(1000);
        return std::nullopt;
    }
    if (tool.exitStatus() != QProcess::NormalExit || tool.exitCode() != 0)
        return std::nullopt;
    return tool.readAllStandardOutput();
}

} // namespace

class TestEditorRun : public QObject {
    Q_OBJECT

private slots:
    void startsAndShowsItsWindow();
};

void TestEditorRun::startsAndShowsItsWindow()
{
    QVERIFY2(!qEnvironmentVariableIsEmpty("DISPLAY"), "run this under xvfb-run");
    QTemporaryDir directory;
    QVERIFY(directory.isValid());
    QVERIFY(QDir(directory.path()).mkdir("resources"));
    const QDir pictures(YBEL_RESOURCES_DIR);
    for (const QString& name : pictures.entryList({"*.png"}, QDir::Files))
        QVERIFY(QFile::copy(pictures.filePath(name), directory.filePath("resources/" + name)));

    QProcess editor;
    QProcessEnvironment environment = QProcessEnvironment::systemEnvironment();
    environment.insert("QT_QPA_PLATFORM", "xcb");
    environment.insert("YBEL_USB_BACKEND", "emulator");
    editor.setProcessEnvironment(environment);
    editor.setWorkingDirectory(directory.path());
    editor.setProcessChannelMode(QProcess::ForwardedChannels);
    editor.start(YBEL_EDITOR, {});
    QVERIFY(editor.waitForStarted(5000));

    // Two seconds of splash screen come first.
    const std::optional<QByteArray> found =
        RunTool("xdotool", {"search", "--sync", "--onlyvisible", "--name", "^ULVA  Y-BEL$"}, 60000);
    const QString windowId = QString::fromLatin1(found.value_or(QByteArray())).split('\n').value(0).trimmed();
    QVERIFY2(!windowId.isEmpty(), "the main window did not appear within a minute");

    QMap<QString, int> geometry;
    const std::optional<QByteArray> shell = RunTool("xdotool", {"getwindowgeometry", "--shell", windowId}, 10000);
    QVERIFY(shell);
    for (const QByteArray& line : shell->split('\n')) {
        const QList<QByteArray> pair = line.split('=');
        if (pair.size() == 2)
            geometry.insert(QString::fromLatin1(pair[0]), pair[1].toInt());
    }
    const QRect window(geometry.value("X"), geometry.value("Y"), geometry.value("WIDTH"), geometry.value("HEIGHT"));
    QVERIFY2(window.width() >= 811 && window.height() >= 705, qPrintable(QString("window %1 x %2")
                                                                              .arg(window.width())
                                                                              .arg(window.height())));

    // Right of the Upload button lies bare window background.
    const QPoint backgroundPoint = window.topLeft() + QPoint(window.width() - 40, 30);
    const QColor underFill = Blend(kPlotFill, kPlotBackground, kPlotFillAlpha);
    QImage screen;
    int fillPixels = 0;
    QElapsedTimer clock;
    clock.start();
    // The window may still be painting its first frame: look again until both colours show.
    do {
        QTest::qWait(300);
        QVERIFY(RunTool("import", {"-window", "root", YBEL_SCREENSHOT}, 20000));
        screen = QImage(YBEL_SCREENSHOT);
        QVERIFY(!screen.isNull());
        fillPixels = 0;
        for (int y = window.top(); y <= window.bottom(); y += 3)
            for (int x = window.left(); x <= window.right(); x += 3)
                if (Near(screen.pixel(x, y), underFill, 3))
                    ++fillPixels;
    } while ((fillPixels < 500 || !Near(screen.pixel(backgroundPoint), kSlate)) && clock.elapsed() < 20000);

    COMPARE_PIXEL(screen, backgroundPoint, kSlate);
    COMPARE_PIXEL(screen, window.topLeft() + QPoint(1, window.height() / 2), kSlate);
    QVERIFY2(fillPixels >= 500, qPrintable(QString("%1 sampled pixels in the plot's fill colour").arg(fillPixels)));

    QVERIFY(::kill(pid_t(editor.processId()), SIGTERM) == 0);
    if (!editor.waitForFinished(10000)) {
        editor.kill();
        editor.waitForFinished(5000);
    }
}

QTEST_GUILESS_MAIN(TestEditorRun)
#include "tst_editorrun.moc"
