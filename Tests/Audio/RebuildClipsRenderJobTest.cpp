/*
 * Runs clip rebuild jobs on their own thread over small generated source files, then checks the
 * audio written, the result records and the listener calls. Most tests go through rebuild(), which
 * builds a job from a track and options, waits for it, runs the posted messages and hands back the
 * log and results. Tests that must keep the listener or job in their own hands build the job
 * directly. Real files are read back and compared within 24-bit quantisation, while a fake writer
 * serves for exact comparisons, injected failures and a write held open. Listener calls arrive
 * through the message queue, so the queue is run before a log is judged.
 */
#include "Audio/RebuildClipsRenderJob.h"
#include "Automation/VolumeDbCurve.h"
#include "OfflineRenderTestSupport.h"

#include <gtest/gtest.h>

using namespace offlinetest;

namespace
{
// The expected numbers below depend on this value: a handle of 0.5 s becomes 24000 samples, so
// another rate would shift the offsets and file lengths in the handle tests.
constexpr double rate = 48000.0;

// What remains of a run once its job and listener are gone.
struct RebuildRun
{
    // Shared with the listener, which dies when rebuild() returns, so the log can still be read
    // afterwards.
    std::shared_ptr<ListenerLog> log = std::make_shared<ListenerLog>();
    std::vector<ClipRenderResult> results;
};

// Tests name just the fields they change. Designated initialisers must follow declaration order,
// so moving a field here can break those calls.
struct RebuildOptions
{
    int64_t start = 0;
    // Lies beyond the clips of the tests that leave it alone, so the range cuts nothing unless a
    // test sets it.
    int64_t end = 1000000;
    // With no handles a file holds exactly the clip's own samples: a clip from 0 to 2000 gives
    // 2000 samples.
    double handleSeconds = 0.0;
    bool wholeFile = false;
    bool applyClipGain = true;
    int numChannels = 2;
    // Plain pointers: the test keeps ownership and must keep the processors alive until the job
    // has ended.
    std::vector<juce::AudioProcessor*> processors {};
    // Left empty, the job writes real WAV files into the output directory; a test sets it to put a
    // FakeWriter in their place.
    RebuildClipsRenderJob::WriterFactory writerFactory {};
};

/** Runs a rebuild job of the track into the folder to its end. */
RebuildRun rebuild (std::shared_ptr<const AudioTrack> track, const juce::File& outputDirectory,
                    const RebuildOptions& options = {})
{
    RebuildRun run;
    // Declared before the job, so it is destroyed after it: the job is given a plain pointer to
    // this listener.
    RecordingListener listener (run.log);
    RebuildClipsRenderJob job (std::move (track), options.start, options.end, options.handleSeconds, options.wholeFile,
                               options.applyClipGain, options.processors, rate, options.numChannels, outputDirectory,
                               &listener, options.writerFactory);
    EXPECT_EQ (job.getThreadName(), "RebuildClipsRenderJob");
    job.startThread();
    // An EXPECT, since gtest's ASSERT macros return without a value and cannot be used in a
    // function that returns one.
    EXPECT_TRUE (waitForJob (job, *run.log));
    // Delivers callbacks that are still queued while the listener is alive; without it the log
    // could lack the final call.
    test::runPostedMessages();
    EXPECT_FALSE (run.log->calledOffMessageThread);
    // Taken after the wait, when the thread no longer adds to them, and before the job goes out of
    // scope.
    run.results = job.results();
    return run;
}

std::shared_ptr<AudioTrack> trackWith (std::vector<std::shared_ptr<AudioClip>> clips)
{
    auto track = std::make_shared<AudioTrack> ("Effects");
    track->replaceClips (std::move (clips));
    return track;
}

/** Expects the file to hold the source's samples [sourceStart, sourceStart + length) from
    its first sample, within 24-bit quantisation; a mono source is expected on every channel. */
void expectSourceAudio (const WavContents& wav, int sourceChannels, int64_t sourceStart, int length, float gain = 1.0f)
{
    ASSERT_TRUE (wav.readable);
    // A longer file passes too, so callers that care about the exact length check it themselves. A
    // failed ASSERT here leaves this helper but not the test that called it.
    ASSERT_GE (wav.audio.getNumSamples(), length);
    for (int c = 0; c < wav.numChannels; ++c)
        for (int i = 0; i < length; ++i)
            ASSERT_NEAR (wav.audio.getSample (c, i), sourceValue (sourceChannels == 1 ? 0 : c, sourceStart + i) * gain,
                         step24)
                << "channel " << c << " sample " << i;
}
} // namespace

