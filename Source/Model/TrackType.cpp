/*
 * Converts track types to and from their tokens through one table indexed by the enum's number, so
 * the table must keep the enum's order.
 */
#include "Model/TrackType.h"

namespace
{
const char* const trackTypeTokens[] = {"Audio", "Record", "Aux", "AuxBus", "Folder", "GroupFolder", "Unknown"};
}

juce::String TrackTypeToToken (TrackType type)
{
    const auto value = (int) type;
    return value >= 0 && value <= 5 ? trackTypeTokens[value] : "Unknown";
}

std::optional<TrackType> TrackTypeFromToken (const juce::String& token)
{
    for (int i = 0; i < 7; ++i)
        if (token == trackTypeTokens[i])
            return (TrackType) i;
    return std::nullopt;
}
