#include "Audio/AudioOutputBufferController.h"

#include "Debug/DebugSwitches.h"
#include "Platform/ThreadPriority.h"

#include <algorithm>
#include <chrono>
#include <cmath>

namespace
{
// A drain block whose peak stays at or below this counts as silence.
constexpr float silencePeak = 0.0001f;

double expectedBlockMilliseconds (int numSamples, double sampleRate) noexcept
{
    if (numSamples < 1 || sampleRate <= 0.0)
        return 0.0;
    return (double) numSamples / sampleRate * 1000.0;
}

float peakOf (const juce::AudioBuffer<float>& buffer, int numSamples) noexcept
{
    float peak = 0.0f;
    for (int channel = 0; channel < buffer.getNumChannels(); ++channel)
    {
        const auto range = buffer.findMinMax (channel, 0, numSamples);
        peak = std::max ({peak, std::abs (range.getStart()), std::abs (range.getEnd())});
    }
    return peak;
}
} // namespace

//==============================================================================
void AudioOutputBufferController::RenderDurationDebugAccumulator::addMeasurement (double durationMs) noexcept
{
    ++count;
    totalMs += durationMs;
    maxMs = std::max (maxMs, durationMs);
}

double AudioOutputBufferController::RenderDurationDebugAccumulator::getAverageMilliseconds() const noexcept
{
    return count == 0 ? 0.0 : totalMs / count;
}

bool AudioOutputBufferController::RenderDurationDebugAccumulator::shouldFlush() const noexcept
{
    return count >= 100;
}

void AudioOutputBufferController::RenderDurationDebugAccumulator::reset() noexcept
{
    count = 0;
    totalMs = 0.0;
    maxMs = 0.0;
}

//==============================================================================
AudioOutputBufferController::AudioOutputBufferController (RenderFunction renderFunction,
                                                          ElapsedFunction elapsedFunction)
    : renderBlock (std::move (renderFunction)), getPlayRunElapsedMs (std::move (elapsedFunction)),
      debugEnabled (isAdvanceDurationDebugEnabled())
{
    worker = std::thread ([this] { workerLoop(); });
}

AudioOutputBufferController::~AudioOutputBufferController()
{
    {
        const std::lock_guard<std::mutex> lock (requestMutex);
        stopRequested = true;
    }
    requestCondition.notify_all();
    workerIdleCondition.notify_all();
    if (worker.joinable())
        worker.join();
}

//==============================================================================
void AudioOutputBufferController::configure (int newNumChannels, int newBlockSize, double newSampleRate)
{
    // renderBuffer belongs to the worker while it renders, without any lock: hold the
    // worker idle while the buffers change shape.
    {
        std::unique_lock<std::mutex> lock (requestMutex);
        reshaping = true;
        workerIdleCondition.wait (lock, [this] { return ! workerBusy; });
    }

    {
        const std::lock_guard<std::mutex> lock (bufferMutex);
        numChannels = std::max (0, newNumChannels);
        blockSize = std::max (0, newBlockSize);
        sampleRate = newSampleRate;

        for (auto* buffer : {&preparedBuffer, &drainBuffer, &renderBuffer, &lastCommittedBuffer})
        {
            buffer->setSize (numChannels, blockSize);
            buffer->clear();
        }

        clearPreparedLocked();
        clearLastCommittedLocked();
        clearDrainLocked();
        silentSamples = 0;
    }

    {
        const std::lock_guard<std::mutex> lock (requestMutex);
        reshaping = false;
    }
    requestCondition.notify_all();
}

void AudioOutputBufferController::invalidate()
{
    {
        const std::lock_guard<std::mutex> lock (requestMutex);
        dropPendingRequestLocked();
    }

    const std::lock_guard<std::mutex> lock (bufferMutex);
    clearPreparedLocked();
    clearLastCommittedLocked();
    clearDrainLocked();
    silentSamples = 0;
}

void AudioOutputBufferController::enterPlaying()
{
    // The prepared and last committed blocks stay, so a block prepared while stopped plays at once.
    enterStateKeepingPlaybackBlocks (OutputState::Playing);
}

