/*
 * Checks the video model without an edit: the frame arithmetic of a video, the splitting, merging
 * and renaming of shots, and the track state that holds the videos. Ranges are half-open, so
 * neighbours may share an edge. Three frame counts are in play: timeline frames on the track,
 * mounted frames counted from the start of a video, and source frames in the file; shots are
 * stored in mounted frames. The shots of a video must tile its mounted length from 0 without gaps,
 * and videos on the track must not overlap. Edits that would break these rules return false and
 * leave the old state in place.
 */
#include "Model/AudioTrack.h"
#include "Model/Shot.h"
#include "Model/Video.h"
#include "Model/VideoFile.h"
#include "Model/VideoTrackState.h"

#include <gtest/gtest.h>

#include <limits>
#include <memory>
#include <vector>

namespace
{
// The two limits serve to provoke overflow: a difference or sum that leaves the 64-bit range must
// give a defined result instead of wrapping.
constexpr auto int64Max = std::numeric_limits<int64_t>::max();
constexpr auto int64Min = std::numeric_limits<int64_t>::min();

// Each call makes a separate file object, though all carry the same id. The path is only stored;
// the tests here do not read the file.
std::shared_ptr<VideoFile> makeFile (const juce::String& name = "Reel 1")
{
    return std::make_shared<VideoFile> ("file-1", juce::File ("/tmp/reel1.mov"), name);
}

/** A video showing source frames [sourceIn, sourceIn + duration) at [timelineIn, timelineIn + duration). */
Video makeVideo (const juce::String& id, int64_t timelineIn, int64_t duration, int64_t sourceIn = 0)
{
    // The source length is set to the end of the source range, so the range always ends exactly at
    // the end of the file. With sourceIn 0 the whole file is mounted.
    return Video (id, makeFile(), sourceIn, sourceIn + duration, timelineIn, timelineIn + duration,
                  sourceIn + duration);
}

Video makeVideoWithInitialShot (const juce::String& id, int64_t timelineIn, int64_t duration,
                                const juce::String& shotName = "Opening")
{
    auto video = makeVideo (id, timelineIn, duration);
    // Reports a failure but still returns the video, so a test that goes on to index the first
    // shot relies on a duration above 0.
    EXPECT_TRUE (video.addInitialShotIfEmpty (shotName));
    return video;
}

// A plain copy of what a shot list looks like, so that an expected list can be written as literals
// without ids or shared pointers.
struct ShotRange
{
    int64_t start;
    int64_t end;
    juce::String name;
};

std::vector<ShotRange> rangesOf (const Video& video)
{
    std::vector<ShotRange> ranges;
    for (const auto& shot : video.getShots())
        ranges.push_back ({shot->getStartFrame(), shot->getEndFrame(), shot->getName()});
    return ranges;
}

void expectRanges (const Video& video, const std::vector<ShotRange>& expected)
{
    const auto actual = rangesOf (video);
    // Stops before the loop when the counts differ; the loop indexes both lists and would
    // otherwise read past the shorter one.
    ASSERT_EQ (actual.size(), expected.size());
    for (size_t i = 0; i < expected.size(); ++i)
    {
        EXPECT_EQ (actual[i].start, expected[i].start) << "shot " << i;
        EXPECT_EQ (actual[i].end, expected[i].end) << "shot " << i;
        EXPECT_EQ (actual[i].name, expected[i].name) << "shot " << i;
    }
}
} // namespace

//==============================================================================
TEST (VideoFrameMapping, ConstructorStoresValuesAndTakesTheFileName)
{
    // The arguments after the file are source start and end, timeline start and end, and source
    // length. The mounted length comes from the source range, 110 - 10 = 100. A video without a
    // file is allowed and simply has an empty name.
    Video video ("v", makeFile ("Reel 7"), 10, 110, 500, 600, 1000);
    EXPECT_EQ (video.getId(), "v");
    EXPECT_EQ (video.getName(), "Reel 7");
    EXPECT_EQ (video.getFile()->getId(), "file-1");
    EXPECT_EQ (video.getSourceInFrame(), 10);
    EXPECT_EQ (video.getSourceOutFrame(), 110);
    EXPECT_EQ (video.getTimelineInFrame(), 500);
    EXPECT_EQ (video.getTimelineOutFrame(), 600);
    EXPECT_EQ (video.getSourceDurationFrames(), 1000);
    EXPECT_EQ (video.getMountedDurationFrames(), 100);
    EXPECT_TRUE (video.getShots().empty());

    Video withoutFile ("w", nullptr, 0, 10, 0, 10, 10);
    EXPECT_TRUE (withoutFile.getName().isEmpty());
}

