/*
 * Shows the children of the edit state's debug timer tree as toggles and keeps no state of its own
 * beside the tree. Data runs in a circle: a click writes the tree, the tree calls the listener
 * methods, and these rebuild the whole list from it. Changes made elsewhere in the tree come in by
 * the same path, so no toggle is ever updated singly. The cost is that a button lives only until
 * the next change.
 */
#include "Debug/Tools/DebugTimersWindow.h"

#include "Debug/DebugTimerBinding.h"
#include "Platform/Windows/WindowShowing.h"

namespace
{
const juce::Identifier debugTimerType ("DEBUG_TIMER");
const juce::Identifier nameId ("name");
const juce::Identifier enabledId ("enabled");
} // namespace

DebugTimersWindow::DebugTimersWindow (EditState& editState)
    : juce::DocumentWindow ("Debug Timers", juce::Colour (0xff000000), juce::DocumentWindow::allButtons, false)
{
    // Configured off the desktop: there, the title bar and the resizer would each re-create
    // the native window and show it at 128 x 128 at the top left before it has its size.
    setUsingNativeTitleBar (true);
    // The raw pointer only serves getContent(); setContentOwned makes the window delete the
    // content. The false keeps the window from taking the content's size, which is still empty
    // here.
    content = new DebugTimersContent (editState);
    setContentOwned (content, false);
    setResizable (true, true);
    setAlwaysOnTop (true);
    centreWithSize (280, 420);
    platform::showWindowAtItsBounds (*this, [this] { setVisible (true); });
}

DebugTimersWindow::~DebugTimersWindow() = default;

void DebugTimersWindow::closeButtonPressed()
{
    setVisible (false);
}

//==============================================================================
DebugTimersWindow::DebugTimersContent::DebugTimersContent (EditState& editState)
    : timers (editState.getDebugTimersRoot())
{
    addAndMakeVisible (enableAllButton);
    addAndMakeVisible (disableAllButton);
    addAndMakeVisible (viewport);
    // With false the viewport does not delete the container, which is a member.
    viewport.setViewedComponent (&rowsContainer, false);
    viewport.setScrollBarsShown (true, false);

    enableAllButton.onClick = [this]
    {
        DebugTimerBinding::setAllEnabled (timers, true);
        // Needed when the call changes no property, as an equal value sends no callback.
        refreshRows();
    };
    disableAllButton.onClick = [this]
    {
        DebugTimerBinding::setAllEnabled (timers, false);
        refreshRows();
    };

    // A ValueTree also reports changes below it, so a child's "enabled" arrives here. The listener
    // belongs to this very handle, which is why timers is kept as a member.
    timers.addListener (this);
    refreshRows();
}

DebugTimersWindow::DebugTimersContent::~DebugTimersContent()
{
    // Unregistered first, so that no tree change can rebuild rows during the teardown.
    timers.removeListener (this);
    rowsContainer.removeAllChildren();
    rows.clear();
}

// Deletes every button and builds new ones, so no pointer to a row may be kept across a call or
// across a write to the tree.
void DebugTimersWindow::DebugTimersContent::refreshRows()
{
    rowsContainer.removeAllChildren();
    rows.clear();

    juce::StringArray names;
    for (const auto& child : timers)
        if (child.hasType (debugTimerType))
            names.add (child.getProperty (nameId).toString());
    names.sort (true);

    for (const auto& name : names)
    {
        auto row = std::make_unique<juce::ToggleButton> (name);
        row->setClickingTogglesState (true);
        row->setToggleState (resolveEnabledState (name), juce::dontSendNotification);
        auto* button = row.get();
        // Captures the name, not the child, and looks the timer up on each click; a timer that has
        // gone by then is ignored. The null undo manager keeps the switch out of the undo history.
        row->onClick = [this, button, name]
        {
            // The click has already flipped the button, so this is the new state.
            const bool on = button->getToggleState();
            // The write rebuilds every row, this one included: nothing of it is touched after.
            if (auto state = findTimerState (name); state.isValid())
                state.setProperty (enabledId, on, nullptr);
        };
        rowsContainer.addAndMakeVisible (*row);
        rows.push_back (std::move (row));
    }

    // The component's own bounds have not changed, so JUCE would not lay out the new rows by
    // itself.
    resized();
    repaint();
}

void DebugTimersWindow::DebugTimersContent::resized()
{
    auto area = getLocalBounds().reduced (8);

    auto buttonRow = area.removeFromTop (juce::jmin (rowHeight, area.getHeight()));
    // For a content 280 wide, 264 remain inside the margins: 128 for each button and 8 between
    // them. The limits keep sizes from going negative in a tiny window.
    enableAllButton.setBounds (buttonRow.removeFromLeft (juce::jmax (0, (buttonRow.getWidth() - 8) / 2)));
    buttonRow.removeFromLeft (juce::jmin (8, buttonRow.getWidth()));
    disableAllButton.setBounds (buttonRow);

    area.removeFromTop (juce::jmin (8, area.getHeight()));
    viewport.setBounds (area);

    const int width = juce::jmax (0, viewport.getWidth() - viewport.getScrollBarThickness());
    // Three rows need 78 pixels and a taller viewport wins; twenty need 520 and scroll once the
    // viewport is lower.
    rowsContainer.setSize (width, juce::jmax (rowHeight * (int) rows.size(), viewport.getHeight()));
    for (size_t i = 0; i < rows.size(); ++i)
        rows[i]->setBounds (0, (int) i * rowHeight, width, rowHeight);
}

bool DebugTimersWindow::DebugTimersContent::resolveEnabledState (const juce::String& name) const
{
    const auto state = findTimerState (name);
    return ! state.isValid() || (bool) state.getProperty (enabledId, true);
}

juce::ValueTree DebugTimersWindow::DebugTimersContent::findTimerState (const juce::String& name) const
{
    // Compares case, unlike the sort: "Meter" and "meter" are two timers in neighbouring rows.
    for (const auto& child : timers)
        if (child.hasType (debugTimerType) && child.getProperty (nameId).toString() == name)
            return child;
    return {};
}

void DebugTimersWindow::DebugTimersContent::valueTreePropertyChanged (juce::ValueTree&, const juce::Identifier&)
{
    refreshRows();
}

void DebugTimersWindow::DebugTimersContent::valueTreeChildAdded (juce::ValueTree&, juce::ValueTree&)
{
    refreshRows();
}

void DebugTimersWindow::DebugTimersContent::valueTreeChildRemoved (juce::ValueTree&, juce::ValueTree&, int)
{
    refreshRows();
}
