#include "../../../Editing/CommandCenterTestSupport.h"
#include "../../../Model/EditTestSupport.h"

#include "Gui/Components/Track/EditToolsToolbar.h"
#include "Gui/Components/Track/TrackContentTimeSelectionOverlay.h"
#include "Gui/Components/Track/TrackHorizontalScrollBar.h"
#include "Gui/Components/Track/TrackSelectionVisibilityController.h"
#include "Gui/Components/Track/WheelForwardingViewport.h"

#include "Gui/Components/Common/ui/Fonts.h"
#include "Gui/Components/Common/ui/ScrollBarLook.h"
#include "Model/Edit.h"
#include "Model/EditState.h"
#include "Model/Track.h"
#include "Model/TrackDisplayController.h"
#include "Platform/Windows/WindowEventQueueDrain.h"

#include "Gui/GuiTestSupport.h"
#include "TestSupport.h"

#include <gtest/gtest.h>

#include <cmath>

// The scroll bar, the tracks viewport and the edit tools toolbar in a real window, placed as
// the main window places them, driven by the real pointer and keys through the X server
// (xdotool): the thumb moves the view, the toolbar's buttons switch the tool and the
// insertion switch, and Up and Down pass the focused viewport on to the key mappings.
// Written as screenshots at 1x and 2x.

namespace timelinewindowtest
{
constexpr int frameWidth = 900;
constexpr int viewportHeight = 330;
constexpr int barHeight = 12;
constexpr int frameHeight = viewportHeight + barHeight + 6;

/** Stand-in lanes: one row per visible track, with the time selection painted over them. */
class Rows : public juce::Component
{
public:
    explicit Rows (Edit& e) : edit (e) {}

    void paint (juce::Graphics& g) override
    {
        g.fillAll (juce::Colour (0xff1a171c));
        int y = 0;
        for (const auto& track : edit.getTrackDisplayController().getVisibleTracksInOrder())
        {
            if (track == nullptr)
                continue;
            const auto h = std::max (1, (int) track->getHeight());
            g.setColour (juce::Colour (0xff2a262e));
            g.fillRect (0, y + h - 1, getWidth(), 1);
            g.setColour (juce::Colour (0xff8e8694));
            g.setFont (Fonts::p (12.0f, Fonts::regular));
            g.drawText (track->getName(), 12, y + 6, 200, 16, juce::Justification::centredLeft);
            y += h;
        }
    }

private:
    Edit& edit;
};

/** The main window's share: the first command target, forwarding to the command center, and
    the key path that hands every key to the key mappings. */
class Frame : public juce::Component, public juce::ApplicationCommandTarget
{
public:
    explicit Frame (commandcentertest::Shell& s) : shell (s), rows (s.edit()), bar (s.edit()), toolbar (s.edit())
    {
        viewport.setViewedComponent (&rows, false);
        viewport.setScrollBarsShown (true, false);
        viewport.setWantsKeyboardFocus (true);
        viewport.setScrollBarThickness (8);
        viewport.setLookAndFeel (&scrollBarLook);
        addAndMakeVisible (viewport);
        addAndMakeVisible (bar);
        addAndMakeVisible (toolbar);
        rows.addAndMakeVisible (painter);
        setSize (frameWidth, frameHeight);
    }

    ~Frame() override { viewport.setLookAndFeel (nullptr); }

    void resized() override
    {
        viewport.setBounds (0, 0, getWidth(), viewportHeight);
        rows.setSize (getWidth() - viewport.getScrollBarThickness(), contentHeight());
        painter.setBounds (rows.getLocalBounds());
        bar.setBounds (0, viewportHeight + 3, getWidth(), barHeight);
        toolbar.setBounds ((getWidth() - EditToolsToolbar::getPreferredWidth()) / 2,
                           viewportHeight - EditToolsToolbar::getPreferredHeight() - 12,
                           EditToolsToolbar::getPreferredWidth(), EditToolsToolbar::getPreferredHeight());
        toolbar.toFront (false);
    }

    void paint (juce::Graphics& g) override
    {
        ++paints;
        g.fillAll (juce::Colour (0xff0d0b0e));
    }

    bool keyPressed (const juce::KeyPress& key) override
    {
        keys.add (key);
        return shell.center->getKeyMappings()->keyPressed (key, this);
    }

    juce::ApplicationCommandTarget* getNextCommandTarget() override { return nullptr; }
    void getAllCommands (juce::Array<juce::CommandID>& commands) override { shell.center->getAllCommands (commands); }
    void getCommandInfo (juce::CommandID id, juce::ApplicationCommandInfo& result) override
    {
        shell.center->getCommandInfo (id, result);
    }
    bool perform (const InvocationInfo& info) override { return shell.center->perform (info); }

    int contentHeight() const
    {
        int height = 0;
        for (const auto& track : shell.edit().getTrackDisplayController().getVisibleTracksInOrder())
            if (track != nullptr)
                height += std::max (1, (int) track->getHeight());
        return height;
    }

