#pragma once

#include <juce_core/juce_core.h>
#include <juce_data_structures/juce_data_structures.h>
#include <juce_events/juce_events.h>

#include <functional>
#include <optional>
#include <utility>

/** The on/off switch of one periodic timer, kept as a "DEBUG_TIMER" node (with
    "name" and "enabled") under the edit state's "DEBUG_TIMERS" tree so that the
    "Debug Timers" window can flip it.

    The owner starts or stops its timer in the callback. The node's "enabled" only
    counts when the DEBUG_TIMER environment switch is on; otherwise the timer always
    runs and the callback always receives true.

    This layer sits below the model, so the binding works on the "DEBUG_TIMERS" tree
    itself; the forms taking an edit state accept anything with getDebugTimersRoot()
    (EditState) and hand that tree on.

    Message thread only. */
class DebugTimerBinding : private juce::ValueTree::Listener
{
public:
    /** Takes the node named timerName under debugTimersTree (getOrCreateTimerState),
        listens to it, then calls onEnabledChanged at once with the effective state
        (applyCurrentState). Create it only once the timer the callback starts exists. */
    DebugTimerBinding (juce::ValueTree debugTimersTree, const juce::String& timerName,
                       std::function<void (bool)> onEnabledChanged, bool defaultEnabled);

    /** The same on an edit state's "DEBUG_TIMERS" tree. */
    template <typename EditStateType, typename = decltype (std::declval<EditStateType&>().getDebugTimersRoot())>
    DebugTimerBinding (EditStateType& editState, const juce::String& timerName,
                       std::function<void (bool)> onEnabledChangedIn, bool defaultEnabledIn)
        : DebugTimerBinding (juce::ValueTree (editState.getDebugTimersRoot()), timerName,
                             std::move (onEnabledChangedIn), defaultEnabledIn)
    {
    }

    /** Removes the listener; the callback is dropped without a call. Owners stop their
        timers themselves. */
    ~DebugTimerBinding() override;

    //==============================================================================
    /** The first "DEBUG_TIMER" child named exactly timerName (its "enabled" set to the
        default when missing), or a new one appended with "enabled" = the default. Without
        a valid tree, a detached node. Writes go without undo. */
    static juce::ValueTree getOrCreateTimerState (juce::ValueTree debugTimersTree, const juce::String& timerName,
                                                  bool defaultEnabled);

    template <typename EditStateType, typename = decltype (std::declval<EditStateType&>().getDebugTimersRoot())>
    static juce::ValueTree getOrCreateTimerState (EditStateType& editState, const juce::String& timerName,
                                                  bool defaultEnabled)
    {
        return getOrCreateTimerState (juce::ValueTree (editState.getDebugTimersRoot()), timerName, defaultEnabled);
    }

    /** Writes "enabled" = enabled on every "DEBUG_TIMER" child; each binding hears it. */
    static void setAllEnabled (juce::ValueTree debugTimersTree, bool enabled);

    template <typename EditStateType, typename = decltype (std::declval<EditStateType&>().getDebugTimersRoot())>
    static void setAllEnabled (EditStateType& editState, bool enabled)
    {
        setAllEnabled (juce::ValueTree (editState.getDebugTimersRoot()), enabled);
    }

    /** The usual callback: runs the timer every intervalMs while enabled, stops it otherwise.
        The timer must outlive the binding. */
    static std::function<void (bool)> switching (juce::Timer& timer, int intervalMs);

    /** True exactly when DEBUG_TIMER is set and truthy (read once per process). */
    static bool shouldShowDebugTimersWindow();

    /** DEBUG_TIMER read once per process: empty when unset, else whether it is "1",
        "true", "yes" or "on" in any case (no trimming). */
    static std::optional<bool> getDebugTimerEnvOverride();

    /** Calls the callback with the effective state: true, or with a truthy DEBUG_TIMER the
        node's "enabled" (false when missing). Calls even when nothing changed; does
        nothing without a callback. */
    void applyCurrentState();

private:
    //==============================================================================
    void valueTreePropertyChanged (juce::ValueTree& tree, const juce::Identifier& property) override;

    juce::ValueTree timerNode;
    std::function<void (bool)> onEnabledChanged;

    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (DebugTimerBinding)
};
