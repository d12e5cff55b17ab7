#include "vectorstate.h"

#if defined(__x86_64__) || defined(__i386__)

#include <immintrin.h>

namespace {

// Built for AVX, whatever the rest of the project is built for; only called where the
// processor and the operating system support it.
__attribute__((target("avx"))) void ZeroUpper()
{
    _mm256_zeroupper();
}

bool HasAvx()
{
    __builtin_cpu_init();
    return __builtin_cpu_supports("avx");
}

} // namespace

void ClearUpperVectorState()
{
    static const bool hasAvx = HasAvx();
    if (hasAvx)
        ZeroUpper();
}

#else

void ClearUpperVectorState() {}

#endif
