/*
 * Checks TComplexBuffer, which holds real and imag TBuffers, for construction, for keeping nothing
 * when any allocation inside NewTComplexBuffer fails, for the conversion of one value to
 * magnitude, phase, power and decibels, and for product, quotient and adding numbers. The global
 * new and delete operators are replaced so that every allocation of the program passes through a
 * countdown that can fail, and through a counter of live blocks. Both are process-wide state; the
 * slot that probes failure sets the countdown only around the construction and then resets it to
 * -1.
 */
#include "tcomplexbuffer.h"

#include <QTest>

#include <atomic>
#include <cmath>
#include <cstdlib>
#include <memory>
#include <new>

namespace {

// Every allocation of this test program goes through the operators below, so that one of
// them can be made to fail and the blocks still held can be counted.
std::atomic<long> gAllocationsBeforeFailure{-1}; // -1: none fails
// Blocks returned by Allocate and not yet released; comparing it before and after a call shows any
// left behind.
std::atomic<long> gBlocksHeld{0};

void* Allocate(std::size_t size) noexcept
{
    // While the countdown is non-negative each allocation decrements it, and the allocation that
    // finds it at 0 fails. With 2, two allocations succeed, the third fails, and the countdown
    // ends at -1, so later ones succeed again.
    if (gAllocationsBeforeFailure.load() >= 0 && gAllocationsBeforeFailure.fetch_sub(1) == 0)
        return nullptr;
    // Asks for at least one byte, since malloc(0) may return null and would look like a failure.
    void* block = std::malloc(size == 0 ? 1 : size);
    if (block)
        ++gBlocksHeld;
    return block;
}

void Release(void* block) noexcept
{
    // Deleting null must leave the count unchanged.
    if (!block)
        return;
    --gBlocksHeld;
    std::free(block);
}

void* AllocateOrThrow(std::size_t size)
{
    if (void* block = Allocate(size))
        return block;
    // The throwing forms of new must never return null, so failure becomes std::bad_alloc.
    throw std::bad_alloc();
}

std::unique_ptr<TComplexBuffer> complexOf(float re, float im)
{
    std::unique_ptr<TComplexBuffer> c(NewTComplexBuffer(1, 0, "c"));
    c->real->data[0] = re;
    c->imag->data[0] = im;
    return c;
}

} // namespace

// Plain and array new throw on failure, while the nothrow forms return null; every delete form,
// sized or nothrow, goes to Release so the count stays balanced.
void* operator new(std::size_t size)
{
    return AllocateOrThrow(size);
}
void* operator new[](std::size_t size)
{
    return AllocateOrThrow(size);
}
void* operator new(std::size_t size, const std::nothrow_t&) noexcept
{
    return Allocate(size);
}
void* operator new[](std::size_t size, const std::nothrow_t&) noexcept
{
    return Allocate(size);
}
void operator delete(void* block) noexcept
{
    Release(block);
}
void operator delete[](void* block) noexcept
{
    Release(block);
}
void operator delete(void* block, std::size_t) noexcept
{
    Release(block);
}
void operator delete[](void* block, std::size_t) noexcept
{
    Release(block);
}
void operator delete(void* block, const std::nothrow_t&) noexcept
{
    Release(block);
}
void operator delete[](void* block, const std::nothrow_t&) noexcept
{
    Release(block);
}

class TestTComplexBuffer : public QObject {
    Q_OBJECT

private slots:
    void newBufferHasNamedParts();
    void failedConstructionKeepsNothing();
    void conversions_data();
    void conversions();
    void productInPlaceAndIntoThirdBuffer();
    void divisionTakesThePolarRoute();
    void addNumbers();
};

void TestTComplexBuffer::newBufferHasNamedParts()
{
    std::unique_ptr<TComplexBuffer> c(NewTComplexBuffer(512, 44100, "FrequencyResponse"));
    QCOMPARE(c->real->length, 512u);
    QCOMPARE(c->imag->length, 512u);
    QCOMPARE(c->real->samplingRate, 44100.0f);
    QCOMPARE(c->real->Max(), 0.0f);
    QCOMPARE(c->imag->MinAbs(), 0.0f);

    c->SetSamplingRate(48000);
    QCOMPARE(c->real->samplingRate, 48000.0f);
    QCOMPARE(c->imag->samplingRate, 48000.0f);
}

