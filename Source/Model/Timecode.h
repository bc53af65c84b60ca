#pragma once

#include <juce_core/juce_core.h>

#include <cstdint>
#include <optional>

// Timecode text conversions, and the one conversion between sample positions and frame
// positions. Any thread.

namespace Timecode
{
/** The two rates a sample position and a frame position convert with. Every conversion of
    an edit takes the project's, from EditState::getTimecodeRates: the transport or the
    device may run at another rate, and a position stored in the project means the same
    place whatever they run at. */
struct Rates
{
    double sampleRate = 0.0; ///< samples per second
    double frameRate = 0.0;  ///< frames per second

    /** Both rates finite and above zero. */
    bool isValid() const noexcept;
};

/** Reads a timecode text as a sample position. Only the decimal digits count, in
    order: the last eight (left-padded with zeros) are hours, minutes, seconds and
    frames, used as read without validation. Empty when the text has no digit or
    either rate is zero or negative; a negative result becomes 0. */
std::optional<int64_t> parseTimecodeToSamples (const juce::String& text, double sampleRate, double frameRate);
/** The same at the given rates. */
std::optional<int64_t> parseTimecodeToSamples (const juce::String& text, const Rates& rates);

/** How a sample position between two frames becomes a frame. */
enum class FrameRounding
{
    down,   ///< the frame the sample lies in
    nearest ///< the closest frame, halves away from zero
};

/** The frame of a sample position: frame rate x samples / sample rate, rounded. Empty
    when a rate is not valid or the frame does not fit in 64 bits. */
std::optional<int64_t> samplesToFrames (int64_t samples, const Rates& rates, FrameRounding rounding);

/** The sample position of a frame: sample rate x frames / frame rate, rounded to the
    nearest sample, halves away from zero. Empty when a rate is not valid or the result
    does not fit in 64 bits. */
std::optional<int64_t> framesToSamples (int64_t frames, const Rates& rates);
} // namespace Timecode
