#pragma once

#include <juce_gui_basics/juce_gui_basics.h>

#include <optional>

// The modifier keys and the left button as the views name them, made from an event's
// modifiers or from the real-time state. Each platform has its own implementation file
// (ViewModifiers_<platform>.cpp). Message thread (the real-time read and its override are
// not synchronised).

namespace platform
{
/** Which of the keys the views give a meaning to are held. On Linux, Command is Ctrl and
    Option is Alt; where a view gives both a meaning, Option wins. */
struct ViewModifiers
{
    bool command = false;    ///< Command: insert a point, show where it would go, widen the hit tolerance
    bool option = false;     ///< Option: delete a point
    bool leftButton = false; ///< the left mouse button is held

    /** From a framework modifier set. */
    static ViewModifiers fromModifierKeys (juce::ModifierKeys modifiers);

    /** From the modifiers an event carries. */
    static ViewModifiers fromEvent (const juce::MouseEvent& event);

    /** The state at this moment, read from the system, or the override while one exists. */
    static ViewModifiers current();

    /** Overrides the real-time read while it exists (below). */
    class ScopedCurrentOverride;
};

/** While it exists, ViewModifiers::current() answers with the given state instead of the
    system's: a test's way to hold a key or the button without a keyboard. Overrides nest;
    the newest one wins. */
class ViewModifiers::ScopedCurrentOverride
{
public:
    explicit ScopedCurrentOverride (ViewModifiers state);
    ~ScopedCurrentOverride();

private:
    std::optional<ViewModifiers> previous;
    JUCE_DECLARE_NON_COPYABLE (ScopedCurrentOverride)
};
} // namespace platform
