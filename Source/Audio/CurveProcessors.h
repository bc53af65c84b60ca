#pragma once

#include "Automation/AutomationRtBridge.h"

#include <juce_audio_basics/juce_audio_basics.h>

#include <optional>

// Applying one block's resolved level curve (in dB) to audio: the volume stage in place
// and the send copies. Stateless; render thread, no allocation, no lock.

namespace curves
{
/** Decibels to linear gain: 0 at or below -100 dB (the floor of the level ranges is
    -144 dB, so every level that low is silent) and for NaN; otherwise 10^(dB / 20). */
float decibelsToGain (float decibels) noexcept;
} // namespace curves

/** The volume stage: multiplies every channel of the block by the curve's gain. */
struct VolumeCurveProcessor
{
    /** Nothing for a block of no samples. A constant multiplies by one gain and a linear
        ramp by g0 + i * (g1 - g0) / n (linear in gain, one step short of g1); both skip a
        block marked clear. A per-sample curve with exactly one value per sample multiplies
        sample i by the gain of value i and marks the block not clear; with another count,
        and for an unknown kind, the gain of the fallback level applies to the whole block. */
    static void apply (juce::AudioBuffer<float>& buffer, const ResolvedParameterCurve& curve,
                       float fallbackDb) noexcept;
};

/** The send stage: writes a block of channels of the buffer, scaled by the curve, into
    another block of channels of the same buffer. */
struct SendCurveProcessor
{
    /** The one gain copy scales every sample of a block of numSamples by: the constant's,
        or the fallback level's where the curve does not fit the block; nothing for a ramp
        or a per-sample curve that fits. */
    static std::optional<float> blockGainOf (const ResolvedParameterCurve& curve, int numSamples,
                                             float fallbackDb) noexcept;

    /** Destination channel dst + k receives source channel src + k for k below the smaller
        count (bounded by the buffer's channels), scaled like the volume stage scales a block:
        constant, ramp, per-sample with one value per sample, else the fallback level. The
        destination channels are fully written and the buffer marked not clear. Nothing when
        no channel or no sample is to be copied, or when the two blocks overlap. */
    static void copy (juce::AudioBuffer<float>& buffer, int sourceStartChannel, int sourceChannelCount,
                      int destinationStartChannel, int destinationChannelCount, const ResolvedParameterCurve& curve,
                      float fallbackDb) noexcept;
};
