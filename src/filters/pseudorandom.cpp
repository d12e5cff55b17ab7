#include "pseudorandom.h"

uint32 PseudoRandomGenerator::Next()
{
    // uint32 arithmetic wraps modulo 2^32, which is the generator's modulus.
    state = state * 214013u + 2531011u;
    return (state >> 16) & Max;
}

PseudoRandomGenerator& PeakSearchRandom()
{
    static PseudoRandomGenerator generator;
    return generator;
}
