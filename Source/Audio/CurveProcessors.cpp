/*
 * Turns a block's resolved decibel curve into linear gains and multiplies audio by them, either in
 * place over a whole buffer or while copying some of its channels onto others. Both paths sort the
 * curve the same way: one gain for the block, a ramp, or one value per sample, with the caller's
 * fallback level for a curve that matches none of these. Varying gains are worked out chunk by
 * chunk in a stack array, then applied to each channel in turn. Nothing is kept from one block to
 * the next, so continuity between blocks rests on the curves passed in.
 */
#include "Audio/CurveProcessors.h"

#include <algorithm>
#include <cmath>

namespace
{
// These must match the numbers carried in ResolvedParameterCurve::kind; any other value ends at
// the fallback gain.
constexpr int curveKindConstant = 0;
constexpr int curveKindLinearRamp = 1;
constexpr int curveKindPerSample = 2;
constexpr int curveKindPerSampleToLastPoint = 3;

/** Gains are computed in chunks on the stack so that a per-sample curve costs one power
    per sample, not one per sample and channel. */
constexpr int gainChunk = 64;

bool isPerSample (const ResolvedParameterCurve& curve) noexcept
{
    return curve.kind == curveKindPerSample || curve.kind == curveKindPerSampleToLastPoint;
}

// The length must match exactly, since the chunk loops index the values by block position: 480
// values for a 512-sample block are refused rather than read past their end.
bool hasOneValuePerSample (const ResolvedParameterCurve& curve, int numSamples) noexcept
{
    return isPerSample (curve) && curve.values.size() == (size_t) numSamples;
}

/** Writes the ramp gains of samples [start, start + count) of an n-sample block. */
void fillRampGains (float* gains, int start, int count, float g0, float step) noexcept
{
    // Each gain comes from its position in the block, not from the previous gain, so chunks join
    // exactly and rounding does not build up. From 0 to 1 over 128 samples, the second chunk
    // starts at 64/128 = 0.5 and the last sample gets 127/128: the end value itself is left for
    // the next block.
    for (int i = 0; i < count; ++i)
        gains[i] = g0 + (float) (start + i) * step;
}

void fillCurveGains (float* gains, const float* values, int count) noexcept
{
    for (int i = 0; i < count; ++i)
        gains[i] = curves::decibelsToGain (values[i]);
}
} // namespace

float curves::decibelsToGain (float decibels) noexcept
{
    if (! (decibels > -100.0f)) // also NaN
        return 0.0f;

    return std::pow (10.0f, decibels * 0.05f);
}

//==============================================================================
void VolumeCurveProcessor::apply (juce::AudioBuffer<float>& buffer, const ResolvedParameterCurve& curve,
                                  float fallbackDb) noexcept
{
    // Render thread: in place, no allocation.
    const int numSamples = buffer.getNumSamples();
    const int numChannels = buffer.getNumChannels();
    if (numSamples <= 0)
        return;

    if (curve.kind == curveKindConstant)
    {
        if (! buffer.hasBeenCleared())
            buffer.applyGain (curves::decibelsToGain (curve.constantValue));
        return;
    }

    if (curve.kind == curveKindLinearRamp)
    {
        // Silence stays silence, and asking for a write pointer would drop the buffer's cleared
        // mark.
        if (buffer.hasBeenCleared())
            return;

        // The ramp is straight in linear gain, not in decibels: from 0 dB to -20 dB it runs from 1
        // to 0.1 and passes 0.55 halfway, where -10 dB would be 0.316.
        const float g0 = curves::decibelsToGain (curve.rampStartValue);
        const float g1 = curves::decibelsToGain (curve.rampEndValue);
        const float step = (g1 - g0) / (float) numSamples;
        float gains[gainChunk];

        for (int start = 0; start < numSamples; start += gainChunk)
        {
            const int count = std::min (gainChunk, numSamples - start);
            fillRampGains (gains, start, count, g0, step);
            for (int channel = 0; channel < numChannels; ++channel)
                juce::FloatVectorOperations::multiply (buffer.getWritePointer (channel, start), gains, count);
        }
        return;
    }

    if (hasOneValuePerSample (curve, numSamples))
    {
        float gains[gainChunk];

        for (int start = 0; start < numSamples; start += gainChunk)
        {
            const int count = std::min (gainChunk, numSamples - start);
            fillCurveGains (gains, curve.values.data() + start, count);
            for (int channel = 0; channel < numChannels; ++channel)
                juce::FloatVectorOperations::multiply (buffer.getWritePointer (channel, start), gains, count);
        }
        return;
    }

    // A per-sample curve that does not fit the block, or an unknown kind.
    buffer.applyGain (curves::decibelsToGain (fallbackDb));
}

