// What a damaged or hostile "./MyPresets.xml" costs at start-up before the editor falls back
// to one new preset, side by side with the largest library the editor can save: each file is
// the worst of its kind that the reader's limits let through to the parser, most of them at
// the reader's size cap. Every Open runs in a process of its own, forked from this one before
// it holds any file, so that the peak memory reported is that Open's own; the time is that of
// Open alone. Run the whole program at once: the rows are meant to be read together.

#include "hostilelibraries.h"
#include "presetfile.h"
#include "wbeldocument.h"
#include "quietdebugoutput.h"

#include <QCoreApplication>
#include <QElapsedTimer>
#include <QFile>
#include <QFileInfo>
#include <QTemporaryDir>

#include <benchmark/benchmark.h>

#include <functional>
#include <memory>
#include <utility>

#include <sys/resource.h>
#include <sys/wait.h>
#include <unistd.h>

namespace {

// The largest file the reader looks at.
constexpr qsizetype Worst = PresetFile::MaxFileSize;

// What the child reports of its Open.
struct OpenResult {
    qint64 nanoseconds = 0;
    qsizetype presets = 0;
};

// Runs work in a child process and waits for it; the child's peak resident memory in KiB, or
// -1 when it failed.
long InChild(const std::function<bool()>& work)
{
    const pid_t child = fork();
    if (child == 0)
        _exit(work() ? 0 : 1);
    int status = 0;
    rusage usage{};
    if (child < 0 || wait4(child, &status, 0, &usage) != child || !WIFEXITED(status) || WEXITSTATUS(status) != 0)
        return -1;
    return usage.ru_maxrss;
}

// A file made once for all repetitions of its benchmark.
class Shape {
public:
    Shape(const QString& path, std::function<QByteArray()> make) : path(path), make(std::move(make)) {}

    // The file's path, once it is made; empty when it could not be written. It is made in a
    // child, so that this process, which every Open's process starts as a copy of, never holds
    // it.
    QString Path()
    {
        if (!made) {
            made = true;
            written = InChild([this] {
                const QByteArray text = make();
                QFile out(path);
                return text.isNull() || (out.open(QIODevice::WriteOnly) && out.write(text) == text.size());
            }) >= 0;
        }
        return written ? path : QString();
    }

private:
    QString path;
    std::function<QByteArray()> make;
    bool made = false;
    bool written = false;
};

void OpenHostile(benchmark::State& state, Shape& shape)
{
    const QString path = shape.Path();
    if (path.isEmpty()) {
        state.SkipWithError("could not write the file");
        return;
    }
    OpenResult result;
    long peakKiB = 0;
    for (auto _ : state) {
        int channel[2];
        if (pipe(channel) != 0) {
            state.SkipWithError("no pipe");
            return;
        }
        peakKiB = InChild([&] {
            KXWBELDocument doc(nullptr, nullptr, 1);
            QFile file(path);
            QElapsedTimer clock;
            clock.start();
            doc.Open(file);
            const OpenResult opened{clock.nsecsElapsed(), doc.GetGroupList().size()};
            return write(channel[1], &opened, sizeof opened) == sizeof opened;
        });
        close(channel[1]);
        const bool reported = read(channel[0], &result, sizeof result) == sizeof result;
        close(channel[0]);
        if (peakKiB < 0 || !reported) {
            state.SkipWithError("the opening process failed");
            return;
        }
        state.SetIterationTime(double(result.nanoseconds) * 1e-9);
    }
    state.counters["peak_rss_MiB"] = double(peakKiB) / 1024.0;
    state.counters["presets"] = double(result.presets);
    state.counters["file_MiB"] = double(QFileInfo(path).size()) / (1024.0 * 1024.0);
}

// Where the files are made; they stay until the program ends.
QTemporaryDir* files = nullptr;

void Register(const char* name, std::function<QByteArray()> make)
{
    auto shape = std::make_shared<Shape>(files->filePath(QLatin1String(name) + ".xml"), std::move(make));
    benchmark::RegisterBenchmark(name, [shape](benchmark::State& state) { OpenHostile(state, *shape); })
        ->Unit(benchmark::kMillisecond)
        ->UseManualTime()
        ->Iterations(1)
        ->Repetitions(5)
        ->ReportAggregatesOnly(true);
}

} // namespace

