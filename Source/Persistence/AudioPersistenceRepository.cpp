/*
 * Keeps audio records in a vector with two maps beside it: id to vector position, and identity key
 * to id. A lookup by key therefore takes two steps, through the id, to reach the record. Changes
 * must update the vector and the maps together, since a stale position would lead to the wrong
 * record. Lookups and snapshots return copies, which later changes do not touch.
 */
#include "Persistence/AudioPersistenceRepository.h"

std::optional<AudioFileRecord> AudioPersistenceRepository::findById (const juce::String& id) const
{
    if (id.isEmpty())
        return std::nullopt;
    if (const auto it = indexById.find (id); it != indexById.end())
        return records[it->second];
    return std::nullopt;
}

std::optional<AudioFileRecord> AudioPersistenceRepository::findByIdentityKey (const juce::String& key) const
{
    if (key.isEmpty())
        return std::nullopt;
    if (const auto it = idByIdentity.find (key); it != idByIdentity.end())
        return findById (it->second);
    return std::nullopt;
}

bool AudioPersistenceRepository::upsertRecord (const AudioFileRecord& record)
{
    if (record.audioFileId.isEmpty() || record.identityKey.isEmpty())
        return false;
    // The owner of the key is checked before anything is written, so a refusal changes nothing. A
    // key already held by this same id passes.
    if (const auto owner = idByIdentity.find (record.identityKey);
        owner != idByIdentity.end() && owner->second != record.audioFileId)
        return false;

    if (const auto existing = indexById.find (record.audioFileId); existing != indexById.end())
    {
        auto& stored = records[existing->second];
        if (stored.identityKey != record.identityKey)
            idByIdentity.erase (stored.identityKey);
        stored = record;
    }
    else
    {
        // The size before the append is the position the new record will get, so this line must
        // come before push_back.
        indexById[record.audioFileId] = records.size();
        records.push_back (record);
    }
    idByIdentity[record.identityKey] = record.audioFileId;
    return true;
}

bool AudioPersistenceRepository::removeRecord (const juce::String& id)
{
    const auto found = indexById.find (id);
    if (found == indexById.end())
        return false;

    // The position is copied out because erasing the map entry invalidates the iterator.
    const auto index = found->second;
    // The key is freed only while it still leads to this id; after a restore a later record may
    // have taken it over.
    if (const auto key = idByIdentity.find (records[index].identityKey); key != idByIdentity.end() && key->second == id)
        idByIdentity.erase (key);
    indexById.erase (found);
    records.erase (records.begin() + (std::ptrdiff_t) index);
    // The erase moves each later record down by one, so their positions are written anew: removing
    // position 1 of four records turns 2 and 3 into 1 and 2.
    for (auto i = index; i < records.size(); ++i)
        indexById[records[i].audioFileId] = i;
    return true;
}

AudioRepositorySnapshot AudioPersistenceRepository::createSnapshot() const
{
    return records;
}

void AudioPersistenceRepository::restoreSnapshot (AudioRepositorySnapshot snapshot)
{
    clear();
    for (auto& record : snapshot)
    {
        if (record.audioFileId.isEmpty() || record.identityKey.isEmpty())
            continue;

        // A later record wins its id and its key; an earlier record left without its key
        // stays reachable by id, as a plain map store would leave it.
        if (const auto existing = indexById.find (record.audioFileId); existing != indexById.end())
        {
            auto& stored = records[existing->second];
            if (const auto key = idByIdentity.find (stored.identityKey);
                key != idByIdentity.end() && key->second == stored.audioFileId)
                idByIdentity.erase (key);
            stored = std::move (record);
            // The key and id are read from the stored record, as the incoming one has just been
            // moved from.
            idByIdentity[stored.identityKey] = stored.audioFileId;
            continue;
        }
        // Both maps are filled while the record still holds its texts; the move into the vector
        // comes last.
        idByIdentity[record.identityKey] = record.audioFileId;
        indexById[record.audioFileId] = records.size();
        records.push_back (std::move (record));
    }
}

void AudioPersistenceRepository::clear()
{
    records.clear();
    indexById.clear();
    idByIdentity.clear();
}
