#pragma once

#include <juce_audio_basics/juce_audio_basics.h>

/** Keeps samples that no device, meter or file should see out of audio blocks.

    Any thread; allocation-free and lock-free, so the render worker may call them. A valid
    block (nearly always) is only read: a channel is rewritten only when it holds a sample
    the rule changes. A block marked clear holds zeros and stays marked clear.
*/
namespace samplescrub
{
/** What becomes of infinities. */
enum class Infinities
{
    toZero, ///< what comes in from outside (a file, an insert) and is not trusted at all
    clamp   ///< what goes out: to the largest finite sample of the same sign
};

/** NaN becomes 0 and infinities follow the rule, in the first numChannels channels. */
void scrubInvalid (juce::AudioBuffer<float>& buffer, int numChannels, Infinities infinities) noexcept;

/** The output rule (a strip's output, an offline render before it is written): NaN and
    denormals become 0, infinities are clamped; every channel. */
void scrubForOutput (juce::AudioBuffer<float>& buffer) noexcept;
} // namespace samplescrub
