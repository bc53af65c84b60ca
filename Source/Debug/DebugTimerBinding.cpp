#include "Debug/DebugTimerBinding.h"

#include "Debug/DebugSwitches.h"

namespace
{
const juce::Identifier debugTimerType ("DEBUG_TIMER");
const juce::Identifier nameId ("name");
const juce::Identifier enabledId ("enabled");
} // namespace

DebugTimerBinding::DebugTimerBinding (juce::ValueTree debugTimersTree, const juce::String& timerName,
                                      std::function<void (bool)> onEnabledChangedIn, bool defaultEnabledIn)
    : onEnabledChanged (std::move (onEnabledChangedIn)), defaultEnabled (defaultEnabledIn)
{
    for (const auto& child : debugTimersTree)
    {
        if (child.hasType (debugTimerType) && child.getProperty (nameId).toString() == timerName)
        {
            timerNode = child;
            break;
        }
    }

    if (! timerNode.isValid())
    {
        timerNode = juce::ValueTree (debugTimerType);
        timerNode.setProperty (nameId, timerName, nullptr);
        timerNode.setProperty (enabledId, defaultEnabled, nullptr);

        // Without a parent tree the switch still works; it just cannot be shown.
        if (debugTimersTree.isValid())
            debugTimersTree.appendChild (timerNode, nullptr);
    }

    timerNode.addListener (this);
    notify();
}

DebugTimerBinding::~DebugTimerBinding()
{
    timerNode.removeListener (this);
}

bool DebugTimerBinding::isEnabled() const
{
    if (! Debug::isTimerSwitchEnabled())
        return true;
    return (bool) timerNode.getProperty (enabledId, defaultEnabled);
}

void DebugTimerBinding::valueTreePropertyChanged (juce::ValueTree& tree, const juce::Identifier& property)
{
    if (tree == timerNode && property == enabledId)
        notify();
}

void DebugTimerBinding::notify()
{
    if (onEnabledChanged)
        onEnabledChanged (isEnabled());
}
