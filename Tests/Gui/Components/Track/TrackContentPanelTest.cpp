/*
 * Drives one timeline panel through a shared fixture: a test changes the edit or sends pointer
 * events, then reads lane bounds, painted pixels, the stored view start, the selection or the undo
 * history. Model changes reach the lanes through settle(), so it comes before a new lane or clip
 * view is looked up, while tick() runs one refresh for playback and auto-scroll. Positions are
 * written in pixels and at() turns them into samples, 128 to a pixel. Several tests loop over a
 * table of cases on the same panel, so state carries over between cases unless the loop resets it.
 */
#include "PanelFixture.h"

#include "../Benchmarks/AllocationCounting.h"
#include "Automation/NativeParameterKeys.h"
#include "Automation/ParameterId.h"

#include "Editing/ClipEditCommands.h"
#include "Editing/ViewRangeMapper.h"
#include "Gui/Components/Track/AudioClip/ClipGainOverlay.h"
#include "Gui/Components/Track/AudioClip/Editing/ClipDragOverlay.h"
#include "Gui/Components/Track/AudioClip/Editing/ClipTrimOverlay.h"
#include "Gui/Components/Track/CursorTimeline.h"
#include "Gui/Components/Track/PlayheadLineComponent.h"
#include "Gui/Components/Track/TimelineRuler.h"
#include "Gui/Components/Track/TrackClipSelectionDelta.h"
#include "Gui/Components/Track/TrackContentBlinkCursorComponent.h"
#include "Gui/Components/Track/TrackContentTimeSelectionOverlay.h"
#include "Gui/Components/Track/TrackSelectionOverlay.h"
#include "Model/ClipGainEnvelope.h"
#include "Model/Shot.h"
#include "Model/TrackDisplayController.h"
#include "Model/TrackLifecycleService.h"
#include "Model/Video.h"
#include "Model/VideoFile.h"
#include "Model/VideoTrackState.h"

// The panel of the timeline: lanes per visible track and their layout, what it paints
// behind the lanes, the refresh tick, clip moves across lanes with their commit, mirrored
// trims, auto-scroll and the move popup's anchor.

using paneltest::PanelFixture;

namespace
{
// Painted pixels are compared with these values, so a change to the panel's palette has to be made
// here too.
const juce::Colour background (0xff1a171c);
const juce::Colour gridLine (0xff2a262e);
const juce::Colour evenShot (0xff0d0b0e);

/** The panel's own painting, without its lanes and overlays. */
juce::Image paintPanelOnly (TrackContentPanel& panel)
{
    // The image starts fully transparent, so a pixel the panel does not paint keeps alpha 0. The
    // ruler row test relies on that to tell unpainted from painted background.
    juce::Image image (juce::Image::ARGB, panel.getWidth(), panel.getHeight(), true);
    juce::Graphics g (image);
    // Calling paint() directly draws no child components, as JUCE paints children from
    // paintEntireComponent().
    panel.paint (g);
    return image;
}

bool isColour (const juce::Image& image, int x, int y, juce::Colour expected)
{
    // A tolerance of 2 absorbs rounding from blending but keeps the shades apart. The closest pair
    // used here, the odd shot at about (20, 18, 22) and the background at (26, 23, 28), still
    // differs by 5 or more in each channel.
    return guitest::pixelNear (image, x, y, expected, 2);
}
} // namespace

//==============================================================================
using TrackContentPanelLayoutTest = PanelFixture;

TEST_F (TrackContentPanelLayoutTest, StacksOneLanePerVisibleTrackAndDropsHiddenOnes)
{
    // The fixture's rows are A, B, F, M and DIR, each 80 px high, so they start at y 0, 80, 160,
    // 240 and 320 in a panel 400 px high.
    const auto& visible = edit.getTrackDisplayController().getVisibleTracksInOrder();
    ASSERT_EQ (visible.size(), 5u);
    ASSERT_EQ (panel->getLanes().size(), 5u);
    for (size_t i = 0; i < visible.size(); ++i)
    {
        auto& lane = laneOf (*visible[i]);
        EXPECT_EQ (lane.getBounds(), juce::Rectangle<int> (0, (int) i * trackHeight, width, trackHeight))
            << visible[i]->getName();
        EXPECT_EQ (lane.getParentComponent(), panel.get());
    }

    // A track inside folder F: folding F hides it and its lane leaves the panel.
    const auto inner = edittest::addTrack (edit, TrackType::Audio, "C", folderTrack);
    settle();
    ASSERT_EQ (panel->getLanes().size(), 6u);
    // Kept as a raw pointer so that the old lane can still be asked for after the fold, when
    // findLane() no longer returns it.
    auto* innerLane = &laneOf (*inner);

    // The fold is stored first, rebuild() then brings the list of visible tracks in line with it,
    // and settle() lets the panel follow. Reading the lanes before the last step could show the
    // old rows.
    edit.getEditState().setFolderCollapsed (folderTrack->getId(), true);
    edit.getTrackHierarchyController().rebuild();
    settle();
    EXPECT_EQ (panel->getLanes().size(), 5u);
    EXPECT_EQ (panel->findLane (inner->getId()), nullptr);
    // Only the address is compared with the panel's children, so this check does not read the
    // lane, which may be gone by now.
    EXPECT_EQ (panel->getIndexOfChildComponent (innerLane), -1);
    EXPECT_EQ (laneOf (*monoTrack).getY(), 3 * trackHeight) << "M right below F";

    edit.getEditState().setFolderCollapsed (folderTrack->getId(), false);
    edit.getTrackHierarchyController().rebuild();
    settle();
    ASSERT_EQ (panel->getLanes().size(), 6u);
    EXPECT_EQ (laneOf (*inner).getParentComponent(), panel.get()) << "a new lane for the track shown again";
    const auto& shown = edit.getTrackDisplayController().getVisibleTracksInOrder();
    // The row is looked up in the display order instead of being written as a number, so the check
    // does not depend on where the hierarchy places a track inside F.
    const auto row = std::find (shown.begin(), shown.end(), inner) - shown.begin();
    EXPECT_EQ (laneOf (*inner).getY(), (int) row * trackHeight);
}

TEST_F (TrackContentPanelLayoutTest, ResizesBeforeAndAfterATrackMovesStackTheLanesInDisplayOrder)
{
    // The expected bounds come from the display order at the time of the call, so the same check
    // serves before and after the tracks are reordered.
    const auto expectStacked = [this] (int expectedWidth, const char* when)
    {
        const auto& visible = edit.getTrackDisplayController().getVisibleTracksInOrder();
        ASSERT_EQ (panel->getLanes().size(), visible.size()) << when;
        for (size_t i = 0; i < visible.size(); ++i)
            EXPECT_EQ (laneOf (*visible[i]).getBounds(),
                       juce::Rectangle<int> (0, (int) i * trackHeight, expectedWidth, trackHeight))
                << visible[i]->getName() << ", " << when;
    };
    // JUCE calls resized() only when the size really changes. Going one pixel wider and back gives
    // two layouts and ends at the starting width.
    panel->setSize (width + 1, 5 * trackHeight);
    panel->setSize (width, 5 * trackHeight);
    expectStacked (width, "resized twice");

    // This is a reference to the controller's own list, which may change with the move, so the old
    // row is saved as a number before the tracks are moved.
    const auto& before = edit.getTrackDisplayController().getVisibleTracksInOrder();
    const auto oldRow = std::find (before.begin(), before.end(), monoTrack) - before.begin();
    edit.getTrackLifecycleService().moveTracksByOneStepInContainingFolder ({monoTrack->getId()}, false);
    const auto& after = edit.getTrackDisplayController().getVisibleTracksInOrder();
    // Guards the rest of the test: if M had stayed in its row, a panel that kept a stale order
    // would pass unnoticed.
    ASSERT_NE (std::find (after.begin(), after.end(), monoTrack) - after.begin(), oldRow) << "M moved";
    settle();
    expectStacked (width, "after the move");

    // A resize after the move has to use the new order too, so a row order remembered from the
    // earlier resizes would show up here.
    panel->setSize (width - 7, 5 * trackHeight);
    expectStacked (width - 7, "resized after the move");
}

