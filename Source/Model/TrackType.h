#pragma once

#include <juce_core/juce_core.h>

#include <cstdint>
#include <optional>

// Kinds of track. Any thread.

enum class TrackType : int32_t
{
    Audio = 0,       ///< AudioTrack
    Record = 1,      ///< RecordTrack, an audio track
    Aux = 2,         ///< AuxTrack
    AuxBus = 3,      ///< AuxBusTrack, one per aux bus family and group folder
    Folder = 4,      ///< FolderTrack
    GroupFolder = 5, ///< TrackGroupFolder, a standard group folder
    Unknown = 6      ///< not set: a plain Track before a kind constructor sets its own
};

/** The token used in project and template files; "Unknown" for any value above 5. */
juce::String TrackTypeToToken (TrackType type);

/** The type whose token equals the text exactly (case-sensitive), else empty. */
std::optional<TrackType> TrackTypeFromToken (const juce::String& token);
