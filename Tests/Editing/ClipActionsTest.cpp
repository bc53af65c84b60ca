/*
 * Exercises undoable clip, fade, crossfade and move edits against two audio tracks and checks the
 * sample ranges, fade shapes and undo history they leave. A test lays clips on the tracks, hands a
 * freshly built action to the fixture's perform, then reads the tracks back; a true result means a
 * step was made, a false one that nothing was. Positions are in samples, and the last number given
 * to addClip is where the clip starts in its source, which decides how far an edge can be pulled
 * back. Snapshots of a track's content stand in for field-by-field checks where undo, redo or
 * refusal must restore everything.
 */
#include "Audio/LogCapture.h"
#include "Editing/ClipFadeTrimActions.h"
#include "Editing/ClipRangeActions.h"
#include "Editing/FadeCrossfadeActions.h"
#include "Editing/MoveSelectedClipsAction.h"
#include "EditingTestSupport.h"

#include "Model/EditState.h"
#include "Model/SamplePositions.h"

#include <functional>
#include <limits>
#include <stdexcept>

using audiotracktest::CountingListener;
using audiotracktest::Ranges;
using audiotracktest::rangesOf;
using editingtest::TrackContent;
using Move = MoveSelectedClipsAction::ClipMove;

namespace
{
// Gives every test two tracks, with the counting listener on the first one alone, so edits to the
// second do not show up in its call count.
class ClipActionsTest : public editingtest::EditingTest
{
protected:
    // The base fixture is set up first because the tracks are added through it; the listener comes
    // last, after the track it watches exists.
    void SetUp() override
    {
        EditingTest::SetUp();
        a = addAudioTrack ("A");
        b = addAudioTrack ("B");
        a->addListener (&listenerA);
    }

    // Detaches the listener before the fixture, which owns it by value, is destroyed. The check on
    // calledUnderLock runs here so that each test in this fixture also proves that no notification
    // reached the listener while the clip lock was held.
    void TearDown() override
    {
        a->removeListener (&listenerA);
        EXPECT_FALSE (listenerA.calledUnderLock);
    }

    /** A view of [start, start + 10000) at one sample per pixel. */
    void showView (int64_t start)
    {
        // At one sample per pixel the width in pixels equals the length in samples, so showView
        // (0) covers 0 to 10000 and a clip at 20000 is out of view. The cursor trims depend on
        // this.
        edit.getEditState().setViewWidthPixels (10000.0f);
        edit.getEditState().setSamplesPerPixel (1.0);
        edit.getEditState().setViewStartSampleF ((double) start);
    }

