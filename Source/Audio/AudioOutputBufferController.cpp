#include "Audio/AudioOutputBufferController.h"

#include "Debug/DebugSwitches.h"
#include "Debug/DiagnosticLog.h"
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
    stopRequested = true;
    wakeWorker();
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
        pendingResets = 0;
        numChannels = std::max (0, newNumChannels);
        blockSize = std::max (0, newBlockSize);
        sampleRate = newSampleRate;

        for (auto* buffer : {&preparedBlocks[0].buffer, &preparedBlocks[1].buffer, &drainBuffer, &renderBuffer,
                             &lastCommittedBuffer})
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
    wakeWorker(); // a request may have arrived while the buffers were reshaped
}

void AudioOutputBufferController::invalidate()
{
    // Device callback or set-up: never waits. The generation bump drops a render in progress
    // at once; the stored blocks are forgotten by whoever next holds bufferMutex.
    changeState (currentState());
    dropPendingRequest();
    scheduleReset (resetPrepared | resetLastCommitted | resetDrain);
}

void AudioOutputBufferController::enterPlaying()
{
    // The prepared and last committed blocks stay, so a block prepared while stopped plays at once.
    enterStateKeepingPlaybackBlocks (OutputState::Playing);
}

void AudioOutputBufferController::enterDraining (juce::int64 startSample)
{
    drainStartSample.store (startSample);
    changeState (OutputState::Draining);
    dropPendingRequest();
    scheduleReset (resetPrepared | resetLastCommitted | resetDrain);
}

void AudioOutputBufferController::enterStopped()
{
    enterStateKeepingPlaybackBlocks (OutputState::Stopped);
}

void AudioOutputBufferController::enterStateKeepingPlaybackBlocks (OutputState newState)
{
    changeState (newState);
    dropPendingRequest();
    scheduleReset (resetDrain);
}

void AudioOutputBufferController::changeState (OutputState newState) noexcept
{
    auto word = stateWord.load();
    while (! stateWord.compare_exchange_weak (word, (((word >> 2) + 1) << 2) | (juce::int64) newState))
    {
    }
}

AudioOutputBufferController::OutputState AudioOutputBufferController::currentState() const noexcept
{
    return (OutputState) (stateWord.load() & 3);
}

void AudioOutputBufferController::scheduleReset (unsigned int what) noexcept
{
    pendingResets.fetch_or (what);
    // Applied now when nobody holds the buffers; otherwise by the next holder, before it
    // reads or stores anything.
    std::unique_lock<std::mutex> lock (bufferMutex, std::try_to_lock);
    if (lock.owns_lock())
        applyPendingResetsLocked();
}

void AudioOutputBufferController::applyPendingResetsLocked() noexcept
{
    const auto what = pendingResets.exchange (0);
    if ((what & resetPrepared) != 0)
        clearPreparedLocked();
    if ((what & resetLastCommitted) != 0)
        clearLastCommittedLocked();
    if ((what & resetDrain) != 0)
    {
        clearDrainLocked();
        silentSamples = 0;
    }
}

bool AudioOutputBufferController::isDraining() const noexcept
{
    return currentState() == OutputState::Draining;
}

//==============================================================================
void AudioOutputBufferController::requestPlaybackBlock (juce::int64 startSample, int numSamples)
{
    requestPrepare (startSample, numSamples, RenderKind::Playback);
}

void AudioOutputBufferController::requestPrepare (juce::int64 startSample, int numSamples, RenderKind kind)
{
    // Device callback: never waits. A request that meets a busy mutex is dropped and
    // counted; the next callback asks again.
    if (numSamples < 1 || ! kindAllowedInState (kind, currentState()))
        return;

    if (kind == RenderKind::Playback)
    {
        std::unique_lock<std::mutex> lock (bufferMutex, std::try_to_lock);
        if (! lock.owns_lock())
        {
            busyFallbackCount.fetch_add (1, std::memory_order_relaxed);
            return;
        }
        applyPendingResetsLocked();
        if (findPreparedLocked (startSample, numSamples) != nullptr)
            return;
    }

    {
        std::unique_lock<std::mutex> lock (requestMutex, std::try_to_lock);
        if (! lock.owns_lock())
        {
            busyFallbackCount.fetch_add (1, std::memory_order_relaxed);
            return;
        }
        if (! kindAllowedInState (kind, currentState()))
            return;

        if (kind == RenderKind::Playback && requestPending && requestKind == RenderKind::Playback &&
            requestStartSample == startSample && requestNumSamples == numSamples)
            return;

        // Already coming as the block rendered ahead: asking again would drop that render.
        if (kind == RenderKind::Playback && isComingAheadLocked (startSample, numSamples))
            return;

        aheadPending = false; // the new request's generation makes it stale
        requestStartSample = startSample;
        requestNumSamples = numSamples;
        requestKind = kind;
        requestGeneration = ++generation;
        requestPending = true;
    }
    wakeWorker();
}

