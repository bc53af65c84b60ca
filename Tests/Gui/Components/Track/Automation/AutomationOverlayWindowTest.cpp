#include "AutomationLaneFixture.h"

#include "Gui/Components/Track/Automation/AutomationOverlay.h"
#include "Platform/Windows/WindowEventQueueDrain.h"

#include "Gui/GuiTestSupport.h"
#include "TestSupport.h"

// The automation overlay of a lane in a real window, driven by the real pointer and keys
// through the X server (xdotool): Ctrl-click inserts a point and the drag that follows moves
// it, Alt-click deletes it; each is one named undo step.

namespace automationoverlaywindowtest
{
using namespace automationlanetest;

/** A lane surface with the overlay over it, as a track lane holds it. */
struct Lane : juce::Component
{
    Lane (Edit& edit, SelectionManager& selection, const juce::String& trackId) : overlay (edit, selection, trackId)
    {
        addAndMakeVisible (overlay);
        setSize (750, 80); // the fixture's lane
    }
    void resized() override { overlay.setBounds (getLocalBounds()); }
    void paint (juce::Graphics& g) override
    {
        g.fillAll (juce::Colour (0xff1a171c));
        ++paints;
    }

    AutomationOverlay overlay;
    int paints = 0;
};

class AutomationOverlayWindow : public AutomationLaneFixture
{
protected:
    void SetUp() override
    {
        AutomationLaneFixture::SetUp();
        lane = std::make_unique<Lane> (edit, selection, trackA);
        window.setContentNonOwned (lane.get(), true);
        window.setTopLeftPosition (60, 60);
        window.setVisible (true);
        ASSERT_TRUE (test::pumpMessagesUntil ([this] { return lane->paints > 0 && lane->isShowing(); },
                                              std::chrono::seconds (20)));
    }

    void TearDown() override
    {
        test::runXdotool ({"keyup", "ctrl", "alt"});
        window.clearContentComponent();
        lane.reset();
    }

    void moveTo (juce::Point<float> local)
    {
        const auto screen = lane->overlay.localPointToGlobal (local).roundToInt();
        test::runXdotool ({"mousemove", "--sync", juce::String (screen.x), juce::String (screen.y)});
    }

    bool waitForSteps (int count)
    {
        return test::pumpMessagesUntil ([this, count] { return edit.getUndoManager().getUndoDescriptions().size() >= count; },
                                        std::chrono::seconds (20));
    }

    platform::WindowEventQueueDrain windowEvents;
    std::unique_ptr<Lane> lane;
    juce::DocumentWindow window {"Automation lane", juce::Colours::black, 0};
};

TEST_F (AutomationOverlayWindow, RealPointerInsertsMovesAndDeletesWithNamedUndoSteps)
{
    // Ctrl-click on the segment 1000..3000 at x 250 (sample 2000); the drag that follows
    // moves the new point to x 300 (sample 2400) at 0.9.
    const juce::Point<float> onSegment {250.0f, yOf (0.5f)};
    const juce::Point<float> target {300.0f, yOf (0.9f)};
    moveTo (onSegment.translated (0.0f, -20.0f));
    test::runXdotool ({"keydown", "ctrl"});
    moveTo (onSegment);
    test::runXdotool ({"mousedown", "1"});
    ASSERT_TRUE (waitForSteps (1)) << "Ctrl-click inserted nothing";
    test::runXdotool ({"keyup", "ctrl"});
    moveTo ({275.0f, yOf (0.7f)});
    moveTo (target);
    test::runXdotool ({"mouseup", "1"});
    ASSERT_TRUE (waitForSteps (2));
    EXPECT_EQ (edit.getUndoManager().getUndoDescriptions(), juce::StringArray ({"Move Automation Point", "Insert Automation Point"}));
    const auto moved = committed (idA);
    ASSERT_EQ (moved.size(), 4u);
    EXPECT_EQ (moved[2].sample, 2400);
    EXPECT_NEAR (moved[2].value, 0.9f, 1.0f / (laneHeight - 4.0f));

    // Alt-click on it deletes it.
    test::runXdotool ({"keydown", "alt"});
    moveTo (target.translated (0.0f, 20.0f));
    moveTo ({300.0f, yOf (moved[2].value)});
    test::runXdotool ({"click", "1"});
    ASSERT_TRUE (waitForSteps (3));
    test::runXdotool ({"keyup", "alt"});
    EXPECT_EQ (edit.getUndoManager().getUndoDescriptions()[0], "Delete Automation Point");
    automation_test::expectPoints (committed (idA), laneA);
}
} // namespace automationoverlaywindowtest
