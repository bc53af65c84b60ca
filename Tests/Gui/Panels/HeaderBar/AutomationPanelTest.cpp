/*
 * Drives the mode list, the toggles and the buttons with synthetic input, and checks what reaches
 * the edit state, which command ids reach the recording target and what the controls show after a
 * change made elsewhere. State changes show in the controls at once, whereas commands arrive after
 * the message queue has run, so the tests look at the target both before and after that. Write and
 * Punch also need preview data from the automation manager, which one test produces with a gesture
 * and then waits for.
 */
#include "HeaderFixture.h"

#include "Automation/AutomationManager.h"
#include "Automation/NativeParameterKeys.h"
#include "Gui/Panels/HeaderBar/AutomationPanel.h"
#include "Model/Track.h"

// The header bar's "Automation" box over a real edit: what it writes, what it invokes, and
// that it shows the edit state and the automation manager without touching controls that
// already show them.

namespace automationpaneltest
{
using namespace headertest;

class AutomationPanelTest : public HeaderFixture
{
protected:
    void SetUp() override
    {
        HeaderFixture::SetUp();
        panel.setBounds (0, 0, 200, 69);
    }

    /** A user's choice in the mode list. */
    void choose (const juce::String& key) { panel.getModeList().setSelectedKey (key, juce::sendNotificationSync); }

