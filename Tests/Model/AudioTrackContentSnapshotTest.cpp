/*
 * Checks that a track's clips and crossfades survive being written to a snapshot and restored from
 * it, also when a restore is refused or a clip's source file is gone. The fixture holds one edit
 * with two audio tracks and listens to the first, so that tests can count commits. Content is
 * recorded as plain values before and after and then compared, because a restore makes new clip
 * objects and pointers would not match. The undo test drives the same serialize and restore
 * functions through an undoable action on the edit's undo manager.
 */
#include "AudioTrackTestSupport.h"
#include "EditTestSupport.h"

#include "Model/AudioClip.h"
#include "Model/AudioFile.h"
#include "Model/AudioTrack.h"
#include "Model/AudioTrackContentSnapshot.h"
#include "Model/Edit.h"
#include "TestSupport.h"

#include <gtest/gtest.h>

#include <functional>
#include <memory>
#include <optional>
#include <vector>

using audiotracktest::ClipRecord;
using audiotracktest::CountingListener;
using audiotracktest::recordClips;

namespace
{
/** Everything a snapshot keeps of a crossfade. */
struct CrossfadeRecord
{
    juce::String id, left, right;
    int64_t cut = 0, half = 0;
    FadeCurveType curve = FadeCurveType::Linear;
    float exponent = 0.0f;

    // Floats compare exactly, with no tolerance: a snapshot has to give back the same exponent,
    // not a near one.
    bool operator== (const CrossfadeRecord&) const = default;
};

// Copies the crossfades out in list order, so comparing two records also catches a changed order,
// and a record stays valid after the track's list is replaced.
std::vector<CrossfadeRecord> recordCrossfades (const AudioTrack& track)
{
    std::vector<CrossfadeRecord> records;
    for (const auto& c : track.getCrossfades())
        records.push_back ({c.getId(), c.getLeftClipId(), c.getRightClipId(), c.getCutSample(),
                            c.getHalfLengthSamples(), c.getCurveType(), c.getCurveExponent()});
    return records;
}

/** What the clip record leaves out: the clip's identity towards its source and its looks. */
struct ClipExtras
{
    juce::String audioFileId, path, name;
    double sampleRate = 0.0;
    ChannelsFormat format = ChannelsFormat::Mono;
    juce::uint32 colour = 0;
    bool unresolved = false;

    bool operator== (const ClipExtras&) const = default;
};

std::vector<ClipExtras> recordExtras (const AudioTrack& track)
{
    std::vector<ClipExtras> records;
    for (const auto& clip : track.getClips())
        records.push_back ({clip->getAudioFileId(), clip->getAudioFilePath(), clip->getName(), clip->getSampleRate(),
                            clip->getFormat(), clip->getColor().getARGB(), clip->isUnresolvedAudioReference()});
    return records;
}

/** An undoable edit of one track the way the editing actions make them: snapshots before
    and after the first perform, restored on undo and redo. */
class TrackEditAction : public juce::UndoableAction
{
public:
    // Holds the track by reference: the track has to outlive the action, which the undo manager
    // owns once it is given to it.
    TrackEditAction (AudioTrack& t, std::function<void (AudioTrack&)> e) : track (t), edit (std::move (e)) {}

    // Runs the edit on the first call and restores the recorded result on later ones. Running a
    // split a second time would give its pieces new ids, and the redone clips would no longer
    // match the first result.
    bool perform() override
    {
        if (after.has_value())
            return restoreAudioTrackContent (track, *after);

        // Must come before the edit, since this is the state undo goes back to.
        before = serializeAudioTrackContent (track);
        edit (track);
        after = serializeAudioTrackContent (track);
        return true;
    }

    // Needs a first perform to have filled the earlier snapshot.
    bool undo() override { return restoreAudioTrackContent (track, *before); }

private:
    AudioTrack& track;
    std::function<void (AudioTrack&)> edit;
    // Empty until the first perform. A filled after is also the sign that the edit has already
    // run.
    std::optional<AudioTrackContentSnapshot> before, after;
};

class AudioTrackContentSnapshotTest : public ::testing::Test
{
protected:
    void SetUp() override
    {
        const auto dir = edittest::groupFolder (edit);
        track = std::dynamic_pointer_cast<AudioTrack> (edittest::addTrack (edit, TrackType::Audio, "A", dir));
        other = std::dynamic_pointer_cast<AudioTrack> (edittest::addTrack (edit, TrackType::Audio, "B", dir));
        ASSERT_NE (track, nullptr);
        ASSERT_NE (other, nullptr);
        track->addListener (&listener);
    }

    void TearDown() override
    {
        // The listener is declared last and so destroyed first; the track must let go of it before
        // that.
        track->removeListener (&listener);
        EXPECT_FALSE (listener.calledUnderLock);
    }

