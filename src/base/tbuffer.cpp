/*
 * Implements the float buffer library: storage growth, range fills and copies, conversion from and
 * to float, double and 16-, 24- and 32-bit integer samples, element-wise arithmetic and
 * statistics. Each arithmetic step widens its operands to double and narrows once through toFloat
 * when it stores. The integer writers first run scaleAndClip over a whole buffer, which turns its
 * values into scaled codes, and then code16, code32 or storeInt24 truncate each element. Scalar
 * and one-buffer overloads forward to the two-operand forms with this as the source, so in-place
 * and out-of-place results share one loop.
 */
#include "tbuffer.h"

#include <algorithm>
#include <cmath>
#include <cstring>

namespace {

// Integer full scale of the 16-bit and of the 24/32-bit sample formats.
constexpr float kScale16 = 32768.0f;
// 2^31. The 24-bit format also uses this scale and then drops the low byte, so 24-bit and 32-bit
// writes share one clip range.
constexpr float kScale32 = 2147483648.0f;

// Heap copy including the terminator, released with delete[] in TBufferBase's destructor.
char* copyName(const char* text)
{
    const std::size_t size = std::strlen(text) + 1;
    char* copy = new char[size];
    std::memcpy(copy, text, size);
    return copy;
}

// The single narrowing step, used wherever a double result is stored.
float toFloat(double v)
{
    return static_cast<float>(v);
}

// Truncates a scaled, clipped sample toward zero; full scale itself does not fit the format
// and becomes the largest code. A NaN sample, which clipping passes through, becomes 0.
template <typename Int>
Int truncateToCode(float v, float fullScale, Int largest)
{
    // NaN compares false with everything, so Clip leaves it in place, and converting NaN to an
    // integer is undefined in C++; it has to be caught before the cast.
    if (std::isnan(v))
        return 0;
    // Clipping bounds values to +fullScale, e.g. 32768 for 16 bits, one above 32767, so it maps to
    // 32767. -fullScale itself fits and casts to -32768.
    if (v >= fullScale)
        return largest;
    // Truncation toward zero: 100.9 gives 100 and -100.9 gives -100.
    return static_cast<Int>(v);
}

std::int32_t code32(float v)
{
    return truncateToCode<std::int32_t>(v, kScale32, 2147483647);
}

std::int16_t code16(float v)
{
    return truncateToCode<std::int16_t>(v, kScale16, 32767);
}

// The 24-bit code is the 32-bit code without its low byte, least significant byte first.
void storeInt24(std::uint8_t* out, float v)
{
    // After scaling, a sample of 0.5 is 1073741824 (0x40000000), so the bytes written are 0x00,
    // 0x00, 0x40.
    const std::uint32_t bits = static_cast<std::uint32_t>(code32(v));
    out[0] = static_cast<std::uint8_t>(bits >> 8);
    out[1] = static_cast<std::uint8_t>(bits >> 16);
    out[2] = static_cast<std::uint8_t>(bits >> 24);
}

void scaleAndClip(TBuffer* b, float fullScale)
{
    // Scales and clips all of b's length elements in place, not only the k that the caller later
    // writes.
    b->Multiply(fullScale);
    b->Clip(-fullScale, fullScale);
}

} // namespace

// The name is copied into a new char array owned by this object.
TBufferBase::TBufferBase(const std::string& name) : name(copyName(name.c_str())) {}

TBufferBase::~TBufferBase()
{
    delete[] name;
}

void TBufferBase::Hook() {}

TBuffer::TBuffer(uint32 length, float samplingRate, const std::string& name)
    : TBufferBase(name), samplingRate(samplingRate)
{
    // With capacity 0 and data null, SetLength allocates length floats set to 0.0. A length of 0
    // allocates nothing and leaves data null.
    SetLength(length);
}

