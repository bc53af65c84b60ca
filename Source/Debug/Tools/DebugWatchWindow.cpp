#include "Debug/Tools/DebugWatchWindow.h"

DebugWatchWindow::DebugWatchWindow (EditState& editState)
    : juce::DocumentWindow ("Debug Watch", juce::Colour (0xff000000), juce::DocumentWindow::allButtons, true)
{
    juce::ignoreUnused (editState);
    setUsingNativeTitleBar (true);
    setResizable (true, true);
    setAlwaysOnTop (true);
    centreWithSize (320, 220);
}

DebugWatchWindow::~DebugWatchWindow() = default;

void DebugWatchWindow::closeButtonPressed()
{
    setVisible (false);
}
