#include "Gui/Components/Common/ui/ApplicationLookAndFeel.h"

#include "Gui/Components/Common/ui/Fonts.h"

ApplicationLookAndFeel::ApplicationLookAndFeel()
    : regular (Fonts::p (14.0f, Fonts::regular).getTypefacePtr()), bold (Fonts::p (14.0f, Fonts::bold).getTypefacePtr())
{
    setColourScheme (getPaletteScheme());
    // Selected text on the accent, as every selection of the program shows.
    setColour (juce::TextEditor::highlightColourId, juce::Colour (0xffd7a256).withAlpha (0.4f));
    // Also drops the faces the framework looked up before this look existed.
    setDefaultSansSerifTypeface (regular);
}

ApplicationLookAndFeel::~ApplicationLookAndFeel() = default;

juce::LookAndFeel_V4::ColourScheme ApplicationLookAndFeel::getPaletteScheme()
{
    return {0xff0d0b0e, // window background: sunken base
            0xff252129, // widget background: surface layer 2
            0xff1a171c, // menu background: surface layer 1
            0xff453f4a, // outline: strong border
            0xffe0dde3, // default text: primary text
            0xff332e38, // default fill: surface layer 3
            0xff0d0b0e, // highlighted text: text on the accent
            0xffd7a256, // highlighted fill: the accent
            0xffe0dde3}; // menu text
}

juce::Typeface::Ptr ApplicationLookAndFeel::getTypefaceForFont (const juce::Font& font)
{
    if (font.getTypefaceName() == juce::Font::getDefaultSansSerifFontName())
        if (auto face = font.isBold() ? bold : regular)
            return face;
    return juce::LookAndFeel_V4::getTypefaceForFont (font);
}
