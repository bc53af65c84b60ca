/*
 * Runs the video editing actions against a real Edit and checks three things after each call: the
 * returned bool, the state of the videos and shots, and the revision counter in the edit state.
 * The usual path is to mount a video, place the cursor through a sample position, then run an
 * action that turns that sample into a timeline frame and looks up the video and shot there. A
 * successful change is expected to raise the revision by exactly one, and a refused one to leave
 * it alone, so tests read the counter just before the step they measure. Adding the first shot is
 * the exception: it succeeds without raising it.
 */
#include "Model/AddVideoToTrackAction.h"
#include "Model/CreateVideoCutAtCursorAction.h"
#include "Model/Edit.h"
#include "Model/EditState.h"
#include "Model/EnsureInitialVideoShotAction.h"
#include "Model/MergeVideoShotWithPreviousAction.h"
#include "Model/RemoveVideoAction.h"
#include "Model/RenameCurrentVideoShotAction.h"
#include "Model/SetVideoStartTimecodeAction.h"
#include "Model/TransportState.h"
#include "Model/VideoShotActionContext.h"
#include "Model/VideoTrackState.h"

#include <gtest/gtest.h>

#include <limits>
#include <vector>

namespace
{
/** An edit at 48000 Hz and 24 fps (2000 samples per frame) with helpers to mount videos
    and to put the cursor on a frame. */
class VideoActionsTest : public ::testing::Test
{
protected:
    // 48000 samples per second divided by 24 frames per second. The value holds for the default
    // rates only; a test that changes either rate must work out its own sample positions.
    static constexpr int64_t samplesPerFrame = 2000;

    // GoogleTest builds a new fixture object for each test, so every test starts with its own Edit
    // and no video left over from another.
    Edit edit;

    // Reads the counter straight from the state tree, falling back to 0 while the property has not
    // been written. Tests compare it with an earlier reading rather than with a fixed number,
    // because mounting already raises it.
    int revision()
    {
        return edit.getEditState().getRoot().getChildWithName ("GLOBALS").getProperty (EditState::kVideoTrackRevisionId,
                                                                                       0);
    }

    // Builds parameters that pass every check on their own: the source range [0, duration) covers
    // the whole file and the timeline range has the same length. For example, ("v", 10, 100) gives
    // source [0, 100) and timeline [10, 110). A test can then spoil one field and know which rule
    // refused it.
    static AddVideoToTrackAction::Params params (const juce::String& id, int64_t timelineIn, int64_t duration)
    {
        AddVideoToTrackAction::Params p;
        p.videoId = id;
        p.videoFileId = "file-" + id;
        p.file = juce::File ("/tmp/" + id + ".mov");
        p.name = "Reel " + id;
        p.sourceInFrame = 0;
        p.sourceOutFrame = duration;
        p.timelineInFrame = timelineIn;
        p.timelineOutFrame = timelineIn + duration;
        p.sourceDurationFrames = duration;
        return p;
    }

    /** Mounts a video with one shot, as the mounting command does. */
    void mount (const juce::String& id, int64_t timelineIn, int64_t duration, const juce::String& shotName = "Opening")
    {
        // A failed ASSERT in a helper ends the helper, not the calling test, so after a failed
        // mount the test carries on and reports further failures. The video has to be added first,
        // since the shot action refuses an id that is not mounted.
        ASSERT_TRUE (AddVideoToTrackAction::run (edit, params (id, timelineIn, duration)));
        ASSERT_TRUE (EnsureInitialVideoShotAction::run (edit, id, shotName));
    }

    // Places the cursor on the first sample of the frame, so frame 40 becomes sample 80000. The
    // cursor is stored in samples; changing a rate afterwards changes the frame it stands for.
    void cursorAtFrame (int64_t frame) { edit.getEditState().setCursorSample (frame * samplesPerFrame); }

    // Lists the names in shot order. An unknown video gives an empty list, just as a video without
    // shots does, so compare with a non-empty list when the video has to exist.
    std::vector<juce::String> shotNames (const juce::String& videoId)
    {
        std::vector<juce::String> names;
        if (auto* video = edit.getVideoTrackState().findVideoById (videoId))
            for (const auto& shot : video->getShots())
                names.push_back (shot->getName());
        return names;
    }

