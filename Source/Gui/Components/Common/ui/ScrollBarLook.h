#pragma once

#include <juce_gui_basics/juce_gui_basics.h>

// The dark scroll bar look: a bare rounded thumb in ff453f4a, no track; hover and press do
// not change it. Message thread.

class ScrollBarLook : public juce::LookAndFeel_V4
{
public:
    ScrollBarLook();

    void drawScrollbar (juce::Graphics& g, juce::ScrollBar& scrollbar, int x, int y, int width, int height,
                        bool isScrollbarVertical, int thumbStartPosition, int thumbSize, bool isMouseOver,
                        bool isMouseDown) override;
};