// A lane gets what is left of the panel below its top, at least 0 and at most the track's height.
// At a panel height of 200 the third lane starts at 160 and keeps 40 px, while the fourth and
// fifth would start at 240 and 320 and get none.
TEST_F (TrackContentPanelLayoutTest, LanesPastTheBottomAreCutThenZeroHigh)
{
    struct Case
    {
        int panelHeight;
        std::vector<int> heights;
    };
    for (const auto& c : std::vector<Case> {
             {400, {80, 80, 80, 80, 80}}, {200, {80, 80, 40, 0, 0}}, {80, {80, 0, 0, 0, 0}}, {0, {0, 0, 0, 0, 0}}})
    {
        // No settle() is needed, since setSize() lays the lanes out during the call.
        panel->setSize (width, c.panelHeight);
        std::vector<int> heights;
        for (const auto& track : edit.getTrackDisplayController().getVisibleTracksInOrder())
            heights.push_back (laneOf (*track).getHeight());
        EXPECT_EQ (heights, c.heights) << "panel height " << c.panelHeight;
    }
}

// The content starts at the smaller of the ruler height and the panel height when the row is
// shown, and at 0 otherwise. The second half checks the write-back of the panel's width to the
// edit state, which feeds the view's pixel range.
TEST_F (TrackContentPanelLayoutTest, RulerRowTakesTheTopAndTheViewWidthIsWrittenBeyondHalfAPixel)
{
    struct Case
    {
        bool row;
        int timelineHeight;
        int panelHeight;
        int expectedContentTop;
    };
    // In the second case a 30 px ruler meets a 20 px panel, so the content top is held at 20 and
    // lane B's top is min(20, 20 + 80) = 20, the panel's bottom edge.
    for (const auto& c :
         std::vector<Case> {{true, 30, 400, 30}, {true, 30, 20, 20}, {false, 30, 400, 0}, {true, 0, 400, 0}})
    {
        edit.getEditState().setTimelineHeight (c.timelineHeight);
        panel->setShowsEmbeddedRulerRow (c.row);
        panel->setSize (width, c.panelHeight);
        // Needed because the third and fourth cases share the height 400: setSize() then changes
        // nothing and would not take up the new ruler height on its own.
        panel->updateLayout();
        EXPECT_EQ (panel->getContentArea().getY(), c.expectedContentTop) << c.row << " " << c.timelineHeight;
        EXPECT_EQ (laneOf (*trackB).getY(), std::min (c.panelHeight, c.expectedContentTop + trackHeight));
        // The time selection is painted over the content area alone, while the drag overlay covers
        // the whole panel, ruler row included.
        EXPECT_EQ (panel->getTimeSelectionPainter().getBounds(), panel->getContentArea());
        EXPECT_EQ (panel->getDragOverlay().getBounds(), panel->getLocalBounds());
        EXPECT_EQ (panel->getRuler().isVisible(), c.row);
        EXPECT_EQ (panel->getCursorTimeline().isVisible(), c.row);
        if (! c.row)
            EXPECT_FALSE (panel->getPlayheadLine().isVisible()); // with the row, shown while playing
        if (c.row)
        {
            // The ruler is cut to the content top but the cursor timeline keeps its full height.
            // In the 20 px panel that makes the ruler 20 px high and the cursor timeline 30 px.
            EXPECT_EQ (panel->getRuler().getBounds(), juce::Rectangle<int> (0, 0, width, c.expectedContentTop));
            EXPECT_EQ (panel->getCursorTimeline().getBounds(), juce::Rectangle<int> (0, 0, width, c.timelineHeight));
            EXPECT_EQ (panel->getPlayheadLine().getBounds(), panel->getContentArea());
        }
    }

    struct WidthCase
    {
        float stored;
        int panelWidth;
        float expected;
    };
    // A stored width within half a pixel of the panel's is kept: 1000.4 against 1000 is 0.4 off
    // and stays, while 999.4 and 1000.6 are 0.6 off and become 1000. The written width is at least
    // 1, even for a panel 0 px wide.
    for (const auto& c : std::vector<WidthCase> {{1000.4f, 1000, 1000.4f},
                                                 {999.4f, 1000, 1000.0f},
                                                 {1000.6f, 1000, 1000.0f},
                                                 {5.0f, 1, 1.0f},
                                                 {5.0f, 0, 1.0f}})
    {
        edit.getEditState().setViewWidthPixels (c.stored);
        panel->setSize (c.panelWidth, 400);
        panel->updateLayout();
        EXPECT_FLOAT_EQ (edit.getEditState().getViewWidthPixels(), c.expected) << c.stored << " " << c.panelWidth;
    }
}

// Lanes outside the viewport put off their per-clip layout until scrolling shows them. The clip
// view must stand still while its lane is hidden and then land exactly where a full layout puts
// it.
TEST_F (TrackContentPanelLayoutTest, LanesOutOfViewAreLaidOutWhenTheyComeIntoView)
{
    const auto clip = addClip (*monoTrack, at (100), at (300));
    settle();
    juce::Viewport viewport; // shows A and B; M lies at 240 to 320
    viewport.setScrollBarsShown (false, false);
    // Passing false leaves the panel owned by the fixture, so the viewport does not delete it.
    viewport.setViewedComponent (panel.get(), false);
    viewport.setBounds (0, 0, width, 2 * trackHeight);
    auto& view = viewOf (laneOf (*monoTrack), *clip);
    const auto before = view.getBounds();

    edit.getEditState().setViewStartSampleF ((double) at (50));
    // The view start has moved by 50 px. A and B are laid out at once, and the three lanes below
    // the 160 px viewport are only marked as waiting.
    panel->updateLayout();
    EXPECT_EQ (panel->getLaneCountAwaitingLayout(), 3) << "F, M and DIR";
    EXPECT_EQ (view.getBounds(), before) << "no per-clip work out of view";

    // The viewport now shows y 240 to 400, which is M and DIR. F ends at 240, just above it, so it
    // is the one lane still waiting.
    viewport.setViewPosition (0, 3 * trackHeight);
    EXPECT_EQ (panel->getLaneCountAwaitingLayout(), 1) << "F is still out of view";
    const auto broughtIn = view.getBounds();
    EXPECT_EQ (broughtIn.getX(), before.getX() - 50);
    // Forces the full layout by hand. Equal bounds afterwards show that the put-off layout left
    // nothing undone.
    laneOf (*monoTrack).updateLayout();
    EXPECT_EQ (view.getBounds(), broughtIn) << "the same picture as a full layout";
    // Takes the panel out of the local viewport before that goes out of scope, so the fixture gets
    // it back without a parent.
    viewport.setViewedComponent (nullptr, false);
}