void AudioOutputBufferController::enterDraining (juce::int64 startSample)
{
    {
        const std::lock_guard<std::mutex> lock (requestMutex);
        state = OutputState::Draining;
        drainStartSample = startSample;
        dropPendingRequestLocked();
    }

    const std::lock_guard<std::mutex> lock (bufferMutex);
    clearPreparedLocked();
    clearLastCommittedLocked();
    clearDrainLocked();
    silentSamples = 0;
}

void AudioOutputBufferController::enterStopped()
{
    enterStateKeepingPlaybackBlocks (OutputState::Stopped);
}

void AudioOutputBufferController::enterStateKeepingPlaybackBlocks (OutputState newState)
{
    {
        const std::lock_guard<std::mutex> lock (requestMutex);
        state = newState;
        dropPendingRequestLocked();
    }

    const std::lock_guard<std::mutex> lock (bufferMutex);
    clearDrainLocked();
    silentSamples = 0;
}

bool AudioOutputBufferController::isDraining() const noexcept
{
    return state.load() == OutputState::Draining;
}

//==============================================================================
void AudioOutputBufferController::requestPlaybackBlock (juce::int64 startSample, int numSamples)
{
    requestPrepare (startSample, numSamples, RenderKind::Playback);
}

void AudioOutputBufferController::requestPrepare (juce::int64 startSample, int numSamples, RenderKind kind)
{
    // Device callback: brief locks, no allocation.
    if (numSamples < 1 || ! kindAllowedInState (kind, state.load()))
        return;

    if (kind == RenderKind::Playback)
    {
        const std::lock_guard<std::mutex> lock (bufferMutex);
        if (hasPreparedBlock && preparedStartSample == startSample && preparedNumSamples == numSamples)
            return;
    }

    {
        const std::lock_guard<std::mutex> lock (requestMutex);
        if (! kindAllowedInState (kind, state.load()))
            return;

        if (kind == RenderKind::Playback && requestPending && requestKind == RenderKind::Playback &&
            requestStartSample == startSample && requestNumSamples == numSamples)
            return;

        requestStartSample = startSample;
        requestNumSamples = numSamples;
        requestKind = kind;
        requestGeneration = ++generation;
        requestPending = true;
        renderJobPending = true;
    }
    requestCondition.notify_one();
}

void AudioOutputBufferController::requestDrainBlock (int numSamples)
{
    // Device callback: brief lock, no allocation.
    if (numSamples < 1 || state.load() != OutputState::Draining)
        return;

    {
        const std::lock_guard<std::mutex> lock (requestMutex);
        if (state.load() != OutputState::Draining)
            return;

        requestStartSample = drainStartSample;
        requestNumSamples = numSamples;
        requestKind = RenderKind::Drain;
        requestGeneration = ++generation;
        requestPending = true;
        renderJobPending = true;
    }
    requestCondition.notify_one();
}

//==============================================================================
bool AudioOutputBufferController::copyPreparedBlockTo (juce::int64 startSample, int numSamples,
                                                       juce::AudioBuffer<float>& destination)
{
    const std::lock_guard<std::mutex> lock (bufferMutex);
    if (! hasPreparedBlock || preparedStartSample != startSample || preparedNumSamples != numSamples)
        return false;
    return copyStoredBlock (preparedBuffer, numSamples, destination);
}

bool AudioOutputBufferController::copyLatestDrainBlockTo (int numSamples, juce::AudioBuffer<float>& destination)
{
    // Every drain block is rendered at the stop position, so only the length must match.
    const std::lock_guard<std::mutex> lock (bufferMutex);
    if (! hasDrainBlock || drainNumSamples != numSamples)
        return false;
    return copyStoredBlock (drainBuffer, numSamples, destination);
}

bool AudioOutputBufferController::copyLastCommittedPlaybackBlockTo (juce::AudioBuffer<float>& destination)
{
    const std::lock_guard<std::mutex> lock (bufferMutex);
    if (! hasLastCommittedBlock)
        return false;
    return copyStoredBlock (lastCommittedBuffer, lastCommittedNumSamples, destination);
}

