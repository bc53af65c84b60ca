#pragma once

#include <juce_core/juce_core.h>

#include <cstddef>
#include <cstdint>
#include <functional>
#include <mutex>
#include <optional>
#include <string_view>
#include <unordered_map>

/** The durations and channel counts read from audio files, kept for the process so that a
    file browser lists a folder again (a sort, a reopened window) without opening its files
    again. An entry belongs to one path at one size and modification time: a file rewritten
    since gives no entry. Files that could not be read are kept too (duration -1, channels
    0), so they are not tried again while unchanged.

    Any thread: one mutex guards the map, held only for a lookup or a store. */
class AudioMetadataCache
{
public:
    /** Which file, as its listing saw it. */
    struct Key
    {
        juce::String path;
        int64_t size = 0;
        int64_t modifiedMs = 0;
    };

    struct Entry
    {
        int durationSeconds = -1; ///< whole seconds; -1 when unknown
        int channels = 0;         ///< 0 when unknown
    };

    /** The process's cache. */
    static AudioMetadataCache& shared();

    /** The entry stored for the path at this size and time; empty otherwise. */
    std::optional<Entry> find (const Key& key) const;

    /** Stores (or replaces) the path's entry. Past maxEntries the cache starts again empty,
        which bounds its memory whatever the user browses. */
    void store (const Key& key, const Entry& entry);

    size_t size() const;
    void clear();

    static constexpr size_t maxEntries = 250000;

private:
    struct Stored
    {
        int64_t size = 0;
        int64_t modifiedMs = 0;
        Entry entry;
    };

    struct PathHash
    {
        // Over the UTF-8 bytes: the framework's own hash decodes every character.
        size_t operator() (const juce::String& path) const noexcept
        {
            return std::hash<std::string_view> {}(std::string_view (path.toRawUTF8()));
        }
    };

    mutable std::mutex mutex;
    std::unordered_map<juce::String, Stored, PathHash> entries; // by full path
};
