#include "Audio/AudioOutputManager.h"

#include "Audio/RenderWaitPolicy.h"

#include "Audio/AudioOutputBufferController.h"
#include "Audio/GraphInstance.h"
#include "Audio/PlaybackRenderScope.h"
#include "Audio/Transport.h"
#include "Debug/DebugSwitches.h"
#include "Platform/ThreadCpuClock.h"
#include "Platform/ThreadPriority.h"

#include <algorithm>
#include <thread>

namespace
{
using Clock = std::chrono::steady_clock;

double millisecondsBetween (Clock::time_point from, Clock::time_point to) noexcept
{
    return std::chrono::duration<double, std::milli> (to - from).count();
}

double expectedMilliseconds (int numSamples, double sampleRate) noexcept
{
    if (numSamples < 1 || sampleRate <= 0.0)
        return 0.0;
    return (double) numSamples / sampleRate * 1000.0;
}

juce::String ms (double value)
{
    return juce::String (value, 4);
}

/** One point of the render's stage timing: wall clock and the thread's CPU time. */
struct TimingPoint
{
    Clock::time_point wall;
    double cpuMs = 0.0;

    static TimingPoint now() noexcept { return {Clock::now(), platform::getCurrentThreadCpuTimeMs()}; }
};

struct StageTiming
{
    double wallMs = 0.0;
    double cpuMs = 0.0;

    static StageTiming between (const TimingPoint& from, const TimingPoint& to) noexcept
    {
        return {millisecondsBetween (from.wall, to.wall), to.cpuMs - from.cpuMs};
    }
};
} // namespace

//==============================================================================
void AudioOutputManager::CallbackIntervalDebugAccumulator::addMeasurement (std::optional<double> intervalMs) noexcept
{
    ++callbacks;
    if (! intervalMs.has_value())
        return;

    ++intervalCount;
    totalMs += *intervalMs;
    minMs = std::min (minMs, *intervalMs);
    maxMs = std::max (maxMs, *intervalMs);
}

double AudioOutputManager::CallbackIntervalDebugAccumulator::getAverageCallbackIntervalMilliseconds() const noexcept
{
    return intervalCount == 0 ? 0.0 : totalMs / intervalCount;
}

bool AudioOutputManager::CallbackIntervalDebugAccumulator::shouldFlush() const noexcept
{
    return callbacks >= 100;
}

void AudioOutputManager::CallbackIntervalDebugAccumulator::reset() noexcept
{
    *this = CallbackIntervalDebugAccumulator();
}

//==============================================================================
AudioOutputManager::AudioOutputManager (std::unique_ptr<GraphInstance>& graphInstanceToUse,
                                        std::weak_ptr<Transport> transportToUse)
    : graphInstance (graphInstanceToUse), transport (std::move (transportToUse)),
      debugEnabled (Debug::isAdvanceDurationLoggingEnabled())
{
    bufferController = std::make_unique<AudioOutputBufferController> (
        [this] (juce::int64 start, int numSamples, juce::AudioBuffer<float>& destination)
        { renderBlockAtSample (start, numSamples, destination); },
        [this] { return getPlayRunElapsedMs(); });
}

AudioOutputManager::~AudioOutputManager()
{
    // The worker renders through this object: stop it before anything else goes.
    bufferController.reset();
}

//==============================================================================
void AudioOutputManager::configure (ChannelsFormat newFormat, double newSampleRate, int newBlockSize)
{
    // A render stuck in a plug-in keeps the buffers it renders into: they keep their shape.
    const RenderPause pause (renderGate);
    if (! pause.isHeld())
        return logChangeSkipped ("configure");

    format = newFormat;
    sampleRate = newSampleRate;
    blockSize = newBlockSize;

    const auto numChannels = getChannelCount (format);
    prepareCallbackBuffers (numChannels, blockSize);
    bufferController->configure (numChannels, blockSize, sampleRate);
    bufferController->invalidate();
}

void AudioOutputManager::prepareCallbackBuffers (int numChannels, int newBlockSize)
{
    const auto channels = std::max (0, numChannels);
    const auto samples = std::max (0, newBlockSize);
    callbackBuffer.setSize (channels, samples);
    callbackBuffer.clear();
    renderBuffer.setSize (channels, samples);
    renderBuffer.clear();
}