void TestTComplexBuffer::failedConstructionKeepsNothing()
{
    // Each allocation of the construction fails in turn, until one construction succeeds.
    for (long failing = 0;; ++failing) {
        // Snapshot taken before the attempt, to compare against afterwards.
        const long held = gBlocksHeld;
        TComplexBuffer* buffer = nullptr;
        // The first "failing" allocations succeed, and the next one fails.
        gAllocationsBeforeFailure = failing;
        try {
            buffer = NewTComplexBuffer(512, 44100, "FrequencyResponse");
        } catch (const std::bad_alloc&) {
        }
        // The countdown is turned off before the checks, which may allocate themselves.
        gAllocationsBeforeFailure = -1;
        if (buffer) {
            // At least the object, both parts and their samples were allocated.
            QVERIFY(failing >= 5);
            delete buffer;
            QCOMPARE(gBlocksHeld.load(), held);
            break;
        }
        // Reports which allocation failed and how many blocks a failed construction left behind.
        QVERIFY2(gBlocksHeld == held, qPrintable(QStringLiteral("allocation %1 failed, %2 blocks left behind")
                                                     .arg(failing)
                                                     .arg(gBlocksHeld - held)));
    }
}

void TestTComplexBuffer::conversions_data()
{
    QTest::addColumn<float>("re");
    QTest::addColumn<float>("im");
    QTest::addColumn<float>("magnitude");
    QTest::addColumn<float>("phase");
    QTest::addColumn<float>("power");
    QTest::addColumn<float>("magnitudeDb");
    QTest::newRow("3+4i") << 3.0f << 4.0f << 5.0f << float(std::atan2(4.0, 3.0)) << 25.0f
                          << float(10.0 * std::log10(25.0));
    QTest::newRow("i") << 0.0f << 1.0f << 1.0f << float(M_PI / 2) << 1.0f << 0.0f;
    QTest::newRow("-1") << -1.0f << 0.0f << 1.0f << float(M_PI) << 1.0f << 0.0f;
    // atan2(0, 0) gives phase 0, and zero power gives negative infinity in decibels.
    QTest::newRow("0") << 0.0f << 0.0f << 0.0f << 0.0f << 0.0f << -std::numeric_limits<float>::infinity();
}

void TestTComplexBuffer::conversions()
{
    QFETCH(float, re);
    QFETCH(float, im);
    auto c = complexOf(re, im);
    TBuffer out(1, 0, "out");
    c->Magnitude(&out);
    QTEST(out.data[0], "magnitude");
    c->Phase(&out);
    QTEST(out.data[0], "phase");
    c->Power(&out);
    QTEST(out.data[0], "power");
    c->MagnitudeDb(&out);
    QTEST(out.data[0], "magnitudeDb");
}

void TestTComplexBuffer::productInPlaceAndIntoThirdBuffer()
{
    auto a = complexOf(1, 2);
    auto b = complexOf(3, 4);
    auto product = complexOf(0, 0);
    // (1+2i)(3+4i) = 3+4i+6i+8i² = -5+10i, both into a third buffer and in place.
    product->Multiply(a.get(), b.get());
    QCOMPARE(product->real->data[0], -5.0f);
    QCOMPARE(product->imag->data[0], 10.0f);

    a->Multiply(b.get());
    QCOMPARE(a->real->data[0], -5.0f);
    QCOMPARE(a->imag->data[0], 10.0f);
}

void TestTComplexBuffer::divisionTakesThePolarRoute()
{
    auto q = complexOf(-5, 10);
    auto b = complexOf(3, 4);
    // The quotient is formed from magnitudes and phases, so (-5+10i)/(3+4i) = 1+2i holds only to
    // within 1e-6.
    q->Divide(b.get());
    QVERIFY(std::fabs(q->real->data[0] - 1.0f) < 1e-6f);
    QVERIFY(std::fabs(q->imag->data[0] - 2.0f) < 1e-6f);

    // An exactly imaginary quotient keeps the real part that cos(pi/2) leaves.
    auto i = complexOf(0, 1);
    auto one = complexOf(1, 0);
    i->Divide(one.get());
    QCOMPARE(i->imag->data[0], 1.0f);
    // cos(π/2) in double is a tiny non-zero value, which the real part keeps.
    QCOMPARE(i->real->data[0], float(std::cos(M_PI / 2)));
    QVERIFY(i->real->data[0] != 0.0f);

    // Dividing by itself reads everything before storing.
    auto self = complexOf(3, 4);
    self->Divide(self.get());
    QVERIFY(std::fabs(self->real->data[0] - 1.0f) < 1e-6f);
    QVERIFY(std::fabs(self->imag->data[0]) < 1e-6f);
}

void TestTComplexBuffer::addNumbers()
{
    auto c = complexOf(2, 2);
    // Add with two numbers adds the first to every real element and the second to every imaginary
    // one.
    c->Add(1.0f, -1.0f);
    QCOMPARE(c->real->data[0], 3.0f);
    QCOMPARE(c->imag->data[0], 1.0f);
}

// No widgets are used, so no GUI application is needed.
QTEST_GUILESS_MAIN(TestTComplexBuffer)
#include "tst_tcomplexbuffer.moc"
