/*
 * Checks clip gain editing at three levels: ClipGainActions functions that change one clip
 * directly, undoable actions that juce::UndoManager performs on a list of clip and track id pairs,
 * and commands that run with a new or a joined transaction. One fixture builds the edit, the clips
 * and a counting listener for each of the two main audio tracks. Tests compare curves and clip
 * records before and after an edit, an undo or a redo. Positions are session samples unless a
 * point is read or written through the internal list. The last test stores envelopes on the test
 * thread while a second thread renders the same track.
 */
#include "../Model/AudioTrackTestSupport.h"
#include "../Model/EditTestSupport.h"

#include "Automation/ClipGainActions.h"
#include "Automation/ClipGainPointActions.h"
#include "Automation/ClipGainPointCommands.h"
#include "Model/AudioClip.h"
#include "Model/AudioFile.h"
#include "Model/AudioTrack.h"
#include "Model/Edit.h"
#include "TestSupport.h"

#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <cmath>
#include <functional>
#include <limits>
#include <memory>
#include <optional>
#include <thread>
#include <utility>
#include <vector>

using audiotracktest::ClipRecord;
using audiotracktest::CountingListener;
using audiotracktest::recordClips;

namespace
{
// A clip starts with this value at its first and last sample, so an untouched clip [100, 200)
// reads {100, neutral}, {199, neutral}. Many expectations below build on that seed.
constexpr float neutral = ClipGainEnvelope::neutralValue;

using GainPoints = std::vector<std::pair<int64_t, float>>;

/** The visible points of a clip's curve at session positions. */
GainPoints pointsOf (const AudioClip& clip)
{
    GainPoints points;
    for (const auto& p : clip.getClipGainEnvelope().getPoints())
        points.emplace_back (p.offset, p.value);
    return points;
}

/** Gives the clip exactly these points (session positions). */
void setPoints (AudioClip& clip, const GainPoints& points)
{
    std::vector<ClipGainPoint> relative;
    // Internal points count from the clip's start: for a clip at 100, session sample 150 is stored
    // as offset 50.
    for (const auto& [sample, value] : points)
        relative.push_back ({sample - clip.getSessionStartSample(), value});

    ClipGainEnvelope envelope;
    envelope.setInternalPoints (std::move (relative));
    clip.setClipGainEnvelope (envelope);
}

// The curve comparisons are exact, so an expected value has to come from the same float addition
// and clamp to [0, 1] as the edit, not from a rounded literal. For example, plus (0.95f, 0.1f)
// gives 1.0.
float plus (float value, float delta)
{
    return std::clamp (value + delta, 0.0f, 1.0f);
}

/** An edit with two audio tracks and an aux track: A holds clips [100, 200) and
    [300, 500), B holds [100, 200); every clip plays a 2000-sample mono source. */
class ClipGainActionsTest : public ::testing::Test
{
protected:
    void SetUp() override
    {
        dir = edittest::groupFolder (edit);
        a = std::dynamic_pointer_cast<AudioTrack> (edittest::addTrack (edit, TrackType::Audio, "A", dir));
        b = std::dynamic_pointer_cast<AudioTrack> (edittest::addTrack (edit, TrackType::Audio, "B", dir));
        aux = edittest::addTrack (edit, TrackType::Aux, "X", dir);
        // The casts give null when a new track is not an AudioTrack. The assertions end the set-up
        // here, before a and b are dereferenced below.
        ASSERT_NE (a, nullptr);
        ASSERT_NE (b, nullptr);
        ASSERT_NE (aux, nullptr);

        const auto file = folder.getChildFile ("source.wav");
        // One channel, 8192 samples at 48 kHz, all 0.5. With a constant signal, differences
        // between rendered blocks come from the gain curve, and the length also covers the
        // 4096-sample clip of the render test.
        ASSERT_TRUE (test::writeFloatWavFile (file, 1, 8192, 48000.0, [] (int, juce::int64) { return 0.5f; }));
        source = AudioFile::get (file);
        ASSERT_NE (source, nullptr);

        // The last two arguments are the session start and the exclusive end, so a1 plays samples
        // 100 to 199.
        a1 = AudioClip::create (source, 0, 100, 200);
        a2 = AudioClip::create (source, 0, 300, 500);
        b1 = AudioClip::create (source, 0, 100, 200);
        a->replaceClips ({a1, a2});
        b->replaceClips ({b1});

        // The listeners join after the clips are in place and the counters are then zeroed, so a
        // test counts only its own notifications.
        a->addListener (&listenerA);
        b->addListener (&listenerB);
        resetNotifications();
    }

