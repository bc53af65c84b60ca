/*
 * Derives the binding list from three sources: the inserts on the edit's tracks, the plug-in
 * parameter registry and the automation lanes. Removal clears an instance's data from the
 * automation manager, the parameter store and the registry, and a refresh afterwards drops its
 * bindings.
 */
#include "Automation/PluginAutomationLifecycle.h"

#include "Automation/AutomationManager.h"
#include "Automation/ParameterStore.h"
#include "Automation/PluginParameterRegistry.h"
#include "Model/Edit.h"
#include "Model/Track.h"

#include <algorithm>
#include <unordered_set>

PluginAutomationLifecycle::PluginAutomationLifecycle (Edit& e) : edit (e) {}

PluginAutomationLifecycle::~PluginAutomationLifecycle() = default;

//==============================================================================
bool PluginAutomationLifecycle::addBinding (const PluginAutomationBinding& binding)
{
    if (! binding.parameterId.isValid() || binding.pluginInstanceId.isEmpty())
        return false;

    // Only the parameter id decides, so a second binding of the same parameter is refused even if
    // it names another instance.
    const auto alreadyBound = std::any_of (bindings.begin(), bindings.end(),
                                           [&] (const PluginAutomationBinding& existing)
                                           { return existing.parameterId == binding.parameterId; });
    if (alreadyBound)
        return false;

    bindings.push_back (binding);
    return true;
}

void PluginAutomationLifecycle::refreshBindings()
{
    // Collected once up front, so each registration needs one set lookup instead of a walk over
    // all tracks.
    std::unordered_set<juce::String> instanceIdsOnTracks;

    for (const auto& track : edit.getTracks())
        if (track != nullptr)
            for (const auto& instance : track->getPlugins().getInstances())
                instanceIdsOnTracks.insert (instance.getInstanceId());

    std::vector<PluginAutomationBinding> refreshed;
    const auto& automationManager = edit.getAutomationManager();

    for (const auto& registration : edit.getPluginParameterRegistry().getAllRegistrations())
    {
        if (! instanceIdsOnTracks.contains (registration.pluginInstanceId))
            continue;

        auto parameterId = ParameterId::fromPluginId (registration.pluginInstanceId, registration.definition.key);

        if (automationManager.hasAutomationLane (parameterId))
            refreshed.push_back ({std::move (parameterId), registration.pluginInstanceId});
    }

    // The whole list is replaced, so a binding appended through addBinding lasts only if its
    // parameter also meets the conditions above.
    bindings = std::move (refreshed);
}

bool PluginAutomationLifecycle::handlePluginWillBeRemoved (const juce::String& pluginInstanceId)
{
    if (pluginInstanceId.isEmpty())
        return false;

    auto& registry = edit.getPluginParameterRegistry();

    // The registry decides whether there is anything to remove, so it has to be asked before its
    // entries are dropped below. A second call for the same instance stops here and returns false.
    if (registry.getRegisteredParameterIds (pluginInstanceId).empty())
        return false;

    const AutomationOwner owner {AutomationOwnerType::plugin, pluginInstanceId};
    edit.getAutomationManager().removeAutomationData (owner);
    edit.getParameterStore().removeParameters (owner);
    registry.removeParameters (pluginInstanceId);
    return true;
}

void PluginAutomationLifecycle::handlePluginsWillBeRemoved (const std::vector<juce::String>& pluginInstanceIds)
{
    bool anyRemoved = false;

    // The call stands left of the || so that it runs for every id. With the operands swapped, the
    // first success would short-circuit the rest and leave those instances registered.
    for (const auto& instanceId : pluginInstanceIds)
        anyRemoved = handlePluginWillBeRemoved (instanceId) || anyRemoved;

    // Runs after the registrations are gone, so the removed instances get no binding even while
    // their inserts are still on a track.
    if (anyRemoved)
        refreshBindings();
}
