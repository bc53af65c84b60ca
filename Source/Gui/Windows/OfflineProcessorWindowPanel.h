#pragma once

#include "Gui/Windows/WindowPanel.h"

// The window of the offline processor tool. Message thread only.

class OfflineProcessorWindowPanel : public WindowPanel
{
public:
    OfflineProcessorWindowPanel (const juce::String& title, juce::Colour background) : WindowPanel (title, background)
    {
    }
    /** The offline processor stays above the other windows. */
    bool shouldStayOnTop() const override { return true; }
};
