#pragma once

#include "biquad.h"

// Exact second-order designs, before normalisation and rounding. Frequencies and the sampling
// rate in Hz, gain in dB. Low-pass and high-pass after R. Bristow-Johnson's Audio EQ Cookbook
// (with another alpha, see the source); the peak is the allpass-based boost/cut section of
// U. Zoelzer, "Digital Audio Signal Processing".

BiquadCoefficients DesignLowPass(double samplingRate, float frequency, float q);
BiquadCoefficients DesignHighPass(double samplingRate, float frequency, float q);
// The bandwidth is frequency / q Hz. A gain of exactly 0 dB still gives a (flat) allpass form;
// callers that want the plain flat section for 0 dB use BiquadCoefficients{}.
BiquadCoefficients DesignPeak(double samplingRate, float gainDb, float frequency, float q);

// Scales to a0 = 1; with unitNumeratorLead, also the numerator to b0 = 1 (the peak sections,
// whose b0 the device takes as 1).
BiquadCoefficients Normalised(BiquadCoefficients c, bool unitNumeratorLead);

// Every coefficient through QuantizeQ20.
BiquadCoefficients QuantizedQ20(const BiquadCoefficients& c);
