#include "Audio/RecordSession.h"
#include "Audio/AudioTrackNode.h"
#include "Audio/GraphModule.h"
#include "Audio/GraphRuntimeUpdater.h"
#include "Audio/Recorder.h"
#include "GraphTestSupport.h"
#include "LogCapture.h"
#include "Model/DeleteTracksRequest.h"
#include "Model/TrackGroupFolder.h"
#include "ProcessKillPoints.h"

#include <gtest/gtest.h>
#include <juce_audio_formats/juce_audio_formats.h>

namespace
{
using graphtest::GraphFixture;

/** Frames and channels of a WAV file; {-1, -1} when it cannot be read. */
std::pair<juce::int64, int> wavShape (const juce::File& file)
{
    juce::WavAudioFormat wav;
    std::unique_ptr<juce::AudioFormatReader> reader (wav.createReaderFor (file.createInputStream().release(), true));
    if (reader == nullptr)
        return {-1, -1};
    return {reader->lengthInSamples, (int) reader->numChannels};
}

/** Runs the process in a folder of its own, for the recordings folder "exports". */
class ScopedWorkingDirectory
{
public:
    explicit ScopedWorkingDirectory (const juce::File& folder) : previous (juce::File::getCurrentWorkingDirectory())
    {
        folder.setAsCurrentWorkingDirectory();
    }
    ~ScopedWorkingDirectory() { previous.setAsCurrentWorkingDirectory(); }

private:
    juce::File previous;
};

class RecordSessionTest : public GraphFixture
{
protected:
    std::shared_ptr<TrackGroupFolder> dir = edittest::groupFolder (*edit, "DIR");
    ScopedWorkingDirectory workingDirectory {folder.getFolder()};

    std::shared_ptr<AudioTrack> addArmedTrack (const juce::String& name, ChannelsFormat format = ChannelsFormat::Stereo)
    {
        auto track = addAudioTrack (name, dir, format, 0.0f);
        edit->getEditState().setTrackArmState (track->getId(), (int) TrackArmState::Armed);
        EXPECT_EQ (track->getArmState(), TrackArmState::Armed);
        return track;
    }

    RecordSession& session() { return *instance->getRecordSession(); }

    /** Renders the samples through the graph in blocks of 500, as playback would. */
    void play (int64_t from, int64_t numSamples)
    {
        for (int64_t done = 0; done < numSamples; done += 500)
            renderPlayedBlock (from + done, (int) std::min<int64_t> (500, numSamples - done));
    }

