#pragma once

#include "Audio/Transport.h"

#include <juce_core/juce_core.h>

#include <memory>

class GraphManager;
class Track;

/** The narrow face through which the engine and the track-adding command change the live
    graph. Message thread only. */
class GraphRuntimeUpdater
{
public:
    GraphRuntimeUpdater (GraphManager& graphManager, std::shared_ptr<Transport> transport);

    /** Adds the track's module to the live graph (GraphManager::addTrackToRuntimeGraph);
        bakes the graph when rebuild is true. False for a null track. */
    bool addTrack (const std::shared_ptr<Track>& track, bool rebuild);

    /** Rebuilds the whole graph from the edit. */
    void rebuildFromEdit();

    /** Bakes the graph's render sequence from its current topology. */
    void rebuildGraph();

private:
    GraphManager& graphManager;
    std::shared_ptr<Transport> transport;

    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (GraphRuntimeUpdater)
};