    void TearDown() override
    {
        // The tracks were given plain addresses of listeners that, as the last members, are
        // destroyed first. They have to be removed before the fixture goes away.
        a->removeListener (&listenerA);
        b->removeListener (&listenerB);
        // Checked after every test of this fixture, so an edit path that notifies while the
        // track's lock is held fails whichever test runs it.
        EXPECT_FALSE (listenerA.calledUnderLock);
        EXPECT_FALSE (listenerB.calledUnderLock);
    }

    // Nothing here checks that the clip lies on the track, which lets tests build a mismatched
    // pair such as target (a2, b).
    ClipGainTarget target (const std::shared_ptr<AudioClip>& clip, const std::shared_ptr<Track>& track) const
    {
        return {clip->getId(), track->getId()};
    }

    std::vector<ClipGainTarget> allClips() const { return {target (a1, a), target (a2, a), target (b1, b)}; }

    void resetNotifications() { listenerA.calls = listenerB.calls = 0; }

    /** Every clip's range, fades and stored gain curve on both tracks. */
    std::pair<std::vector<ClipRecord>, std::vector<ClipRecord>> content() const
    {
        // The first element is track A, with a1 at index 0 and a2 at index 1; the second is track
        // B.
        return {recordClips (*a), recordClips (*b)};
    }

    juce::UndoManager& undoManager() { return edit.getUndoManager(); }

