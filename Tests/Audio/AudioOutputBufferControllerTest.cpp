/*
 * Exercises AudioOutputBufferController through its public calls: requests go in, a worker thread
 * calls the render function, and the stored blocks are copied back out and compared. A Harness
 * joins the controller to a RecordingRenderer, which logs each call, fills a known sample pattern
 * and can park the worker inside a render. Most tests configure first, put the controller into the
 * playing, draining or stopped state, request blocks, wait until no job is pending and only then
 * look at the results. Where the timing matters, a test holds the renderer, waits until the worker
 * has entered it, acts, and then releases it. The drain tests also read the log through a
 * CapturingLogger, and the last test builds its own controller to look at the worker's
 * floating-point mode.
 */
#include "Audio/AudioOutputBufferController.h"

#include "Debug/DebugSwitches.h"
#include "Platform/ThreadPriority.h"

#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <condition_variable>
#include <functional>
#include <future>
#include <mutex>
#include <sched.h>
#include <thread>
#include <vector>

using namespace std::chrono_literals;

namespace
{
using Kind = AudioOutputBufferController::RenderKind;

/** The value the default render fills in: distinct per channel and position, never 0. */
float patternValue (int channel, juce::int64 sample)
{
    // The fraction runs from 1/1024 to 1000/1024, so it stays below 1 and channels cannot share a
    // value. Sample 1000 on channel 1 gives 1/1024 + 1. Positions 1000 apart repeat, but
    // neighbouring 512-sample blocks differ at every index. The position must not be negative,
    // because sample -1 would give 0 on channel 0.
    return (float) ((sample % 1000) + 1) / 1024.0f + (float) channel;
}

// The defaulted comparison lets a test compare a whole vector of calls at once, so number, order,
// position and length of the renders are checked together.
struct RenderCall
{
    juce::int64 startSample = 0;
    int numSamples = 0;
    bool operator== (const RenderCall&) const = default;
};

/** Records every render and fills the block; can hold renders until released, so that a
    test can act while the worker is inside the render function. */
class RecordingRenderer
{
public:
    using Fill = std::function<void (juce::int64, int, juce::AudioBuffer<float>&)>;

    // Called on the controller's worker thread. A call is logged on entry, may then wait while the
    // renderer is held, fills the block, and is counted as finished at the end.
    void render (juce::int64 startSample, int numSamples, juce::AudioBuffer<float>& buffer)
    {
        Fill fillNow;
        {
            std::unique_lock<std::mutex> lock (mutex);
            // Logged before the wait, so a held render already shows in getCalls and in
            // waitUntilEntered.
            calls.push_back ({startSample, numSamples});
            ++entered;
            condition.notify_all();
            // Waiting gives the mutex up, so the test can still call release, setFill and the
            // getters while the worker is parked here.
            condition.wait (lock, [this] { return ! holding; });
            // Picked up after the wait, so a fill set during a hold also applies to the render
            // being held.
            fillNow = fill;
        }

        // The fill runs on a copy and without the lock, so a slow fill does not block the test's
        // calls to the getters.
        if (fillNow)
            fillNow (startSample, numSamples, buffer);
        else
            for (int channel = 0; channel < buffer.getNumChannels(); ++channel)
                for (int i = 0; i < numSamples; ++i)
                    buffer.setSample (channel, i, patternValue (channel, startSample + i));

        // Counted only after the block is filled, so entered is ahead of finished while a render
        // is running.
        const std::lock_guard<std::mutex> lock (mutex);
        ++finished;
        condition.notify_all();
    }

    /** Renders from now on wait in the render function until release. */
    void hold()
    {
        // A render that has already passed the wait is not stopped; only those that reach it later
        // are.
        const std::lock_guard<std::mutex> lock (mutex);
        holding = true;
    }

    void release()
    {
        {
            // The flag changes under the mutex so that a render cannot check it, miss the change
            // and then sleep through the notification.
            const std::lock_guard<std::mutex> lock (mutex);
            holding = false;
        }
        condition.notify_all();
    }

    /** Waits until the given number of renders have entered the render function. */
    bool waitUntilEntered (int count)
    {
        // The count covers all renders since construction, not since the last hold: after one
        // finished render a test must wait for 2 to catch the next. Returns false after five
        // seconds, so a render that never comes fails the test instead of hanging it.
        std::unique_lock<std::mutex> lock (mutex);
        return condition.wait_for (lock, 5s, [&] { return entered >= count; });
    }

    void setFill (Fill newFill)
    {
        // An empty function brings the default pattern back.
        const std::lock_guard<std::mutex> lock (mutex);
        fill = std::move (newFill);
    }

    std::vector<RenderCall> getCalls()
    {
        // Returns a copy, which stays unchanged while the worker goes on adding calls.
        const std::lock_guard<std::mutex> lock (mutex);
        return calls;
    }

    int getFinished()
    {
        // Tells that a render ran to its end, not that the controller kept its block. The tests
        // for dropped renders need this difference.
        const std::lock_guard<std::mutex> lock (mutex);
        return finished;
    }

private:
    // Guards all the fields below, which the worker and the test threads share.
    std::mutex mutex;
    std::condition_variable condition;
    std::vector<RenderCall> calls;
    Fill fill;
    bool holding = false;
    int entered = 0;
    int finished = 0;
};

/** A controller whose render function is a RecordingRenderer. */
struct Harness
{
    // The render function captures this Harness by address, so the Harness must stay where it was
    // built for as long as its controller lives.
    explicit Harness (AudioOutputBufferController::ElapsedFunction elapsed = {})
        : controller (std::make_unique<AudioOutputBufferController> (
              [this] (juce::int64 start, int n, juce::AudioBuffer<float>& buffer)
              { renderer.render (start, n, buffer); },
              std::move (elapsed)))
    {
    }

    ~Harness()
    {
        // A failed test must not leave the worker held while the controller joins it.
        renderer.release();
    }

    /** Bounded poll until the worker has nothing left to do. */
    bool waitForWorker()
    {
        // The limit turns a stuck worker into a failed assertion. Don't call this while the
        // renderer is held: the job stays pending and the wait runs out.
        const auto deadline = std::chrono::steady_clock::now() + 5s;
        while (controller->isRenderJobPending())
        {
            if (std::chrono::steady_clock::now() > deadline)
                return false;
            // Sleeping leaves the processor to the worker between two looks.
            std::this_thread::sleep_for (100us);
        }
        return true;
    }

    /** Renders and keeps the playback block at startSample. */
    void prepare (juce::int64 startSample, int numSamples = 512)
    {
        // Needs a configured controller in a state that takes playback requests, so not while
        // draining. A position that is already prepared is not rendered again, which is why tests
        // that count renders use new positions.
        controller->requestPlaybackBlock (startSample, numSamples);
        // A failed ASSERT leaves only this helper: the failure is recorded, but the calling test
        // runs on.
        ASSERT_TRUE (waitForWorker());
        ASSERT_TRUE (controller->hasPreparedBlockFor (startSample, numSamples));
    }

    /** Asks for one drain block and waits until the worker is done with it. */
    void drainOneBlock (int numSamples)
    {
        // Needs the draining state. Otherwise the request is ignored and the wait returns at once
        // with nothing rendered.
        controller->requestDrainBlock (numSamples);
        ASSERT_TRUE (waitForWorker());
    }

