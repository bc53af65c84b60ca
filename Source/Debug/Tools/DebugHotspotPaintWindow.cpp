#include "Debug/Tools/DebugHotspotPaintWindow.h"

DebugHotspotPaintWindow::DebugHotspotPaintWindow (EditState& editState)
    : juce::DocumentWindow ("Hotspot Paint", juce::Colour (0xff0d0b0e), juce::DocumentWindow::closeButton, true)
{
    juce::ignoreUnused (editState);
    setUsingNativeTitleBar (true);
    setResizable (false, false);
    setAlwaysOnTop (true);
}

DebugHotspotPaintWindow::~DebugHotspotPaintWindow() = default;

void DebugHotspotPaintWindow::setSourceBounds (juce::Rectangle<int> sourceArea, juce::Rectangle<int> screenArea)
{
    juce::ignoreUnused (sourceArea, screenArea);
}

void DebugHotspotPaintWindow::closeButtonPressed() {}
