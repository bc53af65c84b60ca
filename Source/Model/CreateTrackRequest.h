#pragma once

#include "Model/TrackType.h"

#include <juce_core/juce_core.h>

/** What TrackLifecycleService::createTrack makes. A plain value; any thread. */
struct CreateTrackRequest
{
    /** Audio, Record, Aux or Folder; every other kind is refused. */
    TrackType type = TrackType::Audio;
    /** The new track's name, taken unchanged. */
    juce::String name;
    /** The folder or group folder to place the track in; empty means the root, where only
        group folders may go, so the request then fails. */
    juce::String parentFolderId;
    /** The track to route the output to; when it names no track, the parent folder. */
    juce::String outputTrackId;
};
