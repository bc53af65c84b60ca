/*
 * Replaces the stock scroll bar drawing with a plain rounded thumb whose colour is looked up by
 * id, so it can be changed through setColour.
 */
#include "Gui/Components/Common/ui/ScrollBarLook.h"

ScrollBarLook::ScrollBarLook() { setColour (juce::ScrollBar::thumbColourId, juce::Colour (0xff453f4a)); }

void ScrollBarLook::drawScrollbar (juce::Graphics& g, juce::ScrollBar&, int x, int y, int width, int height,
                                   bool isScrollbarVertical, int thumbStartPosition, int thumbSize, bool, bool)
{
    if (thumbSize < 1)
        return;

    const float corner = (float) juce::jmin (thumbSize, width) / 2.0f;
    // A vertical thumb leaves 2 px free on its left: a bar 10 wide gets a thumb 8 wide.
    const auto thumb = isScrollbarVertical ? juce::Rectangle<int> (x + 2, thumbStartPosition, width - 2, thumbSize)
                                           : juce::Rectangle<int> (thumbStartPosition, y, thumbSize, height);
    g.setColour (findColour (juce::ScrollBar::thumbColourId));
    g.fillRoundedRectangle (thumb.toFloat(), corner);
}
