#include "Audio/AudioEngine.h"

#include "Audio/AudioOutputEngine.h"
#include "Audio/GraphInstance.h"
#include "Audio/GraphManager.h"
#include "Audio/GraphModule.h"
#include "Audio/GraphRuntimeUpdater.h"
#include "Audio/PluginAutomationRuntime.h"
#include "Audio/PluginAutomationRuntimeCommandQueue.h"
#include "Audio/PluginExternalDriveRegistry.h"
#include "Audio/PluginParameterValueAccessor.h"
#include "Audio/PluginProcessorDisposal.h"
#include "Audio/PluginRuntimeInstanceStore.h"
#include "Audio/TrackMeteringStore.h"
#include "Audio/Transport.h"
#include "Automation/AutomationManager.h"
#include "Automation/PluginAutomationLifecycle.h"
#include "Model/Edit.h"

#include <juce_data_structures/juce_data_structures.h>

namespace
{
constexpr int deviceBlockSize = 512;
constexpr double shellSampleRate = 48000.0;
} // namespace

//==============================================================================
/** Keeps the automation curves ready for the cursor position, so that playback starting
    there finds them: every change of "cursorSample" anywhere in the edit state refreshes
    every curve from its lane. Message thread only. */
class AudioEngine::AutomationCursorPrewarmBridge final : private juce::ValueTree::Listener
{
public:
    AutomationCursorPrewarmBridge (std::weak_ptr<Edit> editToWatch, juce::ValueTree editStateTree)
        : edit (std::move (editToWatch)), tree (std::move (editStateTree))
    {
        tree.addListener (this);
    }

    // The tree is held by value, so that leaving it is safe even when the edit went first.
    ~AutomationCursorPrewarmBridge() override { tree.removeListener (this); }

private:
    void valueTreePropertyChanged (juce::ValueTree&, const juce::Identifier& property) override
    {
        static const juce::Identifier kCursorSampleId ("cursorSample");
        if (property != kCursorSampleId)
            return;

        if (const auto lockedEdit = edit.lock())
            lockedEdit->getAutomationManager().getRtBridge().refreshAllFromLane();
    }

    std::weak_ptr<Edit> edit;
    juce::ValueTree tree;

    JUCE_DECLARE_NON_COPYABLE (AutomationCursorPrewarmBridge)
};

//==============================================================================
AudioEngine::AudioEngine (std::weak_ptr<Edit> editToUse) : edit (std::move (editToUse))
{
    // 1. The edit's transport, or one of our own.
    const auto lockedEdit = edit.lock();
    if (lockedEdit != nullptr)
        transport = lockedEdit->getTransport();
    if (transport == nullptr)
        transport = std::make_shared<Transport>();

    if (lockedEdit != nullptr)
    {
        // 2. The graph exists and is prepared before anything else touches it.
        graphInstance = std::make_unique<GraphInstance> (lockedEdit, transport);
        graphInstance->build();

        // 3. The plug-in automation, attached before the device can render.
        externalDriveRegistry = std::make_unique<PluginExternalDriveRegistry>();
        pluginParameterValueAccessor = std::make_unique<PluginParameterValueAccessor> (*this, *lockedEdit);
        pluginAutomationCommandQueue = std::make_unique<PluginAutomationRuntimeCommandQueue> (*lockedEdit);
        pluginAutomationRuntime = std::make_unique<PluginAutomationRuntime> (*lockedEdit, *pluginParameterValueAccessor,
                                                                             *externalDriveRegistry);
        graphInstance->setPluginAutomationRuntime (pluginAutomationRuntime.get(), pluginAutomationCommandQueue.get());

        lockedEdit->getPluginAutomationLifecycle().refreshBindings();
        rebuildPluginAutomationBindingTargets();

        cursorPrewarmBridge =
            std::make_unique<AutomationCursorPrewarmBridge> (edit, lockedEdit->getEditState().getRoot());
        lockedEdit->getAutomationManager().getRtBridge().refreshAllFromLane();

        lockedEdit->setInsertStateSource (this);
    }

    // 4. The device output sees the graph through our member, so it always finds the
    //    current one or none.
    outputEngine = std::make_unique<AudioOutputEngine> (graphInstance, transport);

    // 5. From here on the device callback may run.
    if (lockedEdit != nullptr)
    {
        const auto& state = lockedEdit->getEditState();
        outputEngine->initialise (state.getProjectOutputFormat(), state.getProjectSampleRate(), deviceBlockSize);
    }
    else
    {
        outputEngine->initialise (ChannelsFormat::Stereo, shellSampleRate, deviceBlockSize);
    }
}

AudioEngine::~AudioEngine()
{
    shutdown();
}

//==============================================================================
void AudioEngine::shutdown()
{
    // 1. No more curve refreshes from cursor moves; the plug-ins' settings go with the graph,
    //    what a save writes is what the insert records hold.
    cursorPrewarmBridge.reset();
    if (const auto lockedEdit = edit.lock(); lockedEdit != nullptr && lockedEdit->getInsertStateSource() == this)
        lockedEdit->setInsertStateSource (nullptr);

    // 2. No more callbacks; and the render worker no longer reaches the graph (a block in
    //    progress has finished when this returns), so what follows may free it.
    if (outputEngine != nullptr)
        outputEngine->shutdown();

    // 3. Detach the plug-in automation.
    if (graphInstance != nullptr)
        graphInstance->setPluginAutomationRuntime (nullptr, nullptr);

    // 4. The runtime, then its queue (which leaves the automation manager while the graph
    //    instance still keeps the edit alive).
    pluginAutomationRuntime.reset();
    pluginAutomationCommandQueue.reset();

    // 5. The graph.
    if (graphInstance != nullptr)
    {
        graphInstance->shutdown();
        graphInstance.reset();
    }

    // 6. The parameter accessors.
    pluginParameterValueAccessor.reset();
    externalDriveRegistry.reset();
}

