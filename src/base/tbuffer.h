#pragma once

#include "types.h"

#include <cstdint>
#include <string>

// Named base of the buffer library's classes. The name is copied at construction and
// only read again to name a copy of the buffer.
class TBufferBase {
public:
    explicit TBufferBase(const std::string& name);
    TBufferBase(const TBufferBase&) = delete;
    TBufferBase& operator=(const TBufferBase&) = delete;
    virtual ~TBufferBase();
    virtual void Hook();

protected:
    char* name;
};

// A named, growable array of floats with a sampling rate and element-wise operations.
//
// Every operation computes each element in double precision from the float operands and
// rounds once when it stores. Operands are read at the receiver's indexes and never
// checked: the caller guarantees sizes, ranges and counts. Only SetLength changes the
// length, and only SetLength allocates (when the length exceeds the capacity).
//
// Integer sample formats use -1.0 ... +1.0 as full scale. The integer writers scale and
// clip the whole buffer in place before they write; write from a copy to keep the values.
class TBuffer : public TBufferBase {
public:
    TBuffer(uint32 length, float samplingRate, const std::string& name);
    TBuffer(const TBuffer& other);
    TBuffer& operator=(const TBuffer&) = delete;
    ~TBuffer() override;

    void SetSamplingRate(float rate);

    virtual void SetLength(uint32 n);
    virtual float* GetData();

    virtual void ZeroRange(uint32 from, uint32 to);
    virtual void ZeroAt(uint32 i);
    virtual void Zero();
    virtual void FillRange(float v, uint32 from, uint32 to);
    virtual void SetAt(float v, uint32 i);
    virtual void Fill(float v);
    virtual void CopyRange(TBuffer* src, uint32 from, uint32 to, uint32 dst);
    virtual void CopyFrom(TBuffer* src);

    virtual void ReadFloat(const float* in, uint32 k);
    virtual void ReadDouble(const double* in, uint32 k);
    virtual void ReadInt16(const std::int16_t* in, uint32 k);
    virtual void ReadInt24(const std::uint8_t* in, uint32 k);
    virtual void ReadInt32(const std::int32_t* in, uint32 k);
    virtual void WriteFloat(float* out, uint32 k);
    virtual void WriteDouble(double* out, uint32 k);
    virtual void WriteInt16(std::int16_t* out, uint32 k);
    virtual void WriteInt24(std::uint8_t* out, uint32 k);
    virtual void WriteInt32(std::int32_t* out, uint32 k);
    virtual void InterleaveInt16(TBuffer* first, TBuffer* second, std::int16_t* out, uint32 k);
    virtual void InterleaveInt24(TBuffer* first, TBuffer* second, std::uint8_t* out, uint32 k);

    virtual void Clip(float lo, float hi);

    virtual void Add(float x);
    virtual void Add(TBuffer* b);
    virtual void Add(TBuffer* a, float x);
    virtual void Add(TBuffer* a, TBuffer* b);
    virtual void Subtract(float x);
    virtual void Subtract(TBuffer* b);
    virtual void Subtract(TBuffer* a, float x);
    virtual void Subtract(TBuffer* a, TBuffer* b);
    virtual void Multiply(float x);
    virtual void Multiply(TBuffer* b);
    virtual void Multiply(TBuffer* a, float x);
    virtual void Multiply(TBuffer* a, TBuffer* b);
    virtual void Divide(float x);
    virtual void Divide(TBuffer* b);
    virtual void Divide(TBuffer* a, float x);
    virtual void Divide(TBuffer* a, TBuffer* b);

    virtual void AccumulateInt16(const std::int16_t* src, float gain, uint32 k, uint32 dstOffset,
                                 uint32 srcOffset);
    virtual void Accumulate(TBuffer* src, float gain, uint32 k, uint32 dstOffset, uint32 srcOffset);
    virtual void ScaleOffset(float x, float y);
    virtual void MultiplyAccumulate(TBuffer* src, float g, uint32 k);
    virtual void MultiplyAccumulate(TBuffer* src, float g);
    virtual void MultiplyAccumulate(TBuffer* a, TBuffer* b, uint32 k);
    virtual void MultiplyAccumulate(TBuffer* a, TBuffer* b);
    virtual void ScaleOffset(TBuffer* src, float x, float y);
    virtual void MultiplyAdd(TBuffer* a, float x, TBuffer* b);
    virtual void MultiplyAdd(TBuffer* a, TBuffer* b, TBuffer* c);
    virtual void Sqrt();
    virtual void Sqrt(TBuffer* src);
    virtual void Power(TBuffer* a, uint32 p);
    virtual void Ramp(float start, float end);
    virtual void Ramp(TBuffer* src, float start, float end);

    // Statistics; each returns 0 for an empty buffer.
    virtual float Max();
    virtual float Min();
    virtual float MaxAbs();
    virtual float MinAbs();
    virtual float RMS();

    virtual void ToDecibels();

    float* data = nullptr;
    uint32 capacity = 0;
    uint32 length = 0;
    float samplingRate;
};

// Creates a buffer on the heap; an empty name becomes "TBuffer". The caller owns it.
TBuffer* NewTBuffer(uint32 length, float samplingRate, const std::string& name);
