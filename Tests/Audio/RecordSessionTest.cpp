#include "Audio/RecordSession.h"
#include "../Benchmarks/AllocationCounting.h"
#include "Audio/AudioTrackNode.h"
#include "Audio/GraphModule.h"
#include "Audio/GraphRuntimeUpdater.h"
#include "Audio/Recorder.h"
#include "Platform/SanitizerBuild.h"
#include "GraphTestSupport.h"
#include "JackTestSupport.h"
#include "LogCapture.h"
#include "Model/DeleteTracksRequest.h"
#include "Model/TrackGroupFolder.h"
#include "ProcessKillPoints.h"

#include <gtest/gtest.h>
#include <juce_audio_formats/juce_audio_formats.h>

#include <signal.h>
#include <unistd.h>

#include <cstdlib>
#include <functional>
#include <limits>
#include <mutex>
#include <thread>

namespace
{
using graphtest::GraphFixture;

/** Frames and channels of a WAV file; {-1, -1} when it cannot be read. */
std::pair<juce::int64, int> wavShape (const juce::File& file)
{
    auto stream = file.createInputStream();
    if (stream == nullptr)
        return {-1, -1};
    juce::WavAudioFormat wav;
    std::unique_ptr<juce::AudioFormatReader> reader (wav.createReaderFor (stream.release(), true));
    if (reader == nullptr)
        return {-1, -1};
    return {reader->lengthInSamples, (int) reader->numChannels};
}

/** A test signal that 16-bit WAV keeps exactly (a multiple of 1/32768 within +-0.49), different
    on every channel and never repeating within a ring: a sample written out of place shows. */
float signalAt (int channel, int64_t sample)
{
    const auto step = (sample * 31 + (sample / 32000) * 977 + channel * 7919) % 32000;
    return (float) (step - 16000) / 32768.0f;
}

/** Fills the first numSamples samples of every channel with the signal from the sample on. */
void fillWithSignal (juce::AudioBuffer<float>& block, int64_t from, int numSamples)
{
    for (int channel = 0; channel < block.getNumChannels(); ++channel)
    {
        auto* data = block.getWritePointer (channel);
        for (int i = 0; i < numSamples; ++i)
            data[i] = signalAt (channel, from + i);
    }
}

/** Reads the WAV file in pieces and checks that its first numSamples frames equal the signal
    on every channel. An empty text when they do; otherwise where they first differ. */
juce::String compareWithSignal (const juce::File& file, int numChannels, int64_t numSamples)
{
    auto stream = file.createInputStream();
    juce::WavAudioFormat wav;
    std::unique_ptr<juce::AudioFormatReader> reader (stream == nullptr ? nullptr
                                                                       : wav.createReaderFor (stream.release(), true));
    if (reader == nullptr)
        return "cannot read " + file.getFullPathName();
    if ((int) reader->numChannels != numChannels || reader->lengthInSamples < numSamples)
        return "the file has " + juce::String ((int) reader->numChannels) + " channels and " +
               juce::String (reader->lengthInSamples) + " frames";

    juce::AudioBuffer<float> piece (numChannels, 65536);
    for (int64_t at = 0; at < numSamples; at += piece.getNumSamples())
    {
        const auto count = (int) std::min<int64_t> (piece.getNumSamples(), numSamples - at);
        if (! reader->read (&piece, 0, count, at, true, true))
            return "cannot read at frame " + juce::String (at);
        for (int channel = 0; channel < numChannels; ++channel)
            for (int i = 0; i < count; ++i)
                if (piece.getSample (channel, i) != signalAt (channel, at + i))
                    return "channel " + juce::String (channel) + " frame " + juce::String (at + i) + " holds " +
                           juce::String (piece.getSample (channel, i)) + ", not " +
                           juce::String (signalAt (channel, at + i));
    }
    return {};
}

/** Waits (bounded) until the recorder's ring has room for numSamples more: a producer that
    keeps pace with the disk, as a real-time one does. */
bool waitForRoom (const Recorder& recorder, int numSamples)
{
    const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds (30);
    while (recorder.getUnwrittenSamples() + numSamples > recorder.getCapacity())
    {
        if (std::chrono::steady_clock::now() > deadline)
            return false;
        std::this_thread::sleep_for (std::chrono::milliseconds (1));
    }
    return true;
}

/** An IAudioWriter that keeps everything in memory and can hold a write until allowed. */
class MemoryWriter final : public IAudioWriter
{
public:
    std::vector<std::vector<float>> audio;                            ///< per channel; read once the recorder finished
    std::atomic<int> writesAllowed {std::numeric_limits<int>::max()}; ///< writes from this index wait
    std::atomic<int> writesStarted {0};
    bool finished = false;

    bool start (const juce::File&, double, int numChannels) override
    {
        audio.assign ((size_t) numChannels, {});
        return true;
    }