TEST_F (TrackContentPanelLayoutTest, AResizeLaysOutOnlyTheLanesInView)
{
    // Both clips run past the right edge: a wider panel shows more of each.
    const auto inView = addClip (*trackA, at (900), at (1500));
    const auto outOfView = addClip (*monoTrack, at (900), at (1500));
    settle();
    juce::Viewport viewport; // shows A and B; M lies at 240 to 320
    viewport.setScrollBarsShown (false, false);
    viewport.setViewedComponent (panel.get(), false);
    // The viewport is already 100 px wider than the panel, so the later resize stays inside it and
    // visibility depends on the vertical position alone.
    viewport.setBounds (0, 0, width + 100, 2 * trackHeight);
    auto& shown = viewOf (laneOf (*trackA), *inView);
    auto& waiting = viewOf (laneOf (*monoTrack), *outOfView);
    const auto before = waiting.getBounds();
    // The clip runs from x 900 to 1500 but its view is cut at the panel's right edge: 1000 - 900 =
    // 100 px. In a panel of 1100 px it becomes 200 px.
    ASSERT_EQ (before, juce::Rectangle<int> (900, 0, 100, trackHeight));
    const auto wider = before.withWidth (200);

    // The resize reaches the lanes in two parts. Every lane gets its new bounds at once, but a
    // lane out of view stays invisible and its clip views keep their old size.
    panel->setSize (width + 100, 5 * trackHeight);
    EXPECT_EQ (shown.getBounds(), wider);
    EXPECT_EQ (waiting.getBounds(), before) << "no per-clip work out of view";
    EXPECT_FALSE (laneOf (*monoTrack).isVisible());
    EXPECT_EQ (laneOf (*monoTrack).getWidth(), width + 100);
    EXPECT_EQ (panel->getLaneCountAwaitingLayout(), 3) << "F, M and DIR";

    // Scrolling alone has to finish the waiting lane, with no call to updateLayout() or settle()
    // in between.
    viewport.setViewPosition (0, 3 * trackHeight);
    EXPECT_TRUE (laneOf (*monoTrack).isVisible());
    EXPECT_EQ (waiting.getBounds(), wider) << "laid out when it comes into view";
    laneOf (*monoTrack).updateLayout();
    EXPECT_EQ (waiting.getBounds(), wider) << "the same picture as a full layout";
    viewport.setViewedComponent (nullptr, false);
}

// B is pushed down by A's new height but keeps its own size, so JUCE reports a move and no resize
// for it. Its clips must still follow the view start that changed in the same layout.
TEST_F (TrackContentPanelLayoutTest, ALaneMovedByTheTrackAboveFollowsANewView)
{
    const auto clip = addClip (*trackB, at (100), at (300));
    settle();
    auto& lane = laneOf (*trackB);
    const auto y = lane.getY();

    trackA->setHeight ((float) trackHeight + 20); // B moves down at its own size
    edit.getEditState().setViewStartSampleF ((double) at (50));
    panel->updateLayout();
    EXPECT_EQ (lane.getY(), y + 20);
    // The clip starts at 100 px and the view now starts at 50 px, so its view begins at x 50.
    EXPECT_EQ (viewOf (lane, *clip).getX(), 50);
}

TEST_F (TrackContentPanelLayoutTest, SelectionDeltaReachesOnlyTheNamedLane)
{
    const auto clip = addClip (*trackA, at (100), at (300));
    settle();
    auto& view = viewOf (laneOf (*trackA), *clip);
    ASSERT_FALSE (view.isSelected());

    // The delta is handed to the panel directly and the selection manager is left out, so a
    // selected view can only come from this dispatch.
    TrackClipSelectionDelta delta;
    delta.addedClips.push_back (wholeClip (*trackA, *clip));
    panel->dispatchSelectionDeltaToTrackContent ("no-such-track", delta);
    panel->dispatchSelectionDeltaToTrackContent ({}, delta);
    // The track is known here, but a delta that adds and removes nothing must leave the view as it
    // is.
    panel->dispatchSelectionDeltaToTrackContent (trackA->getId(), {});
    EXPECT_FALSE (view.isSelected()) << "dropped: unknown track, empty id, empty delta";

    panel->dispatchSelectionDeltaToTrackContent (trackA->getId(), delta);
    EXPECT_TRUE (view.isSelected());
}

//==============================================================================
using TrackContentPanelPaintTest = PanelFixture;

// The spacing in pixels is 48000 / fps / 128. At 75 fps a frame is 640 samples or 5 px, so the
// grid is drawn; at 93.75 fps it is 512 samples or exactly 4 px, which is not enough. At 24 fps it
// is 2000 samples or 15.625 px, and the first line lands on x 15.
TEST_F (TrackContentPanelPaintTest, FrameGridOnlyWhenFramesAreMoreThanFourPixelsApart)
{
    // 48 kHz at 128 samples per pixel (zoom levels are powers of two): the frame rate sets
    // the spacing of the frames.
    struct Case
    {
        float fps;
        int firstLineX;
        bool grid;
    };
    edit.getEditState().setProjectSampleRate (48000.0);
    for (const auto& c : std::vector<Case> {{93.75f, 4, false}, // exactly 4 px apart
                                            {187.5f, 2, false},
                                            {75.0f, 5, true},
                                            {24.0f, 15, true}})
    {
        edit.getEditState().setFrameRate (c.fps);
        const auto image = paintPanelOnly (*panel);
        const auto y = trackHeight + 10; // inside lane B: no folder tint
        EXPECT_EQ (isColour (image, c.firstLineX, y, gridLine), c.grid) << c.fps;
        // The last pixel row of the panel, y 399, shows that the lines run down to the bottom edge
        // and not just through the upper lanes.
        EXPECT_EQ (isColour (image, c.firstLineX, 5 * trackHeight - 1, gridLine), c.grid) << c.fps << ", bottom row";
        // Two pixels past the first line lies between two lines in the cases with a grid, so the
        // background must show through there.
        EXPECT_TRUE (isColour (image, c.firstLineX + 2, y, background)) << c.fps;
    }
}

// A rate of 0 gives no frame length to divide by. The point at y 200 lies in F's row, 160 to 240,
// so finding plain background there means the folder tint is left out as well.
TEST_F (TrackContentPanelPaintTest, FrameRateZeroLeavesOnlyTheBackground)
{
    edit.getEditState().setFrameRate (0.0f);
    const auto image = paintPanelOnly (*panel);
    for (const auto& [x, y] : std::vector<std::pair<int, int>> {{10, 10}, {500, 75}, {15, 200}, {990, 390}})
        EXPECT_TRUE (isColour (image, x, y, background)) << x << "," << y;
}