    // Gives a reference to the video held by the track state, not a copy. Look it up again after
    // an action that adds, removes or replaces videos.
    const Video& video (const juce::String& id)
    {
        auto* found = edit.getVideoTrackState().findVideoById (id);
        EXPECT_NE (found, nullptr);
        return *found;
    }
};

//==============================================================================
TEST_F (VideoActionsTest, CursorFrameRoundsDown)
{
    // The sample numbers below depend on these defaults, so they are checked first. The video
    // starts at timeline frame 0, which is why one expected value serves both the timeline frame
    // and the mounted frame.
    ASSERT_EQ (edit.getTransport()->sampleRate.load(), 48000);
    ASSERT_EQ (edit.getEditState().getFrameRate(), 24.0f);
    mount ("v", 0, 100);

    struct Case
    {
        int64_t sample;
        int64_t frame;
    };
    // Pairs on either side of a frame edge: 1999 / 2000 is still frame 0 and 2000 opens frame 1;
    // 47999 / 2000 = 23.9995 gives 23, not the nearer 24.
    for (const auto& c : std::vector<Case> {{0, 0}, {1999, 0}, {2000, 1}, {47999, 23}, {48000, 24}})
    {
        edit.getEditState().setCursorSample (c.sample);
        EXPECT_EQ (VideoShotActionContext::getCursorTimelineFrame (edit), c.frame) << c.sample;
        const auto current = VideoShotActionContext::resolveCurrentShotAtCursor (edit);
        ASSERT_TRUE (current.has_value()) << c.sample;
        EXPECT_EQ (current->timelineFrame, c.frame) << c.sample;
        EXPECT_EQ (current->mountedFrame, c.frame) << c.sample;
    }

    // Before the timeline start the frame is floored, not truncated towards zero.
    edit.getEditState().setCursorSample (-1);
    EXPECT_EQ (VideoShotActionContext::getCursorTimelineFrame (edit), -1);

    // The project's rate converts, not the transport's.
    edit.getEditState().setProjectSampleRate (44100.0);
    // At 44100 Hz a frame lasts 1837.5 samples: 44099 falls just short of frame 24, 44100 reaches
    // it, and 47999 / 1837.5 = 26.1 gives 26. The transport still says 48000, with which sample
    // 44100 would give frame 22.
    for (const auto& c : std::vector<Case> {{44099, 23}, {44100, 24}, {47999, 26}})
    {
        edit.getEditState().setCursorSample (c.sample);
        EXPECT_EQ (VideoShotActionContext::getCursorTimelineFrame (edit), c.frame) << c.sample;
    }
}

// The video covers timeline frames [100, 150), so its start has to be subtracted to get the
// mounted frame: 120 - 100 = 20. The spaces around the shot name are gone because the name is
// trimmed when the shot is made.
TEST_F (VideoActionsTest, CurrentShotResolution)
{
    mount ("v", 100, 50, "  Opening ");
    cursorAtFrame (120);

    const auto current = VideoShotActionContext::resolveCurrentShotAtCursor (edit);
    ASSERT_TRUE (current.has_value());
    EXPECT_EQ (current->videoId, "v");
    EXPECT_EQ (current->shotId, video ("v").getShots()[0]->getId());
    EXPECT_EQ (current->shotName, "Opening");
    EXPECT_EQ (current->timelineFrame, 120);
    EXPECT_EQ (current->mountedFrame, 20);

    cursorAtFrame (150); // the end of the video is exclusive
    EXPECT_FALSE (VideoShotActionContext::resolveCurrentShotAtCursor (edit).has_value());
    cursorAtFrame (99);
    EXPECT_FALSE (VideoShotActionContext::resolveCurrentShotAtCursor (edit).has_value());
}

// Without a usable frame rate there is no cursor frame, and the actions that need a current shot
// must refuse rather than act on a made-up position.
TEST_F (VideoActionsTest, NoShotContextWithoutAFrameRate)
{
    mount ("v", 0, 100);
    cursorAtFrame (10);
    // Shows that the cut is possible at 24 fps, so the refusals in the loop can come only from the
    // frame rate.
    ASSERT_TRUE (CreateVideoCutAtCursorAction::canRun (edit));
    const auto before = revision();

    // The transport's rate plays no part.
    edit.getTransport()->sampleRate.store (0);
    EXPECT_EQ (VideoShotActionContext::getCursorTimelineFrame (edit), 10);

    // NaN needs its own case because every ordered comparison with it is false: a test such as fps
    // <= 0 lets it through.
    for (const auto fps : {0.0f, std::numeric_limits<float>::quiet_NaN()})
    {
        edit.getEditState().setFrameRate (fps);
        EXPECT_FALSE (VideoShotActionContext::getCursorTimelineFrame (edit).has_value());
        EXPECT_FALSE (VideoShotActionContext::resolveCurrentShotAtCursor (edit).has_value());
        EXPECT_FALSE (CreateVideoCutAtCursorAction::canRun (edit));
        EXPECT_FALSE (CreateVideoCutAtCursorAction::run (edit));
        EXPECT_FALSE (RenameCurrentVideoShotAction::run (edit, "New"));
    }

    EXPECT_EQ (shotNames ("v"), std::vector<juce::String> {"Opening"});
    EXPECT_EQ (revision(), before);
}

// One sample lasts 1000 frames at these rates, so the largest cursor sample would need a frame
// number about a thousand times beyond the 64-bit range. The result must be no frame at all, not a
// wrapped or clamped one.
TEST_F (VideoActionsTest, CursorFrameThatDoesNotFitIsRefused)
{
    mount ("v", 0, 100);
    edit.getEditState().setProjectSampleRate (1.0);
    edit.getEditState().setFrameRate (1000.0f);
    edit.getEditState().setCursorSample (std::numeric_limits<int64_t>::max());

    EXPECT_FALSE (VideoShotActionContext::getCursorTimelineFrame (edit).has_value());
    EXPECT_FALSE (VideoShotActionContext::resolveCurrentShotAtCursor (edit).has_value());
    // Does not fall back to frame 0 here. Video v covers that frame, so a fallback would have
    // moved it to 500 and returned true. Compare SetVideoStartUsesFrameZeroWithoutRates, where the
    // missing frame rate does lead to frame 0.
    EXPECT_FALSE (SetVideoStartTimecodeAction::run (edit, 500));
}

// The name is trimmed, then " B" is added, with "Shot" standing in for a blank name. An existing
// suffix is not counted up: "Opening B" becomes "Opening B B", not "Opening C".
TEST_F (VideoActionsTest, DeriveRightShotName)
{
    EXPECT_EQ (VideoShotActionContext::deriveRightShotName ("Opening"), "Opening B");
    EXPECT_EQ (VideoShotActionContext::deriveRightShotName ("  Opening  "), "Opening B");
    EXPECT_EQ (VideoShotActionContext::deriveRightShotName ("Opening B"), "Opening B B");
    EXPECT_EQ (VideoShotActionContext::deriveRightShotName ("   "), "Shot B");
    EXPECT_EQ (VideoShotActionContext::deriveRightShotName (""), "Shot B");
}

//==============================================================================
TEST_F (VideoActionsTest, AddVideoMountsAndAnnouncesOnce)
{
    // Adding raises the revision once and leaves the video without shots. The shot action that
    // follows succeeds silently, so the two steps of a mount count as a single change for whoever
    // watches the revision.
    const auto before = revision();
    ASSERT_TRUE (AddVideoToTrackAction::run (edit, params ("v", 10, 100)));
    EXPECT_EQ (revision(), before + 1);

    const auto& mounted = video ("v");
    EXPECT_EQ (mounted.getName(), "Reel v");
    EXPECT_EQ (mounted.getFile()->getId(), "file-v");
    EXPECT_EQ (mounted.getFile()->getFile(), juce::File ("/tmp/v.mov"));
    EXPECT_EQ (mounted.getTimelineInFrame(), 10);
    EXPECT_EQ (mounted.getTimelineOutFrame(), 110);
    EXPECT_TRUE (mounted.getShots().empty());

    // The first shot does not announce again.
    ASSERT_TRUE (EnsureInitialVideoShotAction::run (edit, "v", "Shot 1"));
    EXPECT_EQ (revision(), before + 1);
    EXPECT_EQ (shotNames ("v"), std::vector<juce::String> {"Shot 1"});
}

// Each case starts from parameters that would be accepted and changes them to break a rule. The
// base range [500, 550) lies well clear of the mounted [0, 100), so an overlap arises only where a
// case moves the timeline range.
TEST_F (VideoActionsTest, AddVideoRefusesBadParameters)
{
    ASSERT_TRUE (AddVideoToTrackAction::run (edit, params ("mounted", 0, 100)));
    const auto before = revision();

    struct Case
    {
        const char* what;
        // A plain function pointer is enough because the lambdas below capture nothing. Each edits
        // the copy of the parameters made for its own case, so no case affects the next.
        void (*change) (AddVideoToTrackAction::Params&);
    };
    const std::vector<Case> cases {
        {"empty video id", [] (auto& p) { p.videoId = ""; }},
        {"empty file id", [] (auto& p) { p.videoFileId = ""; }},
        {"no file", [] (auto& p) { p.file = juce::File(); }},
        {"empty source range", [] (auto& p) { p.sourceOutFrame = p.sourceInFrame; }},
        {"reversed timeline range", [] (auto& p) { std::swap (p.timelineInFrame, p.timelineOutFrame); }},
        {"source duration 0", [] (auto& p) { p.sourceDurationFrames = 0; }},
        {"source range past the file end", [] (auto& p) { p.sourceDurationFrames = p.sourceOutFrame - 1; }},
        {"source range before the file start",
         [] (auto& p)
         {
             // Both ends move together to [-1, 49). The length stays 50 and still matches the
             // timeline, which leaves the negative start as the reason to refuse.
             p.sourceInFrame -= 1;
             p.sourceOutFrame -= 1;
         }},
        {"timeline longer than the source range", [] (auto& p) { p.timelineOutFrame += 1; }},
        {"overlaps the mounted video",
         [] (auto& p)
         {
             // Keeps the length at 50 and shares just one frame, 99, with the mounted [0, 100).
             // Starting at 100 would be allowed, as the last check of this test shows.
             p.timelineInFrame = 99;
             p.timelineOutFrame = 149;
         }},
        {"id already mounted", [] (auto& p) { p.videoId = "mounted"; }},
        {"timeline length overflows",
         [] (auto& p)
         {
             // The length, maximum minus minimum, does not fit in int64_t. It must be refused
             // without computing a wrapped difference.
             p.timelineInFrame = std::numeric_limits<int64_t>::min();
             p.timelineOutFrame = std::numeric_limits<int64_t>::max();
         }},
    };

    for (const auto& c : cases)
    {
        auto p = params ("new", 500, 50);
        c.change (p);
        EXPECT_FALSE (AddVideoToTrackAction::run (edit, p)) << c.what;
    }

    // After the refusals the track still holds the one video at its old place and the revision has
    // not moved, so a refused add leaves no partial result behind.
    ASSERT_EQ (edit.getVideoTrackState().getVideos().size(), 1u);
    EXPECT_EQ (video ("mounted").getTimelineInFrame(), 0);
    EXPECT_EQ (revision(), before);

    // Touching the mounted video is fine.
    EXPECT_TRUE (AddVideoToTrackAction::run (edit, params ("touching", 100, 50)));
}

// The action works once per video: a blank or unknown id is refused, a blank name becomes "Shot
// 1", and a second call fails because a shot now exists. The shot covers the full mounted length,
// [0, 100) here. The revision stays the same throughout, even for the call that succeeds.
TEST_F (VideoActionsTest, EnsureInitialShot)
{
    ASSERT_TRUE (AddVideoToTrackAction::run (edit, params ("v", 0, 100)));
    const auto before = revision();

    EXPECT_FALSE (EnsureInitialVideoShotAction::run (edit, "  ", "Shot 1"));
    EXPECT_FALSE (EnsureInitialVideoShotAction::run (edit, "unknown", "Shot 1"));
    EXPECT_TRUE (edit.getVideoTrackState().findVideoById ("v")->getShots().empty());

    ASSERT_TRUE (EnsureInitialVideoShotAction::run (edit, "v", " "));
    EXPECT_EQ (shotNames ("v"), std::vector<juce::String> {"Shot 1"});
    EXPECT_EQ (video ("v").getShots()[0]->getEndFrame(), 100);
    EXPECT_FALSE (EnsureInitialVideoShotAction::run (edit, "v", "Again"));
    EXPECT_EQ (revision(), before);
}

//==============================================================================
TEST_F (VideoActionsTest, CutKeepsTheLeftShotAndNamesTheRight)
{
    // Cutting [0, 100) at 40 gives [0, 40) and [40, 100). The left part keeps the id and name, so
    // anything that refers to the shot by id now means the left part; the right part gets a fresh
    // id and a derived name.
    mount ("v", 0, 100);
    const auto originalId = video ("v").getShots()[0]->getId();
    cursorAtFrame (40);
    const auto before = revision();

    ASSERT_TRUE (CreateVideoCutAtCursorAction::canRun (edit));
    ASSERT_TRUE (CreateVideoCutAtCursorAction::run (edit));
    EXPECT_EQ (revision(), before + 1);
    EXPECT_EQ (shotNames ("v"), (std::vector<juce::String> {"Opening", "Opening B"}));

    const auto& shots = video ("v").getShots();
    EXPECT_EQ (shots[0]->getId(), originalId);
    EXPECT_EQ (shots[0]->getEndFrame(), 40);
    EXPECT_EQ (shots[1]->getStartFrame(), 40);
    EXPECT_NE (shots[1]->getId(), originalId);
}

// The right part is named after the shot being cut, not after its place in the list. A cut at 70
// falls in "Opening B" and gives "Opening B B"; a cut at 20 falls in "Opening" and gives a second
// "Opening B". Shot names may therefore repeat, and only ids tell shots apart.
TEST_F (VideoActionsTest, CutTwiceNamesByWhereTheSecondCutFalls)
{
    struct Case
    {
        const char* what;
        int64_t secondCut;
        std::vector<juce::String> names;
    };
    const std::vector<Case> cases {
        {"second cut in the right part", 70, {"Opening", "Opening B", "Opening B B"}},
        {"second cut in the left part", 20, {"Opening", "Opening B", "Opening B"}},
    };

    for (const auto& c : cases)
    {
        // Clears the video of the previous round so that its id can be mounted again. In the first
        // round there is nothing to remove and the action returns false, which is why the result
        // is not checked. The revision is read after this and the mount, so neither counts.
        RemoveVideoAction::run (edit, "v");
        mount ("v", 0, 100);
        const auto before = revision();

        cursorAtFrame (40);
        ASSERT_TRUE (CreateVideoCutAtCursorAction::run (edit)) << c.what;
        cursorAtFrame (c.secondCut);
        ASSERT_TRUE (CreateVideoCutAtCursorAction::run (edit)) << c.what;

        EXPECT_EQ (shotNames ("v"), c.names) << c.what;
        EXPECT_EQ (revision(), before + 2) << c.what;
    }
}

// With the video at [10, 110), a cut at timeline frame 50 is at mounted frame 40 and leaves shots
// [0, 40) and [40, 100). Cutting again at the start of either shot would create an empty left
// part, so canRun and run both refuse.
TEST_F (VideoActionsTest, CutOnABoundaryCannotRun)
{
    mount ("v", 10, 100);
    cursorAtFrame (50);
    ASSERT_TRUE (CreateVideoCutAtCursorAction::run (edit));
    const auto before = revision();

    for (const int64_t frame : {10, 50}) // start of the first shot, start of the second
    {
        cursorAtFrame (frame);
        EXPECT_FALSE (CreateVideoCutAtCursorAction::canRun (edit)) << frame;
        EXPECT_FALSE (CreateVideoCutAtCursorAction::run (edit)) << frame;
    }

    cursorAtFrame (110); // past the video
    EXPECT_FALSE (CreateVideoCutAtCursorAction::canRun (edit));
    EXPECT_FALSE (CreateVideoCutAtCursorAction::run (edit));

    // One frame past the boundary is enough, since the left part would hold one frame. Only canRun
    // is called, so the shot list and revision checked below stay as they were.
    cursorAtFrame (51);
    EXPECT_TRUE (CreateVideoCutAtCursorAction::canRun (edit));

    EXPECT_EQ (shotNames ("v"), (std::vector<juce::String> {"Opening", "Opening B"}));
    EXPECT_EQ (revision(), before);
}

// The cursor is inside a video, but the video was added without its first shot. A cut needs a shot
// to split; the video alone is not enough.
TEST_F (VideoActionsTest, CutWithoutShotsCannotRun)
{
    ASSERT_TRUE (AddVideoToTrackAction::run (edit, params ("v", 0, 100)));
    cursorAtFrame (40);
    EXPECT_FALSE (CreateVideoCutAtCursorAction::canRun (edit));
    EXPECT_FALSE (CreateVideoCutAtCursorAction::run (edit));
}

//==============================================================================
TEST_F (VideoActionsTest, MergeWithPrevious)
{
    // The cursor selects the later shot of the pair. At frame 39 it is on the first shot, which
    // has nothing before it; at 40 it is on the second, which is folded into the first.
    mount ("v", 0, 100);
    const auto firstId = video ("v").getShots()[0]->getId();
    cursorAtFrame (40);
    ASSERT_TRUE (CreateVideoCutAtCursorAction::run (edit));
    const auto before = revision();

    cursorAtFrame (39);
    EXPECT_FALSE (MergeVideoShotWithPreviousAction::canRun (edit));
    EXPECT_FALSE (MergeVideoShotWithPreviousAction::run (edit));
    EXPECT_EQ (revision(), before);

    cursorAtFrame (40);
    ASSERT_TRUE (MergeVideoShotWithPreviousAction::canRun (edit));
    ASSERT_TRUE (MergeVideoShotWithPreviousAction::run (edit));
    EXPECT_EQ (revision(), before + 1);

    ASSERT_EQ (video ("v").getShots().size(), 1u);
    const auto& merged = *video ("v").getShots()[0];
    // The earlier shot survives with its id and name and now reaches to 100; the id and name of
    // the later one are gone. With one shot left, the same cursor position has nothing to merge
    // with.
    EXPECT_EQ (merged.getId(), firstId);
    EXPECT_EQ (merged.getName(), "Opening");
    EXPECT_EQ (merged.getStartFrame(), 0);
    EXPECT_EQ (merged.getEndFrame(), 100);

    EXPECT_FALSE (MergeVideoShotWithPreviousAction::canRun (edit));
    EXPECT_FALSE (MergeVideoShotWithPreviousAction::run (edit));
    EXPECT_EQ (revision(), before + 1);
}

// A blank name is refused instead of clearing the old one, and an accepted name is stored trimmed.
// Frame 100 is past the end of [0, 100), so there is no current shot and nothing is renamed.
TEST_F (VideoActionsTest, RenameCurrentShot)
{
    mount ("v", 0, 100);
    cursorAtFrame (5);
    const auto before = revision();

    EXPECT_FALSE (RenameCurrentVideoShotAction::run (edit, "   "));
    EXPECT_EQ (shotNames ("v"), std::vector<juce::String> {"Opening"});
    EXPECT_EQ (revision(), before);

    ASSERT_TRUE (RenameCurrentVideoShotAction::run (edit, "  Chase "));
    EXPECT_EQ (shotNames ("v"), std::vector<juce::String> {"Chase"});
    EXPECT_EQ (revision(), before + 1);

    cursorAtFrame (100);
    EXPECT_FALSE (RenameCurrentVideoShotAction::run (edit, "Elsewhere"));
    EXPECT_EQ (revision(), before + 1);
}

TEST_F (VideoActionsTest, RenameAShotByIdWhereverTheCursorIs)
{
    mount ("a", 0, 100);
    mount ("b", 100, 100, "Chase");
    // A copy of the id, not a reference into the shot, so it can still be used after video a has
    // been removed.
    const auto shotId = video ("a").getShots().front()->getId();
    cursorAtFrame (150); // on b's shot
    const auto before = revision();

    // Finds the shot by video id and shot id together. The cursor is on the shot of b, whose name
    // must stay the same.
    ASSERT_TRUE (RenameCurrentVideoShotAction::runForShot (edit, "a", shotId, " Intro "));
    EXPECT_EQ (shotNames ("a"), std::vector<juce::String> {"Intro"});
    EXPECT_EQ (shotNames ("b"), std::vector<juce::String> {"Chase"});
    EXPECT_EQ (revision(), before + 1);

    // A blank name, a shot of another video, a gone video: nothing changes.
    EXPECT_FALSE (RenameCurrentVideoShotAction::runForShot (edit, "a", shotId, "  "));
    EXPECT_FALSE (RenameCurrentVideoShotAction::runForShot (edit, "b", shotId, "Wrong"));
    ASSERT_TRUE (RemoveVideoAction::run (edit, "a"));
    const auto afterRemoval = revision();
    EXPECT_FALSE (RenameCurrentVideoShotAction::runForShot (edit, "a", shotId, "Gone"));
    EXPECT_EQ (shotNames ("b"), std::vector<juce::String> {"Chase"});
    EXPECT_EQ (revision(), afterRemoval);
}

// Removal goes by id and ignores the cursor. Blank and unknown ids are refused without raising the
// revision, and so is a second removal of the same id. Video b keeps its place; the gap is not
// closed.
TEST_F (VideoActionsTest, RemoveVideo)
{
    mount ("a", 0, 100);
    mount ("b", 100, 100);
    const auto before = revision();

    EXPECT_FALSE (RemoveVideoAction::run (edit, "  "));
    EXPECT_FALSE (RemoveVideoAction::run (edit, "unknown"));
    EXPECT_EQ (revision(), before);

    ASSERT_TRUE (RemoveVideoAction::run (edit, "a"));
    EXPECT_EQ (revision(), before + 1);
    ASSERT_EQ (edit.getVideoTrackState().getVideos().size(), 1u);
    EXPECT_EQ (edit.getVideoTrackState().getVideos()[0].getId(), "b");
    EXPECT_EQ (edit.findMountedVideoById ("a"), nullptr);

    EXPECT_FALSE (RemoveVideoAction::run (edit, "a"));
    EXPECT_EQ (revision(), before + 1);
}

//==============================================================================
TEST_F (VideoActionsTest, SetVideoStartMovesTheVideoUnderTheCursor)
{
    // The cursor picks the video and the argument is its new start. For b at [100, 200), a start
    // of 99 would share frame 99 with a, and 100 changes nothing, so both return false without
    // raising the revision.
    mount ("a", 0, 100);
    mount ("b", 100, 100);
    const auto before = revision();

    cursorAtFrame (250); // outside every video
    EXPECT_FALSE (SetVideoStartTimecodeAction::run (edit, 400));

    cursorAtFrame (150);
    EXPECT_FALSE (SetVideoStartTimecodeAction::run (edit, 99));  // would overlap a
    EXPECT_FALSE (SetVideoStartTimecodeAction::run (edit, 100)); // unchanged start
    EXPECT_EQ (revision(), before);

    ASSERT_TRUE (SetVideoStartTimecodeAction::run (edit, 300));
    EXPECT_EQ (revision(), before + 1);
    EXPECT_EQ (video ("b").getTimelineInFrame(), 300);
    EXPECT_EQ (video ("b").getTimelineOutFrame(), 400);
    EXPECT_EQ (video ("a").getTimelineInFrame(), 0);

    // The shots move with the video.
    cursorAtFrame (350);
    const auto current = VideoShotActionContext::resolveCurrentShotAtCursor (edit);
    ASSERT_TRUE (current.has_value());
    EXPECT_EQ (current->videoId, "b");
    EXPECT_EQ (current->mountedFrame, 50);
}

// With a frame rate of 0 the cursor cannot be converted, and this action then takes timeline frame
// 0 instead of refusing. Frame 0 lies in a, so a moves to [500, 600) although the sample position
// would mean b at 24 fps.
TEST_F (VideoActionsTest, SetVideoStartUsesFrameZeroWithoutRates)
{
    mount ("a", 0, 100);
    mount ("b", 200, 100);
    edit.getEditState().setFrameRate (0.0f);
    cursorAtFrame (250); // would be inside b at 24 fps

    ASSERT_TRUE (SetVideoStartTimecodeAction::run (edit, 500));
    EXPECT_EQ (video ("a").getTimelineInFrame(), 500);
    EXPECT_EQ (video ("b").getTimelineInFrame(), 200);
}

} // namespace
