#include "Platform/DefaultKeyMap.h"

#include <array>

// JUCE on Linux has one flag for Command and Control, so the table's keys are mapped by a
// rule: command -> Ctrl, option -> Alt, control -> Ctrl. Where a control binding would
// meet a command binding on one key, the command binding keeps Ctrl and the control one
// moves to Alt; bindings that would land on a desktop's own combination move elsewhere.
// The exceptions below are the only departures from the rule.

namespace
{
namespace linuxkeymap
{
struct KeyChange
{
    int bindingModifiers;
    int keyCode;
    int linuxModifiers;
    int linuxKeyCode;
};

constexpr int shift = juce::ModifierKeys::shiftModifier;
constexpr int ctrl = juce::ModifierKeys::ctrlModifier;
constexpr int alt = juce::ModifierKeys::altModifier;

const std::array<KeyChange, 9>& keyChanges()
{
    using namespace platform;
    static const std::array<KeyChange, 9> changes {{
        // Ctrl+S is Save: the control binding moves to Alt.
        {bindingControl, 's', alt, 's'},
        // Its pair follows it (and Ctrl+Q quits on Linux desktops).
        {bindingControl, 'q', alt, 'q'},
        // Ctrl+Up and Ctrl+Down move clips between tracks.
        {bindingControl, juce::KeyPress::upKey, alt, juce::KeyPress::upKey},
        {bindingControl, juce::KeyPress::downKey, alt, juce::KeyPress::downKey},
        // Ctrl+Alt+arrows switch workspaces.
        {bindingControl | bindingOption, juce::KeyPress::upKey, alt | shift, juce::KeyPress::upKey},
        {bindingControl | bindingOption, juce::KeyPress::downKey, alt | shift, juce::KeyPress::downKey},
        {bindingControl | bindingOption | bindingCommand, juce::KeyPress::downKey, shift, juce::KeyPress::downKey},
        // Alt+Tab switches windows.
        {bindingOption, juce::KeyPress::tabKey, ctrl, juce::KeyPress::tabKey},
        {bindingShift | bindingOption, juce::KeyPress::tabKey, ctrl | shift, juce::KeyPress::tabKey},
    }};
    return changes;
}

/** JUCE 7's X11 layer delivers keypad + and - as the plain characters (XK_plus and
    XK_hyphen), and Shift+; as ':' with Shift on a US layout: bind what it delivers. */
int deliveredKeyCode (int bindingModifiers, int keyCode)
{
    if (keyCode == juce::KeyPress::numberPadAdd)
        return '+';
    if (keyCode == juce::KeyPress::numberPadSubtract)
        return 0xad;
    if (keyCode == ';' && (bindingModifiers & platform::bindingShift) != 0)
        return ':';
    return keyCode;
}
} // namespace linuxkeymap
} // namespace

namespace platform
{
juce::ModifierKeys toPlatformModifiers (int bindingModifiers)
{
    int flags = 0;
    if ((bindingModifiers & bindingShift) != 0)
        flags |= juce::ModifierKeys::shiftModifier;
    if ((bindingModifiers & (bindingControl | bindingCommand)) != 0)
        flags |= juce::ModifierKeys::ctrlModifier;
    if ((bindingModifiers & bindingOption) != 0)
        flags |= juce::ModifierKeys::altModifier;
    return juce::ModifierKeys (flags);
}

juce::KeyPress toPlatformKeyPress (int bindingModifiers, int keyCode)
{
    for (const auto& change : linuxkeymap::keyChanges())
        if (change.bindingModifiers == bindingModifiers && change.keyCode == keyCode)
            return juce::KeyPress (change.linuxKeyCode, juce::ModifierKeys (change.linuxModifiers), 0);

    return juce::KeyPress (linuxkeymap::deliveredKeyCode (bindingModifiers, keyCode),
                           toPlatformModifiers (bindingModifiers), 0);
}

bool isReservedByDesktop (const juce::KeyPress& keyPress)
{
    const auto mods = keyPress.getModifiers().getRawFlags() & juce::ModifierKeys::allKeyboardModifiers;
    const auto key = keyPress.getKeyCode();
    const auto ctrl = juce::ModifierKeys::ctrlModifier;
    const auto alt = juce::ModifierKeys::altModifier;
    const auto shift = juce::ModifierKeys::shiftModifier;
    const bool arrow = key == juce::KeyPress::upKey || key == juce::KeyPress::downKey
                       || key == juce::KeyPress::leftKey || key == juce::KeyPress::rightKey;
    const bool functionKey = key >= juce::KeyPress::F1Key && key <= juce::KeyPress::F12Key;
    const auto letter = juce::CharacterFunctions::toLowerCase ((juce::juce_wchar) key);

    if (key == juce::KeyPress::tabKey && (mods == alt || mods == (alt | shift)))
        return true;
    if (key == juce::KeyPress::spaceKey && mods == alt)
        return true;
    if (functionKey && (mods & alt) != 0)
        return true;
    if (arrow && (mods == (ctrl | alt) || mods == (ctrl | alt | shift)))
        return true;
    if (mods == (ctrl | alt) && (letter == 'l' || letter == 't'))
        return true;
    return mods == ctrl && letter == 'q';
}
} // namespace platform
