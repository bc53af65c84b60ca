/*
 * Finds lanes and definitions by ParameterId or by text key. The mixed comparisons weigh an id
 * against a stored key without building the id's text, and the maps' find uses them because the
 * comparator is transparent. They must order entries as the plain string comparison does, or
 * lookups would miss entries.
 */
#include "Automation/AutomationLaneStore.h"

bool AutomationKeyLess::operator() (const ParameterId& a, const juce::String& b) const noexcept
{
    return ParameterId::compareTextForm (a, b) < 0;
}

bool AutomationKeyLess::operator() (const juce::String& a, const ParameterId& b) const noexcept
{
    // The arguments change places here, so the test turns from below 0 to above 0.
    return ParameterId::compareTextForm (b, a) > 0;
}

//==============================================================================
const ParameterDefinition* AutomationLaneStore::findDefinition (const ParameterId& id) const noexcept
{
    if (! id.isValid())
        return nullptr;
    const auto it = definitions.find (id);
    return it != definitions.end() ? &it->second : nullptr;
}

const Automation* AutomationLaneStore::findLane (const ParameterId& id) const noexcept
{
    if (! id.isValid())
        return nullptr;
    const auto it = lanes.find (id);
    return it != lanes.end() ? &it->second : nullptr;
}

Automation* AutomationLaneStore::findLane (const ParameterId& id) noexcept
{
    if (! id.isValid())
        return nullptr;
    const auto it = lanes.find (id);
    return it != lanes.end() ? &it->second : nullptr;
}

const ParameterDefinition* AutomationLaneStore::findDefinitionByKey (const juce::String& key) const
{
    const auto it = definitions.find (key);
    return it != definitions.end() ? &it->second : nullptr;
}
