#pragma once

#include <juce_core/juce_core.h>

#include <cstdint>
#include <optional>

// Channel layouts of tracks, clips and the project output. Any thread.

/** Channel layout; the channel count is the value plus one. */
enum class ChannelsFormat : uint8_t
{
    Mono = 0,      ///< 1 channel
    Stereo = 1,    ///< 2 channels
    LCR = 2,       ///< 3 channels
    Quad = 3,      ///< 4 channels
    FiveZero = 4,  ///< 5 channels
    FiveOne = 5,   ///< 6 channels
    SevenZero = 6, ///< 7 channels
    SevenOne = 7   ///< 8 channels
};

/** The channel count: the value plus one, 0 for a value outside 0..7. */
int getChannelCount (ChannelsFormat format) noexcept;

/** The same count, under the name the offline processor and its jobs use. */
inline int ChannelCount (ChannelsFormat format) noexcept
{
    return getChannelCount (format);
}

/** The layout of a file or stream with that many channels: 2 to 8 give Stereo to SevenOne,
    any other count Mono. */
ChannelsFormat formatForChannelCount (uint32_t channelCount) noexcept;

/** The name a user reads: "Mono", "Stereo", "LCR", "Quad", "5.0", "5.1", "7.0" or "7.1";
    "Unknown" for a value outside the enumeration. */
juce::String getChannelsFormatDisplayName (ChannelsFormat format);

/** The token written in trees, project files and templates; "Mono" for any value outside 1..7. */
juce::String ChannelsFormatToToken (ChannelsFormat format);

/** The format whose token equals the text exactly (case-sensitive), else empty.
    Callers reading stored tokens fall back to Stereo on empty. */
std::optional<ChannelsFormat> ChannelsFormatFromToken (const juce::String& token);