    // Writes a mono 48 kHz ramp that repeats every 100 samples, so sample 250 holds 0.5. Writing
    // the same name again puts the file back at the same path, which the undo test uses after
    // deleting it.
    juce::File writeSource (const juce::String& name, int64_t length = 20000)
    {
        const auto file = folder.getChildFile (name);
        EXPECT_TRUE (test::writeFloatWavFile (file, 1, length, 48000.0,
                                              [] (int, juce::int64 i) { return (float) (i % 100) / 100.0f; }));
        return file;
    }

    // Plays the source from fileStart over the session range from start to end. A failed load is
    // reported with EXPECT, as gtest's ASSERT macros cannot be used in a function that returns a
    // value.
    std::shared_ptr<AudioClip> makeClip (const juce::File& file, int64_t fileStart, int64_t start, int64_t end)
    {
        auto source = AudioFile::get (file);
        EXPECT_NE (source, nullptr);
        return AudioClip::create (source, fileStart, start, end);
    }

    // Declared first so that it is destroyed last, after the edit and the clips that refer to
    // files in it.
    test::TemporaryFolder folder;
    Edit edit;
    std::shared_ptr<AudioTrack> track, other;
    CountingListener listener;
};

//==============================================================================
TEST_F (AudioTrackContentSnapshotTest, RoundTripKeepsIdsRangesFadesGainPointsAndCrossfades)
{
    const auto file = writeSource ("round.wav");

    auto left = makeClip (file, 0, 1000, 3000);
    left->setAudioFileId ("f11e-1");
    left->setName ("Left");
    left->setColor (juce::Colour (0xff102030));
    left->setFormat (ChannelsFormat::Stereo);
    // Differs from the 48000 Hz in the file, so a restore that took the rate from the source would
    // show.
    left->setSampleRate (44100.0);
    left->setFadeInLength (100, FadeCurveType::ExponentialIn, 3.0f);
    {
        // Changes a copy, which has to be set back on the clip. The point's position counts in
        // session samples: 1500 is 500 samples into the clip.
        auto envelope = left->getClipGainEnvelope();
        envelope.insertPoint (1500, 0.25f);
        left->setClipGainEnvelope (envelope);
    }

    // A clip without a project id restores as it is, resolved.
    auto right = makeClip (file, 3000, 3000, 6000);
    right->setFadeOutLength (500, FadeCurveType::ConstantPower, 2.0f);

    // A head trim leaves gain points before the clip start: they must survive.
    auto trimmed = makeClip (file, 0, 8000, 10000);
    {
        auto envelope = trimmed->getClipGainEnvelope();
        envelope.insertPoint (8100, 0.1f);
        trimmed->setClipGainEnvelope (envelope);
    }
    // The point at 8100 lands at 8100 - 8500 = -400 from the new start.
    trimmed->trimHead (8500, false);
    // Makes sure the setup really has a point before the start; otherwise the round trip would not
    // cover this case.
    ASSERT_LT (trimmed->getClipGainEnvelope().getInternalPoints().front().offset, 0);

    // The clips go in first, because the crossfade is validated against the clips in the track.
    // The fades above sit on the outer sides, as adding a crossfade clears the ones at its cut.
    track->replaceClips ({left, right, trimmed});
    ASSERT_TRUE (track->addOrUpdateCrossfade (
        TrackCrossfade (left->getId(), right->getId(), 3000, 200, FadeCurveType::ExponentialOut, 1.5f)));

    const auto clipsBefore = recordClips (*track);
    const auto extrasBefore = recordExtras (*track);
    const auto crossfadesBefore = recordCrossfades (*track);
    ASSERT_EQ (crossfadesBefore.size(), 1u);

    const auto snapshot = serializeAudioTrackContent (*track);
    EXPECT_EQ (snapshot.trackId, track->getId());
    ASSERT_EQ (snapshot.clips.size(), 3u);
    EXPECT_EQ (snapshot.clips[0].trackId, track->getId());
    EXPECT_EQ (snapshot.clips[0].audioFilePath, file.getFullPathName());

    track->replaceClips ({});
    track->clearCrossfades();
    listener.calls = 0;

    ASSERT_TRUE (restoreAudioTrackContent (*track, snapshot));
    EXPECT_EQ (listener.calls, 1) << "the clip list and the crossfade list are replaced in one commit";
    EXPECT_EQ (recordClips (*track), clipsBefore);
    EXPECT_EQ (recordExtras (*track), extrasBefore);
    EXPECT_EQ (recordCrossfades (*track), crossfadesBefore);
    EXPECT_NE (track->getClips()[0], left) << "a restore makes new clip objects";
    EXPECT_EQ (AudioFile::get (file)->getBoundAudioFileId(), std::optional<juce::String> ("f11e-1"));
}

// A refusal has to come before anything is replaced: the clips in these snapshots are usable, so a
// late check would already have changed the track.
TEST_F (AudioTrackContentSnapshotTest, RefusedRestoresLeaveTheTrackUntouched)
{
    const auto file = writeSource ("refused.wav");
    auto left = makeClip (file, 0, 0, 1000);
    auto right = makeClip (file, 1000, 1000, 2000);
    track->replaceClips ({left, right});
    const auto snapshot = serializeAudioTrackContent (*track);

    other->replaceClips ({makeClip (file, 0, 5000, 6000)});
    const auto otherBefore = recordClips (*other);
    EXPECT_FALSE (restoreAudioTrackContent (*other, snapshot)) << "a snapshot of another track";
    EXPECT_EQ (recordClips (*other), otherBefore);

    track->replaceClips ({makeClip (file, 0, 7000, 7500)});
    const auto trackBefore = recordClips (*track);
    listener.calls = 0;

    // An empty track id is refused, not taken as fitting whichever track is given.
    auto withoutId = snapshot;
    withoutId.trackId = {};
    EXPECT_FALSE (restoreAudioTrackContent (*track, withoutId));

    // One crossfade without a right clip is enough to refuse the whole snapshot, its valid clips
    // included.
    auto withHalfCrossfade = snapshot;
    withHalfCrossfade.crossfades.push_back ({"x1", left->getId(), {}, 1000, 100, FadeCurveType::Linear, 2.0f});
    EXPECT_FALSE (restoreAudioTrackContent (*track, withHalfCrossfade));

    EXPECT_EQ (recordClips (*track), trackBefore);
    EXPECT_EQ (listener.calls, 0);
}

// A fade-in of 1001 samples on a 1000-sample clip goes to 0, not down to 1000. The fade-out of 400
// fits on its own and stays, so one bad fade does not cost the clip the other.
TEST_F (AudioTrackContentSnapshotTest, FadeLongerThanTheRestoredClipIsDropped)
{
    const auto file = writeSource ("fade.wav");
    auto snapshot = serializeClip (*makeClip (file, 0, 0, 1000), *track);
    snapshot.fadeInLength = 1001;
    snapshot.fadeOutLength = 400;

    const auto clip = restoreClip (snapshot);
    ASSERT_NE (clip, nullptr);
    EXPECT_EQ (clip->getFadeIn().lengthSamples, 0);
    EXPECT_EQ (clip->getFadeOut().lengthSamples, 400);
}

//==============================================================================
// A clip whose source is gone still comes back, unresolved, with everything but its audio.

struct MissingSourceCase
{
    const char* name;
    const char* audioFileId;
    // noPath leaves the snapshot's path empty, deletedFile names a file that is never written, and
    // unreadableFile names one that exists but holds text.
    enum Source
    {
        noPath,
        deletedFile,
        unreadableFile
    } source;
};

class SnapshotWithoutSource : public AudioTrackContentSnapshotTest,
                              public ::testing::WithParamInterface<MissingSourceCase>
{
};

TEST_P (SnapshotWithoutSource, RestoresAnUnresolvedClipKeepingItsIdentityAndContent)
{
    const auto& param = GetParam();

    ClipSnapshot s;
    s.trackId = track->getId();
    s.clipId = "c1-7";
    s.audioFileId = param.audioFileId;
    s.fileStartSample = 250;
    s.sessionStartSample = 1000;
    s.sessionEndSample = 3000;
    s.sampleRate = 44100.0;
    s.format = ChannelsFormat::Stereo;
    s.name = "Dialogue";
    s.fadeInLength = 300;
    s.fadeInCurve = FadeCurveType::ExponentialIn;
    s.fadeInExponent = 3.0f;
    s.fadeOutLength = 200;
    s.fadeOutCurve = FadeCurveType::ConstantPower;
    // Offsets count from the clip's start. The clip is 3000 - 1000 = 2000 samples long, so 1999 is
    // its last sample, and -20 lies before its start, as after a head trim.
    s.gainPoints = {{-20, 0.1f}, {0, 0.5f}, {1999, 0.9f}};

    if (param.source == MissingSourceCase::deletedFile)
        s.audioFilePath = folder.getChildFile ("gone.wav").getFullPathName();
    if (param.source == MissingSourceCase::unreadableFile)
    {
        const auto file = folder.getChildFile ("broken.wav");
        ASSERT_TRUE (file.replaceWithText ("this is not a wave file"));
        s.audioFilePath = file.getFullPathName();
    }

    const auto clip = restoreClip (s);
    ASSERT_NE (clip, nullptr);
    EXPECT_TRUE (clip->isUnresolvedAudioReference());
    EXPECT_EQ (clip->getAudioFile(), nullptr);
    EXPECT_EQ (clip->getAudioFileId(), juce::String (param.audioFileId));
    EXPECT_EQ (clip->getId(), "c1-7");
    EXPECT_EQ (clip->getFileStartSample(), 250);
    EXPECT_EQ (clip->getSessionStartSample(), 1000);
    EXPECT_EQ (clip->getSessionEndSample(), 3000);
    EXPECT_EQ (clip->getSampleRate(), 44100.0);
    EXPECT_EQ (clip->getFormat(), ChannelsFormat::Stereo);
    EXPECT_EQ (clip->getName(), "Dialogue");
    EXPECT_EQ (clip->getFadeIn().lengthSamples, 300);
    EXPECT_EQ (clip->getFadeIn().curveType, FadeCurveType::ExponentialIn);
    EXPECT_EQ (clip->getFadeIn().curveExponent, 3.0f);
    EXPECT_EQ (clip->getFadeOut().lengthSamples, 200);
    EXPECT_EQ (clip->getFadeOut().curveType, FadeCurveType::ConstantPower);

    const auto& points = clip->getClipGainEnvelope().getInternalPoints();
    ASSERT_EQ (points.size(), 3u);
    EXPECT_EQ (points[0].offset, -20);
    EXPECT_EQ (points[2].value, 0.9f);

    // The same clip also has to pass the restore of a whole track, here with an empty crossfade
    // list.
    AudioTrackContentSnapshot content {track->getId(), {s}, {}};
    ASSERT_TRUE (restoreAudioTrackContent (*track, content));
    ASSERT_EQ (track->getClips().size(), 1u);
    EXPECT_EQ (track->getClips()[0]->getId(), "c1-7");
}

INSTANTIATE_TEST_SUITE_P (
    Sources, SnapshotWithoutSource,
    ::testing::Values (MissingSourceCase {"NoPath", "f11e-9", MissingSourceCase::noPath},
                       MissingSourceCase {"DeletedFile", "f11e-9", MissingSourceCase::deletedFile},
                       MissingSourceCase {"UnreadableFile", "f11e-9", MissingSourceCase::unreadableFile},
                       MissingSourceCase {"NoPathNoFileId", "", MissingSourceCase::noPath},
                       MissingSourceCase {"DeletedFileNoFileId", "", MissingSourceCase::deletedFile}),
    [] (const auto& info) { return std::string (info.param.name); });

// Splits [1000, 5000) at 3000 after the source was deleted, then goes undo, redo, undo. Each of
// these steps rebuilds the clips from a snapshot and looks for the source again, so whether they
// resolve depends on the file at that moment.
TEST_F (AudioTrackContentSnapshotTest, UndoAndRedoWorkOnATrackWhoseSourceWasDeleted)
{
    const auto file = writeSource ("deleted.wav");
    auto clip = makeClip (file, 0, 1000, 5000);
    clip->setAudioFileId ("f11e-3");
    clip->setFadeInLength (100, FadeCurveType::Linear, 2.0f);
    {
        auto envelope = clip->getClipGainEnvelope();
        envelope.insertPoint (2000, 0.3f);
        clip->setClipGainEnvelope (envelope);
    }
    track->replaceClips ({clip});
    const auto original = recordClips (*track);

    ASSERT_TRUE (file.deleteFile());

    auto& undo = edit.getUndoManager();
    undo.beginNewTransaction ("Split");
    ASSERT_TRUE (undo.perform (new TrackEditAction (*track, [] (AudioTrack& t) { t.splitClipsAtSample (3000); })));
    const auto split = recordClips (*track);
    ASSERT_EQ (split.size(), 2u);

    ASSERT_TRUE (undo.undo());
    // Matches although the clip is now unresolved: the record leaves that state out, so it is
    // checked separately below.
    EXPECT_EQ (recordClips (*track), original);
    ASSERT_EQ (track->getClips().size(), 1u);
    EXPECT_TRUE (track->getClips()[0]->isUnresolvedAudioReference());
    EXPECT_EQ (track->getClips()[0]->getAudioFileId(), "f11e-3");

    ASSERT_TRUE (undo.redo());
    EXPECT_EQ (recordClips (*track), split);
    for (const auto& piece : track->getClips())
        EXPECT_TRUE (piece->isUnresolvedAudioReference());

    // The snapshot kept the path: once the file is back, the next undo finds it.
    writeSource ("deleted.wav");
    ASSERT_TRUE (undo.undo());
    EXPECT_EQ (recordClips (*track), original);
    EXPECT_FALSE (track->getClips()[0]->isUnresolvedAudioReference());
    EXPECT_EQ (track->getClips()[0]->getAudioFilePath(), file.getFullPathName());
}

} // namespace
