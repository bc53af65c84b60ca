#pragma once

#include "Automation/ParameterId.h"

#include <juce_core/juce_core.h>

#include <vector>

class Edit;

/** The link from an automated plug-in parameter to the insert that owns it. */
struct PluginAutomationBinding
{
    ParameterId parameterId;       ///< owner type plugin
    juce::String pluginInstanceId; ///< the insert's instance id
};

/** The bindings of every automated plug-in parameter whose insert is on a track of the
    edit and whose lane exists, which the audio engine hands to the plug-in automation
    runtime; and the removal of everything registered for inserts that are about to go.

    Message thread only. The render worker only ever sees copies of the binding list.
*/
class PluginAutomationLifecycle
{
public:
    /** No bindings yet. */
    explicit PluginAutomationLifecycle (Edit& edit);
    ~PluginAutomationLifecycle();

    /** The current bindings: registration order (instance id, then key). */
    const std::vector<PluginAutomationBinding>& getBindings() const noexcept { return bindings; }

    /** Appends the binding. False, changing nothing, for an invalid parameter id, an empty
        instance id, or a parameter id already bound. */
    bool addBinding (const PluginAutomationBinding& binding);

    /** Rebuilds the list: one binding per registered plug-in parameter whose instance is
        on a track of the edit and which has an automation lane. */
    void refreshBindings();

    /** Removes the instance's automation data, parameter definitions and registrations.
        Returns whether the instance had registered parameters; false and no change
        otherwise (and for an empty id). The bindings are not refreshed here. */
    bool handlePluginWillBeRemoved (const juce::String& pluginInstanceId);

    /** handlePluginWillBeRemoved for every id, then one refreshBindings when any of them
        had registered parameters. */
    void handlePluginsWillBeRemoved (const std::vector<juce::String>& pluginInstanceIds);

private:
    //==============================================================================
    Edit& edit;
    std::vector<PluginAutomationBinding> bindings;

    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (PluginAutomationLifecycle)
};
