#pragma once

#include "Audio/LateBlockRecord.h"
#include "Audio/RenderGate.h"
#include "Audio/Transport.h"
#include "Model/ChannelsFormat.h"

#include <juce_audio_basics/juce_audio_basics.h>
#include <juce_audio_devices/juce_audio_devices.h>
#include <juce_core/juce_core.h>
#include <juce_gui_basics/juce_gui_basics.h>

#include <atomic>
#include <chrono>
#include <functional>
#include <limits>
#include <memory>
#include <optional>

class AudioOutputBufferController;
class GraphInstance;

/** The audio device callback of the engine, and the render function of its render-ahead
    worker.

    The callback never renders: it reads the shared Transport, copies the block that the
    worker prepared for the current position into the device's buffers (or repeats the
    last block it played, or outputs silence), asks the worker for the next block (and,
    once prepared blocks play, for the one after it, to be rendered ahead) and advances
    the position, stopping or looping at the end of a ranged play. While stopped
    it keeps the worker rendering the block at the current position, so that playback
    starts from a prepared block; after a stop it plays the graph's tail until the worker
    has heard one second of silence.

    renderBlockAtSample (the worker's render function) publishes the block's automation
    and lets the graph instance process it. It reaches the graph only through a render
    gate: stopRendering, configure and audioDeviceAboutToStart close the gate and wait for
    the render in progress, so that the graph, its automation runtime and the render
    buffer are never freed or reshaped under a render. The wait is bounded
    (RenderWaitPolicy): a render stuck in a plug-in makes configure and the device start
    keep the previous shape (logged), and stopRendering leave the graph to the graph's own
    shutdown.

    Never shown: it is a Component only to live with the rest of the engine's objects on
    the message thread.

    Threads: construction, configure, stopRendering / resumeRendering and destruction on
    the message thread; audioDeviceAboutToStart and audioDeviceStopped while the device
    starts or stops (no callback runs then); the IO callback on the device thread (no
    allocation but the DEBUG_ADVANCE_DURATION line, only the worker's brief locks);
    renderBlockAtSample on the render worker. The counters are readable from any thread.
*/
class AudioOutputManager final : public juce::Component, public juce::AudioIODeviceCallback
{
public:
    /** Callback-interval statistics for the DEBUG_ADVANCE_DURATION log line. Device
        thread only. */
    struct CallbackIntervalDebugAccumulator
    {
        int callbacks = 0;
        int intervalCount = 0;
        double totalMs = 0.0;
        double minMs = std::numeric_limits<double>::max();
        double maxMs = 0.0;

        /** Counts one callback, and its interval since the previous one when there is one. */
        void addMeasurement (std::optional<double> intervalMs) noexcept;
        /** totalMs / intervalCount, or 0 without intervals. */
        double getAverageCallbackIntervalMilliseconds() const noexcept;
        /** True once 100 callbacks have been counted. */
        bool shouldFlush() const noexcept;
        /** Back to the initial values. */
        void reset() noexcept;
    };

    /** graphInstance is the engine's member, read on every render so that the current
        graph (or none) is used; transport is weak. Starts the render worker, which waits. */
    AudioOutputManager (std::unique_ptr<GraphInstance>& graphInstance, std::weak_ptr<Transport> transport);

    /** Stops and joins the render worker. */
    ~AudioOutputManager() override;

    //==============================================================================
    /** Stores the project output format, rate and block size, shapes the callback and
        render buffers and the worker's buffers, and forgets every prepared block. Waits
        for a render in progress. Message thread, while no device callback runs. */
    void configure (ChannelsFormat format, double sampleRate, int blockSize);

    /** Gives the callback and render buffers numChannels channels of blockSize samples,
        cleared. Only while no callback or render can run (configure, device start). */
    void prepareCallbackBuffers (int numChannels, int blockSize);

    /** Closes the render gate and waits until no render uses the graph any more; from
        then on renders produce silence without touching the graph, until resumeRendering.
        Called before the graph instance, or what it uses, is freed. Message thread. */
    void stopRendering();

    /** Opens the render gate that stopRendering closed (nothing otherwise). Message thread. */
    void resumeRendering();

    //==============================================================================
    // juce::AudioIODeviceCallback

    /** Adopts the device's rate and block size (the project then plays at the device's
        rate), prepares the graph with them, reshapes the buffers and forgets every prepared
        block; tells the message thread that the device started (setOnDeviceStarted). Waits
        first for a render of the previous configuration that may still be running. */
    void audioDeviceAboutToStart (juce::AudioIODevice* device) override;

