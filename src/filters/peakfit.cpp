#include "peakfit.h"

#include "biquaddesign.h"
#include "biquadmagnitude.h"
#include "pseudorandom.h"
#include "vectorstate.h"

#include <QtGlobal>

#include <algorithm>
#include <array>
#include <cmath>

namespace {

constexpr double pi = 3.14159265358979323846;
constexpr int probeCount = 7;
constexpr int maxPasses = 500;
// Every pass but the first and the last.
constexpr int randomCandidates = maxPasses - 2;
constexpr int batchSize = 4;
constexpr float tolerance = 0.01f;

using ProbeValues = std::array<float, probeCount>;
using ProbePhi = std::array<double, probeCount>;

struct PeakCandidate {
    float gain;
    float frequency;
    float q;
};

ProbePhi ProbePhiAround(float samplingRate, float frequency)
{
    static constexpr std::array<float, probeCount> factors = {1.0f, 1.1f, 0.9090909f, 1.2f,
                                                               0.8333333f, 2.0f, 0.5f};
    const double k = 2.0 * pi / double(samplingRate);
    ProbePhi phi;
    for (int i = 0; i < probeCount; ++i) {
        const float probe = frequency * factors[i];
        phi[i] = SinSquaredHalfAngle(double(probe) * k);
    }
    return phi;
}

ProbeValues MagnitudesAt(const BiquadCoefficients& c, const ProbePhi& phi)
{
    ProbeValues values;
    BiquadMagnitude(c).AtEach(phi.data(), probeCount, values.data());
    return values;
}

// RMS of the relative differences between c's magnitudes at the probes and target, in single
// precision; or, as soon as it is certain to come out at bound or above, a value at or above
// bound without evaluating the remaining probes. The squares only add to the sum, so the
// error of a partial sum is a floor for the whole: most candidates are decided by the first
// probes.
float RmsRelativeError(const BiquadCoefficients& c, const ProbePhi& phi, const ProbeValues& target, float bound)
{
    const BiquadMagnitude magnitude(c);
    float sum = 0.0f;
    float error = 0.0f;
    for (int i = 0; i < probeCount; ++i) {
        const float relative = (magnitude.At(phi[i]) - target[i]) / target[i];
        sum += relative * relative;
        error = std::sqrt(0.14285715f * sum);
        if (error >= bound)
            break;
    }
    return error;
}

// QuantizedQ20(Normalised(exact, true)), rounding only what can change: the leading
// coefficients come out of the normalisation as exactly 1, which the rounding keeps.
BiquadCoefficients RoundedPeak(const BiquadCoefficients& exact)
{
    BiquadCoefficients c = Normalised(exact, true);
    c.b1 = QuantizeQ20(c.b1);
    c.b2 = QuantizeQ20(c.b2);
    c.a1 = QuantizeQ20(c.a1);
    c.a2 = QuantizeQ20(c.a2);
    return c;
}

// In [-1, 0]: the search only ever lowers a parameter.
float NextOffset(PseudoRandomGenerator& random)
{
    const uint32 r = random.Next();
    return (float(r) - 32767.0f) * 3.0518509e-5f;
}

} // namespace

BiquadCoefficients FitPeak(float samplingRate, float gainDb, float frequency, float q)
{
    ClearUpperVectorState();
    const ProbePhi phi = ProbePhiAround(samplingRate, frequency);
    const PeakCandidate stored{gainDb, frequency, q};
    const BiquadCoefficients exact = DesignPeak(samplingRate, gainDb, frequency, q);
    const ProbeValues target = MagnitudesAt(exact, phi);

    PeakCandidate best = stored;
    float bestError = 1.0f;
    // Whether the candidate meets the tolerance; if not, it is recorded when it is the best so
    // far. bestError never falls below the tolerance, so an error cut short at bestError
    // misses both.
    const auto meetsTolerance = [&](const PeakCandidate& candidate, const BiquadCoefficients& rounded) {
        const float error = RmsRelativeError(rounded, phi, target, bestError);
        if (error < tolerance)
            return true;
        if (error < bestError) {
            bestError = error;
            best = candidate;
        }
        return false;
    };

    // Pass 1: the stored parameters.
    BiquadCoefficients rounded = RoundedPeak(exact);
    if (meetsTolerance(stored, rounded))
        return rounded;

    // Passes 2 to 499: random candidates of three draws each. Their designs do not depend on
    // the evaluations, so a batch of them is designed ahead, which lets the processor work on
    // several at once; the evaluations still run in order, and the generator is left after
    // the draws of the last candidate evaluated.
    PseudoRandomGenerator& random = PeakSearchRandom();
    for (int first = 0; first < randomCandidates; first += batchSize) {
        const int count = std::min(batchSize, randomCandidates - first);
        std::array<PeakCandidate, batchSize> candidates;
        std::array<PseudoRandomGenerator, batchSize> afterDraws;
        PseudoRandomGenerator ahead = random;
        for (int i = 0; i < count; ++i) {
            const float gainOffset = NextOffset(ahead);
            const float frequencyOffset = NextOffset(ahead);
            const float qOffset = NextOffset(ahead);
            candidates[i] = {stored.gain + gainOffset, stored.frequency + frequencyOffset,
                             stored.q + qOffset};
            afterDraws[i] = ahead;
        }
        std::array<BiquadCoefficients, batchSize> designs;
        for (int i = 0; i < count; ++i) {
            const PeakCandidate& c = candidates[i];
            designs[i] = RoundedPeak(DesignPeak(samplingRate, c.gain, c.frequency, c.q));
        }
        for (int i = 0; i < count; ++i) {
            if (meetsTolerance(candidates[i], designs[i])) {
                random = afterDraws[i];
                return designs[i];
            }
        }
        random = ahead;
    }

    // Pass 500: the best candidate again, so that the section ends with the best error found.
    // Without a recorded best (every error 1 or more, or not a number) this repeats pass 1.
    rounded = RoundedPeak(DesignPeak(samplingRate, best.gain, best.frequency, best.q));
    const bool metTolerance = meetsTolerance(best, rounded);
    // The count is of the passes that missed the tolerance.
    qDebug("Coefficient Iterations = %d Variation = %g   f=%g, q=%g, g=%g",
           metTolerance ? maxPasses - 1 : maxPasses, double(bestError), double(frequency),
           double(q), double(gainDb));
    return rounded;
}