TEST (VideoFrameMapping, MapsBetweenTimelineMountedAndSourceFrames)
{
    // Mounted frame m corresponds to timeline frame 500 + m and source frame 10 + m, for m from 0
    // to 100.
    Video video ("v", makeFile(), 10, 110, 500, 600, 1000);

    EXPECT_FALSE (video.containsTimelineFrame (499));
    EXPECT_TRUE (video.containsTimelineFrame (500));
    EXPECT_TRUE (video.containsTimelineFrame (599));
    EXPECT_FALSE (video.containsTimelineFrame (600));

    // Frames outside the video give 0, the same answer as the first frame. Call
    // containsTimelineFrame first when the difference matters.
    EXPECT_EQ (video.timelineToMountedFrame (500), 0);
    EXPECT_EQ (video.timelineToMountedFrame (550), 50);
    EXPECT_EQ (video.timelineToMountedFrame (600), 0);
    EXPECT_EQ (video.timelineToMountedFrame (10), 0);

    EXPECT_EQ (video.mountedToTimelineFrame (0), 500);
    EXPECT_EQ (video.mountedToTimelineFrame (40), 540);
    // The mounted duration itself maps to the end of the video; beyond it to its start.
    EXPECT_EQ (video.mountedToTimelineFrame (100), 600);
    EXPECT_EQ (video.mountedToTimelineFrame (101), 500);
    EXPECT_EQ (video.mountedToTimelineFrame (-1), 500);

    // The upper bound is inclusive here too: 100 maps to the source end 110, which lets an
    // exclusive end be converted. Values out of range fall back to the source start, 10.
    EXPECT_EQ (video.mountedToSourceFrame (0), 10);
    EXPECT_EQ (video.mountedToSourceFrame (100), 110);
    EXPECT_EQ (video.mountedToSourceFrame (101), 10);
    EXPECT_EQ (video.mountedToSourceFrame (-5), 10);
}

TEST (VideoFrameMapping, ExtremeStoredValuesStayDefined)
{
    // A source range whose length does not fit in 64 bits counts as no length.
    Video hugeRange ("v", makeFile(), int64Min, int64Max, 0, 10, 10);
    // With no mounted length there is nothing for a shot to cover, so the first shot is refused
    // and the list stays empty.
    EXPECT_EQ (hugeRange.getMountedDurationFrames(), 0);
    EXPECT_FALSE (hugeRange.addInitialShotIfEmpty ("Shot"));
    EXPECT_TRUE (hugeRange.getShots().empty());

    // A timeline start close to the limit: mapping past it falls back instead of wrapping.
    Video nearEnd ("w", makeFile(), 0, 100, int64Max - 10, int64Max, 100);
    // Start int64Max - 10 plus 5 still fits and gives int64Max - 5. Mounted frame 50 is within the
    // length of 100, yet the sum would pass the limit by 40, so the start is returned.
    EXPECT_EQ (nearEnd.mountedToTimelineFrame (5), int64Max - 5);
    EXPECT_EQ (nearEnd.mountedToTimelineFrame (50), int64Max - 10);

    Video wideTimeline ("x", makeFile(), 0, 100, int64Min, int64Max, 100);
    // The frame is inside the range, but its distance from int64Min does not fit in 64 bits, so
    // the mapping gives 0. A frame close to the start has a small distance and maps normally, here
    // to 3.
    EXPECT_TRUE (wideTimeline.containsTimelineFrame (int64Max - 1));
    EXPECT_EQ (wideTimeline.timelineToMountedFrame (int64Max - 1), 0);
    EXPECT_EQ (wideTimeline.timelineToMountedFrame (int64Min + 3), 3);

    // The sum int64Max - 10 + 10 lands exactly on the limit, which is still a valid value and must
    // not be taken for an overflow.
    Video sourceNearEnd ("y", makeFile(), int64Max - 10, int64Max, 0, 10, int64Max);
    EXPECT_EQ (sourceNearEnd.mountedToSourceFrame (10), int64Max);
}

// Moving a video must not stretch or shorten it: the new range needs the mounted length of 100.
// [300, 399) is one frame short, an empty or reversed range cannot match, and a refusal leaves
// both old ends in place.
TEST (VideoFrameMapping, SetTimelineRangeKeepsTheMountedLength)
{
    auto video = makeVideo ("v", 0, 100);

    EXPECT_FALSE (video.setTimelineRange (300, 399));
    EXPECT_FALSE (video.setTimelineRange (300, 300));
    EXPECT_FALSE (video.setTimelineRange (400, 300));
    EXPECT_FALSE (video.setTimelineRange (int64Min, int64Max)); // length overflows
    EXPECT_EQ (video.getTimelineInFrame(), 0);
    EXPECT_EQ (video.getTimelineOutFrame(), 100);

    EXPECT_TRUE (video.setTimelineRange (300, 400));
    EXPECT_EQ (video.getTimelineInFrame(), 300);
    EXPECT_EQ (video.getTimelineOutFrame(), 400);
}

