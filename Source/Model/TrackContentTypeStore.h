#pragma once

#include "Model/TrackType.h"

#include <juce_core/juce_core.h>

#include <optional>
#include <vector>

// Serialised ids of a track lane's display modes and content types, and which
// content types each track kind offers. Static; any thread after start-up.

enum class TrackDisplayMode : int32_t
{
    ContentView = 0,   ///< "content"
    AutomationView = 1 ///< "automation"
};

enum class TrackContentType : int32_t
{
    WaveformContent = 0, ///< "waveform"
    MarkerContent = 1    ///< "marker"
};

class TrackContentTypeStore
{
public:
    static const juce::String& contentDisplayModeId();    ///< "content"
    static const juce::String& automationDisplayModeId(); ///< "automation"
    static const juce::String& waveformContentTypeId();   ///< "waveform"
    static const juce::String& markerContentTypeId();     ///< "marker"

    /** "automation" for any non-zero mode, else "content". */
    static juce::String toSerializedId (TrackDisplayMode mode);
    /** "marker" for any non-zero type, else "waveform". */
    static juce::String toSerializedId (TrackContentType type);
    /** Exact, case-sensitive: "waveform" and "marker"; empty otherwise. */
    static std::optional<TrackContentType> fromSerializedId (const juce::String& id);

    /** Audio and Record offer [WaveformContent]; every other kind nothing. */
    static const std::vector<TrackContentType>& getAvailableForTrackType (TrackType type);

    static const std::vector<TrackContentType> kEmptyContentTypes;
};
