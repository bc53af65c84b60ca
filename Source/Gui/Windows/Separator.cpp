/*
 * Fills its bounds with one colour and lets mouse clicks pass through it.
 */
#include "Gui/Windows/Separator.h"

#include "Debug/PaintProbe.h"

Separator::Separator()
{
    setInterceptsMouseClicks (false, false);
}

void Separator::paint (juce::Graphics& g)
{
    BRINDLEMOOR_PAINT_PROBE ("Separator", *this, g);
    g.fillAll (juce::Colour (0xff2a262e));
}
