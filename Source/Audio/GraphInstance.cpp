#include "Audio/GraphInstance.h"

#include "Audio/GraphManager.h"
#include "Audio/GraphRuntimeUpdater.h"
#include "Audio/RecordSession.h"
#include "Audio/RenderEpoch.h"
#include "Audio/RenderWaitPolicy.h"
#include "Audio/Transport.h"
#include "Automation/AutomationManager.h"
#include "Model/Edit.h"

namespace
{
constexpr double instanceFallbackSampleRate = 48000.0;
constexpr int instanceFallbackBlockSize = 512;

} // namespace

GraphInstance::GraphInstance (std::shared_ptr<Edit> editIn, std::shared_ptr<Transport> transportIn)
    : renderEpoch (std::make_shared<RenderEpoch>()), edit (std::move (editIn)), transport (std::move (transportIn)),
      graph (std::make_shared<RenderGraph> (renderEpoch))
{
    recordSession = std::make_unique<RecordSession> (recordingMaxSeconds, renderEpoch.get());
    graphManager = std::make_unique<GraphManager> (edit, graph, recordSession.get(), renderEpoch);
    runtimeUpdater = std::make_unique<GraphRuntimeUpdater> (*graphManager, transport);
    pluginStoreGate = &graphManager->getPluginStoreAccessGate();
}

GraphInstance::~GraphInstance()
{
    shutdown();
}

//==============================================================================
void GraphInstance::build() const
{
    if (graphManager == nullptr)
        return;

    // Building again over a built graph would re-register the parameter tree under the
    // nodes that read it: that is what a rebuild is for (and one asked for while a rebuild
    // runs, which has taken the modules out meanwhile, follows it).
    if (graphManager->isRebuilding() || ! graphManager->getModules().empty() ||
        graphManager->getMasterModule() != nullptr)
    {
        graphManager->rebuildFromEdit (transport);
        return;
    }

    graphManager->createGraphFromEdit();
    graphManager->createFinalGraph (transport);
    graphManager->attachAudioOutput();

    if (transport != nullptr)
        graphManager->prepareToPlay (transport->sampleRate.load(), transport->blockSize.load());
    else
        graphManager->prepareToPlay (instanceFallbackSampleRate, instanceFallbackBlockSize);
}

void GraphInstance::prepareToPlay (double sampleRate, int blockSize)
{
    if (graphManager != nullptr)
        graphManager->prepareToPlay (sampleRate, blockSize);
}

void GraphInstance::processBlock (juce::AudioBuffer<float>& buffer, juce::MidiBuffer& midi)
{
    // Render thread.
    const RenderEpoch::BlockScope scope (*renderEpoch);
    if (! scope.isAdmitted())
    {
        buffer.clear();
        midi.clear();
        return;
    }

    graph->processBlock (buffer, midi);
}

void GraphInstance::prepareAutomationForBlock (int64_t startSample, int numSamples)
{
    // Render thread: no allocation in the steady state, no blocking lock.
    if (startSample < 0 || numSamples < 1 || edit == nullptr)
        return;

    const RenderEpoch::BlockScope scope (*renderEpoch);
    if (! scope.isAdmitted())
        return;

    edit->getAutomationManager().getRtBridge().publishCurvesForBlock (startSample, numSamples);

    auto* hook = activePluginAutomationHook.load();
    if (hook == nullptr)
        return;

    // The runtime looks processors up in the plug-in store: not while a build changes it.
    // The commands stay queued for the next block.
    if (! pluginStoreGate->tryBeginRead())
        return;

    hook->applyForBlock (startSample, numSamples);
    pluginStoreGate->endRead();
}

//==============================================================================
void GraphInstance::setPluginAutomationBlockHook (std::unique_ptr<IPluginAutomationBlockHook> hook)
{
    activePluginAutomationHook.store (hook.get());
    auto previous = std::exchange (pluginAutomationHook, std::move (hook));

    if (previous == nullptr)
        return;

    // A block that read the previous hook before the swap may still be running it.
    if (! renderEpoch->waitForBlocksInProgress (RenderWaitPolicy::timeout))
    {
        juce::Logger::writeToLog ("[GraphInstance] pluginAutomationDetach renderCallStillRunning=true hookLeaked=true");
        RenderWaitPolicy::abandon (std::move (previous));
    }
}

void GraphInstance::refreshAutomationRtHandles()
{
    if (edit != nullptr)
        edit->getAutomationManager().getRtBridge().refreshStaleFromLane();
}

void GraphInstance::shutdown()
{
    if (isShutDown)
        return;
    isShutDown = true;

    setPluginAutomationBlockHook (nullptr);

    if (graphManager != nullptr)
        graphManager->shutdown();

    // A block still inside a plug-in after the manager's bounded wait keeps everything it
    // may touch until the process ends: the graph with its nodes, the parameter tree, the
    // record session and the epoch its render call ends in.
    if (renderEpoch->isBlockInProgress())
    {
        juce::Logger::writeToLog ("[GraphInstance] shutdown renderCallStillRunning=true objectsLeaked=true");
        RenderWaitPolicy::abandon (std::make_unique<std::shared_ptr<RenderGraph>> (std::move (graph)));
        RenderWaitPolicy::abandon (std::make_unique<std::shared_ptr<RenderEpoch>> (renderEpoch));
        RenderWaitPolicy::abandon (std::move (graphManager));
        RenderWaitPolicy::abandon (std::move (runtimeUpdater));
        RenderWaitPolicy::abandon (std::move (recordSession));
        return;
    }

    if (graph != nullptr)
    {
        graph->releaseResources();
        graph->clear (juce::AudioProcessorGraph::UpdateKind::sync);
    }

    graphManager.reset();
    runtimeUpdater.reset();
    recordSession.reset();
}

void GraphInstance::startRecording()
{
    if (recordSession == nullptr)
        return;

    if (transport != nullptr)
        recordSession->begin (transport->position.load(), (double) transport->sampleRate.load(),
                              transport->blockSize.load());
    else
        recordSession->begin (0, instanceFallbackSampleRate, instanceFallbackBlockSize);
}

void GraphInstance::stopRecording()
{
    if (recordSession != nullptr)
        recordSession->end (transport != nullptr ? transport->position.load() : 0);
}
