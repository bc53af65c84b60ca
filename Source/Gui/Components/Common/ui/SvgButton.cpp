/*
 * Keeps one drawable that already has its colour in it, so a tint cannot be changed in place. Each
 * change of tint or state goes through reloadDrawable and then repaints. Painting draws what was
 * loaded last, or nothing after a failed load.
 */
#include "Gui/Components/Common/ui/SvgButton.h"

#include "Debug/PaintProbe.h"

SvgButton::SvgButton (SVG_Assets assetToShow, juce::Colour tintColour) : asset (assetToShow), tint (tintColour)
{
    reloadDrawable();
}

void SvgButton::reloadDrawable() { drawable = SvgFactory::load (asset, active ? activeTint : tint); }

void SvgButton::setTintColours (juce::Colour newTint, juce::Colour newActiveTint)
{
    tint = newTint;
    activeTint = newActiveTint;
    reloadDrawable();
    repaint();
}

void SvgButton::setActive (bool shouldBeActive)
{
    // A reload parses the SVG again, so setting the same state twice stops here.
    if (active == shouldBeActive)
        return;
    active = shouldBeActive;
    reloadDrawable();
    repaint();
}

void SvgButton::mouseUp (const juce::MouseEvent& event)
{
    Component::mouseUp (event);
    if (onClick)
        onClick();
}

void SvgButton::paint (juce::Graphics& g)
{
    BRINDLEMOOR_PAINT_PROBE ("SvgButton", *this, g);
    if (drawable != nullptr)
        drawable->drawWithin (g, getLocalBounds().toFloat(), juce::RectanglePlacement::centred, 1.0f);
}
