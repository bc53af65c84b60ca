#include "Audio/DecimatingLowPassFilter.h"

#include <juce_audio_basics/juce_audio_basics.h>

#include <algorithm>
#include <cmath>

namespace
{
/** The zeroth-order modified Bessel function of the first kind, by its power series (which
    converges quickly for the Kaiser window's arguments, below 20). */
double besselI0 (double x) noexcept
{
    double sum = 1.0, term = 1.0;
    const auto quarterSquare = 0.25 * x * x;
    for (int k = 1; k < 200 && term > sum * 1.0e-17; ++k)
    {
        term *= quarterSquare / ((double) k * (double) k);
        sum += term;
    }
    return sum;
}
} // namespace

DecimatingLowPassFilter::DecimatingLowPassFilter()
    : phaseTaps ((size_t) (maxTaps + maxFactor), 0.0f), phaseSamples ((size_t) (maxInputSamples + maxFactor), 0.0f)
{
    phaseTaps[0] = 1.0f;
}

void DecimatingLowPassFilter::design (double inputRate, double outputRate) noexcept
{
    // Device thread: no allocation; the arrays were sized for the longest filter.
    if (inputRate == designedInputRate && outputRate == designedOutputRate)
        return;
    designedInputRate = inputRate;
    designedOutputRate = outputRate;

    // Everything from the lower rate's half up is stopband; the band below passEdge is kept.
    const auto stopEdge = 0.5 * outputRate / inputRate; // in cycles per input sample
    const auto passEdge = std::min (20000.0 / inputRate, 0.9 * stopEdge);

    // Kaiser's estimate: the taps that reach the attenuation over the transition band.
    const auto spread = (stopbandDecibels - 7.95) / 14.36;
    auto taps = (int) std::min ((double) maxTaps, std::ceil (spread / (stopEdge - passEdge)) + 1.0);
    taps = std::min (maxTaps, taps | 1);
    // The transition those taps make, ending at the stop edge (a capped length makes it wider
    // and moves the cutoff down, never the stop edge up).
    const auto transition = spread / (double) (taps - 1);
    const auto cutoff = std::max (0.5 * stopEdge, stopEdge - 0.5 * transition);

    const auto half = (taps - 1) / 2;
    const auto beta = 0.1102 * (stopbandDecibels - 8.7);
    const auto windowScale = 1.0 / besselI0 (beta);
    numTaps = taps;
    factor = std::clamp ((int) std::floor (inputRate / outputRate), 1, maxFactor);
    phaseLength = (numTaps + factor - 1) / factor;
    std::fill (phaseTaps.begin(), phaseTaps.end(), 0.0f);
    const auto tapAt = [this] (int t) -> float&
    { return phaseTaps[(size_t) ((t % factor) * phaseLength + t / factor)]; };

    double sum = 0.0;
    for (int t = 0; t < taps; ++t)
    {
        const auto x = (double) (t - half);
        const auto sinc = x == 0.0 ? 2.0 * cutoff
                                   : std::sin (juce::MathConstants<double>::twoPi * cutoff * x) /
                                         (juce::MathConstants<double>::pi * x);
        const auto r = half > 0 ? x / (double) half : 0.0;
        const auto tap = sinc * besselI0 (beta * std::sqrt (std::max (0.0, 1.0 - r * r))) * windowScale;
        tapAt (t) = (float) tap;
        sum += tap;
    }

    // A gain of 1 at 0 Hz: the flat band is then level to within the ripple.
    const auto scale = (float) (1.0 / sum);
    for (int t = 0; t < taps; ++t)
        tapAt (t) *= scale;
}

void DecimatingLowPassFilter::process (const float* input, int numZerosBefore, int numInput, float* output,
                                       int count) noexcept
{
    // Device thread: no allocation, no lock.
    jassert (count >= 0 && count <= getMaxOutputsPerCall());
    count = std::clamp (count, 0, getMaxOutputsPerCall());
    const auto window = getWindowLength (count);
    const auto inputEnd = numZerosBefore + std::max (0, numInput);
    const auto phaseSize = count + phaseLength - 1;

    // Split the window by phase: phase p holds window samples p, p + factor, p + 2 factor...
    for (int p = 0; p < factor; ++p)
    {
        auto* samples = phaseSamples.data() + (size_t) (p * phaseSize);
        for (int i = 0, k = p; i < phaseSize; ++i, k += factor)
            samples[i] = k >= numZerosBefore && k < inputEnd && k < window ? input[k - numZerosBefore] : 0.0f;
    }

    // Output j = sum over phases p and taps m of tap (m, p) times phase p's sample j + m:
    // one vector multiply-add per tap over every output at once.
    juce::FloatVectorOperations::clear (output, count);
    for (int p = 0; p < factor; ++p)
    {
        const auto* taps = phaseTaps.data() + (size_t) (p * phaseLength);
        const auto* samples = phaseSamples.data() + (size_t) (p * phaseSize);
        for (int m = 0; m < phaseLength; ++m)
            if (taps[m] != 0.0f)
                juce::FloatVectorOperations::addWithMultiply (output, samples + m, taps[m], count);
    }
}
