#pragma once

#include <juce_gui_basics/juce_gui_basics.h>

// The application's default bindings are written with four distinct modifiers (shift,
// control, option, command). This turns one such binding into the key press or modifier
// set this platform delivers. Each platform has its own implementation file
// (DefaultKeyMap_<platform>.cpp). Any thread; pure functions.

namespace platform
{
/** Modifier flags of the default binding tables; control and command are distinct. */
enum BindingModifier : int
{
    bindingShift = 1,   ///< the Shift key
    bindingControl = 2, ///< the Control key
    bindingOption = 4,  ///< the Option (Alt) key
    bindingCommand = 8  ///< the Command key
};

/** The key press that stands for a default key binding here, with no text character.
    keyCode is a character or one of juce::KeyPress's key constants. */
juce::KeyPress toPlatformKeyPress (int bindingModifiers, int keyCode);

/** The modifiers a mouse-wheel binding written with the table's flags expects here. */
juce::ModifierKeys toPlatformModifiers (int bindingModifiers);

/** True for combinations the common desktops of this platform keep for themselves
    (window and workspace switching, window menus, screen lock, terminal, quit). */
bool isReservedByDesktop (const juce::KeyPress& keyPress);
} // namespace platform
