#pragma once

#include <juce_audio_basics/juce_audio_basics.h>
#include <juce_core/juce_core.h>

#include <array>
#include <atomic>
#include <condition_variable>
#include <cstdint>
#include <functional>
#include <mutex>
#include <optional>
#include <thread>

/** Renders audio one block ahead of the device callback on a worker thread of its own.

    The device callback never renders: it asks for the block it will need next
    (requestPlaybackBlock), copies the block the worker prepared for the current position
    (copyPreparedBlockTo) and otherwise repeats the last block it played or outputs
    silence. After a stop the worker renders "drain" blocks at the stop position, so that
    plug-in tails fade out, until one second of them has stayed at or below a peak of
    0.0001; then the state returns to Stopped by itself.

    One request slot (a newer request replaces an unstarted older one), a generation
    counter (bumped by every request and every state change) and the output state decide
    which rendered blocks are kept: a render that finishes after a newer request or a
    state change is dropped.

    While playback flows the callback also asks for the block after its next one
    (requestAheadBlock), which the worker renders when nothing else waits; the two newest
    playback blocks are kept, so that a device period that comes right after a late one
    still finds its block.

    Threads: every public operation is for the device callback thread, or for the thread
    that sets the device up or stops it while no callback runs. The operations the
    callback uses (request*, copy*, commit*, enter*, has*, isDraining, invalidate,
    noteContentChanged) never wait: state changes are atomics, and the buffers and the
    request slot are only tried. When the worker holds them (it does so only to take a
    request or to store a block, never while it renders or sleeps) the callback falls
    back (no copy: the last block or silence; no request: the next callback asks again)
    and counts it (getBusyFallbackCount). They allocate nothing. configure allocates and may wait for a
    render in progress, so it is for device set-up only. The render function runs on the
    worker with no lock of the controller held.
*/
class AudioOutputBufferController
{
public:
    /** What a render request is for. */
    enum class RenderKind
    {
        Playback = 0, ///< a block for playing at a given position
        Drain = 1     ///< a tail block after a stop, always rendered at the stop position
    };

    /** Where the output is in its play / stop cycle. */
    enum class OutputState : int
    {
        Stopped = 0,  ///< nothing playing; playback requests keep a start block ready
        Draining = 1, ///< stopped, the tail still plays until one second of silence
        Playing = 2   ///< playback runs
    };

    /** Render-duration statistics for the DEBUG_ADVANCE_DURATION log line. Worker only. */
    struct RenderDurationDebugAccumulator
    {
        int count = 0;
        double totalMs = 0.0;
        double maxMs = 0.0;

        /** Adds one render duration in milliseconds. */
        void addMeasurement (double durationMs) noexcept;
        /** totalMs / count, or 0 without measurements. */
        double getAverageMilliseconds() const noexcept;
        /** True once 100 measurements have been added. */
        bool shouldFlush() const noexcept;
        /** Back to no measurements. */
        void reset() noexcept;
    };

    /** Renders numSamples samples at startSample into the (cleared) destination. */
    using RenderFunction =
        std::function<void (juce::int64 startSample, int numSamples, juce::AudioBuffer<float>& destination)>;
    /** Milliseconds since playback started; used only in a diagnostic line. */
    using ElapsedFunction = std::function<double()>;

    //==============================================================================
    /** Stores both functions (either may be empty), reads the DEBUG_ADVANCE_DURATION
        switch and starts the worker, which waits for requests. Nothing renders before
        configure has given the buffers at least one channel. */
    AudioOutputBufferController (RenderFunction renderFunction, ElapsedFunction elapsedFunction);

    /** Stops the worker and joins it; a render in progress finishes first, a pending
        request is not rendered. */
    ~AudioOutputBufferController();

    //==============================================================================
    /** Gives all four buffers numChannels channels of blockSize samples, clears them,
        forgets every stored block and the silence count. Keeps the request slot, the
        generation and the state. Waits for a render in progress to finish, and keeps the
        worker from starting one until the buffers are reshaped. Device set-up only
        (allocates, may block). */
    void configure (int numChannels, int blockSize, double sampleRate);

