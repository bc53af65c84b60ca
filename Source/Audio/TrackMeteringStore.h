#pragma once

#include "Audio/MeteringProvider.h"
#include "Audio/MeteringTypes.h"
#include "Model/TrackIdHash.h"

#include <juce_core/juce_core.h>

#include <array>
#include <atomic>
#include <memory>
#include <mutex>
#include <unordered_map>

/** The meter values of every track, written by the render thread and read by the meters.

    One entry per (track id, tap). Entries are created at graph build time and never move
    while the store lives, so a processing node keeps a plain pointer to its entries and
    publishes without any lookup or lock. Registration, lookup and removal take the store's
    mutex and run on the message thread; publish is render thread, lock-free and
    allocation-free. Entries of deleted tracks stay; a track rebuilt under the same id gets
    its old entries back.
*/
class TrackMeteringStore final : public MeteringProvider
{
public:
    /** The published levels of one tap. The channel count is stored with release ordering
        before the peaks; a reader acquires it, then reads the peaks relaxed. A reader may
        therefore see a new count with peaks of the previous block, which meters accept. */
    struct Entry
    {
        std::atomic<int> channelCount {0};
        std::array<std::atomic<float>, MeteringLevelSnapshot::maxChannels> peak {};
    };

    TrackMeteringStore() = default;
    ~TrackMeteringStore() override = default;

    //==============================================================================
    /** The entry of that track and tap, created with all peaks 0 when absent. The channel
        count is clamped to [0, 8]; an existing entry keeps its peaks and takes the new count.
        Registering a key twice gives the same pointer, valid while the store lives (or
        until clearTrack removes it). Message thread only. */
    Entry* registerEntry (const juce::String& trackId, MeteringTapPoint tapPoint, int channelCount);

    /** Both entries of a track. */
    struct TrackEntries
    {
        Entry* pre = nullptr;
        Entry* post = nullptr;
    };

    /** registerEntry for both taps of the track at once (one lookup: a graph build registers
        every track again, and the entries of most are there already). Message thread only. */
    TrackEntries registerTrack (const juce::String& trackId, int preChannelCount, int postChannelCount);

    /** The value clamped to [0, 8]. Any thread. */
    static int sanitizeChannelCount (int channelCount) noexcept;

    /** Stores one block's levels: the count clamped to [0, 8] (release), then that many
        peaks, and 0 in the remaining ones. Does nothing for a null entry.
        Render thread: lock-free, allocation-free. */
    static void publish (Entry* entry, const MeteringLevelSnapshot& snapshot) noexcept;

    /** The levels last published for the key; {0, all 0} for an unknown key. Takes the
        mutex only for the lookup. Message thread only. */
    MeteringLevelSnapshot getTrackSnapshot (const juce::String& trackId, MeteringTapPoint tapPoint) const override;

    /** Removes both entries of the track. Only while no node that holds their pointers
        can publish (the graph is gone or rebuilt without the track). Message thread only. */
    void clearTrack (const juce::String& trackId);

private:
    //==============================================================================
    /** Both taps of one track, kept together so that one lookup finds them. */
    struct TrackTaps
    {
        Entry pre;
        Entry post;

        Entry& get (MeteringTapPoint tapPoint) noexcept { return tapPoint == MeteringTapPoint::Pre ? pre : post; }
    };

    /** The track's taps, created when absent. Called with the mutex held. */
    TrackTaps& findOrCreate (const juce::String& trackId);

    mutable std::mutex mutex;
    std::unordered_map<juce::String, std::unique_ptr<TrackTaps>, TrackIdHash> entries;

    static_assert (std::atomic<int>::is_always_lock_free && std::atomic<float>::is_always_lock_free,
                   "meter publishing must stay lock-free");

    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (TrackMeteringStore)
};