void AudioOutputBufferController::requestAheadBlock (juce::int64 startSample, int numSamples)
{
    // Device callback: never waits, like requestPrepare.
    if (numSamples < 1 || numSamples > blockSize || currentState() != OutputState::Playing)
        return;

    {
        std::unique_lock<std::mutex> lock (bufferMutex, std::try_to_lock);
        if (! lockedForCallback (lock) || findPreparedLocked (startSample, numSamples) != nullptr)
            return;
    }

    {
        std::unique_lock<std::mutex> lock (requestMutex, std::try_to_lock);
        if (! lock.owns_lock())
        {
            busyFallbackCount.fetch_add (1, std::memory_order_relaxed);
            return;
        }
        if (currentState() != OutputState::Playing || isComingAheadLocked (startSample, numSamples) ||
            (aheadPending && aheadGeneration == generation.load()))
            return;
        if (requestPending && requestKind == RenderKind::Playback && requestStartSample == startSample &&
            requestNumSamples == numSamples)
            return;

        aheadStartSample = startSample;
        aheadNumSamples = numSamples;
        aheadGeneration = generation.load();
        aheadPending = true;
    }
    wakeWorker();
}

bool AudioOutputBufferController::isComingAheadLocked (juce::int64 startSample, int numSamples) const noexcept
{
    const auto current = generation.load();
    return (aheadPending && aheadGeneration == current && aheadStartSample == startSample &&
            aheadNumSamples == numSamples) ||
           (aheadRenderingNumSamples > 0 && aheadRenderingGeneration == current &&
            aheadRenderingStartSample == startSample && aheadRenderingNumSamples == numSamples);
}

void AudioOutputBufferController::requestDrainBlock (int numSamples)
{
    if (numSamples < 1 || currentState() != OutputState::Draining)
        return;
    requestPrepare (drainStartSample.load(), numSamples, RenderKind::Drain);
}

//==============================================================================
bool AudioOutputBufferController::copyPreparedBlockTo (juce::int64 startSample, int numSamples,
                                                       juce::AudioBuffer<float>& destination)
{
    std::unique_lock<std::mutex> lock (bufferMutex, std::try_to_lock);
    if (! lockedForCallback (lock))
        return false;
    const auto* block = findPreparedLocked (startSample, numSamples);
    return block != nullptr && copyStoredBlock (block->buffer, numSamples, destination);
}

bool AudioOutputBufferController::copyLatestDrainBlockTo (int numSamples, juce::AudioBuffer<float>& destination)
{
    // Every drain block is rendered at the stop position, so only the length must match.
    std::unique_lock<std::mutex> lock (bufferMutex, std::try_to_lock);
    if (! lockedForCallback (lock) || ! hasDrainBlock || drainNumSamples != numSamples)
        return false;
    return copyStoredBlock (drainBuffer, numSamples, destination);
}

bool AudioOutputBufferController::copyLastCommittedPlaybackBlockTo (juce::AudioBuffer<float>& destination)
{
    std::unique_lock<std::mutex> lock (bufferMutex, std::try_to_lock);
    if (! lockedForCallback (lock) || ! hasLastCommittedBlock)
        return false;
    return copyStoredBlock (lastCommittedBuffer, lastCommittedNumSamples, destination);
}

