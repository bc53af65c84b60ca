/*
 * Lays out four icon buttons on a rounded bar and ties them to the edit. A click goes out as a
 * write to the edit state or as an invoked command; the lit look comes back through the value tree
 * listener, which calls updateFromState. A tool change made elsewhere therefore lights the same
 * button as a click. Buttons and separators are placed separately, in resized and paint, so their
 * numbers must be kept in step.
 */
#include "Gui/Components/Track/EditToolsToolbar.h"

#include "Debug/PaintProbe.h"
#include "Editing/ImportClipFromDraftCommand.h"
#include "Editing/TransportCommands.h"
#include "Model/Edit.h"
#include "Model/EditState.h"

#include <algorithm>

namespace edittoolstoolbar_detail
{
// Across the bar the widths add up to getPreferredWidth: 16 + 32 + 12 + 32 + 21 + 32 + 21 + 32 +
// 16 = 214. Changing one also affects paint's separator positions.
constexpr int inset = 16;
constexpr int toolGap = 12;    ///< between the two tool buttons
constexpr int sectionGap = 21; ///< between the sections, room for a separator
constexpr int separatorLength = 16;
constexpr float cornerRadius = 24.0f;
} // namespace edittoolstoolbar_detail

EditToolsToolbar::EditToolsToolbar (Edit& editToControl)
    : edit (editToControl), stateRoot (editToControl.getEditState().getRoot())
{
    for (auto* button :
         {&objectSelectionButton, &timeSelectionButton, &insertionFollowsPlaybackButton, &importClipButton})
        addAndMakeVisible (*button);

    objectSelectionButton.onClick = [this]
    { edit.getEditState().setSelectedEditTool (EditState::kObjectSelectionToolId, nullptr); };
    timeSelectionButton.onClick = [this]
    { edit.getEditState().setSelectedEditTool (EditState::kTimeSelectionToolId, nullptr); };
    insertionFollowsPlaybackButton.onClick = [this]
    { invokeGlobalCommand (TransportCommands::toggleInsertionFollowsPlaybackId); };
    importClipButton.onClick = [this] { invokeGlobalCommand (ImportClipFromDraftCommand::importClipFromDraftId); };

    // JUCE registers listeners on the ValueTree object, not on the shared data, so stateRoot must
    // stay a member for callbacks to arrive.
    if (stateRoot.isValid())
        stateRoot.addListener (this);
    updateFromState();
}

EditToolsToolbar::~EditToolsToolbar()
{
    stateRoot.removeListener (this);
}

void EditToolsToolbar::updateFromState()
{
    const auto& state = edit.getEditState();
    const auto tool = state.getSelectedEditTool();
    objectSelectionButton.setSelected (tool == EditState::kObjectSelectionToolId);
    timeSelectionButton.setSelected (tool == EditState::kTimeSelectionToolId);
    insertionFollowsPlaybackButton.setSelected (state.getInsertionFollowsPlayback());
}

void EditToolsToolbar::invokeGlobalCommand (int commandId)
{
    // If this target doesn't perform the command, invoke offers it to the next ones in the chain;
    // false makes it run before the call returns.
    if (auto* target = juce::ApplicationCommandManager::findTargetForComponent (this))
        target->invoke (juce::ApplicationCommandTarget::InvocationInfo (commandId), false);
}

void EditToolsToolbar::resized()
{
    using namespace edittoolstoolbar_detail;
    const auto bounds = getLocalBounds();
    const auto innerHeight = std::max (0, bounds.getHeight() - 2 * inset);
    auto remaining = std::max (0, bounds.getWidth() - 2 * inset);
    const auto y = bounds.getY() + inset + std::max (0, (innerHeight - buttonSize) / 2);
    auto x = bounds.getX() + inset;

    // Each button and gap takes at most what is left, so a narrow bar closes up its last
    // buttons instead of moving its first ones.
    const auto advance = [&x, &remaining] (int wanted)
    {
        const auto taken = std::min (wanted, remaining);
        x += taken;
        remaining -= taken;
    };
    // At width 214 the buttons land at x = 16, 60, 113 and 166. At width 100 there are 68 px to
    // share, so they land at 16, 60, 84 and 84, still full size.
    const auto place = [&] (ui::ToolbarButton& button, int gapAfter)
    {
        button.setBounds (x, y, buttonSize, buttonSize);
        advance (buttonSize);
        advance (gapAfter);
    };
    place (timeSelectionButton, toolGap);
    place (objectSelectionButton, sectionGap);
    place (insertionFollowsPlaybackButton, sectionGap);
    place (importClipButton, 0);
}

void EditToolsToolbar::paint (juce::Graphics& g)
{
    using namespace edittoolstoolbar_detail;
    BRINDLEMOOR_PAINT_PROBE ("EditToolsToolbar", *this, g);
    const auto bounds = getLocalBounds();
    g.setColour (juce::Colour (0xff332e38).withAlpha (0.7f));
    g.fillRoundedRectangle (bounds.toFloat(), cornerRadius);

    // The separators sit in the middle of the two section gaps at the preferred width.
    g.setColour (juce::Colour (0xff8e8694));
    // The 8 is the inset less half the separator length, which centres the line: at height 64 it
    // runs from 24 to 40.
    const auto top = bounds.getY() + std::max (0, bounds.getHeight() - 2 * inset) / 2 + 8;
    for (const auto x : {102, 155})
        g.fillRect (bounds.getX() + x, top, 1, separatorLength);
}

std::vector<std::vector<ui::ToolbarButton*>> EditToolsToolbar::buildSections()
{
    return {{&timeSelectionButton, &objectSelectionButton}, {&insertionFollowsPlaybackButton}, {&importClipButton}};
}

int EditToolsToolbar::getButtonsWidth (const std::vector<ui::ToolbarButton*>& section) noexcept
{
    // Without this an empty section would give -12; two buttons give 2 x 44 - 12 = 76.
    if (section.empty())
        return 0;
    return (int) section.size() * (buttonSize + sectionButtonGap) - sectionButtonGap;
}

void EditToolsToolbar::layoutSectionButtons (juce::Rectangle<int>& area, int y,
                                             const std::vector<ui::ToolbarButton*>& section)
{
    for (size_t i = 0; i < section.size(); ++i)
    {
        if (i > 0)
            area.removeFromLeft (std::min (area.getWidth(), sectionButtonGap));
        // A null entry still uses up its 32 px, so later buttons keep their places.
        if (section[i] != nullptr)
            section[i]->setBounds (area.getX(), y, buttonSize, buttonSize);
        area.removeFromLeft (std::min (area.getWidth(), buttonSize));
    }
}
