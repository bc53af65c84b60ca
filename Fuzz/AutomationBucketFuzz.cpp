// An automation bucket file's bytes parsed and read, as opening a project does, into an edit
// with a few lanes, then a save.

#include "FuzzSupport.h"

#include "Automation/AutomationManager.h"
#include "Model/AudioTrack.h"
#include "Model/Edit.h"
#include "Model/TrackHierarchy.h"
#include "Model/TrackLifecycleService.h"
#include "Persistence/AutomationPersistenceRepository.h"
#include "Persistence/PersistedJsonWriter.h"

#include <cstddef>
#include <cstdint>

// Inputs that don't parse, or that the repository refuses, end quietly with 0; a trap means
// accepted data broke a rule. The edit is static and isn't reset here, so each input that parses
// is read into the same edit the earlier ones used.
extern "C" int LLVMFuzzerTestOneInput (const uint8_t* data, size_t size)
{
    const auto value = fuzz::parseBucketBytes (data, size);
    if (! value)
        return 0;

    static Edit edit;
    // The lambda runs once, on the first input that parses; the flag exists only to trigger it.
    static const bool prepared = []
    {
        auto track = std::make_shared<AudioTrack> ("A");
        track->setIdForImport ("b1");
        edit.getTrackLifecycleService().addImportedTrack (track);
        edit.getTrackLifecycleService().applyHierarchy (TrackHierarchy ({"b1"}, {}));
        ParameterDefinition definition;
        definition.key = "k";
        definition.range = juce::NormalisableRange<float> (0.0f, 1.0f);
        edit.registerPluginParameter ("e1", definition);
        return true;
    }();
    juce::ignoreUnused (prepared);

    const AutomationPersistenceRepository repository;
    if (! repository.deserialize (*value, edit))
        return 0;

    // Both ends of the value range are allowed: 1.0 passes, 1.01 traps, as does sample -1.
    for (const auto& id : edit.getAutomationManager().getRegisteredParameterIds())
        for (const auto& point : edit.getAutomationManager().getCommittedPoints (id))
            if (point.sample < 0 || point.value < 0.0f || point.value > 1.0f)
                __builtin_trap();

    // The saved text only has to parse; it isn't read into an edit again or compared with the
    // input.
    const auto saved = PersistedJsonWriter::toText (repository.serialize (edit));
    if (! fuzz::parseSavedText (saved))
        __builtin_trap();
    return 0;
}
