/*
 * Exercises the commands that put rendered audio files back on a track: flatten a range, rebuild
 * clips, replace clips. Test sources are written with a tag in their sample values, so a check of
 * what the track plays tells which file and which sample is heard at a session position. The tests
 * place clips, snapshot the track, run a command, then compare sound, lock holds, undo steps and
 * project audio records with what was there before. The last fixture takes its files from real
 * offline render jobs and checks the track again after a save and a reopen.
 */
#include "Editing/RenderResultCommands.h"
#include "Audio/LogCapture.h"
#include "Audio/OfflineRenderJob.h"
#include "Audio/OfflineRenderTestSupport.h"
#include "Audio/RebuildClipsRenderJob.h"
#include "Audio/WavAudioWriter.h"
#include "AudioPlacementTestSupport.h"
#include "Editing/ImportClipFromDraftCommand.h"
#include "Editing/SelectionManager.h"
#include "Model/EditState.h"
#include "Model/ImportClipAction.h"
#include "Model/PeakCacheManager.h"
#include "Persistence/AudioPersistenceRepository.h"
#include "Persistence/PersistenceService.h"
#include "Persistence/ProjectAudioService.h"
#include "Persistence/Session.h"

#include <gtest/gtest.h>

#include <algorithm>

namespace
{
using placementtest::Heard;

/** Counts the holds of every track's clip lock: each command commits the track once. */
struct LockHoldCounter : AudioTrack::LockHoldProbe
{
    // The probe is one static slot on AudioTrack, so a counter counts from its construction to its
    // destruction and two must not overlap: the destructor empties the slot, whoever is in it.
    // Tests create it after placing their clips, because placing a clip changes the track as well.
    LockHoldCounter() { AudioTrack::setLockHoldProbe (this); }
    ~LockHoldCounter() override { AudioTrack::setLockHoldProbe (nullptr); }
    void clipLockHeld (int64_t) override { ++holds; }

    int holds = 0;
};

// Gives a test one audio track, a Renders folder beside its other files, and a persistence service
// whose audio records can be compared before and after a command. Helpers place clips without
// going through a command, so a test starts with an empty undo history.
class RenderResultCommandsTest : public editingtest::EditingTest
{
protected:
    void SetUp() override
    {
        EditingTest::SetUp();
        a = addAudioTrack ("A");
        ASSERT_TRUE (renders().createDirectory().wasOk());
    }

    // The peak cache manager comes from a static get() and so is shared by the tests of this
    // process. Handing it an empty function here, while the fixture's members still exist, keeps a
    // resolver set during one test from being called in the next.
    void TearDown() override { PeakCacheManager::get().setResolvePeakStorageTargetFn ({}); }

    juce::File renders() const { return folder.getChildFile ("Renders"); }

    /** A stereo file standing in for a render output: its samples carry the tag. */
    juce::File renderedFile (int tag, int64_t length)
    {
        // The file name depends on the tag alone, so a second call with the same tag writes to the
        // same path. Tests that need two separate rendered files must use two tags.
        const auto file = renders().getChildFile ("render" + juce::String (tag) + ".wav");
        EXPECT_TRUE (placementtest::writeStereoSource (file, tag, length));
        return file;
    }

    /** A clip of the tagged source, registered with the project as an import would. */
    std::shared_ptr<AudioClip> place (AudioTrack& track, int64_t start, int64_t end, int64_t fileStart, int tag)
    {
        // The source for a tag is written at its first use and shared by later clips of that tag.
        // It holds 100000 samples, so fileStart plus the clip's length has to stay within that.
        const auto file = folder.getChildFile ("tag" + juce::String (tag) + ".wav");
        if (! file.existsAsFile())
            EXPECT_TRUE (placementtest::writeStereoSource (file, tag, 100000));
        // The clip needs a real project id: tests look at the project's records afterwards, and
        // the save and reopen tests find the audio again through them.
        const auto id = audio().promoteForProject (file, PromoteFailurePolicy::Fail).audioFileId;
        EXPECT_TRUE (id.isNotEmpty());
        auto clip = AudioClip::create (AudioFile::get (file), fileStart, start, end);
        clip->setAudioFileId (id);
        // Works on a copy of the clip list and hands the whole list back, which appends the new
        // clip whatever its start. No undo step may come of this, since the refusal tests check
        // right after placing that there is nothing to undo.
        auto clips = track.getClips();
        clips.push_back (clip);
        track.replaceClips (std::move (clips));
        return clip;
    }

    // Offset is the sample of the file heard at start: offset 300 with start 2000 means that
    // session sample 2000 plays file sample 300. The second field is the audio file id that
    // runWithResultIds binds. Here it is just the file's base name, so tests that care about the
    // id build their results by hand.
    ClipRenderResult result (const juce::File& file, int64_t offset, int64_t start, int64_t end) const
    {
        return {"", file.getFileNameWithoutExtension(), file, offset, start, end};
    }

    ProjectAudioService& audio() { return persistence.getProjectAudioService(); }

    // Holds only in a test where nothing undoable has succeeded yet, because it asks for an empty
    // history and not for the same history as before.
    void expectUnchangedSince (const editingtest::TrackContent& before)
    {
        EXPECT_EQ (editingtest::TrackContent::of (*a), before);
        EXPECT_FALSE (edit.getUndoManager().canUndo());
    }

