#include "Audio/TrackMeteringStore.h"

#include <algorithm>
#include <cstdint>

std::size_t TrackMeteringStore::TrackTapKeyHash::operator() (const TrackTapKey& key) const noexcept
{
    const auto idHash = static_cast<uint64_t> (key.trackId.hashCode64());
    return static_cast<std::size_t> ((idHash << 1) ^ static_cast<uint64_t> (key.tapPoint));
}

TrackMeteringStore::Entry* TrackMeteringStore::registerEntry (const juce::String& trackId, MeteringTapPoint tapPoint,
                                                              int channelCount)
{
    const auto count = sanitizeChannelCount (channelCount);
    const std::lock_guard<std::mutex> lock (mutex);

    auto& slot = entries[TrackTapKey {trackId, tapPoint}];
    if (slot == nullptr)
        slot = std::make_unique<Entry>();

    slot->channelCount.store (count, std::memory_order_release);
    return slot.get();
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

    for (int i = 0; i < MeteringLevelSnapshot::maxChannels; ++i)
        entry->peak[(size_t) i].store (i < count ? snapshot.peak[(size_t) i] : 0.0f, std::memory_order_relaxed);
}

MeteringLevelSnapshot TrackMeteringStore::getTrackSnapshot (const juce::String& trackId,
                                                            MeteringTapPoint tapPoint) const
{
    const Entry* entry = nullptr;
    {
        const std::lock_guard<std::mutex> lock (mutex);
        if (const auto found = entries.find (TrackTapKey {trackId, tapPoint}); found != entries.end())
            entry = found->second.get();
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
    entries.erase (TrackTapKey {trackId, MeteringTapPoint::Pre});
    entries.erase (TrackTapKey {trackId, MeteringTapPoint::Post});
}
