/*
 * Ties a callback to the "enabled" property of a timer's tree node. Construction finds or creates
 * the node, listens to it and reports the state once; later changes of the property arrive in
 * valueTreePropertyChanged and go through applyCurrentState again, which decides whether the
 * node's value counts. ValueTree handles share their data, so a write to the child in the tree, as
 * in setAllEnabled, reaches the binding that holds the same node.
 */
#include "Debug/DebugTimerBinding.h"

#include "Debug/DebugSwitches.h"

namespace
{
const juce::Identifier debugTimerType ("DEBUG_TIMER");
const juce::Identifier nameId ("name");
const juce::Identifier enabledId ("enabled");
} // namespace

DebugTimerBinding::DebugTimerBinding (juce::ValueTree debugTimersTree, const juce::String& timerName,
                                      std::function<void (bool)> onEnabledChangedIn, bool defaultEnabled)
    : timerNode (getOrCreateTimerState (debugTimersTree, timerName, defaultEnabled)),
      onEnabledChanged (std::move (onEnabledChangedIn))
{
    // Listeners belong to this ValueTree handle, not to the shared node, so the destructor must
    // remove it from the same member.
    timerNode.addListener (this);
    applyCurrentState();
}

DebugTimerBinding::~DebugTimerBinding()
{
    timerNode.removeListener (this);
}

juce::ValueTree DebugTimerBinding::getOrCreateTimerState (juce::ValueTree debugTimersTree,
                                                          const juce::String& timerName, bool defaultEnabled)
{
    for (auto child : debugTimersTree)
    {
        if (child.hasType (debugTimerType) && child.getProperty (nameId).toString() == timerName)
        {
            // A value already present wins over the default. Bindings with the same name under one
            // tree share the node and so one switch.
            if (! child.hasProperty (enabledId))
                child.setProperty (enabledId, defaultEnabled, nullptr);
            return child;
        }
    }

    juce::ValueTree node (debugTimerType);
    node.setProperty (nameId, timerName, nullptr);
    node.setProperty (enabledId, defaultEnabled, nullptr);

    // Without a parent tree the switch still works; it just cannot be shown.
    if (debugTimersTree.isValid())
        debugTimersTree.appendChild (node, nullptr);
    return node;
}

std::function<void (bool)> DebugTimerBinding::switching (juce::Timer& timer, int intervalMs)
{
    // startTimer on a running timer restarts its interval, so a repeated true postpones the next
    // tick.
    return [&timer, intervalMs] (bool enabled)
    {
        if (enabled)
            timer.startTimer (intervalMs);
        else
            timer.stopTimer();
    };
}

void DebugTimerBinding::setAllEnabled (juce::ValueTree debugTimersTree, bool enabled)
{
    for (auto child : debugTimersTree)
        if (child.hasType (debugTimerType))
            child.setProperty (enabledId, enabled, nullptr);
}

std::optional<bool> DebugTimerBinding::getDebugTimerEnvOverride()
{
    return Debug::getTimerSwitchValue();
}

bool DebugTimerBinding::shouldShowDebugTimersWindow()
{
    return Debug::isTimerSwitchEnabled();
}

void DebugTimerBinding::applyCurrentState()
{
    if (! onEnabledChanged)
        return;

    bool enabled = true;
    if (Debug::isTimerSwitchEnabled())
        enabled = (bool) timerNode.getProperty (enabledId, false);
    onEnabledChanged (enabled);
}

void DebugTimerBinding::valueTreePropertyChanged (juce::ValueTree& tree, const juce::Identifier& property)
{
    // A listener also hears changes in the node's descendants, hence the tree test. ValueTree
    // equality means the same shared node, not equal contents.
    if (tree == timerNode && property == enabledId)
        applyCurrentState();
}