//==============================================================================
TEST (RebuildClipsRenderJob, HandlesAreCutAtTheStartOfTheFile)
{
    // The read starts one handle before the clip, but not before sample 0, and the offset is the
    // clip's distance from there. For 10000 the handle would reach -14000, so the read starts at 0
    // and the offset is 10000; for 100000 it starts at 76000 and the offset is the full 24000.
    struct Case
    {
        int64_t fileStart;
        int64_t readStart;
        int64_t sourceOffset;
    };
    // 0.5 s at 48 kHz: handles of 24000 samples.
    for (const auto& c : {Case {10000, 0, 10000}, Case {100000, 76000, 24000}})
    {
        SCOPED_TRACE (c.fileStart);
        test::TemporaryFolder folder;
        const auto source = makeSourceFile (folder, "source.wav", 2, 200000);
        ASSERT_NE (source, nullptr);
        // The clip plays 3000 samples of the source, from c.fileStart on, at session positions
        // 50000 to 53000.
        const auto clip = AudioClip::create (source, c.fileStart, 50000, 53000);
        const auto run = rebuild (trackWith ({clip}), folder.getFolder(), {.handleSeconds = 0.5});

        EXPECT_EQ (run.log->finished, 1);
        ASSERT_EQ (run.results.size(), 1u);
        const auto& result = run.results[0];
        EXPECT_EQ (result.clipId, clip->getId());
        // Counted from the start of the new file, not of the source: it is where the clip begins
        // behind its leading handle.
        EXPECT_EQ (result.sourceOffset, c.sourceOffset);
        // The session range stays that of the clip; the handles lengthen the file but not the
        // result's range.
        EXPECT_EQ (result.startSample, 50000);
        EXPECT_EQ (result.endSample, 53000);

        // The file runs from the read start to the clip's end plus the handle.
        const auto wav = readWav (result.file);
        EXPECT_EQ (wav.bitsPerSample, 24);
        // The first case gives 10000 + 3000 + 24000 - 0 = 37000 samples, the second 100000 + 3000
        // + 24000 - 76000 = 51000.
        EXPECT_EQ (wav.audio.getNumSamples(), c.fileStart + 3000 + 24000 - c.readStart);
        expectSourceAudio (wav, 2, c.readStart, wav.audio.getNumSamples());
    }
}

TEST (RebuildClipsRenderJob, HandlesAreCutAtTheEndOfTheFile)
{
    test::TemporaryFolder folder;
    const auto source = makeSourceFile (folder, "source.wav", 2, 60000);
    const auto clip = AudioClip::create (source, 50000, 0, 8000); // reaches the file's end
    const auto run = rebuild (trackWith ({clip}), folder.getFolder(), {.handleSeconds = 0.5});

    ASSERT_EQ (run.results.size(), 1u);
    EXPECT_EQ (run.results[0].sourceOffset, 24000);
    // The read starts at 50000 - 24000 = 26000. Clip end plus handle would be 58000 + 24000 =
    // 82000, past the source's 60000 samples, so the file stops there and holds 34000.
    EXPECT_EQ (readWav (run.results[0].file).audio.getNumSamples(), 60000 - 26000);
}

TEST (RebuildClipsRenderJob, NamesEveryFileByAFreshUuidOf32HexDigits)
{
    test::TemporaryFolder folder;
    const auto source = makeSourceFile (folder, "source.wav", 1, 20000);
    // A folder of its own, so that the source file is not counted among the files written.
    const auto output = folder.getChildFile ("out");
    output.createDirectory();
    const auto run = rebuild (
        trackWith ({AudioClip::create (source, 0, 0, 1000), AudioClip::create (source, 5000, 2000, 3000)}), output);

    ASSERT_EQ (run.results.size(), 2u);
    // Both clips use the same source, yet outside whole-file mode each gets its own file and so
    // its own id.
    EXPECT_NE (run.results[0].audioFileId, run.results[1].audioFileId);
    for (const auto& result : run.results)
    {
        EXPECT_EQ (result.audioFileId.length(), 32);
        EXPECT_TRUE (result.audioFileId.containsOnly ("0123456789abcdef")) << result.audioFileId;
        EXPECT_EQ (result.file, output.getChildFile (result.audioFileId + ".wav"));
        EXPECT_TRUE (result.file.existsAsFile());
    }
    // Also shows that no temporary or partial file is left beside the two results.
    EXPECT_EQ (output.getNumberOfChildFiles (juce::File::findFiles), 2);
}

