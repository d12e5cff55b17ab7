// What a user waits for with the whole library: opening and saving "./MyPresets.xml" at
// start-up and exit, and one verified upload to the (emulated) box.

#include "emulatedbox.h"
#include "eqband.h"
#include "peakfit.h"
#include "vectorstate.h"
#include "wbeldocument.h"
#include "wbelgroupsetting.h"
#include "wbelsetting.h"
#include "quietdebugoutput.h"

#include <QCoreApplication>
#include <QDomDocument>
#include <QFile>
#include <QTemporaryDir>
#include <QThread>

#include <benchmark/benchmark.h>

#include <cstdio>

#include <sys/resource.h>

namespace {

constexpr int LibrarySize = 1000;

// Each preset's peak sections, numbered from 0 across the library, are set by one of these.
using SectionSetter = void (*)(KXEQBand& band, int number);

// The sections stay at their default frequencies (20 to 90 Hz, Q 9) and boost or cut by
// different amounts, so that reading the library runs the fitting search for every peak
// section, sometimes to the end.
void VariedGains(KXEQBand& band, int number)
{
    band.SetGain(float(number % 23 - 11) * 0.5f + 0.25f);
}

// Narrow, strong boosts at the bottom of the band: rounding moves these furthest, so every
// search runs all its passes.
void HardPeaks(KXEQBand& band, int)
{
    band.SetAll(EQType::Peak, 20.0f, 15.0f, 12.0f);
}

void FillLibrary(KXWBELDocument& doc, SectionSetter setSection)
{
    int number = 0;
    for (int p = 0; p < LibrarySize; ++p) {
        doc.AddNewGroupSetting();
        auto* preset = static_cast<KXWBELGroupSetting*>(doc.GetGroupList().last());
        for (KXWBELSetting* curve : preset->findChildren<KXWBELSetting*>(QString(), Qt::FindDirectChildrenOnly)) {
            for (int band = 0; band < 5; ++band, ++number)
                setSection(*curve->GetBand(band), number);
        }
    }
}

struct Library {
    explicit Library(SectionSetter setSection)
        : doc(nullptr, nullptr, 1), file(dir.filePath("MyPresets.xml"))
    {
        FillLibrary(doc, setSection);
        doc.Save(file);
    }
    QTemporaryDir dir;
    KXWBELDocument doc;
    QFile file;
};

Library& VariedGainLibrary()
{
    static Library library(VariedGains);
    return library;
}

Library& HardPeakLibrary()
{
    static Library library(HardPeaks);
    return library;
}

void PeakMemory(benchmark::State& state)
{
    rusage usage{};
    getrusage(RUSAGE_SELF, &usage);
    state.counters["peak_rss_MiB"] = double(usage.ru_maxrss) / 1024.0;
}

void OpenLibrary(benchmark::State& state, Library& (*library)())
{
    QFile& file = library().file;
    qsizetype presetsRead = 0;
    for (auto _ : state) {
        KXWBELDocument doc(nullptr, nullptr, 1);
        doc.Open(file);
        presetsRead = doc.GetGroupList().size();
    }
    if (presetsRead != LibrarySize)
        state.SkipWithError("the library did not read back whole");
    PeakMemory(state);
}
BENCHMARK_CAPTURE(OpenLibrary, varied_gains, VariedGainLibrary)->Unit(benchmark::kMillisecond)->Iterations(5);
BENCHMARK_CAPTURE(OpenLibrary, hard_peaks, HardPeakLibrary)->Unit(benchmark::kMillisecond)->Iterations(5);

// The library's first presets as a document of their own.
QByteArray LibraryHead(int presets)
{
    QFile& file = VariedGainLibrary().file;
    file.open(QIODevice::ReadOnly);
    const QByteArray text = file.readAll();
    file.close();
    const QByteArray endTag = "</preset>";
    qsizetype end = 0;
    for (int i = 0; i < presets; ++i)
        end = text.indexOf(endTag, end) + endTag.size();
    return text.left(end) + "\n</YBEL-Settings>\n";
}

// One full fitting search (all 500 passes) right after Qt's XML parser has read presets, as
// the parser leaves the processor, and with the vector state then made clean, as in a process
// that has read nothing: the two must cost the same. Both parse, so that both find the caches
// in the same state.
void PeakSearch(benchmark::State& state, bool cleanVectorState)
{
    // A few presets: parsing the whole library before every search would take all the time.
    const QByteArray text = LibraryHead(10);
    if (!QDomDocument().setContent(text))
        state.SkipWithError("the presets did not parse");
    for (auto _ : state) {
        state.PauseTiming();
        QDomDocument().setContent(text);
        if (cleanVectorState)
            ClearUpperVectorState();
        state.ResumeTiming();
        benchmark::DoNotOptimize(FitPeak(32000.0f, 6.0f, 1000.0f, 5.0f));
    }
}
BENCHMARK_CAPTURE(PeakSearch, clean, true)->Unit(benchmark::kMicrosecond);
BENCHMARK_CAPTURE(PeakSearch, after_parsing, false)->Unit(benchmark::kMicrosecond);

void SaveLibrary(benchmark::State& state)
{
    Library& library = VariedGainLibrary();
    bool saved = true;
    for (auto _ : state)
        saved = library.doc.Save(library.file) && saved;
    if (!saved)
        state.SkipWithError("save failed");
    PeakMemory(state);
}
BENCHMARK(SaveLibrary)->Unit(benchmark::kMillisecond);

void UploadToEmulatedBox(benchmark::State& state)
{
    EmulatedBox::Instance().Reset();
    KXWBELDocument doc(nullptr, nullptr, 1);
    doc.AddNewGroupSetting();
    auto* preset = static_cast<KXWBELGroupSetting*>(doc.GetGroupList().first());
    doc.SetSelectedPreset(preset);
    doc.SetSelectedCurve(preset->findChild<KXWBELSetting*>());
    while (!doc.GetUSBThread().IsDeviceValid())
        QThread::msleep(10);
    for (auto _ : state)
        doc.UploadCurrentPreset();
    if (EmulatedBox::Instance().SelectedCurve() == 0)
        state.SkipWithError("the upload was not verified");
}
BENCHMARK(UploadToEmulatedBox)->Unit(benchmark::kMicrosecond);

} // namespace

int main(int argc, char** argv)
{
    DropDebugOutput();
    qputenv("YBEL_USB_BACKEND", "emulator");
    QCoreApplication app(argc, argv);
    benchmark::Initialize(&argc, argv);
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    return 0;
}
