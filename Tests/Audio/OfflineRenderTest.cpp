/*
 * Runs the WAV writer, the renderer of a track with its inserts and the flatten job, and compares
 * their output sample by sample with what the track itself renders for playback. Most job tests
 * build a TrackFixture, start the job on its own thread with a logging writer or a real WAV
 * writer, wait for it to end and then read the logs. The job's reports reach the listener as
 * posted messages, so a test has to run the message queue before it checks what arrived, and also
 * before it claims that nothing did. The logs are shared, so they outlive the listeners and
 * writers that fill them. One test starts a second test of this program in a child process and
 * kills it there.
 */
#include "Audio/AudioNode.h"
#include "Audio/OfflineRenderJob.h"
#include "Audio/TrackChainRenderer.h"
#include "Audio/WavAudioWriter.h"
#include "Automation/VolumeDbCurve.h"
#include "OfflineRenderTestSupport.h"
#include "ProcessKillPoints.h"

#include <gtest/gtest.h>

#include <cmath>
#include <limits>
#include <thread>

using namespace offlinetest;

namespace
{
/** A stereo track with two clips of one stereo source: the first with a fade-in and a
    clip gain of -6 dB, the second plain, so clip gain and fades both show in a render. */
struct TrackFixture
{
    // Must stay the first member: the initialiser of source uses it, and members are destroyed in
    // reverse order, so track and source drop their references before the folder goes.
    test::TemporaryFolder folder;
    // Can be null if the file could not be made, which is why several tests assert on it before
    // they render.
    std::shared_ptr<AudioFile> source = makeSourceFile (folder, "source.wav", 2, 20000);
    std::shared_ptr<AudioTrack> track = std::make_shared<AudioTrack> ("Dialogue");

    // The clips meet at track sample 3000 and the second ends at 12000, so a range across 3000
    // covers the cut and a range past 12000 ends in silence.
    TrackFixture()
    {
        auto first = AudioClip::create (source, 100, 0, 3000);
        first->setFadeInLength (700, FadeCurveType::Linear, 1.0f);
        ClipGainEnvelope quieter;
        // The envelope stores normalized values, not decibels, hence the conversion. Two equal
        // points on the first and last sample of the clip, 0 and 2999, keep its level flat at a
        // factor of about 0.501.
        const auto minus6 = VolumeDbCurve::dbToNormalized (-6.0f);
        quieter.setInternalPoints ({{0, minus6}, {2999, minus6}});
        first->setClipGainEnvelope (quieter);

        auto second = AudioClip::create (source, 5000, 3000, 12000);
        track->replaceClips ({first, second});
    }

    /** The track as the playback renderer renders it, in blocks of 512 from start. */
    Buffer referenceRender (int64_t start, int64_t end, bool applyClipGain) const
    {
        // Holds the asked range alone: index 0 is track sample start, not track sample 0. Every
        // sample is overwritten by the loop below, so the buffer is not cleared first.
        Buffer out (2, (int) (end - start));
        Buffer block, scratch;
        // The blocks are counted from start, not from multiples of 512, because the job cuts its
        // range the same way. The comparisons with the result allow no tolerance, so both sides
        // have to use the same blocks.
        for (auto position = start; position < end; position += 512)
        {
            // The last block takes what is left: 11500 samples are 22 blocks of 512 and one of
            // 236.
            const auto n = (int) std::min<int64_t> (512, end - position);
            block.setSize (2, n);
            track->renderInto (block, scratch, position, applyClipGain);
            for (int c = 0; c < 2; ++c)
                out.copyFrom (c, (int) (position - start), block, c, 0, n);
        }
        return out;
    }
};

// What one finished job left behind. The listener and the writer hold the same logs and are gone
// when the caller reads them, so the logs have to be shared rather than owned by either.
struct FlattenRun
{
    std::shared_ptr<ListenerLog> listenerLog = std::make_shared<ListenerLog>();
    std::shared_ptr<WriterLog> writerLog = std::make_shared<WriterLog>();
};

/** Runs a flatten job through a FakeWriter to its end. */
FlattenRun flattenWithFakeWriter (std::shared_ptr<const AudioTrack> track, int64_t start, int64_t end,
                                  bool applyClipGain, std::vector<juce::AudioProcessor*> processors,
                                  FakeWriter::Options options, const juce::File& output)
{
    FlattenRun run;
    // Declared before the job, so that it is destroyed after it: the job keeps a plain pointer to
    // the listener, and its destructor waits for the thread.
    RecordingListener listener (run.listenerLog);
    // The processors are passed as plain pointers and stay the caller's, who has to keep them
    // alive until this function returns. Rate and channel count are fixed at 48 kHz and 2, which
    // suits the stereo tracks used here.
    OfflineRenderJob job (std::make_unique<FakeWriter> (run.writerLog, options), std::move (track), start, end,
                          applyClipGain, std::move (processors), 48000.0, 2, output, &listener);
    EXPECT_EQ (job.getThreadName(), "OfflineRenderJob");
    job.startThread();
    // Not an ASSERT: the fatal checks of gtest return without a value and so cannot be used in a
    // function that returns one. After a failure here the caller still gets the logs as they are.
    EXPECT_TRUE (waitForJob (job, *run.listenerLog));
    test::runPostedMessages(); // the job has ended: whatever more it sent is queued
    return run;
}

// Compares for exact equality, so a gain other than 1 fits only where the processor does the very
// same float multiplication. Sizes are checked before anything is indexed. A fatal failure leaves
// this helper but not the test that called it.
void expectEqualAudio (const std::vector<std::vector<float>>& written, const Buffer& expected, float gain = 1.0f)
{
    ASSERT_EQ ((int) written.size(), expected.getNumChannels());
    for (int c = 0; c < expected.getNumChannels(); ++c)
    {
        ASSERT_EQ ((int) written[(size_t) c].size(), expected.getNumSamples());
        for (int i = 0; i < expected.getNumSamples(); ++i)
            ASSERT_EQ (written[(size_t) c][(size_t) i], expected.getSample (c, i) * gain)
                << "channel " << c << " sample " << i;
    }
}

/** Collects log lines from any thread while it is the current logger. */
class CapturingRenderLogger final : public juce::Logger
{
public:
    // Registers itself for the whole process. The destructor leaves no logger installed, so use
    // one at a time and let it outlive the job whose lines it collects.
    CapturingRenderLogger() { juce::Logger::setCurrentLogger (this); }
    ~CapturingRenderLogger() override { juce::Logger::setCurrentLogger (nullptr); }