//==============================================================================
TEST (Shot, RenameTrimsAndRefusesEmptyNames)
{
    // The id is made for each object, so two shots with identical arguments still differ. Code
    // that has to recognise a shot must keep its id and not compare its contents.
    Shot shot ("v", 0, 10, "Opening");
    EXPECT_EQ (shot.getId().length(), 36);
    EXPECT_NE (shot.getId(), Shot ("v", 0, 10, "Opening").getId());

    // A name of spaces counts as empty after trimming and is refused, so the old name stays.
    EXPECT_FALSE (shot.rename ("   "));
    EXPECT_EQ (shot.getName(), "Opening");
    EXPECT_TRUE (shot.rename ("  Chase  "));
    EXPECT_EQ (shot.getName(), "Chase");
}

// Splitting returns two new shots and changes nothing in the one it is called on; the caller has
// to put the halves in its place. The left half carries the original id, so both it and the
// untouched original answer to that id until the replacement is done.
TEST (Shot, SplitLeavesTheOriginalAloneAndCopiesTracks)
{
    Shot shot ("v", 10, 50, "Opening");
    // An empty weak pointer is enough, because only the number of entries is compared. It shows
    // that the track list is copied to both halves as it stands.
    shot.addTrack (std::weak_ptr<Track>());
    const auto originalId = shot.getId();

    // A split must leave at least one frame on each side. For [10, 50) that rules out 10 and 50
    // themselves as well as anything outside; 30 gives [10, 30) and [30, 50). A blank name for the
    // right half is refused as well.
    EXPECT_FALSE (shot.splitAtVideoLocalFrame (10, "Right").has_value());
    EXPECT_FALSE (shot.splitAtVideoLocalFrame (50, "Right").has_value());
    EXPECT_FALSE (shot.splitAtVideoLocalFrame (9, "Right").has_value());
    EXPECT_FALSE (shot.splitAtVideoLocalFrame (30, "   ").has_value());

    const auto halves = shot.splitAtVideoLocalFrame (30, "  Right ");
    ASSERT_TRUE (halves.has_value());
    const auto& [left, right] = *halves;
    EXPECT_EQ (left->getId(), originalId);
    EXPECT_EQ (left->getName(), "Opening");
    EXPECT_EQ (left->getStartFrame(), 10);
    EXPECT_EQ (left->getEndFrame(), 30);
    EXPECT_EQ (right->getName(), "Right");
    EXPECT_EQ (right->getStartFrame(), 30);
    EXPECT_EQ (right->getEndFrame(), 50);
    EXPECT_NE (right->getId(), originalId);
    EXPECT_EQ (left->getVideoId(), "v");
    EXPECT_EQ (right->getVideoId(), "v");
    EXPECT_EQ (left->getTracks().size(), 1u);
    EXPECT_EQ (right->getTracks().size(), 1u);

    EXPECT_EQ (shot.getStartFrame(), 10);
    EXPECT_EQ (shot.getEndFrame(), 50);
}

// The later shot must start exactly where the earlier one ends, 40 and 40. A start of 41 leaves a
// gap, and a shot of another video does not qualify even when the numbers fit.
TEST (Shot, MergeNeedsTheSameVideoAndTouchingRanges)
{
    Shot previous ("v", 0, 40, "A");
    EXPECT_TRUE (Shot ("v", 40, 100, "B").canMergeWithPrevious (previous));
    EXPECT_FALSE (Shot ("v", 41, 100, "B").canMergeWithPrevious (previous));
    EXPECT_FALSE (Shot ("w", 40, 100, "B").canMergeWithPrevious (previous));

    const auto id = previous.getId();
    // Restoring an empty id is ignored, so a shot keeps the id it was made with and is never left
    // without one.
    previous.setIdForRestore ("");
    EXPECT_EQ (previous.getId(), id);
    previous.setIdForRestore ("5702ed");
    EXPECT_EQ (previous.getId(), "5702ed");
}

//==============================================================================
TEST (VideoShots, SplitInsideTheShotOnly)
{
    // The video looks the shot up by id and splits it at a mounted frame, replacing one list entry
    // by two. Refusals for a frame on the edge, a blank name or an id that is not found must leave
    // the list exactly as it was.
    auto video = makeVideoWithInitialShot ("v", 0, 100);
    const auto originalId = video.getShots()[0]->getId();

    EXPECT_FALSE (video.splitShotAtLocalFrame (originalId, 0, "Right"));
    EXPECT_FALSE (video.splitShotAtLocalFrame (originalId, 100, "Right"));
    EXPECT_FALSE (video.splitShotAtLocalFrame (originalId, 40, "   "));
    EXPECT_FALSE (video.splitShotAtLocalFrame ("  ", 40, "Right"));
    EXPECT_FALSE (video.splitShotAtLocalFrame ("unknown", 40, "Right"));
    // Ids are compared exactly; only the emptiness test trims.
    EXPECT_FALSE (video.splitShotAtLocalFrame (" " + originalId, 40, "Right"));
    expectRanges (video, {{0, 100, "Opening"}});

    ASSERT_TRUE (video.splitShotAtLocalFrame (originalId, 40, "Right"));
    expectRanges (video, {{0, 40, "Opening"}, {40, 100, "Right"}});
    EXPECT_EQ (video.getShots()[0]->getId(), originalId);
    EXPECT_NE (video.getShots()[1]->getId(), originalId);
    // The two parts still tile [0, 100), so the result of a split passes the same check that a
    // restored list has to pass.
    EXPECT_TRUE (video.areShotsValid (video.getShots()));
}