    PersistenceService persistence;
    std::shared_ptr<AudioTrack> a;
};

TEST_F (RenderResultCommandsTest, FlattenReplacesTheRangeByOneClipOfTheRenderedFile)
{
    // The range 2000 to 8000 cuts both clips and spans the silence between them, so one run covers
    // a trimmed end, a trimmed start and a gap.
    place (*a, 0, 4000, 0, 1);
    place (*a, 6000, 10000, 0, 2);
    const auto before = editingtest::TrackContent::of (*a);
    const auto rendered = renderedFile (5, 6000);

    {
        // The block ends the counting before the undo and redo below, which change the track too.
        const LockHoldCounter counter;
        ASSERT_TRUE (
            FlattenAndReplaceTrackClipsCommand::run (edit, audio(), a->getId(), rendered, 2000, 8000, 48000.0));
        EXPECT_EQ (counter.holds, 1);
    }
    // An entry reads session start, session end, file sample at the start, tag. The second clip
    // began at 6000, so what is left of it from 8000 plays its file from 8000 - 6000 = 2000. The
    // rendered file is 6000 samples long and fills 2000 to 8000 exactly.
    placementtest::expectTrackPlays (*a, 11000, {{0, 2000, 0, 1}, {2000, 8000, 0, 5}, {8000, 10000, 2000, 2}});

    // The clip list is not in time order: the flat clip starts at 2000 but comes last, after the
    // remainder that starts at 8000. The name check below confirms that this is the new clip.
    const auto& flat = *a->getClips().back();
    EXPECT_EQ (flat.getName(), "render5.wav");
    EXPECT_EQ (flat.getFileStartSample(), 0);
    EXPECT_EQ (flat.getFadeIn().lengthSamples + flat.getFadeOut().lengthSamples, 0);
    const auto registered = audio().resolveById (flat.getAudioFileId());
    ASSERT_EQ (registered.status, 0) << registered.message;
    EXPECT_EQ (registered.audioFile->getFilePath(), rendered.getFullPathName());

    EXPECT_EQ (edit.getUndoManager().getUndoDescriptions(), juce::StringArray ({"Flatten Track"}));
    // The snapshot after the command is compared with the track after a redo, so the redo must
    // bring back the same content and not merely a similar sound.
    const auto after = editingtest::TrackContent::of (*a);
    ASSERT_TRUE (undo());
    EXPECT_EQ (editingtest::TrackContent::of (*a), before);
    ASSERT_TRUE (redo());
    EXPECT_EQ (editingtest::TrackContent::of (*a), after);
}

TEST_F (RenderResultCommandsTest, RebuildRePointsTheCoveredPartsAndLogsEachSplit)
{
    struct Case
    {
        const char* what;
        int64_t resultStart, resultEnd;
        juce::StringArray splits;
        std::vector<Heard> heard;
    };
    // The clip runs from 1000 to 5000 and plays its file from 0. A split is expected only where a
    // result edge falls inside the clip: 2000 to 4000 needs two, 1000 to 3000 needs one, at 3000.
    // A remainder keeps its place in the old file, so the one from 4000 plays sample 3000, while
    // the covered part plays the render from its offset, 300.
    const Case cases[] = {
        {"the result covers the clip", 1000, 5000, {}, {{1000, 5000, 300, 6}}},
        {"the result covers the clip's middle",
         2000,
         4000,
         {"[RebuildClipsCommand] split at 2000", "[RebuildClipsCommand] split at 4000"},
         {{1000, 2000, 0, 1}, {2000, 4000, 300, 6}, {4000, 5000, 3000, 1}}},
        {"the result starts with the clip",
         1000,
         3000,
         {"[RebuildClipsCommand] split at 3000"},
         {{1000, 3000, 300, 6}, {3000, 5000, 2000, 1}}},
    };

    const auto rendered = renderedFile (6, 10000);
    for (const auto& c : cases)
    {
        SCOPED_TRACE (c.what);
        // Starting from an empty track and an empty history lets the check of the undo
        // descriptions expect a single entry in each case.
        a->replaceClips ({});
        edit.getUndoManager().clearUndoHistory();
        place (*a, 1000, 5000, 0, 1);
        const auto before = editingtest::TrackContent::of (*a);

        // The capture starts after the clip is placed and lasts for one case, so the split lines
        // compared below come from this run alone.
        audiotest::LogCapture log;
        const LockHoldCounter counter;
        ASSERT_TRUE (RebuildClipsCommand::run (edit, audio(), a->getId(),
                                               {result (rendered, 300, c.resultStart, c.resultEnd)}, false));
        EXPECT_EQ (counter.holds, 1);
        EXPECT_EQ (log.linesContaining ("[RebuildClipsCommand] split at"), c.splits);
        placementtest::expectTrackPlays (*a, 6000, c.heard);
        EXPECT_EQ (edit.getUndoManager().getUndoDescriptions(), juce::StringArray ({"Rebuild Clips"}));
        ASSERT_TRUE (undo());
        EXPECT_EQ (editingtest::TrackContent::of (*a), before);
    }
}

// A render that has applied the clip gain has it in its samples, and leaving the envelope as it
// was would apply it a second time. A render without the gain needs the envelope kept, or the gain
// would be lost.
TEST_F (RenderResultCommandsTest, RebuildResetsTheGainOnlyWhenTheRenderAppliedIt)
{
    const auto rendered = renderedFile (6, 10000);
    for (const bool applied : {true, false})
    {
        SCOPED_TRACE (applied ? "gain applied by the render" : "gain left to the clip");
        a->replaceClips ({});
        const auto clip = AudioClip::create (AudioFile::get (renderedFile (7, 10000)), 0, 1000, 5000);
        ClipGainEnvelope envelope;
        // The points sit on the first and last sample of a 4000 sample clip, and the result covers
        // the clip exactly. No split happens, so the same two points are there afterwards and only
        // their values can differ: a reset keeps the points and sets them to the neutral value.
        envelope.setInternalPoints ({{0, 0.2f}, {3999, 0.9f}});
        clip->setClipGainEnvelope (envelope);
        a->replaceClips ({clip});

        const LockHoldCounter counter;
        ASSERT_TRUE (RebuildClipsCommand::run (edit, audio(), a->getId(), {result (rendered, 0, 1000, 5000)}, applied));
        EXPECT_EQ (counter.holds, 1);
        const auto& points = a->getClips()[0]->getClipGainEnvelope().getInternalPoints();
        ASSERT_EQ (points.size(), 2u);
        EXPECT_FLOAT_EQ (points[0].value, applied ? ClipGainEnvelope::neutralValue : 0.2f);
        EXPECT_FLOAT_EQ (points[1].value, applied ? ClipGainEnvelope::neutralValue : 0.9f);
    }
}

TEST_F (RenderResultCommandsTest, ARebuildOfManyResultsCommitsOnceOrNotAtAll)
{
    place (*a, 1000, 5000, 0, 1);
    place (*a, 6000, 9000, 0, 2);
    const auto rendered = renderedFile (6, 10000);
    const auto before = editingtest::TrackContent::of (*a);

    {
        // The second result finds no clip at 5000: the split made for the first is taken back too.
        audiotest::LogCapture log;
        const LockHoldCounter counter;
        // The first result would split the clip at 2000 and 4000. The second starts at 5000, where
        // the first clip has just ended, as ends are exclusive, and the next begins only at 6000.
        // Zero holds means the track was not touched even for a moment, so a half-done rebuild
        // cannot be heard.
        EXPECT_FALSE (RebuildClipsCommand::run (
            edit, audio(), a->getId(), {result (rendered, 0, 2000, 4000), result (rendered, 0, 5000, 5500)}, false));
        EXPECT_EQ (counter.holds, 0);
        EXPECT_EQ (log.linesContaining ("[RebuildClipsCommand] no clip starts at"),
                   juce::StringArray ({"[RebuildClipsCommand] no clip starts at 5000; the rebuild is taken back"}));
        expectUnchangedSince (before);
    }

    // Results over both clips, the second after splits the first made: one commit.
    const LockHoldCounter counter;
    // The first result cuts its clip at 2000 and 4000. The second begins with its clip at 6000, so
    // it cuts only at 7000, and the remainder plays its file from 7000 - 6000 = 1000.
    ASSERT_TRUE (RebuildClipsCommand::run (
        edit, audio(), a->getId(), {result (rendered, 100, 2000, 4000), result (rendered, 200, 6000, 7000)}, false));
    EXPECT_EQ (counter.holds, 1);
    placementtest::expectTrackPlays (
        *a, 10000,
        {{1000, 2000, 0, 1}, {2000, 4000, 100, 6}, {4000, 5000, 3000, 1}, {6000, 7000, 200, 6}, {7000, 9000, 1000, 2}});
}

TEST_F (RenderResultCommandsTest, TheFormsWithGivenIdsBindThemAsGiven)
{
    const juce::String flatId = "0123456789abcdef0123456789abcdef";
    const juce::String rebuiltId = "fedcba9876543210fedcba9876543210";
    const auto rendered = renderedFile (6, 10000);
    place (*a, 1000, 5000, 0, 1);

    // The range ends at 8000, past the clip's end at 5000. The flat clip still spans the whole
    // range, and the rest of the 10000 sample file stays unused.
    ASSERT_TRUE (FlattenAndReplaceTrackClipsCommand::run (edit, audio(), a->getId(), rendered, flatId, 2000, 8000, 48000.0));
    placementtest::expectTrackPlays (*a, 9000, {{1000, 2000, 0, 1}, {2000, 8000, 0, 6}});
    EXPECT_EQ (a->getClips().back()->getAudioFileId(), flatId);
    // The id has to be on the audio file object obtained for the path as well as on the clip, so
    // that the two agree about which project file this is.
    EXPECT_EQ (AudioFile::get (rendered)->getBoundAudioFileId(), std::optional<juce::String> (flatId));
    EXPECT_EQ (edit.getUndoManager().getUndoDescriptions(), juce::StringArray ({"Flatten Track"}));

    // Each id is registered with the project, for the file it was given.
    EXPECT_EQ (audio().resolveById (flatId).status, 0);
    // Asking for a second id for the same file must fail and name the first one. It also leaves
    // rebuiltId free, which the rebuild below relies on when it binds that id to another file.
    EXPECT_EQ (audio().registerWithId (rendered, rebuiltId).message,
               "The file is already in the project under the audio file id " + flatId);

    a->replaceClips ({});
    edit.getUndoManager().clearUndoHistory();
    place (*a, 1000, 5000, 0, 1);
    // A new file is needed here, because the first one is already in the project under flatId and
    // would be refused under a second id.
    const auto renderedAgain = renderedFile (7, 10000);
    ASSERT_TRUE (RebuildClipsCommand::runWithResultIds (edit, audio(), a->getId(),
                                                        {{"", rebuiltId, renderedAgain, 300, 2000, 4000}}, false));
    placementtest::expectTrackPlays (*a, 6000, {{1000, 2000, 0, 1}, {2000, 4000, 300, 7}, {4000, 5000, 3000, 1}});
    EXPECT_EQ (a->getClips()[1]->getAudioFileId(), rebuiltId);
    EXPECT_EQ (AudioFile::get (renderedAgain)->getBoundAudioFileId(), std::optional<juce::String> (rebuiltId));
    EXPECT_EQ (audio().resolveById (rebuiltId).status, 0);
    EXPECT_EQ (edit.getUndoManager().getUndoDescriptions(), juce::StringArray ({"Rebuild Clips"}));
}

TEST_F (RenderResultCommandsTest, ReplaceRePointsTheClipsInsideAndFillsTheGaps)
{
    // The file is as long as the range, 0 to 500, so it has samples for the clips and for the gaps
    // before, between and after them.
    const auto rendered = renderedFile (5, 500);
    for (const bool fillGaps : {true, false})
    {
        SCOPED_TRACE (fillGaps ? "gaps filled" : "gaps left");
        a->replaceClips ({});
        edit.getUndoManager().clearUndoHistory();
        place (*a, 100, 200, 0, 1);
        place (*a, 300, 400, 0, 2);
        const auto before = editingtest::TrackContent::of (*a);

        {
            const LockHoldCounter counter;
            ASSERT_TRUE (
                ReplaceTrackClipsCommand::run (edit, audio(), a->getId(), rendered, 0, 500, 48000.0, fillGaps));
            EXPECT_EQ (counter.holds, 1);
        }

        // Every clip plays the part of the rendered file that lines up with it.
        std::vector<Heard> heard {{100, 200, 100, 5}, {300, 400, 300, 5}};
        // With clips at 100 to 200 and 300 to 400, the gaps are 0 to 100, 200 to 300 and 400 to
        // 500. That makes five clips when they are filled and two when they are left.
        if (fillGaps)
            heard.insert (heard.end(), {{0, 100, 0, 5}, {200, 300, 200, 5}, {400, 500, 400, 5}});
        placementtest::expectTrackPlays (*a, 600, heard);
        EXPECT_EQ (a->getClips().size(), fillGaps ? 5u : 2u);
        for (const auto& clip : a->getClips())
        {
            // The range starts at 0, so lining up with the rendered file means that the file
            // position equals the session position.
            EXPECT_EQ (clip->getFileStartSample(), clip->getSessionStartSample());
            EXPECT_EQ (clip->getAudioFilePath(), rendered.getFullPathName());
        }

        EXPECT_EQ (edit.getUndoManager().getUndoDescriptions(), juce::StringArray ({"Replace Track Clips"}));
        ASSERT_TRUE (undo());
        EXPECT_EQ (editingtest::TrackContent::of (*a), before);
    }
}

// Each says why, for the offline processor to show, and leaves no record in the project's
// audio files: a later result that fails takes back what an earlier one registered.
TEST_F (RenderResultCommandsTest, AFileThatCannotBeUsedLeavesTrackHistoryAndAudioRecordsAsTheyWere)
{
    // The id of tag1.wav is kept for the cases below that try to give one id to two files, or one
    // file two ids.
    const auto placedId = place (*a, 0, 4000, 0, 1)->getAudioFileId();
    place (*a, 6000, 10000, 0, 2);
    const auto before = editingtest::TrackContent::of (*a);
    const auto good = renderedFile (5, 10000);
    const auto garbage = renders().getChildFile ("garbage.wav");
    // This file exists but holds no audio, which sets the answer "cannot be read" apart from "is
    // gone" for a file that does not exist.
    ASSERT_TRUE (garbage.replaceWithText ("not a wave file at all"));
    const auto missing = renders().getChildFile ("missing.wav");
    const juce::String unreadable {"the rendered file \"garbage.wav\" cannot be read"};
    // Stops at the open bracket because the cause follows it. The reasons are compared by how they
    // start, so the cases do not depend on the wording of that cause.
    const juce::String notAdded {"the rendered file \"render5.wav\" could not be added to the project's audio files ("};

    const struct
    {
        const char* what;
        std::function<bool (juce::String*)> run;
        juce::String says; ///< the reason, or how it starts; empty for a command that says nothing
    } cases[] = {
        {"flatten, unreadable", [&] (juce::String* why)
         { return FlattenAndReplaceTrackClipsCommand::run (edit, audio(), a->getId(), garbage, 2000, 8000, 48000.0, why); },
         unreadable},
        {"flatten, missing", [&] (juce::String* why)
         { return FlattenAndReplaceTrackClipsCommand::run (edit, audio(), a->getId(), missing, 2000, 8000, 48000.0, why); },
         "the rendered file \"missing.wav\" is gone"},
        {"flatten, empty range", [&] (juce::String* why)
         { return FlattenAndReplaceTrackClipsCommand::run (edit, audio(), a->getId(), good, 8000, 8000, 48000.0, why); },
         "the range is empty"},
        {"flatten, unknown track", [&] (juce::String* why)
         { return FlattenAndReplaceTrackClipsCommand::run (edit, audio(), dir->getId(), good, 0, 8000, 48000.0, why); },
         "the track is gone"},
        {"flatten, a given id that is no stored id", [&] (juce::String* why)
         {
             return FlattenAndReplaceTrackClipsCommand::run (edit, audio(), a->getId(), good, "../x", 2000, 8000, 48000.0,
                                                             why);
         },
         notAdded},
        {"flatten, an empty given id", [&] (juce::String* why)
         { return FlattenAndReplaceTrackClipsCommand::run (edit, audio(), a->getId(), good, {}, 2000, 8000, 48000.0, why); },
         notAdded},
        {"flatten, a given id, unreadable", [&] (juce::String* why)
         {
             // Both the file and the registration could be at issue here, and the expected reason
             // is the unreadable file.
             return FlattenAndReplaceTrackClipsCommand::run (edit, audio(), a->getId(), garbage, "abc", 2000, 8000,
                                                             48000.0, why);
         },
         unreadable},
        {"flatten, a given id that names another file of the project", [&] (juce::String* why)
         {
             // The id already stands for tag1.wav. Binding it to the render as well would leave
             // clips with that id pointing at the wrong audio.
             return FlattenAndReplaceTrackClipsCommand::run (edit, audio(), a->getId(), good, placedId, 2000, 8000,
                                                             48000.0, why);
         },
         notAdded},
        {"flatten, a given id for a file the project has under another id", [&] (juce::String* why)
         {
             // The reverse of the case above: the file is known under placedId, and a second id
             // for it is refused.
             return FlattenAndReplaceTrackClipsCommand::run (edit, audio(), a->getId(), folder.getChildFile ("tag1.wav"),
                                                             "abc", 2000, 8000, 48000.0, why);
         },
         "the rendered file \"tag1.wav\" could not be added to the project's audio files ("},
        {"rebuild, a later result without an id",
         [&] (juce::String* why)
         {
             // The first result has an id and the second has an empty one. The comparison of the
             // records after the run shows that nothing registered for the first stays behind.
             return RebuildClipsCommand::runWithResultIds (
                 edit, audio(), a->getId(), {{"", "abc", good, 0, 0, 2000}, {"", "", good, 0, 6000, 8000}}, true, why);
         },
         "the rendered file \"render5.wav\" could not be added to the project's audio files ("},
        {"replace, unreadable", [&] (juce::String*)
         { return ReplaceTrackClipsCommand::run (edit, audio(), a->getId(), garbage, 0, 8000, 48000.0, true); },
         {}},
        {"rebuild, a later file unreadable",
         [&] (juce::String* why)
         {
             return RebuildClipsCommand::run (edit, audio(), a->getId(),
                                              {result (good, 0, 0, 2000), result (garbage, 0, 6000, 8000)}, true, why);
         },
         unreadable},
        {"rebuild, a later result finds no clip",
         [&] (juce::String* why)
         {
             // Sample 4500 lies in the silence between the clips, which end at 4000 and start
             // again at 6000, so there is no clip to re-point.
             return RebuildClipsCommand::run (edit, audio(), a->getId(),
                                              {result (good, 0, 0, 2000), result (good, 0, 4500, 5000)}, true, why);
         },
         "the track's clips changed since the render (none starts at sample 4500 now)"},
        {"rebuild, nothing rendered", [&] (juce::String* why)
         { return RebuildClipsCommand::run (edit, audio(), a->getId(), {}, true, why); },
         "nothing was rendered"},
        {"rebuild, unknown track", [&] (juce::String* why)
         { return RebuildClipsCommand::run (edit, audio(), dir->getId(), {result (good, 0, 0, 2000)}, true, why); },
         "the track is gone"},
    };

    // Taken once, after the placed clips were registered. The cases share the track, the history
    // and the good file without a reset, which works because a refused command must leave them as
    // they were. A case that left something behind would make later ones fail too.
    const auto records = persistence.getAudioRepository().createSnapshot();
    for (const auto& c : cases)
    {
        SCOPED_TRACE (c.what);
        juce::String why;
        EXPECT_FALSE (c.run (&why));
        // The replace command takes no place for a reason, so its case leaves why empty and is
        // checked for just that.
        EXPECT_TRUE (c.says.isEmpty() ? why.isEmpty() : why.startsWith (c.says)) << why;
        expectUnchangedSince (before);
        EXPECT_EQ (persistence.getAudioRepository().createSnapshot(), records);
        // Without a place for the reason, the same refusal.
        EXPECT_FALSE (c.run (nullptr));
        expectUnchangedSince (before);
        EXPECT_EQ (persistence.getAudioRepository().createSnapshot(), records);
    }
}

// A rendered file with fewer channels than a clip it replaces would drop that clip's other
// channels from the project: refused, naming the clip, unless the user agreed for that clip
// as it is now, on a track of the channels it had when asked. Agreed, the clip plays the
// rendered channel on the first output only. A refusal leaves no record in the project.
TEST_F (RenderResultCommandsTest, ARenderNarrowerThanAClipItReplacesNeedsTheUsersAgreementForThatClip)
{
    // The wide clip and one outside every range below, placed afresh for each case.
    std::shared_ptr<AudioClip> wide;
    // The pointer is captured by reference, so the change that swaps the wide clip's file acts on
    // the clip placed last and not on one from an earlier case.
    const auto placeClips = [&]
    {
        a->replaceClips ({});
        wide = place (*a, 1000, 5000, 0, 1);
        place (*a, 6000, 9000, 0, 2);
    };
    // Each form of the commands gets a file of its own, since a file the project already has under
    // one id cannot be registered under another. The samples are those of tag 6, channel 0, which
    // the check of the agreed case reads back.
    const auto mono = [this] (const juce::String& name)
    {
        const auto file = renders().getChildFile (name);
        EXPECT_TRUE (test::writeFloatWavFile (
            file, 1, 10000, 48000.0, [] (int, juce::int64 i) { return placementtest::sourceValue (6, 0, i); }));
        return file;
    };
    // Four channels make this wider than the stereo clip the user was asked about. Its samples do
    // not matter, so they are constant.
    const auto quad = folder.getChildFile ("quad.wav");
    ASSERT_TRUE (test::writeFloatWavFile (quad, 4, 10000, 48000.0, [] (int, juce::int64) { return 0.25f; }));

    // Gives the four forms one signature so that the same changes can run against them. They write
    // to 2000 to 4000, inside the wide clip and clear of the second clip, and NarrowedClips::find
    // below is asked about that same range.
    const struct
    {
        const char* what;
        juce::File rendered;
        std::function<bool (const juce::File&, juce::String*, const ChannelLoss&)> run;
    } writeBacks[] = {
        {"flatten", mono ("flat.wav"),
         [&] (const juce::File& f, juce::String* why, const ChannelLoss& loss) {
             return FlattenAndReplaceTrackClipsCommand::run (edit, audio(), a->getId(), f, 2000, 4000, 48000.0, why,
                                                             loss);
         }},
        {"flatten with an id", mono ("flatid.wav"),
         [&] (const juce::File& f, juce::String* why, const ChannelLoss& loss)
         {
             return FlattenAndReplaceTrackClipsCommand::run (
                 edit, audio(), a->getId(), f, "aaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaa", 2000, 4000, 48000.0, why, loss);
         }},
        {"rebuild", mono ("rebuilt.wav"),
         [&] (const juce::File& f, juce::String* why, const ChannelLoss& loss) {
             return RebuildClipsCommand::run (edit, audio(), a->getId(), {result (f, 0, 2000, 4000)}, false, why, loss);
         }},
        {"rebuild with ids", mono ("rebuiltid.wav"),
         [&] (const juce::File& f, juce::String* why, const ChannelLoss& loss)
         {
             return RebuildClipsCommand::runWithResultIds (edit, audio(), a->getId(),
                                                           {{"", "bbbbbbbbbbbbbbbbbbbbbbbbbbbbbbbb", f, 0, 2000, 4000}},
                                                           false, why, loss);
         }},
    };

    const juce::String tag1Refused {
        "\" has 1 channel: it would replace \"tag1.wav\" (2 channels) with its first channel "
        "only"};
    // What changes after the user agreed (the track made Mono by an import, asked about
    // "tag1.wav" in stereo), before the write-back.
    const struct
    {
        const char* what;
        std::function<void()> meanwhile;
        juce::String refusal; ///< after the rendered file's name; empty: written back
    } changes[] = {
        {"nothing", [] {}, {}},
        {"a quad clip pasted into the range",
         [&]
         {
             // The pasted clip lies at 3000 to 3500, over the agreed clip and inside the range.
             // The agreement was found before it was there, so it does not cover this clip, and
             // the refusal must name it and not the agreed one.
             auto clips = a->getClips();
             auto pasted = AudioClip::create (AudioFile::get (quad), 0, 3000, 3500);
             pasted->setName ("quad.wav");
             clips.push_back (pasted);
             a->replaceClips (clips);
         },
         "\" has 1 channel: it would replace \"quad.wav\" (4 channels) with its first channel only"},
        {"the agreed clip playing a wider file now (named after it)",
         [&] { ASSERT_TRUE (a->replaceClipAudioFile (wide->getId(), AudioFile::get (quad), {}, 0)); },
         "\" has 1 channel: it would replace \"quad.wav\" (4 channels) with its first channel only"},
        {"the track's format undone", [&] { a->setFormat (ChannelsFormat::Stereo); }, tag1Refused},
    };

    for (const auto& w : writeBacks)
    {
        SCOPED_TRACE (w.what);
        placeClips();
        // The changes of the previous form leave the track Mono, so the format is set back before
        // the run without an agreement.
        a->setFormat (ChannelsFormat::Stereo);
        const auto before = editingtest::TrackContent::of (*a);
        const auto records = persistence.getAudioRepository().createSnapshot();
        juce::String why;
        EXPECT_FALSE (w.run (w.rendered, &why, ChannelLoss::refused()));
        EXPECT_EQ (why, "the rendered file \"" + w.rendered.getFileName() + tag1Refused);
        expectUnchangedSince (before);
        EXPECT_EQ (persistence.getAudioRepository().createSnapshot(), records);

        for (const auto& c : changes)
        {
            SCOPED_TRACE (c.what);
            placeClips();
            a->setFormat (ChannelsFormat::Mono);
            // The order matters: the track is made Mono first, then the agreement is found for the
            // clips as they are, and only then does the change happen. An agreement found after
            // the change would cover it, and there would be nothing to refuse.
            const auto agreed = ChannelLoss::agreedFor (NarrowedClips::find (*a, 1, 2000, 4000));
            const auto recordsBefore = persistence.getAudioRepository().createSnapshot();
            c.meanwhile();
            // Taken after the change, since a refusal or an undo must keep what the user did in
            // the meantime and take back the command alone.
            const auto changed = editingtest::TrackContent::of (*a);

            if (c.refusal.isNotEmpty())
            {
                EXPECT_FALSE (w.run (w.rendered, &why, agreed));
                EXPECT_EQ (why, "the rendered file \"" + w.rendered.getFileName() + c.refusal);
                EXPECT_EQ (editingtest::TrackContent::of (*a), changed);
                EXPECT_FALSE (edit.getUndoManager().canUndo());
                EXPECT_EQ (persistence.getAudioRepository().createSnapshot(), recordsBefore);
            }
            else
            {
                ASSERT_TRUE (w.run (w.rendered, nullptr, agreed));
                juce::AudioBuffer<float> heard (2, 10000);
                a->renderInto (heard, 0, false);
                for (int64_t s = 2000; s < 4000; ++s)
                {
                    // The write-back starts at 2000 with the file's sample 0, so session sample
                    // 2500 plays file sample 500. The mono render is heard on the first output and
                    // the second stays silent.
                    ASSERT_EQ (heard.getSample (0, (int) s), placementtest::sourceValue (6, 0, s - 2000)) << s;
                    ASSERT_EQ (heard.getSample (1, (int) s), 0.0f) << s;
                }
                ASSERT_TRUE (undo());
                EXPECT_EQ (editingtest::TrackContent::of (*a), changed);
                edit.getUndoManager().clearUndoHistory();
            }
        }
    }
}

//==============================================================================
// The offline render jobs write the files; the commands apply them; the project keeps them.

class RenderResultsWithRealJobsTest : public RenderResultCommandsTest
{
protected:
    /** Runs the job to its end; true when it finished without an error. */
    template <typename Job>
    static bool runToEnd (Job& job, const offlinetest::ListenerLog& log)
    {
        // Messages are pumped while waiting, so that a listener call delivered through the message
        // loop can arrive. A wait that blocked this thread would hold it up. Ending is not enough:
        // a job that stopped in another way, or took longer than a minute, gives false.
        job.startThread();
        return test::pumpMessagesUntil ([&] { return log.ended(); }, std::chrono::seconds (60)) && log.finished == 1;
    }

