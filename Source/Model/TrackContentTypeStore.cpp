/*
 * Translates lane display modes and content types to their stored texts, reads content types back,
 * and picks what a track kind offers. The texts and lists are constants built during static
 * initialisation, so another static initialiser must not count on them being ready.
 */
#include "Model/TrackContentTypeStore.h"

namespace
{
// Created at start-up so that the id functions can hand out references.
const juce::String contentId ("content");
const juce::String automationId ("automation");
const juce::String waveformId ("waveform");
const juce::String markerId ("marker");
const std::vector<TrackContentType> audioContentTypes {TrackContentType::WaveformContent};
} // namespace

const std::vector<TrackContentType> TrackContentTypeStore::kEmptyContentTypes {};

const juce::String& TrackContentTypeStore::contentDisplayModeId()
{
    return contentId;
}
const juce::String& TrackContentTypeStore::automationDisplayModeId()
{
    return automationId;
}
const juce::String& TrackContentTypeStore::waveformContentTypeId()
{
    return waveformId;
}
const juce::String& TrackContentTypeStore::markerContentTypeId()
{
    return markerId;
}

juce::String TrackContentTypeStore::toSerializedId (TrackDisplayMode mode)
{
    return mode != TrackDisplayMode::ContentView ? automationId : contentId;
}

juce::String TrackContentTypeStore::toSerializedId (TrackContentType type)
{
    return type != TrackContentType::WaveformContent ? markerId : waveformId;
}

// Display mode ids are not content types: "content" and "automation" give an empty result, like an
// unknown text.
std::optional<TrackContentType> TrackContentTypeStore::fromSerializedId (const juce::String& id)
{
    if (id == waveformId)
        return TrackContentType::WaveformContent;
    if (id == markerId)
        return TrackContentType::MarkerContent;
    return std::nullopt;
}

const std::vector<TrackContentType>& TrackContentTypeStore::getAvailableForTrackType (TrackType type)
{
    // Both results refer to constants that last as long as the program, so a caller may keep the
    // reference.
    if (type == TrackType::Audio || type == TrackType::Record)
        return audioContentTypes;
    return kEmptyContentTypes;
}