TEST_F (TrackContentPanelPaintTest, ShotEdgesFallOnGridLinesWhenTheDeviceRateDiffers)
{
    auto& state = edit.getEditState();
    state.setProjectSampleRate (48000.0);
    state.setFrameRate (25.0f); // 1920 samples, 15 px per frame
    // The panel must place frames by the project's 48000 Hz. With the device's 44100 Hz a frame
    // would be 1764 samples or about 13.8 px, and shot B would start near x 41 instead of 45.
    edit.getTransport()->sampleRate.store (44100);

    Video video ("v", std::make_shared<VideoFile> ("f", juce::File ("/tmp/reel.mov"), "Reel"), 0, 100, 0, 100, 100);
    // The shots follow one another without a gap over the video's 100 frames. Their shade goes by
    // position in the list: A and C are even, B is odd.
    ASSERT_TRUE (
        video.setShotsForRestore ({std::make_shared<Shot> ("v", 0, 3, "A"), std::make_shared<Shot> ("v", 3, 7, "B"),
                                   std::make_shared<Shot> ("v", 7, 100, "C")}));
    ASSERT_TRUE (edit.getVideoTrackState().setVideos ({video}));

    const auto image = paintPanelOnly (*panel);
    const auto y = trackHeight + 10;
    // Shot B covers frames [3, 7): x 45 to 105, each edge on its frame's grid line.
    const auto oddShot = evenShot.interpolatedWith (juce::Colour (0xff252129), 0.3f);
    // Samples one pixel on either side of both edges, so a shot that starts or ends a pixel off
    // its grid line fails here.
    for (const auto& [x, colour] : std::vector<std::pair<int, juce::Colour>> {
             {44, evenShot}, {45, gridLine}, {46, oddShot}, {104, oddShot}, {105, gridLine}, {106, evenShot}})
        EXPECT_TRUE (isColour (image, x, y, colour))
            << "x " << x << " " << image.getPixelAt (x, y).toDisplayString (true);
}

TEST_F (TrackContentPanelPaintTest, WithTheRulerRowBackgroundShotsAndGridStartBelowIt)
{
    auto& state = edit.getEditState();
    state.setProjectSampleRate (48000.0);
    state.setFrameRate (25.0f); // 15 px per frame
    state.setTimelineHeight (30);
    Video video ("v", std::make_shared<VideoFile> ("f", juce::File ("/tmp/reel.mov"), "Reel"), 0, 100, 0, 100, 100);
    ASSERT_TRUE (video.setShotsForRestore (
        {std::make_shared<Shot> ("v", 0, 3, "A"), std::make_shared<Shot> ("v", 3, 100, "B")}));
    ASSERT_TRUE (edit.getVideoTrackState().setVideos ({video}));
    panel->setShowsEmbeddedRulerRow (true);
    // The content is 160 px high below the ruler, so lane B covers y 110 to 190 and the last row,
    // 189, belongs to it.
    panel->setSize (width, 30 + 2 * trackHeight); // the bottom row in lane B: no folder tint

    // The ruler's rows are left to the ruler; from the content top to the panel's bottom: the
    // even shot, a grid line, the odd shot.
    const auto image = paintPanelOnly (*panel);
    const auto oddShot = evenShot.interpolatedWith (juce::Colour (0xff252129), 0.3f);
    const auto bottom = panel->getHeight() - 1;
    // Lines fall on multiples of 15, so x 20 lies inside shot A, x 45 is the line where B begins
    // and x 50 lies inside B.
    for (const auto& [x, colour] :
         std::vector<std::pair<int, juce::Colour>> {{20, evenShot}, {45, gridLine}, {50, oddShot}})
    {
        // Row 29 is the last one of the ruler. Alpha 0 means the panel painted nothing there, not
        // even its background.
        EXPECT_EQ (image.getPixelAt (x, 29).getAlpha(), 0) << "x " << x;
        EXPECT_TRUE (isColour (image, x, 30, colour)) << "x " << x << " " << image.getPixelAt (x, 30).toDisplayString (true);
        EXPECT_TRUE (isColour (image, x, bottom, colour)) << "x " << x;
    }
}

TEST_F (TrackContentPanelPaintTest, FolderRowsAreTintedWithABaseLine)
{
    // A frame rate above 0 is needed here, because at 0 the panel leaves folder rows untinted.
    edit.getEditState().setFrameRate (24.0f);
    // At this zoom a frame is far narrower than a pixel, so no grid line can fall on the sampled
    // points.
    edit.getEditState().setSamplesPerPixel (100000.0); // no grid
    const auto image = paintPanelOnly (*panel);
    const auto folderY = 2 * trackHeight; // F
    EXPECT_FALSE (isColour (image, 500, folderY + 10, background)) << "tinted";
    // The base line sits 8 px above the bottom of F's row, at y 160 + 80 - 8 = 232. The row just
    // above it, 231, must still have the plain tint, which is read from the image itself instead
    // of being spelled out.
    EXPECT_TRUE (isColour (image, 500, folderY + trackHeight - 8, juce::Colour (0xff332e38)));
    EXPECT_TRUE (isColour (image, 500, folderY + trackHeight - 9, image.getPixelAt (500, folderY + 10)));
    EXPECT_TRUE (isColour (image, 500, trackHeight + 10, background)) << "audio track B untinted";
}

//==============================================================================
using TrackContentPanelTickTest = PanelFixture;

TEST_F (TrackContentPanelTickTest, TheCursorFollowsThePlayheadOnlyWhilePlaying)
{
    auto& transport = *edit.getTransport();
    // Pixel 1500 lies beyond the 1000 px view, so following the playhead would have to change the
    // view start.
    transport.position.store (at (1500));
    tick();
    EXPECT_EQ (viewStart(), 0.0) << "stopped: the view stays";
    transport.playing.store (true);
    tick();
    EXPECT_GT (viewStart(), 0.0) << "playing: the view pages to the playhead";
    transport.playing.store (false);
}

// Playing with every lane selected (the group folder's and the folder's too) and lanes in
// automation mode without preview data: the group folder's (its volume, as it is made), B's
// showing its volume and M's showing none. The playhead moves, the cursor blinks, and a tick
// makes and frees nothing.
TEST_F (TrackContentPanelTickTest, ATickWhilePlayingWithSelectedLanesAllocatesNothing)
{
    addClip (*trackA, at (100), at (300));
    addClip (*trackB, at (150), at (350));
    showAutomation (*monoTrack);
    showAutomation (*trackB);
    edit.getEditState().setTrackSelectedAutomationParameterId (
        trackB->getId(), ParameterId::fromTrackId (trackB->getId(), NativeParameterKeys::volume));
    settle();
    std::vector<juce::String> all;
    for (const auto& [id, lane] : panel->getLanes())
    {
        all.push_back (id);
        // A clock that stands still keeps the blink line in one phase, so the ticks being measured
        // do not depend on how long the test takes.
        lane->setBlinkClock ([]() -> uint32_t { return 350; }); // the line's visible phase
    }
    selectionManager.setSelection (all);
    edit.getEditState().setCursorSample (at (400));
    auto& transport = *edit.getTransport();
    transport.playing.store (true);
    transport.position.store (at (10));
    // Showing the lines for the first time may allocate, so that one-off work is done before the
    // counters are read.
    tick(); // the blink lines are shown once

    // Counting covers this thread while the object lives, so it has to stay in scope until the
    // counters have been read again.
    const benchsupport::ScopedThreadWatch watch;
    if (! watch.isWatching())
    {
        // GTEST_SKIP() returns from the test, so the transport has to be stopped before it on this
        // path as well.
        transport.playing.store (false);
        GTEST_SKIP() << "allocation counting is not available in this build";
    }
    const auto allocationsBefore = benchsupport::allocationCount.load();
    const auto freesBefore = benchsupport::freeCount.load();
    for (int i = 1; i <= 4; ++i)
    {
        // The playhead goes to 30, 50, 70 and 90 px. It moves on each tick but stays inside the
        // 1000 px view, so no page turn adds work of its own.
        transport.position.store (at (10 + 20 * i)); // in view: no page turn
        tick();
    }
    // Both differences are taken before the checks below, so anything the test macros allocate
    // stays out of the result.
    const auto allocations = benchsupport::allocationCount.load() - allocationsBefore;
    const auto frees = benchsupport::freeCount.load() - freesBefore;
    transport.playing.store (false);

    EXPECT_EQ (allocations, 0);
    EXPECT_EQ (frees, 0);
    EXPECT_EQ (viewStart(), 0.0);
    EXPECT_TRUE (laneOf (*trackA).getBlinkCursor().isVisible());
}