    std::shared_ptr<AudioTrack> a, b;
    CountingListener listenerA;
};

// Both cut positions travel in one action: 2000 cuts [1000, 5000), and 3000 then falls in the
// piece [2000, 5000), which gives three clips.
TEST_F (ClipActionsTest, SplitsInsideAClipMakeThreeAndOnAnEdgeNothing)
{
    addClip (*a, 1000, 5000);
    ASSERT_TRUE (perform (new SplitClipsAction (edit, {a->getId()}, {2000, 3000})));
    EXPECT_EQ (rangesOf (*a), (Ranges {{1000, 2000}, {2000, 3000}, {3000, 5000}}));

    // 1000 and 5000 are the outer edges of the row, where a cut would leave an empty clip, so no
    // step is made.
    EXPECT_FALSE (perform (new SplitClipsAction (edit, {a->getId()}, {1000, 5000})));
    // No clip lies between 100000 and 200000, so there is no seam to join.
    EXPECT_FALSE (perform (new HealClipsAction (edit, {a->getId()}, 100000, 200000)));
}

TEST_F (ClipActionsTest, HeadNudgeKeepsTheFadeLengthAndHandleTrimsRunInOrder)
{
    auto clip = addClip (*a, 1000, 5000, 1000);
    clip->setFadeInLength (50, FadeCurveType::ExponentialIn, 3.0f);
    // Edge 0 is the head in a nudge and the last number is a distance, so 1000 + 100 puts the head
    // at 1100. The fade moves along with the edge and stays 50 samples long; it is not cut to
    // absorb the nudge.
    ASSERT_TRUE (perform (new NudgeSelectedClipFadesAction (edit, {a->getId()}, {{clip->getId(), 0, 100}})));
    EXPECT_EQ (rangesOf (*a), (Ranges {{1100, 5000}}));
    EXPECT_EQ (clip->getFadeIn().lengthSamples, 50);

    // The numbers here are target positions, not distances, and the edge codes differ from those
    // of the nudge: 1 is the head, while 0 ends up moving the tail, as 2 does in the batch test
    // further down. The entry with an empty clip id matches nothing and must not sink the other
    // two.
    ASSERT_TRUE (perform (new TrimClipByHandleAction (
        edit, {a->getId()}, {{clip->getId(), 1, 1500, true}, {clip->getId(), 0, 4000, true}, {"", 1, 10, true}})));
    EXPECT_EQ (rangesOf (*a), (Ranges {{1500, 4000}}));
}

TEST_F (ClipActionsTest, TrimHeadInsideAFadeOutShortensTheFadeAndTellsTheListeners)
{
    showView (0);
    auto clip = addClip (*a, 1000, 6000);
    clip->setFadeOutLength (1000, FadeCurveType::ExponentialOut, 3.0f);
    // Cleared after the setup so that the count below belongs to the trim alone.
    listenerA.calls = 0;

    // The fade-out covers 5000 to 6000, and the cursor at 5600 lies inside it. The head trim
    // therefore keeps both clip edges and leaves a fade of 6000 - 5600 = 400 samples, with its
    // curve unchanged.
    ASSERT_TRUE (perform (new TrimToCursorAction (edit, {a->getId()}, 5600, TrimToCursorAction::TrimSide::Head, true)));
    EXPECT_EQ (rangesOf (*a), (Ranges {{1000, 6000}}));
    EXPECT_EQ (clip->getFadeOut().lengthSamples, 400);
    EXPECT_EQ (clip->getFadeOut().curveType, FadeCurveType::ExponentialOut);
    EXPECT_EQ (listenerA.calls, 1); // a clip's own setter notifies nobody; the action does
}

TEST_F (ClipActionsTest, TrimToCursorChoosesAmongVisibleClipsOnly)
{
    showView (0);
    addClip (*a, 1000, 2000);
    // Starting at 4000 in its source leaves this clip enough material before its head to be
    // stretched back to 3000.
    addClip (*a, 4000, 5000, 4000);
    addClip (*a, 20000, 30000, 20000); // out of view

    // Head in the gap stretches the next clip back; tail stretches the previous one forward.
    ASSERT_TRUE (perform (new TrimToCursorAction (edit, {a->getId()}, 3000, TrimToCursorAction::TrimSide::Head, false)));
    // The head of the clip at 4000 moved to the cursor at 3000; the clip before the gap and the
    // one out of view kept their edges.
    EXPECT_EQ (rangesOf (*a), (Ranges {{1000, 2000}, {3000, 5000}, {20000, 30000}}));
    ASSERT_TRUE (perform (new TrimToCursorAction (edit, {a->getId()}, 2500, TrimToCursorAction::TrimSide::Tail, false)));
    // The tail that ended at 2000 now reaches 2500, still short of the next clip at 3000.
    EXPECT_EQ (rangesOf (*a), (Ranges {{1000, 2500}, {3000, 5000}, {20000, 30000}}));

    // Exactly on an edge: the clip holds the cursor and nothing changes.
    EXPECT_FALSE (perform (new TrimToCursorAction (edit, {a->getId()}, 3000, TrimToCursorAction::TrimSide::Head, false)));
    EXPECT_FALSE (perform (new TrimToCursorAction (edit, {a->getId()}, 5000, TrimToCursorAction::TrimSide::Tail, false)));

    // The only clip after the cursor is out of view.
    EXPECT_FALSE (perform (new TrimToCursorAction (edit, {a->getId()}, 9000, TrimToCursorAction::TrimSide::Head, false)));
}

TEST_F (ClipActionsTest, FadeHandleTrimsNeverOverlapTheFades)
{
    auto clip = addClip (*a, 0, 1000);
    clip->setFadeInLength (600, FadeCurveType::ExponentialIn, 3.0f);
    // Edge 1 is the fade-out handle. Dropped at 300 it would ask for a fade of 700 samples,
    // reaching into the fade-in that ends at 600. The request is refused outright, not shortened
    // to the 400 samples that are free.
    EXPECT_FALSE (perform (new TrimClipFadeAction (edit, {a->getId()}, {{clip->getId(), 1, 300}})));
    EXPECT_EQ (clip->getFadeOut().lengthSamples, 0);

    // At 700 the handle is clear of the fade-in, and 1000 - 700 gives a fade-out of 300.
    ASSERT_TRUE (perform (new TrimClipFadeAction (edit, {a->getId()}, {{clip->getId(), 1, 700}})));
    EXPECT_EQ (clip->getFadeOut().lengthSamples, 300);

    // Dragging the fade-in handle back to the clip's start removes the fade and also resets its
    // shape to linear with exponent 2, so the earlier exponential curve does not linger on a fade
    // of no length.
    ASSERT_TRUE (perform (new TrimClipFadeAction (edit, {a->getId()}, {{clip->getId(), 0, 0}})));
    EXPECT_EQ (clip->getFadeIn().lengthSamples, 0);
    EXPECT_EQ (clip->getFadeIn().curveType, FadeCurveType::Linear);
    EXPECT_EQ (clip->getFadeIn().curveExponent, 2.0f);
}

TEST_F (ClipActionsTest, CrossfadeCutMovesAreClampedAndANoMoveIsNoStep)
{
    // The left clip's source starts at 18000 on the timeline: the region may not start earlier.
    auto left = addClip (*a, 18000, 20000, 0);
    // Starting at 30000 in its source, the right clip can be extended back across the cut, so the
    // limit met below comes from the left clip.
    auto right = addClip (*a, 20000, 30000, 30000);
    TrackCrossfade crossfade (left->getId(), right->getId(), 20000, 1000, FadeCurveType::Linear, 2.0f);
    ASSERT_TRUE (a->addOrUpdateCrossfade (crossfade));

    // The cut already sits at 20000, so moving it there must not add an empty step to the history.
    EXPECT_FALSE (perform (new MoveCrossfadeCutAction (edit, a->getId(), crossfade.getId(), 20000)));
    EXPECT_FALSE (perform (new TrimCrossfadeAction (edit, a->getId(), crossfade.getId(), 0)));
    // The region reaches 1000 samples to either side of the cut and may not start before 18000, so
    // a request for 0 stops at 18000 + 1000 = 19000. An out-of-range target is clamped here,
    // whereas a target equal to the present cut is refused.
    ASSERT_TRUE (perform (new MoveCrossfadeCutAction (edit, a->getId(), crossfade.getId(), 0)));
    EXPECT_EQ (a->findCrossfadeById (crossfade.getId())->getCutSample(), 19000);

    ASSERT_TRUE (undo());
    EXPECT_EQ (a->findCrossfadeById (crossfade.getId())->getCutSample(), 20000);
}

TEST_F (ClipActionsTest, ReAddingAPairKeepsItsIdButTakesTheNewShape)
{
    auto left = addClip (*a, 10000, 20000, 10000);
    auto right = addClip (*a, 20000, 30000, 30000);
    // Deliberately unlike what the action will set: another curve, another exponent and twice the
    // half-length, so that each replaced value can be told from a kept one.
    TrackCrossfade crossfade (left->getId(), right->getId(), 20000, 1000, FadeCurveType::ExponentialIn, 4.0f);
    ASSERT_TRUE (a->addOrUpdateCrossfade (crossfade));

    // The request names the pair, the cut and the half-length but no curve; the constant-power
    // shape checked below comes from the action. Keeping the id means that whatever refers to the
    // crossfade by id still finds it.
    ASSERT_TRUE (perform (new AddCrossfadeFromSelectionAction (
        edit, {{a->getId(), left->getId(), right->getId(), 20000, 500}})));
    ASSERT_EQ (a->getCrossfades().size(), 1u);
    EXPECT_EQ (a->getCrossfades()[0].getId(), crossfade.getId());
    EXPECT_EQ (a->getCrossfades()[0].getCurveType(), FadeCurveType::ConstantPower);
    EXPECT_EQ (a->getCrossfades()[0].getCurveExponent(), 2.0f);
    EXPECT_EQ (a->getCrossfades()[0].getHalfLengthSamples(), 500);
}

TEST_F (ClipActionsTest, CrossfadesDrawnOnTwoTracksAreOneStepAndAPairDrawnTwiceKeepsOneId)
{
    // Each track takes its requests in one commit; the step still covers both tracks and
    // a pair drawn twice in one step ends with one crossfade, of the later shape.
    auto a1 = addClip (*a, 10000, 20000, 10000);
    auto a2 = addClip (*a, 20000, 30000, 30000);
    auto a3 = addClip (*a, 30000, 40000, 50000);
    auto b1 = addClip (*b, 10000, 20000, 10000);
    auto b2 = addClip (*b, 20000, 30000, 30000);
    const auto beforeA = TrackContent::of (*a);
    const auto beforeB = TrackContent::of (*b);

    // The first and last requests name the same pair, with 500 and then 700, and requests for
    // another track and another pair stand between them. The later one must win even though the
    // two are not adjacent.
    ASSERT_TRUE (perform (new AddCrossfadeFromSelectionAction (edit, {{a->getId(), a1->getId(), a2->getId(), 20000, 500},
                                                                      {b->getId(), b1->getId(), b2->getId(), 20000, 300},
                                                                      {a->getId(), a2->getId(), a3->getId(), 30000, 400},
                                                                      {a->getId(), a1->getId(), a2->getId(), 20000, 700}})));
    ASSERT_EQ (a->getCrossfades().size(), 2u);
    EXPECT_EQ (a->findCrossfadeForClipPair (a1->getId(), a2->getId())->getHalfLengthSamples(), 700);
    EXPECT_EQ (a->findCrossfadeForClipPair (a2->getId(), a3->getId())->getHalfLengthSamples(), 400);
    ASSERT_EQ (b->getCrossfades().size(), 1u);
    // Taken before the undo, so that redo can be held to the exact result of the first run, ids
    // included if the snapshot holds them.
    const auto afterA = TrackContent::of (*a);
    const auto afterB = TrackContent::of (*b);

    ASSERT_TRUE (undo());
    EXPECT_EQ (TrackContent::of (*a), beforeA);
    EXPECT_EQ (TrackContent::of (*b), beforeB);
    ASSERT_TRUE (redo());
    EXPECT_EQ (TrackContent::of (*a), afterA);
    EXPECT_EQ (TrackContent::of (*b), afterB);
}

/** Counts the holds of every track's clip lock. */
struct LockHoldCounter : AudioTrack::LockHoldProbe
{
    // The probe is set through a static function and so is shared by all tracks. Two counters
    // alive at once would displace each other; keep to one at a time.
    LockHoldCounter() { AudioTrack::setLockHoldProbe (this); }
    // Cleared before the counter goes away, so that no track calls a destroyed probe.
    ~LockHoldCounter() override { AudioTrack::setLockHoldProbe (nullptr); }
    // The argument is ignored: what matters is how often a lock was held, not the value reported
    // with it.
    void clipLockHeld (int64_t) override { ++holds; }

