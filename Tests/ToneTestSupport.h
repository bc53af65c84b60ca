#pragma once

// For tests that check that a tone came through a sample-rate conversion: WAV files whose
// every channel holds a 1 kHz sine of its own amplitude and phase, and a sine of known
// frequency fitted to audio by least squares, telling its amplitude and phase and how far
// below it everything else (noise, distortion, other frequencies, an offset) lies.

#include "TestSupport.h"

#include <algorithm>
#include <cmath>
#include <cstdint>

namespace tonefit
{
constexpr double toneFrequency = 1000.0;

/** Channel c of a tone file: its own amplitude and phase, so that a channel gone astray, or
    a delay, shows. */
inline double toneAmplitude (int channel)
{
    return 0.9 - 0.1 * channel;
}
inline double tonePhase (int channel)
{
    return 0.7 * channel;
}

/** A WAV file of the tone on every channel (bits 16, 24, or 32 for floats). */
inline bool writeToneFile (const juce::File& file, double rate, int channels, double seconds, int bits = 24)
{
    return test::writeWavFile (
        file, channels, (juce::int64) std::llround (seconds * rate), rate,
        [rate] (int c, juce::int64 i) {
            return (float) (toneAmplitude (c) *
                            std::sin (2.0 * M_PI * toneFrequency * (double) i / rate + tonePhase (c)));
        },
        bits);
}

struct Fit
{
    double amplitude = 0.0;  ///< of the fitted sine
    double phase = 0.0;      ///< radians, at the origin sample
    double residualDb = 0.0; ///< the energy the fit leaves, against the fitted tone's
};

/** Fits amplitude * sin (2 pi frequency (i - origin) / rate + phase) to samples [from, to). */
inline Fit fit (const float* samples, int64_t from, int64_t to, double frequency, double sampleRate, int64_t origin = 0)
{
    const auto w = 2.0 * M_PI * frequency / sampleRate;
    double ss = 0, sc = 0, cc = 0, xs = 0, xc = 0;
    for (auto i = from; i < to; ++i)
    {
        const auto s = std::sin (w * (double) (i - origin)), c = std::cos (w * (double) (i - origin));
        const auto x = (double) samples[i];
        ss += s * s, sc += s * c, cc += c * c, xs += x * s, xc += x * c;
    }
    const auto d = ss * cc - sc * sc;
    const auto a = (xs * cc - xc * sc) / d;
    const auto b = (xc * ss - xs * sc) / d;

    double residual = 0, tone = 0;
    for (auto i = from; i < to; ++i)
    {
        const auto t = a * std::sin (w * (double) (i - origin)) + b * std::cos (w * (double) (i - origin));
        const auto r = (double) samples[i] - t;
        residual += r * r;
        tone += t * t;
    }
    return {std::hypot (a, b), std::atan2 (b, a), 10.0 * std::log10 (std::max (residual, 1.0e-300) / tone)};
}

/** The difference of two phases, in (-pi, pi]. */
inline double phaseDifference (double a, double b)
{
    auto d = std::fmod (a - b, 2.0 * M_PI);
    if (d > M_PI)
        d -= 2.0 * M_PI;
    if (d <= -M_PI)
        d += 2.0 * M_PI;
    return d;
}
} // namespace tonefit
