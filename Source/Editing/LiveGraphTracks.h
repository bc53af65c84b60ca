#pragma once

#include <juce_core/juce_core.h>

#include <memory>

class AudioEngine;
class Track;

/** What the track creation command asks of the engine's live graph: whether there is
    one, whether a track already has a module in it, adding a new track's module, and
    the full rebuild. Every call is a no-op without an engine or without a live graph.

    Message thread only.
*/
class LiveGraphTracks
{
public:
    /** The engine may be null. */
    explicit LiveGraphTracks (AudioEngine* engine) noexcept : engine (engine) {}

    /** Whether the engine has a live graph instance. */
    bool isLive() const;
    /** Whether the live graph has a module for the track. */
    bool hasModuleFor (const juce::String& trackId) const;
    /** Adds the track's module to the live graph without baking the render sequence. */
    void addTrack (const std::shared_ptr<Track>& track) const;
    /** Rebuilds the graph from the edit and refreshes the automation handles. */
    void rebuildFromEdit() const;

private:
    AudioEngine* engine;
};
