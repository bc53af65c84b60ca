/*
 * Converts the audio repository to a versioned JSON value and back. Writing takes a snapshot and
 * turns each record into an object. Reading checks the root, the version and the record list
 * first, gathers the usable records in a local snapshot and hands it over in one call, so a failed
 * check leaves the repository as it was. A single unusable record is skipped and does not fail the
 * read.
 */
#include "Persistence/AudioBucketPersistenceRepository.h"

#include "Model/StoredIds.h"
#include "Persistence/AudioRepository.h"
#include "Persistence/GuardedJsonReader.h"
#include "Persistence/PersistedValueReader.h"
#include "Persistence/PersistenceError.h"

#include <spdlog/spdlog.h>

namespace
{
juce::String audioBucketText (const juce::var& record, const char* key)
{
    // A missing key gives a void value and so an empty text; for the id or the identity key that
    // later drops the record.
    const auto value = record.getProperty (key, {});
    return value.isVoid() ? juce::String() : value.toString();
}

int64_t audioBucketInteger (const juce::var& record, const char* key)
{
    return GuardedJsonReader::toInt64 (record.getProperty (key, 0));
}
} // namespace

juce::var AudioBucketPersistenceRepository::serialize (const AudioRepository& repository, juce::String*) const
{
    juce::Array<juce::var> records;
    for (const auto& record : repository.createSnapshot())
    {
        // The raw pointer needs no delete: the juce::var it is wrapped in below shares ownership
        // by reference count.
        auto* object = new juce::DynamicObject();
        object->setProperty ("audioFileId", record.audioFileId);
        object->setProperty ("identityKey", record.identityKey);
        object->setProperty ("filePath", record.filePath);
        object->setProperty ("displayName", record.displayName);
        // The cast selects the 64-bit integer constructor of juce::var, which would be ambiguous
        // on platforms where int64_t is long.
        object->setProperty ("lengthSamples", (juce::int64) record.lengthSamples);
        object->setProperty ("channelCount", record.channelCount);
        object->setProperty ("sampleRate", record.sampleRate);
        records.add (juce::var (object));
    }

    auto* root = new juce::DynamicObject();
    root->setProperty ("schemaVersion", schemaVersion);
    root->setProperty ("records", records);
    return juce::var (root);
}

bool AudioBucketPersistenceRepository::deserialize (const juce::var& value, AudioRepository& repository,
                                                    juce::String* error) const
{
    if (value.getDynamicObject() == nullptr) // an array counts as an object to the framework
        return failWith (error, "Audio bucket root must be an object");
    // A missing version is read with the default 0, which is not the supported 1, so such a bucket
    // is refused.
    if (audioBucketInteger (value, "schemaVersion") != schemaVersion)
        return failWith (error, "Unsupported audio bucket schemaVersion");

    const juce::var* records = nullptr;
    if (! persistedValues::findMember (value, "records", persistedValues::Shape::array, records, "Audio bucket", {},
                                       error))
        return false;

    AudioRepositorySnapshot snapshot;
    // The search can succeed and still leave this null. The snapshot then stays empty, and
    // restoring it empties the repository.
    if (records != nullptr)
    {
        for (const auto& entry : *records->getArray())
        {
            if (entry.getDynamicObject() == nullptr)
                continue;
            AudioFileRecord record;
            record.audioFileId = audioBucketText (entry, "audioFileId");
            record.identityKey = audioBucketText (entry, "identityKey");
            record.filePath = audioBucketText (entry, "filePath");
            record.displayName = audioBucketText (entry, "displayName");
            record.lengthSamples = audioBucketInteger (entry, "lengthSamples");
            record.channelCount = GuardedJsonReader::toInt32 (entry.getProperty ("channelCount", 0));
            record.sampleRate = GuardedJsonReader::toInt32 (entry.getProperty ("sampleRate", 0));
            if (record.audioFileId.isEmpty() || record.identityKey.isEmpty())
                continue;
            if (! storedIds::isWellFormed (record.audioFileId))
            {
                // The id comes from stored data and can have any length, so at most 80 characters
                // of it go into the log.
                spdlog::warn ("Audio record with an ill-formed id dropped: {}",
                              record.audioFileId.substring (0, 80).toStdString());
                continue;
            }
            snapshot.push_back (std::move (record));
        }
    }

    repository.restoreSnapshot (std::move (snapshot));
    return true;
}
