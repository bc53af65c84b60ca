/*
 * Keeps what was read from audio files in one map by path, handing out copies so that no caller
 * holds a reference into it once the mutex is released.
 */
#include "Model/AudioMetadataCache.h"

AudioMetadataCache& AudioMetadataCache::shared()
{
    static AudioMetadataCache instance;
    return instance;
}

std::optional<AudioMetadataCache::Entry> AudioMetadataCache::find (const Key& key) const
{
    const std::lock_guard<std::mutex> guard (mutex);
    const auto found = entries.find (key.path);
    // An outdated entry counts as missing but stays until a store replaces it or the map is
    // cleared.
    if (found == entries.end() || found->second.size != key.size || found->second.modifiedMs != key.modifiedMs)
        return std::nullopt;
    return found->second.entry;
}

void AudioMetadataCache::store (const Key& key, const Entry& entry)
{
    const std::lock_guard<std::mutex> guard (mutex);
    // Replacing a known path adds no entry, so a full map is kept then.
    if (entries.size() >= maxEntries && entries.find (key.path) == entries.end())
        entries.clear();
    entries[key.path] = {key.size, key.modifiedMs, entry};
}

size_t AudioMetadataCache::size() const
{
    const std::lock_guard<std::mutex> guard (mutex);
    return entries.size();
}

void AudioMetadataCache::clear()
{
    const std::lock_guard<std::mutex> guard (mutex);
    entries.clear();
}
