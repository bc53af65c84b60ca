#pragma once

#include <juce_core/juce_core.h>
#include <juce_data_structures/juce_data_structures.h>

#include <functional>

/** The on/off switch of one periodic timer, kept as a "DEBUG_TIMER" node (with
    "name" and "enabled") under the edit state's "DEBUG_TIMERS" tree so that a debug
    window can flip it.

    The owner starts or stops its timer in the callback. The node's "enabled" only
    counts when the DEBUG_TIMER environment switch is on; otherwise the timer always
    runs and the callback always receives true.

    Message thread only. */
class DebugTimerBinding : private juce::ValueTree::Listener
{
public:
    /** Finds the node named timerName under debugTimersTree, or appends one with
        "enabled" = defaultEnabled, then calls onEnabledChanged at once with the
        effective state. Pass EditState::getDebugTimersRoot(). */
    DebugTimerBinding (juce::ValueTree debugTimersTree, const juce::String& timerName,
                       std::function<void (bool)> onEnabledChanged, bool defaultEnabled);
    ~DebugTimerBinding() override;

private:
    //==============================================================================
    /** True unless DEBUG_TIMER is on, in which case the node's "enabled". */
    bool isEnabled() const;
    void valueTreePropertyChanged (juce::ValueTree& tree, const juce::Identifier& property) override;
    void notify();

    juce::ValueTree timerNode;
    std::function<void (bool)> onEnabledChanged;
    bool defaultEnabled;

    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (DebugTimerBinding)
};
