/*
 * Exercises the drag and hover state of crossfades on a lane, using the fixture's real track,
 * views and pixel mapping. A press picks a crossfade and a mode, updates then change the cut or
 * half length in the controller's drag state while the track's crossfade stays as it was, and
 * cancel resets everything. The tests also check that a drag ends by itself once its crossfade is
 * gone. Pointer positions are in pixels, with 8 samples to the pixel.
 */
#include "CrossfadeLaneFixture.h"

#include "Gui/Components/Track/CrossfadeDragController.h"

#include <gtest/gtest.h>

#include <functional>
#include <optional>

namespace crossfadetest
{
namespace
{
    using Mode = CrossfadeDragController::DragMode;
} // namespace

class CrossfadeDragTest : public CrossfadeLaneFixture
{
protected:
    // Halfway down the box, so that x alone decides whether a point hits a crossfade.
    static float midY() { return (boxTop() + boxBottom()) / 2.0f; }

    bool begin (Mode mode, float x, float y = midY())
    {
        return controller.beginDrag (*track, views, mapper(), mode, {x, y});
    }

    bool update (float x) { return controller.updateDrag (*track, mapper(), {x, midY()}); }

    /** A move drag of ab under way when the change comes ends at the next update. */
    void expectDragEndsAfter (const std::function<void()>& change)
    {
        // x 250 is ab's cut, well inside its box, and the first update proves the drag works
        // before the change is made.
        ASSERT_TRUE (begin (Mode::MoveCut, 250.0f));
        ASSERT_TRUE (update (260.0f));
        change();
        // Guards the helper's own premise: if the change left the crossfade in place, the checks
        // below would say nothing about a lost one.
        ASSERT_EQ (track->findCrossfadeById (ab), nullptr);

        EXPECT_FALSE (update (270.0f));
        EXPECT_FALSE (controller.isDragging());
        EXPECT_FALSE (controller.getDragState().has_value());
        EXPECT_EQ (controller.getCutBounds(), CrossfadeDragController::CutBounds {});
        EXPECT_EQ (controller.getMaximumHalfLength(), 0);
    }

