/*
 * Checks the toolbar that switches the edit tool, toggles whether insertion follows playback and
 * starts a clip import. Control runs two ways. Clicks on the tool buttons write the tool into the
 * EditState, while the other two buttons send a command id to a command target among the bar's
 * parents. In the other direction the bar lights its buttons from the EditState, whoever changed
 * it. The tests hang the bar under a recording parent or one joined to the command center, and
 * also pin the layout arithmetic and painted pixels.
 */
#include "../../../Editing/CommandCenterTestSupport.h"

#include "Gui/Components/Track/EditToolsToolbar.h"

#include "Editing/ImportClipFromDraftCommand.h"
#include "Editing/TransportCommands.h"
#include "Model/Edit.h"
#include "Model/EditState.h"

#include "Gui/GuiTestSupport.h"

#include <gtest/gtest.h>

#include <array>
#include <vector>

namespace toolbartest
{
/** A parent that is a command target: records what it is asked to perform. */
class RecordingTargetParent : public juce::Component, public juce::ApplicationCommandTarget
{
public:
    // Ends the chain of targets here, so an id this parent does not list is not offered to anyone
    // else.
    juce::ApplicationCommandTarget* getNextCommandTarget() override { return nullptr; }
    void getAllCommands (juce::Array<juce::CommandID>& commands) override
    {
        commands.add (TransportCommands::toggleInsertionFollowsPlaybackId);
        commands.add (ImportClipFromDraftCommand::importClipFromDraftId);
    }
    void getCommandInfo (juce::CommandID id, juce::ApplicationCommandInfo& result) override
    {
        juce::Array<juce::CommandID> known;
        getAllCommands (known);
        if (known.contains (id))
            result.setInfo (juce::String::toHexString (id), {}, "Test", 0);
    }
    bool perform (const InvocationInfo& info) override
    {
        performed.push_back (info.commandID);
        return true;
    }

