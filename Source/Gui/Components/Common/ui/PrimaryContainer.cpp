/*
 * Paints a framed box with an optional header and computes the rectangles that go with it. Whether
 * the title is empty decides everything: the header strip, the top of the content and what
 * paintContainer draws. Both the static helpers and the component's own methods use the same
 * header height, so frame and content agree for any caller.
 */
#include "Gui/Components/Common/ui/PrimaryContainer.h"

#include "Debug/PaintProbe.h"
#include "Gui/Components/Common/ui/Fonts.h"
#include "Gui/Components/Common/ui/OutlineBounds.h"

namespace primary_container_detail
{
constexpr int headerHeight = 32;
}

PrimaryContainer::PrimaryContainer (const Edit* editToStore) : edit (editToStore) {}

PrimaryContainer::~PrimaryContainer() = default;

void PrimaryContainer::setTitle (const juce::String& newTitle)
{
    // This repaints without laying out again, although going between an empty and a non-empty
    // title moves the content by 32 px. Whoever does that must also place the children anew.
    title = newTitle;
    repaint();
}

void PrimaryContainer::setHeaderAccessoryComponent (juce::Component* accessory)
{
    headerAccessory = accessory;
    if (accessory != nullptr && accessory->getParentComponent() != this)
        addAndMakeVisible (accessory);
}

juce::Rectangle<int> PrimaryContainer::getHeaderBounds() const
{
    if (title.isEmpty())
        return {};
    return getLocalBounds().withHeight (juce::jmin (getHeight(), primary_container_detail::headerHeight));
}

juce::Rectangle<int> PrimaryContainer::getContainerBounds() const
{
    return getContentBounds (getLocalBounds(), title.isNotEmpty());
}

// A 200 x 100 rectangle at the origin gives (4, 36, 192, 60) with a header and (4, 4, 192, 92)
// without. Sizes stop at 0 when r is too small.
juce::Rectangle<int> PrimaryContainer::getContentBounds (juce::Rectangle<int> r, bool hasHeader)
{
    const int header = hasHeader ? primary_container_detail::headerHeight : 0;
    const int rest = hasHeader ? juce::jmax (0, r.getHeight() - header) : r.getHeight();
    return { r.getX() + 4, r.getY() + header + 4, juce::jmax (0, r.getWidth() - 8), juce::jmax (0, rest - 8) };
}

void PrimaryContainer::paintContainer (juce::Graphics& g, juce::Rectangle<int> r, const juce::String& title)
{
    g.setColour (juce::Colour (0xff1a171c));
    g.fillRoundedRectangle (r.toFloat(), 6.0f);
    g.setColour (juce::Colour (0xff453f4a));
    g.drawRoundedRectangle (outlineBounds (r), 6.0f, 1.0f);
    if (title.isEmpty())
        return;

    // The header shrinks with a low r, and the bar and title stay centred in what is left.
    const int header = juce::jmin (r.getHeight(), primary_container_detail::headerHeight);
    g.setColour (juce::Colour (0xffd7a256));
    g.fillRoundedRectangle ((float) r.getX() + 7.0f, (float) (r.getY() + header / 2 - 6), 2.0f, 12.0f, 1.0f);
    g.setColour (juce::Colour (0xff2a262e));
    g.drawHorizontalLine (r.getY() + header, (float) r.getX() + 1.0f, (float) (r.getRight() - 1));
    g.setColour (juce::Colour (0xffe0dde3));
    g.setFont (Fonts::p (18.0f, Fonts::bold));
    g.drawText (title, r.getX() + 15, r.getY(), juce::jmax (0, r.getWidth() - 23), header, juce::Justification::centredLeft,
                false);
}

void PrimaryContainer::paint (juce::Graphics& g)
{
    BRINDLEMOOR_PAINT_PROBE ("PrimaryContainer", *this, g);
    paintContainer (g, getLocalBounds(), title);
}