    // Loops over cases share this one controller, so they call cancel() before each press.
    CrossfadeDragController controller;
};

TEST_F (CrossfadeDragTest, BeginTakesTheCrossfadeUnderThePointAndInTrimModeAnEdgeWithin8Px)
{
    struct Case
    {
        const char* name;
        Mode mode;
        float x, y;
        bool begins;
        // 0 is no edge, 1 the left and 2 the right; a move drag reports 0.
        int edge;
        bool narrow; // bc instead of ab
    };
    const auto y = midY();
    // The box of ab spans 238 to 262, so in trim mode 246 and 254 are exactly 8 px from an edge
    // and still grab it. The box of bc spans 370 to 380: 375 is 5 px from both edges and the tie
    // goes to the left one. In move mode the left edge belongs to the box and the right edge does
    // not.
    const Case cases[] = {
        {"trim, middle of a crossfade wider than 16 px", Mode::Trim, 250.0f, y, false, 0, false},
        {"trim, 8 px inside the left edge", Mode::Trim, 246.0f, y, true, 1, false},
        {"trim, 8.5 px inside the left edge", Mode::Trim, 246.5f, y, false, 0, false},
        {"trim, 8 px inside the right edge", Mode::Trim, 254.0f, y, true, 2, false},
        {"trim, exactly between the edges of a narrow crossfade", Mode::Trim, 375.0f, y, true, 1, true},
        {"trim, right half of a narrow crossfade", Mode::Trim, 378.0f, y, true, 2, true},
        {"move, middle", Mode::MoveCut, 250.0f, y, true, 0, false},
        {"move, on the box's left edge", Mode::MoveCut, 238.0f, y, true, 0, false},
        {"move, on the box's right edge (outside)", Mode::MoveCut, 262.0f, y, false, 0, false},
        {"move, in the title above the box", Mode::MoveCut, 250.0f, 2.0f, false, 0, false},
        {"move, on a clip away from every crossfade", Mode::MoveCut, 150.0f, y, false, 0, false},
    };

    for (const auto& testCase : cases)
    {
        SCOPED_TRACE (testCase.name);
        controller.cancel();
        ASSERT_EQ (begin (testCase.mode, testCase.x, testCase.y), testCase.begins);
        EXPECT_EQ (controller.isDragging(), testCase.begins);
        EXPECT_EQ (controller.getGrabbedEdge(), testCase.edge);
        if (! testCase.begins)
            continue;

        EXPECT_EQ (controller.getMode(), testCase.mode);
        const auto& x = crossfade (testCase.narrow ? bc : ab);
        // A new drag starts from the crossfade's present values, so a press without movement
        // changes nothing.
        EXPECT_EQ (*controller.getDragState(),
                   (CrossfadeDragController::DragState {x.getId(), x.getCutSample(), x.getHalfLengthSamples()}));
        const auto bounds = resolveCrossfadeCutBounds (*track, x);
        ASSERT_TRUE (bounds.has_value());
        EXPECT_EQ (controller.getCutBounds(), (CrossfadeDragController::CutBounds {bounds->first, bounds->second}));
        // The distance from the cut to its nearer bound, plus one. For ab that is min(2000 - 1096,
        // 4000 - 2000) + 1 = 905.
        EXPECT_EQ (controller.getMaximumHalfLength(),
                   std::min (x.getCutSample() - bounds->first, bounds->second - x.getCutSample()) + 1);
    }

    // The fixture's bounds, for the figures of the update table.
    controller.cancel();
    ASSERT_TRUE (begin (Mode::MoveCut, 250.0f));
    EXPECT_EQ (controller.getCutBounds(), (CrossfadeDragController::CutBounds {1096, 4000}));
    EXPECT_EQ (controller.getMaximumHalfLength(), 905);
}

TEST_F (CrossfadeDragTest, UpdateMovesTheCutWithinItsBoundsOrTrimsSymmetricallyUpToTheLimit)
{
    struct Case
    {
        const char* name;
        Mode mode;
        float pressX, pointerX;
        int64_t cut, half;
    };
    // Moving from 250 to 300 is 50 px, or 400 samples, so the cut goes from 2000 to 2400; further
    // out it stops at 1096 or 4000. Trimming takes the pointer's distance from the cut on either
    // side: 240 is 10 px away and gives 80. On the cut the distance is 0 and the half length is
    // held at 1; at 125 it would be 1000 and is held at 905.
    const Case cases[] = {
        {"move right", Mode::MoveCut, 250.0f, 300.0f, 2400, 96},
        {"move past the lowest cut", Mode::MoveCut, 250.0f, 0.0f, 1096, 96},
        {"move past the highest cut", Mode::MoveCut, 250.0f, 750.0f, 4000, 96},
        {"move released where it started", Mode::MoveCut, 250.0f, 250.0f, 2000, 96},
        {"trim with the pointer on the cut", Mode::Trim, 240.0f, 250.0f, 2000, 1},
        {"trim to the left", Mode::Trim, 240.0f, 240.0f, 2000, 80},
        {"trim from the right edge to the left of the cut", Mode::Trim, 260.0f, 240.0f, 2000, 80},
        {"trim to the right of the cut", Mode::Trim, 240.0f, 262.0f, 2000, 96},
        {"trim beyond the limit", Mode::Trim, 240.0f, 125.0f, 2000, 905},
    };

    for (const auto& testCase : cases)
    {
        SCOPED_TRACE (testCase.name);
        controller.cancel();
        ASSERT_TRUE (begin (testCase.mode, testCase.pressX));
        ASSERT_TRUE (update (testCase.pointerX));
        EXPECT_EQ (*controller.getDragState(), (CrossfadeDragController::DragState {ab, testCase.cut, testCase.half}));
        // The model is left alone.
        EXPECT_EQ (crossfade (ab).getCutSample(), 2000);
        EXPECT_EQ (crossfade (ab).getHalfLengthSamples(), 96);
    }
}

TEST_F (CrossfadeDragTest, CancelClearsEverythingAndUpdateNeedsADrag)
{
    EXPECT_FALSE (update (300.0f));

    // Sets a hover and then a trim drag, so that each value checked after cancel(), the mode
    // included, has something to be reset from.
    ASSERT_TRUE (controller.updateHover (*track, views, mapper(), Mode::MoveCut, {250.0f, midY()}));
    ASSERT_TRUE (begin (Mode::Trim, 240.0f));
    controller.cancel();

    EXPECT_FALSE (controller.isDragging());
    EXPECT_FALSE (controller.getDragState().has_value());
    EXPECT_FALSE (controller.getHover().has_value());
    EXPECT_EQ (controller.getMode(), Mode::MoveCut);
    EXPECT_EQ (controller.getGrabbedEdge(), 0);
    EXPECT_EQ (controller.getCutBounds(), CrossfadeDragController::CutBounds {});
    EXPECT_EQ (controller.getMaximumHalfLength(), 0);
    EXPECT_FALSE (update (300.0f));
}

TEST_F (CrossfadeDragTest, DragEndsAtTheNextUpdateWhenItsCrossfadeIsUndoneAway)
{
    // The fixture added both crossfades in one transaction, so a single undo takes ab away.
    expectDragEndsAfter ([this] { ASSERT_TRUE (edit.getUndoManager().undo()); });
}

TEST_F (CrossfadeDragTest, DragEndsAtTheNextUpdateWhenItsClipGoes)
{
    // The new list lacks clip a, and ab cannot outlast one of its two clips.
    expectDragEndsAfter ([this] { track->replaceClips ({b, c}); });
}

TEST_F (CrossfadeDragTest, HoverFindsTheBoxInMoveModeAndAnEdgeInTrimMode)
{
    using Hover = CrossfadeDragController::Hover;
    struct Case
    {
        const char* name;
        Mode mode;
        float x;
        std::optional<Hover> expected;
    };
    // "ab" and "bc" are placeholders, because the real ids are known only after SetUp; the loop
    // swaps them in.
    const Case cases[] = {
        {"move, over a box", Mode::MoveCut, 250.0f, Hover {"ab", 0}},
        {"move, over a clip only", Mode::MoveCut, 150.0f, std::nullopt},
        {"trim, middle of a wide box", Mode::Trim, 250.0f, std::nullopt},
        {"trim, near the left edge", Mode::Trim, 240.0f, Hover {"ab", 1}},
        {"trim, near the right edge", Mode::Trim, 258.0f, Hover {"ab", 2}},
        {"trim, middle of a narrow box", Mode::Trim, 375.0f, Hover {"bc", 1}},
    };

    for (const auto& testCase : cases)
    {
        SCOPED_TRACE (testCase.name);
        auto expected = testCase.expected;
        if (expected.has_value())
            expected->crossfadeId = expected->crossfadeId == "ab" ? ab : bc;

        const juce::Point<float> at {testCase.x, midY()};
        // resolveHover gives the answer directly, while updateHover stores it and returns whether
        // there is one. A miss has to clear the hover left by the case before.
        EXPECT_EQ (controller.resolveHover (*track, views, mapper(), testCase.mode, at), expected);
        EXPECT_EQ (controller.updateHover (*track, views, mapper(), testCase.mode, at), expected.has_value());
        EXPECT_EQ (controller.getHover(), expected);
    }

    controller.clearHover();
    EXPECT_FALSE (controller.getHover().has_value());

    // With the crossfades gone, the point that hit ab in the first case finds nothing, although
    // the clip views are still there.
    track->clearCrossfades();
    EXPECT_FALSE (controller.updateHover (*track, views, mapper(), Mode::MoveCut, {250.0f, midY()}));
    EXPECT_FALSE (controller.getHover().has_value());
}
} // namespace crossfadetest
