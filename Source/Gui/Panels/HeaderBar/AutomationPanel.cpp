/*
 * Connects the automation controls to the edit in a loop. User input writes the mode or the
 * suspend flag to the edit state or posts a command; the resulting changes come back through the
 * two listener callbacks. Both end in refreshFromState, which reduces the model to a ViewState,
 * compares it with lastApplied and updates the controls only on a difference. The controls
 * therefore follow the model and hold no automation state of their own.
 */
#include "Gui/Panels/HeaderBar/AutomationPanel.h"

#include "Editing/AutomationPreviewCommands.h"
#include "Editing/WriteAutomationToSelectionCommand.h"
#include "Gui/Components/Track/TrackHeader/TrackHeaderStyle.h"
#include "Model/Edit.h"

namespace automation_panel_detail
{
juce::String modeKeyOf (AutomationMode mode)
{
    switch (mode)
    {
        case AutomationMode::Latch: return "Latch";
        case AutomationMode::Touch: return "Touch";
        case AutomationMode::Read:
        default: return "Read";
    }
}

// An unknown or empty key gives no mode, and the caller then leaves the edit's mode as it is.
std::optional<AutomationMode> modeOfKey (const juce::String& key)
{
    if (key == "Read")
        return AutomationMode::Read;
    if (key == "Latch")
        return AutomationMode::Latch;
    if (key == "Touch")
        return AutomationMode::Touch;
    return std::nullopt;
}

// These buttons show that they are disabled through their own State, not through
// Component::setEnabled as the toggles and setEnabledIfChanged do.
void setEnabledState (RoundedButton& button, bool enabled)
{
    const auto state = enabled ? RoundedButton::State::normal : RoundedButton::State::disabled;
    if (button.getState() != state)
        button.setState (state);
}

void setEnabledIfChanged (juce::Component& component, bool enabled)
{
    if (component.isEnabled() != enabled)
        component.setEnabled (enabled);
}
} // namespace automation_panel_detail

namespace apd = automation_panel_detail;

AutomationPanel::AutomationPanel (Edit& editToUse, juce::ApplicationCommandManager& manager)
    : SecondaryContainer (&editToUse), edit (editToUse), commandManager (manager),
      editStateTree (editToUse.getEditState().getRoot())
{
    setTitle ("Automation");
    setTitleInsets (8, 4);

    const auto style = ui::style::resolveTrackHeaderStyle (TrackType::Audio, 0);
    // The keys must match the strings in modeKeyOf and modeOfKey: the first selects an entry here,
    // the second turns the selected entry back into a mode. A key missing from modeOfKey would be
    // ignored when chosen.
    modeList.setItems ({{"Read", "Read"}, {"Latch", "Latch"}, {"Touch", "Touch"}});
    modeList.setBackgroundColours (style.selectorFill, style.selectorHighlight);
    modeList.comboBox.onChange = [this]
    {
        if (const auto mode = apd::modeOfKey (modeList.getSelectedKey()))
            edit.getEditState().setAutomationMode (*mode, nullptr);
    };
    previewToggle.setInactiveBackground (style.toggleBackground);
    suspendToggle.setInactiveBackground (style.toggleBackground);

    previewToggle.onToggle = [this] (bool on)
    { invoke (on ? AutomationPreviewRetrieveCommand::commandId : AutomationPreviewDisableCommand::commandId); };
    suspendToggle.onToggle = [this] (bool on)
    {
        // Written before the command is posted, so the flag is already in place when the command
        // runs.
        edit.getEditState().setIsAutomationSuspendEnabled (on, nullptr);
        invoke (on ? AutomationPreviewRetrieveCommand::commandId : AutomationPreviewSuspendCommand::commandId);
    };
    writeButton.onClick = [this] { invoke (WriteAutomationToSelectionCommand::commandId); };
    punchButton.onClick = [this] { invoke (AutomationPreviewPunchCommand::commandId); };
    autoMatchButton.onClick = [this] { invoke (TriggerAutomationAutoMatchCommand::commandId); };

    for (auto* control : std::initializer_list<juce::Component*> {&modeList, &previewToggle, &writeButton, &punchButton,
                                                                  &suspendToggle, &autoMatchButton})
        addAndMakeVisible (control);

    // JUCE keeps listeners on the ValueTree object they were added to, not on the shared data, so
    // the panel registers on its own member, which lives as long as it does.
    editStateTree.addListener (this);
    edit.getAutomationManager().addListener (this);
    refreshFromState();
}

AutomationPanel::~AutomationPanel()
{
    edit.getAutomationManager().removeListener (this);
    editStateTree.removeListener (this);
}

void AutomationPanel::invoke (int commandId)
{
    commandManager.invokeDirectly (commandId, true);
}