// other.name converts to a std::string, so the copy gets its own name string and the same sampling
// rate.
TBuffer::TBuffer(const TBuffer& other) : TBufferBase(other.name), samplingRate(other.samplingRate)
{
    SetLength(other.length);
    // The copy's capacity is other.length, not other.capacity; only the first length values are
    // copied.
    std::copy(other.data, other.data + other.length, data);
}

TBuffer::~TBuffer()
{
    delete[] data;
    data = nullptr;
}

void TBuffer::SetSamplingRate(float rate)
{
    samplingRate = rate;
}

void TBuffer::SetLength(uint32 n)
{
    // Growth is to exactly n, never more, so growing one element at a time reallocates on every
    // call. Shrinking keeps the storage.
    if (n > capacity) {
        float* grown = new float[n];
        if (data)
            std::memcpy(grown, data, sizeof(float) * length);
        std::fill(grown + length, grown + n, 0.0f);
        delete[] data;
        data = grown;
        capacity = n;
    }
    // Within the capacity only the count changes. On a 10-element buffer, SetLength(5) followed by
    // SetLength(8) leaves elements 5 to 7 holding their earlier values, not zeros.
    length = n;
}

float* TBuffer::GetData()
{
    return data;
}

void TBuffer::ZeroRange(uint32 from, uint32 to)
{
    // The range is half-open, [from, to); when to is at or below from, nothing happens.
    if (to > from)
        std::memset(data + from, 0, sizeof(float) * (to - from));
}

void TBuffer::ZeroAt(uint32 i)
{
    data[i] = 0.0f;
}

void TBuffer::Zero()
{
    ZeroRange(0, length);
}

void TBuffer::FillRange(float v, uint32 from, uint32 to)
{
    // Half-open range: FillRange(v, 2, 5) sets elements 2, 3 and 4.
    for (uint32 i = from; i < to; ++i)
        data[i] = v;
}

void TBuffer::SetAt(float v, uint32 i)
{
    data[i] = v;
}

void TBuffer::Fill(float v)
{
    FillRange(v, 0, length);
}

void TBuffer::CopyRange(TBuffer* src, uint32 from, uint32 to, uint32 dst)
{
    // memmove allows src to be this buffer with overlapping ranges: CopyRange(this, 0, 4, 1) moves
    // elements 0 to 3 up to indexes 1 to 4.
    if (to > from)
        std::memmove(data + dst, src->data + from, sizeof(float) * (to - from));
}

void TBuffer::CopyFrom(TBuffer* src)
{
    // Copies only the shorter length. A 10-element receiver given a 4-element source keeps its
    // elements 4 to 9 unchanged.
    const uint32 n = std::min(length, src->length);
    if (n > 0)
        std::memmove(data, src->data, sizeof(float) * n);
}

void TBuffer::ReadFloat(const float* in, uint32 k)
{
    // Fills the first k elements; length and capacity stay as they are.
    for (uint32 i = 0; i < k; ++i)
        data[i] = in[i];
}

void TBuffer::ReadDouble(const double* in, uint32 k)
{
    for (uint32 i = 0; i < k; ++i)
        data[i] = toFloat(in[i]);
}

void TBuffer::ReadInt16(const std::int16_t* in, uint32 k)
{
    // Full scale is 32768: -32768 reads as -1.0, 32767 as about 0.99997.
    for (uint32 i = 0; i < k; ++i)
        data[i] = toFloat(in[i] * (1.0 / 32768.0));
}

void TBuffer::ReadInt24(const std::uint8_t* in, uint32 k)
{
    for (uint32 i = 0; i < k; ++i) {
        // The three bytes land in bits 8 to 31, so the sign comes from the last byte. The bytes
        // 0x00, 0x00, 0x80 give 0x80000000, which reads as -1.0.
        const std::uint32_t bits = (std::uint32_t(in[3 * i]) << 8) | (std::uint32_t(in[3 * i + 1]) << 16)
                                   | (std::uint32_t(in[3 * i + 2]) << 24);
        data[i] = toFloat(static_cast<std::int32_t>(bits) * (1.0 / 2147483648.0));
    }
}

