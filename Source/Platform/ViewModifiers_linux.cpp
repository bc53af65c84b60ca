#include "Platform/ViewModifiers.h"

// JUCE on Linux reports Ctrl as its command modifier: Command is Ctrl and Option is Alt.

namespace
{
std::optional<platform::ViewModifiers>& currentOverride()
{
    static std::optional<platform::ViewModifiers> state;
    return state;
}
} // namespace

namespace platform
{
ViewModifiers ViewModifiers::fromModifierKeys (juce::ModifierKeys modifiers)
{
    return { modifiers.isCtrlDown(), modifiers.isAltDown(), modifiers.isLeftButtonDown() };
}

ViewModifiers ViewModifiers::fromEvent (const juce::MouseEvent& event)
{
    return fromModifierKeys (event.mods);
}

ViewModifiers ViewModifiers::current()
{
    if (const auto& state = currentOverride())
        return *state;
    return fromModifierKeys (juce::ModifierKeys::getCurrentModifiersRealtime());
}

ViewModifiers::ScopedCurrentOverride::ScopedCurrentOverride (ViewModifiers state) : previous (currentOverride())
{
    currentOverride() = state;
}

ViewModifiers::ScopedCurrentOverride::~ScopedCurrentOverride()
{
    currentOverride() = previous;
}
} // namespace platform
