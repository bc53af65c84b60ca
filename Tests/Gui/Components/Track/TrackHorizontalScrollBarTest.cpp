/*
 * Checks a horizontal scroll bar at two levels: first the pure arithmetic that turns a view and a
 * project length into a thumb, then a live bar bound to an edit. The live tests share a scene
 * whose numbers give round results, and send synthetic mouse events straight to the bar's
 * handlers. A press, drag or thumb move is then read back as the view start in the edit state,
 * while painting and repaint tests go the other way, from state to pixels.
 */
#include "Gui/Components/Track/TrackHorizontalScrollBar.h"

#include "Model/Edit.h"
#include "Model/EditState.h"

#include "Gui/GuiTestSupport.h"

#include <gtest/gtest.h>

#include <vector>

namespace scrollbartest
{
using Geometry = TrackHorizontalScrollBar::Geometry;

// One row of the table: the view and project end in samples and the bar width in pixels, then the
// thumb expected from them.
struct GeometryCase
{
    const char* what;
    int64_t start, end, projectEnd;
    float width;
    float thumbWidth, thumbX;
};

TEST (TrackHorizontalScrollBarGeometry, ThumbSpansTheViewsShareOfTheTotal)
{
    // The total is the larger of project end and view end. For the view 1000 to 2000 of 4000 on
    // 200 px, the thumb is 200 * 1000 / 4000 = 50 px, and its x is 1000 / 3000 of the 150 px
    // travel, again 50.
    const std::vector<GeometryCase> cases {
        {"project ending inside a view at 0: the thumb fills the bar", 0, 1000, 500, 200.0f, 200.0f, 0.0f},
        {"no project end at all", 0, 1000, 0, 200.0f, 200.0f, 0.0f},
        {"a later view past the project end: total = view end, thumb at the right edge", 1000, 2000, 1500, 200.0f,
         100.0f, 100.0f},
        {"a quarter of the project, in its middle", 1000, 2000, 4000, 200.0f, 50.0f, 50.0f},
        {"a very long project at its start: the 16 px minimum", 0, 1000, 10000000, 200.0f, 16.0f, 0.0f},
        {"a very long project at its end", 9999000, 10000000, 10000000, 200.0f, 16.0f, 184.0f},
        {"a bar narrower than the minimum thumb", 0, 1000, 100000, 10.0f, 16.0f, 0.0f},
    };
    for (const auto& c : cases)
    {
        const auto g = TrackHorizontalScrollBar::computeGeometry (c.start, c.end, c.projectEnd, c.width);
        // Holds for the last row too, where the 16 px thumb is wider than the 10 px bar.
        EXPECT_TRUE (g.isUsable (c.width)) << c.what;
        EXPECT_FLOAT_EQ (g.thumbWidth, c.thumbWidth) << c.what;
        EXPECT_FLOAT_EQ (g.thumbX, c.thumbX) << c.what;
    }

    // Neither input gives a thumb: the minimum width must not make a bar without width or a view
    // without length look usable.
    EXPECT_FALSE (TrackHorizontalScrollBar::computeGeometry (0, 1000, 0, 0.0f).isUsable (0.0f)) << "no width";
    EXPECT_FALSE (TrackHorizontalScrollBar::computeGeometry (500, 500, 1000, 200.0f).isUsable (200.0f)) << "empty view";
}

/** An edit whose view is 1000 px at 16 samples per pixel (16000 samples long), with a
    project of ten views, under a bar of 500 x 12: the thumb is 50 px, its travel 450 px
    for view starts 0 ... 144000. */
struct BarScene
{
    BarScene()
    {
        auto& state = edit.getEditState();
        state.setViewWidthPixels (1000.0f);
        state.setSamplesPerPixel (16.0);
        state.setViewStartSampleF (0.0);
        // The thumb is 500 * 16000 / 160000 = 50 px, above the 16 px minimum, so its width here is
        // proportional.
        state.setProjectEndSample (160000);
        bar.setBounds (0, 0, 500, 12);
    }

    int64_t viewStart() const { return edit.getEditState().getViewStartSample(); }
    int64_t viewLength() const
    {
        return edit.getEditState().getViewEndSample() - edit.getEditState().getViewStartSample();
    }

    void press (float x) { bar.mouseDown (guitest::mouseEvent (bar, {x, 6.0f}, guitest::left)); }
    // The event carries the press position as well as the current one, so pass the x given to the
    // preceding press.
    void drag (float x, float from)
    {
        bar.mouseDrag (guitest::mouseEvent (bar, {x, 6.0f}, guitest::left, {from, 6.0f}));
    }
    void release (float x) { bar.mouseUp (guitest::mouseEvent (bar, {x, 6.0f}, guitest::none)); }

