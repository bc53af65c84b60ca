/*
 * Converts channel layouts to and from channel counts and stored tokens, and gives their display
 * names. The conversions rest on the numeric order of the enumeration, and out-of-range values get
 * a fixed fallback.
 */
#include "Model/ChannelsFormat.h"

#include <iterator>

namespace
{
// Indexed by the enum value, and used for both writing and reading tokens, so entries must keep
// the enumeration's order.
const char* const channelsFormatTokens[] = {"Mono",     "Stereo",  "LCR",       "Quad",
                                            "FiveZero", "FiveOne", "SevenZero", "SevenOne"};
}

int getChannelCount (ChannelsFormat format) noexcept
{
    const auto value = (int) format;
    return value >= 0 && value <= 7 ? value + 1 : 0;
}

ChannelsFormat formatForChannelCount (uint32_t channelCount) noexcept
{
    // Six channels give value 5, FiveOne; 0, 1 and 9 fall through to Mono.
    if (channelCount >= 2 && channelCount <= 8)
        return (ChannelsFormat) (channelCount - 1);
    return ChannelsFormat::Mono;
}

juce::String ChannelsFormatToToken (ChannelsFormat format)
{
    const auto value = (int) format;
    return value >= 1 && value <= 7 ? channelsFormatTokens[value] : "Mono";
}

std::optional<ChannelsFormat> ChannelsFormatFromToken (const juce::String& token)
{
    for (int i = 0; i < 8; ++i)
        if (token == channelsFormatTokens[i])
            return (ChannelsFormat) i;
    return std::nullopt;
}

juce::String getChannelsFormatDisplayName (ChannelsFormat format)
{
    static const char* const names[] = {"Mono", "Stereo", "LCR", "Quad", "5.0", "5.1", "7.0", "7.1"};
    const auto value = (int) format;
    return value >= 0 && value < (int) std::size (names) ? names[value] : "Unknown";
}