// Copying a video copies its list of shared pointers, not the shots themselves. Whether an edit
// shows up in a copy therefore depends on whether it swaps the shot object or changes it in place.
TEST (VideoShots, SplitReplacesShotObjectsAndCopiesKeepTheOldOnes)
{
    auto video = makeVideoWithInitialShot ("v", 0, 100);
    const Video copy = video;
    ASSERT_EQ (copy.getShots()[0], video.getShots()[0]); // copies share their shots

    ASSERT_TRUE (video.splitShotAtLocalFrame (video.getShots()[0]->getId(), 40, "Right"));
    ASSERT_EQ (copy.getShots().size(), 1u);
    EXPECT_EQ (copy.getShots()[0]->getEndFrame(), 100);
    // Even the left part, which keeps the id, is a new object. The copy goes on pointing to the
    // old shot with its end at 100, so a copy taken beforehand preserves the ranges from before
    // the split.
    EXPECT_NE (copy.getShots()[0], video.getShots()[0]);

    // A rename changes the shared shot in place.
    Video renamed = copy;
    // Unlike a split, this reaches the copy as well, because both lists point to the same object.
    // A copy of a video does not preserve the old shot names.
    ASSERT_TRUE (renamed.renameShot (renamed.getShots()[0]->getId(), "Renamed"));
    EXPECT_EQ (copy.getShots()[0]->getName(), "Renamed");
}

TEST (VideoShots, MergeWithPrevious)
{
    auto video = makeVideoWithInitialShot ("v", 0, 100);
    const auto firstId = video.getShots()[0]->getId();
    // Two splits give [0, 40), [40, 70) and [70, 100). The second one works on the shot at index
    // 1, which the first one has just created.
    ASSERT_TRUE (video.splitShotAtLocalFrame (firstId, 40, "Right"));
    ASSERT_TRUE (video.splitShotAtLocalFrame (video.getShots()[1]->getId(), 70, "Third"));
    const auto secondId = video.getShots()[1]->getId();
    const auto thirdId = video.getShots()[2]->getId();

    EXPECT_FALSE (video.mergeShotWithPrevious (firstId)); // nothing before the first shot
    EXPECT_FALSE (video.mergeShotWithPrevious (""));
    EXPECT_FALSE (video.mergeShotWithPrevious ("unknown"));
    expectRanges (video, {{0, 40, "Opening"}, {40, 70, "Right"}, {70, 100, "Third"}});

    // The shot named by the id disappears into the one before it, and that one keeps its id and
    // name. This is why secondId can still be used for the next merge, which extends the first
    // shot to 100.
    ASSERT_TRUE (video.mergeShotWithPrevious (thirdId));
    expectRanges (video, {{0, 40, "Opening"}, {40, 100, "Right"}});
    EXPECT_EQ (video.getShots()[1]->getId(), secondId);

    ASSERT_TRUE (video.mergeShotWithPrevious (secondId));
    expectRanges (video, {{0, 100, "Opening"}});
    EXPECT_EQ (video.getShots()[0]->getId(), firstId);
}

// The merged shot takes the tracks of the earlier shot first and then those of the later one,
// without repeats: Dialogue is on both shots but appears once, followed by Music. Dropping the
// later list would lose Music.
TEST (VideoShots, MergeKeepsTheTrackAssociationsOfBothShots)
{
    // Shots refer to tracks through weak pointers. These local shared pointers keep the tracks
    // alive; without them the lock calls at the end would return null.
    auto dialogue = std::make_shared<AudioTrack> ("Dialogue");
    auto music = std::make_shared<AudioTrack> ("Music");

    auto video = makeVideo ("v", 0, 100);
    auto first = std::make_shared<Shot> ("v", 0, 40, "A");
    auto second = std::make_shared<Shot> ("v", 40, 100, "B");
    first->addTrack (dialogue);
    second->addTrack (dialogue);
    second->addTrack (music);
    // The restore call accepts the hand-made shots because [0, 40) and [40, 100) tile the video.
    // It is used here so that each shot can be given its own tracks beforehand.
    ASSERT_TRUE (video.setShotsForRestore ({first, second}));

    ASSERT_TRUE (video.mergeShotWithPrevious (second->getId()));
    const auto& tracks = video.getShots()[0]->getTracks();
    ASSERT_EQ (tracks.size(), 2u);
    EXPECT_EQ (tracks[0].lock(), dialogue);
    EXPECT_EQ (tracks[1].lock(), music);
}