    // Declared before the bar, which is built from it and must be destroyed first.
    Edit edit;
    TrackHorizontalScrollBar bar {edit};
};

TEST (TrackHorizontalScrollBar, PaintsOnlyTheThumbWhereTheViewIs)
{
    BarScene scene;
    scene.edit.getEditState().setViewStartSampleF (88000.0); // thumb x 275
    const auto image = guitest::paintIntoImage (scene.bar);
    const juce::Colour thumb (0xff8e8694);
    EXPECT_TRUE (guitest::pixelNear (image, 300, 6, thumb));
    // The thumb covers 275 to 325, so 277 and 322 lie just inside its ends, and 270 and 330 just
    // outside.
    EXPECT_TRUE (guitest::pixelNear (image, 277, 6, thumb));
    EXPECT_TRUE (guitest::pixelNear (image, 322, 6, thumb));
    EXPECT_EQ (image.getPixelAt (270, 6).getAlpha(), 0) << "the track is transparent";
    EXPECT_EQ (image.getPixelAt (330, 6).getAlpha(), 0);
    EXPECT_EQ (image.getPixelAt (275, 0).getAlpha() < 255, true) << "rounded corner";

    // Nothing at all without height or without a view.
    scene.bar.setSize (500, 0);
    EXPECT_EQ (guitest::paintIntoImage (scene.bar).getPixelAt (0, 0).getAlpha(), 0);
}

TEST (TrackHorizontalScrollBar, FullTravelOfAMinimumThumbReachesEveryViewStart)
{
    BarScene scene;
    scene.edit.getEditState().setProjectEndSample (16000000); // 1000 views: a 16 px thumb
    const auto length = scene.viewLength();
    struct Case
    {
        float x;
        int64_t start;
    };
    // Travel is 500 - 16 = 484 px for starts 0 to 15984000, so 242 px is exactly half, 7992000.
    // Positions outside the travel, -30 and 900, clamp to its ends.
    for (const auto& c :
         std::vector<Case> {{0.0f, 0}, {-30.0f, 0}, {242.0f, 7992000}, {484.0f, 15984000}, {900.0f, 15984000}})
    {
        scene.bar.setViewStartFromThumb (c.x);
        EXPECT_EQ (scene.viewStart(), c.start) << c.x;
        EXPECT_EQ (scene.viewLength(), length) << "the zoom stays";
    }
    EXPECT_EQ (scene.edit.getUndoManager().getNumActionsInCurrentTransaction(), 0) << "no undo";
    EXPECT_FALSE (scene.edit.getUndoManager().canUndo());
}

TEST (TrackHorizontalScrollBar, PressBesideTheThumbCentresItAndPressOnItGrabsIt)
{
    BarScene scene;
    guitest::paintIntoImage (scene.bar); // the thumb as seen: [0, 50]

    // On the thumb: nothing moves until the pointer does, then the grab point follows it.
    scene.press (20.0f);
    EXPECT_EQ (scene.viewStart(), 0);
    // The grab point is 20 px into the thumb, so the pointer at 120 puts the thumb at 100, and 100
    // / 450 * 144000 = 32000.
    scene.drag (120.0f, 20.0f);
    EXPECT_EQ (scene.viewStart(), 32000) << "thumb at 100 of 450";
    scene.release (120.0f);
    // Were the grab still held, the thumb would go to 280 and the view to 89600.
    scene.drag (300.0f, 20.0f);
    EXPECT_EQ (scene.viewStart(), 32000) << "no drag after the release";

    // The thumb is judged where it was last painted: now [100, 150].
    guitest::paintIntoImage (scene.bar);
    scene.press (130.0f);
    EXPECT_EQ (scene.viewStart(), 32000) << "a press on the moved thumb grabs it";
    scene.release (130.0f);

    // Beside the thumb: the thumb jumps to centre on the pointer, then drags from there.
    scene.press (300.0f);
    // Half the 50 px thumb lies left of the pointer: 300 - 25 = 275.
    EXPECT_EQ (scene.viewStart(), 88000) << "thumb at 275 of 450";
    scene.drag (325.0f, 300.0f);
    EXPECT_EQ (scene.viewStart(), 96000) << "thumb at 300 of 450";
    scene.release (325.0f);
    EXPECT_EQ (scene.viewLength(), 16000);

    // A bar without width takes no press.
    scene.bar.setSize (0, 12);
    scene.press (10.0f);
    scene.drag (40.0f, 10.0f);
    EXPECT_EQ (scene.viewStart(), 96000);
}

TEST (TrackHorizontalScrollBar, AnyEditStateChangeRepaintsIt)
{
    BarScene scene;
    // JUCE ignores repaint requests on an invisible component, so the counter would stay at zero.
    scene.bar.setVisible (true);
    auto* repaints = new guitest::RepaintCounter (scene.bar); // owned by the bar
    scene.bar.setCachedComponentImage (repaints);
    const auto repaintedBy = [&repaints] (const std::function<void()>& change)
    {
        // No messages are pumped in between, so the repaint request has to arrive before the
        // change returns.
        const auto before = repaints->count;
        change();
        return repaints->count > before;
    };
    auto& state = scene.edit.getEditState();
    EXPECT_TRUE (repaintedBy ([&state] { state.setViewStartSampleF (1234.0); }));
    EXPECT_TRUE (repaintedBy ([&state] { state.setProjectEndSample (999999); }));
    EXPECT_TRUE (repaintedBy ([&state] { state.setCursorSample (77); })) << "any property, not only the view";
    // Depends on the same value having been set above.
    EXPECT_FALSE (repaintedBy ([&state] { state.setProjectEndSample (999999); }))
        << "an unchanged value notifies nobody";
}
} // namespace scrollbartest
