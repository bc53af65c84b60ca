// A session core bucket file's bytes parsed and read, as opening a project does, into a new
// edit (clips resolve to nothing, as when their audio is missing), then a save of what was
// read, which must read back, the inserts' settings byte for byte.

#include "FuzzSupport.h"

#include "Model/Edit.h"
#include "Model/Track.h"
#include "Persistence/PersistedJsonWriter.h"
#include "Persistence/SessionCorePersistenceRepository.h"

#include <cstddef>
#include <cstdint>

extern "C" int LLVMFuzzerInitialize (int*, char***)
{
    fuzz::silenceLogs();
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput (const uint8_t* data, size_t size)
{
    const auto value = fuzz::parseBucketBytes (data, size);
    if (! value)
        return 0;

    const SessionCorePersistenceRepository repository;
    const auto unresolved = [] (const juce::String&) { return ResolveAudioFileResult {nullptr, 3, "missing", {}}; };
    std::shared_ptr<Edit> edit;
    if (! repository.deserialize (*value, unresolved, edit) || edit == nullptr)
        return 0;

    juce::String error;
    const auto saved = PersistedJsonWriter::toText (repository.serialize (*edit, &error));
    if (error.isNotEmpty())
        __builtin_trap(); // whatever loads must save
    const auto reread = fuzz::parseSavedText (saved);
    std::shared_ptr<Edit> second;
    if (! reread || ! repository.deserialize (*reread, unresolved, second))
        __builtin_trap();

    // Every insert's settings read back byte for byte.
    for (const auto& track : edit->getTracks())
    {
        const auto other = TrackLookup::findTrackById (*second, track->getId());
        if (other == nullptr || other->getPlugins().size() != track->getPlugins().size())
            __builtin_trap();
        for (int i = 0; i < track->getPlugins().size(); ++i)
        {
            const auto& a = track->getPlugins().getInstances()[(size_t) i].getState();
            const auto& b = other->getPlugins().getInstances()[(size_t) i].getState();
            if ((a == nullptr) != (b == nullptr) || (a != nullptr && ! (*a == *b)))
                __builtin_trap();
        }
    }
    return 0;
}
