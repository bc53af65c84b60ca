#pragma once

#include "Model/ChannelsFormat.h"
#include "Model/TrackType.h"

#include <juce_core/juce_core.h>

#include <vector>

// Which native parameters a track gets when it joins the edit. Stateless; message
// thread in practice, safe from any thread.

/** What decides a track's native parameters; the edit fills it when a track is added. */
struct TrackParameterContext
{
    TrackType trackType = TrackType::Unknown;                    ///< the track's kind
    ChannelsFormat channelsFormat = ChannelsFormat::Stereo;      ///< the track's own channel format
    ChannelsFormat projectOutputFormat = ChannelsFormat::Stereo; ///< the project's output format
};

/** The native parameter policy of tracks. */
struct TrackParameterPolicy
{
    /** Volume and mute for every track; in a Stereo project a Stereo track adds pan and
        width and a Mono track adds pan. Tracks of another format, tracks in a project whose
        output is not Stereo and tracks of unset type keep volume and mute only. */
    static std::vector<juce::String> getNativeParameterKeys (const TrackParameterContext& context);
};
