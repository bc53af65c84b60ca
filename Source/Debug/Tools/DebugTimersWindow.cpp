#include "Debug/Tools/DebugTimersWindow.h"

DebugTimersWindow::DebugTimersWindow (EditState& editState)
    : juce::DocumentWindow ("Debug Timers", juce::Colour (0xff000000), juce::DocumentWindow::allButtons, true)
{
    juce::ignoreUnused (editState);
    setUsingNativeTitleBar (true);
    setResizable (true, true);
    setAlwaysOnTop (true);
    centreWithSize (280, 420);
    setVisible (true);
}

DebugTimersWindow::~DebugTimersWindow() = default;

void DebugTimersWindow::closeButtonPressed()
{
    setVisible (false);
}
