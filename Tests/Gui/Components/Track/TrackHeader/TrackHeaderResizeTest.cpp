/*
 * Presses, drags and releases the resize handle of track headers with made-up mouse events, then
 * reads the track heights, the selection, the cursor and two kinds of callback. A press settles
 * the selection, a drag changes the height of the grabbed track through the snapping rule, and the
 * release copies that height to the other selected tracks. The snapping rule is also checked
 * alone, against a table.
 */
#include "TrackHeaderFixture.h"

namespace trackheadertest
{
namespace
{
class TrackHeaderResizeTest : public TrackHeaderFixture
{
protected:
    void SetUp() override
    {
        TrackHeaderFixture::SetUp();
        panel->setOnTrackHeightsChanged ([this] { ++heightsChanged; });
    }

    /** Presses B's handle, drags by dy and (optionally) releases. */
    void dragHandle (const std::shared_ptr<Track>& track, int dy, juce::ModifierKeys mods = guitest::left, bool release = true)
    {
        auto& header = headerOf (track);
        // In an 80 px header this is y = 70, the top of the 2 px handle that lies above the 8 px
        // margin under the card.
        const juce::Point<float> handle {150.0f, (float) header.getHeight() - 8.0f - 2.0f};
        header.mouseDown (guitest::mouseEvent (header, handle, mods));
        const auto to = handle.translated (0.0f, (float) dy);
        header.mouseDrag (guitest::mouseEvent (header, to, mods, handle));
        // Without the release the drag stays open, so a caller can look at the state in the middle
        // of the gesture and send its own mouseUp later.
        if (release)
            header.mouseUp (guitest::mouseEvent (header, to, mods, handle));
    }

    int heightsChanged = 0;
};

TEST_F (TrackHeaderResizeTest, DragSnapsSmallHeights)
{
    struct Case
    {
        float start;
        int dy;
        float result;
    };
    const Case cases[] = {
        {80.0f, -45, 40.0f}, // 35 snaps to 40
        {80.0f, -50, 20.0f}, // 30: the tie goes to 20
        {80.0f, -30, 40.0f}, // 50: the tie goes to 40
        {80.0f, -19, 61.0f}, // above 60 stays
        {80.0f, -20, 60.0f},
        {40.0f, 25, 65.0f},
        {80.0f, -500, 20.0f}, // far up stops at the minimum
        {80.0f, 300, 380.0f}, // no upper limit
    };
    for (const auto& c : cases)
    {
        SCOPED_TRACE (testing::Message() << c.start << " by " << c.dy);
        b->setHeight (c.start);
        // dragHandle takes the press point from the height of the header component, so the panel
        // must lay out again after the track height changes.
        panel->resized();
        dragHandle (b, c.dy);
        EXPECT_FLOAT_EQ (b->getHeight(), c.result);
        EXPECT_FALSE (headerOf (b).getResizeController().isDragging());
    }
}

TEST (TrackHeaderResizeSnap, Table)
{
    // The 60 px limit has a small tolerance: 60.001 still becomes 60, while 60.01 is kept as it
    // is.
    const std::pair<float, float> cases[] = {{0.0f, 20.0f}, {30.0f, 20.0f}, {30.01f, 40.0f}, {50.0f, 40.0f},
                                             {50.01f, 60.0f}, {60.001f, 60.0f}, {60.01f, 60.01f}, {200.0f, 200.0f}};
    for (const auto& [h, snapped] : cases)
        EXPECT_FLOAT_EQ (TrackHeaderResizeController::snapHeight (h), snapped) << h;
}

TEST_F (TrackHeaderResizeTest, PlainPressResizesTheGrabbedTrackAlone)
{
    select ({a, b, m});
    heightsChanged = 0;
    dragHandle (b, -45);
    EXPECT_EQ (selectedNames(), names ({b}));
    EXPECT_FLOAT_EQ (b->getHeight(), 40.0f);
    EXPECT_FLOAT_EQ (a->getHeight(), 80.0f);
    EXPECT_EQ (heightsChanged, 1);
}

TEST_F (TrackHeaderResizeTest, ShiftPressExtendsAndTheReleaseCopiesTheHeight)
{
    select ({a});
    const auto shift = guitest::left.withFlags (juce::ModifierKeys::shiftModifier);
    dragHandle (b, -45, shift, false);
    EXPECT_EQ (selectedNames(), names ({a, m, n, g, f, b})) << "display order from A down to B";
    EXPECT_FLOAT_EQ (b->getHeight(), 40.0f);
    EXPECT_FLOAT_EQ (a->getHeight(), 80.0f) << "only the grabbed track follows the pointer";
    EXPECT_EQ (heightsChanged, 1);

    auto& header = headerOf (b);
    // The release comes where the drag ended: pressed at y 70, moved by -45, so y 25.
    header.mouseUp (guitest::mouseEvent (header, {150.0f, 25.0f}, shift, {150.0f, 70.0f}));
    for (const auto& t : {a, f, m, g, n})
        EXPECT_FLOAT_EQ (t->getHeight(), 40.0f) << t->getName();
    EXPECT_FLOAT_EQ (dir->getHeight(), 80.0f);
    EXPECT_EQ (heightsChanged, 2);
}

TEST_F (TrackHeaderResizeTest, AResizeNeverStartsOrEndsAReorder)
{
    int reorderCalls = 0;
    auto& header = headerOf (b);
    header.setOnReorderDragStart ([&] (const juce::String&, int) { ++reorderCalls; });
    header.setOnReorderDragMove ([&] (int) { ++reorderCalls; });
    header.setOnReorderDragEnd ([&] { ++reorderCalls; });
    header.setOnReorderDragCancel ([&] { ++reorderCalls; });
    // The release at y 25 also misses the handle of the shrunken header, whose hit area at 40 px
    // runs from y 28 to 34, so the normal cursor is expected back.
    dragHandle (b, -45);
    EXPECT_EQ (reorderCalls, 0);
    EXPECT_EQ (header.getMouseCursor(), juce::MouseCursor (juce::MouseCursor::NormalCursor))
        << "after the release, away from the handle";
}

TEST_F (TrackHeaderResizeTest, HoverSetsTheUpDownCursor)
{
    auto& header = headerOf (b);
    header.mouseMove (guitest::mouseEvent (header, {150.0f, 70.0f}, guitest::none));
    EXPECT_EQ (header.getMouseCursor(), juce::MouseCursor (juce::MouseCursor::UpDownResizeCursor));
    header.mouseMove (guitest::mouseEvent (header, {150.0f, 40.0f}, guitest::none));
    EXPECT_EQ (header.getMouseCursor(), juce::MouseCursor (juce::MouseCursor::NormalCursor));
}
} // namespace
} // namespace trackheadertest
