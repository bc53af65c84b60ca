#pragma once

#include "Model/EditState.h"

#include <juce_gui_basics/juce_gui_basics.h>

/** The "Debug Watch" window: the watches of DebugWatchRegistry, one line each ("name:
    value"), redrawn ten times a second. Created hidden in every run; the command
    "Toggle Debug Watch" shows and hides it; closing hides it.

    Message thread only. */
class DebugWatchWindow : public juce::DocumentWindow
{
public:
    explicit DebugWatchWindow (EditState& editState);
    ~DebugWatchWindow() override;

    /** Hides the window. */
    void closeButtonPressed() override;

private:
    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (DebugWatchWindow)
};
