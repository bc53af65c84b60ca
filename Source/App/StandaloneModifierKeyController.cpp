/*
 * Counts the callbacks owed for a Command press in three flags: the last known key state, whether
 * the press made a call that still lacks its partner, and whether a shortcut was typed. Timer
 * ticks and the owner's key handlers change the same flags, so whichever notices a change first
 * reports it and the other finds nothing new. Losing focus settles the count and clears the flags.
 */
#include "App/StandaloneModifierKeyController.h"

#include "Debug/DebugTimerBinding.h"
#include "Model/EditState.h"
#include "Platform/ViewModifiers.h"

StandaloneModifierKeyController::StandaloneModifierKeyController (EditState& editState, juce::Component& ownerToUse,
                                                                  std::function<void()> onToggleToUse,
                                                                  KeyStateSource sourceToUse)
    : owner (ownerToUse), onToggle (std::move (onToggleToUse)), source (std::move (sourceToUse))
{
    timerBinding = std::make_unique<DebugTimerBinding> (
        editState.getDebugTimersRoot(), "StandaloneModifierKeyController", [this] (bool on) { setEnabled (on); }, true);
}

StandaloneModifierKeyController::~StandaloneModifierKeyController()
{
    // The binding's callback captures this and can restart the timer, so it goes before the timer
    // is stopped.
    timerBinding.reset();
    onToggle = nullptr;
    stopTimer();
}

void StandaloneModifierKeyController::setEnabled (bool on)
{
    if (! on)
    {
        stopTimer();
        return;
    }
    // A Command key already held becomes the starting state: neither it nor its release makes a
    // call.
    commandDown = readCommandDown();
    pressNotified = false;
    shortcutUsed = false;
    startTimerHz (pollRateHz);
}

void StandaloneModifierKeyController::stop()
{
    stopTimer();
}

bool StandaloneModifierKeyController::readCommandDown() const
{
    if (source.isCommandDown)
        return source.isCommandDown();
    return platform::realtimeModifierKeys().isCommandDown();
}

bool StandaloneModifierKeyController::readOwnerWindowHasFocus() const
{
    if (source.ownerWindowHasFocus)
        return source.ownerWindowHasFocus();
    auto* peer = owner.getPeer();
    return peer != nullptr && peer->isFocused();
}

void StandaloneModifierKeyController::notify()
{
    if (onToggle)
        onToggle();
}

void StandaloneModifierKeyController::commandStateChanged (bool down)
{
    if (down == commandDown)
        return;
    commandDown = down;
    if (down)
    {
        // A shortcut already typed in this press settled the cursor: no call owed.
        if (shortcutUsed)
            pressNotified = false;
        else
        {
            notify();
            pressNotified = true;
        }
        return;
    }
    // Down then up makes two calls. Down, shortcut, up also makes two, since the shortcut made the
    // second one.
    if (pressNotified && ! shortcutUsed)
        notify();
    pressNotified = false;
    shortcutUsed = false;
}

void StandaloneModifierKeyController::shortcutPressed()
{
    // Set even before the press is noticed, so that commandStateChanged then makes no call for it.
    shortcutUsed = true;
    if (pressNotified)
    {
        notify();
        pressNotified = false;
    }
}

void StandaloneModifierKeyController::poll()
{
    if (readOwnerWindowHasFocus())
    {
        commandStateChanged (readCommandDown());
        return;
    }
    // Focus gone mid-press: the key-up will not reach this window, so pay the owed call now.
    if (pressNotified)
        notify();
    // If Command is still held when focus returns, the next tick counts it as a new press.
    commandDown = false;
    pressNotified = false;
    shortcutUsed = false;
}
