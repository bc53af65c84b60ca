#pragma once

#include "Audio/IPluginEditorAccess.h"
#include "Audio/IPluginExternalDriveRegistry.h"
#include "Audio/IPluginParameterValueAccessor.h"
#include "Audio/Transport.h"
#include "Automation/AutomationManager.h"
#include "Gui/Components/Track/Automation/EditAutomationGestureInputAdapter.h"
#include "Gui/Components/Track/Automation/IAutomationGestureInput.h"
#include "Model/Edit.h"
#include "TestSupport.h"

#include <gtest/gtest.h>
#include <juce_audio_processors/juce_audio_processors.h>

#include <functional>
#include <map>
#include <memory>
#include <string>
#include <vector>

// Fakes of the engine's plug-in editor access, external-drive registry and parameter value
// accessor around real instances of the in-tree test plug-in, for the plug-in editor
// window and automation controller tests. Message thread.

namespace plugineditortest
{
inline std::unique_ptr<juce::AudioPluginInstance> instantiateTestPlugin()
{
    juce::VST3PluginFormat format;
    juce::OwnedArray<juce::PluginDescription> found;
    format.findAllTypesForFile (found, test::getTestPluginBundle().getFullPathName());
    if (found.isEmpty())
        return nullptr;
    juce::String error;
    return format.createInstanceFromDescription (*found[0], 48000.0, 512, error);
}

/** Editors of test plug-in instances by instance id; deletes each editor before its plug-in. */
class TestPluginEditorAccess : public IPluginEditorAccess
{
public:
    ~TestPluginEditorAccess() override { removeAll(); }

    juce::AudioPluginInstance* add (const juce::String& id)
    {
        auto instance = instantiateTestPlugin();
        auto* raw = instance.get();
        if (raw != nullptr)
            plugins[id] = std::move (instance);
        return raw;
    }

    juce::AudioProcessorEditor* getOrCreatePluginEditor (const juce::String& id) override
    {
        ++editorRequests;
        const auto found = plugins.find (id);
        if (found == plugins.end() || found->second == nullptr)
            return nullptr;
        if (! editors.contains (id))
            editors[id].reset (found->second->createEditorIfNeeded());
        return editors[id].get();
    }

    bool registerAdHocProcessor (const juce::String& id, PluginProcessorHandle processor) override
    {
        plugins[id] = std::move (processor);
        return true;
    }

    void unregisterAdHocProcessor (const juce::String& id) override { remove (id); }

    /** The plug-in goes as a track deletion takes it: editor first, then the instance. */
    void remove (const juce::String& id)
    {
        editors.erase (id);
        plugins.erase (id);
    }

    void removeAll()
    {
        editors.clear();
        plugins.clear();
    }

    juce::AudioPluginInstance* get (const juce::String& id) { return plugins.contains (id) ? plugins[id].get() : nullptr; }

    int editorRequests = 0;

private:
    std::map<juce::String, PluginProcessorHandle> plugins;
    std::map<juce::String, std::unique_ptr<juce::AudioProcessorEditor>> editors;
};

struct RecordingDriveRegistry : IPluginExternalDriveRegistry
{
    void beginExternalDrive (const juce::String& id, const juce::String& key) override
    {
        calls.push_back ("begin " + (id + " " + key).toStdString());
        ++open[id + " " + key];
    }
    void endExternalDrive (const juce::String& id, const juce::String& key) override
    {
        calls.push_back ("end " + (id + " " + key).toStdString());
        --open[id + " " + key];
    }
    bool isExternallyDriven (const juce::String& id, const juce::String& key) const override
    {
        const auto found = open.find (id + " " + key);
        return found != open.end() && found->second > 0;
    }

    std::vector<std::string> calls;
    std::map<juce::String, int> open;
};

/** Registers plug-in parameters in the edit as 0..1 lanes; "missing" lacks every parameter. */
struct FakePluginParameterAccessor : IPluginParameterValueAccessor
{
    explicit FakePluginParameterAccessor (Edit& e) : edit (e) {}

