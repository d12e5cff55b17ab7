#include "pixelcheck.h"

#include <QProcess>
#include <QTemporaryDir>
#include <QtTest>

#include <signal.h>
#include <sys/resource.h>

#include <memory>
#include <optional>

// The real ybel-editor on an X display (the test runs under xvfb-run), on the emulated box,
// in a temporary working directory with the pictures. Every wait is bounded, so a window that
// never appears fails the test instead of hanging the run. The display has no window manager:
// windows are found, focused and asked to close by the tools below. Screenshots stay in the
// build tree for a person to look at.
namespace {

const QColor kSlate(89, 101, 125);
const QColor kPlotBackground(174, 184, 209);
const QColor kPlotFill(110, 143, 210);
constexpr int kPlotFillAlpha = 100;

const QString kMainWindowTitle = "ULVA  Y-BEL";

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

// The id of the visible window with exactly this title, once it is there; empty when it did
// not come within the time given.
QString WaitForWindow(const QString& title, int timeoutMs)
{
    QString pattern;
    for (const QChar c : title) {
        if (QStringLiteral(".[]{}()*+?^$|\\").contains(c))
            pattern += u'\\';
        pattern += c;
    }
    const std::optional<QByteArray> found =
        RunTool("xdotool", {"search", "--sync", "--onlyvisible", "--name", "^" + pattern + "$"}, timeoutMs);
    return QString::fromLatin1(found.value_or(QByteArray())).split('\n').value(0).trimmed();
}

// True once no visible window has this id, within the time given.
bool WaitForWindowGone(const QString& windowId, int timeoutMs)
{
    QElapsedTimer clock;
    clock.start();
    do {
        // The search fails when it finds no window at all.
        const QByteArray visible =
            RunTool("xdotool", {"search", "--onlyvisible", "--name", "."}, 10000).value_or(QByteArray());
        if (!QString::fromLatin1(visible).split('\n').contains(windowId))
            return true;
        QTest::qWait(100);
    } while (clock.elapsed() < timeoutMs);
    return false;
}

// Gives the window the keyboard and types the key into it, as a person would.
bool PressKey(const QString& windowId, const QString& key)
{
    return RunTool("xdotool", {"windowfocus", "--sync", windowId}, 10000)
           && RunTool("xdotool", {"key", key}, 10000);
}

// The whole screen, also written to the build tree under the name given.
QImage Screenshot(const QString& name)
{
    const QString path = QString(YBEL_SCREENSHOTS) + "/" + name;
    if (!RunTool("import", {"-window", "root", path}, 20000))
        return QImage();
    return QImage(path);
}

QByteArray ReadAll(const QString& path)
{
    QFile f(path);
    return f.open(QIODevice::ReadOnly) ? f.readAll() : QByteArray();
}

// A library of presets without curve elements: small on disk, while each preset's four
// default curves are written out in full when it is saved.
QByteArray LibraryOfBarePresets(int count)
{
    QByteArray text = "<!DOCTYPE YBEL-Settings>\n<YBEL-Settings version=\"1.0\">\n";
    for (int i = 1; i <= count; ++i)
        text += " <preset name=\"Preset " + QByteArray::number(i) + "\"/>\n";
    return text + "</YBEL-Settings>\n";
}

} // namespace

class TestEditorRun : public QObject {
    Q_OBJECT

private slots:
    void initTestCase();
    void init();
    void cleanup();

    void startsAndShowsItsWindow();
    void fileSizeLimitAtClosingKeepsTheEditorOpen();
    void dismissedSaveQuestionKeepsTheEditorOpen();
    void damagedLibraryIsReportedAndKept();

private:
    // Writes the library (none when empty) and starts the editor; a file-size limit of more
    // than 0 bytes applies to the editor alone.
    void StartEditor(const QByteArray& library, rlim_t fileSizeLimit = 0);
    QString LibraryPath() const { return directory->filePath("MyPresets.xml"); }

    std::unique_ptr<QTemporaryDir> directory;
    std::unique_ptr<QProcess> editor;
};