    // Returns a copy made under the lock, so the caller can search it while another thread still
    // adds lines.
    juce::StringArray getLines() const
    {
        const std::lock_guard<std::mutex> guard (mutex);
        return lines;
    }

private:
    void logMessage (const juce::String& message) override
    {
        const std::lock_guard<std::mutex> guard (mutex);
        lines.add (message);
    }

    // Mutable so that the const getter can lock it; it guards lines, which the job's thread writes
    // and the test's thread reads.
    mutable std::mutex mutex;
    juce::StringArray lines;
};
} // namespace

//==============================================================================
TEST (WavAudioWriter, WritesThroughATemporarySiblingMovedOntoTheTargetByFinish)
{
    test::TemporaryFolder folder;
    const auto target = folder.getChildFile ("take.wav");
    WavAudioWriter writer (24);

    ASSERT_TRUE (writer.start (target, 48000.0, 2));
    EXPECT_EQ (writer.getTemporaryFile(), folder.getChildFile ("take.wav.tmp"));
    // While the writer is at work only the sibling exists. The target must not appear before
    // finish, or a reader could take a half-written file for a complete one.
    EXPECT_TRUE (writer.getTemporaryFile().existsAsFile());
    EXPECT_FALSE (target.exists());

    Buffer block (2, 300);
    for (int c = 0; c < 2; ++c)
        for (int i = 0; i < 300; ++i)
            block.setSample (c, i, sourceValue (c, i));
    ASSERT_TRUE (writer.writeNextBuffer (block, 300));
    ASSERT_TRUE (writer.writeNextBuffer (block, 200)); // the first 200 samples again
    ASSERT_TRUE (writer.finish());

    EXPECT_FALSE (folder.getChildFile ("take.wav.tmp").exists());
    const auto wav = readWav (target);
    ASSERT_TRUE (wav.readable);
    EXPECT_EQ (wav.bitsPerSample, 24);
    EXPECT_FALSE (wav.floatingPoint);
    EXPECT_EQ (wav.numChannels, 2);
    EXPECT_EQ (wav.sampleRate, 48000.0);
    ASSERT_EQ (wav.audio.getNumSamples(), 500);
    // The file holds the block's 300 samples and then its first 200 again, so file sample 300 is
    // block sample 0 and 499 is block sample 199, which i % 300 gives. The samples were rounded to
    // 24 bits, so they match within a step and not exactly.
    for (int c = 0; c < 2; ++c)
        for (int i = 0; i < 500; ++i)
            ASSERT_NEAR (wav.audio.getSample (c, i), sourceValue (c, i % 300), step24) << c << " " << i;

    // After finish the writer has no open file, so both calls have to report failure instead of
    // touching the finished target.
    EXPECT_FALSE (writer.finish()) << "finished twice";
    EXPECT_FALSE (writer.writeNextBuffer (block, 10)) << "written after finish";
}

TEST (WavAudioWriter, AbortLeavesNothingAndDestructionWithoutFinishLeavesTheTemporaryFile)
{
    test::TemporaryFolder folder;
    const auto target = folder.getChildFile ("a.wav");
    Buffer block (1, 64);
    block.clear();

    {
        // The scope ends the writer before the folder is inspected, so the checks also cover what
        // its destructor does after an abort.
        WavAudioWriter writer (24);
        EXPECT_FALSE (writer.abort()) << "aborted before start";
        EXPECT_FALSE (writer.writeNextBuffer (block, 64)) << "written before start";
        ASSERT_TRUE (writer.start (target, 48000.0, 1));
        ASSERT_TRUE (writer.writeNextBuffer (block, 64));
        EXPECT_TRUE (writer.abort());
    }
    EXPECT_FALSE (target.exists());
    EXPECT_TRUE (temporaryFilesIn (folder.getFolder()).isEmpty());

    {
        // Started and written but neither finished nor aborted: the destructor alone decides what
        // is left.
        WavAudioWriter writer (24);
        ASSERT_TRUE (writer.start (target, 48000.0, 1));
        ASSERT_TRUE (writer.writeNextBuffer (block, 64));
    }
    // Closed, so the file is a complete WAV, but never moved onto the target.
    EXPECT_FALSE (target.exists());
    const auto leftover = readWav (folder.getChildFile ("a.wav.tmp"));
    ASSERT_TRUE (leftover.readable);
    EXPECT_EQ (leftover.audio.getNumSamples(), 64);
}

TEST (WavAudioWriter, RefusesBadInputAndNeverAppendsToAStaleTemporaryFile)
{
    test::TemporaryFolder folder;
    WavAudioWriter writer (24);

    // A target inside a regular file cannot be created.
    folder.getChildFile ("plain").replaceWithText ("x");
    EXPECT_FALSE (writer.start (folder.getChildFile ("plain/out.wav"), 48000.0, 2));
    // No channels is refused as well. The next check covers both refusals: neither may leave a
    // temporary file behind.
    EXPECT_FALSE (writer.start (folder.getChildFile ("none.wav"), 48000.0, 0));
    EXPECT_TRUE (temporaryFilesIn (folder.getFolder()).isEmpty());

    const auto target = folder.getChildFile ("b.wav");
    // Puts 20000 bytes where the writer will open its temporary file. The new file needs 300 bytes
    // of audio, 100 samples of 3 bytes, plus its header, so a size below 1000 at the end shows
    // that the old content was dropped.
    folder.getChildFile ("b.wav.tmp").replaceWithText (juce::String::repeatedString ("junk", 5000));
    ASSERT_TRUE (writer.start (target, 44100.0, 1));
    Buffer block (1, 100);
    block.clear();
    // A refused write must neither store a part of the block nor end the writer: the next write
    // succeeds and the file ends up with exactly 100 samples.
    EXPECT_FALSE (writer.writeNextBuffer (block, 101)) << "more samples than the buffer holds";
    ASSERT_TRUE (writer.writeNextBuffer (block, 100));
    ASSERT_TRUE (writer.finish());

    const auto wav = readWav (target);
    ASSERT_TRUE (wav.readable);
    EXPECT_EQ (wav.audio.getNumSamples(), 100);
    EXPECT_LT (target.getSize(), 1000) << "the stale content was kept";
}

