#pragma once

#include "Persistence/AudioFileRecord.h"

#include <optional>

/** The project's audio records, by id and by identity key. Message thread only. */
class AudioRepository
{
public:
    virtual ~AudioRepository() = default;
    virtual std::optional<AudioFileRecord> findById (const juce::String& id) const = 0;
    virtual std::optional<AudioFileRecord> findByIdentityKey (const juce::String& key) const = 0;
    /** False when the id or key is empty or the key belongs to another id. */
    virtual bool upsertRecord (const AudioFileRecord& record) = 0;
    /** Removes the record with the id, freeing its key; false when there is none. */
    virtual bool removeRecord (const juce::String& id) = 0;
    virtual AudioRepositorySnapshot createSnapshot() const = 0;
    virtual void restoreSnapshot (AudioRepositorySnapshot snapshot) = 0;
    virtual void clear() = 0;
};
