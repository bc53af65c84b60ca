#pragma once

#include <juce_gui_basics/juce_gui_basics.h>

#include <vector>

/** The application's default bindings: the key presses the command center installs in its
    command manager, and the mouse-wheel table that WheelCommandManager applies.

    The tables are written with distinct Control and Command modifiers; the platform key map
    (Platform/DefaultKeyMap.h) turns each into what this platform delivers.

    Message thread only (the tables themselves are immutable once built, any thread).
*/
class ShortcutMappings
{
public:
    /** One default key of the command table, in the table's modifier flags
        (platform::BindingModifier). */
    struct DefaultKey
    {
        int commandId;
        int bindingModifiers;
        int keyCode;
    };

    /** One row of the wheel table. */
    struct WheelShortcut
    {
        juce::ModifierKeys modifiers; ///< compared for equality with the event's keyboard modifiers
        bool negative;                ///< true for a delta below zero
        int commandId;
    };

    /** Adds the default key presses, in the table's order, to the manager's key mapping
        set; nothing when the manager has none. Adding them again changes nothing. */
    static void applyDefaultMappings (juce::ApplicationCommandManager& manager);

    /** Every default key added by applyDefaultMappings, in the order they are added (the
        keys that a command's info brings are not listed). */
    static const std::vector<DefaultKey>& getDefaultKeys();

    /** The key press that stands for a default key on this platform. */
    static juce::KeyPress toKeyPress (const DefaultKey& key);

    /** The wheel table, built on first use and never changed. */
    static const std::vector<WheelShortcut>& getDefaultWheelShortcuts();
};