    int holds = 0;
};

// Performs a batched action, stores the result, undoes it and then makes the same edits by direct
// calls on the tracks, one at a time. Both ways must end in equal content, while the batched way
// may hold the clip lock just once for each track it changed.
TEST_F (ClipActionsTest, EditsOfManyStepsCommitOncePerTrackAndEndAsTheirStepsOneByOne)
{
    // A: c1 [10000, 20000) and c2 [20000, 30000) crossfaded at 20000; c3 [40000, 50000) and
    // c4 [50000, 55000) one recording cut at 50000. B: b1 [10000, 30000). Each later step
    // depends on what an earlier one left (c2's tail reaches the c3 that was trimmed first;
    // the second nudge of c1 reads the edge the first one moved).
    struct Ids
    {
        // The clips are made anew for every case, so the case functions receive their ids as an
        // argument and cannot capture them when the table is built.
        juce::String c1, c2, c3, c4, b1;
    };
    struct Case
    {
        const char* what;
        // Called once per case, right before the action is performed, since the action needs the
        // ids of that round.
        std::function<juce::UndoableAction*(const Ids&)> action;
        // The reference run. It must make the same edits in the same order as the action, or the
        // final comparison says nothing.
        std::function<void(const Ids&)> oneByOne;
    };
    const auto A = a->getId(), B = b->getId();
    const std::vector<juce::String> both {A, B};
    constexpr auto clipFade = AudioTrack::FadeApplicationMode::ClipFade;
    // Looks the clip up in the track on every call, so a caller reads its present edges and not
    // those from before an earlier edit. It searches track A alone; asking for b1 would throw.
    const auto clipOf = [this] (const juce::String& id) -> const AudioClip&
    {
        for (const auto& clip : a->getClips())
            if (clip->getId() == id)
                return *clip;
        // Throwing fails the test at once; a made-up position would let the reference run go on
        // with wrong numbers.
        throw std::logic_error ("no such clip");
    };
    const auto startOf = [&] (const juce::String& id) { return clipOf (id).getSessionStartSample(); };
    const auto endOf = [&] (const juce::String& id) { return clipOf (id).getSessionEndSample(); };
    using Fade = SelectionFadeRequest;

    const Case cases[] = {
        {"trims by handle",
         [&] (const Ids& i)
         {
             // The order counts: c3's head goes to 42000 first, and c2's tail is then sent to
             // 43000, 1000 samples past that new head. Computing both from the starting state
             // would miss what the first trim left.
             return new TrimClipByHandleAction (
                 edit, both, {{i.c3, 1, 42000, true}, {i.c2, 2, 43000, false}, {i.b1, 2, 25000, false}});
         },
         [&] (const Ids& i)
         {
             a->trimClipHead (i.c3, 42000, true);
             a->trimClipTail (i.c2, 43000, false);
             b->trimClipTail (i.b1, 25000, false);
         }},
        {"fade nudges",
         [&] (const Ids& i)
         { return new NudgeSelectedClipFadesAction (edit, both, {{i.c1, 0, 100}, {i.c1, 0, 50}, {i.c4, 1, -100}}); },
         [&] (const Ids& i)
         {
             // The two nudges of c1 add up: 10000 + 100 = 10100, and the second call reads that
             // edge again and gives 10150. The tail of c4 goes from 55000 to 54900.
             a->trimClipHead (i.c1, startOf (i.c1) + 100, false);
             a->trimClipHead (i.c1, startOf (i.c1) + 50, false);
             a->trimClipTail (i.c4, endOf (i.c4) - 100, false);
         }},
        {"fades and a crossfade from a selection",
         [&] (const Ids& i)
         {
             // Which numbers count depends on the kind: a fade-out uses the first as its start, a
             // fade-in the second as its end, and a crossfade the last two as cut and half-length.
             // The unused ones are left at 0.
             return new ApplyFadeFromSelectionAction (edit, both,
                                                      {{A, Fade::Crossfade, "", i.c1, i.c2, 0, 0, 20000, 800},
                                                       {A, Fade::FadeOut, i.c2, "", "", 29000, 0, 0, 0},
                                                       {A, Fade::FadeIn, i.c3, "", "", 0, 41000, 0, 0},
                                                       {A, Fade::FadeOut, i.c4, "", "", 52000, 0, 0, 0},
                                                       {B, Fade::FadeIn, i.b1, "", "", 0, 12000, 0, 0}});
         },
         [&] (const Ids& i)
         {
             // The pair already has a crossfade of half-length 500 at this cut, so this step
             // reshapes an existing one to 800 and does not add a second.
             a->applyCrossfadeFromSelection (i.c1, i.c2, 20000, 800);
             a->applyFadeOutFromSelection (i.c2, 29000, clipFade);
             a->applyFadeInFromSelection (i.c3, 41000, clipFade);
             a->applyFadeOutFromSelection (i.c4, 52000, clipFade);
             b->applyFadeInFromSelection (i.b1, 12000, clipFade);
         }},
    };

    for (const auto& c : cases)
    {
        SCOPED_TRACE (c.what);
        // Empties clips and crossfades alike, so that nothing from the previous case can take part
        // in this one.
        for (auto* track : {a.get(), b.get()})
            track->replaceContent ({}, {});
        // Steps of the previous case refer to clips that are gone by now, so they must not stay
        // within reach of undo.
        edit.getUndoManager().clearUndoHistory();
        // A braced list is evaluated from left to right, so the clips are added in the order c1 to
        // b1. The source of c4 starts at 10000, just where c3 (0 to 10000) stops, which makes the
        // two one continuous recording.
        const Ids ids {addClip (*a, 10000, 20000, 10000)->getId(), addClip (*a, 20000, 30000, 30000)->getId(),
                       addClip (*a, 40000, 50000, 0)->getId(), addClip (*a, 50000, 55000, 10000)->getId(),
                       addClip (*b, 10000, 30000, 0)->getId()};
        ASSERT_TRUE (a->addOrUpdateCrossfade (TrackCrossfade (ids.c1, ids.c2, 20000, 500, FadeCurveType::Linear, 2.0f)));
        const auto before = std::make_pair (TrackContent::of (*a), TrackContent::of (*b));

        // Declared outside the inner block because the reference run, which comes after it, is
        // compared with this result.
        std::pair<TrackContent, TrackContent> batched;
        {
            // Lives in a block of its own so that the undo and the one-by-one edits, which may
            // hold the lock more often, are not counted.
            const LockHoldCounter counter;
            ASSERT_TRUE (perform (c.action (ids)));
            batched = {TrackContent::of (*a), TrackContent::of (*b)};
            // Without a real change the later comparisons would pass for an action that does
            // nothing.
            ASSERT_NE (batched, before);
            // Adds two truth values. The nudges touch track A alone and give 1 although both track
            // ids were passed; the other two cases change both tracks and give 2.
            const int tracksChanged = (batched.first != before.first) + (batched.second != before.second);
            EXPECT_EQ (counter.holds, tracksChanged);
        }

        ASSERT_TRUE (undo());
        // The reference run has to start from the very state the action started from, so a faulty
        // undo stops the test here.
        ASSERT_EQ (std::make_pair (TrackContent::of (*a), TrackContent::of (*b)), before);
        c.oneByOne (ids);
        EXPECT_EQ (TrackContent::of (*a), batched.first);
        EXPECT_EQ (TrackContent::of (*b), batched.second);
    }
}

TEST_F (ClipActionsTest, AGroupMovedBeforeZeroKeepsItsSpacing)
{
    auto first = addClip (*a, 1000, 2000);
    auto second = addClip (*b, 5000, 6000);
    // The targets are -500 and 1000, 1500 apart. The whole group is shifted by 500 to bring the
    // earliest clip to 0, which puts the other at 1500. Clamping the first clip alone would have
    // left the second at 1000 and closed the gap.
    ASSERT_TRUE (perform (new MoveSelectedClipsAction (
        edit, {a->getId(), b->getId()},
        {{first->getId(), a->getId(), a->getId(), -500}, {second->getId(), b->getId(), b->getId(), 1000}})));
    EXPECT_EQ (rangesOf (*a), (Ranges {{0, 1000}}));
    EXPECT_EQ (rangesOf (*b), (Ranges {{1500, 2500}}));
}

TEST_F (ClipActionsTest, MovingTheRightClipOfACrossfadeAwayLeavesFadesOfItsCurve)
{
    auto left = addClip (*a, 10000, 20000, 10000);
    // Only 600 samples long, shorter than the half-length of 1000 used below, so the crossfade has
    // to widen it.
    auto right = addClip (*a, 20000, 20600, 30000);
    TrackCrossfade crossfade (left->getId(), right->getId(), 20000, 1000, FadeCurveType::ExponentialIn, 3.0f);
    ASSERT_TRUE (a->addOrUpdateCrossfade (crossfade));
    // Measured after the crossfade was added and before the move, since the expected fade-in
    // depends on the widened length.
    const auto rightLength = a->getClips()[1]->getClipLength(); // the geometry widened it

    ASSERT_TRUE (perform (new MoveSelectedClipsAction (edit, {a->getId(), b->getId()},
                                                       {{right->getId(), a->getId(), b->getId(), 50000}})));
    EXPECT_TRUE (a->getCrossfades().empty());
    ASSERT_EQ (a->getClips().size(), 1u);
    ASSERT_EQ (b->getClips().size(), 1u);
    // Read back from the tracks, since the clips held from the setup need not be the ones the
    // tracks hold after the move.
    const auto& leftNow = *a->getClips()[0];
    const auto& moved = *b->getClips()[0];
    EXPECT_EQ (moved.getId(), right->getId());
    EXPECT_EQ (leftNow.getFadeOut().lengthSamples, 1000);
    EXPECT_EQ (leftNow.getFadeOut().curveType, FadeCurveType::ExponentialIn);
    // The fade takes the half-length of the crossfade but can never be longer than the clip that
    // carries it, hence the smaller of the two.
    EXPECT_EQ (moved.getFadeIn().lengthSamples, std::min<int64_t> (rightLength, 1000));
    EXPECT_EQ (moved.getFadeIn().curveExponent, 3.0f);
}

TEST_F (ClipActionsTest, MovedClipsOverwriteWhatTheyLandOnButNotEachOther)
{
    auto under = addClip (*b, 0, 10000);
    auto m1 = addClip (*a, 0, 1000);
    auto m2 = addClip (*a, 5000, 6000, 5000);
    // The clips land on [2000, 3000) and [2500, 3500). Their shared stretch from 2500 to 3000
    // stays in both, while the clip underneath loses 2000 to 3500 and is left as two pieces.
    ASSERT_TRUE (perform (new MoveSelectedClipsAction (edit, {a->getId(), b->getId()},
                                                       {{m1->getId(), a->getId(), b->getId(), 2000},
                                                        {m2->getId(), a->getId(), b->getId(), 2500}})));
    EXPECT_TRUE (a->getClips().empty());
    auto ranges = rangesOf (*b);
    // Sorted because the order in which the track stores its clips is not what is being tested.
    std::sort (ranges.begin(), ranges.end());
    EXPECT_EQ (ranges, (Ranges {{0, 2000}, {2000, 3000}, {2500, 3500}, {3500, 10000}}));
}

TEST_F (ClipActionsTest, MovesAndTrimsBeyondTheSampleBoundsAreRefusedWhole)
{
    // Positions near INT64_MAX used to overflow the plain sums of moves and trims.
    const auto bound = samplePositions::maxMagnitude;
    const auto largest = std::numeric_limits<int64_t>::max();
    const auto smallest = std::numeric_limits<int64_t>::min();
    // Ends 1000 samples below the bound, so a start of bound - 1000 still fits and bound - 999
    // ends one sample too far.
    auto clip = addClip (*a, bound - 2000, bound - 1000, 1000);
    auto other = addClip (*b, 0, 1000);
    const auto id = clip->getId();
    const auto ids = std::vector<juce::String> {a->getId(), b->getId()};
    // Brings the clip into view, so that the cursor trim in the table cannot be refused merely for
    // finding no visible clip.
    showView (bound - 5000);
    const auto before = TrackContent::of (*a);
    const auto otherBefore = TrackContent::of (*b);

    // Three of the cases pair the impossible edit with a harmless one on the other track, such as
    // trimming its tail to 500. The harmless half must not go through either, which is why both
    // tracks are compared after each case.
    const std::vector<std::pair<const char*, std::function<juce::UndoableAction*()>>> cases {
        {"move one sample past the bound", [&] { return new MoveSelectedClipsAction (edit, ids, {{id, a->getId(), a->getId(), bound - 999}}); }},
        {"move to the largest start", [&] { return new MoveSelectedClipsAction (edit, ids, {{id, a->getId(), a->getId(), largest}}); }},
        {"move a group from the smallest start",
         [&] { return new MoveSelectedClipsAction (edit, ids, {{id, a->getId(), a->getId(), smallest},
                                                               {other->getId(), b->getId(), b->getId(), 5000}}); }},
        {"trim a tail to the largest sample", [&] { return new TrimClipByHandleAction (edit, ids, {{id, 2, largest, false}}); }},
        {"trim a head past the bound", [&] { return new TrimClipByHandleAction (edit, ids, {{other->getId(), 2, 500, false}, {id, 1, bound + 1, true}}); }},
        {"nudge a tail by the largest amount", [&] { return new NudgeSelectedClipFadesAction (edit, ids, {{id, 1, largest}}); }},
        {"nudge a head by the smallest amount", [&] { return new NudgeSelectedClipFadesAction (edit, ids, {{other->getId(), 1, -10}, {id, 0, smallest}}); }},
        {"trim to the smallest cursor", [&] { return new TrimToCursorAction (edit, ids, smallest, TrimToCursorAction::TrimSide::Head, false); }},
    };
    for (const auto& [name, make] : cases)
    {
        EXPECT_FALSE (perform (make())) << name;
        EXPECT_EQ (TrackContent::of (*a), before) << name;
        EXPECT_EQ (TrackContent::of (*b), otherBefore) << name;
    }
    // Checked once after the loop: none of the refused actions may have left an entry in the
    // history.
    EXPECT_FALSE (edit.getUndoManager().canUndo());

    ASSERT_TRUE (perform (new MoveSelectedClipsAction (edit, ids, {{id, a->getId(), a->getId(), bound - 1000}})));
    EXPECT_EQ (rangesOf (*a), (Ranges {{bound - 1000, bound}})) << "a clip may end at the bound itself";
}

// Unlike a crossfade cut moved to its own position, a clip move to the present start succeeds and
// is recorded, even though the content stays equal.
TEST_F (ClipActionsTest, AMoveByNothingStillMakesAStep)
{
    auto clip = addClip (*a, 1000, 2000);
    const auto before = TrackContent::of (*a);
    ASSERT_TRUE (perform (new MoveSelectedClipsAction (edit, {a->getId()}, {{clip->getId(), a->getId(), a->getId(), 1000}})));
    EXPECT_TRUE (edit.getUndoManager().canUndo());
    EXPECT_EQ (TrackContent::of (*a), before);
}

TEST_F (ClipActionsTest, AClipWhoseFileWentMissingSurvivesMovesUndoAndRedo)
{
    // An unresolved clip stands for a source the project could not open.
    auto clip = AudioClip::createUnresolved ("f11e-90e", 100, 1000, 3000);
    // A fade is set so that the move can be seen to carry the clip's own settings along, though
    // there is no audio behind it.
    clip->setFadeInLength (200, FadeCurveType::ExponentialIn, 3.0f);
    a->replaceClips ({clip});
    const auto id = clip->getId();
    const auto before = TrackContent::of (*a);

    // Started before the move, so that it covers the move, the undo and the redo; the last check
    // looks for a refused restore in any of them.
    audiotest::LogCapture log;
    ASSERT_TRUE (perform (new MoveSelectedClipsAction (edit, {a->getId(), b->getId()},
                                                       {{id, a->getId(), b->getId(), 5000}})));
    ASSERT_EQ (b->getClips().size(), 1u);
    const auto& moved = *b->getClips()[0];
    EXPECT_EQ (moved.getId(), id);
    EXPECT_TRUE (moved.isUnresolvedAudioReference());
    EXPECT_EQ (moved.getAudioFileId(), "f11e-90e");
    EXPECT_EQ (rangesOf (*b), (Ranges {{5000, 7000}}));
    // A move shifts the clip on the timeline alone: 2000 samples from 5000 to 7000, still read
    // from offset 100 of the source.
    EXPECT_EQ (moved.getFileStartSample(), 100);
    EXPECT_EQ (moved.getFadeIn().lengthSamples, 200);
    const auto after = TrackContent::of (*b);

    ASSERT_TRUE (undo());
    EXPECT_EQ (TrackContent::of (*a), before);
    EXPECT_TRUE (b->getClips().empty());
    ASSERT_TRUE (redo());
    EXPECT_EQ (TrackContent::of (*b), after);
    EXPECT_TRUE (a->getClips().empty());
    EXPECT_EQ (log.linesContaining ("restore refused").size(), 0);
}

} // namespace