    /** Flattens [start, end) of the track through an offline render into a 24-bit WAV. */
    juce::File renderFlat (const std::shared_ptr<AudioTrack>& track, int64_t start, int64_t end)
    {
        // The random name keeps renders apart and also serves as an audio file id, which the form
        // with the render's id takes from the file name.
        const auto output = renders().getChildFile (juce::Uuid().toString() + ".wav");
        auto log = std::make_shared<offlinetest::ListenerLog>();
        // Declared before the job and so destroyed after it: the job is given a plain pointer to
        // the listener and must not outlive it.
        offlinetest::RecordingListener listener (log);
        OfflineRenderJob job (std::make_unique<WavAudioWriter> (24), track, start, end, true, {}, 48000.0, 2, output,
                              &listener);
        EXPECT_TRUE (runToEnd (job, *log));
        return output;
    }

    juce::File projectRoot() const { return folder.getChildFile ("Project/exports"); }

    /** Saves the edit and opens it again with a service of its own, as a new session would. */
    std::shared_ptr<Edit> saveAndReopen (PersistenceService& reopening)
    {
        // Loading goes through the caller's service and not the one that saved, so the edit has to
        // come back from what was written to the project folder.
        juce::String error;
        EXPECT_TRUE (persistence.saveEdit (edit, projectRoot(), &error)) << error;
        auto reopened = reopening.loadEdit (projectRoot(), &error);
        EXPECT_NE (reopened, nullptr) << error;
        return reopened;
    }

