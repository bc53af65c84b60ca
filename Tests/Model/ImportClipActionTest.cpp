/*
 * Follows an import from its draft to a clip on a track. Tests write WAV files into a temporary
 * folder and describe a range of one in a draft. The draft is either handed straight to
 * appendClipFromDraft or stored in the edit state by run, where wouldOverlapExistingClips and
 * importFromDraft look for it. The fixture's listener counts the track's notifications, which
 * shows that refused drafts leave the track alone.
 */
#include "AudioTrackTestSupport.h"
#include "EditTestSupport.h"

#include "Automation/AutomationManager.h"
#include "Automation/NativeParameterKeys.h"
#include "Model/AudioClip.h"
#include "Model/AudioFile.h"
#include "Model/AudioTrack.h"
#include "Model/Edit.h"
#include "Model/ImportClipAction.h"
#include "TestSupport.h"

#include <gtest/gtest.h>

#include <functional>
#include <limits>
#include <memory>
#include <optional>
#include <vector>

using audiotracktest::CountingListener;
using audiotracktest::Ranges;
using audiotracktest::rangesOf;

namespace
{
// Gives each test its own edit with one audio track in a folder, a listener on that track and a
// temporary folder for source files.
class ImportClipActionTest : public ::testing::Test
{
protected:
    void SetUp() override
    {
        dir = edittest::groupFolder (edit);
        track = std::dynamic_pointer_cast<AudioTrack> (edittest::addTrack (edit, TrackType::Audio, "A", dir));
        // A fatal failure in SetUp makes gtest skip the test body, so the tests use the track
        // without checking it again.
        ASSERT_NE (track, nullptr);
        track->addListener (&listener);
    }

    void TearDown() override
    {
        // The listener is the last member and is destroyed first, while the track is still alive.
        // Detaching it here keeps the track from holding a pointer to a dead object.
        track->removeListener (&listener);
        // Checked here so that the rule of not calling listeners under the lock is covered by each
        // test of the fixture.
        EXPECT_FALSE (listener.calledUnderLock);
    }

    // Writes a 48000 Hz file whose channels differ: sample 7 is 0.007 in the first channel and
    // 0.014 in the second. The default length of 10000 leaves room for the default draft range of
    // 1000 to 5000.
    juce::File writeSource (const juce::String& name, int channels, int64_t length = 10000)
    {
        const auto file = folder.getChildFile (name);
        EXPECT_TRUE (test::writeFloatWavFile (file, channels, length, 48000.0,
                                              [] (int c, juce::int64 i)
                                              { return (float) (c + 1) * 0.001f * (float) (i % 10); }));
        return file;
    }

    // Describes a draft that is accepted for a readable file; tests then spoil single fields. The
    // out point is exclusive, so 1000 to 5000 is 4000 samples.
    ImportClipDraft draftFor (const juce::File& file, int64_t in = 1000, int64_t out = 5000)
    {
        ImportClipDraft draft;
        draft.sourceFile = file;
        draft.sampleIn = in;
        draft.sampleOut = out;
        draft.sampleRate = 48000.0;
        draft.audioFileId = "f11e-1";
        return draft;
    }

