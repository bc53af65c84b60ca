/*
 * Reads, writes and registers hosted plug-in parameters for automation, addressing each by
 * instance id and key. Reads and writes go through resolveWriteTarget, which finds the live
 * instance in the graph's store and then the parameter, from a cached key table when one matches
 * and otherwise by asking the plug-in. cacheParameterKeys maintains the shared list of tables and
 * changes it only while the store's gate keeps render reads out. A parameter must be registered
 * before setValue accepts it, which is what ensureRegistered provides.
 */
#include "Audio/PluginParameterValueAccessor.h"

#include "Audio/AudioEngine.h"
#include "Audio/GraphInstance.h"
#include "Audio/GraphManager.h"
#include "Audio/PluginRuntimeInstanceStore.h"
#include "Audio/PluginStoreAccessGate.h"
#include "Automation/ParameterDefinition.h"
#include "Automation/PluginAutomationLifecycle.h"
#include "Automation/PluginParameterRegistry.h"
#include "Model/Edit.h"

#include <algorithm>
#include <cmath>
#include <set>

namespace
{
bool isPluginParameterId (const ParameterId& id) noexcept
{
    return id.isValid() && id.ownerType == AutomationOwnerType::plugin;
}
} // namespace

PluginParameterValueAccessor::PluginParameterValueAccessor (AudioEngine& engineToUse, Edit& editToUse)
    : engine (engineToUse), edit (editToUse)
{
    // The edit may already hold registrations, so their keys are read at once. Without a graph or
    // store this does nothing, and those keys stay uncached until a later call.
    refreshParameterKeys();
}

PluginParameterValueAccessor::~PluginParameterValueAccessor() = default;

//==============================================================================
GraphManager* PluginParameterValueAccessor::getGraphManager() const noexcept
{
    // The graph is looked up on each call and not kept, so no pointer here can outlast a replaced
    // graph.
    auto* graphInstance = engine.getGraphInstance();
    return graphInstance != nullptr ? graphInstance->getGraphManager() : nullptr;
}

PluginRuntimeInstance* PluginParameterValueAccessor::findInstance (const juce::String& pluginInstanceId) const noexcept
{
    auto* manager = getGraphManager();
    if (manager == nullptr)
        return nullptr;

    auto* store = manager->getPluginRuntimeInstanceStore();
    return store != nullptr ? store->get (pluginInstanceId) : nullptr;
}

const PluginParameterKeyResolver::KeyTable*
PluginParameterValueAccessor::findKeys (const PluginRuntimeInstance& instance) const noexcept
{
    // Ad-hoc processors are never read: their key may be given to another plug-in later.
    if (instance.isAdHoc || instance.processor == nullptr)
        return nullptr;

    // All three must agree. An instance id may by now belong to another catalog entry, and
    // describes rejects a processor that was created anew or whose parameter objects changed.
    for (const auto& keys : processorKeys)
        if (keys.pluginInstanceId == instance.pluginInstanceId && keys.catalogEntryId == instance.entry.id &&
            keys.table.describes (*instance.processor))
            return &keys.table;

    return nullptr;
}

void PluginParameterValueAccessor::cacheParameterKeys (const std::vector<juce::String>& pluginInstanceIds)
{
    auto* manager = getGraphManager();
    if (manager == nullptr || manager->getPluginRuntimeInstanceStore() == nullptr)
        return;

    // Read the IDs first (this asks the plug-ins and allocates), then change the list
    // while the render thread stays out of the store.
    std::vector<ProcessorKeys> added;
    // The ids should be distinct: new tables wait in added, where findKeys does not look, so a
    // repeated id would be read twice.
    for (const auto& pluginInstanceId : pluginInstanceIds)
    {
        const auto* instance = findInstance (pluginInstanceId);
        if (instance == nullptr || instance->isAdHoc || instance->processor == nullptr ||
            findKeys (*instance) != nullptr)
            continue;

        added.push_back ({instance->pluginInstanceId, instance->entry.id,
                          PluginParameterKeyResolver::KeyTable (*instance->processor)});
    }

    // A table is stale when its instance is gone or a lookup no longer leads to this very table.
    // Comparing addresses also marks a second table for the same processor, since findKeys returns
    // the first match.
    const auto isStale = [this] (const ProcessorKeys& keys)
    {
        const auto* instance = findInstance (keys.pluginInstanceId);
        return instance == nullptr || findKeys (*instance) != &keys.table;
    };

    // Leaving here when nothing would change means that such calls never shut the render thread
    // out.
    if (added.empty() && std::none_of (processorKeys.begin(), processorKeys.end(), isStale))
        return;

    const PluginStoreAccessGate::ScopedWrite noRenderReads (manager->getPluginStoreAccessGate());
    if (! noRenderReads.isHeld())
    {
        // A read stuck past the timeout may be using the table: it stays as it is.
        juce::Logger::writeToLog ("[PluginParameterValueAccessor] keyTableUpdate renderCallStillRunning=true "
                                  "changeSkipped=true");
        // The tables just read are discarded. findKeys still returns null for their instances, so
        // a later call reads them again, and until then resolveWriteTarget asks the plug-in
        // itself.
        return;
    }
    // Erasing and adding can move or destroy tables, so a pointer obtained from findKeys does not
    // survive these steps.
    processorKeys.erase (std::remove_if (processorKeys.begin(), processorKeys.end(), isStale), processorKeys.end());
    for (auto& keys : added)
        processorKeys.push_back (std::move (keys));
}