int main(int argc, char** argv)
{
    DropDebugOutput();
    qputenv("YBEL_USB_BACKEND", "emulator");
    QCoreApplication app(argc, argv);
    QTemporaryDir dir;
    files = &dir;
    using namespace HostileLibraries;
    // What every process costs before it reads a byte, and what the libraries that the editor
    // saves cost: the yardsticks for the rest.
    Register("NoFile", [] { return QByteArray(); });
    Register("RealLibrary1000", [] { return RealLibrary(1000); });
    Register("LongestLibrary", [] { return LongestLibrary(); });
    Register("LongestLibraryCutShort", [] { return CutShort(LongestLibrary()); });

    Register("EntityExpansion", [] { return EntityExpansion(Worst); });
    Register("AttributeListsPerElement", [] { return AttributeListsPerElement(Worst); });
    Register("AttributesInOneList", [] { return AttributesInOneList(Worst); });
    Register("AttributeListsPerElementUtf16", [] { return InUtf16(AttributeListsPerElement(Worst / 2)); });
    Register("AttributeListsPerElementEbcdic",
             [] { return InDeclaredEncoding(AttributeListsPerElement(Worst - 100), "IBM037"); });
    Register("ElementsInOneCurve", [] { return ElementsInOneCurve(Worst); });
    Register("ElementsInOneFilter", [] { return ElementsInOneFilter(Worst); });
    Register("ElementsInOneFilterUtf7", [] { return InDeclaredEncoding(ElementsInOneFilter(Worst - 100), "UTF-7"); });
    Register("ElementsInOneFilterUtf7CutShort",
             [] { return CutShort(InDeclaredEncoding(ElementsInOneFilter(Worst - 100), "UTF-7")); });
    // Every element that the budget of the whole library allows, in one preset.
    Register("ElementsInOnePreset", [] { return ElementsInOnePreset(81999, Worst); });
    Register("ElementsInOnePresetCutShort", [] { return CutShort(ElementsInOnePreset(81999, Worst)); });
    // Readable: one preset holding every element that one may hold.
    Register("ElementsInOnePresetAtLimit", [] { return ElementsInOnePreset(255, Worst); });
    // Readable: no element beyond those of one curve, but a token for the parser every five bytes.
    Register("InstructionsInOneCurve", [] { return InstructionsInOneCurve(Worst); });
    Register("TinyPresetsBeyondLimit", [] { return TinyPresets(Worst); });
    Register("TinyPresetsAtLimit", [] { return TinyPresets(9 * PresetFile::MaxPresets); });
    Register("LongNumbers", [] { return LongNumbers(60000, 1); });
    Register("DeepNesting", [] { return DeepNesting(Worst); });
    Register("LongName", [] { return LongAttribute("name", Worst - 200, "n"); });
    Register("LongGain", [] { return LongAttribute("gain", Worst - 200, "1"); });
    // Each '€' one byte in the file and three in UTF-8.
    Register("LongGainWindows1252",
             [] { return InDeclaredEncoding(LongAttribute("gain", Worst - 200, "\xe2\x82\xac"), "windows-1252"); });
    Register("LongGainWindows1252CutShort", [] {
        return CutShort(InDeclaredEncoding(LongAttribute("gain", Worst - 200, "\xe2\x82\xac"), "windows-1252"));
    });
    Register("BeyondSizeLimit", [] { return LongAttribute("name", Worst + 1, "n"); });
    benchmark::Initialize(&argc, argv);
    if (benchmark::ReportUnrecognizedArguments(argc, argv))
        return 1;
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    return 0;
}