/** Writes the target as a render of that many samples does; whether it was written. */
bool writeRenderOfLength (const juce::File& target, int length)
{
    WavAudioWriter writer (24);
    Buffer block (2, length);
    for (int ch = 0; ch < 2; ++ch)
        for (int i = 0; i < length; ++i)
            block.setSample (ch, i, sourceValue (ch, i));
    // The calls run in this order and stop at the first failure. If a write fails, finish is never
    // reached and the target keeps its former content.
    return writer.start (target, 48000.0, 2) && writer.writeNextBuffer (block, length) && writer.finish();
}

// The child's part of the test below: replaces the target named by the parent with a render
// of 300 samples, its kill point armed.
TEST (WavAudioWriterKillChild, ReplacesTheTarget)
{
    // In an ordinary run of all tests this one is skipped, since it ends the whole process with
    // _Exit; it does its work only when the parent test starts it.
    if (! killpoints::isChild())
        GTEST_SKIP() << "run by AKillAtAnyMomentOfAReplacementLeavesTheOldOrTheNewFile in a child process";
    const juce::File target (juce::SystemStats::getEnvironmentVariable ("BRINDLEMOOR_RENDER_TARGET", {}));
    // Armed just before the replacement, after the set-up of the process, so that the kill point
    // falls within the writer's work.
    killpoints::armInChild();
    const bool written = writeRenderOfLength (target, 300);
    // Not a call more: one past the work could reach the kill point.
    std::_Exit (written ? 0 : 1);
}

// A process killed while it replaces a file leaves the old file or the new one at the
// target, never neither, and the next start on the target keeps it.
TEST (WavAudioWriter, AKillAtAnyMomentOfAReplacementLeavesTheOldOrTheNewFile)
{
    struct Case
    {
        const char* moment;
        killpoints::Call call;
        // Which call of that kind ends the child, counted from 1. A replacement renames once: 1
        // kills the child at that rename, before the new file is in place, while 2 is never
        // reached and the child exits normally.
        int nth;
        bool killed;    ///< the kill point is reached
        int expectedLength; ///< what the target holds afterwards
    };

    // The old file holds 100 samples, the new one 300 (written in one block).
    const Case cases[] = {
        {"while writing", killpoints::Call::write, 1, true, 100},
        {"at the rename", killpoints::Call::rename, 1, true, 100},
        {"after the rename", killpoints::Call::rename, 2, false, 300},
    };

    for (const auto& c : cases)
    {
        SCOPED_TRACE (c.moment);
        // A new folder for each case, so the temporary file left by one killed child cannot
        // influence the next case.
        test::TemporaryFolder folder;
        const auto target = folder.getChildFile ("render.wav");

        // The old file is written here in the parent, complete and finished, so the child has
        // something to replace and its 100 samples can be told from the child's 300.
        ASSERT_TRUE (writeRenderOfLength (target, 100));
        const auto child = killpoints::runChildKilledAt (c.call, c.nth, "WavAudioWriterKillChild.ReplacesTheTarget",
                                                         {{"BRINDLEMOOR_RENDER_TARGET", target.getFullPathName().toStdString()}});
        if (c.killed)
            EXPECT_TRUE (killpoints::killedAtTheKillPoint (child)) << child.describe();
        else
            EXPECT_TRUE (child.exitedWith (0)) << child.describe();

        // Up to the rename the child has written to the temporary sibling alone, so the 100
        // samples must still be readable after the first two kills. In the third case the rename
        // is done and the 300 samples must be there.
        auto wav = readWav (target);
        ASSERT_TRUE (wav.readable) << "the target is gone or damaged";
        EXPECT_EQ (wav.audio.getNumSamples(), c.expectedLength);

        // The next render of the target starts over its temporary file and is cancelled:
        // the target stays.
        {
            WavAudioWriter next (24);
            ASSERT_TRUE (next.start (target, 48000.0, 2));
            EXPECT_TRUE (next.abort());
        }
        wav = readWav (target);
        ASSERT_TRUE (wav.readable);
        EXPECT_EQ (wav.audio.getNumSamples(), c.expectedLength);
    }
}

TEST (WavAudioWriter, AFailedMoveReportsFailureAndLeavesNoTemporaryFile)
{
    test::TemporaryFolder folder;
    // A non-empty directory in the target's place cannot be replaced.
    const auto target = folder.getChildFile ("busy.wav");
    // Creating the inner file also creates its missing parent, which turns busy.wav into a
    // directory that is not empty.
    target.getChildFile ("inside").create();

    WavAudioWriter writer (24);
    // Start succeeds although the target is blocked, because it opens only the temporary sibling.
    // The conflict shows first when finish tries to move that file into place.
    ASSERT_TRUE (writer.start (target, 48000.0, 2));
    Buffer block (2, 128);
    block.clear();
    ASSERT_TRUE (writer.writeNextBuffer (block, 128));

    EXPECT_FALSE (writer.finish());
    EXPECT_TRUE (temporaryFilesIn (folder.getFolder()).isEmpty());
    EXPECT_TRUE (target.isDirectory());
}

