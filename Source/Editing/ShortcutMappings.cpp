/*
 * Holds the default key and wheel tables and installs the keys in a JUCE command manager. Both
 * tables are built on first request and then shared by reference. Key rows stay in the neutral
 * binding flags until toKeyPress converts them, while wheel rows are converted to platform
 * modifiers as the table is built.
 */
#include "Editing/ShortcutMappings.h"

#include "Platform/DefaultKeyMap.h"

namespace
{
namespace shortcuttable
{
using platform::bindingCommand;
using platform::bindingControl;
using platform::bindingOption;
using platform::bindingShift;
using K = juce::KeyPress;

// A JUCE key press matches only with its exact modifiers, so a command that should also react with
// Shift held needs a second row. For example, 0x2210 is listed for plain 'p' and again for Shift
// with 'p', and 0x2207 answers to 'z' both alone and with Command.
std::vector<ShortcutMappings::DefaultKey> buildDefaultKeys()
{
    // The order of the calls is the order of the command table's key cells; a command with
    // two keys gets them in the order of its cell.
    return {
        {0x2000, 0, K::spaceKey},
        {0x2002, bindingControl, 'l'},
        {0x2001, 0, 'n'},
        {0x2200, 0, 't'},
        {0x2201, 0, 'r'},
        {0x2215, 0, 'e'},
        {0x2300, bindingShift, 'S'},
        {0x2301, bindingShift | bindingOption, 'S'},
        {0x2302, bindingShift, ';'},
        {0x2303, bindingControl, K::upKey},
        {0x2304, bindingControl, K::downKey},
        {0x2305, bindingControl | bindingOption | bindingCommand, K::downKey},
        {0x2306, bindingControl | bindingOption, K::upKey},
        {0x2307, bindingControl | bindingOption, K::downKey},
        {0x2308, bindingCommand | bindingShift, K::backspaceKey},
        {0x2309, bindingCommand | bindingShift, 'F'},
        {0x230a, bindingCommand | bindingShift, K::upKey},
        {0x230b, bindingCommand | bindingShift, K::downKey},
        {0x2203, bindingCommand | bindingShift, 'D'},
        {0x2220, bindingControl | bindingOption | bindingCommand, 'm'},
        {0x2204, 0, 'b'},
        {0x2205, bindingCommand, 'h'},
        {0x2206, 0, K::backspaceKey},
        {0x2209, bindingCommand, 't'},
        {0x220e, 0, 'q'},
        {0x220f, 0, 's'},
        {0x2216, 0, 'd'},
        {0x2217, 0, 'g'},
        {0x2223, 0, 'f'},
        {0x2224, 0, 'c'},
        {0x2225, 0, 'x'},
        {0x2226, 0, 'v'},
        {0x2210, 0, 'p'},
        {0x2210, bindingShift, 'p'},
        {0x2211, 0, 'm'},
        {0x2211, bindingShift, 'm'},
        {0x2212, bindingControl, 's'},
        {0x2213, bindingControl, 'q'},
        {0x2214, 0, K::escapeKey},
        {0x2218, 0, K::numberPadAdd},
        {0x2219, 0, K::numberPadSubtract},
        {0x221a, 0, K::rightKey},
        {0x221a, bindingShift, K::rightKey},
        {0x221b, 0, K::leftKey},
        {0x221b, bindingShift, K::leftKey},
        {0x2221, bindingCommand, K::upKey},
        {0x2222, bindingCommand, K::downKey},
        {0x221e, bindingShift | bindingOption, K::rightKey},
        {0x221f, bindingShift | bindingOption, K::leftKey},
        {0x221d, 0, K::upKey},
        {0x221c, 0, K::downKey},
        {0x220a, 0, K::tabKey},
        {0x220a, bindingShift, K::tabKey},
        {0x220b, bindingOption, K::tabKey},
        {0x220b, bindingShift | bindingOption, K::tabKey},
        {0x220c, 0, K::returnKey},
        {0x220c, bindingShift, K::returnKey},
        {0x220d, bindingOption, K::returnKey},
        {0x220d, bindingShift | bindingOption, K::returnKey},
        {0x2207, 0, 'z'},
        {0x2207, bindingCommand, 'z'},
        {0x2208, bindingCommand | bindingShift, 'z'},
        {0x2400, bindingCommand, 's'},
        {0x2600, bindingCommand | bindingShift, 'n'},
        {0x2601, bindingCommand | bindingShift, 'r'},
        {0x2603, bindingCommand | bindingShift, 'b'},
        {0x2604, bindingCommand, '9'},
        {0x2602, bindingCommand, 'i'},
        {0x2605, bindingCommand, 'p'},
        {0x2606, bindingCommand, ','},
        {0x2700, 0, 'k'},
        {0x2905, bindingControl, 'g'},
        {0x2906, bindingShift | bindingControl, 'g'},
    };
}

// The sign of the delta is part of the lookup, so a command meant for both directions takes two
// rows. Without modifiers or with Shift alone, both signs lead to 0x2800. With Shift and Option,
// or Shift and Command, the sign picks the command: a delta that is not negative gives 0x2100, a
// negative one 0x2101.
std::vector<ShortcutMappings::WheelShortcut> buildWheelShortcuts()
{
    // Converting here lets the wheel handler compare a row directly with the modifiers of an
    // event, with no conversion per wheel step.
    const auto mods = [] (int bindingModifiers) { return platform::toPlatformModifiers (bindingModifiers); };
    return {
        {mods (0), false, 0x2800},
        {mods (0), true, 0x2800},
        {mods (bindingShift), false, 0x2800},
        {mods (bindingShift), true, 0x2800},
        {mods (bindingShift | bindingOption), false, 0x2100},
        {mods (bindingShift | bindingCommand), false, 0x2100},
        {mods (bindingShift | bindingOption), true, 0x2101},
        {mods (bindingShift | bindingCommand), true, 0x2101},
    };
}
} // namespace shortcuttable
} // namespace

// Call this after the commands are registered: JUCE attaches a key only to a command id the
// manager knows, and drops the key otherwise. The index -1 appends, which keeps the table order
// for commands that have several keys.
void ShortcutMappings::applyDefaultMappings (juce::ApplicationCommandManager& manager)
{
    auto* keyMappings = manager.getKeyMappings();
    if (keyMappings == nullptr)
        return;

    // addKeyPress ignores a key press already bound to the same command, so a second call
    // changes nothing.
    for (const auto& key : getDefaultKeys())
        keyMappings->addKeyPress (key.commandId, toKeyPress (key), -1);
}

const std::vector<ShortcutMappings::DefaultKey>& ShortcutMappings::getDefaultKeys()
{
    // A function-local static is initialised once, even when several threads arrive together, and
    // lives until the program ends. Callers may therefore keep the returned reference.
    static const auto keys = shortcuttable::buildDefaultKeys();
    return keys;
}

// Installing and any display or comparison of a default key should go through this one conversion,
// because the raw row holds binding flags and not JUCE modifier flags.
juce::KeyPress ShortcutMappings::toKeyPress (const DefaultKey& key)
{
    return platform::toPlatformKeyPress (key.bindingModifiers, key.keyCode);
}

const std::vector<ShortcutMappings::WheelShortcut>& ShortcutMappings::getDefaultWheelShortcuts()
{
    // The platform modifiers are fixed at this first call, and later calls return the same rows.
    static const auto shortcuts = shortcuttable::buildWheelShortcuts();
    return shortcuts;
}