TEST (RebuildClipsRenderJob, WholeFileModeWritesOneFilePerSourceAndMapsEachClip)
{
    test::TemporaryFolder folder;
    const auto first = makeSourceFile (folder, "first.wav", 2, 30000);
    const auto second = makeSourceFile (folder, "second.wav", 2, 12000);

    // The first clip starts before the range and is rendered from the range start.
    const auto a = AudioClip::create (first, 1000, 0, 4000);
    const auto b = AudioClip::create (second, 200, 4000, 6000);
    const auto c = AudioClip::create (first, 20000, 6000, 9000);
    const auto output = folder.getChildFile ("out");
    output.createDirectory();
    const auto run = rebuild (trackWith ({a, b, c}), output, {.start = 1500, .end = 8000, .wholeFile = true});

    EXPECT_EQ (run.log->finished, 1);
    ASSERT_EQ (run.results.size(), 3u);
    EXPECT_EQ (output.getNumberOfChildFiles (juce::File::findFiles), 2);

    // File by file in order of first appearance, clip order within a file.
    EXPECT_EQ (run.results[0].clipId, a->getId());
    EXPECT_EQ (run.results[1].clipId, c->getId());
    EXPECT_EQ (run.results[2].clipId, b->getId());
    EXPECT_EQ (run.results[0].audioFileId, run.results[1].audioFileId);
    EXPECT_NE (run.results[0].audioFileId, run.results[2].audioFileId);

    EXPECT_EQ (run.results[0].sourceOffset, 1000 + 1500); // file start plus the part cut off
    EXPECT_EQ (run.results[0].startSample, 1500);
    EXPECT_EQ (run.results[0].endSample, 4000);
    EXPECT_EQ (run.results[1].sourceOffset, 20000);
    EXPECT_EQ (run.results[1].startSample, 6000);
    EXPECT_EQ (run.results[1].endSample, 8000); // cut at the range end
    // The whole source is copied from its sample 0, so an uncut clip keeps its own file start as
    // offset.
    EXPECT_EQ (run.results[2].sourceOffset, 200);

    const auto whole = readWav (run.results[0].file);
    // The range from 1500 to 8000 cuts the clips' results but not the file, which keeps the
    // source's full length.
    EXPECT_EQ (whole.audio.getNumSamples(), 30000);
    expectSourceAudio (whole, 2, 0, 30000);
    EXPECT_EQ (readWav (run.results[2].file).audio.getNumSamples(), 12000);
}

TEST (RebuildClipsRenderJob, AMonoSourceFillsEveryOutputChannel)
{
    test::TemporaryFolder folder;
    const auto source = makeSourceFile (folder, "mono.wav", 1, 10000);
    const auto run = rebuild (trackWith ({AudioClip::create (source, 3000, 0, 2000)}), folder.getFolder());

    ASSERT_EQ (run.results.size(), 1u);
    const auto wav = readWav (run.results[0].file);
    // The channel count comes from the job's options, 2 by default, and not from the source.
    EXPECT_EQ (wav.numChannels, 2);
    EXPECT_EQ (wav.audio.getNumSamples(), 2000);
    expectSourceAudio (wav, 1, 3000, 2000);
}

