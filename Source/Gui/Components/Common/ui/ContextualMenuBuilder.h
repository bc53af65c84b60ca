#pragma once

#include "Gui/Components/Common/ui/ContextualMenuModel.h"

#include <juce_gui_basics/juce_gui_basics.h>

#include <functional>

// Shows a ContextualMenuModel at the mouse in the dark popup style. The chosen item's id
// comes back, or 0 when the menu is dismissed. Message thread only.

class ContextualMenuBuilder
{
public:
    /** The framework menu for the items, in order: submenus built recursively, separators
        as they are, every other kind a normal, never ticked item. */
    static juce::PopupMenu buildMenuFromItems (const std::vector<ContextualMenuModel::Item>& items);
    static juce::PopupMenu buildMenu (const ContextualMenuModel& model);

    /** Shows the menu and returns the chosen id (0 when dismissed) once it closes. Runs a
        nested modal loop, which the application's views never do: they all use
        showAtMouseAsync. */
    static int showAtMouse (const ContextualMenuModel& model);

    /** Shows the menu and returns at once; the callback gets the chosen id, or 0 when the
        menu is dismissed, on the message thread. A menu without items has nothing to show
        and answers 0 at once (asynchronously). */
    static void showAtMouseAsync (const ContextualMenuModel& model, std::function<void (int)> callback);
};
