/*
 * Looks up the engine's graph instance, its manager and its runtime updater afresh on each call,
 * so no graph pointer is kept here from one call to the next.
 */
#include "Editing/LiveGraphTracks.h"

#include "Audio/AudioEngine.h"
#include "Audio/GraphInstance.h"
#include "Audio/GraphManager.h"
#include "Audio/GraphRuntimeUpdater.h"

bool LiveGraphTracks::isLive() const { return engine != nullptr && engine->getGraphInstance() != nullptr; }

bool LiveGraphTracks::hasModuleFor (const juce::String& trackId) const
{
    if (! isLive())
        return false;
    const auto* manager = engine->getGraphInstance()->getGraphManager();
    return manager != nullptr && manager->getGraphModuleByTrackId (trackId) != nullptr;
}

void LiveGraphTracks::addTrack (const std::shared_ptr<Track>& track) const
{
    if (! isLive())
        return;
    // Without an updater the request is dropped, and the caller gets no sign of it.
    if (auto* updater = engine->getGraphInstance()->getRuntimeUpdater())
        updater->addTrack (track, false);
}

void LiveGraphTracks::rebuildFromEdit() const
{
    if (isLive())
        engine->rebuildFromEdit();
}