    /** Drops the pending request, bumps the generation (so a render in progress is
        dropped) and forgets every stored block and the silence count. Keeps the state. */
    void invalidate();

    /** State Playing: drops the pending request, bumps the generation, forgets the drain
        block and the silence count. The prepared and last played blocks stay, so a block
        prepared while stopped plays at once. */
    void enterPlaying();

    /** State Draining from startSample, where every drain block will be rendered: drops
        the pending request, bumps the generation, forgets the prepared, last played and
        drain blocks and the silence count. */
    void enterDraining (juce::int64 startSample);

    /** State Stopped: drops the pending request, bumps the generation, forgets the drain
        block and the silence count. */
    void enterStopped();

    /** True while the state is Draining. Lock-free. */
    bool isDraining() const noexcept;

    //==============================================================================
    /** Asks for the playback block at startSample, unless it is already prepared or
        already pending. Ignored while draining. */
    void requestPlaybackBlock (juce::int64 startSample, int numSamples);

    /** Asks the worker for a block. Ignored when numSamples is below 1, for Drain unless
        draining, for Playback while draining, and for a Playback block that is already
        prepared or is the identical pending request. Otherwise the request replaces any
        pending one and takes a new generation. */
    void requestPrepare (juce::int64 startSample, int numSamples, RenderKind kind);

    /** While playing, asks the worker for the block after the one the device plays next, to
        be rendered when no other request waits: the device then finds a block ready even
        when two of its periods come back to back (a period that came late, and the one that
        catches up with it), which one block ahead cannot absorb. Ignored unless playing,
        when numSamples is below 1 or above the configured block, when the block is prepared,
        asked for or being rendered already, and while an earlier block is still waiting to
        be rendered ahead (it is the nearer one). Never replaces the pending request and
        never drops a render: it takes the current generation and is dropped by whatever
        drops the others. */
    void requestAheadBlock (juce::int64 startSample, int numSamples);

    /** Asks for the next drain block (rendered at the stop position) while draining;
        ignored otherwise or when numSamples is below 1. Never coalesced. */
    void requestDrainBlock (int numSamples);

    //==============================================================================
    /** Copies the prepared block into destination when it is the block at startSample of
        numSamples samples; returns whether it did. Fails, copying nothing, when the
        destination has fewer channels or samples than the block. */
    bool copyPreparedBlockTo (juce::int64 startSample, int numSamples, juce::AudioBuffer<float>& destination);

    /** Copies the latest drain block when it has numSamples samples, whatever the position;
        returns whether it did. Fails, copying nothing, when the destination is too small. */
    bool copyLatestDrainBlockTo (int numSamples, juce::AudioBuffer<float>& destination);

    /** Copies the last block the device played from the prepared block; returns whether
        one exists and was copied. Fails, copying nothing, when the destination is too small. */
    bool copyLastCommittedPlaybackBlockTo (juce::AudioBuffer<float>& destination);

    /** Records the prepared block as the last one played, when it is the block at
        startSample of numSamples samples; otherwise does nothing. */
    void commitPreparedBlockAsLastPlayback (juce::int64 startSample, int numSamples);

    /** True when the prepared block is the block at startSample of numSamples samples. */
    bool hasPreparedBlockFor (juce::int64 startSample, int numSamples) const;

    /** How many times an operation of the device callback found one of the controller's
        mutexes held by the worker and fell back (no copy: the last block or silence; no
        request: the next callback asks again) instead of waiting. Any thread, lock-free. */
    juce::int64 getBusyFallbackCount() const noexcept;

    /** What the graph would render changed (a model edit, a rebuild, a parameter change):
        the block prepared so far is no longer played, and a render in progress is dropped.
        Any thread, lock-free, no allocation. */
    void noteContentChanged() noexcept;

    /** Keeps the worker's scheduling below the device thread's real-time priority (-1: the
        device thread is not real-time; the worker then stays at its interactive priority).
        A worker above the device thread would take its core for a whole render each time
        the callback wakes it, and delay the device's next periods. The worker applies it
        before its next job. Device callback: lock-free, no allocation. */
    void keepWorkerBelowDeviceThread (int deviceThreadPriority) noexcept;

