#include "eqband.h"

#include "peakfit.h"
#include "tbuffer.h"
#include "vectorstate.h"

#include <QDomDocument>
#include <QTest>

#include <functional>
#include <optional>

#if defined(__x86_64__)
#include <cpuid.h>
#endif

// The peak search and a section's magnitude start by marking the upper vector halves unused,
// so they run at full speed right after Qt's XML parser. Checked through the processor's own
// record of which register state is in use, which neither the load nor the clock affect.
// Processors differ in what else clears that record: some count the halves unused again once
// the newer encoding has written zeros to them, as the C library's string and maths functions
// do, and there only the clear itself shows.

namespace {

// Whether the upper halves of ymm0-15 or zmm0-15 are in use (XINUSE bits 2 and 6), where the
// processor reports it.
std::optional<bool> UpperHalvesInUse()
{
#if defined(__x86_64__)
    unsigned eax = 0;
    unsigned ebx = 0;
    unsigned ecx = 0;
    unsigned edx = 0;
    constexpr unsigned osxsave = 1u << 27;
    if (!__get_cpuid(1, &eax, &ebx, &ecx, &edx) || !(ecx & osxsave))
        return std::nullopt;
    constexpr unsigned xgetbvReadsInUse = 1u << 2;
    if (!__get_cpuid_count(0xD, 1, &eax, &ebx, &ecx, &edx) || !(eax & xgetbvReadsInUse))
        return std::nullopt;
    unsigned low = 0;
    unsigned high = 0;
    __asm__ volatile("xgetbv" : "=a"(low), "=d"(high) : "c"(1));
    constexpr unsigned upperHalves = (1u << 2) | (1u << 6);
    return (low & upperHalves) != 0;
#else
    return std::nullopt;
#endif
}

// The test's own clear, independent of the one under test.
void MarkUpperHalvesUnused()
{
#if defined(__x86_64__)
    if (__builtin_cpu_supports("avx"))
        __asm__ volatile("vzeroupper");
#endif
}

// A library's elements, built before anything is measured: freeing a large block can itself
// clear the record.
QByteArray LibraryText()
{
    QByteArray text = "<YBEL-Settings version=\"1.0\">\n";
    for (int i = 0; i < 200; ++i)
        text += "<preset name=\"Cinema\"><curve name=\"Music\"><filter name=\"0\" fs=\"32000\" type=\"5\""
                " fc=\"20\" q=\"15\" gain=\"12\"/></curve></preset>\n";
    text += "</YBEL-Settings>\n";
    return text;
}

// Qt's DOM parser on text, until the upper halves are in use (its first run in a process can
// leave them unused). Whether they are in use at the end.
bool Parse(const QByteArray& text)
{
    for (int run = 0; run < 3; ++run) {
        QDomDocument().setContent(text);
        if (UpperHalvesInUse() == true)
            return true;
    }
    return false;
}

} // namespace

class TestVectorState : public QObject {
    Q_OBJECT

private slots:
    void hotCodeStartsWithUpperHalvesCleared_data();
    void hotCodeStartsWithUpperHalvesCleared();
};

void TestVectorState::hotCodeStartsWithUpperHalvesCleared_data()
{
    QTest::addColumn<std::function<void()>>("hotCode");
    QTest::newRow("clear alone") << std::function<void()>(ClearUpperVectorState);
    QTest::newRow("peak search") << std::function<void()>([] { FitPeak(32000, 1, 1000, 5); });
    QTest::newRow("section magnitude") << std::function<void()>([] {
        static const KXEQBand band(nullptr, "section", 0);
        static TBuffer frequencies(512, 32000, "frequencies");
        static TBuffer magnitudes(512, 32000, "magnitudes");
        band.CalculateMagnitude(&frequencies, &magnitudes);
    });
}

void TestVectorState::hotCodeStartsWithUpperHalvesCleared()
{
    QFETCH(std::function<void()>, hotCode);
    const QByteArray text = LibraryText();
    // The first run fills what is cached (the sines of the magnitude's grid), so that the run
    // under test is the hot path alone.
    hotCode();
    MarkUpperHalvesUnused();
    if (UpperHalvesInUse() != false)
        QSKIP("this processor does not report its upper vector halves as unused");
    if (!Parse(text))
        QSKIP("Qt's parser leaves the upper vector halves unused here");

    hotCode();

    QCOMPARE(UpperHalvesInUse(), std::optional<bool>(false));
}

QTEST_GUILESS_MAIN(TestVectorState)
#include "tst_vectorstate.moc"