// The shot must be found by its id and the trimmed name must not be empty; otherwise the call
// returns false and the name stays. Ranges and ids play no part in a rename.
TEST (VideoShots, RenameShot)
{
    auto video = makeVideoWithInitialShot ("v", 0, 100);
    const auto id = video.getShots()[0]->getId();

    EXPECT_FALSE (video.renameShot (id, "   "));
    EXPECT_FALSE (video.renameShot ("", "Name"));
    EXPECT_FALSE (video.renameShot ("unknown", "Name"));
    EXPECT_EQ (video.getShots()[0]->getName(), "Opening");

    EXPECT_TRUE (video.renameShot (id, " Chase "));
    EXPECT_EQ (video.getShots()[0]->getName(), "Chase");
}

TEST (VideoShots, InitialShot)
{
    // The shot covers the whole mounted length from 0, so the list is valid from the start. A
    // blank name turns into "Shot 1" here, whereas renaming to a blank name is refused.
    auto video = makeVideo ("v", 0, 100);
    ASSERT_TRUE (video.addInitialShotIfEmpty (" "));
    expectRanges (video, {{0, 100, "Shot 1"}});
    EXPECT_EQ (video.getShots()[0]->getVideoId(), "v");
    EXPECT_FALSE (video.addInitialShotIfEmpty ("Another"));
    EXPECT_EQ (video.getShots().size(), 1u);

    auto named = makeVideo ("n", 0, 100);
    ASSERT_TRUE (named.addInitialShotIfEmpty ("  Opening  "));
    EXPECT_EQ (named.getShots()[0]->getName(), "Opening");

    // The length comes from the source range, not from the timeline range. Here it is 50 - 50 = 0
    // and below it is 50 - 60 = -10; both are refused even though the timeline range has 10
    // frames.
    Video noLength ("e", makeFile(), 50, 50, 0, 10, 100);
    EXPECT_FALSE (noLength.addInitialShotIfEmpty ("Shot"));
    EXPECT_TRUE (noLength.getShots().empty());

    Video negativeLength ("n", makeFile(), 60, 50, 0, 10, 100);
    EXPECT_FALSE (negativeLength.addInitialShotIfEmpty ("Shot"));
    EXPECT_TRUE (negativeLength.getShots().empty());
}

TEST (VideoShots, FindShots)
{
    // Shots are [0, 40) and [40, 100). Frame 40 belongs to the second one only, and frame 100 to
    // none, so each frame inside the video finds exactly one shot.
    auto video = makeVideoWithInitialShot ("v", 0, 100);
    ASSERT_TRUE (video.splitShotAtLocalFrame (video.getShots()[0]->getId(), 40, "Right"));

    const auto atStart = video.findShotAtLocalFrame (0);
    ASSERT_TRUE (atStart.has_value());
    EXPECT_EQ (atStart->index, 0);
    // A boundary belongs to the later shot.
    const auto atBoundary = video.findShotAtLocalFrame (40);
    ASSERT_TRUE (atBoundary.has_value());
    EXPECT_EQ (atBoundary->index, 1);
    EXPECT_EQ (atBoundary->shot, video.getShots()[1]);
    EXPECT_FALSE (video.findShotAtLocalFrame (100).has_value());
    EXPECT_FALSE (video.findShotAtLocalFrame (-1).has_value());

    // The result is an optional index, because 0 is a valid position and cannot double as "not
    // found".
    EXPECT_EQ (video.findShotIndexById (video.getShots()[1]->getId()), 1);
    EXPECT_FALSE (video.findShotIndexById ("   ").has_value());
    EXPECT_FALSE (video.findShotIndexById ("unknown").has_value());
}