    bool writeNextBuffer (const juce::AudioBuffer<float>& buffer, int numSamples) override
    {
        const auto index = writesStarted++;
        while (index >= writesAllowed.load())
            std::this_thread::sleep_for (std::chrono::milliseconds (1));
        for (size_t c = 0; c < audio.size(); ++c)
            audio[c].insert (audio[c].end(), buffer.getReadPointer ((int) c),
                             buffer.getReadPointer ((int) c) + numSamples);
        return true;
    }

    bool finish() override { return finished = true; }
    bool abort() override { return true; }
};

/** Collects the log lines with the thread that wrote each. */
class ThreadLogCapture final : public juce::Logger
{
public:
    ThreadLogCapture() { juce::Logger::setCurrentLogger (this); }
    ~ThreadLogCapture() override { juce::Logger::setCurrentLogger (nullptr); }

    void logMessage (const juce::String& message) override
    {
        const std::lock_guard<std::mutex> lock (mutex);
        lines.push_back ({message, std::this_thread::get_id()});
    }

    std::vector<std::pair<juce::String, std::thread::id>> linesContaining (const juce::String& text)
    {
        const std::lock_guard<std::mutex> lock (mutex);
        std::vector<std::pair<juce::String, std::thread::id>> result;
        for (const auto& line : lines)
            if (line.first.contains (text))
                result.push_back (line);
        return result;
    }

private:
    std::mutex mutex;
    std::vector<std::pair<juce::String, std::thread::id>> lines;
};

class RecordSessionTest : public GraphFixture
{
protected:
    std::shared_ptr<TrackGroupFolder> dir = edittest::groupFolder (*edit, "DIR");
    // The process runs elsewhere: recordings go to the project's folder only.
    test::ScopedWorkingDirectory workingDirectory {elsewhere()};

    /** Builds the graph; its session records into the project's recordings folder. */
    void build()
    {
        GraphFixture::build();
        session().setRecordingsDirectory (recordings());
    }

    std::shared_ptr<AudioTrack> addArmedTrack (const juce::String& name, ChannelsFormat format = ChannelsFormat::Stereo)
    {
        auto track = addAudioTrack (name, dir, format, 0.0f);
        edit->getEditState().setTrackArmState (track->getId(), (int) TrackArmState::Armed);
        EXPECT_EQ (track->getArmState(), TrackArmState::Armed);
        return track;
    }

    RecordSession& session() { return *instance->getRecordSession(); }

    /** Renders the samples through the graph in blocks of 500, as playback would, keeping
        pace with the disk as real time does. */
    void play (int64_t from, int64_t numSamples, RecordSession* recording = nullptr)
    {
        for (int64_t done = 0; done < numSamples; done += 500)
        {
            for (const auto& active : (recording != nullptr ? recording : &session())->getActiveRecorders())
                ASSERT_TRUE (waitForRoom (*active.recorder, 500)) << "the writer thread stopped";
            renderPlayedBlock (from + done, (int) std::min<int64_t> (500, numSamples - done));
        }
    }

    juce::File recordings() const { return folder.getChildFile ("Project/Recordings"); }