TEST (RebuildClipsRenderJob, ClipGainIsOneValuePerBlockAndOnlyWithTheFlag)
{
    test::TemporaryFolder folder;
    const auto source = makeSourceFile (folder, "source.wav", 2, 20000);
    const auto clip = AudioClip::create (source, 4000, 10000, 12000);
    ClipGainEnvelope ramp;
    // Envelope positions count from the clip's start, so 0 and 1999 are the first and last of its
    // 2000 samples.
    ramp.setInternalPoints (
        {{0, VolumeDbCurve::dbToNormalized (-20.0f)}, {1999, VolumeDbCurve::dbToNormalized (0.0f)}});
    clip->setClipGainEnvelope (ramp);
    const auto track = trackWith ({clip});

    // The envelope is already set on the clip here, so unchanged source audio proves that the flag
    // alone switches it off.
    const auto off = rebuild (track, folder.getFolder(), {.applyClipGain = false});
    ASSERT_EQ (off.results.size(), 1u);
    expectSourceAudio (readWav (off.results[0].file), 2, 4000, 2000);

    const auto on = rebuild (track, folder.getFolder(), {.applyClipGain = true});
    ASSERT_EQ (on.results.size(), 1u);
    const auto wav = readWav (on.results[0].file);
    ASSERT_EQ (wav.audio.getNumSamples(), 2000);
    // The step must equal the job's block size, because the gain jumps at block borders: blocks
    // start at 0, 512, 1024 and 1536.
    for (int blockStart = 0; blockStart < 2000; blockStart += 512)
    {
        // The last block is short: 2000 - 1536 = 464 samples, so its gain is taken at session
        // sample 10000 + 1536 + 232 = 11768.
        const auto n = std::min (512, 2000 - blockStart);
        // The gain at the block's middle sample, for the whole block.
        const auto gain = clip->getClipGainLinearAtSessionSample (10000 + blockStart + n / 2);
        for (int c = 0; c < 2; ++c)
            for (int i = blockStart; i < blockStart + n; ++i)
                ASSERT_NEAR (wav.audio.getSample (c, i), sourceValue (c, 4000 + i) * gain, step24) << c << " " << i;
    }
    // Guards against an envelope that does nothing, where a gain of 1 on both sides would pass the
    // loop above. The ramp starts at -20 dB, a factor of 0.1, and is still below 0.2 at the first
    // block's middle.
    EXPECT_LT (wav.audio.getSample (0, 0), sourceValue (0, 4000) * 0.2f);
}

TEST (RebuildClipsRenderJob, AppliesThePluginChainExactly)
{
    test::TemporaryFolder folder;
    const auto source = makeSourceFile (folder, "source.wav", 2, 8000);
    auto plugin = makeGainPlugin (0.5f);
    ASSERT_NE (plugin, nullptr);
    auto writerLog = std::make_shared<WriterLog>();

    // The fake writer keeps the samples as they were handed over, without 24-bit rounding, so the
    // comparison below can demand equality.
    const auto run = rebuild (trackWith ({AudioClip::create (source, 1000, 0, 3000)}), folder.getFolder(),
                              {.processors = {plugin.get()}, .writerFactory = [writerLog] {
                                   return std::make_unique<FakeWriter> (writerLog, FakeWriter::Options {});
                               }});

    EXPECT_EQ (run.log->finished, 1);
    ASSERT_EQ (writerLog->audio.size(), 2u);
    ASSERT_EQ (writerLog->audio[0].size(), 3000u);
    for (int c = 0; c < 2; ++c)
        for (int i = 0; i < 3000; ++i)
            ASSERT_EQ (writerLog->audio[(size_t) c][(size_t) i], sourceValue (c, 1000 + i) * 0.5f) << c << " " << i;
    // The test owns the plug-in and releases it once the job that used it is gone.
    plugin->releaseResources();
}

TEST (RebuildClipsRenderJob, TakesTheHostedPluginChainAsThePluginStoreHoldsIt)
{
    test::TemporaryFolder folder;
    const auto source = makeSourceFile (folder, "source.wav", 2, 8000);
    auto plugin = makeGainPlugin (0.5f);
    ASSERT_NE (plugin, nullptr);
    // A vector of AudioPluginInstance pointers, unlike the AudioProcessor pointers in
    // RebuildOptions. It goes straight to the constructor, so this test cannot use rebuild().
    const std::vector<juce::AudioPluginInstance*> chain {plugin.get()};

    auto log = std::make_shared<ListenerLog>();
    std::vector<ClipRenderResult> results;
    {
        // The inner scope ends the job and its listener before the plug-in is released below; the
        // log and results are declared outside it to survive.
        RecordingListener listener (log);
        RebuildClipsRenderJob job (trackWith ({AudioClip::create (source, 1000, 0, 3000)}), 0, 3000, 0.0, false, true,
                                   chain, rate, 2, folder.getFolder(), &listener);
        job.startThread();
        ASSERT_TRUE (waitForJob (job, *log));
        test::runPostedMessages();
        results = job.results();
    }

    EXPECT_EQ (log->finished, 1);
    ASSERT_EQ (results.size(), 1u);
    expectSourceAudio (readWav (results[0].file), 2, 1000, 3000, 0.5f);
    plugin->releaseResources();
}