    juce::File recordings() const { return folder.getChildFile ("exports"); }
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

TEST_F (RecordSessionTest, CaptureStopsAtTheCapacity)
{
    auto track = addArmedTrack ("Voice", ChannelsFormat::Mono);
    build();

    // A session of 1 s stands for the graph's 300 s.
    RecordSession shortSession (1);
    for (const auto& [id, node] : session().getTrackNodes())
        shortSession.registerTrackNode (id, node);
    session().clearTrackNodes();

    shortSession.begin (0, 48000.0, 512);
    play (0, 72000);
    shortSession.end (72000);

    ASSERT_EQ (track->getClips().size(), 1u);
    EXPECT_EQ (track->getClips()[0]->getSessionEndSample(), 48000);
    EXPECT_EQ (wavShape (recordings().getChildFile (track->getId() + "_0.wav")),
               (std::pair<juce::int64, int> {48000, 1}));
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

    std::weak_ptr<AudioTrack> weak = track; // the graph keeps tracks only weakly
    DeleteTracksRequest request;
    request.trackIds = {track->getId()};
    edit->getTrackLifecycleService().deleteTracks (request);
    track.reset();
    ASSERT_TRUE (weak.expired());

    session().end (1000);
    EXPECT_FALSE (recordings().isDirectory() && recordings().getNumberOfChildFiles (juce::File::findFiles) > 0);
}

TEST_F (RecordSessionTest, UnwritableFolderAddsNoClip)
{
    auto track = addArmedTrack ("Voice");
    build();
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
    addAudioTrack ("Other", dir, ChannelsFormat::Mono, 0.0f);
    build();
    const auto before = session().getTrackNodes();
    ASSERT_EQ (before.size(), 2u);

    session().begin (0, 48000.0, 512);
    play (0, 1000);
    instance->getRuntimeUpdater()->rebuildFromEdit();

    const auto& after = session().getTrackNodes();
    ASSERT_EQ (after.size(), 2u);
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
TEST (RecorderTest, CopiesTheChannelsBothHaveAndDropsWhatDoesNotFit)
{
    Recorder recorder (2, 10, 48000.0);

    juce::AudioBuffer<float> wide (3, 4);
    for (int channel = 0; channel < 3; ++channel)
        for (int i = 0; i < 4; ++i)
            wide.setSample (channel, i, (float) (channel + 1));
    recorder.pushBuffer (wide, 4);

    juce::AudioBuffer<float> narrow (1, 8);
    for (int i = 0; i < 8; ++i)
        narrow.setSample (0, i, 9.0f);
    recorder.pushBuffer (narrow, 8); // only 6 fit
    recorder.pushBuffer (narrow, 8); // full: dropped
    recorder.pushBuffer (narrow, 0);

    EXPECT_EQ (recorder.getWritePosition(), 10);
    const auto& buffer = recorder.getBuffer();
    for (int i = 0; i < 4; ++i)
    {
        EXPECT_EQ (buffer.getSample (0, i), 1.0f);
        EXPECT_EQ (buffer.getSample (1, i), 2.0f);
    }
    for (int i = 4; i < 10; ++i)
    {
        EXPECT_EQ (buffer.getSample (0, i), 9.0f);
        EXPECT_EQ (buffer.getSample (1, i), 0.0f);
    }
}

TEST (RecorderTest, WritesOnlyWhatWasCapturedAndNeverAppends)
{
    test::TemporaryFolder folder;
    const auto file = folder.getChildFile ("take.wav");
    ASSERT_TRUE (test::writeFloatWavFile (file, 2, 9000, 48000.0, [] (int, juce::int64) { return 0.25f; }));

    Recorder empty (1, 100, 48000.0);
    EXPECT_FALSE (empty.writeToFile (folder.getChildFile ("none.wav")));
    EXPECT_FALSE (folder.getChildFile ("none.wav").exists());

    Recorder recorder (1, 100, 44100.0);
    juce::AudioBuffer<float> block (1, 30);
    block.clear();
    recorder.pushBuffer (block, 30);
    ASSERT_TRUE (recorder.writeToFile (file));
    EXPECT_EQ (wavShape (file), (std::pair<juce::int64, int> {30, 1}));
}

// A crash while a take is written leaves its temporary file, never a file under the take's
// name; the next session reports it and the next take on that name goes elsewhere.
TEST_F (RecordSessionTest, ARecordingInterruptedWhileWrittenLeavesNoTakeAndIsReported)
{
    auto track = addArmedTrack ("Voice");
    build();
    session().begin (0, 48000.0, 512);
    play (0, 96000);

    const auto take = recordings().getChildFile (track->getId() + "_0.wav");
    const auto temporary = recordings().getChildFile (track->getId() + "_0.wav.tmp");

    // Two seconds of stereo 16-bit audio take several writes of the file's 32 kB buffer:
    // the child dies in the middle of them.
    EXPECT_TRUE (killpoints::runChildKilledAt (killpoints::Call::write, 3, [&] {
        audiotest::LogCapture quiet; // log lines would count as writes
        session().end (96000);
    }));
    EXPECT_FALSE (take.exists());
    EXPECT_TRUE (temporary.existsAsFile());
    EXPECT_GT (temporary.getSize(), 0);

    audiotest::LogCapture log;
    RecordSession next (300);
    EXPECT_EQ (log.linesContaining ("RecordSession found an interrupted recording: " + temporary.getFullPathName())
                   .size(),
               1);

    // This process ends the same pass normally: the take avoids the interrupted one's name.
    session().end (96000);
    EXPECT_FALSE (take.exists());
    EXPECT_EQ (wavShape (recordings().getChildFile (track->getId() + "_0_2.wav")),
               (std::pair<juce::int64, int> {96000, 2}));
    EXPECT_TRUE (temporary.existsAsFile());
}

} // namespace