void AudioOutputManager::stopRendering()
{
    if (renderingStopped)
        return;

    renderingStopped = true;

    // Bounded: a plug-in stuck in its block must not hang shutdown. What the block uses is
    // then left to it by the graph's own shutdown (which waits the same time, then leaks).
    renderGate.close();
    if (! renderGate.waitForCallsInProgress())
        RenderWaitPolicy::logAbandoned ("AudioOutputManager", "stopRendering");
}

void AudioOutputManager::resumeRendering()
{
    if (! renderingStopped)
        return;

    renderingStopped = false;
    renderGate.open();
}

void AudioOutputManager::logChangeSkipped (const char* change)
{
    juce::Logger::writeToLog ("[AudioOutputManager] " + juce::String (change) +
                              " renderCallStillRunning=true changeSkipped=true");
}

//==============================================================================
void AudioOutputManager::setOnDeviceStarted (std::function<void()> callback)
{
    deviceStartNotice.callback = std::move (callback);
}

void AudioOutputManager::audioDeviceAboutToStart (juce::AudioIODevice* device)
{
    // Whoever shows how the device differs from the project reads it on the message thread.
    deviceStartNotice.triggerAsyncUpdate();

    // The previous configuration's last request may still be rendering: the graph is
    // prepared again and the buffers are reshaped only once it has left them (not at all
    // while it is stuck in a plug-in).
    const RenderPause pause (renderGate);
    if (! pause.isHeld())
        return logChangeSkipped ("deviceStart");

    if (device != nullptr)
    {
        sampleRate = device->getCurrentSampleRate();
        blockSize = device->getCurrentBufferSizeSamples();
    }

    if (const auto lockedTransport = transport.lock())
        lockedTransport->blockSize.store (blockSize);

    if (graphInstance != nullptr)
        graphInstance->prepareToPlay (sampleRate, blockSize);

    const auto numChannels = getChannelCount (format);
    prepareCallbackBuffers (numChannels, blockSize);
    bufferController->configure (numChannels, blockSize, sampleRate);
    bufferController->invalidate();

    wasPlaying = false;
    deviceThreadPriorityGiven = false;
    lastCallbackTime.reset();
}

void AudioOutputManager::audioDeviceStopped()
{
    if (const auto lockedTransport = transport.lock())
        lockedTransport->draining.store (false);

    bufferController->enterStopped();
    bufferController->invalidate();
    wasPlaying = false;
    lastCallbackTime.reset();
}

