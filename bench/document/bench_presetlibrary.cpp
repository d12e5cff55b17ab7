// What a user waits for with the whole library: opening and saving "./MyPresets.xml" at
// start-up and exit, and one verified upload to the (emulated) box.

#include "emulatedbox.h"
#include "eqband.h"
#include "wbeldocument.h"
#include "wbelgroupsetting.h"
#include "wbelsetting.h"

#include <QCoreApplication>
#include <QFile>
#include <QTemporaryDir>
#include <QThread>

#include <benchmark/benchmark.h>

#include <cstdio>

#include <sys/resource.h>

namespace {

constexpr int LibrarySize = 1000;

// A library of presets whose EQ sections all boost or cut by different amounts, so that
// reading it runs the fitting search for every peak section.
void FillLibrary(KXWBELDocument& doc)
{
    for (int p = 0; p < LibrarySize; ++p) {
        doc.AddNewGroupSetting();
        auto* preset = static_cast<KXWBELGroupSetting*>(doc.GetGroupList().last());
        int k = p;
        for (KXWBELSetting* curve : preset->findChildren<KXWBELSetting*>(QString(), Qt::FindDirectChildrenOnly)) {
            for (int band = 0; band < 5; ++band, ++k)
                curve->GetBand(band)->SetGain(float(k % 23 - 11) * 0.5f + 0.25f);
        }
    }
}

struct Library {
    Library() : doc(nullptr, nullptr, 1), file(dir.filePath("MyPresets.xml"))
    {
        FillLibrary(doc);
        doc.Save(file);
    }
    QTemporaryDir dir;
    KXWBELDocument doc;
    QFile file;
};

Library& SharedLibrary()
{
    static Library library;
    return library;
}

void PeakMemory(benchmark::State& state)
{
    rusage usage{};
    getrusage(RUSAGE_SELF, &usage);
    state.counters["peak_rss_MiB"] = double(usage.ru_maxrss) / 1024.0;
}

void OpenLibrary(benchmark::State& state)
{
    Library& library = SharedLibrary();
    qsizetype presetsRead = 0;
    for (auto _ : state) {
        KXWBELDocument doc(nullptr, nullptr, 1);
        doc.Open(library.file);
        presetsRead = doc.GetGroupList().size();
    }
    if (presetsRead != LibrarySize)
        state.SkipWithError("the library did not read back whole");
    PeakMemory(state);
}
BENCHMARK(OpenLibrary)->Unit(benchmark::kMillisecond)->Iterations(5);

void SaveLibrary(benchmark::State& state)
{
    Library& library = SharedLibrary();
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
    // Reading the library reports every full fitting search on the debug output; the
    // terminal's speed is not what is measured here.
    qInstallMessageHandler([](QtMsgType type, const QMessageLogContext&, const QString& message) {
        if (type != QtDebugMsg)
            fprintf(stderr, "%s\n", qPrintable(message));
    });
    qputenv("YBEL_USB_BACKEND", "emulator");
    QCoreApplication app(argc, argv);
    benchmark::Initialize(&argc, argv);
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    return 0;
}
