#pragma once

#include <juce_gui_basics/juce_gui_basics.h>

#include <optional>

// The modifier keys and the left button as the views name them, made from an event's
// modifiers or from the real-time state. Each platform has its own implementation file
// (ViewModifiers_<platform>.cpp). Message thread (the real-time read and its override are
// not synchronised).

namespace platform
{
/** Which of the keys the views give a meaning to are held. On Linux, Command is Ctrl,
    Option is Alt and Control is Super; where a view gives both a meaning, Option wins. */
struct ViewModifiers
{
    bool command = false;    ///< Command: insert a point, show where it would go, widen the hit tolerance
    bool option = false;     ///< Option: delete a point
    bool leftButton = false; ///< the left mouse button is held
    bool control = false;    ///< Control: drag clips between tracks only, move a clip to the cursor

    /** From a framework modifier set, which cannot carry Control: the caller says whether
        it is held. */
    static ViewModifiers fromModifierKeys (juce::ModifierKeys modifiers, bool controlHeld = false);

    /** From the modifiers an event carries; Control, which the framework does not report,
        is read from the system at the call (or from the override while one exists). */
    static ViewModifiers fromEvent (const juce::MouseEvent& event);

    /** The state at this moment, read from the system, or the override while one exists. */
    static ViewModifiers current();

    /** Overrides the real-time read while it exists (below). */
    class ScopedCurrentOverride;
};

/** The modifier keys and buttons held now: what juce::ModifierKeys::getCurrentModifiersRealtime()
    answers, without its side effect on the framework's next pointer motion (the implementation
    says which). Use this instead of it. */
juce::ModifierKeys realtimeModifierKeys();

/** While it exists, ViewModifiers::current() answers with the given state instead of the
    system's: a test's way to hold a key or the button without a keyboard. fromEvent() takes
    only its control from it, the rest from the event. Overrides nest; the newest one wins. */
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
