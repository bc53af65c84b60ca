/*
 * Runs a table of editing actions against one fixed two-track edit and checks that undo and redo
 * give back exact content. The first test compares snapshots of both tracks around each step; the
 * second repeats the same table while another thread renders the tracks and checks that crossfades
 * still fit their clips. Each action is undone before the next is made, because the ids and
 * positions in the table hold only for the edit built in SetUp.
 */
#include "Editing/ClipFadeTrimActions.h"
#include "Editing/ClipRangeActions.h"
#include "Editing/FadeCrossfadeActions.h"
#include "Editing/MoveSelectedClipsAction.h"
#include "Editing/SelectionFadeResolvers.h"
#include "EditingTestSupport.h"

#include <atomic>
#include <functional>
#include <thread>

using editingtest::TrackContent;

namespace
{
/** Track A: a1 and a2 crossfaded at 20000, a3 and a4 one recording cut at 50000.
    Track B: b1 with a fade-out. Every case below changes this edit. */
class ActionRoundTripTest : public editingtest::EditingTest
{
protected:
    void SetUp() override
    {
        EditingTest::SetUp();
        A = addAudioTrack ("A");
        B = addAudioTrack ("B");
        // The last number is where the clip starts in its source. a3 plays 10000 samples from 0,
        // so a4, starting at 10000, continues it without a gap; healing depends on that. a2 starts
        // at 30000 where a1 would go on at 20000, so those two are not one recording.
        auto a1 = addClip (*A, 10000, 20000, 10000);
        a1->setFadeInLength (500, FadeCurveType::ExponentialIn, 3.0f);
        auto a2 = addClip (*A, 20000, 30000, 30000);
        a2->setFadeOutLength (700, FadeCurveType::Linear, 2.0f);
        auto a3 = addClip (*A, 40000, 50000, 0);
        auto a4 = addClip (*A, 50000, 55000, 10000);
        auto b1 = addClip (*B, 10000, 30000, 0);
        b1->setFadeOutLength (400, FadeCurveType::ConstantPower, 2.0f);
        TrackCrossfade crossfade (a1->getId(), a2->getId(), 20000, 1000, FadeCurveType::ExponentialOut, 2.5f);
        ASSERT_TRUE (A->addOrUpdateCrossfade (crossfade));
        // Filled last, when the clips and the crossfade exist. The table finds them by these ids
        // on every run, so an undo that restored a clip under a new id would also break later
        // cases.
        ids = {a1->getId(), a2->getId(), a3->getId(), a4->getId(), b1->getId(), crossfade.getId()};
    }

    struct Ids
    {
        juce::String a1, a2, a3, a4, b1, crossfade;
    };

    struct Case
    {
        const char* name;
        // Makes a new action on each call. Creation is put off until the case runs, so that an
        // action is built from the edit as it is then, and the table can be run more than once.
        std::function<juce::UndoableAction*()> make;
    };

    // The lambdas copy the local track ids, which are gone when this returns, but reach the edit
    // and the clip ids through the fixture, so the table must not outlive it.
    std::vector<Case> cases()
    {
        const auto a = A->getId();
        const auto b = B->getId();
        const std::vector<juce::String> both {a, b};
        using Side = TrimToCursorAction::TrimSide;
        // The positions are chosen to hit the clips of SetUp. The split at 15000 falls inside a1
        // and b1 and the one at 45000 inside a3; the heal range 49000 to 51000 spans the cut at
        // 50000.
        return {
            {"split", [=, this] { return new SplitClipsAction (edit, both, {15000, 45000}); }},
            {"heal", [=, this] { return new HealClipsAction (edit, {a}, 49000, 51000); }},
            {"delete range", [=, this] { return new DeleteClipsAction (edit, both, 12000, 14000); }},
            {"delete ids", [=, this] { return new DeleteClipsAction (edit, both, {{a, {ids.a2, ids.a3}}}); }},
            {"trim to selection", [=, this] { return new TrimToSelectionAction (edit, both, 12000, 28000); }},
            {"handle trims",
             [=, this]
             {
                 // One action changes clips on both tracks: 42000 lies inside a3 and 25000 inside
                 // b1.
                 return new TrimClipByHandleAction (edit, both, {{ids.a3, 1, 42000, true}, {ids.b1, 0, 25000, false}});
             }},
            {"fade nudge", [=, this] { return new NudgeSelectedClipFadesAction (edit, both, {{ids.a1, 0, 100}}); }},
            {"trim head to cursor", [=, this] { return new TrimToCursorAction (edit, both, 45000, Side::Head, true); }},
            {"trim fade-in to cursor",
             [=, this] { return new TrimToCursorAction (edit, both, 10200, Side::Tail, true); }},
            {"fade handle", [=, this] { return new TrimClipFadeAction (edit, {b}, {{ids.b1, 1, 29000}}); }},
            {"fades from selection",
             [=, this]
             {
                 // The fades are resolved when the action is made, not when the table is. The
                 // selection starts inside a3 and ends inside a4, so it covers their cut.
                 return new ApplyFadeFromSelectionAction (edit, both,
                                                          resolveSelectionFades (edit, both, {44000, 52000}));
             }},
            {"delete crossfades",
             [=, this] { return new DeleteSelectedCrossfadesAction (edit, both, {{a, {ids.crossfade}}}); }},
            {"move crossfades",
             [=, this] { return new MoveSelectedCrossfadesAction (edit, both, {{ids.crossfade, a, 22000}}); }},
            {"move cut", [=, this] { return new MoveCrossfadeCutAction (edit, a, ids.crossfade, 18000); }},
            {"trim crossfade", [=, this] { return new TrimCrossfadeAction (edit, a, ids.crossfade, 500); }},
            {"add crossfade",
             [=, this] { return new AddCrossfadeFromSelectionAction (edit, {{a, ids.a3, ids.a4, 50000, 1000}}); }},
            {"move in time",
             [=, this] { return new MoveSelectedClipsAction (edit, both, {{ids.a3, a, a, 60000}}); }},
            {"move across tracks",
             [=, this] { return new MoveSelectedClipsAction (edit, both, {{ids.a2, a, b, 70000}}); }},
            {"move a crossfaded pair",
             [=, this]
             {
                 // The targets are 9000 apart while the clips now start 10000 apart, so the pair
                 // does not simply shift as a block.
                 return new MoveSelectedClipsAction (edit, both, {{ids.a1, a, a, 15000}, {ids.a2, a, a, 24000}});
             }},
        };
    }