void TestEditorRun::initTestCase()
{
    QVERIFY2(!qEnvironmentVariableIsEmpty("DISPLAY"), "run this under xvfb-run");
}

void TestEditorRun::init()
{
    directory = std::make_unique<QTemporaryDir>();
    QVERIFY(directory->isValid());
    QVERIFY(QDir(directory->path()).mkdir("resources"));
    const QDir pictures(YBEL_RESOURCES_DIR);
    for (const QString& name : pictures.entryList({"*.png"}, QDir::Files))
        QVERIFY(QFile::copy(pictures.filePath(name), directory->filePath("resources/" + name)));
}

void TestEditorRun::StartEditor(const QByteArray& library, rlim_t fileSizeLimit)
{
    if (!library.isEmpty()) {
        QFile file(LibraryPath());
        QVERIFY(file.open(QIODevice::WriteOnly));
        QCOMPARE(file.write(library), library.size());
    }
    editor = std::make_unique<QProcess>();
    QProcessEnvironment environment = QProcessEnvironment::systemEnvironment();
    environment.insert("QT_QPA_PLATFORM", "xcb");
    environment.insert("YBEL_USB_BACKEND", "emulator");
    editor->setProcessEnvironment(environment);
    editor->setWorkingDirectory(directory->path());
    editor->setProcessChannelMode(QProcess::ForwardedChannels);
    if (fileSizeLimit > 0) {
        editor->setChildProcessModifier([fileSizeLimit] {
            const rlimit limit{fileSizeLimit, fileSizeLimit};
            ::setrlimit(RLIMIT_FSIZE, &limit);
        });
    }
    editor->start(YBEL_EDITOR, {});
    QVERIFY(editor->waitForStarted(5000));
}

void TestEditorRun::cleanup()
{
    if (editor && editor->state() != QProcess::NotRunning) {
        ::kill(pid_t(editor->processId()), SIGTERM);
        if (!editor->waitForFinished(10000)) {
            editor->kill();
            editor->waitForFinished(5000);
        }
    }
    editor.reset();
    directory.reset();
}

void TestEditorRun::startsAndShowsItsWindow()
{
    StartEditor(QByteArray());
    // Two seconds of splash screen come first.
    const QString windowId = WaitForWindow(kMainWindowTitle, 60000);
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
        screen = Screenshot("editor-screenshot.png");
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
}

// A write beyond the file-size limit must fail as a write, with the warning, and not end the
// editor with the edits in it.
void TestEditorRun::fileSizeLimitAtClosingKeepsTheEditorOpen()
{
    const QByteArray library = LibraryOfBarePresets(20);
    constexpr rlim_t limit = 8 * 1024;
    QVERIFY(library.size() < qsizetype(limit));
    StartEditor(library, limit);
    const QString windowId = WaitForWindow(kMainWindowTitle, 60000);
    QVERIFY2(!windowId.isEmpty(), "the main window did not appear within a minute");

    QVERIFY(RunTool(YBEL_CLOSE_WINDOW, {windowId}, 10000));
    const QString ask = WaitForWindow("Save Y-BEL Presets?", 20000);
    QVERIFY2(!ask.isEmpty(), "closing did not ask whether to save");
    QVERIFY(PressKey(ask, "Return"));

    const QString warning = WaitForWindow("Y-BEL Presets Not Saved", 20000);
    QVERIFY2(!warning.isEmpty(), "no warning that the presets were not saved");
    QVERIFY(!Screenshot("editor-not-saved.png").isNull());
    QCOMPARE(editor->state(), QProcess::Running);
    QCOMPARE(ReadAll(LibraryPath()), library);

    // Past the warning the window is still there, edits and all.
    QVERIFY(PressKey(warning, "Return"));
    QVERIFY(!WaitForWindow(kMainWindowTitle, 10000).isEmpty());
    QCOMPARE(editor->state(), QProcess::Running);
}