void TBuffer::ReadInt32(const std::int32_t* in, uint32 k)
{
    for (uint32 i = 0; i < k; ++i)
        data[i] = toFloat(in[i] * (1.0 / 2147483648.0));
}

void TBuffer::WriteFloat(float* out, uint32 k)
{
    for (uint32 i = 0; i < k; ++i)
        out[i] = data[i];
}

void TBuffer::WriteDouble(double* out, uint32 k)
{
    // Widening float to double is exact, so no rounding happens here.
    for (uint32 i = 0; i < k; ++i)
        out[i] = data[i];
}

void TBuffer::WriteInt16(std::int16_t* out, uint32 k)
{
    // Examples: 0.5 becomes 16384; 1.2 clips to 32768 and stores 32767; -1.0 stores -32768.
    scaleAndClip(this, kScale16);
    for (uint32 i = 0; i < k; ++i)
        out[i] = code16(data[i]);
}

void TBuffer::WriteInt24(std::uint8_t* out, uint32 k)
{
    // The 24-bit path scales by 2^31 like the 32-bit one; storeInt24 then keeps the top three
    // bytes.
    scaleAndClip(this, kScale32);
    for (uint32 i = 0; i < k; ++i)
        storeInt24(out + 3 * i, data[i]);
}

void TBuffer::WriteInt32(std::int32_t* out, uint32 k)
{
    scaleAndClip(this, kScale32);
    for (uint32 i = 0; i < k; ++i)
        out[i] = code32(data[i]);
}

void TBuffer::InterleaveInt16(TBuffer* first, TBuffer* second, std::int16_t* out, uint32 k)
{
    // The receiver is neither read nor changed; first and second are scaled and clipped in place.
    scaleAndClip(first, kScale16);
    scaleAndClip(second, kScale16);
    for (uint32 i = 0; i < k; ++i) {
        // Frames are stored in pairs: out[2i] from first, out[2i+1] from second.
        out[2 * i] = code16(first->data[i]);
        out[2 * i + 1] = code16(second->data[i]);
    }
}

void TBuffer::InterleaveInt24(TBuffer* first, TBuffer* second, std::uint8_t* out, uint32 k)
{
    scaleAndClip(first, kScale32);
    scaleAndClip(second, kScale32);
    for (uint32 i = 0; i < k; ++i) {
        // Each frame takes 6 bytes: first's three bytes, then second's three.
        storeInt24(out + 6 * i, first->data[i]);
        storeInt24(out + 6 * i + 3, second->data[i]);
    }
}

void TBuffer::Clip(float lo, float hi)
{
    // Elements between lo and hi, and NaN, which fails both comparisons, are left as they are.
    for (uint32 i = 0; i < length; ++i) {
        if (data[i] > hi)
            data[i] = hi;
        else if (data[i] < lo)
            data[i] = lo;
    }
}

// Forwards with this as a, so each element reads and writes the same slot.
void TBuffer::Add(float x)
{
    Add(this, x);
}

void TBuffer::Add(TBuffer* b)
{
    Add(this, b);
}

void TBuffer::Add(TBuffer* a, float x)
{
    // The sum is formed in double and rounded once when stored.
    for (uint32 i = 0; i < length; ++i)
        data[i] = toFloat(double(x) + a->data[i]);
}

void TBuffer::Add(TBuffer* a, TBuffer* b)
{
    for (uint32 i = 0; i < length; ++i)
        data[i] = toFloat(double(a->data[i]) + b->data[i]);
}

void TBuffer::Subtract(float x)
{
    Subtract(this, x);
}

void TBuffer::Subtract(TBuffer* b)
{
    Subtract(this, b);
}

void TBuffer::Subtract(TBuffer* a, float x)
{
    for (uint32 i = 0; i < length; ++i)
        data[i] = toFloat(double(a->data[i]) - x);
}

void TBuffer::Subtract(TBuffer* a, TBuffer* b)
{
    for (uint32 i = 0; i < length; ++i)
        data[i] = toFloat(double(a->data[i]) - b->data[i]);
}