    // Takes both tracks, so that a change to the track an action was not meant to touch also shows
    // up.
    std::pair<TrackContent, TrackContent> content() const { return {TrackContent::of (*A), TrackContent::of (*B)}; }

    std::shared_ptr<AudioTrack> A, B;
    Ids ids;
};

TEST_F (ActionRoundTripTest, UndoAndRedoGiveBackTheExactStatesWithTheirIds)
{
    for (auto& c : cases())
    {
        SCOPED_TRACE (c.name);
        const auto before = content();
        ASSERT_TRUE (perform (c.make()));
        const auto after = content();
        // Without this an action that did nothing would pass every comparison below.
        EXPECT_NE (after, before);
        ASSERT_TRUE (undo());
        EXPECT_EQ (content(), before);
        ASSERT_TRUE (redo());
        EXPECT_EQ (content(), after);
        // Undoes once more from the redone state, which checks that redo left a usable undo step
        // and also resets the edit for the next case.
        ASSERT_TRUE (undo());
        EXPECT_EQ (content(), before);
    }
}

TEST_F (ActionRoundTripTest, RenderingWhileEveryActionPerformsUndoesAndRedoes)
{
    std::atomic<bool> running {true};
    std::atomic<int> blocks {0};
    std::atomic<int> tornStates {0};
    std::thread renderer (
        [&]
        {
            juce::AudioBuffer<float> output (1, 512);
            juce::AudioBuffer<float> scratch (2, 4096);
            int64_t position = 0;
            while (running.load())
            {
                for (const auto* track : {A.get(), B.get()})
                {
                    track->renderInto (output, scratch, position, true);
                    // Under the lock the clips and crossfades must always agree.
                    if (track->getClipsLock().tryEnter())
                    {
                        // The lock is only tried, so a busy edit skips this check instead of
                        // stalling the renderer. It is released by hand below, so nothing in this
                        // loop may return early.
                        for (const auto& crossfade : track->getCrossfades())
                            if (track->validateCrossfade (crossfade) != 0)
                                ++tornStates;
                        track->getClipsLock().exit();
                    }
                }
                // Wraps within 80000, which takes in the furthest move target, 70000. As 80000 is
                // not a multiple of 512, the block after 79872 starts at 384, and each sweep meets
                // the clip edges at other offsets.
                position = (position + 512) % 80000;
                ++blocks;
            }
        });

    const auto start = content();
    for (int round = 0; round < 3; ++round)
    {
        for (auto& c : cases())
        {
            ASSERT_TRUE (perform (c.make())) << c.name;
            ASSERT_TRUE (undo());
            ASSERT_TRUE (redo());
            ASSERT_TRUE (undo());
        }
    }
    // Must come before the join, which would otherwise wait forever. The join in turn comes before
    // the checks, so the counters are final and the renderer no longer uses these locals.
    running.store (false);
    renderer.join();

    // Shows that the renderer really ran; with no blocks, zero torn states would prove nothing.
    EXPECT_GT (blocks.load(), 0);
    EXPECT_EQ (tornStates.load(), 0);
    EXPECT_EQ (content(), start);
}

} // namespace