void AudioOutputBufferController::commitPreparedBlockAsLastPlayback (juce::int64 startSample, int numSamples)
{
    std::unique_lock<std::mutex> lock (bufferMutex, std::try_to_lock);
    if (! lockedForCallback (lock))
        return;
    const auto* block = findPreparedLocked (startSample, numSamples);
    if (block == nullptr)
        return;

    copyStoredBlock (block->buffer, numSamples, lastCommittedBuffer);
    hasLastCommittedBlock = true;
    lastCommittedStartSample = startSample;
    lastCommittedNumSamples = numSamples;
}

bool AudioOutputBufferController::hasPreparedBlockFor (juce::int64 startSample, int numSamples) const
{
    std::unique_lock<std::mutex> lock (bufferMutex, std::try_to_lock);
    return lockedForCallback (lock) && findPreparedLocked (startSample, numSamples) != nullptr;
}

bool AudioOutputBufferController::hasLastCommittedPlaybackBlock() const
{
    const std::lock_guard<std::mutex> lock (bufferMutex);
    return hasLastCommittedBlock && (pendingResets.load() & resetLastCommitted) == 0;
}

std::optional<juce::int64> AudioOutputBufferController::getPreparedSample() const
{
    const std::lock_guard<std::mutex> lock (bufferMutex);
    const auto* newest = newestPreparedLocked();
    if (newest == nullptr || (pendingResets.load() & resetPrepared) != 0)
        return std::nullopt;
    return newest->startSample;
}

bool AudioOutputBufferController::lockedForCallback (std::unique_lock<std::mutex>& lock) const noexcept
{
    if (! lock.owns_lock())
    {
        busyFallbackCount.fetch_add (1, std::memory_order_relaxed);
        return false;
    }
    // A const caller may apply the resets too: they only forget blocks nobody may use.
    const_cast<AudioOutputBufferController*> (this)->applyPendingResetsLocked();
    return true;
}

const AudioOutputBufferController::PreparedBlock*
    AudioOutputBufferController::findPreparedLocked (juce::int64 startSample, int numSamples) const noexcept
{
    const auto revision = contentRevision.load();
    for (const auto& block : preparedBlocks)
        if (block.held && block.startSample == startSample && block.numSamples == numSamples &&
            block.contentRevision == revision)
            return &block;
    return nullptr;
}

const AudioOutputBufferController::PreparedBlock* AudioOutputBufferController::newestPreparedLocked() const noexcept
{
    const PreparedBlock* newest = nullptr;
    for (const auto& block : preparedBlocks)
        if (block.held && (newest == nullptr || block.storedAt > newest->storedAt))
            newest = &block;
    return newest;
}

juce::int64 AudioOutputBufferController::getBusyFallbackCount() const noexcept
{
    return busyFallbackCount.load();
}

void AudioOutputBufferController::noteContentChanged() noexcept
{
    // Bumped before the generation: a render in progress is dropped, and one that starts
    // later reads the new revision.
    contentRevision.fetch_add (1);
    ++generation;
}