void TBuffer::Multiply(float x)
{
    Multiply(this, x);
}

void TBuffer::Multiply(TBuffer* b)
{
    Multiply(this, b);
}

void TBuffer::Multiply(TBuffer* a, float x)
{
    for (uint32 i = 0; i < length; ++i)
        data[i] = toFloat(double(x) * a->data[i]);
}

void TBuffer::Multiply(TBuffer* a, TBuffer* b)
{
    for (uint32 i = 0; i < length; ++i)
        data[i] = toFloat(double(a->data[i]) * b->data[i]);
}

// Division by a number goes through the float reciprocal, as the stored results rely on.
void TBuffer::Divide(float x)
{
    // A divisor of 0 gives an infinite reciprocal, so zero elements become NaN and all others
    // become infinite.
    Multiply(toFloat(1.0 / x));
}

void TBuffer::Divide(TBuffer* b)
{
    Divide(this, b);
}

void TBuffer::Divide(TBuffer* a, float x)
{
    // Same reciprocal step as the one-argument form, but reading from a.
    Multiply(a, toFloat(1.0 / x));
}

void TBuffer::Divide(TBuffer* a, TBuffer* b)
{
    // Unlike the scalar forms, buffer-by-buffer division divides each element directly in double.
    for (uint32 i = 0; i < length; ++i)
        data[i] = toFloat(double(a->data[i]) / b->data[i]);
}

void TBuffer::AccumulateInt16(const std::int16_t* src, float gain, uint32 k, uint32 dstOffset, uint32 srcOffset)
{
    // The gain and the 16-bit full scale combine in double: with gain 1.0, a sample of 16384 adds
    // 0.5.
    const double g = gain * (1.0 / 32768.0);
    // Reads src[srcOffset] to src[srcOffset+k-1] and adds them to data[dstOffset] onward; earlier
    // contents are kept and added to.
    for (uint32 i = 0; i < k; ++i)
        data[dstOffset + i] = toFloat(g * src[srcOffset + i] + data[dstOffset + i]);
}

void TBuffer::Accumulate(TBuffer* src, float gain, uint32 k, uint32 dstOffset, uint32 srcOffset)
{
    for (uint32 i = 0; i < k; ++i)
        data[dstOffset + i] = toFloat(double(gain) * src->data[srcOffset + i] + data[dstOffset + i]);
}

void TBuffer::ScaleOffset(float x, float y)
{
    ScaleOffset(this, x, y);
}

void TBuffer::MultiplyAccumulate(TBuffer* src, float g, uint32 k)
{
    // Accumulation from offset 0 on both sides over k elements.
    Accumulate(src, g, k, 0, 0);
}

void TBuffer::MultiplyAccumulate(TBuffer* src, float g)
{
    // Same as above over the receiver's whole length.
    Accumulate(src, g, length, 0, 0);
}

void TBuffer::MultiplyAccumulate(TBuffer* a, TBuffer* b, uint32 k)
{
    // Adds the element-wise product of a and b to the receiver's existing values.
    for (uint32 i = 0; i < k; ++i)
        data[i] = toFloat(double(a->data[i]) * b->data[i] + data[i]);
}

void TBuffer::MultiplyAccumulate(TBuffer* a, TBuffer* b)
{
    MultiplyAccumulate(a, b, length);
}

void TBuffer::ScaleOffset(TBuffer* src, float x, float y)
{
    // Each element becomes x * src + y; for example x 2 and y 1 turn 3 into 7.
    for (uint32 i = 0; i < length; ++i)
        data[i] = toFloat(double(x) * src->data[i] + y);
}

void TBuffer::MultiplyAdd(TBuffer* a, float x, TBuffer* b)
{
    // Each element becomes x * a + b.
    for (uint32 i = 0; i < length; ++i)
        data[i] = toFloat(double(x) * a->data[i] + b->data[i]);
}

