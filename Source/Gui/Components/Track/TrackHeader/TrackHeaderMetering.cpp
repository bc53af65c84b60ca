/*
 * Carries meter levels to the track headers on each UI refresh tick. Headers are registered by
 * track id as plain pointers, so each must be unregistered before it is destroyed. The controller
 * listens to the refresh controller for its whole life; a tick first gives the headers a snapshot,
 * real or empty, and then advances their meters.
 */
#include "Gui/Components/Track/TrackHeader/TrackHeaderMetering.h"

#include "Audio/MeteringProvider.h"
#include "Audio/Transport.h"
#include "Gui/Components/Track/TrackHeader/TrackHeader.h"
#include "Model/Edit.h"

void TrackHeaderMeteringRegistry::registerTrackHeader (const juce::String& trackId, TrackHeader& header)
{
    if (trackId.isNotEmpty())
        entries[trackId] = &header;
}

void TrackHeaderMeteringRegistry::unregisterTrackHeader (const juce::String& trackId)
{
    // Erases by id, whichever header is stored, so a replacement under the same id must register
    // after the old header has unregistered.
    if (trackId.isNotEmpty())
        entries.erase (trackId);
}

std::vector<juce::String> TrackHeaderMeteringRegistry::getRegisteredTrackIds() const
{
    std::vector<juce::String> ids;
    ids.reserve (entries.size());
    for (const auto& entry : entries)
        ids.push_back (entry.first);
    return ids;
}

void TrackHeaderMeteringRegistry::pushSnapshot (const juce::String& trackId, const MeteringLevelSnapshot& snapshot)
{
    if (trackId.isEmpty())
        return;
    // Uses find because operator[] would add a null pointer for an unknown id, which the loops
    // over the entries would then dereference.
    if (const auto it = entries.find (trackId); it != entries.end())
        it->second->setMeterLevelSnapshot (snapshot);
}

void TrackHeaderMeteringRegistry::tickAll (float deltaSeconds)
{
    if (deltaSeconds < 0.0f)
        return;
    for (const auto& entry : entries)
        entry.second->tickLevelMeter (deltaSeconds);
}

void TrackHeaderMeteringRegistry::flushAll()
{
    const MeteringLevelSnapshot empty;
    for (const auto& entry : entries)
        entry.second->setMeterLevelSnapshot (empty);
}

//==============================================================================
TrackHeaderLevelMeterController::TrackHeaderLevelMeterController (const Edit* e, MeteringProvider* p,
                                                                  TrackHeaderMeteringRegistry& r,
                                                                  PlaybackUiRefreshController& refresh)
    : edit (e), provider (p), registry (r), refreshController (refresh)
{
    refreshController.addListener (this);
}

// The refresh controller is held by reference, so it must outlive this object.
TrackHeaderLevelMeterController::~TrackHeaderLevelMeterController() { refreshController.removeListener (this); }

void TrackHeaderLevelMeterController::playbackUiRefreshTick (float deltaSeconds)
{
    if (edit == nullptr)
        return;
    const auto& transport = edit->getTransport();
    // A missing transport counts as stopped, which leads to the empty snapshots below.
    const auto playing = transport != nullptr && transport->playing.load (std::memory_order_acquire);

    if (playing && provider != nullptr)
    {
        // Straight over the entries: a tick allocates nothing (no id list is built).
        for (const auto& entry : registry.getEntries())
            entry.second->setMeterLevelSnapshot (provider->getTrackSnapshot (entry.first, MeteringTapPoint::Pre));
    }
    else
    {
        registry.flushAll();
    }
    // Runs after the snapshots so that this step works from the levels just delivered, and also
    // while stopped, so the meters keep moving after playback ends.
    registry.tickAll (deltaSeconds);
}