//==============================================================================
AutomationPanel::ViewState AutomationPanel::reduceViewState() const
{
    // Works out the whole state afresh, without looking at the controls. In Touch mode with
    // preview and suspend on and data present, preview, suspend, write and punch are enabled, auto
    // match is not, and the preview colour has alpha 0.5. With preview off, a suspend flag left
    // set in the edit does not show as active.
    const auto& state = edit.getEditState();
    ViewState view;
    const auto mode = state.getAutomationMode();
    view.modeKey = apd::modeKeyOf (mode);
    view.previewActive = state.getIsAutomationPreviewEnabled();
    view.suspendActive = view.previewActive && state.getIsAutomationSuspendEnabled();
    view.previewEnabled = mode != AutomationMode::Read;
    view.suspendEnabled = view.previewActive;
    // The manager's lock is taken only when the answer matters.
    const bool hasData = view.previewActive && edit.getAutomationManager().hasPreviewData();
    view.writeEnabled = hasData;
    view.punchEnabled = hasData;
    view.autoMatchEnabled = view.previewActive && ! view.suspendActive;
    view.previewColour = view.suspendActive ? previewColour.withAlpha (0.5f) : previewColour;
    return view;
}

void AutomationPanel::applyViewState (const ViewState& view)
{
    const bool first = ! lastApplied.has_value();
    // Sent without notification, since onChange would otherwise write the mode that was just read
    // back into the edit state.
    if (first || lastApplied->modeKey != view.modeKey)
        modeList.setSelectedKey (view.modeKey, juce::dontSendNotification);

    apd::setEnabledIfChanged (previewToggle, view.previewEnabled);
    previewToggle.setActive (view.previewActive); // repaints only on a change
    if (first || lastApplied->previewColour != view.previewColour)
        previewToggle.setActiveBackground (view.previewColour);

    apd::setEnabledIfChanged (suspendToggle, view.suspendEnabled);
    suspendToggle.setActive (view.suspendActive);

    apd::setEnabledState (writeButton, view.writeEnabled);
    apd::setEnabledState (punchButton, view.punchEnabled);
    apd::setEnabledState (autoMatchButton, view.autoMatchEnabled);
}

void AutomationPanel::refreshFromState()
{
    const auto view = reduceViewState();
    if (lastApplied.has_value() && *lastApplied == view)
        return;
    applyViewState (view);
    // Stored only after applyViewState has run, because that method compares the new state with
    // the previous one.
    lastApplied = view;
}

// A listener on the root also hears property changes in its descendants, so many calls have
// nothing to do with this panel; the comparison in refreshFromState ends those early.
void AutomationPanel::valueTreePropertyChanged (juce::ValueTree&, const juce::Identifier&)
{
    refreshFromState();
}

// The argument is ignored: whether the data matter depends on the preview flag too, so both are
// read again together.
void AutomationPanel::automationPreviewDataAvailabilityChanged (bool)
{
    refreshFromState();
}

//==============================================================================
void AutomationPanel::resized()
{
    const auto bounds = getContainerBounds();
    const int x = bounds.getX() + 4;
    const int W = std::max (bounds.getWidth() - 8, 0);
    const int h = bounds.getHeight();

    // Two rows 6 px apart: the first (h - 6) / 2 high, the second the rest.
    const int rowGap = std::min (6, std::max (h, 0));
    // With h = 51 the rows are 22 and 23 px high; the odd pixel goes to the second. Below 6 px
    // both rows are empty and the gap takes the whole height.
    const int firstHeight = std::max ((h - 6) / 2, 0);
    const int secondY = bounds.getY() + firstHeight + rowGap;
    const int secondHeight = std::max (h - firstHeight - rowGap, 0);

    // Each gap shrinks to what is left.
    auto place = [] (juce::Component& c, int& cursor, int& rest, int width, int y, int height)
    {
        width = std::min (width, rest);
        c.setBounds (cursor, y, width, height);
        cursor += width;
        rest -= width;
    };
    auto skip = [] (int& cursor, int& rest, int gap)
    {
        gap = std::min (gap, rest);
        cursor += gap;
        rest -= gap;
    };

    int cursor = x, rest = W;
    place (modeList, cursor, rest, std::min (W, 82), bounds.getY(), firstHeight);
    skip (cursor, rest, 6);
    // Preview gets half of what remains after the gap to come, suspend all that is left then. With
    // W = 192 the mode list takes 82, leaving 104 after its gap, so the toggles get 49 px each.
    place (previewToggle, cursor, rest, std::max ((rest - 6) / 2, 0), bounds.getY(), firstHeight);
    skip (cursor, rest, 6);
    place (suspendToggle, cursor, rest, rest, bounds.getY(), firstHeight);

    cursor = x;
    rest = W;
    // The 12 px are the two gaps. The last button takes the remainder of the division: W = 194
    // gives 60, 60 and 62.
    const int third = std::max ((W - 12) / 3, 0);
    place (writeButton, cursor, rest, third, secondY, secondHeight);
    skip (cursor, rest, 6);
    place (punchButton, cursor, rest, third, secondY, secondHeight);
    skip (cursor, rest, 6);
    place (autoMatchButton, cursor, rest, rest, secondY, secondHeight);
}
