#pragma once

#include <juce_core/juce_core.h>

#include <cstdint>
#include <optional>

// Timecode text conversions. Any thread.

namespace Timecode
{
/** Reads a timecode text as a sample position. Only the decimal digits count, in
    order: the last eight (left-padded with zeros) are hours, minutes, seconds and
    frames, used as read without validation. Empty when the text has no digit or
    either rate is zero or negative; a negative result becomes 0. */
std::optional<int64_t> parseTimecodeToSamples (const juce::String& text, double sampleRate, double frameRate);
} // namespace Timecode