// Escape at the question, or closing the question's window, decides nothing: the editor stays
// with its edits and the file as it was, until a close answered Yes saves.
void TestEditorRun::dismissedSaveQuestionKeepsTheEditorOpen()
{
    const QByteArray library = LibraryOfBarePresets(2);
    StartEditor(library);
    const QString windowId = WaitForWindow(kMainWindowTitle, 60000);
    QVERIFY2(!windowId.isEmpty(), "the main window did not appear within a minute");

    QVERIFY(RunTool(YBEL_CLOSE_WINDOW, {windowId}, 10000));
    QString ask = WaitForWindow("Save Y-BEL Presets?", 20000);
    QVERIFY2(!ask.isEmpty(), "closing did not ask whether to save");
    QVERIFY(PressKey(ask, "Escape"));
    QVERIFY(WaitForWindowGone(ask, 10000));

    QVERIFY(RunTool(YBEL_CLOSE_WINDOW, {windowId}, 10000));
    ask = WaitForWindow("Save Y-BEL Presets?", 20000);
    QVERIFY2(!ask.isEmpty(), "closing again did not ask whether to save");
    QVERIFY(RunTool(YBEL_CLOSE_WINDOW, {ask}, 10000));
    QVERIFY(WaitForWindowGone(ask, 10000));

    QVERIFY(!Screenshot("editor-question-dismissed.png").isNull());
    QVERIFY(!WaitForWindow(kMainWindowTitle, 10000).isEmpty());
    QCOMPARE(editor->state(), QProcess::Running);
    QCOMPARE(ReadAll(LibraryPath()), library);

    QVERIFY(RunTool(YBEL_CLOSE_WINDOW, {windowId}, 10000));
    ask = WaitForWindow("Save Y-BEL Presets?", 20000);
    QVERIFY2(!ask.isEmpty(), "the last close did not ask whether to save");
    QVERIFY(PressKey(ask, "Return"));
    QVERIFY(editor->waitForFinished(20000));
    QCOMPARE(editor->exitCode(), 0);
    const QByteArray saved = ReadAll(LibraryPath());
    QVERIFY(saved.contains("<preset name=\"Preset 2\">"));
    QVERIFY(saved.contains("<curve name=\"Default\">"));
}

// A library the editor cannot read is named at start-up; saving then keeps its bytes aside,
// beside the copy of a library damaged before, which stays as it was.
void TestEditorRun::damagedLibraryIsReportedAndKept()
{
    QByteArray damaged = LibraryOfBarePresets(3);
    damaged.chop(QByteArray("</YBEL-Settings>\n").size());
    const QByteArray olderCopy = LibraryOfBarePresets(1).left(60);
    {
        QFile copy(LibraryPath() + ".bak");
        QVERIFY(copy.open(QIODevice::WriteOnly));
        QCOMPARE(copy.write(olderCopy), olderCopy.size());
    }
    StartEditor(damaged);

    const QString notice = WaitForWindow("Y-BEL Presets Not Read", 60000);
    QVERIFY2(!notice.isEmpty(), "no notice that the library could not be read");
    const QString windowId = WaitForWindow(kMainWindowTitle, 10000);
    QVERIFY2(!windowId.isEmpty(), "the main window is not behind the notice");
    QVERIFY(!Screenshot("editor-not-read.png").isNull());
    QVERIFY(PressKey(notice, "Return"));

    QVERIFY(RunTool(YBEL_CLOSE_WINDOW, {windowId}, 10000));
    const QString ask = WaitForWindow("Save Y-BEL Presets?", 20000);
    QVERIFY2(!ask.isEmpty(), "closing did not ask whether to save");
    QVERIFY(PressKey(ask, "Return"));
    QVERIFY(editor->waitForFinished(20000));
    QCOMPARE(editor->exitStatus(), QProcess::NormalExit);
    QCOMPARE(editor->exitCode(), 0);

    QCOMPARE(ReadAll(LibraryPath() + ".bak"), olderCopy);
    QCOMPARE(ReadAll(LibraryPath() + ".bak.1"), damaged);
    QVERIFY(ReadAll(LibraryPath()).contains("<preset name=\"New Preset\">"));
}

QTEST_GUILESS_MAIN(TestEditorRun)
#include "tst_editorrun.moc"