    std::optional<ParameterId> ensureRegistered (const PluginParameterDescriptor& d) override
    {
        if (d.pluginInstanceId.isEmpty() || d.parameterKey.isEmpty() || d.pluginInstanceId == "missing")
            return std::nullopt;
        const auto id = ParameterId::fromPluginId (d.pluginInstanceId, d.parameterKey);
        if (! edit.getParameterStore().findParameter (id))
            edit.registerPluginParameter (d.pluginInstanceId, {d.parameterKey, d.displayName, d.range, d.defaultValue, d.isDiscrete});
        return id;
    }
    std::vector<ParameterId> getRegisteredParameterIds (const juce::String&) const override { return {}; }
    bool hasParameter (const juce::String& id, const juce::String&) const override { return id != "missing"; }
    HostedParameter* resolveWriteTarget (const juce::String&, const juce::String&) const override { return nullptr; }
    bool setPluginParameterValue (const juce::String& id, const juce::String& key, float value) override
    {
        calls.push_back ("set " + (id + " " + key + " " + juce::String (value, 3)).toStdString());
        return true;
    }
    bool setResolvedValue (HostedParameter*, float) override { return false; }
    std::optional<float> getValue (const ParameterId&) const override { return std::nullopt; }
    bool setValue (const ParameterId&, float) override { return false; }

    Edit& edit;
    std::vector<std::string> calls;
};

/** Records each call; when given, forwards it and then runs a step (a transport moving on). */
struct RecordingGestureInput : IAutomationGestureInput
{
    void beginGesture (const ParameterId& id, float v) override
    {
        record ("begin", id, v);
        if (forwardTo != nullptr)
            forwardTo->beginGesture (id, v);
        afterCall();
    }
    void updateGesture (const ParameterId& id, float v) override
    {
        record ("update", id, v);
        if (forwardTo != nullptr)
            forwardTo->updateGesture (id, v);
        afterCall();
    }
    void endGesture (const ParameterId& id, float v) override
    {
        record ("end", id, v);
        if (forwardTo != nullptr)
            forwardTo->endGesture (id, v);
        afterCall();
    }

    void record (const char* what, const ParameterId& id, float v)
    {
        calls.push_back (std::string (what) + " " + id.toString().toStdString() + " " + juce::String (v, 3).toStdString());
    }

    void afterCall()
    {
        if (afterEachCall)
            afterEachCall();
    }

    std::vector<std::string> calls;
    IAutomationGestureInput* forwardTo = nullptr;
    std::function<void()> afterEachCall;
};
/** While it lives, the recorder forwards to the edit's own gesture adapter with the
    transport playing from `start` and moving a block on after every lane written, as when
    the message thread is preempted between the lanes of one gesture step. */
class TransportMovingBetweenLanes
{
public:
    TransportMovingBetweenLanes (Edit& edit, RecordingGestureInput& gesturesIn, juce::int64 start)
        : real (edit), gestures (gesturesIn), transport (edit.getTransport())
    {
        gestures.forwardTo = &real;
        transport->position.store (start);
        transport->playing.store (true);
        gestures.afterEachCall = [t = transport] { t->position.fetch_add (512); };
    }

    ~TransportMovingBetweenLanes()
    {
        gestures.forwardTo = nullptr;
        gestures.afterEachCall = {};
        transport->playing.store (false);
    }

private:
    EditAutomationGestureInputAdapter real;
    RecordingGestureInput& gestures;
    std::shared_ptr<Transport> transport;
};

/** The two lanes hold the same points at the same samples. */
inline void expectSamePoints (const std::vector<Automation::Point>& expected, const std::vector<Automation::Point>& actual)
{
    ASSERT_EQ (actual.size(), expected.size());
    for (size_t i = 0; i < expected.size(); ++i)
    {
        EXPECT_EQ (actual[i].sample, expected[i].sample) << i;
        EXPECT_FLOAT_EQ (actual[i].value, expected[i].value) << i;
    }
}
} // namespace plugineditortest
