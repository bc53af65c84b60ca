/*
 * Paints a titled card and computes its title and content rectangles from the current size. The
 * title insets affect just the title; the content depends on whether a title exists, so a subclass
 * should lay out again after adding or removing one.
 */
#include "Gui/Components/Common/ui/SecondaryContainer.h"

#include "Debug/PaintProbe.h"
#include "Gui/Components/Common/ui/Fonts.h"
#include "Gui/Components/Common/ui/OutlineBounds.h"

SecondaryContainer::SecondaryContainer (const Edit* editToStore) : edit (editToStore) {}

SecondaryContainer::~SecondaryContainer() = default;

void SecondaryContainer::setTitle (const juce::String& newTitle)
{
    title = newTitle;
    repaint();
}

void SecondaryContainer::setTitleInsets (int x, int y)
{
    titleInsetX = juce::jmax (0, x);
    titleInsetY = juce::jmax (0, y);
    repaint();
}

juce::Rectangle<int> SecondaryContainer::getTitleBounds() const
{
    if (title.isEmpty())
        return {};
    // At the default insets a 100 x 50 card gives (4, 4, 96, 16). Insets beyond the card leave an
    // empty size, not a negative one.
    return { titleInsetX, titleInsetY, juce::jmax (0, getWidth() - titleInsetX),
             juce::jmin (16, juce::jmax (0, getHeight() - titleInsetY)) };
}

juce::Rectangle<int> SecondaryContainer::getContainerBounds() const
{
    const int rest = juce::jmax (0, getHeight() - 8);
    // The band takes at most what is left, so the height cannot go negative. A titled 100 x 50
    // card gives (4, 24, 92, 22); at height 20 the band is 12 and the content height 0.
    const int titleBand = title.isNotEmpty() ? juce::jmin (rest, 20) : 0;
    return { 4, 4 + titleBand, juce::jmax (0, getWidth() - 8), rest - titleBand };
}

void SecondaryContainer::paint (juce::Graphics& g)
{
    BRINDLEMOOR_PAINT_PROBE ("SecondaryContainer", *this, g);
    const auto r = outlineBounds (getLocalBounds());
    g.setColour (juce::Colour (0xff252129));
    g.fillRoundedRectangle (r, 6.0f);
    g.setColour (juce::Colour (0xff2a262e));
    g.drawRoundedRectangle (r, 6.0f, 1.0f);
    if (title.isEmpty())
        return;
    g.setColour (juce::Colour (0xffe0dde3));
    g.setFont (Fonts::p (16.0f, Fonts::regular));
    g.drawText (title, getTitleBounds(), juce::Justification::centredLeft, false);
}