void AudioOutputManager::audioDeviceIOCallbackWithContext (const float* const*, int, float* const* outputChannelData,
                                                           int numOutputChannels, int numSamples,
                                                           const juce::AudioIODeviceCallbackContext&)
{
    // Device thread: no allocation (but the debug line), only the worker's brief locks.
    const int n = std::max (0, numSamples);

    // 1. Silence unless a block is found.
    callbackBuffer.clear();

    // The device's thread, once per start: the worker must never outrank it.
    if (! deviceThreadPriorityGiven && bufferController != nullptr)
    {
        deviceThreadPriorityGiven = true;
        bufferController->keepWorkerBelowDeviceThread (platform::getCurrentThreadRealtimePriority());
    }

    // 2. The transport, read once.
    const auto lockedTransport = transport.lock();
    const bool playing = lockedTransport != nullptr && lockedTransport->playing.load();
    const juce::int64 pos = lockedTransport != nullptr ? lockedTransport->getBlockStartSample() : 0;

    // A change of what the graph renders makes the block prepared while stopped stale.
    // During playback a change is simply heard from the next rendered block on.
    if (lockedTransport != nullptr && bufferController != nullptr && ! (playing && wasPlaying))
    {
        const auto revision = lockedTransport->contentRevision.load();
        if (revision != lastContentRevision)
        {
            lastContentRevision = revision;
            bufferController->noteContentChanged();
        }
    }

    // 3. Callback interval, only for the diagnostics.
    std::optional<double> intervalMs;
    if (debugEnabled)
    {
        const auto now = Clock::now();
        if (lastCallbackTime.has_value())
            intervalMs = millisecondsBetween (*lastCallbackTime, now);
        lastCallbackTime = now;
    }

    // 4. Decide the block. The request for the next block is sent only after the
    //    position has advanced (step 6), so that a worker waking at once sees the
    //    transport where the device will be; the track sources themselves render at the
    //    requested block's start, whatever the transport says by then.
    enum class Request
    {
        None,
        Playback,
        Drain
    };
    Request request = Request::None;
    juce::int64 requestStart = 0;
    // The block after a played one: asked for where the advance leaves the position.
    bool requestFollowsAdvance = false;
    bool playedPreparedBlock = false;

    if (auto* controller = bufferController.get())
    {
        if (playing)
        {
            if (! wasPlaying)
            {
                lockedTransport->draining.store (false);
                controller->enterPlaying();

                if (controller->hasPreparedBlockFor (pos, n))
                {
                    // Fails only when the worker replaced the block in between: then
                    // nothing is requested and the next callback catches up.
                    if (controller->copyPreparedBlockTo (pos, n, callbackBuffer))
                    {
                        controller->commitPreparedBlockAsLastPlayback (pos, n);
                        playedPreparedBlock = true;
                        request = Request::Playback;
                        requestFollowsAdvance = true;
                    }
                    else
                    {
                        silentBlocks.add (pos);
                    }
                }
                else
                {
                    silentBlocks.add (pos);
                    request = Request::Playback;
                    requestStart = pos;
                }
            }
            else
            {
                if (controller->copyPreparedBlockTo (pos, n, callbackBuffer))
                {
                    controller->commitPreparedBlockAsLastPlayback (pos, n);
                    playedPreparedBlock = true;
                }
                else if (controller->copyLastCommittedPlaybackBlockTo (callbackBuffer))
                    repeatedBlocks.add (pos);
                else
                    silentBlocks.add (pos);

                request = Request::Playback;
                requestFollowsAdvance = true;
            }
        }
        else
        {
            if (wasPlaying)
            {
                if (lockedTransport != nullptr)
                    lockedTransport->draining.store (true);
                controller->enterDraining (pos);
            }
            else if (! controller->isDraining() && lockedTransport != nullptr)
            {
                lockedTransport->draining.store (false);
            }

            if (controller->isDraining())
            {
                if (! controller->copyLatestDrainBlockTo (n, callbackBuffer))
                    controller->copyLastCommittedPlaybackBlockTo (callbackBuffer);
                request = Request::Drain;
            }
            else
            {
                // Keeps a block ready at the current position for the next start.
                request = Request::Playback;
                requestStart = pos;
            }
        }
    }

    // 5. Diagnostics.
    if (debugEnabled)
    {
        callbackIntervalAccumulator.addMeasurement (intervalMs);
        if (callbackIntervalAccumulator.shouldFlush())
        {
            writeCallbackDeltaLine (n);
            callbackIntervalAccumulator.reset();
        }
    }

    // 6. Advance (or loop, or stop at the range end) after a block of the playing path.
    if (playing)
    {
        lockedTransport->advanceAfterPlayedBlock (n);
        // Across a loop's wrap the next block starts at the range start, not at pos + n.
        if (requestFollowsAdvance)
            requestStart = lockedTransport->getBlockStartSample();
    }

    // 7. A stop at the range end in this callback is seen by the next one.
    wasPlaying = playing;

    if (auto* controller = bufferController.get())
    {
        if (request == Request::Playback)
        {
            controller->requestPlaybackBlock (requestStart, n);
            // Once blocks flow, the one after the next too: a period that comes right
            // after a late one then finds its block ready.
            if (playedPreparedBlock)
                controller->requestAheadBlock (lockedTransport->getStartOfBlockAfter (requestStart, n), n);
        }
        else if (request == Request::Drain)
            controller->requestDrainBlock (n);
    }

    // 8. Hand the block to the device.
    copyToDevice (outputChannelData, numOutputChannels, n);
}

void AudioOutputManager::copyToDevice (float* const* outputChannelData, int numOutputChannels, int numSamples) noexcept
{
    if (outputChannelData == nullptr)
        return;

    // The device may deliver more channels or samples than configured: those get
    // silence, since the device's own memory may still hold an older period.
    const int samplesFromBlock = std::min (numSamples, callbackBuffer.getNumSamples());
    for (int channel = 0; channel < numOutputChannels; ++channel)
    {
        auto* destination = outputChannelData[channel];
        if (destination == nullptr)
            continue;

        int copied = 0;
        if (channel < callbackBuffer.getNumChannels() && samplesFromBlock > 0)
        {
            juce::FloatVectorOperations::copy (destination, callbackBuffer.getReadPointer (channel), samplesFromBlock);
            copied = samplesFromBlock;
        }
        if (copied < numSamples)
            juce::FloatVectorOperations::clear (destination + copied, numSamples - copied);
    }
}