TEST (RebuildClipsRenderJob, ReportsProgressOverAllFilesThenFinishes)
{
    test::TemporaryFolder folder;
    const auto source = makeSourceFile (folder, "source.wav", 2, 20000);
    // Two files of 2500 samples, 5000 in all; the count since the last report carries over
    // from one file to the next: reports after 2048 and 4548 samples.
    const auto run =
        rebuild (trackWith ({AudioClip::create (source, 0, 0, 2500), AudioClip::create (source, 0, 3000, 5500)}),
                 folder.getFolder());

    // Reports come once at least 2048 samples have gathered, checked per 512-sample block. The
    // first file reports at 2048 and leaves 452; four blocks of the second make 452 + 2048 = 2500,
    // so the next report is at 2500 + 2048 = 4548. Divided by 5000 these are 0.4096 and 0.9096.
    // The last 452 samples bring no report of 1.0, just the finish call.
    EXPECT_EQ (run.log->progress, (std::vector<float> {0.4096f, 0.9096f}));
    EXPECT_EQ (run.log->finished, 1);
}

TEST (RebuildClipsRenderJob, NothingToRenderFinishesWithNoResults)
{
    test::TemporaryFolder folder;
    const auto source = makeSourceFile (folder, "source.wav", 2, 20000);
    const auto output = folder.getChildFile ("out");
    output.createDirectory();

    // The clip ends exactly where the range starts. Ends are exclusive, so the two share no sample
    // and nothing is rendered.
    const auto outside =
        rebuild (trackWith ({AudioClip::create (source, 0, 0, 1000)}), output, {.start = 1000, .end = 5000});
    EXPECT_EQ (outside.log->finished, 1);
    EXPECT_TRUE (outside.results.empty());

    // An unresolved clip has no source to read; it is skipped and does not count as an error.
    const auto noSource = rebuild (trackWith ({AudioClip::createUnresolved ("gone", 0, 0, 1000)}), output);
    EXPECT_EQ (noSource.log->finished, 1);
    EXPECT_TRUE (noSource.results.empty());

    // A null track is treated like an empty one: the job still runs and reports that it finished.
    const auto noTrack = rebuild (nullptr, output);
    EXPECT_EQ (noTrack.log->finished, 1);
    // Covers all three runs, which share this folder: none may leave even an empty file behind.
    EXPECT_EQ (output.getNumberOfChildFiles (juce::File::findFilesAndDirectories), 0);
}

TEST (RebuildClipsRenderJob, FailuresEndTheJobAndNoResultNamesAMissingFile)
{
    struct Case
    {
        const char* name;
        FakeWriter::Options secondFile; // the first file always succeeds
        const char* error;
    };
    // Each case breaks the second file at a different stage. In the last one the writer reports
    // success without creating a file, so the job has to look for the file itself and reports the
    // same error as for a failed finish.
    const Case cases[] = {
        {"second file cannot start", {.failStart = true}, "Could not open output file"},
        {"second file cannot be written", {.failWriteAt = 1}, "Write failed"},
        {"second file cannot be finished", {.failFinish = true}, "Could not finish output file"},
        {"second file claims success but is missing", {.createOnFinish = false}, "Could not finish output file"},
    };

    for (const auto& c : cases)
    {
        SCOPED_TRACE (c.name);
        test::TemporaryFolder folder;
        const auto source = makeSourceFile (folder, "source.wav", 2, 20000);
        auto writerLog = std::make_shared<WriterLog>();
        // Counts the writers made, which picks the well-behaved options for the first file and the
        // failing ones afterwards.
        int made = 0;
        RebuildOptions options;
        options.writerFactory = [&]
        { return std::make_unique<FakeWriter> (writerLog, made++ == 0 ? FakeWriter::Options {} : c.secondFile); };

        const auto run =
            rebuild (trackWith ({AudioClip::create (source, 0, 0, 2000), AudioClip::create (source, 0, 3000, 5000),
                                 AudioClip::create (source, 0, 6000, 8000)}),
                     folder.getFolder(), options);

        EXPECT_EQ (run.log->errors, (std::vector<juce::String> {c.error}));
        EXPECT_EQ (run.log->finished, 0);
        // There are three clips, so a count of 2 means the third file was never begun.
        EXPECT_EQ (made, 2) << "the job ended at the failure";
        EXPECT_TRUE (writerLog->everyFileEnded());
        // The file completed before the failure keeps its result; the failed one adds none.
        ASSERT_EQ (run.results.size(), 1u);
        EXPECT_TRUE (run.results[0].file.existsAsFile());
    }
}

