// What a user waits for after the splash screen: the main window built with a library of
// 1000 presets in "./MyPresets.xml" until it is on screen, and how much memory the editor
// holds at its peak by then.

#include "eqband.h"
#include "flatstyle.h"
#include "listview.h"
#include "meridanewindow.h"
#include "settingsmanagerview.h"
#include "wbeldocument.h"
#include "wbelgroupsetting.h"
#include "wbelsetting.h"
#include "quietdebugoutput.h"

#include <QApplication>
#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QProcess>
#include <QTemporaryDir>
#include <QWindow>

#include <benchmark/benchmark.h>

#include <cstdio>
#include <cstring>
#include <memory>

#include <sys/resource.h>

namespace {

constexpr int LibrarySize = 1000;
const char* const PeakMemoryChild = "--fresh-editor";

// A working directory like the editor's: the pictures and a library whose presets boost and
// cut their EQ sections by different amounts, so that opening it runs the fitting searches.
void PrepareWorkingDirectory(const QString& path)
{
    QDir dir(path);
    dir.mkdir("resources");
    const QDir pictures(YBEL_RESOURCES_DIR);
    for (const QString& name : pictures.entryList({"*.png"}, QDir::Files))
        QFile::copy(pictures.filePath(name), dir.filePath("resources/" + name));

    KXWBELDocument doc(nullptr, nullptr, 1);
    for (int p = 0; p < LibrarySize; ++p) {
        doc.AddNewGroupSetting();
        auto* preset = static_cast<KXWBELGroupSetting*>(doc.GetGroupList().last());
        preset->SetName(QString("Preset %1").arg(p));
        int k = p;
        for (KXWBELSetting* curve : preset->findChildren<KXWBELSetting*>(QString(), Qt::FindDirectChildrenOnly))
            for (int band = 0; band < 5; ++band, k += 7)
                curve->GetBand(band)->SetGain(float(k % 19 - 9) * 0.5f + 0.25f);
    }
    QFile library(dir.filePath("MyPresets.xml"));
    doc.Save(library);
}

// Everything main does after the splash wait, until the window has been painted.
std::unique_ptr<MeridaneWindow> ShowMainWindow()
{
    auto window = std::make_unique<MeridaneWindow>(nullptr, nullptr, Qt::Window);
    QPalette palette = window->palette();
    palette.setColor(window->backgroundRole(), gFlatStyle->mColorSlate);
    window->setPalette(palette);
    window->showMaximized();
    while (!window->windowHandle()->isExposed())
        QCoreApplication::processEvents(QEventLoop::AllEvents, 10);
    QCoreApplication::processEvents();
    return window;
}

QString& WorkingDirectory()
{
    static QString path;
    return path;
}

void ConstructMainWindow(benchmark::State& state)
{
    int presets = 0;
    for (auto _ : state) {
        std::unique_ptr<MeridaneWindow> window = ShowMainWindow();
        state.PauseTiming();
        presets = window->mPresetView->mListView->topLevelItemCount();
        window.reset();
        state.ResumeTiming();
    }
    if (presets != LibrarySize)
        state.SkipWithError("the library did not open whole");
}
BENCHMARK(ConstructMainWindow)->Unit(benchmark::kMillisecond)->Iterations(1)->Repetitions(5);

// A fresh process, as the editor is after its splash screen, shows the window once and reports
// how long that took and its own peak resident memory, so that nothing of this benchmark's
// other runs counts. (The repetitions above run in a process that has built the library.)
void FreshEditor(benchmark::State& state)
{
    double milliseconds = 0;
    double mebibytes = 0;
    for (auto _ : state) {
        QProcess child;
        child.start(QCoreApplication::applicationFilePath(), {PeakMemoryChild, WorkingDirectory()});
        if (!child.waitForFinished(120000) || child.exitCode() != 0) {
            state.SkipWithError("the measuring process failed");
            return;
        }
        const QList<QByteArray> figures = child.readAllStandardOutput().simplified().split(' ');
        milliseconds = figures.value(0).toDouble();
        mebibytes = figures.value(1).toDouble() / 1024.0;
    }
    state.counters["construct_ms"] = milliseconds;
    state.counters["peak_rss_MiB"] = mebibytes;
}
BENCHMARK(FreshEditor)->Unit(benchmark::kMillisecond)->Iterations(1)->Repetitions(5);

// Prints the construction time in milliseconds and the peak resident memory in KiB.
int MeasureFreshEditor()
{
    QElapsedTimer clock;
    clock.start();
    const std::unique_ptr<MeridaneWindow> window = ShowMainWindow();
    const qint64 milliseconds = clock.elapsed();
    if (window->mPresetView->mListView->topLevelItemCount() != LibrarySize)
        return 1;
    rusage usage{};
    getrusage(RUSAGE_SELF, &usage);
    std::printf("%lld %ld\n", static_cast<long long>(milliseconds), usage.ru_maxrss);
    return 0;
}

} // namespace

int main(int argc, char** argv)
{
    DropDebugOutput();
    qputenv("YBEL_USB_BACKEND", "emulator");
    const bool child = argc == 3 && std::strcmp(argv[1], PeakMemoryChild) == 0;
    QTemporaryDir scratch;
    const QString directory = child ? QString::fromLocal8Bit(argv[2]) : scratch.path();
    if (!qEnvironmentVariableIsSet("QT_QPA_PLATFORM")) {
        // The window's minimum width is larger than the offscreen platform's default screen.
        QFile screens(QDir(directory).filePath("screens.json"));
        if (screens.open(QIODevice::WriteOnly))
            screens.write(R"({"screens":[{"name":"s","x":0,"y":0,"width":1280,"height":1024,)"
                          R"("logicalDpi":96,"dpr":1}]})");
        screens.close();
        qputenv("QT_QPA_PLATFORM", "offscreen:configfile=" + screens.fileName().toLocal8Bit());
    }
    QApplication app(argc, argv);
    QApplication::setStyle(gFlatStyle);
    QApplication::setQuitOnLastWindowClosed(false);
    if (child) {
        QDir::setCurrent(directory);
        return MeasureFreshEditor();
    }

    PrepareWorkingDirectory(directory);
    WorkingDirectory() = directory;
    QDir::setCurrent(directory);
    benchmark::Initialize(&argc, argv);
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    return 0;
}