    /** The worker thread's id, for diagnostics that watch what the worker does. Any thread. */
    std::thread::id getWorkerThreadId() const noexcept { return worker.get_id(); }

    /** True when a last played block is stored. */
    bool hasLastCommittedPlaybackBlock() const;

    /** The start sample of the prepared block, or nothing when no block is prepared. */
    std::optional<juce::int64> getPreparedSample() const;

    /** True from a request until the worker has finished with it (rendered and kept or
        dropped), or until a state change or invalidate drops it before the worker took it.
        Lock-free. */
    bool isRenderJobPending() const noexcept;

    //==============================================================================
    /** blockSize / sampleRate × 1000, or 0 when either is not positive. Any thread. */
    static double getMaxAcceptableCallbackDurationMilliseconds (double sampleRate, int blockSize) noexcept;

    /** The DEBUG_ADVANCE_DURATION switch, read once per process. Any thread. */
    static bool isAdvanceDurationDebugEnabled();

private:
    //==============================================================================
    struct RenderJob
    {
        juce::int64 startSample = 0;
        int numSamples = 0;
        RenderKind kind = RenderKind::Playback;
        juce::int64 generation = 0;
        juce::int64 stateChanges = 0;
        juce::uint64 contentRevision = 0;
        bool ahead = false; ///< asked for with requestAheadBlock
    };

    /** One kept playback block. Guarded by bufferMutex. */
    struct PreparedBlock
    {
        juce::AudioBuffer<float> buffer;
        juce::int64 startSample = 0;
        int numSamples = 0;
        bool held = false;
        juce::int64 generation = 0;
        juce::uint64 contentRevision = 0;
        juce::uint64 storedAt = 0; ///< order of storing, for replacing the oldest
    };

    /** The block the device plays next and the one rendered ahead of it. */
    static constexpr size_t preparedBlockCount = 2;

    void workerLoop();
    /** Wakes the worker to look at the request slot. Any thread, lock-free, no allocation. */
    void wakeWorker() noexcept;
    /** Switches the state, drops a pending request and the drain, keeps the playback blocks. */
    void enterStateKeepingPlaybackBlocks (OutputState newState);
    /** Renders one job and stores it when it is still wanted. When a kept drain block
        brings the silence count to one second, returns that count. Worker only. */
    std::optional<juce::int64> renderAndStore (const RenderJob& job);
    bool isStillWanted (const RenderJob& job) const noexcept;
    void writeRenderDurationLine (int numSamples);
    /** Stores the state and counts the change. Lock-free. */
    void changeState (OutputState newState) noexcept;
    OutputState currentState() const noexcept;

    /** Drops the pending requests and bumps the generation. Lock-free. */
    void dropPendingRequest() noexcept;

    /** Caller holds requestMutex: the block is asked for ahead, or rendered ahead now, for
        the current generation. */
    bool isComingAheadLocked (juce::int64 startSample, int numSamples) const noexcept;

    /** Flags of the stored blocks a state change forgets. */
    static constexpr unsigned int resetPrepared = 1, resetLastCommitted = 2, resetDrain = 4;

    /** Schedules forgetting stored blocks: applied at once when bufferMutex is free, else by
        the next holder. Never waits. */
    void scheduleReset (unsigned int what) noexcept;
    /** Caller holds bufferMutex. */
    void applyPendingResetsLocked() noexcept;
    /** True when the callback's try-lock succeeded (resets applied); counts a fallback
        otherwise. */
    bool lockedForCallback (std::unique_lock<std::mutex>& lock) const noexcept;
    /** Caller holds bufferMutex: the prepared block that is this block, of the current
        content, or null. */
    const PreparedBlock* findPreparedLocked (juce::int64 startSample, int numSamples) const noexcept;
    /** Caller holds bufferMutex: the block stored last, or null. */
    const PreparedBlock* newestPreparedLocked() const noexcept;
    void clearPreparedLocked() noexcept;
    void clearLastCommittedLocked() noexcept;
    void clearDrainLocked() noexcept;