// A valid list is not empty, holds no null entry, belongs to this video, has no repeated id, and
// covers the mounted length from 0 to 100 in order without gap, overlap or empty shot.
TEST (VideoShots, ShotListValidity)
{
    const auto video = makeVideo ("v", 0, 100);
    auto shot = [] (const juce::String& videoId, int64_t start, int64_t end)
    { return std::make_shared<Shot> (videoId, start, end, "S"); };

    const auto a = shot ("v", 0, 40);
    const auto b = shot ("v", 40, 100);
    // Its range continues a correctly, so the repeated id is the reason why the list with both of
    // them is invalid.
    auto sameIdAsA = shot ("v", 40, 100);
    sameIdAsA->setIdForRestore (a->getId());

    struct Case
    {
        const char* what;
        std::vector<std::shared_ptr<Shot>> shots;
        bool valid;
    };
    // Most invalid lists are close to a valid one, so that a single rule decides. The gap skips
    // frame 40, the overlap covers frame 39 twice, and the empty shot [0, 0) stands before a shot
    // that would be valid alone.
    const std::vector<Case> cases {
        {"two tiling shots", {a, b}, true},
        {"one shot over everything", {shot ("v", 0, 100)}, true},
        {"empty list", {}, false},
        {"null entry", {a, nullptr}, false},
        {"other video", {shot ("v", 0, 40), shot ("w", 40, 100)}, false},
        {"duplicate id", {a, sameIdAsA}, false},
        {"not starting at 0", {shot ("v", 1, 100)}, false},
        {"gap", {shot ("v", 0, 40), shot ("v", 41, 100)}, false},
        {"overlap", {shot ("v", 0, 40), shot ("v", 39, 100)}, false},
        {"empty shot", {shot ("v", 0, 0), shot ("v", 0, 100)}, false},
        {"beyond the duration", {shot ("v", 0, 101)}, false},
        {"short of the duration", {shot ("v", 0, 99)}, false},
        {"wrong order", {b, a}, false},
    };

    for (const auto& c : cases)
        EXPECT_EQ (video.areShotsValid (c.shots), c.valid) << c.what;
}

TEST (VideoShots, SetShotsForRestoreTakesOnlyValidLists)
{
    // A list is taken whole or not at all. [0, 50) covers only half of the video and is refused.
    // The comparison is between shared pointers, so it shows that the very same shot objects are
    // still there, not just equal ones.
    auto video = makeVideoWithInitialShot ("v", 0, 100);
    const auto before = video.getShots();

    EXPECT_FALSE (video.setShotsForRestore ({std::make_shared<Shot> ("v", 0, 50, "Half")}));
    EXPECT_EQ (video.getShots(), before);

    const std::vector<std::shared_ptr<Shot>> restored {std::make_shared<Shot> ("v", 0, 30, "A"),
                                                       std::make_shared<Shot> ("v", 30, 100, "B")};
    // The accepted shots are stored as the same objects, not as clones, so their ids and later
    // changes made through other pointers to them remain visible.
    EXPECT_TRUE (video.setShotsForRestore (restored));
    EXPECT_EQ (video.getShots(), restored);
}

//==============================================================================
TEST (VideoTrackState, VideosThatTouchDoNotOverlap)
{
    // The ranges a [0, 100) and b [100, 200) share an edge but no frame. A start of 199 collides
    // with b on frame 199, and [-5, 1) collides with a on frame 0, while [-5, 0) fits.
    VideoTrackState state;
    EXPECT_TRUE (state.addVideo (makeVideo ("a", 0, 100)));
    EXPECT_TRUE (state.addVideo (makeVideo ("b", 100, 100)));
    EXPECT_FALSE (state.addVideo (makeVideo ("c", 199, 10)));
    EXPECT_FALSE (state.addVideo (makeVideo ("d", -5, 6)));
    EXPECT_TRUE (state.addVideo (makeVideo ("e", -5, 5)));
    ASSERT_EQ (state.getVideos().size(), 3u);
    // A new video goes to the end of the list even when it comes first on the timeline. The list
    // order must not be read as timeline order.
    EXPECT_EQ (state.getVideos()[2].getId(), "e");

    EXPECT_TRUE (VideoTrackState::isValidNonOverlapping ({}));
    EXPECT_TRUE (VideoTrackState::isValidNonOverlapping ({makeVideo ("a", 0, 100), makeVideo ("b", 100, 100)}));
    EXPECT_FALSE (VideoTrackState::isValidNonOverlapping ({makeVideo ("a", 0, 100), makeVideo ("b", 99, 100)}));
}

// The refused videos start at 500, far from a, so the repeated or blank id is the cause and not an
// overlap.
TEST (VideoTrackState, AddRefusesEmptyAndRepeatedIds)
{
    VideoTrackState state;
    EXPECT_TRUE (state.addVideo (makeVideo ("a", 0, 100)));
    EXPECT_FALSE (state.addVideo (makeVideo ("a", 500, 100)));
    EXPECT_FALSE (state.addVideo (makeVideo ("  ", 500, 100)));
    EXPECT_EQ (state.getVideos().size(), 1u);
}

