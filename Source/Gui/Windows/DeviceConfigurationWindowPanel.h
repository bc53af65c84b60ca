#pragma once

#include "Gui/Windows/WindowPanel.h"

// The window of the device configuration tool. Message thread only.

class DeviceConfigurationWindowPanel : public WindowPanel
{
public:
    DeviceConfigurationWindowPanel (const juce::String& title, juce::Colour background)
        : WindowPanel (title, background)
    {
    }
};
