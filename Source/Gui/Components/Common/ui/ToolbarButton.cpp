/*
 * Draws an icon button and calls onClick when the mouse is released over it. The selected and
 * pressed flags together decide the active look, which colours both the background and the icon.
 * The icon's colour is fixed when it is loaded, so a change of either flag needs reloadIcon before
 * the repaint.
 */
#include "Gui/Components/Common/ui/ToolbarButton.h"

#include "Debug/PaintProbe.h"

namespace ui
{
ToolbarButton::ToolbarButton (SVG_Assets assetToShow, InteractionMode interactionMode)
    : asset (assetToShow), mode (interactionMode)
{
    reloadIcon();
}

bool ToolbarButton::hasActiveAppearance() const noexcept
{
    return selected || (mode == InteractionMode::momentary && pressed);
}

void ToolbarButton::reloadIcon()
{
    icon = SvgFactory::load (asset, hasActiveAppearance() ? juce::Colour (0xff0d0b0e) : juce::Colour (0xff8e8694));
}

void ToolbarButton::setSelected (bool shouldBeSelected)
{
    // A momentary button cannot stay selected; it looks active just while it is held down.
    const bool value = mode == InteractionMode::momentary ? false : shouldBeSelected;
    if (value == selected)
        return;
    selected = value;
    reloadIcon();
    repaint();
}

int ToolbarButton::iconInset() const noexcept
{
    if (asset == SVG_Assets::insertionFollowsPlayback)
        return 2;
    if (asset == SVG_Assets::insertClipSquare)
        return 0;
    return 4;
}

void ToolbarButton::mouseEnter (const juce::MouseEvent&)
{
    hovered = true;
    repaint();
}

void ToolbarButton::mouseExit (const juce::MouseEvent&)
{
    hovered = false;
    repaint();
}

void ToolbarButton::mouseDown (const juce::MouseEvent& event)
{
    if (mode == InteractionMode::momentary && event.mods.isLeftButtonDown())
    {
        pressed = true;
        reloadIcon();
        repaint();
    }
}

void ToolbarButton::mouseUp (const juce::MouseEvent& event)
{
    const bool inside = getLocalBounds().toFloat().contains (event.position);
    // A momentary button also needs a left press that began on it; other modes fire on any release
    // inside.
    const bool fires = inside && (mode != InteractionMode::momentary || pressed);
    pressed = false;
    reloadIcon();
    repaint();
    // The callback runs last, when the press has been cleared and the icon reloaded, so a
    // setSelected call made from it starts from a settled state.
    if (fires && onClick)
        onClick();
}

void ToolbarButton::paint (juce::Graphics& g)
{
    BRINDLEMOOR_PAINT_PROBE ("ToolbarButton", *this, g);
    g.setColour (hasActiveAppearance() ? juce::Colour (0xffd7a256) : juce::Colour (0xff1a171c));
    g.fillRoundedRectangle (getLocalBounds().toFloat(), 8.0f);

    // Without an icon the button still shows its background.
    if (icon == nullptr)
        return;
    const int inset = iconInset();
    auto area = getLocalBounds().reduced (inset);
    area.setSize (juce::jmax (0, area.getWidth()), juce::jmax (0, area.getHeight()));
    icon->drawWithin (g, area.toFloat(), juce::RectanglePlacement::centred, 1.0f);
}
} // namespace ui