//==============================================================================
using TrackMoveReachabilityTest = PanelFixture;

// Clips that share one channel count make audio tracks with that count reachable and the others
// unreachable. With mixed counts, no clips or no track found, audio tracks are neutral. Folder
// rows are unreachable in every case.
TEST_F (TrackMoveReachabilityTest, OneChannelCountIsReachableElseEveryAudioTrackIsNeutral)
{
    using R = TrackMoveReachabilityResolver::Reachability;
    const auto a = addClip (*trackA, 0, 1000);
    const auto b = addClip (*trackB, 0, 1000);
    const auto m = addClip (*monoTrack, 0, 1000);
    // DIR is the last visible row and the fixture gives no handle to it here, so its id is taken
    // from the display order.
    const auto dirId = edit.getTrackDisplayController().getVisibleTracksInOrder().back()->getId();

    struct Case
    {
        const char* name;
        std::vector<EditState::SelectedClip> clips;
        R stereo, mono, folder;
    };
    for (const auto& c : std::vector<Case> {
             {"two stereo",
              {{a->getId(), trackA->getId()}, {b->getId(), trackB->getId()}},
              R::Reachable,
              R::Unreachable,
              R::Unreachable},
             {"mono", {{m->getId(), monoTrack->getId()}}, R::Unreachable, R::Reachable, R::Unreachable},
             {"mixed",
              {{a->getId(), trackA->getId()}, {m->getId(), monoTrack->getId()}},
              R::Neutral,
              R::Neutral,
              R::Unreachable},
             {"none", {}, R::Neutral, R::Neutral, R::Unreachable},
             {"unknown track", {{a->getId(), "gone"}, {a->getId(), {}}}, R::Neutral, R::Neutral, R::Unreachable}})
    {
        const auto reach = TrackMoveReachabilityResolver::resolve (edit, c.clips);
        // The result holds an entry for each track of the edit, visible or not, so the at()
        // lookups below can count on finding their ids.
        EXPECT_EQ (reach.size(), edit.getTracks().size()) << c.name;
        EXPECT_EQ (reach.at (trackA->getId()), c.stereo) << c.name;
        EXPECT_EQ (reach.at (trackB->getId()), c.stereo) << c.name;
        EXPECT_EQ (reach.at (monoTrack->getId()), c.mono) << c.name;
        EXPECT_EQ (reach.at (folderTrack->getId()), c.folder) << c.name;
        EXPECT_EQ (reach.at (dirId), c.folder) << c.name;
    }
}

// The range runs from the earliest start to the latest end: clips at 100 to 200 and 50 to 120 give
// 50 to 200. A clip is looked up on the track its entry names, so a right clip id under the wrong
// track or a folder counts as not found.
TEST_F (TrackMoveReachabilityTest, SelectedClipRangeSpansTheClipsFoundOnAudioTracks)
{
    const auto a = addClip (*trackA, at (100), at (200));
    const auto b = addClip (*trackB, at (50), at (120));
    using Range = std::optional<std::pair<int64_t, int64_t>>;
    struct Case
    {
        const char* name;
        std::vector<EditState::SelectedClip> clips;
        Range expected;
    };
    for (const auto& c :
         std::vector<Case> {{"both",
                             {{a->getId(), trackA->getId()}, {b->getId(), trackB->getId()}},
                             std::make_pair (at (50), at (200))},
                            {"one", {{a->getId(), trackA->getId()}}, std::make_pair (at (100), at (200))},
                            {"wrong track", {{a->getId(), trackB->getId()}}, std::nullopt},
                            {"folder", {{a->getId(), folderTrack->getId()}}, std::nullopt},
                            {"none", {}, std::nullopt}})
        EXPECT_EQ (SelectedClipRangeResolver::resolve (edit, c.clips), c.expected) << c.name;

    // The panel's command puts the same range, taken from the current selection, into the edit
    // state as its time selection.
    clipSelection.setSelectedClips ({{a->getId(), trackA->getId()}});
    ASSERT_TRUE (panel->selectTimeRangeFromSelectedClips());
    ASSERT_TRUE (edit.getEditState().getSelectionRange().has_value());
    EXPECT_EQ (edit.getEditState().getSelectionRange()->start, at (100));
    EXPECT_EQ (edit.getEditState().getSelectionRange()->end, at (200));
}

//==============================================================================
class TrackContentPanelMoveTest : public PanelFixture
{
protected:
    void SetUp() override
    {
        // The base set-up must run first, as it makes the tracks and the panel used below.
        PanelFixture::SetUp();
        clip = addClip (*trackA, at (100), at (300));
        // Gives lane A its view of the new clip, which the drags then press on.
        settle();
        clipSelection.setSelectedClips ({{clip->getId(), trackA->getId()}});
    }

    /** The track and start of the clip with this test's clip id, wherever it is now. */
    std::pair<juce::String, int64_t> placeOfClip() const
    {
        // Searches the three audio tracks by clip id. If the clip is on none of them, the result
        // is an empty name and sample 0, which matches no place the tests expect.
        for (const auto& track : {trackA, trackB, monoTrack})
            for (const auto& c : track->getClips())
                if (c->getId() == clip->getId())
                    return {track->getName(), c->getSessionStartSample()};
        return {};
    }

    /** Lane A's clip, pressed at x 150 and released at the point, through a midway step. */
    void dragTo (juce::Point<float> to)
    {
        // The press lies inside the clip, 100 to 300, and halfway down lane A. The move is the
        // difference to the release point, so letting go at x 250 shifts the clip by 100 px and
        // not to x 250.
        const juce::Point<float> press (150.0f, 40.0f);
        pressAndDrag (clip, *trackA, press, {(press + to) / 2.0f, to});
        release (clip, *trackA, to, press);
    }

    std::shared_ptr<AudioClip> clip;
};

