#pragma once

#include "Audio/MeteringProvider.h"
#include "Audio/MeteringTypes.h"

#include <juce_core/juce_core.h>

#include <array>
#include <atomic>
#include <cstddef>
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
    /** Identifies one entry. */
    struct TrackTapKey
    {
        juce::String trackId;
        MeteringTapPoint tapPoint = MeteringTapPoint::Pre;

        bool operator== (const TrackTapKey& other) const noexcept
        {
            return tapPoint == other.tapPoint && trackId == other.trackId;
        }
    };

    /** Hashes a key as (the id's 64-bit hash shifted left by one bit) XOR the tap value. */
    struct TrackTapKeyHash
    {
        std::size_t operator() (const TrackTapKey& key) const noexcept;
    };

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
    /** The entry of that key, created with all peaks 0 when absent. The channel count is
        clamped to [0, 8]; an existing entry keeps its peaks and takes the new count.
        Registering a key twice gives the same pointer, valid while the store lives (or
        until clearTrack removes it). Message thread only. */
    Entry* registerEntry (const juce::String& trackId, MeteringTapPoint tapPoint, int channelCount);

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
    mutable std::mutex mutex;
    std::unordered_map<TrackTapKey, std::unique_ptr<Entry>, TrackTapKeyHash> entries;

    static_assert (std::atomic<int>::is_always_lock_free && std::atomic<float>::is_always_lock_free,
                   "meter publishing must stay lock-free");

    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (TrackMeteringStore)
};
