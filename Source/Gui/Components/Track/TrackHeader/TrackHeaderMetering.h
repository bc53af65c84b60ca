#pragma once

#include "Audio/MeteringTypes.h"
#include "Gui/Components/Track/PlaybackUiRefreshController.h"

#include <juce_core/juce_core.h>

#include <map>
#include <vector>

class Edit;
class MeteringProvider;
class TrackHeader;

/** The headers whose meters are fed, by track id. The panel owns the headers and keeps an
    entry from a header's creation to its removal. Message thread only. */
class TrackHeaderMeteringRegistry
{
public:
    using Entries = std::map<juce::String, TrackHeader*>;

    /** Adds or replaces; an empty id is ignored. */
    void registerTrackHeader (const juce::String& trackId, TrackHeader& header);
    /** An empty id is ignored. */
    void unregisterTrackHeader (const juce::String& trackId);
    void clear() { entries.clear(); }

    /** In key order. */
    std::vector<juce::String> getRegisteredTrackIds() const;
    const Entries& getEntries() const noexcept { return entries; }

    /** Hands the snapshot to that header's meter; an empty or unknown id is ignored. */
    void pushSnapshot (const juce::String& trackId, const MeteringLevelSnapshot& snapshot);
    /** Advances every meter's ballistics; a negative delta is ignored. */
    void tickAll (float deltaSeconds);
    /** Hands an empty snapshot to every meter, so that it falls from silence. */
    void flushAll();

private:
    Entries entries;
};

/** Feeds the registered headers' meters on every 30 Hz refresh tick: while the transport
    plays and a provider exists, one pre-fader snapshot per registered track; otherwise an
    empty one, so the meters fall. Either way the ballistics advance, so the peak holds
    keep animating after a stop. A tick costs one provider call per registered header and
    allocates nothing. Message thread only; the provider outlives the controller or is
    replaced first. */
class TrackHeaderLevelMeterController : private PlaybackUiRefreshController::Listener
{
public:
    /** Registers with the refresh controller; polls from its next tick. */
    TrackHeaderLevelMeterController (const Edit* edit, MeteringProvider* provider, TrackHeaderMeteringRegistry& registry,
                                     PlaybackUiRefreshController& refreshController);
    ~TrackHeaderLevelMeterController() override;

    void playbackUiRefreshTick (float deltaSeconds) override;
    void flush() { registry.flushAll(); }
    /** Polled from the next tick on. */
    void setMeteringProvider (MeteringProvider* newProvider) noexcept { provider = newProvider; }

private:
    const Edit* edit;
    MeteringProvider* provider;
    TrackHeaderMeteringRegistry& registry;
    PlaybackUiRefreshController& refreshController;

    JUCE_DECLARE_NON_COPYABLE (TrackHeaderLevelMeterController)
};