// Replaces all videos at once. When the new ones overlap, here on frames 50 to 99, the old list
// survives. An accepted list is stored in the order given, not sorted by start.
TEST (VideoTrackState, SetVideosKeepsOrderOrRefusesOverlaps)
{
    VideoTrackState state;
    ASSERT_TRUE (state.addVideo (makeVideo ("keep", 1000, 10)));

    EXPECT_FALSE (state.setVideos ({makeVideo ("a", 0, 100), makeVideo ("b", 50, 100)}));
    ASSERT_EQ (state.getVideos().size(), 1u);
    EXPECT_EQ (state.getVideos()[0].getId(), "keep");

    EXPECT_TRUE (state.setVideos ({makeVideo ("b", 200, 100), makeVideo ("a", 0, 100)}));
    ASSERT_EQ (state.getVideos().size(), 2u);
    EXPECT_EQ (state.getVideos()[0].getId(), "b");
    EXPECT_EQ (state.getVideos()[1].getId(), "a");

    state.clearVideos();
    EXPECT_TRUE (state.getVideos().empty());
}

// Lookup returns a pointer to the video inside the list, or null. Ids must match exactly: a space
// before or after makes an id unknown rather than being trimmed away. Removal closes up the list,
// so pointers and positions taken earlier must not be reused.
TEST (VideoTrackState, RemoveAndFindById)
{
    VideoTrackState state;
    ASSERT_TRUE (state.setVideos ({makeVideo ("a", 0, 100), makeVideo ("b", 100, 100), makeVideo ("c", 200, 100)}));

    EXPECT_EQ (state.findVideoById ("b"), &state.getVideos()[1]);
    EXPECT_EQ (state.findVideoById ("  "), nullptr);
    EXPECT_EQ (state.findVideoById (" b"), nullptr);
    EXPECT_EQ (state.findVideoById ("z"), nullptr);

    EXPECT_FALSE (state.removeVideoById (" "));
    EXPECT_FALSE (state.removeVideoById ("z"));
    EXPECT_FALSE (state.removeVideoById ("b "));
    EXPECT_EQ (state.getVideos().size(), 3u);

    EXPECT_TRUE (state.removeVideoById ("b"));
    ASSERT_EQ (state.getVideos().size(), 2u);
    EXPECT_EQ (state.getVideos()[0].getId(), "a");
    EXPECT_EQ (state.getVideos()[1].getId(), "c");
}

// The length is kept, so the new end follows from the new start. For b with 100 frames, a start of
// int64Max - 50 would put the end 50 past the limit and is refused before any change.
TEST (VideoTrackState, MoveVideoStartFrame)
{
    VideoTrackState state;
    ASSERT_TRUE (state.setVideos ({makeVideo ("a", 0, 100), makeVideo ("b", 100, 100)}));

    EXPECT_FALSE (state.moveVideoStartFrame ("b", 99));  // would overlap a
    EXPECT_FALSE (state.moveVideoStartFrame ("b", 100)); // unchanged start
    EXPECT_FALSE (state.moveVideoStartFrame ("", 300));
    EXPECT_FALSE (state.moveVideoStartFrame ("z", 300));
    EXPECT_FALSE (state.moveVideoStartFrame ("b", int64Max - 50)); // end would not fit
    EXPECT_EQ (state.getVideos()[1].getTimelineInFrame(), 100);
    EXPECT_EQ (state.getVideos()[1].getTimelineOutFrame(), 200);

    EXPECT_TRUE (state.moveVideoStartFrame ("b", 300));
    EXPECT_EQ (state.getVideos()[1].getTimelineInFrame(), 300);
    EXPECT_EQ (state.getVideos()[1].getTimelineOutFrame(), 400);

    // Now that b is out of the way, a may move into its old place; touching is allowed.
    EXPECT_TRUE (state.moveVideoStartFrame ("a", 200));
    EXPECT_EQ (state.getVideos()[0].getTimelineOutFrame(), 300);
    // Video a now covers [200, 300) and touches b. One frame further, [201, 301) would share frame
    // 300 with b.
    EXPECT_FALSE (state.moveVideoStartFrame ("a", 201));

    // A move to before the timeline start is fine as long as nothing overlaps.
    EXPECT_TRUE (state.moveVideoStartFrame ("a", -100));
    EXPECT_EQ (state.getVideos()[0].getTimelineOutFrame(), 0);
}

// The source range 5 to 5 has no length although the timeline range has 10 frames. The state
// accepts such a video in setVideos, but it cannot be moved.
TEST (VideoTrackState, MoveRefusesVideosWithoutLength)
{
    VideoTrackState state;
    ASSERT_TRUE (state.setVideos ({Video ("z", makeFile(), 5, 5, 0, 10, 10)}));
    EXPECT_FALSE (state.moveVideoStartFrame ("z", 100));
    EXPECT_EQ (state.getVideos()[0].getTimelineInFrame(), 0);
}