    static std::shared_ptr<AudioTrack> sameTrackIn (const Edit& other, const AudioTrack& track)
    {
        // Gives null both when the id is missing and when it belongs to a track that is not an
        // audio track, so callers check for null before using it.
        const auto found = other.getTrackMap().find (track.getId());
        return found == other.getTrackMap().end() ? nullptr : std::dynamic_pointer_cast<AudioTrack> (found->second);
    }
};

// Every clip a render places, by each form of the commands (the ids made here or given by
// the render), is still the render after a save and a reopen in a new session: the clips
// resolve to the rendered files and the track plays the same samples on both channels.
TEST_F (RenderResultsWithRealJobsTest, EveryClipARenderPlacesResolvesAfterSaveAndReopen)
{
    enum class Form
    {
        flatten,
        flattenWithId,
        rebuild,
        rebuildWithIds
    };
    const struct
    {
        const char* what;
        Form form;
    } forms[] = {{"flatten", Form::flatten},
                 {"flatten with the render's id", Form::flattenWithId},
                 {"rebuild", Form::rebuild},
                 {"rebuild with the results' ids", Form::rebuildWithIds}};

    for (const auto& f : forms)
    {
        SCOPED_TRACE (f.what);
        a->replaceClips ({});
        edit.getUndoManager().clearUndoHistory();
        place (*a, 1000, 4000, 500, 1);
        place (*a, 6000, 9000, 0, 2);
        const std::vector<Heard> original {{1000, 4000, 500, 1}, {6000, 9000, 0, 2}};

        std::vector<juce::File> rendered;
        if (f.form == Form::flatten || f.form == Form::flattenWithId)
        {
            // The render takes in the end of the first clip, the silence from 4000 to 6000 and the
            // start of the second clip, so the flat file should sound just like the part it
            // replaces.
            const auto file = renderFlat (a, 2000, 8000);
            rendered.push_back (file);
            ASSERT_TRUE (f.form == Form::flatten
                             ? FlattenAndReplaceTrackClipsCommand::run (edit, audio(), a->getId(), file, 2000, 8000, 48000.0)
                             : FlattenAndReplaceTrackClipsCommand::run (edit, audio(), a->getId(), file,
                                                                        file.getFileNameWithoutExtension(), 2000, 8000,
                                                                        48000.0));
        }
        else
        {
            auto log = std::make_shared<offlinetest::ListenerLog>();
            offlinetest::RecordingListener listener (log);
            // The job writes one file for each of the two clips. Its results are read only after
            // it has ended, then handed to the command unchanged, and the last argument tells the
            // command that the gain is already in the samples.
            RebuildClipsRenderJob job (a, 0, 10000, 0.01, false, true, {}, 48000.0, 2, renders(), &listener);
            ASSERT_TRUE (runToEnd (job, *log));
            ASSERT_EQ (job.results().size(), 2u);
            for (const auto& result : job.results())
                rendered.push_back (result.file);
            ASSERT_TRUE (f.form == Form::rebuild
                             ? RebuildClipsCommand::run (edit, audio(), a->getId(), job.results(), true)
                             : RebuildClipsCommand::runWithResultIds (edit, audio(), a->getId(), job.results(), true));
        }
        // A render of the same audio must not change what is heard, so the track is compared with
        // the clips as they were before the render.
        placementtest::expectTrackPlays (*a, 10000, original);

        juce::String error;
        ASSERT_TRUE (persistence.saveEdit (edit, projectRoot(), &error)) << error;
        Session reopened;
        ASSERT_TRUE (reopened.initFromFile (projectRoot())) << reopened.getLastLoadDiagnostic();
        const auto track = sameTrackIn (reopened.getEdit(), *a);
        ASSERT_NE (track, nullptr);
        ASSERT_EQ (track->getClips().size(), a->getClips().size());
        // The clips are compared by position, so the saved project must keep the order of the list
        // as well as the file each clip plays.
        for (size_t c = 0; c < track->getClips().size(); ++c)
        {
            const auto& clip = *track->getClips()[c];
            EXPECT_FALSE (clip.isUnresolvedAudioReference()) << clip.getName();
            EXPECT_EQ (clip.getAudioFilePath(), a->getClips()[c]->getAudioFilePath()) << clip.getName();
        }
        // The renders sound like the clips they replaced, so the sound check alone would also pass
        // on a track that still played the old sources. Looking for each rendered file among the
        // clips rules that out.
        for (const auto& file : rendered)
            EXPECT_TRUE (std::any_of (track->getClips().begin(), track->getClips().end(),
                                      [&file] (const auto& clip) { return clip->getAudioFilePath() == file.getFullPathName(); }))
                << "no clip plays " << file.getFileName();
        placementtest::expectTrackPlays (*track, 10000, original);
    }
}

TEST_F (RenderResultsWithRealJobsTest, ADraftCutFromARealWavIsImportedSavedReopenedAndRendered)
{
    const auto take = folder.getChildFile ("Media/take.wav");
    ASSERT_TRUE (take.getParentDirectory().createDirectory().wasOk());
    ASSERT_TRUE (placementtest::writeStereoSource (take, 3, 48000));
    // The draft takes samples 12000 to 20000 of the file, a length of 8000. With the cursor set to
    // 1000 below, the imported clip should run from 1000 to 9000 and play the file from 12000.
    ImportClipAction::run (edit, {take, 12000, 20000, 48000.0, {}, false});

    SelectionManager selection (edit);
    selection.setSelection ({a->getId()});
    edit.getEditState().setCursorSample (1000);
    ImportClipFromDraftCommand command (edit, audio(), selection, {});
    ASSERT_TRUE (command.importClipFromDraft());

    // Declared before the reopened edit, so it stays alive until after the test's pointer to that
    // edit is gone.
    PersistenceService reopening;
    const auto reopened = saveAndReopen (reopening);
    ASSERT_NE (reopened, nullptr);
    const auto track = sameTrackIn (*reopened, *a);
    ASSERT_NE (track, nullptr);
    placementtest::expectTrackPlays (*track, 10000, {{1000, 9000, 12000, 3}});

    // The reopened track renders the take's range.
    const auto rendered = renderFlat (track, 0, 10000);
    const auto renderedFileObject = AudioFile::get (rendered);
    ASSERT_NE (renderedFileObject, nullptr);
    const auto buffer = renderedFileObject->read (0, 10000);
    ASSERT_EQ (buffer.getNumChannels(), 2);
    for (int c = 0; c < 2; ++c)
        for (int s = 0; s < 10000; ++s)
        {
            // Session sample 1000 plays take sample 12000, and 8999 plays 19999. The rest of the
            // 10000 rendered samples lies outside the clip and must be silent.
            const auto expected = s >= 1000 && s < 9000 ? placementtest::sourceValue (3, c, 12000 + s - 1000) : 0.0f;
            // The render went through a 24-bit file, whose steps are about 1.2e-7 of full scale.
            // The tolerance leaves room for that rounding and little more.
            ASSERT_NEAR (buffer.getSample (c, s), expected, 1.0e-6f) << "channel " << c << " sample " << s;
        }
}
} // namespace
