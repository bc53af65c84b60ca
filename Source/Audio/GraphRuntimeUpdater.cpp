/*
 * Forwards graph changes to the graph manager, supplying the held transport when a track is added
 * or the edit is rebuilt.
 */
#include "Audio/GraphRuntimeUpdater.h"

#include "Audio/GraphManager.h"
#include "Audio/Transport.h"
#include "Model/Track.h"

// The manager is held by reference and must outlive this object; the transport is shared.
GraphRuntimeUpdater::GraphRuntimeUpdater (GraphManager& graphManagerIn, std::shared_ptr<Transport> transportIn)
    : graphManager (graphManagerIn), transport (std::move (transportIn))
{
}

bool GraphRuntimeUpdater::addTrack (const std::shared_ptr<Track>& track, bool rebuild)
{
    return graphManager.addTrackToRuntimeGraph (track, transport, rebuild);
}

void GraphRuntimeUpdater::rebuildFromEdit()
{
    graphManager.rebuildFromEdit (transport);
}

void GraphRuntimeUpdater::rebuildGraph()
{
    graphManager.rebuildRuntimeGraph();
}
