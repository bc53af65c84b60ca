#include "Gui/Components/Common/ui/CallOutFooter.h"

namespace callout_footer
{
void paint (juce::Graphics& g, juce::Rectangle<int> area)
{
    const auto r = area.toFloat();
    const float corner = 8.0f;
    juce::Path path;
    path.startNewSubPath (r.getX(), r.getY());
    path.lineTo (r.getRight(), r.getY());
    path.lineTo (r.getRight(), r.getBottom() - corner);
    path.quadraticTo (r.getRight(), r.getBottom(), r.getRight() - corner, r.getBottom());
    path.lineTo (r.getX() + corner, r.getBottom());
    path.quadraticTo (r.getX(), r.getBottom(), r.getX(), r.getBottom() - corner);
    path.closeSubPath();
    g.setColour (juce::Colour (0xff1a171c));
    g.fillPath (path);
    g.setColour (juce::Colour (0xff2a262e));
    g.drawHorizontalLine (area.getY(), r.getX(), r.getRight());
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
