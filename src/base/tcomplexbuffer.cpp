/*
 * Complex buffer operations on two owned TBuffers. Construction makes both parts, and the
 * element-wise loops run over real->length and write straight into the parts' data arrays. The
 * scalar and sum forms hand each part to TBuffer's own Add and Multiply. Magnitude, phase, power
 * and decibel results go to a separate output buffer that must hold at least real->length
 * elements.
 */
#include "tcomplexbuffer.h"

#include <cmath>
#include <memory>

namespace {

float toFloat(double v)
{
    return static_cast<float>(v);
}

// Squared magnitude in double: 3 and 4 give 25.
double squaredMagnitude(float re, float im)
{
    return double(re) * re + double(im) * im;
}

} // namespace

TComplexBuffer::TComplexBuffer(uint32 length, float samplingRate, const std::string& name)
    : TBufferBase(name)
{
    // Both parts are made before this object owns either: when the second cannot be made,
    // the first is freed again instead of being left behind.
    std::unique_ptr<TBuffer> realPart(NewTBuffer(length, samplingRate, "Real"));
    std::unique_ptr<TBuffer> imaginaryPart(NewTBuffer(length, samplingRate, "Imaginary"));
    real = realPart.release();
    imag = imaginaryPart.release();
}

TComplexBuffer::~TComplexBuffer()
{
    // The two parts are owned here and deleted together with the complex buffer.
    delete real;
    delete imag;
}

void TComplexBuffer::SetSamplingRate(float rate)
{
    // Keeps the two parts at the same rate.
    real->SetSamplingRate(rate);
    imag->SetSamplingRate(rate);
}

void TComplexBuffer::Magnitude(TBuffer* out)
{
    // 3 + 4i gives a magnitude of 5.
    for (uint32 i = 0; i < real->length; ++i)
        out->data[i] = toFloat(std::sqrt(squaredMagnitude(real->data[i], imag->data[i])));
}

void TComplexBuffer::Phase(TBuffer* out)
{
    for (uint32 i = 0; i < real->length; ++i)
        out->data[i] = toFloat(std::atan2(double(imag->data[i]), double(real->data[i])));
}

void TComplexBuffer::Power(TBuffer* out)
{
    for (uint32 i = 0; i < real->length; ++i)
        out->data[i] = toFloat(squaredMagnitude(real->data[i], imag->data[i]));
}

void TComplexBuffer::MagnitudeDb(TBuffer* out)
{
    for (uint32 i = 0; i < real->length; ++i)
        out->data[i] = toFloat(10.0 * std::log10(squaredMagnitude(real->data[i], imag->data[i])));
}

void TComplexBuffer::Add(TComplexBuffer* a, float x, float y)
{
    real->Add(a->real, x);
    // x is added to the real part and y to the imaginary part.
    imag->Add(a->imag, y);
}

void TComplexBuffer::Add(TComplexBuffer* a, TComplexBuffer* b)
{
    real->Add(a->real, b->real);
    imag->Add(a->imag, b->imag);
}

void TComplexBuffer::Add(float x, float y)
{
    Add(this, x, y);
}

void TComplexBuffer::Add(TComplexBuffer* b)
{
    Add(this, b);
}

void TComplexBuffer::Multiply(TComplexBuffer* a, float x)
{
    real->Multiply(a->real, x);
    imag->Multiply(a->imag, x);
}

void TComplexBuffer::Multiply(TComplexBuffer* a, TComplexBuffer* b)
{
    for (uint32 i = 0; i < real->length; ++i) {
        // (1 + 2i)(3 + 4i) gives 3 - 8 for the real part and 4 + 6 for the imaginary part, so -5 +
        // 10i.
        real->data[i] = toFloat(double(a->real->data[i]) * b->real->data[i]
                                - double(a->imag->data[i]) * b->imag->data[i]);
        imag->data[i] = toFloat(double(a->real->data[i]) * b->imag->data[i]
                                + double(a->imag->data[i]) * b->real->data[i]);
    }
}

void TComplexBuffer::Multiply(float x)
{
    Multiply(this, x);
}

void TComplexBuffer::Multiply(TComplexBuffer* b)
{
    for (uint32 i = 0; i < real->length; ++i) {
        // The receiver's element is read into locals before either part is written, so the new
        // real part does not feed the imaginary formula; b may also be the receiver, which squares
        // it.
        const double re = real->data[i], im = imag->data[i];
        const double bre = b->real->data[i], bim = b->imag->data[i];
        real->data[i] = toFloat(re * bre - im * bim);
        imag->data[i] = toFloat(re * bim + im * bre);
    }
}

// The quotient goes through magnitudes and angles; a 0 + 0i divisor gives an infinite or
// NaN magnitude, as IEEE arithmetic has it.
void TComplexBuffer::Divide(TComplexBuffer* b)
{
    for (uint32 i = 0; i < real->length; ++i) {
        const float re = real->data[i], im = imag->data[i];
        const float bre = b->real->data[i], bim = b->imag->data[i];
        // Example: (0 + 2i) / (1 + 1i) has m = 2 / sqrt 2 = sqrt 2 and phi = pi/2 - pi/4 = pi/4,
        // which gives 1 + 1i.
        const double m = std::sqrt(squaredMagnitude(re, im)) / std::sqrt(squaredMagnitude(bre, bim));
        const double phi = std::atan2(double(im), double(re)) - std::atan2(double(bim), double(bre));
        real->data[i] = toFloat(m * std::cos(phi));
        imag->data[i] = toFloat(m * std::sin(phi));
    }
}

TComplexBuffer* NewTComplexBuffer(uint32 length, float samplingRate, const std::string& name)
{
    // The caller owns the returned buffer.
    return new TComplexBuffer(length, samplingRate, name.empty() ? std::string("TComplexBuffer") : name);
}
