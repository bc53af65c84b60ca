/*
 * Hands peak levels from the rendering side to the meters through atomics that live in a map keyed
 * by track id. Registration finds or creates a track's pair of taps and returns raw pointers,
 * publish writes through such a pointer without touching the map, and getTrackSnapshot copies the
 * values out. The mutex guards the map, not the levels, so a publish does not wait for a lookup.
 */
#include "Audio/TrackMeteringStore.h"

#include <algorithm>
#include <cstdint>

// The map holds each TrackTaps through a unique_ptr, so a rehash leaves the entries, whose
// addresses were handed out, where they are.
TrackMeteringStore::TrackTaps& TrackMeteringStore::findOrCreate (const juce::String& trackId)
{
    // Found before inserting: a rebuild registers every track again, and most are here.
    if (const auto found = entries.find (trackId); found != entries.end())
        return *found->second;
    return *entries.emplace (trackId, std::make_unique<TrackTaps>()).first->second;
}

TrackMeteringStore::Entry* TrackMeteringStore::registerEntry (const juce::String& trackId, MeteringTapPoint tapPoint,
                                                              int channelCount)
{
    const std::lock_guard<std::mutex> lock (mutex);
    auto& entry = findOrCreate (trackId).get (tapPoint);
    entry.channelCount.store (sanitizeChannelCount (channelCount), std::memory_order_release);
    return &entry;
}

TrackMeteringStore::TrackEntries TrackMeteringStore::registerTrack (const juce::String& trackId, int preChannelCount,
                                                                    int postChannelCount)
{
    const std::lock_guard<std::mutex> lock (mutex);
    auto& taps = findOrCreate (trackId);
    taps.pre.channelCount.store (sanitizeChannelCount (preChannelCount), std::memory_order_release);
    taps.post.channelCount.store (sanitizeChannelCount (postChannelCount), std::memory_order_release);
    return {&taps.pre, &taps.post};
}

int TrackMeteringStore::sanitizeChannelCount (int channelCount) noexcept
{
    return std::clamp (channelCount, 0, MeteringLevelSnapshot::maxChannels);
}

void TrackMeteringStore::publish (Entry* entry, const MeteringLevelSnapshot& snapshot) noexcept
{
    // Render thread: plain atomic stores only.
    if (entry == nullptr)
        return;

    const auto count = sanitizeChannelCount (snapshot.channelCount);
    entry->channelCount.store (count, std::memory_order_release);

    // Every slot is written, not just the first count: when a track goes from 6 channels to 2,
    // slots 2 to 5 drop to 0 instead of keeping old peaks.
    for (int i = 0; i < MeteringLevelSnapshot::maxChannels; ++i)
        entry->peak[(size_t) i].store (i < count ? snapshot.peak[(size_t) i] : 0.0f, std::memory_order_relaxed);
}

MeteringLevelSnapshot TrackMeteringStore::getTrackSnapshot (const juce::String& trackId,
                                                            MeteringTapPoint tapPoint) const
{
    const Entry* entry = nullptr;
    {
        const std::lock_guard<std::mutex> lock (mutex);
        if (const auto found = entries.find (trackId); found != entries.end())
            entry = &found->second->get (tapPoint);
    }

    // Entries are only removed on this thread, so the pointer stays valid without the lock.
    MeteringLevelSnapshot snapshot;
    if (entry == nullptr)
        return snapshot;

    snapshot.channelCount = sanitizeChannelCount (entry->channelCount.load (std::memory_order_acquire));
    for (int i = 0; i < snapshot.channelCount; ++i)
        snapshot.peak[(size_t) i] = entry->peak[(size_t) i].load (std::memory_order_relaxed);

    return snapshot;
}

void TrackMeteringStore::clearTrack (const juce::String& trackId)
{
    const std::lock_guard<std::mutex> lock (mutex);
    // Frees both taps, so pointers from earlier registrations dangle. An unknown id changes
    // nothing, and registering the id again makes new entries with peaks at 0.
    entries.erase (trackId);
}
