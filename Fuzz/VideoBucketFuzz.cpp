// A video bucket file's bytes parsed as opening a project does: the preflight, then the
// reader. Whatever the preflight passes the reader must load, and a loaded bucket saves and
// passes again.

#include "FuzzSupport.h"

#include "Model/Edit.h"
#include "Model/VideoTrackState.h"
#include "Persistence/PersistedJsonWriter.h"
#include "Persistence/VideoBucketPreflight.h"
#include "Persistence/VideoPersistenceRepository.h"

#include <cstddef>
#include <cstdint>

extern "C" int LLVMFuzzerTestOneInput (const uint8_t* data, size_t size)
{
    const auto value = fuzz::parseBucketBytes (data, size);
    if (! value)
        return 0;

    const bool passes = videoBucketPreflight::validateVideoShotPreflight (*value);
    static Edit edit;
    const VideoPersistenceRepository repository;
    const bool loads = repository.deserialize (*value, edit);

    // The reader applies the preflight's rules: it loads exactly what passes (of its own
    // schema version).
    const bool sameVersion = value->getProperty ("schemaVersion", {}).toString() == "5";
    if ((passes && sameVersion && ! loads) || (loads && ! passes))
        __builtin_trap();

    if (loads)
    {
        const auto saved = repository.serialize (edit);
        if (! videoBucketPreflight::validateVideoShotPreflight (saved))
            __builtin_trap();
        if (! fuzz::parseSavedText (PersistedJsonWriter::toText (saved)))
            __builtin_trap();
    }
    return 0;
}