void TBuffer::MultiplyAdd(TBuffer* a, TBuffer* b, TBuffer* c)
{
    // Each element becomes a * b + c, computed in double and rounded once.
    for (uint32 i = 0; i < length; ++i)
        data[i] = toFloat(double(a->data[i]) * b->data[i] + c->data[i]);
}

void TBuffer::Sqrt()
{
    Sqrt(this);
}

void TBuffer::Sqrt(TBuffer* src)
{
    // Negative elements give NaN.
    for (uint32 i = 0; i < length; ++i)
        data[i] = toFloat(std::sqrt(double(src->data[i])));
}

// Repeated float products rather than a power function: every step rounds, as the
// stored results rely on. Exponent 0 is a[i]^0 = 1 and exponent 1 a copy of a.
void TBuffer::Power(TBuffer* a, uint32 p)
{
    if (p == 0) {
        Fill(1.0f);
        return;
    }
    if (p == 1) {
        Multiply(a, 1.0f);
        return;
    }
    // Multiply(a, a) gives a^2, and each later Multiply(a) multiplies the receiver by a once more:
    // for p = 3 there is one extra step, a^2 * a.
    Multiply(a, a);
    for (uint32 step = 2; step < p; ++step)
        Multiply(a);
}

void TBuffer::Ramp(float start, float end)
{
    Ramp(this, start, end);
}

// The gain is a running double sum, neither rounded between elements nor recomputed
// from the index, so long ramps accumulate exactly the drift the callers expect.
void TBuffer::Ramp(TBuffer* src, float start, float end)
{
    // A buffer of length 1 has step 0 and uses only start. For length 5, start 0 and end 1, the
    // step is 0.25 and the gains are 0, 0.25, 0.5, 0.75 and 1.0.
    const double step = length > 1 ? (double(end) - start) / (double(length) - 1.0) : 0.0;
    double gain = start;
    for (uint32 i = 0; i < length; ++i) {
        data[i] = toFloat(gain * src->data[i]);
        gain += step;
    }
}

float TBuffer::Max()
{
    if (length == 0)
        return 0.0f;
    // The scan starts from the first element and replaces it only on a strictly greater value.
    float best = data[0];
    for (uint32 i = 1; i < length; ++i)
        if (data[i] > best)
            best = data[i];
    return best;
}

float TBuffer::Min()
{
    if (length == 0)
        return 0.0f;
    float best = data[0];
    for (uint32 i = 1; i < length; ++i)
        if (data[i] < best)
            best = data[i];
    return best;
}

float TBuffer::MaxAbs()
{
    if (length == 0)
        return 0.0f;
    // Compares absolute values, so -3 and 2 give 3.
    float best = std::fabs(data[0]);
    for (uint32 i = 1; i < length; ++i)
        if (std::fabs(data[i]) > best)
            best = std::fabs(data[i]);
    return best;
}

float TBuffer::MinAbs()
{
    if (length == 0)
        return 0.0f;
    float best = std::fabs(data[0]);
    for (uint32 i = 1; i < length; ++i)
        if (std::fabs(data[i]) < best)
            best = std::fabs(data[i]);
    return best;
}

float TBuffer::RMS()
{
    if (length == 0)
        return 0.0f;
    // The squares are summed in double. For the values 3 and 4 the sum is 25, and the result is
    // sqrt(25 / 2), about 3.5355.
    double sum = 0.0;
    for (uint32 i = 0; i < length; ++i)
        sum += double(data[i]) * data[i];
    return toFloat(std::sqrt(sum / length));
}

void TBuffer::ToDecibels()
{
    // Treats elements as amplitudes: 0.5 becomes about -6.02, 0 becomes -infinity, and negative
    // values become NaN.
    for (uint32 i = 0; i < length; ++i)
        data[i] = toFloat(20.0 * std::log10(double(data[i])));
}

TBuffer* NewTBuffer(uint32 length, float samplingRate, const std::string& name)
{
    // The caller owns the returned buffer.
    return new TBuffer(length, samplingRate, name.empty() ? std::string("TBuffer") : name);
}
