#pragma once

#include "Persistence/AudioRepository.h"

#include <unordered_map>
#include <vector>

/** The project's audio records in memory. Records keep the order in which they were first
    registered (or restored), so an unchanged project saves identically.

    Message thread only.
*/
class AudioPersistenceRepository : public AudioRepository
{
public:
    std::optional<AudioFileRecord> findById (const juce::String& id) const override;
    std::optional<AudioFileRecord> findByIdentityKey (const juce::String& key) const override;

    /** Replaces the record with the same id in place, or appends a new one; a changed key
        frees the old one. */
    bool upsertRecord (const AudioFileRecord& record) override;

    /** The others keep their order. Linear in the records. */
    bool removeRecord (const juce::String& id) override;

    /** Every record once, in registration order. */
    AudioRepositorySnapshot createSnapshot() const override;

    /** Replaces everything by the snapshot's records that have an id and a key; later
        records replace earlier ones with the same id or key. */
    void restoreSnapshot (AudioRepositorySnapshot snapshot) override;
    void clear() override;

private:
    struct StringHash
    {
        size_t operator() (const juce::String& s) const noexcept { return (size_t) s.hash(); }
    };

    std::vector<AudioFileRecord> records;
    std::unordered_map<juce::String, size_t, StringHash> indexById;
    std::unordered_map<juce::String, juce::String, StringHash> idByIdentity;
};