//==============================================================================
TEST (WavAudioWriter, WritesTheSameBytesAsTheFrameworkWriterForEveryKindOfValue)
{
    // The ends of the range and past them, the values just inside, halfway cases of the
    // rounding, tiny and non-finite values, then noise over and beyond the range; 5003
    // frames, so that several conversion chunks and a ragged tail are written.
    const float edges[] = {-2.0f,
                           -1.0f,
                           std::nextafter (-1.0f, 0.0f),
                           -0.5f,
                           -1.5f / 2147483647.0f,
                           -0.5f / 2147483647.0f,
                           -1.0e-38f,
                           -0.0f,
                           0.0f,
                           1.0e-45f,
                           0.5f / 2147483647.0f,
                           1.5f / 2147483647.0f,
                           2.5f / 8388608.0f,
                           0.25f,
                           std::nextafter (1.0f, 0.0f),
                           1.0f,
                           3.0f,
                           std::numeric_limits<float>::infinity(),
                           -std::numeric_limits<float>::infinity(),
                           std::numeric_limits<float>::quiet_NaN()};
    constexpr int frames = 5003;
    Buffer audio (3, frames);
    // The fixed seed gives the same noise in every run, so a differing byte can be reproduced.
    juce::Random random (32);
    // The first 20 frames go through the edge values, shifted by one for each channel: frame 0
    // holds -2, -1 and the value just inside -1. Channels in the wrong order would therefore
    // change the bytes. From frame 20 on the noise runs from -1.2 to 1.2, so that some of it has
    // to be clipped.
    for (int c = 0; c < audio.getNumChannels(); ++c)
        for (int i = 0; i < frames; ++i)
            audio.setSample (c, i, i < (int) std::size (edges) ? edges[((size_t) i + (size_t) c) % std::size (edges)]
                                                               : (random.nextFloat() * 2.4f - 1.2f));

    for (const int bits : {16, 24, 32})
    {
        SCOPED_TRACE (bits);
        test::TemporaryFolder folder;
        const auto ours = folder.getChildFile ("ours.wav");
        const auto framework = folder.getChildFile ("framework.wav");

        WavAudioWriter writer (bits);
        ASSERT_TRUE (writer.start (ours, 48000.0, 3));
        ASSERT_TRUE (writer.writeNextBuffer (audio, frames));
        // A second, shorter write checks that the writer continues where it stopped, with 5703
        // frames in all, and that the header counts both writes.
        ASSERT_TRUE (writer.writeNextBuffer (audio, 700));
        ASSERT_TRUE (writer.finish());

        {
            // The scope matters: the framework's writer completes the header and closes the file
            // when it is destroyed, which has to happen before the bytes are loaded.
            auto stream = std::make_unique<juce::FileOutputStream> (framework);
            ASSERT_TRUE (stream->openedOk());
            std::unique_ptr<juce::AudioFormatWriter> reference (
                juce::WavAudioFormat().createWriterFor (stream.get(), 48000.0, 3, bits, {}, 0));
            ASSERT_NE (reference, nullptr);
            // Given up only now, because the framework's writer owns the stream once it was
            // created successfully. Had the creation failed, the stream would still belong to this
            // pointer and be deleted by it.
            stream.release();
            ASSERT_TRUE (reference->writeFromAudioSampleBuffer (audio, 0, frames));
            ASSERT_TRUE (reference->writeFromAudioSampleBuffer (audio, 0, 700));
        }

        juce::MemoryBlock oursBytes, frameworkBytes;
        ASSERT_TRUE (ours.loadFileAsData (oursBytes));
        ASSERT_TRUE (framework.loadFileAsData (frameworkBytes));
        // The sizes are compared first, so the loop below can index both blocks by one length.
        // Header and audio are compared alike.
        ASSERT_EQ (oursBytes.getSize(), frameworkBytes.getSize());
        const auto* a = static_cast<const uint8_t*> (oursBytes.getData());
        const auto* b = static_cast<const uint8_t*> (frameworkBytes.getData());
        for (size_t i = 0; i < oursBytes.getSize(); ++i)
            ASSERT_EQ (a[i], b[i]) << "byte " << i;
    }
}

TEST (TrackChainRenderer, RendersTheTrackThenEveryProcessorInOrder)
{
    TrackFixture fixture;
    ASSERT_NE (fixture.source, nullptr);
    auto half = makeGainPlugin (0.5f);
    auto triple = makeGainPlugin (3.0f);
    ASSERT_NE (half, nullptr);
    ASSERT_NE (triple, nullptr);

    TrackChainRenderer renderer;
    // The null entry between the two plug-ins stands for an empty place in the chain; the renderer
    // has to pass over it and still run the one after it.
    renderer.prepare (fixture.track.get(), 0, true, {half.get(), nullptr, triple.get()});

    const auto expected = fixture.referenceRender (2500, 3012, true);
    Buffer block (2, 512);
    renderer.renderBlock (block, 2500);
    // The expected value multiplies in the order of the chain, 0.5 and then 3, as two float
    // operations, because the comparison is exact.
    for (int c = 0; c < 2; ++c)
        for (int i = 0; i < 512; ++i)
            ASSERT_EQ (block.getSample (c, i), expected.getSample (c, i) * 0.5f * 3.0f) << c << " " << i;

    // Without a track the block is silent, whatever it held.
    TrackChainRenderer empty;
    empty.prepare (nullptr, 0, true, {});
    // Clears the block and then sets one sample to 1, so the check fails if the renderer leaves
    // the block's old content in place.
    block.applyGain (0.0f);
    block.setSample (0, 7, 1.0f);
    empty.renderBlock (block, 0);
    EXPECT_EQ (block.getMagnitude (0, 512), 0.0f);

    half->releaseResources();
    triple->releaseResources();
}

TEST (TrackChainRenderer, WaitsForTheClipLockInsteadOfRenderingSilence)
{
    TrackFixture fixture;
    ASSERT_NE (fixture.source, nullptr);
    TrackChainRenderer renderer;
    renderer.prepare (fixture.track.get(), 0, false, {});

    Buffer block (2, 512);
    // Atomic because the render thread sets it while this thread reads it.
    std::atomic<bool> rendered {false};
    // Declared outside the scope that holds the lock, so it can be joined after the lock is
    // released.
    std::thread offline;
    {
        // An edit holds the lock while the offline render asks for the block.
        const juce::SpinLock::ScopedLockType editing (fixture.track->getClipsLock());
        offline = std::thread (
            [&]
            {
                renderer.renderBlock (block, 3000);
                rendered = true;
            });
        // Shows that the render does not go past the held lock within a time.
        std::this_thread::sleep_for (std::chrono::milliseconds (50));
        // The flag is set after renderBlock returns, so false means that the render has not come
        // past the lock. A thread that starts late leaves it false too and cannot make the check
        // fail.
        EXPECT_FALSE (rendered.load()) << "the render did not wait for the lock";
    }
    // Joined only after the scope has released the lock: waiting for the thread while holding what
    // it waits for would never end. The join also makes the block readable here.
    offline.join();

    const auto expected = fixture.referenceRender (3000, 3512, false);
    // Makes sure the expected audio is not silence; otherwise a renderer that gave up on the lock
    // and returned silence would pass the comparison below.
    ASSERT_GT (expected.getMagnitude (0, 0, 512), 0.0f);
    for (int c = 0; c < 2; ++c)
        for (int i = 0; i < 512; ++i)
            ASSERT_EQ (block.getSample (c, i), expected.getSample (c, i)) << c << " " << i;
}