    test::TemporaryFolder folder;
    Edit edit;
    std::shared_ptr<Track> dir;
    std::shared_ptr<AudioTrack> track;
    CountingListener listener;
};

//==============================================================================
TEST_F (ImportClipActionTest, AppendsTheDraftRangeAtThePositionNamedAfterTheFile)
{
    const auto file = writeSource ("tone.wav", 1);
    // Starting from stereo makes the format check below meaningful, since a track that was mono
    // already would pass it without any change.
    track->setFormat (ChannelsFormat::Stereo);

    ASSERT_TRUE (ImportClipAction::appendClipFromDraft (*track, draftFor (file), 48000));

    // A single call in all, although the append changes the clip list as well as the track's
    // format.
    EXPECT_EQ (listener.calls, 1);
    ASSERT_EQ (track->getClips().size(), 1u);
    const auto& clip = *track->getClips()[0];
    EXPECT_EQ (clip.getSessionStartSample(), 48000);
    // The end is the position plus the draft's length, 48000 + (5000 - 1000) = 52000. The in point
    // does not shift the clip on the timeline; it becomes the start within the file.
    EXPECT_EQ (clip.getSessionEndSample(), 52000);
    EXPECT_EQ (clip.getFileStartSample(), 1000);
    EXPECT_EQ (clip.getName(), "tone.wav");
    EXPECT_EQ (clip.getAudioFileId(), "f11e-1");
    EXPECT_EQ (clip.getSampleRate(), 48000.0);
    EXPECT_FALSE (clip.isUnresolvedAudioReference());
    EXPECT_EQ (clip.getAudioFilePath(), file.getFullPathName());
    // The id has to reach the AudioFile object too, not just the clip that refers to it.
    EXPECT_EQ (clip.getAudioFile()->getBoundAudioFileId(), std::optional<juce::String> ("f11e-1"));
    EXPECT_EQ (clip.getFormat(), ChannelsFormat::Mono);
    EXPECT_EQ (track->getFormat(), ChannelsFormat::Mono) << "the track follows the file's channels";

    // A second import goes to the end of the list, overlapping or not.
    ASSERT_TRUE (ImportClipAction::appendClipFromDraft (*track, draftFor (file, 0, 100), 48050));
    // The second clip, 48050 to 48150, lies wholly inside the first. Appending neither trims nor
    // refuses it; finding overlaps is left to wouldOverlapExistingClips.
    EXPECT_EQ (rangesOf (*track), (Ranges {{48000, 52000}, {48050, 48150}}));
}

TEST_F (ImportClipActionTest, StereoFileOnMonoTrackMakesClipAndTrackStereo)
{
    const auto file = writeSource ("stereo.wav", 2);
    track->setFormat (ChannelsFormat::Mono);
    // A lambda, so that each use looks the parameter up anew: the same query has to fail before
    // the import and succeed after it.
    const auto width = [this] { return edit.getParameterStore().findTrackParameter (track->getId(), NativeParameterKeys::width); };
    ASSERT_FALSE (width().has_value()) << "a mono track has no width";

    ASSERT_TRUE (ImportClipAction::appendClipFromDraft (*track, draftFor (file), 0));
    EXPECT_EQ (track->getClips()[0]->getFormat(), ChannelsFormat::Stereo);
    EXPECT_EQ (track->getFormat(), ChannelsFormat::Stereo);
    // As the project would reopen: a stereo track's width, automatable from now on.
    ASSERT_TRUE (width().has_value()) << "no width until the project is reopened";
    EXPECT_EQ (width()->defaultValue, 1.0f);
    // A definition in the store is not enough; the automation manager has to give a value for the
    // same parameter as well.
    EXPECT_TRUE (edit.getAutomationManager()
                     .getAutomationDrivenValue (ParameterId::fromTrackId (track->getId(), NativeParameterKeys::width))
                     .has_value());
}

TEST_F (ImportClipActionTest, UnresolvedDraftOrUnreadableFileGivesAnUnresolvedClip)
{
    const auto file = writeSource ("stereo.wav", 2);
    const auto broken = folder.getChildFile ("broken.wav");
    // The file exists but holds plain text. A missing file is refused, as a later test shows,
    // while an existing one that cannot be read as audio is still imported as a reference.
    ASSERT_TRUE (broken.replaceWithText ("no audio in here"));
    track->setFormat (ChannelsFormat::Mono);

    auto unresolved = draftFor (file);
    // The file itself is readable stereo, so the flag alone makes this clip unresolved and keeps
    // the track from turning stereo.
    unresolved.unresolved = true;
    ASSERT_TRUE (ImportClipAction::appendClipFromDraft (*track, unresolved, 100));
    ASSERT_TRUE (ImportClipAction::appendClipFromDraft (*track, draftFor (broken), 9000));

    ASSERT_EQ (track->getClips().size(), 2u);
    for (const auto& clip : track->getClips())
    {
        EXPECT_TRUE (clip->isUnresolvedAudioReference());
        EXPECT_EQ (clip->getAudioFile(), nullptr);
        EXPECT_EQ (clip->getAudioFileId(), "f11e-1");
        EXPECT_EQ (clip->getFileStartSample(), 1000);
        // 5000 - 1000 = 4000 comes from the draft, as there is no opened file to take a length
        // from.
        EXPECT_EQ (clip->getClipLength(), 4000);
    }
    EXPECT_EQ (track->getClips()[1]->getName(), "broken.wav");
    EXPECT_EQ (track->getFormat(), ChannelsFormat::Mono) << "without a source the track keeps its format";
}

TEST_F (ImportClipActionTest, RefusedDraftsChangeNothing)
{
    const auto file = writeSource ("tone.wav", 1);

    struct Case
    {
        const char* name;
        // Changes one thing in an otherwise valid draft. Where the function does nothing, the
        // position alone is the reason for the refusal.
        std::function<void (ImportClipDraft&)> spoil;
        // Start on the timeline. In the last case, adding the draft's 4000 samples to the int64_t
        // maximum minus 10 would overflow, so the position must be refused instead of wrapping to
        // a negative end.
        int64_t position;
    };
    const std::vector<Case> cases {
        {"missing file", [&] (ImportClipDraft& d) { d.sourceFile = folder.getChildFile ("none.wav"); }, 0},
        {"zero rate", [] (ImportClipDraft& d) { d.sampleRate = 0.0; }, 0},
        {"negative position", [] (ImportClipDraft&) {}, -1},
        {"empty range", [] (ImportClipDraft& d) { d.sampleOut = d.sampleIn; }, 0},
        {"reversed range", [] (ImportClipDraft& d) { d.sampleOut = d.sampleIn - 1; }, 0},
        {"no audio-file id", [] (ImportClipDraft& d) { d.audioFileId = {}; }, 0},
        {"range before the file", [] (ImportClipDraft& d) { d.sampleIn = -10; }, 0},
        {"range beyond the timeline", [] (ImportClipDraft&) {}, std::numeric_limits<int64_t>::max() - 10},
    };

    for (const auto& c : cases)
    {
        // A new draft each round, so that a spoiled field does not carry over into the next case.
        auto draft = draftFor (file);
        c.spoil (draft);
        EXPECT_FALSE (ImportClipAction::appendClipFromDraft (*track, draft, c.position)) << c.name;
    }
    // Nothing is cleared between the cases, so one check after the loop would catch a clip or a
    // notification left by any of them.
    EXPECT_TRUE (track->getClips().empty());
    EXPECT_EQ (listener.calls, 0);
}

TEST_F (ImportClipActionTest, RunStoresOnlyValidDraftsAndClearRemovesIt)
{
    const auto file = writeSource ("tone.wav", 1);

    auto invalid = draftFor (file);
    invalid.sampleRate = 0.0;
    ImportClipAction::run (edit, invalid);
    // The call above gives the test no result to check, so the empty optional in the edit state is
    // what shows the refusal.
    EXPECT_FALSE (edit.getEditState().getImportClipDraft().has_value());

    ImportClipAction::run (edit, draftFor (file));
    const auto stored = edit.getEditState().getImportClipDraft();
    ASSERT_TRUE (stored.has_value());
    EXPECT_EQ (stored->sourceFile, file);
    EXPECT_EQ (stored->sampleIn, 1000);
    EXPECT_EQ (stored->sampleOut, 5000);
    EXPECT_FALSE (edit.getUndoManager().canUndo()) << "the draft is kept outside undo";

    ImportClipAction::clear (edit);
    EXPECT_FALSE (edit.getEditState().getImportClipDraft().has_value());
}

TEST_F (ImportClipActionTest, OverlapCheckUsesTheStoredDraftOnAudioTracksOnly)
{
    const auto file = writeSource ("tone.wav", 1);
    const auto record = std::dynamic_pointer_cast<AudioTrack> (edittest::addTrack (edit, TrackType::Record, "R", dir));
    const auto aux = edittest::addTrack (edit, TrackType::Aux, "X", dir);
    ASSERT_NE (record, nullptr);
    ASSERT_NE (aux, nullptr);

    const auto source = AudioFile::get (file);
    // The audio clip at 100 to 200 and the record clip at 1000 to 1100 lie far apart, so a hit at
    // 1050 can only come from the record track.
    track->replaceClips ({AudioClip::create (source, 0, 100, 200)});
    record->replaceClips ({AudioClip::create (source, 0, 1000, 1100)});

    // An empty id and an aux track stand ahead of the audio track, so the check has to pass over
    // both and go on to the last id.
    const std::vector<juce::String> ids {{}, aux->getId(), track->getId()};
    EXPECT_FALSE (ImportClipAction::wouldOverlapExistingClips (edit, ids, 150)) << "no draft stored yet";

    ImportClipAction::run (edit, draftFor (file, 0, 100)); // 100 samples long

    // Ranges are half-open. At 200 the draft covers 200 to 300 and only touches the clip, while at
    // 199 both contain sample 199. At 0 it covers 0 to 100 and touches again, while at 1 both
    // contain sample 100.
    EXPECT_FALSE (ImportClipAction::wouldOverlapExistingClips (edit, ids, 200)) << "touches the end";
    EXPECT_FALSE (ImportClipAction::wouldOverlapExistingClips (edit, ids, 0)) << "touches the start";
    EXPECT_TRUE (ImportClipAction::wouldOverlapExistingClips (edit, ids, 199));
    EXPECT_TRUE (ImportClipAction::wouldOverlapExistingClips (edit, ids, 1));
    // A draft at -1 would cover -1 to 99 and end before the clip in any case.
    EXPECT_FALSE (ImportClipAction::wouldOverlapExistingClips (edit, ids, -1));
    EXPECT_FALSE (ImportClipAction::wouldOverlapExistingClips (edit, ids, 1050)) << "the record track is not listed";
    EXPECT_TRUE (ImportClipAction::wouldOverlapExistingClips (edit, {record->getId()}, 1050));
}

TEST_F (ImportClipActionTest, ImportFromDraftNeedsAStoredDraftWithAnAudioFileId)
{
    const auto file = writeSource ("tone.wav", 1);
    const std::vector<juce::String> ids {track->getId()};

    EXPECT_FALSE (ImportClipAction::importFromDraft (edit, ids, 0)) << "no draft";

    ImportClipAction::run (edit, draftFor (file));
    // The negative position and the missing id are each reason enough here; the next call has a
    // valid position and leaves just the missing id.
    EXPECT_FALSE (ImportClipAction::importFromDraft (edit, ids, -1));
    // The edit state keeps no audio-file id, and a draft without one is refused.
    EXPECT_FALSE (ImportClipAction::importFromDraft (edit, ids, 0));
    // None of the three refused calls may leave a clip behind.
    EXPECT_TRUE (track->getClips().empty());
}

} // namespace
