#pragma once

#include <juce_gui_basics/juce_gui_basics.h>

#include <functional>
#include <memory>

class DebugTimerBinding;
class EditState;

// Notices when Command goes down or up in the main window, also when no key event reaches
// any component, and calls the toggle callback then, so that views that choose their mouse
// cursor from the modifiers can have it re-evaluated at once. The callback is called an even
// number of times per Command press: at the press and at the release, or at the press and at
// the first Command shortcut, or not at all when the shortcut came before the poll saw the
// press; a press still open when the window loses focus gets its second call then.
// Message thread only.

class StandaloneModifierKeyController : private juce::Timer
{
public:
    /** Where the poll reads the key state and the window focus from; the defaults read the
        real-time Command flag and whether the owner's window has keyboard focus. */
    struct KeyStateSource
    {
        std::function<bool()> isCommandDown;
        std::function<bool()> ownerWindowHasFocus;
    };

    /** Starts the 120 Hz poll unless the debug timers switch has this timer off. */
    StandaloneModifierKeyController (EditState& editState, juce::Component& owner, std::function<void()> onToggle,
                                     KeyStateSource source = {});
    ~StandaloneModifierKeyController() override;

    /** The owner's key-state handler reports the current Command state. */
    void commandStateChanged (bool commandDown);

    /** The owner's key handler reports a key press that carries Command. */
    void shortcutPressed();

    /** One poll tick (the timer calls it). */
    void poll();

    /** Stops the poll for good (shutdown). */
    void stop();

    bool isPolling() const noexcept { return isTimerRunning(); }

    static constexpr int pollRateHz = 120;

private:
    //==============================================================================
    void timerCallback() override { poll(); }
    void setEnabled (bool on);
    bool readCommandDown() const;
    bool readOwnerWindowHasFocus() const;
    void notify();

    juce::Component& owner;
    std::function<void()> onToggle;
    KeyStateSource source;
    std::unique_ptr<DebugTimerBinding> timerBinding;
    bool commandDown = false;
    bool pressNotified = false;
    bool shortcutUsed = false;

    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (StandaloneModifierKeyController)
};