    /** Ends any drain, returns the worker to Stopped and forgets every prepared block. */
    void audioDeviceStopped() override;

    /** The device block: see the class description. Outputs beyond the configured channels
        and samples are filled with silence; nothing is read or written past any buffer. */
    void audioDeviceIOCallbackWithContext (const float* const* inputChannelData, int numInputChannels,
                                           float* const* outputChannelData, int numOutputChannels, int numSamples,
                                           const juce::AudioIODeviceCallbackContext& context) override;

    //==============================================================================
    /** The worker's render function: clears the destination, then (when a graph instance
        exists and rendering is not stopped) prepares the block's automation, processes
        numSamples samples of the graph and copies them into the destination. Render
        worker only. */
    void renderBlockAtSample (juce::int64 startSample, int numSamples, juce::AudioBuffer<float>& destination);

    //==============================================================================
    /** Playing callbacks that repeated the last played block because the block for their
        position was not ready. Any thread. */
    juce::int64 getRepeatedBlockCount() const noexcept { return repeatedBlocks.size(); }

    /** Playing callbacks that output silence because neither the block for their position
        nor a previously played block was available. Any thread. */
    juce::int64 getSilentBlockCount() const noexcept { return silentBlocks.size(); }

    /** The positions of the playing callbacks that repeated a block, and of those that
        output silence, for every callback since construction. Any thread. */
    const LateBlockRecord& getRepeatedBlocks() const noexcept { return repeatedBlocks; }
    const LateBlockRecord& getSilentBlocks() const noexcept { return silentBlocks; }

    /** Calls of renderBlockAtSample, whether or not they reached the graph. Any thread. */
    juce::int64 getRenderCount() const noexcept { return renderCount.load(); }

    /** The render-ahead worker; for diagnostics and tests. */
    AudioOutputBufferController* getBufferController() const noexcept { return bufferController.get(); }

    ChannelsFormat getFormat() const noexcept { return format; }
    double getSampleRate() const noexcept { return sampleRate; }
    int getBlockSize() const noexcept { return blockSize; }

    /** Called on the message thread after the device has started or restarted, once for
        starts that come close together; a device that starts before this is set is told
        as well, when the message loop runs. Message thread. */
    void setOnDeviceStarted (std::function<void()> callback);

private:
    /** Takes the news of a device start from the thread that starts the device to the
        message thread. */
    struct DeviceStartNotice final : juce::AsyncUpdater
    {
        std::function<void()> callback;
        void handleAsyncUpdate() override
        {
            if (callback)
                callback();
        }
    };

    //==============================================================================
    /** Keeps renders away from the graph for its lifetime: closes the gate and waits for
        the render in progress, RenderWaitPolicy::timeout at most. */
    using RenderPause = RenderGate::ScopedClose;

    /** Logs that a change was not made because a render was still running. */
    static void logChangeSkipped (const char* change);
    double getPlayRunElapsedMs() const;
    void writeCallbackDeltaLine (int numSamples);
    void copyToDevice (float* const* outputChannelData, int numOutputChannels, int numSamples) noexcept;

    //==============================================================================
    std::unique_ptr<GraphInstance>& graphInstance;
    std::weak_ptr<Transport> transport;
    ChannelsFormat format = ChannelsFormat::Mono;
    double sampleRate = 48000.0;
    int blockSize = 512;
    juce::AudioBuffer<float> callbackBuffer;
    juce::AudioBuffer<float> renderBuffer;
    const bool debugEnabled;
    CallbackIntervalDebugAccumulator callbackIntervalAccumulator;
    std::optional<std::chrono::steady_clock::time_point> lastCallbackTime;
    bool wasPlaying = false;
    bool deviceThreadPriorityGiven = false; ///< device thread: the worker was told its priority
    juce::uint64 lastContentRevision = 0; ///< device thread: the transport's revision last seen

    RenderGate renderGate; ///< renders reach the graph only through it
    bool renderingStopped = false; ///< message thread: stopRendering holds one closer

    LateBlockRecord repeatedBlocks; ///< written by the device thread only
    LateBlockRecord silentBlocks;   ///< written by the device thread only
    std::atomic<juce::int64> renderCount {0};
    DeviceStartNotice deviceStartNotice;

    // Last: the worker it runs uses everything above, so it stops first.
    std::unique_ptr<AudioOutputBufferController> bufferController;

    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (AudioOutputManager)
};
