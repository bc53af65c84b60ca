#pragma once

#include "Audio/TrackParameterRtHandle.h"
#include "Automation/ParameterDefinition.h"
#include "Automation/ParameterId.h"

#include <memory>

class Edit;

/** Makes the curve handles through which the automation bridge feeds native track
    parameters to the channel strips. Message thread only. */
struct AutomationRtConsumerFactory
{
    /** A new handle registered with the edit's automation bridge under the id and the
        definition's range; empty when the id is not valid or the edit's parameter store
        has no definition for it. The caller keeps the handle alive for as long as it wants
        curves: the bridge holds it only weakly. */
    static std::shared_ptr<TrackParameterRtHandle> createTrackParameterHandle (Edit& edit, const ParameterId& id);

    /** The same with the id's definition looked up already (a graph build has it), the
        handle counting its publications in stripPublications as well (may be null; see
        TrackParameterRtHandle::create). */
    static std::shared_ptr<TrackParameterRtHandle>
        createTrackParameterHandle (Edit& edit, const ParameterId& id, const ParameterDefinition& definition,
                                    std::shared_ptr<std::atomic<uint64_t>> stripPublications = {});
};
