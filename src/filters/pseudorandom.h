#pragma once

#include "types.h"

// Linear congruential generator with 15-bit output. Fixed here rather than taken from the C
// library so that every peak design comes out the same on every platform.
class PseudoRandomGenerator {
public:
    static constexpr uint32 Max = 0x7FFF;

    // Uniform integer in 0 ... Max.
    uint32 Next();

private:
    uint32 state = 1;
};

// The one process-wide generator of the peak search. It is never seeded and nothing else
// draws from it: every run of the program sees the same sequence, and each design continues
// where the previous one left it. GUI thread only.
PseudoRandomGenerator& PeakSearchRandom();
