#pragma once

#include <juce_audio_basics/juce_audio_basics.h>

#include <span>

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

/** NaN becomes 0 and infinities follow the rule, in the first numChannels channels.

    peaks (optional): the peak magnitude of channel c after the scrub is written to
    peaks[c] for each c below peaks.size() and numChannels, as AudioBuffer::getMagnitude
    gives it (0 for a block marked clear); the same read of the channel serves both, which
    spares a strip's meter a pass of its own. */
void scrubInvalid (juce::AudioBuffer<float>& buffer, int numChannels, Infinities infinities,
                   std::span<float> peaks = {}) noexcept;

/** The output rule (a strip's output, an offline render before it is written): NaN and
    denormals become 0, infinities are clamped; every channel. peaks as for scrubInvalid. */
void scrubForOutput (juce::AudioBuffer<float>& buffer, std::span<float> peaks = {}) noexcept;
} // namespace samplescrub
