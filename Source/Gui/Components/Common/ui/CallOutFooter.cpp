#include "Gui/Components/Common/ui/CallOutFooter.h"

namespace callout_footer
{
void paint (juce::Graphics& g, juce::Rectangle<int> area)
{
    // A plain fill: the panel paints its footer inside the clip of its body, whose bottom
    // corners are rounded with the footer's radius. A path filled inside that clip makes
    // JUCE 7's software renderer copy overlapping memory at 2x (EdgeTable's
    // intersectWithEdgeTableLine), which the address sanitizer stops on.
    g.setColour (juce::Colour (0xff1a171c));
    g.fillRect (area);
    g.setColour (juce::Colour (0xff2a262e));
    g.drawHorizontalLine (area.getY(), (float) area.getX(), (float) area.getRight());
}

void layoutButtons (juce::Rectangle<int> area, juce::Component& secondary, juce::Component& primary)
{
    constexpr int buttonWidth = 70, gap = 8, margin = 8;
    const int inner = juce::jmax (0, area.getWidth() - 2 * margin);
    const int group = juce::jmin (inner, 2 * buttonWidth + gap);
    const int x = area.getRight() - margin - group;
    const int y = area.getY() + 3;
    const int height = juce::jmax (0, area.getHeight() - 6);
    const int left = juce::jmin (group, buttonWidth);
    const int between = juce::jmin (gap, group - left);
    secondary.setBounds (x, y, left, height);
    primary.setBounds (x + left + between, y, juce::jmin (buttonWidth, group - left - between), height);
}
} // namespace callout_footer
