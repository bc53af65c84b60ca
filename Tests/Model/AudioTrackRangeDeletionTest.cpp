/*
 * Checks what is left on an audio track after a sample range is deleted, clips are deleted by id,
 * or a placed clip overwrites others. The tests build clips over a generated file, put them on the
 * fixture's track with install, make the edit, and then compare ranges, fades, ids, crossfades and
 * the number of change notifications. Ranges are half-open, so [0, 200) and [200, 1000) touch
 * without overlapping. Two suites take their cases from tables of hand-worked results, and the
 * crossfade tests share one pair of adjoining clips set up anew for each test. Clip pointers held
 * by a test are compared with the track's, so it matters which piece remains the original object.
 */
#include "AudioTrackTestSupport.h"
#include "Model/AudioTrackContentSnapshot.h"
#include "Model/AudioTrackEditSupport.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <string>
#include <tuple>

using namespace audiotracktest;

namespace
{
class AudioTrackRangeDeletion : public AudioTrackTest
{
};

TEST_F (AudioTrackRangeDeletion, ARangeBesideEveryClipChangesNothing)
{
    const auto file = makeFile (5000);
    install ({AudioClip::create (file, 0, 200, 300)});
    // Recorded before the first call, because the comparison at the end covers all five calls
    // together.
    const auto before = recordClips (track);

    track.deleteClipsInRange (0, 100);
    // 300 is the first sample after the clip, so this range touches the clip without overlapping
    // it.
    track.deleteClipsInRange (300, 400);
    // Both ends lie inside the clip, so swapping them into order would wrongly cut out [240, 250).
    track.deleteClipsInRange (250, 240); // reversed
    track.deleteClipsInRange (250, 250); // empty: must not split the clip
    // This range does overlap the clip, in [200, 250). The clip stays whole only if a negative
    // start rejects the entire range instead of being clamped to 0.
    track.deleteClipsInRange (-10, 250);

    EXPECT_EQ (recordClips (track), before);
    EXPECT_EQ (takeNotifications(), 0);
}

//==============================================================================
// A range strictly inside one clip [0, 1000)

struct InsideCase
{
    // Becomes the last part of the test's name, so it must be unique in the table and hold only
    // letters, digits and underscores.
    const char* name;
    int64_t start, end;
    int64_t fadeIn, fadeOut; // of the clip before the deletion
    Ranges expected;
    // Must be 0 or 1: the test finds the other piece at 1 minus this index.
    size_t clipItselfAt;                            // which piece keeps the clip's id
    // Needs one entry for each range in expected, since the test indexes it by piece without a
    // bounds check.
    std::vector<std::pair<int64_t, int64_t>> fades; // (fade-in, fade-out) per piece
};

class DeletionInsideAClip : public AudioTrackRangeDeletion, public ::testing::WithParamInterface<InsideCase>
{
};

TEST_P (DeletionInsideAClip, LeavesTwoPieces)
{
    const auto& c = GetParam();
    const auto file = makeFile (5000);
    // File start and session start are both 0, so each sample's file position equals its session
    // position. The alignment check on the pieces relies on this.
    auto clip = AudioClip::create (file, 0, 0, 1000);
    // The two fades get different curve types, so a piece that took its curve from the wrong end
    // would show.
    clip->setFadeInLength (c.fadeIn, FadeCurveType::ExponentialIn, 3.0f);
    clip->setFadeOutLength (c.fadeOut, FadeCurveType::ConstantPower, 2.0f);
    install ({clip});

    track.deleteClipsInRange (c.start, c.end);

    // Shortening the clip and adding the second piece must reach listeners as a single change.
    EXPECT_EQ (takeNotifications(), 1);
    // Stops the test on a mismatch, because the code below indexes the clips and the case's fades
    // by piece.
    ASSERT_EQ (rangesOf (track), c.expected);
    const auto& clips = track.getClips();
    // Compares pointers: the piece must be the very object that was installed, not a copy carrying
    // its id.
    EXPECT_EQ (clips[c.clipItselfAt], clip);
    // Crossfades and deletion by id refer to clips by their ids, so two pieces sharing one would
    // be ambiguous.
    EXPECT_NE (clips[1 - c.clipItselfAt]->getId(), clip->getId());

    for (size_t i = 0; i < clips.size(); ++i)
    {
        EXPECT_EQ (clips[i]->getFileStartSample(), clips[i]->getSessionStartSample()) << "piece " << i;
        EXPECT_EQ (clips[i]->getFadeIn().lengthSamples, c.fades[i].first) << "fade-in of piece " << i;
        EXPECT_EQ (clips[i]->getFadeOut().lengthSamples, c.fades[i].second) << "fade-out of piece " << i;
        // A curve type is only expected of a fade that still has a length; for a fade of length 0
        // it is left open.
        if (clips[i]->getFadeIn().lengthSamples > 0)
        {
            EXPECT_EQ (clips[i]->getFadeIn().curveType, FadeCurveType::ExponentialIn);
        }
        if (clips[i]->getFadeOut().lengthSamples > 0)
        {
            EXPECT_EQ (clips[i]->getFadeOut().curveType, FadeCurveType::ConstantPower);
        }
    }
}

// Fade lengths follow from where a fade starts or ends. A fade-in of 400 ends at 400, so a right
// piece starting at 150 keeps 400 - 150 = 250. A fade-out of 800 starts at 200, so a left piece
// ending at 300 keeps 300 - 200 = 100. That last case also shows the fade-out outranking the
// midpoint rule: its range ends at 400, before 500, yet the clip keeps the left piece.
INSTANTIATE_TEST_SUITE_P (
    Cases, DeletionInsideAClip,
    ::testing::Values (
        // 200 lies before the midpoint 500: the clip keeps the right piece.
        InsideCase {"NearTheStart", 100, 200, 0, 0, {{0, 100}, {200, 1000}}, 1, {{0, 0}, {0, 0}}},
        InsideCase {"NearTheEnd", 600, 700, 0, 0, {{0, 600}, {700, 1000}}, 0, {{0, 0}, {0, 0}}},
        // The fade-in crosses 50: the clip keeps [150, 1000), and neither piece keeps a fade-in.
        InsideCase {"ThroughTheFadeIn", 50, 150, 100, 0, {{0, 50}, {150, 1000}}, 1, {{0, 0}, {0, 0}}},
        // Fade-in ending inside the right piece: the right piece keeps what is left of it.
        InsideCase {"ThroughALongFadeIn", 50, 150, 400, 0, {{0, 50}, {150, 1000}}, 1, {{0, 0}, {250, 0}}},
        // The fade-out starts before the range's end: the clip keeps the left piece.
        InsideCase {"ThroughTheFadeOut", 300, 400, 0, 800, {{0, 300}, {400, 1000}}, 0, {{0, 100}, {0, 0}}},
        // Fades clear of the range stay with their ends.
        InsideCase {"BetweenTheFades", 400, 450, 100, 300, {{0, 400}, {450, 1000}}, 1, {{100, 0}, {0, 300}}}),
    [] (const auto& info) { return std::string (info.param.name); });

TEST_F (AudioTrackRangeDeletion, TheNewPieceKeepsTheClipsGainCurve)
{
    const auto file = makeFile (5000);

    // The first range ends before the midpoint 500, so the new piece is the left one; the second
    // ends after it, so the new piece is the right one. Both sides of a split thus get a copied
    // curve.
    for (const auto& [start, end] : std::vector<std::pair<int64_t, int64_t>> {{100, 200}, {600, 700}})
    {
        auto clip = AudioClip::create (file, 0, 0, 1000);
        ClipGainEnvelope curve;
        // Both ranges fall between points, so the pieces' edges lie on the stretches between them,
        // where a piece that merely dropped the points outside it would change its gain.
        curve.setInternalPoints ({{0, 0.2f}, {400, 0.9f}, {999, 0.6f}});
        clip->setClipGainEnvelope (curve);
        // A copy taken before the deletion, since the clip itself is one of the two pieces and its
        // envelope may change with it.
        const auto original = clip->getClipGainEnvelope();
        install ({clip});

        track.deleteClipsInRange (start, end);
        ASSERT_EQ (track.getClips().size(), 2u);

        for (const auto& piece : track.getClips())
        {
            // The envelope must be anchored at its own piece's start; a right piece starting at
            // 200 with an anchor left at 0 would play the curve 200 samples off.
            EXPECT_EQ (piece->getClipGainEnvelope().getClipStartSample(), piece->getSessionStartSample());
            for (auto s = piece->getSessionStartSample(); s < piece->getSessionEndSample(); s += 7)
                ASSERT_NEAR (piece->getClipGainEnvelope().evaluateAt (s, neutral), original.evaluateAt (s, neutral),
                             1e-6f)
                    << "deleting [" << start << ", " << end << ") changed the gain at " << s;
        }
    }
}

TEST_F (AudioTrackRangeDeletion, EdgesOfClipsAreTrimmedWithTheirFades)
{
    const auto file = makeFile (5000);
    auto tail = AudioClip::create (file, 0, 0, 1000);
    tail->setFadeOutLength (300, FadeCurveType::ExponentialOut, 2.5f);
    auto covered = AudioClip::create (file, 0, 1000, 1100);
    auto head = AudioClip::create (file, 1150, 1150, 2000);
    head->setFadeInLength (300, FadeCurveType::ExponentialIn, 2.0f);
    install ({tail, covered, head});

    // Reaches from inside the first clip, over the whole second one and the gap [1100, 1150), into
    // the third. The fade-out spans [700, 1000) and keeps 800 - 700 = 100; the fade-in spans
    // [1150, 1450) and keeps 1450 - 1250 = 200.
    track.deleteClipsInRange (800, 1250);

    EXPECT_EQ (takeNotifications(), 1);
    EXPECT_EQ (rangesOf (track), (Ranges {{0, 800}, {1250, 2000}}));
    EXPECT_EQ (tail->getFadeOut().lengthSamples, 100) << "the fade-out still starts at 700";
    EXPECT_EQ (tail->getFadeOut().curveType, FadeCurveType::ExponentialOut);
    EXPECT_EQ (head->getFadeIn().lengthSamples, 200) << "the fade-in still ends at 1450";
    // The head loses 100 samples, so its file start moves by the same 100, from 1150, and the
    // audio that remains stays where it was in time.
    EXPECT_EQ (head->getFileStartSample(), 1250);
}

//==============================================================================
// Crossfaded clips: left [0, 1000) and right [1000, 5000) of one 6000-sample file, with 500
// samples of source around them, crossfaded at 1000.

class RangeDeletionWithCrossfade : public AudioTrackRangeDeletion
{
protected:
    void SetUp() override
    {
        AudioTrackRangeDeletion::SetUp();
        file = makeFile (6000);
        // The left clip reads [500, 1500) of the file and the right one [1500, 5500), so the
        // source runs on unbroken across the cut. Each can also be extended past the cut into
        // material it does not yet play.
        left = AudioClip::create (file, 500, 0, 1000);
        right = AudioClip::create (file, 1500, 1000, 5000);
        install ({left, right});
    }