    std::vector<int> performed;
};

/** The main window's role: a parent component forwarding commands to the command center. */
class CommandCenterParent : public juce::Component, public commandcentertest::ForwardingCommandTarget
{
public:
    using ForwardingCommandTarget::ForwardingCommandTarget;
};

/** A press and release in the middle of a laid-out button. */
void click (ui::ToolbarButton& button)
{
    // An ASSERT in a helper ends the helper, not the test. Before setSize() the buttons have no
    // width, and the point (16, 16) would lie outside them.
    ASSERT_EQ (button.getWidth(), 32) << "lay the toolbar out first";
    button.mouseDown (guitest::mouseEvent (button, {16.0f, 16.0f}, guitest::left));
    button.mouseUp (guitest::mouseEvent (button, {16.0f, 16.0f}, guitest::none));
}

/** Which buttons are lit: time, object, insertion, import. */
std::array<bool, 4> lit (EditToolsToolbar& bar)
{
    // The import button lights just while pressed, so its active look is read instead of a
    // selected state.
    return {bar.getTimeSelectionButton().isSelected(), bar.getObjectSelectionButton().isSelected(),
            bar.getInsertionFollowsPlaybackButton().isSelected(), bar.getImportClipButton().hasActiveAppearance()};
}

TEST (EditToolsToolbar, ButtonsFollowTheEditStateWhateverChangesIt)
{
    Edit edit;
    auto& state = edit.getEditState();
    // Set before the bar exists, so the first comparison also shows that the constructor reads the
    // current state.
    state.setInsertionFollowsPlayback (false);
    EditToolsToolbar bar (edit);
    EXPECT_EQ (lit (bar), (std::array<bool, 4> {true, false, false, false})) << "no tool stored: the time tool";

    state.setSelectedEditTool (EditState::kObjectSelectionToolId);
    EXPECT_EQ (lit (bar), (std::array<bool, 4> {false, true, false, false}));
    state.setSelectedEditTool (EditState::kTimeSelectionToolId);
    EXPECT_EQ (lit (bar), (std::array<bool, 4> {true, false, false, false})) << "a command elsewhere";
    state.setInsertionFollowsPlayback (true);
    EXPECT_EQ (lit (bar), (std::array<bool, 4> {true, false, true, false}));
    // A tool id the bar has no button for puts out both tool buttons; the insertion light depends
    // on its own flag and stays.
    state.setSelectedEditTool ("someOtherTool");
    EXPECT_EQ (lit (bar), (std::array<bool, 4> {false, false, true, false}));
}

TEST (EditToolsToolbar, ToolButtonsWriteTheToolWithoutUndo)
{
    Edit edit;
    EditToolsToolbar bar (edit);
    bar.setSize (EditToolsToolbar::getPreferredWidth(), EditToolsToolbar::getPreferredHeight());
    click (bar.getObjectSelectionButton());
    EXPECT_EQ (edit.getEditState().getSelectedEditTool(), EditState::kObjectSelectionToolId);
    EXPECT_EQ (lit (bar),
               (std::array<bool, 4> {false, true, edit.getEditState().getInsertionFollowsPlayback(), false}));
    click (bar.getTimeSelectionButton());
    EXPECT_EQ (edit.getEditState().getSelectedEditTool(), EditState::kTimeSelectionToolId);
    EXPECT_FALSE (edit.getUndoManager().canUndo());
}

TEST (EditToolsToolbar, CommandButtonsInvokeTheirCommandOnTheTargetAtOnce)
{
    Edit edit;
    RecordingTargetParent parent;
    EditToolsToolbar bar (edit);
    bar.setSize (EditToolsToolbar::getPreferredWidth(), EditToolsToolbar::getPreferredHeight());
    parent.addAndMakeVisible (bar);

    click (bar.getInsertionFollowsPlaybackButton());
    // The ids are written as numbers, so a changed command constant fails here even though the
    // parent lists the constants themselves.
    EXPECT_EQ (parent.performed, std::vector<int> {0x2001}) << "synchronously, no message loop turn";
    click (bar.getImportClipButton());
    EXPECT_EQ (parent.performed, (std::vector<int> {0x2001, 0x2700}));
    bar.invokeGlobalCommand (0x1234);
    EXPECT_EQ (parent.performed.size(), 2u) << "an id the target does not know goes nowhere";

    // A momentary button lights only while pressed.
    auto& import = bar.getImportClipButton();
    import.mouseDown (guitest::mouseEvent (import, {16.0f, 16.0f}, guitest::left));
    EXPECT_TRUE (import.hasActiveAppearance());
    // Run in mid-press: a state update must not put out the button the user is holding.
    bar.updateFromState();
    EXPECT_TRUE (import.hasActiveAppearance()) << "the state leaves the import button alone";
    import.mouseUp (guitest::mouseEvent (import, {16.0f, 16.0f}, guitest::none));
    EXPECT_FALSE (import.hasActiveAppearance());

    // Without a command target above it, a click does nothing.
    parent.removeChildComponent (&bar);
    click (bar.getImportClipButton());
    click (bar.getInsertionFollowsPlaybackButton());
    // The third entry comes from the import press and release just above. The two clicks after the
    // bar lost its parent add none.
    EXPECT_EQ (parent.performed.size(), 3u);
}

TEST (EditToolsToolbar, InsertionButtonTogglesThroughTheCommandCenter)
{
    commandcentertest::Shell shell;
    // The click travels from the bar to this parent, on to the command center, into the EditState
    // and back to the bar's light. The checks below read the last two stations.
    CommandCenterParent parent (*shell.center);
    EditToolsToolbar bar (shell.edit());
    bar.setSize (EditToolsToolbar::getPreferredWidth(), EditToolsToolbar::getPreferredHeight());
    parent.addAndMakeVisible (bar);
    const auto before = shell.edit().getEditState().getInsertionFollowsPlayback();
    click (bar.getInsertionFollowsPlaybackButton());
    EXPECT_EQ (shell.edit().getEditState().getInsertionFollowsPlayback(), ! before);
    EXPECT_EQ (bar.getInsertionFollowsPlaybackButton().isSelected(), ! before);
    click (bar.getInsertionFollowsPlaybackButton());
    EXPECT_EQ (shell.edit().getEditState().getInsertionFollowsPlayback(), before);
}

TEST (EditToolsToolbar, LayoutKeepsTheFirstButtonsAndClosesUpTheLastOnes)
{
    struct Case
    {
        int width, height;
        std::array<int, 4> x; ///< time, object, insertion, import
        int y;
    };
    // Full layout: margin 16, button 32 and gap 12 give 60; a 21 px separator space gives 92 + 21
    // = 113 and 145 + 21 = 166. A start is held at the right margin: width 150 gives 150 - 16 =
    // 134 for import, and width 100 gives 84 for the last two, which then overlap. Buttons stay 32
    // px wide throughout. Vertically they are centred, (100 - 32) / 2 = 34, but not above 16, as
    // height 40 shows.
    const std::vector<Case> cases {
        {214, 64, {16, 60, 113, 166}, 16},  {300, 64, {16, 60, 113, 166}, 16}, {150, 64, {16, 60, 113, 134}, 16},
        {100, 64, {16, 60, 84, 84}, 16},    {20, 64, {16, 16, 16, 16}, 16},    {214, 40, {16, 60, 113, 166}, 16},
        {214, 100, {16, 60, 113, 166}, 34}, {0, 0, {16, 16, 16, 16}, 16},
    };
    Edit edit;
    EditToolsToolbar bar (edit);
    for (const auto& c : cases)
    {
        bar.setBounds (0, 0, c.width, c.height);
        const std::array<ui::ToolbarButton*, 4> buttons {&bar.getTimeSelectionButton(), &bar.getObjectSelectionButton(),
                                                         &bar.getInsertionFollowsPlaybackButton(),
                                                         &bar.getImportClipButton()};
        for (size_t i = 0; i < buttons.size(); ++i)
            EXPECT_EQ (buttons[i]->getBounds(), juce::Rectangle<int> (c.x[i], c.y, 32, 32))
                << c.width << " x " << c.height << ", button " << i;
    }
    // 16 + 76 + 21 + 32 + 21 + 32 + 16 = 214: both margins, the three sections and two separator
    // spaces.
    EXPECT_EQ (EditToolsToolbar::getPreferredWidth(), 214);
    EXPECT_EQ (EditToolsToolbar::getPreferredHeight(), 64);
}

TEST (EditToolsToolbar, SectionLayoutPlacesButtonsLeftToRight)
{
    Edit edit;
    EditToolsToolbar bar (edit);
    const auto sections = bar.buildSections();
    ASSERT_EQ (sections.size(), 3u);
    EXPECT_EQ (sections[0],
               (std::vector<ui::ToolbarButton*> {&bar.getTimeSelectionButton(), &bar.getObjectSelectionButton()}));
    EXPECT_EQ (sections[1], std::vector<ui::ToolbarButton*> {&bar.getInsertionFollowsPlaybackButton()});
    EXPECT_EQ (sections[2], std::vector<ui::ToolbarButton*> {&bar.getImportClipButton()});
    EXPECT_EQ (EditToolsToolbar::getButtonsWidth ({}), 0);
    EXPECT_EQ (EditToolsToolbar::getButtonsWidth (sections[1]), 32);
    EXPECT_EQ (EditToolsToolbar::getButtonsWidth (sections[0]), 76);

    juce::Rectangle<int> area (10, 0, 100, 64);
    EditToolsToolbar::layoutSectionButtons (area, 5, sections[0]);
    EXPECT_EQ (bar.getTimeSelectionButton().getBounds(), juce::Rectangle<int> (10, 5, 32, 32));
    EXPECT_EQ (bar.getObjectSelectionButton().getBounds(), juce::Rectangle<int> (54, 5, 32, 32));
    // The call takes the used width off the left of the area: 10 + 76 = 86, leaving 24. No gap is
    // taken after the last button. The buttons' top comes from the second argument, not from the
    // area.
    EXPECT_EQ (area, juce::Rectangle<int> (86, 0, 24, 64));
    juce::Rectangle<int> narrow (0, 0, 40, 64);
    EditToolsToolbar::layoutSectionButtons (narrow, 0, sections[0]);
    // Of 40 px the first button uses 32 and the gap the remaining 8, so the second starts at 40
    // and keeps its full width outside the area.
    EXPECT_EQ (bar.getObjectSelectionButton().getBounds(), juce::Rectangle<int> (40, 0, 32, 32));
    EXPECT_EQ (narrow.getWidth(), 0);
}

TEST (EditToolsToolbar, PaintsATranslucentPillWithTwoSeparators)
{
    Edit edit;
    EditToolsToolbar bar (edit);
    bar.setSize (EditToolsToolbar::getPreferredWidth(), EditToolsToolbar::getPreferredHeight());
    const auto image = guitest::paintIntoImage (bar);
    const auto background = juce::Colour (0xff332e38).withAlpha (0.7f);
    const juce::Colour separator (0xff8e8694);
    EXPECT_TRUE (guitest::pixelNear (image, 8, 32, background));
    EXPECT_EQ (image.getPixelAt (1, 1).getAlpha(), 0) << "rounded corner";
    // The separators sit in the middle of their 21 px spaces: 92 + 10 = 102 and 145 + 10 = 155,
    // one pixel wide. They cover rows 24 to 39, 16 px centred in 64.
    for (const auto x : {102, 155})
    {
        EXPECT_TRUE (guitest::pixelNear (image, x, 24, separator)) << x;
        EXPECT_TRUE (guitest::pixelNear (image, x, 39, separator)) << x;
        EXPECT_TRUE (guitest::pixelNear (image, x, 23, background)) << x;
        EXPECT_TRUE (guitest::pixelNear (image, x, 40, background)) << x;
        EXPECT_TRUE (guitest::pixelNear (image, x - 1, 30, background)) << x;
        EXPECT_TRUE (guitest::pixelNear (image, x + 1, 30, background)) << x;
    }
    // No tool is stored, so the time button at x = 16 is the lit one; x = 18 is just inside its
    // edge.
    EXPECT_TRUE (guitest::pixelNear (image, 18, 32, juce::Colour (0xffd7a256))) << "the lit time tool, beside its icon";
}
} // namespace toolbartest