//==============================================================================
TEST (OfflineRenderJob, WritesAThousandSamplesAsBlocksOf512And488WithoutProgress)
{
    TrackFixture fixture;
    const auto run =
        flattenWithFakeWriter (fixture.track, 2000, 3000, true, {}, {}, fixture.folder.getChildFile ("f.wav"));

    // 1000 samples are one full block and a rest of 488. The range ends before the first 2048
    // samples are reached, so no progress report is due.
    EXPECT_EQ (run.writerLog->writes, (std::vector<int> {512, 488}));
    EXPECT_TRUE (run.listenerLog->progress.empty());
    EXPECT_EQ (run.listenerLog->finished, 1);
    EXPECT_TRUE (run.listenerLog->errors.empty());
    EXPECT_EQ (run.writerLog->finishes, 1);
    EXPECT_EQ (run.writerLog->aborts, 0);
    EXPECT_FALSE (run.listenerLog->calledOffMessageThread);
}

TEST (OfflineRenderJob, ReportsProgressEvery2048SamplesThenFinishes)
{
    TrackFixture fixture;
    const auto run =
        flattenWithFakeWriter (fixture.track, 0, 5000, true, {}, {}, fixture.folder.getChildFile ("f.wav"));

    // Reports come after 2048 and 4096 of 5000 samples, which is 0.4096 and 0.8192; the next would
    // be due at 6144, past the end. The writes are nine blocks of 512, 4608 samples, and one of
    // 392.
    EXPECT_EQ (run.listenerLog->progress, (std::vector<float> {0.4096f, 0.8192f}));
    EXPECT_EQ (run.listenerLog->finished, 1);
    EXPECT_EQ (run.listenerLog->calls, 3) << "two reports, then the end";
    std::vector<int> blocks (9, 512);
    blocks.push_back (392);
    EXPECT_EQ (run.writerLog->writes, blocks);
}

TEST (OfflineRenderJob, WritesTheTrackAsItPlaysTo24BitWavWithNoTemporaryFileLeft)
{
    TrackFixture fixture;
    ASSERT_NE (fixture.source, nullptr);
    const auto output = fixture.folder.getChildFile ("renders/flat.wav");
    output.getParentDirectory().createDirectory();
    auto log = std::make_shared<ListenerLog>();
    RecordingListener listener (log);
    CapturingRenderLogger logger;

    {
        // The range starts inside the first clip, crosses the cut at 3000 and ends 500 samples
        // after the last clip, so the silent tail has to be written too. The scope destroys job
        // and writer before the file is read.
        OfflineRenderJob job (std::make_unique<WavAudioWriter> (24), fixture.track, 1000, 12500, true, {}, 48000.0, 2,
                              output, &listener);
        job.startThread();
        ASSERT_TRUE (waitForJob (job, *log));
    }

    EXPECT_EQ (log->finished, 1);
    EXPECT_TRUE (log->errors.empty());
    EXPECT_TRUE (logger.getLines().contains ("OfflineRenderJob::run wrote " + output.getFullPathName()));
    EXPECT_TRUE (temporaryFilesIn (fixture.folder.getFolder()).isEmpty());

    const auto wav = readWav (output);
    ASSERT_TRUE (wav.readable);
    EXPECT_EQ (wav.bitsPerSample, 24);
    EXPECT_FALSE (wav.floatingPoint);
    EXPECT_EQ (wav.numChannels, 2);
    ASSERT_EQ (wav.audio.getNumSamples(), 11500);

    const auto expected = fixture.referenceRender (1000, 12500, true);
    for (int c = 0; c < 2; ++c)
        for (int i = 0; i < 11500; ++i)
            ASSERT_NEAR (wav.audio.getSample (c, i), expected.getSample (c, i), step24) << c << " " << i;
}

TEST (OfflineRenderJob, ClipGainFlagDecidesWhetherTheEnvelopeApplies)
{
    for (const auto applyClipGain : {true, false})
    {
        SCOPED_TRACE (applyClipGain ? "clip gain on" : "clip gain off");
        TrackFixture fixture;
        const auto run = flattenWithFakeWriter (fixture.track, 0, 4000, applyClipGain, {}, {},
                                                fixture.folder.getChildFile ("f.wav"));
        expectEqualAudio (run.writerLog->audio, fixture.referenceRender (0, 4000, applyClipGain));
    }

    // The two differ where the -6 dB clip plays.
    TrackFixture fixture;
    // Sample 1000 lies in the first clip and past its fade-in of 700 samples, so the clip gain is
    // all that differs between the two values. Their ratio is 10^(-6/20), about 0.501.
    const auto with = fixture.referenceRender (1000, 1001, true).getSample (0, 0);
    const auto without = fixture.referenceRender (1000, 1001, false).getSample (0, 0);
    EXPECT_NEAR (with / without, std::pow (10.0f, -6.0f / 20.0f), 1.0e-5f);
}