TEST (RebuildClipsRenderJob, AnUnwritableOutputDirectoryIsReported)
{
    test::TemporaryFolder folder;
    const auto source = makeSourceFile (folder, "source.wav", 2, 20000);
    // A plain file stands where the directory should be, so no file can be created inside it,
    // whatever the user's permissions.
    const auto notADirectory = folder.getChildFile ("plain");
    notADirectory.replaceWithText ("x");

    const auto run = rebuild (trackWith ({AudioClip::create (source, 0, 0, 2000)}), notADirectory);
    EXPECT_EQ (run.log->errors, (std::vector<juce::String> {"Could not open output file"}));
    EXPECT_TRUE (run.results.empty());
}

TEST (RebuildClipsRenderJob, CancelAndWaitAbortsTheCurrentFileAndSilencesTheListener)
{
    test::TemporaryFolder folder;
    const auto source = makeSourceFile (folder, "source.wav", 2, 20000);
    auto writerLog = std::make_shared<WriterLog>();
    auto log = std::make_shared<ListenerLog>();
    RecordingListener listener (log);

    // The fake writer holds the job inside a write, so the cancellation surely lands in the middle
    // of a file.
    RebuildClipsRenderJob job (
        trackWith ({AudioClip::create (source, 0, 0, 10000)}), 0, 20000, 0.0, false, true, {}, rate, 2,
        folder.getFolder(), &listener,
        [writerLog] { return std::make_unique<FakeWriter> (writerLog, FakeWriter::Options {.holdAtWrite = 6}); });
    job.startThread();
    // Waits without running messages, so callbacks posted so far stay queued. At 512 samples a
    // write, six finished writes make 3072 samples, past the 2048 at which progress is reported.
    ASSERT_TRUE (waitWithoutMessages ([&] { return writerLog->writesStarted.load() > 6; }));
    job.cancelAndWait();
    // Gives anything still queued its chance to arrive; without this, the zero calls expected
    // below would prove nothing.
    test::runPostedMessages();

    EXPECT_EQ (writerLog->aborts, 1);
    EXPECT_EQ (writerLog->finishes, 0);
    EXPECT_EQ (log->calls, 0);
    // The aborted file must not appear as a result, since it was never finished.
    EXPECT_TRUE (job.results().empty());
}

TEST (RebuildClipsRenderJob, ADestroyedListenerIsNeverCalled)
{
    test::TemporaryFolder folder;
    const auto source = makeSourceFile (folder, "source.wav", 2, 20000);
    auto log = std::make_shared<ListenerLog>();
    auto listener = std::make_unique<RecordingListener> (log);

    RebuildClipsRenderJob job (trackWith ({AudioClip::create (source, 0, 0, 10000)}), 0, 20000, 0.0, false, true, {},
                               rate, 2, folder.getFolder(), listener.get());
    job.startThread();
    // Blocks this thread instead of running its messages, so the job ends with its callbacks still
    // undelivered.
    ASSERT_TRUE (job.waitForThreadToExit (60000));
    listener.reset(); // its progress reports and onRenderFinished are still queued
    test::runPostedMessages();

    EXPECT_EQ (log->calls, 0);
    // The results belong to the job and do not depend on a listener being there to hear of them.
    ASSERT_EQ (job.results().size(), 1u);
    EXPECT_TRUE (job.results()[0].file.existsAsFile());
}