    static bool kindAllowedInState (RenderKind kind, OutputState currentState) noexcept;
    /** Copies numSamples of every channel of source, keeping the clear-marking rules:
        a clear source clears the destination range only when the destination is not
        marked clear; a copy never marks the destination clear. */
    static bool copyStoredBlock (const juce::AudioBuffer<float>& source, int numSamples,
                                 juce::AudioBuffer<float>& destination) noexcept;

    //==============================================================================
    RenderFunction renderBlock;
    ElapsedFunction getPlayRunElapsedMs;

    mutable std::mutex bufferMutex;
    mutable std::mutex requestMutex;
    std::thread worker;

    // Set once by the destructor; the worker stops at its next look.
    std::atomic<bool> stopRequested {false};
    // The device thread's real-time priority the worker keeps below (-1: not real-time),
    // noPriorityGiven until the device tells it.
    static constexpr int noPriorityGiven = -2;
    std::atomic<int> deviceThreadPriority {noPriorityGiven};
    // Bumped (and waited on) to wake the worker, which sleeps holding no lock.
    std::atomic<juce::uint32> workerWakeups {0};

    // Guarded by requestMutex (requestPending is read lock-free by the worker and cleared
    // lock-free by state changes).
    std::atomic<bool> requestPending {false};
    juce::int64 requestStartSample = 0;
    int requestNumSamples = 0;
    RenderKind requestKind = RenderKind::Playback;
    juce::int64 requestGeneration = 0;

    // The block asked to be rendered ahead, and the one the worker renders ahead now
    // (aheadRenderingNumSamples 0: none), guarded by requestMutex like the request slot.
    std::atomic<bool> aheadPending {false};
    juce::int64 aheadStartSample = 0;
    int aheadNumSamples = 0;
    juce::int64 aheadGeneration = 0;
    juce::int64 aheadRenderingStartSample = 0;
    int aheadRenderingNumSamples = 0;
    juce::int64 aheadRenderingGeneration = 0;

    // Guarded by bufferMutex (renderBuffer: the worker's while it renders).
    std::array<PreparedBlock, preparedBlockCount> preparedBlocks;
    juce::uint64 preparedStoreCount = 0;
    juce::AudioBuffer<float> drainBuffer;
    juce::AudioBuffer<float> renderBuffer;
    juce::AudioBuffer<float> lastCommittedBuffer;
    int drainNumSamples = 0;
    bool hasDrainBlock = false;
    juce::int64 drainGeneration = 0;
    bool hasLastCommittedBlock = false;
    juce::int64 lastCommittedStartSample = 0;
    int lastCommittedNumSamples = 0;

    std::atomic<juce::int64> generation {0};
    // The state in the low two bits, above them a count of state changes (invalidate counts
    // as one), so that the worker's silence stop can never override a change made since it
    // took its job: it swaps Draining for Stopped only if the count is still the job's.
    std::atomic<juce::int64> stateWord {(juce::int64) OutputState::Stopped};
    std::atomic<juce::int64> drainStartSample {0};
    std::atomic<unsigned int> pendingResets {0};
    std::atomic<juce::uint64> contentRevision {0};
    mutable std::atomic<juce::int64> busyFallbackCount {0};
    juce::int64 silentSamples = 0;    // bufferMutex

    // Written by configure while the worker is held idle; read by the worker.
    int numChannels = 0;
    int blockSize = 0;
    double sampleRate = 0.0;

    const bool debugEnabled;
    RenderDurationDebugAccumulator renderDurationAccumulator; // worker only

    // Keep configure and the worker apart, so that the buffers are never reshaped under a
    // render. reshaping is set under requestMutex; workerBusy is the worker's alone, true
    // from before it takes a request until it has released every lock after the job.
    std::condition_variable workerIdleCondition;
    std::atomic<bool> workerBusy {false};
    std::atomic<bool> reshaping {false};
    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (AudioOutputBufferController)
};