// "Group and write new clip" flattens a crossfade over clips with clip gain as it plays:
// each clip keeps the clip gain of its nearest end over the crossfade region outside its own
// range, so the level crosses the cut as the crossfade moves it, without a step.
TEST (OfflineRenderJob, FlattensACrossfadeOverClipGainWithoutAStepAtTheCut)
{
    test::TemporaryFolder folder;
    // Constant files make the rendered level show the gains alone: any change from sample to
    // sample comes from a fade or a clip gain.
    const auto dcFile = [&folder] (const juce::String& name, float value)
    {
        const auto file = folder.getChildFile (name);
        EXPECT_TRUE (test::writeFloatWavFile (file, 2, 4000, 48000.0, [value] (int, juce::int64) { return value; }));
        return AudioFile::get (file);
    };
    const auto v = [] (float db) { return VolumeDbCurve::dbToNormalized (db); };

    for (const auto curve : {FadeCurveType::Linear, FadeCurveType::ConstantPower})
    {
        SCOPED_TRACE (FadeCurveTypeToToken (curve));
        // As a split at 1000 leaves them, the left clip's gain dragged down to -28 dB and the
        // right clip's to -9 dB: each curve back at 0 dB just beyond its clip.
        auto left = AudioClip::create (dcFile ("left.wav", 0.5f), 1000, 0, 1000);
        auto right = AudioClip::create (dcFile ("right.wav", 0.25f), 1000, 1000, 2000);
        ClipGainEnvelope leftGain, rightGain;
        // Envelope positions count from the start of the clip, so 999 is the left clip's last
        // sample and 0 the right clip's first. The points at 1000 and -1 lie just outside; if the
        // crossfade followed them there, the level would jump towards 0 dB.
        leftGain.setInternalPoints ({{0, v (-28.0f)}, {999, v (-28.0f)}, {1000, v (0.0f)}});
        rightGain.setInternalPoints ({{-1, v (0.0f)}, {0, v (-9.0f)}, {999, v (-9.0f)}});
        left->setClipGainEnvelope (leftGain);
        right->setClipGainEnvelope (rightGain);
        auto track = std::make_shared<AudioTrack> ("Dialogue");
        track->replaceClips ({left, right});
        // Reaches 100 samples to each side of the cut, over track samples 900 to 1100. Both clips
        // start 1000 samples into a source of 4000, so each has audio to play beyond its own edge.
        ASSERT_TRUE (
            track->addOrUpdateCrossfade (TrackCrossfade (left->getId(), right->getId(), 1000, 100, curve, 2.0f)));

        const auto run = flattenWithFakeWriter (track, 0, 2000, true, {}, {}, folder.getChildFile ("flat.wav"));
        ASSERT_EQ (run.listenerLog->finished, 1);

        // As playback renders it, in blocks of 512 from the same start.
        Buffer played (2, 2000), block, scratch;
        for (int64_t position = 0; position < 2000; position += 512)
        {
            const auto n = (int) std::min<int64_t> (512, 2000 - position);
            block.setSize (2, n);
            track->renderInto (block, scratch, position, true);
            for (int c = 0; c < 2; ++c)
                played.copyFrom (c, (int) position, block, c, 0, n);
        }
        expectEqualAudio (run.writerLog->audio, played);

        // By value across the region: the curve at each clip's end gain, within what the
        // 25-sample gain steps leave of it, on both channels.
        const auto leftEnd = std::pow (10.0f, -28.0f / 20.0f);
        const auto rightStart = std::pow (10.0f, -9.0f / 20.0f);
        for (int c = 0; c < 2; ++c)
            for (int s = 900; s < 1100; ++s)
            {
                // Maps the region to 0 to 1, with the cut at sample 1000 giving 0.5. The level
                // goes from about 0.0199 (0.5 times 0.0398) on the left to about 0.0887 (0.25
                // times 0.3548) on the right.
                const auto x = (float) (s - 900) / 200.0f;
                const auto expected = 0.5f * leftEnd * fadeFallingGain (curve, x, 2.0f) +
                                      0.25f * rightStart * fadeRisingGain (curve, x, 2.0f);
                ASSERT_NEAR (run.writerLog->audio[(size_t) c][(size_t) s], expected, 1.0e-3f)
                    << "channel " << c << " sample " << s;
            }
    }
}

TEST (OfflineRenderJob, AppliesThePluginChainExactly)
{
    TrackFixture fixture;
    auto plugin = makeGainPlugin (0.5f);
    ASSERT_NE (plugin, nullptr);

    const auto run =
        flattenWithFakeWriter (fixture.track, 0, 3500, true, {plugin.get()}, {}, fixture.folder.getChildFile ("f.wav"));
    EXPECT_EQ (run.listenerLog->finished, 1);
    expectEqualAudio (run.writerLog->audio, fixture.referenceRender (0, 3500, true), 0.5f);
    plugin->releaseResources();
}

TEST (OfflineRenderJob, TakesTheHostedPluginChainAsThePluginStoreHoldsIt)
{
    TrackFixture fixture;
    auto plugin = makeGainPlugin (0.5f);
    ASSERT_NE (plugin, nullptr);
    // Holds pointers to plug-in instances, not to the base class AudioProcessor as in the other
    // tests: both the renderer and the job have to take such a vector as it is.
    const std::vector<juce::AudioPluginInstance*> chain {plugin.get()};

    TrackChainRenderer renderer;
    renderer.prepare (fixture.track.get(), 0, true, chain);
    const auto expected = fixture.referenceRender (2500, 3012, true);
    Buffer block (2, 512);
    renderer.renderBlock (block, 2500);
    for (int c = 0; c < 2; ++c)
        for (int i = 0; i < 512; ++i)
            ASSERT_EQ (block.getSample (c, i), expected.getSample (c, i) * 0.5f) << c << " " << i;

    FlattenRun run;
    {
        // The scope destroys the job before its listener, while run keeps the logs for the checks
        // that follow.
        RecordingListener listener (run.listenerLog);
        OfflineRenderJob job (std::make_unique<FakeWriter> (run.writerLog, FakeWriter::Options {}), fixture.track, 0,
                              3500, true, chain, 48000.0, 2, fixture.folder.getChildFile ("f.wav"), &listener);
        job.startThread();
        ASSERT_TRUE (waitForJob (job, *run.listenerLog));
        test::runPostedMessages();
    }
    EXPECT_EQ (run.listenerLog->finished, 1);
    expectEqualAudio (run.writerLog->audio, fixture.referenceRender (0, 3500, true), 0.5f);
    plugin->releaseResources();
}

TEST (OfflineRenderJob, ReportsEachFailureWithItsTextAndEndsEveryStartedFile)
{
    struct Case
    {
        const char* name;
        FakeWriter::Options options;
        const char* error;
        // Counts the write calls, including the one that failed.
        int writes;
    };
    // failWriteAt counts from 0, so 2 fails the third block and three writes are logged. The two
    // finish cases write all of the 4096 samples, 8 blocks of 512. In the last case finish returns
    // true, yet the job must still report an error because the output file does not exist.
    const Case cases[] = {
        {"writer cannot start", {.failStart = true}, "Could not open output file", 0},
        {"third block cannot be written", {.failWriteAt = 2}, "Write failed", 3},
        {"file cannot be finished", {.failFinish = true}, "Could not finish output file", 8},
        {"finish claims success but no file is there", {.createOnFinish = false}, "Could not finish output file", 8},
    };

    for (const auto& c : cases)
    {
        SCOPED_TRACE (c.name);
        TrackFixture fixture;
        const auto output = fixture.folder.getChildFile ("f.wav");
        const auto run = flattenWithFakeWriter (fixture.track, 0, 4096, true, {}, c.options, output);

        // The whole list is compared, so the error must arrive exactly once, with this text, and
        // without a finished report besides.
        EXPECT_EQ (run.listenerLog->errors, (std::vector<juce::String> {c.error}));
        EXPECT_EQ (run.listenerLog->finished, 0);
        EXPECT_EQ ((int) run.writerLog->writes.size(), c.writes);
        EXPECT_TRUE (run.writerLog->everyFileEnded());
    }
}