TEST_F (TrackContentPanelMoveTest, ADragShowsReachabilityAndCommitsMoveClipsOnTheDestination)
{
    const juce::Point<float> press (150.0f, 40.0f);
    // The last point is 100 px to the right and at y 120, inside lane B's 80 to 160. The clip must
    // therefore land on B at 100 + 100 = 200 px.
    pressAndDrag (clip, *trackA, press, {{200.0f, 80.0f}, {250.0f, 120.0f}});
    ASSERT_TRUE (panel->isDragOverlayShown());
    EXPECT_TRUE (panel->getDragOverlay().isVisible());
    EXPECT_EQ (laneOf (*trackB).getMoveReachabilityState(), TrackContent::MoveReachabilityState::Reachable);
    EXPECT_EQ (laneOf (*monoTrack).getMoveReachabilityState(), TrackContent::MoveReachabilityState::Unreachable);
    EXPECT_EQ (laneOf (*folderTrack).getMoveReachabilityState(), TrackContent::MoveReachabilityState::Unreachable);
    EXPECT_TRUE (laneOf (*trackA).isMovePreviewActive());

    release (clip, *trackA, {250.0f, 120.0f}, press);
    EXPECT_EQ (edit.getUndoManager().getUndoDescription(), "Move Clips");
    EXPECT_EQ (placeOfClip(), std::make_pair (juce::String ("B"), at (200)));
    // Both selections follow the clip to its new track. An entry that still paired the clip with A
    // would name a place where it no longer is.
    EXPECT_EQ (selectionManager.getSelectedTrackIds(), std::vector<juce::String> {trackB->getId()});
    EXPECT_EQ (clipSelection.getSelectedClips(),
               (std::vector<EditState::SelectedClip> {{clip->getId(), trackB->getId()}}));
    EXPECT_FALSE (panel->isDragOverlayShown());
    EXPECT_FALSE (panel->getDragOverlay().isVisible());
    // The drag marked other lanes besides its source and destination, so each lane is checked for
    // leftover state.
    for (const auto& [id, lane] : panel->getLanes())
    {
        EXPECT_FALSE (lane->isMovePreviewActive());
        EXPECT_EQ (lane->getMoveReachabilityState(), TrackContent::MoveReachabilityState::Neutral);
    }
}

TEST_F (TrackContentPanelMoveTest, TheCursorMovesByTheTimeDeltaNeverBelowZero)
{
    struct Case
    {
        const char* name;
        int64_t cursorBefore;
        juce::Point<float> to;
        int64_t cursorAfter;
    };
    // The cursor gets the clip's time shift and not its new position: 400 + 100 = 500, and 10 - 50
    // is held at 0. A change of track with no shift in time leaves it where it was.
    for (const auto& c : std::vector<Case> {{"track change only", at (400), {150.0f, 120.0f}, at (400)},
                                            {"later", at (400), {250.0f, 40.0f}, at (500)},
                                            {"earlier, held at 0", at (10), {100.0f, 40.0f}, 0}})
    {
        cursor.setCursorSample (c.cursorBefore);
        dragTo (c.to);
        EXPECT_EQ (edit.getUndoManager().getUndoDescription(), "Move Clips") << c.name;
        EXPECT_EQ (edit.getEditState().getCursorSample(), c.cursorAfter) << c.name;
        // The next case presses at x 150 in lane A again, so the clip has to be back there, have
        // its view and be selected.
        ASSERT_TRUE (edit.getUndoManager().undo()) << c.name;
        settle();
        clipSelection.setSelectedClips ({{clip->getId(), trackA->getId()}});
    }
}

TEST_F (TrackContentPanelMoveTest, MovingPastTheProjectEndExtendsItAndOneUndoRestoresBoth)
{
    auto& state = edit.getEditState();
    state.setProjectEndSample (at (400));
    // The clip is 200 px long and now starts at 400, so it ends 200 px past the old project end.
    dragTo ({450.0f, 40.0f}); // +300 px: the clip ends at 600 px
    EXPECT_EQ (placeOfClip(), std::make_pair (juce::String ("A"), at (400)));
    EXPECT_EQ (state.getProjectEndSample(), at (600));

    // A single undo() must bring back both values, which holds only if the extension and the move
    // share one transaction.
    ASSERT_TRUE (edit.getUndoManager().undo());
    EXPECT_EQ (placeOfClip(), std::make_pair (juce::String ("A"), at (100)));
    EXPECT_EQ (state.getProjectEndSample(), at (400));
}

TEST_F (TrackContentPanelMoveTest, AClickCommitsNothing)
{
    const auto before = edit.getUndoManager().getNumActionsInCurrentTransaction();
    // A move of one pixel counts as a click. The clip must not shift by 128 samples, nor may an
    // empty step enter the history.
    dragTo ({151.0f, 40.0f});
    EXPECT_EQ (edit.getUndoManager().getNumActionsInCurrentTransaction(), before);
    EXPECT_NE (edit.getUndoManager().getUndoDescription(), "Move Clips");
    EXPECT_EQ (placeOfClip(), std::make_pair (juce::String ("A"), at (100)));
}

TEST_F (TrackContentPanelMoveTest, DeletingTheDraggedClipEndsTheDragAndItsAutoScroll)
{
    const juce::Point<float> press (150.0f, 40.0f);
    pressAndDrag (clip, *trackA, press, {{200.0f, 40.0f}});
    ASSERT_TRUE (panel->isDragOverlayShown());
    // The right zone begins at x 900. The first tick inside it only sets the anchor at 960, and
    // the second, 30 px further on, scrolls.
    pointer = {960, 40};
    tick(); // enters the right zone
    pointer = {990, 40};
    tick();
    ASSERT_GT (viewStart(), 0.0) << "the drag scrolls while it lives";
    const auto scrolledTo = viewStart();

    pointer = {500, 40}; // a refresh tick while the change settles must not scroll
    ClipEditCommands commands (edit, selectionManager, {});
    ASSERT_TRUE (commands.deleteClipsInSelection (Edit::TransactionMode::NewTransaction));
    settle();
    // The pointer returns to the scrolling zone before the ticks below. If the drag or its anchor
    // had outlived the clip, they would move the view.
    pointer = {990, 40};

    EXPECT_FALSE (panel->isDragOverlayShown());
    EXPECT_FALSE (panel->getDragOverlay().isVisible());
    EXPECT_FALSE (panel->getTrimOverlay().isVisible());
    EXPECT_FALSE (panel->getDragController().isPreviewActive());
    EXPECT_FALSE (panel->isAutoScrollAnchorActive());
    for (const auto& [id, lane] : panel->getLanes())
        EXPECT_FALSE (lane->isMovePreviewActive());
    for (int i = 0; i < 3; ++i)
        tick();
    EXPECT_EQ (viewStart(), scrolledTo) << "later ticks do not scroll";
    // The deleted clip must not come back on another track through a late commit of the drag.
    EXPECT_TRUE (trackB->getClips().empty());
}

TEST_F (TrackContentPanelMoveTest, HidingThePanelDropsTheDragCommittingNothing)
{
    const juce::Point<float> press (150.0f, 40.0f);
    // JUCE reports a visibility change only when the flag really changes, so the panel has to be
    // visible before hiding it can have an effect.
    panel->setVisible (true);
    pressAndDrag (clip, *trackA, press, {{250.0f, 120.0f}});
    ASSERT_TRUE (panel->isDragOverlayShown());
    panel->setVisible (false);
    EXPECT_FALSE (panel->isDragOverlayShown());
    EXPECT_FALSE (panel->getDragController().isPreviewActive());
    // The mouse button is still released after the drag was dropped. This late event must find no
    // move to commit.
    release (clip, *trackA, {250.0f, 120.0f}, press);
    EXPECT_EQ (placeOfClip(), std::make_pair (juce::String ("A"), at (100)));
    EXPECT_NE (edit.getUndoManager().getUndoDescription(), "Move Clips");
}

