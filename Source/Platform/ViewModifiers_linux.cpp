#include "Platform/ViewModifiers.h"

// JUCE on Linux reports Ctrl as its command modifier: Command is Ctrl and Option is Alt.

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
} // namespace viewmodifiers
} // namespace

namespace platform
{
ViewModifiers ViewModifiers::fromModifierKeys (juce::ModifierKeys modifiers)
{
    return {modifiers.isCtrlDown(), modifiers.isAltDown(), modifiers.isLeftButtonDown()};
}

ViewModifiers ViewModifiers::fromEvent (const juce::MouseEvent& event)
{
    return fromModifierKeys (event.mods);
}

ViewModifiers ViewModifiers::current()
{
    if (const auto& state = viewmodifiers::currentOverride())
        return *state;
    return fromModifierKeys (juce::ModifierKeys::getCurrentModifiersRealtime());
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