TEST (OfflineRenderJob, AFailedMoveOntoTheTargetIsAnErrorWithNoFileLeft)
{
    TrackFixture fixture;
    const auto output = fixture.folder.getChildFile ("occupied.wav");
    output.getChildFile ("keep").create(); // a non-empty directory cannot be replaced
    auto log = std::make_shared<ListenerLog>();
    RecordingListener listener (log);

    OfflineRenderJob job (std::make_unique<WavAudioWriter> (24), fixture.track, 0, 2000, true, {}, 48000.0, 2, output,
                          &listener);
    job.startThread();
    // The render itself runs to its end here; only the move inside finish fails, so the listener
    // gets the same text as for a writer that reports a failed finish.
    ASSERT_TRUE (waitForJob (job, *log));

    EXPECT_EQ (log->errors, (std::vector<juce::String> {"Could not finish output file"}));
    EXPECT_EQ (log->finished, 0);
    EXPECT_TRUE (temporaryFilesIn (fixture.folder.getFolder()).isEmpty());
    EXPECT_TRUE (output.isDirectory());
}

TEST (OfflineRenderJob, AnUnopenableOutputFileIsReported)
{
    TrackFixture fixture;
    // A regular file cannot contain another, so opening plain/f.wav must fail when the job starts
    // its writer.
    fixture.folder.getChildFile ("plain").replaceWithText ("x");
    auto log = std::make_shared<ListenerLog>();
    RecordingListener listener (log);

    OfflineRenderJob job (std::make_unique<WavAudioWriter> (24), fixture.track, 0, 2000, true, {}, 48000.0, 2,
                          fixture.folder.getChildFile ("plain/f.wav"), &listener);
    job.startThread();
    ASSERT_TRUE (waitForJob (job, *log));
    EXPECT_EQ (log->errors, (std::vector<juce::String> {"Could not open output file"}));
}

//==============================================================================
TEST (OfflineRenderJob, CancelAndWaitDiscardsTheFileAndSilencesTheListener)
{
    TrackFixture fixture;
    auto log = std::make_shared<ListenerLog>();
    auto writerLog = std::make_shared<WriterLog>();
    RecordingListener listener (log);

    // The writer holds in the write with index 6, the seventh. Six blocks, 3072 samples, are
    // written by then, which is past the first progress report and far from the end at 48000.
    OfflineRenderJob job (std::make_unique<FakeWriter> (writerLog, FakeWriter::Options {.holdAtWrite = 6}),
                          fixture.track, 0, 48000, true, {}, 48000.0, 2, fixture.folder.getChildFile ("f.wav"),
                          &listener);
    job.startThread();
    // Waits without running messages: a progress report already sent has to stay queued, or it
    // would reach the listener before the cancel and the check for no calls would fail.
    ASSERT_TRUE (waitWithoutMessages ([&] { return writerLog->writesStarted.load() > 6; }));
    // One progress report (after 2048 samples) may be queued; it must not arrive either.
    job.cancelAndWait();
    // Delivers whatever is still queued. Without this the count of 0 would only show that nobody
    // had run the messages yet.
    test::runPostedMessages();

    EXPECT_FALSE (job.isThreadRunning());
    EXPECT_EQ (writerLog->aborts, 1);
    EXPECT_EQ (writerLog->finishes, 0);
    EXPECT_EQ (log->calls, 0);
}

/** A real WAV writer that, once a progress report is surely on its way, holds until the job
    is asked to exit: the render is still running when the job is destroyed, however quickly
    the machine renders or however late the test gets to run. */
class WavWriterHeldUntilCancelled final : public IAudioWriter
{
public:
    bool start (const juce::File& file, double sampleRate, int numChannels) override
    {
        return writer.start (file, sampleRate, numChannels);
    }

    bool writeNextBuffer (const juce::AudioBuffer<float>& buffer, int numSamples) override
    {
        if (! writer.writeNextBuffer (buffer, numSamples))
            return false;
        written += numSamples;
        // Two intervals are 4096 samples, the eighth block of 512. The first report, due after
        // 2048, was sent before this write began, so the test can wait for it while the job is
        // held here. The loop asks the thread it runs on, so it ends only on a JUCE thread that is
        // told to stop.
        if (written >= 2 * OfflineRenderJob::progressInterval)
            while (! juce::Thread::currentThreadShouldExit())
                std::this_thread::sleep_for (std::chrono::milliseconds (1));
        // Still reports success after the cancel, since the block was written. The job has to
        // notice the request to exit by itself and must not take it for a failed write, which
        // would reach the listener as an error.
        return true;
    }

    bool makeWrittenDurable() override { return writer.makeWrittenDurable(); }
    bool finish() override { return writer.finish(); }
    bool abort() override { return writer.abort(); }

private:
    WavAudioWriter writer {24};
    juce::int64 written = 0;
};

TEST (OfflineRenderJob, CancellingARealRenderLeavesNoFile)
{
    TrackFixture fixture;
    const auto output = fixture.folder.getChildFile ("cancelled.wav");
    auto log = std::make_shared<ListenerLog>();
    RecordingListener listener (log);

    {
        // Ten minutes of audio, 28.8 million samples, of which the held writer lets only the first
        // 4096 through.
        OfflineRenderJob job (std::make_unique<WavWriterHeldUntilCancelled>(), fixture.track, 0, 48000 * 600, true, {},
                              48000.0, 2, output, &listener);
        job.startThread();
        // A progress report proves that the file was started and partly written, so there is
        // something on disk for the cancel to remove.
        ASSERT_TRUE (test::pumpMessagesUntil ([&] { return ! log->progress.empty(); }));
    } // the destructor cancels and waits

    test::runPostedMessages();
    EXPECT_EQ (log->finished, 0);
    EXPECT_TRUE (log->errors.empty());
    EXPECT_FALSE (output.exists());
    EXPECT_TRUE (temporaryFilesIn (fixture.folder.getFolder()).isEmpty());
}

