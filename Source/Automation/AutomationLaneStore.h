#pragma once

#include "Automation/Automation.h"
#include "Automation/ParameterDefinition.h"
#include "Automation/ParameterId.h"

#include <juce_core/juce_core.h>

#include <map>

/** Orders per-parameter entries by the text form of their ParameterId, and finds an entry
    by ParameterId without building that text, so that the render thread can look entries
    up without allocating. Any thread. */
struct AutomationKeyLess
{
    using is_transparent = void;
    bool operator() (const juce::String& a, const juce::String& b) const noexcept { return a < b; }
    bool operator() (const ParameterId& a, const juce::String& b) const noexcept;
    bool operator() (const juce::String& a, const ParameterId& b) const noexcept;
};

/** A map of per-parameter entries keyed by ParameterId::toString. */
template <typename Value>
using AutomationKeyedMap = std::map<juce::String, Value, AutomationKeyLess>;

/** The automation data of one edit: one lane and one definition per registered parameter.

    Not synchronised: the automation manager holds its data mutex around every use. The
    lookups by ParameterId allocate nothing, so the render thread may use them inside that
    mutex; everything that changes the store is for the message thread.
*/
class AutomationLaneStore
{
public:
    /** The stored definition, or null (also for an invalid id). No allocation. */
    const ParameterDefinition* findDefinition (const ParameterId& id) const noexcept;

    /** The lane, or null (also for an invalid id). No allocation. */
    const Automation* findLane (const ParameterId& id) const noexcept;
    Automation* findLane (const ParameterId& id) noexcept;

    /** The definition stored under the text key, or null. */
    const ParameterDefinition* findDefinitionByKey (const juce::String& key) const;

    AutomationKeyedMap<Automation> lanes;
    AutomationKeyedMap<ParameterDefinition> definitions;
};