void AudioOutputBufferController::commitPreparedBlockAsLastPlayback (juce::int64 startSample, int numSamples)
{
    const std::lock_guard<std::mutex> lock (bufferMutex);
    if (! hasPreparedBlock || preparedStartSample != startSample || preparedNumSamples != numSamples)
        return;

    copyStoredBlock (preparedBuffer, numSamples, lastCommittedBuffer);
    hasLastCommittedBlock = true;
    lastCommittedStartSample = startSample;
    lastCommittedNumSamples = numSamples;
}

bool AudioOutputBufferController::hasPreparedBlockFor (juce::int64 startSample, int numSamples) const
{
    const std::lock_guard<std::mutex> lock (bufferMutex);
    return hasPreparedBlock && preparedStartSample == startSample && preparedNumSamples == numSamples;
}

bool AudioOutputBufferController::hasLastCommittedPlaybackBlock() const
{
    const std::lock_guard<std::mutex> lock (bufferMutex);
    return hasLastCommittedBlock;
}

std::optional<juce::int64> AudioOutputBufferController::getPreparedSample() const
{
    const std::lock_guard<std::mutex> lock (bufferMutex);
    if (! hasPreparedBlock)
        return std::nullopt;
    return preparedStartSample;
}

bool AudioOutputBufferController::isRenderJobPending() const noexcept
{
    return renderJobPending.load();
}

//==============================================================================
double AudioOutputBufferController::getMaxAcceptableCallbackDurationMilliseconds (double rate, int size) noexcept
{
    if (rate <= 0.0 || size <= 0)
        return 0.0;
    return (double) size / rate * 1000.0;
}

bool AudioOutputBufferController::isAdvanceDurationDebugEnabled()
{
    return Debug::isAdvanceDurationLoggingEnabled();
}

//==============================================================================
void AudioOutputBufferController::workerLoop()
{
    platform::raiseCurrentThreadToInteractivePriority();

    std::unique_lock<std::mutex> lock (requestMutex);
    while (! stopRequested)
    {
        if (! requestPending || reshaping)
        {
            requestCondition.wait (lock);
            continue;
        }

        const RenderJob job {requestStartSample, requestNumSamples, requestKind, requestGeneration, stateChanges};
        requestPending = false;
        workerBusy = true;
        lock.unlock();

        const auto silentAtStop = renderAndStore (job);

        lock.lock();
        // A state change since the job was taken has already decided the state (and reset
        // the silence count): it must not be undone here.
        if (silentAtStop.has_value() && stateChanges == job.stateChanges && state.load() == OutputState::Draining)
        {
            state = OutputState::Stopped;
            lock.unlock();
            juce::Logger::writeToLog (
                "[AudioOutputBufferController] stopDraining silentSamples=" + juce::String (*silentAtStop) +
                " sampleRate=" + juce::String (sampleRate, 2) + " blockSize=" + juce::String (job.numSamples));
            lock.lock();
        }

        workerBusy = false;
        // Still pending when a newer request arrived while this one rendered.
        renderJobPending = requestPending;
        if (reshaping)
            workerIdleCondition.notify_all();
    }
}

