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
    Edit& edit, const ParameterId& id, const ParameterDefinition& definition)
{
    if (! id.isValid())
        return {};

    auto handle = TrackParameterRtHandle::create();
    edit.getAutomationManager().getRtBridge().registerRtCurveConsumer (id, definition.range, handle);
    return handle;
}
