#include "LaneFixture.h"

#include "Gui/Components/Track/AudioClip/ClipGainOverlay.h"
#include "Platform/Windows/WindowEventQueueDrain.h"

// Two lanes of a real edit in a real window: the screenshots of a selected clip, fade veils,
// a highlighted crossfade and a lane in automation mode; and a fade handle and a clip edge
// dragged with the real pointer through the X server.

namespace lanetest
{
/** The panel's background behind the lanes, as the timeline panel paints it. */
class LaneHost : public juce::Component
{
public:
    void paint (juce::Graphics& g) override
    {
        g.fillAll (juce::Colour (0xff1a171c));
        ++paints;
    }
    int paints = 0;
};

class TrackContentWindow : public LaneFixture
{
protected:
    void SetUp() override
    {
        LaneFixture::SetUp();
        a1 = addClip (*trackA, at (100), at (300), at (20), 0);
        a2 = addClip (*trackA, at (300), at (500));
        a3 = addClip (*trackA, at (500), at (700), 0, at (30));
        b1 = addClip (*trackB, at (150), at (450), at (40), at (40));
        xa1 = addCrossfade (*trackA, a1, a2, at (300), at (10));
        laneA = makeLane (trackA, 0);
        laneB = makeLane (trackB, laneHeight);
        host.setSize (laneWidth, 2 * laneHeight);
        host.addAndMakeVisible (panel);
        window.setContentNonOwned (&host, true);
        window.setTopLeftPosition (40, 40);
        window.setVisible (true);
        ASSERT_TRUE (test::pumpMessagesUntil ([this] { return window.getPeer() != nullptr && host.paints > 0; },
                                              std::chrono::seconds (20)))
            << "the window was never painted";
    }

    void TearDown() override
    {
        window.clearContentComponent();
        laneA.reset();
        laneB.reset();
    }

    /** Press at a lane x of lane A, move through the others, release at the last. */
    void pressDragRelease (int fromX, std::initializer_list<int> toX)
    {
        const auto origin = laneA->getScreenPosition();
        const auto y = juce::String (origin.y + 60);
        const auto screenX = [&] (int x) { return juce::String (origin.x + x); };
        test::runXdotool ({"mousemove", "--sync", screenX (fromX), y});
        test::runXdotool ({"mousedown", "1"});
        for (auto x : toX)
            test::runXdotool ({"mousemove", "--sync", screenX (x), y});
        test::runXdotool ({"mouseup", "1"});
    }

    bool waitForCommit (const juce::String& name)
    {
        return test::pumpMessagesUntil ([this, name] { return edit.getUndoManager().getUndoDescription() == name; },
                                        std::chrono::seconds (20));
    }

