// An audio bucket file's bytes parsed and read as opening a project does, then a save of
// what was read, which must read back the same.

#include "FuzzSupport.h"

#include "Model/StoredIds.h"
#include "Persistence/AudioBucketPersistenceRepository.h"
#include "Persistence/AudioPersistenceRepository.h"
#include "Persistence/PersistedJsonWriter.h"

#include <cstddef>
#include <cstdint>

extern "C" int LLVMFuzzerTestOneInput (const uint8_t* data, size_t size)
{
    const auto value = fuzz::parseBucketBytes (data, size);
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
    const auto reread = fuzz::parseSavedText (saved);
    AudioPersistenceRepository second;
    if (! reread || ! bucket.deserialize (*reread, second) ||
        PersistedJsonWriter::toText (bucket.serialize (second)) != saved)
        __builtin_trap();
    return 0;
}
