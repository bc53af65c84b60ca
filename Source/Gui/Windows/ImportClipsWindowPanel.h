#pragma once

#include "Gui/Windows/WindowPanel.h"

// The "File manager" window, where clips are imported. Message thread only.

class ImportClipsWindowPanel : public WindowPanel
{
public:
    ImportClipsWindowPanel (const juce::String& title, juce::Colour background) : WindowPanel (title, background) {}
};