    std::shared_ptr<AudioFile> file;
    // Held by the fixture so that tests can compare identity and read the fades the edit left on
    // these same objects.
    std::shared_ptr<AudioClip> left, right;
};

TEST_F (RangeDeletionWithCrossfade, AfterTheCrossfadeTheNewPieceBecomesItsRightClip)
{
    // The fourth argument is half the crossfade's length: the region is [900, 1100), clear of the
    // deleted range.
    const auto crossfade = addCrossfade (left, right, 1000, 100);

    track.deleteClipsInRange (1200, 1300);

    EXPECT_EQ (takeNotifications(), 1);
    EXPECT_EQ (rangesOf (track), (Ranges {{0, 1000}, {1000, 1200}, {1300, 5000}}));
    EXPECT_EQ (track.getClips()[2], right) << "1300 lies before the midpoint 3000";
    const auto& piece = track.getClips()[1];
    EXPECT_NE (piece->getId(), right->getId());

    ASSERT_EQ (track.getCrossfades().size(), 1u);
    const auto& kept = track.getCrossfades()[0];
    EXPECT_EQ (kept.getId(), crossfade.getId());
    EXPECT_EQ (kept.getLeftClipId(), left->getId());
    // The right clip now starts at 1300, away from the cut. The crossfade must therefore change
    // its right id to the new piece, which ends up next to the cut, while keeping its own id.
    EXPECT_EQ (kept.getRightClipId(), piece->getId());
    EXPECT_EQ (kept.getCutSample(), 1000);
    // Compares addresses, so kept has to be a reference into the track's list; a copy would fail
    // even with a correct lookup.
    EXPECT_EQ (track.findCrossfadeForClip (piece->getId()), &kept);
}

TEST_F (RangeDeletionWithCrossfade, AwayFromTheCrossfadeItStaysAsItWas)
{
    const auto crossfade = addCrossfade (left, right, 1000, 100);

    // The range ends before the left clip's midpoint 500, so the clip keeps [300, 1000), the piece
    // at the cut. The crossfade's ids remain right without any change.
    track.deleteClipsInRange (200, 300);

    EXPECT_EQ (rangesOf (track), (Ranges {{0, 200}, {300, 1000}, {1000, 5000}}));
    EXPECT_EQ (track.getClips()[1], left);
    ASSERT_EQ (track.getCrossfades().size(), 1u);
    EXPECT_TRUE (audiotrack::sameCrossfade (track.getCrossfades()[0], crossfade));
    EXPECT_EQ (takeNotifications(), 1);
}

TEST_F (RangeDeletionWithCrossfade, ARangeOverTheCutCollapsesTheCrossfadeIntoFades)
{
    addCrossfade (left, right, 1000, 200, FadeCurveType::ExponentialIn);

    // Both clips lose their edge at the cut and no longer meet, so each keeps its own part of the
    // region [800, 1200) as an ordinary fade with the crossfade's curve.
    track.deleteClipsInRange (900, 1100);

    EXPECT_EQ (takeNotifications(), 1);
    EXPECT_EQ (rangesOf (track), (Ranges {{0, 900}, {1100, 5000}}));
    EXPECT_TRUE (track.getCrossfades().empty());
    EXPECT_EQ (left->getFadeOut().lengthSamples, 100) << "from the crossfade's start 800";
    EXPECT_EQ (left->getFadeOut().curveType, FadeCurveType::ExponentialIn);
    EXPECT_EQ (right->getFadeIn().lengthSamples, 100) << "up to the crossfade's end 1200";
    EXPECT_EQ (right->getFadeIn().curveType, FadeCurveType::ExponentialIn);
}

TEST_F (RangeDeletionWithCrossfade, ARangeInTheLeftHalfLetsTheRightClipFadeIn)
{
    addCrossfade (left, right, 1000, 200, FadeCurveType::ExponentialOut);

    // The range lies in the left clip, but no sliver [950, 1000) of it stays behind. The right
    // clip is extended back to 950 instead and fades in until 1200, hence 250.
    track.deleteClipsInRange (850, 950);

    EXPECT_EQ (takeNotifications(), 1);
    EXPECT_EQ (rangesOf (track), (Ranges {{0, 850}, {950, 5000}}));
    EXPECT_EQ (track.getClips()[0], left);
    EXPECT_EQ (track.getClips()[1], right);
    // The right clip starts 50 samples earlier than the cut, so its file start goes from 1500 to
    // 1450.
    EXPECT_EQ (right->getFileStartSample(), 1450);
    EXPECT_TRUE (track.getCrossfades().empty());
    EXPECT_EQ (right->getFadeIn().lengthSamples, 250) << "from the range's end up to the crossfade's end";
    EXPECT_EQ (right->getFadeIn().curveType, FadeCurveType::ExponentialOut);
}

TEST_F (RangeDeletionWithCrossfade, ARangeInTheRightHalfLetsTheLeftClipFadeOut)
{
    addCrossfade (left, right, 1000, 200, FadeCurveType::ExponentialOut);

    // The mirror case: the left clip is extended past the cut to 1050 and fades out from 800,
    // hence 250, while the right clip is trimmed to start at 1150.
    track.deleteClipsInRange (1050, 1150);

    EXPECT_EQ (takeNotifications(), 1);
    EXPECT_EQ (rangesOf (track), (Ranges {{0, 1050}, {1150, 5000}}));
    EXPECT_EQ (track.getClips()[0], left);
    EXPECT_EQ (track.getClips()[1], right);
    EXPECT_TRUE (track.getCrossfades().empty());
    EXPECT_EQ (left->getFadeOut().lengthSamples, 250) << "from the crossfade's start";
    EXPECT_EQ (left->getFadeOut().curveType, FadeCurveType::ExponentialOut);
}

//==============================================================================
// Deleting clips by id

TEST_F (RangeDeletionWithCrossfade, DeletingOneClipGivesTheOtherAFade)
{
    addCrossfade (left, right, 1000, 300, FadeCurveType::ExponentialIn);

    track.deleteClipsByIds ({left->getId()});

    EXPECT_EQ (takeNotifications(), 1);
    ASSERT_EQ (track.getClips().size(), 1u);
    EXPECT_EQ (track.getClips()[0], right);
    EXPECT_TRUE (track.getCrossfades().empty());
    // The region was [700, 1300). Only its half inside the right clip's own range, [1000, 1300),
    // turns into a fade.
    EXPECT_EQ (right->getFadeIn().lengthSamples, 300);
    EXPECT_EQ (right->getFadeIn().curveType, FadeCurveType::ExponentialIn);
}

TEST_F (RangeDeletionWithCrossfade, DeletingTheRightClipGivesTheLeftAFadeOut)
{
    addCrossfade (left, right, 1000, 300);

    track.deleteClipsByIds ({right->getId(), ""});

    EXPECT_EQ (rangesOf (track), (Ranges {{0, 1000}}));
    EXPECT_EQ (left->getFadeOut().lengthSamples, 300);
    EXPECT_EQ (takeNotifications(), 1);
}

TEST_F (RangeDeletionWithCrossfade, DeletingBothClipsLeavesNothingBehind)
{
    addCrossfade (left, right, 1000, 300);

    track.deleteClipsByIds ({});
    track.deleteClipsByIds ({"", "missing"});
    // Taken here so that the count at the end belongs to the last deletion alone.
    EXPECT_EQ (takeNotifications(), 0);

    // The ids are given against the track's order, and each clip's crossfade partner goes in the
    // same call, so no fade has to take the crossfade's place.
    track.deleteClipsByIds ({right->getId(), left->getId()});
    EXPECT_TRUE (track.getClips().empty());
    EXPECT_TRUE (track.getCrossfades().empty());
    EXPECT_EQ (takeNotifications(), 1);
}

//==============================================================================
// Range deletion and the overwrite rule remove exactly their range, whatever the fades, from
// clips with and without a source; undo by snapshot gives back the very track that was.

struct ExactRemovalCase
{
    const char* name;
    int64_t fadeIn, fadeOut; // of the clip [0, 1000)
    int64_t start, end;      // the range deleted, or the range of the placed clip
    bool placeClip;          // the overwrite rule instead of a range deletion
    bool unresolved;         // the clip has no source
    Ranges expected;         // the clips other than the placed one
    // Needs as many entries as expected, which the test indexes in parallel.
    std::vector<std::pair<int64_t, int64_t>> fades; // (fade-in, fade-out) of each of those
};

class ExactRangeRemoval : public AudioTrackRangeDeletion, public ::testing::WithParamInterface<ExactRemovalCase>
{
protected:
    /** Every clip of the track except the one with the given id. */
    std::vector<std::shared_ptr<AudioClip>> clipsOtherThan (const juce::String& id) const
    {
        std::vector<std::shared_ptr<AudioClip>> others;
        for (const auto& clip : track.getClips())
            if (clip != nullptr && clip->getId() != id)
                others.push_back (clip);
        return others;
    }
};

// Takes a snapshot, removes the range by one of two routes, checks the pieces, then restores the
// snapshot and compares with the start.
TEST_P (ExactRangeRemoval, NoClipCoversTheRangeAndUndoRestoresTheTrack)
{
    const auto& c = GetParam();
    const auto file = makeFile (5000);
    auto clip = c.unresolved ? AudioClip::createUnresolved ("f11e-1", 0, 0, 1000) : AudioClip::create (file, 0, 0, 1000);
    // Gives a clip with a source the same file id as the unresolved one, so one check on the
    // pieces serves both kinds.
    clip->setAudioFileId ("f11e-1");
    clip->setFadeInLength (c.fadeIn, FadeCurveType::ExponentialIn, 3.0f);
    clip->setFadeOutLength (c.fadeOut, FadeCurveType::ConstantPower, 2.0f);
    install ({clip});
    // Guards the table's premise: some cases put two fades of 600 on a clip of 1000 samples, and a
    // setter that shortened either would make the expected lengths wrong.
    ASSERT_EQ (clip->getFadeIn().lengthSamples, c.fadeIn);
    ASSERT_EQ (clip->getFadeOut().lengthSamples, c.fadeOut);

    // Both records must come before the edit, which changes the installed clip object itself.
    const auto before = serializeAudioTrackContent (track);
    const auto recordsBefore = recordClips (track);

    juce::String placedId;
    if (c.placeClip)
    {
        auto placed = AudioClip::create (file, 2000, c.start, c.end);
        placedId = placed->getId();
        // A copy of the list: the track does not see the placed clip until replaceClips hands over
        // the resolved list in one go.
        auto clips = track.getClips();
        clips.push_back (placed);
        track.replaceClips (resolveOverlapWithClip (clips, placedId, c.start, c.end, {}));
    }
    else
    {
        track.deleteClipsInRange (c.start, c.end);
    }

    const auto others = clipsOtherThan (placedId);
    ASSERT_EQ (others.size(), c.expected.size());
    for (size_t i = 0; i < others.size(); ++i)
    {
        const auto& piece = *others[i];
        SCOPED_TRACE ("piece " + std::to_string (i));
        // Two half-open ranges overlap when each starts before the other ends. A piece [0, 200)
        // beside the range [200, 1000) passes, because 200 < 200 is false.
        EXPECT_FALSE (piece.getSessionStartSample() < c.end && c.start < piece.getSessionEndSample())
            << "[" << piece.getSessionStartSample() << ", " << piece.getSessionEndSample() << ") covers part of ["
            << c.start << ", " << c.end << ")";
        EXPECT_EQ (std::make_pair (piece.getSessionStartSample(), piece.getSessionEndSample()), c.expected[i]);
        EXPECT_EQ (std::make_pair (piece.getFadeIn().lengthSamples, piece.getFadeOut().lengthSamples), c.fades[i]);
        EXPECT_EQ (piece.getFileStartSample(), piece.getSessionStartSample()) << "the source alignment moved";
        EXPECT_EQ (piece.getAudioFileId(), "f11e-1");
        EXPECT_EQ (piece.isUnresolvedAudioReference(), c.unresolved);
    }
    // Compares pointers, so replacing the clip with new objects would fail even if every range and
    // fade were right.
    EXPECT_TRUE (std::any_of (others.begin(), others.end(), [&] (const auto& p) { return p == clip; }))
        << "the clip itself must stay on the track";

    ASSERT_TRUE (restoreAudioTrackContent (track, before));
    EXPECT_EQ (recordClips (track), recordsBefore);
    ASSERT_EQ (track.getClips().size(), 1u);
    // A restored clip must come back with or without its source, just as it was before the edit.
    EXPECT_EQ (track.getClips()[0]->isUnresolvedAudioReference(), c.unresolved);
    EXPECT_EQ (track.getClips()[0]->getAudioFileId(), "f11e-1");
}

// A piece cut at one end keeps as much fade as fits: [0, 200) under a fade-in of 500 keeps 200,
// and [800, 1000) under a fade-out that starts at 500 keeps 200. A cut through the middle differs:
// with fades of 600 the left piece [0, 300) gets no fade-in, while the right piece [700, 1000)
// keeps 300 of the fade-out.
INSTANTIATE_TEST_SUITE_P (
    Cases, ExactRangeRemoval,
    ::testing::Values (
        ExactRemovalCase {"TailUnderALongFadeIn", 500, 0, 200, 1000, false, false, {{0, 200}}, {{200, 0}}},
        ExactRemovalCase {"TailWithoutFades", 0, 0, 200, 1000, false, false, {{0, 200}}, {{0, 0}}},
        ExactRemovalCase {"TailOfAnUnresolvedClip", 500, 0, 200, 1000, false, true, {{0, 200}}, {{200, 0}}},
        ExactRemovalCase {"HeadUnderALongFadeOut", 0, 500, 0, 800, false, false, {{800, 1000}}, {{0, 200}}},
        ExactRemovalCase {"HeadWithoutFades", 0, 0, 0, 800, false, false, {{800, 1000}}, {{0, 0}}},
        ExactRemovalCase {"HeadOfAnUnresolvedClip", 0, 500, 0, 800, false, true, {{800, 1000}}, {{0, 200}}},
        // Through both fades: the fade-in crosses the range, so neither piece keeps a fade-in
        // and the right piece keeps what is left of the fade-out.
        ExactRemovalCase {"MiddleUnderTwoLongFades",
                          600,
                          600,
                          300,
                          700,
                          false,
                          false,
                          {{0, 300}, {700, 1000}},
                          {{0, 0}, {0, 300}}},
        ExactRemovalCase {"MiddleWithoutFades", 0, 0, 300, 700, false, false, {{0, 300}, {700, 1000}}, {{0, 0}, {0, 0}}},
        ExactRemovalCase {"MiddleOfAnUnresolvedClip",
                          600,
                          600,
                          300,
                          700,
                          false,
                          true,
                          {{0, 300}, {700, 1000}},
                          {{0, 0}, {0, 300}}},
        ExactRemovalCase {"PlacedOverALongFadeIn", 800, 0, 500, 1500, true, false, {{0, 500}}, {{500, 0}}},
        ExactRemovalCase {"PlacedWithoutFades", 0, 0, 500, 1500, true, false, {{0, 500}}, {{0, 0}}},
        ExactRemovalCase {"PlacedOverAnUnresolvedClip", 800, 0, 500, 1500, true, true, {{0, 500}}, {{500, 0}}},
        ExactRemovalCase {"PlacedOverTheHeadUnderALongFadeOut", 0, 800, 0, 500, true, false, {{500, 1000}}, {{0, 500}}}),
    [] (const auto& info) { return std::string (info.param.name); });

TEST_F (AudioTrackRangeDeletion, CutThenPasteInPlaceLeavesTheMaterialOnce)
{
    const auto file = makeFile (5000);

    // Cuts a tail, a head, and the middle with and without fades, so the paste meets a neighbour
    // on one side or on both.
    for (const auto& [fadeIn, fadeOut, start, end] :
         std::vector<std::tuple<int64_t, int64_t, int64_t, int64_t>> {{500, 0, 200, 1000}, {0, 500, 0, 800},
                                                                      {600, 600, 300, 700}, {0, 0, 300, 700}})
    {
        SCOPED_TRACE ("cut [" + std::to_string (start) + ", " + std::to_string (end) + ")");
        auto clip = AudioClip::create (file, 0, 0, 1000);
        clip->setFadeInLength (fadeIn, FadeCurveType::Linear, 2.0f);
        clip->setFadeOutLength (fadeOut, FadeCurveType::Linear, 2.0f);
        install ({clip});

        // Cut: the clipboard holds the range's material, the track loses it.
        auto pasted = AudioClip::create (file, start, start, end);
        track.deleteClipsInRange (start, end);

        // Paste at the same place, with the overwrite rule.
        auto clips = track.getClips();
        clips.push_back (pasted);
        // The cut already freed the range, so the overwrite rule should find nothing left to trim;
        // a piece still reaching into the range would show up here.
        track.replaceClips (resolveOverlapWithClip (clips, pasted->getId(), start, end, {}));

        // One counter for each session sample of the original clip. Pieces must stay within [0,
        // 1000), or the loop would write outside the vector.
        std::vector<int> coverage (1000, 0);
        for (const auto& piece : track.getClips())
            for (auto s = piece->getSessionStartSample(); s < piece->getSessionEndSample(); ++s)
                ++coverage[(size_t) s];

        // A gap leaves a 0 and an overlap a 2, so either one brings the number of ones below 1000.
        EXPECT_EQ (std::count (coverage.begin(), coverage.end(), 1), 1000)
            << "every sample of the clip must be played by exactly one clip";
    }
}

} // namespace