    commandcentertest::Shell& shell;
    ScrollBarLook scrollBarLook;
    Rows rows;
    WheelForwardingViewport viewport;
    TrackHorizontalScrollBar bar;
    EditToolsToolbar toolbar;
    TrackSelectionVisibilityController visibility {shell.edit(), shell.selection, viewport, rows};
    TrackContentTimeSelectionOverlay painter {
        shell.edit(), shell.selection,
        [this]
        {
            const auto range = visibility.getSelectedTrackVerticalRangeInViewportContent();
            std::optional<juce::Range<float>> rowsSpan;
            if (range.has_value())
                rowsSpan = juce::Range<float> ((float) range->getStart(), (float) range->getEnd());
            return rowsSpan;
        }};
    juce::Array<juce::KeyPress> keys;
    int paints = 0;
};

class TimelineScrollAndToolsWindow : public ::testing::Test
{
protected:
    void SetUp() override
    {
        ASSERT_TRUE (juce::File ("/usr/bin/xdotool").existsAsFile()) << "scripts/setup installs xdotool";
        ASSERT_TRUE (juce::SystemStats::getEnvironmentVariable ("DISPLAY", {}).isNotEmpty())
            << "needs an X display (scripts/test starts Xvfb)";

        auto& edit = shell.edit();
        const auto folder = edittest::groupFolder (edit);
        for (const auto* name : {"Dialogue 1", "Dialogue 2", "Dialogue 3", "Room tone", "Footsteps", "Doors", "Traffic",
                                 "Birds", "Score L", "Score R", "Whoosh"})
            edittest::addTrack (edit, TrackType::Audio, name, folder);
        for (const auto& track : edit.getTrackDisplayController().getVisibleTracksInOrder())
            track->setHeight (60.0f);

        auto& state = edit.getEditState();
        state.setViewWidthPixels ((float) frameWidth);
        state.setSamplesPerPixel (64.0);
        state.setViewStartSampleF (0.0);
        state.setProjectEndSample (960000); // 20 s: the view (57600 samples) is 6 % of it
        edit.getUndoManager().clearUndoHistory();

        frame = std::make_unique<Frame> (shell);
        // As the main window: the content keeps the keyboard focus, not the window.
        window.setWantsKeyboardFocus (false);
        window.setContentNonOwned (frame.get(), true);
        window.setTopLeftPosition (60, 60);
        window.setVisible (true);
        window.toFront (true);
        ASSERT_TRUE (test::pumpMessagesUntil ([this] { return frame->paints > 0 && frame->isShowing(); },
                                              std::chrono::seconds (20)))
            << "the window was never painted";
    }

    void TearDown() override
    {
        if (buttonHeld) // a failure in mid-drag: the display's pointer is shared by the tests after this one
            xdotool ({"mouseup", "1"});
        window.clearContentComponent();
        frame.reset();
    }

    void xdotool (const juce::StringArray& arguments) { test::runXdotool (arguments); }

    /** Moves the real pointer to a point of the component; it must not be there already. */
    void moveTo (juce::Component& component, juce::Point<float> local)
    {
        const auto screen = component.localPointToGlobal (local).roundToInt();
        xdotool ({"mousemove", "--sync", juce::String (screen.x), juce::String (screen.y)});
    }

    /** A click in the middle of the component, reached from its corner (the pointer may
        already be in the middle). */
    void clickOn (juce::Component& component)
    {
        moveTo (component, {4.0f, 4.0f});
        moveTo (component, component.getLocalBounds().getCentre().toFloat());
        xdotool ({"click", "1"});
    }

    bool waitFor (const std::function<bool()>& condition)
    {
        return test::pumpMessagesUntil (condition, std::chrono::seconds (20));
    }

    int64_t viewStart() { return shell.edit().getEditState().getViewStartSample(); }

    TrackHorizontalScrollBar::Geometry barGeometry()
    {
        const auto& state = shell.edit().getEditState();
        return TrackHorizontalScrollBar::computeGeometry (state.getViewStartSample(), state.getViewEndSample(),
                                                          state.getProjectEndSample(), (float) frame->bar.getWidth());
    }