    AutomationPanel panel {edit, commands};
};

TEST_F (AutomationPanelTest, ChoosingAModeWritesItAndAModeSetElsewhereShowsWithoutACallback)
{
    int modeWrites = 0;
    // Counts changes of the mode property alone. A listener on the root tree also hears about its
    // child trees, so it does not matter at which level the mode is stored.
    struct Counter : juce::ValueTree::Listener
    {
        int& writes;
        explicit Counter (int& w) : writes (w) {}
        void valueTreePropertyChanged (juce::ValueTree&, const juce::Identifier& property) override
        {
            writes += property == juce::Identifier ("automationMode") ? 1 : 0;
        }
    } counter (modeWrites);
    // The listener is a local object, so it has to be removed again before the test returns.
    state().getRoot().addListener (&counter);

    choose ("Touch");
    EXPECT_EQ (state().getAutomationMode(), AutomationMode::Touch);
    // Pins the number as well as the name, so that reordering the enumeration fails here.
    EXPECT_EQ ((int) state().getAutomationMode(), 2);
    EXPECT_EQ (panel.getModeList().getSelectedKey(), "Touch");
    EXPECT_EQ (modeWrites, 1) << "the refresh after the write does not write again";

    state().setAutomationMode (AutomationMode::Latch);
    EXPECT_EQ (panel.getModeList().getSelectedKey(), "Latch");
    EXPECT_EQ (modeWrites, 2) << "showing the mode sent no change back";
    state().getRoot().removeListener (&counter);
    EXPECT_TRUE (performedAfterQueue().empty()) << "the mode needs no command";
}

TEST_F (AutomationPanelTest, EnabledStatesFollowModePreviewSuspendAndPreviewData)
{
    struct Case
    {
        AutomationMode mode;
        bool preview, suspend;
        bool previewEnabled, suspendEnabled, suspendShown, autoMatch;
    };
    // The rows follow four rules. Preview is enabled in the modes other than Read. Suspend is
    // enabled when the preview flag is set, even in Read. Suspend shows as on when both flags are
    // set, so the Latch row with suspend alone shows it off. Auto match needs preview on and
    // suspend off.
    const Case cases[] = {
        {AutomationMode::Read, false, false, false, false, false, false},
        // Read disables Preview but keeps showing the flag.
        {AutomationMode::Read, true, false, false, true, false, true},
        {AutomationMode::Latch, false, true, true, false, false, false},
        {AutomationMode::Touch, true, false, true, true, false, true},
        {AutomationMode::Touch, true, true, true, true, true, false},
    };
    for (const auto& c : cases)
    {
        // The state carries over from row to row, so both flags and the mode are written each
        // time.
        state().setAutomationMode (c.mode);
        state().setIsAutomationPreviewEnabled (c.preview);
        state().setIsAutomationSuspendEnabled (c.suspend);
        const auto what = testing::Message() << (int) c.mode << c.preview << c.suspend;
        EXPECT_EQ (panel.getPreviewToggle().isEnabled(), c.previewEnabled) << what;
        EXPECT_EQ (panel.getPreviewToggle().isToggled(), c.preview) << what;
        EXPECT_EQ (panel.getSuspendToggle().isEnabled(), c.suspendEnabled) << what;
        EXPECT_EQ (panel.getSuspendToggle().isToggled(), c.suspendShown) << what;
        // Compares two booleans: where the row says false, the button may be in whichever state
        // other than normal.
        EXPECT_EQ (panel.getAutoMatchButton().getState() == RoundedButton::State::normal, c.autoMatch) << what;
        // No preview data here: Write and Punch stay disabled whatever the flags.
        EXPECT_EQ (panel.getWriteButton().getState(), RoundedButton::State::disabled) << what;
        EXPECT_EQ (panel.getPunchButton().getState(), RoundedButton::State::disabled) << what;
        const juce::Colour green (0xff40a02b);
        // The colour drops to half opacity when suspend shows as on. A suspend flag without
        // preview, as in the Latch row, leaves it at full green.
        EXPECT_EQ (panel.reduceViewState().previewColour, c.suspendShown ? green.withAlpha (0.5f) : green) << what;
    }

    // The first preview value a gesture writes enables Write and Punch through the manager.
    auto track = edittest::addTrack (edit, TrackType::Audio, "A", edittest::groupFolder (edit));
    // The last row left suspend on; the gesture below needs to start with preview on and suspend
    // off.
    state().setAutomationMode (AutomationMode::Touch);
    state().setIsAutomationPreviewEnabled (true);
    state().setIsAutomationSuspendEnabled (false);
    edit.getAutomationManager().beginPreviewLaneGesture (ParameterId::fromTrackId (track->getId(), NativeParameterKeys::volume),
                                                         -6.0f);
    // Waits in two steps, first until the manager holds the data and then until the panel shows
    // it, since neither is taken to be immediate. Punch is read without a wait of its own, so it
    // has to change together with Write.
    ASSERT_TRUE (test::pumpMessagesUntil ([this] { return edit.getAutomationManager().hasPreviewData(); }));
    EXPECT_TRUE (test::pumpMessagesUntil (
        [this] { return panel.getWriteButton().getState() == RoundedButton::State::normal; }));
    EXPECT_EQ (panel.getPunchButton().getState(), RoundedButton::State::normal);
}

TEST_F (AutomationPanelTest, TogglesAndButtonsInvokeTheirCommandsAsynchronously)
{
    state().setAutomationMode (AutomationMode::Touch);
    state().setIsAutomationPreviewEnabled (true);
    state().setIsAutomationSuspendEnabled (false);
    // The toggles flip on the press itself, so no release is sent to them.
    auto press = [] (juce::Component& c) { c.mouseDown (guitest::mouseEvent (c, {2.0f, 2.0f}, guitest::left)); };
    auto click = [press] (RoundedButton& b)
    {
        // Without preview data Write and Punch would be disabled; forcing the normal state lets
        // them take the click.
        b.setState (RoundedButton::State::normal);
        press (b);
        b.mouseUp (guitest::mouseEvent (b, {2.0f, 2.0f}, guitest::none));
    };

    press (panel.getSuspendToggle()); // on: the flag first, then "Retrieve"
    EXPECT_TRUE (state().getIsAutomationSuspendEnabled());
    press (panel.getSuspendToggle()); // off: "Suspend"
    EXPECT_FALSE (state().getIsAutomationSuspendEnabled());
    press (panel.getPreviewToggle()); // off: "Disable"
    press (panel.getPreviewToggle()); // on: "Retrieve"
    click (panel.getWriteButton());
    click (panel.getPunchButton());
    click (panel.getAutoMatchButton());
    EXPECT_TRUE (target.performed.empty()) << "nothing runs synchronously";
    // The ids stand in the order of the presses above. 0x2504 comes twice because switching
    // suspend on and switching preview on send the same command.
    EXPECT_EQ (performedAfterQueue(), (std::vector<int> {0x2504, 0x2503, 0x2505, 0x2504, 0x2502, 0x2501, 0x2500}));
}

TEST_F (AutomationPanelTest, APropertyChangeThatAltersNothingShownTouchesNoControl)
{
    // A visible parent on the desktop makes the panel count as showing.
    juce::Component window;
    window.setBounds (0, 0, 200, 69);
    window.addAndMakeVisible (panel);
    window.addToDesktop (0);
    window.setVisible (true);

    // The order matters: the checks below use index 1 for Preview and index 3 for Write.
    const std::vector<juce::Component*> controls {&panel.getModeList(), &panel.getPreviewToggle(),
                                                  &panel.getSuspendToggle(), &panel.getWriteButton(),
                                                  &panel.getPunchButton(), &panel.getAutoMatchButton()};
    std::vector<guitest::RepaintCounter*> counters;
    for (auto* control : controls)
    {
        counters.push_back (new guitest::RepaintCounter (*control)); // owned by the control
        control->setCachedComponentImage (counters.back());
        // Reset after the image is installed, because installing it causes a repaint of its own.
        counters.back()->count = 0;
    }

    // The panel does not show the cursor, and the mode written next is the one already set, so no
    // control has a reason to repaint.
    state().setCursorSample (12345);
    state().setAutomationMode (AutomationMode::Read); // already Read
    for (size_t i = 0; i < counters.size(); ++i)
        EXPECT_EQ (counters[i]->count, 0) << i;

    state().setAutomationMode (AutomationMode::Touch);
    EXPECT_GT (counters[1]->count, 0) << "Preview became enabled";
    EXPECT_EQ (counters[3]->count, 0) << "Write did not change";

    // Clearing the image deletes the counter, so the pointers in counters must not be used after
    // this loop.
    for (auto* control : controls)
        control->setCachedComponentImage (nullptr);
    // The panel belongs to the fixture and outlives the local window, so it is taken out first.
    window.removeChildComponent (&panel);
}

TEST_F (AutomationPanelTest, LayoutIsTwoRowsOfThree)
{
    // Container (4, 24, 192, 41) reduced by 4 left and right: W = 184, rows 17 and 18.
    EXPECT_EQ (panel.getModeList().getBounds(), juce::Rectangle<int> (8, 24, 82, 17));
    // With gaps of 6 px the top row splits as 82 + 6 + 45 + 6 + 45 = 184.
    EXPECT_EQ (panel.getPreviewToggle().getBounds(), juce::Rectangle<int> (96, 24, 45, 17));
    EXPECT_EQ (panel.getSuspendToggle().getBounds(), juce::Rectangle<int> (147, 24, 45, 17));
    EXPECT_EQ (panel.getWriteButton().getBounds(), juce::Rectangle<int> (8, 47, 57, 18));
    EXPECT_EQ (panel.getPunchButton().getBounds(), juce::Rectangle<int> (71, 47, 57, 18));
    // The three buttons share 184 - 12 = 172 px. That does not divide evenly, so the first two get
    // 57 and the last takes the remaining 58, ending at 192 like the row above.
    EXPECT_EQ (panel.getAutoMatchButton().getBounds(), juce::Rectangle<int> (134, 47, 58, 18));
}
} // namespace automationpaneltest