//==============================================================================
void AudioEngine::rebuildFromEdit()
{
    if (graphInstance == nullptr)
        return;

    if (auto* updater = graphInstance->getRuntimeUpdater())
        updater->rebuildFromEdit();
    graphInstance->refreshAutomationRtHandles();

    if (const auto lockedEdit = edit.lock())
    {
        lockedEdit->getPluginAutomationLifecycle().refreshBindings();
        rebuildPluginAutomationBindingTargets();
    }

    // Only now do the inserts' reasons describe the new graph (a track that changed width
    // may have lost or regained an insert).
    graphListeners.call ([] (IRuntimeGraphActions::Listener& l) { l.graphRebuilt(); });
}

void AudioEngine::addListener (IRuntimeGraphActions::Listener& listener)
{
    graphListeners.add (&listener);
}

void AudioEngine::removeListener (IRuntimeGraphActions::Listener& listener)
{
    graphListeners.remove (&listener);
}

void AudioEngine::rebuildPluginAutomationBindingTargets()
{
    const auto lockedEdit = edit.lock();
    if (lockedEdit == nullptr || pluginAutomationCommandQueue == nullptr)
        return;

    auto bindings = lockedEdit->getPluginAutomationLifecycle().getBindings();
    pluginAutomationCommandQueue->enqueueRebuildBindingTargets (std::move (bindings));
}

void AudioEngine::handlePluginAutomationParameterRegistered (const PluginAutomationBinding& binding)
{
    if (! binding.parameterId.isValid() || binding.pluginInstanceId.isEmpty())
        return;

    const auto lockedEdit = edit.lock();
    if (lockedEdit == nullptr || pluginAutomationCommandQueue == nullptr)
        return;

    lockedEdit->getPluginAutomationLifecycle().addBinding (binding);
    pluginAutomationCommandQueue->enqueueAddParameterBinding (binding);
    pluginAutomationCommandQueue->enqueueInvalidateParameter (binding.parameterId);
}

//==============================================================================
juce::AudioProcessorEditor* AudioEngine::getOrCreatePluginEditor (const juce::String& pluginInstanceId)
{
    if (graphInstance == nullptr)
        return nullptr;

    auto* manager = graphInstance->getGraphManager();
    return manager != nullptr ? manager->getOrCreatePluginEditor (pluginInstanceId) : nullptr;
}

bool AudioEngine::registerAdHocProcessor (const juce::String& id, PluginProcessorHandle processor)
{
    auto* manager = graphInstance != nullptr ? graphInstance->getGraphManager() : nullptr;
    if (manager == nullptr)
    {
        PluginProcessorDisposal::dispose (std::move (processor));
        return false;
    }
    return manager->registerAdHocProcessor (id, std::move (processor));
}

void AudioEngine::unregisterAdHocProcessor (const juce::String& id)
{
    if (graphInstance == nullptr)
        return;

    if (auto* manager = graphInstance->getGraphManager())
        manager->unregisterAdHocProcessor (id);
}

juce::String AudioEngine::getInsertUnavailableReason (const juce::String& trackId,
                                                     const juce::String& pluginInstanceId) const
{
    auto* manager = graphInstance != nullptr ? graphInstance->getGraphManager() : nullptr;
    auto* module = manager != nullptr ? manager->getGraphModuleByTrackId (trackId) : nullptr;
    return module != nullptr ? module->getInsertError (pluginInstanceId) : juce::String();
}

//==============================================================================
void AudioEngine::storeInsertStates (Scope scope)
{
    const auto lockedEdit = edit.lock();
    auto* manager = graphInstance != nullptr ? graphInstance->getGraphManager() : nullptr;
    auto* store = manager != nullptr ? manager->getPluginRuntimeInstanceStore() : nullptr;
    if (lockedEdit != nullptr && store != nullptr)
        store->storeStatesInto (*lockedEdit, scope == Scope::reportedChanges);
}

std::vector<InsertStateProblem> AudioEngine::takeInsertStateProblems()
{
    auto* manager = graphInstance != nullptr ? graphInstance->getGraphManager() : nullptr;
    auto* store = manager != nullptr ? manager->getPluginRuntimeInstanceStore() : nullptr;
    return store != nullptr ? store->takeStateProblems() : std::vector<InsertStateProblem> {};
}

//==============================================================================
MeteringProvider* AudioEngine::getMeteringProvider() const
{
    if (graphInstance == nullptr)
        return nullptr;

    auto* manager = graphInstance->getGraphManager();
    return manager != nullptr ? manager->getMeteringStore() : nullptr;
}

IPluginParameterValueAccessor* AudioEngine::getPluginParameterValueAccessor() const
{
    return pluginParameterValueAccessor.get();
}

//==============================================================================
void AudioEngine::start()
{
    transport->position.store (0);
    if (const auto lockedEdit = edit.lock())
        lockedEdit->getAutomationManager().getRtBridge().refreshAllFromLane();
    transport->play();
}

void AudioEngine::startRecording()
{
    if (graphInstance != nullptr)
        graphInstance->startRecording();
}

void AudioEngine::stopRecording()
{
    if (graphInstance != nullptr)
        graphInstance->stopRecording();
}