    // Declared first and so destroyed last, after the edit, the tracks and the AudioFile made from
    // a file inside it.
    test::TemporaryFolder folder;
    Edit edit;
    std::shared_ptr<Track> dir, aux;
    std::shared_ptr<AudioTrack> a, b;
    std::shared_ptr<AudioFile> source;
    std::shared_ptr<AudioClip> a1, a2, b1;
    CountingListener listenerA, listenerB;
};

//==============================================================================
// Point operations on one clip

TEST_F (ClipGainActionsTest, PointOperationsAcceptOnlySamplesOfTheClip)
{
    EXPECT_TRUE (ClipGainActions::insertPoint (*a1, 199, 0.5f)) << "the last sample";
    EXPECT_FALSE (ClipGainActions::insertPoint (*a1, 200, 0.5f)) << "the end is outside";
    EXPECT_FALSE (ClipGainActions::insertPoint (*a1, 99, 0.5f));
    EXPECT_FALSE (ClipGainActions::deletePoint (*a1, 200));

    // The range [100, 100) contains no sample, so a plain range test would refuse every position.
    // The start is let through as a special case, while 101 is still refused.
    const auto empty = AudioClip::create (source, 0, 100, 100);
    EXPECT_FALSE (ClipGainActions::insertPoint (*empty, 101, 0.5f));
    EXPECT_TRUE (ClipGainActions::insertPoint (*empty, 100, 0.5f)) << "a clip of length 0 accepts its start";
}

// The seed already has a point at 100, so the first insert replaces its value and the count stays
// at two. The insert at 150 finds no point there and adds one, with 7.0 cut to 1.0. The return
// value tells whether the curve changed.
TEST_F (ClipGainActionsTest, InsertOntoAPointSetsItsValueAndClampsIt)
{
    EXPECT_TRUE (ClipGainActions::insertPoint (*a1, 100, 0.25f));
    EXPECT_EQ (pointsOf (*a1), (GainPoints {{100, 0.25f}, {199, neutral}}));

    EXPECT_FALSE (ClipGainActions::insertPoint (*a1, 100, 0.25f)) << "same value: no change";
    EXPECT_TRUE (ClipGainActions::insertPoint (*a1, 150, 7.0f));
    EXPECT_EQ (pointsOf (*a1), (GainPoints {{100, 0.25f}, {150, 1.0f}, {199, neutral}}));
}

// Removing 100 leaves the single point at 199. Removing that one too would leave no points, so the
// clip returns to its two neutral end points instead of keeping an empty curve.
TEST_F (ClipGainActionsTest, DeletingTheLastPointsReseedsTheNeutralCurve)
{
    ASSERT_TRUE (ClipGainActions::deletePoint (*a1, 100));
    EXPECT_FALSE (ClipGainActions::deletePoint (*a1, 100)) << "no point there any more";
    ASSERT_TRUE (ClipGainActions::deletePoint (*a1, 199));
    EXPECT_EQ (pointsOf (*a1), (GainPoints {{100, neutral}, {199, neutral}}));
}

TEST_F (ClipGainActionsTest, MovePointStaysInsideTheClipAndBetweenItsNeighbours)
{
    // A move is limited to one sample after the previous point and one before the next, or to the
    // clip's first and last sample where there is no neighbour. With neighbours at 120 and 199, a
    // target of 20 becomes 121 and a target of 199 becomes 198. Points therefore keep their order
    // and never share a sample.
    struct Case
    {
        const char* name;
        GainPoints points;
        int64_t from, to;
        float value;
        // The value movePoint must return: false for a refused move and also for a move that
        // leaves the curve as it was.
        bool changed;
        GainPoints expected;
    };
    const std::vector<Case> cases {
        {"before the start, no predecessor: the start",
         {{150, 0.3f}, {199, neutral}},
         150,
         20,
         0.3f,
         true,
         {{100, 0.3f}, {199, neutral}}},
        {"before the start, predecessor further right: just after it",
         {{100, neutral}, {120, 0.2f}, {150, 0.3f}, {199, neutral}},
         150,
         20,
         0.4f,
         true,
         {{100, neutral}, {120, 0.2f}, {121, 0.4f}, {199, neutral}}},
        {"past the end, no successor: the last sample",
         {{100, neutral}, {150, 0.3f}},
         150,
         900,
         0.3f,
         true,
         {{100, neutral}, {199, 0.3f}}},
        {"onto the successor: just before it",
         {{100, neutral}, {150, 0.3f}, {199, neutral}},
         150,
         199,
         0.3f,
         true,
         {{100, neutral}, {198, 0.3f}, {199, neutral}}},
        {"value only, clamped",
         {{100, neutral}, {150, 0.3f}, {199, neutral}},
         150,
         150,
         -2.0f,
         true,
         {{100, neutral}, {150, 0.0f}, {199, neutral}}},
        {"no point at from", {{100, neutral}, {199, neutral}}, 150, 160, 0.3f, false, {{100, neutral}, {199, neutral}}},
        {"from outside the clip",
         {{100, neutral}, {199, neutral}},
         200,
         150,
         0.3f,
         false,
         {{100, neutral}, {199, neutral}}},
        {"no change",
         {{100, neutral}, {150, 0.3f}, {199, neutral}},
         150,
         150,
         0.3f,
         false,
         {{100, neutral}, {150, 0.3f}, {199, neutral}}},
    };

    for (const auto& c : cases)
    {
        // Each row gets a new clip that is on no track, so points left by one row cannot reach the
        // next.
        const auto clip = AudioClip::create (source, 0, 100, 200);
        setPoints (*clip, c.points);
        EXPECT_EQ (ClipGainActions::movePoint (*clip, c.from, c.to, c.value), c.changed) << c.name;
        EXPECT_EQ (pointsOf (*clip), c.expected) << c.name;
    }
}

TEST_F (ClipGainActionsTest, SegmentMoveCreatesItsPointsOnlyWhenAValueChanges)
{
    // Both positions are valid here but an offset of 0 changes no value, so the call must not
    // leave new points at 120 and 160 behind.
    EXPECT_FALSE (ClipGainActions::moveSegment (*a1, 120, 160, 0.0f));
    EXPECT_EQ (pointsOf (*a1), (GainPoints {{100, neutral}, {199, neutral}})) << "no point left behind";

    // There are no points at 120 and 160 yet. They are created with the value the curve has there,
    // neutral, plus 0.1, while the points at 100 and 199 stay put and the curve ramps between
    // them.
    EXPECT_TRUE (ClipGainActions::moveSegment (*a1, 120, 160, 0.1f));
    EXPECT_EQ (pointsOf (*a1),
               (GainPoints {{100, neutral}, {120, plus (neutral, 0.1f)}, {160, plus (neutral, 0.1f)}, {199, neutral}}));

    // With no end position only the point at 199 moves. The next call tries to raise it from 1.0
    // by 0.5, is clamped back to 1.0 and so reports no change.
    EXPECT_TRUE (ClipGainActions::moveSegment (*a1, 199, std::nullopt, 5.0f)) << "without an end; clamped";
    EXPECT_EQ (pointsOf (*a1).back(), (std::pair<int64_t, float> {199, 1.0f}));
    EXPECT_FALSE (ClipGainActions::moveSegment (*a1, 199, std::nullopt, 0.5f)) << "already at the top";

    // The refused calls below must leave the curve as it is now. NaN needs its own refusal because
    // it is unequal to every number, so a comparison with the old value would take it for a
    // change.
    const auto before = pointsOf (*a1);
    EXPECT_FALSE (ClipGainActions::moveSegment (*a1, 120, 160, std::numeric_limits<float>::quiet_NaN()));
    EXPECT_FALSE (ClipGainActions::moveSegment (*a1, 160, 160, 0.1f)) << "end not after start";
    EXPECT_FALSE (ClipGainActions::moveSegment (*a1, 120, 200, 0.1f)) << "end after the last sample";
    EXPECT_FALSE (ClipGainActions::moveSegment (*a1, 99, 150, 0.1f)) << "start before the clip";
    EXPECT_EQ (pointsOf (*a1), before);
}

TEST_F (ClipGainActionsTest, OffsetOverTheWholeClipAddsNoOuterAnchors)
{
    // The range reaches past both ends of [100, 200), so it is cut to the clip. No part of the
    // curve lies outside it, and the two end points simply shift.
    EXPECT_TRUE (ClipGainActions::offsetPointsInRange (*a1, 0, 500, -0.2f));
    EXPECT_EQ (pointsOf (*a1), (GainPoints {{100, plus (neutral, -0.2f)}, {199, plus (neutral, -0.2f)}}));
}

TEST_F (ClipGainActionsTest, OffsetInTheMiddleAddsFourPoints)
{
    // The range is half open: 130 and 169 are the first and last raised samples, while 129 and 170
    // hold the old value. The gain thus steps within one sample at each edge, and the curve beyond
    // keeps its shape.
    EXPECT_TRUE (ClipGainActions::offsetPointsInRange (*a1, 130, 170, 0.1f));
    const auto raised = plus (neutral, 0.1f);
    EXPECT_EQ (
        pointsOf (*a1),
        (GainPoints {{100, neutral}, {129, neutral}, {130, raised}, {169, raised}, {170, neutral}, {199, neutral}}));
}

TEST_F (ClipGainActionsTest, OffsetKeepsTheCurveOutsideItsRangeAlsoAfterAHeadTrim)
{
    // A head trim hides the points before the new start; they still shape the first samples.
    // (The anchors split a straight segment, so evaluation may differ in the last bits.)
    const auto clip = AudioClip::create (source, 0, 100, 300);
    setPoints (*clip, {{100, neutral}, {120, 0.2f}, {299, neutral}});
    clip->trimHead (150, false);
    ASSERT_EQ (clip->getSessionStartSample(), 150);

    std::vector<float> before;
    // Samples 150 to 199 lie before the edited range [220, 260) and before the anchor at 219, so
    // their gain must survive the offset.
    for (int64_t s = 150; s < 200; ++s)
        before.push_back (clip->getClipGainEnvelope().evaluateAt (s, neutral));
    // The point set at 120 is now hidden before the new start at 150, but the ramp from it to 299
    // sets the gain from 150 on. An edit that dropped it would change samples outside its range.
    const auto hiddenBefore = clip->getClipGainEnvelope().getInternalPoints().front();

    ASSERT_TRUE (ClipGainActions::offsetPointsInRange (*clip, 220, 260, 0.1f));

    for (int64_t s = 150; s < 200; ++s)
        EXPECT_NEAR (clip->getClipGainEnvelope().evaluateAt (s, neutral), before[(size_t) (s - 150)], 1e-6f) << s;
    EXPECT_EQ (clip->getClipGainEnvelope().getInternalPoints().front().offset, hiddenBefore.offset);
}

TEST_F (ClipGainActionsTest, ApplyOffsetToEnvelopeRefusesBadRangesAndOffsets)
{
    // auto makes a copy, so the calls on it cannot touch a1. The last two arguments pass the
    // clip's range, since an envelope alone is given without its clip.
    auto envelope = a1->getClipGainEnvelope();
    const auto original = envelope.getInternalPoints();

    // Refused in turn: an empty range, a negative start and an offset that is not finite. The
    // envelope must come back unchanged each time.
    EXPECT_FALSE (ClipGainActions::applyOffsetToEnvelope (envelope, 150, 150, 0.1f, 100, 200));
    EXPECT_FALSE (ClipGainActions::applyOffsetToEnvelope (envelope, -5, 150, 0.1f, 100, 200));
    EXPECT_FALSE (ClipGainActions::applyOffsetToEnvelope (envelope, 120, 150, INFINITY, 100, 200));
    EXPECT_TRUE (ClipGainEnvelope::arePointsEqual (envelope.getInternalPoints(), original));

    // The preview entry point computes the same curve on a copy.
    auto preview = a1->getClipGainEnvelope();
    // a1 still has its seed curve, so the preview and the real edit start from the same points and
    // must end with the same ones.
    ASSERT_TRUE (OffsetClipGainPointsInRangeAction::applyOffsetToEnvelope (preview, 130, 170, 0.1f, 100, 200));
    ASSERT_TRUE (ClipGainActions::offsetPointsInRange (*a1, 130, 170, 0.1f));
    EXPECT_TRUE (
        ClipGainEnvelope::arePointsEqual (preview.getInternalPoints(), a1->getClipGainEnvelope().getInternalPoints()));
}

TEST_F (ClipGainActionsTest, FindClipByTargetResolvesOnlyClipsOfAudioTracks)
{
    // Both ids have to match: the track is looked up and the clip must be on that track. An aux
    // track or an empty id gives nullptr.
    EXPECT_EQ (ClipGainActions::findClipByTarget (edit, target (a2, a)), a2.get());
    EXPECT_EQ (ClipGainActions::findClipByTarget (edit, target (a2, b)), nullptr) << "wrong track";
    EXPECT_EQ (ClipGainActions::findClipByTarget (edit, {a1->getId(), aux->getId()}), nullptr);
    EXPECT_EQ (ClipGainActions::findClipByTarget (edit, {{}, a->getId()}), nullptr);
    EXPECT_EQ (ClipGainActions::findClipByTarget (edit, {a1->getId(), {}}), nullptr);

    // A record track also counts as an audio track for the lookup, and std::as_const checks that
    // it works on a const Edit.
    const auto record = std::dynamic_pointer_cast<AudioTrack> (edittest::addTrack (edit, TrackType::Record, "R", dir));
    const auto clip = AudioClip::create (source, 0, 0, 10);
    record->replaceClips ({clip});
    EXPECT_EQ (ClipGainActions::findClipByTarget (std::as_const (edit), target (clip, record)), clip.get());
}

//==============================================================================
// Undoable actions

struct ActionCase
{
    const char* name;
    // Returns a new object for juce::UndoManager::perform, which takes ownership and deletes the
    // action even when it fails.
    std::function<ClipGainUndoableAction*(Edit&, std::vector<ClipGainTarget>)> make;
};

// Runs the undo and redo check once for each row of the Actions list. A row has to change both
// shaped curves, because the test expects one notification from each track.
class EveryClipGainAction : public ClipGainActionsTest, public ::testing::WithParamInterface<ActionCase>
{
};

TEST_P (EveryClipGainAction, UndoAndRedoRestoreTheExactEnvelopes)
{
    // Give the curves some shape first, so that restoring the neutral seed would not pass.
    setPoints (*a1, {{100, neutral}, {140, 0.3f}, {199, 0.6f}});
    setPoints (*b1, {{100, 0.9f}, {160, 0.4f}, {199, neutral}});
    // setPoints writes straight to the clips, outside the undo history, so this is the state that
    // undo must return to.
    const auto original = content();

    undoManager().beginNewTransaction (GetParam().name);
    ASSERT_TRUE (undoManager().perform (GetParam().make (edit, {target (a1, a), target (b1, b)})));
    const auto edited = content();
    ASSERT_NE (edited, original);
    EXPECT_EQ (listenerA.calls, 1);
    EXPECT_EQ (listenerB.calls, 1);
    EXPECT_EQ (recordClips (*a)[1], original.first[1]) << "a clip that is not a target stays as it was";

    ASSERT_TRUE (undoManager().undo());
    EXPECT_EQ (content(), original);
    ASSERT_TRUE (undoManager().redo());
    EXPECT_EQ (content(), edited);
    ASSERT_TRUE (undoManager().undo());
    EXPECT_EQ (content(), original);
    // One notification each for perform, undo, redo and the second undo.
    EXPECT_EQ (listenerA.calls, 4);
    EXPECT_EQ (listenerB.calls, 4);
}

// The arguments have to fit both shaped curves: points at 100 and 199 exist in each, and a move
// from 199 to 170 passes neither 140 in a1 nor 160 in b1.
INSTANTIATE_TEST_SUITE_P (
    Actions, EveryClipGainAction,
    ::testing::Values (ActionCase {"Insert", [] (Edit& e, std::vector<ClipGainTarget> t)
                                   { return new InsertClipGainPointAction (e, std::move (t), 150, 0.1f); }},
                       ActionCase {"Delete", [] (Edit& e, std::vector<ClipGainTarget> t)
                                   { return new DeleteClipGainPointAction (e, std::move (t), 100); }},
                       ActionCase {"Move", [] (Edit& e, std::vector<ClipGainTarget> t)
                                   { return new MoveClipGainPointAction (e, std::move (t), 199, 170, 0.2f); }},
                       ActionCase {"MoveSegment", [] (Edit& e, std::vector<ClipGainTarget> t)
                                   { return new MoveClipGainSegmentValueAction (e, std::move (t), 110, 190, -0.15f); }},
                       ActionCase {"Offset",
                                   [] (Edit& e, std::vector<ClipGainTarget> t) {
                                       // The range starts before both clips, so it covers samples
                                       // 100 to 149 of each.
                                       return new OffsetClipGainPointsInRangeAction (e, std::move (t), 0, 150, 0.05f);
                                   }}),
    [] (const auto& info) { return std::string (info.param.name); });

// No clip has a point at 150, and an offset of 0 changes nothing, so both actions return false.
// The undo manager keeps only actions that succeed, which spares the user an undo step without
// effect.
TEST_F (ClipGainActionsTest, FirstPerformThatChangesNothingLeavesNoUndoStep)
{
    EXPECT_FALSE (undoManager().perform (new DeleteClipGainPointAction (edit, allClips(), 150)));
    EXPECT_FALSE (undoManager().perform (new MoveClipGainSegmentValueAction (edit, allClips(), 120, 160, 0.0f)));
    EXPECT_FALSE (undoManager().canUndo());
    EXPECT_EQ (listenerA.calls + listenerB.calls, 0);
    EXPECT_EQ (pointsOf (*a1), (GainPoints {{100, neutral}, {199, neutral}}));
}

TEST_F (ClipGainActionsTest, DuplicateTargetsEditOnceAndEachTrackIsToldOnce)
{
    // The repeated a1 and the empty target drop out, leaving a1 and a2. Without this the offset
    // would be added to a1 twice. Both clips are on track A, which is notified once for the pair.
    const std::vector<ClipGainTarget> targets {target (a1, a), target (a1, a), target (a2, a), {}};
    EXPECT_EQ (ClipGainUndoableAction::deduplicateTargets (targets).size(), 2u);

    ASSERT_TRUE (undoManager().perform (new OffsetClipGainPointsInRangeAction (edit, targets, 0, 1000, 0.1f)));
    EXPECT_EQ (pointsOf (*a1), (GainPoints {{100, plus (neutral, 0.1f)}, {199, plus (neutral, 0.1f)}}))
        << "offset once, not twice";
    EXPECT_EQ (listenerA.calls, 1);
    EXPECT_EQ (listenerB.calls, 0);
}

TEST_F (ClipGainActionsTest, TargetsThatNameNoClipAreSkipped)
{
    // Each pair fails in its own way: a track that holds no audio clips, an unknown clip and an
    // unknown track. With no target left, the command returns false and records nothing.
    const std::vector<ClipGainTarget> nothing {
        {a1->getId(), aux->getId()}, {"no-such-clip", a->getId()}, {a1->getId(), "no-such-track"}};
    EXPECT_FALSE (InsertClipGainPointCommand (edit).run (nothing, 150, 0.3f, Edit::TransactionMode::NewTransaction));
    EXPECT_FALSE (undoManager().canUndo());

    // One target that resolves is enough for success. b1 gains its third point, while a1 keeps two
    // because its pairs name the wrong tracks.
    auto mixed = nothing;
    mixed.push_back (target (b1, b));
    EXPECT_TRUE (InsertClipGainPointCommand (edit).run (mixed, 150, 0.3f, Edit::TransactionMode::NewTransaction));
    EXPECT_EQ (pointsOf (*b1).size(), 3u);
    EXPECT_EQ (pointsOf (*a1).size(), 2u);
}

TEST_F (ClipGainActionsTest, UndoAfterAClipWasDeletedRestoresTheRemainingClips)
{
    const auto original = recordClips (*a)[0];
    ASSERT_TRUE (
        undoManager().perform (new InsertClipGainPointAction (edit, {target (a1, a), target (b1, b)}, 150, 0.3f)));

    // The deletion adds no undo step of its own here, so the undo below reverts the insert while
    // b1 is gone. The counters are reset so that only the undo is counted.
    b->deleteClipsByIds ({b1->getId()});
    resetNotifications();

    // The action finds its clips again by id. It passes over the missing b1, still restores a1,
    // and reports success.
    ASSERT_TRUE (undoManager().undo());
    EXPECT_EQ (recordClips (*a)[0], original);
    EXPECT_TRUE (b->getClips().empty());
    EXPECT_EQ (listenerB.calls, 1) << "the track of a vanished clip is still told";
}

//==============================================================================
// Commands

struct CommandCase
{
    // Serves as the expected undo description and, with the spaces removed, as the test name,
    // since GoogleTest allows no spaces there.
    const char* transactionName;
    std::function<bool (Edit&, const std::vector<ClipGainTarget>&, Edit::TransactionMode)> run;
};

// A row runs after an insert has put a point of 0.3 at 150 in a1, and it must change that curve.
class EveryClipGainCommand : public ClipGainActionsTest, public ::testing::WithParamInterface<CommandCase>
{
};

TEST_P (EveryClipGainCommand, NewTransactionIsNamedAfterTheCommandAndUndoesAlone)
{
    // This earlier step gives the undo something to leave alone: one undo must return to the state
    // after the insert, not to the seed curve.
    ASSERT_TRUE (
        InsertClipGainPointCommand (edit).run ({target (a1, a)}, 150, 0.3f, Edit::TransactionMode::NewTransaction));
    const auto afterFirst = content();

    ASSERT_TRUE (GetParam().run (edit, {target (a1, a)}, Edit::TransactionMode::NewTransaction));
    EXPECT_EQ (undoManager().getUndoDescription(), GetParam().transactionName);
    EXPECT_EQ (undoManager().getNumActionsInCurrentTransaction(), 1);

    ASSERT_TRUE (undoManager().undo());
    EXPECT_EQ (content(), afterFirst);
}

TEST_P (EveryClipGainCommand, JoinTransactionUndoesTogetherWithTheOpenOne)
{
    const auto original = content();
    ASSERT_TRUE (
        InsertClipGainPointCommand (edit).run ({target (a1, a)}, 150, 0.3f, Edit::TransactionMode::NewTransaction));

    ASSERT_TRUE (GetParam().run (edit, {target (a1, a)}, Edit::TransactionMode::JoinTransaction));
    // The joined command adds a second action to the open transaction but keeps the first
    // command's name. One undo then reverts both and leaves the history empty.
    EXPECT_EQ (undoManager().getUndoDescription(), "Insert Clip Gain Point");
    EXPECT_EQ (undoManager().getNumActionsInCurrentTransaction(), 2);

    ASSERT_TRUE (undoManager().undo());
    EXPECT_EQ (content(), original);
    EXPECT_FALSE (undoManager().canUndo());
}

// The move and the segment move rely on the point at 150 from the insert that precedes them; the
// delete takes the seed point at 100.
INSTANTIATE_TEST_SUITE_P (
    Commands, EveryClipGainCommand,
    ::testing::Values (CommandCase {"Delete Clip Gain Point",
                                    [] (Edit& e, const std::vector<ClipGainTarget>& t, Edit::TransactionMode m)
                                    { return DeleteClipGainPointCommand (e).run (t, 100, m); }},
                       CommandCase {"Insert Clip Gain Point",
                                    [] (Edit& e, const std::vector<ClipGainTarget>& t, Edit::TransactionMode m)
                                    { return InsertClipGainPointCommand (e).run (t, 170, 0.9f, m); }},
                       CommandCase {"Move Clip Gain Point",
                                    [] (Edit& e, const std::vector<ClipGainTarget>& t, Edit::TransactionMode m)
                                    { return MoveClipGainPointCommand (e).run (t, 150, 120, 0.5f, m); }},
                       CommandCase {"Move Clip Gain Segment Value",
                                    [] (Edit& e, const std::vector<ClipGainTarget>& t, Edit::TransactionMode m)
                                    { return MoveClipGainSegmentValueCommand (e).run (t, 150, 199, 0.1f, m); }}),
    [] (const auto& info) { return juce::String (info.param.transactionName).removeCharacters (" ").toStdString(); });

TEST_F (ClipGainActionsTest, CommandsRefuseBadArgumentsWithoutAnUndoStep)
{
    const auto targets = allClips();
    const auto mode = Edit::TransactionMode::NewTransaction;
    const auto nan = std::numeric_limits<float>::quiet_NaN();

    // Negative positions, an empty target list and a NaN offset are refused. False also stands for
    // valid arguments that change nothing, as in the last call, so a caller cannot tell the two
    // apart.
    EXPECT_FALSE (DeleteClipGainPointCommand (edit).run (targets, -1, mode));
    EXPECT_FALSE (DeleteClipGainPointCommand (edit).run ({}, 100, mode));
    EXPECT_FALSE (InsertClipGainPointCommand (edit).run (targets, -1, 0.5f, mode));
    EXPECT_FALSE (InsertClipGainPointCommand (edit).run ({}, 150, 0.5f, mode));
    EXPECT_FALSE (MoveClipGainPointCommand (edit).run (targets, -1, 150, 0.5f, mode));
    EXPECT_FALSE (MoveClipGainPointCommand (edit).run (targets, 199, -1, 0.5f, mode));
    EXPECT_FALSE (MoveClipGainPointCommand (edit).run ({}, 199, 150, 0.5f, mode));
    EXPECT_FALSE (MoveClipGainSegmentValueCommand (edit).run (targets, -1, std::nullopt, 0.1f, mode));
    EXPECT_FALSE (MoveClipGainSegmentValueCommand (edit).run (targets, 110, -1, 0.1f, mode));
    EXPECT_FALSE (MoveClipGainSegmentValueCommand (edit).run (targets, 110, 150, nan, mode));
    EXPECT_FALSE (MoveClipGainSegmentValueCommand (edit).run ({}, 110, 150, 0.1f, mode));
    EXPECT_FALSE (DeleteClipGainPointCommand (edit).run (targets, 150, mode)) << "no point there";

    // Checked once after all the calls: not one of them may have added an undo step or notified a
    // track.
    EXPECT_FALSE (undoManager().canUndo());
    EXPECT_EQ (listenerA.calls + listenerB.calls, 0);
}

// The seed already has a point at 100, so this insert only replaces a value. It still counts as a
// change, and undo brings back neutral.
TEST_F (ClipGainActionsTest, InsertCommandOntoAnExistingPointRecordsAnUndoStep)
{
    ASSERT_TRUE (
        InsertClipGainPointCommand (edit).run ({target (a1, a)}, 100, 0.25f, Edit::TransactionMode::NewTransaction));
    EXPECT_EQ (pointsOf (*a1), (GainPoints {{100, 0.25f}, {199, neutral}}));
    ASSERT_TRUE (undoManager().undo());
    EXPECT_EQ (pointsOf (*a1), (GainPoints {{100, neutral}, {199, neutral}}));
}

//==============================================================================
// Envelope stores against a running render worker

TEST_F (ClipGainActionsTest, RenderWorkerSeesWholeEnvelopesOrSilence)
{
    // A track of its own, without the counting listener: the render thread holds the lock
    // at any moment, so the listener's lock probe would misreport.
    const auto track = std::dynamic_pointer_cast<AudioTrack> (edittest::addTrack (edit, TrackType::Audio, "R", dir));
    // The rendered block covers samples 0 to 511 of this clip, so the point inserted at 256 falls
    // in the middle of it.
    const auto clip = AudioClip::create (source, 0, 0, 4096);
    track->replaceClips ({clip});
    const ClipGainTarget rendered {clip->getId(), track->getId()};

    constexpr int blockSize = 512;
    juce::AudioBuffer<float> output (1, blockSize), scratch (2, blockSize);
    // Returns a copy of the block, because the next render overwrites the output buffer.
    const auto render = [&]
    {
        track->renderInto (output, scratch, 0, true);
        return std::vector<float> (output.getReadPointer (0), output.getReadPointer (0) + blockSize);
    };

    const auto before = render();
    ASSERT_TRUE (undoManager().perform (new InsertClipGainPointAction (edit, {rendered}, 256, 0.2f)));
    const auto after = render();
    ASSERT_TRUE (undoManager().undo());
    // If the two curves rendered alike, the worker could not tell them apart and its check would
    // prove nothing.
    ASSERT_NE (before, after);
    // A block of zeros is accepted as well. What the worker must never see is a mix, such as a
    // block that starts with one curve and ends with the other.
    const std::vector<float> silence (blockSize, 0.0f);

    std::atomic<bool> stop {false};
    // The worker only counts; the assertions on these counters run on the test thread after the
    // join.
    std::atomic<int> renders {0}, unexpected {0};
    std::thread worker (
        [&]
        {
            // The worker has buffers of its own, as output and scratch belong to the test thread.
            juce::AudioBuffer<float> out (1, blockSize), work (2, blockSize);
            while (! stop.load())
            {
                track->renderInto (out, work, 0, true);
                const std::vector<float> block (out.getReadPointer (0), out.getReadPointer (0) + blockSize);
                if (block != before && block != after && block != silence)
                    ++unexpected;
                ++renders;
            }
        });

    // Stores on every path: first perform, undo and redo, again and again.
    for (int round = 0; round < 1000; ++round)
    {
        // A transaction per round makes each undo revert just this round's insert. The round ends
        // on an undo, so the next one starts from the original curve again.
        undoManager().beginNewTransaction ("Gain");
        ASSERT_TRUE (undoManager().perform (new InsertClipGainPointAction (edit, {rendered}, 256, 0.2f)));
        ASSERT_TRUE (undoManager().undo());
        ASSERT_TRUE (undoManager().redo());
        ASSERT_TRUE (undoManager().undo());
        std::this_thread::yield();
    }

    // The 1000 rounds may finish before the worker has rendered enough blocks, so wait for 100 of
    // them. The five-second limit keeps a stalled worker from hanging the test.
    const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds (5);
    while (renders.load() < 100 && std::chrono::steady_clock::now() < deadline)
        std::this_thread::yield();

    // The flag has to be set before the join, since the worker loops until it sees it.
    stop = true;
    worker.join();

    // Without a minimum number of renders, zero unexpected blocks could just mean that the worker
    // hardly ran.
    EXPECT_GE (renders.load(), 100);
    EXPECT_EQ (unexpected.load(), 0);
}

} // namespace