TEST (OfflineRenderJob, ADestroyedListenerIsNeverCalled)
{
    TrackFixture fixture;

    // Destroyed after the job ended, with its reports still queued.
    {
        auto log = std::make_shared<ListenerLog>();
        auto listener = std::make_unique<RecordingListener> (log);
        OfflineRenderJob job (std::make_unique<FakeWriter> (std::make_shared<WriterLog>(), FakeWriter::Options {}),
                              fixture.track, 0, 10000, true, {}, 48000.0, 2, fixture.folder.getChildFile ("a.wav"),
                              listener.get());
        job.startThread();
        // Waits for the thread alone and runs no messages, so the progress reports and the final
        // one are still queued when the listener is destroyed. They must then be dropped, since
        // the job was given a plain pointer to it.
        ASSERT_TRUE (job.waitForThreadToExit (60000));
        listener.reset();
        test::runPostedMessages();
        EXPECT_EQ (log->calls, 0);
    }

    // Destroyed while the job still runs.
    {
        auto log = std::make_shared<ListenerLog>();
        auto writerLog = std::make_shared<WriterLog>();
        auto listener = std::make_unique<RecordingListener> (log);
        // Holds in the sixth write, so the job is certainly still running when the listener is
        // destroyed below.
        OfflineRenderJob job (std::make_unique<FakeWriter> (writerLog, FakeWriter::Options {.holdAtWrite = 5}),
                              fixture.track, 0, 10000, true, {}, 48000.0, 2, fixture.folder.getChildFile ("b.wav"),
                              listener.get());
        job.startThread();
        ASSERT_TRUE (waitWithoutMessages ([&] { return writerLog->writesStarted.load() > 5; }));
        // Destroyed before the cancel on purpose: for a moment the job runs with a listener that
        // no longer exists, and it must still end its file properly.
        listener.reset();
        job.cancelAndWait();
        test::runPostedMessages();
        EXPECT_TRUE (writerLog->everyFileEnded());
    }
}

TEST (OfflineRenderJob, WithoutAListenerItStillWritesTheFile)
{
    TrackFixture fixture;
    const auto output = fixture.folder.getChildFile ("quiet.wav");
    OfflineRenderJob job (std::make_unique<WavAudioWriter> (24), fixture.track, 0, 6000, true, {}, 48000.0, 2, output,
                          nullptr);
    job.startThread();
    // There is no listener log to wait on, so the test waits for the thread itself. The file is
    // complete once the thread has ended.
    ASSERT_TRUE (job.waitForThreadToExit (60000));
    EXPECT_EQ (readWav (output).audio.getNumSamples(), 6000);
}

//==============================================================================
namespace
{
/** An insert that multiplies by a gain, and records whether the thread it runs on flushes
    denormals (a denormal times 0.5 is 0 only then). */
class DenormalProbe final : public AudioNode
{
public:
    DenormalProbe() : AudioNode (2, 2) {}

    const juce::String getName() const override { return "DenormalProbe"; }

    void processBlock (juce::AudioBuffer<float>& buffer, juce::MidiBuffer&) override
    {
        // Volatile keeps the compiler from working out the product in advance, which would not
        // show how this thread treats denormals. 1e-39 is below the smallest normal float, about
        // 1.18e-38, and half of it can still be represented, so the product is 0 only if denormals
        // are flushed.
        volatile float small = 1.0e-39f;
        flushes = (small * 0.5f) == 0.0f;
        // The gain of 2 takes 3.4e38 past the largest float, so infinities also arise inside the
        // chain and not only in the file.
        buffer.applyGain (2.0f);
    }

    using AudioNode::processBlock;

    // Written on the job's thread and read by the test, hence atomic.
    std::atomic<bool> flushes {false};
};
} // namespace

// A file holding NaN, infinities, denormals and the largest floats, rendered through an
// insert with gain 2: the written file holds only finite samples, and no denormal.
TEST (OfflineRenderJob, WritesOnlyFiniteSamplesFromAFileThatHoldsInvalidOnes)
{
    test::TemporaryFolder folder;
    const float nan = std::numeric_limits<float>::quiet_NaN();
    const float inf = std::numeric_limits<float>::infinity();
    const float largest = std::numeric_limits<float>::max();
    // Each value pairs with the one at the same index in out: NaN and the denormal become 0, an
    // infinity becomes the largest float of its sign, 3.4e38 doubled overflows and ends there too,
    // and 0.25 is simply doubled to 0.5.
    const float in[] = {nan, inf, -inf, 1.0e-40f, 3.4e38f, -3.4e38f, 0.25f};
    const float out[] = {0.0f, largest, -largest, 0.0f, largest, -largest, 0.5f};
    constexpr int kinds = (int) std::size (in);

    const auto file = folder.getChildFile ("invalid.wav");
    // Repeats the seven values along the file, so sample 8 holds the infinity of index 1, and each
    // kind occurs at many places within the blocks.
    ASSERT_TRUE (test::writeFloatWavFile (file, 2, 1000, 48000.0,
                                          [&] (int, juce::int64 sample) { return in[sample % kinds]; }));
    auto source = AudioFile::get (file);
    ASSERT_NE (source, nullptr);
    auto track = std::make_shared<AudioTrack> ("Invalid");
    track->replaceClips ({AudioClip::create (source, 0, 0, 1000)});

    DenormalProbe probe;
    // The test prepares the probe itself, for the 48 kHz and the blocks of up to 512 samples that
    // the job will send it.
    probe.setPlayConfigDetails (2, 2, 48000.0, 512);
    probe.prepareToPlay (48000.0, 512);
    const auto run = flattenWithFakeWriter (track, 0, 1000, false, {&probe}, {}, folder.getChildFile ("out.wav"));
    ASSERT_EQ (run.listenerLog->finished, 1);
    EXPECT_TRUE (probe.flushes.load()) << "the offline thread does not flush denormals";

    ASSERT_EQ (run.writerLog->audio.size(), 2u);
    for (int c = 0; c < 2; ++c)
    {
        ASSERT_EQ (run.writerLog->audio[(size_t) c].size(), 1000u);
        // An exact comparison also catches NaN, which equals nothing, not even itself.
        for (int i = 0; i < 1000; ++i)
            ASSERT_EQ (run.writerLog->audio[(size_t) c][(size_t) i], out[i % kinds]) << "channel " << c << " sample " << i;
    }
}
