#include "PanelFixture.h"

#include "../../ScreenCapture_linux.h"
#include "Editing/ViewRangeMapper.h"
#include "Platform/Windows/WindowEventQueueDrain.h"

// The timeline panel in a real window, inside a viewport that shows three of its five
// lanes: its screenshot, and clips dragged with the real pointer through the X server (the
// auto-scroll reads the real pointer here).

namespace paneltest
{
class TrackContentPanelWindow : public PanelFixture
{
protected:
    void SetUp() override
    {
        PanelFixture::SetUp();
        edit.getEditState().setFrameRate (25.0f);
        edit.getEditState().setProjectSampleRate (48000.0);
        a1 = addClip (*trackA, at (100), at (300), at (20), at (20));
        a2 = addClip (*trackA, at (400), at (600));
        b1 = addClip (*trackB, at (150), at (350));
        m1 = addClip (*monoTrack, at (200), at (500));
        settle();
        panel->setScreenPointerSource ({});
        panel->setVisible (true);

        viewport.setScrollBarsShown (false, false);
        viewport.setViewedComponent (panel.get(), false);
        viewport.setBounds (0, 0, width, 3 * trackHeight);
        window.setContentNonOwned (&viewport, true);
        window.setTopLeftPosition (40, 40);
        window.setVisible (true);
        // The real pointer reaches the window once the X server shows it.
        ASSERT_TRUE (test::pumpMessagesUntil (
            [this]
            {
                return window.getPeer() != nullptr && window.isShowing()
                       && screencapture::isViewable (window.getWindowHandle());
            },
            std::chrono::seconds (20)));
        settle();
    }

    void TearDown() override
    {
        window.clearContentComponent();
        viewport.setViewedComponent (nullptr, false);
        PanelFixture::TearDown();
    }

    juce::Point<int> screenOf (juce::Point<int> panelPoint) const { return panel->localPointToGlobal (panelPoint); }

    void move (juce::Point<int> panelPoint)
    {
        const auto p = screenOf (panelPoint);
        // Synchronous: the pointer is there when it returns (what the auto-scroll reads), and
        // the framework takes the motions in order; a step that reads what they did waits.
        test::runXdotool ({"mousemove", "--sync", juce::String (p.x), juce::String (p.y)});
    }

    bool waitFor (const std::function<bool()>& condition)
    {
        return test::pumpMessagesUntil (condition, std::chrono::seconds (20));
    }

    platform::WindowEventQueueDrain windowEvents;
    juce::Viewport viewport;
    juce::DocumentWindow window {"Timeline panel", juce::Colours::black, 0};
    std::shared_ptr<AudioClip> a1, a2, b1, m1;
};

TEST_F (TrackContentPanelWindow, WritesItsScreenshot)
{
    clipSelection.setSelectedClips ({{a2->getId(), trackA->getId()}});
    selectionManager.setSelection ({trackA->getId()});
    viewport.repaint();
    settle();
    const auto image = viewport.createComponentSnapshot (viewport.getLocalBounds());
    ASSERT_TRUE (guitest::writePng (image, guitest::screenshotFolder().getChildFile ("timeline-panel.png")));

    // Frame grid lines every 15 px (25 fps at 48 kHz, 128 samples per pixel) on lane B's
    // empty part; the lane area's background between them.
    const auto y = trackHeight + 40;
    EXPECT_TRUE (guitest::pixelNear (image, 900, y, juce::Colour (0xff2a262e), 3))
        << image.getPixelAt (900, y).toDisplayString (true);
    EXPECT_TRUE (guitest::pixelNear (image, 907, y, juce::Colour (0xff1a171c), 3))
        << image.getPixelAt (907, y).toDisplayString (true);
}

TEST_F (TrackContentPanelWindow, RealPointerMovesAClipToAnotherLaneAndScrollsAtTheEdge)
{
    ASSERT_TRUE (juce::File ("/usr/bin/xdotool").existsAsFile()) << "scripts/setup installs xdotool";

    // a1 from lane A down to lane B, 50 px later.
    move ({150, 40});
    test::runXdotool ({"mousedown", "1"});
    move ({170, 60});
    move ({200, 120});
    waitFor (
        [this]
        {
            return panel->isDragOverlayShown()
                   && laneOf (*monoTrack).getMoveReachabilityState() == TrackContent::MoveReachabilityState::Unreachable;
        });
    EXPECT_TRUE (panel->isDragOverlayShown());
    EXPECT_EQ (laneOf (*monoTrack).getMoveReachabilityState(), TrackContent::MoveReachabilityState::Unreachable);
    test::runXdotool ({"mouseup", "1"});
    ASSERT_TRUE (waitFor ([this] { return edit.getUndoManager().getUndoDescription() == "Move Clips"; }));
    EXPECT_EQ (selectionManager.getSelectedTrackIds(), std::vector<juce::String> {trackB->getId()});
    ASSERT_EQ (clipSelection.getSelectedClips().size(), 1u);
    EXPECT_EQ (clipSelection.getSelectedClips().front().trackId, trackB->getId());
    EXPECT_EQ (clipSelection.getSelectedClips().front().clipId, a1->getId());
    EXPECT_EQ (trackA->getClips().size(), 1u);

    // a2 held in the right edge zone, deeper than where it entered: every tick scrolls.
    settle();
    move ({450, 40});
    test::runXdotool ({"mousedown", "1"});
    move ({700, 40});
    move ({920, 40});
    ASSERT_TRUE (waitFor ([this] { return panel->isDragOverlayShown(); }));
    tick(); // enters the zone
    move ({980, 40});
    std::vector<double> starts;
    for (int i = 0; i < 3; ++i)
    {
        tick();
        starts.push_back (viewStart());
    }
    test::runXdotool ({"mouseup", "1"});
    ASSERT_TRUE (waitFor ([this] { return ! panel->isDragOverlayShown(); }));
    EXPECT_GT (starts[0], 0.0);
    EXPECT_GT (starts[1], starts[0]);
    EXPECT_GT (starts[2], starts[1]);
}
} // namespace paneltest
