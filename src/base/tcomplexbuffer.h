#pragma once

#include "tbuffer.h"

// Complex samples as two owned buffers, "Real" and "Imaginary", of the same length.
// Results are computed in double precision and rounded once when stored; output buffers
// are written at the receiver's indexes without changing their length.
class TComplexBuffer : public TBufferBase {
public:
    TComplexBuffer(uint32 length, float samplingRate, const std::string& name);
    ~TComplexBuffer() override;

    void SetSamplingRate(float rate);

    virtual void Magnitude(TBuffer* out);
    virtual void Phase(TBuffer* out);
    virtual void Power(TBuffer* out);
    virtual void MagnitudeDb(TBuffer* out);
    virtual void Add(TComplexBuffer* a, float x, float y);
    virtual void Add(TComplexBuffer* a, TComplexBuffer* b);
    virtual void Add(float x, float y);
    virtual void Add(TComplexBuffer* b);
    virtual void Multiply(TComplexBuffer* a, float x);
    // The receiver must be neither a nor b; the product in place is Multiply(b).
    virtual void Multiply(TComplexBuffer* a, TComplexBuffer* b);
    virtual void Multiply(float x);
    virtual void Multiply(TComplexBuffer* b);
    // Divides through magnitudes and angles, so b may be the receiver itself.
    virtual void Divide(TComplexBuffer* b);

    TBuffer* real;
    TBuffer* imag;
};

// Creates a complex buffer on the heap; an empty name becomes "TComplexBuffer".
TComplexBuffer* NewTComplexBuffer(uint32 length, float samplingRate, const std::string& name);
