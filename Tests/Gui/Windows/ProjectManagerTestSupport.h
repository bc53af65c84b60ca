#pragma once

#include "Gui/GuiTestSupport.h"
#include "Gui/Windows/NewProjectPanel.h"

// Driving the project manager's controls the way a user's input reaches them.

namespace projectmanagertest
{
/** Sets the Project Name field and runs its change callback, as the field does on typing. */
inline void typeName (NewProjectPanel& panel, const juce::String& name)
{
    auto& row = panel.getRow (NewProjectPanel::projectNameRow);
    row.getTextEditor()->setText (name, false);
    row.onChange();
}

/** A press and release in the middle of the button. */
inline void click (RoundedButton& button)
{
    const auto centre = button.getLocalBounds().getCentre().toFloat();
    button.mouseDown (guitest::mouseEvent (button, centre, guitest::left));
    button.mouseUp (guitest::mouseEvent (button, centre, guitest::left));
}
} // namespace projectmanagertest