//==============================================================================
std::optional<float> SendCurveProcessor::blockGainOf (const ResolvedParameterCurve& curve, int numSamples,
                                                      float fallbackDb) noexcept
{
    if (curve.kind == curveKindConstant)
        return curves::decibelsToGain (curve.constantValue);
    // An empty result tells the caller that gains vary within the block, and guarantees either a
    // ramp or exactly numSamples values.
    if (curve.kind != curveKindLinearRamp && ! hasOneValuePerSample (curve, numSamples))
        return curves::decibelsToGain (fallbackDb);
    return std::nullopt;
}

void SendCurveProcessor::copy (juce::AudioBuffer<float>& buffer, int sourceStartChannel, int sourceChannelCount,
                               int destinationStartChannel, int destinationChannelCount,
                               const ResolvedParameterCurve& curve, float fallbackDb) noexcept
{
    // Render thread: no allocation.
    const int numSamples = buffer.getNumSamples();
    const int numChannels = buffer.getNumChannels();

    int channels = std::min (sourceChannelCount, destinationChannelCount);
    // Negative starts must go before the clamp below, where subtracting them would raise the
    // limit. With 4 channels, source 0, destination 3 and 2 channels asked for, the clamp leaves
    // 1.
    if (sourceStartChannel < 0 || destinationStartChannel < 0)
        return;
    channels = std::min ({channels, numChannels - sourceStartChannel, numChannels - destinationStartChannel});

    if (channels <= 0 || numSamples <= 0)
        return;

    // Tested on the clamped count, as half-open ranges: channels 0-1 onto 2-3 do not overlap, 0-1
    // onto 1-2 do.
    const bool overlap = sourceStartChannel < destinationStartChannel + channels &&
                         destinationStartChannel < sourceStartChannel + channels;
    if (overlap)
    {
        jassertfalse; // the strip's send blocks always lie after its main output
        return;
    }

    auto copyScaled = [&] (float gain)
    {
        for (int k = 0; k < channels; ++k)
            juce::FloatVectorOperations::copyWithMultiply (buffer.getWritePointer (destinationStartChannel + k),
                                                           buffer.getReadPointer (sourceStartChannel + k), gain,
                                                           numSamples);
    };

    // This tests whether a gain exists, not its value: a gain of 0 still overwrites the
    // destination with silence.
    if (const auto gain = blockGainOf (curve, numSamples, fallbackDb))
    {
        copyScaled (*gain);
        return;
    }

    const bool ramp = curve.kind == curveKindLinearRamp;
    const float g0 = ramp ? curves::decibelsToGain (curve.rampStartValue) : 0.0f;
    const float g1 = ramp ? curves::decibelsToGain (curve.rampEndValue) : 0.0f;
    const float step = (g1 - g0) / (float) numSamples;
    float gains[gainChunk];

    for (int start = 0; start < numSamples; start += gainChunk)
    {
        const int count = std::min (gainChunk, numSamples - start);
        if (ramp)
            fillRampGains (gains, start, count, g0, step);
        else
            fillCurveGains (gains, curve.values.data() + start, count);

        for (int k = 0; k < channels; ++k)
            juce::FloatVectorOperations::multiply (buffer.getWritePointer (destinationStartChannel + k, start),
                                                   buffer.getReadPointer (sourceStartChannel + k, start), gains, count);
    }
}
