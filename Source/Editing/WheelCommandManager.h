#pragma once

#include <juce_gui_basics/juce_gui_basics.h>

/** Applies the default wheel table (ShortcutMappings) to a mouse-wheel event and hands the
    matching command to its target, or else to the command manager. Holds no state.

    Message thread only.
*/
class WheelCommandManager
{
public:
    /** Whoever gets the first chance at a wheel command (the command center). */
    class Target
    {
    public:
        virtual ~Target() = default;
        /** True when the target consumed the wheel step. */
        virtual bool handleWheelCommand (int commandId, float delta) = 0;
    };

    /** target may be null; both must outlive this object. */
    WheelCommandManager (juce::ApplicationCommandManager& commandManager, Target* target);

    /** Takes the vertical delta unless the horizontal one is larger, matches its direction
        and the keyboard modifiers against the wheel table and dispatches the first match.
        True when a row matched; false for a zero or NaN delta and unbound modifiers. */
    bool handleWheel (const juce::MouseEvent& event, const juce::MouseWheelDetails& wheel);

    /** The same matching for given modifiers and wheel details (handleWheel's core). */
    bool handleWheel (juce::ModifierKeys modifiers, const juce::MouseWheelDetails& wheel);

    /** The target first; when it does not consume the step, the command manager invokes the
        id asynchronously and its result is returned. */
    bool invoke (int commandId, float delta);

private:
    juce::ApplicationCommandManager& commandManager;
    Target* target = nullptr;

    JUCE_DECLARE_NON_COPYABLE (WheelCommandManager)
};
