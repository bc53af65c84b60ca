/*
 * Creates the handles that carry a track parameter's automation curves and registers them with the
 * edit's automation bridge. The shorter overload finds the definition in the parameter store and
 * passes it to the longer one, which creates and registers the handle.
 */
#include "Audio/AutomationRtConsumerFactory.h"

#include "Automation/AutomationManager.h"
#include "Model/Edit.h"

std::shared_ptr<TrackParameterRtHandle> AutomationRtConsumerFactory::createTrackParameterHandle (Edit& edit,
                                                                                                 const ParameterId& id)
{
    if (! id.isValid())
        return {};

    const auto definition = edit.getParameterStore().findParameter (id);
    if (! definition.has_value())
        return {};

    return createTrackParameterHandle (edit, id, *definition);
}

std::shared_ptr<TrackParameterRtHandle> AutomationRtConsumerFactory::createTrackParameterHandle (
    Edit& edit, const ParameterId& id, const ParameterDefinition& definition,
    std::shared_ptr<std::atomic<uint64_t>> stripPublications)
{
    // Checked here too, because callers that already have a definition enter at this overload.
    if (! id.isValid())
        return {};

    // Counting starts before the bridge may publish to the handle.
    auto handle = TrackParameterRtHandle::create (std::move (stripPublications));
    edit.getAutomationManager().getRtBridge().registerRtCurveConsumer (id, definition.range, handle);
    return handle;
}
