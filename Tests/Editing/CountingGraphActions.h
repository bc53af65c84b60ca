#pragma once

// The engine's graph actions as the editing commands see them, counting rebuilds and telling
// the listeners after each, as the engine does.

#include "Model/IRuntimeGraphActions.h"

#include <map>

namespace editingtest
{
class CountingGraphActions : public IRuntimeGraphActions
{
public:
    void rebuildFromEdit() override
    {
        ++rebuilds;
        listeners.call ([] (Listener& l) { l.graphRebuilt(); });
    }
    void addListener (Listener& listener) override { listeners.add (&listener); }
    void removeListener (Listener& listener) override { listeners.remove (&listener); }
    juce::AudioProcessorEditor* getOrCreatePluginEditor (const juce::String&) override { return nullptr; }
    bool registerAdHocProcessor (const juce::String&, PluginProcessorHandle) override { return false; }
    void unregisterAdHocProcessor (const juce::String&) override {}

    /** The reason set for the insert's instance id, whatever the track. */
    juce::String getInsertUnavailableReason (const juce::String&, const juce::String& pluginInstanceId) const override
    {
        const auto found = unavailableReasons.find (pluginInstanceId);
        return found != unavailableReasons.end() ? found->second : juce::String();
    }

    int rebuilds = 0;
    std::map<juce::String, juce::String> unavailableReasons; ///< by plug-in instance id
    juce::ListenerList<Listener> listeners;
};
} // namespace editingtest