    platform::WindowEventQueueDrain windowEvents;
    commandcentertest::Shell shell;
    std::unique_ptr<Frame> frame;
    bool buttonHeld = false;
    juce::DocumentWindow window {"Timeline scroll and tools", juce::Colours::black, 0};
};

TEST_F (TimelineScrollAndToolsWindow, ThumbMovesTheViewButtonsSwitchToolsAndArrowsReachTheKeyMappings)
{
    auto& state = shell.edit().getEditState();
    auto& bar = frame->bar;
    const auto viewLength = state.getViewEndSample() - state.getViewStartSample();
    ASSERT_EQ (viewLength, 57600);
    ASSERT_FLOAT_EQ (barGeometry().thumbWidth, 54.0f);

    // Dragging the thumb by its middle to the bar's middle: half the travel.
    const float barY = barHeight / 2.0f;
    moveTo (bar, {27.0f, barY});
    xdotool ({"mousedown", "1"});
    buttonHeld = true;
    moveTo (bar, {200.0f, barY});
    moveTo (bar, {450.0f, barY});
    ASSERT_TRUE (waitFor ([this] { return viewStart() == 451200; })) << viewStart();
    xdotool ({"mouseup", "1"});
    buttonHeld = false;
    EXPECT_EQ (state.getViewEndSample() - state.getViewStartSample(), viewLength) << "the zoom stays";

    // A press beside the thumb centres it on the pointer.
    moveTo (bar, {100.0f, barY});
    xdotool ({"click", "1"});
    ASSERT_TRUE (waitFor ([this] { return viewStart() < 451200; }));
    const auto g = barGeometry();
    EXPECT_NEAR (g.thumbX + g.thumbWidth / 2.0f, 100.0f, 1.0f);

    // The toolbar's buttons: the tools, then the insertion switch through the command center.
    auto& toolbar = frame->toolbar;
    EXPECT_TRUE (toolbar.getTimeSelectionButton().isSelected());
    clickOn (toolbar.getObjectSelectionButton());
    ASSERT_TRUE (waitFor ([&state] { return state.getSelectedEditTool() == EditState::kObjectSelectionToolId; }));
    EXPECT_TRUE (toolbar.getObjectSelectionButton().isSelected());
    EXPECT_FALSE (toolbar.getTimeSelectionButton().isSelected());
    clickOn (toolbar.getTimeSelectionButton());
    ASSERT_TRUE (waitFor ([&state] { return state.getSelectedEditTool() == EditState::kTimeSelectionToolId; }));
    const auto follows = state.getInsertionFollowsPlayback();
    clickOn (toolbar.getInsertionFollowsPlaybackButton());
    ASSERT_TRUE (waitFor ([&state, follows] { return state.getInsertionFollowsPlayback() != follows; }));
    EXPECT_EQ (toolbar.getInsertionFollowsPlaybackButton().isSelected(), ! follows);
    clickOn (toolbar.getInsertionFollowsPlaybackButton());
    ASSERT_TRUE (waitFor ([&state, follows] { return state.getInsertionFollowsPlayback() == follows; }));
    EXPECT_EQ (toolbar.getInsertionFollowsPlaybackButton().isSelected(), follows);

    // Two selected tracks below the view scroll into it; a time selection shows on their rows.
    const auto& tracks = shell.edit().getTrackDisplayController().getVisibleTracksInOrder();
    shell.selection.setSelection ({tracks[6]->getId(), tracks[7]->getId()});
    ASSERT_TRUE (
        waitFor ([this] { return frame->viewport.getViewPositionY() == 8 * 60 - frame->viewport.getViewHeight(); }))
        << frame->viewport.getViewPositionY();
    state.setSelectionRange (viewStart() + 64 * 300, viewStart() + 64 * 520);
    frame->painter.repaint();

    // Down, with the viewport focused, reaches the key mappings: the view centres on the
    // selection end, and the viewport does not scroll.
    frame->viewport.grabKeyboardFocus();
    ASSERT_TRUE (waitFor (
        [this]
        {
            auto* peer = window.getPeer();
            return peer != nullptr && peer->isFocused() && frame->viewport.hasKeyboardFocus (false);
        }));
    const auto viewY = frame->viewport.getViewPositionY();
    state.setSelectionRange (700000, 800000);
    const auto before = viewStart();
    xdotool ({"key", "--clearmodifiers", "Down"});
    ASSERT_TRUE (waitFor ([this, before] { return viewStart() != before; })) << "Down did not reach the key mappings";
    EXPECT_EQ (viewStart(), 800000 - viewLength / 2);
    EXPECT_EQ (frame->viewport.getViewPositionY(), viewY);
    EXPECT_TRUE (frame->keys.contains (juce::KeyPress (juce::KeyPress::downKey)));

    // The picture: a time selection on the two selected rows, the toolbar with the time tool
    // lit, the scroll bar's thumb.
    state.setSelectionRange (viewStart() + 64 * 250, viewStart() + 64 * 470);
    moveTo (frame->viewport, {40.0f, 40.0f});
    const auto image = frame->createComponentSnapshot (frame->getLocalBounds());
    ASSERT_TRUE (guitest::writePng (image, guitest::screenshotFolder().getChildFile ("toolbar.png")));
    const auto doubled = frame->createComponentSnapshot (frame->getLocalBounds(), true, 2.0f);
    ASSERT_EQ (doubled.getWidth(), image.getWidth() * 2);
    ASSERT_TRUE (guitest::writePng (doubled, guitest::screenshotFolder().getChildFile ("toolbar-2x.png")));
}
} // namespace timelinewindowtest
