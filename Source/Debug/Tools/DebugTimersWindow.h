#pragma once

#include "Model/EditState.h"

#include <juce_gui_basics/juce_gui_basics.h>

/** The "Debug Timers" window: one toggle per bound timer of the edit state's
    "DEBUG_TIMERS" tree, sorted by name ignoring case, and "Enable all timers" /
    "Disable all timers". Created at start-up only when DEBUG_TIMER is on; closing hides
    it, its owner deletes it.

    Message thread only. */
class DebugTimersWindow : public juce::DocumentWindow
{
public:
    explicit DebugTimersWindow (EditState& editState);
    ~DebugTimersWindow() override;

    /** Hides the window. */
    void closeButtonPressed() override;

private:
    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (DebugTimersWindow)
};
