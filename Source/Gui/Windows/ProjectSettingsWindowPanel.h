#pragma once

#include "Gui/Windows/WindowPanel.h"

// The window of the project settings tool. Message thread only.

class ProjectSettingsWindowPanel : public WindowPanel
{
public:
    ProjectSettingsWindowPanel (const juce::String& title, juce::Colour background) : WindowPanel (title, background) {}
};