void PluginParameterValueAccessor::refreshParameterKeys()
{
    // There is one registration per parameter, so the set reduces them to instances: ten
    // registered parameters of one plug-in lead to one reading of its IDs.
    std::set<juce::String> instanceIds;
    for (const auto& registration : edit.getPluginParameterRegistry().getAllRegistrations())
        instanceIds.insert (registration.pluginInstanceId);

    cacheParameterKeys ({instanceIds.begin(), instanceIds.end()});
}

//==============================================================================
std::optional<float> PluginParameterValueAccessor::getValue (const ParameterId& id) const
{
    if (! isPluginParameterId (id))
        return std::nullopt;

    // Unlike setValue, reading does not consult the registry, so a parameter that exists but is
    // not registered still gives its value.
    const auto* parameter = resolveWriteTarget (id.ownerId, id.key);
    if (parameter == nullptr)
        return std::nullopt;
    return parameter->getValue();
}

bool PluginParameterValueAccessor::setValue (const ParameterId& id, float normalisedValue)
{
    if (! isPluginParameterId (id))
        return false;

    // Registered for its instance: the registry holds exactly the ids of its registrations.
    if (! edit.getPluginParameterRegistry().findParameterId (id.ownerId, id.key).has_value())
        return false;

    // Registration alone is not enough: this still returns false when the instance or its
    // parameter cannot be found at the moment.
    return setPluginParameterValue (id.ownerId, id.key, normalisedValue);
}

std::optional<ParameterId> PluginParameterValueAccessor::ensureRegistered (const PluginParameterDescriptor& descriptor)
{
    const auto& instanceId = descriptor.pluginInstanceId;
    const auto& key = descriptor.parameterKey;
    if (instanceId.isEmpty() || key.isEmpty())
        return std::nullopt;

    auto& registry = edit.getPluginParameterRegistry();

    // A known id is taken as it is only when it names this parameter and is still
    // registered; any other is ignored, so that a gesture never writes to a lane that does
    // not exist.
    if (const auto& known = descriptor.knownParameterId; known.has_value())
        if (known->ownerType == AutomationOwnerType::plugin && known->ownerId == instanceId && known->key == key &&
            registry.findParameterId (instanceId, key).has_value())
            return *known;

    // The plug-in's parameters become automatable now: read its IDs for the render thread.
    cacheParameterKeys ({instanceId});

    // This stands before the registration so that no lane is created for a parameter the plug-in
    // does not have. It also comes after the caching, so the lookup can already use the new table.
    if (! hasParameter (instanceId, key))
        return std::nullopt;

    if (auto registered = registry.findParameterId (instanceId, key))
        return registered;

    edit.registerPluginParameter (instanceId, ParameterDefinition {key, descriptor.displayName, descriptor.range,
                                                                   descriptor.defaultValue, descriptor.isDiscrete});

    // The id is fetched back from the registry instead of being built here, so a registration that
    // did not take effect gives an empty result and the engine is not told.
    auto id = registry.findParameterId (instanceId, key);
    if (! id.has_value())
        return std::nullopt;

    // Parameters registered earlier have returned above, so the engine is told only about new
    // ones, and only once their id exists.
    engine.handlePluginAutomationParameterRegistered (PluginAutomationBinding {*id, instanceId});
    return id;
}

std::vector<ParameterId>
PluginParameterValueAccessor::getRegisteredParameterIds (const juce::String& pluginInstanceId) const
{
    return edit.getPluginParameterRegistry().getRegisteredParameterIds (pluginInstanceId);
}

bool PluginParameterValueAccessor::hasParameter (const juce::String& pluginInstanceId,
                                                 const juce::String& parameterKey) const
{
    return resolveWriteTarget (pluginInstanceId, parameterKey) != nullptr;
}

PluginParameterValueAccessor::HostedParameter*
PluginParameterValueAccessor::resolveWriteTarget (const juce::String& pluginInstanceId,
                                                  const juce::String& parameterKey) const
{
    // Render thread allowed: the store, the key lists and a known processor's parameters
    // are only read, without allocating.
    auto* instance = findInstance (pluginInstanceId);
    if (instance == nullptr || instance->processor == nullptr)
        return nullptr;

    // A matching table has the last word: a key it lacks gives null without asking the plug-in.
    // The slower search below serves ad-hoc processors and instances whose keys are not cached.
    if (const auto* keys = findKeys (*instance))
        return keys->find (parameterKey);

    return PluginParameterKeyResolver::findParameter (*instance->processor, parameterKey);
}

bool PluginParameterValueAccessor::setPluginParameterValue (const juce::String& pluginInstanceId,
                                                            const juce::String& parameterKey, float normalisedValue)
{
    auto* parameter = resolveWriteTarget (pluginInstanceId, parameterKey);
    if (parameter == nullptr)
        return false;
    return setResolvedValue (parameter, normalisedValue);
}

// Refuses NaN and infinities instead of clamping them, since a limit built on comparisons cannot
// correct NaN. Finite values outside the range are accepted and limited: 1.2 is written as 1.0 and
// -0.1 as 0.0, and both return true.
bool PluginParameterValueAccessor::setResolvedValue (HostedParameter* parameter, float normalisedValue)
{
    // Render thread allowed.
    if (parameter == nullptr || ! std::isfinite (normalisedValue))
        return false;

    parameter->setValue (juce::jlimit (0.0f, 1.0f, normalisedValue));
    return true;
}