std::optional<juce::int64> AudioOutputBufferController::renderAndStore (const RenderJob& job)
{
    // A request longer than the configured block cannot be stored (nor rendered into the
    // render buffer); it produces no render, like any request before configure.
    if (numChannels < 1 || ! renderBlock || job.numSamples > blockSize)
        return std::nullopt;

    renderBuffer.clear();

    std::chrono::steady_clock::time_point started;
    if (debugEnabled)
        started = std::chrono::steady_clock::now();

    // No lock of the controller is held here: the device callback never waits for a render.
    renderBlock (job.startSample, job.numSamples, renderBuffer);

    if (debugEnabled)
    {
        renderDurationAccumulator.addMeasurement (
            std::chrono::duration<double, std::milli> (std::chrono::steady_clock::now() - started).count());
        if (renderDurationAccumulator.shouldFlush())
        {
            writeRenderDurationLine (job.numSamples);
            renderDurationAccumulator.reset();
        }
    }

    const std::lock_guard<std::mutex> lock (bufferMutex);
    // Checked under bufferMutex: every state change bumps the generation before it takes
    // this mutex to reset the blocks, so a result stored here can never outlive that reset.
    if (! isStillWanted (job))
        return std::nullopt;

    if (job.kind == RenderKind::Playback)
    {
        copyStoredBlock (renderBuffer, blockSize, preparedBuffer);
        preparedStartSample = job.startSample;
        preparedNumSamples = job.numSamples;
        hasPreparedBlock = true;
        preparedGeneration = job.generation;
        return std::nullopt;
    }

    copyStoredBlock (renderBuffer, blockSize, drainBuffer);
    drainNumSamples = job.numSamples;
    hasDrainBlock = true;
    drainGeneration = job.generation;

    const auto silent = renderBuffer.getNumChannels() == 0 || renderBuffer.hasBeenCleared() ||
                        peakOf (renderBuffer, blockSize) <= silencePeak;
    silentSamples = silent ? silentSamples + job.numSamples : 0;

    if (sampleRate > 0.0 && silentSamples >= (juce::int64) sampleRate)
        return silentSamples;
    return std::nullopt;
}

bool AudioOutputBufferController::isStillWanted (const RenderJob& job) const noexcept
{
    return job.generation == generation.load() && kindAllowedInState (job.kind, state.load());
}

void AudioOutputBufferController::writeRenderDurationLine (int numSamples)
{
    const auto elapsed = getPlayRunElapsedMs ? getPlayRunElapsedMs() : 0.0;
    const auto expected = juce::String (expectedBlockMilliseconds (numSamples, sampleRate), 4);
    juce::Logger::writeToLog ("[AudioOutputBufferController] renderDuration playRunElapsedMs={" +
                              juce::String (elapsed, 4) + "}" +
                              " callbacks=" + juce::String (renderDurationAccumulator.count) + " avgMs={" +
                              juce::String (renderDurationAccumulator.getAverageMilliseconds(), 4) + "} / {" +
                              expected + "}" + " maxMs={" + juce::String (renderDurationAccumulator.maxMs, 4) +
                              "} / {" + expected + "}" + " numSamples=" + juce::String (numSamples));
}

void AudioOutputBufferController::dropPendingRequestLocked() noexcept
{
    requestPending = false;
    ++generation;
    ++stateChanges;
    // Nothing is left to do unless the worker is still busy with a job it took earlier;
    // it clears the flag itself when it finishes.
    if (! workerBusy)
        renderJobPending = false;
}

void AudioOutputBufferController::clearPreparedLocked() noexcept
{
    preparedBuffer.clear();
    preparedStartSample = 0;
    preparedNumSamples = 0;
    hasPreparedBlock = false;
    preparedGeneration = 0;
}

void AudioOutputBufferController::clearLastCommittedLocked() noexcept
{
    lastCommittedBuffer.clear();
    hasLastCommittedBlock = false;
    lastCommittedStartSample = 0;
    lastCommittedNumSamples = 0;
}

void AudioOutputBufferController::clearDrainLocked() noexcept
{
    drainBuffer.clear();
    drainNumSamples = 0;
    hasDrainBlock = false;
    drainGeneration = 0;
}

bool AudioOutputBufferController::kindAllowedInState (RenderKind kind, OutputState currentState) noexcept
{
    if (kind == RenderKind::Drain)
        return currentState == OutputState::Draining;
    return currentState != OutputState::Draining;
}

bool AudioOutputBufferController::copyStoredBlock (const juce::AudioBuffer<float>& source, int numSamples,
                                                   juce::AudioBuffer<float>& destination) noexcept
{
    if (destination.getNumChannels() < source.getNumChannels() || destination.getNumSamples() < numSamples ||
        source.getNumSamples() < numSamples || numSamples < 0)
        return false;

    for (int channel = 0; channel < source.getNumChannels(); ++channel)
    {
        if (source.hasBeenCleared())
        {
            if (! destination.hasBeenCleared())
                destination.clear (channel, 0, numSamples);
        }
        else
        {
            destination.setNotClear();
            destination.copyFrom (channel, 0, source.getReadPointer (channel), numSamples);
        }
    }
    return true;
}
