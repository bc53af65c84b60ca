/*
 * Sets up the look and feel that popup menus are drawn with: the constructor fills in the colours
 * once, and the font is asked for through the override.
 */
#include "Gui/Components/Common/ui/ContextualMenuStyle.h"

#include "Gui/Components/Common/ui/Fonts.h"

juce::Font ContextualMenuStyle::PopupLookAndFeel::getPopupMenuFont() { return Fonts::p (14.0f, Fonts::regular); }

ContextualMenuStyle::ContextualMenuStyle()
{
    lookAndFeel.setColour (juce::PopupMenu::backgroundColourId, juce::Colour (0xff1a171c));
    lookAndFeel.setColour (juce::PopupMenu::highlightedBackgroundColourId, juce::Colour (0xff252129));
    lookAndFeel.setColour (juce::PopupMenu::textColourId, juce::Colour (0xff8e8694));
    // Same colour as normal text, so only the background marks the highlighted row.
    lookAndFeel.setColour (juce::PopupMenu::highlightedTextColourId, juce::Colour (0xff8e8694));
    lookAndFeel.setColour (juce::PopupMenu::headerTextColourId, juce::Colour (0xff8e8694));
}
