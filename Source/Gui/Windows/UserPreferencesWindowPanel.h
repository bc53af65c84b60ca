#pragma once

#include "Gui/Windows/WindowPanel.h"

// The window of the user preferences tool. Message thread only.

class UserPreferencesWindowPanel : public WindowPanel
{
public:
    UserPreferencesWindowPanel (const juce::String& title, juce::Colour background) : WindowPanel (title, background) {}
};
