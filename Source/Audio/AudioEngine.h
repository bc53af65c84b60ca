#pragma once

#include "Audio/IPluginEditorAccess.h"
#include "Audio/InsertStateProblems.h"
#include "Audio/Transport.h"
#include "Model/IInsertStateSource.h"
#include "Model/IRuntimeGraphActions.h"

#include <juce_core/juce_core.h>

#include <memory>
#include <vector>

class AudioOutputEngine;
class Edit;
class GraphInstance;
class IPluginExternalDriveRegistry;
class IPluginParameterValueAccessor;
class MeteringProvider;
class PluginAutomationRuntime;
class PluginAutomationRuntimeCommandQueue;
struct PluginAutomationBinding;

/** The single object through which the application reaches playback: it builds the audio
    graph for the edit, connects the render-thread plug-in automation to it, keeps the
    automation curves warm when the edit cursor moves, opens the audio device output, and
    offers the graph actions that editing commands and panels need.

    Without a live edit at construction it is a shell: no graph, no plug-in automation, but
    the device output is opened (Stereo, 48000 Hz, 512 samples) and renders silence.

    Its graph's plug-ins hold the settings of the edit's inserts while they run: it is the
    edit's insert state source from construction to shutdown, so that a save copies them
    into the insert records first.

    Message thread only. The render worker reaches the graph instance, the plug-in
    automation runtime and its queue while the device runs; shutdown closes the device and
    waits for a block in progress before it frees them.
*/
class AudioEngine final : public IRuntimeGraphActions, public IPluginEditorAccess, public IInsertStateSource
{
public:
    /** Builds and prepares the graph, attaches the plug-in automation, then opens the device
        output with the project's output format and sample rate and 512-sample blocks. */
    explicit AudioEngine (std::weak_ptr<Edit> edit);

    /** Shuts down first. */
    ~AudioEngine() override;

    /** Stops everything in a fixed order; safe to call more than once. */
    void shutdown();

    //==============================================================================
    // IRuntimeGraphActions and IPluginEditorAccess
    /** Rebuilds, then tells the listeners. */
    void rebuildFromEdit() override;
    void addListener (IRuntimeGraphActions::Listener& listener) override;
    void removeListener (IRuntimeGraphActions::Listener& listener) override;
    juce::AudioProcessorEditor* getOrCreatePluginEditor (const juce::String& pluginInstanceId) override;
    bool registerAdHocProcessor (const juce::String& id, PluginProcessorHandle processor) override;
    void unregisterAdHocProcessor (const juce::String& id) override;
    juce::String getInsertUnavailableReason (const juce::String& trackId,
                                             const juce::String& pluginInstanceId) const override;

    //==============================================================================
    // IInsertStateSource
    /** Copies each insert's plug-in state into the edit's record of the insert, asking
        every plug-in of the graph or only those that reported a change
        (PluginRuntimeInstanceStore::storeStatesInto). Costs one state read per plug-in asked. */
    void storeInsertStates (Scope scope) override;

    /** The inserts that were made at their defaults because their settings could not be
        read or given back since the last call (the graph made at construction is the
        project opening), each insert once for the engine's life; then forgets them. */
    std::vector<InsertStateProblem> takeInsertStateProblems();

    //==============================================================================
    /** The graph's metering store, or null without a graph; valid until shutdown. */
    MeteringProvider* getMeteringProvider() const;

    IPluginParameterValueAccessor* getPluginParameterValueAccessor() const;

    /** Which plug-in parameters are being moved in their own editors, or null without an edit. */
    IPluginExternalDriveRegistry* getPluginExternalDriveRegistry() const noexcept { return externalDriveRegistry.get(); }

    /** The live graph, or null. */
    GraphInstance* getGraphInstance() const noexcept { return graphInstance.get(); }

    /** Called when a plug-in parameter gets an automation identity. */
    void handlePluginAutomationParameterRegistered (const PluginAutomationBinding& binding);

    /** Moves the transport to 0 and plays. */
    void start();
    void startRecording();
    void stopRecording();

    /** The device output, for diagnostics and tests. */
    AudioOutputEngine* getOutputEngine() const noexcept { return outputEngine.get(); }

private:
    class AutomationCursorPrewarmBridge;

    void rebuildPluginAutomationBindingTargets();

    //==============================================================================
    std::shared_ptr<Transport> transport;
    std::weak_ptr<Edit> edit;
    std::unique_ptr<GraphInstance> graphInstance;
    std::unique_ptr<AudioOutputEngine> outputEngine;
    std::unique_ptr<AutomationCursorPrewarmBridge> cursorPrewarmBridge;
    std::unique_ptr<IPluginExternalDriveRegistry> externalDriveRegistry;
    std::unique_ptr<IPluginParameterValueAccessor> pluginParameterValueAccessor;
    std::unique_ptr<PluginAutomationRuntimeCommandQueue> pluginAutomationCommandQueue;
    std::unique_ptr<PluginAutomationRuntime> pluginAutomationRuntime;
    juce::ListenerList<IRuntimeGraphActions::Listener> graphListeners;

    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (AudioEngine)
};
