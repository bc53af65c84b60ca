// Guarded reading of an audio bucket text and its records, then a save of what was read.

#include "Model/StoredIds.h"
#include "Persistence/AudioBucketPersistenceRepository.h"
#include "Persistence/AudioPersistenceRepository.h"
#include "Persistence/GuardedJsonReader.h"
#include "Persistence/PersistedJsonWriter.h"

#include <cstddef>
#include <cstdint>

extern "C" int LLVMFuzzerTestOneInput (const uint8_t* data, size_t size)
{
    const auto text = juce::String::fromUTF8 (reinterpret_cast<const char*> (data), (int) size);
    const auto value = GuardedJsonReader::parse (text);
    if (! value)
        return 0;

    AudioPersistenceRepository repository;
    const AudioBucketPersistenceRepository bucket;
    if (! bucket.deserialize (*value, repository))
        return 0;

    for (const auto& record : repository.createSnapshot())
        if (! storedIds::isWellFormed (record.audioFileId) || record.identityKey.isEmpty())
            __builtin_trap();

    // A saved bucket reads back to the same records.
    const auto saved = PersistedJsonWriter::toText (bucket.serialize (repository));
    const auto reread = GuardedJsonReader::parse (saved);
    AudioPersistenceRepository second;
    if (! reread || ! bucket.deserialize (*reread, second) || PersistedJsonWriter::toText (bucket.serialize (second)) != saved)
        __builtin_trap();
    return 0;
}
