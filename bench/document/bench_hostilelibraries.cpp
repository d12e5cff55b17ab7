// What a damaged or hostile "./MyPresets.xml" costs at start-up before the editor falls back
// to one new preset: each file is the worst of its kind that the reader's limits let through
// to the parser. Run one benchmark at a time (--benchmark_filter) to read its own peak memory.

#include "hostilelibraries.h"
#include "presetfile.h"
#include "wbeldocument.h"
#include "quietdebugoutput.h"

#include <QCoreApplication>
#include <QFile>
#include <QFileInfo>
#include <QTemporaryDir>

#include <benchmark/benchmark.h>

#include <cstdio>
#include <functional>

#include <sys/resource.h>

namespace {

// The largest file the reader looks at.
constexpr qsizetype Worst = PresetFile::MaxFileSize;

void OpenHostile(benchmark::State& state, const std::function<QByteArray()>& make)
{
    QTemporaryDir dir;
    const QString path = dir.filePath("MyPresets.xml");
    {
        QFile out(path);
        if (!out.open(QIODevice::WriteOnly) || out.write(make()) < 0) {
            state.SkipWithError("could not write the file");
            return;
        }
    }
    qsizetype presets = 0;
    for (auto _ : state) {
        KXWBELDocument doc(nullptr, nullptr, 1);
        QFile file(path);
        doc.Open(file);
        presets = doc.GetGroupList().size();
    }
    rusage usage{};
    getrusage(RUSAGE_SELF, &usage);
    state.counters["peak_rss_MiB"] = double(usage.ru_maxrss) / 1024.0;
    state.counters["presets"] = double(presets);
    state.counters["file_MiB"] = double(QFileInfo(path).size()) / (1024.0 * 1024.0);
}

void Register(const char* name, std::function<QByteArray()> make)
{
    benchmark::RegisterBenchmark(name, [make](benchmark::State& state) { OpenHostile(state, make); })
        ->Unit(benchmark::kMillisecond)
        ->Iterations(1)
        ->Repetitions(3)
        ->ReportAggregatesOnly(true);
}

} // namespace

int main(int argc, char** argv)
{
    DropDebugOutput();
    qputenv("YBEL_USB_BACKEND", "emulator");
    QCoreApplication app(argc, argv);
    using namespace HostileLibraries;
    Register("EntityExpansion", [] { return EntityExpansion(Worst); });
    Register("AttributeListsPerElement", [] { return AttributeListsPerElement(Worst); });
    Register("AttributesInOneList", [] { return AttributesInOneList(Worst); });
    Register("AttributeListsPerElementUtf16", [] { return InUtf16(AttributeListsPerElement(Worst / 2)); });
    Register("AttributeListsPerElementEbcdic", [] { return InEbcdic(AttributeListsPerElement(Worst - 100)); });
    Register("ElementsInOneCurve", [] { return ElementsInOneCurve(Worst); });
    // Readable: one preset holding every element the budget allows.
    Register("ElementsInOneCurveAtLimit", [] { return ElementsInOneCurve(81990 * 63 + 150); });
    Register("TinyPresetsBeyondLimit", [] { return TinyPresets(Worst); });
    Register("TinyPresetsAtLimit", [] { return TinyPresets(9 * PresetFile::MaxPresets); });
    Register("LongNumbers", [] { return LongNumbers(60000, 1); });
    Register("DeepNesting", [] { return DeepNesting(Worst); });
    Register("LongName", [] { return LongName(Worst - 200); });
    Register("BeyondSizeLimit", [] { return LongName(Worst + 1); });
    Register("RealLibrary1000", [] { return RealLibrary(1000); });
    benchmark::Initialize(&argc, argv);
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    return 0;
}