bool AudioOutputBufferController::isRenderJobPending() const noexcept
{
    // The worker is busy from before it takes a request until after it has let go of every
    // lock, so there is no moment between the two where a job looks finished too early.
    return requestPending.load() || aheadPending.load() || workerBusy.load();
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
void AudioOutputBufferController::wakeWorker() noexcept
{
    // A futex wake when the worker sleeps: no lock, no allocation, safe on the device thread.
    workerWakeups.fetch_add (1);
    workerWakeups.notify_one();
}

void AudioOutputBufferController::keepWorkerBelowDeviceThread (int priority) noexcept
{
    deviceThreadPriority.store (priority);
}

void AudioOutputBufferController::workerLoop()
{
    // Denormals cost up to a hundred times a normal sample in filters and reverb tails:
    // flushed to zero for the thread's whole life.
    const juce::ScopedNoDenormals flushDenormalsToZero;
    platform::raiseCurrentThreadToInteractivePriority();
    int followedPriority = noPriorityGiven;

    for (;;)
    {
        if (const auto priority = deviceThreadPriority.load(); priority != followedPriority)
        {
            followedPriority = priority;
            platform::placeCurrentThreadBelowRealtimePriority (priority);
        }

        // The worker sleeps holding no lock, so that a callback never finds the request
        // slot taken by a worker that has nothing to do. The wake-up count is read before
        // the flags: a request made after they were read has changed it, and the wait
        // returns at once.
        const auto wakeups = workerWakeups.load();
        if (stopRequested)
            return;
        if ((! requestPending && ! aheadPending) || reshaping)
        {
            workerWakeups.wait (wakeups);
            continue;
        }

        std::optional<RenderJob> job;
        {
            const std::lock_guard<std::mutex> lock (requestMutex);
            // Busy before the request is taken off the slot, so that isRenderJobPending
            // never reads false while a job changes hands.
            workerBusy = true;
            if (requestPending && ! reshaping && ! stopRequested)
            {
                job = RenderJob {requestStartSample, requestNumSamples, requestKind, requestGeneration,
                                 stateWord.load() >> 2, contentRevision.load()};
                requestPending = false;
            }
            else if (aheadPending && ! reshaping && ! stopRequested)
            {
                // Only when no other request waits; one made stale since is not rendered.
                aheadPending = false;
                if (aheadGeneration == generation.load())
                {
                    job = RenderJob {aheadStartSample, aheadNumSamples, RenderKind::Playback, aheadGeneration,
                                     stateWord.load() >> 2, contentRevision.load(), true};
                    aheadRenderingStartSample = aheadStartSample;
                    aheadRenderingNumSamples = aheadNumSamples;
                    aheadRenderingGeneration = aheadGeneration;
                }
            }
        }

        if (job.has_value())
        {
            const auto silentAtStop = renderAndStore (*job);

            // A state change since the job was taken has already decided the state (and
            // reset the silence count): it must not be undone here.
            auto drainingSinceTheJob = (job->stateChanges << 2) | (juce::int64) OutputState::Draining;
            if (silentAtStop.has_value() &&
                stateWord.compare_exchange_strong (drainingSinceTheJob,
                                                   (job->stateChanges << 2) | (juce::int64) OutputState::Stopped))
                debug::writeDiagnostic (
                    "[AudioOutputBufferController] stopDraining silentSamples=" + juce::String (*silentAtStop) +
                    " sampleRate=" + juce::String (sampleRate, 2) + " blockSize=" + juce::String (job->numSamples));

            if (job->ahead)
            {
                const std::lock_guard<std::mutex> lock (requestMutex);
                aheadRenderingNumSamples = 0;
            }
        }

        // Idle only now that every lock is released. configure either sees this or is seen
        // here waiting (both sides store, then load the other's flag, sequentially consistent).
        workerBusy = false;
        if (reshaping)
        {
            // Taken and released so that configure is either not yet waiting (it then
            // sees the worker idle) or already waiting for this notification.
            { const std::lock_guard<std::mutex> lock (requestMutex); }
            workerIdleCondition.notify_all();
        }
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
    // Every state change bumps the generation before it schedules its reset, and the reset
    // is applied by the next holder of this mutex, so a result stored here can never
    // outlive that reset.
    applyPendingResetsLocked();
    if (! isStillWanted (job))
        return std::nullopt;

    if (job.kind == RenderKind::Playback)
    {
        // Over the block stored longest ago: the device has played it (or skipped it) by the
        // time the block after the next one is ready.
        auto* block = &preparedBlocks[0];
        for (auto& candidate : preparedBlocks)
            if (! candidate.held || candidate.storedAt < block->storedAt)
                block = &candidate;

        copyStoredBlock (renderBuffer, blockSize, block->buffer);
        block->contentRevision = job.contentRevision;
        block->startSample = job.startSample;
        block->numSamples = job.numSamples;
        block->held = true;
        block->generation = job.generation;
        block->storedAt = ++preparedStoreCount;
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
    return job.generation == generation.load() && kindAllowedInState (job.kind, currentState());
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

void AudioOutputBufferController::dropPendingRequest() noexcept
{
    requestPending = false;
    aheadPending = false;
    ++generation;
}

void AudioOutputBufferController::clearPreparedLocked() noexcept
{
    for (auto& block : preparedBlocks)
    {
        block.buffer.clear();
        block.startSample = 0;
        block.numSamples = 0;
        block.held = false;
        block.generation = 0;
        block.storedAt = 0;
    }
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
