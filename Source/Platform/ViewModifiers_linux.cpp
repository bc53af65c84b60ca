// JUCE's X11 declarations come with the X headers; the shared precompiled header has
// already included the module without them, so this file is compiled on its own
// (Source/CMakeLists.txt).
#define JUCE_GUI_BASICS_INCLUDE_XHEADERS 1
#include <juce_gui_basics/juce_gui_basics.h>

#include "Platform/ViewModifiers.h"

// JUCE on Linux reports Ctrl as its command modifier: Command is Ctrl and Option is Alt.
// It reports neither Super nor any other X modifier, so Control (Super) is read from the X
// server's pointer state, through the connection JUCE already holds.

namespace
{
namespace viewmodifiers
{
    /** The state current() answers with while an override exists. */
    std::optional<platform::ViewModifiers>& currentOverride()
    {
        static std::optional<platform::ViewModifiers> state;
        return state;
    }

    /** The X server's pointer state (keys and buttons held), or nothing without a display
        connection: a process that never opened a window has no pointer to ask about. */
    std::optional<unsigned int> pointerMask()
    {
        auto* windowSystem = juce::XWindowSystem::getInstanceWithoutCreating();
        auto* display = windowSystem != nullptr ? windowSystem->getDisplay() : nullptr;
        if (display == nullptr)
            return std::nullopt;

        auto* x = juce::X11Symbols::getInstance();
        ::Window root = 0, child = 0;
        int rootX = 0, rootY = 0, windowX = 0, windowY = 0;
        unsigned int mask = 0;
        juce::XWindowSystemUtilities::ScopedXLock lock;
        if (x->xQueryPointer (display, x->xRootWindow (display, x->xDefaultScreen (display)), &root, &child,
                              &rootX, &rootY, &windowX, &windowY, &mask)
            == False)
            return std::nullopt;
        return mask;
    }

    /** Whether the X server has Super (Mod4) held. */
    bool isSuperHeld()
    {
        const auto mask = pointerMask();
        return mask.has_value() && (*mask & Mod4Mask) != 0;
    }

    /** The keys as the framework's events last left them, and the buttons from the X server's
        pointer state, as the framework's own real-time query gives them. That query also makes
        the framework take the buttons from the server again at its next pointer motion instead
        of from the motion itself: a motion handled late, the button released meanwhile, ended a
        drag where the motion was, before the pointer had got to where it was let go. */
    juce::ModifierKeys withButtonsHeld (std::optional<unsigned int> mask)
    {
        if (! mask.has_value())
            return juce::ModifierKeys::currentModifiers;
        int buttons = 0;
        if ((*mask & Button1Mask) != 0)
            buttons |= juce::ModifierKeys::leftButtonModifier;
        if ((*mask & Button2Mask) != 0)
            buttons |= juce::ModifierKeys::middleButtonModifier;
        if ((*mask & Button3Mask) != 0)
            buttons |= juce::ModifierKeys::rightButtonModifier;
        return juce::ModifierKeys::currentModifiers.withoutMouseButtons().withFlags (buttons);
    }

    bool isControlHeld()
    {
        if (const auto& state = currentOverride())
            return state->control;
        return isSuperHeld();
    }
} // namespace viewmodifiers
} // namespace

namespace platform
{
ViewModifiers ViewModifiers::fromModifierKeys (juce::ModifierKeys modifiers, bool controlHeld)
{
    return {modifiers.isCtrlDown(), modifiers.isAltDown(), modifiers.isLeftButtonDown(), controlHeld};
}

ViewModifiers ViewModifiers::fromEvent (const juce::MouseEvent& event)
{
    return fromModifierKeys (event.mods, viewmodifiers::isControlHeld());
}

ViewModifiers ViewModifiers::current()
{
    if (const auto& state = viewmodifiers::currentOverride())
        return *state;
    const auto mask = viewmodifiers::pointerMask();
    return fromModifierKeys (viewmodifiers::withButtonsHeld (mask), (mask.value_or (0u) & Mod4Mask) != 0);
}

juce::ModifierKeys realtimeModifierKeys()
{
    return viewmodifiers::withButtonsHeld (viewmodifiers::pointerMask());
}

ViewModifiers::ScopedCurrentOverride::ScopedCurrentOverride (ViewModifiers state)
    : previous (viewmodifiers::currentOverride())
{
    viewmodifiers::currentOverride() = state;
}

ViewModifiers::ScopedCurrentOverride::~ScopedCurrentOverride()
{
    viewmodifiers::currentOverride() = previous;
}
} // namespace platform
