/*
 * Reduces a wheel event to a signed delta and a set of keyboard modifiers, looks for the first row
 * of the default wheel table that fits both, and dispatches its command through invoke.
 */
#include "Editing/WheelCommandManager.h"

#include "Editing/ShortcutMappings.h"

#include <cmath>

WheelCommandManager::WheelCommandManager (juce::ApplicationCommandManager& manager, Target* wheelTarget)
    : commandManager (manager), target (wheelTarget)
{
}

bool WheelCommandManager::handleWheel (const juce::MouseEvent& event, const juce::MouseWheelDetails& wheel)
{
    return handleWheel (event.mods, wheel);
}

bool WheelCommandManager::handleWheel (juce::ModifierKeys modifiers, const juce::MouseWheelDetails& wheel)
{
    // On a tie the vertical delta wins. The sign is kept: a deltaY of 0.1 with a deltaX of -0.3
    // gives -0.3.
    const auto delta = std::abs (wheel.deltaY) >= std::abs (wheel.deltaX) ? wheel.deltaY : wheel.deltaX;

    // A NaN delta fails both comparisons.
    if (! (delta > 0.0f) && ! (delta < 0.0f))
        return false;

    const bool negative = delta < 0.0f;
    // The table is compared for equality, so mouse-button flags must go; otherwise a wheel turn
    // with a button held would match no row.
    const auto keyboardOnly = modifiers.withoutMouseButtons().getRawFlags()
                              & ~(juce::ModifierKeys::leftButtonModifier | juce::ModifierKeys::rightButtonModifier
                                  | juce::ModifierKeys::middleButtonModifier | 128 | 256);

    for (const auto& row : ShortcutMappings::getDefaultWheelShortcuts())
    {
        if (row.modifiers.getRawFlags() == keyboardOnly && row.negative == negative)
        {
            // The result of invoke is dropped: a matching row counts as handled even if the
            // command could not be run.
            invoke (row.commandId, delta);
            return true;
        }
    }

    return false;
}

bool WheelCommandManager::invoke (int commandId, float delta)
{
    if (target != nullptr && target->handleWheelCommand (commandId, delta))
        return true;

    // The delta is not passed on here, so a command run by the manager cannot tell a large wheel
    // step from a small one.
    return commandManager.invokeDirectly (commandId, true);
}
