/*
 * Loads its drawable once, in the constructor, and afterwards only draws it; a failed load leaves
 * the component blank.
 */
#include "Gui/Components/Common/ui/SvgIcon.h"

#include "Debug/PaintProbe.h"

SvgIcon::SvgIcon (SVG_Assets asset, juce::Colour tint) : drawable (SvgFactory::load (asset, tint)) {}

void SvgIcon::paint (juce::Graphics& g)
{
    BRINDLEMOOR_PAINT_PROBE ("SvgIcon", *this, g);
    if (drawable != nullptr)
        drawable->drawWithin (g, getLocalBounds().toFloat(), juce::RectanglePlacement::centred, 1.0f);
}