TEST_F (TrackContentPanelMoveTest, TrimPreviewIsShownOverAllLanesUntilCleared)
{
    panel->updateClipTrimPreview (trackA->getId(), clip->getId(), at (150), true, false, 150.0f);
    EXPECT_TRUE (panel->isTrimOverlayShown());
    EXPECT_TRUE (panel->getTrimOverlay().isVisible());
    ASSERT_TRUE (panel->getTrimController().getPreview().has_value());
    EXPECT_EQ (panel->getTrimController().getPreview()->sessionStart, at (150));

    // An update that cannot find its clip leaves the last good preview in place instead of
    // blanking the overlay.
    panel->updateClipTrimPreview (trackA->getId(), "no-such-clip", at (160), true, false, 160.0f);
    EXPECT_EQ (panel->getTrimController().getPreview()->sessionStart, at (150)) << "no preview built: kept";

    panel->clearClipTrimPreview();
    EXPECT_FALSE (panel->isTrimOverlayShown());
    EXPECT_FALSE (panel->getTrimOverlay().isVisible());
    EXPECT_EQ (clip->getSessionStartSample(), at (100)) << "a preview edits nothing";
}

// The selection overlay lies above the lanes and decides by hitTest() whether a press is its own.
// It has to look past overlays that only draw, or a visible trim preview would make the lane below
// unreachable.
TEST_F (TrackContentPanelMoveTest, EmptyLaneAreaReachesTheTimeSelectionPastEveryOverlayThatOnlyDraws)
{
    auto& overlay = panel->getSelectionOverlay();
    for (const bool rulerRow : {false, true})
    {
        SCOPED_TRACE (rulerRow ? "with the ruler row" : "without it");
        panel->setShowsEmbeddedRulerRow (rulerRow);
        // The trim preview's overlay spans every lane while it shows.
        panel->updateClipTrimPreview (trackA->getId(), clip->getId(), at (150), true, false, 150.0f);
        settle();
        ASSERT_TRUE (panel->getTrimOverlay().isVisible());

        // Read after settle(), because the ruler row moves the lanes down in the second round.
        const auto lane = laneOf (*trackA).getBounds();
        // The clip covers x 100 to 300, so 600 is empty lane and 200 is on the clip.
        const juce::Point<int> empty (600, lane.getCentreY()), onClip (200, lane.getCentreY());
        const auto* under = overlay.findUnderlyingComponent (empty);
        // The lane itself or one of its children may be found, since both mean that the drawing
        // overlays were skipped.
        EXPECT_TRUE (under == &laneOf (*trackA) || (under != nullptr && laneOf (*trackA).isParentOf (under)));
        // hitTest() takes points relative to the overlay while the points here are relative to the
        // panel, so the overlay's position is subtracted.
        EXPECT_TRUE (overlay.hitTest (empty.x - overlay.getX(), empty.y - overlay.getY()));
        EXPECT_FALSE (overlay.hitTest (onClip.x - overlay.getX(), onClip.y - overlay.getY()))
            << "a press on the clip is the clip view's";
        panel->clearClipTrimPreview();

        // A click there clears the clip selection and puts the cursor at the pressed sample.
        clipSelection.setSelectedClips ({{clip->getId(), trackA->getId()}});
        const auto at600 = overlay.getLocalPoint (panel.get(), empty.toFloat());
        overlay.mouseDown (guitest::mouseEvent (overlay, at600, guitest::left));
        overlay.mouseUp (guitest::mouseEvent (overlay, at600, guitest::none));
        EXPECT_TRUE (clipSelection.getSelectedClipEntries().empty());
        EXPECT_EQ (edit.getEditState().getCursorSample(), at (600));
    }
}

TEST_F (TrackContentPanelMoveTest, EscapeInTheWindowCancelsAClipGainDragOnALaneAndOtherwiseIsLeftAlone)
{
    // A gain point at x 150 of lane A's clip, its curve shown.
    ClipGainEnvelope envelope;
    envelope.setClipStartSample (clip->getSessionStartSample());
    // Points are placed in session samples and not relative to the clip's start: 150 shows at x
    // 150 although the clip begins at 100.
    envelope.setPoints ({{at (150), ClipGainEnvelope::neutralValue}, {at (250), ClipGainEnvelope::neutralValue}});
    clip->setClipGainEnvelope (envelope);
    edit.getEditState().setTrackClipGainVisibility (trackA->getId(), true);
    settle();
    auto& lane = laneOf (*trackA);
    auto& overlay = lane.getClipGainOverlay();
    const auto area = viewOf (lane, *clip).getContentLayout().waveformBounds;
    // The curve keeps 2 px free at the top and bottom, with value 1 at the upper end and 0 at the
    // lower. In an area 44 px high, 40 px are left, so a value of 0.75 would lie 2 + 10 = 12 px
    // below the top.
    const juce::Point<float> point (150.0f, area.getY() + 2.0f + (area.getHeight() - 4.0f) * (1.0f - ClipGainEnvelope::neutralValue));
    const auto escape = juce::KeyPress (juce::KeyPress::escapeKey);
    EXPECT_FALSE (panel->offerKeyToCurveGesture (escape)) << "no gesture: Escape keeps its meaning";

    // The number of undo steps is taken before the press, so a step opened at any time during the
    // cancelled gesture shows up at the end.
    const auto steps = edit.getUndoManager().getUndoDescriptions().size();
    overlay.mouseDown (guitest::mouseEvent (overlay, point, guitest::left));
    overlay.mouseDrag (guitest::mouseEvent (overlay, point - juce::Point<float> (0.0f, 20.0f), guitest::left, point));
    EXPECT_FALSE (panel->offerKeyToCurveGesture (juce::KeyPress ('b'))) << "only Escape belongs to the gesture";
    EXPECT_TRUE (panel->offerKeyToCurveGesture (escape));
    // The button is still down after Escape, so more drag events and a release arrive. They must
    // neither revive the gesture nor store a value.
    overlay.mouseDrag (guitest::mouseEvent (overlay, point - juce::Point<float> (0.0f, 25.0f), guitest::left, point));
    overlay.mouseUp (guitest::mouseEvent (overlay, point - juce::Point<float> (0.0f, 25.0f), guitest::none, point));
    EXPECT_EQ (clip->getClipGainEnvelope().getPoints().front().value, ClipGainEnvelope::neutralValue);
    EXPECT_EQ (edit.getUndoManager().getUndoDescriptions().size(), steps);
    // With the gesture over, Escape is no longer taken and is free for its other uses.
    EXPECT_FALSE (panel->offerKeyToCurveGesture (escape));
}

//==============================================================================
using TrackContentPanelAutoScrollTest = TrackContentPanelMoveTest;

