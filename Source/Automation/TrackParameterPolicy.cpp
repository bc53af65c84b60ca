/*
 * Builds the key list from a base pair: the track type and the project output are checked first
 * and can end the build there, then the track's own format decides what is appended.
 */
#include "Automation/TrackParameterPolicy.h"
#include "Automation/NativeParameterKeys.h"

std::vector<juce::String> TrackParameterPolicy::getNativeParameterKeys (const TrackParameterContext& context)
{
    std::vector<juce::String> keys {NativeParameterKeys::volume, NativeParameterKeys::mute};

    // Panning and width are only defined towards a stereo output.
    const auto type = (int) context.trackType;
    // The enum is compared as a number, so a value below 0 or past GroupFolder counts as unset.
    const bool typeIsSet = type >= 0 && type <= (int) TrackType::GroupFolder;
    if (! typeIsSet || context.projectOutputFormat != ChannelsFormat::Stereo)
        return keys;

    if (context.channelsFormat == ChannelsFormat::Stereo)
    {
        keys.push_back (NativeParameterKeys::pan);
        keys.push_back (NativeParameterKeys::width);
    }
    else if (context.channelsFormat == ChannelsFormat::Mono)
    {
        keys.push_back (NativeParameterKeys::pan);
    }

    return keys;
}
