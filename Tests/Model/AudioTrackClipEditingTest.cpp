/*
 * Checks what edits do to a track's clip list: placing a clip over others, splitting, healing,
 * trimming, changing sources and gain, and replacing the list. The overwrite tests call
 * resolveOverlapWithClip on a plain list, while the rest put clips on the fixture's track with
 * install, run an edit and compare the ranges, crossfades and fades left behind. takeNotifications
 * returns the announcements since it was last called and starts the count again, so its calls must
 * stay in step with the edits. An edit that changes something is expected to announce itself once,
 * however many clips and crossfades it touches, and one that changes nothing stays silent.
 */
#include "AudioTrackTestSupport.h"

#include <gtest/gtest.h>

using namespace audiotracktest;

namespace
{
// Adds nothing to the base fixture. It gives these tests a suite name of their own and is the base
// of the two parameterised fixtures below.
class AudioTrackClipEditing : public AudioTrackTest
{
};

//==============================================================================
// The overwrite rule

struct OverwriteCase
{
    // Becomes the last part of the gtest test name, so it may hold only letters, digits and
    // underscores and must differ from row to row.
    const char* name;
    int64_t start, end; // the clip that is overwritten
    Ranges expected;    // what is left of it, in list order
    bool firstKeepsId;  // the first remaining piece is the clip itself
};

class OverwriteRule : public AudioTrackClipEditing, public ::testing::WithParamInterface<OverwriteCase>
{
};

TEST_P (OverwriteRule, PlacingAClipOver100To200)
{
    const auto& c = GetParam();
    const auto file = makeFile (5000);
    // The arguments after the file are the first source sample, then the session start and the
    // session end, which is exclusive.
    auto placed = AudioClip::create (file, 0, 100, 200);
    auto other = AudioClip::create (file, 0, c.start, c.end);
    const auto otherId = other->getId();

    // The placed clip is listed last, so whatever remains of the other clip comes before it in the
    // result. The empty last argument means that no clip is protected.
    const auto result = resolveOverlapWithClip ({other, placed}, placed->getId(), 100, 200, {});

    // Must stop the test here: back() on an empty vector is undefined.
    ASSERT_FALSE (result.empty());
    Ranges remaining;
    // Stops before the last entry, the placed clip. Writing i + 1 on the left avoids an unsigned
    // size() - 1, which would wrap round on an empty list.
    for (size_t i = 0; i + 1 < result.size(); ++i)
        remaining.emplace_back (result[i]->getSessionStartSample(), result[i]->getSessionEndSample());

    EXPECT_EQ (result.back(), placed) << "the placed clip stays, in its place in the list";
    EXPECT_EQ (remaining, c.expected);
    // With nothing left over, front() would be the placed clip itself, so the id checks are
    // skipped and firstKeepsId is not read in those rows.
    if (! c.expected.empty())
    {
        EXPECT_EQ (result.front()->getId() == otherId, c.firstKeepsId);
        // Only the row that is cut in three gets here: its result is {0, 100}, {200, 1000} and the
        // placed clip, so index 1 is the piece that needs an id of its own. Two clips sharing an
        // id could not be told apart by later edits.
        for (size_t i = 1; i + 1 < result.size(); ++i)
            EXPECT_NE (result[i]->getId(), otherId) << "a piece cut off is a new clip";
    }
}

// Ends are exclusive, which the two touching rows pin down: [0, 100) and [200, 300) share no
// sample with [100, 200) and must come back whole. A comparison that took an end as inclusive
// would trim or drop them.
INSTANTIATE_TEST_SUITE_P (
    Cases, OverwriteRule,
    ::testing::Values (OverwriteCase {"StrictlyContainsIsCutInThree", 0, 1000, {{0, 100}, {200, 1000}}, true},
                       OverwriteCase {"WhollyInsideIsDropped", 150, 180, {}, false},
                       OverwriteCase {"SameRangeIsDropped", 100, 200, {}, false},
                       OverwriteCase {"OverlapAtTheStartIsTrimmed", 50, 150, {{50, 100}}, true},
                       OverwriteCase {"OverlapAtTheEndIsTrimmed", 150, 300, {{200, 300}}, true},
                       OverwriteCase {"TouchingBeforeIsUntouched", 0, 100, {{0, 100}}, true},
                       OverwriteCase {"TouchingAfterIsUntouched", 200, 300, {{200, 300}}, true}),
    [] (const auto& info) { return std::string (info.param.name); });

// The clip underneath is [0, 1000) and is cut by [100, 200) into [0, 100) and [200, 1000). Its
// fade-in belongs to its start and goes with the left piece, its fade-out belongs to its end and
// goes with the right piece, and the new edges at 100 and 200 get no fade.
TEST_F (AudioTrackClipEditing, OverwriteRuleKeepsFadesWithTheirEndsAndSparesProtectedClips)
{
    const auto file = makeFile (5000);
    auto placed = AudioClip::create (file, 0, 100, 200);
    auto under = AudioClip::create (file, 0, 0, 1000);
    under->setFadeInLength (50, FadeCurveType::Linear, 2.0f);
    under->setFadeOutLength (300, FadeCurveType::ExponentialIn, 3.0f);
    // Lies wholly inside the placed range, where an unprotected clip is dropped; its id in the
    // last argument of the call is what spares it.
    auto protectedClip = AudioClip::create (file, 0, 120, 180);

    const auto result = resolveOverlapWithClip ({under, nullptr, protectedClip, placed}, placed->getId(), 100, 200,
                                                {protectedClip->getId()});

    // Four entries go in; the null one is removed and the cut adds one, which makes four again:
    // left piece, right piece, protected clip, placed clip. An assertion, because the lines below
    // index up to 3.
    ASSERT_EQ (result.size(), 4u) << "the empty entry is dropped";
    EXPECT_EQ (result[0], under);
    EXPECT_EQ (result[0]->getFadeIn().lengthSamples, 50);
    EXPECT_EQ (result[0]->getFadeOut().lengthSamples, 0);
    EXPECT_EQ (result[1]->getSessionStartSample(), 200);
    // The right piece starts 200 samples into a clip that plays from file sample 0, so its source
    // start moves along by 200 and the audio stays where it was in the session.
    EXPECT_EQ (result[1]->getFileStartSample(), 200);
    EXPECT_EQ (result[1]->getFadeIn().lengthSamples, 0);
    EXPECT_EQ (result[1]->getFadeOut().lengthSamples, 300);
    EXPECT_EQ (result[1]->getFadeOut().curveType, FadeCurveType::ExponentialIn);
    EXPECT_EQ (result[2], protectedClip);
    EXPECT_EQ (result[2]->getSessionStartSample(), 120);
    EXPECT_EQ (result[3], placed);
}

//==============================================================================
// Split

TEST_F (AudioTrackClipEditing, SplitAtAClipEdgeSplitsNothing)
{
    // A cut at 1000 would leave an empty left part and one at 2000 an empty right part, so neither
    // counts as inside [1000, 2000). A negative position is refused as well, and so is any cut on
    // a track without clips.
    const auto file = makeFile (5000);
    install ({AudioClip::create (file, 0, 1000, 2000)});

    EXPECT_FALSE (track.splitClipsAtSample (1000));
    EXPECT_FALSE (track.splitClipsAtSample (2000));
    EXPECT_FALSE (track.splitClipsAtSample (-1));
    EXPECT_EQ (rangesOf (track), (Ranges {{1000, 2000}}));
    EXPECT_EQ (takeNotifications(), 0);

    AudioTrack empty ("Empty");
    EXPECT_FALSE (empty.splitClipsAtSample (10));
}

// Both clips contain sample 800, so one call cuts both and announces it once. A right part goes
// directly behind its own left part, not to the end of the list, and the null entry between the
// clips survives the edit.
TEST_F (AudioTrackClipEditing, SplitOfOverlappingClipsPutsEachRightPartAfterItsLeftPart)
{
    const auto file = makeFile (5000);
    auto a = AudioClip::create (file, 0, 0, 1000);
    auto b = AudioClip::create (file, 0, 500, 1500);
    install ({a, nullptr, b});

    EXPECT_TRUE (track.splitClipsAtSample (800));
    EXPECT_EQ (takeNotifications(), 1);
    // Four ranges stand for five list entries, because rangesOf passes over the null one.
    EXPECT_EQ (rangesOf (track), (Ranges {{0, 800}, {800, 1000}, {500, 800}, {800, 1500}}));
    ASSERT_EQ (track.getClips().size(), 5u);
    // The left part is the original clip object, shortened in place with its id kept, so whoever
    // holds that id or pointer now refers to the left part. The right part is a new clip with a
    // new id.
    EXPECT_EQ (track.getClips()[0], a);
    EXPECT_EQ (track.getClips()[2], nullptr);
    EXPECT_EQ (track.getClips()[3], b);
    EXPECT_NE (track.getClips()[1]->getId(), a->getId());
}

TEST_F (AudioTrackClipEditing, AnIdHeldTwiceNamesTheFirstClipInListOrderAfterEveryKindOfEdit)
{
    // Edits find clips by id through an index the commits keep: with an id at two places it
    // must still name the first one in list order, however the list was last changed.
    const auto file = makeFile (5000);
    auto a = AudioClip::create (file, 0, 0, 1000);
    auto b = AudioClip::create (file, 0, 2000, 3000);
    auto twin = AudioClip::create (file, 0, 4000, 4800);
    // Gives the third clip the first one's id, so that from here on a->getId() fits two entries
    // and list order has to decide.
    ASSERT_TRUE (twin->setIdForRestore (a->getId()));
    install ({a, b, twin});

    // The list is a, b, twin, so the id means a: its tail moves to 500 and twin keeps its range.
    track.trimClipTail (a->getId(), 500, false);
    EXPECT_EQ (rangesOf (track), (Ranges {{0, 500}, {2000, 3000}, {4000, 4800}}));

    // The same clips with twin now ahead of a. The trim to 4400 must therefore reach twin, while a
    // stays at [0, 500).
    track.replaceClips ({b, twin, a});
    track.trimClipTail (a->getId(), 4400, false);
    EXPECT_EQ (rangesOf (track), (Ranges {{2000, 3000}, {4000, 4400}, {0, 500}}));

    // Cutting b inserts an entry and moves twin from index 1 to index 2. A stored position that
    // the split failed to update would now point at b's right half instead of twin.
    ASSERT_TRUE (track.splitClipsAtSample (2500));
    track.trimClipHead (a->getId(), 4100, false);
    EXPECT_EQ (rangesOf (track), (Ranges {{2000, 2500}, {2500, 3000}, {4100, 4400}, {0, 500}}));
}

// The crossfade names its two clips by id and reaches 100 samples to each side of the cut at 1000.
// Splitting keeps the id on the left part, and this decides which of the two splits breaks it.
TEST_F (AudioTrackClipEditing, SplittingACrossfadedClipKeepsTheCrossfadeOnlyWhileItsClipsStillMeet)
{
    const auto file = makeFile (4000);
    auto left = AudioClip::create (file, 500, 0, 1000);
    auto right = AudioClip::create (file, 1500, 1000, 2000);
    install ({left, right});
    addCrossfade (left, right, 1000, 100);

    // After the crossfade's end, the right clip still starts at the cut.
    EXPECT_TRUE (track.splitClipsAtSample (1500));
    EXPECT_EQ (track.getCrossfades().size(), 1u);
    EXPECT_EQ (takeNotifications(), 1);

    // Before the cut, the left clip is no longer the right clip's neighbour.
    EXPECT_TRUE (track.splitClipsAtSample (500));
    EXPECT_TRUE (track.getCrossfades().empty());
    // The lookup by clip has to forget the crossfade too. The left clip is now [0, 500), and the
    // piece that touches the right clip at 1000 has another id.
    EXPECT_EQ (track.findCrossfadeForClip (left->getId()), nullptr);
    EXPECT_EQ (takeNotifications(), 1);
}

//==============================================================================
// Heal

TEST_F (AudioTrackClipEditing, HealJoinsPiecesOfOneRecordingAndKeepsBothGainCurves)
{
    // The right clip goes on exactly where the left one stops, in the session and in the file
    // (1000 in both), which makes the two joinable.
    const auto file = makeFile (5000);
    auto left = AudioClip::create (file, 0, 0, 1000);
    auto right = AudioClip::create (file, 1000, 1000, 2000);
    left->setFadeInLength (100, FadeCurveType::ConstantPower, 2.0f);
    ASSERT_TRUE (left->getClipGainEnvelope().getClipStartSample() == 0);
    {
        ClipGainEnvelope curve;
        // Point offsets count from the clip's own start, so 999 is the last sample of a clip of
        // 1000.
        curve.setInternalPoints ({{0, neutral}, {500, 0.4f}, {999, neutral}});
        left->setClipGainEnvelope (curve);
        // These offsets are relative to the right clip: 500 here is session sample 1500. The first
        // value differs from the left curve's last one, so the gain jumps at the seam and a heal
        // that smoothed it would be noticed.
        curve.setInternalPoints ({{0, 0.5f}, {500, 0.9f}, {999, 0.3f}});
        right->setClipGainEnvelope (curve);
    }
    right->setFadeOutLength (200, FadeCurveType::ExponentialOut, 4.0f);

    // Has to be read before the heal, which changes the left clip in place. The samples cover both
    // clip ends, both sides of the seam (999 and 1000), the middle points and places between
    // points, where the curve is interpolated.
    std::vector<float> before;
    for (int64_t s : {0, 250, 500, 999, 1000, 1250, 1500, 1999})
        before.push_back (s < 1000 ? left->getClipGainEnvelope().evaluateAt (s, neutral)
                                   : right->getClipGainEnvelope().evaluateAt (s, neutral));
    install ({left, right});

    // The seam at 1000 lies inside 900 to 1100; the range need not cover the clips themselves.
    EXPECT_TRUE (track.healClipsInRange (900, 1100));
    EXPECT_EQ (takeNotifications(), 1);

    ASSERT_EQ (track.getClips().size(), 1u);
    const auto& healed = *track.getClips()[0];
    // The left clip lives on as the joined one and keeps its id and its fade-in, while the
    // fade-out comes from the right clip, whose end is now the end of the whole.
    EXPECT_EQ (healed.getId(), left->getId());
    EXPECT_EQ (healed.getSessionStartSample(), 0);
    EXPECT_EQ (healed.getSessionEndSample(), 2000);
    EXPECT_EQ (healed.getFadeIn().lengthSamples, 100);
    EXPECT_EQ (healed.getFadeOut().lengthSamples, 200);
    EXPECT_EQ (healed.getFadeOut().curveType, FadeCurveType::ExponentialOut);
    EXPECT_EQ (healed.getFadeOut().curveExponent, 4.0f);

    // Every sample plays the gain it had before the heal, on both sides of the seam.
    size_t i = 0;
    // Must list the same samples in the same order as the loop above, because i walks through the
    // stored values alongside.
    for (int64_t s : {0, 250, 500, 999, 1000, 1250, 1500, 1999})
        EXPECT_FLOAT_EQ (healed.getClipGainEnvelope().evaluateAt (s, neutral), before[i++]) << "at " << s;

    // Joining moves the right clip's points by the distance between the two starts, 1000 - 0, so
    // its offset 500 becomes 1500 with the value unchanged.
    const auto points = healed.getClipGainEnvelope().getPoints();
    EXPECT_TRUE (std::any_of (points.begin(), points.end(),
                              [] (const ClipGainPoint& p) { return p.offset == 1500 && p.value == 0.9f; }))
        << "the right clip's point lands at its session position";
}

TEST_F (AudioTrackClipEditing, HealFillsAGapWithTheSourceAndRetestsTheJoinedClip)
{
    // In all three clips the source start minus the session start is 100 (100 - 0, 1600 - 1500,
    // 2100 - 2000), so they play one recording in step. The gap from 1000 to 1500 can then be
    // filled with file samples 1100 to 1600.
    const auto file = makeFile (5000);
    auto a = AudioClip::create (file, 100, 0, 1000);
    auto b = AudioClip::create (file, 1600, 1500, 2000);
    auto c = AudioClip::create (file, 2100, 2000, 3000);
    install ({a, b, c});

    // Two joins in one call: a first takes in b and ends at 2000, and this grown clip has to be
    // tested against c. Going on from the old b instead would leave two clips.
    EXPECT_TRUE (track.healClipsInRange (0, 3000));
    EXPECT_EQ (takeNotifications(), 1);
    ASSERT_EQ (track.getClips().size(), 1u);
    EXPECT_EQ (track.getClips()[0], a);
    EXPECT_EQ (a->getSessionEndSample(), 3000);
    EXPECT_EQ (a->getFileStartSample(), 100);
}

// A seam is healed when either of its edges lies in the range: here only the right clip's
// start does, and the left clip lies far enough before the range that only its neighbour
// sounds near it.
TEST_F (AudioTrackClipEditing, HealJoinsAcrossAGapWhoseRightEdgeAloneLiesInTheRange)
{
    const auto file = makeFile (5000);
    auto a = AudioClip::create (file, 100, 0, 900);
    auto b = AudioClip::create (file, 1100, 1000, 1900);
    install ({a, b});

    // The left clip ends at 900, outside the range, and the right one starts at 1000, exactly on
    // its upper bound, so the bound itself counts as inside. Both clips have the alignment 100,
    // which makes the gap fillable.
    EXPECT_TRUE (track.healClipsInRange (950, 1000));
    EXPECT_EQ (rangesOf (track), (Ranges {{0, 1900}}));
    EXPECT_EQ (track.getClips()[0], a);
}

// One way to make a heal impossible. A right clip of [2000, 3000) from file sample 2000, without
// fades and in the same file, would continue the left one exactly; a row departs from that, or
// asks for an unsuitable range.
struct HealRefusal
{
    const char* name;
    int64_t rightStart, rightEnd, rightFileStart;
    // Fades that face the seam. A single sample is enough to refuse, since the joined clip has no
    // edge there to carry a fade.
    int64_t leftFadeOut, rightFadeIn;
    bool otherFile;
    int64_t rangeStart, rangeEnd;
};

class HealRefused : public AudioTrackClipEditing, public ::testing::WithParamInterface<HealRefusal>
{
};

TEST_P (HealRefused, LeavesTheClipsAlone)
{
    // L is [1000, 2000) from file sample 1000.
    const auto& c = GetParam();
    const auto file = makeFile (5000);
    auto left = AudioClip::create (file, 1000, 1000, 2000);
    // The second file is made with the same argument, so in that row nothing but the identity of
    // the source stands in the way.
    auto right = AudioClip::create (c.otherFile ? makeFile (5000) : file, c.rightFileStart, c.rightStart, c.rightEnd);
    left->setFadeOutLength (c.leftFadeOut, FadeCurveType::Linear, 2.0f);
    right->setFadeInLength (c.rightFadeIn, FadeCurveType::Linear, 2.0f);
    install ({left, right});
    // A snapshot of the clips, compared after the call so that a refusal which had already altered
    // one of them would fail.
    const auto before = recordClips (track);

    EXPECT_FALSE (track.healClipsInRange (c.rangeStart, c.rangeEnd));
    EXPECT_EQ (recordClips (track), before);
    EXPECT_EQ (takeNotifications(), 0);
}

// Misaligned is off by one sample: 2001 - 2000 is 1, against 0 for the left clip. ReversedRange
// runs from 2100 down to 1900, so swapping its bounds would bring the seam at 2000 inside; it must
// be refused as given.
INSTANTIATE_TEST_SUITE_P (
    Cases, HealRefused,
    ::testing::Values (HealRefusal {"LeftFadeOut", 2000, 3000, 2000, 1, 0, false, 1000, 3000},
                       HealRefusal {"RightFadeIn", 2000, 3000, 2000, 0, 1, false, 1000, 3000},
                       HealRefusal {"OtherFile", 2000, 3000, 2000, 0, 0, true, 1000, 3000},
                       HealRefusal {"Misaligned", 2000, 3000, 2001, 0, 0, false, 1000, 3000},
                       HealRefusal {"SeamOutsideRange", 2000, 3000, 2000, 0, 0, false, 2100, 2900},
                       HealRefusal {"ReversedRange", 2000, 3000, 2000, 0, 0, false, 2100, 1900},
                       HealRefusal {"NegativeBound", 2000, 3000, 2000, 0, 0, false, -1, 3000},
                       // The joined clip keeps L's start, so a right clip that begins earlier
                       // would lose its head.
                       HealRefusal {"RightStartsBeforeLeft", 500, 1500, 500, 0, 0, false, 1000, 3000}),
    [] (const auto& info) { return std::string (info.param.name); });

TEST_F (AudioTrackClipEditing, HealNeverShortensTheLeftClip)
{
    // R lies inside L with the same alignment: joining must not cut L back to R's end.
    const auto file = makeFile (5000);
    auto left = AudioClip::create (file, 0, 0, 2000);
    auto right = AudioClip::create (file, 500, 500, 1000);
    right->setFadeOutLength (100, FadeCurveType::Linear, 2.0f);
    install ({left, right});

    // The right clip's start at 500 brings the pair into the range. The joined end is the later of
    // 2000 and 1000, so the right clip simply disappears and the left one keeps its own end.
    EXPECT_TRUE (track.healClipsInRange (400, 600));
    EXPECT_EQ (rangesOf (track), (Ranges {{0, 2000}}));
    EXPECT_EQ (left->getFadeOut().lengthSamples, 0) << "R's fade-out belonged to R's end, not L's";
}

TEST_F (AudioTrackClipEditing, HealRemovesTheCrossfadeBetweenTheJoinedClips)
{
    const auto file = makeFile (4000);
    auto left = AudioClip::create (file, 500, 0, 1000);
    auto right = AudioClip::create (file, 1500, 1000, 2000);
    install ({left, right});
    addCrossfade (left, right, 1000, 100);

    // A range of no length is enough when it sits on the seam. Unlike a fade at the seam, a
    // crossfade there does not prevent the heal: it is removed along with the seam, under the same
    // single notification.
    EXPECT_TRUE (track.healClipsInRange (1000, 1000));
    EXPECT_EQ (rangesOf (track), (Ranges {{0, 2000}}));
    EXPECT_TRUE (track.getCrossfades().empty());
    EXPECT_EQ (takeNotifications(), 1);
}

//==============================================================================
// Trims

TEST_F (AudioTrackClipEditing, TrimIntersectingClipsTrimsOnlyTheOutermostOnes)
{
    const auto file = makeFile (5000);
    install ({AudioClip::create (file, 0, 0, 600), AudioClip::create (file, 600, 600, 700),
              AudioClip::create (file, 700, 700, 1000)});

    // The first clip loses its head and the last one its tail, while the middle clip lies inside
    // 500 to 800 and is left alone.
    track.trimIntersectingClipsToRange (500, 800);
    EXPECT_EQ (rangesOf (track), (Ranges {{500, 600}, {600, 700}, {700, 800}}));
    // Trimming a head moves the source start by the same 500 samples, so the remaining audio keeps
    // its place in the session.
    EXPECT_EQ (track.getClips()[0]->getFileStartSample(), 500);
    EXPECT_EQ (takeNotifications(), 1);

    // Already inside, outside or reversed: nothing to do and nobody is told.
    track.trimIntersectingClipsToRange (500, 800);
    track.trimIntersectingClipsToRange (2000, 3000);
    track.trimIntersectingClipsToRange (800, 500);
    EXPECT_EQ (rangesOf (track), (Ranges {{500, 600}, {600, 700}, {700, 800}}));
    EXPECT_EQ (takeNotifications(), 0);
}

// Differs from trimIntersectingClipsToRange in what happens outside the range: that call leaves
// such clips on the track, this one removes them. Here a becomes [500, 1000), b becomes [1200,
// 1300) and c is dropped.
TEST_F (AudioTrackClipEditing, TrimClipsToRangeKeepsOnlyThePartsInside)
{
    const auto file = makeFile (5000);
    auto a = AudioClip::create (file, 0, 0, 1000);
    auto b = AudioClip::create (file, 0, 1200, 1500);
    auto c = AudioClip::create (file, 0, 2000, 3000);
    install ({a, b, c});

    track.trimClipsToRange (500, 1300);
    EXPECT_EQ (rangesOf (track), (Ranges {{500, 1000}, {1200, 1300}}));
    EXPECT_EQ (takeNotifications(), 1);

    // Repeating the trim finds everything already inside, and a reversed range is not acted on, so
    // neither is announced.
    track.trimClipsToRange (500, 1300);
    track.trimClipsToRange (600, 500);
    EXPECT_EQ (takeNotifications(), 0);
}

TEST_F (AudioTrackClipEditing, TrimClipHeadAppliesTheOverwriteRuleAndNotifiesOnce)
{
    const auto file = makeFile (5000);
    auto a = AudioClip::create (file, 0, 0, 1000);
    auto b = AudioClip::create (file, 1000, 1000, 2000);
    install ({a, b});

    // The right clip starts 1000 samples into its file, so its head can move 300 samples earlier.
    // It then covers a's [700, 1000), and a is cut back to 700 within the same edit and the same
    // notification.
    track.trimClipHead (b->getId(), 700, true);
    EXPECT_EQ (rangesOf (track), (Ranges {{0, 700}, {700, 2000}}));
    EXPECT_EQ (takeNotifications(), 1);

    // An id that names no clip is a silent no-op for both trims.
    track.trimClipHead ("no such clip", 100, true);
    track.trimClipTail ("no such clip", 100, true);
    EXPECT_EQ (takeNotifications(), 0);

    // A trim that changes nothing (b already starts at 700) is not announced.
    track.trimClipHead (b->getId(), 700, true);
    EXPECT_EQ (takeNotifications(), 0);
}

TEST_F (AudioTrackClipEditing, TrimClipTailDropsAClipItNowCovers)
{
    const auto file = makeFile (5000);
    auto a = AudioClip::create (file, 0, 0, 1000);
    auto b = AudioClip::create (file, 0, 1100, 1200);
    auto c = AudioClip::create (file, 0, 1300, 2000);
    install ({a, b, c});

    // The lengthened clip reaches 1500: it covers [1100, 1200) completely, so b goes, and it
    // covers the head of [1300, 2000), so c now starts at 1500 and remains the same object.
    track.trimClipTail (a->getId(), 1500, true);
    EXPECT_EQ (rangesOf (track), (Ranges {{0, 1500}, {1500, 2000}}));
    EXPECT_EQ (track.getClips()[1], c);
    EXPECT_EQ (takeNotifications(), 1);
}

TEST_F (AudioTrackClipEditing, TrimmingACrossfadedEdgeCarriesTheCut)
{
    const auto file = makeFile (6000);
    auto left = AudioClip::create (file, 1000, 0, 1000);
    auto right = AudioClip::create (file, 2000, 1000, 2000);
    install ({left, right});
    const auto crossfade = addCrossfade (left, right, 1000, 100);

    // Moving one edge of a crossfaded pair moves the facing edge too. The left tail goes from 1000
    // to 1300 and the right head follows, so the clips still meet at the cut, and the crossfade
    // keeps its id.
    track.trimClipTail (left->getId(), 1300, false);
    EXPECT_EQ (rangesOf (track), (Ranges {{0, 1300}, {1300, 2000}}));
    ASSERT_EQ (track.getCrossfades().size(), 1u);
    EXPECT_EQ (track.getCrossfades()[0].getId(), crossfade.getId());
    EXPECT_EQ (track.getCrossfades()[0].getCutSample(), 1300);
    EXPECT_EQ (takeNotifications(), 1);

    // The same from the other side and in the other direction: pulling the right head back to 1200
    // shortens the left clip to 1200.
    track.trimClipHead (right->getId(), 1200, false);
    EXPECT_EQ (rangesOf (track), (Ranges {{0, 1200}, {1200, 2000}}));
    ASSERT_EQ (track.getCrossfades().size(), 1u);
    EXPECT_EQ (track.getCrossfades()[0].getCutSample(), 1200);
    EXPECT_EQ (takeNotifications(), 1);
}

TEST_F (AudioTrackClipEditing, TrimmingACrossfadedEdgeBeyondTheHandlesTurnsItIntoFades)
{
    // The right clip's source starts at session 900: a cut at 920 leaves no room for the
    // 50-sample left half.
    const auto file = makeFile (6000);
    auto left = AudioClip::create (file, 1000, 0, 1000);
    auto right = AudioClip::create (makeFile (3000), 100, 1000, 2000);
    install ({left, right});
    addCrossfade (left, right, 1000, 50, FadeCurveType::ExponentialIn);

    // The left half would have to begin at 920 - 50 = 870, which is before the source's first
    // sample at 900.
    track.trimClipHead (right->getId(), 920, false);
    EXPECT_TRUE (track.getCrossfades().empty());
    // Each clip gets a fade as long as one half of the crossfade and with its curve.
    EXPECT_EQ (left->getFadeOut().lengthSamples, 50);
    EXPECT_EQ (left->getFadeOut().curveType, FadeCurveType::ExponentialIn);
    EXPECT_EQ (right->getFadeIn().lengthSamples, 50);
    EXPECT_EQ (takeNotifications(), 1);
}

// Four abutting clips with a crossfade at each cut, each of its own shape; the sources of
// B and C start 100 and 50 samples before them, as far as the crossfades' left halves
// reach, so that a cut carried a little earlier leaves no room for them. Each trim must turn exactly the crossfade
// it breaks into fades and leave the others, and the fades of their clips, as they were.
TEST_F (AudioTrackClipEditing, ATrimThatBreaksOneOfSeveralCrossfadesTurnsJustThatOneIntoFades)
{
    struct Case
    {
        const char* name;
        size_t clip;           // A, B, C, D = 0..3
        bool head;             // trim the head, else the tail
        int64_t to;            // where
        size_t broken;         // the crossfade that goes: (A,B), (B,C), (C,D) = 0..2
        int64_t fadeOutOfLeft; // the fades it leaves on its clips
        int64_t fadeInOfRight;
    };
    // The sources of B and C start at session 900 and 1950. A cut at 980 or 950 needs B from 880
    // or 850, and a cut at 1980 or 1970 needs C from 1940 or 1930, so each row falls short at one
    // crossfade while the other two keep their room.
    const Case cases[] = {
        {"A's tail short of B's handle", 0, false, 980, 0, 100, 100},
        {"B's head before its source's start", 1, true, 950, 0, 100, 100},
        {"B's tail short of C's handle", 1, false, 1980, 1, 40, 40},
        {"C's head before its source's start", 2, true, 1970, 1, 40, 40},
    };
    // One shape for each crossfade, by index, so that a fade made from the wrong one shows in its
    // curve.
    constexpr FadeCurveType curves[] = {FadeCurveType::Linear, FadeCurveType::ExponentialIn,
                                        FadeCurveType::ConstantPower};

    for (const auto& c : cases)
    {
        SCOPED_TRACE (c.name);
        // A and D start far inside this source, so it is B's and C's short lead-ins that decide
        // the outcome.
        const auto handles = makeFile (20000);
        const std::vector<std::shared_ptr<AudioClip>> clips {
            AudioClip::create (handles, 5000, 0, 1000), AudioClip::create (makeFile (3000), 100, 1000, 2000),
            AudioClip::create (makeFile (3000), 50, 2000, 3000), AudioClip::create (handles, 8000, 3000, 4000)};
        install (clips);
        std::vector<TrackCrossfade> crossfades;
        for (size_t i = 0; i < 3; ++i)
            crossfades.push_back (
                addCrossfade (clips[i], clips[i + 1], 1000 * (int64_t) (i + 1), i == 1 ? 40 : 100, curves[i]));
        // Also shows that the track starts each case with just these three crossfades and none
        // from the case before.
        ASSERT_EQ (track.getCrossfades().size(), 3u);

        const auto& id = clips[c.clip]->getId();
        if (c.head)
            track.trimClipHead (id, c.to, false);
        else
            track.trimClipTail (id, c.to, false);
        EXPECT_EQ (takeNotifications(), 1);

        // The survivors are compared in their original order, so reordering them would fail as
        // much as losing one.
        std::vector<juce::String> expectedIds, ids;
        for (size_t i = 0; i < 3; ++i)
            if (i != c.broken)
                expectedIds.push_back (crossfades[i].getId());
        for (const auto& crossfade : track.getCrossfades())
        {
            ids.push_back (crossfade.getId());
            EXPECT_EQ (track.validateCrossfade (crossfade), 0);
        }
        EXPECT_EQ (ids, expectedIds);

        // The broken crossfade's clips fade with its shape; every other facing edge stays
        // without a fade, as a crossfade keeps it.
        for (size_t i = 0; i < 4; ++i)
        {
            const auto& clip = *track.getClips()[i];
            // The broken crossfade's index is also that of its left clip, and the right clip is
            // the next one: for (B, C), index 1, clip 1 gets the fade-out and clip 2 the fade-in.
            const auto fadeOut = i == c.broken ? c.fadeOutOfLeft : 0;
            const auto fadeIn = i == c.broken + 1 ? c.fadeInOfRight : 0;
            EXPECT_EQ (clip.getFadeOut().lengthSamples, fadeOut) << "clip " << i;
            EXPECT_EQ (clip.getFadeIn().lengthSamples, fadeIn) << "clip " << i;
            if (fadeOut > 0)
                EXPECT_EQ (clip.getFadeOut().curveType, curves[c.broken]);
            if (fadeIn > 0)
                EXPECT_EQ (clip.getFadeIn().curveType, curves[c.broken]);
        }
    }
}

// A crossfade beside a clip whose media is offline passes every check (its source bounds
// nothing), yet that clip cannot be lengthened to meet a cut carried past its end: the
// trim's repair alone can see that the crossfade must go.
TEST_F (AudioTrackClipEditing, ATrimThatCarriesACutPastAnOfflineClipTurnsItsCrossfadeIntoFades)
{
    const auto file = makeFile (20000);
    auto offline = AudioClip::createUnresolved ("f11e-1", 0, 0, 1000);
    auto middle = AudioClip::create (file, 5000, 1000, 2000);
    auto last = AudioClip::create (file, 9000, 2000, 3000);
    const TrackCrossfade toOffline (offline->getId(), middle->getId(), 1000, 100, FadeCurveType::ExponentialIn, 2.0f);
    const TrackCrossfade toLast (middle->getId(), last->getId(), 2000, 100, FadeCurveType::ConstantPower, 2.0f);
    // Sets the clips and both crossfades in one call, one crossfade on each side of the middle
    // clip, so that the test can tell the broken one from its neighbour.
    track.replaceContent ({offline, middle, last}, {toOffline, toLast});
    ASSERT_EQ (track.getCrossfades().size(), 2u);
    // Discards whatever the setup announced, so that the count at the end belongs to the trim
    // alone.
    takeNotifications();

    track.trimClipHead (middle->getId(), 1050, false);

    // The offline clip keeps its end at 1000 while the middle clip starts at 1050. With 50 samples
    // between them there is no common cut left, so the crossfade becomes a fade of 100 on each
    // clip; the one at 2000 is not involved.
    EXPECT_EQ (rangesOf (track), (Ranges {{0, 1000}, {1050, 2000}, {2000, 3000}}));
    ASSERT_EQ (track.getCrossfades().size(), 1u);
    EXPECT_EQ (track.getCrossfades()[0].getId(), toLast.getId());
    EXPECT_EQ (offline->getFadeOut().lengthSamples, 100);
    EXPECT_EQ (offline->getFadeOut().curveType, FadeCurveType::ExponentialIn);
    EXPECT_EQ (middle->getFadeIn().lengthSamples, 100);
    EXPECT_EQ (middle->getFadeIn().curveType, FadeCurveType::ExponentialIn);
    EXPECT_EQ (takeNotifications(), 1);
}

// A trim changes only the crossfade at the edge it moves: the one at the clip's other edge,
// beside a clip whose media is offline (which refuses any change of its geometry), stays
// as it was, and neither clip there gains a fade.
TEST_F (AudioTrackClipEditing, ATrimLeavesTheCrossfadeAtTheOtherEdgeBesideAnOfflineClipAlone)
{
    struct Case
    {
        bool offlineOnTheLeft;
        bool trimHead;
        int64_t trimTo;
        Ranges ranges;
    };
    // In the first row the tail moves to 1900 and the last clip's head follows it; in the second
    // the head moves to 1100 and the first clip's tail follows. The clip that follows is the one
    // with a source, and the offline clip sits at the edge that stays.
    for (const auto& c : {Case {true, false, 1900, {{0, 1000}, {1000, 1900}, {1900, 3000}}},
                          Case {false, true, 1100, {{0, 1100}, {1100, 2000}, {2000, 3000}}}})
    {
        SCOPED_TRACE (c.trimHead ? "head trim, offline clip on the right" : "tail trim, offline clip on the left");
        const auto file = makeFile (20000);
        auto first = c.offlineOnTheLeft ? AudioClip::createUnresolved ("f11e-1", 0, 0, 1000)
                                        : AudioClip::create (file, 5000, 0, 1000);
        auto middle = AudioClip::create (file, 9000, 1000, 2000);
        auto last = c.offlineOnTheLeft ? AudioClip::create (file, 14000, 2000, 3000)
                                       : AudioClip::createUnresolved ("f11e-2", 1000, 2000, 3000);
        const TrackCrossfade before (first->getId(), middle->getId(), 1000, 50, FadeCurveType::ExponentialIn, 2.0f);
        const TrackCrossfade after (middle->getId(), last->getId(), 2000, 50, FadeCurveType::ConstantPower, 2.0f);
        track.replaceContent ({first, middle, last}, {before, after});
        ASSERT_EQ (track.getCrossfades().size(), 2u);
        takeNotifications();

        if (c.trimHead)
            track.trimClipHead (middle->getId(), c.trimTo, false);
        else
            track.trimClipTail (middle->getId(), c.trimTo, false);

        EXPECT_EQ (rangesOf (track), c.ranges);
        ASSERT_EQ (track.getCrossfades().size(), 2u);
        // The crossfade beside the offline clip must come through unchanged, and the other one
        // must have its cut at the trimmed position. Both are looked up by index, so the trim has
        // to keep their order as well.
        const auto& untouched = c.offlineOnTheLeft ? before : after;
        const auto& moved = c.offlineOnTheLeft ? after : before;
        const auto& kept = c.offlineOnTheLeft ? track.getCrossfades()[0] : track.getCrossfades()[1];
        EXPECT_EQ (kept.getId(), untouched.getId());
        EXPECT_EQ (kept.getCutSample(), untouched.getCutSample());
        EXPECT_EQ (kept.getHalfLengthSamples(), untouched.getHalfLengthSamples());
        const auto& carried = c.offlineOnTheLeft ? track.getCrossfades()[1] : track.getCrossfades()[0];
        EXPECT_EQ (carried.getId(), moved.getId());
        EXPECT_EQ (carried.getCutSample(), c.trimTo);
        // A fade on one of these clips would mean that a crossfade had been turned into fades
        // instead of being kept or carried.
        for (const auto& clip : {first, middle, last})
        {
            EXPECT_EQ (clip->getFadeIn().lengthSamples, 0);
            EXPECT_EQ (clip->getFadeOut().lengthSamples, 0);
        }
        EXPECT_EQ (takeNotifications(), 1);
    }
}

TEST_F (AudioTrackClipEditing, PreviewTrimLeavesOverlapsAndCrossfadesAlone)
{
    const auto file = makeFile (5000);
    auto a = AudioClip::create (file, 0, 0, 1000);
    auto b = AudioClip::create (file, 1000, 1000, 2000);
    install ({a, b});

    // After the preview both clips cover [700, 1000). The same move through trimClipHead would
    // have cut a back to 700, so a preview can be taken further without having eaten into its
    // neighbours.
    track.previewTrimClipHead (b->getId(), 700, true);
    EXPECT_EQ (rangesOf (track), (Ranges {{0, 1000}, {700, 2000}}));
    EXPECT_EQ (takeNotifications(), 1);

    track.previewTrimClipTail (a->getId(), 1200, true);
    EXPECT_EQ (rangesOf (track), (Ranges {{0, 1200}, {700, 2000}}));
    EXPECT_EQ (takeNotifications(), 1);

    track.previewTrimClipTail ("missing", 10, true);
    EXPECT_EQ (takeNotifications(), 0);
}

//==============================================================================
// Sources, gain and whole-list changes

TEST_F (AudioTrackClipEditing, ReplaceClipAudioFileRepointsOneClip)
{
    const auto first = makeFile (5000);
    const auto second = makeFile (5000);
    auto clip = AudioClip::create (first, 10, 100, 600);
    clip->setAudioFileId ("f11e-a");
    clip->setFadeInLength (20, FadeCurveType::Linear, 2.0f);
    install ({clip});

    EXPECT_FALSE (track.replaceClipAudioFile ("missing", second, "f11e-b", 0));
    EXPECT_EQ (takeNotifications(), 0);

    // Only the source and the position in it change, from 10 to 40. The session range and the
    // fade-in stay, so the clip keeps its place on the timeline.
    EXPECT_TRUE (track.replaceClipAudioFile (clip->getId(), second, "", 40));
    EXPECT_EQ (takeNotifications(), 1);
    EXPECT_EQ (clip->getAudioFile(), second);
    EXPECT_EQ (clip->getAudioFileId(), "f11e-a") << "an empty id keeps the old one";
    EXPECT_EQ (clip->getFileStartSample(), 40);
    EXPECT_EQ (clip->getSessionStartSample(), 100);
    EXPECT_EQ (clip->getSessionEndSample(), 600);
    EXPECT_EQ (clip->getFadeIn().lengthSamples, 20);

    // File and start are the ones already set; a new id alone is enough to count as a change and
    // to be announced.
    EXPECT_TRUE (track.replaceClipAudioFile (clip->getId(), second, "f11e-b", 40));
    EXPECT_EQ (clip->getAudioFileId(), "f11e-b");
    EXPECT_EQ (takeNotifications(), 1);

    // The same source again changes nothing.
    EXPECT_FALSE (track.replaceClipAudioFile (clip->getId(), second, "f11e-b", 40));
    EXPECT_EQ (takeNotifications(), 0);

    // An ill-formed id is refused before anything changes: the clip must not play another
    // source under its old id.
    for (const juce::String& illFormed : {"../f11e", "f11e:b", "not an id"})
    {
        // The file and the start passed here differ from the clip's current ones, so a call that
        // applied either before checking the id would be caught by the lines below.
        EXPECT_FALSE (track.replaceClipAudioFile (clip->getId(), first, illFormed, 0)) << illFormed;
        EXPECT_EQ (clip->getAudioFile(), second);
        EXPECT_EQ (clip->getAudioFileId(), "f11e-b");
        EXPECT_EQ (clip->getFileStartSample(), 40);
        EXPECT_EQ (takeNotifications(), 0);
    }
}

TEST_F (AudioTrackClipEditing, ResetClipGainGoesBackToNeutral)
{
    const auto file = makeFile (5000);
    auto clip = AudioClip::create (file, 0, 0, 1000);
    ClipGainEnvelope curve;
    curve.setInternalPoints ({{0, 0.2f}, {999, 0.9f}});
    clip->setClipGainEnvelope (curve);
    install ({clip});

    EXPECT_FALSE (track.resetClipGain ("missing"));
    EXPECT_TRUE (track.resetClipGain (clip->getId()));
    EXPECT_EQ (takeNotifications(), 1);
    // The reset leaves two points, on the first and the last sample of the clip (0 and 999 for a
    // length of 1000), both neutral. The old values 0.2 and 0.9 are gone.
    EXPECT_EQ (recordOf (*clip).gainPoints, (std::vector<std::pair<int64_t, float>> {{0, neutral}, {999, neutral}}));

    EXPECT_FALSE (track.resetClipGain (clip->getId())) << "already neutral";
    EXPECT_EQ (takeNotifications(), 0);
}

TEST_F (AudioTrackClipEditing, ReplaceClipsNotifiesOnceAndPrunesCrossfadesThatNoLongerFit)
{
    const auto file = makeFile (4000);
    auto left = AudioClip::create (file, 500, 0, 1000);
    auto right = AudioClip::create (file, 1500, 1000, 2000);
    install ({left, right});
    addCrossfade (left, right, 1000, 100);

    // The new list lacks the right clip, so the crossfade names a clip that is no longer on the
    // track. It has to go in the same step, before the single notification is counted, and the
    // lookup by clip must not find it either.
    track.replaceClips ({left});
    EXPECT_EQ (takeNotifications(), 1);
    EXPECT_TRUE (track.getCrossfades().empty());
    EXPECT_EQ (track.findCrossfadeForClip (left->getId()), nullptr);
}
} // namespace