    // Members are destroyed in reverse order, so the controller, whose worker calls into the
    // renderer, goes first. Swapping these two lines would let a running render use a destroyed
    // object.
    RecordingRenderer renderer;
    std::unique_ptr<AudioOutputBufferController> controller;
};

// Becomes the process-wide JUCE logger for its lifetime. Tests declare it before the Harness, so
// the controller and its worker are gone before the logger is removed.
class CapturingLogger final : public juce::Logger
{
public:
    CapturingLogger() { juce::Logger::setCurrentLogger (this); }
    ~CapturingLogger() override { juce::Logger::setCurrentLogger (nullptr); }

    void logMessage (const juce::String& message) override
    {
        // Messages can arrive from the worker while the test thread reads the lines.
        const std::lock_guard<std::mutex> lock (mutex);
        lines.add (message);
    }

    juce::StringArray linesStartingWith (const juce::String& prefix)
    {
        const std::lock_guard<std::mutex> lock (mutex);
        juce::StringArray result;
        for (const auto& line : lines)
            if (line.startsWith (prefix))
                result.add (line);
        return result;
    }

private:
    std::mutex mutex;
    juce::StringArray lines;
};

juce::AudioBuffer<float> filledBuffer (int channels, int samples, float value)
{
    // JUCE leaves the samples of a new buffer uninitialised, so each channel is filled below.
    juce::AudioBuffer<float> buffer (channels, samples);
    for (int channel = 0; channel < channels; ++channel)
        juce::FloatVectorOperations::fill (buffer.getWritePointer (channel), value, samples);
    return buffer;
}

/** True when the first numSamples samples of the buffer's first channels hold the pattern at start. */
bool holdsPattern (const juce::AudioBuffer<float>& buffer, int channels, juce::int64 start, int numSamples)
{
    // Exact comparison works here because the pattern is built from multiples of 1/1024, which a
    // float holds without rounding for these few channels. The buffer must have at least the given
    // channels and samples.
    for (int channel = 0; channel < channels; ++channel)
        for (int i = 0; i < numSamples; ++i)
            if (buffer.getSample (channel, i) != patternValue (channel, start + i))
                return false;
    return true;
}

/** Every drain block peaks at exactly the given value (on channel 1, as a negative sample). */
RecordingRenderer::Fill peakFill (float peak)
{
    // All other samples lie at half the peak. A measurement that skipped the last channel or
    // ignored negative samples would read 0.000055 for a peak of 0.00011 and take the block for
    // silence.
    return [peak] (juce::int64, int numSamples, juce::AudioBuffer<float>& buffer)
    {
        for (int channel = 0; channel < buffer.getNumChannels(); ++channel)
            juce::FloatVectorOperations::fill (buffer.getWritePointer (channel), peak / 2.0f, numSamples);
        buffer.setSample (buffer.getNumChannels() - 1, numSamples / 2, -peak);
    };
}

/** A render that writes nothing, so the block stays marked clear. */
RecordingRenderer::Fill untouchedFill()
{
    // JUCE drops the clear mark as soon as a write pointer is taken or a sample is set, so this
    // function must not touch the buffer at all.
    return [] (juce::int64, int, juce::AudioBuffer<float>&) {};
}

juce::String valueBetween (const juce::String& line, const juce::String& opening, const juce::String& closing)
{
    // With "avgMs={" and "}" the text "avgMs={0.1234} / {10.6667}" gives "0.1234", because the cut
    // ends at the first closing mark. A missing opening gives an empty string, which
    // hasFourDecimals then rejects.
    return line.fromFirstOccurrenceOf (opening, false, false).upToFirstOccurrenceOf (closing, false, false);
}

bool hasFourDecimals (const juce::String& number)
{
    // "12.5000" passes; "1.5", ".5000" and "-1.0000" do not. Without a point the decimals are
    // empty and the length check fails.
    const auto whole = number.upToFirstOccurrenceOf (".", false, false);
    const auto decimals = number.fromFirstOccurrenceOf (".", false, false);
    return whole.isNotEmpty() && whole.containsOnly ("0123456789") && decimals.length() == 4 &&
           decimals.containsOnly ("0123456789");
}

// Used both to find the lines and to build the expected text, so the two cannot drift apart.
const juce::String stopDrainingPrefix = "[AudioOutputBufferController] stopDraining";

//==============================================================================
TEST (AudioOutputBufferControllerStatistics, RenderDurationAccumulatorAveragesAndFlushesAtOneHundred)
{
    AudioOutputBufferController::RenderDurationDebugAccumulator accumulator;
    // With no measurements the average is 0 rather than the result of dividing by zero.
    EXPECT_EQ (accumulator.getAverageMilliseconds(), 0.0);

    // The largest value is in the middle, so a maximum that merely kept the first or the last
    // value would fail. The sum is 2 + 5 + 1 = 8.
    accumulator.addMeasurement (2.0);
    accumulator.addMeasurement (5.0);
    accumulator.addMeasurement (1.0);
    EXPECT_EQ (accumulator.count, 3);
    EXPECT_EQ (accumulator.totalMs, 8.0);
    EXPECT_EQ (accumulator.maxMs, 5.0);
    EXPECT_DOUBLE_EQ (accumulator.getAverageMilliseconds(), 8.0 / 3.0);

    // Three measurements exist already, and i from 3 to 98 adds 96 more. That makes 99, one short
    // of the flush.
    for (int i = 3; i < 99; ++i)
        accumulator.addMeasurement (0.5);
    EXPECT_FALSE (accumulator.shouldFlush());
    accumulator.addMeasurement (0.5);
    EXPECT_TRUE (accumulator.shouldFlush());

    accumulator.reset();
    EXPECT_EQ (accumulator.count, 0);
    EXPECT_EQ (accumulator.totalMs, 0.0);
    EXPECT_EQ (accumulator.maxMs, 0.0);
}

TEST (AudioOutputBufferControllerStatistics, MaxAcceptableCallbackDurationIsOneBlockOrZero)
{
    struct Case
    {
        double rate;
        int size;
        double expected;
    };
    // 512 samples at 48000 Hz last 512 / 48 = 10.67 ms, and 441 at 44100 Hz last 10 ms. A rate or
    // size of zero or less gives 0 instead of a division by zero or a negative limit.
    for (const auto& c : {Case {48000.0, 512, 512.0 / 48.0}, Case {44100.0, 441, 10.0}, Case {0.0, 512, 0.0},
                          Case {-48000.0, 512, 0.0}, Case {48000.0, 0, 0.0}, Case {48000.0, -1, 0.0}})
        EXPECT_DOUBLE_EQ (AudioOutputBufferController::getMaxAcceptableCallbackDurationMilliseconds (c.rate, c.size),
                          c.expected)
            << c.rate << " Hz, " << c.size << " samples";
}

//==============================================================================
class AudioOutputBufferControllerTest : public ::testing::Test
{
protected:
    // Must stay first, since the two references below are bound to its parts. GoogleTest builds a
    // new fixture for each test, so each starts with an unconfigured controller and an empty call
    // log.
    Harness harness;
    RecordingRenderer& renderer = harness.renderer;
    AudioOutputBufferController& controller = *harness.controller;
};

TEST_F (AudioOutputBufferControllerTest, NothingRendersWithoutChannels)
{
    // Two ways to have no channels are covered: this request comes before any configure, the next
    // one after a configure with zero channels.
    controller.requestPlaybackBlock (0, 512);
    ASSERT_TRUE (harness.waitForWorker());

    controller.configure (0, 512, 48000.0);
    controller.requestPlaybackBlock (512, 512);
    ASSERT_TRUE (harness.waitForWorker());

    EXPECT_TRUE (renderer.getCalls().empty());
    EXPECT_FALSE (controller.getPreparedSample().has_value());
}

TEST_F (AudioOutputBufferControllerTest, RequestedPlaybackBlockIsRenderedOnceAndCopiedOnlyForItsPositionAndLength)
{
    controller.configure (2, 512, 48000.0);
    harness.prepare (1000);
    EXPECT_EQ (controller.getPreparedSample(), std::optional<juce::int64> (1000));

    juce::AudioBuffer<float> destination (2, 512);
    ASSERT_TRUE (controller.copyPreparedBlockTo (1000, 512, destination));
    EXPECT_TRUE (holdsPattern (destination, 2, 1000, 512));
    // 1512 is where the next block would start. The two calls after it have the right position but
    // the wrong length, so both parts of the key are checked.
    EXPECT_FALSE (controller.copyPreparedBlockTo (1512, 512, destination));
    EXPECT_FALSE (controller.copyPreparedBlockTo (1000, 256, destination));
    EXPECT_FALSE (controller.hasPreparedBlockFor (1000, 256));

    // The block is ready: asking again sends nothing to the worker.
    controller.requestPlaybackBlock (1000, 512);
    EXPECT_FALSE (controller.isRenderJobPending());
    ASSERT_TRUE (harness.waitForWorker());
    EXPECT_EQ (renderer.getCalls(), (std::vector<RenderCall> {{1000, 512}}));
}

TEST_F (AudioOutputBufferControllerTest, IdenticalRequestsBeforeTheWorkerWakesRenderOnce)
{
    controller.configure (2, 512, 48000.0);
    // Parks the worker inside the render of block 0, so the requests that follow are sure to find
    // it busy and stay unstarted.
    renderer.hold();
    controller.requestPlaybackBlock (0, 512);
    ASSERT_TRUE (renderer.waitUntilEntered (1));

    controller.requestPlaybackBlock (512, 512);
    controller.requestPlaybackBlock (512, 512);
    // The general call with the playback kind counts as the same request as the two before it, so
    // the three together cause one render.
    controller.requestPrepare (512, 512, Kind::Playback);
    renderer.release();
    ASSERT_TRUE (harness.waitForWorker());

    EXPECT_EQ (renderer.getCalls(), (std::vector<RenderCall> {{0, 512}, {512, 512}}));
    // The first render finished after a newer request and was dropped.
    EXPECT_FALSE (controller.hasPreparedBlockFor (0, 512));
    EXPECT_TRUE (controller.hasPreparedBlockFor (512, 512));
}

TEST_F (AudioOutputBufferControllerTest, NewerRequestReplacesAnUnstartedOne)
{
    controller.configure (2, 512, 48000.0);
    renderer.hold();
    controller.requestPlaybackBlock (0, 512);
    ASSERT_TRUE (renderer.waitUntilEntered (1));

    // This request is overwritten by the next before the worker can take it, so 512 never appears
    // in the call log.
    controller.requestPlaybackBlock (512, 512);
    controller.requestPlaybackBlock (1024, 512);
    renderer.release();
    ASSERT_TRUE (harness.waitForWorker());

    EXPECT_EQ (renderer.getCalls(), (std::vector<RenderCall> {{0, 512}, {1024, 512}}));
    EXPECT_EQ (controller.getPreparedSample(), std::optional<juce::int64> (1024));
}

// Each case changes the state while the worker is inside a render. The render still runs to its
// end, but its block belongs to the old state and must not be offered to the callback afterwards.
TEST (AudioOutputBufferControllerStaleRenders, RenderRunningDuringAStateChangeIsDropped)
{
    struct Case
    {
        const char* name;
        Kind kind;
        std::function<void (AudioOutputBufferController&)> change;
    };
    const std::vector<Case> cases {
        {"playback, invalidate", Kind::Playback, [] (auto& c) { c.invalidate(); }},
        {"playback, enterPlaying", Kind::Playback, [] (auto& c) { c.enterPlaying(); }},
        {"playback, enterStopped", Kind::Playback, [] (auto& c) { c.enterStopped(); }},
        {"playback, enterDraining", Kind::Playback, [] (auto& c) { c.enterDraining (0); }},
        {"drain, invalidate", Kind::Drain, [] (auto& c) { c.invalidate(); }},
        {"drain, enterPlaying", Kind::Drain, [] (auto& c) { c.enterPlaying(); }},
        {"drain, enterStopped", Kind::Drain, [] (auto& c) { c.enterStopped(); }},
        {"drain, enterDraining", Kind::Drain, [] (auto& c) { c.enterDraining (0); }},
    };

    for (const auto& c : cases)
    {
        SCOPED_TRACE (c.name);
        // A new Harness per case keeps the entered and finished counts starting from zero.
        Harness harness;
        auto& controller = *harness.controller;
        controller.configure (2, 512, 48000.0);
        // Drain requests are taken only while draining, so the state has to be entered before the
        // request below.
        if (c.kind == Kind::Drain)
            controller.enterDraining (0);

        harness.renderer.hold();
        controller.requestPrepare (0, 512, c.kind);
        ASSERT_TRUE (harness.renderer.waitUntilEntered (1));
        c.change (controller);
        harness.renderer.release();
        ASSERT_TRUE (harness.waitForWorker());

        // Shows that the render did complete. Without this check the empty results below could
        // also mean that nothing was rendered.
        EXPECT_EQ (harness.renderer.getFinished(), 1);
        juce::AudioBuffer<float> destination (2, 512);
        // Both stores are checked in every case, so a stale block cannot slip into the one that
        // belongs to the other kind.
        EXPECT_FALSE (controller.getPreparedSample().has_value());
        EXPECT_FALSE (controller.copyLatestDrainBlockTo (512, destination));
    }
}

TEST_F (AudioOutputBufferControllerTest, DeviceOperationsNeverWaitForARender)
{
    controller.configure (2, 512, 48000.0);
    // Gives the copy calls below a real prepared and a real committed block to work on.
    harness.prepare (0);
    controller.commitPreparedBlockAsLastPlayback (0, 512);

    renderer.hold();
    controller.requestPlaybackBlock (512, 512);
    // The count is 2 because the prepare above was the first render.
    ASSERT_TRUE (renderer.waitUntilEntered (2));

    // Everything the device callback calls, while the worker sits in the render function.
    auto callbackWork = std::async (std::launch::async,
                                    [this]
                                    {
                                        // The results of these calls are ignored; the test asks
                                        // only whether all of them return while the render is
                                        // held.
                                        juce::AudioBuffer<float> destination (2, 512);
                                        controller.copyPreparedBlockTo (0, 512, destination);
                                        controller.commitPreparedBlockAsLastPlayback (0, 512);
                                        controller.copyLastCommittedPlaybackBlockTo (destination);
                                        controller.hasPreparedBlockFor (0, 512);
                                        controller.hasLastCommittedPlaybackBlock();
                                        controller.getPreparedSample();
                                        controller.requestPlaybackBlock (1024, 512);
                                        controller.enterPlaying();
                                        controller.enterDraining (0);
                                        controller.requestDrainBlock (512);
                                        controller.copyLatestDrainBlockTo (512, destination);
                                        controller.isDraining();
                                        controller.enterStopped();
                                        controller.invalidate();
                                    });
    // The outcome is taken before the release. The release must then come before the unbounded
    // wait, because a call that did block on the render would otherwise never return.
    const auto finishedInTime = callbackWork.wait_for (5s) == std::future_status::ready;
    renderer.release();
    callbackWork.wait();
    EXPECT_TRUE (finishedInTime) << "a device operation waited for the render in progress";
}

TEST_F (AudioOutputBufferControllerTest, TheCallbackFallsBackInsteadOfWaitingWhileTheWorkerStoresABlock)
{
    // Long blocks make the worker's store (a copy under the buffers' mutex) take a while;
    // the callback's operations meanwhile must give up at once, counted, never wait.
    constexpr int longBlock = 1 << 18;
    // Eight channels of 262144 floats are 8 MiB per block, which gives the probe below a real
    // chance to meet the copy.
    controller.configure (8, longBlock, 48000.0);
    harness.prepare (0, longBlock);
    controller.commitPreparedBlockAsLastPlayback (0, longBlock);

    std::atomic<bool> running {true};
    auto requests = std::async (std::launch::async,
                                [&]
                                {
                                    // Each request asks for a new position, so none can be
                                    // answered by a block that is already prepared and the worker
                                    // keeps getting work.
                                    for (juce::int64 start = longBlock; running.load(); start += longBlock)
                                    {
                                        controller.requestPlaybackBlock (start, longBlock);
                                        std::this_thread::yield();
                                    }
                                });

    const auto deadline = std::chrono::steady_clock::now() + 10s;
    bool sawFallback = false;
    while (! sawFallback && std::chrono::steady_clock::now() < deadline)
    {
        // The count is read on both sides of one short call, so a rise means that an operation
        // gave up in between.
        const auto before = controller.getBusyFallbackCount();
        controller.hasPreparedBlockFor (0, longBlock);
        sawFallback = controller.getBusyFallbackCount() > before;
    }
    // The requesting loop ends only through this flag, so it must be cleared before the wait, also
    // when the deadline passed without a fallback.
    running = false;
    requests.wait();
    EXPECT_TRUE (sawFallback) << "the probe never met the worker storing a block";
}

TEST_F (AudioOutputBufferControllerTest, AContentChangeMakesThePreparedBlockStale)
{
    controller.configure (2, 512, 48000.0);
    harness.prepare (0);
    ASSERT_TRUE (controller.hasPreparedBlockFor (0, 512));

    // Position and length still match after this call, so only the content change can explain the
    // two refusals below.
    controller.noteContentChanged();
    juce::AudioBuffer<float> destination (2, 512);
    EXPECT_FALSE (controller.hasPreparedBlockFor (0, 512));
    EXPECT_FALSE (controller.copyPreparedBlockTo (0, 512, destination));

    // Asked again, the same block is rendered again and then plays.
    harness.prepare (0);
    EXPECT_TRUE (controller.copyPreparedBlockTo (0, 512, destination));
    // Two equal entries show that the second request was not answered with the old block.
    EXPECT_EQ (renderer.getCalls(), (std::vector<RenderCall> {{0, 512}, {0, 512}}));
}

TEST_F (AudioOutputBufferControllerTest, ABlockAskedAheadIsRenderedAfterThePendingOneAndBothStayPrepared)
{
    controller.configure (2, 512, 48000.0);
    controller.requestAheadBlock (512, 512); // not playing: ignored
    ASSERT_TRUE (harness.waitForWorker());
    EXPECT_TRUE (renderer.getCalls().empty());

    controller.enterPlaying();
    renderer.hold();
    controller.requestPlaybackBlock (0, 512);
    ASSERT_TRUE (renderer.waitUntilEntered (1));
    // State at this point: 0 is inside the render function, 512 waits as the pending request, and
    // 1024 is then queued behind it as the ahead block.
    controller.requestPlaybackBlock (512, 512);
    controller.requestAheadBlock (1024, 512);
    controller.requestAheadBlock (1536, 512); // an earlier block still waits: ignored
    renderer.release();
    ASSERT_TRUE (harness.waitForWorker());

    // The running render was dropped by the newer request; the ahead block waited for it.
    EXPECT_EQ (renderer.getCalls(), (std::vector<RenderCall> {{0, 512}, {512, 512}, {1024, 512}}));
    juce::AudioBuffer<float> destination (2, 512);
    // Two playback blocks are kept side by side, so the later one does not overwrite the one that
    // is due first.
    for (const juce::int64 start : {512, 1024})
    {
        ASSERT_TRUE (controller.copyPreparedBlockTo (start, 512, destination)) << start;
        EXPECT_TRUE (holdsPattern (destination, 2, start, 512)) << start;
    }
    // With two blocks stored, the reported position is that of the one prepared last.
    EXPECT_EQ (controller.getPreparedSample(), std::optional<juce::int64> (1024));

    // A third block replaces the oldest one.
    controller.requestAheadBlock (1536, 512);
    ASSERT_TRUE (harness.waitForWorker());
    // Before the request the store held 512 and 1024. Block 1536 takes the place of 512, and 1024
    // stays.
    EXPECT_FALSE (controller.hasPreparedBlockFor (512, 512));
    EXPECT_TRUE (controller.hasPreparedBlockFor (1024, 512));
    EXPECT_TRUE (controller.hasPreparedBlockFor (1536, 512));
}

TEST_F (AudioOutputBufferControllerTest, ABlockComingAheadIsNotRenderedAgainAndANewerRequestOrAStopDropsIt)
{
    controller.configure (2, 512, 48000.0);
    controller.enterPlaying();

    // Asked for while it is rendered ahead: rendered once.
    renderer.hold();
    controller.requestAheadBlock (0, 512);
    ASSERT_TRUE (renderer.waitUntilEntered (1));
    // The running render already produces this block, so the request neither marks it stale nor
    // queues a second render. The repeated ahead request adds nothing either.
    controller.requestPlaybackBlock (0, 512);
    controller.requestAheadBlock (0, 512);
    renderer.release();
    ASSERT_TRUE (harness.waitForWorker());
    EXPECT_EQ (renderer.getCalls(), (std::vector<RenderCall> {{0, 512}}));
    EXPECT_TRUE (controller.hasPreparedBlockFor (0, 512));

    // A request for another block (a seek) makes a waiting ahead block stale...
    renderer.hold();
    controller.requestPlaybackBlock (512, 512);
    ASSERT_TRUE (renderer.waitUntilEntered (2));
    controller.requestAheadBlock (1024, 512);
    // The new position makes two blocks obsolete at once: 1024, which is still waiting, and 512,
    // which is being rendered. The checks at the end of the test cover both.
    controller.requestPlaybackBlock (4096, 512);
    renderer.release();
    ASSERT_TRUE (harness.waitForWorker());
    EXPECT_TRUE (controller.hasPreparedBlockFor (4096, 512));

    // ... and so does a stop.
    renderer.hold();
    controller.requestPlaybackBlock (8192, 512);
    // Renders so far are 0, 512 and 4096, so 8192 is the fourth. Block 1024 was dropped before it
    // started and does not count.
    ASSERT_TRUE (renderer.waitUntilEntered (4));
    controller.requestAheadBlock (8704, 512);
    controller.enterStopped();
    renderer.release();
    ASSERT_TRUE (harness.waitForWorker());

    // Neither 1024 nor 8704 appears, as both were dropped while waiting. 512 and 8192 were
    // rendered, but their blocks were not kept.
    EXPECT_EQ (renderer.getCalls(), (std::vector<RenderCall> {{0, 512}, {512, 512}, {4096, 512}, {8192, 512}}));
    EXPECT_FALSE (controller.hasPreparedBlockFor (512, 512));
    EXPECT_FALSE (controller.hasPreparedBlockFor (8192, 512));
}

TEST_F (AudioOutputBufferControllerTest, TheWorkerRendersBelowTheDeviceThreadItIsToldOf)
{
    // Where the system grants real-time scheduling the worker starts at its interactive
    // priority; a device thread below it pulls it down one step under the device.
    std::atomic<int> renderPriority {-2};
    renderer.setFill ([&] (juce::int64, int, juce::AudioBuffer<float>&)
                      { renderPriority = platform::getCurrentThreadRealtimePriority(); });
    // The priority is read inside the render function, so each check needs a render that really
    // runs. This is why the three prepares use three different positions.
    controller.configure (2, 512, 48000.0);
    harness.prepare (0);
    const auto initial = renderPriority.load();
    if (initial < 0)
        GTEST_SKIP() << "no real-time scheduling here: the worker runs as an ordinary thread";

    // Taken relative to the system's minimum, which leaves room for the worker one step below.
    // Where the minimum is 1, the device gets 6 and the worker must run at 5.
    const auto device = sched_get_priority_min (SCHED_FIFO) + 5;
    // The device has to lie below the worker's first priority, or the call would have no reason to
    // move the worker and the check would show nothing.
    ASSERT_LT (device, initial);
    controller.keepWorkerBelowDeviceThread (device);
    harness.prepare (512);
    EXPECT_EQ (renderPriority.load(), device - 1);

    // A device thread that is not real-time gives the interactive priority back.
    controller.keepWorkerBelowDeviceThread (-1);
    harness.prepare (1024);
    EXPECT_EQ (renderPriority.load(), initial);
}

TEST_F (AudioOutputBufferControllerTest, TheWorkerNeverHoldsTheRequestSlotWhileItHasNothingToDo)
{
    // A callback asks for a block right after the device was set up, or right after the
    // worker finished the previous block. A worker that still held the request slot then
    // (waking to look, or going back to sleep) would lose the request: a repeated block while
    // playing. The pauses after configure vary, so that the request meets the worker at every
    // point of its wake-up.
    constexpr int rounds = 1000;
    // Spins instead of sleeping, because a sleep can last far longer than the few microseconds
    // asked for and would blur the chosen moments.
    const auto spinFor = [] (std::chrono::microseconds pause)
    {
        const auto until = std::chrono::steady_clock::now() + pause;
        while (std::chrono::steady_clock::now() < until)
        {
        }
    };
    // No pause: the next request follows the instant the worker reports it is done.
    const auto spinUntilDone = [this]
    {
        // Unlike waitForWorker this does not sleep between looks, so the next request lands as
        // close as possible to the moment the worker reports it is done.
        const auto deadline = std::chrono::steady_clock::now() + 5s;
        while (controller.isRenderJobPending())
            if (std::chrono::steady_clock::now() > deadline)
                return false;
        return true;
    };

    for (int round = 0; round < rounds; ++round)
    {
        // Configuring again forgets the stored blocks, so positions 0 and 512 are rendered anew in
        // each round.
        controller.configure (2, 512, 48000.0);
        // The pause runs from 0 to 99 microseconds, and 1000 rounds use each length ten times.
        spinFor (std::chrono::microseconds (round % 100));
        for (const juce::int64 start : {0, 512})
        {
            controller.requestPlaybackBlock (start, 512);
            ASSERT_TRUE (spinUntilDone()) << "round " << round;
            ASSERT_TRUE (controller.hasPreparedBlockFor (start, 512)) << "round " << round << ", block " << start;
        }
    }
    // No operation found the slot taken. Together with the call count of 2 * 1000 this shows that
    // no request was lost or rendered twice.
    EXPECT_EQ (controller.getBusyFallbackCount(), 0);
    EXPECT_EQ (renderer.getCalls().size(), (size_t) (2 * rounds));
}

//==============================================================================
TEST (AudioOutputBufferControllerDrain, StopsOnTheBlockThatReachesOneSecondAtThePeakThreshold)
{
    struct Case
    {
        int blockSize;
        int stoppingBlock;
    };
    // 48000 / 512 = 93.75, so the 94th block (48128 samples) is the first to reach one
    // second; with 480-sample blocks the 100th reaches exactly 48000.
    for (const auto& c : {Case {512, 94}, Case {480, 100}})
    {
        SCOPED_TRACE (c.blockSize);
        CapturingLogger logger;
        Harness harness;
        auto& controller = *harness.controller;
        controller.configure (2, c.blockSize, 48000.0);
        // A peak of exactly 0.0001 still counts as silence. AnAudibleBlockRestartsTheSilenceCount
        // uses a value just above it for the other side.
        harness.renderer.setFill (peakFill (0.0001f));
        controller.enterDraining (4800);

        // One block before the stop the silence is still too short: 93 * 512 = 47616 and 99 * 480
        // = 47520 samples, both under 48000.
        for (int block = 1; block < c.stoppingBlock; ++block)
        {
            harness.drainOneBlock (c.blockSize);
            ASSERT_TRUE (controller.isDraining()) << "block " << block;
        }
        EXPECT_TRUE (logger.linesStartingWith (stopDrainingPrefix).isEmpty());

        harness.drainOneBlock (c.blockSize);
        EXPECT_FALSE (controller.isDraining());
        // Silence is counted in whole blocks, so the logged number can pass one second: 94 * 512 =
        // 48128.
        const auto silent = (juce::int64) c.stoppingBlock * c.blockSize;
        EXPECT_EQ (logger.linesStartingWith (stopDrainingPrefix),
                   juce::StringArray (stopDrainingPrefix + " silentSamples=" + juce::String (silent) +
                                      " sampleRate=48000.00 blockSize=" + juce::String (c.blockSize)));

        const auto calls = harness.renderer.getCalls();
        ASSERT_EQ ((int) calls.size(), c.stoppingBlock);
        // Every drain block is rendered at the stop position given to enterDraining; the position
        // does not move on from block to block.
        for (const auto& call : calls)
            EXPECT_EQ (call, (RenderCall {4800, c.blockSize}));

        // Stopped: further drain requests are ignored.
        controller.requestDrainBlock (c.blockSize);
        EXPECT_FALSE (controller.isRenderJobPending());
    }
}

TEST (AudioOutputBufferControllerDrain, AnAudibleBlockRestartsTheSilenceCount)
{
    CapturingLogger logger;
    Harness harness;
    auto& controller = *harness.controller;
    controller.configure (2, 512, 48000.0);
    controller.enterDraining (0);

    // Blocks the render leaves untouched (marked clear) count as silence too.
    harness.renderer.setFill (untouchedFill());
    // These 50 blocks add 25600 silent samples. If the audible block did not reset them, the drain
    // would end 44 blocks into the second quiet stretch.
    for (int block = 0; block < 50; ++block)
        harness.drainOneBlock (512);

    // Just above the threshold of 0.0001, and reached by one negative sample in the last channel
    // only.
    harness.renderer.setFill (peakFill (0.00011f));
    harness.drainOneBlock (512);

    harness.renderer.setFill (untouchedFill());
    // 93 blocks are 47616 samples, still short of one second when counted from the audible block.
    for (int block = 1; block < 94; ++block)
        harness.drainOneBlock (512);
    EXPECT_TRUE (controller.isDraining());

    harness.drainOneBlock (512);
    EXPECT_FALSE (controller.isDraining());
    // 48128 is 94 * 512, so the logged count also starts after the audible block.
    EXPECT_EQ (logger.linesStartingWith (stopDrainingPrefix),
               juce::StringArray (stopDrainingPrefix + " silentSamples=48128 sampleRate=48000.00 blockSize=512"));
}

TEST (AudioOutputBufferControllerDrain, ResetsRestartTheSilenceCount)
{
    struct Case
    {
        const char* name;
        std::function<void (AudioOutputBufferController&)> reset;
    };
    // Each reset leaves the controller draining but starts the count of silent samples again, also
    // when enterDraining is called with the position already in use.
    const std::vector<Case> cases {
        {"configure", [] (auto& c) { c.configure (2, 512, 48000.0); }},
        {"invalidate", [] (auto& c) { c.invalidate(); }},
        {"enterDraining", [] (auto& c) { c.enterDraining (0); }},
    };

    for (const auto& c : cases)
    {
        SCOPED_TRACE (c.name);
        Harness harness;
        auto& controller = *harness.controller;
        controller.configure (2, 512, 48000.0);
        harness.renderer.setFill (untouchedFill());
        controller.enterDraining (0);
        // Half a second or so of silence is built up first. If a reset kept it, the drain would
        // end after 44 more blocks, well within the 93 below.
        for (int block = 0; block < 50; ++block)
            harness.drainOneBlock (512);

        c.reset (controller);
        ASSERT_TRUE (controller.isDraining());
        for (int block = 1; block < 94; ++block)
            harness.drainOneBlock (512);
        EXPECT_TRUE (controller.isDraining());
        harness.drainOneBlock (512);
        EXPECT_FALSE (controller.isDraining());
    }
}

TEST_F (AudioOutputBufferControllerTest, DrainBlockIsCopiedForAnyPositionButOnlyForItsLength)
{
    controller.configure (2, 512, 48000.0);
    controller.enterDraining (9600);
    harness.drainOneBlock (512);

    juce::AudioBuffer<float> destination (2, 512);
    // The call takes no position, only a length. The pattern check below proves that the block was
    // rendered at 9600, where the first value is 601/1024.
    ASSERT_TRUE (controller.copyLatestDrainBlockTo (512, destination));
    EXPECT_TRUE (holdsPattern (destination, 2, 9600, 512));
    EXPECT_FALSE (controller.copyLatestDrainBlockTo (256, destination));

    // A shorter device block is a new drain request, rendered at the stop position too.
    harness.drainOneBlock (256);
    EXPECT_TRUE (controller.copyLatestDrainBlockTo (256, destination));
    // Only the latest drain block is kept, so the 256-sample block has replaced the longer one.
    EXPECT_FALSE (controller.copyLatestDrainBlockTo (512, destination));
    EXPECT_EQ (renderer.getCalls(), (std::vector<RenderCall> {{9600, 512}, {9600, 256}}));
}

TEST_F (AudioOutputBufferControllerTest, RequestsOfTheWrongKindOrLengthAreIgnored)
{
    controller.configure (2, 512, 48000.0);

    controller.requestDrainBlock (512); // stopped
    controller.requestPrepare (0, 512, Kind::Drain);
    controller.enterPlaying();
    controller.requestDrainBlock (512); // playing
    controller.requestPlaybackBlock (0, 0);
    controller.requestPlaybackBlock (0, -1);
    // Checked without waiting: a refused request must leave nothing for the worker, so there is no
    // job that could still be running.
    EXPECT_FALSE (controller.isRenderJobPending());

    controller.enterDraining (0);
    // While draining the rule turns round: playback requests are refused through both calls, and a
    // drain request still needs a length above zero.
    controller.requestPlaybackBlock (0, 512);
    controller.requestPrepare (0, 512, Kind::Playback);
    controller.requestDrainBlock (0);
    EXPECT_FALSE (controller.isRenderJobPending());

    // Longer than the configured block: there is nowhere to render it.
    controller.enterStopped();
    controller.requestPlaybackBlock (0, 1024);
    // This waits instead of checking for a pending job, so the test holds whether the request is
    // refused at once or by the worker. What counts is that nothing is rendered.
    ASSERT_TRUE (harness.waitForWorker());

    EXPECT_TRUE (renderer.getCalls().empty());
    EXPECT_FALSE (controller.getPreparedSample().has_value());
}

//==============================================================================
TEST_F (AudioOutputBufferControllerTest, ClearMarkedBlockClearsOnlyTheCopiedRangeOfAWrittenDestination)
{
    controller.configure (2, 512, 48000.0);
    renderer.setFill (untouchedFill());
    harness.prepare (0);

    // Larger than the 2 by 512 block in both directions, so writes beyond its channels or its
    // length would show.
    auto written = filledBuffer (3, 600, 0.5f);
    ASSERT_TRUE (controller.copyPreparedBlockTo (0, 512, written));
    // The mark speaks for the whole buffer. It must stay off here, because the samples from 512 on
    // still hold 0.5.
    EXPECT_FALSE (written.hasBeenCleared());
    for (int channel = 0; channel < 2; ++channel)
    {
        EXPECT_EQ (written.getMagnitude (channel, 0, 512), 0.0f);
        EXPECT_EQ (written.getSample (channel, 512), 0.5f);
        EXPECT_EQ (written.getSample (channel, 599), 0.5f);
    }
    EXPECT_EQ (written.getSample (2, 0), 0.5f); // beyond the block's channels: untouched

    // Source and destination are both marked clear, so the destination is silent already and keeps
    // its mark.
    juce::AudioBuffer<float> clearMarked (2, 512);
    clearMarked.clear();
    ASSERT_TRUE (controller.copyPreparedBlockTo (0, 512, clearMarked));
    EXPECT_TRUE (clearMarked.hasBeenCleared());
}

TEST_F (AudioOutputBufferControllerTest, WrittenBlockUnmarksAClearDestinationAndKeepsSamplesBeyondIt)
{
    controller.configure (2, 512, 48000.0);
    harness.prepare (0);

    juce::AudioBuffer<float> clearMarked (2, 512);
    clearMarked.clear();
    ASSERT_TRUE (controller.copyPreparedBlockTo (0, 512, clearMarked));
    // JUCE treats a marked buffer as silence, so a mark left on after the copy would hide the
    // samples just written.
    EXPECT_FALSE (clearMarked.hasBeenCleared());
    EXPECT_TRUE (holdsPattern (clearMarked, 2, 0, 512));

    auto longer = filledBuffer (2, 700, -0.25f);
    ASSERT_TRUE (controller.copyPreparedBlockTo (0, 512, longer));
    EXPECT_TRUE (holdsPattern (longer, 2, 0, 512));
    // Index 512 is the first sample after the block and must keep its old value.
    EXPECT_EQ (longer.getSample (1, 512), -0.25f);
}

TEST_F (AudioOutputBufferControllerTest, DestinationTooSmallForTheBlockIsLeftAlone)
{
    controller.configure (2, 512, 48000.0);
    harness.prepare (0);
    // Without a committed block the second copy below would be refused for having no source, and
    // the size check would go untested.
    controller.commitPreparedBlockAsLastPlayback (0, 512);

    // One destination lacks a channel and the other lacks samples, so each limit is tested alone.
    // A refused copy must not write even the part that would fit.
    auto oneChannel = filledBuffer (1, 512, 0.5f);
    auto shortBlock = filledBuffer (2, 256, 0.5f);
    for (auto* destination : {&oneChannel, &shortBlock})
    {
        EXPECT_FALSE (controller.copyPreparedBlockTo (0, 512, *destination));
        EXPECT_FALSE (controller.copyLastCommittedPlaybackBlockTo (*destination));
        EXPECT_EQ (destination->getSample (0, 0), 0.5f);
    }
}

TEST_F (AudioOutputBufferControllerTest, CommittedBlockOutlivesTheNextPreparedBlock)
{
    controller.configure (2, 512, 48000.0);
    juce::AudioBuffer<float> destination (2, 512);
    EXPECT_FALSE (controller.copyLastCommittedPlaybackBlockTo (destination));

    harness.prepare (0);
    // The position must match the prepared block. A mismatch commits nothing, so there is still no
    // last playback block.
    controller.commitPreparedBlockAsLastPlayback (512, 512); // not the prepared block
    EXPECT_FALSE (controller.hasLastCommittedPlaybackBlock());
    controller.commitPreparedBlockAsLastPlayback (0, 512);
    EXPECT_TRUE (controller.hasLastCommittedPlaybackBlock());

    harness.prepare (512);
    controller.commitPreparedBlockAsLastPlayback (1024, 512); // not the prepared block: no change
    ASSERT_TRUE (controller.copyLastCommittedPlaybackBlockTo (destination));
    // The pattern at 0 starts with 1/1024 and the one at 512 with 513/1024, so this tells the old
    // committed block from the newly prepared one.
    EXPECT_TRUE (holdsPattern (destination, 2, 0, 512));
}

//==============================================================================
TEST_F (AudioOutputBufferControllerTest, StateChangesKeepOrForgetTheStoredBlocks)
{
    controller.configure (2, 512, 48000.0);
    juce::AudioBuffer<float> destination (2, 512);

    // Leaves two different blocks in place, 0 as the committed one and 512 as the prepared one, so
    // each store can be checked through the state changes.
    harness.prepare (0);
    controller.commitPreparedBlockAsLastPlayback (0, 512);
    harness.prepare (512);

    // A block prepared while stopped is played at once after enterPlaying.
    controller.enterPlaying();
    EXPECT_TRUE (controller.hasPreparedBlockFor (512, 512));
    EXPECT_TRUE (controller.hasLastCommittedPlaybackBlock());

    controller.enterStopped();
    EXPECT_TRUE (controller.hasPreparedBlockFor (512, 512));
    EXPECT_TRUE (controller.hasLastCommittedPlaybackBlock());

    // Draining forgets both playback blocks, while playing and stopping kept them.
    controller.enterDraining (1024);
    EXPECT_FALSE (controller.getPreparedSample().has_value());
    EXPECT_FALSE (controller.hasLastCommittedPlaybackBlock());

    harness.drainOneBlock (512);
    ASSERT_TRUE (controller.copyLatestDrainBlockTo (512, destination));
    // A drain block lasts only as long as the drain: stopping forgets it here, and enterPlaying
    // does the same below.
    controller.enterStopped();
    EXPECT_FALSE (controller.copyLatestDrainBlockTo (512, destination));

    controller.enterDraining (1024);
    harness.drainOneBlock (512);
    controller.enterPlaying();
    EXPECT_FALSE (controller.copyLatestDrainBlockTo (512, destination));
}

TEST (AudioOutputBufferControllerResets, ConfigureAndInvalidateForgetEveryBlockAndKeepTheState)
{
    struct Case
    {
        const char* name;
        std::function<void (AudioOutputBufferController&)> reset;
    };
    const std::vector<Case> cases {
        {"configure", [] (auto& c) { c.configure (2, 512, 48000.0); }},
        {"invalidate", [] (auto& c) { c.invalidate(); }},
    };

    for (const auto& c : cases)
    {
        SCOPED_TRACE (c.name);
        Harness harness;
        auto& controller = *harness.controller;
        controller.configure (2, 512, 48000.0);
        juce::AudioBuffer<float> destination (2, 512);

        harness.prepare (0);
        controller.commitPreparedBlockAsLastPlayback (0, 512);
        harness.prepare (512);
        // Applied once while stopped, to check the playback blocks, and again while draining, to
        // check the drain block and the kept state.
        c.reset (controller);
        EXPECT_FALSE (controller.getPreparedSample().has_value());
        EXPECT_FALSE (controller.hasLastCommittedPlaybackBlock());
        EXPECT_FALSE (controller.copyLastCommittedPlaybackBlockTo (destination));

        controller.enterDraining (0);
        harness.drainOneBlock (512);
        ASSERT_TRUE (controller.copyLatestDrainBlockTo (512, destination));
        c.reset (controller);
        EXPECT_FALSE (controller.copyLatestDrainBlockTo (512, destination));
        EXPECT_TRUE (controller.isDraining());

        // The state is kept: drain requests are still rendered, playback requests are not.
        controller.requestPlaybackBlock (0, 512);
        harness.drainOneBlock (512);
        EXPECT_TRUE (controller.copyLatestDrainBlockTo (512, destination));
        EXPECT_FALSE (controller.getPreparedSample().has_value());
    }
}

TEST (AudioOutputBufferControllerResets, InvalidateDropsThePendingRequest)
{
    Harness harness;
    auto& controller = *harness.controller;
    controller.configure (2, 512, 48000.0);
    harness.renderer.hold();
    controller.requestPlaybackBlock (0, 512);
    ASSERT_TRUE (harness.renderer.waitUntilEntered (1));
    // Block 0 is inside the render function and 512 waits behind it. The invalidate must drop the
    // waiting request as well as the result of the running render.
    controller.requestPlaybackBlock (512, 512);

    controller.invalidate();
    harness.renderer.release();
    ASSERT_TRUE (harness.waitForWorker());

    EXPECT_EQ (harness.renderer.getCalls(), (std::vector<RenderCall> {{0, 512}}));
    EXPECT_FALSE (controller.getPreparedSample().has_value());
}

TEST (AudioOutputBufferControllerResets, ConfigureWaitsForTheRenderInProgressAndReshapesTheBlocks)
{
    Harness harness;
    auto& controller = *harness.controller;
    controller.configure (2, 512, 48000.0);
    harness.renderer.hold();
    controller.requestPlaybackBlock (0, 512);
    ASSERT_TRUE (harness.renderer.waitUntilEntered (1));

    // Runs on another thread because configure waits for the held render, so calling it here
    // before the release would hang the test. If the release happens to come first, the render
    // ends, configure forgets its block, and the checks below still hold.
    auto reconfigured = std::async (std::launch::async, [&] { controller.configure (1, 256, 44100.0); });
    harness.renderer.release();
    ASSERT_EQ (reconfigured.wait_for (5s), std::future_status::ready);
    ASSERT_TRUE (harness.waitForWorker());

    // The render finished before the buffers changed shape, so its block is forgotten.
    EXPECT_FALSE (controller.getPreparedSample().has_value());

    harness.prepare (256, 256);
    juce::AudioBuffer<float> destination (1, 256);
    ASSERT_TRUE (controller.copyPreparedBlockTo (256, 256, destination));
    EXPECT_TRUE (holdsPattern (destination, 1, 256, 256));

    controller.requestPlaybackBlock (0, 512); // longer than the new block size
    ASSERT_TRUE (harness.waitForWorker());
    // The two renders are block 0 before the change and block 256 after it. The request for 512
    // samples no longer fits and adds none.
    EXPECT_EQ (harness.renderer.getCalls().size(), 2u);
}

//==============================================================================
TEST (AudioOutputBufferControllerLifetime, DestructorJoinsAWaitingWorker)
{
    {
        // Covers a worker that never got a job: it must end with the controller when this scope
        // closes.
        Harness neverConfigured;
    }

    Harness harness;
    harness.controller->configure (2, 512, 48000.0);
    harness.prepare (0);
    ASSERT_FALSE (harness.controller->isRenderJobPending());

    // After the reset the pointer is null. The Harness destructor can cope with that, because it
    // touches only the renderer.
    auto destroyed = std::async (std::launch::async, [&] { harness.controller.reset(); });
    EXPECT_EQ (destroyed.wait_for (5s), std::future_status::ready);
}

TEST (AudioOutputBufferControllerLifetime, DestructorLetsTheRenderInProgressFinish)
{
    Harness harness;
    harness.controller->configure (2, 512, 48000.0);
    harness.renderer.hold();
    harness.controller->requestPlaybackBlock (0, 512);
    ASSERT_TRUE (harness.renderer.waitUntilEntered (1));

    auto destroyed = std::async (std::launch::async, [&] { harness.controller.reset(); });
    // The destructor has to wait for the held render, so the release must come from this thread
    // while the other one is destroying the controller.
    harness.renderer.release();
    ASSERT_EQ (destroyed.wait_for (5s), std::future_status::ready);
    // The render was completed, not abandoned. The renderer is a separate member of the Harness,
    // so it can still be asked after the controller is gone.
    EXPECT_EQ (harness.renderer.getFinished(), 1);
}

//==============================================================================
// Runs in every test process; the lines themselves only with DEBUG_ADVANCE_DURATION on
// (a ctest entry of its own sets it, since the switch is read once per process).
TEST (AudioOutputBufferControllerDebugLogging, RenderDurationLineEveryHundredRendersOnlyWithTheSwitch)
{
    EXPECT_EQ (AudioOutputBufferController::isAdvanceDurationDebugEnabled(),
               Debug::readEnvironmentSwitch ("DEBUG_ADVANCE_DURATION"));

    CapturingLogger logger;
    // A fixed elapsed value makes that part of the line predictable: it is printed as 12.5000.
    Harness harness ([] { return 12.5; });
    harness.controller->configure (1, 512, 48000.0);
    // Each block has a new position, so this makes 199 renders: one flush at 100 and 99
    // measurements left waiting.
    for (int block = 0; block < 199; ++block)
        harness.prepare (block * 512);

    const auto lines = logger.linesStartingWith ("[AudioOutputBufferController] renderDuration");
    if (! AudioOutputBufferController::isAdvanceDurationDebugEnabled())
    {
        EXPECT_TRUE (lines.isEmpty());
        return;
    }

    ASSERT_EQ (lines.size(), 1);
    // The two measured values vary; everything else is fixed.
    const auto average = valueBetween (lines[0], "avgMs={", "}");
    const auto maximum = valueBetween (lines[0], "maxMs={", "}");
    EXPECT_TRUE (hasFourDecimals (average)) << average;
    EXPECT_TRUE (hasFourDecimals (maximum)) << maximum;
    // Holds for any set of durations, so it checks the two measured values without knowing them.
    EXPECT_LE (average.getDoubleValue(), maximum.getDoubleValue());
    // The measured values are put back into the expected text, so all the rest is compared
    // exactly. The limit 10.6667 is 512 / 48, the length of one block in milliseconds.
    EXPECT_EQ (lines[0],
               "[AudioOutputBufferController] renderDuration playRunElapsedMs={12.5000} callbacks=100 avgMs={" +
                   average + "} / {10.6667} maxMs={" + maximum + "} / {10.6667} numSamples=512");

    // The 200th render completes the second hundred, which shows that the accumulator started
    // again after the first flush.
    harness.prepare (199 * 512);
    EXPECT_EQ (logger.linesStartingWith ("[AudioOutputBufferController] renderDuration").size(), 2);
}

} // namespace

TEST (AudioOutputBufferController, TheRenderWorkerFlushesDenormals)
{
    // -1 means that no render has run yet. Declared before the controller so that it outlives the
    // worker that writes to it.
    std::atomic<int> flushes {-1};
    AudioOutputBufferController controller (
        [&flushes] (juce::int64, int, juce::AudioBuffer<float>&)
        {
            // 1.0e-39 lies below the smallest normal float, about 1.18e-38, so it is a denormal.
            // The volatile makes the multiplication happen at run time on the worker; folded at
            // compile time it would say nothing about the thread's mode.
            volatile float small = 1.0e-39f;
            // Without flushing the product is about 5.0e-40, which a denormal float can still
            // hold, so the comparison is false and 0 is stored.
            flushes = (small * 0.5f) == 0.0f ? 1 : 0;
        },
        {});
    controller.configure (2, 512, 48000.0);
    controller.requestPlaybackBlock (0, 512);

    const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds (30);
    // If no render comes before the deadline, the value stays -1 and the check below fails instead
    // of hanging.
    while (flushes.load() < 0 && std::chrono::steady_clock::now() < deadline)
        std::this_thread::sleep_for (std::chrono::milliseconds (1));
    EXPECT_EQ (flushes.load(), 1);
}