//==============================================================================
void AudioOutputManager::renderBlockAtSample (juce::int64 startSample, int numSamples,
                                              juce::AudioBuffer<float>& destination)
{
    // Render worker: no allocation, no blocking lock (but the debug line).
    renderCount.fetch_add (1, std::memory_order_relaxed);

    TimingPoint started;
    if (debugEnabled)
        started = TimingPoint::now();

    destination.clear();

    const RenderGate::Call call (renderGate);
    if (! call.isAdmitted())
        return;

    StageTiming automation, process, copy;
    auto* graph = graphInstance.get();

    // Exactly the requested samples are processed: the block's automation curves cover
    // numSamples samples and the graph's state must advance by the same amount.
    const int count = std::min ({numSamples, renderBuffer.getNumSamples(), destination.getNumSamples()});

    if (graph != nullptr && count >= 1)
    {
        // A view of the render buffer's first count samples (no allocation for up to 32
        // channels); cleared through the view, whose clear flag starts false, so that the
        // previous block's samples never leak in.
        juce::AudioBuffer<float> block (renderBuffer.getArrayOfWritePointers(), renderBuffer.getNumChannels(), count);
        block.clear();
        juce::MidiBuffer midi;
        const PlaybackRenderScope playbackBlock (startSample); // every block rendered here is played

        TimingPoint point;
        if (debugEnabled)
            point = TimingPoint::now();

        graph->prepareAutomationForBlock (startSample, count);
        if (debugEnabled)
        {
            const auto next = TimingPoint::now();
            automation = StageTiming::between (point, next);
            point = next;
        }

        graph->processBlock (block, midi);
        if (debugEnabled)
        {
            const auto next = TimingPoint::now();
            process = StageTiming::between (point, next);
            point = next;
        }

        if (! block.hasBeenCleared())
        {
            const int channels = std::min (destination.getNumChannels(), block.getNumChannels());
            for (int channel = 0; channel < channels; ++channel)
                destination.addFrom (channel, 0, block, channel, 0, count);
        }
        if (debugEnabled)
            copy = StageTiming::between (point, TimingPoint::now());
    }

    if (! debugEnabled)
        return;

    const auto total = StageTiming::between (started, TimingPoint::now());
    const auto expected = expectedMilliseconds (numSamples, sampleRate);
    if (total.wallMs <= expected)
        return;

    juce::Logger::writeToLog (
        "[AudioOutputManager] renderBlockSlow playRunElapsedMs={" + ms (getPlayRunElapsedMs()) + "}" + " totalMs={" +
        ms (total.wallMs) + "}" + " totalCpuMs={" + ms (total.cpuMs) + "}" + " / {" + ms (expected) + "}" +
        " automationMs={" + ms (automation.wallMs) + "}" + " automationCpuMs={" + ms (automation.cpuMs) + "}" +
        " processMs={" + ms (process.wallMs) + "}" + " processCpuMs={" + ms (process.cpuMs) + "}" + " copyMs={" +
        ms (copy.wallMs) + "}" + " copyCpuMs={" + ms (copy.cpuMs) + "}" + " startSample=" + juce::String (startSample) +
        " numSamples=" + juce::String (numSamples));
}

//==============================================================================
double AudioOutputManager::getPlayRunElapsedMs() const
{
    const auto lockedTransport = transport.lock();
    if (lockedTransport == nullptr || ! lockedTransport->playing.load())
        return 0.0;
    return std::max (0.0, Transport::nowMs() - lockedTransport->playStartMs.load());
}

void AudioOutputManager::writeCallbackDeltaLine (int numSamples)
{
    const auto& stats = callbackIntervalAccumulator;
    const auto expected = ms (expectedMilliseconds (numSamples, sampleRate));
    const auto minMs = stats.intervalCount == 0 ? 0.0 : stats.minMs;

    juce::Logger::writeToLog ("[AudioOutputManager] callbackDelta playRunElapsedMs={" + ms (getPlayRunElapsedMs()) +
                              "}" + " callbacks=" + juce::String (stats.callbacks) + " callbackDeltaMinMs={" +
                              ms (minMs) + "} / {" + expected + "}" + " callbackDeltaAvgMs={" +
                              ms (stats.getAverageCallbackIntervalMilliseconds()) + "} / {" + expected + "}" +
                              " callbackDeltaMaxMs={" + ms (stats.maxMs) + "} / {" + expected + "}" +
                              " numSamples=" + juce::String (numSamples));
}
