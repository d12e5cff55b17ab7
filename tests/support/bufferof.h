#pragma once

#include "tbuffer.h"

#include <memory>
#include <vector>

// A buffer holding the given values, owned by the test.
inline std::unique_ptr<TBuffer> BufferOf(const std::vector<float>& values)
{
    std::unique_ptr<TBuffer> buffer(NewTBuffer(uint32(values.size()), 0, "values"));
    buffer->ReadFloat(values.data(), uint32(values.size()));
    return buffer;
}
