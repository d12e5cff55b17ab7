#pragma once

#include "biquad.h"

// Rounded coefficients of a peak section (gain in dB other than 0, frequency in Hz, Q) that
// come closest to its exact response.
//
// Rounding to 20 fractional bits, together with scaling the numerator to b0 = 1, moves the
// response away from the exact design. The search compares the rounded response with the
// exact one at seven probe frequencies around the centre and tries up to 498 random
// candidates with lowered gain, frequency and Q; it stops at the first candidate within 1 %
// RMS and otherwise ends on the best one found, writing one debug line. It draws from
// PeakSearchRandom(). Single-precision steps are part of the result and kept as they are.
BiquadCoefficients FitPeak(float samplingRate, float gainDb, float frequency, float q);