    platform::WindowEventQueueDrain windowEvents;
    LaneHost host;
    juce::DocumentWindow window {"Lanes", juce::Colours::black, 0};
    std::shared_ptr<AudioClip> a1, a2, a3, b1;
    juce::String xa1;
    std::unique_ptr<TrackContent> laneA, laneB;
};

TEST_F (TrackContentWindow, TwoLanesWriteTheirScreenshots)
{
    clipSelection.selectOnlyFacet (a1->getId(), trackA->getId(), EditState::SelectedClipFacet::Clip);
    clipSelection.setSelectedCrossfades ({{xa1, trackA->getId()}});
    laneA->applySelectedClipState();
    showAutomation (*trackB);
    selectionManager.setSelection ({trackA->getId()});
    host.paints = 0;
    host.repaint();
    ASSERT_TRUE (test::pumpMessagesUntil ([this] { return host.paints > 0; }, std::chrono::seconds (20)));

    const auto image = host.createComponentSnapshot (host.getLocalBounds());
    ASSERT_TRUE (guitest::writePng (image, guitest::screenshotFolder().getChildFile ("lanes.png")));
    const auto doubled = host.createComponentSnapshot (host.getLocalBounds(), true, 2.0f);
    ASSERT_EQ (doubled.getWidth(), image.getWidth() * 2);
    ASSERT_TRUE (guitest::writePng (doubled, guitest::screenshotFolder().getChildFile ("lanes-2x.png")));

    // The selected crossfade is outlined in the accent colour over the meeting clips.
    const auto accent = juce::Colour (0xffd7a256);
    int accentPixels = 0;
    for (int y = 0; y < laneHeight; ++y)
        for (int x = 288; x < 312; ++x)
            accentPixels += guitest::pixelNear (image, x, y, accent, 40) ? 1 : 0;
    EXPECT_GT (accentPixels, 20);
    // The dimmed lane B shows its clip at 0.3 over the background: no pixel of it is bright.
    int bright = 0;
    for (int y = laneHeight; y < 2 * laneHeight; ++y)
        for (int x = 160; x < 440; ++x)
            bright += image.getPixelAt (x, y).getBrightness() > 0.6f ? 1 : 0;
    EXPECT_EQ (bright, 0);
}

TEST_F (TrackContentWindow, RealPointerTrimsMovesACrossfadeAndMovesAClipToTheCursor)
{
    ASSERT_TRUE (juce::File ("/usr/bin/xdotool").existsAsFile()) << "scripts/setup installs xdotool";

    // a1's fade-in ends at x 120; its handle is grabbed 3 px to the left.
    pressDragRelease (117, {130, 150});
    ASSERT_TRUE (waitForCommit ("Trim Clip Fade"));
    EXPECT_EQ (now (a1).getFadeIn().lengthSamples, at (50)); // the fade ends under the release

    // a3's end edge zone: the last 8 px before x 700.
    pressDragRelease (696, {680, 650});
    ASSERT_TRUE (waitForCommit ("Trim Clip"));
    EXPECT_EQ (now (a3).getSessionEndSample(), at (650));

    // The crossfade box [290, 310): a plain press selects it, the drag moves its cut.
    pressDragRelease (300, {304, 306});
    ASSERT_TRUE (waitForCommit ("Move Crossfade Cut"));
    ASSERT_NE (trackA->findCrossfadeById (xa1), nullptr);
    EXPECT_EQ (trackA->findCrossfadeById (xa1)->getCutSample(), at (306));

    // Super held on the X server: a click on a2 moves it to the cursor, with Alt its end.
    panel.endsAsClick = true;
    edit.getEditState().setCursorSample (at (800));
    test::runXdotool ({"keydown", "Super_L"});
    pressDragRelease (400, {});
    test::runXdotool ({"keyup", "Super_L"});
    ASSERT_TRUE (waitForCommit ("Move Clip To Cursor"));
    EXPECT_EQ (now (a2).getSessionStartSample(), at (800));

    edit.getUndoManager().clearUndoHistory();
    edit.getEditState().setCursorSample (at (950));
    test::runXdotool ({"keydown", "Super_L", "Alt_L"});
    pressDragRelease (900, {});
    test::runXdotool ({"keyup", "Alt_L", "Super_L"});
    ASSERT_TRUE (waitForCommit ("Move Clip To Cursor"));
    EXPECT_EQ (now (a2).getSessionEndSample(), at (950));

    // With the time tool a plain press passes through to the range; Ctrl flips the tool back,
    // so Ctrl+Super-click moves the clip.
    edit.getUndoManager().clearUndoHistory();
    edit.getEditState().setSelectedEditTool (EditState::kTimeSelectionToolId);
    edit.getEditState().setCursorSample (at (1000));
    test::runXdotool ({"keydown", "Control_L", "Super_L"});
    pressDragRelease (850, {});
    test::runXdotool ({"keyup", "Super_L", "Control_L"});
    ASSERT_TRUE (waitForCommit ("Move Clip To Cursor"));
    EXPECT_EQ (now (a2).getSessionStartSample(), at (1000));
}
} // namespace lanetest
