#pragma once

#include "Audio/IPluginAutomationBlockHook.h"
#include "Audio/RenderGraph.h"
#include "Audio/Transport.h"

#include <juce_audio_processors/juce_audio_processors.h>
#include <juce_core/juce_core.h>

#include <atomic>
#include <cstddef>
#include <cstdint>
#include <memory>

class Edit;
class GraphManager;
class PluginStoreAccessGate;
class GraphRuntimeUpdater;
class RecordSession;
class RenderEpoch;

/** The live audio graph of an edit and the render path through it: per block, automation
    preparation (native curves, then plug-in automation), then the graph's block, rendered
    from the graph's own schedule (RenderGraph). Owns the graph, the GraphManager that builds it, the GraphRuntimeUpdater and
    the RecordSession (300 s capture buffers).

    Rendering and building overlap: the render thread may process a block while the
    message thread rebuilds; every render call runs inside a RenderEpoch scope, so that a
    rebuild frees what the previous build's nodes use only once the render thread has moved
    on to the new build (GraphManager), and shutdown refuses render calls from then on and
    waits for the one in progress.

    Threads: construction, build, rebuilds, attaching the plug-in automation and shutdown
    on the message thread; prepareAutomationForBlock and processBlock on the render thread,
    one block at a time (they allocate nothing of their own and take no blocking lock).
*/
class GraphInstance
{
public:
    /** Makes the processor graph, the record session, the graph manager and the runtime
        updater. Does not build. */
    GraphInstance (std::shared_ptr<Edit> edit, std::shared_ptr<Transport> transport);

    /** Shuts down when that has not happened yet. */
    ~GraphInstance();

    //==============================================================================
    /** Builds the graph from the edit and prepares it with the transport's rate and block
        size (48000 and 512 without one). A graph that is already built is rebuilt. */
    void build() const;

    /** Prepares the graph for the device's rate and block size. */
    void prepareToPlay (double sampleRate, int blockSize);

    /** Render thread: the graph's block. Silence once shut down. */
    void processBlock (juce::AudioBuffer<float>& buffer, juce::MidiBuffer& midi);

    /** Render thread, before every processBlock: publishes the native automation curves
        for the block, then runs the plug-in automation hook (when attached and the plug-in
        store is not being changed). Nothing for a negative start, fewer than 1 sample, no
        edit, or once shut down. */
    void prepareAutomationForBlock (int64_t startSample, int numSamples);

    //==============================================================================
    /** Attaches the engine's plug-in automation runtime and its command queue (neither
        owned; they must outlive the attachment): each block drains the queue, applies the
        drained commands to the runtime and applies the runtime's automation. */
    template <typename Runtime, typename CommandQueue>
    void setPluginAutomationRuntime (Runtime* runtime, CommandQueue* queue)
    {
        if (runtime == nullptr || queue == nullptr)
            setPluginAutomationBlockHook (nullptr);
        else
            setPluginAutomationBlockHook (
                std::make_unique<PluginAutomationBlockHook<Runtime, CommandQueue>> (*runtime, *queue));
    }

    /** Two nulls detach the plug-in automation. */
    void setPluginAutomationRuntime (std::nullptr_t, std::nullptr_t) { setPluginAutomationBlockHook (nullptr); }

    /** Installs the block's plug-in automation step (owned); null detaches. When it returns,
        the render thread no longer uses the previous hook, which has been destroyed. */
    void setPluginAutomationBlockHook (std::unique_ptr<IPluginAutomationBlockHook> hook);

    /** Brings the edit's automation bridge up to date after a build: the curves whose lane
        changed since their handles took it are republished, nothing else. Message thread. */
    void refreshAutomationRtHandles();

    /** Detaches the plug-in automation, shuts the graph manager down (render calls are
        refused from then on), releases and clears the graph and destroys the manager, the
        runtime updater and the record session. A render call still in progress after the
        bounded waits (a plug-in stuck in its block) keeps the graph, the manager, the
        record session and the epoch for the rest of the process instead (logged). Only
        the destructor may follow. */
    void shutdown();

    /** Begins recording at the transport's position, rate and block size (0, 48000 and
        512 without a transport). */
    void startRecording();

    /** Ends recording at the transport's position (0 without one). */
    void stopRecording();

    //==============================================================================
    const std::shared_ptr<RenderGraph>& getGraph() const noexcept { return graph; }
    GraphManager* getGraphManager() const noexcept { return graphManager.get(); }
    GraphRuntimeUpdater* getRuntimeUpdater() const noexcept { return runtimeUpdater.get(); }
    RecordSession* getRecordSession() const noexcept { return recordSession.get(); }
    const std::shared_ptr<RenderEpoch>& getRenderEpoch() const noexcept { return renderEpoch; }

    /** Capture length of the record session's buffers. */
    static constexpr int recordingMaxSeconds = 300;

private:
    //==============================================================================
    std::shared_ptr<RenderEpoch> renderEpoch; ///< first in, last out: the render side may look at it any time
    std::shared_ptr<Edit> edit;
    std::shared_ptr<Transport> transport;
    std::shared_ptr<RenderGraph> graph;
    std::unique_ptr<RecordSession> recordSession;
    std::unique_ptr<GraphManager> graphManager;
    std::unique_ptr<GraphRuntimeUpdater> runtimeUpdater;

    PluginStoreAccessGate* pluginStoreGate = nullptr; ///< the manager's; read by admitted render calls only
    std::unique_ptr<IPluginAutomationBlockHook> pluginAutomationHook;
    std::atomic<IPluginAutomationBlockHook*> activePluginAutomationHook {nullptr};
    bool isShutDown = false;

    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (GraphInstance)
};