    juce::File elsewhere() const
    {
        const auto cwd = folder.getChildFile ("Elsewhere");
        cwd.createDirectory();
        return cwd;
    }
};

//==============================================================================
TEST_F (RecordSessionTest, TwoSecondsOnAnArmedTrackBecomeAFileAndAClip)
{
    auto track = addArmedTrack ("Voice");
    auto idle = addAudioTrack ("Idle", dir, ChannelsFormat::Mono, 0.0f);
    build();
    ASSERT_EQ (session().getTrackNodes().size(), 2u);

    audiotest::LogCapture log;
    session().begin (1000, 48000.0, 512);
    ASSERT_EQ (session().getActiveRecorders().size(), 1u);
    EXPECT_EQ (session().getActiveRecorders()[0].recorder->getCapacity(), 48000 * 300);
    EXPECT_EQ (session().getActiveRecorders()[0].recorder->getNumChannels(), 2);

    play (1000, 96000);
    session().end (1000 + 96000);

    const auto file = recordings().getChildFile (track->getId() + "_1000.wav");
    ASSERT_TRUE (file.existsAsFile());
    EXPECT_EQ (wavShape (file), (std::pair<juce::int64, int> {96000, 2}));

    ASSERT_EQ (track->getClips().size(), 1u);
    EXPECT_EQ (track->getClips()[0]->getSessionStartSample(), 1000);
    EXPECT_EQ (track->getClips()[0]->getSessionEndSample(), 97000);
    EXPECT_TRUE (idle->getClips().empty());
    EXPECT_TRUE (session().getActiveRecorders().empty());
    for (const auto& [id, node] : session().getTrackNodes())
        EXPECT_EQ (node->getActiveRecorder(), nullptr);

    EXPECT_EQ (log.linesContaining ("RecordSession::begin at sample 1000").size(), 1);
    EXPECT_EQ (log.linesContaining ("RecordSession::begin armed track " + track->getId()).size(), 1);
    EXPECT_EQ (log.linesContaining ("RecordSession::end at sample 97000").size(), 1);
    EXPECT_EQ (log.linesContaining ("RecordSession::finalizeRecorder wrote " + file.getFullPathName()).size(), 1);
    EXPECT_EQ (log.linesContaining ("RecordSession::finalizeRecorder clip added to " + track->getId()).size(), 1);
}

// With no project open there is nowhere to record: nothing is captured and nothing goes to
// the working directory.
TEST_F (RecordSessionTest, WithoutAProjectFolderNothingIsRecorded)
{
    auto track = addArmedTrack ("Voice");
    GraphFixture::build();

    audiotest::LogCapture log;
    session().begin (0, 48000.0, 512);
    EXPECT_FALSE (session().isActive());
    EXPECT_TRUE (session().getActiveRecorders().empty());
    play (0, 4800);
    session().end (4800);

    EXPECT_TRUE (track->getClips().empty());
    EXPECT_EQ (session().recordingsDirectory(), juce::File());
    EXPECT_EQ (log.linesContaining ("RecordSession::begin no project folder: nothing is recorded").size(), 1);
    EXPECT_EQ (elsewhere().getNumberOfChildFiles (juce::File::findFilesAndDirectories), 0);
}

TEST_F (RecordSessionTest, NoArmedTrackRecordsNothing)
{
    addAudioTrack ("Idle", dir, ChannelsFormat::Stereo, 0.0f);
    build();

    session().begin (0, 48000.0, 512);
    EXPECT_TRUE (session().getActiveRecorders().empty());
    play (0, 4800);
    session().end (4800);

    EXPECT_FALSE (recordings().isDirectory() && recordings().getNumberOfChildFiles (juce::File::findFiles) > 0);
}

TEST_F (RecordSessionTest, EndBeforeTheStartKeepsEverythingCaptured)
{
    auto track = addArmedTrack ("Voice");
    build();

    session().begin (48000, 48000.0, 512);
    play (48000, 24000);
    session().end (100);

    EXPECT_EQ (session().getEndSample(), 48000);
    ASSERT_EQ (track->getClips().size(), 1u);
    EXPECT_EQ (track->getClips()[0]->getSessionStartSample(), 48000);
    EXPECT_EQ (track->getClips()[0]->getSessionEndSample(), 48000 + 24000);
}

// The ring holds what the disk has not taken yet, not the take: a take many times its length
// is whole.
TEST_F (RecordSessionTest, ATakeLongerThanTheRingIsWhole)
{
    auto track = addArmedTrack ("Voice", ChannelsFormat::Mono);
    build();

    audiotest::LogCapture log; // outlives the recorders' writer threads

    // A session of 1 s stands for the graph's 300 s.
    RecordSession shortSession (1);
    shortSession.setRecordingsDirectory (recordings());
    for (const auto& [id, node] : session().getTrackNodes())
        shortSession.registerTrackNode (id, node);
    session().clearTrackNodes();

    shortSession.begin (0, 48000.0, 512);
    ASSERT_EQ (shortSession.getActiveRecorders().size(), 1u);
    EXPECT_EQ (shortSession.getActiveRecorders()[0].recorder->getCapacity(), 48000);
    play (0, 15 * 48000, &shortSession);
    shortSession.end (15 * 48000);

    ASSERT_EQ (track->getClips().size(), 1u);
    EXPECT_EQ (track->getClips()[0]->getSessionEndSample(), 15 * 48000);
    EXPECT_EQ (wavShape (recordings().getChildFile (track->getId() + "_0.wav")),
               (std::pair<juce::int64, int> {15 * 48000, 1}));
    EXPECT_FALSE (recordings().getChildFile (track->getId() + "_0.wav.tmp").exists());
    EXPECT_TRUE (log.linesContaining ("incomplete").isEmpty());
}

TEST_F (RecordSessionTest, SecondPassFromTheSameStartKeepsTheFirstFile)
{
    auto track = addArmedTrack ("Voice");
    build();

    session().begin (0, 48000.0, 512);
    play (0, 1000);
    session().end (1000);
    session().begin (0, 48000.0, 512);
    play (0, 3000);
    session().end (3000);

    EXPECT_EQ (wavShape (recordings().getChildFile (track->getId() + "_0.wav")).first, 1000);
    EXPECT_EQ (wavShape (recordings().getChildFile (track->getId() + "_0_2.wav")).first, 3000);
    EXPECT_EQ (track->getClips().size(), 2u);
}

TEST_F (RecordSessionTest, TrackDeletedWhileRecordingIsSkipped)
{
    auto track = addArmedTrack ("Voice");
    build();

    session().begin (0, 48000.0, 512);
    play (0, 1000);

    std::weak_ptr<AudioTrack> weak = track; // the graph's nodes keep tracks only weakly
    DeleteTracksRequest request;
    request.trackIds = {track->getId()};
    edit->getTrackLifecycleService().deleteTracks (request);
    track.reset();
    // The schedule that played the track holds it until the rebuild that follows a deletion
    // has replaced it.
    instance->getRuntimeUpdater()->rebuildFromEdit();
    manager().getRetirementQueue().collect();
    ASSERT_TRUE (weak.expired());

    session().end (1000);
    EXPECT_FALSE (recordings().isDirectory() && recordings().getNumberOfChildFiles (juce::File::findFiles) > 0);
}

TEST_F (RecordSessionTest, UnwritableFolderAddsNoClip)
{
    auto track = addArmedTrack ("Voice");
    build();
    ASSERT_TRUE (recordings().getParentDirectory().createDirectory().wasOk());
    ASSERT_TRUE (recordings().replaceWithText ("a file where the folder should be"));

    audiotest::LogCapture log;
    session().begin (0, 48000.0, 512);
    play (0, 1000);
    session().end (1000);

    EXPECT_TRUE (track->getClips().empty());
    EXPECT_EQ (
        log.linesContaining ("RecordSession::recordingsDirectory creation failed : " + recordings().getFullPathName())
            .size(),
        1);
    EXPECT_EQ (log.linesContaining ("RecordSession::finalizeRecorder could not write").size(), 1);
}

TEST_F (RecordSessionTest, RebuildRegistersTheNewNodesAndRecordingGoesOn)
{
    auto track = addArmedTrack ("Voice");
    auto other = addAudioTrack ("Other", dir, ChannelsFormat::Mono, 0.0f);
    build();
    const auto before = session().getTrackNodes();
    ASSERT_EQ (before.size(), 2u);

    session().begin (0, 48000.0, 512);
    play (0, 1000);
    // A renamed track gets a node of its own; an unchanged one keeps its node.
    track->setName ("Voice 2");
    instance->getRuntimeUpdater()->rebuildFromEdit();

    const auto& after = session().getTrackNodes();
    ASSERT_EQ (after.size(), 2u);
    EXPECT_EQ (after.at (other->getId()), before.at (other->getId()));
    EXPECT_NE (after.at (track->getId()), before.at (track->getId()));
    EXPECT_EQ (before.at (track->getId())->getActiveRecorder(), nullptr) << "the replaced node still records";
    EXPECT_NE (after.at (track->getId())->getActiveRecorder(), nullptr);

    play (1000, 1000);
    session().end (2000);
    ASSERT_EQ (track->getClips().size(), 1u);
    EXPECT_EQ (track->getClips()[0]->getSessionEndSample(), 2000);
}

// The registry reuses its entries from one build to the next: after tracks come and go it
// names exactly the audio tracks of the edit, each with the node that renders it now.
TEST_F (RecordSessionTest, AfterRebuildsTheRegistryNamesEachTracksCurrentNode)
{
    auto kept = addArmedTrack ("Kept");
    auto gone = addAudioTrack ("Gone", dir, ChannelsFormat::Mono, 0.0f);
    build();
    ASSERT_EQ (session().getTrackNodes().size(), 2u);

    DeleteTracksRequest request;
    request.trackIds = {gone->getId()};
    edit->getTrackLifecycleService().deleteTracks (request);
    auto added = addAudioTrack ("Added", dir, ChannelsFormat::Stereo, 0.0f);
    auto another = addAudioTrack ("Another", dir, ChannelsFormat::Mono, 0.0f);

    for (int rebuild = 0; rebuild < 2; ++rebuild)
    {
        instance->getRuntimeUpdater()->rebuildFromEdit();
        const auto& nodes = session().getTrackNodes();
        ASSERT_EQ (nodes.size(), 3u) << "rebuild " << rebuild;
        EXPECT_EQ (nodes.count (gone->getId()), 0u);
        for (const auto& track : {kept, added, another})
        {
            ASSERT_EQ (nodes.count (track->getId()), 1u) << track->getName();
            auto* node = nodes.at (track->getId());
            ASSERT_NE (node, nullptr) << track->getName();
            EXPECT_EQ (node->getTrack(), track) << track->getName();
            EXPECT_EQ (dynamic_cast<AudioTrackNode*> (
                           manager().getGraphModuleByTrackId (track->getId())->getInputNode()->getProcessor()),
                       node)
                << track->getName();
        }
    }

    // Recording reaches the node the registry names.
    session().begin (0, 48000.0, 512);
    ASSERT_EQ (session().getActiveRecorders().size(), 1u);
    EXPECT_NE (session().getTrackNodes().at (kept->getId())->getActiveRecorder(), nullptr);
}

TEST_F (RecordSessionTest, StartAndStopRecordingFollowTheTransport)
{
    auto track = addArmedTrack ("Voice");
    build();

    edit->getTransport()->position = 4800;
    instance->startRecording();
    EXPECT_TRUE (session().isActive());
    EXPECT_EQ (session().getStartSample(), 4800);
    play (4800, 2000);
    edit->getTransport()->position = 6800;
    instance->stopRecording();

    ASSERT_EQ (track->getClips().size(), 1u);
    EXPECT_EQ (track->getClips()[0]->getSessionStartSample(), 4800);
    EXPECT_EQ (track->getClips()[0]->getSessionEndSample(), 6800);
}

//==============================================================================
// Each block is written before the next is pushed, so the 10-sample ring wraps inside blocks
// and over audio it held before.
TEST (RecorderTest, TheTakeHoldsTheChannelsBothHaveAndSilenceForTheOthers)
{
    auto writer = std::make_unique<MemoryWriter>();
    auto& written = *writer;
    Recorder recorder (2, 10, 48000.0, std::move (writer));
    ASSERT_TRUE (recorder.startStreaming (juce::File ("/nonexistent/take.wav")));

    juce::AudioBuffer<float> wide (3, 7);
    for (int channel = 0; channel < 3; ++channel)
        for (int i = 0; i < 7; ++i)
            wide.setSample (channel, i, (float) (channel + 1) + (float) i / 10.0f);
    juce::AudioBuffer<float> narrow (1, 8);
    for (int i = 0; i < 8; ++i)
        narrow.setSample (0, i, 9.0f);
    juce::AudioBuffer<float> cleared (2, 4);
    cleared.clear();

    const auto push = [&] (const juce::AudioBuffer<float>& block, int numSamples)
    {
        recorder.pushBuffer (block, numSamples);
        ASSERT_TRUE (waitForRoom (recorder, recorder.getCapacity()));
    };
    push (wide, 7);
    push (narrow, 8);
    push (wide, 7);
    push (cleared, 4);
    push (narrow, 0);
    push (narrow, -3);
    ASSERT_TRUE (recorder.finish());

    std::vector<float> left, right;
    for (int i = 0; i < 7; ++i)
        left.push_back (1.0f + (float) i / 10.0f), right.push_back (2.0f + (float) i / 10.0f);
    for (int i = 0; i < 8; ++i)
        left.push_back (9.0f), right.push_back (0.0f);
    for (int i = 0; i < 7; ++i)
        left.push_back (1.0f + (float) i / 10.0f), right.push_back (2.0f + (float) i / 10.0f);
    for (int i = 0; i < 4; ++i)
        left.push_back (0.0f), right.push_back (0.0f);

    EXPECT_EQ (recorder.getWritePosition(), 26);
    EXPECT_TRUE (written.finished);
    EXPECT_EQ (written.audio, (std::vector<std::vector<float>> {left, right}));
    EXPECT_FALSE (recorder.isIncomplete());
}

TEST (RecorderTest, ATakeLongerThanItsRingEqualsItsInputOnEveryChannel)
{
    test::TemporaryFolder folder;
    const auto take = folder.getChildFile ("take.wav");
    ASSERT_TRUE (take.replaceWithText ("an older take is replaced, never appended to"));

    constexpr int channels = 3;
    constexpr int64_t length = 15 * 48000;
    Recorder recorder (channels, 48000, 48000.0);
    ASSERT_TRUE (recorder.startStreaming (take));

    // Blocks of changing sizes, so that the ring wraps at ever different places.
    juce::AudioBuffer<float> block (channels, 1000);
    const int sizes[] = {512, 480, 1000, 37, 999};
    int64_t at = 0;
    for (int n = 0; at < length; ++n)
    {
        const auto count = (int) std::min<int64_t> (sizes[n % 5], length - at);
        fillWithSignal (block, at, count);
        ASSERT_TRUE (waitForRoom (recorder, count)) << "the writer thread stopped";
        recorder.pushBuffer (block, count);
        at += count;
    }
    ASSERT_TRUE (recorder.finish());

    EXPECT_EQ (recorder.getWritePosition(), length);
    EXPECT_EQ (recorder.getLostSamples(), 0);
    EXPECT_FALSE (take.getSiblingFile ("take.wav.tmp").exists());
    EXPECT_EQ (wavShape (take), (std::pair<juce::int64, int> {length, channels}));
    EXPECT_EQ (compareWithSignal (take, channels, length), juce::String());
}

TEST (RecorderTest, NothingPushedWritesNoFile)
{
    test::TemporaryFolder folder;
    const auto take = folder.getChildFile ("none.wav");

    Recorder empty (1, 100, 48000.0);
    ASSERT_TRUE (empty.startStreaming (take));
    EXPECT_FALSE (empty.finish());
    EXPECT_FALSE (take.exists());
    EXPECT_FALSE (take.getSiblingFile ("none.wav.tmp").exists());

    Recorder neverStarted (1, 100, 48000.0);
    juce::AudioBuffer<float> block (1, 30);
    block.clear();
    neverStarted.pushBuffer (block, 30);
    EXPECT_FALSE (neverStarted.finish());
}

// The render thread hands its block over whatever the disk does: a writer stuck in a write
// neither blocks it nor makes it allocate, and what does not fit is dropped in one piece,
// written as silence in its place, counted and reported by the writer thread.
TEST (RecorderTest, AStalledWriterCostsTheRenderThreadNothingAndLosesAudioInOrder)
{
    ThreadLogCapture log; // outlives the recorder's writer thread
    auto writer = std::make_unique<MemoryWriter>();
    auto& written = *writer;
    constexpr int block = 256;
    Recorder recorder (2, 16 * block, 48000.0, std::move (writer));
    ASSERT_TRUE (recorder.startStreaming (juce::File ("/nonexistent/take.wav")));

    juce::AudioBuffer<float> audio (2, block);
    int blocksPushed = 0;
    const auto push = [&]
    {
        fillWithSignal (audio, (int64_t) blocksPushed++ * block, block);
        recorder.pushBuffer (audio, block);
    };
    const auto waitForWritesStarted = [&] (int count)
    { return test::waitWithoutMessages ([&] { return written.writesStarted.load() >= count; }, std::chrono::seconds (30)); };

    // The writer takes block 0 and stays inside its write.
    written.writesAllowed = 0;
    push();
    ASSERT_TRUE (waitForWritesStarted (1));

    int64_t allocations = 0;
    {
        const benchsupport::ScopedThreadWatch watch;
        const auto before = benchsupport::allocationCount.load();
        for (int n = 0; n < 25; ++n)
            push(); // blocks 1-15 fill the ring, 16-25 find no room
        if (watch.isWatching())
            allocations = benchsupport::allocationCount.load() - before;
        else
            std::cout << "[ skipped  ] allocation counting is not available in this build" << std::endl;
    }
    EXPECT_EQ (allocations, 0);
    EXPECT_EQ (recorder.getLostSamples(), 0) << "counted by the writer thread, once it gets there";

    // The writer finishes block 0 and holds inside its next write: the ring has room again,
    // but block 26 would be written ahead of the silence for 16-25, so it is dropped too.
    written.writesAllowed = 1;
    ASSERT_TRUE (waitForWritesStarted (2));
    push();

    written.writesAllowed = std::numeric_limits<int>::max();
    ASSERT_TRUE (test::waitWithoutMessages ([&] { return recorder.getLostSamples() > 0; }, std::chrono::seconds (30)));
    for (int n = 0; n < 5; ++n)
        push(); // 27-31
    ASSERT_TRUE (recorder.finish());

    std::vector<std::vector<float>> expected (2);
    for (int b = 0; b < blocksPushed; ++b)
        for (int c = 0; c < 2; ++c)
            for (int i = 0; i < block; ++i)
                expected[(size_t) c].push_back (b >= 16 && b <= 26 ? 0.0f : signalAt (c, (int64_t) b * block + i));

    EXPECT_EQ (recorder.getLostSamples(), 11 * block);
    EXPECT_TRUE (recorder.isIncomplete());
    EXPECT_EQ (recorder.getWritePosition(), (int64_t) blocksPushed * block);
    ASSERT_EQ (written.audio.size(), 2u);
    EXPECT_EQ (written.audio[0].size(), expected[0].size());
    EXPECT_TRUE (written.audio == expected) << "the take is not the signal with silence where blocks were lost";

    const auto lines =
        log.linesContaining ("Recorder lost " + juce::String (11 * block) + " samples of /nonexistent/take.wav");
    ASSERT_EQ (lines.size(), 1u);
    EXPECT_NE (lines[0].second, std::this_thread::get_id()) << "logged by the thread that pushed";
}

// The child's part of the test below: records the take named by the parent, about ten
// times faster than real time, until it is killed.
TEST (RecorderKillChild, RecordsUntilKilled)
{
    const auto take = juce::SystemStats::getEnvironmentVariable ("BRINDLEMOOR_RECORDER_CHILD_TAKE", {});
    if (take.isEmpty())
        GTEST_SKIP() << "run by AKilledTakeLeavesAFileWithEverythingUpToItsLastSecond in a child process";

    constexpr int channels = 2;
    constexpr int rate = 48000;
    Recorder recorder (channels, rate, (double) rate);
    if (! recorder.startStreaming (juce::File (take)))
        std::_Exit (1);
    juce::AudioBuffer<float> block (channels, 512);
    for (int64_t at = 0;; at += 512)
    {
        fillWithSignal (block, at, 512);
        if (! waitForRoom (recorder, 512))
            std::_Exit (2);
        recorder.pushBuffer (block, 512);
        std::this_thread::sleep_for (std::chrono::milliseconds (1));
    }
}

// A take is on the disk while it is recorded: killed at any moment, the process leaves a
// temporary file whose header covers all but about the last second of it, every sample as
// recorded.
TEST (RecorderTest, AKilledTakeLeavesAFileWithEverythingUpToItsLastSecond)
{
    if (BRINDLEMOOR_THREAD_SANITIZER)
        GTEST_SKIP() << "ThreadSanitizer ends a child that starts a thread (the take's writer)";

    test::TemporaryFolder folder;
    const auto take = folder.getChildFile ("take.wav");
    const auto temporary = folder.getChildFile ("take.wav.tmp");
    constexpr int channels = 2;
    constexpr int rate = 48000;
    constexpr int64_t bytesPerFrame = channels * 2;

    test::BoundedChildProcess child (test::commandForTest ("RecorderKillChild.RecordsUntilKilled"),
                                     {{"BRINDLEMOOR_RECORDER_CHILD_TAKE", take.getFullPathName().toStdString()}});
    ASSERT_TRUE (child.isStarted());

    // The header a WAV file of this format starts with.
    juce::MemoryBlock headerOnly;
    {
        juce::WavAudioFormat wav;
        std::unique_ptr<juce::AudioFormatWriter> empty (
            wav.createWriterFor (new juce::MemoryOutputStream (headerOnly, false), rate, channels, 16, {}, 0));
    }
    const auto headerBytes = (int64_t) headerOnly.getSize();

    const auto fiveSeconds = headerBytes + 5 * rate * bytesPerFrame;
    const auto grown = test::waitWithoutMessages ([&] { return temporary.getSize() >= fiveSeconds; }, std::chrono::seconds (60));
    child.kill();
    const auto outcome = child.waitForEnd (std::chrono::seconds (30));
    ASSERT_TRUE (grown) << "the take did not reach five seconds on the disk: " << outcome.describe();
    ASSERT_TRUE (outcome.killedBy (SIGKILL)) << outcome.describe();

    EXPECT_FALSE (take.exists());
    const auto framesOnDisk = (temporary.getSize() - headerBytes) / bytesPerFrame;
    const auto [framesInHeader, channelsInHeader] = wavShape (temporary);
    ASSERT_EQ (channelsInHeader, channels);
    std::cout << "[ figures  ] killed with " << framesOnDisk << " frames on the disk, " << framesInHeader
              << " covered by the header" << std::endl;
    EXPECT_LE (framesInHeader, framesOnDisk);
    EXPECT_LE (framesOnDisk - framesInHeader, rate + Recorder::maxSamplesPerWrite);
    EXPECT_EQ (compareWithSignal (temporary, channels, framesInHeader), juce::String());
}

// A take recorded on the JACK server's process thread, paced by the dummy driver in real
// time, through a ring a quarter of its length. BRINDLEMOOR_RECORD_TAKE_SECONDS sets the
// length (720 for the twelve-minute acceptance run).
TEST (RecorderOnJackTest, ATakeLongerThanItsRingEqualsItsInputOnEveryChannel)
{
    if (! test::jackServerAvailable())
        GTEST_SKIP() << "no JACK test server (run through scripts/test)";

    const char* secondsSetting = std::getenv ("BRINDLEMOOR_RECORD_TAKE_SECONDS");
    const int seconds = secondsSetting != nullptr ? std::max (1, std::atoi (secondsSetting)) : 20;
    constexpr int channels = 2;
    constexpr int rate = 48000;
    const int64_t length = (int64_t) seconds * rate;

    test::TemporaryFolder folder;
    const auto take = folder.getChildFile ("take.wav");
    Recorder recorder (channels, (int64_t) std::max (1, seconds / 4) * rate, (double) rate);
    ASSERT_TRUE (recorder.startStreaming (take));

    juce::AudioBuffer<float> block (channels, 8192);
    std::atomic<int64_t> pushed {0};
    std::atomic<bool> periodTooLong {false};
    test::JackPeriodClient client (
        [&] (int numFrames)
        {
            // JACK's process thread: the render thread's part.
            const auto at = pushed.load (std::memory_order_relaxed);
            const auto count = (int) std::min<int64_t> (numFrames, length - at);
            if (count <= 0)
                return;
            if (count > block.getNumSamples())
            {
                periodTooLong = true;
                return;
            }
            fillWithSignal (block, at, count);
            recorder.pushBuffer (block, count);
            pushed.store (at + count, std::memory_order_release);
        });
    ASSERT_TRUE (client.getError().isEmpty()) << client.getError();

    const auto recorded = test::waitWithoutMessages ([&] { return pushed.load() >= length; }, std::chrono::seconds (2 * seconds + 60));
    client.stop();
    ASSERT_FALSE (periodTooLong.load());
    ASSERT_TRUE (recorded) << "the server stopped calling after " << pushed.load() << " samples";
    ASSERT_TRUE (recorder.finish());

    std::cout << "[ figures  ] " << seconds << " s recorded through a ring of " << recorder.getCapacity()
              << " samples; lost " << recorder.getLostSamples() << std::endl;
    EXPECT_EQ (recorder.getLostSamples(), 0);
    EXPECT_EQ (wavShape (take), (std::pair<juce::int64, int> {length, channels}));
    EXPECT_EQ (compareWithSignal (take, channels, length), juce::String());
}

// The child's part of the test below: the parent's armed track (same id) records three
// seconds into the parent's recordings folder and dies, still recording, once the file on
// the disk opens with two of them.
TEST_F (RecordSessionTest, ChildRecordsAndDiesWhileRecording)
{
    if (! killpoints::isChild())
        GTEST_SKIP() << "run by ATakeInterruptedWhileRecordedLeavesItsAudioAndIsReported in a child process";

    auto track = std::make_shared<AudioTrack> ("Voice");
    ASSERT_TRUE (track->setIdForImport (juce::SystemStats::getEnvironmentVariable ("BRINDLEMOOR_RECORD_CHILD_TRACK", {})));
    track->setFormat (ChannelsFormat::Stereo);
    ASSERT_TRUE (edit->getTrackLifecycleService().addExistingTrack (track, dir->getId()));
    edit->getEditState().setTrackArmState (track->getId(), (int) TrackArmState::Armed);
    GraphFixture::build();
    const juce::File folderOfTakes (juce::SystemStats::getEnvironmentVariable ("BRINDLEMOOR_RECORD_CHILD_FOLDER", {}));
    session().setRecordingsDirectory (folderOfTakes);
    const auto temporary = folderOfTakes.getChildFile (track->getId() + "_0.wav.tmp");

    audiotest::LogCapture quiet;
    killpoints::armInChild(); // the take's rename: it must never be finished
    session().begin (0, 48000.0, 512);
    play (0, 3 * 48000);
    test::waitWithoutMessages ([&] { return wavShape (temporary).first >= 2 * 48000; }, std::chrono::seconds (30));
    ::kill (::getpid(), SIGKILL);
}

// A take is on the disk while it is recorded: a crash leaves its temporary file, readable,
// never a file under the take's name; the next session reports it and the next take on
// that name goes elsewhere.
TEST_F (RecordSessionTest, ATakeInterruptedWhileRecordedLeavesItsAudioAndIsReported)
{
    if (BRINDLEMOOR_THREAD_SANITIZER)
        GTEST_SKIP() << "ThreadSanitizer ends a child that starts a thread (the take's writer)";

    auto track = addArmedTrack ("Voice");
    build();

    const auto take = recordings().getChildFile (track->getId() + "_0.wav");
    const auto temporary = recordings().getChildFile (track->getId() + "_0.wav.tmp");

    const auto child = killpoints::runChildKilledAt (
        killpoints::Call::rename, 1, "RecordSessionTest.ChildRecordsAndDiesWhileRecording",
        {{"BRINDLEMOOR_RECORD_CHILD_TRACK", track->getId().toStdString()},
         {"BRINDLEMOOR_RECORD_CHILD_FOLDER", recordings().getFullPathName().toStdString()}});
    EXPECT_TRUE (killpoints::killedAtTheKillPoint (child)) << child.describe();
    EXPECT_FALSE (take.exists());
    const auto [frames, channels] = wavShape (temporary);
    EXPECT_GE (frames, 2 * 48000);
    EXPECT_LE (frames, 3 * 48000);
    EXPECT_EQ (channels, 2);

    audiotest::LogCapture log;
    RecordSession next (300);
    next.setRecordingsDirectory (recordings());
    EXPECT_EQ (
        log.linesContaining ("RecordSession found an interrupted recording: " + temporary.getFullPathName()).size(), 1);

    // This process records the same pass: the take avoids the interrupted one's name.
    session().begin (0, 48000.0, 512);
    play (0, 96000);
    session().end (96000);
    EXPECT_FALSE (take.exists());
    EXPECT_EQ (wavShape (recordings().getChildFile (track->getId() + "_0_2.wav")),
               (std::pair<juce::int64, int> {96000, 2}));
    EXPECT_TRUE (temporary.existsAsFile());
}

} // namespace