TEST_F (TrackContentPanelAutoScrollTest, ARestingPointerScrollsAConstantStepBeyondItsAnchor)
{
    // A trim feeds the pointer x; zones are the outer 100 px of the 1000 px panel. One step
    // is round(128 samples per pixel x depth x 0.3).
    struct Case
    {
        const char* name;
        double startBefore;
        std::vector<float> xs; // one per tick
        std::vector<double> starts;
    };
    // The first tick in a zone sets the anchor, and depth is counted from there: 980 - 950 = 30
    // gives 128 x 30 x 0.3 = 1152 samples per tick. On the left, 2000 - 1152 = 848, and the next
    // step is held at 0. Going from the right zone to the left one sets a new anchor at 50, so
    // that tick does not scroll.
    for (const auto& c : std::vector<Case> {
             {"right, deeper", 0.0, {950.0f, 980.0f, 980.0f, 980.0f}, {0.0, 1152.0, 2304.0, 3456.0}},
             {"right, resting at the anchor", 0.0, {950.0f, 950.0f, 950.0f}, {0.0, 0.0, 0.0}},
             {"right, back behind the anchor", 0.0, {950.0f, 980.0f, 940.0f}, {0.0, 1152.0, 1152.0}},
             {"middle", 0.0, {500.0f, 500.0f}, {0.0, 0.0}},
             {"left, stops at 0", 2000.0, {50.0f, 20.0f, 20.0f, 20.0f}, {2000.0, 848.0, 0.0, 0.0}},
             {"right then left re-anchors", 0.0, {950.0f, 980.0f, 50.0f, 20.0f}, {0.0, 1152.0, 1152.0, 0.0}}})
    {
        edit.getEditState().setViewStartSampleF (c.startBefore);
        std::vector<double> starts;
        for (const auto x : c.xs)
        {
            // The preview is sent again before each tick, even at the same x, as a pointer at rest
            // must go on scrolling.
            panel->updateClipTrimPreview (trackA->getId(), clip->getId(), at (150), true, false, x);
            tick();
            starts.push_back (viewStart());
        }
        EXPECT_EQ (starts, c.starts) << c.name;
        // Ends the gesture and drops its anchor, so the next case starts by setting its own.
        panel->clearClipTrimPreview();
        EXPECT_FALSE (panel->isAutoScrollAnchorActive()) << c.name;
    }
}

TEST_F (TrackContentPanelAutoScrollTest, ARangeSelectionScrollsAndItsEndFollowsThePointer)
{
    const auto event = [] (float x) { return SelectionPointerEvent {x, 40.0f, width}; };
    selectionManager.pointerDown (event (500.0f));
    selectionManager.pointerDrag (event (950.0f));
    tick();
    EXPECT_EQ (viewStart(), 0.0) << "entering the zone";
    selectionManager.pointerDrag (event (980.0f));
    tick();
    EXPECT_EQ (viewStart(), 1152.0);
    const auto range = selectionManager.getSelectionRangeSamples();
    ASSERT_TRUE (range.has_value());
    // Here the scroll step itself has to move the range's end, as no drag event follows it: 1152 +
    // 980 x 128 = 126592 samples.
    EXPECT_EQ (range->second, 1152 + at (980)) << "the end is under the pointer in the scrolled view";
    selectionManager.pointerUp();
    tick();
    EXPECT_FALSE (panel->isAutoScrollAnchorActive());
}

TEST_F (TrackContentPanelAutoScrollTest, NoGestureNoScrollAndTheAnchorIsCleared)
{
    panel->updateClipTrimPreview (trackA->getId(), clip->getId(), at (150), true, false, 950.0f);
    tick();
    EXPECT_TRUE (panel->isAutoScrollAnchorActive());
    panel->clearClipTrimPreview();
    // The pointer is deep in the right zone but no gesture is running, so its position alone must
    // not scroll or set an anchor.
    pointer = {990, 120};
    tick();
    EXPECT_FALSE (panel->isAutoScrollAnchorActive());
    EXPECT_EQ (viewStart(), 0.0);
}

TEST_F (TrackContentPanelAutoScrollTest, AVerticalDragStepsOneToTwelvePixelsWithinTheContent)
{
    // The panel (400 px of lanes) in a viewport 200 px high: edge zones of 24 px.
    juce::Viewport viewport;
    viewport.setViewedComponent (panel.get(), false);
    viewport.setScrollBarsShown (false, false);
    viewport.setBounds (0, 0, width, 200);
    struct Case
    {
        int viewY;
        int pointerYInView; // from the viewport's top
        int expectedViewY;
    };
    // The step is 12 px at the edge and shrinks in proportion to 1 px at the zone's inner border:
    // at 12 px from the top it is 6, so 100 becomes 94. Distance 24 still counts as inside. The
    // view stays within 0 and 400 - 200 = 200, so 5 - 12 gives 0 and 195 + 12 gives 200.
    for (const auto& c : std::vector<Case> {{100, 0, 88},
                                            {100, 12, 94},
                                            {100, 23, 99},
                                            {100, 24, 99},
                                            {100, 100, 100},
                                            {100, 176, 101},
                                            {100, 200, 112},
                                            {5, 0, 0},
                                            {195, 200, 200},
                                            {200, 199, 200}})
    {
        viewport.setViewPosition (0, c.viewY);
        const juce::Point<float> press (150.0f, 40.0f);
        pressAndDrag (clip, *trackA, press, {{150.0f, 50.0f}});
        ASSERT_TRUE (panel->isDragOverlayShown());
        // The pointer is given in panel coordinates, so the scroll position is added to its place
        // in the viewport. An x of 500 is outside both side zones and keeps the view from
        // scrolling sideways.
        pointer = {500, c.viewY + c.pointerYInView};
        tick();
        EXPECT_EQ (viewport.getViewPositionY(), c.expectedViewY) << c.viewY << " " << c.pointerYInView;
        // The preview is cancelled before the button goes up, so the release commits no move and
        // the clip is in the same place for the next case.
        panel->cancelClipGesturePreviews();
        viewOf (laneOf (*trackA), *clip).mouseUp (viewEvent (viewOf (laneOf (*trackA), *clip), press, press));
    }
    viewport.setViewedComponent (nullptr, false);
}

//==============================================================================
using TrackContentPanelPopupTest = PanelFixture;

TEST_F (TrackContentPanelPopupTest, ThePopupPointsAtTheCursorAboveTheFirstSelectedLane)
{
    struct Case
    {
        const char* name;
        double viewStartSample;
        int64_t cursorSample;
        std::vector<juce::String> selected;
        juce::Rectangle<int> expected;
    };
    // The target is a 2 x 2 box centred on the cursor's x, which is held within 0 to 999: a cursor
    // at 5000 gives 999 - 1 = 998. Its top is 4 px above the selected lane, 80 - 4 = 76 for B, and
    // is held at 0 for the first lane or when no track is selected.
    for (const auto& c : std::vector<Case> {
             {"left of the view", (double) at (100), at (10), {}, {-1, 0, 2, 2}},
             {"in view, track B", 0.0, at (300), {trackB->getId()}, {299, trackHeight - 4, 2, 2}},
             {"right of the view", 0.0, at (5000), {monoTrack->getId()}, {998, 3 * trackHeight - 4, 2, 2}},
             {"first lane at the top",
              0.0,
              at (0),
              {edit.getTrackDisplayController().getVisibleTracksInOrder().front()->getId()},
              {-1, 0, 2, 2}}})
    {
        edit.getEditState().setViewStartSampleF (c.viewStartSample);
        cursor.setCursorSample (c.cursorSample);
        selectionManager.setSelection (c.selected);
        EXPECT_EQ (panel->getMoveSelectedClipsPopupTarget(), std::optional<juce::Rectangle<int>> (c.expected))
            << c.name;
    }

    // A panel without width has no pixel for the cursor, so there is no target at all instead of a
    // box at some made-up place.
    panel->setSize (0, 400);
    EXPECT_FALSE (panel->getMoveSelectedClipsPopupTarget().has_value()) << "no valid view";
}