// A lookup goes from the timeline frame to the video, then from the mounted frame to the shot. At
// frame 250 the first step succeeds and the second fails, so the shot lookup is empty while the
// video lookup still gives a result with mounted frame 50.
TEST (VideoTrackState, ResolveAtTimelineFrame)
{
    VideoTrackState state;
    auto first = makeVideoWithInitialShot ("a", 0, 100);
    ASSERT_TRUE (first.splitShotAtLocalFrame (first.getShots()[0]->getId(), 40, "Right"));
    ASSERT_TRUE (state.setVideos ({first, makeVideo ("b", 200, 100)})); // b has no shots

    const auto shotContext = state.resolveShotAtTimelineFrame (50);
    ASSERT_TRUE (shotContext.has_value());
    EXPECT_EQ (shotContext->video, &state.getVideos()[0]);
    // The state holds a copy of the video, but copies share their shot objects, so comparing the
    // pointer with the local video works. The video pointer, in contrast, refers to the element in
    // the state.
    EXPECT_EQ (shotContext->shot, first.getShots()[1]);
    EXPECT_EQ (shotContext->shotIndex, 1);
    EXPECT_EQ (shotContext->timelineFrame, 50);
    EXPECT_EQ (shotContext->mountedFrame, 50);

    EXPECT_FALSE (state.resolveShotAtTimelineFrame (150).has_value()); // no video
    EXPECT_FALSE (state.resolveShotAtTimelineFrame (250).has_value()); // no shot
    EXPECT_FALSE (state.resolveShotAtTimelineFrame (100).has_value()); // end is exclusive

    const auto videoContext = state.resolveVideoContextAtTimelineFrame (250);
    ASSERT_TRUE (videoContext.has_value());
    EXPECT_EQ (videoContext->video, &state.getVideos()[1]);
    EXPECT_EQ (videoContext->timelineFrame, 250);
    EXPECT_EQ (videoContext->mountedFrame, 50);
    EXPECT_FALSE (state.resolveVideoContextAtTimelineFrame (150).has_value());

    EXPECT_EQ (state.findVideoForTimelineFrame (299), &state.getVideos()[1]);
    EXPECT_EQ (state.findVideoForTimelineFrame (300), nullptr);
}

TEST (VideoTrackState, OrderedVisibleShotsInTimelineRange)
{
    // Collects the shots of all videos, sorts them by timeline position, numbers them from 0, and
    // gives back those that overlap the requested range. The full order here is Early [0, 40),
    // Early B [40, 100) and Late [200, 300).
    VideoTrackState state;
    // Added out of timeline order: the later video comes first in the list.
    auto later = makeVideoWithInitialShot ("later", 200, 100, "Late");
    auto earlier = makeVideoWithInitialShot ("earlier", 0, 100, "Early");
    ASSERT_TRUE (earlier.splitShotAtLocalFrame (earlier.getShots()[0]->getId(), 40, "Early B"));
    ASSERT_TRUE (state.setVideos ({later, earlier}));

    // An empty or reversed range yields no shots, even though frame 10 lies inside Early.
    EXPECT_TRUE (state.getOrderedVisibleShotsInTimelineRange (10, 10).empty());
    EXPECT_TRUE (state.getOrderedVisibleShotsInTimelineRange (20, 10).empty());

    const auto all = state.getOrderedVisibleShotsInTimelineRange (int64Min, int64Max);
    ASSERT_EQ (all.size(), 3u);
    EXPECT_EQ (all[0].shot->getName(), "Early");
    EXPECT_EQ (all[1].shot->getName(), "Early B");
    EXPECT_EQ (all[2].shot->getName(), "Late");
    for (int i = 0; i < 3; ++i)
        EXPECT_EQ (all[(size_t) i].index, i);
    // Start and end are timeline frames, so the start of the video is added to the mounted range:
    // the shot of the later video runs from 200 to 300, not from 0 to 100.
    EXPECT_EQ (all[1].timelineStartFrame, 40);
    EXPECT_EQ (all[1].timelineEndFrame, 100);
    EXPECT_EQ (all[2].timelineStartFrame, 200);
    EXPECT_EQ (all[2].timelineEndFrame, 300);

    // A shot that ends exactly at the range start is not visible; indices stay those of the full order.
    const auto visible = state.getOrderedVisibleShotsInTimelineRange (40, 201);
    // For the range [40, 201), Early ends at 40 and drops out, and Late counts because it shares
    // frame 200. The indices begin at 1 because Early still holds 0, so the number of a shot does
    // not change with the visible part.
    ASSERT_EQ (visible.size(), 2u);
    EXPECT_EQ (visible[0].shot->getName(), "Early B");
    EXPECT_EQ (visible[0].index, 1);
    EXPECT_EQ (visible[1].shot->getName(), "Late");
    EXPECT_EQ (visible[1].index, 2);

    // Exactly the gap between the videos: Early B ends at 100 and Late starts at 200. Touching the
    // range on either side does not make a shot visible.
    EXPECT_TRUE (state.getOrderedVisibleShotsInTimelineRange (100, 200).empty());
}
